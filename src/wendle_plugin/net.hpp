#pragma once
// A plugin reaches the network only through web addresses that its host
// rules let through and the user approved; plain http only ever goes to this
// computer or the local network. Also the process's log of which sites each
// plugin reached.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_shared/result.hpp"

namespace wendle_plugin::net {

/// Whether `host` (lower-cased by the caller) is this computer or on the
/// local network: the name "localhost", a name ending in ".localhost" or
/// ".local", or an IPv4 address in 0/8, 10/8, 127/8, 169.254/16, 172.16/12
/// or 192.168/16. 0/8 counts because on Linux 0.0.0.0 reaches this computer.
bool is_local(std::string_view host);

/// The four octets of a dotted IPv4 address: four parts of one to three
/// digits, none with a leading zero, each at most 255.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text);
/// The port a text of digits names, 1 to 65535 (leading zeros allowed).
std::optional<std::uint16_t> port_of(std::string_view text);
/// A plain host name: at most 253 bytes of dot-separated labels of 1 to 63
/// lower-case letters, digits and inner hyphens; digits in the last label
/// make it an IPv4 address or nothing.
bool valid_host(std::string_view text);

/// A web address as the network rules judge it.
struct Target {
    /// Lower-cased, a `valid_host`.
    std::string host;
    /// What follows the host and port up to the first "#", starting with "/".
    std::string path;
    /// As written, else 80 for plain http and 443 for https.
    std::uint16_t port = 443;
    /// Plain http rather than https.
    bool plain = false;

    /// Reads an http or https address whose host can be read only one way;
    /// fails (InvalidInput) with "“{address}” can't be fetched: {why}".
    static wendle_shared::Result<Target> parse(std::string_view address);

    /// The address as it is requested: the scheme, the host, the port when
    /// it isn't the scheme's own, and the path.
    std::string address() const;

    friend bool operator==(Target const&, Target const&) = default;
};

/// One host rule of a plugin: "a.b.c", "a.b.c:8080" or "*.b.c".
struct HostRule {
    /// The entry trimmed and with ASCII letters lowered, star and port
    /// included; rules with equal texts are the same rule.
    std::string text;
    /// Without the port and without a wildcard's "*.".
    std::string host;
    /// None: the target scheme's own port.
    std::optional<std::uint16_t> port;
    /// Every host under `host`, never `host` itself.
    bool wildcard = false;

    /// Whether the target's host and port fall under the rule.
    bool covers(Target const& target) const;

    friend bool operator==(HostRule const&, HostRule const&) = default;
};

/// A plugin's host rules in the manifest's order, no two alike. The empty
/// policy lets nothing through.
class NetPolicy {
public:
    NetPolicy() = default;

    /// The policy of a manifest's `hosts` entries, or one problem per bad
    /// entry, "host “{entry}” in [net]: {why}", in entry order.
    static tl::expected<NetPolicy, std::vector<std::string>> parse(std::span<std::string const> entries);

    /// The target of `address` when a rule lets it through. Fails with the
    /// address's reading problem (InvalidInput), or (PermissionDenied) for
    /// plain http beyond the local network, whatever the rules, or for a
    /// site no rule names.
    wendle_shared::Result<Target> check(std::string_view address) const;
    /// The text of the first rule that covers the target. Whether plain
    /// http may go there is `check`'s to say, not asked again here.
    std::optional<std::string_view> rule_for(Target const& target) const;
    /// The rules whose text is one of `texts`, in this policy's order.
    NetPolicy only(std::span<std::string const> texts) const;
    /// Every rule's text, in order.
    std::vector<std::string> hosts() const;

    std::vector<HostRule> const& rules() const { return m_rules; }
    bool empty() const { return m_rules.empty(); }

    friend bool operator==(NetPolicy const&, NetPolicy const&) = default;

private:
    std::vector<HostRule> m_rules;
};

/// What is known of one plugin's visits under one rule.
struct Seen {
    std::uint64_t times = 0;
    /// Seconds since the Unix epoch.
    std::uint64_t last = 0;
    /// The last visit failed.
    bool failed = false;

    friend bool operator==(Seen const&, Seen const&) = default;
};

/// Which sites each plugin reached, counted per rule: every host one
/// wildcard lets through shares its entry. In memory only; fetch threads
/// record, the UI thread reads and forgets.
class Sites {
public:
    /// The process's one log.
    static Sites& global();

    void record(std::string_view plugin, std::string_view rule, std::uint64_t when, bool failed);
    std::optional<Seen> get(std::string_view plugin, std::string_view rule) const;
    /// Drops every entry of the plugin.
    void forget(std::string_view plugin);

private:
    struct Key {
        std::string plugin;
        std::string rule;
        friend bool operator==(Key const&, Key const&) = default;
    };
    struct KeyHash {
        std::size_t operator()(Key const& key) const noexcept;
    };

    mutable std::mutex m_lock;
    std::unordered_map<Key, Seen, KeyHash> m_seen;
};

} // namespace wendle_plugin::net
