// The application's own look-ups: a linked page's title and a linked
// video's still picture. Neither follows a plugin's grant; both keep away
// from this computer and the local network.

#include <fmt/format.h>

#include <algorithm>

#include "wendle_core/link_title.hpp"
#include "wendle_script/net/agent.hpp"

namespace wendle_script::net {

namespace {

    using wendle_shared::ErrorKind;
    using wendle_shared::fail;

    // A missing type passes, as do "text/html; charset=utf-8" and "application/xhtml+xml", which
    // both contain "html".
    bool html_or_untyped(std::map<std::string, std::string> const& headers)
    {
        auto const type = headers.find("content-type");
        // Compared as written: a type only in capitals isn't taken for HTML.
        return type == headers.end() || type->second.find("html") != std::string::npos;
    }

    // Refused has no kind of its own here and would come out as Other, so both callers handle it
    // before they call this.
    wendle_shared::Error hop_failed(std::string const& host, HopFailure const& failure)
    {
        ErrorKind const kind = failure.failure.kind == Failure::Kind::TimedOut ? ErrorKind::TimedOut
            : failure.failure.kind == Failure::Kind::NoSuchSite                ? ErrorKind::NotFound
            : failure.failure.kind == Failure::Kind::Unreachable               ? ErrorKind::ConnectionRefused
                                                                               : ErrorKind::Other;
        return wendle_shared::Error(kind, fmt::format("{}: {}", host, failed(failure.failure)));
    }

    /// The public addresses of `host`, which the application's own look-ups
    /// may reach; `closed` when it has none.
    wendle_shared::Result<std::vector<Ip>> outside(
        std::string const& host, Reach const& reach, std::string const& closed)
    {
        // A failed look-up keeps its error kind and gains the host's name.
        auto found = resolved(host, reach);
        if (!found)
            return fail(found.error().kind(), fmt::format("{}: {}", host, found.error().message()));
        std::vector<Ip> open;
        // Unsuitable addresses are dropped one by one: a host with a public and a private address
        // keeps the public one. Loopback counts only when the reach allows it, and at most 16 are
        // kept.
        for (Ip const& ip : *found)
            if ((is_public(ip) || (reach.loopback && ip.loopback())) && open.size() < 16)
                open.push_back(ip);
        if (open.empty())
            return fail(ErrorKind::PermissionDenied, closed);
        return open;
    }

} // namespace

// Sends up to MOST_REQUESTS requests, the first included, and judges each address anew, so a
// redirect into the local network is refused like a direct link. Success with no value means that
// the page isn't HTML or that no title was found.
PageTitle page_title(std::string_view address, Reach const& reach)
{
    std::string current(address);
    for (int made = 0; made < MOST_REQUESTS; ++made) {
        auto target = wendle_plugin::net::Target::parse(current);
        if (!target)
            return fail(std::move(target.error()));
        std::optional<Ip> const literal = Ip::parse(target->host);
        // With reach.loopback set, "localhost" or a loopback address written out gets past the
        // check on local names; outside() still has to accept what it resolves to.
        bool const loopback_asked = reach.loopback && (target->host == "localhost" || (literal && literal->loopback()));
        std::string const closed = fmt::format("{} is this computer or the local network", target->host);
        // Comes before outside(), so a host refused by its name is never looked up.
        if (wendle_plugin::net::is_local(target->host) && !loopback_asked)
            return fail(ErrorKind::PermissionDenied, closed);

        HopRequest request;
        auto pinned = outside(target->host, reach, closed);
        if (!pinned)
            return fail(std::move(pinned.error()));
        request.pinned = std::move(*pinned);
        request.target = &*target;
        request.headers = { { "accept", "text/html,application/xhtml+xml" } };
        request.cap = PAGE_CAP;
        // A long page is cut at PAGE_CAP and not failed; the title is sought in what was read.
        request.cap_fails = false;
        // Spares reading the body of an error, a redirect or a picture. The status and type are
        // tested again below, where each case gets its own result.
        request.wanted = [](long status, std::map<std::string, std::string> const& headers) {
            return status >= 200 && status <= 299 && html_or_untyped(headers);
        };
        request.reach = &reach;

        auto hop = send(request);
        if (!hop) {
            // The same words as for a local name, so the caller sees one error whichever step
            // refused.
            if (hop.error().failure.kind == Failure::Kind::Refused)
                return fail(ErrorKind::PermissionDenied, closed);
            return fail(hop_failed(target->host, hop.error()));
        }
        auto const location = hop->headers.find("location");
        if (is_redirect(hop->status) && location != hop->headers.end()) {
            current = joined(*target, location->second);
            continue;
        }
        // A redirect without a Location ends here too, for example as "a.example answered 302".
        if (hop->status < 200 || hop->status > 299)
            return fail(ErrorKind::Other, fmt::format("{} answered {}", target->host, hop->status));
        if (!html_or_untyped(hop->headers))
            return std::optional<std::string> {};
        // as_text comes first because the page may hold bad UTF-8, or end inside a character where
        // the cap cut it.
        return wendle_core::link_title::page_title(as_text(std::move(hop->body)), target->host);
    }
    // Reached when the last request allowed was itself redirected; that next address isn't asked.
    return fail(ErrorKind::Other, "it was sent somewhere else too many times");
}

// Makes one request and follows no redirect: a 302 is reported as an answer outside 200 to 299.
wendle_shared::Result<std::string> picture_bytes(
    std::string_view address, std::span<std::string_view const> hosts, Reach const& reach)
{
    auto target = wendle_plugin::net::Target::parse(address);
    if (!target)
        return fail(std::move(target.error()));
    std::string const refused = fmt::format("pictures aren't fetched from {}", target->host);
    // The whole host must match an entry: "example.com" in the list doesn't admit
    // "img.example.com".
    bool const listed = std::ranges::find(hosts, std::string_view(target->host)) != hosts.end();
    // Needs https and a listed host. A local name is refused even when listed, and reach.loopback
    // doesn't lift that here as it does in page_title.
    if (target->plain || !listed || wendle_plugin::net::is_local(target->host))
        return fail(ErrorKind::PermissionDenied, refused);
    HopRequest request;
    auto pinned = outside(target->host, reach, refused);
    if (!pinned)
        return fail(std::move(pinned.error()));
    request.pinned = std::move(*pinned);
    request.target = &*target;
    request.headers = { { "accept", "image/*" } };
    request.cap = PICTURE_CAP;
    // A picture past PICTURE_CAP comes back cut at the cap, not as a failure.
    request.cap_fails = false;
    request.wanted
        = [](long status, std::map<std::string, std::string> const&) { return status >= 200 && status <= 299; };
    request.reach = &reach;
    auto hop = send(request);
    if (!hop)
        return fail(hop.error().failure.kind == Failure::Kind::Refused
                ? wendle_shared::Error(ErrorKind::PermissionDenied, refused)
                : hop_failed(target->host, hop.error()));
    if (hop->status < 200 || hop->status > 299)
        return fail(ErrorKind::Other, fmt::format("{} answered {}", target->host, hop->status));
    // Handed over byte for byte: as_text would replace bytes that aren't UTF-8 and spoil the
    // picture.
    return std::move(hop->body);
}

} // namespace wendle_script::net
