// The drawing view's record and history: snapshots for undo and redo with
// their limits, what undo, redo, `edit`, `replace` and `set_selected` do to
// the selection, the gesture, the text being written and the revision, and
// the style new elements take.

#include <gtest/gtest.h>

#include "drawing_support.hpp"

namespace drawing_view_tests {

using namespace wendle_editor::drawing;
using namespace wendle_editor::drawing::testing;
using wendle_core::excalidraw::Kind;

// The number of rectangles tells the tests which state they are in. All have y 10 and size 40 by
// 30; x grows by 10, so neighbours overlap.
Drawing with_rectangles(std::size_t count)
{
    Drawing d;
    for (std::size_t i = 0; i < count; ++i)
        d.elements.push_back(
            element(Kind::Rectangle, "r" + std::to_string(i), 10.0f * static_cast<float>(i), 10, 40, 30));
    return d;
}

// Each edit stores the state before it, so 201 edits produce snapshots of 0 to 200 rectangles. The
// limit of 200 drops the oldest, the empty drawing, which is why undo stops at one rectangle.
TEST(DrawingHistory, KeepsTwoHundredStepsAndUndoesBackToTheFirstChange)
{
    Pen pen;
    for (std::size_t i = 1; i <= 201; ++i) {
        pen.view.edit(with_rectangles(i));
        ASSERT_EQ(pen.steps(), std::min<std::size_t>(i, 200));
    }
    EXPECT_EQ(pen.view.revision, 201u);
    pen.focus();
    // Undo through the keys at both ends, directly in between.
    EXPECT_TRUE(pen.key(gui::Key::Z, ctrl()).changed);
    EXPECT_EQ(pen.view.drawing.elements.size(), 200u);
    // With the key presses before and after, this makes 1 + 198 + 1 = 200 undos, from 201
    // rectangles down to 1.
    for (int i = 0; i < 198; ++i)
        ASSERT_TRUE(pen.view.undo_last());
    EXPECT_TRUE(pen.key(gui::Key::Z, ctrl()).changed);
    EXPECT_EQ(pen.view.drawing.elements.size(), 1u) << "the state after the first change";
    EXPECT_EQ(pen.steps(), 0u);
    EXPECT_EQ(pen.view.redo.size(), 200u);
    std::uint64_t const revision = pen.view.revision;
    EXPECT_FALSE(pen.key(gui::Key::Z, ctrl()).changed) << "a 201st undo does nothing";
    EXPECT_EQ(pen.view.revision, revision);
    EXPECT_EQ(pen.view.drawing.elements.size(), 1u);

    // Redo runs past the limit and keeps what is left to redo.
    for (int i = 0; i < 199; ++i)
        ASSERT_TRUE(pen.view.redo_last());
    EXPECT_TRUE(pen.key(gui::Key::Y, ctrl()).changed);
    EXPECT_EQ(pen.steps(), 200u);
    // Fills the lists by hand to get past the limit: undo holds 201 and redo 2, so one redo has to
    // give 202 and 1.
    pen.view.undo.push_back(pen.view.undo.back());
    pen.view.redo.push_back(pen.view.drawing.to_json());
    pen.view.redo.push_back(pen.view.drawing.to_json());
    EXPECT_TRUE(pen.key(gui::Key::Z, shifted(ctrl())).changed);
    EXPECT_EQ(pen.steps(), 202u) << "redo appends without the limit";
    EXPECT_EQ(pen.view.redo.size(), 1u) << "and without emptying redo";
}

// The eraser takes its snapshot when the stroke begins, and that empties redo. Finding nothing to
// erase drops the snapshot again but does not bring redo back.
TEST(DrawingHistory, AChangeAfterUndoEmptiesRedoEvenWhenItTurnsOutEmpty)
{
    Pen pen(with_rectangles(1));
    pen.view.edit(with_rectangles(2));
    ASSERT_TRUE(pen.view.undo_last());
    ASSERT_EQ(pen.view.redo.size(), 1u);
    pen.view.tool = Tool::Eraser;
    pen.click({ 700, 500 }); // over nothing
    EXPECT_TRUE(pen.view.redo.empty());
    EXPECT_EQ(pen.steps(), 0u) << "the eraser's snapshot was dropped";
}

TEST(DrawingHistory, AClickOrADragBackToTheStartLeavesNoStep)
{
    Pen pen(with_rectangles(1));
    pen.click({ 20, 20 });
    EXPECT_EQ(pen.view.selected, std::vector<std::string> { "r0" });
    EXPECT_EQ(pen.steps(), 0u);
    pen.drag({ 20, 20 }, { 20, 20 });
    EXPECT_EQ(pen.steps(), 0u) << "a move that ends where it began";
    EXPECT_EQ(pen.view.revision, 0u);
    // The move is (40, 30), which takes the rectangle from (0, 10) to (40, 40).
    pen.drag({ 20, 20 }, { 60, 50 });
    EXPECT_EQ(pen.steps(), 1u);
    EXPECT_EQ(pen.at(0).x, 40.0f);
    EXPECT_EQ(pen.at(0).y, 40.0f);
    EXPECT_EQ(pen.view.revision, 1u);
}

// A snapshot that does not parse is taken off the list, and undo_last reports false with the
// drawing, the revision and redo left as they were. The next call then reaches the good snapshot
// below it.
TEST(DrawingHistory, AnUnreadableSnapshotIsSkipped)
{
    Pen pen(with_rectangles(1));
    pen.view.edit(with_rectangles(2));
    pen.view.undo.push_back("{ not a drawing");
    std::uint64_t const revision = pen.view.revision;
    EXPECT_FALSE(pen.view.undo_last());
    EXPECT_EQ(pen.steps(), 1u);
    EXPECT_EQ(pen.view.drawing.elements.size(), 2u);
    EXPECT_EQ(pen.view.revision, revision);
    EXPECT_TRUE(pen.view.redo.empty());
    EXPECT_TRUE(pen.view.undo_last()) << "the history goes on past it";
    EXPECT_EQ(pen.view.drawing.elements.size(), 1u);
}

// Two steps are on the list when the undo comes: the drawn rectangle and the move still in
// progress. The first undo may take back just the move, so 3 elements remain, and the second takes
// the drawn rectangle.
TEST(DrawingHistory, UndoEmptiesTheSelectionAndEndsTheGesture)
{
    Pen pen(with_rectangles(2));
    pen.focus();
    pen.view.tool = Tool::Rectangle;
    pen.drag({ 300, 300 }, { 400, 380 });
    ASSERT_EQ(pen.view.drawing.elements.size(), 3u);
    pen.settle();
    pen.press({ 20, 20 });
    pen.move({ 60, 60 });
    ASSERT_TRUE(pen.view.gesture);
    std::uint64_t const revision = pen.view.revision;
    DrawingOutput const out = pen.key(gui::Key::Z, ctrl());
    EXPECT_TRUE(out.changed);
    EXPECT_EQ(pen.view.revision, revision + 1);
    EXPECT_FALSE(pen.view.gesture);
    EXPECT_TRUE(pen.view.selected.empty());
    EXPECT_EQ(pen.at(0).x, 0.0f) << "the move's own snapshot comes back";
    EXPECT_EQ(pen.view.drawing.elements.size(), 3u);
    // The button is still down after the undo. With the gesture gone, letting go must not apply
    // the move to the restored drawing.
    pen.release({ 60, 60 });
    EXPECT_EQ(pen.at(0).x, 0.0f) << "the release moves nothing";
    ASSERT_TRUE(pen.key(gui::Key::Z, ctrl()).changed);
    EXPECT_EQ(pen.view.drawing.elements.size(), 2u);
}

// Contrasts the two ways a whole drawing is put in. edit is a step: it stores a snapshot, raises
// the revision and keeps the selection. replace leaves the undo list and the revision alone and
// empties the selection.
TEST(DrawingHistory, ScriptEditsReplacementsAndSelections)
{
    Pen pen(with_rectangles(2));
    pen.view.selected = { "r0", "gone" };
    pen.view.writing = Writing { "r1", "typed" };
    pen.view.gesture = gesture::Marquee { { 1, 1 } };
    Drawing changed = with_rectangles(1);
    pen.view.edit(changed);
    EXPECT_EQ(pen.view.drawing, changed);
    EXPECT_EQ(pen.steps(), 1u);
    EXPECT_EQ(Drawing::parse(pen.view.undo.back())->elements.size(), 2u);
    EXPECT_FALSE(pen.view.gesture);
    EXPECT_EQ(pen.view.selected, (std::vector<std::string> { "r0", "gone" })) << "kept, even naming nothing";
    // The new drawing has just "r0", so the writing state is kept even though its element "r1" is
    // gone.
    EXPECT_EQ(pen.view.writing, (Writing { "r1", "typed" }));
    EXPECT_EQ(pen.view.revision, 1u);
    // Cleared by hand so that the click below starts a new text with no other one open.
    pen.view.writing.reset();

    // A new text being typed survives a drawing read from disk.
    pen.view.tool = Tool::Text;
    pen.click({ 300, 300 });
    pen.type("Hel");
    ASSERT_TRUE(pen.view.writing);
    std::string const written = pen.view.writing->id;
    pen.view.selected = { "r0" };
    // A copy, so that the whole list can be compared after replace and not just its length.
    std::vector<std::string> const undo = pen.view.undo;
    std::uint64_t const revision = pen.view.revision;
    pen.view.replace(with_rectangles(3));
    // Three rectangles from the new drawing plus the text being written, which is carried over and
    // put at the end.
    EXPECT_EQ(pen.view.drawing.elements.size(), 4u);
    EXPECT_EQ(pen.view.drawing.elements.back().id, written);
    EXPECT_EQ(pen.view.writing, (Writing { written, "Hel" }));
    EXPECT_TRUE(pen.view.selected.empty());
    EXPECT_EQ(pen.view.undo, undo);
    EXPECT_TRUE(pen.view.redo.empty());
    EXPECT_EQ(pen.view.revision, revision);

    pen.view.drawing.elements[1].is_deleted = true;
    // Covers what set_selected drops: an unknown id, the deleted "r1" and the second "r2". The
    // rest stays in the order given, not in the drawing's order.
    std::string const ids[] = { "r2", "nothing", "r1", "r0", "r2" };
    pen.view.set_selected(ids);
    EXPECT_EQ(pen.view.selected, (std::vector<std::string> { "r2", "r0" }));
}

TEST(DrawingHistory, SnapshotsAreCappedByTheirSize)
{
    // A drawing carrying a picture's worth of kept data.
    Drawing big = with_rectangles(1);
    // The string alone is a twentieth of the limit and the rest of the JSON comes on top, so 20
    // snapshots would go over it and 19 is the most that can fit.
    big.extra["files"] = std::string(DrawingView::HISTORY_BYTES / 20, 'x');
    Pen pen(big);
    // 30 snapshots are far below the limit of 200 steps, so it is the size that makes old ones go.
    for (int i = 0; i < 30; ++i)
        pen.view.remember();
    std::size_t total = 0;
    for (std::string const& snapshot : pen.view.undo)
        total += snapshot.size();
    EXPECT_LE(total, DrawingView::HISTORY_BYTES);
    EXPECT_GE(pen.steps(), 18u);
    EXPECT_LT(pen.steps(), 20u);
}

// styled copies the whole style onto an element of any of these kinds, even where the kind has
// little use for a value, such as a font size on a rectangle. Rounding is the exception: it
// depends on the kind.
TEST(DrawingStyle, DefaultsAndStyledElements)
{
    Style const style = Style::defaults();
    EXPECT_EQ(style.stroke, "#1e1e1e");
    EXPECT_EQ(style.background, "transparent");
    EXPECT_EQ(style.fill, "solid");
    EXPECT_EQ(style.stroke_style, "solid");
    EXPECT_EQ(style.width, 2.0f);
    EXPECT_EQ(style.roughness, 1.0f);
    EXPECT_EQ(style.opacity, 100.0f);
    EXPECT_EQ(style.font_size, 20.0f);

    DrawingView view({}, gui::id::make("styled"));
    // The values are given in the order of the fields and all differ from the defaults, so a field
    // that was not copied would show.
    view.style = Style { "#e03131", "#a5d8ff", "hachure", "dashed", 4, 2, 50, 28 };
    for (Kind::Tag kind :
        { Kind::Rectangle, Kind::Diamond, Kind::Ellipse, Kind::Arrow, Kind::Line, Kind::Freedraw, Kind::Text }) {
        Element const made = view.styled(Element::create(kind, 0, 0, 10, 10));
        EXPECT_EQ(made.rounded, kind == Kind::Rectangle) << made.kind.type();
        EXPECT_EQ(made.stroke_color, "#e03131");
        EXPECT_EQ(made.background_color, "#a5d8ff");
        EXPECT_EQ(made.fill_style, "hachure");
        EXPECT_EQ(made.stroke_style, "dashed");
        EXPECT_EQ(made.stroke_width, 4.0f);
        EXPECT_EQ(made.roughness, 2.0f);
        EXPECT_EQ(made.opacity, 50.0f);
        EXPECT_EQ(made.font_size, 28.0f);
    }
}

} // namespace drawing_view_tests
