#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built events_module(Permissions permissions)
{
    using rune::Arg;
    using wendle_plugin::permission::Permission;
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
            events_off(*named);
            return {};
        }));

    auto channel = unbuilt_type(module, "Channel");
    if (!channel)
        return rune::fail(std::move(channel).error());
    WENDLE_REGISTER(unbuilt(module, "channel", { Arg::Text }));
    for (std::string_view const method : { "on", "emit", "off" })
        WENDLE_REGISTER(unbuilt_method(module, **channel, method));

    if (permissions.contains(Permission::PluginsShare)) {
        auto share = unbuilt_type(module, "Share");
        if (!share)
            return rune::fail(std::move(share).error());
        WENDLE_REGISTER(unbuilt(module, "share", { Arg::Text }));
        WENDLE_REGISTER(unbuilt_method(module, **share, "emit"));
    }
    if (permissions.contains(Permission::PluginsHear)) {
        auto heard = unbuilt_type(module, "Heard");
        if (!heard)
            return rune::fail(std::move(heard).error());
        WENDLE_REGISTER(unbuilt(module, "from", { Arg::Text, Arg::Text }));
        for (std::string_view const method : { "on", "off" })
            WENDLE_REGISTER(unbuilt_method(module, **heard, method));
    }
    return module;
}

} // namespace wendle_script::host
