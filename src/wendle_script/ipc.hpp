#pragma once

// A script's local socket connections as its thread sees them: what happened
// on one, carried into the thread's own message channel, and the connection
// the Host keeps while it is open.

#include "wendle_shared/channel.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace wendle_script::handles {

/// What happened on a socket, in the order scripts number it.
enum class SocketEvent : std::uint8_t { Open, Data, Closed };
/// Why a socket connection closed, in the order scripts number them.
enum class SocketClosed : std::uint8_t { Gone, TooMuch, Idle, Stopped, Refused };

} // namespace wendle_script::handles

namespace wendle_script::ipc {

namespace happened {
    struct Opened {
        friend bool operator==(Opened const&, Opened const&) = default;
    };
    /// The bytes of one read.
    struct Bytes {
        std::vector<std::uint8_t> bytes;
        friend bool operator==(Bytes const&, Bytes const&) = default;
    };
    struct Closed {
        handles::SocketClosed reason = handles::SocketClosed::Gone;
        friend bool operator==(Closed const&, Closed const&) = default;
    };
} // namespace happened

/// What happened on a local socket.
using Happening = std::variant<happened::Opened, happened::Bytes, happened::Closed>;

using ByteList = std::vector<std::uint8_t>;

/// Most bytes one `send` takes.
inline constexpr std::size_t MESSAGE_LIMIT = 1'048'576;
/// Most bytes a connection holds sent by its script and not yet written:
/// a program that stops reading would otherwise let them pile up.
inline constexpr std::size_t UNSENT_LIMIT = 8'388'608;
/// Most bytes one read takes.
inline constexpr std::size_t READ_SIZE = 65'536;

/// One open local socket connection of a script, as its Host keeps it.
/// Copies send on the same connection.
struct Connection {
    std::uint64_t id = 0;
    /// As the script gave it: "run:echo-0".
    std::string name;
    std::shared_ptr<wendle_shared::channel::Sender<ByteList>> outgoing;
    /// Bytes queued and not yet written, shared with the connection's
    /// thread.
    std::shared_ptr<std::atomic<std::size_t>> unsent;

    /// Queues `bytes` for the connection's thread to write: "a message is at
    /// most 1 MB" past 1,048,576 bytes, "it has 8 MB waiting to be sent
    /// already" while the thread hasn't written that much, "that connection
    /// is closed" once the thread has ended. A refused send queues nothing.
    std::optional<std::string> send(ByteList bytes) const;
};

} // namespace wendle_script::ipc
