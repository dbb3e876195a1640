/*
 * Checks how shapes become triangle meshes and how those meshes look once painted. Shapes go, each
 * with a clip rectangle, through a Tessellator that merges them into primitives; some tests
 * inspect vertices and indices directly, others hand the primitives to the headless rasterizer and
 * read pixels. Shape coordinates are in points and a scale factor turns them into pixels. Two
 * tests keep one tessellator and one output list over several frames, where only the slots below
 * the returned count belong to the latest frame. The rest cover dashed lines, curve flattening,
 * seeded random input, and text compared with a mesh built glyph by glyph.
 */
#include "gui/tessellator.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "gui/fonts.hpp"
#include "gui/galley.hpp"
#include "gui/headless.hpp"

namespace tessellator_tests {

using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using gui::Shape;
using gui::Stroke;
using gui::StrokeKind;
using gui::Vec2;
using gui::shape::ClippedShape;

// Also the area of the default canvas in paint, at one pixel per point.
const Rect SCREEN { { 0, 0 }, { 64, 64 } };

std::vector<gui::ClippedPrimitive> tessellate(std::vector<ClippedShape> const& shapes, float ppp = 1.0f)
{
    // A new tessellator for each call, so no case can lean on buffers or settings left by the one
    // before.
    gui::Tessellator t(ppp);
    return t.tessellate(shapes);
}

// Paints shapes in software onto a transparent w x h pixel canvas.
gui::ColorImage paint(std::vector<Shape> const& shapes, float ppp = 1.0f, std::size_t w = 64, std::size_t h = 64)
{
    std::vector<ClippedShape> clipped;
    // An unbounded clip leaves the canvas edge as the only limit, so a pixel missing from the
    // image is down to the tessellator or rasterizer and not to clipping.
    for (Shape const& s : shapes)
        clipped.push_back({ Rect::everything(), s });
    auto prims = tessellate(clipped, ppp);
    gui::headless::TextureStore store;
    gui::TexturesDelta delta;
    // The default texture is a single white texel: wherever a vertex's uv points, sampling gives
    // white and the vertex colour comes through unchanged. That is what lets the tests compare
    // pixels with fill colours directly.
    delta.set.push_back({ gui::texture::DEFAULT_TEXTURE,
        { std::make_shared<const gui::ColorImage>(1, 1, Color32::WHITE), {}, std::nullopt } });
    store.set(delta);
    // The canvas size is in pixels and doesn't grow with the scale: at ppp 2 the default 64 x 64
    // image shows only the first 32 x 32 points.
    gui::ColorImage image(w, h);
    gui::headless::rasterize(prims, ppp, store, image);
    return image;
}

struct ShapeCase {
    char const* name;
    Shape shape;
};

// Runs each kind of shape at two scales and checks what has to hold for any of them: one
// well-formed, non-empty mesh, the right texture, and no vertex far outside the bounds the shape
// itself reports.
TEST(Tessellator, EveryShapeKindGivesValidTrianglesInsideItsBounds)
{
    // A texture other than the default, so the later comparison of texture ids would notice a mesh
    // whose own id was lost on the way.
    gui::Mesh picture_mesh(gui::TextureId::managed(7));
    picture_mesh.add_rect_with_uv(Rect { { 5, 5 }, { 20, 20 } }, Rect { { 0, 0 }, { 1, 1 } }, Color32::WHITE);
    gui::shape::QuadraticBezierShape quad;
    quad.points = { Pos2 { 5, 40 }, Pos2 { 30, 0 }, Pos2 { 55, 40 } };
    quad.closed = true;
    quad.fill = Color32::RED;
    quad.stroke = { 2, Color32::BLACK };
    gui::shape::CubicBezierShape cubic;
    cubic.points = { Pos2 { 5, 50 }, Pos2 { 20, 0 }, Pos2 { 40, 60 }, Pos2 { 60, 10 } };
    cubic.stroke = { 3, Color32::BLUE };
    gui::shape::EllipseShape ellipse { { 32, 32 }, { 20, 8 }, Color32::GREEN, { 1, Color32::BLACK } };
    // Fill, outline and four different corner radii at once. With a 3 wide stroke outside the
    // edge, the paint reaches from 7 to 53 in x though the rect spans 10 to 50, so the reported
    // bounds must count the stroke.
    gui::shape::RectShape all;
    all.rect = { { 10, 10 }, { 50, 40 } };
    all.corner_radius = { 0, 4, 8, 12 };
    all.fill = Color32::RED;
    all.stroke = { 3, Color32::BLACK };
    all.stroke_kind = StrokeKind::Outside;
    ShapeCase cases[] = {
        { "rect", Shape::rect_filled({ { 10, 10 }, { 50, 40 } }, CornerRadius::same(6), Color32::RED) },
        { "rect with all", all },
        { "rect stroke middle",
            Shape::rect_stroke({ { 10, 10 }, { 50, 40 } }, {}, { 2, Color32::RED }, StrokeKind::Middle) },
        { "shadow", gui::Shadow { { 0, 4 }, 12, 2, Color32::BLACK }.as_shape({ { 15, 15 }, { 45, 45 } }, {}) },
        { "circle", Shape::circle_filled({ 32, 32 }, 20, Color32::BLUE) },
        { "circle stroke", Shape::circle_stroke({ 32, 32 }, 20, { 1.5f, Color32::BLUE }) },
        { "ellipse", ellipse },
        { "segment", Shape::line_segment({ 3, 3 }, { 60, 50 }, { 2, Color32::BLACK }) },
        { "hairline", Shape::line_segment({ 3, 3 }, { 60, 50 }, { 0.25f, Color32::BLACK }) },
        { "open path", Shape::line({ { 3, 3 }, { 30, 40 }, { 60, 3 } }, { 4, Color32::BLACK }) },
        { "closed path", Shape::closed_line({ { 3, 3 }, { 30, 40 }, { 60, 3 } }, { 1, Color32::BLACK }) },
        { "polygon", Shape::convex_polygon({ { 3, 3 }, { 60, 3 }, { 30, 40 } }, Color32::GREEN, {}) },
        { "quadratic", quad },
        { "cubic", cubic },
        { "image",
            Shape::image(
                gui::TextureId::managed(3), { { 4, 4 }, { 40, 30 } }, { { 0, 0 }, { 1, 1 } }, Color32::WHITE) },
        { "mesh", Shape::mesh(picture_mesh) },
    };
    for (float ppp : { 1.0f, 2.0f }) {
        for (ShapeCase const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(ppp));
            auto prims = tessellate({ { SCREEN, c.shape } }, ppp);
            // One shape with one texture gives one primitive. The check is fatal because the next
            // line indexes the list.
            ASSERT_EQ(prims.size(), 1u);
            auto const& mesh = std::get<gui::Mesh>(prims[0].primitive);
            EXPECT_TRUE(mesh.is_valid());
            EXPECT_FALSE(mesh.is_empty());
            EXPECT_EQ(mesh.texture_id, c.shape.texture_id());
            // Feathering may spill a little past the shape. The allowance is 1.5 pixels written in
            // points: 1.5 at scale 1 and 0.75 at scale 2, so a feather that forgot the scale has
            // less room to hide.
            Rect allowed = c.shape.visual_bounding_rect().expand(1.5f / ppp);
            Rect bounds = mesh.calc_bounds();
            EXPECT_TRUE(allowed.contains(bounds.min) && allowed.contains(bounds.max))
                << bounds.min.x << "," << bounds.min.y << " " << bounds.max.x << "," << bounds.max.y;
        }
    }
}

TEST(Tessellator, EdgesAreFeatheredOverOnePixelAtEveryScale)
{
    // A pixel-aligned rectangle is fully covered inside and untouched outside,
    // with no grey or dark pixel on its edge: feathering centred on the edge
    // lands exactly between pixel centres.
    for (float ppp : { 1.0f, 2.0f, 1.5f }) {
        SCOPED_TRACE(ppp);
        // Dividing by the scale keeps the rectangle on the same pixels, 8 to 40 by 8 to 24,
        // whatever ppp is. At 1.5 its left edge is at 5.33 points, which is pixel 8 again.
        Rect r { { 8 / ppp, 8 / ppp }, { 40 / ppp, 24 / ppp } };
        auto image = paint({ Shape::rect_filled(r, {}, Color32::RED) }, ppp);
        EXPECT_EQ(image.at(8, 8), Color32::RED);
        // Pixel 39 covers 39 to 40 and is the last one inside; pixel 40 begins at the edge and has
        // to stay untouched.
        EXPECT_EQ(image.at(39, 23), Color32::RED);
        EXPECT_EQ(image.at(7, 8), Color32::TRANSPARENT);
        EXPECT_EQ(image.at(40, 23), Color32::TRANSPARENT);
        EXPECT_EQ(image.at(8, 24), Color32::TRANSPARENT);
    }
    // A half-pixel edge gives a half-covered pixel whose colour is the fill's,
    // only less opaque (premultiplied: every channel halves together).
    auto half = paint({ Shape::rect_filled({ { 8, 8 }, { 20.5f, 20 } }, {}, Color32::from_rgb(200, 100, 40)) });
    // Pixel 20 spans 20 to 21 and the edge at 20.5 cuts it through the middle, so alpha 255
    // becomes about 128 and the channels 200, 100, 40 become about 100, 50, 20.
    Color32 edge = half.at(20, 12);
    EXPECT_NEAR(edge.a, 128, 3);
    EXPECT_NEAR(edge.r, 100, 3);
    EXPECT_NEAR(edge.g, 50, 3);
    EXPECT_NEAR(edge.b, 20, 3);
}

TEST(Tessellator, TranslucentShapesKeepTheirColourAtEveryEdgePixel)
{
    // With straight alpha mixed in anywhere, edge pixels of a translucent shape
    // turn darker than its colour: check every pixel's unmultiplied colour.
    Color32 fill = Color32::from_rgba_unmultiplied(240, 200, 80, 140);
    // The two shapes must not overlap, since blending one over the other would give alphas above
    // 140 that belong to neither edge. The line passes about 22.7 from the circle's centre, clear
    // of the radius of 20.3.
    auto image = paint(
        { Shape::circle_filled({ 32, 32 }, 20.3f, fill), Shape::line_segment({ 2, 60 }, { 62, 50 }, { 1.3f, fill }) });
    int edge_pixels = 0;
    for (Color32 const& c : image.pixels) {
        // Untouched and fully covered pixels say nothing about the edge; what remains is partly
        // covered.
        if (c.a == 0 || c.a == fill.a)
            continue;
        ++edge_pixels;
        std::uint8_t straight[4];
        c.to_unmultiplied(straight);
        if (c.a < 16)
            continue; // too faint for the channels to keep their precision
        EXPECT_NEAR(straight[0], 240, 12);
        EXPECT_NEAR(straight[1], 200, 12);
        EXPECT_NEAR(straight[2], 80, 12);
    }
    // Without this the loop would pass just as well on an image with no soft edges at all. Pixels
    // too faint for the colour check are still counted here.
    EXPECT_GT(edge_pixels, 60);
}

TEST(Rasterizer, APixelOnAnEdgeTwoTrianglesShareIsPaintedOnce)
{
    // Corners on pixel centres, so the sides and the diagonal run through
    // them: each of the 8 x 8 pixels is covered by one triangle exactly once.
    Color32 const fill = Color32::from_rgba_unmultiplied(0, 0, 0, 100);
    // The second pass lists the same two triangles with the opposite winding. Which triangle owns
    // a pixel on the shared diagonal must not depend on the order of the corners.
    for (bool flipped : { false, true }) {
        gui::Mesh square;
        for (Pos2 p : { Pos2 { 0.5f, 0.5f }, Pos2 { 8.5f, 0.5f }, Pos2 { 8.5f, 8.5f }, Pos2 { 0.5f, 8.5f } })
            square.colored_vertex(p, fill);
        if (flipped) {
            square.add_triangle(0, 2, 1);
            square.add_triangle(2, 0, 3);
        } else {
            square.add_triangle(0, 1, 2);
            square.add_triangle(0, 2, 3);
        }
        auto image = paint({ Shape::mesh(square) }, 1.0f, 16, 16);
        int painted = 0;
        for (Color32 const& c : image.pixels) {
            if (c.a == 0)
                continue;
            ++painted;
            // A pixel painted by both triangles would show up here: alpha 100 over alpha 100 gives
            // about 161.
            EXPECT_EQ(c.a, fill.a) << "blended twice";
        }
        // Nine pixel centres, 0.5 to 8.5, lie along each side, so painting both opposite sides
        // would give 81. The count of 64 shows that one side of each pair is left out, which is
        // also what keeps two adjoining squares from overlapping.
        EXPECT_EQ(painted, 64) << flipped;
    }
}

TEST(Tessellator, StrokeKindsPutTheOutlineInsideAcrossOrOutsideTheEdge)
{
    // The expected columns follow from the edge at 20 and the width of 4: inside covers 20 to 24,
    // across the edge 18 to 22, outside 16 to 20. The last pixel is one less than the end, as
    // pixel n covers n to n + 1.
    struct Case {
        StrokeKind kind;
        int first_covered; // x of the leftmost fully covered pixel on row 32
        int last_covered;
    };
    // The rectangle's left edge is at x = 20; the stroke is 4 wide.
    Case cases[] = { { StrokeKind::Inside, 20, 23 }, { StrokeKind::Middle, 18, 21 }, { StrokeKind::Outside, 16, 19 } };
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        auto image = paint({ Shape::rect_stroke({ { 20, 20 }, { 44, 44 } }, {}, { 4, Color32::BLACK }, c.kind) });
        // This range holds the left side only, the right one being at 44, and row 32 is well away
        // from the horizontal sides at 20 and 44.
        for (int x = 10; x < 30; ++x) {
            bool covered = image.at(static_cast<std::size_t>(x), 32).a == 255;
            bool expected = x >= c.first_covered && x <= c.last_covered;
            EXPECT_EQ(covered, expected) << "x = " << x;
        }
    }
}

TEST(Tessellator, ConsecutiveShapesShareAMeshPerClipAndTexture)
{
    // Still contains the whole red square, so the shape isn't skipped under this clip; the clip
    // itself is the one difference that can split the mesh.
    Rect other_clip { { 0, 0 }, { 32, 64 } };
    auto red = Shape::rect_filled({ { 1, 1 }, { 9, 9 } }, {}, Color32::RED);
    auto picture
        = Shape::image(gui::TextureId::managed(5), { { 1, 1 }, { 9, 9 } }, { { 0, 0 }, { 1, 1 } }, Color32::WHITE);
    // An empty body will do, since the test looks only at where the callback lands among the
    // meshes.
    gui::shape::PaintCallback callback { { { 0, 0 }, { 10, 10 } },
        std::make_shared<const std::function<void(gui::shape::PaintCallbackInfo const&)>>([](auto const&) {}) };
    struct Case {
        char const* name;
        std::vector<ClippedShape> shapes;
        std::vector<std::string> expected; // "mesh:<texture>" or "callback"
    };
    // Merging is limited to neighbours because the list is in paint order. In "picture between"
    // the last red square has the clip and texture of the first, yet joining them would paint it
    // beneath the picture instead of over it. Of the two skipped clips, one has no width and the
    // other lies wholly apart from the square.
    Case cases[] = {
        { "same clip and texture", { { SCREEN, red }, { SCREEN, red }, { SCREEN, red } }, { "mesh:0" } },
        { "picture between", { { SCREEN, red }, { SCREEN, picture }, { SCREEN, red } },
            { "mesh:0", "mesh:5", "mesh:0" } },
        { "clip differs", { { SCREEN, red }, { other_clip, red } }, { "mesh:0", "mesh:0" } },
        { "callback between", { { SCREEN, red }, { SCREEN, callback }, { SCREEN, red } },
            { "mesh:0", "callback", "mesh:0" } },
        { "empty clip and outside clip are skipped",
            { { Rect { { 5, 5 }, { 5, 20 } }, red }, { Rect { { 30, 30 }, { 40, 40 } }, red } }, {} },
        { "group flattened", { { SCREEN, gui::shape::ShapeGroup { { red, picture } } } }, { "mesh:0", "mesh:5" } },
        { "empty shape", { { SCREEN, gui::shape::EmptyShape {} } }, {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto prims = tessellate(c.shapes);
        std::vector<std::string> got;
        for (auto const& p : prims) {
            if (auto* m = std::get_if<gui::Mesh>(&p.primitive))
                got.push_back("mesh:" + std::to_string(m->texture_id.number));
            else
                got.push_back("callback");
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(Tessellator, ALongTextGivesTheQuadsInsideItsClipAndFewOthers)
{
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 1.0f);
    gui::TextFormat plain;
    plain.font_id = gui::FontId { 14, gui::FontFamily::proportional() };
    plain.color = Color32::BLACK;
    plain.underline = Stroke { 1, Color32::BLUE };
    gui::TextFormat raised = plain;
    raised.baseline_shift = 60.0f; // drawn three rows and more above its own
    gui::LayoutJob job;
    for (int i = 0; i < 300; ++i) {
        job.append("row " + std::to_string(i) + " ", 0, plain);
        // Only the last word of row 150 is raised; the rest of that row stays on its normal
        // baseline, so the row holds glyphs both inside and outside the band tested below.
        job.append(i == 150 ? "up\n" : "\n", 0, i == 150 ? raised : plain);
    }
    auto const galley = fonts.layout(job);
    ASSERT_GT(galley->rows.size(), 299u);
    // A band over rows 146 to 149, which the raised word of row 150 reaches
    // into from below.
    auto const& up = galley->rows[150];
    // Rows are placed relative to the galley, and the text is later drawn at y = 30, hence the 30
    // added here and below.
    float const top = galley->rows[146].rect.min.y + 30.0f;
    // Stops 5 points above the top of row 150, so nothing but the raised word can bring that row
    // into the band.
    float const bottom = up.rect.min.y + 30.0f - 5.0f;
    // Guards the setup: if the raised ink didn't reach above the band's bottom, culling by row
    // rectangles alone would pass and the test would prove nothing.
    ASSERT_LT(up.ink_top + 30.0f, bottom);
    // The quads of a mesh, as the rects they cover.
    auto quads = [](std::vector<gui::ClippedPrimitive> const& prims, Rect band) {
        std::vector<std::tuple<float, float, float, float>> out;
        for (auto const& p : prims) {
            auto const* m = std::get_if<gui::Mesh>(&p.primitive);
            // Four vertices make one quad, and the first and last of them are taken as its
            // opposite corners. A primitive that isn't a mesh gives a null pointer, which ends the
            // loop at once.
            for (std::size_t v = 0; m && v + 3 < m->vertices.size(); v += 4) {
                Rect const r { m->vertices[v].pos, m->vertices[v + 3].pos };
                if (r.intersects(band))
                    out.emplace_back(r.min.x, r.min.y, r.max.x, r.max.y);
            }
        }
        return out;
    };
    auto count = [](std::vector<gui::ClippedPrimitive> const& prims) {
        std::size_t n = 0;
        for (auto const& p : prims)
            if (auto const* m = std::get_if<gui::Mesh>(&p.primitive))
                n += m->vertices.size();
        return n;
    };
    // The second band is half a point high, thinner than any row, so a test that looked only for
    // row edges inside the clip would find none.
    for (Rect const band : { Rect { { 0, top }, { 400, bottom } }, Rect { { 0, top + 10 }, { 400, top + 10.5f } } }) {
        SCOPED_TRACE(band.min.y);
        gui::shape::TextShape text;
        text.pos = { 0, 30 };
        text.galley = galley;
        std::vector<ClippedShape> const shapes { { band, text } };
        gui::tessellator::TessellationOptions all;
        // The reference run keeps the rows outside the clip, so its quads show what culling should
        // have left within the band.
        all.cull_outside_clip = false;
        auto const culled = gui::Tessellator(1.0f).tessellate(shapes);
        auto const whole = gui::Tessellator(1.0f, all).tessellate(shapes);
        auto const inside = quads(culled, band);
        // Two empty lists would compare equal below, so there has to be something in the band
        // first.
        EXPECT_FALSE(inside.empty());
        // Compares positions and order alike, as a quad out of turn would change what is painted
        // on top.
        EXPECT_EQ(inside, quads(whole, band));
        // Of 300 rows the band meets about five, so fewer than one vertex in twenty may remain.
        EXPECT_LT(count(culled) * 20, count(whole)) << "rows far outside the clip are not tessellated";
    }
}

TEST(Tessellator, ReusedOutputGivesTheSameMeshesAsAFreshOne)
{
    std::vector<ClippedShape> big;
    for (int i = 0; i < 20; ++i)
        big.push_back({ SCREEN, Shape::circle_filled({ 10.0f + i, 20 }, 5, Color32::RED) });
    big.push_back({ SCREEN,
        Shape::image(gui::TextureId::managed(2), { { 0, 0 }, { 5, 5 } }, { { 0, 0 }, { 1, 1 } }, Color32::WHITE) });
    std::vector<ClippedShape> small { { SCREEN, Shape::line_segment({ 0, 0 }, { 9, 9 }, { 1, Color32::BLACK }) } };

    gui::Tessellator t(2.0f);
    std::vector<gui::ClippedPrimitive> reused;
    // The 20 circles share a clip and the default texture and become one mesh; the picture brings
    // its own texture and so a second.
    ASSERT_EQ(t.tessellate_shapes(big, reused), 2u);
    // The output list may stay longer than the count returned. Only slots below n are this
    // frame's, and slot 0 still had the circles' mesh in it, so old vertices, indices or a texture
    // id left there would show in the comparison.
    std::size_t n = t.tessellate_shapes(small, reused);
    ASSERT_EQ(n, 1u);
    auto fresh = gui::Tessellator(2.0f).tessellate(small);
    auto const& a = std::get<gui::Mesh>(reused[0].primitive);
    auto const& b = std::get<gui::Mesh>(fresh[0].primitive);
    EXPECT_EQ(a.indices, b.indices);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (std::size_t i = 0; i < a.vertices.size(); ++i)
        EXPECT_EQ(a.vertices[i].pos, b.vertices[i].pos);
    EXPECT_EQ(a.texture_id, b.texture_id);
}

// Bytes the meshes made in the frame take, and the bytes the output keeps.
std::pair<std::size_t, std::size_t> made_and_kept(std::vector<gui::ClippedPrimitive> const& out, std::size_t used)
{
    // made goes by size and covers the slots in use; kept goes by capacity and covers the whole
    // list, so room held by slots past the used count is charged too.
    std::size_t made = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto const* mesh = std::get_if<gui::Mesh>(&out[i].primitive);
        if (!mesh)
            continue;
        if (i < used)
            made += mesh->vertices.size() * sizeof(gui::Vertex) + mesh->indices.size() * sizeof(std::uint32_t);
        kept += mesh->vertices.capacity() * sizeof(gui::Vertex) + mesh->indices.capacity() * sizeof(std::uint32_t);
    }
    return { made, kept };
}

TEST(Tessellator, ReusedOutputKeepsLittleMoreThanItsLastFrameMade)
{
    // A screen of quads, then the same behind a small mesh of another clip
    // (the big one moves to the next slot), then the small one alone: the
    // room of the meshes gone must not stay behind in their old slots.
    Rect const side { { 0, 0 }, { 8, 8 } };
    // The quads fill 60 columns and wrap back to the top after 60 rows, so the 4000 stay inside
    // the clip and none is culled. All share one clip and texture and end up in a single large
    // mesh.
    std::vector<ClippedShape> screen;
    for (int i = 0; i < 4000; ++i)
        screen.push_back({ SCREEN,
            Shape::rect_filled({ { float(i % 60), float(i / 60 % 60) }, { float(i % 60) + 1, float(i / 60 % 60) + 1 } },
                {}, Color32::RED) });
    std::vector<ClippedShape> small { { side, Shape::rect_filled({ { 1, 1 }, { 4, 4 } }, {}, Color32::BLUE) } };
    std::vector<ClippedShape> both = small;
    both.insert(both.end(), screen.begin(), screen.end());

    gui::Tessellator t(1.0f);
    std::vector<gui::ClippedPrimitive> out;
    // A fixed allowance of 32768 bytes per slot, so that a frame with a tiny mesh isn't failed for
    // small buffers it may reasonably hold on to.
    std::size_t const slack = 2 * 16 * 1024;
    // The order matters: the big mesh sits in slot 0, then in slot 1, then is gone, then is back
    // in slot 0. Each step would leave its room behind in a different slot if nothing gave it up.
    for (auto const* frame : { &screen, &both, &small, &screen }) {
        std::size_t const used = t.tessellate_shapes(*frame, out);
        auto const [made, kept] = made_and_kept(out, used);
        // Keeping up to half as much again as was made leaves room for vectors to grow, while the
        // big mesh's buffers would break the limit in the frame that draws only the small one.
        EXPECT_LE(kept, made + made / 2 + out.size() * slack) << "after a frame of " << frame->size() << " shapes";
    }

    // A steady frame reuses what the one before left: no mesh is made anew.
    std::vector<gui::Vertex const*> before;
    for (int round = 0; round < 3; ++round) {
        std::size_t const used = t.tessellate_shapes(both, out);
        std::vector<gui::Vertex const*> now;
        for (std::size_t i = 0; i < used; ++i)
            now.push_back(std::get<gui::Mesh>(out[i].primitive).vertices.data());
        // Round 0 follows a different frame and may still move or allocate buffers, so the
        // addresses are compared from round 1 on. An equal data pointer in each slot means that
        // the slot kept its own buffer.
        if (round > 0) {
            EXPECT_EQ(now, before) << "round " << round;
        }
        before = now;
    }
}

TEST(Tessellator, DegenerateInputPaintsNothingAndNeverBreaksTheMesh)
{
    // Comparisons with NaN are false, so a guard written as "max < min" would let such a rect
    // through.
    float const nan = std::nanf("");
    Shape cases[] = {
        Shape::rect_filled({ { 10, 10 }, { 5, 5 } }, {}, Color32::RED),
        Shape::rect_filled({ { nan, 0 }, { 10, 10 } }, {}, Color32::RED),
        Shape::circle_filled({ 5, 5 }, 0, Color32::RED),
        Shape::circle_filled({ 5, 5 }, -3, Color32::RED),
        Shape::line({ { 1, 1 } }, { 2, Color32::RED }),
        Shape::line({ { 1, 1 }, { 1, 1 }, { 1, 1 } }, { 2, Color32::RED }),
        Shape::convex_polygon({ { 1, 1 }, { 5, 5 } }, Color32::RED, {}),
        Shape::line_segment({ 1, 1 }, { 9, 9 }, { 0, Color32::RED }),
        Shape::rect_filled({ { 1, 1 }, { 9, 9 } }, {}, Color32::TRANSPARENT),
    };
    for (Shape const& s : cases) {
        gui::Mesh mesh;
        // No clip is given on this path, so an empty mesh comes from the handling of the shape
        // itself and not from culling. The cases are inverted or NaN rects, radii of zero and
        // below, too few or coincident points, a stroke without width and a fill without colour.
        gui::Tessellator(1.0f).tessellate_shape(s, mesh);
        EXPECT_TRUE(mesh.is_valid());
        EXPECT_TRUE(mesh.is_empty());
    }
    // A path that doubles back on itself still strokes without spikes that
    // reach far beyond the line width.
    gui::Mesh spike;
    // The line turns back by almost a half turn at x = 50. A plain mitre on a 2 wide stroke would
    // run about 160 points past the corner, as the two legs are only 0.0125 radians apart; the
    // limit of 60 below allows 10.
    gui::Tessellator(1.0f).tessellate_shape(
        Shape::line({ { 10, 10 }, { 50, 10 }, { 10, 10.5f } }, { 2, Color32::RED }), spike);
    Rect b = spike.calc_bounds();
    EXPECT_GT(b.min.x, 0.0f);
    EXPECT_LT(b.max.x, 60.0f);
}

TEST(Shape, DashedLinesCutThePathIntoDashesAcrossCorners)
{
    struct Case {
        char const* name;
        std::vector<Pos2> path;
        float dash, gap;
        std::size_t dashes;
        float dashed_length;
    };
    // With dash 10 and gap 5 the dashes start at 0, 15 and so on up to 90, which makes seven full
    // ones in 100. Around the corner the path is 20 long: one dash covers 0 to 10, bend included,
    // and the next is cut short at 14 to 20, hence 16. A dash of zero length makes no progress
    // along the path, so it must give nothing instead of looping.
    Case cases[] = {
        { "straight", { { 0, 0 }, { 100, 0 } }, 10, 5, 7, 70 },
        { "exact fit", { { 0, 0 }, { 25, 0 } }, 10, 5, 2, 20 },
        { "around a corner", { { 0, 0 }, { 8, 0 }, { 8, 12 } }, 10, 4, 2, 16 },
        { "no gap", { { 0, 0 }, { 30, 0 } }, 10, 0, 3, 30 },
        { "bad dash", { { 0, 0 }, { 30, 0 } }, 0, 5, 0, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Shape> out;
        Shape::dashed_line(c.path, { 1, Color32::BLACK }, c.dash, c.gap, out);
        EXPECT_EQ(out.size(), c.dashes);
        float total = 0;
        for (Shape const& s : out) {
            // A dash may come as a plain segment or as a path with a bend in it, so both are
            // measured, the path leg by leg.
            if (auto* seg = std::get_if<gui::shape::LineSegmentShape>(&s.value))
                total += (seg->points[1] - seg->points[0]).length();
            else if (auto* path = std::get_if<gui::shape::PathShape>(&s.value))
                for (std::size_t i = 1; i < path->points.size(); ++i)
                    total += (path->points[i] - path->points[i - 1]).length();
        }
        // The length shows whether a dash follows the corner: 8 along and 2 down make 10, while a
        // straight cut from end to end would be only about 8.25.
        EXPECT_NEAR(total, c.dashed_length, 1e-3);
    }
}

TEST(Shape, FlattenedCurvesStayWithinTheTolerance)
{
    gui::shape::CubicBezierShape cubic;
    cubic.points = { Pos2 { 0, 0 }, Pos2 { 30, 120 }, Pos2 { 90, -60 }, Pos2 { 120, 60 } };
    gui::shape::QuadraticBezierShape quad;
    quad.points = { Pos2 { 0, 0 }, Pos2 { 200, 300 }, Pos2 { 400, 0 } };
    for (float tolerance : { 0.05f, 0.5f }) {
        std::vector<Pos2> pts;
        cubic.flatten(tolerance, pts);
        EXPECT_EQ(pts.front(), cubic.points[0]);
        EXPECT_EQ(pts.back(), cubic.points[3]);
        // The true curve between two flattened points stays near their chord.
        for (std::size_t i = 1; i < pts.size(); ++i) {
            // Takes the flattened points as evenly spaced in the curve's parameter, so the middle
            // of step i lies at (i - 0.5) / steps. With 10 steps the first middle is at 0.05.
            float t = (static_cast<float>(i) - 0.5f) / static_cast<float>(pts.size() - 1);
            Pos2 mid = cubic.sample(t);
            Pos2 a = pts[i - 1], b = pts[i];
            Vec2 d = (b - a).normalized();
            // The cross product with a unit vector is the distance from the chord's line,
            // whichever side the curve lies on.
            float off = std::abs((mid - a).x * d.y - (mid - a).y * d.x);
            // Half as much again is allowed, as the number of steps is an estimate of the error
            // and not a measurement of it.
            EXPECT_LE(off, tolerance * 1.5f);
        }
        std::vector<Pos2> qp;
        quad.flatten(tolerance, qp);
        EXPECT_EQ(qp.back(), quad.points[2]);
        EXPECT_GT(qp.size(), 4u);
    }
}

} // namespace tessellator_tests

namespace tessellator_tests {

TEST(Tessellator, RandomShapesAlwaysGiveValidMeshes)
{
    // Coordinates from tiny to huge, repeated points, NaN and infinity: every
    // mesh stays well-formed (indices in range, whole triangles).
    std::uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator that wraps at a power of two repeat after a few steps, and
        // the callers take small remainders, so the lowest eight are dropped.
        return seed >> 8;
    };
    float const specials[] = { 0.0f, 0.5f, 1e-7f, 1e7f, -3.0f, std::nanf(""), std::numeric_limits<float>::infinity() };
    // About one value in ten is a special one; the others run from -20.0 to 179.9 in steps of 0.1.
    // Widths, radii and blur come from here too, so they can be negative, NaN or infinite.
    auto value = [&]() -> float {
        if (next() % 10 == 0)
            return specials[next() % std::size(specials)];
        return static_cast<float>(next() % 2000) / 10.0f - 20.0f;
    };
    auto point = [&] { return Pos2 { value(), value() }; };
    for (int round = 0; round < 300; ++round) {
        std::vector<Pos2> pts;
        // Zero to six points, so empty and single-point paths come up as well. The count is drawn
        // once, before the points use the generator.
        for (std::uint32_t k = next() % 7; k > 0; --k)
            pts.push_back(point());
        Stroke stroke { value(), Color32::from_rgba_unmultiplied(200, 10, 10, static_cast<std::uint8_t>(next())) };
        gui::shape::RectShape r;
        r.rect = { point(), point() };
        r.corner_radius = { value(), value(), value(), value() };
        r.fill = Color32::RED;
        r.stroke = stroke;
        r.stroke_kind = static_cast<StrokeKind>(next() % 3);
        r.blur_width = next() % 3 == 0 ? value() : 0.0f;
        gui::shape::CubicBezierShape cubic;
        cubic.points = { point(), point(), point(), point() };
        cubic.closed = next() % 2;
        cubic.fill = Color32::BLUE;
        cubic.stroke = stroke;
        Shape shapes[] = { r, Shape::line(pts, stroke), Shape::convex_polygon(pts, Color32::GREEN, stroke),
            Shape::circle_filled(point(), value(), Color32::RED), cubic };
        for (Shape const& s : shapes) {
            gui::Mesh mesh;
            gui::Tessellator(next() % 2 ? 1.0f : 2.0f).tessellate_shape(s, mesh);
            // Only the form of the mesh is checked, since many of these shapes rightly paint
            // nothing. The check is fatal, so the first bad round ends the test.
            ASSERT_TRUE(mesh.is_valid()) << "round " << round;
        }
    }
}

} // namespace tessellator_tests

namespace tessellator_tests {

// A text's quads are written in place a row at a time, each run of glyphs of
// one colour taking its colour once: they must be the quads each glyph's own
// rect and atlas box give, in its own colour, around its row's decorations.
TEST(Tessellator, TextGivesEachGlyphsQuadInItsOwnColour)
{
    gui::Fonts fonts(gui::FontDefinitions::system_default(), 2.0f);
    gui::TextFormat red;
    red.font_id = gui::FontId { 14, gui::FontFamily::proportional() };
    red.color = Color32::RED;
    gui::TextFormat blue = red;
    blue.color = Color32::BLUE;
    // The background lies behind the glyphs and the strikethrough over them, so this run exercises
    // both sides of the drawing order.
    blue.background = Color32::from_gray(200);
    blue.strikethrough = Stroke { 1, Color32::GREEN };
    gui::TextFormat later = red;
    // Glyphs with this colour take the shape's fallback colour when painted, unless an override is
    // set.
    later.color = gui::galley::PLACEHOLDER_COLOR;
    gui::LayoutJob job;
    job.append("Red words ", 0, red);
    job.append("blue ones \U0001F600 ", 0, blue);
    job.append("red again\nand a second row ", 0, red);
    job.append("in the painter's colour", 0, later);
    auto const galley = fonts.layout(job);
    ASSERT_GE(galley->rows.size(), 2u);
    // Width and height differ so that a mix-up of the two axes shows. Both are powers of two, so
    // scaling by 1/1024 and 1/512 is exact and the uvs can be compared for equality.
    std::array<std::size_t, 2> const atlas { 1024, 512 };
    for (float const opacity : { 1.0f, 0.5f }) {
        for (bool const overridden : { false, true }) {
            SCOPED_TRACE(std::to_string(opacity) + (overridden ? " overridden" : ""));
            gui::shape::TextShape text;
            // Deliberately off the pixel grid. At scale 2, 10.3 is 20.6 pixels and rounds to 21,
            // so the text starts at 10.5, and 20.6 becomes 20.5 in the same way.
            text.pos = { 10.3f, 20.6f };
            text.galley = galley;
            text.fallback_color = Color32::from_gray(90);
            text.opacity_factor = opacity;
            if (overridden)
                text.override_text_color = Color32::from_gray(10);
            gui::Tessellator t(2.0f);
            // Has to come before tessellating, as the glyphs' uvs are divided by this size.
            t.set_font_atlas_size(atlas);
            std::vector<ClippedShape> const shapes { { Rect::everything(), text } };
            auto const prims = t.tessellate(shapes);
            // Decorations and glyphs share one texture, so the whole text stays in one primitive.
            ASSERT_EQ(prims.size(), 1u);
            auto const& mesh = std::get<gui::Mesh>(prims[0].primitive);

            gui::Mesh expected;
            Vec2 const origin { std::round(text.pos.x * 2.0f) / 2.0f, std::round(text.pos.y * 2.0f) / 2.0f };
            // An override wins over both the glyph's colour and the fallback, and applies to
            // decorations as well. Opacity comes last, whichever colour was chosen.
            auto colour = [&](Color32 c) {
                if (overridden)
                    c = *text.override_text_color;
                else if (c == gui::galley::PLACEHOLDER_COLOR)
                    c = text.fallback_color;
                return c.gamma_multiply(opacity);
            };
            // A rect without area, so the four corners of a decoration sample the same white spot
            // and its colour stays flat.
            Rect const white { gui::mesh::WHITE_UV, gui::mesh::WHITE_UV };
            std::size_t colored = 0;
            for (gui::galley::Row const& row : galley->rows) {
                for (auto const& d : row.decorations)
                    if (d.behind_text)
                        expected.add_rect_with_uv(d.rect.translate(origin), white, colour(d.color));
                for (gui::galley::Glyph const& g : row.glyphs) {
                    Rect const uv = g.uv();
                    Vec2 const texel { 1.0f / 1024.0f, 1.0f / 512.0f };
                    colored += g.colored;
                    // A coloured glyph brings its colours from the atlas, so it is tinted white
                    // and takes only the opacity; neither the run's colour nor the override may
                    // reach it.
                    expected.add_rect_with_uv(g.rect(2.0f).translate(origin), { uv.min * texel, uv.max * texel },
                        g.colored ? Color32::WHITE.gamma_multiply(opacity) : colour(g.color));
                }
                for (auto const& d : row.decorations)
                    if (!d.behind_text)
                        expected.add_rect_with_uv(d.rect.translate(origin), white, colour(d.color));
            }
            EXPECT_EQ(mesh.indices, expected.indices);
            ASSERT_EQ(mesh.vertices.size(), expected.vertices.size());
            for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
                EXPECT_EQ(mesh.vertices[v].pos, expected.vertices[v].pos) << v;
                EXPECT_EQ(mesh.vertices[v].uv, expected.vertices[v].uv) << v;
                EXPECT_EQ(mesh.vertices[v].color, expected.vertices[v].color) << v;
            }
            // The emoji came in colour, or the colour bitmap's path went untried.
            EXPECT_GT(colored, 0u);
        }
    }
}

} // namespace tessellator_tests
