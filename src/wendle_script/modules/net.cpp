#include "wendle_script/host/accounts.hpp"
#include "wendle_script/host/modules.hpp"

#include "wendle_plugin/oauth.hpp"

namespace wendle_script::host {

Built net_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "net" });
    WENDLE_REGISTER(module.function("fetch", Arg::Any, Arg::Function,
        [](rune::NativeCall&, rune::Value request, rune::Value callback) -> rune::Result<void, std::string> {
            return net_fetch(request, std::move(callback));
        }));
    WENDLE_REGISTER(module.function(
        "encode", Arg::Text, [](rune::NativeCall&, std::string_view text) -> rune::Result<std::string, std::string> {
            return wendle_plugin::oauth::encode(text);
        }));
    return module;
}

} // namespace wendle_script::host
