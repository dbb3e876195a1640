// The bottom layers of a board as the painter receives them: the page fill
// and dot grid, groups with their labels, connections with trims, arrows,
// dashes and pills; board colours and the line look the menus show.

#include <gtest/gtest.h>

#include <cmath>

#include "board_support.hpp"
#include "gui/interact.hpp"
#include "wendle_editor/board/layers.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/theme/color.hpp"

namespace layers_tests {

using namespace wendle_editor::board;
using gui::Color32;
using gui::Pos2;
using gui::shape::CircleShape;
using gui::shape::LineSegmentShape;
using gui::shape::MeshShape;
using gui::shape::PathShape;
using gui::shape::RectShape;
using wendle_editor::board::testing::BoardFrames;
using wendle_editor::board::testing::doc_of;
using wendle_editor::testing::all_of;
using wendle_editor::testing::Painted;
using wendle_editor::testing::texts_of;

gui::Rect box(float x, float y, float w, float h)
{
    return gui::Rect::from_min_size({ x, y }, { w, h });
}

// Colours are premultiplied, so fading one scales alpha and the three colour channels alike: a
// channel of 200 at 0.28 becomes 56. The factor must lie within 0 and 1 for the result to fit a
// byte. Tests compare the outcome exactly, so rounding to the nearest matters.
Color32 times(Color32 c, float f)
{
    auto channel = [f](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * f)); };
    return Color32::from_rgba_premultiplied(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

// The name has to be one the theme knows, as the optional is unwrapped without a check.
Color32 named(char const* name)
{
    return *wendle_ui::theme::named_color(name);
}

/// A frame of `json` with the camera set, in `rect`.
std::vector<Painted> painted(BoardFrames& frames, BoardView& view, Camera camera, gui::Rect rect = box(0, 0, 1280, 800))
{
    // Marked as fitted before the frame runs, so the board keeps the camera set here.
    view.fitted = true;
    view.camera = camera;
    frames.run(view, rect);
    return frames.board_shapes(rect);
}

TEST(BoardBackground, GridStepsDoubleUpToTwentyPoints)
{
    struct Case {
        float zoom;
        float step;
    };
    float const nan = std::numeric_limits<float>::quiet_NaN();
    float const inf = std::numeric_limits<float>::infinity();
    // The step starts as 20 × zoom and doubles until it is at least 20: 0.3 gives 6, 12, 24 and
    // 0.1 gives 2, 4, 8, 16, 32. At 0.99 the start is 19.8, just too small, so it becomes 39.6.
    // Zero and negative zooms would never reach 20 by doubling, and nan and infinity give no
    // usable distance, so all four fall back to 20.
    Case const cases[] = { { 0.3f, 24.0f }, { 1.0f, 20.0f }, { 2.0f, 40.0f }, { 0.1f, 32.0f }, { 0.99f, 39.6f },
        { 0.0f, 20.0f }, { -1.0f, 20.0f }, { nan, 20.0f }, { inf, 20.0f } };
    for (Case const& c : cases)
        EXPECT_NEAR(grid_step(c.zoom), c.step, 1e-4) << c.zoom;
}

TEST(BoardBackground, DotsSitOnBoardMultiplesOfTheStepInOneMesh)
{
    for (float const zoom : { 0.3f, 1.0f, 2.0f }) {
        SCOPED_TRACE(zoom);
        BoardFrames frames;
        BoardView view(doc_of(R"({"nodes":[]})"), gui::id::make("grid"));
        // Neither the rect's corner nor the camera's centre is a multiple of the step, so a grid
        // laid out from the screen or from the rect's edge would miss the positions checked below.
        gui::Rect const rect = box(37, 11, 500, 300);
        Camera const camera { { -123.4f, 56.7f }, zoom };
        std::vector<Painted> const shapes = painted(frames, view, camera, rect);
        std::vector<MeshShape> const meshes = all_of<MeshShape>(shapes);
        ASSERT_EQ(meshes.size(), 1u);
        gui::Mesh const& mesh = *meshes[0].mesh;
        float const step = grid_step(zoom);
        // The same step in board units: at zoom 0.3 it is 24 / 0.3 = 80, so dots stay on multiples
        // of 80 while the board is panned.
        float const board_step = step / zoom;
        // At zoom 0.3 this is 500 / 24, rounded up to 21 columns, and 300 / 24, rounded up to 13
        // rows. Depending on where the grid falls, one fewer of each may fit, so 240 to 273 dots
        // pass.
        std::size_t const columns = static_cast<std::size_t>(std::ceil(rect.width() / step));
        std::size_t const rows = static_cast<std::size_t>(std::ceil(rect.height() / step));
        // Four vertices to a dot, its corners.
        std::size_t const dots = mesh.vertices.size() / 4;
        // Within a column and a row of the count that fits.
        EXPECT_GE(dots, (columns - 1) * (rows - 1));
        EXPECT_LE(dots, columns * rows);
        EXPECT_EQ(mesh.indices.size(), dots * 6) << "two triangles a dot";
        Color32 const colour = times(frames.theme.text_faint, 0.28f);
        for (std::size_t d = 0; d < dots; ++d) {
            // Vertices 0 and 2 of a dot are opposite corners. Their distance gives its size, 1.6
            // points at every zoom tried, and their mean gives its centre.
            gui::Pos2 const a = mesh.vertices[d * 4].pos;
            gui::Pos2 const c = mesh.vertices[d * 4 + 2].pos;
            ASSERT_NEAR(c.x - a.x, 1.6f, 1e-3);
            ASSERT_NEAR(c.y - a.y, 1.6f, 1e-3);
            for (int v = 0; v < 4; ++v)
                ASSERT_EQ(mesh.vertices[d * 4 + v].color, colour);
            gui::Pos2 const centre = (a + c) * 0.5f;
            // The far edges are excluded, so a dot centred exactly on the right or bottom edge
            // fails even if contains() accepts it.
            ASSERT_TRUE(rect.contains(centre) && centre.x < rect.max.x && centre.y < rect.max.y);
            gui::Pos2 const board = camera.to_board(rect, centre);
            // The signed distance to the nearest multiple. A dot a hair short of a multiple gives
            // a small negative number here, where a plain modulo would give nearly a whole step.
            float const rx = std::remainder(board.x, board_step);
            float const ry = std::remainder(board.y, board_step);
            ASSERT_NEAR(rx, 0.0f, 2e-2) << board.x;
            ASSERT_NEAR(ry, 0.0f, 2e-2) << board.y;
        }
        // The first column lies within one step of the rect's left edge.
        float first = rect.max.x;
        // Half a dot's width added to a left corner gives the dot's centre. Right corners come out
        // too far right, which the minimum ignores.
        for (gui::Vertex const& v : mesh.vertices)
            first = std::min(first, v.pos.x + 0.8f);
        EXPECT_LT(first - rect.min.x, step);
    }
}

TEST(BoardBackground, ThePageIsFilledOnlyWhenOpaque)
{
    using Counts = std::pair<std::size_t, std::size_t>;
    // Paints one frame and returns two counts: the rects filled with `bg`, then the meshes, of
    // which the dot grid is the one expected.
    auto fills
        = [](BoardFrames& frames, BoardView& view, std::function<void(gui::Context&)> const& before, Color32 bg) {
              view.fitted = true;
              frames.run(view, box(0, 0, 400, 300), {}, before);
              std::vector<Painted> const shapes = frames.shapes();
              return std::pair(wendle_editor::testing::rects_in(shapes, bg).size(), all_of<MeshShape>(shapes).size());
          };
    BoardFrames frames;
    BoardView view(doc_of(R"({"nodes":[]})"), gui::id::make("page"));
    EXPECT_EQ(fills(frames, view, {}, frames.theme.bg), Counts(1, 1));

    // Runs ahead of the board in the frame, so the board already finds the half transparent page
    // when it paints.
    auto const translucent = [](gui::Context& ctx) {
        wendle_ui::backdrop::Solid solid;
        solid.page = 0.5f;
        wendle_ui::backdrop::set(ctx, solid);
    };
    EXPECT_EQ(fills(frames, view, translucent, frames.theme.bg), Counts(0, 1))
        << "a translucent backdrop shows through, dots still drawn";
    // Looks for the page colour at half strength as well, since a faded fill would also have
    // passed the check before.
    EXPECT_EQ(fills(frames, view, translucent, wendle_ui::theme::scaled(frames.theme.bg, 0.5f)), Counts(0, 1));

    // The other way to a page that is not opaque: the theme's own background has an alpha of 200.
    // These are new frames, whose context never had the translucent backdrop set.
    BoardFrames see_through;
    see_through.theme.bg = Color32::from_rgba_premultiplied(10, 10, 10, 200);
    BoardView other(doc_of(R"({"nodes":[]})"), gui::id::make("page2"));
    EXPECT_EQ(fills(see_through, other, {}, see_through.theme.bg), Counts(0, 1));
}

TEST(BoardColors, PresetsNamesAndHexText)
{
    Color32 const blue = Color32::from_rgb(0x33, 0x66, 0xff);
    struct Case {
        std::optional<std::string> value;
        std::optional<Color32> colour;
    };
    // The digits 1 to 6 are presets, names match whatever their case and surrounding blanks, and
    // hex digits may follow "#", "0x" or nothing. Other digits, unknown words, an empty text and
    // no value at all give no colour, which leaves the caller to use one from the theme.
    Case const cases[] = {
        { "1", named("red") },
        { "2", named("orange") },
        { "3", named("yellow") },
        { "4", named("green") },
        { "5", named("teal") },
        { "6", named("purple") },
        { " Purple ", named("purple") },
        { "#3366ff", blue },
        { "3366ff", blue },
        { "0x3366FF", blue },
        { "7", std::nullopt },
        { "0", std::nullopt },
        { "banana", std::nullopt },
        { "", std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(board_color(c.value), c.colour) << c.value.value_or("(none)");
}

TEST(BoardGroups, FillOutlineAndLabelByColour)
{
    // One group for each way of being labelled and coloured: both given, neither given, an empty
    // label with an unknown colour, and a label without a colour.
    constexpr char const* GROUPS = R"({"nodes":[
     {"id":"c","type":"group","label":"Beds","color":"4","x":0,"y":100,"width":300,"height":200},
     {"id":"p","type":"group","x":400,"y":100,"width":300,"height":200},
     {"id":"e","type":"group","label":"","color":"banana","x":800,"y":100,"width":300,"height":200},
     {"id":"m","type":"group","label":"Muted","x":0,"y":400,"width":300,"height":200,"background":"x.png"}
    ]})";
    BoardFrames frames;
    BoardView view(doc_of(GROUPS), gui::id::make("groups"));
    gui::Rect const rect = box(0, 0, 1280, 800);
    // The middle of the rect is also the camera's centre and the zoom is 1, so board and screen
    // coordinates are equal here.
    Camera const camera { { 640, 400 }, 1.0f };
    std::vector<Painted> const shapes = painted(frames, view, camera, rect);
    // Finds a group by its exact rect, worked out with the camera's own mapping so that both sides
    // round alike.
    auto group_rect = [&](float x, float y) {
        gui::Rect const want = camera.card_rect(rect, x, y, 300, 200);
        for (RectShape const& r : all_of<RectShape>(shapes)) {
            if (r.rect == want)
                return std::optional(r);
        }
        return std::optional<RectShape>();
    };
    Color32 const green = named("green");
    std::optional<RectShape> const coloured = group_rect(0, 100);
    ASSERT_TRUE(coloured);
    EXPECT_EQ(coloured->fill, times(green, 0.09f));
    EXPECT_EQ(coloured->stroke, (gui::Stroke { 1.0f, green }));
    EXPECT_EQ(coloured->stroke_kind, gui::StrokeKind::Inside);
    EXPECT_EQ(coloured->corner_radius, gui::CornerRadius::same(12.0f));
    // No colour and a colour that cannot be read look the same: a faint tint of the text colour
    // inside the theme's border.
    for (float const x : { 400.0f, 800.0f }) {
        std::optional<RectShape> const plain = group_rect(x, 100);
        ASSERT_TRUE(plain) << x;
        EXPECT_EQ(plain->fill, times(frames.theme.text, 0.035f)) << x;
        EXPECT_EQ(plain->stroke, (gui::Stroke { 1.0f, frames.theme.border })) << x;
    }

    auto label = [&](std::string const& text) {
        std::vector<gui::shape::TextShape> found = texts_of(shapes, text);
        return found;
    };
    std::vector<gui::shape::TextShape> const beds = label("Beds");
    ASSERT_EQ(beds.size(), 1u);
    // The label takes the full colour of its group, while the fill has 9 percent of it.
    EXPECT_EQ(beds[0].galley->job.sections.at(0).format.color, green);
    gui::Rect const beds_rect = camera.card_rect(rect, 0, 100, 300, 200);
    EXPECT_FLOAT_EQ(beds[0].pos.x, beds_rect.min.x + 2.0f);
    // The label's lower edge is 4 above the group, so it stands outside the frame: the group's top
    // at 100 puts it at 96.
    EXPECT_NEAR(beds[0].pos.y + beds[0].galley->size().y, beds_rect.min.y - 4.0f, 1e-3);
    std::vector<gui::shape::TextShape> const muted = label("Muted");
    ASSERT_EQ(muted.size(), 1u);
    EXPECT_EQ(muted[0].galley->job.sections.at(0).format.color, frames.theme.text_muted);
    // A missing label and an empty one both show the word "Group", fainter than a label someone
    // wrote, which is muted when its group has no colour.
    std::vector<gui::shape::TextShape> const unnamed = label("Group");
    ASSERT_EQ(unnamed.size(), 2u) << "no label and an empty one";
    for (auto const& t : unnamed)
        EXPECT_EQ(t.galley->job.sections.at(0).format.color, frames.theme.text_faint);
}

TEST(BoardGroups, LabelsFromZoomPointTwoAndNotWhileEdited)
{
    constexpr char const* ONE
        = R"({"nodes":[{"id":"g","type":"group","label":"Beds","x":0,"y":0,"width":300,"height":200}]})";
    struct Case {
        float zoom;
        bool edited;
        std::size_t labels;
        std::size_t rects;
    };
    // While edited the label shows once, in the edit box, not on the strip.
    Case const cases[] = { { 0.19f, false, 0, 2 }, { 0.2f, false, 1, 2 }, { 1.0f, false, 1, 2 }, { 1.0f, true, 1, 3 } };
    for (Case const& c : cases) {
        BoardFrames frames;
        BoardView view(doc_of(ONE), gui::id::make("label"));
        // The renaming is asked for and a frame is run before the one that is counted, so the
        // shapes come from a board already in the middle of editing.
        if (c.edited) {
            view.rename(LabelTarget { LabelTarget::Kind::Group, "g" });
            (void)painted(frames, view, Camera { { 150, 100 }, c.zoom });
        }
        std::vector<Painted> const shapes = painted(frames, view, Camera { { 150, 100 }, c.zoom });
        EXPECT_EQ(texts_of(shapes, "Beds").size(), c.labels) << c.zoom << " " << c.edited;
        EXPECT_EQ(all_of<RectShape>(shapes).size(), c.rects) << "the page, the group and the edit box";
    }
}

TEST(BoardGroups, CullingCountsTheLabelStrip)
{
    // A group just below the view: while its label strip (28 high at zoom
    // 1) reaches into the view, the group is painted.
    constexpr char const* BELOW = R"({"nodes":[{"id":"g","type":"group","x":0,"y":0,"width":300,"height":200}]})";
    struct Case {
        float top;
        std::size_t groups;
    };
    // The view's top is at screen 0; the group's top edge at `top`.
    Case const cases[] = { { -50.0f, 1 }, { 10.0f, 1 }, { 27.0f, 1 }, { 29.0f, 0 }, { 400.0f, 0 } };
    // The strip's upper end is at `top` - 28. With the group 27 below the view's edge it reaches
    // -1 and is still seen; at 29 it ends at 1, just outside, and the group is left out.
    for (Case const& c : cases) {
        BoardFrames frames;
        BoardView view(doc_of(BELOW), gui::id::make("cull"));
        // The rect covers screen y -1000 to 0, so its lower edge is at 0 and a positive `top` puts
        // the whole frame of the group below it.
        gui::Rect const rect = box(0, -1000, 1280, 1000);
        // Board y 0 shows at screen y `top`, the view's centre being at -500.
        Camera const camera { { 640, -500.0f - c.top }, 1.0f };
        std::vector<Painted> const shapes = painted(frames, view, camera, rect);
        std::size_t groups = 0;
        // Told apart by the border colour of the outline, so the rect of the page is not counted.
        for (RectShape const& r : all_of<RectShape>(shapes))
            groups += r.stroke.color == frames.theme.border ? 1 : 0;
        EXPECT_EQ(groups, c.groups) << c.top;
    }
}

/// Two cards side by side whose facing anchors lie `gap` apart on one line.
std::string pair_board(float gap, std::string const& edge)
{
    // Card "a" ends at x 100 and "b" begins at 100 + gap, both 100 high, so a direct connection
    // runs level at y 50 and its length is the gap. `edge` is pasted in as JSON text, so it has to
    // be a complete object or several with commas between.
    return R"({"nodes":[{"id":"a","x":0,"y":0,"width":100,"height":100},{"id":"b","x":)" + std::to_string(100 + gap)
        + R"(,"y":0,"width":100,"height":100}],"edges":[)" + edge + "]}";
}

// Solid connections are painted as open paths and arrowheads as closed ones. That difference is
// all that tells the two apart here and in arrows() below.
std::vector<PathShape> open_lines(std::vector<Painted> const& shapes)
{
    std::vector<PathShape> out;
    for (PathShape const& p : all_of<PathShape>(shapes)) {
        if (!p.closed)
            out.push_back(p);
    }
    return out;
}

std::vector<PathShape> arrows(std::vector<Painted> const& shapes)
{
    std::vector<PathShape> out;
    for (PathShape const& p : all_of<PathShape>(shapes)) {
        if (p.closed)
            out.push_back(p);
    }
    return out;
}

TEST(BoardConnections, ArrowTipsAndTrimsAtZoomOne)
{
    // The view's centre is board (50, 50): board x shows at screen x + 590.
    Camera const camera { { 50, 50 }, 1.0f };
    // `start` and `end` are board x where the painted line begins and stops, after it was
    // shortened under its arrowheads.
    struct Case {
        char const* name;
        float gap;
        char const* edge;
        float start;
        float end;
        std::size_t arrows;
    };
    Case const cases[] = {
        // 8 long: a quarter of it, 2, not 0.7 × (10 + 2).
        { "short", 8.0f, R"({"id":"e","fromNode":"a","toNode":"b","styleAttributes":{"pathfindingMethod":"direct"}})",
            100.0f, 106.0f, 1 },
        // 200 long: 0.7 × 12 = 8.4.
        { "long", 200.0f, R"({"id":"e","fromNode":"a","toNode":"b","styleAttributes":{"pathfindingMethod":"direct"}})",
            100.0f, 291.6f, 1 },
        { "both ends", 200.0f,
            R"({"id":"e","fromNode":"a","toNode":"b","fromEnd":"arrow","styleAttributes":{"pathfindingMethod":"direct"}})",
            108.4f, 291.6f, 2 },
        { "no arrows", 200.0f,
            R"({"id":"e","fromNode":"a","toNode":"b","toEnd":"none","styleAttributes":{"pathfindingMethod":"direct"}})",
            100.0f, 300.0f, 0 },
    };
    for (Case const& c : cases) {
        BoardFrames frames;
        BoardView view(doc_of(pair_board(c.gap, c.edge)), gui::id::make(c.name));
        std::vector<Painted> const shapes = painted(frames, view, camera);
        std::vector<PathShape> const lines = open_lines(shapes);
        ASSERT_EQ(lines.size(), 1u) << c.name;
        // Taking off 590 turns screen x back into board x: the middle of the 1280 wide rect is 640
        // and shows board x 50. This holds at zoom 1 alone.
        EXPECT_NEAR(lines[0].points.front().x - 590.0f, c.start, 1e-3) << c.name;
        EXPECT_NEAR(lines[0].points.back().x - 590.0f, c.end, 1e-3) << c.name;
        EXPECT_EQ(lines[0].stroke, (gui::Stroke { 2.0f, frames.theme.text_faint })) << c.name;
        std::vector<PathShape> const heads = arrows(shapes);
        ASSERT_EQ(heads.size(), c.arrows) << c.name;
        // The first head is the one at "b" even when both ends have one, so the same expected tip
        // serves each case with arrows.
        if (c.arrows > 0) {
            // At the untrimmed end, 12 long (10 + the width 2).
            EXPECT_NEAR(heads[0].points[0].x - 590.0f, 100.0f + c.gap, 1e-3) << c.name;
            // The second point is a back corner, so its distance from the tip along the level line
            // is the length of the arrowhead.
            EXPECT_NEAR(heads[0].points[0].x - heads[0].points[1].x, 12.0f, 1e-3) << c.name;
        }
    }
}

TEST(BoardConnections, SelectedOnesAreAccentAndGrowTheirArrows)
{
    BoardFrames frames;
    BoardView view(
        doc_of(pair_board(200,
            R"({"id":"e","fromNode":"a","toNode":"b","color":"6","styleAttributes":{"pathfindingMethod":"direct"}})")),
        gui::id::make("selected"));
    // First without a selection, to show that the connection's own purple is used for both the
    // line and its arrowhead.
    std::vector<Painted> shapes = painted(frames, view, Camera { { 50, 50 }, 1.0f });
    Color32 const purple = named("purple");
    ASSERT_EQ(open_lines(shapes).size(), 1u);
    EXPECT_EQ(open_lines(shapes)[0].stroke, (gui::Stroke { 2.0f, purple }));
    EXPECT_EQ(arrows(shapes)[0].fill, purple);

    // Selecting puts the accent in place of the purple and widens the line from 2 to 2.8. The
    // arrowhead's length is 10 plus the width, so it grows to 12.8 and the line stops earlier, at
    // 300 - 8.96 = 291.04.
    view.selected = { "e" };
    shapes = painted(frames, view, Camera { { 50, 50 }, 1.0f });
    ASSERT_EQ(open_lines(shapes).size(), 1u);
    EXPECT_EQ(open_lines(shapes)[0].stroke, (gui::Stroke { 2.8f, frames.theme.accent }));
    std::vector<PathShape> const heads = arrows(shapes);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].fill, frames.theme.accent);
    EXPECT_NEAR(heads[0].points[0].x - heads[0].points[1].x, 12.8f, 1e-3);
    // Trimmed under the bigger arrow: 0.7 × 12.8.
    EXPECT_NEAR(open_lines(shapes)[0].points.back().x - 590.0f, 300.0f - 0.7f * 12.8f, 1e-3);
}

TEST(BoardConnections, ArrowheadsArePointedTriangles)
{
    wendle_editor::testing::Canvas canvas;
    Color32 const red = Color32::from_rgb(200, 0, 0);
    std::vector<Painted> const shapes = canvas.paint([&](gui::Painter& painter) {
        // Tip at the origin, pointing right, 10 long: the back corners lie 10 behind the tip and
        // 4.2 to either side, which is 0.42 of the length.
        arrow_head(painter, red, { 0, 0 }, { 1, 0 }, 10.0f);
        // No direction and no visible colour still give a shape, but one whose outline has a width
        // of 0.
        arrow_head(painter, Color32::TRANSPARENT, { 50, 50 }, { 0, 0 }, 10.0f);
    });
    std::vector<PathShape> const heads = all_of<PathShape>(shapes);
    ASSERT_EQ(heads.size(), 2u);
    ASSERT_EQ(heads[0].points.size(), 3u);
    EXPECT_TRUE(heads[0].closed);
    EXPECT_EQ(heads[0].points[0], (Pos2 { 0, 0 }));
    EXPECT_NEAR(heads[0].points[1].x, -10.0f, 1e-5);
    EXPECT_NEAR(heads[0].points[1].y, -4.2f, 1e-5);
    EXPECT_NEAR(heads[0].points[2].x, -10.0f, 1e-5);
    EXPECT_NEAR(heads[0].points[2].y, 4.2f, 1e-5);
    EXPECT_EQ(heads[0].fill, red);
    // The outline has the colour of the fill and is 1 wide.
    EXPECT_EQ(heads[0].stroke, (gui::Stroke { 1.0f, red }));
    EXPECT_EQ(heads[1].stroke.width, 0.0f) << "no outline in fully transparent black";
}

TEST(BoardConnections, StrokesByTheirPathStyle)
{
    struct Case {
        char const* style;
        std::size_t lines;
        bool segments;
        bool dots;
    };
    // "wavy" is no known style and is painted as a solid line. The two dashed styles give the same
    // kind of shapes.
    Case const cases[] = {
        { "dotted", 0, false, true },
        { "short-dashed", 0, true, false },
        { "long-dashed", 0, true, false },
        { "solid", 1, false, false },
        { "wavy", 1, false, false },
    };
    for (Case const& c : cases) {
        BoardFrames frames;
        std::string const edge
            = std::string(
                  R"({"id":"e","fromNode":"a","toNode":"b","styleAttributes":{"pathfindingMethod":"direct","path":")")
            + c.style + R"("}})";
        BoardView view(doc_of(pair_board(200, edge)), gui::id::make(c.style));
        std::vector<Painted> const shapes = painted(frames, view, Camera { { 50, 50 }, 1.0f });
        // Dashes and dots are separate segments and circles, so a connection in those styles
        // leaves no open path at all.
        EXPECT_EQ(open_lines(shapes).size(), c.lines) << c.style;
        std::vector<LineSegmentShape> const segments = all_of<LineSegmentShape>(shapes);
        std::vector<CircleShape> const dots = all_of<CircleShape>(shapes);
        // More than one is asked for, not an exact count, so the checks on the first two below
        // always have both to read.
        EXPECT_EQ(segments.size() > 1, c.segments) << c.style;
        EXPECT_EQ(dots.size() > 1, c.dots) << c.style;
        if (c.segments) {
            // 7 long with gaps of 5, from the start: the first dash ends at 107.
            EXPECT_NEAR(segments[0].points[0].x - 590.0f, 100.0f, 1e-3);
            EXPECT_NEAR(segments[0].points[1].x - 590.0f, 107.0f, 1e-3);
            // The second dash begins at 100 + 7 + 5 = 112.
            EXPECT_NEAR(segments[1].points[0].x - 590.0f, 112.0f, 1e-3);
        }
        if (c.dots) {
            EXPECT_FLOAT_EQ(dots[0].radius, 1.2f);
            // Centres are 5.2 apart and each dot is 2.4 across, which leaves 2.8 of empty line
            // between two dots.
            EXPECT_NEAR(dots[1].center.x - dots[0].center.x, 5.2f, 1e-3);
        }
    }
}

TEST(BoardConnections, LabelPillsAtHalfTheUntrimmedLength)
{
    constexpr char const* EDGE
        = R"({"id":"e","fromNode":"a","toNode":"b","label":"grows","color":"1","styleAttributes":{"pathfindingMethod":"direct"}})";
    struct Case {
        float zoom;
        std::size_t labels;
    };
    // Labels of connections appear from zoom 0.25 on, that value included, a little later than
    // those of groups.
    Case const cases[] = { { 0.24f, 0 }, { 0.25f, 1 }, { 1.0f, 1 } };
    for (Case const& c : cases) {
        BoardFrames frames;
        BoardView view(doc_of(pair_board(200, EDGE)), gui::id::make("pill"));
        gui::Rect const rect = box(0, 0, 1280, 800);
        Camera const camera { { 50, 50 }, c.zoom };
        std::vector<Painted> const shapes = painted(frames, view, camera, rect);
        std::vector<gui::shape::TextShape> const texts = texts_of(shapes, "grows");
        ASSERT_EQ(texts.size(), c.labels) << c.zoom;
        if (texts.empty())
            continue;
        // Halfway along 100 .. 300, though the end is trimmed.
        Pos2 const middle = camera.to_screen(rect, { 200, 50 });
        // A text is placed by its upper left corner, so half its size is added to find its middle.
        // Half of the trimmed line would be near board x 195.8 instead of 200.
        gui::Vec2 const size = texts[0].galley->size();
        EXPECT_NEAR(texts[0].pos.x + size.x / 2, middle.x, 1e-3);
        EXPECT_NEAR(texts[0].pos.y + size.y / 2, middle.y, 1e-3);
        // The pill is filled with the page's own colour so that the line does not run through the
        // text. The search therefore finds the page too, which is painted first and leaves the
        // pill at index 1.
        std::vector<RectShape> const pills = wendle_editor::testing::rects_in(shapes, frames.theme.bg);
        ASSERT_EQ(pills.size(), 2u) << "the page and the pill";
        RectShape const& pill = pills[1];
        EXPECT_NEAR(pill.rect.center().x, middle.x, 1e-3);
        EXPECT_EQ(pill.stroke, (gui::Stroke { 1.0f, times(named("red"), 0.6f) }));
        // Half the height, rounded to a whole number, gives the pill its round ends.
        EXPECT_EQ(pill.corner_radius.nw, std::round(pill.rect.height() / 2));
    }
    // Not while its label is being edited: only the edit box shows it.
    BoardFrames frames;
    BoardView view(doc_of(pair_board(200, EDGE)), gui::id::make("edited"));
    // The label's text still shows once while it is edited, so the pill must have stepped aside
    // for the edit box; both together would count 2.
    view.edit("e");
    EXPECT_EQ(texts_of(painted(frames, view, Camera { { 50, 50 }, 1.0f }), "grows").size(), 1u);
}

TEST(BoardConnections, LineLookOfEachConnection)
{
    struct Case {
        char const* edge;
        LineLook look;
    };
    // The four numbers are the arrow at the start, the arrow at the end, the route and the stroke.
    // With nothing given there is an arrow at the end alone. An unknown "line" at the end also
    // counts as an arrow, and "none" removes it. Routes are 0 by default, 1 for direct, and 2 for
    // both a-star and square. Strokes are 0 for solid, 1 for either dashed style and 2 for dotted.
    Case const cases[] = {
        { R"({"fromNode":"a","toNode":"b"})", { 0, 1, 0, 0 } },
        { R"({"fromNode":"a","toNode":"b","fromEnd":"arrow","toEnd":"line"})", { 1, 1, 0, 0 } },
        { R"({"fromNode":"a","toNode":"b","fromEnd":"none","toEnd":"none"})", { 0, 0, 0, 0 } },
        { R"({"fromNode":"a","toNode":"b","styleAttributes":{"pathfindingMethod":"direct","path":"dotted"}})",
            { 0, 1, 1, 2 } },
        { R"({"fromNode":"a","toNode":"b","styleAttributes":{"pathfindingMethod":"a-star","path":"long-dashed"}})",
            { 0, 1, 2, 1 } },
        { R"({"fromNode":"a","toNode":"b","styleAttributes":{"pathfindingMethod":"square","path":"short-dashed"}})",
            { 0, 1, 2, 1 } },
        { R"({"fromNode":"a","toNode":"b","styleAttributes":{"path":"solid"}})", { 0, 1, 0, 0 } },
    };
    for (Case const& c : cases) {
        auto value = wendle_core::json::parse(c.edge);
        ASSERT_TRUE(value) << c.edge;
        // The edge is built from its JSON alone, without a board around it. The parsed value is
        // moved in and must not be read afterwards.
        std::optional<wendle_core::board::Edge> const edge = wendle_core::board::Edge::from_value(std::move(*value));
        ASSERT_TRUE(edge) << c.edge;
        EXPECT_EQ(line_sample(*edge), c.look) << c.edge;
    }
}

} // namespace layers_tests
