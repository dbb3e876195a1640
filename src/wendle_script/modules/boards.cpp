#include "wendle_script/handles.hpp"
#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built boards_module(Permissions permissions)
{
    using rune::Arg;
    using wendle_plugin::permission::Permission;
    rune::Module module({ "wendle", "boards" });
    if (permissions.contains(Permission::Ui))
        WENDLE_REGISTER(handles::board_cards_into(module));
    if (permissions.contains(Permission::NotesRead)) {
        WENDLE_REGISTER(unbuilt(module, "read", { Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "get", { Arg::Text, Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "current", {}));
        WENDLE_REGISTER(unbuilt(module, "open", { Arg::Text }));
    }
    if (permissions.contains(Permission::NotesWrite)) {
        WENDLE_REGISTER(unbuilt(module, "write", { Arg::Text, Arg::Any }));
        WENDLE_REGISTER(unbuilt(module, "add", { Arg::Text, Arg::Any }));
        WENDLE_REGISTER(unbuilt(module, "update", { Arg::Text, Arg::Text, Arg::Any }));
        WENDLE_REGISTER(unbuilt(module, "remove", { Arg::Text, Arg::Any }));
        WENDLE_REGISTER(unbuilt(module, "connect", { Arg::Text, Arg::Text, Arg::Text, Arg::Any }));
    }
    return module;
}

} // namespace wendle_script::host
