#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built files_module(Permissions permissions)
{
    using rune::Arg;
    using wendle_plugin::permission::Permission;
    rune::Module module({ "wendle", "files" });
    WENDLE_REGISTER(unbuilt(module, "read", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "read_bytes", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "write", { Arg::Text, Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "append", { Arg::Text, Arg::Any }));
    WENDLE_REGISTER(unbuilt(module, "list", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "exists", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "remove", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "rename", { Arg::Text, Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "usage", {}));
    WENDLE_REGISTER(unbuilt(module, "open", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "show", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "zip", { Arg::Any }));
    if (permissions.contains(Permission::FilesPick)) {
        WENDLE_REGISTER(unbuilt(module, "pick", { Arg::Any }));
        WENDLE_REGISTER(unbuilt(module, "list_picked", { Arg::Integer }));
        WENDLE_REGISTER(unbuilt(module, "read_picked", { Arg::Integer, Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "read_picked_bytes", { Arg::Integer, Arg::Text }));
    }
    if (permissions.contains(Permission::FilesSave))
        WENDLE_REGISTER(unbuilt(module, "save", { Arg::Any, Arg::Any }));
    return module;
}

} // namespace wendle_script::host
