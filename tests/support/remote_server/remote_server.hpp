#pragma once

// A stand-in for the remote vault service: an HTTP (or HTTPS) listener on
// 127.0.0.1 at a port of the system's choosing, started by the test. It
// records every request and answers each from the test's script.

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
};

/// A certificate and its private key, both PEM.
struct Certificate {
    std::string certificate;
    std::string key;
};

/// A certificate for 127.0.0.1 signed by its own key, made with libssl.
Certificate self_signed();

class RemoteServer {
public:
    using Script = std::function<RemoteReply(RemoteRequest const&)>;

    /// Listening at once; with `tls`, HTTPS under that certificate.
    explicit RemoteServer(Script script, std::optional<Certificate> tls = std::nullopt);
    /// Stops the listener and every connection, and joins the thread.
    ~RemoteServer();
    RemoteServer(RemoteServer const&) = delete;
    RemoteServer& operator=(RemoteServer const&) = delete;

    uint16_t port() const;
    /// "http://127.0.0.1:{port}", or https.
    std::string address() const;
    void set_script(Script script);
    /// Every request so far, in the order they came.
    std::vector<RemoteRequest> requests() const;
    /// How many requests had this method and target.
    size_t count(std::string_view method, std::string_view target) const;

    struct Inner;

private:
    std::unique_ptr<Inner> m_inner;
};

} // namespace wendle_test
