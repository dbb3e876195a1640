#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built store_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "store" });
    WENDLE_REGISTER(unbuilt(module, "get", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "set", { Arg::Text, Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "remove", { Arg::Text }));
    return module;
}

} // namespace wendle_script::host
