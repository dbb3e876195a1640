/*
 * Checks that a painting kept from one frame and painted again in later frames tessellates to the
 * same output as painting it afresh, and that a change of key, clip or scale, or an explicit
 * forget, leads to a new painting. The user of a kept picture asks paint_again first; only when
 * that returns false does it call start, paint, and call keep with the same painter and key. Equal
 * pixels cannot tell a replay from a repaint, so the callers also count how often they painted.
 * The last test works on the kept shape list itself and changes copies of it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "gui/context.hpp"
#include "gui/kept.hpp"
#include "gui/painter.hpp"
#include "gui/tessellator.hpp"
#include "interact_support.hpp"

namespace kept_tests {

using gui::Color32;
using gui::Context;
using gui::CornerRadius;
using gui::KeptPaint;
using gui::LayerId;
using gui::Pos2;
using gui::Rect;
using gui::Stroke;

// Something of every kind a view keeps: fills, outlines, a path, text, a
// second clip inside the first, and a fade.
void scene(gui::Painter painter)
{
    painter.rect(Rect::from_min_size({ 10, 10 }, { 120, 60 }), CornerRadius::same(6), Color32::from_rgb(200, 40, 40),
        Stroke { 1.5f, Color32::from_rgb(20, 20, 20) });
    painter.line({ { 20, 100 }, { 80, 140 }, { 150, 90 } }, Stroke { 2.0f, Color32::from_rgb(40, 40, 200) });
    painter.text({ 20, 160 }, "kept text", gui::galley::FontId { 14.0f, {} }, Color32::from_gray(30));
    // The circle spans x 200 to 260 and y 10 to 70, but this clip only x 200 to 240 and y 20 to
    // 60, so the inner clip really cuts something.
    gui::Painter inner = painter.with_clip_rect(Rect::from_min_size({ 200, 20 }, { 40, 40 }));
    inner.circle_filled({ 230, 40 }, 30, Color32::from_rgb(20, 160, 60));
    gui::Painter faded = painter;
    faded.set_opacity(0.5f);
    faded.rect_filled(Rect::from_min_size({ 260, 100 }, { 50, 50 }), CornerRadius {}, Color32::WHITE);
}

// The frame as the renderer gets it: clip rectangles and vertices.
std::vector<gui::tessellator::ClippedPrimitive> tessellated(gui::FullOutput const& out)
{
    gui::tessellator::Tessellator t(out.pixels_per_point);
    return t.tessellate(out.shapes);
}

void expect_same_pixels(gui::FullOutput const& got, gui::FullOutput const& want)
{
    auto const a = tessellated(got);
    auto const b = tessellated(want);
    // The loop indexes both lists with one counter, so unequal lengths must stop the check here.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].clip_rect, b[i].clip_rect) << i;
        // get_if gives null when the primitive holds something other than a mesh; the assertion
        // keeps the lines below from dereferencing it.
        auto const* ma = std::get_if<gui::mesh::Mesh>(&a[i].primitive);
        auto const* mb = std::get_if<gui::mesh::Mesh>(&b[i].primitive);
        ASSERT_TRUE(ma && mb) << i;
        EXPECT_EQ(ma->texture_id, mb->texture_id) << i;
        EXPECT_EQ(ma->indices, mb->indices) << i;
        ASSERT_EQ(ma->vertices.size(), mb->vertices.size()) << i;
        // Compares the vertices bit for bit, with no tolerance. The sizes were asserted equal just
        // above, so both reads stay within their arrays.
        EXPECT_EQ(
            std::memcmp(ma->vertices.data(), mb->vertices.data(), ma->vertices.size() * sizeof(gui::mesh::Vertex)), 0)
            << i;
    }
}

// A view painting the scene through a kept picture, counting how often it
// really painted.
struct View {
    KeptPaint kept;
    int painted = 0;
    std::uint64_t key = 1;
    Rect clip = Rect::from_min_size({ 0, 0 }, { 400, 300 });

    void operator()(Context& ctx)
    {
        // Something before and after the kept part: their places must hold.
        gui::Painter base = ctx.layer_painter(LayerId::background());
        // The index is used again after the kept part to replace this shape in place. If a replay
        // disturbed the positions of earlier shapes, set would hit the wrong one and the grey 240
        // background would not match the fresh frame.
        std::size_t const under = base.add(gui::Shape::rect_filled(clip, CornerRadius {}, Color32::from_gray(250)));
        gui::Painter painter = base.with_clip_rect(clip);
        // On true the kept shapes have already been added to the painter, so nothing more may be
        // painted for this part. On false the scene has to lie between start and keep, which takes
        // what was painted in between.
        if (!kept.paint_again(painter, key)) {
            kept.start(painter);
            scene(painter);
            kept.keep(painter, key);
            ++painted;
        }
        base.set(under, gui::Shape::rect_filled(clip, CornerRadius {}, Color32::from_gray(240)));
        base.circle_filled({ 380, 280 }, 10, Color32::BLACK);
    }
};

TEST(KeptPaint, PaintsAgainWhatItKeptPixelForPixel)
{
    gui_test::Frames plain;
    // The reference frame uses no kept picture and paints the background once in its final grey.
    gui::FullOutput const fresh = plain.run({}, [](Context& ctx) {
        gui::Painter base = ctx.layer_painter(LayerId::background());
        base.rect_filled(Rect::from_min_size({ 0, 0 }, { 400, 300 }), CornerRadius {}, Color32::from_gray(240));
        scene(base);
        base.circle_filled({ 380, 280 }, 10, Color32::BLACK);
    });

    gui_test::Frames frames;
    View view;
    gui::FullOutput const first = frames.run({}, std::ref(view));
    expect_same_pixels(first, fresh);
    // Several replays in a row show a kept list that is altered by its own replay, which a single
    // one could miss.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        gui::FullOutput const again = frames.run({}, std::ref(view));
        expect_same_pixels(again, fresh);
    }
    EXPECT_EQ(view.painted, 1);
}

TEST(KeptPaint, PaintsAnewWhenWhatItShowsMayHaveChanged)
{
    // Each case alters one thing after a frame that was replayed, so a second painting can only
    // come from that change.
    struct Case {
        char const* name;
        std::function<void(View&, Context&)> change;
    } const cases[] = {
        { "another key", [](View& v, Context&) { v.key = 2; } },
        { "another clip",
            [](View& v, Context&) {
                v.clip = Rect::from_min_size({ 0, 0 }, { 300, 300 });
            } },
        { "another scale", [](View&, Context& ctx) { ctx.set_zoom_factor(2.0f); } },
        { "forgotten", [](View& v, Context&) { v.kept.forget(); } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        gui_test::Frames frames;
        View view;
        frames.run({}, std::ref(view));
        frames.run({}, std::ref(view));
        // Two frames with one painting prove that the picture was in use before the change;
        // without that, a count of 2 later would mean nothing.
        ASSERT_EQ(view.painted, 1);
        c.change(view, frames.ctx());
        frames.run({}, std::ref(view));
        EXPECT_EQ(view.painted, 2);
        frames.run({}, std::ref(view));
        EXPECT_EQ(view.painted, 2) << "kept again after painting anew";
    }
}

// An empty recording differs from having no recording: the second paint_again returns true
// although it adds no shapes, so the count stays at 1 and holds() is true.
TEST(KeptPaint, NothingPaintedIsKeptAsNothing)
{
    gui_test::Frames frames;
    KeptPaint kept;
    int painted = 0;
    auto ui = [&](Context& ctx) {
        gui::Painter painter = ctx.layer_painter(LayerId::background());
        if (!kept.paint_again(painter, 7)) {
            kept.start(painter);
            kept.keep(painter, 7);
            ++painted;
        }
    };
    EXPECT_TRUE(frames.run({}, ui).shapes.empty());
    EXPECT_TRUE(frames.run({}, ui).shapes.empty());
    EXPECT_EQ(painted, 1);
    EXPECT_TRUE(kept.holds());
}

TEST(KeptShapes, MovingOrFadingACopyLeavesTheKeptListAlone)
{
    gui::KeptShapes const kept = gui::KeptShapes::of({ { Rect::from_min_size({ 0, 0 }, { 50, 50 }),
        gui::Shape::rect_filled(Rect::from_min_size({ 10, 10 }, { 20, 20 }), CornerRadius {}, Color32::WHITE) } });
    // The bounds follow the shape, 10 to 30 on both axes, and not the larger clip rectangle of 0
    // to 50.
    EXPECT_EQ(kept.bounds, Rect::from_min_size({ 10, 10 }, { 20, 20 }));

    gui::Shape moved = kept;
    moved.translate({ 5, 5 });
    gui::Shape faded = kept;
    gui::painter::multiply_opacity(faded, 0.5f);

    // The list is reached through a pointer, so a change made through a copy could show up here;
    // both values must still be those given at the start.
    auto const& original = std::get<gui::shape::RectShape>(kept.shapes->front().shape.value);
    EXPECT_EQ(original.rect.min, (Pos2 { 10, 10 }));
    EXPECT_EQ(original.fill, Color32::WHITE);
    auto const& shifted = std::get<gui::KeptShapes>(moved.value);
    EXPECT_EQ(std::get<gui::shape::RectShape>(shifted.shapes->front().shape.value).rect.min, (Pos2 { 15, 15 }));
    // The bounds have to move along with the shapes: 10 + 5 = 15, with the size unchanged.
    EXPECT_EQ(shifted.bounds, Rect::from_min_size({ 15, 15 }, { 20, 20 }));
    auto const& dimmed = std::get<gui::KeptShapes>(faded.value);
    EXPECT_EQ(
        std::get<gui::shape::RectShape>(dimmed.shapes->front().shape.value).fill, Color32::WHITE.gamma_multiply(0.5f));
}

} // namespace kept_tests
