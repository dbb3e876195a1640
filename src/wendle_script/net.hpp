#pragma once

// The fetches the application itself makes over the network, outside any
// plugin: a web page's title for an address written in a note, on a small
// pool of worker threads.
//
// No fetch reaches this computer or the local network: the host's name is
// judged first, then every address it resolves to, and the connection is
// pinned to the addresses that passed, so a name that changes its answer
// between the check and the connect still can't lead inside. Redirects are
// followed here, one hop at a time, each through the same checks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_shared/result.hpp"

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

/// What a fetch may reach, and whose resolver it asks; the default is the
/// only one a run uses.
struct Reach {
    /// Lets loopback hosts and addresses through, for a test's own server
    /// on this computer; never set outside tests.
    bool loopback = false;
    /// Stands in for the system's resolver: the host's addresses, or why it
    /// has none.
    std::function<wendle_shared::Result<std::vector<Ip>>(std::string const& host)> resolve;
};

/// Fetches `address` with a GET that accepts HTML and gives its title
/// (`wendle_core::link_title::page_title`), reading at most `PAGE_CAP` bytes
/// of the body. Failures: the address's parse problem, "{host} is this
/// computer or the local network", "{host} answered {status}", "it was sent
/// somewhere else too many times" and "{host}: {what failed}". A page that
/// isn't HTML has no title. Blocks until done; never on the UI thread.
PageTitle page_title(std::string_view address, Reach const& reach = {});

/// Runs `job` on the shared pool of four network threads, started on first
/// use; returns at once. Jobs start in the order given.
void spawn(std::function<void()> job);

} // namespace wendle_script::net
