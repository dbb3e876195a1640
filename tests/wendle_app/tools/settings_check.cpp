// The settings overlay in wendle's real window, tried as a user would with
// keys and a drag the window system synthesizes (xdotool), through the real
// start-up on the fixture vault:
// - Ctrl+comma opens it on the Editor page, with the list of eleven pages;
// - Tab reaches the list's rows, Enter on one opens that page, and Tab goes
//   on to the close button;
// - dragging the bottom-right corner makes the card larger about its
//   centre, and the settings file keeps the size;
// - Escape closes it; after a restart it opens at the size it was left.
//   wendle_app_checks settings OUT_PREFIX --theme dark|light --vault FIXTURE
// Leaves OUT_PREFIX_open.png (as it opens) and OUT_PREFIX_larger.png (after
// the drag) to look at. Takes a display of its own (xvfb-run). Exits 77 (a
// skip for CTest) without a display or xdotool, 1 when a check fails.

#include <string>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "window_checks.hpp"

namespace {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_SETTINGS_CHECK_OWN_DISPLAY";

// The card at its first size, 800 by 580, centred in the 1280 by 800 window;
// its bottom-right grip, and where the drag ends: 920 by 680.
constexpr gui::Pos2 CORNER { 1033.0f, 683.0f };
constexpr gui::Pos2 DRAGGED_TO { 1100.0f, 740.0f };
constexpr gui::Vec2 LARGER { 920.0f, 680.0f };

enum class Run { First, Restarted };

enum class Stage { Opening, Open, Tabbed, Entered, Closing, Dragging, Dragged, Escaping, Done };

gui::Id nav_row(std::size_t index)
{
    return gui::id::child(gui::id::make("settings-nav-row"), index);
}

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, Run run)
        : Staged(std::move(inner), window, std::move(setup))
        , m_run(run)
    {
    }

private:
    wendle_ui::settings_page::SettingsPage const* overlay() const
    {
        auto const& page = m_app->settings_screen().page;
        return m_app->modals().settings && page ? &*page : nullptr;
    }

    std::string open_id() const
    {
        wendle_ui::settings_page::SettingsPage const* shown = overlay();
        return shown && shown->open < shown->pages.size() ? std::string(shown->pages[shown->open]->id()) : "";
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+comma", "sleep 0.8" });
            next(Stage::Open);
            return;
        case Stage::Open: {
            if (waiting_for(overlay() != nullptr))
                return;
            check(overlay() != nullptr, "Ctrl+comma opens the settings");
            if (!overlay()) {
                ctx.send_viewport_cmd(gui::output::command::Close {});
                return;
            }
            if (m_run == Run::Restarted) {
                check(m_app->settings().settings_size == LARGER, "after a restart the card has the size it was left");
                screenshot(ctx, "restarted");
                next(Stage::Escaping);
                return;
            }
            check(overlay()->pages.size() == 11, "eleven pages are listed");
            check(open_id() == "editor", "it opens on the Editor page (" + open_id() + ")");
            screenshot(ctx, "open");
            m_hands.run({ "key Tab", "sleep 0.3", "key Tab", "sleep 0.5" });
            next(Stage::Tabbed);
            return;
        }
        case Stage::Tabbed:
            // The keys may reach the window many frames after xdotool sent them.
            if (waiting_for(gui::has_focus(ctx, nav_row(1))))
                return;
            check(gui::has_focus(ctx, nav_row(1)), "Tab reaches the list's rows, one after the other");
            m_hands.run({ "key Return", "sleep 0.5" });
            next(Stage::Entered);
            return;
        case Stage::Entered:
            if (waiting_for(open_id() == "appearance"))
                return;
            check(open_id() == "appearance", "Enter on the Appearance row opens it (" + open_id() + ")");
            // Past the other rows and the foot's to the close button.
            m_hands.run({ "key Tab", "key Tab", "key Tab", "key Tab", "key Tab", "key Tab", "key Tab", "key Tab",
                "key Tab", "key Tab", "sleep 0.5" });
            next(Stage::Closing);
            return;
        case Stage::Closing:
            if (waiting_for(gui::has_focus(ctx, gui::id::make("settings-close"))))
                return;
            check(gui::has_focus(ctx, gui::id::make("settings-close")), "and on to the close button");
            m_hands.run({ "key Escape", "sleep 0.3", at(CORNER), "sleep 0.2", "mousedown 1", "sleep 0.1",
                at({ CORNER.x + 10.0f, CORNER.y + 10.0f }), "sleep 0.1", at({ 1060.0f, 710.0f }), "sleep 0.1",
                at(DRAGGED_TO), "sleep 0.3", "mouseup 1", "sleep 0.8" });
            next(Stage::Dragging);
            return;
        case Stage::Dragging: {
            bool const larger = m_app->settings().settings_size == LARGER;
            if (waiting_for(larger))
                return;
            check(overlay() != nullptr, "Escape on a focused control only takes the focus away");
            check(larger, "dragging the corner makes the card 920 by 680");
            screenshot(ctx, "larger");
            next(Stage::Dragged);
            return;
        }
        case Stage::Dragged:
            m_hands.run({ "key Escape", "sleep 0.5" });
            next(Stage::Done);
            return;
        case Stage::Escaping:
            m_hands.run({ "key Escape", "sleep 0.5" });
            next(Stage::Done);
            return;
        case Stage::Done:
            if (waiting_for(overlay() == nullptr))
                return;
            check(overlay() == nullptr, "Escape closes the settings");
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    Run m_run;
};

int run_check(Arguments const& args)
{
    // Not a new user's very first start: the tour would cover the overlay.
    Home const home(args.get("--vault"), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    fs::path const settings = home.dir.path() / ".config" / "wendle" / "settings";
    for (Run run : { Run::First, Run::Restarted }) {
        Stepped::Setup const setup {
            .notes = home.notes,
            .out = args.get("OUT_PREFIX"),
        };
        int const code
            = in_own_process([&] { return run_checks(driven_by<Driver>(setup, run), TOP_LEFT); }).value_or(1);
        if (code != 0)
            return code == SKIP ? SKIP : 1;
        if (run == Run::First)
            check(read_file(settings).find("settings_size\t920x680\n") != std::string::npos,
                "the settings file keeps the card's size");
    }
    return outcome();
}

} // namespace

int wendle_check::settings_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks settings OUT_PREFIX --theme dark|light --vault FIXTURE",
            .own_display = OWN_DISPLAY },
        run_check);
}
