#include "wendle_ui/hello.hpp"

#include <gtest/gtest.h>

#include "widgets/kit_screen.hpp"

namespace {

using kit_test::box;

bool within(gui::Rect const& outer, gui::Rect const& inner)
{
    return outer.contains(inner.min) && outer.contains(inner.max);
}

TEST(Hello, TheGreetingTrimmedOrTheApplicationsName)
{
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

TEST(Hello, NothingAtTheStartThenTheMarkAndTheGreetingInsideTheBox)
{
    kit_test::Screen s;
    gui::Rect const rect = box(100, 80, 380, 160);
    auto paint = [&](double t) {
        return s.run([&](gui::Ui& ui) {
            gui::Painter painter = ui.painter();
            wendle_ui::hello::paint(ui, painter, s.fonts, s.theme, rect, "Hello, Ada", t);
        });
    };
    EXPECT_TRUE(paint(0.0).shapes.empty());

    gui::FullOutput const& settled = paint(wendle_ui::hello::SETTLED);
    auto text = kit_test::text_starting(settled, "Hello, Ada");
    ASSERT_TRUE(text);
    gui::Rect const words = kit_test::text_rect(*text);
    EXPECT_NEAR(words.center().x, rect.center().x, 1.0f);
    // The mark above the words, both within the box.
    auto squares = kit_test::shapes_of<gui::shape::RectShape>(settled);
    ASSERT_FALSE(squares.empty());
    EXPECT_LT(squares.front().rect.max.y, words.min.y);
    EXPECT_TRUE(within(rect, squares.front().rect));
    EXPECT_TRUE(within(rect.expand(1.0f), words));

    // Halfway in, the mark's overlapping pieces are opaque, so their
    // overlaps can't show as darker knots.
    gui::FullOutput const& coming = paint(0.2);
    auto circles = kit_test::shapes_of<gui::shape::CircleShape>(coming);
    ASSERT_FALSE(circles.empty());
    for (auto const& circle : circles)
        EXPECT_EQ(circle.fill.a, 255);
    EXPECT_EQ(kit_test::shapes_of<gui::shape::RectShape>(coming).front().fill.a, 255);

    // A greeting too wide for the box is set smaller to fit.
    gui::FullOutput const& long_one = s.run([&](gui::Ui& ui) {
        gui::Painter painter = ui.painter();
        wendle_ui::hello::paint(ui, painter, s.fonts, s.theme, rect, std::string(60, 'W'), 2.0);
    });
    auto wide = kit_test::text_starting(long_one, "WWW");
    ASSERT_TRUE(wide);
    EXPECT_LE(kit_test::text_rect(*wide).width(), rect.width() + 1.0f);
}

} // namespace
