/*
 * Converts between TOML text and script values. parse hands the outcome, good or bad, to parsed;
 * text goes the other way through the plain value type that the formats share.
 */
#include "wendle_script/formats/toml.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"
#include "wendle_script/values.hpp"

namespace wendle_script::host {

Built toml_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "toml" });
    WENDLE_REGISTER(module.function("parse", Arg::Text,
        [](rune::NativeCall&, std::string_view text) { return parsed(formats::toml_parse(text)); }));
    WENDLE_REGISTER(module.function(
        "text", Arg::Any, [](rune::NativeCall&, rune::Value value) -> rune::Result<std::string, std::string> {
            // Conversion comes first, so a value without a plain form fails before any TOML is
            // written.
            auto plain = values::from_rune_at(value, 0);
            if (!plain)
                return rune::fail(std::move(plain).error());
            return formats::toml_text(*plain);
        }));
    return module;
}

} // namespace wendle_script::host
