#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built links_module(Permissions permissions)
{
    using rune::Arg;
    using wendle_plugin::permission::Permission;
    rune::Module module({ "wendle", "links" });
    if (permissions.contains(Permission::LinksOpen))
        WENDLE_REGISTER(unbuilt(module, "open", { Arg::Text }));
    if (permissions.contains(Permission::Net)) {
        WENDLE_REGISTER(unbuilt(module, "on_title", { Arg::Function }));
        WENDLE_REGISTER(unbuilt(module, "title", { Arg::Integer, Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "no_title", { Arg::Integer }));
    }
    return module;
}

} // namespace wendle_script::host
