#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built json_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "json" });
    WENDLE_REGISTER(unbuilt(module, "parse", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "text", { Arg::Any }));
    return module;
}

} // namespace wendle_script::host
