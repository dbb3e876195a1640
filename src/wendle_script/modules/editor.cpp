#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built editor_module(Permissions permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "editor" });
    WENDLE_REGISTER(unbuilt(module, "path", {}));
    WENDLE_REGISTER(unbuilt(module, "note", {}));
    WENDLE_REGISTER(unbuilt(module, "text", {}));
    WENDLE_REGISTER(unbuilt(module, "selection", {}));
    WENDLE_REGISTER(unbuilt(module, "insert", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "set_selection", { Arg::Integer, Arg::Integer }));
    if (permissions.contains(wendle_plugin::permission::Permission::KeysTake))
        WENDLE_REGISTER(unbuilt(module, "take_keys", { Arg::Boolean }));
    WENDLE_REGISTER(unbuilt(module, "insert_snippet", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "replace", { Arg::Integer, Arg::Integer, Arg::Text }));
    return module;
}

} // namespace wendle_script::host
