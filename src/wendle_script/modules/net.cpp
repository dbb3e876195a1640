#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built net_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "net" });
    WENDLE_REGISTER(unbuilt(module, "fetch", { Arg::Any, Arg::Function }));
    WENDLE_REGISTER(unbuilt(module, "encode", { Arg::Text }));
    return module;
}

} // namespace wendle_script::host
