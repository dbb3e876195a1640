#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built templates_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "templates" });
    WENDLE_REGISTER(unbuilt(module, "add", { Arg::Text, Arg::Function }));
    WENDLE_REGISTER(unbuilt(module, "answer", { Arg::Integer, Arg::Any }));
    return module;
}

} // namespace wendle_script::host
