// The live socket over Beast and Asio, which stay in this one file: they are
// slow to compile.
//
// Every operation is asynchronous and driven from the live thread: one read
// stays outstanding across rounds and each round runs the socket's own
// io_context for at most the read wait. A time-out set on the socket itself
// would cut a read off inside a frame and break the stream.

#include "wendle_remote/live.hpp"

#include <atomic>
#include <map>
#include <mutex>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "wendle_remote/client.hpp"

namespace wendle_remote::live {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using beast::error_code;

namespace {

    /// How long the TLS and WebSocket handshakes may take together: a
    /// server that accepts and then says nothing would otherwise hold the
    /// live thread for good.
    constexpr std::chrono::seconds HANDSHAKE_WAIT { 30 };

    // Reads a decimal port and gives nothing for text that isn't one. One leading plus is let
    // through: "+443" gives 443, while "", "8a" and "65536" give nothing.
    std::optional<uint16_t> port_of(std::string_view text)
    {
        if (text.starts_with('+'))
            text.remove_prefix(1);
        // Five digits make at most 99999, so the sum below can't overflow before the range check.
        // Leading zeros count towards the five: "00080" is 80, but "000080" is refused.
        if (text.empty() || text.size() > 5)
            return std::nullopt;
        uint32_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (value > 65535)
            return std::nullopt;
        return static_cast<uint16_t>(value);
    }

    // Tells whether a host can be used as a DNS name: labels of 1 to 63 letters, digits, hyphens
    // or underscores, with no hyphen at either end of a label. One closing dot is allowed, as in
    // "example.org.", and "." alone fails because nothing is left.
    bool dns_name(std::string_view host)
    {
        if (host.empty() || host.size() > 253)
            return false;
        if (host.ends_with('.'))
            host.remove_suffix(1);
        size_t start = 0;
        // The bound includes the size itself so that an empty last label is still looked at: "a.."
        // loses one dot, and the label after the dot left in "a." is empty and refused.
        while (start <= host.size()) {
            size_t const end = std::min(host.find('.', start), host.size());
            std::string_view const label = host.substr(start, end - start);
            if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
                return false;
            for (char c : label) {
                bool const ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                    || c == '_';
                if (!ok)
                    return false;
            }
            start = end + 1;
        }
        return true;
    }

    // Turns OpenSSL's error queue into a message. It takes the oldest entry and clears the rest,
    // so a later failure on this thread isn't reported with what this one left behind.
    std::string tls_problem()
    {
        unsigned long const code = ERR_get_error();
        ERR_clear_error();
        if (code == 0)
            return "the TLS session couldn't be made";
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        return text;
    }

    // How many configurations were made. It is atomic because tls_configurations() reads it
    // without holding the lock of configuration().
    std::atomic<size_t> g_configurations { 0 };

    /// The process's TLS configuration for a root list, made on first use.
    /// Never freed: a live thread still running at exit may hold a session
    /// made from it.
    asio::ssl::context* configuration(std::string_view roots, std::string& problem)
    {
        // Held from the lookup to the insertion, so two threads asking for the same roots at once
        // share one context instead of making two.
        static std::mutex lock;
        // The transparent comparison lets a string_view be looked up without first copying the
        // whole root list into a string.
        static auto* made = new std::map<std::string, asio::ssl::context*, std::less<>>();
        std::lock_guard held(lock);
        if (auto it = made->find(roots); it != made->end())
            return it->second;
        auto* context = new asio::ssl::context(asio::ssl::context::tls_client);
        error_code failed;
        // Without verify_peer the handshake would go through whatever certificate the server
        // shows, and the roots added next would have no effect on it.
        context->set_verify_mode(asio::ssl::verify_peer, failed);
        if (!failed)
            context->add_certificate_authority(asio::buffer(roots.data(), roots.size()), failed);
        // A context that failed isn't put into the map, so the next call with the same roots tries
        // again from the start.
        if (failed) {
            problem = failed.message();
            delete context;
            return nullptr;
        }
        ++g_configurations;
        made->emplace(std::string(roots), context);
        return context;
    }

    /// Runs `io` until `done` or until it has no more work.
    void run_until(asio::io_context& io, bool const& done)
    {
        // An io_context that ran out of work stays stopped, and run_one() would return 0 at once
        // without this.
        io.restart();
        // Runs one handler at a time and looks at the flag after each. A handler of another
        // operation, such as a read that completes meanwhile, may run here too and doesn't end the
        // loop. Callers tell the two endings apart by their own flag.
        while (!done && io.run_one() != 0) { }
    }

    // One WebSocket over either a plain TCP stream or a TLS stream on top of it, chosen by Next.
    // Writes and pings look synchronous: each starts its operation and turns m_io until it
    // completes. A read may outlast the call that began it, and its handler points at this object,
    // so the object has to stay at one address.
    template<typename Next> class Live final : public Socket {
    public:
        // The io_context must be the one the passed stream was made on, since it is the one turned
        // here. The other arguments build the WebSocket's inner stream: a TCP stream, and for TLS
        // the context as well.
        template<typename... Args>
        explicit Live(std::unique_ptr<asio::io_context> io, Args&&... args)
            : m_io(std::move(io))
            , m_ws(std::forward<Args>(args)...)
        {
        }

        websocket::stream<Next>& ws() { return m_ws; }
        asio::io_context& io() { return *m_io; }

        std::optional<std::string> send_text(std::string_view text) override { return write(true, text); }
        std::optional<std::string> send_binary(std::string_view bytes) override { return write(false, bytes); }

        std::optional<std::string> ping() override
        {
            bool done = false;
            error_code failed;
            // The handler writes to locals by reference. That holds because run_until comes back
            // only once the handler has run or no work is left that could run it.
            m_ws.async_ping({}, [&](error_code e) {
                failed = e;
                done = true;
            });
            run_until(*m_io, done);
            if (!done)
                return "the ping didn't go out";
            if (failed)
                return failed.message();
            return std::nullopt;
        }

        // Gives the next message, an empty Incoming when none came within the wait, or Closed
        // after a read error. A new read is begun only when none is in flight and no result is
        // waiting to be handed out.
        Incoming read() override
        {
            if (!m_reading && !m_arrived) {
                m_reading = true;
                m_ws.async_read(m_buffer, [this](error_code e, size_t) {
                    m_reading = false;
                    m_arrived = true;
                    m_read_error = e;
                });
            }
            // The result may be in already: a write or a ping that turned the io_context can have
            // completed the read, and then there is nothing to wait for.
            if (!m_arrived) {
                // As in run_until, a context stopped by an earlier run has to be restarted, or
                // run_for would return at once.
                m_io->restart();
                m_io->run_for(READ_WAIT);
            }
            if (!m_arrived)
                return {};
            // Cleared before the result is handed out, so the next call begins a new read. After
            // an error m_broken stays set and later writes are refused.
            m_arrived = false;
            if (m_read_error) {
                m_broken = true;
                return { Incoming::Kind::Closed };
            }
            // got_text() speaks of the latest message, so it is asked before another read can
            // begin.
            Incoming out { m_ws.got_text() ? Incoming::Kind::Text : Incoming::Kind::Binary,
                beast::buffers_to_string(m_buffer.data()) };
            // The text was copied out above. Bytes left in the buffer would stand in front of the
            // next message, as async_read appends to it.
            m_buffer.consume(m_buffer.size());
            return out;
        }

    private:
        std::optional<std::string> write(bool text, std::string_view bytes)
        {
            if (m_broken)
                return "the connection is closed";
            // The kind is a setting of the stream and lasts beyond one message, so it is set
            // before each write. Otherwise a text sent after a binary message would go out as
            // binary.
            m_ws.text(text);
            bool done = false;
            error_code failed;
            // asio::buffer only points at the caller's bytes. They have to stay valid until the
            // write completes, which is within this call.
            m_ws.async_write(asio::buffer(bytes.data(), bytes.size()), [&](error_code e, size_t) {
                failed = e;
                done = true;
            });
            run_until(*m_io, done);
            if (!done)
                return "the message didn't go out";
            if (failed)
                return failed.message();
            return std::nullopt;
        }

        // Before the stream: the stream's handlers belong to it.
        std::unique_ptr<asio::io_context> m_io;
        websocket::stream<Next> m_ws;
        // A member and not a local of read(), because one read can span several calls that each
        // time out.
        beast::flat_buffer m_buffer;
        // A read is in flight. The stream allows one at a time, so read() doesn't begin a second
        // while this is set.
        bool m_reading = false;
        // A read has completed, well or not, and read() hasn't handed its result out yet.
        bool m_arrived = false;
        // Set by the first failed read and not cleared again; write() checks it before it touches
        // the stream.
        bool m_broken = false;
        error_code m_read_error;
    };

    // Looks up a "host:port" text of the form target_of builds, blocking until the system answers.
    // The split is at the last colon, so "[::1]:443" gives the host "[::1]" and the port "443";
    // the brackets then come off, as the resolver wants the bare address.
    std::variant<std::vector<Endpoint>, std::string> system_resolve(std::string const& connect)
    {
        size_t const colon = connect.rfind(':');
        std::string host = connect.substr(0, colon);
        std::string const port = connect.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        asio::io_context io;
        tcp::resolver resolver(io);
        error_code failed;
        auto const found = resolver.resolve(host, port, failed);
        if (failed)
            return failed.message();
        std::vector<Endpoint> out;
        for (auto const& entry : found)
            out.push_back(Endpoint { entry.endpoint().address().to_string(), entry.endpoint().port() });
        return out;
    }

    /// The upgrade's path and Host header of a socket address.
    std::pair<std::string, std::string> request_of(std::string_view address)
    {
        std::string_view rest = address.substr(address.find("://") + 3);
        size_t const slash = rest.find('/');
        std::string const authority(rest.substr(0, slash));
        std::string const path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
        return { path, authority };
    }

    // Takes a connected stream through TLS, where there is any, and then the WebSocket upgrade. It
    // owns the stream: on failure the text is returned and the connection goes with `live`, on
    // success the stream is passed on as a plain Socket.
    template<typename Next>
    std::variant<std::unique_ptr<Socket>, std::string> handshake(
        std::unique_ptr<Live<Next>> live, std::string const& address, std::string const& bearer)
    {
        auto& ws = live->ws();
        auto [path, host] = request_of(address);
        // The decorator runs when the upgrade request is built. It holds its own copy of the
        // bearer text, so it doesn't depend on the caller's string.
        ws.set_option(websocket::stream_base::decorator(
            [bearer](websocket::request_type& request) { request.set(http::field::authorization, bearer); }));
        // A longer message makes the read fail, which read() reports as Closed.
        ws.read_message_max(MESSAGE_LIMIT);
        // Set once and not renewed between the two handshakes, so they share the time: if TLS
        // takes 20 seconds, 10 are left for the upgrade. When it runs out the pending operation
        // completes with an error.
        beast::get_lowest_layer(ws).expires_after(HANDSHAKE_WAIT);
        bool done = false;
        error_code failed;
        if constexpr (!std::is_same_v<Next, beast::tcp_stream>) {
            ws.next_layer().async_handshake(asio::ssl::stream_base::client, [&](error_code e) {
                failed = e;
                done = true;
            });
            run_until(live->io(), done);
            if (!done)
                return std::string("the TLS handshake didn't finish");
            if (failed)
                return failed.message();
            // Still true from the TLS handshake; run_until would return before the upgrade had run
            // at all.
            done = false;
        }
        // Kept outside the handshake call so that the server's status can be told when it declines
        // the upgrade, for example with a 401.
        websocket::response_type response;
        ws.async_handshake(response, host, path, [&](error_code e) {
            failed = e;
            done = true;
        });
        run_until(live->io(), done);
        if (!done)
            return std::string("the opening handshake was interrupted");
        if (failed) {
            if (failed == websocket::error::upgrade_declined)
                return fmt::format("the server answered {} {}", response.result_int(),
                    std::string(http::obsolete_reason(response.result())));
            return failed.message();
        }
        // Takes the handshake's deadline off again. Left on, it would cut off a quiet but healthy
        // connection 30 seconds after it was begun.
        beast::get_lowest_layer(ws).expires_never();
        return std::unique_ptr<Socket>(std::move(live));
    }

} // namespace

wendle_shared::Result<Target> target_of(std::string_view address)
{
    size_t const scheme = address.find("://");
    if (scheme == std::string_view::npos)
        return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput, fmt::format("{} isn't an address", address));
    Target out;
    out.tls = address.substr(0, scheme) == "wss";
    std::string_view rest = address.substr(scheme + 3);
    std::string_view const authority = rest.substr(0, rest.find('/'));
    std::optional<uint16_t> port;
    // Inside brackets colons belong to an IPv6 address, so a port is looked for only after the
    // closing one.
    if (authority.starts_with('[')) {
        size_t const close = authority.find(']');
        out.host
            = std::string(authority.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        if (close != std::string_view::npos && authority.substr(close + 1).starts_with(':'))
            port = port_of(authority.substr(close + 2));
    } else {
        size_t const colon = authority.rfind(':');
        if (colon != std::string_view::npos)
            port = port_of(authority.substr(colon + 1));
        out.host = std::string(port ? authority.substr(0, colon) : authority);
    }
    out.port = port.value_or(out.tls ? 443 : 80);
    // A host with a colon in it gets its brackets back, so that the last colon of the result is
    // the one before the port.
    out.connect = out.host.find(':') != std::string::npos ? fmt::format("[{}]:{}", out.host, out.port)
                                                          : fmt::format("{}:{}", out.host, out.port);
    return out;
}

// Grows by one for each distinct root list that loaded. Asking again for the same list, or for one
// that fails to load, leaves it as it is.
size_t tls_configurations()
{
    return g_configurations.load();
}

// Opens the live socket of a vault, or tells in words why it couldn't. Address, token and target
// come first because they can fail without a connection; then the endpoints are tried in turn, and
// the first that answers goes on to the handshakes.
std::variant<std::unique_ptr<Socket>, std::string> connect(
    client::Client& client, std::string_view vault, Resolver const& resolver)
{
    std::string const address = client.socket_url(fmt::format("/vaults/{}/live", vault));
    auto token = client.access();
    if (!token)
        return token.error().message();
    auto target = target_of(address);
    if (!target)
        return target.error().message();
    auto resolved = resolver ? resolver(target->connect) : system_resolve(target->connect);
    if (auto* problem = std::get_if<std::string>(&resolved))
        return *problem;
    auto const& endpoints = std::get<std::vector<Endpoint>>(resolved);

    auto io = std::make_unique<asio::io_context>();
    std::optional<beast::tcp_stream> stream;
    // What is returned when the resolver gave no endpoints. Otherwise it is replaced by the reason
    // the latest attempt failed.
    std::string last = "nowhere to connect";
    for (Endpoint const& endpoint : endpoints) {
        error_code bad;
        auto const ip = asio::ip::make_address(endpoint.ip, bad);
        if (bad) {
            last = bad.message();
            continue;
        }
        // Each endpoint gets a fresh stream and its own deadline, so three silent ones can take
        // three times CONNECT_WAIT.
        beast::tcp_stream attempt(*io);
        attempt.expires_after(CONNECT_WAIT);
        bool done = false;
        error_code failed;
        attempt.async_connect(tcp::endpoint(ip, endpoint.port), [&](error_code e) {
            failed = e;
            done = true;
        });
        run_until(*io, done);
        if (done && !failed) {
            stream.emplace(std::move(attempt));
            break;
        }
        last = done ? failed.message() : std::string("the connection didn't finish");
    }
    if (!stream)
        return last;
    // Small messages go out at once instead of being held back to be sent together. The connection
    // works without it, so a failure doesn't matter.
    error_code ignored;
    stream->socket().set_option(tcp::no_delay(true), ignored);

    std::string const bearer = "Bearer " + *token;
    // Control characters other than tab can't stand in a header value; a line break in the token
    // would end the header early. The unsigned type matters: as a signed char, a byte above 127
    // would be negative and count as a control character.
    for (unsigned char c : bearer) {
        if ((c < 32 && c != 9) || c == 127)
            return std::string("invalid HTTP header value");
    }

    if (!target->tls) {
        auto live = std::make_unique<Live<beast::tcp_stream>>(std::move(io), std::move(*stream));
        // A moved-from stream still cancels its timers when it goes: while
        // their io_context lives.
        stream.reset();
        return handshake(std::move(live), address, bearer);
    }
    error_code not_ip;
    // Whether the host is an address literal decides how the certificate is matched below.
    asio::ip::make_address(target->host, not_ip);
    bool const is_ip = !not_ip;
    if (!is_ip && !dns_name(target->host))
        return std::string("invalid dns name");
    std::string problem;
    asio::ssl::context* context = configuration(client.roots(), problem);
    if (!context)
        return problem;
    using Tls = beast::ssl_stream<beast::tcp_stream>;
    auto live = std::make_unique<Live<Tls>>(std::move(io), std::move(*stream), *context);
    stream.reset();
    SSL* const session = live->ws().next_layer().native_handle();
    // Checking the chain alone would accept a valid certificate made for another host, so the
    // expected name or address is set before the handshake. A name is also sent to the server,
    // which may need it to pick its certificate; that extension carries names only, so an address
    // goes without it.
    bool const named = is_ip ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), target->host.c_str()) == 1
                             : SSL_set_tlsext_host_name(session, target->host.c_str()) == 1
            && SSL_set1_host(session, target->host.c_str()) == 1;
    if (!named)
        return tls_problem();
    return handshake(std::move(live), address, bearer);
}

} // namespace wendle_remote::live
