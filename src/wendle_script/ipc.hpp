#pragma once

// A script's local socket connections as its thread sees them: what happened
// on one, carried into the thread's own message channel, and the connection
// the Host keeps while it is open.

#include <cstdint>
#include <variant>
#include <vector>

namespace wendle_script::handles {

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

/// One open local socket connection of a script; the socket thread's side of
/// it comes with the ipc module.
struct Connection {
    std::uint64_t id = 0;
};

} // namespace wendle_script::ipc
