// Opens drawings from the sidebar in wendle's real window as a user does,
// with the pointer and keys the window system synthesizes (xdotool): a
// drawing holding every element kind, fitted into its tab, painted beside
// rsvg-convert's picture of the same drawing's SVG; a rectangle clicked and
// shown with its handles; a label opened for writing at zoom 2. Then an
// empty drawing with its hint, drawn on as a new user would: R and a drag,
// O and a drag, A and a drag, P and a scribble, T, a click, "Hello" and
// Escape; Ctrl+A, Ctrl+D, Delete and Ctrl+Z twice. The autosave writes JSON
// Python reads and the drawing reads back the same, and opened again the
// drawing is the one left. Last the toolbar's Ellipse button, the style
// panel's blue swatch, Dashed and Extra, three undos, and the next ellipse
// drawn in that style; the text panel for the Text tool.
//   wendle_app_checks drawing OUT-PREFIX --theme dark|light --vault FIXTURE
// Leaves OUT-PREFIX_kinds.png, _svg.png (rsvg-convert's), _selected.png,
// _label.png, _empty.png, _drawn.png, _panel.png, _textpanel.png and
// _stamps.png (two libraries of stamps, a stamp then placed). Takes a display of its own
// (Xvfb). Exits 77 (a skip for CTest) without a display or xdotool, 1
// when a check fails.

#include <cstdlib>
#include <fstream>
#include <string>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_app/app/stamps.hpp"
#include "wendle_core/excalidraw/library.hpp"
#include "wendle_core/excalidraw/svg.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_ui/sidebar/tree.hpp"
#include "window_checks.hpp"

namespace drawing_checks {

using namespace wendle_check;

namespace fs = std::filesystem;
// Handed to check_main as own_display at the bottom of the file; nothing else here reads it.
constexpr char const* OWN_DISPLAY = "WENDLE_DRAWING_CHECK_OWN_DISPLAY";

// Every kind of element: a labelled rectangle, a diamond, a hatched
// ellipse, an arrow, a dashed line, a free-hand stroke, a text and a
// picture's place, on a background of its own.
constexpr char const* SKETCH = R"({
 "type": "excalidraw", "version": 2, "source": "https://wendle.app",
 "appState": { "viewBackgroundColor": "#fdfcf6" },
 "elements": [
  { "id": "rect", "type": "rectangle", "x": 0, "y": 0, "width": 220, "height": 120, "strokeColor": "#1971c2",
    "backgroundColor": "#a5d8ff", "fillStyle": "solid", "strokeWidth": 2, "roughness": 1, "opacity": 100,
    "seed": 11, "roundness": { "type": 3 } },
  { "id": "label", "type": "text", "x": 60, "y": 47, "width": 100, "height": 25, "text": "A label",
    "fontSize": 20, "fontFamily": 1, "textAlign": "center", "containerId": "rect", "strokeColor": "#1e1e1e",
    "seed": 12 },
  { "id": "diamond", "type": "diamond", "x": 300, "y": -20, "width": 160, "height": 160, "strokeColor": "#e03131",
    "backgroundColor": "transparent", "strokeWidth": 2, "roughness": 2, "seed": 13 },
  { "id": "oval", "type": "ellipse", "x": 540, "y": 0, "width": 200, "height": 130, "strokeColor": "#2f9e44",
    "backgroundColor": "#b2f2bb", "fillStyle": "hachure", "strokeWidth": 1, "roughness": 1, "seed": 14 },
  { "id": "arrow", "type": "arrow", "x": 20, "y": 220, "width": 260, "height": 60,
    "points": [[0, 0], [130, 60], [260, 0]], "endArrowhead": "arrow", "strokeColor": "#1e1e1e", "seed": 15 },
  { "id": "line", "type": "line", "x": 340, "y": 240, "width": 200, "height": 0, "points": [[0, 0], [200, 0]],
    "strokeStyle": "dashed", "strokeColor": "#9c36b5", "strokeWidth": 2, "seed": 16 },
  { "id": "pen", "type": "freedraw", "x": 600, "y": 200, "width": 120, "height": 60,
    "points": [[0, 30], [20, 0], [40, 40], [60, 10], [80, 60], [100, 20], [120, 30]], "strokeColor": "#f08c00",
    "strokeWidth": 2, "seed": 17 },
  { "id": "words", "type": "text", "x": 20, "y": 340, "width": 300, "height": 50, "text": "Two lines\nof text",
    "fontSize": 20, "fontFamily": 1, "textAlign": "left", "strokeColor": "#1e1e1e", "seed": 18 },
  { "id": "picture", "type": "image", "x": 400, "y": 320, "width": 160, "height": 100, "fileId": "f1",
    "seed": 19 }
 ]
})";

// Two stamp libraries a plugin would offer: a labelled step and a
// decision in one, a stop sign and an arrow in the other.
constexpr char const* FLOW = R"({ "type": "excalidrawlib", "version": 2, "libraryItems": [
  { "name": "Step", "elements": [
    { "id": "s", "type": "rectangle", "x": 0, "y": 0, "width": 160, "height": 80, "strokeColor": "#1971c2",
      "backgroundColor": "#a5d8ff", "fillStyle": "solid", "seed": 3 },
    { "id": "t", "type": "text", "x": 50, "y": 28, "width": 60, "height": 25, "text": "Step", "fontSize": 20,
      "containerId": "s", "textAlign": "center", "seed": 4 } ] },
  { "name": "Decision", "elements": [
    { "id": "d", "type": "diamond", "x": 0, "y": 0, "width": 120, "height": 120, "strokeColor": "#e03131",
      "seed": 5 } ] } ] })";
// Pushed after FLOW in the Opening stage, so its stamps are listed as the second group.
// StampPlaced clicks the first stamp of the first group, which is FLOW's "Step", not one of these.
constexpr char const* SIGNS = R"({ "type": "excalidrawlib", "version": 2, "libraryItems": [
  { "name": "Stop", "elements": [
    { "id": "o", "type": "ellipse", "x": 0, "y": 0, "width": 10, "height": 10, "strokeColor": "#e03131",
      "backgroundColor": "#ffc9c9", "fillStyle": "solid", "seed": 6 } ] },
  { "name": "Onwards", "elements": [
    { "id": "a", "type": "arrow", "x": 0, "y": 0, "width": 120, "height": 0, "points": [[0, 0], [120, 0]],
      "endArrowhead": "arrow", "seed": 7 } ] } ] })";

// The stages run in the order they are listed. Most are named for what they wait to see: Rectangle
// does not draw a rectangle, it waits for the one whose drag Hinted queued, checks it and then
// queues the ellipse. To add a step, queue its input in the stage before and check the outcome in
// a new one.
enum class Stage {
    Opening,
    Shown,
    Selected,
    Zoomed,
    Labelled,
    Blank,
    Hinted,
    Rectangle,
    Ellipse,
    Arrow,
    Scribble,
    Text,
    Typed,
    All,
    Duplicated,
    Deleted,
    Undone,
    UndoneAgain,
    Saving,
    Reopening,
    Reopened,
    PanelEllipse,
    Restyled,
    StyleUndone,
    NextEllipse,
    TextPanel,
    TextShot,
    StampsOpen,
    StampPlaced,
    Done
};

// A state machine over the running app: each call of step looks at the state the last input left,
// and either returns to look again on a later frame or checks it, queues the next input and moves
// m_stage on. Input goes through m_hands as xdotool commands, while results are read straight from
// the app's own tabs and views.
class Driver final : public Staged<Stage> {
public:
    using Staged::Staged;

private:
    // The two file names must match those run_check writes into the notes folder; the sidebar rows
    // and the tabs are both looked up by these full paths.
    fs::path sketch() const { return m_notes / "Sketch.excalidraw"; }
    fs::path blank() const { return m_notes / "Blank.excalidraw"; }

    // Null unless the drawing has a tab, the tab has its view, and it is the path the app shows
    // now, so a tab left in the background does not count. Callers look the tab up again in each
    // stage instead of keeping the pointer, because tabs are closed and opened between stages.
    wendle_app::app::DrawingTab* shown_tab(fs::path const& path) const
    {
        for (wendle_app::app::DrawingTab& tab : m_app->tabs_mut().drawings) {
            if (tab.path == path && tab.view && m_app->shown_path() == path)
                return &tab;
        }
        return nullptr;
    }
    wendle_editor::drawing::DrawingView* view_of(fs::path const& path) const
    {
        wendle_app::app::DrawingTab* tab = shown_tab(path);
        return tab ? tab->view.get() : nullptr;
    }
    // The view's corner on screen, once its widget has drawn.
    std::optional<gui::Pos2> corner(gui::Context& ctx, fs::path const& path) const
    {
        wendle_editor::drawing::DrawingView* view = view_of(path);
        // The rectangle comes from the view's id, so it is empty both when no view is shown and
        // when the view exists but its widget has not been drawn yet.
        std::optional<gui::Rect> const drawn = view ? drawn_at(ctx, view->id()) : std::nullopt;
        return drawn ? std::optional(drawn->min) : std::nullopt;
    }
    // Drawing coordinates to screen ones, with the view's pan and zoom as they are at the call. It
    // leans on m_corner, which has to be taken from the same drawing first: Shown sets it for the
    // sketch, Hinted and PanelEllipse for the blank drawing.
    gui::Pos2 on_screen(wendle_editor::drawing::DrawingView const& view, gui::Pos2 p) const
    {
        return view.to_screen(m_corner, p);
    }
    // The pointer goes to the end in three moves with the button down, not in one jump, so the
    // view can see the drag start and go on. A drag by (150, 110) passes (15, 11) and (75, 55)
    // before it ends. The pauses leave time for frames between press, moves and release.
    std::vector<std::string> drag(gui::Pos2 from, gui::Pos2 to) const
    {
        gui::Vec2 const d = to - from;
        return { focus(), at(from), "sleep 0.2", "mousedown 1", "sleep 0.1", at(from + d * 0.1f), "sleep 0.1",
            at(from + d * 0.5f), "sleep 0.1", at(to), "sleep 0.2", "mouseup 1", "sleep 0.3" };
    }
    // Counts what shown() yields, not the length of elements: elements deleted by the user stay in
    // the list but are left out here. After Delete in the Deleted stage the list holds ten and
    // this gives five. Without a shown view the count is 0, so a stage waiting for a number keeps
    // waiting.
    std::size_t live() const
    {
        wendle_editor::drawing::DrawingView* view = view_of(blank());
        if (!view)
            return 0;
        return static_cast<std::size_t>(std::ranges::distance(view->drawing.shown()));
    }
    // The length of the undo list, which the checks use to tell how many steps an action made.
    std::size_t steps() const { return view_of(blank()) ? view_of(blank())->undo.size() : 0; }
    // A key, then a drag between two drawing points of the blank drawing.
    void key_and_drag(std::string const& key, gui::Pos2 from, gui::Pos2 to)
    {
        // The blank drawing must be the shown tab, as its view is used without a test. The screen
        // points are worked out here, before the key is sent, so the view must not pan or zoom
        // until the drag is over.
        wendle_editor::drawing::DrawingView& view = *view_of(blank());
        std::vector<std::string> moves { focus(), "key " + key, "sleep 0.3" };
        for (std::string& move : drag(on_screen(view, from), on_screen(view, to)))
            moves.push_back(std::move(move));
        // One run for the key and the drag together: the stages wait on m_hands.busy(), which so
        // covers the whole sequence.
        m_hands.run(moves);
    }
    // False, with no input sent, when the row has not been drawn. Opening uses that to try again
    // on the next frame, Blank takes it as a failure.
    bool click_row(gui::Context& ctx, fs::path const& path)
    {
        std::optional<gui::Rect> const row = drawn_at(ctx, wendle_ui::sidebar::row_id(path));
        if (!row)
            return false;
        m_hands.run({ focus(), at(row->center()), "sleep 0.2", "click 1", "sleep 0.4" });
        return true;
    }
    // The drawn shape kept, and the tool back to Select but for the pen.
    bool drawn(std::size_t count) const
    {
        wendle_editor::drawing::DrawingView* view = view_of(blank());
        // A shape counts only once the input has been played out and the gesture is over, so that
        // a shape still being dragged is not taken for a finished one.
        return !m_hands.busy() && view && live() == count && !view->gesture;
    }

    // Runs one stage's body per call. After a wait the condition is checked again, since the wait
    // can also end because time ran out; the check is then what records the failure.
    void step(gui::Context& ctx) override
    {
        switch (m_stage) {
        case Stage::Opening: {
            // The empty menu list is what makes this happen once: the first pass adds two entries,
            // so later frames that are still waiting for the sidebar's row skip it. It also means
            // the vault must not bring menus of its own, or the stamps would not be added either.
            if (opened() && m_app->plugins_mut().menus.empty()) {
                // Two buttons a plugin would put on drawings.
                m_app->plugins_mut().menus.push_back(
                    { "test.tray", "sort", "Sort shapes", "drawing-tray", wendle_ui::icons::Icon::List });
                m_app->plugins_mut().menus.push_back(
                    { "test.tray", "tidy", "Tidy up", "drawing-tray", wendle_ui::icons::Icon::Tag });
                // And two stamp libraries.
                for (char const* group : { "Flow", "Signs" }) {
                    // The name is made a std::string before it is compared, as == on two char
                    // pointers would compare addresses instead of letters.
                    auto items = wendle_core::excalidraw::library(std::string(group) == "Flow" ? FLOW : SIGNS);
                    check(items.has_value(), std::string("the ") + group + " library reads");
                    if (items)
                        m_app->plugins_mut().stamps.push_back(std::make_shared<wendle_app::app::PluginStamps const>(
                            wendle_app::app::PluginStamps { "test.stamps", group, std::move(*items) }));
                }
            }
            // The order of the two tests matters: the row is looked for and clicked only when the
            // app has opened. Until then, or while the row is missing, the stage stays here until
            // PATIENT has passed.
            if (!opened() || !click_row(ctx, sketch())) {
                if (waited(PATIENT)) {
                    check(false, "the sidebar lists Sketch.excalidraw");
                    next(Stage::Done);
                }
                return;
            }
            next(Stage::Shown);
            return;
        }
        case Stage::Shown: {
            std::optional<gui::Pos2> const at_corner = corner(ctx, sketch());
            // Besides the drawn view this asks for more than ten frames, so the fit and the
            // picture below are not taken from the first ones.
            if (waiting_for(!m_hands.busy() && at_corner && m_frames > 10))
                return;
            wendle_editor::drawing::DrawingView* view = view_of(sketch());
            check(view && at_corner, "a click on Sketch.excalidraw in the sidebar opens the drawing in a tab");
            if (!view || !at_corner)
                return next(Stage::Done);
            m_corner = *at_corner;
            // A fitted drawing may be shrunk to a tenth but is not enlarged past its own size,
            // hence the upper bound of 1.
            check(view->fitted && view->zoom <= 1.0f && view->zoom >= 0.1f, "fitted into the tab");
            // SKETCH has nine elements, so the bound asks for more primitives than there are
            // elements. It has to grow with SKETCH.
            check(view->rebuilds >= 1 && view->painted.prims.size() > 9, "every element painted");
            // Taken before the pan and the click below, so that it shows the drawing as it was
            // fitted, with nothing selected.
            screenshot(ctx, "kinds");
            // The same drawing as the SVG picture notes embed, drawn by rsvg-convert.
            std::string const svg = m_out + "_svg.svg";
            // The stream is a temporary, closed at the end of this statement. That matters,
            // because rsvg-convert opens the file two statements later and has to find it
            // complete.
            std::ofstream(svg) << wendle_core::excalidraw::to_svg(view->drawing, m_dark, 20.0f);
            std::string const command = "rsvg-convert -b '" + std::string(m_dark ? "#1e1e24" : "#ffffff") + "' -o '"
                + m_out + "_svg.png' '" + svg + "'";
            check(std::system(command.c_str()) == 0, "rsvg-convert draws the drawing's SVG");
            // Clear of the style panel the selection brings up at the left.
            view->pan.x += 150.0f;
            // Worked out after the pan above, so it allows for the shift. The point (20, 20) is
            // inside the 220 by 120 rectangle but above and to the left of its label, which starts
            // at (60, 47), so the click meets the box and not the text.
            gui::Pos2 const left = on_screen(*view, { 20, 20 });
            m_hands.run({ focus(), at(left), "sleep 0.3", "click 1", "sleep 0.4" });
            next(Stage::Selected);
            return;
        }
        case Stage::Selected: {
            wendle_editor::drawing::DrawingView* view = view_of(sketch());
            // Compared as a whole list: the rectangle alone must be selected, not its label with
            // it.
            bool const chosen = view && view->selected == std::vector<std::string> { "rect" };
            if (waiting_for(!m_hands.busy() && chosen))
                return;
            check(chosen, "a click on the rectangle selects it");
            // The pan above was set directly on the view and must not count as an edit either. The
            // revision is what Saving later compares with the saved one, so a mere click that
            // raised it would have the file written again.
            check(view && view->undo.empty() && view->revision == 0, "a click changes nothing");
            screenshot(ctx, "selected");
            if (!view)
                return next(Stage::Done);
            // Zoom 2 with the rectangle in the middle of the view.
            std::optional<gui::Rect> const drawn = drawn_at(ctx, view->id());
            view->zoom = 2.0f;
            // The rectangle's middle is (110, 60), which zoom 2 takes to (220, 120); taking that
            // from half the view's size leaves the pan that centres it. In a view of 1000 by 700
            // the pan is (280, 230), and the middle lands on (500, 350).
            view->pan = drawn->size() * 0.5f - gui::Vec2 { 110, 60 } * 2.0f;
            m_frames_here = 0;
            next(Stage::Zoomed);
            return;
        }
        case Stage::Zoomed: {
            // The third call goes on, so frames are drawn at the new zoom and pan before the
            // double click is aimed.
            if (++m_frames_here < 3)
                return;
            wendle_editor::drawing::DrawingView* view = view_of(sketch());
            // Well inside the rectangle, clear of the style panel's column,
            // which takes the presses over it.
            m_inside = on_screen(*view, { 80, 40 });
            // The point is kept in m_inside so that a second try in Labelled clicks the very same
            // place.
            m_hands.run({ focus(), at(m_inside), "sleep 0.4", "click --repeat 2 --delay 60 1", "sleep 0.5" });
            m_frames_here = 0;
            next(Stage::Labelled);
            return;
        }
        case Stage::Labelled: {
            wendle_editor::drawing::DrawingView* view = view_of(sketch());
            // The click is on the rectangle, yet the element being written must be the text that
            // names it in containerId.
            bool const writing = view && view->writing && view->writing->id == "label";
            // On a loaded machine the two clicks can reach frames further
            // apart than a double click's time, and the window saw two
            // clicks: once the frames have had the clicks, it is tried again.
            if (!writing && !m_hands.busy() && ++m_frames_here > 10 && m_double_clicks < 6) {
                // At most six more tries. The frame count rises only while the label is closed and
                // the hands are idle, because the tests before it cut the condition short, so each
                // try gets more than ten idle frames to show its effect before the next.
                ++m_double_clicks;
                m_frames_here = 0;
                m_hands.run({ focus(), at(m_inside), "sleep 0.4", "click --repeat 2 --delay 60 1", "sleep 0.5" });
                return;
            }
            if (waiting_for(!m_hands.busy() && steady(writing)))
                return;
            check(writing, "a double click on the rectangle opens its label");
            // Escape below goes wherever the keyboard is, so the field has to have it for the key
            // to close the label.
            check(writing && view->has_focus(ctx), "the label's field has the keyboard");
            screenshot(ctx, "label");
            m_hands.run({ focus(), "key Escape", "sleep 0.4" });
            next(Stage::Blank);
            return;
        }
        case Stage::Blank: {
            wendle_editor::drawing::DrawingView* view = view_of(sketch());
            if (waiting_for(!m_hands.busy() && view && !view->writing))
                return;
            // An empty undo list shows that opening and leaving a label without typing makes no
            // step.
            check(view && !view->writing && view->undo.empty(), "Escape leaves the label as it was");
            if (!click_row(ctx, blank())) {
                check(false, "the sidebar lists Blank.excalidraw");
                return next(Stage::Done);
            }
            next(Stage::Hinted);
            return;
        }
        case Stage::Hinted: {
            std::optional<gui::Pos2> const at_corner = corner(ctx, blank());
            if (waiting_for(!m_hands.busy() && at_corner && steady(true)))
                return;
            check(at_corner.has_value(), "the empty drawing opens");
            if (!at_corner)
                return next(Stage::Done);
            // The earlier corner belonged to the sketch's view; without this the drags below would
            // be placed by the wrong one.
            m_corner = *at_corner;
            check(view_of(blank())->zoom == 1.0f, "an empty drawing at zoom 1, its middle at (0, 0)");
            screenshot(ctx, "empty");
            // The points lie on both sides of (0, 0), which falls inside the window only because
            // an empty drawing has its origin in the middle of the view. The later shapes are set
            // apart from one another so that no drag starts on an earlier one.
            key_and_drag("r", { -250, -200 }, { -100, -90 });
            next(Stage::Rectangle);
            return;
        }
        case Stage::Rectangle: {
            if (waiting_for(drawn(1)))
                return;
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            // New elements go to the end of the list, so the first shape is at 0, the ellipse at 1
            // and so on. The later stages find their shapes by these places.
            check(live() == 1 && view->drawing.elements[0].kind.tag() == wendle_core::excalidraw::Kind::Rectangle,
                "R and a drag draw a rectangle");
            // Being back in Select is why each following shape sends its tool's key again.
            check(view->tool == wendle_editor::drawing::Tool::Select && steps() == 1,
                "one step, and the tool back to Select");
            key_and_drag("o", { -50, -200 }, { 100, -90 });
            next(Stage::Ellipse);
            return;
        }
        case Stage::Ellipse: {
            if (waiting_for(drawn(2)))
                return;
            check(live() == 2
                    && view_of(blank())->drawing.elements[1].kind.tag() == wendle_core::excalidraw::Kind::Ellipse,
                "O and a drag draw an ellipse");
            key_and_drag("a", { 150, -180 }, { 300, -60 });
            next(Stage::Arrow);
            return;
        }
        case Stage::Arrow: {
            if (waiting_for(drawn(3)))
                return;
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            check(live() == 3 && view->drawing.elements[2].end_arrowhead == "arrow", "A and a drag draw an arrow");
            std::vector<std::string> moves { focus(), "key p", "sleep 0.3", at(on_screen(*view, { -250, 40 })),
                "sleep 0.2", "mousedown 1", "sleep 0.1" };
            // Twelve moves, 20 to the right each, swinging 25 above and below y = 40: the first
            // goes to (-230, 65), the second to (-210, 15) and the last to (-10, 15). The button
            // stays down throughout, so it is all one stroke.
            for (int i = 1; i <= 12; ++i) {
                float const x = -250.0f + 20.0f * static_cast<float>(i);
                float const y = 40.0f + (i % 2 == 0 ? -25.0f : 25.0f);
                moves.push_back(at(on_screen(*view, { x, y })));
                moves.emplace_back("sleep 0.05");
            }
            moves.emplace_back("mouseup 1");
            moves.emplace_back("sleep 0.3");
            m_hands.run(moves);
            next(Stage::Scribble);
            return;
        }
        case Stage::Scribble: {
            if (waiting_for(drawn(4)))
                return;
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            Element const& stroke = view->drawing.elements[3];
            // More than five points is asked, not all that were sent, because moves only 0.05 s
            // apart can fall into the same frame.
            check(stroke.kind.tag() == wendle_core::excalidraw::Kind::Freedraw && stroke.points.size() > 5,
                "P and a scribble draw by hand");
            // Unlike the shape tools the pen is not put away after a stroke, so the T below also
            // has to take it out of use.
            check(view->tool == wendle_editor::drawing::Tool::Draw, "the pen stays in hand");
            m_hands.run({ focus(), "key t", "sleep 0.3", at(on_screen(*view, { 0, 120 })), "sleep 0.2", "click 1",
                "sleep 0.5" });
            next(Stage::Text);
            return;
        }
        case Stage::Text: {
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            // Typing starts only when the text is open; letters sent sooner would reach the view,
            // where they are tool keys.
            if (waiting_for(!m_hands.busy() && view && steady(view->writing.has_value())))
                return;
            check(view && view->writing, "T and a click open a text");
            m_hands.run({ focus(), "type --delay 60 'Hello'", "sleep 0.3", "key Escape", "sleep 0.4" });
            next(Stage::Typed);
            return;
        }
        case Stage::Typed: {
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            // Both are needed: the field closed and the fifth element there, since Escape is what
            // turns the typing into a finished text.
            if (waiting_for(!m_hands.busy() && view && !view->writing && live() == 5))
                return;
            check(live() == 5 && view->drawing.elements[4].text == "Hello", "typed and Escape writes the text");
            // The text counts as one step, not one for opening it and one for each of its five
            // letters.
            check(steps() == 5, "five shapes, five steps");
            // With the keyboard still in a text field, Ctrl+A would not reach the drawing's
            // shapes.
            check(view->has_focus(ctx) && view->tool == wendle_editor::drawing::Tool::Select,
                "the view has the keyboard back, the tool is Select");
            screenshot(ctx, "drawn");
            m_hands.run({ focus(), "key ctrl+a", "sleep 0.4" });
            next(Stage::All);
            return;
        }
        case Stage::All: {
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            if (waiting_for(!m_hands.busy() && view && view->selected.size() == 5))
                return;
            check(view->selected.size() == 5, "Ctrl+A selects all five");
            m_hands.run({ focus(), "key ctrl+d", "sleep 0.4" });
            next(Stage::Duplicated);
            return;
        }
        case Stage::Duplicated: {
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            if (waiting_for(!m_hands.busy() && live() == 10))
                return;
            // The copies follow the five originals in the list, so the first copy is element 5.
            // That the copies are the selection also matters for the next key: Delete must take
            // them and not the originals.
            check(live() == 10 && view->selected.size() == 5 && view->selected[0] == view->drawing.elements[5].id,
                "Ctrl+D copies them, the copies selected");
            m_hands.run({ focus(), "key Delete", "sleep 0.4" });
            next(Stage::Deleted);
            return;
        }
        case Stage::Deleted: {
            if (waiting_for(!m_hands.busy() && live() == 5))
                return;
            // The list keeps all ten, five of them marked, while live() leaves the marked ones
            // out.
            check(live() == 5 && view_of(blank())->drawing.elements.size() == 10, "Delete marks the copies deleted");
            // Five shapes, the duplicate and the delete make seven; Ctrl+A between them adds none.
            check(steps() == 7, "duplicate and delete, a step each");
            m_hands.run({ focus(), "key ctrl+z", "sleep 0.4" });
            next(Stage::Undone);
            return;
        }
        case Stage::Undone: {
            if (waiting_for(!m_hands.busy() && live() == 10))
                return;
            check(live() == 10, "Ctrl+Z brings the copies back");
            m_hands.run({ focus(), "key ctrl+z", "sleep 0.4" });
            next(Stage::UndoneAgain);
            return;
        }
        case Stage::UndoneAgain: {
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            if (waiting_for(!m_hands.busy() && view && view->drawing.elements.size() == 5))
                return;
            // Here the list itself is back to five. Undoing the duplicate takes the copies out,
            // whereas Delete had only marked them, so both the list and the live count are
            // checked.
            check(view->drawing.elements.size() == 5 && live() == 5, "Ctrl+Z again and the copies are gone");
            next(Stage::Saving);
            return;
        }
        case Stage::Saving: {
            wendle_app::app::DrawingTab* tab = shown_tab(blank());
            // Nothing is pressed to save. The stage waits for the app to write by itself, seen
            // when the saved revision catches up with the view's. Reading the file before that
            // could find an older state.
            if (waiting_for(tab && tab->saved_revision == tab->view->revision))
                return;
            check(tab && tab->saved_revision == tab->view->revision, "the autosave writes the drawing");
            // The script is in single quotes for the shell and uses double quotes inside. It exits
            // with 0 only for five elements; JSON that does not parse ends Python with another
            // status, and so does a missing python3, and each fails the check.
            std::string const command = "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                                        "sys.exit(0 if len(d[\"elements\"]) == 5 else 1)' '"
                + blank().string() + "'";
            check(std::system(command.c_str()) == 0, "the written drawing is JSON Python reads, five elements");
            auto const read = Drawing::parse(read_file(blank()));
            check(read && *read == tab->view->drawing, "and the drawing reads back as it is shown");
            // A copy, taken before close_id, since the tab and its view are not to be used after
            // that. Reopened compares against it.
            m_left = tab->view->drawing;
            m_app->close_id(tab->id, 0.0);
            next(Stage::Reopening);
            return;
        }
        case Stage::Reopening: {
            // Waiting until the tab is gone makes the next click open the file afresh instead of
            // going back to a tab that is still there.
            if (waiting_for(!shown_tab(blank()) && drawn_at(ctx, wendle_ui::sidebar::row_id(blank()))))
                return;
            click_row(ctx, blank());
            next(Stage::Reopened);
            return;
        }
        case Stage::Reopened: {
            wendle_app::app::DrawingTab* tab = shown_tab(blank());
            if (waiting_for(!m_hands.busy() && tab))
                return;
            check(tab && tab->view->drawing == m_left, "the drawing opened again is the drawing left");
            m_frames_here = 0;
            next(Stage::PanelEllipse);
            return;
        }
        case Stage::PanelEllipse: {
            // The toolbar's Ellipse button, then a drag.
            std::optional<gui::Pos2> const at_corner = corner(ctx, blank());
            if (waiting_for(!m_hands.busy() && at_corner && ++m_frames_here > 3))
                return;
            wendle_editor::drawing::DrawingView& view = *view_of(blank());
            // The view after reopening is a new one, so its corner is taken again, and its whole
            // rectangle is kept for placing the toolbar and panels. The later stages reuse both,
            // so the window must keep its size from here on.
            m_corner = *at_corner;
            m_view = *drawn_at(ctx, view.id());
            gui::Rect const bar = wendle_editor::drawing::toolbar_rect(m_view, 2, true);
            // The middle of the fifth button: 6 of margin, four buttons of 34 and half a button,
            // 16, give 158 from the bar's left edge. The numbers repeat the toolbar's layout and
            // have to follow it when it changes.
            gui::Pos2 const ellipse = bar.min + gui::Vec2 { 6.0f + 4.0f * 34.0f + 16.0f, 21.0f };
            std::vector<std::string> moves { focus(), at(ellipse), "sleep 0.3", "click 1", "sleep 0.4" };
            for (std::string& move : drag(on_screen(view, { -50, 200 }), on_screen(view, { 150, 300 })))
                moves.push_back(std::move(move));
            m_hands.run(moves);
            // Read while the moves just queued have yet to reach the view, so it is the count
            // before the ellipse. StyleUndone counts up from it.
            m_steps = steps();
            next(Stage::Restyled);
            return;
        }
        case Stage::Restyled: {
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            if (waiting_for(drawn(6)))
                return;
            Element const& oval = view->drawing.elements.back();
            check(oval.kind.tag() == wendle_core::excalidraw::Kind::Ellipse && view->selected.size() == 1,
                "the toolbar's Ellipse and a drag draw an ellipse, selected");
            // Copied, because oval refers to the element in the drawing, which the three clicks
            // below are about to change. The copy is what the undos are measured against.
            m_first = oval;
            screenshot(ctx, "panel");
            // The blue swatch, Dashed and Extra.
            gui::Rect const panel = wendle_editor::drawing::panel_rect(m_view, false);
            // The height of a control's middle in the panel's numbered row: 10 of margin, 56 for
            // each row above, 18 for the heading and 14 to the middle. Row 0 is 42 below the
            // panel's top, row 3 is 210 and row 4 is 266.
            auto const row
                = [&](int at) { return panel.min.y + 10.0f + 56.0f * static_cast<float>(at) + 18.0f + 14.0f; };
            float const left = panel.min.x + 12.0f;
            // Swatches are 36 apart, so the fourth has its middle at 3 * 36 + 14 = 122 from left.
            // The other two rows are 188 wide and split into three: the middle one is centred at
            // 94, the last at about 157.
            gui::Pos2 const blue { left + 3.0f * 36.0f + 14.0f, row(0) };
            gui::Pos2 const dashed { left + 188.0f / 2.0f, row(4) };
            gui::Pos2 const extra { left + 188.0f * 5.0f / 6.0f, row(3) };
            m_hands.run({ focus(), at(blue), "sleep 0.3", "click 1", "sleep 0.4", at(dashed), "sleep 0.3", "click 1",
                "sleep 0.4", at(extra), "sleep 0.3", "click 1", "sleep 0.4" });
            next(Stage::StyleUndone);
            return;
        }
        case Stage::StyleUndone: {
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            Element const& oval = view->drawing.elements.back();
            // All three changes have to be in before the undos start, or an undo could overtake a
            // click that is still to come.
            bool const styled
                = oval.stroke_color == "#1971c2" && oval.stroke_style == "dashed" && oval.stroke_width == 4.0f;
            if (waiting_for(!m_hands.busy() && styled))
                return;
            check(styled, "the blue swatch, Dashed and Extra restyle the ellipse");
            // The ellipse itself and the three style changes. Three undos therefore take back the
            // styles and leave the ellipse.
            check(steps() == m_steps + 4, "a step each");
            m_hands.run({ focus(), "key ctrl+z", "sleep 0.2", "key ctrl+z", "sleep 0.2", "key ctrl+z", "sleep 0.4" });
            next(Stage::NextEllipse);
            return;
        }
        case Stage::NextEllipse: {
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            Element const& oval = view->drawing.elements.back();
            bool const back = oval.stroke_color == m_first.stroke_color && oval.stroke_style == m_first.stroke_style
                && oval.stroke_width == m_first.stroke_width;
            if (waiting_for(!m_hands.busy() && back))
                return;
            check(back, "three undos bring the ellipse back to its first look");
            // The ellipse has its first look again, but the next check expects the new one in the
            // clicked style: undo gives back the element's look, not the style chosen for shapes
            // still to be drawn.
            key_and_drag("o", { 200, 200 }, { 380, 300 });
            next(Stage::TextPanel);
            return;
        }
        case Stage::TextPanel: {
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            if (waiting_for(drawn(7)))
                return;
            Element const& next_one = view->drawing.elements.back();
            check(next_one.stroke_color == "#1971c2" && next_one.stroke_style == "dashed"
                    && next_one.stroke_width == 4.0f,
                "the next ellipse is blue, dashed and extra thick");
            view->tool = wendle_editor::drawing::Tool::Text;
            // The ellipse just drawn is still selected. With nothing selected the panel shown is
            // the one for the Text tool and not the one for that shape.
            view->selected.clear();
            m_frames_here = 0;
            next(Stage::TextShot);
            return;
        }
        case Stage::TextShot: {
            if (++m_frames_here < 4)
                return;
            screenshot(ctx, "textpanel");
            view_of(blank())->tool = wendle_editor::drawing::Tool::Select;
            gui::Rect const bar = wendle_editor::drawing::toolbar_rect(m_view, 2, true);
            // The stamps button comes after ten slots of 34 and a gap of 9: 6 + 340 + 9 + 16 = 371
            // from the bar's left edge. It is there only because Opening added stamps.
            gui::Pos2 const button = bar.min + gui::Vec2 { 6.0f + 340.0f + 9.0f + 16.0f, 21.0f };
            m_hands.run({ focus(), at(button), "sleep 0.3", "click 1", "sleep 0.5" });
            next(Stage::StampsOpen);
            return;
        }
        case Stage::StampsOpen: {
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            if (waiting_for(!m_hands.busy() && view && steady(view->stamps_open)))
                return;
            check(view && view->stamps_open, "the toolbar's stamps button opens the stamps");
            screenshot(ctx, "stamps");
            // Counted before the click, so that the next stage can look for the difference
            // whatever the list held by then.
            m_elements = view->drawing.elements.size();
            // The first stamp's row, under the first heading.
            gui::Rect const panel = wendle_editor::drawing::stamps_rect(m_view);
            // From the panel's top, 8 of margin and 24 for the heading, then 38 down into the
            // first row, 70 in all. That row is "Step", the first item of the first library
            // pushed.
            m_hands.run({ focus(), at({ panel.center().x, panel.min.y + 8.0f + 24.0f + 38.0f }), "sleep 0.3", "click 1",
                "sleep 0.5" });
            next(Stage::StampPlaced);
            return;
        }
        case Stage::StampPlaced: {
            wendle_editor::drawing::DrawingView* view = view_of(blank());
            if (waiting_for(!m_hands.busy() && view && view->drawing.elements.size() > m_elements))
                return;
            // "Step" is made of a rectangle and a text bound to it, which is why two elements are
            // added but only one is selected. With another stamp in first place this number
            // changes.
            check(view->drawing.elements.size() == m_elements + 2 && view->selected.size() == 1,
                "a click on a stamp places its box and label, the box selected");
            next(Stage::Done);
            return;
        }
        case Stage::Done:
            // Reached after the last check and also from stages that cannot go on. Closing the
            // window ends the run, so a failure early on does not leave it hanging.
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

    using Drawing = wendle_core::excalidraw::Drawing;
    using Element = wendle_core::excalidraw::Element;

public:
    // Public because run_check fills them in after construction; the constructors are those of
    // Staged and do not know them.
    std::string m_out;
    bool m_dark = false;

private:
    Drawing m_left;
    Element m_first;
    gui::Pos2 m_corner;
    gui::Rect m_view;
    std::size_t m_steps = 0;
    std::size_t m_elements = 0;
    // Counts calls within one stage, and is shared by several of them. The stage before has to set
    // it to 0, or the next would go on at once.
    int m_frames_here = 0;
    int m_double_clicks = 0;
    gui::Pos2 m_inside;
};

// The driver with where its pictures go and which look it runs in.
struct Made {
    Stepped::Setup setup;
    bool dark = false;
};

// Both drawings are written before the app is made, so they are in the notes folder when it first
// lists it. The home is a local that lives until run_checks has returned, as the app works in its
// folder all that time.
int run_check(Arguments const& args)
{
    // The settings are lines of a name, a tab and a value: with --theme dark the first is "mode",
    // a tab and "dark".
    Home const home(fs::path(args.get("--vault")), "mode\t" + args.get("--theme") + "\nwelcome_seen\ttrue\n");
    std::ofstream(home.notes / "Sketch.excalidraw") << SKETCH;
    // A file of no bytes at all, which the app has to open as an empty drawing; it must exist for
    // the sidebar to have a row to click.
    std::ofstream(home.notes / "Blank.excalidraw") << "";
    Made const made { Stepped::Setup { .notes = home.notes, .out = args.get("OUT-PREFIX"), .accessible = true },
        args.get("--theme") == "dark" };
    // Rows and the view are found by their accessibility nodes.
    return run_checks(
        [made](std::unique_ptr<gui::App> app, SDL_Window* window) {
            // The lambda holds its own copy of made. The prefix and the look are set on the driver
            // before it is returned, so its first step can already use them.
            auto driver = std::make_unique<Driver>(std::move(app), window, made.setup);
            driver->m_out = made.setup.out;
            driver->m_dark = made.dark;
            return driver;
        },
        TOP_LEFT);
}

} // namespace drawing_checks

int wendle_check::drawing_main(int argc, char** argv)
{
    // run_check asks for its arguments by the names in this usage line, OUT-PREFIX, --theme and
    // --vault, so a name changed here has to be changed there too.
    return check_main(argc, argv,
        { .usage = "wendle_app_checks drawing OUT-PREFIX --theme dark|light --vault FIXTURE",
            .own_display = drawing_checks::OWN_DISPLAY },
        drawing_checks::run_check);
}
