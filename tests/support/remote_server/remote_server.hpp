#pragma once

// A stand-in for the remote vault service: an HTTP (or HTTPS) listener on
// 127.0.0.1 at a port of the system's choosing, started by the test. It
// records every request and answers each from the test's script.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_test {

struct RemoteRequest {
    std::string method;
    /// Path and query as sent.
    std::string target;
    /// Header names in lower case.
    std::map<std::string, std::string> headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const;
};

struct RemoteReply {
    uint16_t status = 200;
    std::string body;
    std::string content_type = "application/json";
    /// Close the connection without answering.
    bool hang_up = false;
    /// Close the connection after the head and this many bytes of the body,
    /// so the answer breaks off in the middle.
    std::optional<size_t> cut_after = std::nullopt;
    /// Wait this long before answering.
    std::chrono::milliseconds delay { 0 };
};

/// A certificate and its private key, both PEM.
struct Certificate {
    std::string certificate;
    std::string key;
};

/// A certificate for 127.0.0.1 signed by its own key, made with libssl.
Certificate self_signed();

/// Where a server listens: a loopback address only, any other is refused
/// with "test server binds loopback only"; port 0 lets the system choose.
struct Listen {
    std::string address = "127.0.0.1";
    uint16_t port = 0;
};

/// One WebSocket connection the server accepted. Its operations may be
/// called from any thread; what it is told runs on the server's thread.
class LiveLink {
public:
    virtual ~LiveLink() = default;
    virtual void send_text(std::string text) = 0;
    virtual void send_binary(std::string bytes) = 0;
    /// Closes the connection from the server's side without a closing
    /// message, as a network cut would.
    virtual void drop() = 0;
};

/// What a WebSocket upgrade is answered with and what its connection tells.
struct LiveHandler {
    /// A refusal of the upgrade, or none to accept it as `link`.
    std::function<std::optional<RemoteReply>(RemoteRequest const&, std::shared_ptr<LiveLink> const& link)> open;
    std::function<void(LiveLink* link, bool binary, std::string bytes)> message;
    /// Once per accepted link, after its last message.
    std::function<void(LiveLink* link)> closed;
};

class RemoteServer {
public:
    using Script = std::function<RemoteReply(RemoteRequest const&)>;
    /// Answers a request; callable once, from any thread, at any time.
    using Reply = std::function<void(RemoteReply)>;
    /// Answers requests now or later (a long poll); runs on the server's
    /// thread, one request at a time.
    using Handler = std::function<void(RemoteRequest const&, Reply)>;

    /// Listening at once; with `tls`, HTTPS under that certificate.
    explicit RemoteServer(Script script, std::optional<Certificate> tls = std::nullopt, Listen listen = {});
    /// Stops the listener and every connection, and joins the thread.
    ~RemoteServer();
    RemoteServer(RemoteServer const&) = delete;
    RemoteServer& operator=(RemoteServer const&) = delete;

    uint16_t port() const;
    /// "http://127.0.0.1:{port}", or https.
    std::string address() const;
    void set_script(Script script);
    /// Replaces the script with a handler that may answer later.
    void set_handler(Handler handler);
    /// Answers WebSocket upgrades; without it they are ordinary requests.
    void set_live(LiveHandler handler);
    /// Runs `task` on the server's thread once `delay` has passed, unless the
    /// server stopped first.
    void after(std::chrono::milliseconds delay, std::function<void()> task);
    /// Stops listening and answering, and joins the thread; a reply made
    /// afterwards is dropped. The destructor does it too.
    void stop();
    /// Every request so far, in the order they came.
    std::vector<RemoteRequest> requests() const;
    /// How many requests had this method and target.
    size_t count(std::string_view method, std::string_view target) const;

    struct Inner;

private:
    std::unique_ptr<Inner> m_inner;
};

} // namespace wendle_test
