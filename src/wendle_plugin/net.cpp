/*
 * Decides which addresses a plugin may fetch and keeps a tally of what it fetched.
 * NetPolicy::parse turns the [net] entries into rules; NetPolicy::check then parses an address
 * into a Target, refuses plain http beyond local hosts, and looks for a rule that covers the host
 * and port. Rules and targets are lowercased and pass the same host and port checks, so they can
 * be compared byte by byte. Sites is separate: a lock-guarded table of counts for each pair of
 * plugin and rule, which has no say in what is allowed.
 */
#include "wendle_plugin/net.hpp"

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <functional>

namespace wendle_plugin::net {

using wendle_shared::ErrorKind;
using wendle_shared::fail;

namespace {

    std::string curly(std::string_view text)
    {
        return "\u201c" + std::string(text) + "\u201d";
    }

    // The site named in two of the rules' problems; a reserved example domain.
    constexpr std::string_view EXAMPLE_SITE = "example.com";

    // Parsing, printing and rule matching all take the default from here, so a port left out means
    // the same in each.
    std::uint16_t default_port(bool plain)
    {
        return plain ? 80 : 443;
    }

} // namespace

// Takes just the four-part decimal form. A leading zero is refused because some readers take 010
// as octal 8.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text)
{
    std::array<std::uint8_t, 4> parts {};
    for (std::size_t i = 0; i < 4; ++i) {
        std::size_t const dot = text.find('.');
        // The fourth part is all that remains, so 1.2.3.4.5 leaves "4.5"; the number ends at the
        // dot, short of the part's end, and the text is refused.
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
        // Checked after every digit, so value is at most 65535 before the next step and cannot
        // overflow 32 bits however long the text is. 00443 gives 443.
        if (value > 65535)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Capitals are refused, so callers lowercase first. A trailing dot, as in "example.com.", leaves
// an empty last label and fails too.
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
    // A name ending in an all-digit label must be a full IPv4 address. Some resolvers read short
    // forms such as 127.1 as addresses, so those are refused and not taken as names.
    if (std::ranges::all_of(last, [](char c) { return c >= '0' && c <= '9'; }))
        return parse_ipv4(text).has_value();
    return true;
}

// Judges by spelling alone, with no lookup, and expects lower case. A bare name such as "printer"
// is not local.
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
    return a == 0 || a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31)
        || (a == 192 && b == 168);
}

// Works from left to right: characters, scheme, authority, port, host, then path. Whatever is kept
// has been checked, and the host is stored in lower case.
wendle_shared::Result<Target> Target::parse(std::string_view address)
{
    auto refuse = [&](std::string_view why) {
        return fail(ErrorKind::InvalidInput, curly(address) + " can't be fetched: " + std::string(why));
    };
    if (!std::ranges::all_of(address, [](char c) { return c >= 33 && c <= 126; }))
        return refuse("it has spaces or characters beyond plain ASCII (encode them)");
    std::size_t const marker = address.find("://");
    if (marker == std::string_view::npos)
        return refuse("it isn't an https:// address");
    std::string const scheme = wendle_shared::ascii::lower(address.substr(0, marker));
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
    target.port = default_port(target.plain);
    // Splits at the last colon. With two, as in a:1:2, the host becomes "a:1", which valid_host
    // refuses; a colon with nothing after it fails as a port.
    if (std::size_t const colon = authority.rfind(':'); colon != std::string_view::npos) {
        std::optional<std::uint16_t> const port = port_of(authority.substr(colon + 1));
        if (!port)
            return refuse("its port isn't a number from 1 to 65535");
        target.port = *port;
        host = authority.substr(0, colon);
    }
    target.host = wendle_shared::ascii::lower(host);
    if (!valid_host(target.host))
        return refuse("its host isn't a plain name");
    std::string_view rest = authority_end == std::string_view::npos ? std::string_view {} : after.substr(authority_end);
    // The fragment is never sent to a server, so it is cut before the backslash check and the
    // path. "?q=1#top" becomes the path "/?q=1".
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
    if (port != default_port(plain))
        out += ":" + std::to_string(port);
    return out + path;
}

bool HostRule::covers(Target const& target) const
{
    // The length test keeps the index in range and asks for at least one character before the dot.
    // For *.example.com, a.example.com is covered, badexample.com fails because a "d" stands where
    // the dot must be, and example.com itself is too short.
    bool const named = wildcard ? target.host.size() >= host.size() + 2 && target.host.ends_with(host)
            && target.host[target.host.size() - host.size() - 1] == '.'
                                : target.host == host;
    return named && port.value_or(default_port(target.plain)) == target.port;
}

// Goes on after a bad entry so that every problem is reported together; a single one means no
// policy is returned. An empty list gives a policy without rules, which refuses every address.
tl::expected<NetPolicy, std::vector<std::string>> NetPolicy::parse(std::span<std::string const> entries)
{
    NetPolicy policy;
    std::vector<std::string> problems;
    for (std::string const& entry : entries) {
        auto refuse = [&](std::string_view why) {
            problems.push_back("host " + curly(entry) + " in [net]: " + std::string(why));
        };
        HostRule rule;
        rule.text = wendle_shared::ascii::lower(wendle_shared::utf8::trim(entry));
        // A view into rule.text, so that string must stay unchanged until host is copied into
        // rule.host below, ahead of the move.
        std::string_view host = rule.text;
        if (std::size_t const colon = host.rfind(':'); colon != std::string_view::npos) {
            rule.port = port_of(host.substr(colon + 1));
            if (!rule.port) {
                refuse("its port isn't a number from 1 to 65535");
                continue;
            }
            host = host.substr(0, colon);
        }
        if (host.size() > 1 && host.starts_with("*.") && valid_host(host.substr(2))) {
            std::string_view const under = host.substr(2);
            // Refuses *.com, which would cover every site under it, and *.10.0.0.1, as an IP
            // address has no subdomains.
            if (parse_ipv4(under) || under.find('.') == std::string_view::npos) {
                refuse("a * covers the subdomains of a site's own name, like *." + std::string(EXAMPLE_SITE));
                continue;
            }
            rule.wildcard = true;
            host = under;
        } else if (!valid_host(host)) {
            refuse("it isn't a plain host name, like www." + std::string(EXAMPLE_SITE) + " or *."
                + std::string(EXAMPLE_SITE));
            continue;
        }
        rule.host = std::string(host);
        // Duplicates are found by the trimmed, lowercased text, so "Example.com" repeats
        // "example.com", while "example.com:443" is kept as a rule of its own.
        bool const known
            = std::ranges::any_of(policy.m_rules, [&](HostRule const& kept) { return kept.text == rule.text; });
        if (!known)
            policy.m_rules.push_back(std::move(rule));
    }
    if (!problems.empty())
        return tl::unexpected(std::move(problems));
    return policy;
}

wendle_shared::Result<Target> NetPolicy::check(std::string_view address) const
{
    Target target = WENDLE_TRY(Target::parse(address));
    if (target.plain && !is_local(target.host)) {
        return fail(ErrorKind::PermissionDenied,
            curly(address) + " isn't https: plain http is only for this computer and the local network");
    }
    if (!rule_for(target)) {
        return fail(ErrorKind::PermissionDenied,
            target.host + ":" + std::to_string(target.port) + " isn't one of the sites it names");
    }
    return target;
}

// The first covering rule in manifest order wins. The returned view points into this policy's
// rules and must not outlive them.
std::optional<std::string_view> NetPolicy::rule_for(Target const& target) const
{
    for (HostRule const& rule : m_rules) {
        if (rule.covers(target))
            return rule.text;
    }
    return std::nullopt;
}

// Can only take rules away: a text that matches no rule adds nothing. The match is exact, so texts
// must be in the form hosts() returns.
NetPolicy NetPolicy::only(std::span<std::string const> texts) const
{
    NetPolicy narrowed;
    for (HostRule const& rule : m_rules) {
        if (std::ranges::find(texts, rule.text) != texts.end())
            narrowed.m_rules.push_back(rule);
    }
    return narrowed;
}

std::vector<std::string> NetPolicy::hosts() const
{
    std::vector<std::string> texts;
    texts.reserve(m_rules.size());
    for (HostRule const& rule : m_rules)
        texts.push_back(rule.text);
    return texts;
}

std::size_t Sites::KeyHash::operator()(Key const& key) const noexcept
{
    std::size_t const plugin = std::hash<std::string> {}(key.plugin);
    // The shifts and the sum make the order of the two parts count; a bare xor would give 0
    // whenever plugin and rule were equal.
    return plugin ^ (std::hash<std::string> {}(key.rule) + 0x9e3779b97f4a7c15ULL + (plugin << 6) + (plugin >> 2));
}

Sites& Sites::global()
{
    // Built on the first call, and C++ makes that happen once even when threads race to it.
    static Sites sites;
    return sites;
}

void Sites::record(std::string_view plugin, std::string_view rule, std::uint64_t when, bool failed)
{
    std::lock_guard const hold(m_lock);
    // Creates the entry on first use. The count grows with each call, while last and failed
    // describe only the latest one, so a success clears an earlier failure.
    Seen& seen = m_seen[Key { std::string(plugin), std::string(rule) }];
    ++seen.times;
    seen.last = when;
    seen.failed = failed;
}

std::optional<Seen> Sites::get(std::string_view plugin, std::string_view rule) const
{
    std::lock_guard const hold(m_lock);
    auto const found = m_seen.find(Key { std::string(plugin), std::string(rule) });
    if (found == m_seen.end())
        return std::nullopt;
    // Returns a copy, which the caller can read after the lock is released.
    return found->second;
}

void Sites::forget(std::string_view plugin)
{
    std::lock_guard const hold(m_lock);
    // The hash mixes plugin and rule, so a plugin's entries can't be looked up together and the
    // whole table is walked.
    std::erase_if(m_seen, [&](auto const& entry) { return entry.first.plugin == plugin; });
}

} // namespace wendle_plugin::net
