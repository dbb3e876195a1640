/*
 * Gives scripts copy and paste, each registered under a permission of its own, so a plugin may
 * have either, both or neither.
 */
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built clipboard_module(Permissions permissions)
{
    using wendle_plugin::permission::Permission;
    rune::Module module({ "wendle", "clipboard" });
    if (permissions.contains(Permission::ClipboardWrite)) {
        WENDLE_REGISTER(module.function(
            "copy", rune::Arg::Text, [](rune::NativeCall&, std::string_view text) -> rune::Result<void, std::string> {
                // A message, not a question: success means it was handed to send, and says nothing
                // of whether the clipboard has changed yet.
                send(from_script::Copy { std::string(text) });
                return {};
            }));
    }
    if (permissions.contains(Permission::ClipboardRead)) {
        WENDLE_REGISTER(
            module.function("paste", [](rune::NativeCall&) -> rune::Result<std::optional<rune::Value>, std::string> {
                return value_of(question::ReadClipboard {});
            }));
    }
    return module;
}

} // namespace wendle_script::host
