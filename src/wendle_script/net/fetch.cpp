// A plugin's web request: every hop judged by its gate, redirects followed
// here, each hop's addresses guarded and pinned, and the sites it used
// recorded under the plugin's rules.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/oauth.hpp"
#include "wendle_script/net/agent.hpp"

namespace wendle_script::net {

namespace {

    using wendle_plugin::net::Target;

    std::string origin(Target const& target)
    {
        Target bare = target;
        bare.path.clear();
        return bare.address();
    }

    std::uint64_t seconds_now()
    {
        auto const since = std::chrono::system_clock::now().time_since_epoch();
        return since.count() < 0 ? 0 : std::uint64_t(std::chrono::duration_cast<std::chrono::seconds>(since).count());
    }

    void visited(wendle_plugin::grants::Gate const& gate, Target const& target, bool failed)
    {
        if (std::optional<std::string_view> const rule = gate.net_policy().rule_for(target))
            wendle_plugin::net::Sites::global().record(gate.id(), *rule, seconds_now(), failed);
    }

} // namespace

std::string joined(Target const& target, std::string_view location)
{
    if (location.find("://") != std::string_view::npos)
        return std::string(location);
    if (location.starts_with("//"))
        return fmt::format("{}:{}", target.plain ? "http" : "https", location);
    if (location.starts_with('/'))
        return origin(target) + std::string(location);
    std::string_view rest = target.path;
    rest = rest.substr(0, rest.find('?'));
    std::size_t const slash = rest.rfind('/');
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(0, slash + 1);
    return origin(target) + std::string(rest) + std::string(location);
}

std::string form(std::span<std::pair<std::string, std::string> const> pairs)
{
    std::string out;
    for (auto const& [name, value] : pairs) {
        if (!out.empty())
            out += '&';
        out += wendle_plugin::oauth::encode(name) + "=" + wendle_plugin::oauth::encode(value);
    }
    return out;
}

tl::expected<Response, std::string> fetch(wendle_plugin::grants::Gate const& gate, Request const& request,
    std::optional<std::string> const& authorization, Reach const& reach)
{
    auto const first = gate.check_url(request.url);
    if (!first)
        return tl::unexpected(first.error());
    std::string const& plugin = gate.id();
    std::string method = request.method;
    std::string url = request.url;
    std::vector<std::pair<std::string, std::string>> headers = request.headers;
    std::optional<std::string> body = request.body;

    for (int hop = 0;; ++hop) {
        auto const target = gate.check_url(url);
        if (!target) {
            say(Level::Warn, fmt::format("{} refused: {}", method, target.error()), plugin);
            return tl::unexpected(target.error());
        }
        std::string_view const rest = target->path;
        std::string const label = fmt::format("{} {}{}", method, target->host, rest.substr(0, rest.find('?')));
        auto const started = std::chrono::steady_clock::now();
        auto const hop_failed = [&](std::string const& wording) {
            say(Level::Warn, fmt::format("{} failed: {}", label, wording), plugin);
            visited(gate, *target, true);
            return tl::unexpected(fmt::format("{}: {}", target->host, wording));
        };

        HopRequest sent;
        sent.method = method;
        sent.target = &*target;
        sent.headers = headers;
        sent.body = body;
        sent.reach = &reach;
        if (authorization && target->host == first->host && target->port == first->port)
            sent.headers.emplace_back("authorization", *authorization);
        for (auto const& [name, value] : sent.headers)
            if (std::optional<std::string> const why = unsendable(name, value))
                return hop_failed(*why);
        auto pinned = guarded(target->host, reach);
        if (!pinned)
            return hop_failed(failed(pinned.error()));
        sent.pinned = std::move(*pinned);

        auto answer = send(sent);
        if (!answer) {
            // A body that couldn't be read isn't logged: its status line was.
            if (answer.error().answered) {
                visited(gate, *target, true);
                return tl::unexpected(fmt::format("{}: {}", target->host, failed(answer.error().failure)));
            }
            return hop_failed(failed(answer.error().failure));
        }
        auto const location = answer->headers.find("location");
        if (is_redirect(answer->status) && location != answer->headers.end()) {
            say(Level::Debug, fmt::format("{}: {}, redirected", label, answer->status), plugin);
            visited(gate, *target, false);
            url = joined(*target, location->second);
            bool const to_get
                = answer->status == 303 || ((answer->status == 301 || answer->status == 302) && method == "POST");
            if (to_get) {
                method = "GET";
                body.reset();
                std::erase_if(headers, [](auto const& header) { return header.first == "content-type"; });
            }
            if (hop == MOST_REDIRECTS)
                return tl::unexpected(
                    fmt::format("{}: it was sent somewhere else more than {} times", first->host, MOST_REDIRECTS));
            continue;
        }
        visited(gate, *target, false);
        auto const took
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        say(Level::Info, fmt::format("{}: {} in {} ms", label, answer->status, took.count()), plugin);
        return Response { target->address(), as_text(std::move(answer->body)), std::move(answer->headers),
            std::uint16_t(answer->status) };
    }
}

} // namespace wendle_script::net
