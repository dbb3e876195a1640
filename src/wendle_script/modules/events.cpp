/*
 * Lets scripts add and remove event handlers by pattern, and adds the channels, which get the
 * permissions passed on. Both on and off read the pattern with the same function, so a pattern is
 * understood alike in each.
 */
#include "wendle_script/handles/flow.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built events_module(Permissions permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "events" });
    WENDLE_REGISTER(module.function("on", Arg::Any, Arg::Function,
        [](rune::NativeCall&, rune::Value pattern, rune::Value handler) -> rune::Result<void, std::string> {
            auto named = pattern_of(pattern);
            if (!named)
                return fail(std::move(named).error());
            return events_on(std::move(*named), std::move(handler));
        }));
    WENDLE_REGISTER(
        module.function("off", Arg::Any, [](rune::NativeCall&, rune::Value pattern) -> rune::Result<void, std::string> {
            auto named = pattern_of(pattern);
            if (!named)
                return fail(std::move(named).error());
            // Nothing comes back from this, so off reports a pattern it can't read but not one
            // that had no handler.
            events_off(*named);
            return {};
        }));

    WENDLE_REGISTER(handles::channels_into(module, permissions));
    return module;
}

} // namespace wendle_script::host
