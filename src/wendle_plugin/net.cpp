#include "wendle_plugin/net.hpp"

#include <algorithm>
#include <charconv>

namespace wendle_plugin::net {

std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text)
{
    std::array<std::uint8_t, 4> parts {};
    for (std::size_t i = 0; i < 4; ++i) {
        std::size_t const dot = text.find('.');
        std::string_view const part = i == 3 ? text : text.substr(0, dot);
        if ((i < 3 && dot == std::string_view::npos) || part.empty() || part.size() > 3
            || (part.size() > 1 && part[0] == '0'))
            return std::nullopt;
        unsigned value = 0;
        auto const [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc {} || end != part.data() + part.size() || value > 255)
            return std::nullopt;
        parts[i] = static_cast<std::uint8_t>(value);
        if (i < 3)
            text.remove_prefix(dot + 1);
    }
    return parts;
}

std::optional<std::uint16_t> port_of(std::string_view text)
{
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Leading zeros are allowed, so the length alone says nothing.
    std::uint32_t value = 0;
    for (char const c : text) {
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

bool valid_host(std::string_view text)
{
    if (text.empty() || text.size() > 253)
        return false;
    std::string_view last;
    std::string_view rest = text;
    while (true) {
        std::size_t const dot = rest.find('.');
        std::string_view const label = rest.substr(0, dot);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        bool const plain = std::ranges::all_of(
            label, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
        if (!plain)
            return false;
        last = label;
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    if (std::ranges::all_of(last, [](char c) { return c >= '0' && c <= '9'; }))
        return parse_ipv4(text).has_value();
    return true;
}

bool is_local(std::string_view host)
{
    if (host == "localhost" || host.ends_with(".localhost") || host.ends_with(".local"))
        return true;
    std::optional<std::array<std::uint8_t, 4>> const ip = parse_ipv4(host);
    if (!ip)
        return false;
    auto const [a, b, c, d] = *ip;
    (void)c;
    (void)d;
    return a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

tl::expected<Target, std::string> Target::parse(std::string_view address)
{
    auto refuse = [&](std::string_view why) {
        return tl::unexpected("\u201c" + std::string(address) + "\u201d can't be fetched: " + std::string(why));
    };
    if (!std::ranges::all_of(address, [](char c) { return c >= 33 && c <= 126; }))
        return refuse("it has spaces or characters beyond plain ASCII (encode them)");
    std::size_t const marker = address.find("://");
    if (marker == std::string_view::npos)
        return refuse("it isn't an https:// address");
    std::string scheme(address.substr(0, marker));
    std::ranges::transform(scheme, scheme.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    if (scheme != "http" && scheme != "https")
        return refuse("it isn't an https:// address");
    Target target;
    target.plain = scheme == "http";
    std::string_view after = address.substr(marker + 3);
    std::size_t const authority_end = after.find_first_of("/?#");
    std::string_view const authority = after.substr(0, authority_end);
    if (authority.find_first_of("%@[]\\") != std::string_view::npos)
        return refuse("its host is written in a way that could be read more than one way");
    std::string_view host = authority;
    target.port = target.plain ? 80 : 443;
    if (std::size_t const colon = authority.rfind(':'); colon != std::string_view::npos) {
        std::optional<std::uint16_t> const port = port_of(authority.substr(colon + 1));
        if (!port)
            return refuse("its port isn't a number from 1 to 65535");
        target.port = *port;
        host = authority.substr(0, colon);
    }
    target.host = std::string(host);
    std::ranges::transform(
        target.host, target.host.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    if (!valid_host(target.host))
        return refuse("its host isn't a plain name");
    std::string_view rest = authority_end == std::string_view::npos ? std::string_view {} : after.substr(authority_end);
    rest = rest.substr(0, rest.find('#'));
    if (rest.find('\\') != std::string_view::npos)
        return refuse("it has a backslash");
    target.path = rest.starts_with('/') ? std::string(rest) : "/" + std::string(rest);
    return target;
}

std::string Target::address() const
{
    std::string_view const scheme = plain ? "http" : "https";
    std::string out = std::string(scheme) + "://" + host;
    if (port != (plain ? 80 : 443))
        out += ":" + std::to_string(port);
    return out + path;
}

} // namespace wendle_plugin::net
