// What the board draws above its cards, as the painter receives it:
// outlines, handles, dots and gesture previews; the tool bar and the bottom
// bar with the tray and the zoom control, their clicks and names; the cursor;
// sidebar links dropped on cards and on empty board.

#include <gtest/gtest.h>

#include <cmath>

#include "board_support.hpp"
#include "gui/interact.hpp"
#include "support/picture_stage.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/sidebar/drag.hpp"
#include "wendle_ui/theme/color.hpp"

namespace board_overlays_tests {

using namespace wendle_editor::board;
using gui::Color32;
using gui::Pos2;
using gui::output::CursorIcon;
using gui::shape::CircleShape;
using gui::shape::CubicBezierShape;
using gui::shape::RectShape;
using wendle_core::board::Node;
using wendle_editor::board::testing::BoardFrames;
using wendle_editor::board::testing::doc_of;
using wendle_editor::testing::all_of;
using wendle_editor::testing::Painted;

gui::Rect const VIEW = gui::Rect::from_min_size({ 0, 0 }, { 800, 600 });

// Board units are screen points: the camera's centre is the view's.
constexpr char const* CARDS = R"({"nodes":[
 {"id":"g","type":"group","x":20,"y":380,"width":400,"height":200},
 {"id":"a","type":"text","text":"A","x":100,"y":100,"width":200,"height":100},
 {"id":"b","type":"text","text":"B","x":500,"y":100,"width":200,"height":100},
 {"id":"c","type":"text","text":"C","x":100,"y":400,"width":100,"height":60}
]})";

// Drives one BoardView through headless frames, each call of `frame` being one whole frame. Tests
// write straight to the public fields of `view`, then run a frame to see the effect: shapes,
// cursor and output come from the last frame run, so a change made after it doesn't show yet.
struct Over {
    explicit Over(char const* json = CARDS, gui::Rect view_rect = VIEW)
        : rect(view_rect)
        , view(doc_of(json), gui::id::make("over"))
    {
        // `fitted` is set before the first frame so that the camera below is the one the tests
        // work with. With zoom 1 and the centre at the middle of `rect`, a board point has the
        // same numbers on the screen: card "a" at (100, 100) is painted at (100, 100), and pointer
        // positions can be read off the JSON.
        view.fitted = true;
        view.camera = Camera { rect.center(), 1.0f };
        // A first frame with the pointer at (790, 300), which is beside every card of CARDS, so
        // nothing starts out hovered.
        frame({ gui::input::PointerMovedEvent { { 790, 300 } } });
    }

    // `before` runs inside the frame, ahead of the board, for state the board must find in the
    // context when it is shown, such as the drag payload in `drop`. The return value is what
    // `show` gave in this frame alone; the painter's side of it stays in `last` and `frames`.
    BoardOutput frame(std::vector<gui::Event> events = {}, std::function<void(gui::Context&)> const& before = {})
    {
        gui::RawInput raw;
        raw.events = std::move(events);
        raw.time = frames.time;
        raw.modifiers = frames.modifiers;
        BoardOutput out;
        last = frames.headless.run(std::move(raw), [&](gui::Context& ctx) {
            if (access)
                gui::set_accessibility(ctx, true);
            if (before)
                before(ctx);
            // The surrounding Ui spans the whole screen while the board gets just `rect`, so a
            // view can be narrower or lower than the screen.
            gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, frames.screen);
            BoardContext context = frames.context();
            // Both folders point into the `vault` member, or are null while it is empty. Tests
            // switch between the two by assigning `vault` between frames.
            context.vault_folder = vault ? &*vault : nullptr;
            context.board_folder = vault ? &*vault : nullptr;
            context.tray = tray;
            context.keymap = &keymap;
            context.commands = &commands;
            out = view.show(ui, rect, context, frames.drawer);
            // Focus can be asked for only while there is a context, so the answer is kept for
            // checks after the frame.
            focused = view.has_focus(ctx);
        });
        // The clock moves a full second per frame, so the press and the release in `click` lie one
        // second apart.
        frames.time += 1.0;
        return out;
    }
    BoardOutput move(Pos2 p) { return frame({ gui::input::PointerMovedEvent { p } }); }
    // Three frames: the pointer arrives, the button goes down, the button comes up. The output
    // returned is that of the release, the frame in which clicks are reported; what the first two
    // frames gave is dropped.
    BoardOutput click(Pos2 p, gui::PointerButton b = gui::PointerButton::Primary)
    {
        move(p);
        frame({ gui::input::PointerButtonEvent { p, b, true, {} } });
        return frame({ gui::input::PointerButtonEvent { p, b, false, {} } });
    }

    std::vector<Painted> shapes() const { return frames.shapes(); }
    // Matches the exact stroke colour, so a scaled accent (the marquee's, for one) is not found
    // when asking for the plain accent. Rectangles with a stroke of width zero paint no outline
    // and are left out.
    std::vector<RectShape> rects(Color32 stroke) const
    {
        std::vector<RectShape> out;
        for (RectShape const& r : all_of<RectShape>(shapes())) {
            if (r.stroke.color == stroke && r.stroke.width > 0.0f)
                out.push_back(r);
        }
        return out;
    }
    // A connection dot is told from other circles by its fill, the theme's background, together
    // with the stroke colour. The radius is left open, since the dot under the pointer is larger.
    std::vector<CircleShape> dots(Color32 stroke) const
    {
        std::vector<CircleShape> out;
        for (CircleShape const& c : all_of<CircleShape>(shapes())) {
            if (c.stroke.color == stroke && c.fill == frames.theme.bg)
                out.push_back(c);
        }
        return out;
    }
    // The id must be in the document, as the search result is dereferenced as it is. The reference
    // points into the live node list: read it before running a frame that may add cards.
    Node const& node(std::string_view id)
    {
        auto const& nodes = view.doc().board.nodes;
        return *std::ranges::find(nodes, id, &Node::id);
    }
    // Counts undo entries, so 0 means no edit was recorded and 1 means a drop can be undone in one
    // step.
    std::size_t steps() const { return view.doc().undo.size(); }
    CursorIcon cursor() const { return frames.headless.output().platform_output.cursor_icon; }

    gui::Rect rect;
    BoardFrames frames;
    wendle_ui::commands::CommandRegistry commands = wendle_ui::commands::CommandRegistry::builtin();
    wendle_ui::keymap::Keymap keymap;
    std::vector<TrayButton> tray;
    std::optional<std::filesystem::path> vault;
    BoardView view;
    gui::output::FullOutput last;
    // Set this before running a frame to have `last.accessibility` filled; the flag is read at the
    // start of each frame.
    bool access = false;
    bool focused = false;
};

gui::Rect box(float x, float y, float w, float h)
{
    return gui::Rect::from_min_size({ x, y }, { w, h });
}

TEST(BoardOverlays, OutlinesHandlesAndDotsFollowTheSelectionAndTheHover)
{
    struct Case {
        char const* name;
        std::vector<std::string> selected;
        std::optional<std::string> writing;
        Pos2 pointer;
        std::size_t outlines;
        // Expected number of resize handles: four for a single selected card, none for several or
        // for a card being written.
        std::size_t handles;
        // The card whose top dot shows, when dots show.
        std::optional<Pos2> top_dot;
    };
    // The pointer at (790, 300) hovers nothing, so dots there come from the selection; (600, 150)
    // is the middle of "b". The top dot sits halfway along the top edge: "a" spans x 100 to 300,
    // which gives (200, 100).
    Case const cases[] = {
        { "one selected: outline, four handles, its dots", { "a" }, std::nullopt, { 790, 300 }, 1, 4,
            Pos2 { 200, 100 } },
        { "two selected: outlines only", { "a", "b" }, std::nullopt, { 790, 300 }, 2, 0, std::nullopt },
        { "the hovered card's dots beat the selected's", { "a" }, std::nullopt, { 600, 150 }, 1, 4, Pos2 { 600, 100 } },
        { "the card being written: nothing but its ring", { "a" }, "a", { 790, 300 }, 0, 0, std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Over b;
        // The pointer is put in place first, then the selection and the writing state are set, and
        // the second move paints them with the pointer at rest.
        b.move(c.pointer);
        b.view.selected = c.selected;
        if (c.writing)
            b.view.start_writing(*c.writing);
        b.move(c.pointer);
        std::vector<RectShape> outlines;
        std::size_t handles = 0;
        for (RectShape const& r : b.rects(b.frames.theme.accent)) {
            // A card's outline is its rectangle grown by 1 on every side: (100, 100, 200, 100)
            // becomes (99, 99, 202, 102). Checking the place as well as the stroke keeps other
            // accent rectangles out of the count.
            bool const around_a_card = r.rect == box(99, 99, 202, 102) || r.rect == box(499, 99, 202, 102);
            if (r.stroke_kind == gui::StrokeKind::Outside && r.stroke.width == 2.0f && around_a_card)
                outlines.push_back(r);
            // Handles are 7 by 7 squares filled with the background colour, which tells them from
            // the outlines in the same accent stroke.
            if (r.rect.width() == 7.0f && r.rect.height() == 7.0f && r.fill == b.frames.theme.bg)
                ++handles;
        }
        EXPECT_EQ(outlines.size(), c.outlines);
        if (c.outlines == 1 && !c.writing) {
            EXPECT_EQ(outlines[0].rect, box(99, 99, 202, 102)) << "1 point larger than the card";
        }
        EXPECT_EQ(handles, c.handles);
        std::vector<CircleShape> const dots = b.dots(b.frames.theme.accent);
        if (!c.top_dot) {
            EXPECT_TRUE(dots.empty());
            continue;
        }
        // Stops the test here on a wrong count, because the lines below index into the list. The
        // order matters too: the top dot is painted first.
        ASSERT_EQ(dots.size(), 4u);
        EXPECT_EQ(dots[0].center, *c.top_dot);
        EXPECT_EQ(dots[0].radius, 5.0f);
    }

    // The dot under the pointer grows.
    Over b;
    // The pointer at (200, 103) is 3 points below the centre of the top dot at (200, 100), near
    // enough to count as on it. The others keep radius 5.
    b.view.selected = { "a" };
    b.move({ 200, 103 });
    std::vector<CircleShape> const dots = b.dots(b.frames.theme.accent);
    ASSERT_EQ(dots.size(), 4u);
    EXPECT_EQ(dots[0].radius, 6.5f);
    EXPECT_EQ(dots[1].radius, 5.0f);
}

TEST(BoardOverlays, TheConnectPreviewCurvesToThePointerOverTargetDots)
{
    Over b;
    // The gesture is put in by hand rather than dragged. It starts at the middle of the right side
    // of "a", (300, 150), and its loose end is at the pointer, 10 points inside "b".
    b.view.gesture = gesture::Connect { "a", Side::Right, { 510, 150 } };
    b.move({ 510, 150 });
    std::vector<CubicBezierShape> const curves = all_of<CubicBezierShape>(b.shapes());
    ASSERT_EQ(curves.size(), 1u);
    CubicBezierShape const& curve = curves[0];
    EXPECT_EQ(curve.points[0], (Pos2 { 300, 150 }));
    // d = 210: c = 0.4 d = 84, inside 24 .. 160.
    EXPECT_NEAR(curve.points[1].x, 384.0f, 1e-3);
    EXPECT_EQ(curve.points[1].y, 150.0f);
    // The loose end has no side to leave from, so its control point falls together with the end
    // point. The end stays at the pointer and doesn't jump to the dot of "b" at (500, 150).
    EXPECT_EQ(curve.points[2], (Pos2 { 510, 150 }));
    EXPECT_EQ(curve.points[3], (Pos2 { 510, 150 }));
    EXPECT_EQ(curve.stroke.width, 2.0f);

    // Cards that could be a target but aren't under the pointer show their dots in the accent
    // scaled to 0.4, so the two groups can be told apart by stroke colour.
    Color32 const faint = wendle_ui::theme::scaled(b.frames.theme.accent, 0.4f);
    std::vector<CircleShape> const hot = b.dots(b.frames.theme.accent);
    std::vector<CircleShape> const cold = b.dots(faint);
    // The source's own four dots, and b's under the pointer (left side nearest).
    ASSERT_EQ(hot.size(), 8u);
    // Just one dot grows, the one the arrow would join: the left dot of "b", although the pointer
    // is 10 points away from its centre.
    EXPECT_EQ(std::ranges::count(hot, 6.5f, &CircleShape::radius), 1);
    EXPECT_TRUE(std::ranges::any_of(hot, [](CircleShape const& d) {
        return d.radius == 6.5f && d.center == Pos2 { 500, 150 };
    }));
    EXPECT_EQ(cold.size(), 4u) << "c only: never a group, never the source";

    // Close by, the handle stays at least 24 points long at zoom 1.
    b.view.gesture = gesture::Connect { "a", Side::Right, { 310, 150 } };
    // The distance is now 10, and 0.4 of it is 4. The lower limit of 24 takes over, which puts the
    // control point at 300 + 24 = 324.
    b.move({ 310, 150 });
    EXPECT_NEAR(all_of<CubicBezierShape>(b.shapes()).at(0).points[1].x, 324.0f, 1e-3);
}

TEST(BoardOverlays, MarqueeAndDrawOutPreviews)
{
    Over b;
    // The marquee runs from (90, 90) to (150, 150) and covers just the top left corner of "a".
    // Touching a card is enough to outline it; it need not lie inside.
    b.view.gesture = gesture::Marquee { {}, { 90, 90 }, { 150, 150 } };
    b.move({ 150, 150 });
    std::size_t touched = 0;
    // The marquee's own rectangle is stroked in the accent scaled to 0.8, so `rects` with the
    // plain accent doesn't return it and the count holds card outlines alone.
    for (RectShape const& r : b.rects(b.frames.theme.accent))
        touched += r.stroke_kind == gui::StrokeKind::Outside ? 1 : 0;
    EXPECT_EQ(touched, 1u) << "a, touched by the marquee";
    Color32 const soft = wendle_ui::theme::scaled(b.frames.theme.accent, 0.08f);
    std::vector<RectShape> const marquee = b.rects(wendle_ui::theme::scaled(b.frames.theme.accent, 0.8f));
    ASSERT_EQ(marquee.size(), 1u);
    EXPECT_EQ(marquee[0].rect, box(90, 90, 60, 60));
    EXPECT_EQ(marquee[0].fill, soft);

    // The preview is the box between the press at (400, 250) and the pointer at (450, 300), which
    // is 50 by 50.
    b.view.gesture = gesture::DrawOut { BoardTool::Text, { 400, 250 }, { 450, 300 } };
    b.move({ 450, 300 });
    bool text_preview = false;
    for (RectShape const& r : b.rects(b.frames.theme.accent))
        text_preview |= r.rect == box(400, 250, 50, 50) && r.fill == soft && r.stroke.width == 1.5f;
    EXPECT_TRUE(text_preview);

    b.view.gesture = gesture::DrawOut { BoardTool::Group, { 400, 250 }, { 450, 300 } };
    b.move({ 450, 300 });
    for (RectShape const& r : b.rects(b.frames.theme.accent))
        EXPECT_NE(r.rect, box(400, 250, 50, 50)) << "a group's outline is dashed, not a box";
    // Counts accent strokes whether a dash arrives as a line segment or as a path. A box of 50 by
    // 50 has 200 points of outline, and 200 / 10 gives 20 dashes; the check accepts one fewer.
    std::size_t dashes = 0;
    for (Painted const& p : b.shapes()) {
        if (auto const* line = std::get_if<gui::shape::LineSegmentShape>(&p.shape.value))
            dashes += line->stroke.color == b.frames.theme.accent ? 1 : 0;
        if (auto const* path = std::get_if<gui::shape::PathShape>(&p.shape.value))
            dashes += path->stroke.color == b.frames.theme.accent ? 1 : 0;
    }
    // 200 points of outline in pieces of 6 with gaps of 4.
    EXPECT_GE(dashes, 19u);
}

TEST(BoardBars, PlacesSizesAndWhenTheyHide)
{
    // The tool bar is centred: (800 - 166) / 2 = 317, 12 points below the top. The bottom bar ends
    // 14 points from the right and the bottom edge: 634 + 152 = 786 and 556 + 30 = 586.
    EXPECT_EQ(toolbar_rect(VIEW), box(317, 12, 166, 38));
    EXPECT_EQ(bottom_bar_rect(VIEW, 0), box(634, 556, 152, 30));
    // Two tray buttons widen the bar by 69 points: 30 for each button and 9 more beside them.
    EXPECT_EQ(bottom_bar_rect(VIEW, 2).width(), 221.0f);

    struct Case {
        char const* name;
        gui::Rect view;
        bool toolbar;
        bool bottom;
    };
    // The limits follow from the sizes above. The bottom bar needs 152 + 14 = 166 points of width,
    // the same as the tool bar's own width, and 30 + 14 = 44 of height. The tool bar reaches down
    // to 12 + 38 = 50, so a view 44 high has no room for it.
    Case const cases[] = {
        { "room for both", VIEW, true, true },
        { "166 wide holds both, to the point", box(0, 0, 166, 600), true, true },
        { "165 wide holds neither", box(0, 0, 165, 600), false, false },
        { "44 high holds the bottom bar alone", box(0, 0, 800, 44), false, true },
        { "43 high holds neither", box(0, 0, 800, 43), false, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Over b(CARDS, c.view);
        // The constructor leaves the pointer at (790, 300), which is outside the narrow and the
        // low views, so it is moved into the view first.
        b.move(c.view.center());
        bool toolbar = false;
        bool bottom = false;
        for (RectShape const& r : b.rects(b.frames.theme.border)) {
            toolbar |= r.rect == toolbar_rect(c.view);
            bottom |= r.rect == bottom_bar_rect(c.view, 0);
        }
        EXPECT_EQ(toolbar, c.toolbar);
        EXPECT_EQ(bottom, c.bottom);
    }
}

TEST(BoardBars, ToolTipsNameTheShortcutInForce)
{
    wendle_ui::commands::CommandRegistry const commands = wendle_ui::commands::CommandRegistry::builtin();
    wendle_ui::keymap::Keymap keymap;
    EXPECT_EQ(tool_tip(BoardTool::Select, &keymap, &commands), "Select and move   V");
    EXPECT_EQ(tool_tip(BoardTool::Arrow, &keymap, &commands), "Arrow: drag from one card to another   A");
    // An empty binding takes the shortcut away, and the tip then loses both the key and the spaces
    // before it.
    ASSERT_TRUE(keymap.apply_line("board.tool.select", ""));
    EXPECT_EQ(tool_tip(BoardTool::Select, &keymap, &commands), "Select and move");
    // Without a keymap and a registry there is no shortcut to look up, and the tip is the bare
    // text.
    EXPECT_EQ(tool_tip(BoardTool::Hand, nullptr, nullptr), "Pan (or hold Space)");

    // Zoom is shown as a whole percentage: 1.953125 is 195.3125 percent, shown as 195%.
    struct Zoom {
        float zoom;
        char const* shown;
    };
    for (Zoom const z : { Zoom { 1.953125f, "195%" }, Zoom { 0.8f, "80%" }, Zoom { 2.5f, "250%" } })
        EXPECT_EQ(zoom_percent(z.zoom), z.shown);
}

TEST(BoardBars, ClicksPickToolsZoomAndFit)
{
    Over b;
    // The Text tool's button, the third.
    b.click({ 317 + 4 + 64 + 15, 30 });
    // The click was at x = 400: the bar's left edge 317, 4 of padding, 64 for the two buttons
    // before it, and 15 to the middle of this one.
    EXPECT_EQ(b.view.tool, BoardTool::Text);
    EXPECT_TRUE(b.focused) << "keys reach the board again";
    EXPECT_TRUE(b.view.doc().board.nodes.size() == 4u && b.steps() == 0u) << "the click makes no card";

    // From the left the bar holds zoom out (30), the percentage (54), zoom in (30) and fit (30),
    // with 4 points of padding at both ends: 4 + 30 + 54 + 30 + 30 + 4 = 152. The four points
    // below are the middles of these parts.
    gui::Rect const bar = bottom_bar_rect(VIEW, 0);
    Pos2 const zoom_out { bar.min.x + 4 + 15, bar.center().y };
    Pos2 const percent { bar.min.x + 4 + 30 + 27, bar.center().y };
    Pos2 const zoom_in { bar.min.x + 4 + 30 + 54 + 15, bar.center().y };
    Pos2 const fit { bar.min.x + 4 + 30 + 54 + 30 + 15, bar.center().y };
    struct Case {
        char const* name;
        float from;
        Pos2 at;
        float to;
    };
    // One step is a factor of 1.25: 1.0 becomes 0.8 going out and 1.25 going in. Zoom is held
    // between 0.1 and 2.5, so a click at either limit changes nothing.
    Case const cases[] = {
        { "out", 1.0f, zoom_out, 0.8f },
        { "out at the least", 0.1f, zoom_out, 0.1f },
        { "in", 1.0f, zoom_in, 1.25f },
        { "in at the most", 2.5f, zoom_in, 2.5f },
        { "the percentage resets", 2.0f, percent, 1.0f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets both centre and zoom anew, so no case depends on the one before. The centre is off
        // the view's middle, which shows that the buttons zoom about the camera's centre and not
        // about the pointer.
        b.view.camera = Camera { { 123, 45 }, c.from };
        b.click(c.at);
        EXPECT_FLOAT_EQ(b.view.camera.zoom, c.to);
        EXPECT_EQ(b.view.camera.centre, (Pos2 { 123, 45 })) << "the middle of the view stays";
    }
    // Starts far away from all the cards, so the fit has to change both the centre and the zoom.
    b.view.camera = Camera { { 5000, 5000 }, 2.0f };
    b.click(fit);
    EXPECT_EQ(b.view.camera, b.view.fitted_camera());
    EXPECT_LE(b.view.camera.zoom, 1.0f);

    // With no cards there is nothing to fit, and the camera goes to the origin at zoom 1.
    Over empty(R"({"nodes":[]})");
    empty.view.camera = Camera { { 50, 50 }, 2.0f };
    empty.click(fit);
    EXPECT_EQ(empty.view.camera, (Camera { { 0, 0 }, 1.0f }));
}

TEST(BoardBars, TrayPressesAreReportedForOneFrame)
{
    Over b;
    b.tray = { { "p.one", "sort", "Sort cards", wendle_ui::icons::Icon::List },
        { "p.two", "tidy", "Tidy", wendle_ui::icons::Icon::Tag } };
    b.move({ 400, 300 });
    // The bar must be measured with the same number of tray buttons as are set, because it grows
    // with them. Tray buttons come first from the left: the first is centred at 4 + 15, the second
    // 30 further on.
    gui::Rect const bar = bottom_bar_rect(VIEW, 2);
    Pos2 const second { bar.min.x + 4 + 30 + 15, bar.center().y };
    BoardOutput const primary = b.click(second);
    // The last field tells the button used: false for the primary one, true for the secondary one.
    EXPECT_EQ(primary.tray_click, (TrayClick { "p.two", "tidy", false }));
    EXPECT_FALSE(b.frame().tray_click) << "gone the frame after";
    BoardOutput const secondary = b.click({ bar.min.x + 4 + 15, bar.center().y }, gui::PointerButton::Secondary);
    EXPECT_EQ(secondary.tray_click, (TrayClick { "p.one", "sort", true }));
    EXPECT_EQ(secondary.menu, BoardMenu {}) << "no board menu under the bar";
}

TEST(BoardBars, TheToolsAndBarItemsAreNamedUnderTheBoard)
{
    Over b;
    b.tray = { { "p.one", "sort", "Sort cards", wendle_ui::icons::Icon::List } };
    b.access = true;
    // Runs a new frame on each call, so camera changes made just before are in the labels. It
    // takes the direct children of the board's own node, found by the view's id, and gives an
    // empty list when there is no tree.
    auto names = [&] {
        b.frame();
        std::vector<std::string> out;
        if (!b.last.accessibility)
            return out;
        gui::accessibility::Tree const& tree = *b.last.accessibility;
        gui::accessibility::Node const* board = tree.find({ b.view.id().value });
        for (gui::accessibility::NodeId const child :
            board ? board->children : std::vector<gui::accessibility::NodeId> {}) {
            if (gui::accessibility::Node const* node = tree.find(child))
                out.push_back(node->label);
        }
        return out;
    };
    auto has = [](std::vector<std::string> const& all, std::string const& name) {
        return std::ranges::find(all, name) != all.end();
    };
    // At the fitted camera the last button says that everything is in view. Further down the zoom
    // alone is changed: above the fitted one the button offers to show everything, below it to
    // fill the view.
    b.view.camera = b.view.fitted_camera();
    std::vector<std::string> const fitted = names();
    std::vector<std::string> const wanted
        = { "Select and move   V", "Pan (or hold Space)   H", "Text card: drag it out, or click   T",
              "Group: drag it out, or click   G", "Arrow: drag from one card to another   A", "Sort cards", "Zoom out",
              "100%", "Zoom in", "Everything's in view" };
    for (std::string const& name : wanted)
        EXPECT_TRUE(has(fitted, name)) << name << " in " << ::testing::PrintToString(fitted);

    b.view.camera.zoom = 2.5f;
    EXPECT_TRUE(has(names(), "Show everything"));
    b.view.camera.zoom = 0.1f;
    EXPECT_TRUE(has(names(), "Fill the view"));
}

TEST(BoardCursor, FollowsTheToolTheHitAndTheGesture)
{
    struct Case {
        char const* name;
        BoardTool tool;
        std::optional<Gesture> gesture;
        std::vector<std::string> selected;
        Pos2 at;
        CursorIcon cursor;
    };
    // Card "a" spans (100, 100) to (300, 200). Edge points are chosen away from the dots at the
    // middle of the sides: (150, 100) is 50 points from the top dot, so the edge is what is hit.
    // The dot case has no selection, as hovering the card is enough. In the last case the bar wins
    // over the Hand tool.
    Case const cases[] = {
        { "hand tool", BoardTool::Hand, std::nullopt, {}, { 400, 300 }, CursorIcon::Grab },
        { "text tool", BoardTool::Text, std::nullopt, {}, { 400, 300 }, CursorIcon::Crosshair },
        { "arrow tool", BoardTool::Arrow, std::nullopt, {}, { 150, 150 }, CursorIcon::Crosshair },
        { "select on a card", BoardTool::Select, std::nullopt, {}, { 150, 150 }, CursorIcon::Default },
        { "select on a dot", BoardTool::Select, std::nullopt, {}, { 200, 101 }, CursorIcon::Crosshair },
        { "top edge", BoardTool::Select, std::nullopt, { "a" }, { 150, 100 }, CursorIcon::ResizeVertical },
        { "left edge", BoardTool::Select, std::nullopt, { "a" }, { 100, 130 }, CursorIcon::ResizeHorizontal },
        { "top right", BoardTool::Select, std::nullopt, { "a" }, { 300, 100 }, CursorIcon::ResizeNeSw },
        { "bottom right", BoardTool::Select, std::nullopt, { "a" }, { 300, 200 }, CursorIcon::ResizeNwSe },
        { "panning", BoardTool::Select, gesture::Pan {}, {}, { 400, 300 }, CursorIcon::Grabbing },
        { "marquee", BoardTool::Select, gesture::Marquee {}, {}, { 400, 300 }, CursorIcon::Default },
        { "resizing", BoardTool::Select,
            gesture::Resize { .id = {}, .from = {}, .start = {}, .merged = false, .handle = ResizeHandle::BottomLeft },
            {}, { 400, 300 }, CursorIcon::ResizeNeSw },
        { "connecting", BoardTool::Select, gesture::Connect { "a", Side::Top, {} }, {}, { 400, 300 },
            CursorIcon::Crosshair },
        { "over the tool bar", BoardTool::Hand, std::nullopt, {}, { 400, 30 }, CursorIcon::PointingHand },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Over b;
        b.view.tool = c.tool;
        b.view.selected = c.selected;
        // Two moves to the same place: the first settles what is under the pointer, then the
        // gesture is set, and the second paints a frame with both.
        b.move(c.at);
        b.view.gesture = c.gesture;
        b.move(c.at);
        EXPECT_EQ(b.cursor(), c.cursor);
    }
    Over held;
    held.move({ 400, 300 });
    // The key goes down and isn't released, so Space counts as held in this frame.
    held.frame({ gui::input::KeyEvent { gui::input::Key::Space, true, false, {} } });
    EXPECT_EQ(held.cursor(), CursorIcon::Grab) << "Space held";
}

// A sidebar drag of `path` as "[[link]]" held over the board, released at `at`.
BoardOutput drop(Over& b, std::filesystem::path const& path, Pos2 at, std::string link = "[[Plan]]")
{
    wendle_ui::sidebar::LinkDrag const carried { std::move(link), path, false };
    // The payload is set again in both frames, before the board is shown, so that the board finds
    // a link being carried when the pointer arrives and still when the button comes up.
    auto hold = [&](gui::Context& ctx) {
        gui::state(ctx).set_payload(
            std::make_shared<wendle_ui::sidebar::LinkDrag const>(carried), typeid(wendle_ui::sidebar::LinkDrag));
    };
    b.frame({ gui::input::PointerMovedEvent { at } }, hold);
    // No press is sent, as the drag began in the sidebar. The output is that of the release, where
    // `append` is reported.
    return b.frame({ gui::input::PointerButtonEvent { at, gui::PointerButton::Primary, false, {} } }, hold);
}

TEST(BoardDrops, LinksGoIntoTextCardsAndNoteCards)
{
    // The group covers the whole view, so each drop is over it as well, and the cards on top must
    // win. The picture "p" lies within "t" and comes later in the list, which puts it above.
    constexpr char const* TARGETS = R"({"nodes":[
     {"id":"g","type":"group","x":0,"y":0,"width":800,"height":600},
     {"id":"w","type":"text","text":"word","x":100,"y":100,"width":100,"height":100},
     {"id":"e","type":"text","text":"","x":300,"y":100,"width":100,"height":100},
     {"id":"n","type":"text","text":"x\n","x":500,"y":100,"width":100,"height":100},
     {"id":"t","type":"text","text":"under","x":100,"y":300,"width":200,"height":200},
     {"id":"p","type":"file","file":"pics/a.png","x":150,"y":350,"width":100,"height":100},
     {"id":"f","type":"file","file":"Plan.md","x":500,"y":300,"width":100,"height":100}
    ]})";
    struct Case {
        char const* name;
        Pos2 at;
        std::string id;
        std::string text;
    };
    Case const cases[] = {
        { "after a word, on a line of its own", { 150, 150 }, "w", "word\n[[Plan]]" },
        { "an empty card takes the link alone", { 350, 150 }, "e", "[[Plan]]" },
        { "no second line break", { 550, 150 }, "n", "x\n[[Plan]]" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Over b(TARGETS);
        drop(b, "/v/Plan.md", c.at);
        auto const* text = std::get_if<wendle_core::board::kind::Text>(&b.node(c.id).kind);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, c.text);
        // Changing the text and selecting the card make up a single undo step.
        EXPECT_EQ(b.steps(), 1u);
        EXPECT_EQ(b.view.selected, std::vector<std::string> { c.id });
    }

    Over b(TARGETS);
    BoardOutput const no_vault = drop(b, "/v/Plan.md", { 550, 350 });
    EXPECT_FALSE(no_vault.append) << "no vault folder, no note to add to";
    // With the folder known, the note card's "Plan.md" becomes "/v/Plan.md". The board reports the
    // link to add to that file in its output and edits no card itself.
    b.vault = "/v";
    BoardOutput const appended = drop(b, "/v/Plan.md", { 550, 350 });
    EXPECT_EQ(appended.append, (Append { "/v/Plan.md", "[[Plan]]" }));
    EXPECT_EQ(b.steps(), 0u) << "the board stays as it is";

    // Over the picture card the text card below doesn't count: a new card.
    drop(b, "/v/Plan.md", { 200, 400 });
    // Seven cards before, eight now. The new one goes to the end of the list and becomes the
    // selection.
    EXPECT_EQ(b.view.doc().board.nodes.size(), 8u);
    EXPECT_EQ(std::get<wendle_core::board::kind::Text>(b.node("t").kind).text, "under");
    EXPECT_EQ(b.view.doc().board.nodes.back().id, b.view.selected.at(0));

    // Released outside the view: nothing.
    Over outside(TARGETS);
    // The folder is set so that the place alone decides: x = 900 is past the view's right edge at
    // 800.
    outside.vault = "/v";
    drop(outside, "/v/Plan.md", { 900, 150 });
    EXPECT_EQ(outside.steps(), 0u);
}

TEST(BoardDrops, OnEmptyBoardAFileCardSizedByItsKind)
{
    std::filesystem::path const vault = std::filesystem::temp_directory_path() / "wendle-board-drops";
    // The folder has to exist on disk for the case that drops one. The same call makes the vault
    // itself.
    std::filesystem::create_directories(vault / "folder");
    struct Case {
        char const* name;
        std::filesystem::path path;
        // The decoded size of the picture, or empty when no picture is decoded. An empty `size`
        // below means that no card is made.
        std::optional<gui::Vec2> pixels;
        std::optional<gui::Vec2> size;
    };
    // Pictures are 360 wide and keep their shape: 1000 by 250 gives 360 * 250 / 1000 = 90. The
    // height is held between 60 and 900: 100 by 1000 would give 3600 and gets 900, 4000 by 100
    // would give 9 and gets 60. The last case shares its leading characters with the vault but
    // lies in another folder, so paths must be compared part by part.
    Case const cases[] = {
        { "a note", vault / "Plan.md", std::nullopt, gui::Vec2 { 400, 400 } },
        { "a board", vault / "b.canvas", std::nullopt, gui::Vec2 { 320, 100 } },
        { "a drawing", vault / "d.excalidraw", std::nullopt, gui::Vec2 { 320, 100 } },
        { "a PDF", vault / "doc.pdf", std::nullopt, gui::Vec2 { 320, 100 } },
        { "a picture not decoded", vault / "a.png", std::nullopt, gui::Vec2 { 360, 270 } },
        { "a wide picture", vault / "a.png", gui::Vec2 { 1000, 250 }, gui::Vec2 { 360, 90 } },
        { "a tall one", vault / "a.png", gui::Vec2 { 100, 1000 }, gui::Vec2 { 360, 900 } },
        { "a very wide one", vault / "a.png", gui::Vec2 { 4000, 100 }, gui::Vec2 { 360, 60 } },
        { "a folder", vault / "folder", std::nullopt, std::nullopt },
        { "outside the vault", "/elsewhere/Plan.md", std::nullopt, std::nullopt },
        { "a prefix that isn't a folder of it", vault.string() + "x/Plan.md", std::nullopt, std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Over b(R"({"nodes":[]})");
        b.vault = vault;
        // The picture's size is known once it was decoded.
        std::optional<wendle_test::PictureStage> stage;
        // The stage works on this board's image store and lives until the end of the case, so the
        // picture is still there during the drop. It must be settled as Ready first, as the card
        // takes its size at the moment of the drop.
        if (c.pixels) {
            stage.emplace(b.frames.images, vault);
            stage->picture("a.png", *c.pixels);
            ASSERT_TRUE(std::holds_alternative<wendle_ui::images::shown::Ready>(stage->settle("a.png")));
        }
        // The fraction in 400.4 shows the rounding: a card 400 wide would start at 200.4 and is
        // put at 200.
        drop(b, c.path, { 400.4f, 300 });
        auto const& nodes = b.view.doc().board.nodes;
        if (!c.size) {
            EXPECT_TRUE(nodes.empty());
            continue;
        }
        ASSERT_EQ(nodes.size(), 1u);
        Node const& card = nodes[0];
        EXPECT_EQ((gui::Vec2 { card.width, card.height }), *c.size);
        // Centred on the drop point (400.4, 300), rounded.
        EXPECT_EQ(card.x, std::round(400.4f - c.size->x / 2));
        EXPECT_EQ(card.y, std::round(300 - c.size->y / 2));
        // The card stores the path relative to the vault, with forward slashes on every platform.
        EXPECT_EQ(std::get<wendle_core::board::kind::File>(card.kind).file,
            std::filesystem::relative(c.path, vault).generic_string());
        EXPECT_EQ(b.view.selected, std::vector<std::string> { card.id });
        EXPECT_EQ(b.steps(), 1u);
    }
    std::filesystem::remove_all(vault);
}

// A note let go beside cards lands clear of them, a gap away; a group it
// falls in holds it where it was let go.
TEST(BoardDrops, ANoteLandsClearOfTheCardsBesideIt)
{
    // "b" spans x 500 to 600 and "d" 640 to 740, both from y 250 to 300. The group reaches far
    // around them, so each drop falls in it, and it must not push the new card away.
    constexpr char const* CARDS_BESIDE = R"({"nodes":[
     {"id":"g","type":"group","x":-2000,"y":-2000,"width":4000,"height":4000},
     {"id":"b","type":"text","text":"B","x":500,"y":250,"width":100,"height":50},
     {"id":"d","type":"text","text":"D","x":640,"y":250,"width":100,"height":50}
    ]})";
    struct Case {
        char const* name;
        Pos2 at;
        Pos2 lands;
    };
    // A note card is 400 by 400, centred on the drop. At (300, 300) it would span x 100 to 500 and
    // touch "b". Moving it right of "b" would put it over "d", so it goes past both, to 740 + 20 =
    // 760, and keeps its y of 100. At (620, 400) it covers both cards and ends at the same x.
    Case const cases[] = {
        { "clear of them, in the group only", { 200, 500 }, { 0, 300 } },
        { "within the gap of the card on its right", { 300, 300 }, { 760, 100 } },
        { "over two cards in a row", { 620, 400 }, { 760, 200 } },
    };
    std::filesystem::path const vault = std::filesystem::temp_directory_path() / "wendle-board-drops-beside";
    std::filesystem::create_directories(vault);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Over b(CARDS_BESIDE);
        b.vault = vault;
        drop(b, vault / "Plan.md", c.at);
        auto const& nodes = b.view.doc().board.nodes;
        ASSERT_EQ(nodes.size(), 4u);
        EXPECT_EQ((Pos2 { nodes.back().x, nodes.back().y }), c.lands);
        // Finding a free place is part of the same undo step as adding the card.
        EXPECT_EQ(b.steps(), 1u);
    }
    std::filesystem::remove_all(vault);
}

TEST(BoardDrops, OnTheCardBeingWrittenTheLinkGoesToTheCaret)
{
    Over b(R"({"nodes":[{"id":"w","type":"text","text":"one","x":100,"y":100,"width":300,"height":200}]})");
    b.view.start_writing("w");
    // Two frames run with the card in writing before the link arrives, so the drop meets an editor
    // that is already on the board.
    b.move({ 250, 200 });
    b.move({ 250, 200 });
    drop(b, "/v/Plan.md", { 250, 200 });
    // Two more frames let the inserted text reach the document, which is where the checks read it.
    b.frame();
    b.frame();
    auto const& text = std::get<wendle_core::board::kind::Text>(b.node("w").kind).text;
    // The checks leave the exact spacing open: the link must be in the text, and the words written
    // before must still come first.
    EXPECT_NE(text.find("[[Plan]]"), std::string::npos) << text;
    EXPECT_TRUE(text.starts_with("one")) << text;
}

} // namespace board_overlays_tests
