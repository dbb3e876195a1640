#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built tex_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "tex" });
    WENDLE_REGISTER(unbuilt(module, "define", { Arg::Text, Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "remove", { Arg::Text }));
    return module;
}

} // namespace wendle_script::host
