#include "wendle_script/handles/sockets.hpp"
#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built ipc_module(Permissions)
{
    rune::Module module({ "wendle", "ipc" });
    WENDLE_REGISTER(handles::sockets_into(module));
    return module;
}

} // namespace wendle_script::host
