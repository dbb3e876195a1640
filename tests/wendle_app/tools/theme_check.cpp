// A theme picked in wendle's real window stays after a restart, tried as a
// new user would, with keys the window system synthesizes (xdotool),
// through the real start-up in a throwaway home set to the light look:
// - the palette's "Change theme" opens the theme picker; typing a dark
//   theme's name and Enter puts it on, and the settings file says so;
// - started again in a process of its own, the window shows that theme.
//   wendle_app_theme_check OUT-PREFIX --vault FIXTURE
// Leaves OUT-PREFIX_picker.png (the picker with its swatches) and
// OUT-PREFIX_restarted.png to look at. Takes a display of its own
// (xvfb-run). Exits 77 (a skip for CTest) without a display or xdotool,
// 1 when a check fails.

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/png.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/run.hpp"
#include "wendle_ui/theme/palettes.hpp"
#include "window_checks.hpp"

namespace {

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

class Driver final : public Wrapped {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, fs::path notes, std::string prefix, Run run)
        : Wrapped(std::move(inner))
        , m_window(x_window(window))
        , m_notes(std::move(notes))
        , m_prefix(std::move(prefix))
        , m_run(run)
        , m_theme(picked_theme())
    {
    }

    void update(gui::Context& ctx) override
    {
        m_inner->update(ctx);
        if (ctx.current_pass_index() != 0)
            return;
        ++m_frames;
        ctx.request_repaint();
        for (gui::Event const& e : ctx.input().events()) {
            auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e);
            if (!shot || !m_shooting)
                continue;
            std::string const name = m_prefix + "_" + *m_shooting + ".png";
            check(gui::png::write(name, *shot->image).has_value(), "saved " + name);
            m_shooting.reset();
        }
        if (!m_app || m_window.empty() || seconds_since(m_started) > 90.0) {
            check(false, "the check got stuck at stage " + std::to_string(static_cast<int>(m_stage)));
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
        if (m_hands.busy() || m_shooting)
            return;
        step(ctx);
    }

private:
    enum class Stage { Opening, Picker, Picking, Picked, Done };

    void next(Stage stage)
    {
        m_stage = stage;
        m_since = Clock::now();
    }
    bool waited(double seconds) const { return seconds_since(m_since) >= seconds; }
    void shoot(gui::Context& ctx, std::string name)
    {
        ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        m_shooting = std::move(name);
    }
    bool picker_open() const
    {
        auto const& palette = m_app->chrome().palette;
        return m_app->modals().palette && palette && palette->picker && palette->picker->kind == "theme";
    }

    void step(gui::Context& ctx)
    {
        switch (m_stage) {
        case Stage::Opening:
            if (m_app->vault_path() != m_notes || m_frames < 5)
                return;
            if (m_run == Run::Restarted) {
                // Long enough for the start's look to be the settled one.
                if (!waited(1.0))
                    return;
                check(m_app->theming().theme_name == m_theme.id,
                    "after the restart the picked theme shows (" + m_app->theming().theme_name + ")");
                check(m_app->theme().is_dark, "and the window is dark");
                shoot(ctx, "restarted");
                next(Stage::Done);
                return;
            }
            check(!m_app->theme().is_dark, "it starts light");
            m_hands.run({ "windowfocus --sync " + m_window, "mousemove --window " + m_window + " 640 400", "key ctrl+p",
                "sleep 0.5", "type --delay 60 '>Change theme'", "sleep 0.5", "key Return", "sleep 0.8" });
            next(Stage::Picker);
            return;
        case Stage::Picker:
            check(picker_open(), "\"Change theme\" opens the theme picker");
            shoot(ctx, "picker");
            next(Stage::Picking);
            return;
        case Stage::Picking:
            m_hands.run({ "type --delay 60 '" + m_theme.name + "'", "sleep 0.5", "key Return", "sleep 0.8" });
            next(Stage::Picked);
            return;
        case Stage::Picked: {
            bool const on = !m_app->modals().palette && m_app->theming().theme_name == m_theme.id;
            if (!on && !waited(5.0))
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

    std::string m_window;
    fs::path m_notes;
    std::string m_prefix;
    Run m_run;
    wendle_ui::theme::ThemeEntry m_theme;
    Hands m_hands;
    Stage m_stage = Stage::Opening;
    std::optional<std::string> m_shooting;
    int m_frames = 0;
    Clock::time_point m_started = Clock::now();
    Clock::time_point m_since = Clock::now();
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::string_view(argv[2]) != "--vault") {
        std::fputs("usage: wendle_app_theme_check OUT-PREFIX --vault FIXTURE\n", stderr);
        return 2;
    }
    if (std::optional<int> const ended = on_own_display(argc, argv, OWN_DISPLAY))
        return *ended;
    if (picked_theme().id.empty()) {
        check(false, "there is a dark theme besides the base one");
        return outcome();
    }
    // Not a new user's very first start: the tour would cover the palette.
    Home const home(argv[3], "mode\tlight\nwelcome_seen\ttrue\n");
    fs::path const& notes = home.notes;

    // Each run in a process of its own, as a restart is.
    for (Run run : { Run::Pick, Run::Restarted }) {
        pid_t const child = fork();
        if (child == 0) {
            SizedOutside outside(
                [&](std::unique_ptr<gui::App> app, SDL_Window* window) {
                    return std::make_unique<Driver>(std::move(app), window, notes, argv[1], run);
                },
                gui::Pos2 { 0.0f, 0.0f });
            if (wendle_app::run(wendle_app::Launch {}, "0.0.0-check", outside) != 0) {
                std::fprintf(stderr, "no window: skipped\n");
                _exit(SKIP);
            }
            _exit(outcome());
        }
        int status = 0;
        bool const ended = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
        int const code = ended ? WEXITSTATUS(status) : 1;
        if (code != 0)
            return code == SKIP ? SKIP : 1;
    }
    return outcome();
}
