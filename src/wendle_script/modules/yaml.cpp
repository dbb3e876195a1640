/*
 * Converts between YAML text and script values, and splits a note's text into its properties and
 * body. What is read passes through parsed, errors included, so scripts get the same kind of
 * result from parse and front_matter.
 */
#include "wendle_script/formats/yaml.hpp"
#include "wendle_script/formats/front_matter.hpp"
#include "wendle_script/host/formats.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"
#include "wendle_script/values.hpp"

namespace wendle_script::host {

// Gives an object with two keys, properties and body. The text is gone through twice, once to read
// the properties and once to find where the body starts.
rune::Result<rune::Value, std::string> yaml_front_matter(std::string_view text)
{
    auto properties = formats::properties(text);
    // Front matter that can't be read fails the whole call, so a script doesn't get the body
    // alone.
    if (!properties)
        return parsed(rune::fail(std::move(properties).error()));
    nlohmann::json document = nlohmann::json::object();
    document["properties"] = std::move(*properties);
    document["body"] = std::string(formats::split_front_matter(text).body);
    return parsed(std::move(document));
}

Built yaml_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "yaml" });
    WENDLE_REGISTER(module.function("parse", Arg::Text,
        [](rune::NativeCall&, std::string_view text) { return parsed(formats::yaml_parse(text)); }));
    WENDLE_REGISTER(module.function(
        "text", Arg::Any, [](rune::NativeCall&, rune::Value value) -> rune::Result<std::string, std::string> {
            // Only values with a plain form can be written; others fail here with the conversion's
            // own error.
            auto plain = values::from_rune_at(value, 0);
            if (!plain)
                return rune::fail(std::move(plain).error());
            return formats::yaml_text(*plain);
        }));
    WENDLE_REGISTER(module.function(
        "front_matter", Arg::Text, [](rune::NativeCall&, std::string_view text) { return yaml_front_matter(text); }));
    return module;
}

} // namespace wendle_script::host
