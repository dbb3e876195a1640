// Beast lives in this one file: it is slow to compile.

#include "support/remote_server/remote_server.hpp"

#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace wendle_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::optional<std::string> RemoteRequest::header(std::string_view name) const
{
    auto it = headers.find(std::string(name));
    if (it == headers.end())
        return std::nullopt;
    return it->second;
}

struct RemoteServer::Inner {
    // Before the io_context: streams still open when it goes use it.
    std::optional<asio::ssl::context> tls;
    asio::io_context io;
    tcp::acceptor acceptor { io };
    mutable std::mutex lock;
    Script script;
    std::vector<RemoteRequest> seen;
    std::thread thread;

    RemoteReply answer(RemoteRequest request)
    {
        Script now;
        {
            std::lock_guard held(lock);
            seen.push_back(request);
            now = script;
        }
        return now ? now(request) : RemoteReply { 404, R"({"error":"nothing here"})" };
    }

    void accept();
};

namespace {

    constexpr size_t BODY_LIMIT = size_t { 64 } << 20;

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
            m_parser.emplace();
            m_parser->body_limit(BODY_LIMIT);
            auto self = this->shared_from_this();
            http::async_read(
                m_stream, m_buffer, *m_parser, [self](beast::error_code error, size_t) { self->on_read(error); });
        }

        void on_read(beast::error_code error)
        {
            if (error)
                return;
            auto const& request = m_parser->get();
            RemoteRequest seen;
            seen.method = std::string(request.method_string());
            seen.target = std::string(request.target());
            for (auto const& field : request) {
                std::string name(field.name_string());
                std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
                seen.headers[name] = std::string(field.value());
            }
            seen.body = request.body();
            bool const keep_alive = request.keep_alive();
            RemoteReply const reply = m_server->answer(std::move(seen));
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
            m_response.prepare_payload();
            auto self = this->shared_from_this();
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
    };

} // namespace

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

RemoteServer::RemoteServer(Script script, std::optional<Certificate> tls)
    : m_inner(std::make_unique<Inner>())
{
    m_inner->script = std::move(script);
    if (tls) {
        m_inner->tls.emplace(asio::ssl::context::tls_server);
        m_inner->tls->use_certificate_chain(asio::buffer(tls->certificate));
        m_inner->tls->use_private_key(asio::buffer(tls->key), asio::ssl::context::pem);
    }
    // Loopback only: nothing outside this computer can reach a test's server.
    tcp::endpoint const where(asio::ip::make_address("127.0.0.1"), 0);
    m_inner->acceptor.open(where.protocol());
    m_inner->acceptor.set_option(asio::socket_base::reuse_address(true));
    m_inner->acceptor.bind(where);
    m_inner->acceptor.listen();
    m_inner->accept();
    m_inner->thread = std::thread([inner = m_inner.get()] { inner->io.run(); });
}

RemoteServer::~RemoteServer()
{
    asio::post(m_inner->io, [inner = m_inner.get()] {
        beast::error_code ignored;
        inner->acceptor.close(ignored);
        inner->io.stop();
    });
    m_inner->thread.join();
}

uint16_t RemoteServer::port() const
{
    return m_inner->acceptor.local_endpoint().port();
}

std::string RemoteServer::address() const
{
    return std::string(m_inner->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

void RemoteServer::set_script(Script script)
{
    std::lock_guard held(m_inner->lock);
    m_inner->script = std::move(script);
}

std::vector<RemoteRequest> RemoteServer::requests() const
{
    std::lock_guard held(m_inner->lock);
    return m_inner->seen;
}

size_t RemoteServer::count(std::string_view method, std::string_view target) const
{
    std::lock_guard held(m_inner->lock);
    return static_cast<size_t>(std::ranges::count_if(
        m_inner->seen, [&](RemoteRequest const& r) { return r.method == method && r.target == target; }));
}

Certificate self_signed()
{
    auto fail = [](char const* what) { throw std::runtime_error(what); };
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (!key)
        fail("no key");
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<unsigned char const*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (auto [nid, value] : { std::pair { NID_subject_alt_name, "IP:127.0.0.1" },
             std::pair { NID_basic_constraints, "critical,CA:TRUE" } }) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (!extension)
            fail("no extension");
        X509_add_ext(cert.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        fail("not signed");
    auto pem = [](auto&& write) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        write(bio.get());
        char* data = nullptr;
        long const size = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<size_t>(size));
    };
    Certificate out;
    out.certificate = pem([&](BIO* bio) { PEM_write_bio_X509(bio, cert.get()); });
    out.key = pem([&](BIO* bio) { PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    return out;
}

} // namespace wendle_test
