// Opens a board from the sidebar in wendle's real window as a user does,
// with a click the window system synthesizes (xdotool): the board's tab
// shows its dot grid, groups, connections and every kind of card (text and
// coloured cards, a note's section, a picture, a link, files found and
// missing, a kind wendle doesn't draw, and a card a test drawer draws as a
// plugin would), fitted into the tab. Then, with the pointer alone: a card
// dragged, resized by its corner and connected from its dot to another, a
// marquee over a row, two double clicks on empty board; then by the keyboard
// after one click, the card written in, nudged, duplicated, copied, pasted
// and undone, and a connection's label box opened and closed; Ctrl with the
// wheel to zoom and the wheel to pan; the autosave writes JSON Python reads,
// holding the text typed, and the board opened again is the board left.
//   wendle_app_checks board OUT-PREFIX --theme dark|light --vault FIXTURE
// Then "New canvas" in the sidebar, two cards added by double clicks, a note
// dragged from the sidebar onto the first, and the board written and read.
// Leaves OUT-PREFIX_fit.png, _zoom1.png, _kinds1.png, _zoom03.png, _drag.png,
// _connecting.png, _marqueeing.png, _marquee.png, _writing.png, _pasted.png,
// _label.png, _used.png and _drop.png. Takes a display of its own (Xvfb). Exits
// 77 (a skip for CTest) without a display or xdotool, 1 when a check fails.

#include <cmath>
#include <cstdlib>
#include <string>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/painter.hpp"
#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/sidebar/drag.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace board_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
constexpr char const* OWN_DISPLAY = "WENDLE_BOARD_CHECK_OWN_DISPLAY";

// Listed in the order they run. Most stages judge the input the stage before them sent and then
// send the next, so Dragging checks the drag that Far started. The stages with "Held" in their
// names run while the mouse button is still down and release it themselves. Adding, Labelled,
// NewCanvas, CanvasCards and CanvasReopened send their own input and may send it again.
enum class Stage {
    Opening,
    Clicked,
    Zoomed,
    Kinds,
    Far,
    Dragging,
    Resizing,
    ConnectHeld,
    Connecting,
    MarqueeHeld,
    Marquee,
    Adding,
    WritingReady,
    Typed,
    Unwritten,
    Nudged,
    Duplicated,
    Pasted,
    Undone,
    Labelled,
    LabelClosed,
    Zooming,
    Panning,
    Saving,
    Reopening,
    Reopened,
    NewCanvas,
    CanvasMade,
    CanvasCards,
    DropHeld,
    Dropping,
    CanvasSaved,
    CanvasReopened,
    Done
};

// A state machine moved on by step(): a stage either returns to look again on a later call, or
// checks, sends input through m_hands and calls next(). The stages build on one another, since
// cards, undo steps and camera carry over. Baselines such as m_steps, m_before and m_nodes are
// taken before an input goes out, and the stages after it compare against them, so a stage moved
// or inserted has to renew the ones it disturbs.
class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    // The board under test, whichever that is: Plan.canvas at first, Untitled.canvas once
    // NewCanvas has reassigned m_board. shown_tab() and the helpers built on it follow the change.
    fs::path plan() const { return m_board; }
    fs::path untitled() const { return m_notes / "Untitled.canvas"; }

    // Null unless the board under test has a tab with a view and that tab is the one shown, so a
    // null also tells Reopening that the tab has closed. The pointer leads into the app's own
    // list; stages ask for it afresh and keep it in no member.
    wendle_app::app::BoardTab* shown_tab() const
    {
        for (wendle_app::app::BoardTab& tab : m_app->tabs_mut().boards) {
            if (tab.path == plan() && tab.view && m_app->shown_path() == plan())
                return &tab;
        }
        return nullptr;
    }
    // True when the text is a substring of some card's "text"; cards without that key count as
    // empty. A file that is missing or isn't JSON makes Python exit with an error, so it gives
    // false too. Path and text stand in single quotes for the shell, so neither may hold a single
    // quote itself.
    static bool file_holds(fs::path const& board, std::string_view text)
    {
        std::string const command = "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                                    "sys.exit(0 if any(sys.argv[2] in n.get(\"text\",\"\") for n in d[\"nodes\"]) "
                                    "else 1)' '"
            + board.string() + "' '" + std::string(text) + "'";
        return std::system(command.c_str()) == 0;
    }
    // The view belongs to its tab and goes with it, so this is looked up again on each use.
    wendle_editor::board::BoardView* shown_board() const
    {
        wendle_app::app::BoardTab* tab = shown_tab();
        return tab ? tab->view.get() : nullptr;
    }
    // Null both when no board is shown and when no card has the id. The pointer leads into the
    // document's own list of cards, which adding or undoing changes; what must outlast a stage is
    // copied, as m_before is.
    wendle_core::board::Node const* node(std::string_view id) const
    {
        wendle_editor::board::BoardView* view = shown_board();
        if (!view)
            return nullptr;
        auto const& nodes = view->doc().board.nodes;
        auto it = std::ranges::find(nodes, id, &wendle_core::board::Node::id);
        return it == nodes.end() ? nullptr : &*it;
    }
    // Where a card lies on the screen now.
    gui::Rect screen_of(wendle_core::board::Node const& card) const
    {
        // Needs a board on the screen, as the view is used unchecked. The answer holds for the
        // present camera only, so set the camera first and ask afterwards.
        wendle_editor::board::BoardView* view = shown_board();
        return view->camera.card_rect(view->rect, card.x, card.y, card.width, card.height);
    }
    gui::Pos2 screen_at(gui::Pos2 board) const
    {
        // Takes board units and gives screen points, under the same two conditions as screen_of().
        wendle_editor::board::BoardView* view = shown_board();
        return view->camera.to_screen(view->rect, board);
    }
    // A press at `from`, a few moves, and the release at `to`.
    std::vector<std::string> drag(gui::Pos2 from, gui::Pos2 to) const
    {
        // From (100, 100) to (180, 140) this is (80, 40), so the pointer stops at (108, 104) and
        // (140, 120) on its way: the window sees movement with the button down, not one jump.
        gui::Vec2 const d = to - from;
        return { focus(), at(from), "sleep 0.2", "mousedown 1", "sleep 0.1", at(from + d * 0.1f), "sleep 0.1",
            at(from + d * 0.5f), "sleep 0.1", at(to), "sleep 0.2", "mouseup 1", "sleep 0.3" };
    }
    // The same without the release, so the gesture can be looked at first.
    std::vector<std::string> hold(gui::Pos2 from, gui::Pos2 to) const
    {
        std::vector<std::string> moves = drag(from, to);
        // Cuts "mouseup 1" and the sleep after it, which have to stay the last two entries of
        // drag(). Whoever runs the result must send the "mouseup 1" later, or the button stays
        // down for all the input that follows.
        moves.resize(moves.size() - 2);
        return moves;
    }
    // The depth of the undo stack, which grows with an edit and shrinks with Ctrl+Z. Checks
    // compare it with m_steps rather than with a fixed number, so earlier edits don't matter.
    std::size_t steps() const { return shown_board() ? shown_board()->doc().undo.size() : 0; }
    // Empty for a card without text, but also when there is no board, no such card or a card of
    // another kind, so a stage can poll it before the card exists.
    std::string text_of(std::string_view id) const
    {
        wendle_core::board::Node const* card = node(id);
        auto const* text = card ? std::get_if<wendle_core::board::kind::Text>(&card->kind) : nullptr;
        return text ? text->text : std::string();
    }
    // WritingReady spells the same text out again in its type command, so change both together. It
    // also goes through file_holds(), which rules out a single quote.
    static constexpr std::string_view TYPED = "Hello **world**";

    // The card kind a test plugin would register: a row of three dots and a
    // bar, drawn in board units.
    void register_counter()
    {
        // Must be registered before the board opens: Opening calls this ahead of its click, and
        // Clicked then expects the view to have claimed "counter".
        wendle_app::app::BoardCardKind counter;
        counter.plugin = "test.cards";
        counter.key = "counter";
        counter.label = "Counter";
        m_app->plugin_cards_mut().add(
            std::move(counter), [](gui::ui::Ui& ui, wendle_core::board::Node const&, gui::Response const&) {
                gui::Rect const area = ui.max_rect();
                gui::Painter painter = ui.painter();
                // Opaque for the dots and the bar; the card's ground is the same blue with an
                // alpha of 0x30, so they stand out on it.
                gui::Color32 const ink { 0x33, 0x66, 0xff, 0xff };
                painter.rect_filled(area, gui::CornerRadius::same(8.0f), gui::Color32 { 0x33, 0x66, 0xff, 0x30 });
                // Centres 30, 70 and 110 from the left edge, 40 down, each with a radius of 12.
                for (int i = 0; i < 3; ++i)
                    painter.circle_filled(
                        { area.min.x + 30.0f + 40.0f * static_cast<float>(i), area.min.y + 40.0f }, 12.0f, ink);
                // The bar is inset 18 on both sides and starts 30 above the bottom. Being 12 high,
                // it leaves 18 below as well; on a card 200 wide it is 164 long.
                painter.rect_filled(gui::Rect::from_min_size(
                                        { area.min.x + 18.0f, area.max.y - 30.0f }, { area.width() - 36.0f, 12.0f }),
                    gui::CornerRadius::same(6.0f), ink);
            });
    }

    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            // Empty until the sidebar has drawn the row, so the click's target comes from the real
            // layout and not from a fixed position.
            std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(plan()));
            if (!opened() || !row) {
                // Without the row or, in the next stage, the board, nothing later could be judged,
                // so running out of patience here fails one check and goes straight to Done.
                if (waited(PATIENT)) {
                    check(false, "the sidebar lists Plan.canvas");
                    next(Stage::Done);
                }
                return;
            }
            // After the wait, so that it runs once, and before the click, so that the drawer is
            // there when the board is first drawn.
            register_counter();
            // Two buttons a plugin would put in the tray.
            m_app->plugins_mut().menus.push_back(
                { "test.tray", "sort", "Sort cards", "tray", wendle_ui::icons::Icon::List });
            // No stage clicks either button.
            m_app->plugins_mut().menus.push_back(
                { "test.tray", "tidy", "Tidy up", "tray", wendle_ui::icons::Icon::Tag });
            m_hands.run({ focus(), at(row->center()), "sleep 0.2", "click 1", "sleep 0.3" });
            next(Stage::Clicked);
            return;
        }
        case Stage::Clicked: {
            wendle_editor::board::BoardView* view = shown_board();
            // The board's widget has drawn once it lies in the tab's body.
            std::optional<gui::Rect> const drawn = view ? drawn_at(ctx, view->id()) : std::nullopt;
            if (!drawn || m_frames < 10 || m_hands.busy()) {
                if (waited(PATIENT)) {
                    check(false, "a click on Plan.canvas in the sidebar opens the board in a tab");
                    next(Stage::Done);
                }
                return;
            }
            check(true, "a click on Plan.canvas in the sidebar opens the board in a tab");
            check(view->fitted && view->camera.zoom < 1.0f && view->camera.zoom >= 0.1f,
                "the board is fitted into the tab on its first frame");
            check(drawn->width() > 600.0f && drawn->height() > 400.0f, "the board fills the tab's body");
            // 1240 x 1160 of cards and groups: their middle.
            check(std::abs(view->camera.centre.x - 620.0f) < 1.0f && std::abs(view->camera.centre.y - 580.0f) < 1.0f,
                "centred on its cards");
            check(view->claimed == std::vector<std::string> { "counter" }, "the test drawer claims its card");
            // Kept because the next three stages move the camera for their pictures; Far puts this
            // one back before the pointer work starts.
            m_fit = view->camera;
            screenshot(ctx, "fit");
            next(Stage::Zoomed);
            return;
        }
        case Stage::Zoomed: {
            wendle_editor::board::BoardView* view = shown_board();
            if (!view)
                return next(Stage::Done);
            // Over the connections between the first two groups.
            view->camera = wendle_editor::board::Camera { { 760, 220 }, 1.0f };
            // The camera was changed just now, so the picture has to wait for frames drawn with
            // it. Kinds counts them from here.
            m_frames_here = 0;
            next(Stage::Kinds);
            return;
        }
        case Stage::Kinds: {
            // The first two calls return and the third goes on.
            if (++m_frames_here < 3)
                return;
            screenshot(ctx, "zoom1");
            wendle_editor::board::BoardView* view = shown_board();
            if (!view)
                return next(Stage::Done);
            // The two rows of card kinds below the groups.
            view->camera = wendle_editor::board::Camera { { 500, 980 }, 1.0f };
            m_frames_here = 0;
            next(Stage::Far);
            return;
        }
        case Stage::Far: {
            wendle_editor::board::BoardView* view = shown_board();
            if (!view)
                return next(Stage::Done);
            // Two waits share one counter. Calls 1 and 2 fall through to the return below, call 3
            // takes the picture and moves the camera, calls 4 and 5 wait for the new view, and
            // call 6 goes on.
            if (++m_frames_here == 3) {
                screenshot(ctx, "kinds1");
                // Only membership is asked for here; the text of the note card is looked at below,
                // and only if it is there, since at() throws on a missing key.
                check(view->cards.contains("goals") && view->cards.contains("water"),
                    "the note and the text card show through editors");
                if (view->cards.contains("goals")) {
                    std::string const shown = view->cards.at("goals").editor->document.text().to_string();
                    // The beginning alone would also pass for a card that runs on past its
                    // section, so a word that must not show is looked for as well.
                    check(shown.starts_with("## Goals") && shown.find("Later") == std::string::npos,
                        "the note card shows the Goals section alone");
                }
                view->camera = wendle_editor::board::Camera { { 620, 580 }, 0.3f };
                return;
            }
            if (m_frames_here < 6)
                return;
            screenshot(ctx, "zoom03");
            // Has to come before the drag is laid out: screen_of() reads the camera, and positions
            // worked out at zoom 0.3 would miss the card.
            view->camera = m_fit;
            m_steps = steps();
            // The 80 by 40 are screen points. The board is zoomed out, so the card travels further
            // in its own units, 160 by 80 at a zoom of 0.5. The zoom depends on the tab's size,
            // which is why Dragging checks the direction and not the distance.
            m_hands.run(
                drag(screen_of(*node("dig")).center(), screen_of(*node("dig")).center() + gui::Vec2 { 80, 40 }));
            m_before = *node("dig");
            next(Stage::Dragging);
            return;
        }
        case Stage::Dragging: {
            wendle_core::board::Node const* dig = node("dig");
            // Three things together mean the drag is over: the input has been sent, the card has
            // moved, and the view has no gesture left. The undo count is only worth reading after
            // that.
            if (waiting_for(!m_hands.busy() && dig && dig->x != m_before.x && !shown_board()->gesture))
                return;
            check(dig && dig->x > m_before.x && dig->y > m_before.y, "a drag moves the card");
            // Screen points divided by the zoom seldom come out whole, so this shows the position
            // was rounded.
            check(dig && dig->x == std::round(dig->x) && dig->y == std::round(dig->y), "onto whole units");
            check(steps() == m_steps + 1, "the drag is one undo step");
            check(shown_board()->selected == std::vector<std::string> { "dig" }, "the dragged card is selected");
            screenshot(ctx, "drag");
            // Both baselines are renewed, so the resize is measured on its own and not together
            // with the drag.
            m_before = *dig;
            m_steps = steps();
            // One point in from the corner on both axes, so that the press lands inside the card's
            // rectangle.
            gui::Pos2 const corner = screen_of(*dig).max - gui::Vec2 { 1, 1 };
            m_hands.run(drag(corner, corner + gui::Vec2 { 60, 30 }));
            next(Stage::Resizing);
            return;
        }
        case Stage::Resizing: {
            wendle_core::board::Node const* dig = node("dig");
            if (waiting_for(!m_hands.busy() && dig && dig->width != m_before.width && !shown_board()->gesture))
                return;
            // The top left corner is the fixed one: x and y must equal the values from before,
            // while both sides grow.
            check(dig && dig->width > m_before.width && dig->height > m_before.height && dig->x == m_before.x
                    && dig->y == m_before.y,
                "a corner drag resizes the card with its other corner fixed");
            check(steps() == m_steps + 1, "the resize is one undo step");
            m_steps = steps();
            // Counted before the gesture, because the board already comes with connections of its
            // own.
            m_edges = shown_board()->doc().board.edges.size();
            gui::Rect const r = screen_of(*dig);
            // The middle of the bottom edge, which is why Connecting expects the new connection to
            // leave from Side::Bottom.
            gui::Pos2 const dot { r.center().x, r.max.y };
            m_hands.run(hold(dot, screen_of(*node("sow")).center()));
            next(Stage::ConnectHeld);
            return;
        }
        case Stage::ConnectHeld: {
            wendle_editor::board::BoardView* view = shown_board();
            // The gesture is an optional holding a variant, so whether there is one at all is
            // asked before which kind it is.
            bool const held = view && view->gesture
                && std::holds_alternative<wendle_editor::board::gesture::Connect>(*view->gesture);
            if (waiting_for(steady(held)))
                return;
            check(held, "a drag from a card's dot shows the connection's preview");
            screenshot(ctx, "connecting");
            // The release that hold() left out; letting go over "sow" is what makes the
            // connection.
            m_hands.run({ "mouseup 1", "sleep 0.3" });
            next(Stage::Connecting);
            return;
        }
        case Stage::Connecting: {
            wendle_editor::board::BoardView* view = shown_board();
            // Waits for more connections than before, while the check below wants exactly one
            // more. Two made by one drag would therefore fail at once and not look like a slow
            // machine.
            if (waiting_for(!m_hands.busy() && view && view->doc().board.edges.size() > m_edges && !view->gesture))
                return;
            auto const& edges = view->doc().board.edges;
            // A new connection is appended, so the last one is the one just drawn.
            check(edges.size() == m_edges + 1 && edges.back().from_node == "dig" && edges.back().to_node == "sow"
                    && edges.back().from_side == wendle_core::board::Side::Bottom,
                "a drag from the card's dot to another card connects them");
            check(steps() == m_steps + 1, "the connection is one undo step");
            // Connecting took a step; without this the marquee's check for no change would be off
            // by one.
            m_steps = steps();
            // From the empty board left of the first row of kinds over its
            // first three cards.
            m_hands.run(hold(screen_at({ -60, 790 }), screen_at({ 700, 970 })));
            next(Stage::MarqueeHeld);
            return;
        }
        case Stage::MarqueeHeld: {
            wendle_editor::board::BoardView* view = shown_board();
            bool const held = view && view->gesture
                && std::holds_alternative<wendle_editor::board::gesture::Marquee>(*view->gesture);
            if (waiting_for(steady(held)))
                return;
            check(held, "a drag on empty board runs a marquee");
            screenshot(ctx, "marqueeing");
            // Ends the press begun in Connecting. The selection is judged in the next stage, once
            // the gesture is gone.
            m_hands.run({ "mouseup 1", "sleep 0.3" });
            next(Stage::Marquee);
            return;
        }
        case Stage::Marquee: {
            wendle_editor::board::BoardView* view = shown_board();
            // Compared as a whole list, so the order of the ids counts as well as which cards are
            // in it.
            std::vector<std::string> const row { "goals", "water", "sprout" };
            if (waiting_for(!m_hands.busy() && view && view->selected == row && !view->gesture))
                return;
            check(view->selected == row, "a marquee selects the cards it touches");
            check(steps() == m_steps, "a marquee changes nothing");
            screenshot(ctx, "marquee");
            m_nodes = view->doc().board.nodes.size();
            m_tries = 0;
            next(Stage::Adding);
            return;
        }
        case Stage::Adding: {
            wendle_editor::board::BoardView* view = shown_board();
            // Doubles as the progress of this stage: 0 aims at the first spot, 1 at the second, 2
            // is done. The six tries are shared by both cards.
            std::size_t const added = view ? view->doc().board.nodes.size() - m_nodes : 0;
            // One double click at a time, each waited for: on a loaded
            // machine the two clicks can reach the window further apart
            // than a double click's time, and a user would click again.
            if (view && !m_hands.busy() && added < 2 && m_tries < 6) {
                // An x of 1350 lies to the right of the 1240 units the cards take up, so both
                // clicks fall on empty board.
                gui::Pos2 const p = added == 0 ? gui::Pos2 { 1350, 300 } : gui::Pos2 { 1350, 800 };
                m_hands.run({ focus(), at(screen_at(p)), "sleep 0.4", "click --repeat 2 --delay 60 1", "sleep 0.4" });
                ++m_tries;
                return;
            }
            if (waiting_for(!m_hands.busy() && view && added == 2))
                return;
            auto const& nodes = view->doc().board.nodes;
            check(nodes.size() == m_nodes + 2, "two double clicks on empty board add two text cards");
            // The second click was at (1350, 800), and half of 260 x 140 is 130 x 70, which puts
            // the top left at (1220, 730). The 3 units allow for the pointer: zoomed out, one
            // pixel spans more than one unit.
            check(nodes.size() >= 2 && nodes.back().width == 260.0f && nodes.back().height == 140.0f
                    && std::abs(nodes.back().x - 1220.0f) <= 3.0f && std::abs(nodes.back().y - 730.0f) <= 3.0f,
                "260 x 140, centred where the pointer was");
            check(view->writing == nodes.back().id, "the card just added is being written");
            // The id and not a pointer, since the list of cards still grows and shrinks. The
            // stages up to Undone work on this card.
            m_fresh = nodes.back().id;
            // Left, then taken up again by the keyboard after one click.
            gui::Pos2 const card = screen_of(nodes.back()).center();
            m_hands.run({ focus(), "key Escape", "sleep 0.6", at(card), "sleep 0.2", "click 1", "sleep 0.6",
                "key Return", "sleep 0.3" });
            next(Stage::WritingReady);
            return;
        }
        case Stage::WritingReady: {
            wendle_editor::board::BoardView* view = shown_board();
            bool const ready = !m_hands.busy() && view && view->writing == m_fresh;
            // Focus is waited for on top of the writing state, because typed keys go to whatever
            // holds the focus and the first letters would be lost.
            if (waiting_for(steady(ready && view->writing_has_focus(ctx))))
                return;
            check(ready, "a click on the card and Enter start writing in it");
            check(view->selected == std::vector<std::string> { m_fresh }, "the card written in is selected");
            // This baseline S serves until Undone. Typing makes S + 1, three nudges S + 4, the
            // duplicate S + 5 and the paste S + 6; five undos then lead back to S + 1. Setting
            // m_steps anywhere in between breaks those checks.
            m_steps = steps();
            m_hands.run({ "type --delay 40 'Hello **world**'", "sleep 0.4" });
            next(Stage::Typed);
            return;
        }
        case Stage::Typed: {
            if (waiting_for(!m_hands.busy() && text_of(m_fresh) == TYPED))
                return;
            check(text_of(m_fresh) == TYPED, "what is typed lands in the card");
            // The keys arrive one by one, 40 ms apart, yet must be gathered into a single step.
            check(steps() == m_steps + 1, "typing over many frames is one undo step");
            screenshot(ctx, "writing");
            // The card as typed but not yet moved. The positions expected in Nudged, Duplicated
            // and Undone are all counted from it.
            m_before = *node(m_fresh);
            m_hands.run({ "key Escape", "sleep 0.3" });
            next(Stage::Unwritten);
            return;
        }
        case Stage::Unwritten: {
            // The arrows go only once writing has ended: a loaded machine's
            // frame could take them with the Escape, into the card's text.
            if (waiting_for(steady(!m_hands.busy() && !shown_board()->writing)))
                return;
            m_hands.run({ "key Right", "sleep 0.15", "key Right", "sleep 0.15", "key Right", "sleep 0.3" });
            next(Stage::Nudged);
            return;
        }
        case Stage::Nudged: {
            wendle_core::board::Node const* fresh = node(m_fresh);
            // Exact comparison of floats works here, as the card sits on whole units and a press
            // adds one.
            if (waiting_for(!m_hands.busy() && fresh && fresh->x == m_before.x + 3.0f))
                return;
            check(!shown_board()->writing, "Escape ends writing");
            check(fresh && fresh->x == m_before.x + 3.0f && fresh->y == m_before.y,
                "Right three times moves the card three units");
            // One step for the typing and three for the presses.
            check(steps() == m_steps + 4, "each press its own undo step");
            // Counted anew with both added cards in it: the duplicate makes one more, the paste
            // two more, and Undone expects this number again.
            m_nodes = shown_board()->doc().board.nodes.size();
            m_hands.run({ "key ctrl+d", "sleep 0.4" });
            next(Stage::Duplicated);
            return;
        }
        case Stage::Duplicated: {
            wendle_editor::board::BoardView* view = shown_board();
            if (waiting_for(!m_hands.busy() && view && view->doc().board.nodes.size() == m_nodes + 1))
                return;
            wendle_core::board::Node const& copy = view->doc().board.nodes.back();
            // m_before is from before the nudges, so x is 3 + 30 = 33 further right, while y,
            // which the nudges left alone, is 30 further down.
            check(copy.id != m_fresh && copy.x == m_before.x + 33.0f && copy.y == m_before.y + 30.0f
                    && text_of(copy.id) == TYPED,
                "Ctrl+D copies the card 30 right of and below it");
            check(view->selected == std::vector<std::string> { copy.id }, "the copy is selected");
            // Copied, then pasted where the pointer rests.
            m_hands.run(
                { "key ctrl+c", "sleep 0.3", at(screen_at({ 1350, 500 })), "sleep 0.3", "key ctrl+v", "sleep 0.4" });
            next(Stage::Pasted);
            return;
        }
        case Stage::Pasted: {
            wendle_editor::board::BoardView* view = shown_board();
            if (waiting_for(!m_hands.busy() && view && view->doc().board.nodes.size() == m_nodes + 2))
                return;
            wendle_core::board::Node const& pasted = view->doc().board.nodes.back();
            // The pointer rests at (1350, 500) and the copy is still 260 x 140, so its top left
            // should be (1220, 430), within the same 3 units.
            check(text_of(pasted.id) == TYPED && std::abs(pasted.x - 1220.0f) <= 3.0f
                    && std::abs(pasted.y - 430.0f) <= 3.0f,
                "Ctrl+C and Ctrl+V paste the copy about the pointer");
            check(steps() == m_steps + 6, "the duplicate and the paste are a step each");
            screenshot(ctx, "pasted");
            // Five undos: the paste, the duplicate and the three nudges. A sixth would take the
            // typed text away as well.
            m_hands.run({ "key ctrl+z", "sleep 0.15", "key ctrl+z", "sleep 0.15", "key ctrl+z", "sleep 0.15",
                "key ctrl+z", "sleep 0.15", "key ctrl+z", "sleep 0.4" });
            next(Stage::Undone);
            return;
        }
        case Stage::Undone: {
            wendle_core::board::Node const* fresh = node(m_fresh);
            if (waiting_for(!m_hands.busy() && fresh && fresh->x == m_before.x && steps() == m_steps + 1))
                return;
            check(shown_board()->doc().board.nodes.size() == m_nodes, "Ctrl+Z takes the paste and the copy away");
            check(fresh && fresh->x == m_before.x && fresh->y == m_before.y, "then steps the card back three times");
            check(text_of(m_fresh) == TYPED, "and the text stays");
            m_tries = 0;
            next(Stage::Labelled);
            return;
        }
        case Stage::Labelled: {
            wendle_editor::board::BoardView* view = shown_board();
            // The box has to have been up for a few frames before it counts as open, so that the
            // picture shows it drawn.
            bool const open = view && view->label && view->label->frames > 3;
            // Asks for no box at all, not just for one not yet open: a box in its first frames
            // must not get another double click.
            if (view && !open && !view->label && !m_hands.busy() && m_tries < 6) {
                // Halfway along the connection drawn earlier from "dig" to "sow".
                auto const& edges = view->doc().board.edges;
                auto const drawn = std::ranges::find_if(edges,
                    [](wendle_core::board::Edge const& e) { return e.from_node == "dig" && e.to_node == "sow"; });
                std::optional<wendle_editor::board::EdgePath> const route
                    = drawn == edges.end() ? std::nullopt : view->path(view->rect, *drawn);
                if (!route || route->points.empty()) {
                    check(false, "the connection drawn earlier is on the screen");
                    return next(Stage::Done);
                }
                // A point of the drawn route itself, of 21 points the one at index 10. The
                // midpoint between the two cards could lie beside a curved line.
                gui::Pos2 const middle = route->points[route->points.size() / 2];
                m_hands.run({ focus(), at(middle), "sleep 0.4", "click --repeat 2 --delay 60 1", "sleep 0.4" });
                ++m_tries;
                return;
            }
            if (waiting_for(open))
                return;
            check(open && view->label->target.kind == wendle_editor::board::LabelTarget::Kind::Connection,
                "a double click on a connection opens its label box");
            screenshot(ctx, "label");
            // Taken with the box already open, so the next check covers closing it and nothing
            // before.
            m_steps = steps();
            m_hands.run({ "key Escape", "sleep 0.3" });
            next(Stage::LabelClosed);
            return;
        }
        case Stage::LabelClosed: {
            wendle_editor::board::BoardView* view = shown_board();
            if (waiting_for(!m_hands.busy() && view && !view->label))
                return;
            check(view && !view->label && steps() == m_steps, "Escape closes the label box and changes nothing");
            m_camera = view->camera;
            gui::Pos2 const middle = view->rect.center();
            // In X, button 4 is the wheel turned up and button 5 the wheel turned down. Ctrl has
            // to be let go again here, or the plain wheel in the next stage would zoom as well.
            m_hands.run({ focus(), at(middle), "sleep 0.2", "keydown ctrl", "click 4", "keyup ctrl", "sleep 0.3" });
            next(Stage::Zooming);
            return;
        }
        case Stage::Zooming: {
            wendle_editor::board::BoardView* view = shown_board();
            // The zoom is read once it has come to rest: a loaded machine may
            // take the notch in over more than one frame.
            float const zoom = view ? view->camera.zoom : 0.0f;
            // Compares with the zoom of the previous call: going through 0.50, 0.62, 0.74 and 0.74
            // it is at rest on the fourth. The zoom must also differ from the one before the
            // wheel, or a notch not yet taken in would pass for rest.
            bool const resting = zoom == m_last_zoom;
            m_last_zoom = zoom;
            if (waiting_for(steady(!m_hands.busy() && view && zoom != m_camera.zoom && resting)))
                return;
            // One notch scrolls 120 points: 1 + 0.004 x 120, not the
            // toolkit's own 10%.
            check(std::abs(view->camera.zoom - std::min(m_camera.zoom * 1.48f, 2.5f)) < 1e-3f,
                "Ctrl with the wheel zooms the board by its own step");
            // The pan is judged against the camera as zoomed, which must keep this zoom and only
            // move its centre.
            m_camera = view->camera;
            m_hands.run({ focus(), at(view->rect.center()), "sleep 0.2", "click 5", "sleep 0.3" });
            next(Stage::Panning);
            return;
        }
        case Stage::Panning: {
            wendle_editor::board::BoardView* view = shown_board();
            if (waiting_for(!m_hands.busy() && view && view->camera.centre != m_camera.centre))
                return;
            check(view->camera.zoom == m_camera.zoom && view->camera.centre.y > m_camera.centre.y,
                "the wheel pans the board down");
            screenshot(ctx, "used");
            next(Stage::Saving);
            return;
        }
        case Stage::Saving: {
            wendle_app::app::BoardTab* tab = shown_tab();
            // saved holds the document version last written, so equality means that the latest
            // edit is on disk, not merely that some save took place.
            if (waiting_for(tab && tab->saved == tab->view->doc().version))
                return;
            check(tab && tab->saved == tab->view->doc().version, "the autosave writes the board");
            std::string const command
                = "python3 -c 'import json,sys; json.load(open(sys.argv[1]))' '" + plan().string() + "'";
            // Separate from the next check, which fails for broken JSON and for missing text
            // alike; together the two tell which it was.
            check(std::system(command.c_str()) == 0, "the written board is JSON Python reads");
            check(file_holds(plan(), TYPED), "the saved board holds the text typed into the card");
            // A copy, taken before the tab is closed and its view goes with it.
            m_left = tab->view->doc().board;
            m_app->close_id(tab->id, 0.0);
            next(Stage::Reopening);
            return;
        }
        case Stage::Reopening: {
            std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(plan()));
            // The old tab must be gone before the row is clicked. Were it still there, the next
            // stage would compare the board in memory with itself and say nothing about the file.
            if (waiting_for(row && !shown_tab()))
                return;
            m_hands.run({ focus(), at(row->center()), "sleep 0.2", "click 1", "sleep 0.3" });
            next(Stage::Reopened);
            return;
        }
        case Stage::Reopened: {
            wendle_app::app::BoardTab* tab = shown_tab();
            if (waiting_for(!m_hands.busy() && tab))
                return;
            // Compares the whole board, not only the cards touched above.
            check(tab && tab->view->doc().board == m_left, "the board opened again is the board left");
            check(m_app->tabs().boards.size() == 1, "one board tab");
            m_tries = 0;
            next(Stage::NewCanvas);
            return;
        }
        case Stage::NewCanvas: {
            // Rebuilt from the names that make up the button's id, outermost first; it finds the
            // button only while these match the sidebar's own.
            gui::Id const button
                = gui::id::child(gui::id::child(gui::id::make("section-action"), "notes"), "new-canvas");
            std::optional<gui::Rect> const drawn = drawn_at(ctx, button);
            // The header's buttons show while the pointer is over it.
            std::optional<gui::Rect> const first = drawn_at(ctx, wendle_ui::sidebar::row_id(m_notes / "Garden"));
            if (!drawn && first && m_tries < 4) {
                // The header can't be looked up itself, so the pointer goes 14 points above the
                // top of the "Garden" row, which takes that row to be the first under the header.
                m_hands.run({ focus(), at({ first->center().x, first->min.y - 14.0f }), "sleep 0.5" });
                ++m_tries;
                return;
            }
            if (waiting_for(drawn.has_value()))
                return;
            if (!drawn) {
                check(false, "the sidebar's header shows New canvas");
                return next(Stage::Done);
            }
            // Set before the click: from here on shown_tab() looks for Untitled.canvas, and
            // CanvasMade would otherwise wait for the closed Plan.canvas.
            m_board = untitled();
            m_hands.run({ focus(), at(drawn->center()), "sleep 0.3", "click 1", "sleep 0.5" });
            next(Stage::CanvasMade);
            return;
        }
        case Stage::CanvasMade: {
            wendle_editor::board::BoardView* view = shown_board();
            std::optional<gui::Rect> const drawn = view ? drawn_at(ctx, view->id()) : std::nullopt;
            if (waiting_for(!m_hands.busy() && drawn))
                return;
            check(drawn.has_value(), "New canvas in the sidebar opens Untitled.canvas in a tab");
            // Compared byte for byte, with the tabs and without a newline at the end.
            check(read_file(untitled()) == "{\n\t\"nodes\":[],\n\t\"edges\":[]\n}", "written as the empty board");
            m_tries = 0;
            next(Stage::CanvasCards);
            return;
        }
        case Stage::CanvasCards: {
            wendle_editor::board::BoardView* view = shown_board();
            std::size_t const made = view ? view->doc().board.nodes.size() : 0;
            if (view && !m_hands.busy() && made < 2 && m_tries < 6) {
                // These offsets are screen points from the middle of the view, unlike the board
                // units in Adding. The clicks are 240 apart, so at zoom 1 cards 140 high leave 100
                // between them.
                gui::Pos2 const p = view->rect.center() + gui::Vec2 { 0.0f, made == 0 ? -120.0f : 120.0f };
                m_hands.run({ focus(), at(p), "sleep 0.4", "click --repeat 2 --delay 60 1", "sleep 0.4" });
                ++m_tries;
                return;
            }
            if (waiting_for(!m_hands.busy() && made == 2))
                return;
            check(made == 2, "two double clicks add two cards");
            // The first card added, the upper one. Nothing is typed into it, so Dropping can
            // expect the link and nothing else.
            m_fresh = view->doc().board.nodes.front().id;
            std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(m_notes / "Welcome.md"));
            if (!row) {
                check(false, "the sidebar lists Welcome.md");
                return next(Stage::Done);
            }
            gui::Pos2 const card = screen_of(view->doc().board.nodes.front()).center();
            gui::Pos2 const from = row->center();
            gui::Vec2 const d = card - from;
            // Escape first, because the card added last is still being written. Then a press on
            // the row, a short move, half the way and the card; there is no release, so DropHeld
            // can look at the note while it is carried.
            m_hands.run({ focus(), "key Escape", "sleep 0.3", at(from), "sleep 0.3", "mousedown 1", "sleep 0.15",
                at(from + gui::Vec2 { 30, 4 }), "sleep 0.15", at(from + d * 0.5f), "sleep 0.15", at(card),
                "sleep 0.5" });
            next(Stage::DropHeld);
            return;
        }
        case Stage::DropHeld: {
            bool const held = wendle_ui::sidebar::carried_link(ctx).has_value();
            if (waiting_for(steady(held)))
                return;
            check(held, "a note dragged from the sidebar is carried over the board");
            screenshot(ctx, "drop");
            m_hands.run({ "mouseup 1", "sleep 0.4" });
            next(Stage::Dropping);
            return;
        }
        case Stage::Dropping: {
            // Waits for the name alone and checks the exact text afterwards, so a link in the
            // wrong form fails at once with the right message.
            if (waiting_for(!m_hands.busy() && text_of(m_fresh).find("Welcome") != std::string::npos))
                return;
            check(text_of(m_fresh) == "[[Welcome]]", "a note dropped on an empty card leaves its link there");
            next(Stage::CanvasSaved);
            return;
        }
        case Stage::CanvasSaved: {
            wendle_app::app::BoardTab* tab = shown_tab();
            if (waiting_for(tab && tab->saved == tab->view->doc().version))
                return;
            check(tab && tab->saved == tab->view->doc().version, "the autosave writes the new board");
            check(file_holds(untitled(), "[[Welcome]]"), "which Python reads, holding the link");
            m_left = tab->view->doc().board;
            m_app->close_id(tab->id, 0.0);
            m_tries = 0;
            next(Stage::CanvasReopened);
            return;
        }
        case Stage::CanvasReopened: {
            wendle_app::app::BoardTab* tab = shown_tab();
            std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(untitled()));
            // Clicks only while the tab isn't shown, so the closing of the old one can't be
            // overtaken, and at most three times.
            if (!tab && row && !m_hands.busy() && m_tries < 3) {
                m_hands.run({ focus(), at(row->center()), "sleep 0.2", "click 1", "sleep 0.3" });
                ++m_tries;
                return;
            }
            if (waiting_for(!m_hands.busy() && tab))
                return;
            check(tab && tab->view->doc().board == m_left, "the new board opened again is the board left");
            next(Stage::Done);
            return;
        }
        // Reached after the last check and also from the stages that give up early, so a failed
        // run closes its window too.
        case Stage::Done:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    // The camera the board was opened with, put back by Far.
    wendle_editor::board::Camera m_fit;
    // The camera before the latest wheel input. Zooming expects 1.48 times its zoom and at most
    // 2.5: 0.5 gives 0.74, while 2.0 stops at 2.5.
    wendle_editor::board::Camera m_camera;
    float m_last_zoom = 0.0f;
    // A whole copy of a card, "dig" at first and the typed card later, as it was before the input
    // being judged.
    wendle_core::board::Node m_before;
    // The board as it was when its tab was closed, compared with what is read back from the file.
    wendle_core::board::Board m_left;
    std::string m_fresh;
    std::size_t m_steps = 0;
    std::size_t m_edges = 0;
    std::size_t m_nodes = 0;
    // m_notes comes from the base class, which is constructed first, so it can be used in this
    // initializer.
    fs::path m_board = m_notes / "Plan.canvas";
    int m_frames_here = 0;
    // Shared by the stages that repeat their input. The stage before each of them sets it to 0;
    // one that forgets would leave its successor with fewer tries or none.
    int m_tries = 0;
};

int run_check(Arguments const& args)
{
    // Settings are lines of a name, a tab and a value. home stays in scope until run_checks
    // returns, so what it set up lasts for the whole run.
    Home const home(fs::path(args.get("--vault")), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    // Rows and the board are found by their accessibility nodes.
    return run_checks(
        driven_by<Driver>(Stepped::Setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true }),
        TOP_LEFT);
}

} // namespace board_checks

// Defined by its qualified name, so an included header has to declare it. The argument names in
// the usage text are the ones run_check asks for, spelled the same.
int wendle_check::board_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks board OUT-PREFIX --theme dark|light --vault FIXTURE",
            .own_display = board_checks::OWN_DISPLAY },
        board_checks::run_check);
}
