#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

Built accounts_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "accounts" });
    WENDLE_REGISTER(unbuilt(module, "sign_in", { Arg::Text, Arg::Function }));
    WENDLE_REGISTER(unbuilt(module, "signed_in", { Arg::Text }));
    WENDLE_REGISTER(unbuilt(module, "sign_out", { Arg::Text }));
    return module;
}

} // namespace wendle_script::host
