/*
 * Lets scripts define and remove TeX macros by sending the application a name with a body, or a
 * name without one.
 */
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include "wendle_plugin/looks.hpp"

namespace wendle_script::host {

Built tex_module(Permissions)
{
    using rune::Arg;
    using Done = rune::Result<void, std::string>;
    rune::Module module({ "wendle", "tex" });
    WENDLE_REGISTER(module.function(
        "define", Arg::Text, Arg::Text, [](rune::NativeCall&, std::string_view name, std::string_view body) -> Done {
            // A returned text is the problem found, so none means the macro is fine. The name is
            // checked as typed and loses its backslash afterwards: "\\R" with one leading
            // backslash is sent as "R".
            if (auto problem = wendle_plugin::looks::check_macro(name, body))
                return fail(std::move(*problem));
            if (name.starts_with('\\'))
                name.remove_prefix(1);
            send(from_script::TexMacro { std::string(name), std::string(body) });
            return {};
        }));
    WENDLE_REGISTER(module.function("remove", Arg::Text, [](rune::NativeCall&, std::string_view name) -> Done {
        while (name.starts_with('\\'))
            name.remove_prefix(1);
        // The absent body is what sets a removal apart from a definition, even one with an empty
        // body.
        send(from_script::TexMacro { std::string(name), std::nullopt });
        return {};
    }));
    return module;
}

} // namespace wendle_script::host
