// The outline list: depth from the shallowest level, guides and highlight
// placement, faces per depth, the caption and empty note, the current
// heading's accent and what assistive technology hears.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/scroll.hpp"
#include "wendle_ui/outline_panel.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace outline_panel_tests {

using gui::Rect;
using kit_test::box;
using kit_test::Screen;
using wendle_ui::outline_panel::Heading;

// The panel body puts the list 16 points in from the panel's left.
constexpr Rect PANEL { { 0, 0 }, { 300, 400 } };
constexpr float ROW_LEFT = 16;
constexpr float ROW_RIGHT = 284;

struct Shown {
    gui::FullOutput out;
    std::optional<std::size_t> clicked;
};

Shown show(Screen& s, std::vector<Heading> const& headings, std::optional<std::size_t> current,
    std::vector<gui::input::Event> events = {})
{
    Shown shown;
    shown.out = s.run(
        [&](gui::Ui& ui) { shown.clicked = wendle_ui::outline_panel::show(ui, PANEL, s.kit, headings, current); },
        std::move(events));
    return shown;
}

std::vector<float> guides(gui::FullOutput const& out)
{
    std::vector<float> xs;
    for (auto const& line : kit_test::shapes_of<gui::shape::LineSegmentShape>(out))
        if (line.points[0].x == line.points[1].x)
            xs.push_back(line.points[0].x - ROW_LEFT);
    return xs;
}

TEST(Outline, DepthsGuidesHighlightAndFaces)
{
    struct Case {
        char const* name;
        std::vector<std::uint8_t> levels;
        std::size_t current;
        std::vector<float> guides;
        float highlight_left;
    };
    Case const cases[] = {
        { "all level 3 sit at depth 0", { 3, 3, 3 }, 1, {}, 0 },
        { "levels 1 and 4: depths 0 and 3", { 1, 4 }, 1, { 8, 22, 36 }, 42 },
        { "a level above the first still counts from the least", { 2, 1 }, 0, { 8 }, 14 },
    };
    for (Case const& c : cases) {
        Screen s;
        std::vector<Heading> headings;
        for (std::size_t i = 0; i < c.levels.size(); ++i)
            headings.push_back({ "Heading " + std::to_string(i), c.levels[i], 10 * i });
        Shown shown = show(s, headings, c.current);
        EXPECT_EQ(guides(shown.out), c.guides) << c.name;
        // The current row's fill: accent at 12 % over the highlight rectangle.
        gui::Color32 tint = wendle_ui::theme::scaled(s.theme.accent, 0.12f);
        std::optional<Rect> lit;
        for (auto const& r : kit_test::shapes_of<gui::shape::RectShape>(shown.out))
            if (r.fill == tint)
                lit = r.rect;
        ASSERT_TRUE(lit) << c.name;
        EXPECT_EQ(lit->min.x - ROW_LEFT, c.highlight_left) << c.name;
        EXPECT_EQ(lit->height(), 24) << c.name;
        EXPECT_EQ(lit->max.x, ROW_RIGHT) << c.name;
    }

    // Depth 0 in the heading colour at 13.5 points, weight 620; the current
    // heading in the accent colour. Same laid-out text from the cache means
    // the same face, width and colour.
    Screen s;
    std::vector<Heading> headings { { "Top", 3, 0 }, { "Here", 3, 5 } };
    Shown shown = show(s, headings, 1);
    s.run([&](gui::Ui& ui) {
        float wrap = ROW_RIGHT - ROW_LEFT - 20;
        auto top = wendle_ui::styled_label(ui, s.fonts, "Top", 13.5f, 620.0f, wrap, s.theme.heading, false);
        auto here = wendle_ui::styled_label(ui, s.fonts, "Here", 13.5f, 620.0f, wrap, s.theme.accent, false);
        EXPECT_EQ(kit_test::text_starting(shown.out, "Top")->galley, top);
        EXPECT_EQ(kit_test::text_starting(shown.out, "Here")->galley, here);
    });
}

TEST(Outline, CaptionNoteAndUntitledHeadings)
{
    Screen s;
    Shown none = show(s, {}, std::nullopt);
    auto caption = kit_test::text_starting(none.out, "HEADINGS");
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->galley->job.text, "HEADINGS  \u00b7  0");
    auto note = kit_test::text_starting(none.out, "No headings yet.");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->galley->job.text, "No headings yet. Start a line with # and it shows up here.");
    EXPECT_LT(kit_test::text_rect(*caption).max.y, kit_test::text_rect(*note).min.y);

    std::vector<Heading> five(5, Heading { "", 2, 0 });
    Shown shown = show(s, five, std::nullopt);
    EXPECT_EQ(kit_test::text_starting(shown.out, "HEADINGS")->galley->job.text, "HEADINGS  \u00b7  5");
    std::size_t untitled = 0;
    for (auto const& t : kit_test::texts_of(shown.out))
        untitled += t.galley->job.text == "Untitled heading";
    EXPECT_EQ(untitled, 5u);
    // No current heading: nothing in the accent colour.
    for (auto const& r : kit_test::shapes_of<gui::shape::RectShape>(shown.out)) {
        EXPECT_NE(r.fill, s.theme.accent);
        EXPECT_NE(r.fill, wendle_ui::theme::scaled(s.theme.accent, 0.12f));
    }
}

// A row is 28 points tall, room for one line: a heading wider than the row
// takes one line cut with "…", whose tooltip tells it whole, and keeps clear
// of the rows beside it, long as they are too.
TEST(Outline, LongHeadingsKeepClearOfTheRowsBesideThem)
{
    std::string text;
    int whole = 0;
    int cut = 0;
    for (int words = 1; words <= 12; ++words) {
        text += "wrapping ";
        SCOPED_TRACE(words);
        Screen s;
        std::string const above = "Above " + text;
        std::string const below = "Below " + text;
        std::vector<Heading> const headings { { above, 2, 0 }, { text, 2, 5 }, { below, 2, 9 } };
        Shown shown = show(s, headings, 1);
        auto drawn = kit_test::text_starting(shown.out, "wrapping");
        ASSERT_TRUE(drawn);
        Rect const r = kit_test::text_rect(*drawn);
        EXPECT_LE(r.max.x, ROW_RIGHT - 10);
        EXPECT_EQ(drawn->galley->rows.size(), 1u);
        for (char const* beside : { "Above", "Below" }) {
            auto const other = kit_test::text_starting(shown.out, beside);
            ASSERT_TRUE(other) << beside;
            EXPECT_EQ(other->galley->rows.size(), 1u) << beside;
            EXPECT_FALSE(kit_test::text_rect(*other).intersects(r)) << beside;
        }
        float wide = 0.0f;
        s.run([&](gui::Ui& ui) { wide = s.kit.text_width(ui, text, 13.0f, 520.0f); });
        if (wide <= ROW_RIGHT - ROW_LEFT - 14 - 20) {
            ++whole;
            EXPECT_FALSE(drawn->galley->elided);
            continue;
        }
        ++cut;
        EXPECT_TRUE(drawn->galley->elided);
        auto const body = [&](gui::Ui& ui) { (void)wendle_ui::outline_panel::show(ui, PANEL, s.kit, headings, 1); };
        s.run(body, { gui_test::moved(r.center()) }, 0.0);
        std::vector<gui::shape::TextShape> all;
        for (int i = 1; i <= 12; ++i)
            all = kit_test::texts_of(s.run(body, {}, 0.1 * i));
        EXPECT_TRUE(std::ranges::any_of(all, [&](gui::shape::TextShape const& t) {
            return t.galley->job.text == text && !t.galley->elided;
        })) << "the tooltip tells it whole";
    }
    EXPECT_GT(whole, 0) << "short headings are whole";
    EXPECT_GT(cut, 0) << "some are cut";
}

TEST(Outline, ClicksAndKeysMoveTheCaretAndNodesTellTheLevel)
{
    Screen s(true);
    std::vector<Heading> headings { { "One", 1, 3 }, { "Two", 2, 8 }, { "Three", 3, 12 } };
    show(s, headings, 1);
    Shown shown = show(s, headings, 1);
    // Rows: 28 high from y 28 (below the caption).
    std::vector<gui::accessibility::Node const*> rows;
    for (auto const& n : shown.out.accessibility->nodes)
        if (n.role == gui::accessibility::Role::TreeItem)
            rows.push_back(&n);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i]->label, headings[i].text);
        EXPECT_EQ(rows[i]->level, i + 1);
        EXPECT_EQ(rows[i]->selected, i == 1);
        EXPECT_EQ(rows[i]->bounds, box(ROW_LEFT, 28 + 28 * static_cast<float>(i), ROW_RIGHT - ROW_LEFT, 28));
    }

    std::optional<std::size_t> clicked;
    for (auto const& e : gui_test::click_at(rows[2]->bounds.center()))
        if (auto c = show(s, headings, 1, { e }).clicked)
            clicked = c;
    EXPECT_EQ(clicked, 12u);

    // Keyboard only: Tab to the first row, Enter moves the caret there.
    Shown tabbed = show(s, headings, 1, { gui_test::key(gui::Key::Tab) });
    EXPECT_FALSE(tabbed.clicked);
    Shown entered = show(s, headings, 1, { gui_test::key(gui::Key::Enter) });
    EXPECT_TRUE(entered.clicked);
}

// A long note's outline draws the rows in view, each where it would be in
// the whole list, and the keyboard walks on past the view.
TEST(Outline, ALongOutlineDrawsTheRowsInViewAndTabWalksPastThem)
{
    Screen s(true);
    std::vector<Heading> headings;
    for (std::size_t i = 0; i < 2000; ++i)
        headings.push_back({ "Heading " + std::to_string(i), static_cast<std::uint8_t>(1 + i % 3), i * 4 });
    show(s, headings, std::nullopt);
    Shown shown = show(s, headings, std::nullopt);
    std::vector<gui::accessibility::Node const*> rows;
    for (auto const& n : shown.out.accessibility->nodes)
        if (n.role == gui::accessibility::Role::TreeItem)
            rows.push_back(&n);
    ASSERT_GE(rows.size(), 13u) << "the panel shows 13 rows or more";
    EXPECT_LE(rows.size(), 20u) << "rows far below the view aren't drawn";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->label, headings[i].text);
        EXPECT_EQ(rows[i]->bounds, box(ROW_LEFT, 28 + 28 * static_cast<float>(i), ROW_RIGHT - ROW_LEFT, 28));
    }
    EXPECT_TRUE(kit_test::text_starting(shown.out, "HEADINGS  \u00b7  2000"));

    // Thirty Tabs reach the thirtieth row, far below the first view.
    for (int tab = 0; tab < 30; ++tab)
        show(s, headings, std::nullopt, { gui_test::key(gui::Key::Tab) });
    // The list scrolls to the row the keyboard reached.
    show(s, headings, std::nullopt);
    Shown entered = show(s, headings, std::nullopt, { gui_test::key(gui::Key::Enter) });
    EXPECT_EQ(entered.clicked, headings[29].line);
}

// The scroll bar's thumb tells where the view is in the whole list and how
// much of it shows, whether every row is drawn or only those in view.
TEST(Outline, TheThumbStandsWhereTheViewIsInTheWholeList)
{
    struct Place {
        float wheeled; // points wheeled down from the top
        float share; // the thumb's travel expected, roughly
    };
    struct Case {
        std::size_t headings;
        std::vector<Place> places;
    };
    Case const cases[] = {
        { 150, { { 0, 0.0f }, { 1000, 0.26f }, { 3000, 0.78f }, { 10000, 1.0f } } },
        { 301, { { 0, 0.0f }, { 1652, 0.2f }, { 5572, 0.69f }, { 2014, 0.25f }, { 6042, 0.75f }, { 20000, 1.0f } } },
    };
    gui::Pos2 const over { 150, 200 };
    for (Case const& c : cases) {
        std::vector<Heading> headings;
        for (std::size_t i = 0; i < c.headings; ++i)
            headings.push_back({ "Heading " + std::to_string(i), 1, i * 4 });
        // The caption and the rows, each 28 points tall.
        float const whole = 28.0f + 28.0f * static_cast<float>(c.headings);
        float const view = PANEL.height();
        Screen s;
        show(s, headings, std::nullopt, { gui_test::moved(over) });
        float at = 0.0f;
        for (Place const& place : c.places) {
            std::string const name
                = std::to_string(c.headings) + " headings wheeled to " + std::to_string(place.wheeled);
            show(s, headings, std::nullopt,
                { gui_test::moved(over),
                    gui::input::MouseWheelEvent { gui::input::MouseWheelUnit::Point, { 0, at - place.wheeled }, {} } });
            at = std::min(place.wheeled, whole - view);
            Shown const shown = show(s, headings, std::nullopt, { gui_test::moved(over) });
            float const offset = gui::ScrollArea::offset_of(s.ctx(), gui::id::make("outline-scroll")).y;
            EXPECT_NEAR(offset, at, 0.5f) << name;
            // The thumb: the narrow shape at the panel's right edge shorter than the view.
            std::optional<Rect> thumb;
            for (auto const& r : kit_test::shapes_of<gui::shape::RectShape>(shown.out))
                if (r.rect.width() <= 12.0f && r.rect.min.x > ROW_RIGHT - 12.0f && r.rect.height() < view - 1.0f)
                    thumb = r.rect;
            ASSERT_TRUE(thumb) << name;
            float const length = view * view / whole;
            EXPECT_NEAR(thumb->height(), length, 1.5f) << name;
            float const share = (thumb->min.y - PANEL.min.y) / (view - thumb->height());
            EXPECT_NEAR(share, offset / (whole - view), 0.01f) << name;
            EXPECT_NEAR(share, place.share, 0.02f) << name;
        }
    }
}

// Each row's node reports its level from the shallowest heading, and with
// assistive output off no node is made at all.
TEST(Outline, RowLevelsCountFromTheShallowestHeading)
{
    struct Case {
        char const* name;
        std::vector<std::uint8_t> levels;
        std::vector<std::uint32_t> reported;
    };
    Case const cases[] = {
        { "all third-level", { 3, 3, 3 }, { 1, 1, 1 } },
        { "second then fourth", { 2, 4 }, { 1, 3 } },
    };
    for (Case const& c : cases) {
        std::vector<Heading> headings;
        for (std::size_t i = 0; i < c.levels.size(); ++i)
            headings.push_back({ "H" + std::to_string(i), c.levels[i], 10 * i });
        Screen s(true);
        show(s, headings, std::nullopt);
        Shown const shown = show(s, headings, std::nullopt);
        std::vector<std::uint32_t> reported;
        for (auto const& n : shown.out.accessibility->nodes)
            if (n.role == gui::accessibility::Role::TreeItem)
                reported.push_back(n.level.value_or(0));
        EXPECT_EQ(reported, c.reported) << c.name;

        Screen off(false);
        show(off, headings, std::nullopt);
        EXPECT_FALSE(show(off, headings, std::nullopt).out.accessibility) << c.name;
    }
}

} // namespace outline_panel_tests
