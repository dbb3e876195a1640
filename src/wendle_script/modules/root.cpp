/*
 * Builds the root module, wendle itself: the event name type is declared on it, then
 * names::install and note::install add their parts to the same module.
 */
#include "wendle_script/host/modules.hpp"
#include "wendle_script/names/event.hpp"
#include "wendle_script/names/install.hpp"
#include "wendle_script/note.hpp"

namespace wendle_script::host {

Built root_module(Permissions)
{
    rune::Module root({ "wendle" });
    WENDLE_REGISTER(root.declare_type(names::EventName::type(), names::EventName::declare));
    WENDLE_REGISTER(names::install(root));
    WENDLE_REGISTER(note::install(root));
    return root;
}

} // namespace wendle_script::host
