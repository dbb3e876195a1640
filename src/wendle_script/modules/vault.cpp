#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built vault_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "vault" });
    WENDLE_REGISTER(unbuilt(module, "is_sealed", {}));
    return module;
}

} // namespace wendle_script::host
