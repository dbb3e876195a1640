/*
 * Covers the slide that cycles through the looks, first its arithmetic and then its painting. ping
 * turns a growing step count into a walk over the looks and back, and cycle_at uses time to give
 * the two looks being mixed, how far the colours have changed and where the selection is. The
 * painted tests pick moments when nothing is moving or when the progress is known, so colours can
 * be compared exactly.
 */
#include "wendle_ui/welcome/mini_wendle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/painter.hpp"
#include "stage_fixture.hpp"
#include "wendle_ui/welcome.hpp"

namespace mini_wendle_tests {

using gui::Color32;
using gui::shape::RectShape;
using gui::shape::TextShape;
using wendle_ui::welcome::looks::LOOKS;

using welcome_stage::STAGE;
using welcome_stage::texts;

TEST(MakeItYoursSlide, TheLooksAreVisitedThereAndBack)
{
    std::vector<std::size_t> walk;
    for (std::size_t a = 0; a < 8; ++a)
        walk.push_back(wendle_ui::welcome::ping(a, 4));
    // Four looks repeat every six steps, 2 * (4 - 1), because neither end is visited twice in a
    // row. With one look or none that period leaves nothing to divide by, so the answer is 0.
    EXPECT_EQ(walk, (std::vector<std::size_t> { 0, 1, 2, 3, 2, 1, 0, 1 }));
    EXPECT_EQ(wendle_ui::welcome::ping(5, 1), 0u);
    EXPECT_EQ(wendle_ui::welcome::ping(5, 0), 0u);

    struct Case {
        double t;
        std::size_t from;
        std::size_t to;
        double colours;
        double selection;
    };
    // In the first row the slide rests, with both looks the same and the colours complete. At 1.5
    // the selection has already arrived at look 1 while the colours are still 0.7407 of the way.
    // Just after 5.8 the target has changed from 3 to 2, but neither has started to move; the tiny
    // addition keeps the time off the boundary.
    Case const cases[] = {
        { 1.0, 0, 0, 1.0, 0.0 },
        { 1.5, 0, 1, 0.7407, 1.0 },
        { 3.0, 1, 2, 0.7407, 2.0 },
        { 6.0, 3, 2, 0.7407, 2.0 },
        { 5.8 + 1e-9, 3, 2, 0.0, 3.0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.t);
        auto const got = wendle_ui::welcome::cycle_at(c.t, 4);
        EXPECT_EQ(got.from, c.from);
        EXPECT_EQ(got.to, c.to);
        EXPECT_NEAR(got.colours, c.colours, 0.0001);
        EXPECT_NEAR(got.selection, c.selection, 0.0001);
    }
    auto const single = wendle_ui::welcome::cycle_at(100.0, 1);
    EXPECT_EQ(single.from, 0u);
    EXPECT_EQ(single.to, 0u);
    // A step count from such a time fits no integer type, so it has to be limited before it
    // becomes an index.
    auto const huge = wendle_ui::welcome::cycle_at(1e300, 4);
    EXPECT_LT(huge.from, 4u) << "a huge time still gives a look";
}

TEST(MakeItYoursSlide, ThePickerListsEveryLookInItsOwnSwatches)
{
    ASSERT_EQ(LOOKS.size(), 4u);
    welcome_stage::Stage stage(wendle_ui::welcome::make_it_yours, 1.0f);
    auto const& settled = stage.at(1.0);
    EXPECT_EQ(texts(settled, "In use").size(), 1u);
    for (std::size_t i = 0; i < LOOKS.size(); ++i)
        EXPECT_EQ(texts(settled, LOOKS[i].first).size(), 1u) << LOOKS[i].first;
    // Collected in painting order, so the comparison checks the order of the rows as well as their
    // number.
    std::vector<std::string> modes;
    for (auto const& t : kit_test::texts_of(settled))
        if (t.galley->job.text == "Dark" || t.galley->job.text == "Light")
            modes.push_back(t.galley->job.text);
    EXPECT_EQ(modes, (std::vector<std::string> { "Dark", "Light", "Dark", "Light" }));
    // Each row's swatch is its own look's background, not the mixed one.
    for (std::size_t i = 0; i < LOOKS.size(); ++i) {
        bool found = false;
        for (auto const& r : kit_test::shapes_of<RectShape>(settled))
            found
                = found || (r.rect.width() == 24.0f && r.rect.height() == 18.0f && r.fill == LOOKS[i].second.swatch[0]);
        EXPECT_TRUE(found) << LOOKS[i].first;
    }
    // The window is in look 0's colours while it rests.
    Color32 const bg = LOOKS[0].second.bg;
    bool window = false;
    for (auto const& r : kit_test::shapes_of<RectShape>(settled))
        window = window || (r.fill == bg && r.rect.min == STAGE.min + gui::Vec2 { 14.0f, 14.0f });
    EXPECT_TRUE(window);
}

TEST(MakeItYoursSlide, ThePickerFadesInOverAScrim)
{
    welcome_stage::Stage stage(wendle_ui::welcome::make_it_yours, 1.0f);
    // Half-way from 0.2 to 0.5, ease-out gives 1 - 0.5³ = 0.875. The scrim's alpha of 61 below
    // belongs to this moment and would differ at another time.
    EXPECT_NEAR(wendle_ui::welcome::ease(0.35, 0.2, 0.5), 0.875, 1e-9);
    auto const& rising = stage.at(0.35);
    bool scrim = false;
    for (auto const& r : kit_test::shapes_of<RectShape>(rising))
        scrim = scrim || (r.fill == Color32::from_rgba_premultiplied(0, 0, 0, 61));
    EXPECT_TRUE(scrim);
    EXPECT_TRUE(texts(stage.at(0.1), "THEMES").empty()) << "no picker before it opens";
}

} // namespace mini_wendle_tests
