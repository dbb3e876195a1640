/*
 * Feeds scripted key presses to the picking helper in headless frames and compares the highlight
 * index and flags it returns with a table of cases. Within the same frame, after the helper has
 * run, each test asks for keys again, which shows what the helper consumed and what it left for
 * later widgets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "gui/interact_support.hpp"
#include "wendle_ui/widgets/picking.hpp"

namespace picking_tests {

using gui::Key;
using gui_test::Event;
using gui_test::Frames;
using gui_test::key;
using wendle_ui::widgets::Picking;

struct Case {
    std::string name;
    std::vector<Event> keys;
    // May lie past the end when the list has shrunk: 9 with 4 rows is first pulled back to 3, and
    // Up then gives 2.
    std::size_t current;
    std::size_t count;
    // Filled in the order index, moved, navigated, picked, cancelled. An arrow sets navigated even
    // if the index cannot change: Down on row 3 of 4 gives { 3, false, true, false, false }.
    Picking want;
};

TEST(Picking, KeysMoveTheHighlightWithinTheListAndNeverWrap)
{
    // clang-format off
    std::vector<Case> const cases = {
        { "no rows, every key", { key(Key::ArrowDown), key(Key::Enter), key(Key::Escape) }, 0, 0,
          { 0, false, true, true, true } },
        { "no rows, Up", { key(Key::ArrowUp) }, 0, 0, { 0, false, true, false, false } },
        { "down in the middle", { key(Key::ArrowDown) }, 1, 4, { 2, true, true, false, false } },
        { "up in the middle", { key(Key::ArrowUp) }, 2, 4, { 1, true, true, false, false } },
        { "down on the last row", { key(Key::ArrowDown) }, 3, 4, { 3, false, true, false, false } },
        { "up on row 0", { key(Key::ArrowUp) }, 0, 4, { 0, false, true, false, false } },
        { "past a shrunk list, no key", {}, 9, 4, { 3, false, false, false, false } },
        { "past a shrunk list, Up", { key(Key::ArrowUp) }, 9, 4, { 2, true, true, false, false } },
        { "down and up together", { key(Key::ArrowUp), key(Key::ArrowDown) }, 1, 4, { 2, true, true, false, false } },
        { "shift+down is no down", { key(Key::ArrowDown, true) }, 1, 4, { 1, false, false, false, false } },
        { "repeats count as one", { key(Key::ArrowDown), key(Key::ArrowDown) }, 0, 4, { 1, true, true, false, false } },
        { "enter picks", { key(Key::Enter) }, 2, 4, { 2, false, false, true, false } },
        { "escape cancels", { key(Key::Escape) }, 2, 4, { 2, false, false, false, true } },
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // New frames for each case, so no key state carries over.
        Frames frames;
        Picking got;
        bool later_saw_any = false;
        frames.run(c.keys, [&](gui::Context& ctx) {
            got = wendle_ui::widgets::picking(ctx, c.current, c.count);
            // Has to come after picking in the same frame, since a consumed key is gone only for
            // those who ask later.
            for (Key k : { Key::ArrowUp, Key::ArrowDown, Key::Enter, Key::Escape })
                later_saw_any = later_saw_any || gui::consume_key(ctx, gui::Modifiers {}, k);
        });
        EXPECT_EQ(got.index, c.want.index);
        EXPECT_EQ(got.moved, c.want.moved);
        EXPECT_EQ(got.navigated, c.want.navigated);
        EXPECT_EQ(got.picked, c.want.picked);
        EXPECT_EQ(got.cancelled, c.want.cancelled);
        EXPECT_FALSE(later_saw_any) << "a key picking took reached a later widget";
    }
}

TEST(Picking, LeavesKeysWithModifiersToOtherWidgets)
{
    Frames frames;
    bool shifted_seen = false;
    frames.run({ key(Key::ArrowDown, true) }, [&](gui::Context& ctx) {
        wendle_ui::widgets::picking(ctx, 0, 3);
        // Asks for the exact chord; had picking taken Shift+Down as a plain Down, this would be
        // false.
        shifted_seen = gui::consume_key(ctx, gui::Modifiers { .shift = true }, Key::ArrowDown);
    });
    EXPECT_TRUE(shifted_seen);
}

} // namespace picking_tests
