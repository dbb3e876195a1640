#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built hidden_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "hidden" });
    WENDLE_REGISTER(unbuilt(module, "hide", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "show", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "list", {}));
    WENDLE_REGISTER(unbuilt(module, "is_hidden", { Arg::Text }));
    return module;
}

} // namespace wendle_script::host
