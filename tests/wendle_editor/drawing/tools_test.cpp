// The drawing's tools as scripted frames: tool keys and commands, the
// gestures that make, move and resize elements, hit testing of turned shapes,
// thin lines and labels, erasing, duplicating and the marquee, each with the
// undo steps it leaves.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "drawing_support.hpp"

namespace drawing_tools_tests {

using namespace wendle_editor::drawing;
using namespace wendle_editor::drawing::testing;
using wendle_core::excalidraw::Kind;

// A rectangle with a label, and a plain ellipse.
Drawing labelled()
{
    // Indices are used throughout: box 0, label 1, oval 2. The box covers x 100 to 300, y 100 to
    // 200 with the label centred in it, and the oval covers x 400 to 500, y 100 to 180.
    Drawing d;
    Element box = element(Kind::Rectangle, "box", 100, 100, 200, 100);
    Element label = element(Kind::Text, "label", 150, 135, 100, 30);
    label.text = "Hi";
    label.container_id = "box";
    d.elements = { box, label, element(Kind::Ellipse, "oval", 400, 100, 100, 80) };
    return d;
}

// One pen runs through the whole test, so each count of steps builds on the commands before it.
TEST(DrawingKeys, ToolKeysAndCommands)
{
    struct Case {
        gui::Key key;
        Tool tool;
    };
    Case const cases[] = {
        { gui::Key::V, Tool::Select },
        { gui::Key::Num1, Tool::Select },
        { gui::Key::H, Tool::Hand },
        { gui::Key::R, Tool::Rectangle },
        { gui::Key::Num2, Tool::Rectangle },
        { gui::Key::D, Tool::Diamond },
        { gui::Key::Num3, Tool::Diamond },
        { gui::Key::O, Tool::Ellipse },
        { gui::Key::Num4, Tool::Ellipse },
        { gui::Key::A, Tool::Arrow },
        { gui::Key::Num5, Tool::Arrow },
        { gui::Key::L, Tool::Line },
        { gui::Key::Num6, Tool::Line },
        { gui::Key::P, Tool::Draw },
        { gui::Key::Num7, Tool::Draw },
        { gui::Key::T, Tool::Text },
        { gui::Key::Num8, Tool::Text },
        { gui::Key::E, Tool::Eraser },
        { gui::Key::Num0, Tool::Eraser },
    };
    Pen pen(labelled());
    for (Case const& c : cases) {
        // The starting tool always differs from the one the key stands for, so a key that wrongly
        // worked would show.
        Tool const before = c.tool == Tool::Hand ? Tool::Select : Tool::Hand;
        pen.view.tool = before;
        pen.key(c.key);
        EXPECT_EQ(pen.view.tool, before) << "no keys before the view has the keyboard";
    }
    pen.focus();
    for (Case const& c : cases) {
        // Starts from a different tool again, so a key that did nothing would fail the check.
        pen.view.tool = c.tool == Tool::Hand ? Tool::Select : Tool::Hand;
        pen.key(c.key);
        EXPECT_EQ(pen.view.tool, c.tool) << static_cast<int>(c.key);
    }
    // Both keys arrive in one frame: T alone would give Text, and O after it gives Ellipse.
    pen.keys({ gui::Key::T, gui::Key::O });
    EXPECT_EQ(pen.view.tool, Tool::Ellipse) << "the last key of a frame wins";
    pen.key(gui::Key::R, shifted());
    EXPECT_EQ(pen.view.tool, Tool::Rectangle) << "Shift+R still picks the rectangle";

    pen.key(gui::Key::A, ctrl());
    EXPECT_EQ(pen.view.selected, (std::vector<std::string> { "box", "oval" })) << "all but labels";
    EXPECT_EQ(pen.view.tool, Tool::Rectangle) << "Ctrl+A is no tool key";
    // Escape does two things at once, picking Select and emptying the selection, and neither
    // counts as a step.
    pen.key(gui::Key::Escape);
    EXPECT_EQ(pen.view.tool, Tool::Select);
    EXPECT_TRUE(pen.view.selected.empty());
    EXPECT_EQ(pen.steps(), 0u);

    // Delete takes the selection and its label, one step; Backspace too.
    pen.view.selected = { "box" };
    // Read from the label, which is not itself selected, to show that deleting its container
    // raises the label's version too. A missing version reads as 0.
    std::uint64_t const version = pen.at(1).extra.value("version", 0);
    EXPECT_TRUE(pen.key(gui::Key::Delete).changed);
    // Deleted elements are marked and stay in the list, so the indices keep their meaning.
    EXPECT_TRUE(pen.at(0).is_deleted && pen.at(1).is_deleted);
    EXPECT_FALSE(pen.at(2).is_deleted);
    EXPECT_GT(pen.at(1).extra.value("version", 0), version) << "touched";
    EXPECT_TRUE(pen.view.selected.empty());
    EXPECT_EQ(pen.steps(), 1u);
    EXPECT_EQ(pen.view.revision, 1u);
    pen.view.selected = { "oval" };
    pen.key(gui::Key::Backspace);
    EXPECT_TRUE(pen.at(2).is_deleted);
    EXPECT_EQ(pen.steps(), 2u);
    pen.key(gui::Key::Delete);
    EXPECT_EQ(pen.steps(), 2u) << "nothing selected, nothing done";

    // Undo brings the oval back, the next brings the box and label back,
    // and redo takes both again.
    pen.key(gui::Key::Z, ctrl());
    EXPECT_FALSE(pen.at(2).is_deleted);
    pen.key(gui::Key::Z, ctrl());
    EXPECT_FALSE(pen.at(0).is_deleted || pen.at(1).is_deleted);
    // The two redo shortcuts take one step each: Ctrl+Shift+Z deletes the box and label again,
    // Ctrl+Y the oval. The undo list is then back at 2.
    pen.key(gui::Key::Z, shifted(ctrl()));
    pen.key(gui::Key::Y, ctrl());
    EXPECT_TRUE(pen.at(0).is_deleted && pen.at(2).is_deleted);
    EXPECT_EQ(pen.steps(), 2u);
}

// Copies go to the end of the list, box at 3 and label at 4, each moved by 10 in x and y. The
// label's container_id has to be rewritten to the new box's id, or the copy's label would belong
// to the original.
TEST(DrawingKeys, DuplicateCopiesLabelsAndSelectsTheNewShapes)
{
    Pen pen(labelled());
    pen.focus();
    pen.view.selected = { "box" };
    pen.key(gui::Key::D, ctrl());
    EXPECT_EQ(pen.view.tool, Tool::Select) << "Ctrl+D is not the diamond";
    ASSERT_EQ(pen.view.drawing.elements.size(), 5u);
    Element const& box = pen.at(3);
    Element const& label = pen.at(4);
    EXPECT_NE(box.id, "box");
    EXPECT_EQ(box.x, 110.0f);
    EXPECT_EQ(box.y, 110.0f);
    EXPECT_EQ(label.text, "Hi");
    EXPECT_EQ(label.container_id, box.id) << "the copy's label sits in the copy";
    EXPECT_EQ(label.x, 160.0f);
    EXPECT_EQ(pen.view.selected, std::vector<std::string> { box.id });
    EXPECT_EQ(pen.steps(), 1u);
    EXPECT_EQ(pen.view.revision, 1u);
    // The same key without Ctrl does pick the diamond, and does not duplicate.
    pen.key(gui::Key::D);
    EXPECT_EQ(pen.view.tool, Tool::Diamond);
}

// Each drag that leaves an element adds one step and one revision, and a drag that is too small
// takes its element and snapshot away again. Kept are two rectangles, an arrow, a dot and a
// stroke, hence 5 at the end.
TEST(DrawingGestures, ShapesFromDrags)
{
    Pen pen;
    pen.view.pan = gui::Vec2 { 400, 300 } - pen.rect.min; // drawing point (0, 0) at (400, 300)
    pen.view.tool = Tool::Rectangle;
    pen.modifiers.shift = true;
    // The pointer ends at (-30, 10) in drawing units. Shift makes both sides the longer one, 30,
    // and keeps the direction of the drag, so the square grows left to x -30 and down from y 0.
    pen.drag({ 400, 300 }, { 370, 310 });
    pen.modifiers.shift = false;
    ASSERT_EQ(pen.view.drawing.elements.size(), 1u);
    Element const& square = pen.at(0);
    EXPECT_EQ(square.kind.tag(), Kind::Rectangle);
    EXPECT_EQ(square.x, -30.0f);
    EXPECT_EQ(square.y, 0.0f);
    EXPECT_EQ(square.width, 30.0f);
    EXPECT_EQ(square.height, 30.0f);
    EXPECT_TRUE(square.rounded);
    EXPECT_EQ(pen.view.selected, std::vector<std::string> { square.id });
    EXPECT_EQ(pen.view.tool, Tool::Select) << "back to Select";
    EXPECT_EQ(pen.steps(), 1u);

    pen.view.tool = Tool::Rectangle;
    // The width is 1.5 and the height 30, so the rectangle is kept on its height alone.
    pen.drag({ 500, 300 }, { 501.5f, 330 });
    EXPECT_EQ(pen.view.drawing.elements.size(), 2u) << "one side of 2 is enough";
    EXPECT_EQ(pen.steps(), 2u);

    // Both sides are 1 here, below the minimum of 2. The tool stays picked, as nothing was made.
    for (Tool tool : { Tool::Arrow, Tool::Ellipse }) {
        pen.view.tool = tool;
        pen.drag({ 600, 300 }, { 601, 301 });
        EXPECT_EQ(pen.view.drawing.elements.size(), 2u) << "too small: gone";
        EXPECT_EQ(pen.steps(), 2u) << "and no step";
        EXPECT_EQ(pen.view.tool, tool);
    }

    pen.view.tool = Tool::Arrow;
    pen.drag({ 400, 400 }, { 460, 480 });
    ASSERT_EQ(pen.view.drawing.elements.size(), 3u);
    Element const& arrow = pen.at(2);
    EXPECT_EQ(arrow.end_arrowhead, "arrow");
    // The element sits where the drag began, (400, 400) less the pan's (400, 300), and its points
    // are relative to that place: the first is (0, 0) and the last the drag's length, (60, 80).
    EXPECT_EQ(arrow.x, 0.0f);
    EXPECT_EQ(arrow.y, 100.0f);
    EXPECT_EQ(arrow.points, (std::vector<wendle_core::excalidraw::Point> { { 0, 0 }, { 60, 80 } }));
    EXPECT_EQ(arrow.width, 60.0f);
    EXPECT_FALSE(arrow.rounded);

    // At zoom 8 a drag past the click slop stays within 1.5 units.
    pen.view.tool = Tool::Draw;
    pen.view.zoom = 8.0f;
    pen.settle();
    pen.press({ 200, 200 });
    // 7 pixels at zoom 8 are 0.875 units and 5 are 0.625, so neither move gets far enough to add a
    // point to the stroke.
    pen.move({ 207, 200 });
    pen.move({ 205, 207 });
    pen.release({ 205, 207 });
    // Back at zoom 1, so the next drag's 40 by 20 pixels are also 40 by 20 units.
    pen.view.zoom = 1.0f;
    ASSERT_EQ(pen.view.drawing.elements.size(), 4u);
    EXPECT_EQ(pen.at(3).points.size(), 1u) << "a stroke that never moved is a dot";
    EXPECT_EQ(pen.view.selected, std::vector<std::string> { pen.at(3).id });
    EXPECT_EQ(pen.view.tool, Tool::Draw) << "the pen stays";
    pen.drag({ 100, 100 }, { 140, 120 }, 4);
    Element const& stroke = pen.at(4);
    EXPECT_GT(stroke.points.size(), 3u);
    EXPECT_EQ(stroke.width, 40.0f);
    EXPECT_EQ(stroke.height, 20.0f);
    EXPECT_EQ(pen.steps(), 5u);
    EXPECT_EQ(pen.view.revision, 5u);
}

// Resizing sets the dragged edge to the pointer and does not add up the pointer's movement, so the
// small gap between handle and outline does not end up in the size.
TEST(DrawingGestures, HandlesResizeShapesAndTextSizes)
{
    Drawing d;
    Element text = element(Kind::Text, "t", 100, 100, 80, 25);
    text.text = "Hi";
    text.font_size = 20;
    d.elements = { text, element(Kind::Rectangle, "r", 400, 100, 100, 100) };
    Element line = element(Kind::Line, "l", 400, 400, 100, 0);
    line.points = { { 0, 0 }, { 100, 0 } };
    d.elements.push_back(line);
    Pen pen(d);

    // The bottom middle handle sits 4 below the box: dragged to twice the height.
    pen.view.selected = { "t" };
    // The bottom edge goes from 125 to the pointer's 150, so the height goes from 25 to 50. The
    // font size follows the ratio: 20 * 50 / 25 = 40.
    pen.drag({ 140, 129 }, { 140, 150 });
    EXPECT_EQ(pen.at(0).y, 100.0f);
    EXPECT_FLOAT_EQ(pen.at(0).height, 50.0f);
    EXPECT_FLOAT_EQ(pen.at(0).font_size, 40.0f);
    EXPECT_EQ(pen.steps(), 1u);
    // Set directly on the element to get near the limit, without a step. The drag then doubles the
    // height from 50 to 100, which would make the font 600.
    pen.view.drawing.elements[0].font_size = 300;
    pen.drag({ 140, 154 }, { 140, 200 });
    EXPECT_EQ(pen.at(0).font_size, 400.0f) << "never above 400";
    pen.view.drawing.elements[0].font_size = 20;
    // The pointer stops half a unit below the top edge, where the height is held at 1. Scaling 20
    // by about 1 / 100 would give 0.2, so the lower font limit applies.
    pen.drag({ 140, 204 }, { 140, 100.5f });
    EXPECT_EQ(pen.at(0).height, 1.0f);
    EXPECT_EQ(pen.at(0).font_size, 4.0f) << "nor below 4";

    // The top-left handle moves that corner; the other stays.
    pen.view.selected = { "r" };
    // The bottom-right corner stays at (500, 200), so the size becomes 500 - 350 = 150 by 200 - 60
    // = 140.
    pen.drag({ 397, 97 }, { 350, 60 });
    EXPECT_EQ(pen.at(1).x, 350.0f);
    EXPECT_EQ(pen.at(1).y, 60.0f);
    EXPECT_EQ(pen.at(1).width, 150.0f);
    EXPECT_EQ(pen.at(1).height, 140.0f);

    // A line has none: a drag at its end moves it.
    pen.view.selected = { "l" };
    pen.drag({ 500, 400 }, { 520, 420 });
    // A move changes the element's x and y. The points are relative to them, so the last one is
    // still at 100.
    EXPECT_EQ(pen.at(2).x, 420.0f);
    EXPECT_EQ(pen.at(2).points.back().x, 100.0f);
    // Three resizes of the text, one of the rectangle and the line's move.
    EXPECT_EQ(pen.steps(), 5u);
}

// The first half asks hit directly, which needs no view: it takes the elements, a point and a
// tolerance, and gives an index or nothing. The second half reaches the same rules through clicks
// and the eraser.
TEST(DrawingHits, TurnedShapesThinLinesLabelsAndLocks)
{
    Drawing d;
    Element turned = element(Kind::Rectangle, "turned", 100, 100, 100, 100);
    // Turned by 45 degrees about (150, 150), the square becomes a diamond whose tips lie about
    // 70.7 from the centre. Its top is near y 79.3, so (150, 85) is inside, while (102, 102) falls
    // outside a slanted side.
    turned.angle = std::numbers::pi_v<float> / 4;
    Element line = element(Kind::Line, "line", 300, 100, 200, 0);
    line.points = { { 0, 0 }, { 200, 0 } };
    line.stroke_width = 2;
    d.elements = { turned, line };
    std::vector<Element> const& all = d.elements;
    EXPECT_EQ(DrawingView::hit(all, { 150, 150 }, 0), 0u);
    EXPECT_EQ(DrawingView::hit(all, { 150, 85 }, 0), 0u) << "inside the turned outline";
    EXPECT_EQ(DrawingView::hit(all, { 102, 102 }, 0), std::nullopt) << "the unturned corner";
    // The reach is stroke width plus tolerance, 2 + 6 = 8: a point 7.5 away hits and one 8.5 away
    // does not. With tolerance 12 the reach is 14, and 8.5 hits.
    EXPECT_EQ(DrawingView::hit(all, { 400, 107.5f }, 6), 1u);
    EXPECT_EQ(DrawingView::hit(all, { 400, 108.5f }, 6), std::nullopt) << "beyond width + tolerance";
    EXPECT_EQ(DrawingView::hit(all, { 400, 108.5f }, 12), 1u);

    Drawing boxed = labelled();
    EXPECT_EQ(DrawingView::hit(boxed.elements, { 200, 150 }, 0), 0u) << "the label gives its container";
    boxed.elements[0].is_deleted = true;
    EXPECT_EQ(DrawingView::hit(boxed.elements, { 200, 150 }, 0), 1u) << "a label without a live container is itself";
    boxed.elements[0].is_deleted = false;
    // A locked container also shuts off its label: the label's point gives neither the label nor
    // the box.
    boxed.elements[0].locked = true;
    EXPECT_EQ(DrawingView::hit(boxed.elements, { 200, 150 }, 0), std::nullopt);
    EXPECT_EQ(DrawingView::hit(boxed.elements, { 120, 120 }, 0), std::nullopt) << "locked";

    Pen pen(labelled());
    pen.click({ 200, 150 });
    EXPECT_EQ(pen.view.selected, std::vector<std::string> { "box" });
    pen.modifiers.shift = true;
    pen.click({ 450, 140 });
    EXPECT_EQ(pen.view.selected, (std::vector<std::string> { "box", "oval" }));
    // The click lands on the label, and it is the container that gets toggled out of the
    // selection.
    pen.click({ 200, 150 });
    EXPECT_EQ(pen.view.selected, std::vector<std::string> { "oval" }) << "Shift toggles";
    pen.modifiers.shift = false;
    pen.click({ 700, 500 });
    EXPECT_TRUE(pen.view.selected.empty());

    pen.view.tool = Tool::Eraser;
    pen.click({ 200, 150 });
    EXPECT_TRUE(pen.at(0).is_deleted && pen.at(1).is_deleted) << "erasing the label erases both";
    EXPECT_EQ(pen.steps(), 1u);
    // The stroke begins at x 380, left of the oval's edge at 400, so the oval is erased by the
    // movement and not by the press.
    pen.drag({ 380, 150 }, { 470, 150 }, 3);
    EXPECT_TRUE(pen.at(2).is_deleted);
    EXPECT_EQ(pen.steps(), 2u);
    pen.drag({ 600, 500 }, { 700, 550 });
    EXPECT_EQ(pen.steps(), 2u) << "a stroke over nothing leaves no step";
    EXPECT_EQ(pen.view.drawing.elements.size(), 3u) << "erasing only marks";
}

// The label lies inside the first marquee as well, yet is left out, just as Ctrl+A leaves labels
// out. With Shift held, the second marquee adds to the selection; selecting is no step.
TEST(DrawingGestures, TheMarqueeTakesWhatLiesWhollyInside)
{
    Pen pen(labelled());
    pen.drag({ 90, 90 }, { 310, 210 });
    EXPECT_EQ(pen.view.selected, std::vector<std::string> { "box" }) << "not the label, not the oval half in";
    pen.modifiers.shift = true;
    pen.drag({ 390, 90 }, { 510, 190 });
    EXPECT_EQ(pen.view.selected, (std::vector<std::string> { "box", "oval" }));
    EXPECT_EQ(pen.steps(), 0u);

    // The hand pans, and leaves no step.
    pen.modifiers.shift = false;
    pen.view.tool = Tool::Hand;
    // The pointer ends 50 left of and 20 above the press, yet the pan changes by -70 and -40, so
    // it counts from (720, 520).
    pen.drag({ 700, 500 }, { 650, 480 });
    // From where the pointer was when the drag began, past the click slop.
    EXPECT_EQ(pen.view.pan, (gui::Vec2 { -70, -40 } - pen.rect.min));
    EXPECT_EQ(pen.steps(), 0u);
}

} // namespace drawing_tools_tests
