/*
 * Carries one browser sign-in from a loopback listener to an authorization code, on top of small
 * text codecs. `Flow::start` binds the listener first, because the port the system picks becomes
 * part of the redirect, and then draws the verifier and the state. `authorize_url` sends out the
 * state and only a hash of the verifier. `wait` then takes connections one at a time, and `judge`
 * compares the state before it looks at anything else in the query. `wait` consumes the flow, so
 * the address and the verifier have to be taken from it beforehand.
 */
#include "wendle_plugin/oauth.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fmt/format.h>

#include "wendle_fs/text.hpp"
#include "wendle_shared/hex.hpp"

namespace wendle_plugin::oauth {

using wendle_shared::Error;
using wendle_shared::ErrorKind;
using wendle_shared::Result;

namespace {

    // Indexed by a six-bit value, so the order is the encoding itself: 0 is "A", 62 is "-" and 63
    // is "_".
    constexpr std::string_view BASE64URL = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // The pause between two tries to accept on the non-blocking listener.
    constexpr std::chrono::milliseconds SIGN_IN_POLL { 50 };
    // The most that is read of one request; a longer first line is judged by the part that fits.
    constexpr std::size_t REQUEST_BYTES = 8192;

    constexpr std::string_view SIGNED_IN = "Signed in. You can close this tab and go back to wendle.";
    constexpr std::string_view NOT_SIGNED_IN
        = "The sign-in didn't go through. You can close this tab and try again in wendle.";

    std::string os_text(int number)
    {
        return Error::from_errno(number).message();
    }

    // Plain range comparisons don't depend on the locale, and bytes from 0x80 up come out false.
    bool unreserved(unsigned char byte)
    {
        return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    }

    /// Writes all of `bytes`; a peer that left is not our failure, and
    /// MSG_NOSIGNAL keeps its leaving from raising SIGPIPE.
    void send_all(int socket, std::string_view bytes)
    {
        while (!bytes.empty()) {
            auto const sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            // The caller isn't told: by the time an answer is sent, what the request decides is
            // settled.
            if (sent <= 0)
                return;
            // A send may take only part of the bytes; the rest goes in the next round.
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    /// The start of the request, up to its first CR LF: the rest of it
    /// doesn't matter to the redirect.
    std::string read_request(int socket)
    {
        std::string bytes;
        std::array<char, 1024> chunk {};
        // The whole buffer is searched each round, so a CR LF split between two reads is still
        // found.
        while (bytes.size() < REQUEST_BYTES && bytes.find("\r\n") == std::string::npos) {
            // The last read is cut to what is left, so the buffer never passes REQUEST_BYTES.
            std::size_t const room = std::min(chunk.size(), REQUEST_BYTES - bytes.size());
            auto const got = ::recv(socket, chunk.data(), room, 0);
            if (got < 0 && errno == EINTR)
                continue;
            // The peer closed, the read timed out or it failed; `judge` gets whatever arrived
            // until then.
            if (got <= 0)
                break;
            bytes.append(chunk.data(), static_cast<std::size_t>(got));
        }
        return bytes;
    }

    struct Pair {
        std::string key;
        std::string value;
    };

    // Splits first and decodes after, so an escaped "&" or "=" stays inside its value. A piece
    // without "=" has an empty value, and a piece that doesn't decode is dropped without spoiling
    // the others: "state=a%20b&x&code=%4" gives state "a b" and x "", but no code.
    std::vector<Pair> query_pairs(std::string_view query)
    {
        std::vector<Pair> pairs;
        while (true) {
            std::size_t const amp = query.find('&');
            // With no "&" left, `amp` is npos and the piece is the whole remainder.
            std::string_view const piece = query.substr(0, amp);
            std::size_t const eq = piece.find('=');
            auto key = decode(piece.substr(0, eq));
            auto value = eq == std::string_view::npos ? std::optional<std::string>("") : decode(piece.substr(eq + 1));
            if (key && value)
                pairs.push_back({ std::move(*key), std::move(*value) });
            if (amp == std::string_view::npos)
                return pairs;
            query.remove_prefix(amp + 1);
        }
    }

    // The earliest of repeated keys wins. The pointer leads into `pairs`, which must outlive it
    // and not grow meanwhile.
    Pair const* first(std::vector<Pair> const& pairs, std::string_view key)
    {
        auto found = std::ranges::find_if(pairs, [key](Pair const& pair) { return pair.key == key; });
        return found == pairs.end() ? nullptr : &*found;
    }

    /// The redirect's query when the request line is "GET /callback?…".
    std::optional<std::string> redirect_query(std::string_view request)
    {
        // `line` and `target` are views into this string, so it has to stay alive until the result
        // is copied out.
        std::string const text = wendle_fs::text::lossy(request);
        std::string_view line = text;
        line = line.substr(0, line.find('\n'));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        std::size_t const space = line.find(' ');
        if (space == std::string_view::npos || line.substr(0, space) != "GET")
            return std::nullopt;
        std::string_view target = line.substr(space + 1);
        // Drops the HTTP version: "GET /callback?code=x&state=y HTTP/1.1" ends up as
        // "code=x&state=y". Without a second space the rest of the line is kept.
        target = target.substr(0, target.find(' '));
        constexpr std::string_view CALLBACK = "/callback?";
        if (!target.starts_with(CALLBACK))
            return std::nullopt;
        return std::string(target.substr(CALLBACK.size()));
    }

    /// What one connection decides: none for a request that isn't the
    /// redirect of this flow, else the code or why there is none.
    std::optional<Result<std::string>> judge(std::string_view request, std::string_view state)
    {
        auto const query = redirect_query(request);
        if (!query)
            return std::nullopt;
        auto const pairs = query_pairs(*query);
        Pair const* const sent_state = first(pairs, "state");
        // This comes before the error and the code are read, so a request without this flow's
        // state can't end the wait, not even with a refusal.
        if (!sent_state || sent_state->value != state)
            return std::nullopt;
        // A refusal wins over a code sent with it.
        if (Pair const* const refused = first(pairs, "error"))
            return Result<std::string>(wendle_shared::fail(
                ErrorKind::PermissionDenied, fmt::format("the service said no: {}", refused->value)));
        // An empty code counts as a missing one.
        if (Pair const* const code = first(pairs, "code"); code && !code->value.empty())
            return Result<std::string>(code->value);
        return Result<std::string>(wendle_shared::fail(ErrorKind::InvalidData, "the service sent back no code"));
    }

} // namespace

// `page` goes into the markup unescaped, so it must be text that is fit for HTML; the callers here
// pass fixed sentences.
std::string answer(std::string_view status, std::string_view page)
{
    std::string const body = fmt::format(
        "<!doctype html><meta charset=utf-8><title>wendle</title><p style=\"font:16px system-ui;margin:3em\">{}</p>",
        page);
    // Content-Length counts bytes, which is what `size` gives even if the page holds characters of
    // several bytes.
    return fmt::format("HTTP/1.1 {}\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\nConnection: "
                       "close\r\n\r\n{}",
        status, body.size(), body);
}

// Each three bytes make 24 bits, written as four characters of six bits from the top down: "Man"
// becomes "TWFu". Empty input gives an empty string.
std::string base64url(std::span<std::uint8_t const> bytes)
{
    std::string out;
    // The exact unpadded length, rounded up: 32 bytes need 43 characters and 16 bytes need 22.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        std::uint32_t const group
            = (std::uint32_t(bytes[at]) << 16) | (std::uint32_t(bytes[at + 1]) << 8) | bytes[at + 2];
        out += BASE64URL[(group >> 18) & 63];
        out += BASE64URL[(group >> 12) & 63];
        out += BASE64URL[(group >> 6) & 63];
        out += BASE64URL[group & 63];
    }
    // One byte left over needs two characters and two bytes need three, with the missing low bits
    // as zeros. A single 0xFF gives 63 and 48, so "_w". No "=" is added.
    std::size_t const rest = bytes.size() - at;
    if (rest == 1) {
        std::uint32_t const group = std::uint32_t(bytes[at]) << 16;
        out += BASE64URL[(group >> 18) & 63];
        out += BASE64URL[(group >> 12) & 63];
    } else if (rest == 2) {
        std::uint32_t const group = (std::uint32_t(bytes[at]) << 16) | (std::uint32_t(bytes[at + 1]) << 8);
        out += BASE64URL[(group >> 18) & 63];
        out += BASE64URL[(group >> 12) & 63];
        out += BASE64URL[(group >> 6) & 63];
    }
    return out;
}

std::string base64url(std::string_view bytes)
{
    return base64url(std::span(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size()));
}

// `count` is the number of random bytes, not of characters. Zero gives an empty token.
Result<std::string> random_token(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    // The source gives at most 256 bytes a call.
    for (std::size_t at = 0; at < count;) {
        // A count of 600 is drawn as 256, 256 and 88 bytes.
        std::size_t const piece = std::min<std::size_t>(256, count - at);
        if (::getentropy(bytes.data() + at, piece) != 0) {
            // Kept at once, as later calls may change errno.
            int const number = errno;
            return wendle_shared::fail(wendle_shared::kind_from_errno(number),
                fmt::format("no randomness for the sign-in: {}", os_text(number)));
        }
        at += piece;
    }
    return base64url(bytes);
}

// Hashes the characters of the verifier as they are sent, not the random bytes they stand for, and
// encodes the raw 32-byte digest rather than its hexadecimal text.
std::string challenge(std::string_view verifier)
{
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest {};
    crypto_hash_sha256(digest.data(), reinterpret_cast<unsigned char const*>(verifier.data()), verifier.size());
    return base64url(digest);
}

std::string encode(std::string_view text)
{
    constexpr std::string_view DIGITS = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Unsigned before the shift: a negative char would give an index outside DIGITS. The two
        // bytes of "é" come out as "%C3%A9".
        auto const byte = static_cast<unsigned char>(c);
        if (unreserved(byte)) {
            out += c;
            continue;
        }
        out += '%';
        out += DIGITS[byte >> 4];
        out += DIGITS[byte & 15];
    }
    return out;
}

std::optional<std::string> decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char const c = text[at];
        if (c == '+') {
            out += ' ';
            continue;
        }
        if (c != '%') {
            out += c;
            continue;
        }
        // Two more bytes must follow the "%": "%41" passes with 2 < 3, while "%4" fails with 2 >=
        // 2.
        if (at + 2 >= text.size())
            return std::nullopt;
        auto const byte = wendle_shared::hex::decode(text.substr(at + 1, 2), 1);
        if (!byte || byte->size() != 1)
            return std::nullopt;
        out += static_cast<char>((*byte)[0]);
        // Skips the two digits; the loop's own step moves past the "%".
        at += 2;
    }
    // Text that the lossy conversion changes wasn't UTF-8. Only the finished bytes can be checked,
    // since one character may be spread over several escapes, as in "%C3%A9".
    if (wendle_fs::text::lossy(out) != out)
        return std::nullopt;
    return out;
}

Flow::Flow(wendle_fs::io::Descriptor listener, std::uint16_t port, std::string verifier, std::string state)
    : m_listener(std::move(listener))
    , m_port(port)
    , m_verifier(std::move(verifier))
    , m_state(std::move(state))
    , m_redirect(fmt::format("http://127.0.0.1:{}/callback", port))
{
}

Result<Flow> Flow::start()
{
    // Loopback only: the redirect comes from this computer's browser, and
    // nothing on the network may hand the flow a code.
    wendle_fs::io::Descriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Takes the number as an argument so that errno is read before the message is put together.
    auto const listen_failed = [](int number) {
        return wendle_shared::fail(wendle_shared::kind_from_errno(number),
            fmt::format("couldn't listen for the sign-in: {}", os_text(number)));
    };
    if (listener.get() < 0)
        return listen_failed(errno);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free one.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0
        || ::listen(listener.get(), 16) != 0)
        return listen_failed(errno);
    socklen_t length = sizeof address;
    // Reads back the port that was picked; until then `address` still holds 0, and the redirect
    // needs the real one.
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return wendle_shared::fail(Error::last_os_error());
    // Lets `wait` look at its deadline between tries instead of blocking in accept.
    int const flags = ::fcntl(listener.get(), F_GETFL);
    if (flags < 0 || ::fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) != 0)
        return wendle_shared::fail(Error::last_os_error());
    // If either draw fails, returning closes the listener through its descriptor.
    std::string verifier = WENDLE_TRY(random_token(32));
    std::string state = WENDLE_TRY(random_token(16));
    return Flow(std::move(listener), ntohs(address.sin_port), std::move(verifier), std::move(state));
}

std::string Flow::authorize_url(Request const& request) const
{
    std::string url = request.authorize_url;
    bool first_pair = true;
    auto const add = [&](std::string_view key, std::string_view value) {
        // Only the first pair has to care whether the service's address already has a query:
        // "/auth" continues with "?", "/auth?a=1" with "&".
        if (first_pair)
            url += url.find('?') == std::string::npos ? '?' : '&';
        else
            url += '&';
        first_pair = false;
        url += encode(key);
        url += '=';
        url += encode(value);
    };
    add("response_type", "code");
    add("client_id", request.client_id);
    add("redirect_uri", m_redirect);
    add("state", m_state);
    add("code_challenge", challenge(m_verifier));
    add("code_challenge_method", "S256");
    // Scopes travel as one value separated by spaces, which `encode` turns into "%20". Without
    // scopes the key is left out altogether.
    if (!request.scopes.empty())
        add("scope", fmt::format("{}", fmt::join(request.scopes, " ")));
    // Added as they come: a key already used above appears a second time.
    for (auto const& [key, value] : request.params)
        add(key, value);
    return url;
}

Result<std::string> Flow::wait(Flow flow, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    // A steady clock keeps the time-out right when the system's time is changed.
    auto const deadline = Clock::now() + timeout;
    while (true) {
        auto const now = Clock::now();
        if (now >= deadline)
            return wendle_shared::fail(ErrorKind::TimedOut, "the sign-in timed out");
        // Owned by this round of the loop, so the connection closes on `continue` as well as on
        // return.
        wendle_fs::io::Descriptor connection(::accept4(flow.m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.get() < 0) {
            int const number = errno;
            if (number == EINTR)
                continue;
            // A browser that gave up on its connection before it was taken
            // leaves nothing to answer; the wait goes on as with none.
            if (number == EAGAIN || number == EWOULDBLOCK || number == ECONNABORTED) {
                // Sleeps no longer than the time that is left, so the pause doesn't overrun the
                // deadline.
                std::this_thread::sleep_for(std::min<Clock::duration>(SIGN_IN_POLL, deadline - now));
                continue;
            }
            return wendle_shared::fail(
                wendle_shared::kind_from_errno(number), fmt::format("the sign-in stopped: {}", os_text(number)));
        }
        // An accepted socket doesn't take the listener's non-blocking mode
        // here; a silent peer holds the loop for the read's time-out at most.
        int const flags = ::fcntl(connection.get(), F_GETFL);
        // The receive time-out only matters on a blocking socket; a non-blocking one would return
        // before a slow browser had sent its request.
        if (flags >= 0)
            (void)::fcntl(connection.get(), F_SETFL, flags & ~O_NONBLOCK);
        timeval patience {};
        patience.tv_sec = 5;
        (void)::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);

        auto decided = judge(read_request(connection.get()), flow.m_state);
        if (!decided) {
            send_all(connection.get(), answer("404 Not Found", "Nothing here."));
            continue;
        }
        // Answered before returning, since the connection closes with this scope. A refusal is
        // also a 200: the status speaks for the page, and the page tells the user what happened.
        send_all(connection.get(), answer("200 OK", *decided ? SIGNED_IN : NOT_SIGNED_IN));
        return std::move(*decided);
    }
}

} // namespace wendle_plugin::oauth
