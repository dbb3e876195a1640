#pragma once

// One HTTP exchange as every fetch here makes it: pinned to addresses
// already judged, no redirects or proxy of the client's own, a time limit a
// hop and a cap on the body. Shared by plugins' requests and the
// application's own look-ups; each thread keeps its own client handle, so
// connections are reused without a lock.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_plugin/net.hpp"
#include "wendle_script/net.hpp"

namespace wendle_script::net {

/// What one hop sends.
struct HopRequest {
    std::string method = "GET";
    wendle_plugin::net::Target const* target = nullptr;
    /// The only addresses the connection may go to.
    std::vector<Ip> pinned;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    std::size_t cap = ANSWER_CAP;
    /// A body past the cap fails the hop; else it is cut there.
    bool cap_fails = true;
    /// Asked at the body's first bytes whether it is read at all; empty:
    /// every body is.
    std::function<bool(long status, std::map<std::string, std::string> const& headers)> wanted;
    Reach const* reach = nullptr;
};

struct HopAnswer {
    long status = 0;
    /// Values that aren't visible ASCII are left out; repeated names joined.
    std::map<std::string, std::string> headers;
    std::string body;
};

struct HopFailure {
    Failure failure;
    /// The status line had come: the body couldn't be read.
    bool answered = false;
};

/// Sends one hop and reads its answer.
tl::expected<HopAnswer, HopFailure> send(HopRequest const& request);

/// The addresses `host` resolves to: itself when it is written as one,
/// else the reach's resolver or the system's.
wendle_shared::Result<std::vector<Ip>> resolved(std::string const& host, Reach const& reach);

/// The resolver of plugins' requests: a host written as local keeps what it
/// resolves to; any other keeps only its public addresses, and fails with
/// "{host} leads to this computer or the local network, and it doesn't
/// name that" when none is left.
tl::expected<std::vector<Ip>, Failure> guarded(std::string const& host, Reach const& reach);

/// Hands an event to the log sink, if one is set.
void say(Level level, std::string message, std::string plugin);

/// A status that sends the request elsewhere, when a Location says where.
inline bool is_redirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/// Bytes 32 to 126 and tab only.
bool visible_ascii(std::string_view text);

/// The bytes as UTF-8, each bad sequence a replacement character.
std::string as_text(std::string bytes);

/// Why a header can't be sent as it is, none when it can: the name must be
/// HTTP's token characters, the value free of CR, LF and NUL.
std::optional<std::string> unsendable(std::string_view name, std::string_view value);

} // namespace wendle_script::net
