// Drives wendle's real window the way a person does, with keys and clicks
// the window system synthesizes (xdotool), through its real start-up in a
// throwaway home folder:
// - quick open's shortcut, part of a note's name and Enter open the note;
// - the title bar's sidebar button hides the sidebar, and it stays hidden
//   after a restart until clicked again;
// - typing shows "Edited", then "Saved" about the autosave delay (3 s) later
//   with no more input.
//   wendle_app_checks keys --vault FIXTURE
// Takes a display of its own (Xvfb) so the pointer and the keyboard's
// focus aren't shared with windows of checks running beside it. Exits 77 (a
// skip for CTest) without a display or xdotool, 1 when a check fails.

#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/statusbar/bar.hpp"
#include "wendle_ui/titlebar.hpp"
#include "window_checks.hpp"

namespace keys_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_KEYS_CHECK_OWN_DISPLAY";

// The stages of one run of the window; each waits for its condition, then
// starts the next hand movement.
enum class Run { First, Second };

enum class Stage { Opening, Opened, Sidebar, Typing, Edited, Saved, Showing, Done };

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, Run run)
        : Staged(std::move(inner), window, std::move(setup))
        , m_run(run)
    {
    }

private:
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

    void step(gui::Context& ctx) override
    {
        fs::path const ideas = m_notes / "Journal" / "Ideas.md";
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            if (m_run == Run::Second) {
                check(!m_app->sidebar().shown, "the sidebar is still hidden after a restart");
                m_hands.run({ focus(), at(sidebar_button(ctx)), "click 1" });
                next(Stage::Showing);
                return;
            }
            check(m_app->sidebar().shown, "the sidebar shows at first");
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette", "type --delay 60 Idea",
                "await listed Idea", "key Return" });
            next(Stage::Opened);
            return;
        case Stage::Opened: {
            auto const paths = m_app->tab_paths();
            bool const open = std::ranges::find(paths, ideas) != paths.end();
            if (waiting_for(open))
                return;
            check(open, "quick open's shortcut, a part of the name and Enter open the note");
            m_hands.run({ at(sidebar_button(ctx)), "click 1" });
            next(Stage::Sidebar);
            return;
        }
        case Stage::Sidebar:
            if (waiting_for(!m_app->sidebar().shown))
                return;
            check(!m_app->sidebar().shown, "the sidebar button hides the sidebar");
            check(save_state() == "Saved", "an untouched note reads \"Saved\"");
            m_hands.run({ at({ 900.0f, 420.0f }), "click 1", "sleep 0.3", "key ctrl+End", "type --delay 40 kept",
                "sleep 0.2" });
            next(Stage::Typing);
            return;
        case Stage::Typing:
            m_typed = Clock::now();
            check(save_state() == "Edited", "typing shows \"Edited\"");
            next(Stage::Edited);
            return;
        case Stage::Edited:
            if (waiting_for(save_state() == "Saved"))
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
            if (waiting_for(m_app->sidebar().shown))
                return;
            check(m_app->sidebar().shown, "clicked again, the sidebar shows");
            next(Stage::Done);
            return;
        }
    }

    Run m_run;
    Clock::time_point m_typed = Clock::now();
};

int run_check(Arguments const& args)
{
    // A settings file of its own: not a new user, whom the tour would greet.
    Home const home(args.get("--vault"), "mode\tdark\n");

    // Each run in a process of its own, as a restart is.
    Stepped::Setup const setup { .notes = home.notes };
    for (Run run : { Run::First, Run::Second }) {
        std::optional<int> const code
            = in_own_process([&] { return run_checks(driven_by<Driver>(setup, run), TOP_LEFT); });
        if (!code)
            return 1;
        if (*code == SKIP)
            return SKIP;
        if (*code != 0)
            count_failure();
    }
    return outcome();
}

} // namespace keys_checks

int wendle_check::keys_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks keys --vault FIXTURE", .own_display = keys_checks::OWN_DISPLAY },
        keys_checks::run_check);
}
