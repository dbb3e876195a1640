#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built notes_module(Permissions permissions)
{
    using rune::Arg;
    using wendle_plugin::permission::Permission;
    rune::Module module({ "wendle", "notes" });
    if (permissions.contains(Permission::NotesRead)) {
        // The application answers it once its notes module does; until
        // then the answer says so.
        WENDLE_REGISTER(module.function(
            "read", Arg::Text, [](rune::NativeCall&, std::string_view path) -> rune::Result<rune::Value, std::string> {
                auto value = value_of(question::ReadNote { std::string(path) });
                if (!value)
                    return rune::fail(std::move(value).error());
                return value->value_or(rune::Value::unit());
            }));
        WENDLE_REGISTER(unbuilt(module, "list", { Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "search", { Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "tagged", { Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "having", { Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "with_property", { Arg::Text, Arg::Any }));
        WENDLE_REGISTER(unbuilt(module, "properties", { Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "open", { Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "open_as", { Arg::Text, Arg::Any }));
        WENDLE_REGISTER(unbuilt(module, "property_types", { Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "folder_note", { Arg::Text }));
    }
    if (permissions.contains(Permission::NotesWrite)) {
        WENDLE_REGISTER(unbuilt(module, "write", { Arg::Text, Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "create", { Arg::Text, Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "rename", { Arg::Text, Arg::Text }));
        WENDLE_REGISTER(unbuilt(module, "delete", { Arg::Text }));
    }
    return module;
}

} // namespace wendle_script::host
