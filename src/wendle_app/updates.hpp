#pragma once

// The application's side of self-updating: what the updater is doing or
// found, the source it looks at, the worker threads that look, download and
// stage a newer build and confirm an installed one, and what the UI thread
// takes from them each frame without waiting.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "wendle_shared/channel.hpp"
#include "wendle_shared/result.hpp"
#include "wendle_ui/settings_page.hpp"
#include "wendle_update/install.hpp"
#include "wendle_update/manifest.hpp"
#include "wendle_update/source.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

namespace wendle_ui::notices {
class Notifier;
} // namespace wendle_ui::notices

namespace wendle_ui::settings {
struct Settings;
} // namespace wendle_ui::settings

namespace wendle_app::updates {

namespace state {
    /// Nothing looked for yet.
    struct Idle {
        friend bool operator==(Idle const&, Idle const&) = default;
    };
    struct Looking {
        friend bool operator==(Looking const&, Looking const&) = default;
    };
    /// No newer build on the channel.
    struct UpToDate {
        friend bool operator==(UpToDate const&, UpToDate const&) = default;
    };
    /// A newer build is being downloaded and unpacked.
    struct Downloading {
        std::string version;
        friend bool operator==(Downloading const&, Downloading const&) = default;
    };
    /// Downloaded, checked and staged: `install` puts the program folder
    /// `staged` in place at the next restart.
    struct Ready {
        wendle_update::manifest::Manifest manifest;
        std::filesystem::path staged;
        wendle_update::install::Install install;
        friend bool operator==(Ready const&, Ready const&) = default;
    };
    /// A newer release is out that this copy can't install itself, and why.
    struct CantInstall {
        wendle_update::manifest::Manifest manifest;
        std::string reason;
        friend bool operator==(CantInstall const&, CantInstall const&) = default;
    };
    /// The look, download or staging failed.
    struct Failed {
        std::string message;
        friend bool operator==(Failed const&, Failed const&) = default;
    };
} // namespace state
using State = std::variant<state::Idle, state::Looking, state::UpToDate, state::Downloading, state::Ready,
    state::CantInstall, state::Failed>;

/// What the channel-list thread hands back: the list, or why there is none
/// (logged on the UI thread, so a worker outliving the logger writes nothing).
using ChannelsRead = std::variant<std::vector<wendle_ui::settings_page::Channel>, std::string>;

/// Whether a look has ended in `state` (anything but looking or downloading).
bool is_final(State const& state);

using Clock = std::chrono::steady_clock;

/// The first automatic look comes this long after the updater is made, the
/// later ones this long after the previous look began.
inline constexpr std::chrono::seconds FIRST_LOOK { 10 };
inline constexpr std::chrono::seconds LOOK_EVERY { 21'600 };

/// Where the updater's work goes: the worker functions, the clock and the
/// swap; tests put fakes here. Each worker thread gets copies of what it
/// calls, so nothing here needs to outlive a thread.
struct Seams {
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
    std::function<wendle_shared::Result<std::optional<wendle_update::manifest::Manifest>>(
        wendle_update::Source const&, std::string const& channel, std::string const& running)>
        check = [](wendle_update::Source const& source, std::string const& channel, std::string const& running) {
            return source.check(channel, running);
        };
    std::function<wendle_shared::Result<std::vector<wendle_update::Offered>>(wendle_update::Source const&)> channels
        = [](wendle_update::Source const& source) { return source.channels(); };
    std::function<wendle_shared::Result<wendle_update::install::Install>()> here
        = [] { return wendle_update::install::Install::here(); };
    /// Downloads and stages; gives the look's final state.
    std::function<State(wendle_update::manifest::Manifest const&, wendle_update::install::Install const&)> fetch;
    /// Confirms an installed update after the first frame.
    std::function<void(std::filesystem::path const&, std::string const&)> confirm
        = [](std::filesystem::path const& config_dir, std::string const& version) {
              wendle_update::install::started_well(config_dir, version);
          };
    /// Starts a named worker thread running `work`; fails with the system's
    /// words when no thread can be made.
    std::function<wendle_shared::Result<void>(char const* name, std::function<void()> work)> spawn;
    std::function<wendle_shared::Result<std::filesystem::path>(wendle_update::install::Install const&,
        std::filesystem::path const& staged, std::string_view from, std::string_view to,
        std::filesystem::path const& config_dir)>
        swap = [](wendle_update::install::Install const& install, std::filesystem::path const& staged,
                   std::string_view from, std::string_view to,
                   std::filesystem::path const& config_dir) { return install.swap(staged, from, to, config_dir); };
    std::function<wendle_shared::Result<void>(std::filesystem::path const&, std::uint32_t)> start
        = [](std::filesystem::path const& program, std::uint32_t pid) {
              return wendle_update::install::start_after(program, pid);
          };
    std::function<bool()> packaged = [] { return wendle_update::install::packaged(); };

    Seams();
};

/// This build's version.
std::string_view running_version();

/// Downloads `manifest`'s build for this computer into the staging folder of
/// `install` and unpacks it there; the look's final state.
State fetch(wendle_update::manifest::Manifest const& manifest, wendle_update::install::Install const& install);

/// The host part of a feed address: after the first "://" (the whole text
/// without one), up to the next "/".
std::string host_of(std::string_view address);

class Updates {
public:
    explicit Updates(std::optional<wendle_update::Source> source = wendle_update::Source::built_in(), Seams seams = {},
        std::string running = std::string(running_version()));

    State const& state() const { return m_state; }
    void set_state(State state) { m_state = std::move(state); }
    std::optional<wendle_update::Source> const& source() const { return m_source; }
    void set_source(std::optional<wendle_update::Source> source) { m_source = std::move(source); }
    std::vector<wendle_ui::settings_page::Channel> const& channels() const { return m_channels; }
    std::optional<Clock::time_point> last_look() const { return m_last_look; }
    bool looking() const { return m_looking.has_value(); }
    bool reading() const { return m_reading.has_value(); }
    std::string const& running() const { return m_running; }

    /// Once a frame: takes what the workers sent, tells what a finished look
    /// found, and starts an automatic look when one is due (or asks for a
    /// frame at the moment it will be). Never blocks.
    void poll(gui::context::Context& ctx, wendle_ui::settings::Settings const& settings, bool preview,
        wendle_ui::notices::Notifier const& notifier);

    /// Looks for a newer build on `channel`. Dropped without a source (a
    /// build made without release keys) or while a look runs.
    void look(gui::context::Context& ctx, std::string const& channel, bool asked);

    /// Posts at most one notice for the state a look ended in.
    void tell(wendle_ui::notices::Notifier const& notifier);

    /// The update section of the General page.
    wendle_ui::settings_page::UpdateView view(wendle_ui::settings::Settings const& settings) const;

    /// After the first drawn frame: confirms an installed update on a worker.
    /// Nothing without a configuration folder, and at most once a run.
    void started_well(std::optional<std::filesystem::path> const& config_dir);

    /// Sample data for the preview screens: three channels and a ready
    /// build, whose notice is posted.
    void preview(wendle_ui::notices::Notifier const& notifier);

    Seams seams;

private:
    std::optional<wendle_shared::channel::Receiver<State>> m_looking;
    std::optional<wendle_shared::channel::Receiver<ChannelsRead>> m_reading;
    std::vector<wendle_ui::settings_page::Channel> m_channels;
    std::optional<wendle_update::Source> m_source;
    std::optional<std::string> m_told;
    State m_state = state::Idle {};
    Clock::time_point m_started;
    std::optional<Clock::time_point> m_last_look;
    std::string m_running;
    bool m_asked = false;
    bool m_preview = false;
    bool m_channels_asked = false;
    bool m_confirmed = false;
};

/// The channel looked at: the setting when it is 1 to 32 of a-z, 0-9 and
/// "-", else the source's own, else "stable".
std::string channel(std::string_view setting, std::optional<wendle_update::Source> const& source);

} // namespace wendle_app::updates
