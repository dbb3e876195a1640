#pragma once

// The script-thread halves of `wendle::net::fetch` and `wendle::accounts`:
// every check runs here, at the call, in a fixed order, and the callback is
// kept only once all of them passed; the network and the browser are waited
// on elsewhere, and the answer comes back as the request's `Finished`.

#include "rune/result.hpp"
#include "rune/value.hpp"

#include <string>
#include <string_view>

namespace wendle_script::host {

/// Queues the request `request` (an address or a table) on the fetch pool;
/// `callback` later gets `Ok(#{status, ok, url, headers, text})` or
/// `Err(text)`, once. Fails at the call, the callback dropped, with the
/// conversion's or the request's own text, the gate's refusal, "its
/// manifest has no account “{}”", "account “{}”'s token goes only to {}:
/// name {} in the account's hosts", or "it has 16 requests going already".
rune::Result<void, std::string> net_fetch(rune::Value const& request, rune::Value callback);

/// Opens the account's sign-in in the browser and waits for it on a thread
/// of its own; `callback` later gets `Ok(#{account, scope[, expires_at]})`
/// or `Err(text)`. Nothing is opened when the call fails.
rune::Result<void, std::string> accounts_sign_in(std::string_view account, rune::Value callback);

/// Whether the keychain holds the account's tokens; every problem is no.
bool accounts_signed_in(std::string_view account);

/// Forgets the account's tokens and their name in the store; a keychain
/// that fails leaves the store as it was.
rune::Result<void, std::string> accounts_sign_out(std::string_view account);

} // namespace wendle_script::host
