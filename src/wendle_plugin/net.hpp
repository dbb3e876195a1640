#pragma once
// What the network rules of plugins need to know about hosts, and a web
// address read into the parts those rules judge.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace wendle_plugin::net {

/// Whether `host` is this computer or on the local network: the name
/// "localhost", a name ending in ".localhost" or ".local" (compared byte for
/// byte), or an IPv4 address in 10/8, 127/8, 169.254/16, 172.16/12 or
/// 192.168/16.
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
    /// the problem is "“{address}” can't be fetched: {why}".
    static tl::expected<Target, std::string> parse(std::string_view address);

    /// The address as it is requested: the scheme, the host, the port when
    /// it isn't the scheme's own, and the path.
    std::string address() const;

    friend bool operator==(Target const&, Target const&) = default;
};

} // namespace wendle_plugin::net
