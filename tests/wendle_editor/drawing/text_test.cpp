// Writing text on a drawing as scripted frames: placing a text with the
// Text tool, typing and committing it, opening texts and labels by double
// clicks, and the undo steps and revisions each leaves.

#include <gtest/gtest.h>

#include "drawing_support.hpp"
#include "gui/interact.hpp"

namespace drawing_text_tests {

using namespace wendle_editor::drawing;
using namespace wendle_editor::drawing::testing;
using wendle_core::excalidraw::Kind;

// The fixture's positions decide which element each click reaches: the label is centred in "box"
// at (200, 150), "bare" has no label, and "note" is a free text over x 400 to 460, y 300 to 325.
// The tests read elements by index (label 1, note 3) and count from 4 elements, so the order and
// number matter.
Drawing boxes()
{
    Drawing d;
    Element box = element(Kind::Rectangle, "box", 100, 100, 200, 100);
    Element label = element(Kind::Text, "label", 150, 135, 100, 30);
    label.text = "Hi";
    label.container_id = "box";
    Element note = element(Kind::Text, "note", 400, 300, 60, 25);
    note.text = "Old";
    d.elements = { box, label, element(Kind::Rectangle, "bare", 400, 100, 100, 100), note };
    return d;
}

// The id has to match the one the view gives its text field, as focus and accessibility lookups go
// by it.
gui::Id field_of(Pen& pen)
{
    return gui::id::child(pen.view.id(), "writing");
}

// The size a committed text takes: what it measures unwrapped at its font
// size, at least as tall as its lines at 1.25.
gui::Vec2 measured(Pen& pen, std::string const& text, float font_size)
{
    gui::galley::LayoutJob job;
    gui::TextFormat format;
    // The font goes through font_points, so the size comes back in those points. A caller
    // comparing it with an element scales it by font_size / font_points.
    format.font_id = { font_points(pen.ctx(), font_size), pen.fonts.family(false, 400.0f).family };
    job.append(text, 0.0f, format);
    return pen.ctx().layout_job(std::move(job))->size();
}

// Follows one text through its life: the click takes the snapshot and opens the field, typing
// changes the text in view.writing, and Escape measures it, stores it in the element and raises
// the revision.
TEST(DrawingText, PlacedTypedAndCommittedWithEscape)
{
    Pen pen(boxes());
    pen.view.style.font_size = 24;
    pen.view.tool = Tool::Text;
    pen.click({ 600, 450 });
    ASSERT_TRUE(pen.view.writing);
    Element const& placed = pen.view.drawing.elements.back();
    EXPECT_EQ(placed.kind.tag(), Kind::Text);
    EXPECT_EQ(placed.x, 600.0f);
    EXPECT_EQ(placed.y, 450.0f);
    // The width of 10 is a starting value that the commit replaces with the measured one. The
    // height is already one line, 24 * 1.25 = 30.
    EXPECT_EQ(placed.width, 10.0f);
    EXPECT_EQ(placed.height, 24.0f * 1.25f);
    EXPECT_EQ(placed.font_size, 24.0f);
    EXPECT_EQ(pen.steps(), 1u);
    EXPECT_TRUE(gui::has_focus(pen.ctx(), field_of(pen))) << "the field takes the keyboard";
    EXPECT_TRUE(pen.view.has_focus(pen.ctx()));

    pen.type("Hello");
    // A key press and typed text are separate inputs here: this R adds no letter, and the type
    // call after it does.
    pen.key(gui::Key::R);
    EXPECT_EQ(pen.view.tool, Tool::Text) << "R while writing is no tool key";
    pen.type("R");
    EXPECT_EQ(pen.view.writing->text, "HelloR");
    std::uint64_t const revision = pen.view.revision;
    EXPECT_TRUE(pen.key(gui::Key::Escape).changed);
    EXPECT_FALSE(pen.view.writing) << "Escape commits";
    // Fetched again rather than through the earlier reference, which a change to the element
    // vector could leave dangling.
    Element const& written = pen.view.drawing.elements.back();
    EXPECT_EQ(written.text, "HelloR");
    gui::Vec2 const size = measured(pen, "HelloR", 24);
    // Brings the layout's size back to drawing units, since the text was measured at
    // font_points(24) and not at 24 itself.
    float const k = 24.0f / font_points(pen.ctx(), 24);
    EXPECT_FLOAT_EQ(written.width, std::max(size.x * k, 4.0f));
    EXPECT_FLOAT_EQ(written.height, std::max(24.0f * 1.25f, size.y * k));
    EXPECT_EQ(pen.view.selected, std::vector<std::string> { written.id });
    EXPECT_EQ(pen.view.tool, Tool::Select);
    EXPECT_EQ(pen.view.revision, revision + 1);
    EXPECT_EQ(pen.steps(), 1u) << "placing to committing is one step";
    // The keyboard is back with the view after one more frame; until then R could not be expected
    // to pick a tool.
    pen.frame();
    EXPECT_TRUE(gui::has_focus(pen.ctx(), pen.view.id())) << "the view has the keyboard back";
    pen.key(gui::Key::R);
    EXPECT_EQ(pen.view.tool, Tool::Rectangle);

    pen.key(gui::Key::Z, ctrl());
    EXPECT_EQ(pen.view.drawing.elements.size(), 4u) << "one undo takes the whole text";
}

// Placing a text already counts as a step, so a commit that changes nothing has to drop that
// snapshot again, and the revision has to end at 0.
TEST(DrawingText, BlankAndUnchangedCommitsLeaveNoStep)
{
    Pen pen(boxes());
    pen.view.tool = Tool::Text;
    pen.click({ 600, 450 });
    ASSERT_TRUE(pen.view.writing);
    pen.type("   ");
    pen.key(gui::Key::Escape);
    EXPECT_EQ(pen.view.drawing.elements.size(), 4u) << "a blank text is removed";
    EXPECT_EQ(pen.steps(), 0u);
    EXPECT_EQ(pen.view.revision, 0u);
    EXPECT_EQ(pen.view.tool, Tool::Text) << "nothing was written";

    pen.view.tool = Tool::Select;
    pen.double_click({ 420, 310 });
    ASSERT_TRUE(pen.view.writing);
    EXPECT_EQ(pen.view.writing->id, "note");
    EXPECT_EQ(pen.view.writing->text, "Old");
    pen.key(gui::Key::Escape);
    EXPECT_EQ(pen.steps(), 0u) << "an unchanged text";
    EXPECT_EQ(pen.view.revision, 0u);

    // Three Backspaces clear the three letters of "Old". Unlike the blank new text, this removes
    // something that was in the drawing, so a step remains and undo can bring the note back.
    pen.double_click({ 420, 310 });
    pen.key(gui::Key::Backspace);
    pen.key(gui::Key::Backspace);
    pen.key(gui::Key::Backspace);
    EXPECT_EQ(pen.view.writing->text, "");
    EXPECT_TRUE(pen.key(gui::Key::Escape).changed);
    EXPECT_EQ(pen.view.drawing.elements.size(), 3u) << "cleared is removed";
    EXPECT_EQ(pen.steps(), 1u) << "as one step";
    pen.key(gui::Key::Z, ctrl());
    EXPECT_EQ(pen.view.drawing.elements.size(), 4u);
    EXPECT_EQ(pen.at(3).text, "Old");
}

TEST(DrawingText, DoubleClicksOpenTextsAndLabels)
{
    Pen pen(boxes());
    pen.double_click({ 450, 150 });
    EXPECT_FALSE(pen.view.writing) << "a shape without a label";
    EXPECT_EQ(pen.steps(), 0u);

    // The point is inside the box but left of and above the label, which starts at (150, 135), so
    // the box itself leads to its label.
    pen.double_click({ 120, 120 });
    ASSERT_TRUE(pen.view.writing);
    EXPECT_EQ(pen.view.writing->id, "label");
    EXPECT_TRUE(pen.view.selected.empty());
    // Moves the caret behind "Hi", so the typed words are appended.
    pen.key(gui::Key::End);
    pen.type(" there");
    pen.key(gui::Key::Escape);
    EXPECT_FALSE(pen.view.writing);
    EXPECT_EQ(pen.at(1).text, "Hi there");
    EXPECT_EQ(pen.view.selected, std::vector<std::string> { "box" }) << "the container is selected";
    EXPECT_EQ(pen.steps(), 1u);

    // Pressing elsewhere on the drawing leaves the field, and that commits.
    pen.double_click({ 420, 310 });
    ASSERT_TRUE(pen.view.writing);
    pen.type("!");
    pen.settle();
    // The checks come before the release, so it is the press over empty drawing that commits.
    pen.press({ 700, 550 });
    EXPECT_FALSE(pen.view.writing);
    EXPECT_EQ(pen.at(3).text, "Old!");
    EXPECT_EQ(pen.steps(), 2u);
    pen.release({ 700, 550 });
    // The label sits in the middle of its box again.
    float const middle = pen.at(1).x + pen.at(1).width / 2.0f;
    // The longer text has widened the label, so its x must have moved left to keep the centre at
    // 100 + 200 / 2 = 200. The tolerance absorbs rounding in the measured width.
    EXPECT_NEAR(middle, 200.0f, 0.01f);
}

TEST(DrawingText, ALastLineBreakShowsALineMoreThanItKeeps)
{
    Pen pen(boxes());
    pen.view.tool = Tool::Text;
    pen.click({ 600, 300 });
    // The field's height is read from its accessibility node, which needs accessibility switched
    // on.
    gui::set_accessibility(pen.ctx(), true);
    float field_height = 0.0f;
    pen.after = [&](gui::Context& ctx) {
        gui::accessibility::Node const* node = gui::access_node(ctx, field_of(pen));
        field_height = node ? node->bounds.height() : 0.0f;
    };
    pen.type("one");
    // The open field uses 1.4 of the font size per line, 20 * 1.4 = 28, while a committed text has
    // a minimum of 1.25 per line.
    EXPECT_FLOAT_EQ(field_height, 20.0f * 1.4f);
    pen.key(gui::Key::Enter);
    EXPECT_EQ(pen.view.writing->text, "one\n");
    pen.frame();
    EXPECT_FLOAT_EQ(field_height, 20.0f * 1.4f * 2.0f) << "a line more than the text has";
    // The callback writes to a local variable by reference, so it is taken off once the heights
    // have been read.
    pen.after = {};
    pen.key(gui::Key::Escape);
    EXPECT_EQ(pen.view.drawing.elements.back().text, "one\n");
    // The minimum height counts one line for "one\n", 20 * 1.25 = 25, although the open field
    // showed two.
    float const lines_high = 20.0f * 1.25f;
    gui::Vec2 const size = measured(pen, "one\n", 20);
    EXPECT_FLOAT_EQ(pen.view.drawing.elements.back().height, std::max(lines_high, size.y));
}

} // namespace drawing_text_tests
