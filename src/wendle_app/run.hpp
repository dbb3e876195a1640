#pragma once

// Start-up: everything settled, in a fixed order, before the window exists;
// then the window, with the application built inside its creator; then, when
// it closes, the exit status.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "gui/platform/sdl.hpp"
#include "wendle_app/instance.hpp"
#include "wendle_app/launch.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_shared/result.hpp"
#include "wendle_shared/set_once.hpp"
#include "wendle_ui/config.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_update/install.hpp"

namespace wendle_app {

namespace app {
    class WendleApp;
}

/// Something learnt once about the open window, forgotten when the window
/// has closed: a process that opens another (tests do) starts from nothing,
/// as a fresh one would.
template<typename T> class WindowFact {
public:
    bool set(T value) { return slot()->set(std::move(value)); }
    std::optional<T> get() const { return slot()->get(); }
    bool is_set() const { return slot()->is_set(); }
    void forget()
    {
        auto fresh = std::make_shared<wendle_shared::SetOnce<T>>();
        std::lock_guard guard(m_lock);
        m_slot.swap(fresh);
    }

private:
    std::shared_ptr<wendle_shared::SetOnce<T>> slot() const
    {
        std::lock_guard guard(m_lock);
        return m_slot;
    }

    mutable std::mutex m_lock;
    std::shared_ptr<wendle_shared::SetOnce<T>> m_slot = std::make_shared<wendle_shared::SetOnce<T>>();
};

/// True when the window was made see-through (its framebuffer has alpha).
inline WindowFact<bool> SEE_THROUGH;
/// When the application object was built, at the end of the window's creator.
inline WindowFact<wendle_perf::Instant> READY;
/// When the application finished its exit work.
inline WindowFact<wendle_perf::Instant> QUIT;

/// How long the window may take to close after the exit work before it is worth a warning.
inline constexpr std::chrono::milliseconds CLOSE_BUDGET { 250 };
/// How long a build started by an update waits for the one it replaces.
inline constexpr std::chrono::seconds WAIT_FOR_REPLACED { 30 };
inline constexpr gui::math::Vec2 WINDOW_SIZE { 1180.0f, 760.0f };
inline constexpr gui::math::Vec2 WINDOW_MIN_SIZE { 520.0f, 360.0f };

/// How claiming the single instance came out.
enum class Claim {
    /// This process is the one wendle; later launches come to it.
    Primary,
    /// The launch went to the wendle already running: this one ends.
    HandedOver,
    /// Neither could be done: run without hearing of later launches.
    Unavailable,
};

/// What start-up asks of the rest of the system. The defaults do the real
/// work; tests put steps of their own in to see the order.
class Outside {
public:
    virtual ~Outside() = default;
    virtual void install_crash_hook(std::filesystem::path const& config_dir, std::string_view version);
    /// Waits, at most `limit`, until the process `pid` that an update
    /// replaces has let go of the configuration folder.
    virtual void wait_until_free(
        std::filesystem::path const& config_dir, std::uint32_t pid, std::chrono::seconds limit);
    virtual wendle_update::install::Start look_at_update(
        std::filesystem::path const& config_dir, std::string_view version);
    virtual wendle_shared::Result<void> start_after(std::filesystem::path const& executable, std::uint32_t pid);
    virtual Claim claim(std::filesystem::path const& config_dir, Launch const& launch);
    /// Whether there is a display a window could be seen on.
    virtual bool display();
    /// Starts reading the vault's index on a thread of its own.
    virtual void read_ahead(std::filesystem::path const& vault);
    /// Sets logging up, with files in `logs` when given. Dropping the guard
    /// flushes what is still queued.
    virtual std::shared_ptr<void> set_up_logging(std::optional<std::filesystem::path> const& logs);
    /// Readies what drawing the application mark needs of state the whole
    /// process shares (the font its letter is set in: nothing else may look
    /// fonts up meanwhile), and gives the drawing itself, which only reads
    /// that state. Both run on a thread of their own beside the rest of
    /// start-up. The drawing gives none when the mark can't be drawn.
    virtual std::function<std::optional<gui::platform::sdl::NativeOptions::Icon>()> draw_mark();
    /// Starts `work` on a thread of its own; throws std::system_error when
    /// none can start, as std::thread does.
    virtual std::thread start_thread(std::function<void()> work);
    /// Starts hearing later launches, once the application exists.
    virtual void serve(gui::Context& ctx, app::WendleApp& app);
    /// Runs the window until it closes.
    virtual wendle_shared::Result<void> open_window(
        gui::platform::sdl::NativeOptions const& options, gui::platform::sdl::Creator const& create);

private:
    /// Held from a claim that made this process the one wendle until the
    /// application starts serving.
    std::optional<instance::Primary> m_primary;
};

/// Runs the process from its start options to its exit status: 0 when the
/// window closed normally or the launch was handed on; 1 after "Error: " and
/// the failure on standard error when the window could not run, and 1
/// after "wendle: there's no display to open a window on" when there is
/// no display to run it on (then no vault is opened or remembered).
int run(Launch launch, std::string_view version);
int run(Launch launch, std::string_view version, Outside& outside);

/// The vault whose index is read ahead: the given one when it is a vault
/// (canonical, or as given when that fails), else the session's, else the
/// "Notes" folder in the home folder, made when missing. None for a launch
/// that loads plugin folders, or when not even that folder can be made.
std::optional<std::filesystem::path> read_ahead_vault(Launch const& launch);

/// The window's options: title, sizes, the saved place, see-through.
gui::platform::sdl::NativeOptions window_options(std::optional<std::string> const& multi,
    wendle_ui::settings::Settings const& settings, wendle_ui::config::Session const& session);

/// "cpu" for a renderer that draws in software, else "gpu".
std::string_view adapter_kind(std::string_view renderer);

/// Warns when the window took longer than CLOSE_BUDGET to close after `quit`.
void check_close_time(std::optional<wendle_perf::Instant> quit, wendle_perf::Instant closed);

} // namespace wendle_app
