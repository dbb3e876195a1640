/*
 * Paints the shared-writing stage at fixed times and reads the painted shapes back, so that the
 * timing functions and the picture are held to each other. The first test pins typed_at and
 * done_at, then looks at frames just before and after those moments. Later checks find a writer's
 * marks by colour and tell caret from flag or head by painting order. The times are absolute, so a
 * change of rhythm in WRITERS shifts the expected values.
 */
#include "wendle_ui/welcome/together.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/painter.hpp"
#include "stage_fixture.hpp"

namespace together_tests {

using gui::Color32;
using gui::shape::RectShape;
using wendle_ui::welcome::WRITERS;

// A stage as the tour gives it: 552 x 210.
using welcome_stage::STAGE;

// Painted rectangles of a writer's colour, at whatever strength.
std::vector<RectShape> in_colour_of(gui::FullOutput const& out, std::size_t writer)
{
    std::vector<RectShape> found;
    Color32 const c = WRITERS[writer].colour;
    // Fills are premultiplied, so the channels are divided by alpha before comparing: at full
    // alpha 142 * 255 / 255 gives 142 back. The alpha test must come first, or a clear fill would
    // divide by zero.
    for (auto const& r : kit_test::shapes_of<RectShape>(out))
        if (r.fill.a > 0 && r.fill.r * 255 / r.fill.a == c.r && r.fill.g * 255 / r.fill.a == c.g)
            found.push_back(r);
    return found;
}

bool painted(gui::FullOutput const& out, std::string_view text)
{
    return !welcome_stage::texts(out, text).empty();
}

TEST(TogetherSlide, EachWriterTypesToTheirOwnRhythm)
{
    // Pinned to the names' lengths, which set the rhythm.
    ASSERT_EQ(WRITERS[0].name.size(), 5u);
    ASSERT_EQ(WRITERS[1].name.size(), 3u);
    ASSERT_EQ(WRITERS[2].name.size(), 3u);
    EXPECT_NEAR(wendle_ui::welcome::typed_at(WRITERS[0], 1), 0.542, 1e-9);
    EXPECT_NEAR(wendle_ui::welcome::typed_at(WRITERS[0], 2), 0.542 + 0.07, 1e-9);
    EXPECT_NEAR(wendle_ui::welcome::done_at(WRITERS[0]), 2.642, 0.001);
    EXPECT_EQ(WRITERS[2].line.size(), 24u);
    EXPECT_NEAR(wendle_ui::welcome::done_at(WRITERS[2]), 3.52, 1e-9);

    welcome_stage::Stage stage(wendle_ui::welcome::together);
    auto const& early = stage.at(0.541);
    EXPECT_FALSE(painted(early, "P")) << "nothing typed before the first delay";
    // Texts are compared whole, so "P" alone shows just from 0.542 until the second letter comes
    // at 0.612.
    EXPECT_TRUE(painted(stage.at(0.543), "P"));
    EXPECT_TRUE(painted(stage.at(2.643), WRITERS[0].line));
    EXPECT_FALSE(painted(stage.at(2.640), WRITERS[0].line));
}

TEST(TogetherSlide, CaretsFlagsAndHeads)
{
    welcome_stage::Stage stage(wendle_ui::welcome::together);
    auto const& before = stage.at(0.19);
    for (std::size_t i = 0; i < WRITERS.size(); ++i)
        EXPECT_TRUE(in_colour_of(before, i).empty()) << "writer " << i << " not here yet";

    // Typing, writer 0 shows a caret and a flag with its name.
    auto const& typing = stage.at(1.5);
    EXPECT_TRUE(painted(typing, WRITERS[0].name));
    std::vector<RectShape> const marks = in_colour_of(typing, 0);
    // Guards the two indexed reads below; the caret is painted before its flag.
    ASSERT_GE(marks.size(), 2u);
    EXPECT_EQ(marks[0].rect.size(), gui::Vec2(2, 19)) << "the caret";
    EXPECT_NEAR(marks[1].rect.max.y, marks[0].rect.min.y - 1.0f, 0.01f) << "the flag stands on the caret";

    // At rest: every line whole, no flags, a square head on each caret.
    auto const& settled = stage.at(6.8);
    for (std::size_t i = 0; i < WRITERS.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(painted(settled, WRITERS[i].line));
        EXPECT_FALSE(painted(settled, WRITERS[i].name));
        // Exactly two rectangles are left per writer: the caret, then its head.
        std::vector<RectShape> const rest = in_colour_of(settled, i);
        ASSERT_EQ(rest.size(), 2u);
        EXPECT_EQ(rest[1].rect.size(), gui::Vec2(4, 4));
    }
    // Settled is the frame at the end of the motion.
    std::size_t const shapes = stage.at(5.8).shapes.size();
    // 5.8 is when the motion ends and 6.8 the settled time; the number of shapes is compared, not
    // their places.
    EXPECT_EQ(stage.at(6.8).shapes.size(), shapes);
}

TEST(TogetherSlide, FlagTextIsWhiteOnDarkColours)
{
    struct Case {
        Color32 flag;
        Color32 text;
    };
    Case const cases[] = {
        { Color32::from_rgb(142, 78, 198), Color32::WHITE },
        { Color32::from_rgb(0, 144, 255), Color32::WHITE },
        { Color32::from_rgb(70, 167, 88), Color32::WHITE },
        { Color32::from_rgb(255, 220, 0), Color32::from_rgb(20, 20, 24) },
    };
    for (Case const& c : cases)
        EXPECT_EQ(wendle_ui::welcome::flag_text(c.flag), c.text);
}

} // namespace together_tests
