/*
 * Follows the formatting stage through its motion: the bare marks at 0.0, the bold marks closing
 * up at 1.2, the slash menu at 4.6 and the rest at 7.2. The checks read texts and rectangles from
 * a painted frame and match them by exact text, size or place. A mark may still be painted with no
 * strength left, so tests of what has gone use showing, while tests of layout use texts.
 */
#include "wendle_ui/welcome/writing.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/painter.hpp"
#include "stage_fixture.hpp"
#include "wendle_ui/welcome.hpp"

namespace writing_tests {

using gui::Color32;
using gui::shape::RectShape;
using gui::shape::TextShape;

using welcome_stage::showing;
using welcome_stage::STAGE;
using welcome_stage::texts;
float const X0 = STAGE.min.x + 30.0f;
// With the stage at (40, 30), X0 comes to 70 and Y5 to 176.
float const Y5 = STAGE.min.y + 20.0f + 126.0f;

// Whether a text shows at all: painted with some strength.

TEST(WritingSlide, AtFirstEveryMarkShows)
{
    welcome_stage::Stage stage(wendle_ui::welcome::writing);
    auto const& out = stage.at(0.0);
    struct Mark {
        char const* text;
        std::size_t count;
    };
    // The trailing spaces belong to the marks, since texts matches the whole string.
    Mark const marks[] = { { "## ", 1 }, { "**", 2 }, { "[[", 1 }, { "]]", 1 }, { "==", 2 }, { "- [ ] ", 1 } };
    for (Mark const& m : marks) {
        std::vector<TextShape> const found = texts(out, m.text);
        ASSERT_EQ(found.size(), m.count) << m.text;
        for (TextShape const& t : found)
            EXPECT_EQ(t.opacity_factor, 1.0f) << m.text;
    }
    // Place and size must both match exactly, so a caret on another line wouldn't count.
    bool caret = false;
    for (auto const& r : kit_test::shapes_of<RectShape>(out))
        caret = caret
            || (r.fill == stage.s.theme.accent
                && r.rect == gui::Rect::from_min_size({ X0, Y5 + 1.0f }, { 2.0f, 18.0f }));
    EXPECT_TRUE(caret) << "the caret waits on the empty fifth line";
}

TEST(WritingSlide, TheBoldMarksCloseUpWhileTheWordGrowsBold)
{
    welcome_stage::Stage stage(wendle_ui::welcome::writing);
    auto const& out = stage.at(1.2);
    std::vector<TextShape> const light = texts(out, "light");
    ASSERT_EQ(light.size(), 1u);
    auto const& format = light[0].galley->job.sections.front().format;
    // Weight and colour are both seven eighths of the way: 420 + 0.875 * 280 is 665, heading for
    // 700, and the mark keeps the remaining eighth of its strength.
    EXPECT_FLOAT_EQ(format.weight, 665.0f);
    EXPECT_EQ(format.color, wendle_ui::welcome::lerp(stage.s.theme.text, stage.s.theme.heading, 0.875));
    std::vector<TextShape> const stars = texts(out, "**");
    ASSERT_EQ(stars.size(), 2u);
    EXPECT_NEAR(stars[0].opacity_factor, 0.125f, 1e-4f);
    // "light" starts an eighth of the mark's width after it: the mark takes
    // as much of its width as it shows.
    float const width = stars[0].galley->size().x;
    EXPECT_NEAR(light[0].pos.x - stars[0].pos.x, 0.125f * width, 0.01f);
}

TEST(WritingSlide, TheSlashMenuStepsToTableThenTheCalloutOpens)
{
    welcome_stage::Stage stage(wendle_ui::welcome::writing);
    auto const& menu = stage.at(4.6);
    std::optional<RectShape> panel;
    std::optional<RectShape> chosen;
    for (auto const& r : kit_test::shapes_of<RectShape>(menu)) {
        if (r.rect.size() == gui::Vec2(196.0f, 80.0f))
            panel = r;
        if (r.rect.size() == gui::Vec2(188.0f, 24.0f))
            chosen = r;
    }
    // Both are dereferenced below, so a missing panel or highlight must stop the test here.
    ASSERT_TRUE(panel && chosen);
    std::vector<TextShape> const table = texts(menu, "Table");
    ASSERT_EQ(table.size(), 1u);
    EXPECT_TRUE(chosen->rect.contains(kit_test::text_rect(table[0]).center())) << "Table is the one chosen";

    auto const& settled = stage.at(7.2);
    for (char const* mark : { "## ", "**", "[[", "]]", "==", "- [ ] ", "/" })
        EXPECT_EQ(showing(settled, mark), 0u) << mark;
    EXPECT_EQ(showing(settled, "Heading"), 0u) << "the menu has gone";
    std::vector<TextShape> const light = texts(settled, "light");
    ASSERT_EQ(light.size(), 1u);
    EXPECT_FLOAT_EQ(light[0].galley->job.sections.front().format.weight, 700.0f);
    std::vector<TextShape> const pack = texts(settled, "Pack ");
    ASSERT_EQ(pack.size(), 1u);
    // Closed up to "Pack " and the space it ends in.
    float const pack_end = pack[0].galley->pos_from_cursor(pack[0].galley->char_count()).min.x;
    // The galley's size leaves the trailing space out, while the cursor after the last character
    // counts it. Measuring with the size would expect the next word one space too far left.
    EXPECT_GT(pack_end, pack[0].galley->size().x);
    EXPECT_NEAR(light[0].pos.x, pack[0].pos.x + pack_end, 0.01f) << "closed up";
    bool callout = false;
    // The open box spans x 70 to 430 and y 174 to 220.
    for (auto const& r : kit_test::shapes_of<RectShape>(settled))
        callout = callout || r.rect == gui::Rect::from_min_size({ X0, Y5 - 2.0f }, { 360.0f, 46.0f });
    EXPECT_TRUE(callout) << "the callout fully open";
    EXPECT_EQ(showing(settled, "Tip"), 1u);
    EXPECT_EQ(showing(settled, "Start early: the car park fills by eight."), 1u);
    EXPECT_EQ(settled.shapes.size(), stage.at(6.2).shapes.size()) << "at rest from the end of the motion";
}

} // namespace writing_tests
