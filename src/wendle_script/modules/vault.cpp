/*
 * Builds wendle::vault, whose is_sealed puts the VaultSealed question to the application, whatever
 * the permissions are.
 */
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built vault_module(Permissions)
{
    rune::Module module({ "wendle", "vault" });
    WENDLE_REGISTER(module.function("is_sealed", [](rune::NativeCall&) { return value_of(question::VaultSealed {}); }));
    return module;
}

} // namespace wendle_script::host
