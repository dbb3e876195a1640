// Beast lives in this one file: it is slow to compile.

#include "support/remote_server/remote_server.hpp"

#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace wendle_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Looks the name up exactly as given. `seen_of` stores names in lower case, so ask for
// "content-type", not "Content-Type".
std::optional<std::string> RemoteRequest::header(std::string_view name) const
{
    auto it = headers.find(std::string(name));
    if (it == headers.end())
        return std::nullopt;
    return it->second;
}

// The server's state, shared by the test's threads and the one thread that runs `io`. `lock`
// guards `handler`, `live`, `seen` and `stopped`; `tls`, `host` and `port` are set before that
// thread starts and not changed after, so they are read without it.
struct RemoteServer::Inner {
    // Before the io_context: streams still open when it goes use it.
    std::optional<asio::ssl::context> tls;
    asio::io_context io;
    tcp::acceptor acceptor { io };
    mutable std::mutex lock;
    Handler handler;
    LiveHandler live;
    std::vector<RemoteRequest> seen;
    std::thread thread;
    bool stopped = false;
    // Kept from the start: the acceptor has no address once stopped.
    std::string host;
    uint16_t port = 0;

    // Records the request before the handler runs, so a client that has its reply can count on
    // finding the request in `requests()`. The handler is copied under the lock and called outside
    // it: one that calls `set_handler` or `requests` would otherwise wait on a lock its own thread
    // holds.
    void answer(RemoteRequest request, Reply reply)
    {
        Handler now;
        {
            std::lock_guard held(lock);
            seen.push_back(request);
            now = handler;
        }
        if (now)
            now(request, std::move(reply));
        else
            reply(RemoteReply { 404, R"({"error":"nothing here"})" });
    }

    void accept();
};

namespace {

    // 64 << 20 is 67,108,864 bytes (64 MiB), the limit for an HTTP request's body and for one
    // WebSocket message.
    constexpr size_t BODY_LIMIT = size_t { 64 } << 20;

    // One WebSocket connection, made by `Connection::upgrade` and then either accepted or refused.
    // No list holds it: each pending operation captures `self`, so it lives as long as an
    // operation is pending or someone keeps the shared pointer. The stream is touched on its
    // executor; `send_text`, `send_binary` and `drop` post there and so may be called from any
    // thread.
    template<typename Stream> class WsLink : public LiveLink, public std::enable_shared_from_this<WsLink<Stream>> {
    public:
        WsLink(RemoteServer::Inner* server, Stream stream)
            : m_server(server)
            , m_ws(std::move(stream))
        {
        }

        // Takes the upgrade request that the HTTP parser has already read, as the stream no longer
        // holds those bytes. The read loop starts once the handshake is answered; a failed
        // handshake is reported as closed.
        void accept(http::request<http::string_body> request)
        {
            m_ws.read_message_max(BODY_LIMIT);
            auto self = this->shared_from_this();
            m_ws.async_accept(request, [self](beast::error_code error) {
                if (error)
                    return self->ended();
                self->read();
            });
        }

        // Answers the upgrade with a plain HTTP response. It is written to the layer below the
        // WebSocket stream, since no WebSocket handshake took place. The response sits in a shared
        // pointer that the completion handler holds, because the write reads from it after this
        // method has returned. The socket is closed only then, and `closed` is not called for a
        // refused link.
        void refuse(RemoteReply reply)
        {
            auto response = std::make_shared<http::response<http::string_body>>();
            response->result(reply.status);
            response->version(11);
            response->set(http::field::content_type, reply.content_type);
            response->body() = reply.body;
            response->keep_alive(false);
            response->prepare_payload();
            auto self = this->shared_from_this();
            http::async_write(m_ws.next_layer(), *response, [self, response](beast::error_code, size_t) {
                beast::error_code ignored;
                beast::get_lowest_layer(self->m_ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
                beast::get_lowest_layer(self->m_ws).socket().close(ignored);
            });
        }

        void send_text(std::string text) override { queue(false, std::move(text)); }
        void send_binary(std::string bytes) override { queue(true, std::move(bytes)); }
        // Breaks the connection without a WebSocket close frame, so the client sees it cut off.
        // The read that was pending fails, and through `ended` that reports the link as closed.
        void drop() override
        {
            auto self = this->shared_from_this();
            asio::post(m_ws.get_executor(), [self] {
                beast::error_code ignored;
                beast::get_lowest_layer(self->m_ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
                beast::get_lowest_layer(self->m_ws).socket().close(ignored);
            });
        }

    private:
        // Beast allows one write at a time on a stream. An entry leaves `m_out` only when its
        // write is done, so a size of 1 after adding means nothing is being written and this call
        // must start; with 2 or more, the running write's completion goes on to the next.
        void queue(bool binary, std::string bytes)
        {
            auto self = this->shared_from_this();
            asio::post(m_ws.get_executor(), [self, binary, bytes = std::move(bytes)]() mutable {
                self->m_out.emplace_back(binary, std::move(bytes));
                if (self->m_out.size() == 1)
                    self->write();
            });
        }

        void write()
        {
            auto self = this->shared_from_this();
            // Text or binary is a setting of the stream, not of the message, so it is set anew
            // before each write.
            m_ws.binary(m_out.front().first);
            m_ws.async_write(asio::buffer(m_out.front().second), [self](beast::error_code error, size_t) {
                // After a failed write the rest of the queue is dropped. `closed` is not called
                // from here: the read loop reports the end.
                if (error) {
                    self->m_out.clear();
                    return;
                }
                self->m_out.erase(self->m_out.begin());
                if (!self->m_out.empty())
                    self->write();
            });
        }

        // Reads one whole message, hands it on and only then reads the next, so messages reach the
        // handler one at a time and in order. The handler is fetched anew for each message, so a
        // `set_live` during the connection takes effect from the next one.
        void read()
        {
            auto self = this->shared_from_this();
            m_ws.async_read(m_buffer, [self](beast::error_code error, size_t) {
                if (error)
                    return self->ended();
                std::string bytes = beast::buffers_to_string(self->m_buffer.data());
                // Beast appends to the buffer; without this the next message would begin with this
                // one's bytes.
                self->m_buffer.consume(self->m_buffer.size());
                LiveHandler live;
                {
                    std::lock_guard held(self->m_server->lock);
                    live = self->m_server->live;
                }
                if (live.message)
                    live.message(self.get(), !self->m_ws.got_text(), std::move(bytes));
                self->read();
            });
        }

        void ended()
        {
            // Keeps `closed` to one call per link.
            if (m_ended)
                return;
            m_ended = true;
            LiveHandler live;
            {
                std::lock_guard held(m_server->lock);
                live = m_server->live;
            }
            if (live.closed)
                live.closed(this);
        }

        RemoteServer::Inner* m_server;
        websocket::stream<Stream> m_ws;
        beast::flat_buffer m_buffer;
        std::vector<std::pair<bool, std::string>> m_out;
        bool m_ended = false;
    };

    // One HTTP connection, plain or TLS. It goes round `read`, `on_read`, the server's `answer`,
    // `delayed` and `respond`, then back to `read` if kept alive. No read is pending while a reply
    // is awaited, so requests are answered one by one. The pending operation or the unanswered
    // Reply holds it through `self`; when neither is left, it is destroyed and its socket closes.
    template<typename Stream> class Connection : public std::enable_shared_from_this<Connection<Stream>> {
    public:
        // The server outlives its connections: they end with its io_context.
        Connection(RemoteServer::Inner* server, Stream stream)
            : m_server(server)
            , m_stream(std::move(stream))
        {
        }

        void start()
        {
            // A TLS stream must finish its handshake before the first read. If that fails nothing
            // more is started, and the connection goes with its last `self`.
            if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
                read();
            } else {
                auto self = this->shared_from_this();
                m_stream.async_handshake(asio::ssl::stream_base::server, [self](beast::error_code error) {
                    if (!error)
                        self->read();
                });
            }
        }

    private:
        void read()
        {
            // A parser serves a single message, so each request gets a new one. `m_buffer` is
            // kept, as it may already hold the start of the next request.
            m_parser.emplace();
            m_parser->body_limit(BODY_LIMIT);
            auto self = this->shared_from_this();
            http::async_read(
                m_stream, m_buffer, *m_parser, [self](beast::error_code error, size_t) { self->on_read(error); });
        }

        void on_read(beast::error_code error)
        {
            // The client closing the connection ends up here too, as does a body over the limit.
            if (error)
                return;
            // `upgrade` gives false only when no `open` handler is set, and before it moves the
            // stream away. The request is then answered like any other.
            if (websocket::is_upgrade(m_parser->get()) && upgrade())
                return;
            auto const& request = m_parser->get();
            RemoteRequest seen = seen_of(request);
            seen.body = request.body();
            bool const keep_alive = request.keep_alive();
            auto self = this->shared_from_this();
            // The reply may come from another thread or after the connection
            // broke: it always goes through the connection's executor.
            m_server->answer(std::move(seen), [self, keep_alive](RemoteReply reply) {
                asio::post(self->m_stream.get_executor(), [self, keep_alive, reply = std::move(reply)]() mutable {
                    self->delayed(std::move(reply), keep_alive);
                });
            });
        }

        // Copies all but the body, which `on_read` adds. A header that occurs twice keeps its last
        // value.
        static RemoteRequest seen_of(http::request<http::string_body> const& request)
        {
            RemoteRequest seen;
            seen.method = std::string(request.method_string());
            seen.target = std::string(request.target());
            for (auto const& field : request) {
                std::string name(field.name_string());
                std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
                seen.headers[name] = std::string(field.value());
            }
            return seen;
        }

        // A WebSocket upgrade, when the server takes them: refused with an
        // answer, or the connection becomes a link.
        bool upgrade()
        {
            LiveHandler live;
            {
                std::lock_guard held(m_server->lock);
                live = m_server->live;
            }
            if (!live.open)
                return false;
            RemoteRequest seen = seen_of(m_parser->get());
            {
                // An upgrade doesn't pass through `answer`, so it is recorded here, before `open`
                // decides; refused ones are counted too.
                std::lock_guard held(m_server->lock);
                m_server->seen.push_back(seen);
            }
            // From here on `m_stream` is moved from and this connection must not use it. The link
            // is made before `open` is called, so that the handler can keep it.
            auto link = std::make_shared<WsLink<Stream>>(m_server, std::move(m_stream));
            if (auto refused = live.open(seen, link)) {
                // The stream went to the link: the refusal is written there.
                link->refuse(std::move(*refused));
                return true;
            }
            link->accept(m_parser->release());
            return true;
        }

        void delayed(RemoteReply reply, bool keep_alive)
        {
            if (reply.delay.count() <= 0) {
                respond(std::move(reply), keep_alive);
                return;
            }
            // Waits on a timer and not by sleeping: one thread serves every connection, and a
            // sleep would hold up the others. A delay of 200 ms thus holds back this reply alone.
            m_timer.emplace(m_stream.get_executor(), reply.delay);
            auto self = this->shared_from_this();
            reply.delay = std::chrono::milliseconds { 0 };
            m_timer->async_wait([self, keep_alive, reply = std::move(reply)](beast::error_code error) mutable {
                if (!error)
                    self->respond(std::move(reply), keep_alive);
            });
        }

        // Sends the reply in one of three ways: closes without a byte (`hang_up`), sends part of
        // it and closes (`cut_after`), or sends it whole. `reply` may be gone once this returns,
        // so what the write needs is copied into members.
        void respond(RemoteReply const& reply, bool keep_alive)
        {
            if (reply.hang_up) {
                beast::get_lowest_layer(m_stream).socket().close();
                return;
            }
            m_response = {};
            m_response.result(reply.status);
            m_response.version(11);
            if (!reply.content_type.empty())
                m_response.set(http::field::content_type, reply.content_type);
            m_response.body() = reply.body;
            m_response.keep_alive(keep_alive);
            // Sets Content-Length from the body, so it must follow the body's assignment.
            m_response.prepare_payload();
            auto self = this->shared_from_this();
            if (reply.cut_after) {
                std::ostringstream whole;
                whole << m_response;
                std::string const bytes = whole.str();
                // The head is what comes before the body in the serialised response. With a body
                // of 10 bytes and `cut_after` 4, the client gets the head, which promises 10
                // bytes, then 4 bytes and the end of the connection. A `cut_after` of 25 is held
                // to 10: the whole body, then the close.
                size_t const head = bytes.size() - reply.body.size();
                m_cut = bytes.substr(0, head + std::min(*reply.cut_after, reply.body.size()));
                asio::async_write(m_stream, asio::buffer(m_cut), [self](beast::error_code, size_t) {
                    beast::error_code ignored;
                    beast::get_lowest_layer(self->m_stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
                    beast::get_lowest_layer(self->m_stream).socket().close(ignored);
                });
                return;
            }
            http::async_write(m_stream, m_response, [self, keep_alive](beast::error_code failed, size_t) {
                if (!failed && keep_alive)
                    self->read();
                else
                    beast::get_lowest_layer(self->m_stream).socket().close();
            });
        }

        RemoteServer::Inner* m_server;
        Stream m_stream;
        beast::flat_buffer m_buffer;
        std::optional<http::request_parser<http::string_body>> m_parser;
        http::response<http::string_body> m_response;
        std::optional<asio::steady_timer> m_timer;
        std::string m_cut;
    };

} // namespace

// Each accepted connection is started and then the next accept is asked for, so one is always
// pending while the server runs, which also keeps `io.run()` from returning.
void RemoteServer::Inner::accept()
{
    acceptor.async_accept([self = this](beast::error_code error, tcp::socket socket) {
        if (error)
            return;
        if (self->tls) {
            using Tls = beast::ssl_stream<beast::tcp_stream>;
            std::make_shared<Connection<Tls>>(self, Tls(beast::tcp_stream(std::move(socket)), *self->tls))->start();
        } else {
            std::make_shared<Connection<beast::tcp_stream>>(self, beast::tcp_stream(std::move(socket)))->start();
        }
        self->accept();
    });
}

namespace {

    // Turns a script, which returns its reply, into a handler, which passes it on. An empty script
    // must become an empty handler: wrapped in the lambda it would count as set, and calling it
    // would throw instead of giving the 404. The script runs on the server's thread, so a slow one
    // holds up all connections.
    RemoteServer::Handler handler_of(RemoteServer::Script script)
    {
        if (!script)
            return nullptr;
        return [script = std::move(script)](
                   RemoteRequest const& request, RemoteServer::Reply reply) { reply(script(request)); };
    }

} // namespace

RemoteServer::RemoteServer(Script script, std::optional<Certificate> tls, Listen listen)
    : m_inner(std::make_unique<Inner>())
{
    // Loopback only: nothing outside this computer can reach a test's server.
    beast::error_code bad;
    auto const address = asio::ip::make_address(listen.address, bad);
    if (bad || !address.is_loopback())
        throw std::invalid_argument("test server binds loopback only");
    m_inner->handler = handler_of(std::move(script));
    if (tls) {
        m_inner->tls.emplace(asio::ssl::context::tls_server);
        m_inner->tls->use_certificate_chain(asio::buffer(tls->certificate));
        m_inner->tls->use_private_key(asio::buffer(tls->key), asio::ssl::context::pem);
    }
    tcp::endpoint const where(address, listen.port);
    m_inner->acceptor.open(where.protocol());
    m_inner->acceptor.set_option(asio::socket_base::reuse_address(true));
    m_inner->acceptor.bind(where);
    m_inner->acceptor.listen();
    // Read back from the socket: with `listen.port` 0 the system picks a free port at the bind.
    m_inner->port = m_inner->acceptor.local_endpoint().port();
    // An IPv6 address needs brackets in a URL, or its colons would run into the port's.
    m_inner->host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    // The first accept comes before the thread: `io.run()` returns at once when it has no work.
    m_inner->accept();
    m_inner->thread = std::thread([inner = m_inner.get()] { inner->io.run(); });
}

RemoteServer::~RemoteServer()
{
    stop();
}

// Ends the server and waits for its thread; later calls return at once. Not to be called from a
// handler or an `after` task, which run on the thread being joined. Delayed replies and tasks
// still waiting are never run.
void RemoteServer::stop()
{
    {
        std::lock_guard held(m_inner->lock);
        if (m_inner->stopped)
            return;
        m_inner->stopped = true;
    }
    asio::post(m_inner->io, [inner = m_inner.get()] {
        beast::error_code ignored;
        inner->acceptor.close(ignored);
        inner->io.stop();
    });
    // Joined without the lock, as a handler still running may need it to finish.
    m_inner->thread.join();
}

void RemoteServer::set_handler(Handler handler)
{
    std::lock_guard held(m_inner->lock);
    m_inner->handler = std::move(handler);
}

void RemoteServer::set_live(LiveHandler handler)
{
    std::lock_guard held(m_inner->lock);
    m_inner->live = std::move(handler);
}

// Runs `task` on the server's thread. The handler holds the timer, which would otherwise be
// destroyed on return and cancel the wait.
void RemoteServer::after(std::chrono::milliseconds delay, std::function<void()> task)
{
    auto timer = std::make_shared<asio::steady_timer>(m_inner->io, delay);
    timer->async_wait([timer, task = std::move(task)](beast::error_code error) {
        if (!error)
            task();
    });
}

uint16_t RemoteServer::port() const
{
    return m_inner->port;
}

std::string RemoteServer::address() const
{
    return std::string(m_inner->tls ? "https" : "http") + "://" + m_inner->host + ":" + std::to_string(port());
}

void RemoteServer::set_script(Script script)
{
    set_handler(handler_of(std::move(script)));
}

std::vector<RemoteRequest> RemoteServer::requests() const
{
    std::lock_guard held(m_inner->lock);
    return m_inner->seen;
}

// Both must match exactly, and the target includes any query: "/list?page=2" is not counted as
// "/list".
size_t RemoteServer::count(std::string_view method, std::string_view target) const
{
    std::lock_guard held(m_inner->lock);
    return static_cast<size_t>(std::ranges::count_if(
        m_inner->seen, [&](RemoteRequest const& r) { return r.method == method && r.target == target; }));
}

// Makes a new key and a certificate signed with it, both as PEM text. Its one name is the IPv4
// loopback address, so a client that checks names won't match it to a server on the IPv6 one.
Certificate self_signed()
{
    auto fail = [](char const* what) { throw std::runtime_error(what); };
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (!key)
        fail("no key");
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    // The field counts from zero: 2 means X.509 v3, the version that has extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from an hour ago until 24 hours from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<unsigned char const*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject being the same is what makes it self-signed. `name` belongs to the
    // certificate and isn't freed here.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (auto [nid, value] : { std::pair { NID_subject_alt_name, "IP:127.0.0.1" },
             std::pair { NID_basic_constraints, "critical,CA:TRUE" } }) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (!extension)
            fail("no extension");
        // The certificate takes a copy, so the extension is freed here. Extensions must be in
        // before the signing, since the signature covers them.
        X509_add_ext(cert.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        fail("not signed");
    auto pem = [](auto&& write) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        write(bio.get());
        char* data = nullptr;
        // `data` points into the BIO's own memory, so the text is copied out before the BIO is
        // freed.
        long const size = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<size_t>(size));
    };
    Certificate out;
    out.certificate = pem([&](BIO* bio) { PEM_write_bio_X509(bio, cert.get()); });
    // No cipher and no passphrase: the key is written unencrypted, so the server can load it
    // without a password callback.
    out.key = pem([&](BIO* bio) { PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    return out;
}

} // namespace wendle_test
