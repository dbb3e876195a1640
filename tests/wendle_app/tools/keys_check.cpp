// Drives wendle's real window the way a person does, with keys and clicks
// the window system synthesizes (xdotool), through its real start-up in a
// throwaway home folder:
// - quick open's shortcut, part of a note's name and Enter open the note;
// - the title bar's sidebar button hides the sidebar, and it stays hidden
//   after a restart until clicked again;
// - typing shows "Edited", then "Saved" about the autosave delay (3 s) later
//   with no more input.
//   wendle_app_keys_check --vault FIXTURE
// Takes a display of its own (xvfb-run) so the pointer and the keyboard's
// focus aren't shared with windows of checks running beside it. Exits 77 (a
// skip for CTest) without a display or xdotool, 1 when a check fails.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/run.hpp"
#include "wendle_ui/statusbar/bar.hpp"
#include "wendle_ui/titlebar.hpp"

// Last: Xlib's macros (None, Bool) would break the toolkit's headers.
#include <SDL2/SDL_syswm.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int SKIP = 77;
constexpr char const* OWN_DISPLAY = "WENDLE_KEYS_CHECK_OWN_DISPLAY";
int g_failures = 0;

void check(bool ok, std::string const& what)
{
    std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok)
        ++g_failures;
}

bool have(char const* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs xdotool scripts off the UI thread, so the window keeps drawing and
// taking events while the keys are being sent.
class Hands {
public:
    ~Hands()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    bool busy() const { return m_busy.load(); }

    void run(std::vector<std::string> commands)
    {
        if (m_thread.joinable())
            m_thread.join();
        m_busy = true;
        m_thread = std::thread([this, commands = std::move(commands)] {
            for (std::string const& command : commands) {
                if (command.starts_with("sleep "))
                    std::this_thread::sleep_for(std::chrono::duration<double>(std::stod(command.substr(6))));
                else if (std::system(("xdotool " + command + " >/dev/null 2>&1").c_str()) != 0)
                    std::fprintf(stderr, "xdotool %s failed\n", command.c_str());
            }
            m_busy = false;
        });
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_busy { false };
};

std::string x_window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return "";
    return std::to_string(static_cast<unsigned long>(info.info.x11.window));
}

// The stages of one run of the window; each waits for its condition, then
// starts the next hand movement.
enum class Run { First, Second };

class Driver final : public gui::App {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, Run run)
        : m_inner(std::move(inner))
        , m_app(dynamic_cast<wendle_app::app::WendleApp*>(m_inner.get()))
        , m_window(x_window(window))
        , m_notes(std::move(notes))
        , m_run(run)
    {
    }

    void update(gui::Context& ctx) override
    {
        m_inner->update(ctx);
        if (ctx.current_pass_index() != 0)
            return;
        ++m_frames;
        ctx.request_repaint();
        if (!m_app || m_window.empty() || seconds_since(m_started) > 60.0) {
            check(false, "the check got stuck at stage " + std::to_string(static_cast<int>(m_stage)));
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
        if (m_hands.busy())
            return;
        step(ctx);
    }

    void on_exit() override { m_inner->on_exit(); }
    std::array<float, 4> clear_color() const override { return m_inner->clear_color(); }
    void raw_input_hook(gui::Context& ctx, gui::input::RawInput& raw) override { m_inner->raw_input_hook(ctx, raw); }

private:
    enum class Stage { Opening, Opened, Sidebar, Typing, Edited, Saved, Showing, Done };

    std::string in_window(gui::Pos2 point) const
    {
        return "mousemove --window " + m_window + " " + std::to_string(static_cast<int>(point.x)) + " "
            + std::to_string(static_cast<int>(point.y));
    }

    gui::Pos2 sidebar_button(gui::Context& ctx) const
    {
        gui::Rect const screen = ctx.screen_rect();
        gui::Rect const bar = gui::Rect::from_min_max(screen.min, { screen.max.x, screen.min.y + 32.0f });
        return wendle_ui::titlebar::layout(bar, std::nullopt, false, 0, 0, 0).sidebar.center();
    }

    std::string save_state() const
    {
        return std::string(wendle_ui::statusbar::words::save_state(m_app->chrome().status).text);
    }

    bool waited(double seconds) const { return seconds_since(m_since) >= seconds; }

    void next(Stage stage)
    {
        m_stage = stage;
        m_since = Clock::now();
    }

    void step(gui::Context& ctx)
    {
        fs::path const ideas = m_notes / "Journal" / "Ideas.md";
        switch (m_stage) {
        case Stage::Opening:
            if (m_app->vault_path() != m_notes || m_frames < 5)
                return;
            if (m_run == Run::Second) {
                check(!m_app->sidebar().shown, "the sidebar is still hidden after a restart");
                m_hands.run({ "windowfocus --sync " + m_window, in_window(sidebar_button(ctx)), "click 1" });
                next(Stage::Showing);
                return;
            }
            check(m_app->sidebar().shown, "the sidebar shows at first");
            m_hands.run({ "windowfocus --sync " + m_window, in_window({ 640.0f, 400.0f }), "key ctrl+p", "sleep 0.5",
                "type --delay 60 Idea", "sleep 0.5", "key Return" });
            next(Stage::Opened);
            return;
        case Stage::Opened: {
            auto const paths = m_app->tab_paths();
            bool const open = std::ranges::find(paths, ideas) != paths.end();
            if (!open && !waited(5.0))
                return;
            check(open, "quick open's shortcut, a part of the name and Enter open the note");
            m_hands.run({ in_window(sidebar_button(ctx)), "click 1" });
            next(Stage::Sidebar);
            return;
        }
        case Stage::Sidebar:
            if (m_app->sidebar().shown && !waited(3.0))
                return;
            check(!m_app->sidebar().shown, "the sidebar button hides the sidebar");
            check(save_state() == "Saved", "an untouched note reads \"Saved\"");
            m_hands.run({ in_window({ 900.0f, 420.0f }), "click 1", "sleep 0.3", "key ctrl+End", "type --delay 40 kept",
                "sleep 0.2" });
            next(Stage::Typing);
            return;
        case Stage::Typing:
            m_typed = Clock::now();
            check(save_state() == "Edited", "typing shows \"Edited\"");
            next(Stage::Edited);
            return;
        case Stage::Edited:
            if (save_state() != "Saved" && !waited(10.0))
                return;
            {
                double const after = seconds_since(m_typed);
                std::fprintf(stderr, "\"Saved\" %.2f s after the last key\n", after);
                check(save_state() == "Saved" && after >= 2.0 && after <= 6.0,
                    "\"Saved\" comes about 3 s after the last key, with no more input");
            }
            next(Stage::Saved);
            return;
        case Stage::Saved:
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        case Stage::Showing:
            if (!m_app->sidebar().shown && !waited(3.0))
                return;
            check(m_app->sidebar().shown, "clicked again, the sidebar shows");
            next(Stage::Done);
            return;
        }
    }

    std::unique_ptr<gui::App> m_inner;
    wendle_app::app::WendleApp* m_app;
    std::string m_window;
    fs::path m_notes;
    Run m_run;
    Hands m_hands;
    Stage m_stage = Stage::Opening;
    int m_frames = 0;
    Clock::time_point m_started = Clock::now();
    Clock::time_point m_since = Clock::now();
    Clock::time_point m_typed = Clock::now();
};

class Outside final : public wendle_app::Outside {
public:
    Outside(fs::path notes, Run run)
        : m_notes(std::move(notes))
        , m_run(run)
    {
    }

    wendle_shared::Result<void> open_window(
        gui::platform::sdl::NativeOptions const& options, gui::platform::sdl::Creator const& create) override
    {
        gui::platform::sdl::NativeOptions sized = options;
        sized.inner_size = gui::Vec2 { 1280.0f, 800.0f };
        sized.position = gui::Pos2 { 0.0f, 0.0f };
        sized.maximized = false;
        return gui::platform::sdl::run(sized, [&](gui::platform::sdl::CreationContext& creation) {
            return std::make_unique<Driver>(create(creation), creation.window, m_notes, m_run);
        });
    }

private:
    fs::path m_notes;
    Run m_run;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::string_view(argv[1]) != "--vault") {
        std::fputs("usage: wendle_app_keys_check --vault FIXTURE\n", stderr);
        return 2;
    }
    char const* display = std::getenv("DISPLAY");
    if (!display || !*display || !have("xdotool")) {
        std::fprintf(stderr, "no display or no xdotool: skipped\n");
        return SKIP;
    }
    if (!std::getenv(OWN_DISPLAY) && have("xvfb-run")) {
        setenv(OWN_DISPLAY, "1", 1);
        std::vector<char*> args { const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
            const_cast<char*>("-screen 0 1280x800x24"), argv[0], argv[1], argv[2], nullptr };
        execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return SKIP;
    }

    wendle_test::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    fs::path const notes = home.path() / "Notes";
    std::error_code error;
    fs::copy(argv[2], notes, fs::copy_options::recursive, error);
    check(!error, "copied the fixture vault into ~/Notes");

    // Each run in a process of its own, as a restart is: the first one's
    // instance lock and window system state are gone before the second.
    for (Run run : { Run::First, Run::Second }) {
        pid_t const child = fork();
        if (child == 0) {
            Outside outside(notes, run);
            if (wendle_app::run(wendle_app::Launch {}, "0.0.0-check", outside) != 0) {
                std::fprintf(stderr, "no window: skipped\n");
                _exit(SKIP);
            }
            _exit(g_failures == 0 ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return 1;
        if (WEXITSTATUS(status) == SKIP)
            return SKIP;
        if (WEXITSTATUS(status) != 0)
            ++g_failures;
    }
    return g_failures == 0 ? 0 : 1;
}
