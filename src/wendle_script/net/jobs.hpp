#pragma once

// The background halves of a script's web request and of its account
// sign-in. Each holds copies only, never a reference into the script's
// host, so it may run on after the script stopped or was reloaded; its one
// answer goes over the script's own channel, where a stopped script's
// channel drops it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/oauth.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_script/net.hpp"
#include "wendle_script/net/tokens.hpp"
#include "wendle_script/to_script.hpp"
#include "wendle_shared/channel.hpp"

namespace wendle_script::net {

/// How long a sign-in waits for the browser's redirect.
inline constexpr std::chrono::milliseconds SIGN_IN_WAIT = std::chrono::minutes(5);

/// One script request, as the fetch pool runs it.
struct FetchJob {
    wendle_shared::channel::Sender<ToScript> inbox;
    wendle_plugin::grants::Gate gate;
    std::shared_ptr<wendle_plugin::secrets::Keychain> keychain;
    Request request;
    /// The manifest's entry of the account the request names.
    std::optional<wendle_plugin::manifest::AccountSpec> account;
    std::uint64_t id = 0;
    /// Empty: the guarded default.
    std::shared_ptr<Reach const> reach;
};

/// Fetches, then sends `Finished` with the response table or the failure
/// text. Whatever fails or throws inside, the answer is sent: a request
/// left unanswered would count against the script's limit for good.
void run(FetchJob job) noexcept;

/// One sign-in, as its own thread runs it.
struct SignInJob {
    wendle_shared::channel::Sender<ToScript> inbox;
    wendle_plugin::grants::Gate gate;
    wendle_plugin::manifest::AccountSpec account;
    wendle_plugin::oauth::Flow flow;
    std::shared_ptr<wendle_plugin::secrets::Keychain> keychain;
    /// The plugin's own data folder: tokens are kept only while it is
    /// there, so an uninstall during the wait leaves none behind.
    std::filesystem::path data_folder;
    std::uint64_t id = 0;
    std::shared_ptr<Reach const> reach;
    std::chrono::milliseconds wait = SIGN_IN_WAIT;
    /// Seconds since the Unix epoch, for the tokens' lifetime.
    Clock clock = system_seconds;
};

/// Waits for the browser, exchanges the code, keeps the tokens and sends
/// `Finished` with #{account, scope[, expires_at]} or the failure text; logs
/// "Signed in to {name}" or "Signing in to {name} didn't finish: {text}".
void run(SignInJob job) noexcept;

/// Starts `job` on a thread "plugin {id} sign-in" (cut to what the system
/// keeps) that runs to its end on its own; the system's text when no thread
/// could be made.
std::optional<std::string> start_sign_in(SignInJob job);

} // namespace wendle_script::net
