#pragma once

// The live socket of a remote vault: one WebSocket to the service, opened
// with the client's bearer token, over TCP or TLS. The WebSocket library
// stays inside live_socket.cpp (it is slow to compile); the live thread sees
// only `Socket`. Failures are one line of text for the log; nothing here
// retries.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "wendle_shared/result.hpp"

namespace wendle_remote::client {
class Client;
}

namespace wendle_remote::live {

/// What one read gave.
struct Incoming {
    enum class Kind : uint8_t {
        /// Nothing came within the round (or only a ping or pong).
        Nothing,
        Text,
        Binary,
        /// The service closed the socket, or it broke.
        Closed,
    };
    Kind kind = Kind::Nothing;
    std::string bytes {};
};

/// An open live socket, owned by the live thread alone. Dropping it closes
/// the connection without a closing message.
class Socket {
public:
    virtual ~Socket() = default;
    /// Each returns the failure's description, none when sent.
    virtual std::optional<std::string> send_text(std::string_view text) = 0;
    virtual std::optional<std::string> send_binary(std::string_view bytes) = 0;
    virtual std::optional<std::string> ping() = 0;
    /// One message, waiting at most about `READ_WAIT`; messages queued by
    /// the other end meanwhile stay for the next read.
    virtual Incoming read() = 0;
};

inline constexpr std::chrono::milliseconds READ_WAIT { 25 };
inline constexpr std::chrono::seconds CONNECT_WAIT { 5 };
/// The largest message taken from the service.
inline constexpr size_t MESSAGE_LIMIT = size_t { 16 } << 20;

/// Where a socket address leads.
struct Target {
    bool tls = false;
    std::string host;
    uint16_t port = 0;
    /// "{host}:{port}", the host in brackets when it holds ":".
    std::string connect;
};

/// The target of a "ws://" or "wss://" address; "{} isn't an address" when
/// it has no "://".
wendle_shared::Result<Target> target_of(std::string_view address);

/// One resolved address.
struct Endpoint {
    std::string ip;
    uint16_t port = 0;
};
/// Name resolution of a "{host}:{port}" text, in the resolver's order; the
/// failure's description otherwise.
using Resolver = std::function<std::variant<std::vector<Endpoint>, std::string>(std::string const& connect)>;

/// Opens the live socket of `vault`: its address from the client, a token,
/// each resolved address tried for `CONNECT_WAIT`, TLS checked against the
/// client's roots and the host's name, the opening handshake with
/// "Authorization: Bearer {token}". The error text otherwise. Blocking.
std::variant<std::unique_ptr<Socket>, std::string> connect(
    client::Client& client, std::string_view vault, Resolver const& resolver = {});

/// How many TLS configurations this process made: one per root list, on
/// first use (tests look).
size_t tls_configurations();

} // namespace wendle_remote::live
