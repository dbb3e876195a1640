#include "wendle_script/net.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "wendle_core/link_title.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_shared/utf8.hpp"

#ifndef WENDLE_VERSION
#define WENDLE_VERSION "0"
#endif

namespace wendle_script::net {

namespace {

    bool in_v4(Ip const& ip, std::uint32_t net, int bits)
    {
        std::uint32_t const value = (std::uint32_t(ip.bytes[0]) << 24) | (std::uint32_t(ip.bytes[1]) << 16)
            | (std::uint32_t(ip.bytes[2]) << 8) | std::uint32_t(ip.bytes[3]);
        std::uint32_t const mask = bits == 0 ? 0 : ~std::uint32_t(0) << (32 - bits);
        return (value & mask) == (net & mask);
    }

    constexpr std::uint32_t v4net(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
    {
        return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) | std::uint32_t(d);
    }

    bool public_v4(Ip const& ip)
    {
        struct Range {
            std::uint32_t net;
            int bits;
        };
        static constexpr Range CLOSED[] = {
            { v4net(0, 0, 0, 0), 8 },
            { v4net(10, 0, 0, 0), 8 },
            { v4net(100, 64, 0, 0), 10 },
            { v4net(127, 0, 0, 0), 8 },
            { v4net(169, 254, 0, 0), 16 },
            { v4net(172, 16, 0, 0), 12 },
            { v4net(192, 0, 2, 0), 24 },
            { v4net(192, 168, 0, 0), 16 },
            { v4net(198, 18, 0, 0), 15 },
            { v4net(198, 51, 100, 0), 24 },
            { v4net(203, 0, 113, 0), 24 },
            { v4net(224, 0, 0, 0), 4 },
            { v4net(240, 0, 0, 0), 4 },
        };
        return std::ranges::none_of(CLOSED, [&](Range const& r) { return in_v4(ip, r.net, r.bits); });
    }

    Ip v4_at(Ip const& ip, std::size_t from)
    {
        return Ip::v4(ip.bytes[from], ip.bytes[from + 1], ip.bytes[from + 2], ip.bytes[from + 3]);
    }

    std::optional<Ip> from_sockaddr(sockaddr const* address)
    {
        if (address->sa_family == AF_INET) {
            sockaddr_in in {};
            std::memcpy(&in, address, sizeof in);
            Ip ip;
            std::memcpy(ip.bytes.data(), &in.sin_addr, 4);
            return ip;
        }
        if (address->sa_family == AF_INET6) {
            sockaddr_in6 in {};
            std::memcpy(&in, address, sizeof in);
            Ip ip;
            ip.v6 = true;
            std::memcpy(ip.bytes.data(), &in.sin6_addr, 16);
            return ip;
        }
        return std::nullopt;
    }

    using wendle_shared::ErrorKind;
    using wendle_shared::fail;

    wendle_shared::Result<std::vector<Ip>> system_resolve(std::string const& host)
    {
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
            return fail(ErrorKind::NotFound, "there's no such site");
        std::vector<Ip> out;
        for (addrinfo const* at = found; at; at = at->ai_next) {
            std::optional<Ip> ip = from_sockaddr(at->ai_addr);
            if (ip && std::ranges::find(out, *ip) == out.end())
                out.push_back(*ip);
        }
        freeaddrinfo(found);
        if (out.empty())
            return fail(ErrorKind::NotFound, "there's no such site");
        return out;
    }

    bool allowed(Ip const& ip, Reach const& reach)
    {
        return is_public(ip) || (reach.loopback && ip.loopback());
    }

    bool visible_ascii(std::string_view text)
    {
        return std::ranges::all_of(text, [](char c) { return c == '\t' || (c >= 32 && c <= 126); });
    }

    std::string lowered(std::string_view text)
    {
        std::string out(text);
        std::ranges::transform(out, out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
        return out;
    }

    std::string_view trimmed(std::string_view text)
    {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (
            !text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
            text.remove_suffix(1);
        return text;
    }

    void curl_once()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    /// One request's answer as it comes in.
    struct Exchange {
        CURL* curl = nullptr;
        Reach const* reach = nullptr;
        std::map<std::string, std::string> headers;
        std::string body;
        /// Decided at the first byte of the body: whether it is read at all.
        std::optional<bool> wanted;
        bool stopped = false;
        bool refused = false;
    };

    long status_of(CURL* curl)
    {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    bool html_or_untyped(std::map<std::string, std::string> const& headers)
    {
        auto const type = headers.find("content-type");
        // Compared as written: a type only in capitals isn't taken for HTML.
        return type == headers.end() || !visible_ascii(type->second) || type->second.find("html") != std::string::npos;
    }

    std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto& exchange = *static_cast<Exchange*>(user);
        std::string_view const line(data, size * count);
        // Each response (a 100 Continue before the real one) starts afresh.
        if (line.starts_with("HTTP/")) {
            exchange.headers.clear();
            return line.size();
        }
        std::size_t const colon = line.find(':');
        if (colon == std::string_view::npos)
            return line.size();
        std::string name = lowered(trimmed(line.substr(0, colon)));
        std::string_view const value = trimmed(line.substr(colon + 1));
        auto [at, fresh] = exchange.headers.try_emplace(std::move(name), value);
        if (!fresh)
            at->second = fmt::format("{}, {}", at->second, value);
        return line.size();
    }

    std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto& exchange = *static_cast<Exchange*>(user);
        std::size_t const n = size * count;
        if (!exchange.wanted) {
            long const status = status_of(exchange.curl);
            exchange.wanted = status >= 200 && status <= 299 && html_or_untyped(exchange.headers);
        }
        if (!*exchange.wanted) {
            exchange.stopped = true;
            return 0;
        }
        std::size_t const room = PAGE_CAP - exchange.body.size();
        exchange.body.append(data, std::min(n, room));
        if (n >= room) {
            // A longer page is cut here; its title is nearly always early.
            exchange.stopped = true;
            return 0;
        }
        return n;
    }

    // The last word on where curl connects: whatever it resolved or was
    // told, a socket to a closed address is never opened.
    curl_socket_t on_open_socket(void* user, curlsocktype purpose, curl_sockaddr* address)
    {
        auto& exchange = *static_cast<Exchange*>(user);
        std::optional<Ip> const ip = purpose == CURLSOCKTYPE_IPCXN
            ? from_sockaddr(reinterpret_cast<sockaddr const*>(&address->addr))
            : std::nullopt;
        if (!ip || !allowed(*ip, *exchange.reach)) {
            exchange.refused = true;
            return CURL_SOCKET_BAD;
        }
        return socket(address->family, address->socktype, address->protocol);
    }

    ErrorKind kind_of(CURLcode code)
    {
        switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return ErrorKind::TimedOut;
        case CURLE_COULDNT_RESOLVE_HOST:
            return ErrorKind::NotFound;
        case CURLE_COULDNT_CONNECT:
            return ErrorKind::ConnectionRefused;
        default:
            return ErrorKind::Other;
        }
    }

    std::string wording(CURLcode code, char const* detail)
    {
        switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return fmt::format("it took longer than {} seconds", HOP_SECONDS);
        case CURLE_COULDNT_RESOLVE_HOST:
            return "there's no such site";
        case CURLE_COULDNT_CONNECT:
            return "it couldn't be reached";
        default:
            return detail && *detail ? std::string(detail) : std::string(curl_easy_strerror(code));
        }
    }

    std::string origin(wendle_plugin::net::Target const& target)
    {
        wendle_plugin::net::Target bare = target;
        bare.path.clear();
        return bare.address();
    }

    /// Where a redirect's location leads from `target`.
    std::string joined(wendle_plugin::net::Target const& target, std::string_view location)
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

    /// The page's bytes as UTF-8, each bad sequence (or one cut at the cap)
    /// made a replacement character.
    std::string as_text(std::string bytes)
    {
        if (wendle_shared::utf8::is_valid(bytes))
            return bytes;
        std::string out;
        out.reserve(bytes.size());
        for (std::size_t at = 0; at < bytes.size();) {
            auto const [code_point, length] = wendle_shared::utf8::decode(bytes, at);
            if (code_point == wendle_shared::utf8::REPLACEMENT)
                wendle_shared::utf8::append(out, code_point);
            else
                out.append(bytes, at, length);
            at += length;
        }
        return out;
    }

    struct Hop {
        long status = 0;
        std::map<std::string, std::string> headers;
        std::string body;
    };

    /// One GET to addresses already judged; the failure is worded for users.
    wendle_shared::Result<Hop> request(
        wendle_plugin::net::Target const& target, std::vector<Ip> const& ips, Reach const& reach)
    {
        curl_once();
        std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl)
            return fail(ErrorKind::Other, fmt::format("{}: the network can't be used", target.host));
        Exchange exchange;
        exchange.curl = curl.get();
        exchange.reach = &reach;

        std::string pinned = fmt::format("{}:{}:", target.host, target.port);
        for (std::size_t i = 0; i < ips.size(); ++i)
            pinned += (i ? "," : "") + ips[i].text(true);
        std::unique_ptr<curl_slist, void (*)(curl_slist*)> resolve(
            curl_slist_append(nullptr, pinned.c_str()), curl_slist_free_all);
        std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
            curl_slist_append(nullptr, "Accept: text/html,application/xhtml+xml"), curl_slist_free_all);
        std::string const url = target.address();
        std::string const agent = "wendle/" WENDLE_VERSION;
        char detail[CURL_ERROR_SIZE] = {};

        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(c, CURLOPT_RESOLVE, resolve.get());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_PROXY, "");
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT, HOP_SECONDS);
        curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &exchange);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &exchange);
        curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, on_open_socket);
        curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &exchange);

        CURLcode const done = curl_easy_perform(c);
        if (exchange.refused)
            return fail(
                ErrorKind::PermissionDenied, fmt::format("{} is this computer or the local network", target.host));
        if (done != CURLE_OK && !(done == CURLE_WRITE_ERROR && exchange.stopped))
            return fail(kind_of(done), fmt::format("{}: {}", target.host, wording(done, detail)));
        return Hop { status_of(c), std::move(exchange.headers), std::move(exchange.body) };
    }

    struct Pool {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::function<void()>> jobs;

        void work()
        {
            while (true) {
                std::function<void()> job;
                {
                    std::unique_lock lock(mutex);
                    ready.wait(lock, [&] { return !jobs.empty(); });
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                job();
            }
        }
    };

    Pool& pool()
    {
        // Lives as long as the process: its threads are never stopped.
        static Pool* const made = [] {
            auto* p = new Pool;
            for (int i = 0; i < 4; ++i) {
                try {
                    std::thread worker([p] { p->work(); });
                    std::string const name = fmt::format("plugin fetch {}", i);
                    pthread_setname_np(worker.native_handle(), name.c_str());
                    worker.detach();
                } catch (std::system_error const&) {
                    // A pool with fewer threads still runs every job.
                }
            }
            return p;
        }();
        return *made;
    }

} // namespace

Ip Ip::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    Ip ip;
    ip.bytes[0] = a;
    ip.bytes[1] = b;
    ip.bytes[2] = c;
    ip.bytes[3] = d;
    return ip;
}

std::optional<Ip> Ip::parse(std::string_view text)
{
    std::string const owned(text);
    Ip ip;
    if (inet_pton(AF_INET, owned.c_str(), ip.bytes.data()) == 1)
        return ip;
    ip.v6 = true;
    if (inet_pton(AF_INET6, owned.c_str(), ip.bytes.data()) == 1)
        return ip;
    return std::nullopt;
}

std::string Ip::text(bool bracketed) const
{
    char out[INET6_ADDRSTRLEN] = {};
    inet_ntop(v6 ? AF_INET6 : AF_INET, bytes.data(), out, sizeof out);
    return v6 && bracketed ? fmt::format("[{}]", out) : std::string(out);
}

bool Ip::loopback() const
{
    if (!v6)
        return bytes[0] == 127;
    static constexpr std::array<std::uint8_t, 16> ONE = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
    return bytes == ONE;
}

bool is_public(Ip const& ip)
{
    if (!ip.v6)
        return public_v4(ip);
    auto const& b = ip.bytes;
    bool const zero80 = std::all_of(b.begin(), b.begin() + 10, [](std::uint8_t x) { return x == 0; });
    if (zero80 && ((b[10] == 0 && b[11] == 0) || (b[10] == 0xff && b[11] == 0xff)))
        return public_v4(v4_at(ip, 12));
    if (b[0] == 0x20 && b[1] == 0x02)
        return public_v4(v4_at(ip, 2));
    bool const nat64 = b[0] == 0 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b;
    if (nat64)
        return std::all_of(b.begin() + 4, b.begin() + 12, [](std::uint8_t x) { return x == 0; })
            && public_v4(v4_at(ip, 12));
    if (b[0] == 0xff)
        return false;
    if ((b[0] & 0xfe) == 0xfc)
        return false;
    if (b[0] == 0xfe && ((b[1] & 0xc0) == 0x80 || (b[1] & 0xc0) == 0xc0))
        return false;
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0 && b[3] == 0)
        return false;
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8)
        return false;
    return true;
}

PageTitle page_title(std::string_view address, Reach const& reach)
{
    std::string current(address);
    for (int made = 0; made < MOST_REQUESTS; ++made) {
        auto target = wendle_plugin::net::Target::parse(current);
        if (!target)
            return fail(std::move(target.error()));
        std::optional<Ip> const literal = Ip::parse(target->host);
        bool const loopback_asked = reach.loopback && (target->host == "localhost" || (literal && literal->loopback()));
        std::string const closed = fmt::format("{} is this computer or the local network", target->host);
        if (wendle_plugin::net::is_local(target->host) && !loopback_asked)
            return fail(ErrorKind::PermissionDenied, closed);

        auto resolved = literal ? wendle_shared::Result<std::vector<Ip>>(std::vector<Ip> { *literal })
            : reach.resolve     ? reach.resolve(target->host)
                                : system_resolve(target->host);
        if (!resolved)
            return fail(resolved.error().kind(), fmt::format("{}: {}", target->host, resolved.error().message()));
        std::vector<Ip> open;
        for (Ip const& ip : *resolved)
            if (allowed(ip, reach) && open.size() < 16)
                open.push_back(ip);
        if (open.empty())
            return fail(ErrorKind::PermissionDenied, closed);

        auto hop = request(*target, open, reach);
        if (!hop)
            return fail(std::move(hop.error()));
        auto const location = hop->headers.find("location");
        bool const redirect = hop->status == 301 || hop->status == 302 || hop->status == 303 || hop->status == 307
            || hop->status == 308;
        if (redirect && location != hop->headers.end() && visible_ascii(location->second)) {
            current = joined(*target, location->second);
            continue;
        }
        if (hop->status < 200 || hop->status > 299)
            return fail(ErrorKind::Other, fmt::format("{} answered {}", target->host, hop->status));
        if (!html_or_untyped(hop->headers))
            return std::optional<std::string> {};
        return wendle_core::link_title::page_title(as_text(std::move(hop->body)), target->host);
    }
    return fail(ErrorKind::Other, "it was sent somewhere else too many times");
}

void spawn(std::function<void()> job)
{
    Pool& p = pool();
    {
        std::lock_guard lock(p.mutex);
        p.jobs.push_back(std::move(job));
    }
    p.ready.notify_one();
}

} // namespace wendle_script::net
