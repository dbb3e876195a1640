// The toolbar and the style panel over a drawing as scripted frames: where
// they lie, what their buttons and controls do to the tool, the style and
// the selection, the undo steps they leave, and that a press on them never
// reaches the drawing underneath.

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "drawing_support.hpp"
#include "wendle_editor/board/view.hpp"

namespace drawing_panels_tests {

// Works on a copy, byte by byte. The cast to unsigned char is needed because std::toupper is
// undefined for negative values, which a plain char can hold for bytes above 127.
std::string upper_of(std::string const& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

using namespace wendle_editor::drawing;
using namespace wendle_editor::drawing::testing;
using wendle_core::excalidraw::Kind;

// A pen whose view is the plain 800 x 600 one, toolbar and panel on screen.
struct Panel : Pen {
    // The base has painted a frame with its own rectangle by the time the body runs, so another
    // frame follows the new one. With the pan at zero and the view's corner at the origin, screen
    // and drawing coordinates are the same at zoom 1, and tests can use one for the other.
    explicit Panel(Drawing d = {})
        : Pen(std::move(d))
    {
        rect = VIEW;
        view.pan = { 0, 0 };
        frame();
    }
    // This is the bar without plugin buttons or stamps. With extras it is wider and, being
    // centred, starts further left, so these positions do not hold there.
    gui::Rect bar() const { return toolbar_rect(rect, 0, false); }
    // Buttons are 34 points apart after a margin of 6, and 16 more reach the middle of one. For k
    // = 2 that is 6 + 68 + 16 = 90 from the bar's left edge at 224, so x = 314; y is 12 + 21 = 33.
    gui::Pos2 tool_button(std::size_t k) const
    {
        return bar().min + gui::Vec2 { 6.0f + 34.0f * static_cast<float>(k) + 16.0f, 5.0f + 16.0f };
    }
    // The middle of the row's control: row 0 is the first under the panel's top.
    gui::Rect control(std::size_t row, bool text_mode = false) const
    {
        // Rows are 56 points apart, each with 18 points above its control, so row 3 begins 10 +
        // 168 + 18 = 196 below the panel's top. `text_mode` has to match the panel that is
        // showing, because the rectangle depends on it.
        gui::Rect const panel = panel_rect(rect, text_mode);
        float const top = panel.min.y + 10.0f + 56.0f * static_cast<float>(row) + 18.0f;
        return gui::Rect::from_min_size({ panel.min.x + 12.0f, top }, { 188.0f, 28.0f });
    }
    // Swatches are 36 points apart and hit 14 in, so index 3 lies 122 from the control's left. The
    // position is for the full panel; there is no text mode here.
    gui::Pos2 swatch(std::size_t row, std::size_t index) const
    {
        return control(row).min + gui::Vec2 { 36.0f * static_cast<float>(index) + 14.0f, 14.0f };
    }
    // The middle of segment `index` of a control of `count` segments.
    gui::Pos2 segment(std::size_t row, std::size_t index, std::size_t count, bool text_mode = false) const
    {
        gui::Rect const c = control(row, text_mode);
        // Segments share the 188 points equally. With three of them each is about 62.7 wide, and
        // index 1 lies at 94, the middle of the control.
        float const width = c.width() / static_cast<float>(count);
        return { c.min.x + width * (static_cast<float>(index) + 0.5f), c.center().y };
    }
};

TEST(DrawingToolbar, WidthsAndButtons)
{
    gui::Rect const view = VIEW;
    // Ten buttons of 34 and margins of 12 make 352. The stamps button adds its own 34 and a gap of
    // 9.
    EXPECT_EQ(toolbar_rect(view, 0, false).width(), 352.0f);
    EXPECT_EQ(toolbar_rect(view, 0, true).width(), 395.0f);
    // Thirteen buttons are the ten tools, the stamps button and two plugin buttons. They share a
    // single gap of 9.
    EXPECT_EQ(toolbar_rect(view, 2, true).width(), 13.0f * 34.0f + 12.0f + 9.0f);
    EXPECT_EQ(toolbar_rect(view, 0, false).center().x, 400.0f);
    EXPECT_EQ(toolbar_rect(view, 0, false).min.y, 12.0f);
    EXPECT_EQ(toolbar_rect(view, 0, false).height(), 42.0f);

    Panel pen;
    Tool const order[] = { Tool::Hand, Tool::Select, Tool::Rectangle, Tool::Diamond, Tool::Ellipse, Tool::Arrow,
        Tool::Line, Tool::Draw, Tool::Text, Tool::Eraser };
    for (std::size_t k = 0; k < std::size(order); ++k) {
        pen.click(pen.tool_button(k));
        EXPECT_EQ(pen.view.tool, order[k]) << k;
    }
    // Choosing a tool is not an edit, so ten choices leave nothing to undo.
    EXPECT_EQ(pen.steps(), 0u);
    EXPECT_TRUE(pen.view.drawing.elements.empty()) << "an eraser click on the bar erases nothing";

    // Plugin buttons after the stamps button: a click and a secondary click.
    std::vector<wendle_editor::board::TrayButton> const buttons = {
        { "test.plugin", "one", "First", wendle_ui::icons::Icon::List },
        { "test.plugin", "two", "Second", wendle_ui::icons::Icon::Tag },
    };
    std::vector<Stamp> const stamps = { Stamp { "Box", "Shapes", { Element::create(Kind::Rectangle, 0, 0, 10, 10) } } };
    DrawingExtras const extras { buttons, stamps };
    gui::Rect const bar = toolbar_rect(pen.rect, 2, true);
    // Runs one frame through show_with, so that the extras reach the view, and returns that
    // frame's output. The time comes from the pen, so a test has to move it on by itself.
    auto const run = [&](std::vector<gui::Event> events) {
        DrawingOutput out;
        pen.headless.run(
            [&] {
                gui::RawInput raw;
                raw.events = std::move(events);
                raw.time = pen.time;
                return raw;
            }(),
            [&](gui::Context& ctx) {
                gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, pen.screen);
                out = pen.view.show_with(ui, pen.rect, pen.theme, pen.fonts, extras);
            });
        return out;
    };
    // Twelve buttons come before this one: ten tools, the stamps button and the first plugin
    // button. The stamps button itself comes after ten, at 340. Both lie past the gap of 9.
    gui::Pos2 const second { bar.min.x + 6.0f + 12.0f * 34.0f + 9.0f + 16.0f, bar.min.y + 21.0f };
    gui::Pos2 const stamps_button { bar.min.x + 6.0f + 340.0f + 9.0f + 16.0f, bar.min.y + 21.0f };
    // The clock moves on by a second before each new click, which keeps it apart in time from the
    // one before.
    pen.time += 1.0;
    run({ gui::input::PointerMovedEvent { second } });
    run({ gui::input::PointerButtonEvent { second, gui::PointerButton::Primary, true, {} } });
    // Move, press and release each get a frame, and the click is reported by the frame that sees
    // the release, so only that output is kept.
    DrawingOutput out = run({ gui::input::PointerButtonEvent { second, gui::PointerButton::Primary, false, {} } });
    // The pair holds the button's index in `buttons` and whether the click was a secondary one.
    EXPECT_EQ(out.plugin_tool, (std::pair<std::size_t, bool> { 1, false }));
    pen.time += 1.0;
    run({ gui::input::PointerButtonEvent { second, gui::PointerButton::Secondary, true, {} } });
    out = run({ gui::input::PointerButtonEvent { second, gui::PointerButton::Secondary, false, {} } });
    EXPECT_EQ(out.plugin_tool, (std::pair<std::size_t, bool> { 1, true }));
    EXPECT_FALSE(pen.view.stamps_open);
    pen.time += 1.0;
    run({ gui::input::PointerMovedEvent { stamps_button } });
    run({ gui::input::PointerButtonEvent { stamps_button, gui::PointerButton::Primary, true, {} } });
    run({ gui::input::PointerButtonEvent { stamps_button, gui::PointerButton::Primary, false, {} } });
    EXPECT_TRUE(pen.view.stamps_open) << "the stamps button flips the panel";
}

TEST(DrawingToolbar, PressesOnTheBarsNeverReachTheDrawing)
{
    Panel pen;
    pen.view.tool = Tool::Rectangle;
    gui::Rect const bar = pen.bar();
    // The press lands 349 points from the bar's left, past the middle of the last button at 328,
    // so it tests the bar's own surface. With the Rectangle tool chosen, a press that got through
    // would leave a shape behind.
    pen.drag({ bar.max.x - 3.0f, bar.center().y }, { bar.max.x + 100.0f, bar.max.y + 100.0f });
    EXPECT_TRUE(pen.view.drawing.elements.empty()) << "a drag from the toolbar";
    gui::Rect const panel = panel_rect(pen.rect, false);
    pen.drag({ panel.center().x, panel.max.y - 3.0f }, { panel.max.x + 100.0f, panel.max.y + 50.0f });
    EXPECT_TRUE(pen.view.drawing.elements.empty()) << "a drag from the panel";
    EXPECT_EQ(pen.steps(), 0u);
    // The same tool and the same kind of drag, begun on the canvas, does make a shape. Without
    // this the checks above would also pass if dragging never drew at all.
    pen.drag({ 400, 300 }, { 500, 380 });
    EXPECT_EQ(pen.view.drawing.elements.size(), 1u) << "beside them the drawing takes the drag";
}

// While the style panel shows, it stands in a column of its own beside the
// canvas: all that looks like the drawing takes the pointer, and the hint
// of an empty drawing sits in the middle of what is left, under the panel.
TEST(DrawingPanel, DocksInAColumnBesideTheCanvas)
{
    using wendle_editor::testing::Painted;
    Panel pen;
    // The Select tool with nothing selected shows no panel, so the canvas is the whole view.
    EXPECT_EQ(pen.view.canvas_rect(pen.rect), pen.rect) << "no panel, no column";

    pen.view.tool = Tool::Rectangle;
    pen.frame();
    gui::Rect const panel = panel_rect(pen.rect, false);
    gui::Rect const canvas = pen.view.canvas_rect(pen.rect);
    // The column ends 12 points right of the panel. Only the left edge moves: the canvas keeps the
    // view's right and bottom edges.
    EXPECT_FLOAT_EQ(canvas.min.x, panel.max.x + 12.0f);
    EXPECT_EQ(canvas.max, pen.rect.max);

    // The shapes are listed in the order they are painted, so a smaller index means further below.
    // The list is kept in a variable because `text` refers into it later.
    std::vector<Painted> const shapes = pen.shapes();
    // Gives the size of the list when nothing matches, so each index is checked against the size
    // before it is used or compared.
    auto const index_of
        = [&](auto&& is) { return static_cast<std::size_t>(std::ranges::find_if(shapes, is) - shapes.begin()); };
    std::size_t const hint = index_of([](Painted const& p) {
        auto const* text = std::get_if<gui::shape::TextShape>(&p.shape.value);
        return text && text->galley->job.text == EMPTY_HINT;
    });
    ASSERT_LT(hint, shapes.size());
    auto const& text = std::get<gui::shape::TextShape>(shapes[hint].shape.value);
    // Row rectangles are relative to the text's position and have to be moved by it. Starting from
    // the empty rectangle, the union covers just the rows.
    gui::Rect hint_at = gui::Rect::nothing();
    for (gui::galley::Row const& row : text.galley->rows)
        hint_at = hint_at.union_with(row.rect.translate(text.pos));
    EXPECT_FALSE(hint_at.intersects(panel)) << "the hint is never under the panel";
    EXPECT_NEAR(hint_at.center().x, canvas.center().x, 1.0f) << "it is in the middle of the canvas";
    std::size_t const card = index_of([&](Painted const& p) {
        auto const* r = std::get_if<gui::shape::RectShape>(&p.shape.value);
        return r && r->rect == panel;
    });
    ASSERT_LT(card, shapes.size());
    EXPECT_LT(hint, card) << "painted before the panel";

    // Below the panel's card the column is the panel's, not the drawing's.
    gui::Pos2 const below { panel.center().x, panel.max.y + 60.0f };
    // The column is found by its fill and by containing the point under the card. The card itself
    // cannot match, since the point lies 60 below its bottom edge.
    EXPECT_LT(index_of([&](Painted const& p) {
        auto const* r = std::get_if<gui::shape::RectShape>(&p.shape.value);
        return r && r->fill == pen.theme.chrome && r->rect.contains(below);
    }),
        shapes.size())
        << "the column is painted as the panel's";
    pen.drag(below, below + gui::Vec2 { 60.0f, 50.0f });
    EXPECT_TRUE(pen.view.drawing.elements.empty()) << "a drag in the column draws nothing";
    // Begins only 10 points inside the canvas, so a column that took the pointer beyond its own
    // edge would fail here.
    pen.drag({ canvas.min.x + 10.0f, 300.0f }, { canvas.min.x + 110.0f, 380.0f });
    EXPECT_EQ(pen.view.drawing.elements.size(), 1u) << "right beside the column the canvas draws";
}

// The column comes with the panel: what it would cover of the drawing moves
// out beside it, whole, and the rest stays where it was; a gesture under way
// never sees the canvas move.
TEST(DrawingPanel, ItsColumnMovesTheDrawingBesideItNeverOverIt)
{
    // The box lies where the panel's column will come. Its own stroke colour tells it from other
    // shapes, and roughness 0 keeps the outline regular so that its edges can be measured.
    Element red = element(Kind::Rectangle, "r", 20, 300, 100, 60);
    red.stroke_color = "#e03131";
    red.roughness = 0;
    Drawing d;
    d.elements.push_back(red);
    Panel pen(std::move(d));
    gui::Color32 const ink = wendle_editor::drawing::color_of("#e03131", false);
    // Joins the parts of the red shapes that can be seen: each bounding box is cut to its clip
    // first. A shape partly hidden by the canvas edge therefore comes out narrower, which the
    // width check below relies on.
    auto shown = [&] {
        gui::Rect where = gui::Rect::nothing();
        for (wendle_editor::testing::Painted const& p : pen.shapes()) {
            // Only these three kinds of shape are asked for their stroke colour; every other kind
            // counts as not inked, which keeps the visitor valid for all of them.
            bool const inked = std::visit(
                [&](auto const& shape) {
                    using S = std::decay_t<decltype(shape)>;
                    if constexpr (
                        std::is_same_v<S,
                            gui::shape::
                                PathShape> || std::is_same_v<S, gui::shape::RectShape> || std::is_same_v<S, gui::shape::LineSegmentShape>)
                        return shape.stroke.color == ink;
                    else
                        return false;
                },
                p.shape.value);
            if (inked)
                where = where.union_with(p.shape.visual_bounding_rect().intersect(p.clip));
        }
        return where;
    };
    gui::Rect const before = shown();
    ASSERT_FALSE(before.is_empty()) << "the rectangle shows at the left";

    pen.click(pen.tool_button(2));
    ASSERT_EQ(pen.view.tool, Tool::Rectangle);
    // The click only changes the tool; a further frame is painted before the column and the moved
    // drawing are measured.
    pen.frame();
    gui::Rect const canvas = pen.view.canvas_rect(pen.rect);
    // Makes sure the case is a real one: had the box lain clear of the column, nothing would need
    // to move and the checks below would prove nothing.
    ASSERT_GT(canvas.min.x, before.min.x) << "the column would cover it";
    gui::Rect const after = shown();
    EXPECT_GE(after.min.x, canvas.min.x) << "beside the column, not under it";
    EXPECT_NEAR(after.width(), before.width(), 1.0f) << "whole";
    // The canvas draws where the pointer is, in the same place as it shows.
    pen.drag({ 500, 200 }, { 600, 260 });
    ASSERT_EQ(pen.view.drawing.elements.size(), 2u);
    // Its stroke reaches past its box by as much as it did before.
    float const box_left = after.min.x + (20.0f - before.min.x);
    // `box_left` is the element's edge on screen, without the stroke's overhang: if the ink began
    // at 19 for a box at 20, it is one right of the ink. At zoom 1 the distance between two
    // elements is the same on screen and in the drawing, whatever the pan, so the new shape must
    // lie where it was drawn.
    EXPECT_NEAR(pen.at(1).x - pen.at(0).x, 500.0f - box_left, 0.5f);

    // Picked up and moved: the panel docks after the drop, not under it.
    Panel still(drawing_of(R"({"type":"excalidraw","elements":[]})"));
    still.view.drawing.elements.push_back(element(Kind::Rectangle, "m", 300, 300, 100, 60));
    still.view.tool = Tool::Select;
    still.frame();
    // One drag both selects the element and moves it by 50. The selection calls for the panel, and
    // if the canvas shifted during the drag, that shift would be added to the 50.
    still.drag({ 350, 330 }, { 400, 330 });
    ASSERT_EQ(still.view.selected, std::vector<std::string> { "m" });
    EXPECT_FLOAT_EQ(still.at(0).x, 350.0f) << "moved by the pointer's way alone";
    still.frame();
    EXPECT_GT(still.view.canvas_rect(still.rect).min.x, still.rect.min.x) << "docked once it was dropped";
}

// The panel's choices are written whole in its narrow controls, set smaller
// where a word is long, never cut.
TEST(DrawingPanel, ItsChoicesAreWrittenWhole)
{
    Panel pen;
    pen.view.tool = Tool::Rectangle;
    pen.frame();
    std::set<std::string> whole;
    for (wendle_editor::testing::Painted const& p : pen.shapes()) {
        // Labels that were cut short are marked as elided and left out, so a label missing from
        // the set was either cut or not painted at all.
        if (auto const* text = std::get_if<gui::shape::TextShape>(&p.shape.value); text && !text->galley->elided)
            whole.insert(text->galley->job.text);
    }
    for (char const* label :
        { "Hatch", "Cross", "Solid", "Thin", "Bold", "Extra", "Dashed", "Dotted", "Architect", "Artist", "Cartoonist" })
        EXPECT_TRUE(whole.contains(label)) << label;
}

TEST(DrawingPanel, ShowsForASelectionOrADrawingTool)
{
    Drawing d;
    Element arrow = element(Kind::Arrow, "arrow", 400, 300, 100, 0);
    arrow.points = { { 0, 0 }, { 100, 0 } };
    arrow.stroke_width = 3; // no choice of its own: shown as Bold
    arrow.fill_style = "zigzag"; // shown as Solid
    Element text = element(Kind::Text, "text", 400, 400, 100, 25);
    text.text = "Hi";
    text.font_size = 22; // shown as M
    d.elements = { arrow, text };
    Panel pen(d);
    // The two modes have panels of different heights, 400 and 176, so matching the exact rectangle
    // also tells which mode is showing.
    auto const panel_shown = [&](bool text_mode) {
        gui::Rect const want = panel_rect(pen.rect, text_mode);
        return std::ranges::any_of(pen.shapes(), [&](wendle_editor::testing::Painted const& p) {
            auto const* r = std::get_if<gui::shape::RectShape>(&p.shape.value);
            return r && r->rect == want && r->fill == pen.theme.raised;
        });
    };
    EXPECT_FALSE(panel_shown(false)) << "nothing selected, the Select tool";
    pen.view.tool = Tool::Ellipse;
    pen.frame();
    EXPECT_TRUE(panel_shown(false));
    pen.view.tool = Tool::Text;
    pen.frame();
    EXPECT_TRUE(panel_shown(true)) << "text mode for the Text tool";
    pen.view.tool = Tool::Select;
    // With the Select tool the panel depends on the selection alone. An id without an element does
    // not count, but it does not hide the panel either when another id is found, as the next
    // selection shows.
    pen.view.selected = { "gone" };
    pen.frame();
    EXPECT_FALSE(panel_shown(false)) << "a selection naming nothing";
    pen.view.selected = { "gone", "arrow" };
    pen.frame();
    EXPECT_TRUE(panel_shown(false)) << "an arrow shows the full panel";
    EXPECT_EQ(panel_rect(pen.rect, false).size(), (gui::Vec2 { 212, 400 }));
    EXPECT_EQ(panel_rect(pen.rect, true).size(), (gui::Vec2 { 212, 176 }));

    // Choosing what is shown already changes nothing.
    pen.click(pen.segment(3, 1, 3)); // Bold, as 3 shows
    pen.click(pen.segment(2, 2, 3)); // Solid, as "zigzag" shows
    // The arrow keeps its width of 3 and its "zigzag" fill. Writing the value behind the
    // highlighted choice would alter the element and leave an undo step, although nothing looks
    // different to the user.
    EXPECT_EQ(pen.steps(), 0u);
    EXPECT_EQ(pen.at(0).stroke_width, 3.0f);
    EXPECT_EQ(pen.at(0).fill_style, "zigzag");
    pen.view.selected = { "text" };
    pen.frame();
    EXPECT_TRUE(panel_shown(true));
    // The text panel has its own rows: the size is row 1 with four segments, so `text_mode` must
    // be passed to find it.
    pen.click(pen.segment(1, 1, 4, true)); // M, as 22 shows
    EXPECT_EQ(pen.steps(), 0u);
    EXPECT_EQ(pen.at(1).font_size, 22.0f);
}

TEST(DrawingPanel, RestylesTheSelectionAsOneStep)
{
    Drawing d;
    Element box = element(Kind::Rectangle, "box", 400, 200, 200, 100);
    Element label = element(Kind::Text, "label", 450, 235, 100, 30);
    label.text = "Hi";
    label.container_id = "box";
    Element text = element(Kind::Text, "text", 400, 450, 100, 25);
    text.text = "Words";
    text.font_size = 20;
    d.elements = { box, label, text };
    Panel pen(d);
    pen.view.selected = { "box" };
    pen.frame();
    // Kept so that the click can be shown to raise the revision by exactly one, however many
    // elements the selection touches.
    std::uint64_t const revision = pen.view.revision;
    EXPECT_TRUE(pen.click(pen.swatch(0, 1)).changed) << "the red stroke";
    EXPECT_EQ(pen.at(0).stroke_color, "#e03131");
    // The label belongs to the box through container_id, but it is not selected, and restyling the
    // box does not pass on to it.
    EXPECT_EQ(pen.at(1).stroke_color, "#1e1e1e") << "the label keeps its colour";
    EXPECT_EQ(pen.view.style.stroke, "#e03131") << "and the next shape takes it";
    EXPECT_EQ(pen.steps(), 1u);
    EXPECT_EQ(pen.view.revision, revision + 1);
    pen.click(pen.segment(4, 1, 3)); // Dashed
    pen.click(pen.segment(3, 2, 3)); // Extra
    EXPECT_EQ(pen.at(0).stroke_style, "dashed");
    EXPECT_EQ(pen.at(0).stroke_width, 4.0f);
    // Colour, dash and width were three clicks and make three steps, so the three undos below
    // bring back the box as it was.
    EXPECT_EQ(pen.steps(), 3u);
    pen.focus();
    pen.key(gui::Key::Z, ctrl());
    pen.key(gui::Key::Z, ctrl());
    pen.key(gui::Key::Z, ctrl());
    EXPECT_EQ(pen.at(0).stroke_color, "#1e1e1e");
    EXPECT_EQ(pen.at(0).stroke_width, 2.0f);
    // Undo restores the elements only; the style for the next shape is not part of a step.
    EXPECT_EQ(pen.view.style.stroke, "#e03131") << "undo leaves the style";

    // A text set to XL grows by 36 / 20; it keeps its background.
    pen.view.selected = { "text" };
    pen.frame();
    pen.click(pen.segment(1, 3, 4, true));
    EXPECT_EQ(pen.at(2).font_size, 36.0f);
    // The box is scaled with the font: 36 / 20 = 1.8, so 100 by 25 becomes 180 by 45.
    EXPECT_FLOAT_EQ(pen.at(2).width, 100.0f * 36.0f / 20.0f);
    EXPECT_FLOAT_EQ(pen.at(2).height, 25.0f * 36.0f / 20.0f);
    // The style still holds the red from earlier. A click applies just the property chosen, not
    // the whole style, or the text would have turned red as well.
    EXPECT_EQ(pen.at(2).stroke_color, "#1e1e1e") << "the text keeps its own stroke";

    // Without a selection only the style changes.
    pen.view.selected.clear();
    pen.view.tool = Tool::Rectangle;
    pen.frame();
    // Steps and revision are noted first, because the style may change without either of them
    // moving: the drawing itself is untouched.
    std::size_t const steps = pen.steps();
    std::uint64_t const now = pen.view.revision;
    pen.click(pen.swatch(1, 3));
    EXPECT_EQ(pen.view.style.background, "#a5d8ff");
    EXPECT_EQ(pen.steps(), steps);
    EXPECT_EQ(pen.view.revision, now);
    // The new style is proved by drawing with it. The drag begins well right of the panel's
    // column, where the canvas takes it.
    pen.drag({ 650, 350 }, { 750, 420 });
    EXPECT_EQ(pen.view.drawing.elements.back().background_color, "#a5d8ff");
}

// A stamp of a labelled box `size` units square.
Stamp boxed(std::string name, std::string group, float size)
{
    // Every stamp made here uses the same two ids, so placing one twice would clash unless the
    // view gives out new ones. The label covers the middle half of the box's width.
    Element box = element(Kind::Rectangle, "box", 0, 0, size, size);
    Element label = element(Kind::Text, "label", size / 4, size / 4, size / 2, 10);
    label.text = "In";
    label.container_id = "box";
    return Stamp { std::move(name), std::move(group), { box, label } };
}

// Frames of a pen with the stamps handed in as extras.
DrawingOutput with_stamps(Pen& pen, std::vector<Stamp> const& stamps, std::vector<gui::Event> events = {})
{
    DrawingOutput out;
    gui::RawInput raw;
    raw.events = std::move(events);
    raw.time = pen.time;
    // Runs a single frame. Events sent together are seen in the same frame, so a click is made
    // with separate calls for the press and the release.
    pen.headless.run(std::move(raw), [&](gui::Context& ctx) {
        gui::ui::Ui ui(ctx, gui::LayerId::background(), gui::Id { 1 }, pen.screen);
        out = pen.view.show_with(ui, pen.rect, pen.theme, pen.fonts, { .buttons = {}, .stamps = stamps });
    });
    return out;
}

// Headings are told from other texts by being unchanged when upper-cased. Stamp names such as
// "Box" fail that test, and single letters are left out by their length. The result keeps the
// order of painting.
std::vector<std::string> headings(Pen const& pen)
{
    std::vector<std::string> out;
    for (wendle_editor::testing::Painted const& p : pen.shapes()) {
        auto const* text = std::get_if<gui::shape::TextShape>(&p.shape.value);
        if (text && text->galley->job.text == upper_of(text->galley->job.text) && text->galley->job.text.size() > 1)
            out.push_back(text->galley->job.text);
    }
    return out;
}

TEST(DrawingStamps, ThePanelListsStampsUnderTheirGroups)
{
    std::vector<Stamp> const stamps = { boxed("Box", "Shapes", 40), boxed("Big", "Shapes", 200),
        boxed("Flag", "Signs", 10), boxed("Again", "Shapes", 20) };
    Panel pen;
    pen.view.stamps_open = true;
    with_stamps(pen, stamps);
    with_stamps(pen, stamps);
    // A heading is written whenever the group differs from that of the stamp before. "Box" and
    // "Big" share one, but "Again" comes after "Signs" and gets a second "SHAPES": stamps are
    // neither sorted nor gathered by group.
    EXPECT_EQ(headings(pen), (std::vector<std::string> { "SHAPES", "SIGNS", "SHAPES" }));

    // In a view under 158 points tall the panel hides, though open.
    pen.rect = gui::Rect::from_min_size({ 0, 0 }, { 800, 157 });
    with_stamps(pen, stamps);
    // 157 hides the panel and 158 shows it again, with `stamps_open` left true throughout, so
    // hiding does not close it.
    EXPECT_TRUE(headings(pen).empty());
    pen.rect = gui::Rect::from_min_size({ 0, 0 }, { 800, 158 });
    with_stamps(pen, stamps);
    EXPECT_FALSE(headings(pen).empty());
}

TEST(DrawingStamps, ThumbnailsShrinkBigStampsAndCentreSmallOnes)
{
    wendle_ui::fonts::FontSet fonts;
    gui::Rect const box = gui::Rect::from_min_size({ 100, 100 }, { 64, 64 });
    // Measures a thumbnail by the points of its painted paths. The label is removed and roughness
    // set to 0 so that the extent is the box's alone.
    auto const extent = [&](float size) {
        wendle_editor::testing::Canvas canvas;
        Stamp stamp = boxed("S", "G", size);
        stamp.elements.pop_back(); // the box alone
        stamp.elements[0].roughness = 0;
        gui::Rect seen = gui::Rect::nothing();
        for (wendle_editor::testing::Painted const& p :
            canvas.paint([&](gui::Painter& painter) { thumbnail(painter, stamp, box, false, fonts); })) {
            if (auto const* line = std::get_if<gui::shape::PathShape>(&p.shape.value)) {
                for (gui::Pos2 q : line->points)
                    seen.extend_with(q);
            }
        }
        return seen;
    };
    gui::Rect const big = extent(200);
    // A margin of 6 on each side of the 64 point box leaves 52, so a stamp of 200 is scaled by
    // 0.26.
    EXPECT_NEAR(big.width(), 52.0f, 1.0f) << "shrunk into the inner 52";
    EXPECT_NEAR(big.center().x, box.center().x, 0.5f);
    gui::Rect const small = extent(10);
    // The scale never goes above 1: a stamp of 10 stays at 10 and is only centred.
    EXPECT_NEAR(small.width(), 10.0f, 0.5f) << "never enlarged";
    EXPECT_NEAR(small.center().y, box.center().y, 0.5f);
}

TEST(DrawingStamps, PlacingCopiesAreCentredSelectedAndOneStep)
{
    Panel pen;
    // Starts from another tool, so that the change to Select after placing can be seen.
    pen.view.tool = Tool::Rectangle;
    pen.frame();
    // `visible` can be empty, and it is read below for the middle of the view, so a frame has to
    // come first.
    ASSERT_TRUE(pen.view.visible);
    Stamp const stamp = boxed("Box", "Shapes", 40);
    pen.view.stamp(stamp);
    pen.view.stamp(stamp);
    ASSERT_EQ(pen.view.drawing.elements.size(), 4u);
    std::set<std::string> ids;
    for (Element const& e : pen.view.drawing.elements)
        ids.insert(e.id);
    EXPECT_EQ(ids.size(), 4u) << "fresh ids each time";
    // This is in drawing coordinates, like the bounds it is compared with. Both copies land on the
    // same middle; the second is not set off from the first.
    gui::Pos2 const middle = pen.view.visible->center();
    // Elements 0 and 2 are the two boxes, 1 and 3 their labels. The bounds hold the least x and y,
    // then the greatest, so the middle is half the sum of each pair.
    for (std::size_t i : { 0u, 2u }) {
        wendle_core::excalidraw::Box const b = pen.at(i).bounds();
        EXPECT_FLOAT_EQ((b[0] + b[2]) / 2.0f, middle.x);
        EXPECT_FLOAT_EQ((b[1] + b[3]) / 2.0f, middle.y);
    }
    // The fresh ids must be carried over into container_id; otherwise the second label would point
    // to a box that is not its own.
    EXPECT_EQ(pen.at(3).container_id, pen.at(2).id) << "the label sits in its own copy";
    // The label is not selected with its box, so the selection holds one id, not two.
    EXPECT_EQ(pen.view.selected, std::vector<std::string> { pen.at(2).id }) << "the second placing alone";
    EXPECT_EQ(pen.view.tool, Tool::Select);
    EXPECT_EQ(pen.steps(), 2u);
    EXPECT_TRUE(pen.view.undo_last());
    EXPECT_EQ(pen.view.drawing.elements.size(), 2u) << "one undo takes a whole placing";

    // A click on a row of the panel places its stamp.
    pen.view.stamps_open = true;
    std::vector<Stamp> const stamps = { stamp };
    with_stamps(pen, stamps);
    gui::Rect const panel = stamps_rect(pen.rect);
    float const heading = panel.min.y + 8.0f + 30.0f; // past the heading row
    // The row's middle is 38 points below the heading, which itself takes 30 after a padding of 8.
    gui::Pos2 const row { panel.center().x, heading + 38.0f };
    pen.time += 1.0;
    with_stamps(pen, stamps, { gui::input::PointerMovedEvent { row } });
    with_stamps(pen, stamps, { gui::input::PointerButtonEvent { row, gui::PointerButton::Primary, true, {} } });
    DrawingOutput const out
        = with_stamps(pen, stamps, { gui::input::PointerButtonEvent { row, gui::PointerButton::Primary, false, {} } });
    EXPECT_TRUE(out.changed);
    // The undo left two elements, and the click adds a box and its label.
    EXPECT_EQ(pen.view.drawing.elements.size(), 4u);
    EXPECT_TRUE(pen.view.stamps_open) << "the panel stays open";
}

} // namespace drawing_panels_tests
