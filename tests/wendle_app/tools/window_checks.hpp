// What the real-window checks share: counting checks, the xdotool hands that
// move while the window keeps drawing, a display of their own, a throwaway
// home holding a copy of the fixture vault, and a window of a known size
// whose app is wrapped in the check's driver.

#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/app.hpp"
#include "gui/platform/sdl.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/run.hpp"

struct SDL_Window;

namespace wendle_check {

/// CTest counts this exit code as a skip.
inline constexpr int SKIP = 77;

using Clock = std::chrono::steady_clock;

/// Prints "ok" or "FAILED" with `what`, counting the failures.
void check(bool ok, std::string const& what);
/// How many checks failed in this process (a failed child counts as one).
int failures();
void count_failure();
/// The exit code for what was checked: 0 when nothing failed.
int outcome();

/// Whether `program` is on the PATH.
bool have(char const* program);
double seconds_since(Clock::time_point start);
std::string read_file(std::filesystem::path const& path);

/// The X11 window id of an SDL window, as xdotool takes it; empty elsewhere.
std::string x_window(SDL_Window* window);

/// Runs xdotool scripts off the UI thread, so the window keeps drawing and
/// taking events while the keys are being sent. "sleep S" waits S seconds.
class Hands {
public:
    ~Hands();
    bool busy() const { return m_busy.load(); }
    void run(std::vector<std::string> commands);

private:
    std::thread m_thread;
    std::atomic<bool> m_busy { false };
};

/// Says so and gives true when there is no display to open a window on.
bool no_display();

/// Runs the process again under `xvfb-run`, once (`marker` names the
/// environment variable that says it already did), so the pointer and the
/// keyboard's focus aren't shared with windows of checks running beside it.
/// Gives the exit code to return when the process must end here: SKIP
/// without a display, xdotool or one of the programs `also` names; none in
/// the run that goes on.
std::optional<int> on_own_display(
    int argc, char** argv, char const* marker, std::initializer_list<char const*> also = {});

/// A throwaway home folder set as HOME, holding the fixture vault copied
/// into ~/Notes and, when given, a settings file.
struct Home {
    wendle_test::TempDir dir;
    std::filesystem::path notes;

    explicit Home(std::optional<std::filesystem::path> const& fixture, std::string const& settings = {});
};

/// A check's driver around the application: what the driver doesn't take
/// over goes through to it.
class Wrapped : public gui::App {
public:
    explicit Wrapped(std::unique_ptr<gui::App> inner)
        : m_inner(std::move(inner))
        , m_app(dynamic_cast<wendle_app::app::WendleApp*>(m_inner.get()))
    {
    }

    void on_exit() override { m_inner->on_exit(); }
    std::array<float, 4> clear_color() const override { return m_inner->clear_color(); }
    void raw_input_hook(gui::Context& ctx, gui::input::RawInput& raw) override { m_inner->raw_input_hook(ctx, raw); }

protected:
    std::unique_ptr<gui::App> m_inner;
    /// None when the window holds something else than wendle's application.
    wendle_app::app::WendleApp* m_app;
};

/// Opens the window 1280x800 (at `position` when given), with the
/// application wrapped in what `wrap` makes of it.
class SizedOutside final : public wendle_app::Outside {
public:
    using Wrap = std::function<std::unique_ptr<gui::App>(std::unique_ptr<gui::App> app, SDL_Window* window)>;

    explicit SizedOutside(Wrap wrap, std::optional<gui::Pos2> position = std::nullopt);

    wendle_shared::Result<void> open_window(
        gui::platform::sdl::NativeOptions const& options, gui::platform::sdl::Creator const& create) override;

private:
    Wrap m_wrap;
    std::optional<gui::Pos2> m_position;
};

} // namespace wendle_check
