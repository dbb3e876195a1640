// What a drawing frame paints: colours and text sizes, each kind of
// primitive on the screen, the kept primitives across pans, zooms and typing,
// the selection and its handles, the empty hint, and the camera's first fit
// and zoom about the pointer.

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "drawing_support.hpp"
#include "wendle_ui/backdrop.hpp"

namespace drawing_paint_tests {

using namespace wendle_editor::drawing;
using namespace wendle_editor::drawing::testing;
using wendle_core::excalidraw::Kind;
using wendle_core::excalidraw::Prim;
using wendle_editor::testing::Painted;

// Each row gives color_of a text and a look. Three digits are doubled, so "#f00" is 255, 0, 0; the
// last pair of an eight-digit colour is dropped, so "#ff000080" comes back opaque. Names and texts
// of the wrong length fall back to the grey 0xa0, and "transparent" is the same in both looks.
TEST(DrawingColours, ColourTexts)
{
    struct Case {
        char const* text;
        bool dark;
        gui::Color32 want;
    };
    Case const cases[] = {
        { "transparent", false, gui::Color32::TRANSPARENT },
        { "transparent", true, gui::Color32::TRANSPARENT },
        { "#ff000080", false, gui::Color32::from_rgb(255, 0, 0) },
        { "#f00", false, gui::Color32::from_rgb(255, 0, 0) },
        { "#1971C2", false, gui::Color32::from_rgb(0x19, 0x71, 0xc2) },
        { "red", false, gui::Color32::from_rgb(0xa0, 0xa0, 0xa0) },
        { "#12", false, gui::Color32::from_rgb(0xa0, 0xa0, 0xa0) },
        { "", true, gui::Color32::from_rgb(0xa0, 0xa0, 0xa0) },
    };
    for (Case const& c : cases)
        EXPECT_EQ(color_of(c.text, c.dark), c.want) << c.text << (c.dark ? " dark" : " light");
    // A dark look maps the colour first.
    std::string const mapped = wendle_core::excalidraw::dark_color("#1e1e1e");
    // Without this guard the next check would also pass for a color_of that ignores the dark flag,
    // had dark_color returned its input unchanged.
    ASSERT_NE(mapped, "#1e1e1e");
    EXPECT_EQ(color_of("#1e1e1e", true), color_of(mapped, false));
}

TEST(DrawingColours, FontPointsStayWithinTheAtlas)
{
    gui::headless::Headless headless { { 400, 300 } };
    gui::RawInput raw;
    raw.max_texture_side = 2048;
    // The empty frame hands max_texture_side to the context; font_points is given only the
    // context, so the limit has to be in place before it is called.
    headless.run(std::move(raw), [](gui::Context&) {});
    gui::Context& ctx = headless.ctx();
    // The upper bound depends on the pixel density: at one pixel per point it is 2048 / 5 = 409.6
    // points, and at two it is half that.
    float const most = 2048.0f / (ctx.pixels_per_point() * 5.0f);
    EXPECT_EQ(font_points(ctx, std::nanf("")), 1.0f);
    // Positive infinity gives the smallest size, not the largest. A plain clamp would turn it into
    // `most`, as it does the finite 1e6 below, so values that are not finite need a case of their
    // own.
    EXPECT_EQ(font_points(ctx, INFINITY), 1.0f);
    EXPECT_EQ(font_points(ctx, -INFINITY), 1.0f);
    EXPECT_EQ(font_points(ctx, 0.2f), 1.0f);
    EXPECT_EQ(font_points(ctx, 20.0f), 20.0f);
    EXPECT_FLOAT_EQ(font_points(ctx, 1e6f), most);
}

// The shapes `prim` paints at `zoom` with the origin at (100, 100).
std::vector<Painted> painted(Prim const& prim, float zoom = 1.0f, bool dark = false)
{
    // A drawing point lands at 100 + coordinate * zoom on both axes, which is where the expected
    // positions in the tests below come from.
    wendle_editor::testing::Canvas canvas;
    wendle_ui::fonts::FontSet fonts;
    return canvas.paint([&](gui::Painter& painter) { paint_prim(painter, prim, dark, { 100, 100 }, zoom, fonts); });
}

TEST(DrawingPrimitives, StrokesDotsAndDashes)
{
    // One point is a dot as wide as the stroke, never under 0.75 points.
    for (auto [width, zoom, radius] : { std::tuple { 4.0f, 2.0f, 4.0f }, std::tuple { 0.1f, 1.0f, 0.375f } }) {
        // The width scales with the zoom before it is halved: 4 * 2 = 8 gives radius 4, while 0.1
        // * 1 is raised to 0.75 and gives 0.375. The last field, 0.5, is the alpha checked below.
        std::vector<Painted> const dot = painted({ Prim::Stroke { { { 5, 5 } }, "#ff0000", {}, width, 0.5f } }, zoom);
        ASSERT_EQ(dot.size(), 1u);
        auto const* circle = std::get_if<gui::shape::CircleShape>(&dot[0].shape.value);
        ASSERT_NE(circle, nullptr);
        EXPECT_FLOAT_EQ(circle->radius, radius);
        // The point (5, 5) lands at 110 on both axes at zoom 2 and at 105 at zoom 1.
        EXPECT_EQ(circle->center, (gui::Pos2 { 100 + 5 * zoom, 100 + 5 * zoom }));
        EXPECT_EQ(circle->fill, gui::Color32::from_rgb(255, 0, 0).gamma_multiply(0.5f)) << "alpha faded too";
    }

    // Dashes of 10 and gaps of 10 run on round a corner: 5 of the first dash
    // on the first segment, its other 5 on the second.
    std::vector<Painted> const corner
        = painted({ Prim::Stroke { { { 0, 0 }, { 5, 0 }, { 5, 40 } }, "#000000", std::pair { 10.0f, 10.0f }, 1, 1 } });
    // Each dash piece has to arrive as a line segment of its own, so the pairs record both the
    // cuts and the order in which they are painted.
    std::vector<std::pair<gui::Pos2, gui::Pos2>> dashes;
    for (Painted const& p : corner) {
        auto const* line = std::get_if<gui::shape::LineSegmentShape>(&p.shape.value);
        ASSERT_NE(line, nullptr);
        dashes.emplace_back(line->points[0], line->points[1]);
    }
    // Measured along the 45 units of the path, dashes cover 0 to 10, 20 to 30 and 40 to 45. The
    // corner at 5 splits the first into two pieces, and the end of the path cuts the last one
    // short. On the second segment y is the distance less 5, so 20 to 30 becomes 115 to 125 on
    // screen.
    std::vector<std::pair<gui::Pos2, gui::Pos2>> const want = {
        { { 100, 100 }, { 105, 100 } },
        { { 105, 100 }, { 105, 105 } },
        { { 105, 115 }, { 105, 125 } },
        { { 105, 135 }, { 105, 140 } },
    };
    EXPECT_EQ(dashes, want);

    // A dashed line a hundred views long at zoom 8 is cut only where it
    // shows: the screen grown by width, dash and gap.
    std::vector<Painted> const long_line = painted(
        { Prim::Stroke { { { -50000, 20 }, { 50000, 20 } }, "#000000", std::pair { 8.0f, 6.0f }, 2, 1 } }, 8.0f);
    // Width 2, dash 8 and gap 6, each times the zoom of 8. One dash and its gap take 112 points,
    // so the whole line of 800,000 points would need over 7,000 pieces if it were not cut to the
    // view.
    float const reach = 16.0f + 64.0f + 48.0f;
    EXPECT_LE(long_line.size(), 1280u / 112u + 4u);
    // Whole-number division makes 1280 / 112 equal 11, so 10 to 15 pieces pass. The lower bound
    // matters as much as the upper: cutting too much away, or painting nothing, would satisfy the
    // other checks.
    EXPECT_GT(long_line.size(), 1280u / 112u - 2u);
    for (Painted const& p : long_line) {
        auto const* line = std::get_if<gui::shape::LineSegmentShape>(&p.shape.value);
        ASSERT_NE(line, nullptr);
        // A dash that begins before the grown edge may still reach into it, so the left end is
        // allowed one more dash length of 64 points.
        EXPECT_GE(line->points[0].x, -reach - 64.0f);
        EXPECT_LE(line->points[1].x, 1280.0f + reach);
    }
}

TEST(DrawingPrimitives, FillsTextsAndPictures)
{
    // The triangle is given as three points without repeating the first; the painted path has to
    // close itself.
    std::vector<Painted> const fill
        = painted({ Prim::Fill { { { 0, 0 }, { 10, 0 }, { 10, 10 } }, "#00ff00", 0.25f } }, 2.0f);
    ASSERT_EQ(fill.size(), 1u);
    auto const* polygon = std::get_if<gui::shape::PathShape>(&fill[0].shape.value);
    ASSERT_NE(polygon, nullptr);
    EXPECT_TRUE(polygon->closed);
    EXPECT_EQ(polygon->points.at(2), (gui::Pos2 { 120, 120 }));
    EXPECT_EQ(polygon->fill, gui::Color32::from_rgb(0, 255, 0).gamma_multiply(0.25f));
    // A stroke of any width would make the filled area larger than its points.
    EXPECT_EQ(polygon->stroke.width, 0.0f);

    for (std::uint32_t family : { 1u, 3u }) {
        std::vector<Painted> const text
            = painted({ Prim::Text { { "one", "", "three" }, "left", "#000000", { 10, 20 }, 16, family, 1 } }, 2.0f);
        // The empty middle line yields no shape, so the third line is the second shape in the
        // list. It still takes up its height, as the position of "three" shows below.
        ASSERT_EQ(text.size(), 2u) << "an empty line paints nothing";
        auto const* first = std::get_if<gui::shape::TextShape>(&text[0].shape.value);
        auto const* third = std::get_if<gui::shape::TextShape>(&text[1].shape.value);
        ASSERT_TRUE(first && third);
        EXPECT_EQ(first->pos, (gui::Pos2 { 120, 140 }));
        // Lines are 1.25 font sizes apart. The third starts two lines down: 20 + 2 * 16 * 1.25 =
        // 60 units, doubled by the zoom and moved by the origin to 220.
        EXPECT_FLOAT_EQ(third->pos.y, 100 + 2 * (20 + 2 * 16 * 1.25f));
        // The font size is scaled with the zoom, 16 * 2 = 32, so the text is laid out at its size
        // on screen. Of the two families tried, only 3 selects the monospace font.
        gui::FontId const font = first->galley->job.sections.at(0).format.font_id;
        EXPECT_EQ(font.size, 32.0f);
        EXPECT_EQ(font.family == gui::FontFamily::monospace(), family == 3);
    }
    // For right-aligned text the given x is the right edge. The text's width depends on the font,
    // so the check adds the measured width to the left edge and expects 100 + 50.
    std::vector<Painted> const right = painted({ Prim::Text { { "wide" }, "right", "#000000", { 50, 0 }, 16, 1, 1 } });
    auto const* anchored = std::get_if<gui::shape::TextShape>(&right.at(0).shape.value);
    ASSERT_NE(anchored, nullptr);
    EXPECT_FLOAT_EQ(anchored->pos.x + anchored->galley->size().x, 150.0f);

    // What paint_prim leaves for a picture is an empty grey frame over its scaled box. The frame's
    // line stays one point wide although the zoom is 2.
    std::vector<Painted> const picture = painted({ Prim::Image { "file", { 0, 0, 30, 20 }, 1 } }, 2.0f);
    ASSERT_EQ(picture.size(), 1u);
    auto const* box = std::get_if<gui::shape::RectShape>(&picture[0].shape.value);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->rect, gui::Rect::from_min_max({ 100, 100 }, { 160, 140 }));
    EXPECT_EQ(box->stroke, (gui::Stroke { 1.0f, gui::Color32::from_rgb(0xa0, 0xa0, 0xa0) }));
    EXPECT_TRUE(box->fill.is_transparent());
}

TEST(DrawingPaint, ThePrimitivesAreKeptAcrossPansZoomsAndTyping)
{
    Drawing d;
    d.elements.push_back(element(Kind::Rectangle, "r", 10, 10, 100, 60));
    d.elements.push_back(element(Kind::Ellipse, "e", 200, 10, 100, 60));
    Pen pen(d);
    std::uint64_t const built = pen.view.rebuilds;
    // Making the pen already paints a frame, so the primitives have been built once before the
    // test changes anything.
    EXPECT_EQ(built, 1u);
    pen.view.pan = { 40, 30 };
    pen.frame();
    pen.view.zoom = 2.5f;
    pen.frame();
    // The zoom is changed in two ways, by writing the field and by an input event, since neither
    // may cause a rebuild.
    pen.frame({ gui::input::ZoomEvent { 1.5f } });
    EXPECT_EQ(pen.view.rebuilds, built) << "panning and zooming paint the kept primitives";

    pen.view.zoom = 1.0f;
    // With zoom 1 and the pan cancelling the view's own corner, drawing coordinates equal screen
    // coordinates, so the click at (400, 400) starts the text at that same point of the drawing.
    pen.view.pan = gui::Vec2 { 0, 0 } - pen.rect.min;
    pen.view.tool = Tool::Text;
    pen.click({ 400, 400 });
    EXPECT_EQ(pen.view.rebuilds, built + 1) << "writing starts";
    for (char c : std::string("abcdefghij"))
        pen.type(std::string(1, c));
    EXPECT_EQ(pen.view.writing->text, "abcdefghij");
    EXPECT_EQ(pen.view.rebuilds, built + 1) << "typing rebuilds nothing";
    // Escape ends the writing and keeps what was typed: the text becomes the last element of the
    // drawing, which is why the primitives are built once more.
    pen.key(gui::Key::Escape);
    pen.frame();
    EXPECT_EQ(pen.view.rebuilds, built + 2) << "writing ends";
    EXPECT_EQ(pen.view.drawing.elements.back().text, "abcdefghij");
}

TEST(DrawingPaint, SteadyFramesPaintTheKeptShapesAsAFreshViewWould)
{
    Drawing d;
    d.elements.push_back(element(Kind::Rectangle, "r", 10, 10, 100, 60));
    d.elements.push_back(element(Kind::Ellipse, "e", 200, 10, 100, 60));
    d.elements.push_back(element(Kind::Text, "t", 40, 200, 120, 25));
    d.elements.back().text = "kept";
    for (bool const dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Pen pen(d, dark);
        pen.frame();
        // `shapes_made` counts a later stage than `rebuilds`: the primitives survive a pan, but
        // the shapes made from them hold screen positions and do not.
        std::uint64_t const made = pen.view.shapes_made;
        pen.frame();
        pen.frame();
        EXPECT_EQ(pen.view.shapes_made, made) << "nothing changed: the kept shapes are painted again";
        std::vector<gui::tessellator::ClippedPrimitive> const kept
            = wendle_editor::testing::meshes_of(pen.headless.output());
        // The fresh view has painted only its first frame and so had nothing to reuse. Equal
        // meshes show that painting kept shapes gives the same picture as making them anew, in
        // both looks.
        Pen fresh(d, dark);
        wendle_editor::testing::expect_same_meshes(kept, wendle_editor::testing::meshes_of(fresh.headless.output()));

        pen.view.pan += gui::Vec2 { 12.5f, 0 };
        pen.frame();
        EXPECT_EQ(pen.view.shapes_made, made + 1) << "panned: the shapes move, made again";
        // The element is written in place, with no method of the view called, and the next frame
        // must still notice it. A check that relied on calls to the view would paint the old
        // position.
        pen.view.drawing.elements[0].x += 5.0f;
        pen.frame();
        EXPECT_EQ(pen.view.shapes_made, made + 2) << "an element moved";
        // The change must be remembered after one remake; otherwise every later frame would make
        // the shapes again.
        pen.frame();
        EXPECT_EQ(pen.view.shapes_made, made + 2);
    }
}

std::size_t count_rects(std::vector<Painted> const& shapes, std::function<bool(gui::shape::RectShape const&)> which)
{
    // Shapes of other kinds give a null pointer and are not counted, so `which` sees rectangles
    // only.
    return static_cast<std::size_t>(std::ranges::count_if(shapes, [&](Painted const& p) {
        auto const* r = std::get_if<gui::shape::RectShape>(&p.shape.value);
        return r && which(*r);
    }));
}

TEST(DrawingPaint, SelectionOutlinesAndHandles)
{
    Drawing d;
    d.elements.push_back(element(Kind::Rectangle, "r", 100, 100, 200, 100));
    Element line = element(Kind::Line, "l", 400, 100, 100, 50);
    line.points = { { 0, 0 }, { 100, 50 } };
    d.elements.push_back(line);
    Pen pen(d);
    gui::Color32 const accent = pen.theme.accent;
    // The handles use the accent colour too. They are 8 points wide, so asking for more than 10
    // keeps them out of the count of outlines.
    auto const outlines = [&] {
        return count_rects(pen.shapes(), [&](gui::shape::RectShape const& r) {
            // The toolbar and the panel lie off screen, above and left.
            return r.stroke == gui::Stroke { 1.0f, accent } && r.rect.width() > 10.0f && r.rect.min.x >= 0.0f
                && r.rect.min.y >= 0.0f;
        });
    };
    auto const handles = [&] {
        return count_rects(pen.shapes(), [&](gui::shape::RectShape const& r) {
            return r.stroke.color == accent && r.rect.width() == 8.0f && r.rect.height() == 8.0f && r.rect.min.x >= 0.0f
                && r.rect.min.y >= 0.0f;
        });
    };
    pen.view.selected = { "r" };
    pen.frame();
    EXPECT_EQ(outlines(), 1u);
    EXPECT_EQ(handles(), 8u);
    // The element spans 100 to 300 by 100 to 200, so its outline runs from 96 to 304 and from 96
    // to 204.
    EXPECT_EQ(count_rects(pen.shapes(),
                  [](gui::shape::RectShape const& r) {
                      return r.rect == gui::Rect::from_min_max({ 96, 96 }, { 304, 204 });
                  }),
        1u)
        << "the box grown by 4";
    // Handles are centred on the grown outline, not on the element's own edge: x is 300 + 4, and y
    // is midway between 96 and 204.
    EXPECT_EQ(count_rects(pen.shapes(),
                  [](gui::shape::RectShape const& r) {
                      return r.rect == gui::Rect::from_center_size({ 304, 150 }, { 8, 8 });
                  }),
        1u)
        << "the right middle handle";
    pen.view.selected = { "l" };
    pen.frame();
    EXPECT_EQ(outlines(), 1u);
    EXPECT_EQ(handles(), 0u) << "lines have no handles";
    // An id that names no element is passed over without an outline. Two elements get one outline
    // each, and the handles that "r" had alone are gone.
    pen.view.selected = { "r", "l", "gone" };
    pen.frame();
    EXPECT_EQ(outlines(), 2u);
    EXPECT_EQ(handles(), 0u);
}

// The whole text of the layout is compared, so a hint broken over several rows still matches.
bool shows_hint(std::vector<Painted> const& shapes)
{
    return std::ranges::any_of(shapes, [](Painted const& p) {
        auto const* text = std::get_if<gui::shape::TextShape>(&p.shape.value);
        return text && text->galley->job.text == EMPTY_HINT;
    });
}

TEST(DrawingPaint, TheHintShowsOnAnEmptyDrawingOnly)
{
    Drawing d;
    d.elements.push_back(element(Kind::Rectangle, "r", 100, 100, 200, 100));
    // The element stays in the list with its flag set, so emptiness cannot be judged by the size
    // of the list.
    d.elements.back().is_deleted = true;
    Pen pen(d);
    EXPECT_TRUE(shows_hint(pen.shapes())) << "all deleted is empty";
    pen.settle();
    // A drag over empty ground starts a marquee. It adds no element, so the hint comes back once
    // the button is released.
    pen.press({ 400, 400 });
    pen.move({ 450, 450 });
    EXPECT_FALSE(shows_hint(pen.shapes())) << "not while a marquee runs";
    pen.release({ 450, 450 });
    EXPECT_TRUE(shows_hint(pen.shapes()));
    pen.view.tool = Tool::Text;
    pen.click({ 300, 300 });
    EXPECT_FALSE(shows_hint(pen.shapes())) << "not while a text is written";
    pen.type("x");
    pen.key(gui::Key::Escape);
    pen.frame();
    // Writing has ended by now, but it left an element with the text "x", so the drawing is no
    // longer empty.
    EXPECT_FALSE(shows_hint(pen.shapes()));
}

TEST(DrawingCamera, FitsOnTheFirstFrameAndZoomsAboutThePointer)
{
    DrawingView empty({}, gui::id::make("empty"));
    Pen blank;
    blank.rect = VIEW;
    // The pen's own view has already painted a frame, and the fit happens on a view's first one,
    // so a new view is put in before the next frame.
    blank.view = std::move(empty);
    blank.frame();
    EXPECT_TRUE(blank.view.fitted);
    EXPECT_EQ(blank.view.zoom, 1.0f);
    // With nothing to fit, the drawing's origin goes to the middle of the 800 by 600 view at zoom
    // 1.
    EXPECT_EQ(blank.view.pan, (gui::Vec2 { 400, 300 }));

    struct Case {
        float w;
        float h;
        float zoom;
    };
    // (800 - 160) / w against (600 - 160) / h, kept within 0.1 and 1.
    for (Case c : { Case { 100, 100, 1.0f }, Case { 1280, 200, 0.5f }, Case { 200, 4400, 0.1f },
             Case { 200, 8800, 0.1f }, Case { 0, 0, 1.0f } }) {
        Drawing d;
        d.elements.push_back(element(Kind::Rectangle, "r", -50, 20, c.w, c.h));
        Pen pen;
        pen.rect = VIEW;
        // Every case needs a view that has not been fitted yet. For 1280 by 200 the ratios are 0.5
        // and 2.2, and the smaller wins. For 200 by 8800 the smaller is 0.05, raised to 0.1. A box
        // without size must give 1 despite the division by zero.
        pen.view = DrawingView(d, gui::id::make("fitted"));
        pen.frame();
        EXPECT_FLOAT_EQ(pen.view.zoom, c.zoom) << c.w << " x " << c.h;
        // For 1280 by 200 the box's middle is (590, 120). At zoom 0.5 that is (295, 60), so the
        // pan has to be (105, 240) to bring it to (400, 300).
        gui::Pos2 const centre = pen.view.to_screen(VIEW.min, { -50 + c.w / 2, 20 + c.h / 2 });
        EXPECT_NEAR(centre.x, 400.0f, 1e-3f);
        EXPECT_NEAR(centre.y, 300.0f, 1e-3f);
    }

    Pen pen;
    pen.rect = VIEW;
    pen.view.pan = { 37, -12 };
    pen.view.zoom = 1.3f;
    gui::Pos2 const pointer { 250, 180 };
    pen.move(pointer);
    // The point under the pointer is recorded before the zoom, here (250 - 37) / 1.3 = 163.8
    // across. Afterwards it has to map back to the same screen position, which needs the pan to
    // change together with the zoom.
    gui::Pos2 const under = pen.view.to_drawing(VIEW.min, pointer);
    pen.frame({ gui::input::ZoomEvent { 1.7f } });
    EXPECT_FLOAT_EQ(pen.view.zoom, 1.3f * 1.7f);
    gui::Pos2 const after = pen.view.to_screen(VIEW.min, under);
    EXPECT_NEAR(after.x, pointer.x, 1e-3f);
    EXPECT_NEAR(after.y, pointer.y, 1e-3f);
    // 2.21 * 100 is held at 8, and the next event's 8 * 0.0001 at 0.1: a single large step ends on
    // the limit instead of being ignored.
    pen.frame({ gui::input::ZoomEvent { 100.0f } });
    EXPECT_EQ(pen.view.zoom, 8.0f);
    pen.frame({ gui::input::ZoomEvent { 0.0001f } });
    EXPECT_FLOAT_EQ(pen.view.zoom, 0.1f);
    gui::Vec2 const pan = pen.view.pan;
    pen.frame({ gui::input::MouseWheelEvent { gui::input::MouseWheelUnit::Point, { 0, -30 }, {} } });
    EXPECT_NE(pen.view.pan, pan) << "the wheel scrolls";
    EXPECT_FLOAT_EQ(pen.view.zoom, 0.1f);
}

TEST(DrawingPaint, TheBackgroundIsTheDrawingsOwnOrTheThemes)
{
    Drawing d;
    d.background = "#ffc9c9";
    Pen pen(d);
    gui::Rect const whole = pen.rect;
    // The background is recognised by covering exactly the view's rectangle, so toolbar, panel and
    // handles do not disturb the count.
    auto const fills = [&](gui::Color32 color) {
        return count_rects(
            pen.shapes(), [&](gui::shape::RectShape const& r) { return r.rect == whole && r.fill == color; });
    };
    EXPECT_EQ(fills(gui::Color32::from_rgb(0xff, 0xc9, 0xc9)), 1u);
    pen.view.drawing.background.reset();
    pen.frame();
    EXPECT_EQ(fills(pen.theme.bg), 1u);
    // A see-through window shows through a drawing of no colour of its own.
    auto const see_through = [](gui::Context& ctx) {
        wendle_ui::backdrop::set(ctx, wendle_ui::backdrop::Solid { 0.5f, 1, 1, 1, 1 });
    };
    pen.frame({}, see_through);
    // Any colour counts here: the theme's background is left out altogether, not painted fainter.
    EXPECT_EQ(count_rects(pen.shapes(), [&](gui::shape::RectShape const& r) { return r.rect == whole; }), 0u);
    pen.view.drawing.background = "#ffc9c9";
    pen.frame({}, see_through);
    // A colour of the drawing's own is still painted, faded by the 0.5 that was set as the
    // backdrop's first value.
    EXPECT_EQ(fills(gui::Color32::from_rgb(0xff, 0xc9, 0xc9).gamma_multiply(0.5f)), 1u);
}

} // namespace drawing_paint_tests
