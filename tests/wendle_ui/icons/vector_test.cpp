/*
 * Checks vector icons by painting them into recorded shapes and comparing the geometry, colours
 * and stroke widths with numbers worked out in the tests. A drawing goes from `paint` through a
 * probe into a vector of shapes, from which `nth`, `radii`, `widths` and `drawing_extent` pull
 * what a test compares. Most tests paint around the origin at 16 points, where one grid unit is
 * one point, so the recorded points are the grid coordinates themselves. Shapes are picked by
 * their index in paint order, so reordering the strokes of an icon breaks tests even when it looks
 * the same. The name sets sort icons by size rule and pixel snapping, and decide which icons the
 * general placement test covers.
 */
#include "wendle_ui/icons/icon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "wendle_ui/paint_probe.hpp"
#include "wendle_ui/print.hpp"

namespace vector_tests {

using gui::Color32;
using gui::Pos2;
using gui::Rect;
using gui::Shape;
using paint_probe::all_points;
using paint_probe::describe;
using paint_probe::extent;
using paint_probe::points_of;
using wendle_ui::icons::Icon;

Color32 const INK = Color32::from_rgb(220, 220, 226);

std::vector<Shape> paint(Icon icon, Rect rect, float pixels_per_point = 1.0f, Color32 color = INK)
{
    return paint_probe::shapes(pixels_per_point, [&](gui::Painter& p) { icon.paint_vector(p, rect, color); });
}

Rect square(Pos2 center, float side)
{
    return Rect::from_center_size(center, { side, side });
}

// Compared for exact equality with the icons whose extent stays the same from 16 to 32 points, so
// a new fixed-size icon has to be listed here. The same set makes the placement test expect a unit
// of 1 at any rectangle.
std::set<std::string> const FIXED = { "panel-right", "chevron-right", "chevron-down", "sidebar", "search", "new-note",
    "vault", "lock", "file", "folder", "folder-open", "new-folder", "rename", "trash", "copy", "reveal", "settings",
    "general", "appearance", "keyboard", "width", "eye", "eye-off", "caret", "info", "arrow-left", "arrow-right",
    "minimize", "maximize", "fit", "fit-out", "restore", "canvas", "cut", "paste", "select-all", "print", "file-code",
    "file-shell", "file-data", "file-text", "file-archive" };
std::set<std::string> const OWN = { "plus", "minus", "close" };
// Icons that move strokes onto the pixel grid, and those that draw letters.
std::set<std::string> const SNAPPED = { "plus", "minus", "new-note", "info", "minimize", "maximize", "fit", "fit-out",
    "restore", "strikethrough", "divider" };

bool is_fixed(Icon icon)
{
    return FIXED.contains(std::string(icon.name()));
}

// A wrong index or shape type throws here, through `at` or `std::get`, instead of reading the
// wrong memory. The result refers into `shapes`: when that is a temporary, copy the field you need
// within the same expression, as the callers do with `.rect`.
template<typename T> T const& nth(std::vector<Shape> const& shapes, std::size_t i)
{
    return std::get<T>(shapes.at(i).value);
}

void expect_near(Pos2 actual, Pos2 expected, float tolerance, std::string const& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// Shapes other than circles leave no entry, so an index here counts circles and is not a shape
// index.
std::vector<float> radii(std::vector<Shape> const& shapes)
{
    std::vector<float> out;
    for (Shape const& shape : shapes) {
        if (auto const* circle = std::get_if<gui::shape::CircleShape>(&shape.value))
            out.push_back(circle->radius);
    }
    return out;
}

std::vector<float> widths(std::vector<Shape> const& shapes)
{
    std::vector<float> out;
    for (Shape const& shape : shapes) {
        std::visit(
            [&](auto const& s) {
                // The test is made per shape type at compile time: a type without a `stroke`
                // member drops this branch, which would not compile for it, and adds nothing to
                // the result.
                if constexpr (requires { s.stroke; })
                    out.push_back(s.stroke.width);
            },
            shape.value);
    }
    return out;
}

// The extent of a drawing's strokes and fills; for a drawing of letters only,
// squares of their font size: a laid-out rectangle follows the font's rounded
// metrics, not the size asked for.
Rect drawing_extent(std::vector<Shape> const& shapes)
{
    std::vector<Shape> strokes;
    // Starts empty so that the first union yields just the first letter's square.
    Rect letters = Rect::nothing();
    for (Shape const& shape : shapes) {
        auto const* text = std::get_if<gui::shape::TextShape>(&shape.value);
        if (!text) {
            strokes.push_back(shape);
            continue;
        }
        float size = paint_probe::font_size(*text);
        letters = letters.union_with(Rect::from_center_size(paint_probe::text_rect(*text).center(), { size, size }));
    }
    // Letters count only when nothing else was painted. In a drawing that mixes both, the strokes
    // and fills alone give the extent.
    return strokes.empty() ? letters : extent(strokes);
}

// Painted at 16 and at 32 points, an icon's extent tells its size rule: the
// same for fixed drawings, 1.25 times for scaled ones (capped at 20), and
// anything else for the three with rules of their own.
TEST(VectorIcons, SizeRulesReadFromExtents)
{
    std::set<std::string> fixed;
    std::set<std::string> own;
    std::size_t scaled = 0;
    for (Icon icon : Icon::ALL) {
        Rect small = drawing_extent(paint(icon, square({ 0, 0 }, 16)));
        Rect large = drawing_extent(paint(icon, square({ 0, 0 }, 32)));
        // Guards the division below: an icon that painted nothing measurable would otherwise give
        // a meaningless ratio and land in the wrong group.
        ASSERT_GT(std::max(small.width(), small.height()), 0.0f) << icon;
        // The longer side is compared because a flat drawing can have almost no height. A scaled
        // icon gives 1.25 since 32 points are capped at 20, and 20 / 16 = 1.25.
        float ratio = std::max(large.width(), large.height()) / std::max(small.width(), small.height());
        if (std::abs(ratio - 1.0f) < 0.01f)
            fixed.insert(std::string(icon.name()));
        else if (std::abs(ratio - 1.25f) < 0.04f)
            ++scaled;
        else
            own.insert(std::string(icon.name()));
    }
    // The three checks together account for every icon in `Icon::ALL`: 42 names here, 3 in `OWN`,
    // and the rest by number. Adding an icon means extending a set or raising the count.
    EXPECT_EQ(fixed, FIXED);
    EXPECT_EQ(own, OWN);
    EXPECT_EQ(scaled, 64u);
}

struct Placement {
    char const* what;
    Rect rect;
    // The smaller side, capped at 20, divided by 16: 40 x 20 gives 20 / 16 = 1.25 and 8 x 8 gives
    // 0.5. Fixed icons ignore it.
    float scaled_unit;
};

// Every drawing that neither snaps nor has its own rule is its 16-point
// drawing at the origin, moved to the rectangle's centre and, when scaled,
// grown by the unit; radii grow with it and stroke widths never do.
TEST(VectorIcons, DrawingsFollowTheGridAndTheirSizeRule)
{
    Placement const cases[] = {
        { "16 x 16 elsewhere", square({ 100, 50 }, 16), 1.0f },
        { "40 x 20: the smaller side", Rect::from_center_size({ 200, 100 }, { 40, 20 }), 1.25f },
        { "100 x 100: capped at 20 points", square({ 50, 50 }, 100), 1.25f },
        { "8 x 8: half size", square({ 30, 30 }, 8), 0.5f },
    };
    for (Icon icon : Icon::ALL) {
        // The table's header row keeps a margin in points: checked on its own.
        std::string id(icon.name());
        // Snapping shifts points by an amount that depends on where the centre falls between
        // pixels, so those drawings are not plain moved copies. Icons with their own rule do not
        // follow the unit either.
        if (SNAPPED.contains(id) || OWN.contains(id) || id == "table")
            continue;
        // At the origin with a side of 16 both the offset and the scale drop out, so this drawing
        // serves as the reference for all placements.
        std::vector<Shape> grid = paint(icon, square({ 0, 0 }, 16));
        for (Placement const& placement : cases) {
            std::string what = std::string(icon.name()) + " in " + placement.what;
            std::vector<Shape> drawn = paint(icon, placement.rect);
            ASSERT_EQ(drawn.size(), grid.size()) << what;
            float u = is_fixed(icon) ? 1.0f : placement.scaled_unit;
            Pos2 c = placement.rect.center();
            std::vector<Pos2> expected = all_points(grid);
            std::vector<Pos2> actual = all_points(drawn);
            // Has to stop the test on a mismatch, since the loop below indexes both vectors with
            // one counter.
            ASSERT_EQ(actual.size(), expected.size()) << what;
            for (std::size_t i = 0; i < actual.size(); ++i)
                expect_near(actual[i], c + expected[i] * u, 1e-3f, what + " point " + std::to_string(i));
            std::vector<float> grid_radii = radii(grid);
            std::vector<float> drawn_radii = radii(drawn);
            for (std::size_t i = 0; i < grid_radii.size(); ++i)
                EXPECT_NEAR(drawn_radii.at(i), grid_radii[i] * u, 1e-4f) << what;
            // Compared exactly and without `u`: a stroke keeps its width in points when the
            // drawing grows or shrinks.
            EXPECT_EQ(widths(drawn), widths(grid)) << what;
        }
    }
}

// Spot checks of drawings against their grid coordinates at 16 points.
TEST(VectorIcons, GridPointsAtSixteenPoints)
{
    struct Row {
        Icon icon;
        // Index in paint order, so a row fails if its icon starts painting another shape earlier.
        std::size_t shape;
        std::vector<Pos2> points;
    };
    Row const rows[] = {
        { Icon::ChevronRight, 0, { { -1.6f, -3.2f }, { 1.6f, 0 }, { -1.6f, 3.2f } } },
        { Icon::Check, 1, { { -2.8f, 0.2f }, { -0.6f, 2.4f }, { 3, -2.2f } } },
        { Icon::Task, 1, { { -2.8f, 0.2f }, { -0.8f, 2.4f }, { 3, -2.6f } } },
        { Icon::Check, 0, { { -5.5f, -5.5f }, { 5.5f, 5.5f } } },
        { Icon::Search, 1, { { 2.2f, 2.2f }, { 5, 5 } } },
        { Icon::Connector, 1, { { 5.5f, -5.5f }, { 0.338f, -3.591f }, { 3.591f, -0.338f } } },
        { Icon::Undo, 1, { { -2, -4.8f }, { -5.2f, -2 }, { -2, 0.8f } } },
        { Icon::Pointer, 0,
            { { -3.5f, -6.5f }, { -3.5f, 4.5f }, { -0.9f, 2 }, { 0.9f, 6.2f }, { 2.6f, 5.4f }, { 0.8f, 1.3f },
                { 4, 1.3f } } },
        { Icon::Close, 0, { { -3.2f, -3.2f }, { 3.2f, 3.2f } } },
    };
    for (Row const& row : rows) {
        std::vector<Shape> shapes = paint(row.icon, square({ 0, 0 }, 16));
        std::vector<Pos2> points = points_of(shapes.at(row.shape));
        ASSERT_EQ(points.size(), row.points.size()) << row.icon;
        for (std::size_t i = 0; i < points.size(); ++i)
            expect_near(points[i], row.points[i], 2e-3f, row.icon.debug_text());
    }
}

TEST(VectorIcons, OwnRulesAndNotANumberSides)
{
    // `close` reaches 0.2 of the side, stopping at 26 points.
    auto arm = [](float side) { return points_of(paint(Icon::Close, square({ 0, 0 }, side)).at(0)).at(1).x; };
    // 0.2 * 16 = 3.2, and 100 is cut to 26, so 0.2 * 26 = 5.2. The cap of 20 used by scaled icons
    // would give 4 here.
    EXPECT_FLOAT_EQ(arm(16), 3.2f);
    EXPECT_FLOAT_EQ(arm(100), 5.2f);

    // A side that is not a number yields to the other one.
    float const nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Pos2> reference = all_points(paint(Icon::Sun, square({ 0, 0 }, 16)));
    // The width is not a number, so the height of 16 has to set the unit, which is then 1 as in
    // the reference. The centre's x is lost as well, which is why the loop compares only y for
    // this rectangle and only x for the tall one.
    std::vector<Pos2> wide = all_points(paint(Icon::Sun, Rect { { 0, -8 }, { nan, 8 } }));
    std::vector<Pos2> tall = all_points(paint(Icon::Sun, Rect { { -8, 0 }, { 8, nan } }));
    ASSERT_EQ(wide.size(), reference.size());
    ASSERT_EQ(tall.size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
        EXPECT_NEAR(wide[i].y, reference[i].y, 1e-4f);
        EXPECT_NEAR(tall[i].x, reference[i].x, 1e-4f);
    }
}

// True when `v`, in points, falls halfway between two device pixel edges. At 2 pixels per point
// 10.25 is device 20.5, a middle, while 10.5 is device 21, a boundary. The tolerance is in device
// pixels.
bool on_pixel_middle(float v, float pixels)
{
    float device = v * pixels - 0.5f;
    return std::abs(device - std::round(device)) < 1e-4f;
}

bool on_pixel_boundary(float v, float pixels)
{
    return std::abs(v * pixels - std::round(v * pixels)) < 1e-4f;
}

struct SnapCase {
    float pixels;
    Pos2 center;
    float side;
};

// Mixes whole and fractional scales, centres on and off the pixel grid, a negative coordinate, and
// sides below 16 and above the caps of 20 and 26, so that rounding is tried in both directions.
SnapCase const SNAP_CASES[] = {
    { 1.0f, { 0, 0 }, 16 },
    { 1.0f, { 10.3f, 20.8f }, 20 },
    { 2.0f, { 0, 0 }, 16 },
    { 2.0f, { 10.3f, 20.8f }, 24 },
    { 1.5f, { -3.0f, 7.25f }, 13 },
    { 3.0f, { 51.1f, 9.9f }, 40 },
};

TEST(VectorIcons, MinusIsPixelExact)
{
    for (SnapCase const& c : SNAP_CASES) {
        std::vector<Shape> shapes = paint(Icon::Minus, square(c.center, c.side), c.pixels);
        ASSERT_EQ(shapes.size(), 1u);
        Rect bar = nth<gui::shape::RectShape>(shapes, 0).rect;
        // Thickness in whole device pixels, at least one: 1.4 gives 1 at 1x, 2.1 gives 2 at 1.5x,
        // 2.8 gives 3 at 2x and 4.2 gives 4 at 3x.
        int thick = std::max(1, static_cast<int>(std::round(1.4f * c.pixels)));
        EXPECT_NEAR(bar.height() * c.pixels, static_cast<float>(thick), 1e-4f) << c.pixels;
        // The length is rounded to whole pixels after the cap: a side of 16 at 1x gives 7.68, so
        // 8, and a side of 40 at 3x gives 0.48 * 26 * 3 = 37.44, so 37.
        EXPECT_NEAR(bar.width() * c.pixels, std::round(0.48f * std::min(c.side, 26.0f) * c.pixels), 1e-3f);
        // Across, the bar stays on the requested centre and is not snapped. Centred at 10.3 and 10
        // points long, it runs from 5.3 to 15.3.
        EXPECT_NEAR(bar.center().x, c.center.x, 1e-4f);
        // Parity decides where the centre must lie for both long edges to fall on pixel
        // boundaries: 3 pixels centred on 20.5 cover 19 to 22, while 2 pixels need a whole number
        // such as 20.
        if (thick % 2 == 1)
            EXPECT_TRUE(on_pixel_middle(bar.center().y, c.pixels)) << bar.center().y;
        else
            EXPECT_TRUE(on_pixel_boundary(bar.center().y, c.pixels)) << bar.center().y;
    }
    // 1 point thick at 1x; 3 device pixels (1.5 points) at 2x.
    EXPECT_FLOAT_EQ(nth<gui::shape::RectShape>(paint(Icon::Minus, square({ 0, 0 }, 16), 1.0f), 0).rect.height(), 1.0f);
    EXPECT_FLOAT_EQ(nth<gui::shape::RectShape>(paint(Icon::Minus, square({ 0, 0 }, 16), 2.0f), 0).rect.height(), 1.5f);
}

TEST(VectorIcons, PlusIsPixelExactWithoutOverlap)
{
    for (SnapCase const& c : SNAP_CASES) {
        std::vector<Shape> shapes = paint(Icon::Plus, square(c.center, c.side), c.pixels);
        // One full horizontal bar and two stubs make the cross. Two full bars would cover the
        // middle twice, which shows when the colour is translucent.
        ASSERT_EQ(shapes.size(), 3u);
        Rect across = nth<gui::shape::RectShape>(shapes, 0).rect;
        Rect above = nth<gui::shape::RectShape>(shapes, 1).rect;
        Rect below = nth<gui::shape::RectShape>(shapes, 2).rect;
        float length = across.width() * c.pixels;
        float thick = across.height() * c.pixels;
        EXPECT_NEAR(length, std::round(length), 1e-3f);
        EXPECT_NEAR(thick, std::round(thick), 1e-3f);
        // The stubs share what the thickness leaves of the length, so that remainder must be even:
        // 9 less 1 gives 4 pixels on either side, whereas 8 less 1 would give 3.5 and blur the
        // ends.
        EXPECT_EQ(static_cast<int>(std::round(length - thick)) % 2, 0) << "L and W share their parity";
        // The vertical bar's parts meet the horizontal bar without covering it.
        EXPECT_FLOAT_EQ(above.max.y, across.min.y);
        EXPECT_FLOAT_EQ(below.min.y, across.max.y);
        EXPECT_FLOAT_EQ(below.max.y - above.min.y, across.width());
        EXPECT_NEAR(above.width(), across.height(), 1e-5f);
        EXPECT_FLOAT_EQ(above.center().x, across.center().x);
        for (float edge : { across.min.x, across.max.x, across.min.y, across.max.y, above.min.x, above.max.x })
            EXPECT_TRUE(on_pixel_boundary(edge, c.pixels)) << edge << " at " << c.pixels;
    }
    // At a whole pixel at or below zero, an odd width takes the pixel before it.
    Rect at_origin = nth<gui::shape::RectShape>(paint(Icon::Plus, square({ 0, 0 }, 16), 1.0f), 0).rect;
    EXPECT_FLOAT_EQ(at_origin.center().y, -0.5f);
    EXPECT_FLOAT_EQ(at_origin.center().x, -0.5f);
    // Above zero the tie goes the other way: 3 moves on to 3.5, while 0 went back to -0.5.
    // Rounding `v - 0.5` with halves away from zero and adding 0.5 gives both results; `floor(v) +
    // 0.5` would turn 0 into 0.5.
    Rect above_zero = nth<gui::shape::RectShape>(paint(Icon::Plus, square({ 3, 3 }, 16), 1.0f), 0).rect;
    EXPECT_FLOAT_EQ(above_zero.center().y, 3.5f);
}

TEST(VectorIcons, SnappedCentresStemsAndLines)
{
    for (SnapCase const& c : SNAP_CASES) {
        std::string what = "at " + std::to_string(c.pixels);
        // new-note: its box and cross centred on a pixel's middle, width kept.
        auto compose = paint(Icon::NewNote, square(c.center, c.side), c.pixels);
        Rect box = nth<gui::shape::RectShape>(compose, 0).rect;
        EXPECT_TRUE(on_pixel_middle(box.center().x, c.pixels) && on_pixel_middle(box.center().y, c.pixels)) << what;
        EXPECT_FLOAT_EQ(nth<gui::shape::RectShape>(compose, 0).stroke.width, 1.4f);

        // info: the stem W / p wide, from 0.9 above the centre to 4 below; the dot over it.
        auto info = paint(Icon::Info, square(c.center, c.side), c.pixels);
        // 1.3 per point gives 1 pixel at 1x, 2 at 1.5x, 3 at 2x and 4 at 3x. Its parity decides
        // below whether the stem's centre belongs on a pixel's middle or on a boundary.
        int thick = std::max(1, static_cast<int>(std::round(1.3f * c.pixels)));
        Pos2 centre = nth<gui::shape::CircleShape>(info, 0).center;
        EXPECT_FLOAT_EQ(nth<gui::shape::CircleShape>(info, 0).stroke.width, 1.2f);
        Rect stem = nth<gui::shape::RectShape>(info, 1).rect;
        EXPECT_NEAR(stem.width() * c.pixels, static_cast<float>(thick), 1e-4f) << what;
        EXPECT_NEAR(stem.min.y, centre.y - 0.9f, 1e-4f);
        EXPECT_NEAR(stem.max.y, centre.y + 4.0f, 1e-4f);
        EXPECT_FLOAT_EQ(stem.center().x, centre.x);
        EXPECT_TRUE(thick % 2 == 1 ? on_pixel_middle(centre.x, c.pixels) : on_pixel_boundary(centre.x, c.pixels));
        auto const& dot = nth<gui::shape::CircleShape>(info, 2);
        // The dot grows with the snapped stem but keeps a floor of 0.9: at 1x 0.75 * 1 loses to
        // 0.9, at 2x 0.75 * 3 / 2 = 1.125 wins.
        float r = std::max(0.9f, 0.75f * static_cast<float>(thick) / c.pixels);
        EXPECT_FLOAT_EQ(dot.radius, r);
        // Placing the centre `4 - r` above keeps the dot's top edge 4 points above the icon's
        // centre whatever its radius, matching the stem's end 4 points below.
        EXPECT_NEAR(dot.center.y, centre.y - (4.0f - r), 1e-4f);

        // divider: the faint lines follow the main line's device width, not their own.
        auto divider = paint(Icon::Divider, square(c.center, c.side), c.pixels);
        int main = std::max(1, static_cast<int>(std::round(1.6f * c.pixels)));
        EXPECT_NEAR(nth<gui::shape::LineSegmentShape>(divider, 0).stroke.width * c.pixels, main, 1e-4f);
        for (std::size_t i = 0; i < 3; ++i) {
            float y = nth<gui::shape::LineSegmentShape>(divider, i).points[0].y;
            EXPECT_TRUE(main % 2 == 1 ? on_pixel_middle(y, c.pixels) : on_pixel_boundary(y, c.pixels))
                << what << " line " << i << " y " << y;
        }
        EXPECT_FLOAT_EQ(nth<gui::shape::LineSegmentShape>(divider, 1).stroke.width, 1.0f);

        // The window controls: every vertex on the grid of their width.
        int control = std::max(1, static_cast<int>(std::round(1.2f * c.pixels)));
        for (Icon icon : { Icon::Minimize, Icon::Maximize, Icon::Fit, Icon::FitOut, Icon::Restore }) {
            auto shapes = paint(icon, square(c.center, c.side), c.pixels);
            for (Pos2 p : all_points(shapes)) {
                bool snapped = control % 2 == 1 ? on_pixel_middle(p.y, c.pixels) : on_pixel_boundary(p.y, c.pixels);
                EXPECT_TRUE(snapped) << icon << ' ' << what;
            }
            EXPECT_NEAR(widths(shapes).at(0) * c.pixels, control, 1e-4f) << icon;
        }
    }
}

TEST(VectorIcons, TintsAndFileSheets)
{
    // tint(0.7) of the file's faint lines.
    auto file = paint(Icon::File, square({ 0, 0 }, 16), 1.0f, Color32::WHITE);
    // White is 255 in all channels and 255 * 0.7 = 178.5 rounds to 179. Alpha shrinks along with
    // the colours because the value is premultiplied.
    EXPECT_EQ(
        nth<gui::shape::LineSegmentShape>(file, 2).stroke.color, Color32::from_rgba_premultiplied(179, 179, 179, 179));
    auto clear = paint(Icon::File, square({ 0, 0 }, 16), 1.0f, Color32::TRANSPARENT);
    EXPECT_EQ(nth<gui::shape::LineSegmentShape>(clear, 2).stroke.color, Color32::TRANSPARENT);

    Color32 const blue = Color32::from_rgb(64, 128, 192);
    // The sheet is 10 by 13 points around the centre (100, 50). It has five corners, and the sixth
    // point repeats the first to close the outline. The same coordinates must come out for sides
    // of 8 and 32, since these icons have a fixed size.
    std::vector<Pos2> const sheet
        = { { 95, 43.5f }, { 101.5f, 43.5f }, { 105, 47 }, { 105, 56.5f }, { 95, 56.5f }, { 95, 43.5f } };
    for (Icon icon : { Icon::FileCode, Icon::FileShell, Icon::FileData, Icon::FileText, Icon::FileArchive }) {
        for (float side : { 8.0f, 32.0f }) {
            auto shapes = paint(icon, square({ 100, 50 }, side), 1.0f, blue);
            std::vector<Pos2> drawn = points_of(shapes.at(0));
            ASSERT_EQ(drawn.size(), sheet.size());
            for (std::size_t i = 0; i < sheet.size(); ++i)
                expect_near(drawn[i], sheet[i], 1e-4f, icon.debug_text());
            EXPECT_EQ(nth<gui::shape::PathShape>(shapes, 1).stroke.color, blue);
            // The second shape keeps the full colour, and strokes from the third on are tinted.
            for (std::size_t i = 2; i < shapes.size(); ++i) {
                std::visit(
                    [&](auto const& s) {
                        if constexpr (requires { s.stroke; }) {
                            // Blue at 0.85, premultiplied: 64 gives 54.4, 128 gives 108.8, 192
                            // gives 163.2 and the alpha of 255 gives 216.75, rounded to 54, 109,
                            // 163 and 217.
                            EXPECT_EQ(s.stroke.color, Color32::from_rgba_premultiplied(54, 109, 163, 217)) << icon;
                        }
                    },
                    shapes[i].value);
            }
        }
    }
}

TEST(VectorIcons, NamedIconsPaintTheirFallbackAndRepeatExactly)
{
    Icon named = Icon::named("test.vector-bell", Icon::Bell);
    Rect rect = square({ 40, 40 }, 18);
    EXPECT_EQ(describe(paint(named, rect)), describe(paint(Icon::Bell, rect)));
    for (Icon icon : Icon::ALL) {
        // Both paintings go through one painter, so the second half equals the first only if
        // painting leaves nothing behind that changes the next call.
        std::vector<Shape> twice = paint_probe::shapes(2.0f, [&](gui::Painter& p) {
            icon.paint_vector(p, rect, INK);
            icon.paint_vector(p, rect, INK);
        });
        ASSERT_EQ(twice.size() % 2, 0u);
        std::vector<std::string> text = describe(twice);
        std::size_t half = text.size() / 2;
        EXPECT_TRUE(std::equal(text.begin(), text.begin() + half, text.begin() + half)) << icon;
    }
}

// Reads one corner to stand for the rectangle, so unequal corners would go unnoticed.
float corner(std::vector<Shape> const& shapes, std::size_t i)
{
    return nth<gui::shape::RectShape>(shapes, i).corner_radius.nw;
}

TEST(BuiltinIcons, ShapesEasyToGetWrong)
{
    // Corner radii: round(2.5u) for check, trunc(2u) for task, round(2u) for image.
    EXPECT_EQ(corner(paint(Icon::Check, square({ 0, 0 }, 16)), 0), 3.0f);
    EXPECT_EQ(corner(paint(Icon::Task, square({ 0, 0 }, 16)), 0), 2.0f);
    // At 20 points u is 1.25. Check has 2.5u = 3.125, which rounds to 3. Image and task both start
    // from 2u = 2.5, which rounds up to 3 for image and is cut to 2 for task. Rounding halves to
    // even would give 2 for image.
    EXPECT_EQ(corner(paint(Icon::Check, square({ 0, 0 }, 20)), 0), 3.0f);
    EXPECT_EQ(corner(paint(Icon::Image, square({ 0, 0 }, 20)), 0), 3.0f);
    EXPECT_EQ(corner(paint(Icon::Task, square({ 0, 0 }, 20)), 0), 2.0f);

    // The moon's arcs keep 33 and 23 of their 49 points at every size, and all
    // of them when the drawing has no size.
    for (float side : { 0.01f, 1.0f, 7.0f, 16.0f, 19.0f, 20.0f, 64.0f }) {
        auto moon = paint(Icon::Moon, square({ 3, 5 }, side));
        EXPECT_EQ(points_of(moon.at(0)).size(), 33u) << side;
        EXPECT_EQ(points_of(moon.at(1)).size(), 23u) << side;
    }
    // With a side of 0 the unit is 0, so each point falls exactly on the centre and can be
    // compared without a tolerance.
    auto collapsed = paint(Icon::Moon, square({ 3, 5 }, 0));
    for (std::size_t i = 0; i < 2; ++i) {
        std::vector<Pos2> points = points_of(collapsed.at(i));
        EXPECT_EQ(points.size(), 49u);
        EXPECT_TRUE(std::all_of(points.begin(), points.end(), [](Pos2 p) { return p == Pos2 { 3, 5 }; }));
    }

    auto eye = points_of(paint(Icon::Eye, square({ 0, 0 }, 16)).at(0));
    ASSERT_EQ(eye.size(), 25u);
    expect_near(eye.front(), { 7, 0 }, 1e-5f, "eye starts");
    expect_near(eye.back(), eye.front(), 1e-5f, "eye ends where it starts");

    auto cloud = points_of(paint(Icon::Cloud, square({ 0, 0 }, 16)).at(0));
    // The outline's starting point and the first arc's own start are both kept, so the first two
    // points coincide. Dropping the duplicate would change this count.
    ASSERT_EQ(cloud.size(), 41u);
    expect_near(cloud.front(), { -4, 5 }, 1e-5f, "cloud starts");
    expect_near(cloud[1], cloud.front(), 1e-5f, "the first arc starts there too");
    expect_near(cloud.back(), { -4, 5 }, 1e-5f, "cloud ends");

    // The graph's edges stop 2.2 units short of every node, B and C included.
    auto graph = paint(Icon::Graph, square({ 0, 0 }, 32));
    std::vector<Pos2> nodes;
    for (std::size_t i = 3; i < 6; ++i)
        nodes.push_back(nth<gui::shape::CircleShape>(graph, i).center);
    // The edges are shapes 0 to 2 and the nodes 3 to 5. Edge `i` runs from node `i` to the next,
    // and the modulo takes the last edge from node 2 back to node 0. A side of 32 is capped at 20,
    // so the gap is 2.2 * 1.25 = 2.75 points.
    for (std::size_t edge = 0; edge < 3; ++edge) {
        auto const& line = nth<gui::shape::LineSegmentShape>(graph, edge);
        EXPECT_NEAR((line.points[0] - nodes[edge]).length(), 2.2f * 1.25f, 1e-4f) << edge;
        EXPECT_NEAR((line.points[1] - nodes[(edge + 1) % 3]).length(), 2.2f * 1.25f, 1e-4f) << edge;
    }

    // Letters: text half a point below the centre at every size; highlight's
    // letter from 0.8 of the rectangle, capped at 20.
    for (float side : { 10.0f, 16.0f, 40.0f }) {
        auto text = paint(Icon::Text, square({ 50, 60 }, side));
        auto const& letters = nth<gui::shape::TextShape>(text, 0);
        EXPECT_NEAR(paint_probe::text_rect(letters).center().y, 60.5f, 1e-4f) << side;
        EXPECT_NEAR(paint_probe::text_rect(letters).center().x, 50.0f, 1e-4f) << side;
    }
    auto highlight = paint(Icon::Highlight, square({ 0, 0 }, 40));
    // 0.8 * 40 = 32 is capped at 20, and 14.4 is 0.72 of that. The rectangle behind the letter
    // follows the ordinary unit of 20 / 16 instead.
    EXPECT_NEAR(paint_probe::font_size(nth<gui::shape::TextShape>(highlight, 1)), 14.4f, 1e-5f);
    EXPECT_FLOAT_EQ(nth<gui::shape::RectShape>(highlight, 0).rect.width(), 12.0f * 1.25f);

    // The table's header row sits 0.9 points inside its frame at every size.
    for (float side : { 16.0f, 40.0f }) {
        auto table = paint(Icon::Table, square({ 0, 0 }, side));
        float u = std::min(side, 20.0f) / 16.0f;
        Rect header = nth<gui::shape::RectShape>(table, 1).rect;
        // The margin of 0.9 is not multiplied by `u`: at 16 points the corner is (-5.5, -4.5), at
        // 40 points (-7.1, -5.85). The lower edge at -1.8 units has no margin. This mix is why the
        // placement test leaves the table out.
        expect_near(header.min, Pos2 { -6.4f * u + 0.9f, -5.4f * u + 0.9f }, 1e-5f, "header row");
        expect_near(header.max, Pos2 { 6.4f * u - 0.9f, -1.8f * u }, 1e-5f, "header row");
    }

    // star-on: the fan of ten triangles first, then the outline; star: the outline alone.
    auto star_on = paint(Icon::StarOn, square({ 0, 0 }, 16));
    ASSERT_EQ(star_on.size(), 2u);
    auto const& fan = *nth<gui::shape::MeshShape>(star_on, 0).mesh;
    // One centre vertex and ten on the rim. Ten triangles of three indices make 30, and the last
    // one, 0, 10, 1, joins the final rim vertex to the first and closes the fan.
    EXPECT_EQ(fan.vertices.size(), 11u);
    EXPECT_EQ(fan.indices.size(), 30u);
    EXPECT_EQ(std::vector<std::uint32_t>(fan.indices.end() - 3, fan.indices.end()),
        (std::vector<std::uint32_t> { 0, 10, 1 }));
    EXPECT_TRUE(nth<gui::shape::PathShape>(star_on, 1).closed);
    EXPECT_EQ(describe(star_on.at(1)), describe(paint(Icon::Star, square({ 0, 0 }, 16)).at(0)));

    // redo is undo mirrored, point for point.
    std::vector<Pos2> undo = all_points(paint(Icon::Undo, square({ 0, 0 }, 16)));
    std::vector<Pos2> redo = all_points(paint(Icon::Redo, square({ 0, 0 }, 16)));
    ASSERT_EQ(undo.size(), redo.size());
    // The tolerance is zero, so redo has to use the very same numbers with x negated, and its
    // points have to come in the same order as those of undo.
    for (std::size_t i = 0; i < undo.size(); ++i)
        expect_near(redo[i], { -undo[i].x, undo[i].y }, 0.0f, "mirrored");

    // The connector's head: its base runs across the shaft 5 units back from the tip.
    std::vector<Pos2> head = points_of(paint(Icon::Connector, square({ 0, 0 }, 16)).at(1));
    ASSERT_EQ(head.size(), 3u);
    expect_near(head[0], { 5.5f, -5.5f }, 1e-5f, "connector tip");
    // The shaft runs diagonally, so 5 units back is 5 / √2 = 3.536 on both axes, from 5.5 to
    // 1.964. The base ends lie 2.3 units to either side, 1.626 per axis: 1.964 - 1.626 = 0.338 and
    // -1.964 - 1.626 is about -3.591.
    expect_near(head[1], { 0.338f, -3.591f }, 1e-3f, "connector head base");
    expect_near(head[2], { 3.591f, -0.338f }, 1e-3f, "connector head base");
}

} // namespace vector_tests
