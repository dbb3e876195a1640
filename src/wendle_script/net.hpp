#pragma once

// Every web request the application makes on a plugin's behalf, and its own
// small look-ups (a page's title, a video's still picture), on a small pool
// of worker threads.
//
// No fetch reaches this computer or the local network: the host's name is
// judged first, then every address it resolves to, and the connection is
// pinned to the addresses that passed, so a name that changes its answer
// between the check and the connect still can't lead inside. Redirects are
// followed here, one hop at a time, each through the same checks; a plugin's
// gate judges every hop again, and an account's Authorization goes only to
// the host and port the request named.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <map>
#include <span>
#include <utility>

#include <tl/expected.hpp>

#include "wendle_shared/result.hpp"

namespace wendle_plugin::grants {
class Gate;
}
namespace wendle_plugin::net {
struct Target;
}
namespace wendle_plugin::store {
struct Value;
}

namespace wendle_script::net {

/// An IPv4 or IPv6 address as the network carries it.
struct Ip {
    bool v6 = false;
    /// IPv4 in the first four bytes.
    std::array<std::uint8_t, 16> bytes {};

    static Ip v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    /// A numeric address in either form; none for anything else.
    static std::optional<Ip> parse(std::string_view text);
    /// The numeric form; IPv6 in brackets when `bracketed`.
    std::string text(bool bracketed = false) const;
    bool loopback() const;
    friend bool operator==(Ip const&, Ip const&) = default;
};

/// Whether the address lies outside this computer, the local network and
/// the ranges kept for special uses (documentation, multicast, reserved).
/// IPv6 forms that carry an IPv4 address are judged by it.
bool is_public(Ip const& ip);

/// The title of a page, none when it has none, or why it couldn't be had.
using PageTitle = wendle_shared::Result<std::optional<std::string>>;

/// How much of a page is read for its title.
inline constexpr std::size_t PAGE_CAP = 512 * 1024;
/// Requests made for one title: the first and at most five redirects.
inline constexpr int MOST_REQUESTS = 6;
/// How long one request may take, in seconds.
inline constexpr long HOP_SECONDS = 30;
/// The most an answer to a plugin's request may hold.
inline constexpr std::size_t ANSWER_CAP = 10 * 1024 * 1024;
/// Redirects a plugin's request follows before it gives up.
inline constexpr int MOST_REDIRECTS = 5;
/// How much of a picture is read.
inline constexpr std::size_t PICTURE_CAP = 4 * 1024 * 1024;

/// What a fetch may reach, and whose resolver it asks; the default is the
/// only one a run uses.
struct Reach {
    /// Lets loopback hosts and addresses through, for a test's own server
    /// on this computer; never set outside tests.
    bool loopback = false;
    /// Stands in for the system's resolver: the host's addresses, or why it
    /// has none.
    std::function<wendle_shared::Result<std::vector<Ip>>(std::string const& host)> resolve;
    /// A certificate file trusted instead of the system's roots, for a
    /// test's own https server; verification itself is never turned off.
    std::string trusted;
    /// How long one request may take, in seconds.
    long hop_seconds = HOP_SECONDS;
};

/// One request as its callers build it.
struct Request {
    /// Upper case: GET, PUT, HEAD, POST, PATCH, DELETE or OPTIONS.
    std::string method = "GET";
    std::string url;
    /// Lower-case names, sent in this order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    /// One of the plugin's accounts; its caller turns it into an
    /// Authorization value, `fetch` never looks at it.
    std::optional<std::string> account;

    /// A script's request: an address, or a table of "url", "method",
    /// "headers", "body", "json", "form" and "account". The failure is the
    /// script's error, in its own words.
    static tl::expected<Request, std::string> from_value(wendle_plugin::store::Value const& value);

    friend bool operator==(Request const&, Request const&) = default;
};

/// The answer of the last hop.
struct Response {
    /// The last hop's address in its normal form.
    std::string url;
    /// The body as UTF-8, each bad sequence a replacement character.
    std::string text;
    /// Lower-case names; a repeated header's values joined by ", ".
    std::map<std::string, std::string> headers;
    std::uint16_t status = 0;

    /// The script's answer table: "status", "ok", "url", "headers", "text".
    wendle_plugin::store::Value to_value() const;
};

/// What went wrong in one exchange, before any answer could be used.
struct Failure {
    enum class Kind { TimedOut, NoSuchSite, Unreachable, TooLarge, Refused, Other };
    Kind kind = Kind::Other;
    /// The client's own description, or the refusal's message.
    std::string detail;
    /// The time limit that ran out.
    long seconds = HOP_SECONDS;
};

/// The wording of a failure for users: "it took longer than {n} seconds",
/// "there's no such site", "it couldn't be reached", "its answer is more
/// than 10 MB", else the failure's own description.
std::string failed(Failure const& failure);

/// Fetches `request` for the plugin whose gate judges every hop. Redirects
/// are followed here, at most five; `authorization` goes to the first
/// target's host and port only. A 4xx or 5xx answer is a Response. The
/// failure is a finished text for users; blocks until done.
tl::expected<Response, std::string> fetch(wendle_plugin::grants::Gate const& gate, Request const& request,
    std::optional<std::string> const& authorization, Reach const& reach = {});

/// The body of an "application/x-www-form-urlencoded" request: each pair
/// "{name}={value}" percent-encoded, joined with "&".
std::string form(std::span<std::pair<std::string, std::string> const> pairs);

/// Where a redirect's Location leads from `target`.
std::string joined(wendle_plugin::net::Target const& target, std::string_view location);

/// Where the network's log events go; an empty sink drops them. The
/// application points it at its own log once at start.
enum class Level : std::uint8_t { Error, Warn, Info, Debug };
using LogSink = std::function<void(Level level, std::string message, std::string plugin)>;
void set_log(LogSink sink);

/// Fetches `address` with a GET that accepts HTML and gives its title
/// (`wendle_core::link_title::page_title`), reading at most `PAGE_CAP` bytes
/// of the body. Failures: the address's parse problem, "{host} is this
/// computer or the local network", "{host} answered {status}", "it was sent
/// somewhere else too many times" and "{host}: {what failed}". A page that
/// isn't HTML has no title. Blocks until done; never on the UI thread.
PageTitle page_title(std::string_view address, Reach const& reach = {});

/// The bytes of a picture at an https `address` whose host is one of
/// `hosts`, byte for byte: at most `PICTURE_CAP` of them, no redirect
/// followed. Failures: the parse problem, "pictures aren't fetched from
/// {host}", "{host} answered {status}" and "{host}: {what failed}".
wendle_shared::Result<std::string> picture_bytes(
    std::string_view address, std::span<std::string_view const> hosts, Reach const& reach = {});

/// Runs `job` on the shared pool of four network threads, started on first
/// use; returns at once. Jobs start in the order given.
void spawn(std::function<void()> job);

} // namespace wendle_script::net
