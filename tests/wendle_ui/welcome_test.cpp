/*
 * Checks the welcome slides from the small helpers up to whole pages. The table of slides and the
 * easing, colour and blink functions are tested by value; the layout is tested by painting a slide
 * into AREA and measuring the texts and rectangles that come out. Time is an argument throughout,
 * so a frame is picked by its second instead of being waited for. The last test goes through
 * Welcome, which puts the hello in front of the slides and says how long a page stays and whether
 * it still moves.
 */
#include "wendle_ui/welcome.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/theme/color.hpp"
#include "widgets/kit_screen.hpp"

namespace welcome_tests {

using gui::Color32;
using kit_test::box;
using wendle_ui::welcome::Mockup;
using wendle_ui::welcome::SLIDES;

// The slide area the tour gives: 552 points wide.
gui::Rect const AREA = box(40, 30, 552, 340);

std::optional<std::string> test_keys(wendle_ui::keymap::Command command)
{
    // One command is bound and the rest are not, so a slide's hints can show both forms: keys, or
    // the word "palette" when the answer is empty.
    if (command == wendle_ui::keymap::Command::QuickOpen)
        return "Ctrl+K";
    return std::nullopt;
}

struct Slides {
    kit_test::Screen s { false, wendle_ui::theme::Theme::dark(), { 640, 460 } };
    gui::FullOutput const& paint(wendle_ui::welcome::Slide const& slide, double t, bool still = false)
    {
        return s.run([&](gui::Ui& ui) {
            wendle_ui::welcome::paint_slide(ui, s.theme, s.fonts, AREA, slide, test_keys, t, still);
        });
    }
};

// Gives a copy of the first text that matches whole, or nothing; part of a longer text doesn't
// match.
std::optional<gui::shape::TextShape> text_exactly(gui::FullOutput const& out, std::string const& text)
{
    for (auto const& t : kit_test::texts_of(out))
        if (t.galley->job.text == text)
            return t;
    return std::nullopt;
}

TEST(WelcomeSlides, TheSixInTourOrderWithTheirTimes)
{
    struct Row {
        char const* title;
        Mockup mockup;
        std::optional<double> ends;
        double settled;
    };
    // A slide settles one second after its motion ends, 6.2 giving 7.2. The looks go on moving, so
    // they have no end time and settle at 1.0.
    Row const rows[] = {
        { "Formatted as you write", Mockup::Writing, 6.2, 7.2 },
        { "Find anything", Mockup::Finding, 6.4, 7.4 },
        { "Boards and smart links", Mockup::Boards, 6.0, 7.0 },
        { "Draw it out", Mockup::Drawing, 8.6, 9.6 },
        { "Write together", Mockup::Together, 5.8, 6.8 },
        { "Make it yours", Mockup::Looks, std::nullopt, 1.0 },
    };
    ASSERT_EQ(SLIDES.size(), std::size(rows));
    for (std::size_t i = 0; i < SLIDES.size(); ++i) {
        EXPECT_EQ(SLIDES[i].title, rows[i].title);
        EXPECT_EQ(SLIDES[i].mockup, rows[i].mockup) << rows[i].title;
        EXPECT_EQ(wendle_ui::welcome::motion_ends(rows[i].mockup), rows[i].ends) << rows[i].title;
        EXPECT_DOUBLE_EQ(wendle_ui::welcome::settled_at(rows[i].mockup), rows[i].settled) << rows[i].title;
        for (auto const& hint : SLIDES[i].hints)
            EXPECT_FALSE(hint.label.empty()) << rows[i].title;
    }
}

TEST(WelcomeSlides, TheWordsTheMockupsAreWrittenIn)
{
    using namespace wendle_ui::welcome;
    // Halfway from 1 to 2 the eased value is 1 - 0.5 * 0.5 * 0.5 = 0.875; before the start it
    // holds 0 and after the end 1.
    EXPECT_DOUBLE_EQ(ease(1.5, 1.0, 2.0), 0.875);
    EXPECT_EQ(ease(0.5, 1.0, 2.0), 0.0);
    EXPECT_EQ(ease(3.0, 1.0, 2.0), 1.0);
    // The complement of ease over the same span: 1 - 0.875 = 0.125.
    EXPECT_DOUBLE_EQ(fall(1.5, 1.0, 2.0), 0.125);
    EXPECT_EQ(fall(0.0, 1.0, 2.0), 1.0);
    EXPECT_EQ(fall(9.0, 1.0, 2.0), 0.0);
    // Three squares less two cubes, at a quarter: 0.1875 - 0.03125.
    EXPECT_DOUBLE_EQ(smooth(0.25), 0.15625);
    EXPECT_EQ(smooth(1.0), 1.0);

    // Halves round away from zero, both ways; results stay within a byte.
    EXPECT_EQ(
        lerp(Color32::from_rgba_premultiplied(10, 11, 0, 255), Color32::from_rgba_premultiplied(11, 10, 255, 0), 0.5),
        Color32::from_rgba_premultiplied(11, 11, 128, 128));
    // A factor of 2 would reach 400, which is held at 255.
    EXPECT_EQ(
        lerp(Color32::from_rgba_premultiplied(0, 0, 0, 0), Color32::from_rgba_premultiplied(200, 0, 0, 0), 2.0).r, 255);
    // Alpha is scaled along with the colours, 255 * 0.12 = 30.6 rounding to 31, which keeps the
    // result premultiplied.
    EXPECT_EQ(scaling(Color32::from_rgba_premultiplied(200, 100, 0, 255), 0.12),
        Color32::from_rgba_premultiplied(24, 12, 0, 31));

    struct Blink {
        double t;
        bool shown;
    };
    // The caret blinks every half second and shows for the first 0.3 of it: 1.79 is 0.29 into the
    // fourth blink, 1.81 is 0.31 into it.
    for (Blink const b : { Blink { 0.0, true }, Blink { 0.29, true }, Blink { 0.3, false }, Blink { 0.49, false },
             Blink { 0.5, true }, Blink { 1.79, true }, Blink { 1.81, false } })
        EXPECT_EQ(caret_visible(b.t), b.shown) << b.t;

    kit_test::Screen s;
    s.run([&](gui::Ui& ui) {
        gui::Painter const base = ui.painter();
        EXPECT_FLOAT_EQ(faded(faded(base, 0.5), 0.5).opacity(), 0.25f) << "fades combine";
        EXPECT_EQ(faded(base, 7.0).opacity(), 1.0f);
        EXPECT_EQ(faded(faded(base, 0.5), std::nan("")).opacity(), 0.5f)
            << "a fade that isn't a number changes nothing";
        EXPECT_EQ(stage_clip(base, box(10, 10, 20, 20)).clip_rect(), box(10, 10, 20, 20));
    });
}

TEST(WelcomeSlides, StageTitleAndHintsSitAtTheirPlaces)
{
    Slides p;
    gui::FullOutput const& out = p.paint(SLIDES[1], 2.0);

    auto const rects = kit_test::shapes_of<gui::shape::RectShape>(out);
    ASSERT_FALSE(rects.empty());
    // The stage must be the first rectangle painted, so that the mockup lies over it.
    gui::shape::RectShape const& stage = rects.front();
    EXPECT_EQ(stage.rect, box(40, 30, 552, 210));
    EXPECT_EQ(stage.corner_radius, gui::CornerRadius::same(12.0f));
    EXPECT_EQ(stage.fill, p.s.theme.chrome);
    EXPECT_EQ(stage.stroke, (gui::Stroke { 1.0f, p.s.theme.border }));

    auto const title = text_exactly(out, "Find anything");
    ASSERT_TRUE(title);
    gui::Rect const title_rect = kit_test::text_rect(*title);
    EXPECT_NEAR(title_rect.min.y, AREA.min.y + 234.0f, 0.5f) << "the same place on every slide";
    EXPECT_NEAR(title_rect.center().x, AREA.center().x, 0.5f);
    // The middle of the keys' row, 34 below the title's bottom edge; the labels start 22 below
    // that.
    float const y0 = title_rect.max.y + 34.0f;

    // Three columns 184 wide: a bound command's keys centred on its column,
    // unbound ones the faint word "palette".
    float const columns[] = { AREA.min.x + 92.0f, AREA.min.x + 276.0f, AREA.min.x + 460.0f };
    auto const ctrl = text_exactly(out, "Ctrl");
    auto const k = text_exactly(out, "K");
    ASSERT_TRUE(ctrl && k);
    // A shortcut is painted as one text per key, so its middle is taken from the left of the first
    // to the right of the last.
    float const keys_mid = (kit_test::text_rect(*ctrl).min.x + kit_test::text_rect(*k).max.x) / 2.0f;
    EXPECT_NEAR(keys_mid, columns[0], 8.0f);
    EXPECT_NEAR(kit_test::text_rect(*k).center().y, y0, 2.0f);
    std::vector<gui::shape::TextShape> palettes;
    for (auto const& t : kit_test::texts_of(out))
        if (t.galley->job.text == "palette")
            palettes.push_back(t);
    // test_keys leaves two of the three commands unbound; the count also guards columns[i + 1]
    // below.
    ASSERT_EQ(palettes.size(), 2u);
    for (std::size_t i = 0; i < palettes.size(); ++i) {
        EXPECT_NEAR(kit_test::text_rect(palettes[i]).center().x, columns[i + 1], 0.5f);
        EXPECT_NEAR(kit_test::text_rect(palettes[i]).center().y, y0, 0.5f);
        EXPECT_EQ(palettes[i].galley->job.sections.front().format.color, p.s.theme.text_faint);
    }
    char const* const labels[] = { "Open a note", "Search all notes", "Find and replace" };
    for (std::size_t i = 0; i < 3; ++i) {
        auto const label = text_exactly(out, labels[i]);
        ASSERT_TRUE(label) << labels[i];
        EXPECT_NEAR(kit_test::text_rect(*label).center().x, columns[i], 0.5f) << labels[i];
        EXPECT_NEAR(kit_test::text_rect(*label).min.y, y0 + 22.0f, 0.5f) << labels[i];
        // Labels stay 12 short of their 184 wide column, so neighbours can't touch.
        EXPECT_LE(kit_test::text_rect(*label).width(), 172.0f) << labels[i];
    }

    // Icons show in tiles on the slides that have them.
    gui::FullOutput const& boards = p.paint(SLIDES[2], 2.0);
    EXPECT_TRUE(text_exactly(boards, "Drag to move"));
    EXPECT_FALSE(text_exactly(boards, "palette"));
}

TEST(WelcomeSlides, APureFunctionOfTheTime)
{
    Slides p;
    for (auto const& slide : SLIDES) {
        auto shapes = [&](double t) {
            // A shape is reduced to its kind and the top left of its bounds; sizes, colours and
            // wording aren't compared.
            std::vector<std::string> seen;
            for (auto const& s : p.paint(slide, t).shapes)
                seen.push_back(std::to_string(s.shape.value.index()) + "@"
                    + std::to_string(s.shape.visual_bounding_rect().min.x) + ","
                    + std::to_string(s.shape.visual_bounding_rect().min.y));
            return seen;
        };
        // Two paints in a row at one time must agree, which fails if a mockup moves on with each
        // frame instead of with the time given.
        EXPECT_EQ(shapes(1.3), shapes(1.3)) << slide.title;
    }
}

TEST(WelcomeSlides, TheLooksOfTheLastSlide)
{
    auto const& looks = wendle_ui::welcome::looks::LOOKS;
    ASSERT_EQ(looks.size(), 4u);
    char const* const names[] = { "Midnight", "Paper", "Gruvbox Dark", "Ros\u00e9 Pine Dawn" };
    bool const dark[] = { true, false, true, false };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(looks[i].first, names[i]);
        EXPECT_EQ(looks[i].second.dark, dark[i]) << names[i];
    }
    wendle_ui::theme::Theme const midnight = wendle_ui::theme::Theme::dark();
    EXPECT_EQ(looks[0].second.accent, midnight.accent);
    EXPECT_EQ(looks[0].second.swatch, (std::array { midnight.bg, midnight.chrome, midnight.accent, midnight.text }));
    EXPECT_NE(looks[2].second.bg, midnight.bg) << "each look its own colours";
}

TEST(WelcomeTourPages, TheHelloThenTheSlides)
{
    wendle_ui::welcome::Welcome tour;
    tour.greeting = "Hi";
    // The hello is page 0 and slide i is page i + 1, so six slides make seven pages.
    EXPECT_EQ(tour.count(), 7u);
    EXPECT_EQ(wendle_ui::welcome::Welcome::dwell(0), 7.4);
    // Page 5 shows the fifth slide, whose motion ends at 5.8; it stays 2.5 longer, which makes
    // 8.3.
    EXPECT_EQ(wendle_ui::welcome::Welcome::dwell(5), 8.3);
    EXPECT_EQ(wendle_ui::welcome::Welcome::dwell(6), std::nullopt);

    kit_test::Screen s { false, wendle_ui::theme::Theme::dark(), { 640, 460 } };
    auto page = [&](std::size_t n, double elapsed) -> gui::FullOutput const& {
        return s.run([&](gui::Ui& ui) { tour.draw(ui, s.kit, AREA, n, elapsed, test_keys); });
    };
    gui::FullOutput const& hello = page(0, 1.0);
    EXPECT_TRUE(text_exactly(hello, "Your notes, as plain Markdown files, in a folder that's yours."));
    // The tour keeps drawing while its page moves (the hello while it is
    // written, a slide until its motion ends, the looks for ever).
    using wendle_ui::welcome::Welcome;
    EXPECT_TRUE(Welcome::moving(0, 1.0)) << "the mark is being written";
    gui::FullOutput const& greeted = page(0, 10.0);
    // The greeting is painted letter by letter, so "H" and "i" are texts of their own.
    EXPECT_TRUE(text_exactly(greeted, "H") && text_exactly(greeted, "i")) << "the greeting is the user's";
    EXPECT_FALSE(Welcome::moving(0, 10.0));

    for (std::size_t n = 1; n <= SLIDES.size(); ++n)
        EXPECT_TRUE(text_exactly(page(n, 1.0), std::string(SLIDES[n - 1].title))) << n;
    EXPECT_TRUE(Welcome::moving(1, 1.0));
    EXPECT_FALSE(Welcome::moving(1, 6.3)) << "still once its motion ends";
    EXPECT_TRUE(Welcome::moving(6, 100.0)) << "the looks keep cycling";
    EXPECT_FALSE(Welcome::moving(7, 0.0)) << "no such page";

    // With motion off the hello shows finished and nothing asks for frames.
    std::uint8_t const was = wendle_ui::anim::SETTING.exchange(0);
    gui::FullOutput const& still = page(0, 0.0);
    EXPECT_TRUE(text_exactly(still, "H"));
    EXPECT_EQ(still.repaint_delay, gui::output::NO_REPAINT);
    // The setting is shared by the whole process, so the old value goes back for later tests. The
    // checks in between are EXPECTs, since a failed ASSERT would return before this line and leave
    // motion off.
    wendle_ui::anim::SETTING.store(was);
}

} // namespace welcome_tests
