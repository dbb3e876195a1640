#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built preview_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "preview" });
    WENDLE_REGISTER(unbuilt(module, "on", { Arg::Text, Arg::Function }));
    return module;
}

} // namespace wendle_script::host
