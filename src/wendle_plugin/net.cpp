#include "wendle_plugin/net.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

namespace wendle_plugin::net {

namespace {

    // Four decimal parts of 0 to 255, each without a sign or a leading zero.
    std::optional<std::array<std::uint8_t, 4>> ipv4(std::string_view text)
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

} // namespace

bool is_local(std::string_view host)
{
    if (host == "localhost" || host.ends_with(".localhost") || host.ends_with(".local"))
        return true;
    std::optional<std::array<std::uint8_t, 4>> const ip = ipv4(host);
    if (!ip)
        return false;
    auto const [a, b, c, d] = *ip;
    (void)c;
    (void)d;
    return a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

} // namespace wendle_plugin::net
