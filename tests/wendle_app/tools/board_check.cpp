// Opens a board from the sidebar in wendle's real window as a user does,
// with a click the window system synthesizes (xdotool): the board's tab
// shows its dot grid, groups and connections fitted into the tab, drawn by
// the board's own view. Screenshots at the fit, at zoom 1 and at zoom 0.3:
//   wendle_app_checks board OUT-PREFIX --theme dark|light --vault FIXTURE
// Leaves OUT-PREFIX_fit.png, OUT-PREFIX_zoom1.png and OUT-PREFIX_zoom03.png.
// Takes a display of its own (xvfb-run). Exits 77 (a skip for CTest) without
// a display or xdotool, 1 when a check fails.

#include <string>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_BOARD_CHECK_OWN_DISPLAY";

enum class Stage { Opening, Clicked, Fitted, Zoomed, Far, Done };

class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    fs::path plan() const { return m_notes / "Plan.canvas"; }

    wendle_editor::board::BoardView* shown_board() const
    {
        for (wendle_app::app::BoardTab& tab : m_app->tabs_mut().boards) {
            if (tab.path == plan() && tab.view && m_app->shown_path() == plan())
                return tab.view.get();
        }
        return nullptr;
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(plan()));
            if (!opened() || !row) {
                if (waited(10.0)) {
                    check(false, "the sidebar lists Plan.canvas");
                    next(Stage::Done);
                }
                return;
            }
            m_hands.run({ focus(), at(row->center()), "sleep 0.2", "click 1", "sleep 0.3" });
            next(Stage::Clicked);
            return;
        }
        case Stage::Clicked: {
            wendle_editor::board::BoardView* view = shown_board();
            // The board's widget has drawn once it lies in the tab's body.
            std::optional<gui::Rect> const drawn = view ? drawn_at(ctx, view->id()) : std::nullopt;
            if (!drawn || m_frames < 10) {
                if (waited(5.0)) {
                    check(false, "a click on Plan.canvas in the sidebar opens the board in a tab");
                    next(Stage::Done);
                }
                return;
            }
            check(true, "a click on Plan.canvas in the sidebar opens the board in a tab");
            check(view->fitted && view->camera.zoom < 1.0f && view->camera.zoom >= 0.1f,
                "the board is fitted into the tab on its first frame");
            check(drawn->width() > 600.0f && drawn->height() > 400.0f, "the board fills the tab's body");
            // 1240 x 740 of cards and groups: their middle.
            check(std::abs(view->camera.centre.x - 620.0f) < 1.0f && std::abs(view->camera.centre.y - 370.0f) < 1.0f,
                "centred on its cards");
            screenshot(ctx, "fit");
            next(Stage::Fitted);
            return;
        }
        case Stage::Fitted: {
            wendle_editor::board::BoardView* view = shown_board();
            if (!view)
                return next(Stage::Done);
            // Over the connections between the first two groups.
            view->camera = wendle_editor::board::Camera { { 760, 220 }, 1.0f };
            ctx.request_repaint();
            next(Stage::Zoomed);
            return;
        }
        case Stage::Zoomed: {
            if (!waited(0.3))
                return;
            screenshot(ctx, "zoom1");
            wendle_editor::board::BoardView* view = shown_board();
            if (!view)
                return next(Stage::Done);
            view->camera = wendle_editor::board::Camera { { 620, 370 }, 0.3f };
            next(Stage::Far);
            return;
        }
        case Stage::Far:
            if (!waited(0.3))
                return;
            screenshot(ctx, "zoom03");
            check(m_app->tabs().boards.size() == 1, "one board tab");
            next(Stage::Done);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }
};

int run_check(Arguments const& args)
{
    Home const home(fs::path(args.get("--vault")), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    // Rows and the board are found by their accessibility nodes.
    return run_checks(
        driven_by<Driver>(Stepped::Setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true }),
        TOP_LEFT);
}

} // namespace

int wendle_check::board_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks board OUT-PREFIX --theme dark|light --vault FIXTURE",
            .own_display = OWN_DISPLAY },
        run_check);
}
