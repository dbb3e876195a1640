#pragma once

// One wendle per configuration folder. The first to start holds an advisory
// lock on "instance.lock" and listens on a loopback port written, with a
// random token, into "instance"; a later launch finds the lock taken, hands
// its working folder and arguments over, and ends once the running one
// answers "ok". A named instance has a folder of its own, so it never hands
// over to the ordinary one.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/repaint_signal.hpp"
#include "wendle_shared/channel.hpp"

namespace wendle_app::instance {

/// What one launch hands over.
struct Launched {
    /// The arguments after the program's path, as UTF-8 (bad sequences
    /// replaced by U+FFFD).
    std::vector<std::string> args;
    /// The launch's working folder; empty when it couldn't be read.
    std::filesystem::path cwd;

    /// This process.
    static Launched now();
    /// The vault the arguments name, joined to `cwd` when relative and made
    /// canonical where that works; none when they name none.
    std::optional<std::filesystem::path> vault() const;

    friend bool operator==(Launched const&, Launched const&) = default;
};

/// Backslash, line feed and carriage return as "\\", "\n" and "\r".
std::string escape(std::string_view text);
/// The reverse, forgiving: a backslash before anything else gives that
/// character, and one that ends the text stays.
std::string unescape(std::string_view text);

/// The hand-over message for `launch` with `token`.
std::string message(Launched const& launch, std::string_view token);

/// The running wendle: its token, the held lock and the listening socket.
/// Dropping it lets the next launch be the one.
class Primary {
public:
    Primary(Primary&& other) noexcept;
    Primary& operator=(Primary&&) = delete;
    Primary(Primary const&) = delete;
    ~Primary();

    std::uint16_t port() const { return m_port; }
    std::string const& token() const { return m_token; }

    /// Hears later launches on a thread of its own ("wendle-instance"), one
    /// connection at a time; each accepted one arrives on the channel with a
    /// repaint. Once the receiver is dropped, the next launch that arrives
    /// ends the thread and lets the lock go.
    static wendle_shared::channel::Receiver<Launched> serve(
        Primary primary, std::shared_ptr<gui::RepaintSignal> repaint);

private:
    friend struct Claiming;
    Primary(int lock, int listener, std::uint16_t port, std::string token);

    int m_lock = -1;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::string m_token;
};

struct HandedOver { };
struct Unavailable { };
using Claimed = std::variant<Primary, HandedOver, Unavailable>;

/// Becomes the one wendle for `config_dir`, or hands `launch` to the one
/// running; unavailable when neither can be arranged.
Claimed claim(std::filesystem::path const& config_dir, Launched const& launch);

/// Returns once the lock in `config_dir` is free (letting it go at once),
/// once `limit` has passed, or on any error other than its being held.
void wait_until_free(std::filesystem::path const& config_dir, std::chrono::milliseconds limit);

/// Whether a wendle holds the lock in `config_dir` now. Asks without
/// waiting, and makes nothing where no config folder is.
bool running(std::filesystem::path const& config_dir);

/// The port and token of an "instance" file's text: trimmed, split at the
/// first space, the port decimal with an optional "+" up to 65535.
std::optional<std::pair<std::uint16_t, std::string>> parse_instance_file(std::string_view text);

} // namespace wendle_app::instance
