#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built settings_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "settings" });
    WENDLE_REGISTER(unbuilt(module, "get", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "set", { Arg::Text, Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "on_suggest", { Arg::Function }));
    WENDLE_REGISTER(unbuilt(module, "suggest", { Arg::Text, Arg::Text, Arg::Any }));
    return module;
}

} // namespace wendle_script::host
