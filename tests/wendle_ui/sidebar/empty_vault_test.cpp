// The view of a vault without entries: where its parts sit, the
// illustration at rest and fanned out under the pointer, its motion, and
// what its rows ask for.

#include <gtest/gtest.h>

#include <cmath>

#include "sidebar_screen.hpp"
#include "wendle_ui/sidebar/empty_vault.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace empty_vault_tests {

using namespace sidebar_test;
using gui::shape::CircleShape;
using gui::shape::LineSegmentShape;
using gui::shape::PathShape;
using gui::shape::RectShape;

// The sidebar's top on screen; heights below are given as distances from it.
constexpr float Y0 = 50.0f;
// The middle of the sidebar without its 1-point border, on which the view centres its parts.
constexpr float CX = (WIDTH - 1.0f) / 2.0f;

// A sidebar screen with a vault but no entries, which is what brings up the empty view. The
// folder's last name, "Garden", appears in the sentence.
struct Empty {
    Screen s;
    Empty()
    {
        s.roots.clear();
        s.vault = fs::path("/home/ann/Garden");
    }
    // Draws one frame with the pointer at a given place and clock time. Times are absolute, so the
    // motion tests must pass growing values. Read the result before drawing again, as it refers to
    // the screen's last output.
    gui::FullOutput const& at(gui::Pos2 pointer, double time)
    {
        s.run({ gui_test::moved(pointer) }, time);
        return *s.last;
    }
    // The place of the text beginning with `prefix` in the last frame, or nothing if it was not
    // drawn.
    std::optional<gui::Rect> text(std::string const& prefix) const
    {
        auto t = kit_test::text_starting(*s.last, prefix);
        return t ? std::optional(kit_test::text_rect(*t)) : std::nullopt;
    }
};

// The illustration sorted into countable parts. Shapes have no names, so fill, stroke width and
// colour tell them apart.
struct Drawn {
    std::size_t shadows = 0;
    std::vector<CircleShape> rings;
    std::vector<CircleShape> badges;
    std::size_t page_lines = 0;
    std::size_t card_lines = 0;
    std::vector<PathShape> pages;
};

Drawn drawn(gui::FullOutput const& out, wendle_ui::theme::Theme const& t)
{
    Drawn d;
    for (auto const& r : kit_test::shapes_of<RectShape>(out))
        d.shadows += r.blur_width > 0.0f ? 1 : 0;
    // The fill is checked first, so a circle filled with the accent counts as the badge whatever
    // its stroke.
    for (auto const& c : kit_test::shapes_of<CircleShape>(out)) {
        if (c.fill == t.accent)
            d.badges.push_back(c);
        else if (c.stroke.width == 1.5f)
            d.rings.push_back(c);
    }
    for (auto const& l : kit_test::shapes_of<LineSegmentShape>(out)) {
        // Each comparison adds 0 or 1. Card lines need their colour checked as well as their width
        // of 2.
        d.page_lines += l.stroke.width == 1.5f ? 1 : 0;
        d.card_lines += l.stroke.width == 2.0f && l.stroke.color == wendle_ui::theme::scaled(t.text_faint, 0.6f);
    }
    for (auto const& p : kit_test::shapes_of<PathShape>(out))
        if (p.closed && p.fill == t.hover)
            d.pages.push_back(p);
    return d;
}

TEST(EmptyVault, ItsPartsSitBelowTheHeaderInOrder)
{
    Empty e;
    e.s.run();
    auto caption = e.text("NOTES");
    ASSERT_TRUE(caption);
    EXPECT_GE(caption->min.y, Y0);
    EXPECT_LE(caption->max.y, Y0 + 28.0f);
    EXPECT_NEAR(caption->min.x, 18.0f, 1.0f);

    auto title = e.text("No notes yet");
    ASSERT_TRUE(title);
    // The title starts 140 below the top, which leaves the space above it to the illustration.
    EXPECT_NEAR(title->min.y, Y0 + 140.0f, 0.5f);
    EXPECT_NEAR(title->center().x, CX, 0.5f);

    auto words = kit_test::text_starting(*e.s.last, "Garden is empty.");
    ASSERT_TRUE(words);
    EXPECT_EQ(words->galley->job.text, "Garden is empty. Notes live in it as plain markdown files.");
    // The text may use the sidebar less 20 on each side, but never more than 240.
    float const width = std::min(WIDTH - 1.0f - 40.0f, 240.0f);
    ASSERT_GT(words->galley->rows.size(), 1u) << "wrapped";
    for (auto const& row : words->galley->rows) {
        // Row rectangles are relative to the text block, so they are moved by its position before
        // comparing with the screen.
        gui::Rect const r = row.rect.translate(words->pos);
        EXPECT_LE(r.width(), width + 0.5f);
        EXPECT_NEAR(r.center().x, CX, 1.0f) << "each line centred";
    }
    gui::Rect const sentence = kit_test::text_rect(*words);
    EXPECT_NEAR(sentence.min.y, title->max.y + 5.0f, 0.5f);

    // Measured from the sentence as drawn, so the heights below hold however many lines it wraps
    // to.
    float const rows_top = sentence.max.y + 18.0f;
    auto first = e.text("New note");
    auto second = e.text("Today's note");
    auto third = e.text("Open another folder");
    ASSERT_TRUE(first && second && third);
    // The three row centres are 32 apart, which also gives the 96 used for the drop area below: 3
    // * 32.
    EXPECT_NEAR(first->center().y, rows_top + 15.0f, 1.0f);
    EXPECT_NEAR(second->center().y, rows_top + 47.0f, 1.0f);
    EXPECT_NEAR(third->center().y, rows_top + 79.0f, 1.0f);

    // The drop area: dashes of 5 with gaps of 4 around it, 14 below the rows.
    float const area_top = rows_top + 96.0f + 14.0f;
    std::vector<LineSegmentShape> dashes;
    // Colour and width alone could match other border lines, so only segments starting below the
    // rows' top count.
    for (auto const& l : kit_test::shapes_of<LineSegmentShape>(*e.s.last))
        if (l.stroke.color == e.s.theme.border && l.stroke.width == 1.0f && l.points[0].y > rows_top)
            dashes.push_back(l);
    ASSERT_GT(dashes.size(), 20u);
    // Starts with the limits swapped, so the first dash sets both.
    float top = 1e9f;
    float bottom = -1e9f;
    for (auto const& d : dashes) {
        top = std::min({ top, d.points[0].y, d.points[1].y });
        bottom = std::max({ bottom, d.points[0].y, d.points[1].y });
    }
    EXPECT_NEAR(top, area_top, 0.01f);
    EXPECT_NEAR(bottom, area_top + 46.0f, 0.01f);
    auto const& dash = dashes.front();
    // The distance between the end points gives the length whichever way the dash runs.
    EXPECT_NEAR(std::hypot(dash.points[1].x - dash.points[0].x, dash.points[1].y - dash.points[0].y), 5.0f, 0.01f);
    auto drop = e.text("Drop .md files here");
    ASSERT_TRUE(drop);
    EXPECT_NEAR(drop->center().y, area_top + 23.0f, 1.0f);

    // Without a vault the sentence names the folder plainly.
    e.s.vault.reset();
    e.s.run();
    EXPECT_TRUE(e.text("This folder is empty. Notes live in it as plain markdown files."));
}

TEST(EmptyVault, ALongNamePushesTheRowsDown)
{
    Empty short_name;
    short_name.s.vault = fs::path("/v/A");
    short_name.s.run();
    Empty long_name;
    long_name.s.vault = fs::path("/v/A vault with a name long enough to wrap onto more lines than one");
    long_name.s.run();
    EXPECT_EQ(short_name.text("No notes yet")->min.y, long_name.text("No notes yet")->min.y);
    // Half the height of the short sentence, which is one line if it wraps to two. The rows and
    // the drop area must move by more than that, while the title stays where it was.
    float const line = short_name.text("A is empty.")->height() / 2.0f;
    EXPECT_GT(long_name.text("New note")->min.y, short_name.text("New note")->min.y + line);
    EXPECT_GT(long_name.text("Drop .md")->min.y, short_name.text("Drop .md")->min.y + line);
}

TEST(EmptyVault, TheMotionOvershootsAndSettles)
{
    struct Case {
        float t;
        float e;
    };
    // Starts at 0 and ends at 1, but is above 1 from the middle on: 1.0375 at half time, then back
    // down to exactly 1.
    Case const cases[] = { { 0.0f, 0.0f }, { 0.25f, 0.7609f }, { 0.5f, 1.0375f }, { 0.8f, 1.0336f }, { 1.0f, 1.0f } };
    for (Case const& c : cases)
        EXPECT_NEAR(pages_ease(c.t), c.e, 0.0001f) << c.t;
}

// Feeds clock times by hand to catch the illustration at rest, half-way, settled, and back at
// rest.
TEST(EmptyVault, TheIllustrationFansOutUnderThePointerAndBack)
{
    Empty e;
    wendle_ui::theme::Theme const& t = e.s.theme;
    gui::Pos2 const outside { CX, Y0 + 200.0f };
    // The sensed area is 120 by 80 around (CX, 142). This point is 55 across and 35 down from
    // there, near a corner but still inside the limits of 60 and 40.
    gui::Pos2 const inside { CX + 55.0f, Y0 + 92.0f + 35.0f };

    // At rest: no shadow, ring or page lines; the badge at 10 and the card's lines.
    Drawn rest = drawn(e.at(outside, 10.0), t);
    EXPECT_EQ(rest.shadows, 0u);
    EXPECT_TRUE(rest.rings.empty());
    EXPECT_EQ(rest.page_lines, 0u);
    EXPECT_EQ(rest.card_lines, 3u);
    ASSERT_EQ(rest.badges.size(), 1u);
    EXPECT_FLOAT_EQ(rest.badges[0].radius, 10.0f);
    ASSERT_EQ(rest.pages.size(), 2u);

    // Half-way in, the motion has overshot; after 0.28 s it has settled.
    e.at(inside, 20.0);
    Drawn half = drawn(e.at(inside, 20.14), t);
    ASSERT_EQ(half.badges.size(), 1u);
    // 0.14 s is half of 0.28 s, so the radius is 10 + 1.5 * 1.0375 = 11.556, briefly larger than
    // the final 11.5.
    EXPECT_NEAR(half.badges[0].radius, 10.0f + 1.5f * pages_ease(0.5f), 0.001f);
    Drawn in = drawn(e.at(inside, 20.3), t);
    EXPECT_EQ(in.shadows, 1u);
    ASSERT_EQ(in.rings.size(), 1u);
    // The ring lies 3 outside the settled badge: 14.5.
    EXPECT_FLOAT_EQ(in.rings[0].radius, 11.5f + 3.0f);
    EXPECT_EQ(in.rings[0].stroke.color, wendle_ui::theme::scaled(t.accent, 0.25f));
    EXPECT_EQ(in.page_lines, 6u);
    EXPECT_FLOAT_EQ(in.badges[0].radius, 11.5f);

    // The pages moved 7 further out and tilt away from each other: the top
    // of the left one leans left, the right one's right.
    ASSERT_EQ(in.pages.size(), 2u);
    // How far a page's top sits to the side of its bottom: the mean x of the points more than 40
    // above the bottom, less the mean x of those around it. Negative means leaning left. If either
    // group were empty the result would be NaN, which fails both comparisons.
    auto lean = [](PathShape const& page, float bottom) {
        float top_x = 0.0f;
        float bottom_x = 0.0f;
        int tops = 0;
        int bottoms = 0;
        for (gui::Pos2 p : page.points) {
            if (p.y < bottom - 40.0f) {
                top_x += p.x;
                ++tops;
            } else if (p.y > bottom - 10.0f) {
                bottom_x += p.x;
                ++bottoms;
            }
        }
        return top_x / tops - bottom_x / bottoms;
    };
    float const bottom = Y0 + 94.0f - 2.0f + 25.0f;
    EXPECT_LT(lean(in.pages[0], bottom), -5.0f);
    EXPECT_GT(lean(in.pages[1], bottom), 5.0f);

    // Just outside the sensed 120 by 80 the pages stay as they are.
    Empty beside;
    // One point past the limit of 60 across, and below one past the limit of 40 down. The second
    // frame comes 0.5 s later, longer than the whole motion, so a wrongly sensed pointer would
    // show its shadow.
    beside.at({ CX + 61.0f, Y0 + 92.0f }, 40.0);
    EXPECT_EQ(drawn(beside.at({ CX + 61.0f, Y0 + 92.0f }, 40.5), t).shadows, 0u);
    beside.at({ CX, Y0 + 92.0f + 41.0f }, 41.0);
    EXPECT_EQ(drawn(beside.at({ CX, Y0 + 92.0f + 41.0f }, 41.5), t).shadows, 0u);

    // Moving out goes back the same way, to rest.
    e.at(outside, 30.0);
    Drawn back = drawn(e.at(outside, 30.3), t);
    EXPECT_EQ(back.shadows, 0u);
    EXPECT_TRUE(back.rings.empty());
    EXPECT_EQ(back.page_lines, 0u);
}

// Clicks each text at its centre, then counts the key caps drawn. The drop area's label and the
// title are plain text and must ask for nothing.
TEST(EmptyVault, RowsAskAndShowTheirShortcuts)
{
    struct Case {
        char const* label;
        Actions asked;
    };
    Case const cases[] = {
        { "New note", { action::NewNote {} } },
        { "Today's note", { action::OpenToday {} } },
        { "Open another folder", { action::ChangeVault {} } },
        { "Drop .md files here", {} },
        { "No notes yet", {} },
    };
    for (Case const& c : cases) {
        Empty e;
        // Needs one frame first, since the text's place is known only once it has been drawn.
        e.s.run();
        auto at = e.text(c.label);
        ASSERT_TRUE(at) << c.label;
        EXPECT_EQ(e.s.click(at->center()), c.asked) << c.label;
    }

    struct Keys {
        std::optional<std::string> new_note;
        std::optional<std::string> today;
        std::size_t caps;
    };
    Keys const keys[] = {
        { std::nullopt, std::nullopt, 0 },
        { "Ctrl+N", std::nullopt, 1 },
        { "Ctrl+N", "Ctrl+Shift+D", 2 },
        { "", std::nullopt, 0 },
    };
    for (Keys const& k : keys) {
        Empty e;
        e.s.new_note_keys = k.new_note;
        e.s.today_keys = k.today;
        e.s.run();
        std::size_t caps = 0;
        for (auto const& text : kit_test::texts_of(*e.s.last))
            caps += text.galley->job.text == "Ctrl";
        EXPECT_EQ(caps, k.caps);
    }
}

} // namespace empty_vault_tests
