#include "wendle_script/host/modules.hpp"

#include "rune/adapter.hpp"

namespace wendle_script::host {

rune::Result<std::vector<rune::Module>, rune::ContextError> modules(wendle_plugin::permission::Set permissions)
{
    using wendle_plugin::permission::Permission;
    std::vector<rune::Module> out;
    rune::Module notes({ "wendle", "notes" });
    if (permissions.contains(Permission::NotesRead)) {
        // Reading a note asks the application, which its script thread
        // cannot do yet.
        auto read = notes.function(
            "read", rune::Arg::Text, [](rune::NativeCall&, std::string_view) -> rune::Result<rune::Value, std::string> {
                return rune::fail(std::string("notes::read isn't available yet"));
            });
        if (!read)
            return rune::fail(std::move(read).error());
    }
    out.push_back(std::move(notes));
    return out;
}

} // namespace wendle_script::host
