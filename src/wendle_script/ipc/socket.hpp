#pragma once

// A script's local socket from its name to its end: where the name lies,
// the connect, the checks on what answered, and the one thread per
// connection that carries bytes both ways and tells the script's thread
// what happened. The thread never blocks on the socket longer than one
// slice, so a program that stops reading can't hold it past a hang-up.

#include "rune/result.hpp"
#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/ipc.hpp"
#include "wendle_script/ipc.hpp"
#include "wendle_script/to_script.hpp"
#include "wendle_shared/channel.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wendle_script::ipc {

/// What one connection's thread runs by: the clock and limits tests turn.
struct Carrying {
    std::function<std::chrono::steady_clock::time_point()> clock;
    /// Bytes both ways within one second that end the connection.
    std::uint64_t window = 8'388'608;
    /// The longest one wait on the socket lasts, so the stop flag and the
    /// script's bytes are seen at least this often.
    std::chrono::milliseconds slice { 200 };
    /// Where the byte counts go; none in tests that don't ask.
    wendle_plugin::ipc::Opens* opens = &wendle_plugin::ipc::Opens::global();
};

/// The file name and path of the script's socket `name` for the plugin of
/// `gate`: its own sockets in `own`, running programs' in `run` or else
/// TMPDIR. The gate's refusal, or "this computer doesn't say where run
/// sockets live".
rune::Result<std::pair<std::string, std::filesystem::path>, std::string> path_of(
    wendle_plugin::grants::Gate const& gate, std::string_view name, std::filesystem::path const& own,
    std::optional<std::filesystem::path> const& run);

/// A local stream socket connected to `path`, closed on exec, reads timing
/// out after 200 ms: "{path}: {system's words}" when it can't be.
rune::Result<int, std::string> connect(std::filesystem::path const& path);

/// Resolves, connects and vets the script's socket `name`, records it in the
/// process's open sockets and starts its thread, which reports to `inbox`.
rune::Result<Connection, std::string> open(wendle_plugin::grants::Gate const& gate, std::string_view name,
    std::filesystem::path const& own, std::optional<std::filesystem::path> const& run,
    wendle_shared::channel::Sender<ToScript> const& inbox, Carrying carrying = {});

/// Carries connection `id` over `fd` until it ends, and why: writes what
/// comes on `outgoing`, hands what it reads to `inbox`. Never blocks longer
/// than one slice, so `stop` is seen within it.
handles::SocketClosed carry(int fd, wendle_shared::channel::Receiver<ByteList>& outgoing, std::uint64_t id,
    wendle_shared::channel::Sender<ToScript>& inbox, std::atomic<bool> const& stop, std::atomic<std::size_t>& unsent,
    Carrying const& carrying);

/// Where the connection threads' log lines go (level 0 debug .. 3 error,
/// the plugin's id, the text); the application sets it once at start.
using LogLine = void (*)(int level, std::string_view plugin, std::string_view text);
void log_to(LogLine line);

} // namespace wendle_script::ipc
