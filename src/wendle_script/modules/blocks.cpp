#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built blocks_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "blocks" });
    WENDLE_REGISTER(unbuilt(module, "on", { Arg::Text, Arg::Function }));
    WENDLE_REGISTER(unbuilt(module, "refresh", { Arg::Text }));
    return module;
}

} // namespace wendle_script::host
