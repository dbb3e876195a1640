// A theme picked in wendle's real window stays after a restart, tried as a
// new user would, with keys the window system synthesizes (xdotool),
// through the real start-up in a throwaway home set to the light look:
// - the palette's "Change theme" opens the theme picker; typing a dark
//   theme's name and Enter puts it on, and the settings file says so;
// - started again in a process of its own, the window shows that theme.
//   wendle_app_checks theme OUT-PREFIX --vault FIXTURE
// Leaves OUT-PREFIX_picker.png (the picker with its swatches) and
// OUT-PREFIX_restarted.png to look at. Takes a display of its own
// (Xvfb). Exits 77 (a skip for CTest) without a display or xdotool,
// 1 when a check fails.

#include <cstdio>
#include <string>

#include <SDL.h>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/theme/palettes.hpp"
#include "window_checks.hpp"

namespace theme_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_THEME_CHECK_OWN_DISPLAY";

enum class Run { Pick, Restarted };

// A dark theme other than the base one, so that nothing but the pick can
// have put it on.
wendle_ui::theme::ThemeEntry picked_theme()
{
    for (wendle_ui::theme::ThemeEntry const& entry : wendle_ui::theme::available(std::nullopt))
        if (entry.dark && entry.id != "dark")
            return entry;
    return {};
}

enum class Stage { Opening, Picker, Picking, Picked, Done };

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, Run run)
        : Staged(std::move(inner), window, std::move(setup))
        , m_run(run)
        , m_theme(picked_theme())
    {
    }

private:
    bool picker_open() const
    {
        auto const& palette = m_app->chrome().palette;
        return m_app->modals().palette && palette && palette->picker && palette->picker->kind == "theme";
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            if (m_run == Run::Restarted) {
                // Until the start's look is the settled one.
                if (waiting_for(m_app->theming().theme_name == m_theme.id && m_app->theme().is_dark))
                    return;
                check(m_app->theming().theme_name == m_theme.id,
                    "after the restart the picked theme shows (" + m_app->theming().theme_name + ")");
                check(m_app->theme().is_dark, "and the window is dark");
                screenshot(ctx, "restarted");
                next(Stage::Done);
                return;
            }
            check(!m_app->theme().is_dark, "it starts light");
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette",
                "type --delay 60 '>Change theme'", "await listed >Change theme", "key Return", "sleep 0.8" });
            next(Stage::Picker);
            return;
        case Stage::Picker:
            check(picker_open(), "\"Change theme\" opens the theme picker");
            screenshot(ctx, "picker");
            next(Stage::Picking);
            return;
        case Stage::Picking:
            m_hands.run({ "type --delay 60 '" + m_theme.name + "'", "sleep 0.5", "key Return", "sleep 0.8" });
            next(Stage::Picked);
            return;
        case Stage::Picked: {
            bool const on = !m_app->modals().palette && m_app->theming().theme_name == m_theme.id;
            if (waiting_for(on))
                return;
            check(on, "the picked theme " + m_theme.name + " is on (" + m_app->theming().theme_name + ")");
            std::string const saved = read_file(fs::path(getenv("HOME")) / ".config" / "wendle" / "settings");
            check(saved.find("dark_theme\t" + m_theme.id + "\n") != std::string::npos, "the settings file names it");
            check(saved.find("mode\tdark\n") != std::string::npos, "and the dark mode it needs");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    Run m_run;
    wendle_ui::theme::ThemeEntry m_theme;
};

int run_check(Arguments const& args)
{
    if (picked_theme().id.empty()) {
        check(false, "there is a dark theme besides the base one");
        return outcome();
    }
    // Not a new user's very first start: the tour would cover the palette.
    Home const home(args.get("--vault"), "mode\tlight\nwelcome_seen\ttrue\n");
    Stepped::Setup const setup {
        .notes = home.notes,
        .out = args.get("OUT-PREFIX"),
    };
    for (Run run : { Run::Pick, Run::Restarted }) {
        int const code
            = in_own_process([&] { return run_checks(driven_by<Driver>(setup, run), TOP_LEFT); }).value_or(1);
        if (code != 0)
            return code == SKIP ? SKIP : 1;
    }
    return outcome();
}

} // namespace theme_checks

int wendle_check::theme_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks theme OUT-PREFIX --vault FIXTURE", .own_display = theme_checks::OWN_DISPLAY },
        theme_checks::run_check);
}
