#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built perf_module(Permissions)
{
    rune::Module module({ "wendle", "perf" });
    auto timer = unbuilt_type(module, "Timer");
    if (!timer)
        return rune::fail(std::move(timer).error());
    WENDLE_REGISTER(unbuilt(module, "start", { rune::Arg::Text }));
    WENDLE_REGISTER(unbuilt_method(module, **timer, "stop"));
    return module;
}

} // namespace wendle_script::host
