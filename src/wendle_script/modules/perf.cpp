/*
 * Builds wendle::perf by letting handles::timers_into fill a new module, whatever the permissions
 * are.
 */
#include "wendle_script/handles/flow.hpp"
#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built perf_module(Permissions)
{
    rune::Module module({ "wendle", "perf" });
    WENDLE_REGISTER(handles::timers_into(module));
    return module;
}

} // namespace wendle_script::host
