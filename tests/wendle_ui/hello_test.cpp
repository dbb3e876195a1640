/*
 * Paints the greeting animation at chosen times and checks the shapes that come out. The time is
 * an argument of the paint call, so a test can jump to any moment without waiting. Expected
 * positions come from the same traced word the painter draws, carried into the target rectangle by
 * the helpers at the top. The tests follow the animation in order: the word's geometry, the pen
 * writing it, the ink giving way to letters, the letters at rest, and the caret that trails them.
 */
#include "wendle_ui/hello.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/mesh.hpp"
#include "wendle_ui/anim/path.hpp"
#include "wendle_ui/theme/color.hpp"
#include "widgets/kit_screen.hpp"

namespace hello_tests {

using gui::Pos2;
using gui::shape::CircleShape;
using gui::shape::MeshShape;
using gui::shape::RectShape;
using gui::shape::TextShape;
using kit_test::box;
using wendle_ui::hello::traced;

// Wider than the word, so it fills the width and starts at the left edge.
gui::Rect const MARK = box(100, 80, 360, 180);

// One screen is kept for all the times a test asks for, so later calls paint with the same fonts
// and theme. Colours are compared with that screen's own theme.
struct Painted {
    kit_test::Screen s;
    gui::FullOutput const& at(double t, std::string const& greeting = "wendle", gui::Rect const& rect = MARK)
    {
        return s.run([&](gui::Ui& ui) {
            gui::Painter painter = ui.painter();
            wendle_ui::hello::paint(ui, painter, s.fonts, s.theme, rect, greeting, t);
        });
    }
};

// Where a point of the traced word lands in `rect`: fitted and centred.
Pos2 placed(Pos2 p, gui::Rect const& rect)
{
    // The smaller of the two ratios is the scale at which both sides fit; the other side has room
    // left over, which the centring splits evenly.
    gui::Vec2 const size = traced().max - traced().min;
    float const k = std::min(rect.width() / size.x, rect.height() / size.y);
    // The first two terms give the top left corner of the scaled word. Subtracting `min` first is
    // needed because the traced points don't start at zero.
    return rect.center() - size * k / 2.0f + (p - traced().min) * k;
}

// The point `fraction` of the way along the word.
Pos2 along(float fraction)
{
    // The trimmed path ends exactly at the cut, so its last point is where the pen stands.
    return wendle_ui::anim::path::trim(traced().points, 0.0f, fraction).back();
}

void expect_near(Pos2 a, Pos2 b, char const* what)
{
    EXPECT_NEAR(a.x, b.x, 0.05f) << what;
    EXPECT_NEAR(a.y, b.y, 0.05f) << what;
}

TEST(Hello, TheGreetingTrimmedOrTheApplicationsName)
{
    // Trimming covers the no-break, ideographic and em spaces as well as ASCII ones, and leaves
    // the space inside "Good morning" alone. A greeting with nothing left after trimming counts as
    // none.
    std::pair<char const*, char const*> const cases[] = {
        { "Ada", "Ada" },
        { "  Good morning\t\n", "Good morning" },
        { "\u00a0\u3000Hej\u2003", "Hej" },
        { "", "wendle" },
        { " \u00a0 ", "wendle" },
    };
    for (auto const& [greeting, shown] : cases)
        EXPECT_EQ(wendle_ui::hello::shown_greeting(greeting), shown) << greeting;
}

TEST(Hello, TheTracedWordKeepsItsPointsAndMeasuresThem)
{
    wendle_ui::hello::Traced const& word = traced();
    // 72 control points have 71 gaps between them; 16 steps a gap and the starting point make 71 *
    // 16 + 1 = 1137.
    ASSERT_EQ(word.points.size(), 1137u);
    ASSERT_EQ(word.lengths.size(), 1137u);
    ASSERT_EQ(word.reach.size(), 1137u);
    auto const control = wendle_ui::hello::control_points();
    ASSERT_EQ(control.size(), 72u);
    // Control point i is found at index 16 * i, so the last one, 71, is index 1136. The slant
    // leaves a point at y 200 where it is and moves one at y 100 right by 28.
    for (std::size_t i = 0; i < control.size(); ++i) {
        // Every hand-placed point, slanted: higher points lean right.
        EXPECT_FLOAT_EQ(word.points[i * 16].x, control[i].x + (200.0f - control[i].y) * 0.28f) << i;
        // The slant never touches y, so this can be an exact comparison.
        EXPECT_EQ(word.points[i * 16].y, control[i].y) << i;
    }
    EXPECT_EQ(word.lengths.front(), 0.0f);
    EXPECT_TRUE(std::ranges::is_sorted(word.lengths));
    // `reach` may stay level but never falls, even where the pen turns back to the left, and it
    // ends at the word's right edge.
    EXPECT_TRUE(std::ranges::is_sorted(word.reach));
    EXPECT_EQ(word.reach.back(), word.max.x);
    for (Pos2 const p : word.points)
        EXPECT_TRUE(p.x >= word.min.x && p.y >= word.min.y && p.x <= word.max.x && p.y <= word.max.y);
}

TEST(Hello, WrittenByThePenThenTakenBackWhileTheLettersLand)
{
    Painted p;
    EXPECT_TRUE(p.at(0.0).shapes.empty()) << "nothing is drawn before the pen moves";

    // Halfway through the ease: half the word, a round end on either side and
    // the glow at the pen.
    {
        gui::FullOutput const& out = p.at(1.15);
        EXPECT_EQ(kit_test::shapes_of<MeshShape>(out).size(), 1u);
        auto const dots = kit_test::shapes_of<CircleShape>(out);
        // The dots are read by index below, in the order they are painted: start of the word, pen,
        // glow.
        ASSERT_EQ(dots.size(), 3u);
        float const width = 360.0f / 70.0f;
        expect_near(dots[0].center, placed(traced().points.front(), MARK), "the first end");
        expect_near(dots[1].center, placed(along(0.5f), MARK), "the pen at half the length");
        // A radius of half the stroke makes the end round and flush with the line. With a stroke
        // of 360 / 70, about 5.14, that is about 2.57, and the glow is about 9.26.
        EXPECT_FLOAT_EQ(dots[1].radius, width / 2.0f);
        EXPECT_FLOAT_EQ(dots[2].radius, 1.8f * width);
        EXPECT_EQ(dots[2].center, dots[1].center);
        EXPECT_LT(dots[2].fill.a, 60) << "a faint glow";
        EXPECT_TRUE(kit_test::texts_of(out).empty());
    }
    // Written and resting: the whole word, no glow, no letters yet.
    {
        gui::FullOutput const& out = p.at(2.5);
        auto const dots = kit_test::shapes_of<CircleShape>(out);
        ASSERT_EQ(dots.size(), 2u);
        expect_near(dots[1].center, placed(traced().points.back(), MARK), "the last end");
        EXPECT_EQ(dots[0].fill, p.s.theme.accent) << "the word runs from accent on the left";
        EXPECT_TRUE(kit_test::texts_of(out).empty());
    }
    // An eighth taken back and the rest faded a little; letters over that
    // eighth are landing, the rest still to come.
    {
        gui::FullOutput const& out = p.at(3.35);
        auto const dots = kit_test::shapes_of<CircleShape>(out);
        ASSERT_EQ(dots.size(), 2u);
        expect_near(dots[0].center, placed(along(0.125f), MARK), "the ink taken back to an eighth");
        // The fade follows the share taken back: at an eighth, the ink keeps 1 - 0.35 * 0.125,
        // about 0.956, of its alpha.
        EXPECT_EQ(dots[1].fill.a, wendle_ui::theme::scaled(p.s.theme.link, 1.0f - 0.35f * 0.125f).a);
        auto const letters = kit_test::texts_of(out);
        EXPECT_FALSE(letters.empty());
        // "wendle" has six letters, so fewer than six shows that some are still to come.
        EXPECT_LT(letters.size(), 6u);
        EXPECT_EQ(letters.front().galley->job.text, "w") << "the first letters land first";
    }
}

TEST(Hello, SettlesOnTheGreetingAlone)
{
    Painted p;
    // Every call also checks that ink, pen ends and caret are gone. The letters are returned by
    // value, so two moments can be held side by side after the screen has painted again.
    auto letters_at = [&](double t, std::string const& greeting) {
        gui::FullOutput const& out = p.at(t, greeting);
        EXPECT_TRUE(kit_test::shapes_of<MeshShape>(out).empty()) << t;
        EXPECT_TRUE(kit_test::shapes_of<CircleShape>(out).empty()) << t;
        EXPECT_TRUE(kit_test::shapes_of<RectShape>(out).empty()) << "no caret at " << t;
        return kit_test::texts_of(out);
    };
    std::vector<TextShape> const settled = letters_at(wendle_ui::hello::SETTLED, "Hi Ada");
    std::vector<TextShape> const later = letters_at(10.0, "Hi Ada");
    ASSERT_EQ(settled.size(), 5u) << "one shape a letter, the space none";
    ASSERT_EQ(later.size(), settled.size());
    std::string word;
    // Equal positions and colours at both times show that nothing moves once SETTLED is reached.
    for (std::size_t i = 0; i < settled.size(); ++i) {
        word += settled[i].galley->job.text;
        EXPECT_EQ(settled[i].pos, later[i].pos) << i;
        EXPECT_EQ(settled[i].override_text_color, later[i].override_text_color) << i;
        if (i > 0) {
            EXPECT_GT(settled[i].pos.x, settled[i - 1].pos.x) << "in reading order";
        }
    }
    EXPECT_EQ(word, "HiAda");
    // Accent on the first letter to link on the last, all at rest on one line.
    EXPECT_EQ(settled.front().override_text_color, p.s.theme.accent);
    EXPECT_EQ(settled.back().override_text_color, p.s.theme.link);
    for (TextShape const& letter : settled)
        EXPECT_EQ(letter.pos.y, settled.front().pos.y);
    // The first and last letters together span the whole line, so the middle of their union is the
    // middle of the greeting.
    gui::Rect line = kit_test::text_rect(settled.front()).union_with(kit_test::text_rect(settled.back()));
    EXPECT_NEAR(line.center().x, MARK.center().x, 2.0f);

    std::string shown;
    for (TextShape const& letter : letters_at(10.0, "   "))
        shown += letter.galley->job.text;
    EXPECT_EQ(shown, "wendle");

    std::vector<TextShape> const one = letters_at(10.0, "A");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.front().override_text_color, p.s.theme.accent) << "a single letter is accent alone";

    // Far too long for the mark at full size. The line may run over the mark's width by up to a
    // quarter, with 1 of slack, and must use more than 1.2 times that width.
    std::vector<TextShape> const long_one = letters_at(10.0, std::string(200, 'W'));
    ASSERT_EQ(long_one.size(), 200u);
    float const wide = kit_test::text_rect(long_one.back()).max.x - kit_test::text_rect(long_one.front()).min.x;
    EXPECT_LE(wide, 1.25f * MARK.width() + 1.0f);
    EXPECT_GT(wide, 1.2f * MARK.width()) << "shrunk only as far as it must";
}

TEST(Hello, TheCaretFollowsTheLatestLetterThenFades)
{
    Painted p;
    // Past the last landing, shown in the first 55 % of each blink and
    // fading from 4.45 s.
    struct Row {
        double t;
        bool shown;
    };
    // 4.6 is a dark part of a blink and not the end of the fade, since the caret is back at 4.75.
    for (Row const row : { Row { 4.3, true }, Row { 4.6, false }, Row { 4.75, true }, Row { 5.0, false } }) {
        gui::FullOutput const& out = p.at(row.t);
        auto const bars = kit_test::shapes_of<RectShape>(out);
        ASSERT_EQ(bars.size(), row.shown ? 1u : 0u) << row.t;
        if (!row.shown)
            continue;
        auto const letters = kit_test::texts_of(out);
        ASSERT_EQ(letters.size(), 6u);
        EXPECT_GT(bars[0].rect.min.x, kit_test::text_rect(letters.back()).max.x - 1.0f) << "after the last letter";
        EXPECT_NEAR(bars[0].rect.center().y, MARK.center().y, 0.01f);
        // Only the row at 4.75 gets here: 4.3 is before the fade, and the hidden rows have already
        // left the loop.
        if (row.t > 4.45) {
            EXPECT_LT(bars[0].fill.a, p.s.theme.link.a) << "fading";
        }
    }
}

} // namespace hello_tests
