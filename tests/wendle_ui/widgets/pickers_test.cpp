// Segmented controls, choice rows with their marks, and chip flows.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "pick_screen.hpp"
#include "wendle_ui/widgets/marks.hpp"

namespace pickers_tests {

using namespace pick_test;
using gui::accessibility::Role;
using gui_test::click_at;
using gui_test::moved;
using gui_test::pressed;
using gui_test::released;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Chip;
using wendle_ui::widgets::ChipEvents;
using wendle_ui::widgets::Choice;
using wendle_ui::widgets::ChoiceMark;
using wendle_ui::widgets::LineDash;
using wendle_ui::widgets::LinePath;
using wendle_ui::widgets::MarkedChoice;

// The tolerance applies to each axis separately and includes its limit.
bool near(Pos2 a, Pos2 b, float eps = 1e-3f)
{
    return std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps;
}

// --- Segmented controls.

TEST(Segmented, SegmentsAreRadioButtonsAndOnlyAnotherSegmentIsReported)
{
    Screen s(true);
    auto const& t = s.theme;
    // A margin of 4 leaves 300 by 24 inside the track, so the three segments are 100 wide, start
    // at x 54, 154 and 254, and span y 54 to 78.
    Rect const track = box(50, 50, 308, 32);
    Id id = gui::id::make("mode");
    std::array<std::string_view, 3> const options { "Reading", "Editing", "Source" };
    std::optional<std::size_t> got;
    // The current index stays 1 whatever is clicked, so a reported choice does not change the
    // set-up of the next case.
    auto body = [&](Ui& ui) { got = s.kit.segmented(ui, track, id, options, 1); };
    s.run(body);
    auto const& tree = s.run(body);
    for (std::size_t i = 0; i < 3; ++i) {
        auto const& n = node(tree, gui::id::child(id, i));
        EXPECT_EQ(n.role, Role::RadioButton);
        EXPECT_EQ(n.label, options[i]);
        EXPECT_EQ(n.selected, i == 1) << i;
        float left = 54 + 100.0f * static_cast<float>(i);
        EXPECT_EQ(n.bounds, Rect({ left, 54 }, { left + 100, 78 }));
    }

    struct Case {
        char const* name;
        Pos2 at;
        std::optional<std::size_t> want;
    };
    // By x: 100 lies in 54 to 154, so segment 0; 340 lies in 254 to 354, so segment 2; 200 falls
    // in the current segment; 52 is on the track but left of the first segment.
    Case const cases[] = {
        { "another segment", { 100, 66 }, 0 },
        { "the last segment", { 340, 66 }, 2 },
        { "the current segment", { 200, 66 }, std::nullopt },
        { "the track's margin", { 52, 66 }, std::nullopt },
    };
    for (Case const& c : cases) {
        s.run(body, click_at(c.at));
        EXPECT_EQ(got, c.want) << c.name;
        // A frame with no press must clear the answer. It also moves the pointer off the track
        // before the next case.
        s.run(body, { moved({ 590, 390 }) });
        EXPECT_EQ(got, std::nullopt) << c.name << ": nothing the frame after";
    }

    // The pointer is parked far from the track so that hovering adds nothing to the two rectangles
    // counted below.
    Painted p = paint(s, body, { moved({ 590, 390 }) });
    ASSERT_EQ(p.rects.size(), 2u) << "the track and the current segment";
    EXPECT_EQ(p.rects[0].fill, t.hover);
    EXPECT_EQ(p.rects[0].corner_radius.nw, 9.0f);
    EXPECT_EQ(p.rects[1].fill, t.raised);
    EXPECT_EQ(p.rects[1].stroke, (gui::Stroke { 1.0f, t.border }));
    ASSERT_EQ(p.texts.size(), 3u);
    EXPECT_EQ(p.texts[1].fallback_color, t.heading);
    EXPECT_EQ(p.texts[0].fallback_color, t.text_muted);
    // The last segment runs from 254 to 354, so its centre is 304. The text position is its left
    // edge, hence the added half width.
    EXPECT_NEAR(p.texts[2].pos.x + p.texts[2].galley->size().x / 2, 304, 0.01) << "centred in its segment";

    // No choices: the track alone, and a click reports nothing.
    auto none = [&](Ui& ui) { got = s.kit.segmented_with(ui, track, id, {}, 0); };
    s.run(none);
    p = paint(s, none, click_at({ 100, 66 }));
    EXPECT_EQ(got, std::nullopt);
    EXPECT_EQ(p.rects.size(), 1u);
    EXPECT_TRUE(p.texts.empty());
}

TEST(Segmented, IconsAreAccentWhenCurrentAndTheContentIsCentred)
{
    Screen s;
    // Less the margin of 4 on each side, 200 remains: two segments of 100, starting at 4 and 104.
    Rect const track = box(0, 0, 208, 30);
    std::array<Choice, 2> const choices { Choice { .icon = Icon::Sun, .label = "Light" },
        Choice { .icon = Icon::Moon, .label = "Dark" } };
    Painted p = paint(s, [&](Ui& ui) { s.kit.segmented_with(ui, track, gui::id::make("looks"), choices, 0); });
    ASSERT_EQ(p.icons.size(), 2u);
    EXPECT_EQ(p.icons[0].color, s.theme.accent);
    EXPECT_EQ(p.icons[1].color, s.theme.text_muted);
    ASSERT_EQ(p.texts.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The icon with its gap takes 20 and the label follows. A label 30 wide makes the content
        // 50, so in the first segment the icon starts at 4 + 25 = 29 and the label at 49.
        float content = 20 + p.texts[i].galley->size().x;
        float left = 4 + 100.0f * static_cast<float>(i);
        EXPECT_NEAR(p.icons[i].rect.min.x, left + (100 - content) / 2, 0.01);
        EXPECT_NEAR(p.texts[i].pos.x, p.icons[i].rect.min.x + 20, 0.01);
    }
}

// --- Choice rows.

TEST(ChoiceRows, ButtonsSitSideBySideAndReportEveryClick)
{
    Screen s(true);
    auto const& t = s.theme;
    // Two items are selected at once, a colour and a line, so the row has to take each item's own
    // flag and not assume a single current choice.
    std::array<MarkedChoice, 6> const items {
        MarkedChoice { ChoiceMark::no_color(), "No color", false },
        MarkedChoice { ChoiceMark::color(Color32::RED), "Red", true },
        MarkedChoice { ChoiceMark::color(Color32::BLUE), "Blue", false },
        MarkedChoice { ChoiceMark::line(true, true, LinePath::Straight, LineDash::Solid), "Straight", false },
        MarkedChoice { ChoiceMark::line(false, false, LinePath::Curved, LineDash::Dashed), "Curved", true },
        MarkedChoice { ChoiceMark::line(false, true, LinePath::Elbow, LineDash::Dotted), "Elbow", false },
    };
    wendle_ui::widgets::ChoiceRow row;
    auto body = [&](Ui& ui) { row = s.kit.choices(ui, "Color", 10, 80, items); };
    s.run(body);
    auto const& tree = s.run(body);
    // The row spans the full 600 of the screen and is 34 high, which leaves 4 above and below its
    // 26 high buttons.
    EXPECT_EQ(row.response.rect, box(0, 0, 600, 34));
    float const widths[] = { 26, 26, 26, 44, 44, 44 };
    // The buttons start 12 past the 10 + 80 given to the call. With gaps of 4 their left edges are
    // 102, 132, 162, 192, 240 and 288.
    float x = 102;
    std::vector<Rect> buttons;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The nodes hang off the id in the row's own response, so the row must have run before
        // they can be looked up.
        auto const& n = node(tree, gui::id::child(row.response.id, i));
        EXPECT_EQ(n.role, Role::RadioButton) << i;
        EXPECT_EQ(n.label, items[i].label);
        EXPECT_EQ(n.selected, items[i].selected);
        EXPECT_EQ(n.bounds, box(x, 4, widths[i], 26)) << i;
        buttons.push_back(n.bounds);
        x += widths[i] + 4;
    }

    // Items 4 and 1 are already selected and item 0 is not. Unlike a segmented control, the row
    // reports all three.
    for (std::size_t i : { std::size_t { 4 }, std::size_t { 1 }, std::size_t { 0 } }) {
        s.run(body, click_at(buttons[i].center()));
        EXPECT_EQ(row.picked, i) << "the current button is reported too";
    }
    s.run(body, { moved({ 590, 390 }) });
    EXPECT_EQ(row.picked, std::nullopt);

    // The marks at rest: the slashed ring, the dots, the selected dot's ring.
    Painted p = paint(s, body, { moved({ 590, 390 }) });
    // Centres are compared with a tolerance but radii exactly, because the radius alone tells a
    // dot (8), a hovered dot (9) and a selection ring (11.5) apart at the same centre. Returns
    // null when none matches.
    auto circle_at = [&](Pos2 c, float radius) -> gui::shape::CircleShape const* {
        for (auto const& circle : p.circles)
            if (near(circle.center, c) && circle.radius == radius)
                return &circle;
        return nullptr;
    };
    auto const* ring = circle_at(buttons[0].center(), 7.5f);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->stroke, (gui::Stroke { 1.2f, t.text_faint }));
    ASSERT_FALSE(p.segments.empty());
    // y grows downwards, so the slash rises from the lower left to the upper right.
    EXPECT_TRUE(near(p.segments[0].points[0], buttons[0].center() + Vec2(-5, 5)));
    EXPECT_TRUE(near(p.segments[0].points[1], buttons[0].center() + Vec2(5, -5)));
    ASSERT_NE(circle_at(buttons[1].center(), 8.0f), nullptr);
    EXPECT_EQ(circle_at(buttons[1].center(), 8.0f)->fill, Color32::RED);
    auto const* selected = circle_at(buttons[1].center(), 11.5f);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->stroke, (gui::Stroke { 1.5f, t.accent }));
    EXPECT_EQ(circle_at(buttons[2].center(), 11.5f), nullptr) << "only the selected dot has the ring";
    // Red is selected too but is marked by its ring alone. Of the two selected items only the line
    // sample gets a filled button behind it.
    ASSERT_EQ(p.rects.size(), 1u) << "only the selected sample has a fill at rest";
    EXPECT_EQ(p.rects[0].rect, buttons[4]);
    EXPECT_EQ(p.rects[0].fill, t.hover);

    // The pointer's move and the check share one frame, so the dot must reach its hovered size at
    // once.
    Painted hot = paint(s, body, { moved(buttons[2].center()) });
    EXPECT_NE(std::find_if(hot.circles.begin(), hot.circles.end(),
                  [&](auto const& c) { return near(c.center, buttons[2].center()) && c.radius == 9.0f; }),
        hot.circles.end())
        << "a hovered dot grows to 9";
}

TEST(LineSamples, ArrowsShortenTheLineAndPointAwayFromIt)
{
    using wendle_ui::widgets::line_sample;
    Rect const button = box(0, 0, 44, 26);
    // The ends sit 8 in from the sides of the button and 5.5 below and above its middle at y 13.
    // The lower end has the larger y.
    Pos2 const low { 8, 18.5f }, high { 36, 7.5f };

    auto straight = line_sample(ChoiceMark::line(true, true, LinePath::Straight, LineDash::Solid), button);
    // The unit vector from low to high, about (0.93, -0.37). Cutting 3.85 along it moves the start
    // from (8, 18.5) to about (11.58, 17.09).
    Vec2 d = (high - low).normalized();
    ASSERT_EQ(straight.line.size(), 2u);
    EXPECT_TRUE(near(straight.line[0], low + d * 3.85f));
    EXPECT_TRUE(near(straight.line[1], high - d * 3.85f));
    ASSERT_EQ(straight.heads.size(), 2u);
    // Each head is a triangle with its tip first and the two base corners after it. The inward
    // vector points from the tip back along the line, so it is d at the start and -d at the end.
    for (auto const& [h, tip, inward] :
        { std::tuple { straight.heads[0], low, d }, std::tuple { straight.heads[1], high, -d } }) {
        EXPECT_TRUE(near(h[0], tip)) << "the tip is the end as it was before shortening";
        Pos2 base = h[1] + (h[2] - h[1]) * 0.5f;
        // The head is 5.5 long but the line is cut by only 3.85, so the line runs 1.65 into the
        // head and no gap shows between them.
        EXPECT_TRUE(near(base, tip + inward * 5.5f)) << "the base lies towards the line";
        // Each base corner lies 0.45 of the length to its side, which makes the base 4.95 wide.
        EXPECT_NEAR((h[2] - h[1]).length(), 2 * 5.5f * 0.45f, 1e-4);
    }

    auto elbow = line_sample(ChoiceMark::line(false, true, LinePath::Elbow, LineDash::Dotted), button);
    // The elbow turns halfway across, at (8 + 36) / 2 = 22. Only the end has an arrow, so the
    // start stays at low and the last point stops at x 32.15.
    std::vector<Pos2> const corner = { low, { 22, 18.5f }, { 22, 7.5f }, { 36 - 3.85f, 7.5f } };
    ASSERT_EQ(elbow.line.size(), corner.size());
    for (std::size_t i = 0; i < corner.size(); ++i)
        EXPECT_TRUE(near(elbow.line[i], corner[i])) << i;
    ASSERT_EQ(elbow.heads.size(), 1u);
    EXPECT_TRUE(near(elbow.heads[0][0], high));
    // The direction comes from the last, level segment and not from low to high, so the base is
    // straight left of the tip: 36 - 5.5 = 30.5.
    EXPECT_TRUE(near(elbow.heads[0][1] + (elbow.heads[0][2] - elbow.heads[0][1]) * 0.5f, { 30.5f, 7.5f }))
        << "the head of an elbow points right";

    // The flattened curve strays no more than 0.1 from the true one.
    auto curved = line_sample(ChoiceMark::line(false, false, LinePath::Curved, LineDash::Solid), button);
    ASSERT_GT(curved.line.size(), 4u);
    EXPECT_TRUE(near(curved.line.front(), low));
    EXPECT_TRUE(near(curved.line.back(), high));
    gui::shape::CubicBezierShape truth;
    // Both control points are level with their ends, so the curve leaves and arrives horizontally.
    // They lie 0.55 of the 28 width in, at x 23.4 and 20.6, and so pass each other.
    truth.points = { low, Pos2 { 8 + 0.55f * 28, 18.5f }, Pos2 { 36 - 0.55f * 28, 7.5f }, high };
    float worst = 0;
    // Takes 1001 points of the true curve, finds the distance from each to its nearest flattened
    // segment, and keeps the largest.
    for (int k = 0; k <= 1000; ++k) {
        Pos2 q = truth.sample(static_cast<float>(k) / 1000);
        float best = INFINITY;
        for (std::size_t i = 1; i < curved.line.size(); ++i) {
            Vec2 ab = curved.line[i] - curved.line[i - 1];
            // The projection of q onto the segment, as a fraction of its length. Clamping keeps
            // the nearest point between the two ends, so a segment's extension beyond them does
            // not count.
            float u = std::clamp(
                ((q - curved.line[i - 1]).x * ab.x + (q - curved.line[i - 1]).y * ab.y) / ab.length_sq(), 0.0f, 1.0f);
            best = std::min(best, (curved.line[i - 1] + ab * u - q).length());
        }
        worst = std::max(worst, best);
    }
    // The small extra term allows for float rounding.
    EXPECT_LE(worst, 0.1f + 1e-4f);
}

TEST(LineSamples, ShorteningDropsShortSegmentsAndDashesAndDotsFollowThePath)
{
    struct Case {
        char const* name;
        std::vector<Pos2> line;
        bool at_start;
        std::vector<Pos2> want;
    };
    // Each case cuts 3.85. Past a first segment of 2, the remaining 1.85 comes off the next, which
    // then starts at 3.85. From the end, a last segment of 3 goes whole and 0.85 comes off the one
    // before, leaving y 9.15. A line shorter than the cut shrinks to its far point and is not left
    // empty.
    Case const cases[] = {
        { "inside the first segment", { { 0, 0 }, { 10, 0 } }, true, { { 3.85f, 0 }, { 10, 0 } } },
        { "past a short first segment", { { 0, 0 }, { 2, 0 }, { 10, 0 } }, true, { { 3.85f, 0 }, { 10, 0 } } },
        { "round the last corner", { { 0, 0 }, { 0, 10 }, { 3, 10 } }, false, { { 0, 0 }, { 0, 9.15f } } },
        { "longer than the line", { { 0, 0 }, { 2, 0 } }, false, { { 0, 0 } } },
    };
    for (Case const& c : cases) {
        // shorten() edits its argument in place, so each case works on a copy.
        std::vector<Pos2> line = c.line;
        wendle_ui::widgets::shorten(line, 3.85f, c.at_start);
        ASSERT_EQ(line.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < line.size(); ++i)
            EXPECT_TRUE(near(line[i], c.want[i])) << c.name << " " << i;
    }

    Screen s;
    auto draw = [&](LineDash dash) {
        // The path is 12 across and 8 down, 20 in all, with a corner to follow and no heads, so
        // the only marks painted belong to the line.
        wendle_ui::widgets::LineSample sample { { { 0, 0 }, { 12, 0 }, { 12, 8 } }, {}, dash };
        return paint(s, [&](Ui& ui) {
            gui::Painter p = ui.painter();
            wendle_ui::widgets::paint_line_sample(p, sample, Color32::WHITE);
        });
    };
    Painted dashed = draw(LineDash::Dashed);
    // A dash may be painted as a single segment or as a path, so both lists are gathered before
    // counting. The dashes cover 0 to 4, 7 to 11 and 14 to 18, and a fourth would start at 21,
    // past the end.
    std::vector<std::vector<Pos2>> dashes;
    for (auto const& seg : dashed.segments)
        dashes.push_back({ seg.points[0], seg.points[1] });
    for (auto const& path : dashed.paths)
        dashes.push_back(path.points);
    ASSERT_EQ(dashes.size(), 3u) << "4 on, 3 off over 20 points";
    EXPECT_EQ(dashed.segments.at(0).stroke.width, 1.5f);
    Painted dotted = draw(LineDash::Dotted);
    // Dots are 3.5 apart starting at 0, so the sixth is at 17.5 and a seventh, at 21, would be off
    // the line.
    ASSERT_EQ(dotted.circles.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        float along = 3.5f * static_cast<float>(i);
        // Distance past 12 continues down the second leg: the dot at 14 lands on (12, 2).
        Pos2 want = along <= 12 ? Pos2 { along, 0 } : Pos2 { 12, along - 12 };
        EXPECT_TRUE(near(dotted.circles[i].center, want)) << i;
        EXPECT_EQ(dotted.circles[i].radius, 0.9f);
    }
    Painted solid = draw(LineDash::Solid);
    // A solid line is one path through all three points, not a separate segment for each leg.
    ASSERT_EQ(solid.paths.size(), 1u);
    EXPECT_EQ(solid.paths[0].points.size(), 3u);
    EXPECT_EQ(solid.paths[0].stroke.width, 1.5f);
}

// --- Chips.

struct ChipFrame {
    ChipEvents events;
    float advance = 0;
};

TEST(Chips, LinesFillGreedilyAndAWideChipStandsAloneCut)
{
    Screen s(true);
    Id id = gui::id::make("tags");
    // The inset comes off both sides of 600, leaving 580 for a line, and a label may take 40 less
    // than that.
    float const inset = 10, inner = 580, limit = 540;
    float const gap = s.ctx().style().item_spacing.y;
    std::string const wide(300, 'w');
    std::array<Chip, 6> chips {
        Chip { .label = "alpha" },
        Chip { .icon = Icon::Tag, .label = "beta", .count = "12" },
        Chip { .label = "gamma", .quiet = true, .removable = true },
        Chip { .icon = Icon::Tag, .label = wide, .count = "9", .removable = true },
        Chip { .label = "delta", .count = "a count far too long to show whole" },
        Chip { .icon = Icon::Tag, .label = "epsilon", .removable = true },
    };
    ChipFrame f;
    auto body = [&](Ui& ui) {
        float top = ui.cursor().y;
        f.events = s.kit.chips(ui, id, chips, inset);
        f.advance = ui.cursor().y - top;
    };
    s.run(body);
    // Copied, unlike in the tests above, because another run comes before the tree is read.
    auto const tree = s.run(body);

    // The widths the flow must use, from the kit's own measurements.
    std::vector<float> widths;
    s.run([&](Ui& ui) {
        for (Chip const& c : chips) {
            // The left side takes 26 with an icon and 10 without; the right side takes 26 with a
            // remove button and 10 without. The capped wide chip therefore comes to 540 + 26 + 26
            // before its count is added.
            float w = std::min(s.kit.text_width(ui, c.label, 12.5f, 500), limit) + (c.icon ? 26 : 10)
                + (c.removable ? 26 : 10);
            // A count is capped at 60 and adds a gap of 5, so the long one on delta cannot widen
            // its chip by more than 65.
            if (c.count)
                w += std::min(s.kit.text_width(ui, *c.count, 11, 500), 60.0f) + 5;
            widths.push_back(w);
        }
    });
    // Lines: [alpha beta gamma] [wide] [delta epsilon]
    std::vector<int> const line_of = { 0, 0, 0, 1, 2, 2 };
    float x = inset;
    int line = 0;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        // A new line starts again at the inset, not where the previous line ended.
        if (line_of[i] != line) {
            line = line_of[i];
            x = inset;
        }
        auto const& n = node(tree, gui::id::child(id, i));
        EXPECT_EQ(n.role, Role::Button);
        EXPECT_EQ(n.label, chips[i].label);
        // A chip is a plain button, so it carries no selected state at all, which differs from
        // being unselected.
        EXPECT_EQ(n.selected, std::nullopt);
        EXPECT_NEAR(n.bounds.min.x, x, 0.01) << i;
        EXPECT_NEAR(n.bounds.width(), widths[i], 0.01) << i;
        // A line is 28 high with a 24 high chip centred in it, hence the 2 added to the top of
        // each line.
        EXPECT_EQ(n.bounds.min.y, (28.0f + gap) * static_cast<float>(line) + 2) << i;
        EXPECT_EQ(n.bounds.height(), 24.0f);
        x += widths[i] + 6;
    }
    // Cutting the label does not make this chip fit. A chip too wide for any line still has to be
    // placed, alone, instead of being skipped or wrapped forever.
    EXPECT_GT(widths[3], inner) << "the wide chip is wider than the line";
    // The gap follows each line, the last one included.
    EXPECT_EQ(f.advance, 3 * (28 + gap));

    Painted p = paint(s, body, { moved({ 590, 390 }) });
    auto label = std::find_if(p.texts.begin(), p.texts.end(), [&](auto const& t) { return text_of(t) == wide; });
    ASSERT_NE(label, p.texts.end());
    // The label is found by its full text, yet what is drawn must be cut to the limit.
    EXPECT_TRUE(label->galley->elided);
    EXPECT_LE(label->galley->size().x, limit);
    auto count = std::find_if(
        p.texts.begin(), p.texts.end(), [&](auto const& t) { return text_of(t).starts_with("a count"); });
    ASSERT_NE(count, p.texts.end());
    EXPECT_LE(count->galley->size().x, 60);
    EXPECT_EQ(count->fallback_color, s.theme.text_faint);

    // An inset over half the width leaves labels no room: margins, icon,
    // count and remove button only.
    auto squeezed = [&](Ui& ui) { s.kit.chips(ui, id, std::span(chips).subspan(1, 2), 310); };
    s.run(squeezed);
    p = paint(s, squeezed);
    // Only beta and gamma are passed. Neither label is painted, not even as an empty text, which
    // leaves beta's count.
    ASSERT_EQ(p.texts.size(), 1u);
    EXPECT_EQ(text_of(p.texts[0]), "12") << "only the count";
    // Ids follow the position in the span passed in, so gamma, third in the array, is child 1
    // here.
    auto const state = gui::state(s.ctx()).previous_rect(gui::id::child(id, 1));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->width(), 10 + 26) << "gamma: its left margin and the remove button";
}

TEST(Chips, KeptWidthsLayTheFlowOutAsMeasuringDoes)
{
    Screen s(true);
    Id id = gui::id::make("kept");
    std::string const wide(200, 'w');
    std::array<Chip, 4> chips {
        Chip { .label = "alpha", .count = "3" },
        Chip { .icon = Icon::Tag, .label = wide },
        Chip { .label = "gamma", .removable = true },
        Chip { .label = "delta", .count = "12" },
    };
    // Copies the bounds out of the tree so that two layouts can be compared after further runs.
    auto bounds = [&](gui::FullOutput const& tree) {
        std::vector<gui::Rect> out;
        for (std::size_t i = 0; i < chips.size(); ++i)
            out.push_back(node(tree, gui::id::child(id, i)).bounds);
        return out;
    };
    // Lives across all the insets below, so each change of room meets widths kept for another one.
    wendle_ui::widgets::ChipWidths kept;
    // The room goes from 600 to 300 and back to 600. The last step catches widths that stay narrow
    // once they have been cut.
    for (float inset : { 0.0f, 150.0f, 0.0f }) {
        // Both bodies use the same id and chips, so the kept widths are the only difference
        // between the two layouts.
        auto measuring = [&](Ui& ui) { s.kit.chips(ui, id, chips, inset); };
        auto keeping = [&](Ui& ui) { s.kit.chips(ui, id, chips, inset, kept); };
        s.run(measuring);
        auto const measured = bounds(s.run(measuring));
        // Kept from the frame before, and measured again when the room changed.
        s.run(keeping);
        EXPECT_EQ(bounds(s.run(keeping)), measured) << inset;
        EXPECT_EQ(kept.labels.size(), chips.size());
    }
}

TEST(Chips, ColoursFollowQuietHoverAndRemovable)
{
    Screen s;
    auto const& t = s.theme;
    struct Case {
        char const* name;
        Chip chip;
        bool hovered;
        Color32 fill, text;
    };
    // A removable chip keeps its resting colours under the pointer, quiet or not. The others
    // change their fill on hover, and a quiet one its text as well.
    Case const cases[] = {
        { "tag", { .label = "tag" }, false, t.tag_bg, t.tag },
        { "tag hovered", { .label = "tag" }, true, t.accent_soft, t.tag },
        { "quiet", { .label = "quiet", .quiet = true }, false, t.hover, t.text_muted },
        { "quiet hovered", { .label = "quiet", .quiet = true }, true, t.active, t.heading },
        { "removable hovered", { .label = "x", .removable = true }, true, t.tag_bg, t.tag },
        { "quiet removable hovered", { .label = "x", .quiet = true, .removable = true }, true, t.hover, t.text_muted },
    };
    for (Case const& c : cases) {
        auto body = [&](Ui& ui) { s.kit.chips(ui, gui::id::make("c"), std::span(&c.chip, 1), 0); };
        // With no inset the chip starts at x 0 and spans y 2 to 26, so (8, 14) is inside its left
        // margin of 10, well away from any remove button.
        Pos2 at = c.hovered ? Pos2 { 8, 14 } : Pos2 { 590, 390 };
        // Lays the chip out with the pointer already in place, so that the painted frame after it
        // shows the settled colours.
        s.run(body, { moved(at) });
        Painted p = paint(s, body, { moved(at) });
        ASSERT_FALSE(p.rects.empty()) << c.name;
        EXPECT_EQ(p.rects[0].fill, c.fill) << c.name;
        // Half the chip's height of 24, so its ends are fully round.
        EXPECT_EQ(p.rects[0].corner_radius.nw, 12.0f);
        ASSERT_FALSE(p.texts.empty()) << c.name;
        EXPECT_EQ(p.texts[0].fallback_color, c.text) << c.name;
    }
}

TEST(Chips, EventsLaterChipWinsMenuAtThePointerAndRemoval)
{
    Screen s;
    Id id = gui::id::make("chips");
    std::array<Chip, 3> chips {
        Chip { .label = "one" },
        Chip { .label = "two", .removable = true },
        Chip { .label = "three" },
    };
    ChipEvents got;
    auto body = [&](Ui& ui) { got = s.kit.chips(ui, id, chips, 0); };
    s.run(body);
    // Reads the rectangle recorded by an earlier run. value() throws if the chip has not been laid
    // out, so the run above has to come first.
    auto rect_of = [&](std::size_t i) { return gui::state(s.ctx()).previous_rect(gui::id::child(id, i)).value(); };
    Rect one = rect_of(0), two = rect_of(1), three = rect_of(2);

    // One frame carries a click on the third chip and then one on the first. Only one index can be
    // reported, so the result shows that flow order decides and not event order.
    std::vector<gui::input::Event> both = click_at(three.center());
    for (auto const& e : click_at(one.center()))
        both.push_back(e);
    s.run(body, both);
    EXPECT_EQ(got.clicked, 2u) << "the later chip, not the later click";

    // Off the chip's centre on purpose, so the menu position can only match if it is the pointer's
    // own.
    Pos2 at = one.center() + Vec2(3, 2);
    s.run(body,
        { moved(at), pressed(at, gui::input::PointerButton::Secondary),
            released(at, gui::input::PointerButton::Secondary) });
    ASSERT_TRUE(got.menu);
    EXPECT_EQ(got.menu->first, 0u);
    EXPECT_EQ(got.menu->second, at);
    // The secondary button asks for a menu and must not count as a click as well.
    EXPECT_EQ(got.clicked, std::nullopt);

    // The remove button takes the last 26 of a removable chip, so 12 in from the right edge falls
    // within it.
    Pos2 cross { two.max.x - 12, two.center().y };
    s.run(body, click_at(cross));
    EXPECT_EQ(got.removed, 1u);
    EXPECT_EQ(got.clicked, std::nullopt) << "the remove button takes the click";
}

TEST(Chips, LinesThatWillNotShowOnlyTakeTheirRoom)
{
    Screen s;
    Id id = gui::id::make("flow");
    // Long enough to fill most of the 420 wide area used below, which pushes the second chip onto
    // a line of its own.
    std::string const long_label(60, 'm');
    std::array<Chip, 2> const chips { Chip { .icon = Icon::Tag, .label = long_label },
        Chip { .icon = Icon::Tag, .label = "b" } };
    float const gap = s.ctx().style().item_spacing.y;
    struct Case {
        char const* name;
        std::function<void(Ui&)> prepare;
        // Each chip has exactly one icon, so the number of icons tells how many chips were drawn.
        std::size_t icons;
    };
    // The first line covers y 0 to 28 and the second starts below it, so a clip ending at 20
    // reaches only the first. A clip starting at 300 is below both, and a sizing pass draws
    // nothing though it still lays out.
    Case const cases[] = {
        { "visible", [](Ui&) {}, 2 },
        { "clipped to the first line", [](Ui& ui) { ui.set_clip_rect(box(0, 0, 600, 20)); }, 1 },
        { "sizing pass", [](Ui& ui) { ui.set_sizing_pass(); }, 0 },
        { "clipped away", [](Ui& ui) { ui.set_clip_rect(box(0, 300, 600, 20)); }, 0 },
    };
    for (Case const& c : cases) {
        Painted p;
        float advance = 0;
        auto body = [&](Ui& ui) {
            // The clip or sizing flag is set on a child made afresh in each run, so it does not
            // carry over to the next case.
            Ui inner = ui.child(box(0, 0, 420, 400));
            c.prepare(inner);
            float top = inner.cursor().y;
            s.kit.chips(inner, id, chips, 0);
            advance = inner.cursor().y - top;
        };
        s.run(body);
        p = paint(s, body);
        EXPECT_EQ(p.icons.size(), c.icons) << c.name;
        EXPECT_EQ(advance, 2 * (28 + gap)) << c.name << ": every line takes its room";
    }

    // A pass that will be discarded draws nothing: only the second pass paints.
    std::size_t painted = 0;
    wendle_ui::widgets::testing::WatchIcons watch([&](auto const&) { ++painted; });
    s.run([&](Ui& ui) {
        // Only the first pass asks to be discarded, before the chips are laid out, and the second
        // is then kept. Drawing in both would give four icons.
        if (ui.ctx().current_pass_index() == 0)
            ui.ctx().request_discard("test");
        s.kit.chips(ui, id, chips, 0);
    });
    EXPECT_EQ(painted, 2u);
}

} // namespace pickers_tests
