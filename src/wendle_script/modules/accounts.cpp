/*
 * Builds the script module wendle::accounts, whose functions hand an account name, and for sign_in
 * a callback too, to the host's accounts functions and return their results unchanged.
 */
#include "wendle_script/host/accounts.hpp"
#include "wendle_script/host/modules.hpp"

namespace wendle_script::host {

// The permissions go unused, so the same functions are registered whatever the plugin was granted.
Built accounts_module(Permissions)
{
    using rune::Arg;
    rune::Module module({ "wendle", "accounts" });
    WENDLE_REGISTER(module.function("sign_in", Arg::Text, Arg::Function,
        [](rune::NativeCall&, std::string_view account, rune::Value callback) -> rune::Result<void, std::string> {
            return accounts_sign_in(account, std::move(callback));
        }));
    WENDLE_REGISTER(module.function(
        "signed_in", Arg::Text, [](rune::NativeCall&, std::string_view account) -> rune::Result<bool, std::string> {
            return accounts_signed_in(account);
        }));
    WENDLE_REGISTER(module.function(
        "sign_out", Arg::Text, [](rune::NativeCall&, std::string_view account) -> rune::Result<void, std::string> {
            return accounts_sign_out(account);
        }));
    return module;
}

} // namespace wendle_script::host
