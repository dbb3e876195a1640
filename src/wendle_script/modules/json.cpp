#include "wendle_script/host/formats.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include "wendle_core/json.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace wendle_script::host {

namespace json_reading {

    using Json = nlohmann::json;

    // Builds the script's value as the reader goes, but never below the
    // depth a script may hold: deeper parts are only read on, so that a
    // syntax error further down is still reported as one. No JSON tree is
    // made on the way.
    class Builder {
    public:
        bool null() { return put(rune::Value::none()); }
        bool boolean(bool value) { return put(rune::Value::boolean(value)); }
        bool number_integer(Json::number_integer_t value) { return put(rune::Value::integer(value)); }
        bool number_unsigned(Json::number_unsigned_t value)
        {
            // Past the largest signed integer: the nearest float.
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return put(rune::Value::real(static_cast<double>(value)));
            return put(rune::Value::integer(static_cast<std::int64_t>(value)));
        }
        bool number_float(Json::number_float_t value, Json::string_t const&) { return put(rune::Value::real(value)); }
        bool string(Json::string_t& value)
        {
            if (m_skipped > 0 || m_open.size() > values::DEPTH_LIMIT)
                return put(rune::Value::none());
            return made(rune::Value::string(value));
        }
        bool binary(Json::binary_t&) { return put(rune::Value::none()); }
        bool start_object(std::size_t) { return open(true); }
        bool end_object() { return close(); }
        bool start_array(std::size_t) { return open(false); }
        bool end_array() { return close(); }
        bool key(Json::string_t& key)
        {
            if (m_skipped == 0 && !m_open.empty())
                m_open.back().key = std::move(key);
            return true;
        }
        bool parse_error(std::size_t, std::string const&, nlohmann::detail::exception const& error)
        {
            m_error = error.what();
            return false;
        }

        std::optional<rune::Value> root;
        bool too_deep = false;
        /// The interpreter's refusal to make a value; it stops the reading.
        std::optional<std::string> refused;
        std::string const& error() const { return m_error; }

    private:
        struct Open {
            bool object = false;
            std::vector<rune::Value> items;
            std::vector<std::pair<std::string, rune::Value>> entries;
            std::string key;
        };

        void place(rune::Value value)
        {
            if (m_open.empty()) {
                root = std::move(value);
                return;
            }
            Open& parent = m_open.back();
            if (parent.object)
                parent.entries.emplace_back(std::move(parent.key), std::move(value));
            else
                parent.items.push_back(std::move(value));
        }
        // The new value's level is the number of containers open above it.
        bool put(rune::Value value)
        {
            if (m_skipped > 0)
                return true;
            if (m_open.size() > values::DEPTH_LIMIT) {
                too_deep = true;
                return true;
            }
            place(std::move(value));
            return true;
        }
        bool made(rune::Result<rune::Value, rune::VmError> value)
        {
            if (!value) {
                refused = value.error().describe();
                return false;
            }
            return put(std::move(*value));
        }
        bool open(bool object)
        {
            if (m_skipped > 0 || m_open.size() > values::DEPTH_LIMIT) {
                too_deep = true;
                ++m_skipped;
                return true;
            }
            Open fresh;
            fresh.object = object;
            m_open.push_back(std::move(fresh));
            return true;
        }
        bool close()
        {
            if (m_skipped > 0) {
                --m_skipped;
                return true;
            }
            if (m_open.empty())
                return true;
            Open done = std::move(m_open.back());
            m_open.pop_back();
            if (!done.object)
                return made(rune::Value::vec(done.items));
            // In ascending order of keys, as every reader gives objects; of
            // a key given twice the later value is kept.
            auto const by_key = &std::pair<std::string, rune::Value>::first;
            if (!std::ranges::is_sorted(done.entries, {}, by_key))
                std::ranges::stable_sort(done.entries, {}, by_key);
            std::vector<std::pair<std::string_view, rune::Value>> entries;
            entries.reserve(done.entries.size());
            for (auto& [key, value] : done.entries)
                entries.emplace_back(key, std::move(value));
            return made(rune::Value::object(entries));
        }

        std::vector<Open> m_open;
        std::size_t m_skipped = 0;
        std::string m_error;
    };

    // nlohmann words a fault "[json.exception.parse_error.101] parse error
    // at line L, column C: what"; a script reads "what at line L column C".
    std::string fault_text(std::string_view what)
    {
        if (auto const close = what.find("] "); what.starts_with("[json.exception.") && close != what.npos)
            what.remove_prefix(close + 2);
        constexpr std::string_view AT = "parse error at line ";
        if (what.starts_with(AT)) {
            std::string_view rest = what.substr(AT.size());
            std::size_t const comma = rest.find(", column ");
            std::size_t const colon = rest.find(": ");
            if (comma != rest.npos && colon != rest.npos && comma < colon) {
                std::string_view const line = rest.substr(0, comma);
                std::string_view const column = rest.substr(comma + 9, colon - comma - 9);
                return fmt::format("{} at line {} column {}", rest.substr(colon + 2), line, column);
            }
        }
        return std::string(what);
    }

    rune::Result<rune::Value, std::string> err_of(std::string text)
    {
        auto made = rune::Value::string(text);
        if (!made)
            return fail<rune::Value>(made.error().describe());
        auto err = rune::Value::err(std::move(*made));
        if (!err)
            return fail<rune::Value>(err.error().describe());
        return std::move(*err);
    }

} // namespace json_reading

rune::Result<rune::Value, std::string> json_parse(std::string_view text)
{
    using namespace json_reading;
    Builder builder;
    bool read = false;
    try {
        read = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (std::exception const& error) {
        // The reader reports its faults to the builder; this is only a
        // guard, as it throws elsewhere.
        return err_of(fmt::format("it isn't JSON: {}", fault_text(error.what())));
    }
    if (builder.refused)
        return fail<rune::Value>(std::move(*builder.refused));
    if (!read || !builder.root)
        return err_of(fmt::format("it isn't JSON: {}", fault_text(builder.error())));
    if (builder.too_deep)
        return fail<rune::Value>(fmt::format("it nests more than {} deep: lists and objects go at most {} deep",
            values::DEPTH_LIMIT, values::DEPTH_LIMIT));
    auto ok = rune::Value::ok(std::move(*builder.root));
    if (!ok)
        return fail<rune::Value>(ok.error().describe());
    return std::move(*ok);
}

namespace json_reading {

    // Plain values nest at most 64 deep, so recursion is bounded.
    void append_plain(std::string& out, wendle_plugin::store::Value const& value)
    {
        using wendle_plugin::store::Value;
        namespace json = wendle_core::json;
        std::visit(
            [&](auto const& held) {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, bool>) {
                    out += held ? "true" : "false";
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    json::append_integer(out, held);
                } else if constexpr (std::is_same_v<T, double>) {
                    json::append_double(out, held);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    json::append_quoted(out, held);
                } else if constexpr (std::is_same_v<T, Value::List>) {
                    out += '[';
                    for (std::size_t i = 0; i < held.size(); ++i) {
                        if (i > 0)
                            out += ',';
                        append_plain(out, held[i]);
                    }
                    out += ']';
                } else {
                    // A table's keys are in ascending order already.
                    out += '{';
                    bool first = true;
                    for (auto const& [key, item] : held) {
                        if (!first)
                            out += ',';
                        first = false;
                        json::append_quoted(out, key);
                        out += ':';
                        append_plain(out, item);
                    }
                    out += '}';
                }
            },
            value.value);
    }

} // namespace json_reading

std::string compact_json(wendle_plugin::store::Value const& value)
{
    std::string out;
    json_reading::append_plain(out, value);
    return out;
}

rune::Result<std::string, std::string> json_text(rune::Value const& value)
{
    auto plain = values::from_rune_at(value, 0);
    if (!plain)
        return fail<std::string>(std::move(plain).error());
    return compact_json(*plain);
}

Built json_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "json" });
    WENDLE_REGISTER(
        module.function("parse", Arg::Text, [](rune::NativeCall&, std::string_view text) { return json_parse(text); }));
    WENDLE_REGISTER(
        module.function("text", Arg::Any, [](rune::NativeCall&, rune::Value value) { return json_text(value); }));
    return module;
}

} // namespace wendle_script::host
