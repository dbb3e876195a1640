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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/run.hpp"
#include "wendle_ui/statusbar/bar.hpp"
#include "wendle_ui/titlebar.hpp"
#include "window_checks.hpp"

namespace {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_KEYS_CHECK_OWN_DISPLAY";

// The stages of one run of the window; each waits for its condition, then
// starts the next hand movement.
enum class Run { First, Second };

class Driver final : public Wrapped {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, Run run)
        : Wrapped(std::move(inner))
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::string_view(argv[1]) != "--vault") {
        std::fputs("usage: wendle_app_keys_check --vault FIXTURE\n", stderr);
        return 2;
    }
    if (std::optional<int> const ended = on_own_display(argc, argv, OWN_DISPLAY))
        return *ended;
    // A settings file of its own: not a new user, whom the tour would greet.
    Home const home(argv[2], "mode\tdark\n");
    fs::path const& notes = home.notes;

    // Each run in a process of its own, as a restart is: the first one's
    // instance lock and window system state are gone before the second.
    for (Run run : { Run::First, Run::Second }) {
        pid_t const child = fork();
        if (child == 0) {
            SizedOutside outside(
                [&](std::unique_ptr<gui::App> app, SDL_Window* window) {
                    return std::make_unique<Driver>(std::move(app), window, notes, run);
                },
                gui::Pos2 { 0.0f, 0.0f });
            if (wendle_app::run(wendle_app::Launch {}, "0.0.0-check", outside) != 0) {
                std::fprintf(stderr, "no window: skipped\n");
                _exit(SKIP);
            }
            _exit(outcome());
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return 1;
        if (WEXITSTATUS(status) == SKIP)
            return SKIP;
        if (WEXITSTATUS(status) != 0)
            count_failure();
    }
    return outcome();
}
