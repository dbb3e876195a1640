#pragma once

// Handing things to the desktop and guarding what is handed to it: web
// addresses and files opened by their default programs, a file shown in the
// file manager, the test for files that would run a program, typed titles
// made into file names, and the clipboard's text for scripts.
//
// Programs are started from an argument list, never through a shell, so no
// path or address can change what runs. Nobody waits for them; each child is
// reaped on a detached thread so none is left a zombie.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "wendle_script/answer.hpp"

namespace wendle_app::app {

/// Opens a web address (any `is_url` accepts) with the system's default
/// program; other text opens nothing.
void open_url(std::string_view text);
/// Opens a file or folder with the system's default program.
void open_path(std::filesystem::path const& path);
/// The same, telling `opened` (on another thread) whether an app took it;
/// false when not even the opener could start, and `opened` isn't called.
bool open_path(std::filesystem::path const& path, std::function<void(bool)> opened);
/// Shows the item selected in the file manager, or opens its folder when
/// no file manager answers.
void reveal(std::filesystem::path const& path);

/// Whether `text` starts with a scheme: two or more ASCII letters, digits,
/// "+", "-" or "." beginning with a letter, then a colon with text after it.
bool is_url(std::string_view text);
/// Whether opening the file would run a program or script: by its extension,
/// else by its execute bits (a regular file only, links followed).
bool runs_code(std::filesystem::path const& path);
/// A typed title made usable as a file name: characters file systems or
/// links refuse and control characters dropped, white space trimmed, leading
/// dots dropped, at most 200 bytes. Empty means no name.
std::string sanitize(std::string_view title);
/// A link target as a relative path: each "/"-separated part sanitized, so
/// no part can climb out with "..", runs of separators kept to one.
std::string sanitized_link_path(std::string_view target);
/// `file://` and the path with every byte outside the unreserved set and
/// "/" percent-encoded.
std::string file_uri(std::filesystem::path const& path);

namespace launch {
    /// Starts `argv` found on the search path with the standard streams
    /// inherited. `then` hears the exit status (-1 for a signal) on the
    /// reaping thread. False when it couldn't start; `then` is not called.
    bool start(std::vector<std::string> const& argv, std::function<void(int)> then = {});
    /// How many programs `start` has started in this process: what a caller
    /// refused to hand over shows as no change.
    std::uint64_t started();
} // namespace launch

// --- The clipboard.

enum class ClipboardFault : std::uint8_t {
    /// The system has no clipboard to read here.
    NotSupported,
    /// The clipboard holds no text (nothing, or only a picture).
    NoContent,
    Other,
};

struct ClipboardError {
    ClipboardFault fault = ClipboardFault::Other;
    std::string description;
    bool operator==(ClipboardError const&) const = default;
};

/// The clipboard's text, or why there is none.
using ClipboardText = std::variant<std::string, ClipboardError>;

/// Reads the window's clipboard; only on the thread that owns the window.
ClipboardText read_clipboard_text();

/// A script's answer from a clipboard read: the text, done for no text, or
/// a failure saying why it couldn't be read.
wendle_script::Answer clipboard_answer(ClipboardText const& read);

/// Lets workers read the clipboard, which only the window's thread may
/// touch: a worker asks and waits; the frame answers what waits each frame.
class ClipboardDesk {
public:
    using Reader = std::function<ClipboardText()>;

    /// On a worker: asks the window's thread and waits until `deadline`; a
    /// question left unserved by then fails.
    ClipboardText ask(std::chrono::steady_clock::time_point deadline);
    /// On the window's thread: answers every waiting question with `reader`.
    /// True when there was one.
    bool serve(Reader const& reader);
    /// Hears each new question (to wake the frame); any thread.
    void on_question(std::function<void()> wake);

private:
    struct Question {
        bool answered = false;
        ClipboardText answer;
    };
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<Question>> m_waiting;
    std::function<void()> m_wake;
};

} // namespace wendle_app::app
