/*
 * Carries out one HTTP exchange with libcurl and prepares what surrounds it: resolving and judging
 * a host's addresses, checking header text and wording failures. The addresses that guarded lets
 * through are meant to become a request's pins; send gives them to the client as the host's only
 * addresses, and the socket callback compares each connection with them again. While the transfer
 * runs, the callbacks write headers, body and the reason for any early stop into one Incoming on
 * send's stack, and send turns that and curl's result into an answer or a failure. Each thread
 * keeps one client handle between hops, so options are set anew every time while connections and
 * pinned names carry over.
 */
#include "wendle_script/net/agent.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "wendle_shared/utf8.hpp"

#ifndef WENDLE_VERSION
// Used in the User-Agent when the build gives no version, which then reads "wendle/0".
#define WENDLE_VERSION "0"
#endif

namespace wendle_script::net {

namespace {

    using wendle_shared::ErrorKind;
    using wendle_shared::fail;

    std::optional<Ip> from_sockaddr(sockaddr const* address)
    {
        if (address->sa_family == AF_INET) {
            sockaddr_in in {};
            // Copied into a properly typed local rather than read through a cast pointer. The
            // address field is already in network order, so its bytes go into Ip unchanged.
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

    wendle_shared::Result<std::vector<Ip>> system_resolve(std::string const& host)
    {
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        // Without a socket type the resolver may list each address once per type. Duplicates that
        // still come are dropped below, and the resolver's order is kept.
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

    std::string lowered(std::string_view text)
    {
        // Only ASCII letters change, whatever the locale: 'A' is 65 and becomes 97, 'a'. Header
        // names can then be compared byte for byte.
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
        // Never cleaned up: detached pool threads may be inside a transfer
        // when the process ends.
        static std::once_flag once;
        // Global set-up has to be finished before a thread makes its first handle; call_once makes
        // the other threads wait for it.
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    /// One hop's answer as it comes in.
    struct Incoming {
        CURL* curl = nullptr;
        HopRequest const* request = nullptr;
        std::map<std::string, std::string> headers;
        std::string body;
        /// Decided at the body's first bytes: whether it is read at all.
        std::optional<bool> wanted;
        /// The answer said a body follows (a length above 0, or chunks).
        bool declared_body = false;
        // These three record why a callback broke off the transfer. Curl itself reports only a
        // write or connection error, so send needs them to tell an unwanted body, a full one and a
        // refused address apart.
        bool stopped = false;
        bool over = false;
        bool refused = false;
    };

    long status_of(CURL* curl)
    {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto& incoming = *static_cast<Incoming*>(user);
        std::string_view const line(data, size * count);
        // Each answer (a 100 Continue before the real one) starts afresh.
        if (line.starts_with("HTTP/")) {
            // Only the last answer's headers survive: those of a 100 Continue are gone once the
            // real status line arrives.
            incoming.headers.clear();
            return line.size();
        }
        std::size_t const colon = line.find(':');
        // The blank line that ends the headers has no colon. Returning the full length tells curl
        // the line was handled; any other count would abort the transfer.
        if (colon == std::string_view::npos)
            return line.size();
        std::string_view const value = trimmed(line.substr(colon + 1));
        std::string const name = lowered(trimmed(line.substr(0, colon)));
        // Noted before the value is tested for odd characters, so a header that is then dropped
        // still counts here. A length of "0" or "000" declares no body, "10" does.
        if (name == "transfer-encoding" || (name == "content-length" && value.find_first_not_of("0") != value.npos))
            incoming.declared_body = true;
        if (!visible_ascii(value))
            return line.size();
        auto [at, fresh] = incoming.headers.try_emplace(name, value);
        // A second "b" after a first "a" under the same name gives "a, b", in order of arrival.
        if (!fresh)
            at->second = fmt::format("{}, {}", at->second, value);
        return line.size();
    }

    std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
    {
        auto& incoming = *static_cast<Incoming*>(user);
        std::size_t const n = size * count;
        // Asked once, at the first piece of the body, when the status and headers are complete. A
        // request without a `wanted` function takes every body.
        if (!incoming.wanted)
            incoming.wanted
                = !incoming.request->wanted || incoming.request->wanted(status_of(incoming.curl), incoming.headers);
        if (!*incoming.wanted) {
            incoming.stopped = true;
            return 0;
        }
        // The body never grows beyond the cap, so this can't wrap below zero. With a cap of 10 and
        // 8 bytes held, a piece of 5 adds 2 and stops the transfer; a piece of 2 fills it exactly
        // and goes on.
        std::size_t const room = incoming.request->cap - incoming.body.size();
        if (n > room) {
            // Ends the transfer: a write error that `send` reads as the cap.
            incoming.body.append(data, room);
            incoming.over = true;
            return 0;
        }
        incoming.body.append(data, n);
        return n;
    }

    // The last word on where the client connects: whatever it resolved or
    // was told, a socket to an address that wasn't judged is never opened.
    curl_socket_t on_open_socket(void* user, curlsocktype purpose, curl_sockaddr* address)
    {
        auto& incoming = *static_cast<Incoming*>(user);
        std::optional<Ip> const ip = purpose == CURLSOCKTYPE_IPCXN
            ? from_sockaddr(reinterpret_cast<sockaddr const*>(&address->addr))
            : std::nullopt;
        // An empty pin list refuses every socket, as does a purpose other than an IP connection or
        // an address that is neither IPv4 nor IPv6.
        if (!ip || std::ranges::find(incoming.request->pinned, *ip) == incoming.request->pinned.end()) {
            incoming.refused = true;
            return CURL_SOCKET_BAD;
        }
        return socket(address->family, address->socktype, address->protocol);
    }

    Failure failure_of(CURLcode code, char const* detail, long seconds)
    {
        switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return { Failure::Kind::TimedOut, {}, seconds };
        case CURLE_COULDNT_RESOLVE_HOST:
            return { Failure::Kind::NoSuchSite, {}, seconds };
        case CURLE_COULDNT_CONNECT:
            return { Failure::Kind::Unreachable, {}, seconds };
        case CURLE_FILESIZE_EXCEEDED:
            return { Failure::Kind::TooLarge, {}, seconds };
        default:
            // Curl's message for this very transfer is preferred; the general text for the code
            // stands in when the buffer was left empty.
            return { Failure::Kind::Other,
                detail && *detail ? std::string(detail) : std::string(curl_easy_strerror(code)), seconds };
        }
    }

    using Slist = std::unique_ptr<curl_slist, void (*)(curl_slist*)>;

    void append(Slist& list, std::string const& line)
    {
        // Curl returns the head of the grown list, or null with the old list untouched. Ownership
        // is released before the reset because the new head is usually the old one, which reset
        // would otherwise free.
        curl_slist* const grown = curl_slist_append(list.get(), line.c_str());
        if (grown) {
            (void)list.release();
            list.reset(grown);
        }
    }

    bool named(HopRequest const& request, std::string_view name)
    {
        // Compares exactly, so it relies on the request's header names being lower case.
        return std::ranges::any_of(request.headers, [&](auto const& header) { return header.first == name; });
    }

    /// The thread's own client handle, so its connections are kept for the
    /// next hop to the same place, and what it was last told to pin.
    struct Kept {
        std::unique_ptr<CURL, void (*)(CURL*)> curl { nullptr, curl_easy_cleanup };
        std::string pinned;
    };
    Kept& kept()
    {
        // One per thread, so no lock is needed. A `wanted` function must not start another send on
        // its thread: that would reset the handle in the middle of its transfer.
        thread_local Kept kept;
        return kept;
    }

    CURL* handle()
    {
        curl_once();
        Kept& own = kept();
        if (!own.curl)
            own.curl.reset(curl_easy_init());
        else
            curl_easy_reset(own.curl.get());
        // A reset clears the options but keeps open connections and the name cache, which is why
        // `pinned` stays valid across hops.
        return own.curl.get();
    }

    /// Closes the thread's connections with its handle: the next hop starts
    /// on a fresh one.
    void drop_connections()
    {
        Kept& own = kept();
        own.curl.reset();
        // A new handle starts with an empty name cache, so the next hop has to tell its pins again
        // even if they are the same.
        own.pinned.clear();
    }

    /// Whether the answer's status allows no body: one sent all the same
    /// is left unread in the connection.
    bool bodiless(long status)
    {
        return (status >= 100 && status < 200) || status == 204 || status == 304;
    }

} // namespace

bool visible_ascii(std::string_view text)
{
    // Bytes from 128 up fail whether char is signed or not: they are either negative or above 126.
    // Empty text passes.
    return std::ranges::all_of(text, [](char c) { return c == '\t' || (c >= 32 && c <= 126); });
}

std::string as_text(std::string bytes)
{
    if (wendle_shared::utf8::is_valid(bytes))
        return bytes;
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        // Good sequences are copied as they stand and bad ones become one replacement character
        // each. The loop moves on by the decoded length, so decode has to report at least one
        // byte.
        auto const [code_point, length] = wendle_shared::utf8::decode(bytes, at);
        if (code_point == wendle_shared::utf8::REPLACEMENT)
            wendle_shared::utf8::append(out, code_point);
        else
            out.append(bytes, at, length);
        at += length;
    }
    return out;
}

std::optional<std::string> unsendable(std::string_view name, std::string_view value)
{
    auto const token = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    };
    if (name.empty() || !std::ranges::all_of(name, token))
        return fmt::format("\u201c{}\u201d can't name a header", wendle_shared::utf8::is_valid(name) ? name : "?");
    // The explicit length of 3 takes the zero byte into the set; a plain literal would end before
    // it. The name can be quoted as it is, since the test above left only ASCII token characters.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return fmt::format("the header \u201c{}\u201d holds a line break", name);
    return std::nullopt;
}

std::string failed(Failure const& failure)
{
    switch (failure.kind) {
    case Failure::Kind::TimedOut:
        return fmt::format("it took longer than {} seconds", failure.seconds);
    case Failure::Kind::NoSuchSite:
        return "there's no such site";
    case Failure::Kind::Unreachable:
        return "it couldn't be reached";
    case Failure::Kind::TooLarge:
        return fmt::format("its answer is more than {} MB", ANSWER_CAP / (1024 * 1024));
    case Failure::Kind::Refused:
    case Failure::Kind::Other:
        break;
    }
    return failure.detail;
}

wendle_shared::Result<std::vector<Ip>> resolved(std::string const& host, Reach const& reach)
{
    if (std::optional<Ip> const literal = Ip::parse(host))
        return std::vector<Ip> { *literal };
    return reach.resolve ? reach.resolve(host) : system_resolve(host);
}

tl::expected<std::vector<Ip>, Failure> guarded(std::string const& host, Reach const& reach)
{
    constexpr std::size_t MOST = 16;
    auto found = resolved(host, reach);
    if (!found)
        return tl::unexpected(
            Failure { found.error().kind() == ErrorKind::NotFound ? Failure::Kind::NoSuchSite : Failure::Kind::Other,
                found.error().message(), reach.hop_seconds });
    std::vector<Ip> open;
    // A grant that names this computer or the local network reaches it.
    bool const local = wendle_plugin::net::is_local(host);
    // Addresses are judged one by one, so a host with one public and one local address keeps just
    // the public one. The limit counts those that passed: 20 public addresses give the first 16.
    for (Ip const& ip : *found)
        if (open.size() < MOST && (local || is_public(ip) || (reach.loopback && ip.loopback())))
            open.push_back(ip);
    if (open.empty())
        return tl::unexpected(Failure { Failure::Kind::Refused,
            fmt::format("{} leads to this computer or the local network, and it doesn't name that", host),
            reach.hop_seconds });
    return open;
}

tl::expected<HopAnswer, HopFailure> send(HopRequest const& request)
{
    Reach const& reach = *request.reach;
    wendle_plugin::net::Target const& target = *request.target;
    long const seconds = reach.hop_seconds;
    CURL* const c = handle();
    if (!c)
        return tl::unexpected(HopFailure { { Failure::Kind::Other, "the network can't be used", seconds } });
    Incoming incoming;
    incoming.curl = c;
    incoming.request = &request;

    std::string const place = fmt::format("{}:{}:", target.host, target.port);
    std::string pinned = place;
    // Gives "host:443:A,[B]" for an IPv4 address A and an IPv6 address B. The brackets keep the
    // colons of B apart from those that divide the fields.
    for (std::size_t i = 0; i < request.pinned.size(); ++i)
        pinned += (i ? "," : "") + request.pinned[i].text(true);
    Slist resolve(nullptr, curl_slist_free_all);
    // The handle's cache keeps what was pinned last; only a change is told,
    // what an earlier hop pinned for the same place forgotten first. The
    // socket callback holds every connection to this hop's pins either way.
    std::string& last_pinned = kept().pinned;
    if (pinned != last_pinned) {
        // A leading "-" removes an entry and takes only host and port, so the colon at the end is
        // cut off: "host:443:" becomes "-host:443".
        append(resolve, "-" + place.substr(0, place.size() - 1));
        append(resolve, pinned);
        last_pinned = pinned;
    }
    Slist headers(nullptr, curl_slist_free_all);
    // Curl reads "name:" as an order to leave the header out, and "name;" as a header to send with
    // an empty value.
    for (auto const& [name, value] : request.headers)
        append(headers, value.empty() ? name + ";" : name + ": " + value);
    // The client adds these of its own unless told not to.
    if (request.body && !named(request, "content-type"))
        append(headers, "Content-Type:");
    if (!named(request, "expect"))
        append(headers, "Expect:");
    std::string const url = target.address();
    std::string const agent = "wendle/" WENDLE_VERSION;
    char detail[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    if (request.method == "HEAD")
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    else if (request.method == "GET" && !request.body)
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    else {
        // POST, PUT and PATCH without a body still send one of zero bytes. The size is given
        // explicitly, so a body may hold zero bytes; curl doesn't copy it, so the request must
        // outlive the transfer.
        bool const sends
            = request.body || request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
        if (sends) {
            std::string_view const body = request.body ? std::string_view(*request.body) : std::string_view {};
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        }
        // Giving post fields makes the request a POST, so other methods, a GET with a body among
        // them, put their own name over it.
        if (request.method != "POST")
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (resolve)
        curl_easy_setopt(c, CURLOPT_RESOLVE, resolve.get());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as an ordinary answer, so that its target can be resolved and judged
    // before anything connects to it.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // The empty string also switches off proxies named in the environment. Through a proxy, the
    // socket callback would see the proxy's address and not the host's.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    // Keeps curl from using signals for its timeouts, which doesn't work with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, seconds);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &incoming);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &incoming);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, on_open_socket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &incoming);
    // Fails early when the answer declares a length above the cap. An answer without a declared
    // length is counted in on_body instead.
    if (request.cap_fails)
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.cap));
    if (!reach.trusted.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, reach.trusted.c_str());

    CURLcode const done = curl_easy_perform(c);
    // The handle is kept for the next hop; nothing of this one may linger.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    // The lists and the error buffer belong to this call and end with it, while the handle lives
    // on and would keep pointing at them.
    curl_easy_setopt(c, CURLOPT_RESOLVE, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    // Read before the handle may be dropped below. It is 0 when no status line came, and a failure
    // reports through `answered` whether one did.
    long const status = status_of(c);
    bool const answered = status > 0;
    // The thread's connection is shared by every plugin and the page titles:
    // bytes left in it would be read as the start of the next answer.
    if (incoming.declared_body && bodiless(status) && request.method != "HEAD")
        drop_connections();
    // Looked at before curl's own result, which for a refused socket is a connection error and
    // would read as an unreachable host.
    if (incoming.refused)
        return tl::unexpected(HopFailure { { Failure::Kind::Refused,
            fmt::format("{} leads to this computer or the local network, and it doesn't name that", target.host),
            seconds } });
    if (done == CURLE_WRITE_ERROR && incoming.over && request.cap_fails)
        return tl::unexpected(HopFailure { { Failure::Kind::TooLarge, {}, seconds }, true });
    // A write error counts as success when a callback asked for it: an unwanted body gives an
    // answer with empty text, and one over the cap is cut to the cap unless `cap_fails` made it a
    // failure above.
    bool const ended = done == CURLE_OK || (done == CURLE_WRITE_ERROR && (incoming.stopped || incoming.over));
    if (!ended)
        return tl::unexpected(HopFailure { failure_of(done, detail, seconds), answered });
    return HopAnswer { status, std::move(incoming.headers), std::move(incoming.body) };
}

} // namespace wendle_script::net
