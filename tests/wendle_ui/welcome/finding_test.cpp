/*
 * Plays the finding slide through its two halves: a search over note titles, then find and replace
 * inside the picked note. Results are read back as painted texts and as rectangles known by their
 * fill and height. A title with a match is painted in pieces, the bold match apart from the rest,
 * so the tests look for the pieces. Times matter throughout, as each check holds only within its
 * own step of the animation.
 */
#include "wendle_ui/welcome/finding.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/painter.hpp"
#include "stage_fixture.hpp"
#include "wendle_ui/welcome.hpp"

namespace finding_tests {

using gui::shape::RectShape;
using gui::shape::TextShape;

using welcome_stage::STAGE;
using welcome_stage::texts;

// Reads the first section only, so it needs a text with at least one section and suits pieces
// painted in a single weight.
float weight_of(TextShape const& t)
{
    return t.galley->job.sections.front().format.weight;
}

TEST(FindingSlide, TheQueryFindsThreeNotesWithTheMatchInBold)
{
    EXPECT_EQ(wendle_ui::welcome::match_in("Caerdydd match day", "caer"), 0u);
    // The result is an offset in bytes: É takes two in UTF-8, so the match starts at 2. With no
    // match the offset is the title's length, which leaves an empty piece after it.
    EXPECT_EQ(wendle_ui::welcome::match_in("ÉCAER", "caer"), 2u) << "only ASCII letters are lower-cased";
    EXPECT_EQ(wendle_ui::welcome::match_in("Food", "caer"), 4u) << "none: the title's size";

    welcome_stage::Stage stage(wendle_ui::welcome::finding);
    auto const& nothing = stage.at(0.3);
    // Both forms are looked for, since a title without a match would be painted whole and one with
    // a match without its first four letters.
    EXPECT_TRUE(texts(nothing, "Caernarfon castle trip").empty());
    EXPECT_TRUE(texts(nothing, "narfon castle trip").empty()) << "no results before a letter";

    auto const& found = stage.at(0.9);
    EXPECT_EQ(texts(found, "caer").size(), 1u) << "the query typed whole";
    std::vector<TextShape> const bold = texts(found, "Caer");
    ASSERT_EQ(bold.size(), 3u);
    for (TextShape const& t : bold)
        EXPECT_EQ(weight_of(t), 650.0f);
    EXPECT_EQ(texts(found, "dydd match day").size(), 1u);
    EXPECT_EQ(texts(found, "Rugby").size(), 1u);
}

TEST(FindingSlide, TheSecondNoteIsPickedThenItsWordsFoundAndReplaced)
{
    welcome_stage::Stage stage(wendle_ui::welcome::finding);
    // The selection moves to the second row at 1.25 s.
    auto row_under = [&](double t) -> std::optional<float> {
        auto const& out = stage.at(t);
        gui::Color32 const active = stage.s.theme.active;
        // The selected row is known by the active fill together with a height of 32. Rows are 36
        // apart, so the selection moves down by that much.
        for (auto const& r : kit_test::shapes_of<RectShape>(out))
            if (r.fill == active && r.rect.height() == 32.0f)
                return r.rect.min.y;
        return std::nullopt;
    };
    std::optional<float> const first = row_under(1.0);
    std::optional<float> const second = row_under(1.3);
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(*second - *first, 36.0f, 0.01f);

    auto const& stepping = stage.at(3.5);
    EXPECT_EQ(texts(stepping, "2 of 3").size(), 1u);
    gui::Color32 const soft = stage.s.theme.accent_soft;
    std::vector<RectShape> marks;
    for (auto const& r : kit_test::shapes_of<RectShape>(stepping))
        if (r.fill == soft)
            marks.push_back(r);
    ASSERT_EQ(marks.size(), 1u) << "the current match alone";
    std::vector<TextShape> const words = texts(stepping, "Wales");
    ASSERT_GE(words.size(), 3u);
    // The second "Wales" in painting order is the current match, and its mark starts 1 above the
    // text.
    EXPECT_NEAR(marks[0].rect.min.y, kit_test::text_rect(words[1]).min.y - 1.0f, 0.01f) << "on the second line";

    // "3 replaced" shows from half way through the replacing, which is a
    // little after 5.5 s.
    double half = 5.4;
    // Finds the moment by stepping instead of fixing it. Ease-out passes one half after about a
    // fifth of its time, here 0.103 of 0.5 seconds, hence 5.503. The checks 0.001 to either side
    // are wider than the 0.0005 step.
    while (wendle_ui::welcome::ease(half, 5.4, 5.9) < 0.5)
        half += 0.0005;
    EXPECT_NEAR(half, 5.503, 0.001);
    EXPECT_TRUE(texts(stage.at(half - 0.001), "3 replaced").empty());
    EXPECT_EQ(texts(stage.at(half + 0.001), "3 replaced").size(), 1u);

    auto const& settled = stage.at(7.4);
    std::vector<TextShape> const cymru = texts(settled, "Cymru");
    ASSERT_EQ(cymru.size(), 4u) << "three lines and the replace field";
    std::vector<TextShape> const rest = texts(settled, " v Ireland at the Principality.");
    ASSERT_EQ(rest.size(), 1u);
    // The words after the match must start where the new word ends, not where the longer or
    // shorter old one did.
    EXPECT_NEAR(rest[0].pos.x, kit_test::text_rect(cymru[0]).max.x, 0.5f) << "closed up to the new word";
    for (auto const& r : kit_test::shapes_of<RectShape>(settled))
        EXPECT_NE(r.fill, soft) << "no highlights";
}

} // namespace finding_tests
