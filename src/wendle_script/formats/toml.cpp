/*
 * Converts between TOML and the values scripts work with. Reading goes through toml_parse, which
 * checks the size, runs the parser and hands the resulting table to toml_json, which calls itself
 * for nested arrays and tables. Writing goes through toml_text, which takes a store value instead
 * of JSON and shares no state with reading.
 */
#include "wendle_script/formats/toml.hpp"

#include "wendle_plugin/store.hpp"
#include "wendle_script/formats/yaml.hpp"

#include <cmath>
#include <type_traits>

namespace wendle_script::formats {

namespace toml = wendle_plugin::toml;

Json toml_json(toml::Node const& node)
{
    return std::visit(
        [](auto const& value) -> Json {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::int64_t>) {
                // Matches how the YAML side holds integers: 7 becomes unsigned, -7 stays signed.
                if (value >= 0)
                    return Json(static_cast<std::uint64_t>(value));
                return Json(value);
            } else if constexpr (std::is_same_v<T, double>) {
                // JSON has no way to write inf or nan.
                return std::isfinite(value) ? Json(value) : Json(nullptr);
            } else if constexpr (std::is_same_v<T, toml::DateTime>) {
                return Json(value.text);
            } else if constexpr (std::is_same_v<T, toml::Array>) {
                Json out = Json::array();
                for (toml::Node const& item : value)
                    out.push_back(toml_json(item));
                return out;
            } else if constexpr (std::is_same_v<T, toml::Table>) {
                Json out = Json::object();
                for (auto const& [key, item] : value)
                    out[key] = toml_json(item);
                return out;
            } else {
                // Types not named above go to Json's constructor unchanged, so one added to the
                // variant lands here too.
                return Json(value);
            }
        },
        node.value);
}

rune::Result<Json, std::string> toml_parse(std::string_view text)
{
    if (text.size() > TEXT_LIMIT)
        return rune::fail(too_long());
    auto table = toml::parse(text, toml::Version::V1_1);
    if (!table) {
        std::string message = table.error().message();
        std::size_t const first = message.find_first_not_of(" \t\r\n");
        std::size_t const last = message.find_last_not_of(" \t\r\n");
        // A message of nothing but blanks becomes empty, since substr would throw on npos. For "\n
        // bad \n", first is 2 and last is 4, which keeps 3 characters.
        return rune::fail(first == std::string::npos ? std::string() : message.substr(first, last - first + 1));
    }
    // Wrapped in a node so the top table takes the same branch as nested ones.
    return toml_json(toml::Node { std::move(*table) });
}

rune::Result<std::string, std::string> toml_text(wendle_plugin::store::Value const& value)
{
    auto const* table = std::get_if<wendle_plugin::store::Value::Table>(&value.value);
    if (!table)
        return rune::fail(std::string("TOML is an object at the top"));
    std::string out;
    wendle_plugin::store::append_section(out, "", *table);
    // A document without plain entries starts with its first section.
    if (out.starts_with('\n'))
        out.erase(0, 1);
    return out;
}

} // namespace wendle_script::formats
