#include "wendle_script/handles.hpp"
#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built ipc_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "ipc" });
    auto socket = unbuilt_type(module, "Socket");
    if (!socket)
        return rune::fail(std::move(socket).error());
    for (std::string_view const kind : { "Event", "Closed" })
        WENDLE_REGISTER(unbuilt_type(module, kind));
    WENDLE_REGISTER(module.declare_type(handles::Happening::type(), handles::Happening::declare));
    WENDLE_REGISTER(unbuilt(module, "connect", { Arg::Text, Arg::Function }));
    for (std::string_view const method : { "send", "close", "name", "open" })
        WENDLE_REGISTER(unbuilt_method(module, **socket, method));
    return module;
}

} // namespace wendle_script::host
