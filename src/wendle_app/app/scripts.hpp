#pragma once

// The handles of the running plugins' scripts, by plugin id. Dropping one
// stops its script; the application never waits for a script thread but as
// it quits, and then only for a while.

#include "gui/context.hpp"
#include "gui/repaint_signal.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_script/script.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_app::watch {
class Watch;
} // namespace wendle_app::watch

namespace wendle_app::app {

/// How long quitting waits for the script threads it stopped to end; one
/// still running then is left to the process's exit.
inline constexpr std::chrono::seconds SCRIPTS_ENDING { 2 };

/// The most messages of one script a frame handles. A frame takes only
/// what was waiting when it began, and at most this many: the rest wait, in
/// order, for the next frame, which is asked for, so a script that talks
/// faster than the window handles it never holds the window.
inline constexpr std::size_t MESSAGES_A_FRAME = 1024;

/// How often the plugins' folders are looked at for changed files, and how
/// long a file must have been left alone before a change to it counts, in
/// nanoseconds like the files' times.
inline constexpr double RELOAD_EVERY = 1.0;
inline constexpr std::int64_t SETTLED_NS = 1'000'000'000;
/// A file time further ahead of the clock than this is taken as settled: a
/// file stamped in the future must not hold its plugin's reloads off.
inline constexpr std::int64_t AHEAD_NS = 5'000'000'000;

struct Scripts {
    std::map<std::string, wendle_script::Script, std::less<>> running;
    /// Starts a script; `Script::start` when empty (tests put their own).
    std::function<wendle_script::Script(wendle_script::Setup, std::function<void()>)> starter;
    /// The newest file time last seen in each plugin's folder, by plugin
    /// id; kept after a plugin stops, so a restart compares with it.
    std::map<std::string, std::optional<std::int64_t>, std::less<>> watched;
    /// The frame time the folders were last looked at.
    std::optional<double> looked;
    /// Wakes the window when something changes in the plugins folder, so a
    /// plugin taken away from a terminal is seen at once; made while some
    /// plugin runs or is linked.
    std::unique_ptr<watch::Watch> folders;
    /// The system clock in nanoseconds since 1970, which the files' times
    /// are compared with; the real one when empty.
    std::function<std::int64_t()> file_now;
};

/// The wake a script thread calls after it told the application something:
/// a frame, asked for only while none is pending, so a script that logs in
/// a loop can't flood the window's event queue. It holds the signal weakly:
/// a thread still running as the window goes asks nothing of it.
std::function<void()> script_wake(std::shared_ptr<gui::RepaintSignal> const& repaint);

/// Whether a plugin folder's newest file time `newest` was set long enough
/// before `now` (both in nanoseconds) to count as a finished change.
bool settled(std::optional<std::int64_t> newest, std::int64_t now);

class WendleApp;

/// The installed plugin, else the previewed one, with that id; none when
/// neither has it.
wendle_plugin::installed::Installed const* script_plugin(Plugins const& plugins, std::string_view plugin);
/// The plugin's gate as its grants stand now; none when it may not run.
std::optional<wendle_plugin::grants::Gate> script_gate(Plugins const& plugins, std::string_view plugin);
/// Sends `plugin`'s script the events its bus queue holds, in order, each
/// as far as its permissions let it hear it; a count of events its full
/// queue lost goes to its log. The preview screen it shows is asked for
/// right after its "plugin.ready". True when that notice was among them.
bool send_queued(Plugins& plugins, std::string const& plugin);
/// Each running script is sent the events queued for it, then what it
/// said is handled, message by message (app/script_asked.cpp).
void serve_scripts(WendleApp& app, gui::Context& ctx);
/// Handles one message of `plugin`'s script completely: questions
/// answered, log lines written, subscriptions changed, a stop taken.
void script_asked(WendleApp& app, gui::Context& ctx, std::string const& plugin, wendle_script::FromScript message);

namespace answers {
    /// The script function a question stands for, as the answer table
    /// keys it.
    struct Named {
        std::string_view module;
        std::string_view function;
        friend bool operator==(Named const&, Named const&) = default;
    };
    /// The (module, function) that asks `question`: the first of the
    /// functions that ask it.
    Named named(wendle_script::Question const& question);
} // namespace answers

} // namespace wendle_app::app
