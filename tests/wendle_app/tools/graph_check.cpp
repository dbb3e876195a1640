// The graph tab in wendle's real window, tried as a new user would with the
// pointer and keys the window system synthesizes (xdotool), on a generated
// vault of many notes with random links:
// - the palette's "Open: Graph" opens the tab; the layout settles and stops;
// - hovering the busiest dot fades the others; a dot dragged follows the
//   pointer; the wheel zooms; a click on the hub opens its note in a tab;
// - back in the graph, "Around a note" and "2 links" show the hub's
//   neighbourhood, and a click on one of them opens that note;
// - started again in a process of its own, the graph tab is back around a
//   note, two links deep.
//   wendle_app_checks graph OUT-PREFIX --theme dark|light --vault VAULT
// Leaves OUT-PREFIX_whole.png, _hover.png, _zoomed.png, _around.png and
// _restarted.png. Takes a display of its own (Xvfb). Exits 77 (a skip
// for CTest) without a display or xdotool, 1 when a check fails.

#include <cmath>
#include <string>

#include "gui/context.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/graph.hpp"
#include "window_checks.hpp"

namespace graph_checks {

using namespace wendle_check;
using wendle_ui::graph::GraphView;

namespace fs = std::filesystem;
// Drives the graph tab through a chain of stages, one stage handled per call of step, and checks
// the view's own state after the input each stage sends. Helpers find the graph's tab afresh at
// each use and turn dots into window points, so the pointer aims at where a dot is when the input
// is queued. What one stage picks, such as the hub and the dragged dot, is kept in members for the
// stages after it. run_check launches the driver twice over one home, and the second launch looks
// for the state the first one left, so the order of the two matters.
constexpr char const* OWN_DISPLAY = "WENDLE_GRAPH_CHECK_OWN_DISPLAY";

enum class Run { Use, Restarted };

// Use walks from Opening to OpeningNear in the order listed, then Done. Restarted goes Opening,
// Restored, Done. Hovering, Holding and AroundSettled can jump to Done when they find no dot to
// aim at.
enum class Stage {
    Opening,
    Palette,
    Settling,
    Hovering,
    Hovered,
    Holding,
    Held,
    Zooming,
    Zoomed,
    Resting,
    OpeningHub,
    Back,
    Around,
    Deeper,
    AroundSettled,
    OpeningNear,
    Restored,
    Done
};

class Driver final : public Staged<Stage> {
public:
    Driver(std::unique_ptr<gui::App> inner, SDL_Window* window, Setup setup, Run run)
        : Staged(std::move(inner), window, std::move(setup))
        , m_run(run)
    {
    }

private:
    wendle_app::app::ViewTab const* graph_tab() const
    {
        for (wendle_app::app::ViewTab const& tab : m_app->tabs().views) {
            if (tab.key == "wendle.graph")
                return &tab;
        }
        return nullptr;
    }
    // Null when there is no graph tab, when the tab has no view yet (a dynamic_cast of null gives
    // null), or when its view is of another type.
    GraphView* graph() const
    {
        wendle_app::app::ViewTab const* tab = graph_tab();
        return tab ? dynamic_cast<GraphView*>(tab->view.get()) : nullptr;
    }
    // Also asks for a non-empty placed(), since body() takes its first element.
    bool graph_shown() const
    {
        wendle_app::app::ViewTab const* tab = graph_tab();
        return tab && m_app->tabs().groups.focused().active == tab->id && graph() && !m_app->placed().empty();
    }
    gui::Rect body() const { return m_app->placed().front().body; }
    // Needs a graph view and a placed body. The point is worked out anew at each call, so it holds
    // only for the current zoom, camera and layout.
    gui::Pos2 place(std::size_t dot) const { return graph()->place(body(), dot); }
    // The comparison is exact: a heat merely close to zero still counts as moving. False without a
    // graph.
    bool settled() const { return graph() && graph()->heat == 0.0f && !graph()->fit_pending; }

    // The shown dot with the most links, lying in the body.
    std::optional<std::size_t> busiest() const
    {
        // The strict comparison keeps the earliest dot on a tie: degrees 3, 7, 7 give index 1. The
        // margin of 20 points keeps the hub off the body's edge.
        GraphView const& view = *graph();
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < view.dots.size(); ++i) {
            if (view.shown[i] && body().shrink(20).contains(place(i))
                && (!best || view.dots[i].degree > view.dots[*best].degree))
                best = i;
        }
        return best;
    }
    // A shown dot with a link but not `besides`, at least 40 points from it, in the body.
    std::optional<std::size_t> other_than(std::size_t besides) const
    {
        // Takes the first match by index, not the nearest. The hit test at the dot's own place
        // must give back that dot, or a press there would land on another dot drawn over it.
        GraphView const& view = *graph();
        for (std::size_t i = 0; i < view.dots.size(); ++i) {
            if (i != besides && view.shown[i] && view.dots[i].degree > 0 && body().shrink(60).contains(place(i))
                && (place(i) - place(besides)).length() > 40.0f && view.hit(body(), place(i)) == i)
                return i;
        }
        return std::nullopt;
    }
    void click(gui::Pos2 p) { m_hands.run({ focus(), at(p), "sleep 0.3", "click 1", "sleep 0.5" }); }
    void open_graph()
    {
        // Return waits until the entry is listed; pressed earlier, it could act before the typed
        // text has narrowed the palette.
        m_hands.run({ focus(), at({ 640.0f, 400.0f }), "key ctrl+p", "await palette", "type --delay 60 '>Graph'",
            "await listed >Graph", "key Return", "sleep 0.8" });
    }

    void step(gui::Context& ctx) override
    {
        // A return without next() leaves the stage as it is, so the next call tries it again.
        // Conditions waited for are checked once more afterwards, so a wait that ends without them
        // shows up as a failed check.
        switch (m_stage) {
        case Stage::Opening:
            if (!opened())
                return;
            if (m_run == Run::Restarted) {
                // Looked at before open_graph(), which would make a missing tab itself and so hide
                // a failed restore.
                wendle_app::app::ViewTab const* tab = graph_tab();
                check(tab && tab->view, "after the restart the graph tab is back");
                // The depth of 2 is what the Deeper stage left in the first launch.
                check(tab && tab->view && tab->view->state() == "around:2",
                    "around a note, two links deep (" + (tab && tab->view ? tab->view->state() : "") + ")");
                open_graph();
                next(Stage::Restored);
                return;
            }
            check(m_app->tabs().views.empty(), "no graph tab yet");
            open_graph();
            next(Stage::Palette);
            return;
        case Stage::Palette:
            if (waiting_for(graph_shown()))
                return;
            check(graph_shown(), "\"Open: Graph\" from the palette opens the graph tab");
            next(Stage::Settling);
            return;
        case Stage::Settling:
            // An empty graph could also have no heat and no fit pending, so dots are asked for
            // too.
            if (waiting_for(settled() && !graph()->dots.empty()))
                return;
            check(settled(), "the layout settles and stops asking for frames");
            // A lower bound on the vault: one giving fewer than 1000 dots fails here.
            check(graph()->dots.size() >= 1000, "every note is a dot (" + std::to_string(graph()->dots.size()) + ")");
            check(graph()->caption().ends_with(" links") && graph()->caption().find("notes, ") != std::string::npos,
                "the caption counts them: " + graph()->caption());
            screenshot(ctx, "whole");
            next(Stage::Hovering);
            return;
        case Stage::Hovering: {
            std::optional<std::size_t> const hub = busiest();
            check(hub.has_value(), "a hub lies in the tab");
            if (!hub) {
                next(Stage::Done);
                return;
            }
            m_hub = *hub;
            // The index serves while the stages stay in this view; the path is what shown_path()
            // is compared with once the note opens.
            m_hub_path = graph()->dots[m_hub].path;
            m_hands.run({ focus(), at(place(m_hub)), "sleep 0.6" });
            next(Stage::Hovered);
            return;
        }
        case Stage::Hovered:
            check(graph()->hit(body(), place(m_hub)) == m_hub, "the pointer is over the hub");
            screenshot(ctx, "hover");
            next(Stage::Holding);
            return;
        case Stage::Holding: {
            std::optional<std::size_t> const dot = other_than(m_hub);
            check(dot.has_value(), "a dot to drag");
            if (!dot) {
                next(Stage::Done);
                return;
            }
            m_dragged = *dot;
            // Kept in layout coordinates, before the press, while m_moved is in window points.
            m_from = graph()->dots[m_dragged].pos;
            gui::Pos2 const p = place(m_dragged);
            m_moved = { 80.0f, 40.0f };
            // The pointer goes by (20, 10) and (40, 20) to (80, 40), so the view sees motion
            // rather than one jump. The button stays down for Held to look at the drag in
            // progress.
            m_hands.run({ focus(), at(p), "sleep 0.3", "mousedown 1", "sleep 0.1", at(p + m_moved * 0.25f), "sleep 0.1",
                at(p + m_moved * 0.5f), "sleep 0.1", at(p + m_moved), "sleep 0.5" });
            next(Stage::Held);
            return;
        }
        case Stage::Held: {
            GraphView const& view = *graph();
            gui::Vec2 const went = view.dots[m_dragged].pos - m_from;
            check(view.dragged == m_dragged, "the dot is held");
            // Window points become layout units through the zoom: at zoom 0.5 the move of (80, 40)
            // should shift the dot by (160, 80), give or take 2 units.
            check((went - m_moved / view.zoom).length() < 2.0f,
                "it went with the pointer (" + std::to_string(went.x) + ", " + std::to_string(went.y) + ")");
            check(view.heat > 0.0f, "and the others follow it");
            // Without the release the button would still be down for the wheel and the clicks that
            // follow.
            m_hands.run({ "mouseup 1", "sleep 0.3" });
            next(Stage::Zooming);
            return;
        }
        case Stage::Zooming:
            m_zoom = graph()->zoom;
            // Button 4 is the wheel turned up in X11, so this is three notches over the hub.
            m_hands.run({ focus(), at(place(m_hub)), "sleep 0.2", "click 4", "sleep 0.1", "click 4", "sleep 0.1",
                "click 4", "sleep 0.5" });
            next(Stage::Zoomed);
            return;
        case Stage::Zoomed:
            // From a zoom of 0.5, the new one has to pass 0.55.
            check(graph()->zoom > m_zoom * 1.1f,
                "the wheel zooms in (" + std::to_string(m_zoom) + " to " + std::to_string(graph()->zoom) + ")");
            check(!graph()->fit_pending, "and the camera stays where the user put it");
            next(Stage::Resting);
            return;
        case Stage::Resting:
            // The drag warmed the layout; a hub still moving could slip away from the point the
            // click is aimed at.
            if (waiting_for(graph()->heat == 0.0f))
                return;
            screenshot(ctx, "zoomed");
            click(place(m_hub));
            next(Stage::OpeningHub);
            return;
        case Stage::OpeningHub:
            if (waiting_for(m_app->shown_path() == m_hub_path))
                return;
            check(m_app->shown_path() == m_hub_path, "a click on the hub opens its note in a tab");
            open_graph();
            next(Stage::Back);
            return;
        case Stage::Back:
            if (waiting_for(graph_shown()))
                return;
            check(graph_shown(), "\"Open: Graph\" brings the graph tab back");
            // A fixed offset of (196, 29) from the body's top left corner, where "Around a note"
            // is expected. It and the one for "2 links", at (378, 29), must follow any change to
            // where those controls are drawn.
            click(body().min + gui::Vec2 { 16.0f + 180.0f, 29.0f });
            next(Stage::Around);
            return;
        case Stage::Around:
            check(graph()->around == 1, "\"Around a note\" starts one link deep");
            click(body().min + gui::Vec2 { 266.0f + 112.0f, 29.0f });
            next(Stage::Deeper);
            return;
        case Stage::Deeper:
            check(graph()->around == 2, "\"2 links\" goes two deep");
            // The hub's note was the last one opened, so the view should have taken it as its
            // centre.
            check(graph()->focus && *graph()->focus == m_hub_path, "around the hub, the latest note");
            next(Stage::AroundSettled);
            return;
        case Stage::AroundSettled: {
            if (waiting_for(settled()))
                return;
            GraphView const& view = *graph();
            std::size_t const count = static_cast<std::size_t>(std::ranges::count(view.shown, true));
            // Of 1200 dots, 35 shown passes; 1 would be the hub alone, and 1200 would mean nothing
            // was filtered out.
            check(count > 1 && count < view.dots.size(),
                "only the hub's neighbourhood shows (" + std::to_string(count) + " notes)");
            screenshot(ctx, "around");
            // The centre is asked of the view rather than taken from m_hub. other_than() considers
            // shown dots only, so its pick belongs to the neighbourhood.
            std::optional<std::uint32_t> const hub = view.focus_dot();
            std::optional<std::size_t> const near = hub ? other_than(*hub) : std::nullopt;
            check(near.has_value(), "a note near the hub to open");
            if (!near) {
                next(Stage::Done);
                return;
            }
            m_near_path = view.dots[*near].path;
            click(place(*near));
            next(Stage::OpeningNear);
            return;
        }
        case Stage::OpeningNear:
            if (waiting_for(m_app->shown_path() == m_near_path))
                return;
            check(m_app->shown_path() == m_near_path, "a click on a dot around the hub opens that note");
            // Closing now leaves the graph tab two links deep, which the second launch checks for.
            next(Stage::Done);
            return;
        case Stage::Restored:
            // Settling matters here for the screenshot; the check below is about the tab alone.
            if (waiting_for(graph_shown() && settled()))
                return;
            check(graph_shown(), "the restored graph tab comes forward");
            screenshot(ctx, "restarted");
            next(Stage::Done);
            return;
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    Run m_run;
    std::size_t m_hub = 0;
    fs::path m_hub_path;
    fs::path m_near_path;
    std::size_t m_dragged = 0;
    gui::Vec2 m_from;
    gui::Vec2 m_moved;
    float m_zoom = 1.0f;
};

int run_check(Arguments const& args)
{
    // Declared outside the loop so that both launches share one home; a fresh one for each would
    // leave the second with nothing to restore.
    Home const home(fs::path(args.get("--vault")), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    Stepped::Setup const setup { .notes = home.notes, .out = args.get("OUT-PREFIX") };
    for (Run run : { Run::Use, Run::Restarted }) {
        // A process that yields no exit code counts as 1. A skip is passed on as it is, any other
        // non-zero code becomes 1, and either ends the loop before the next launch.
        int const code
            = in_own_process([&] { return run_checks(driven_by<Driver>(setup, run), TOP_LEFT); }).value_or(1);
        if (code != 0)
            return code == SKIP ? SKIP : 1;
    }
    return outcome();
}

} // namespace graph_checks

int wendle_check::graph_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks graph OUT-PREFIX --theme dark|light --vault VAULT",
            .own_display = graph_checks::OWN_DISPLAY },
        graph_checks::run_check);
}
