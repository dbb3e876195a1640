/*
 * Runs whole frames without a window to check how layers stack, take clicks, fade and scale, and
 * where areas are placed. Clicks are fed in as frame input and read back from the stored
 * responses, while painting is judged by the layer list of the output or by the pixels of a
 * headless render. Sublayer, opacity and transform settings are made inside the frame, after the
 * layer has been painted. The click tests run a frame without input first, so the widgets have
 * been laid out before the click arrives.
 */
#include <gtest/gtest.h>

#include "gui/area.hpp"
#include "gui/painter.hpp"
#include "interact_support.hpp"

namespace layers_tests {

using gui::Align2;
using gui::Area;
using gui::Color32;
using gui::Context;
using gui::CornerRadius;
using gui::LayerId;
using gui::Order;
using gui::Pos2;
using gui::Rect;
using gui::Response;
using gui::Sense;
using gui::TSTransform;
using namespace gui_test;

// A panel that takes clicks over the whole screen and a popover over part of it.
struct PanelAndPopover {
    Response panel, item;
    bool popover_open = true;
    gui::AreaResponse area;
    void operator()(Context& ctx)
    {
        gui::Painter bg = ctx.layer_painter(LayerId::background());
        bg.rect_filled(ctx.screen_rect(), CornerRadius {}, Color32::from_gray(240));
        panel = gui::interact(ctx, ctx.screen_rect(), gui::make_id(ctx, "panel"), Sense::click_only());
        // Cleared in each frame, since the early return below would otherwise leave the response
        // of the last frame with an open popover.
        item = {};
        if (!popover_open)
            return;
        area = Area(gui::id::make("popover"))
                   .order(Order::Foreground)
                   .fixed_pos({ 100, 50 })
                   .size({ 120, 100 })
                   .show(ctx, [&](gui::Painter& p, Rect rect) {
                       p.rect_filled(rect, CornerRadius::same(6), Color32::WHITE);
                       // With the popover at 100,50 the item covers x 110 to 210 and y 60 to 84.
                       // The rest of the popover has no widget of its own.
                       item = gui::interact(ctx, Rect::from_min_size(rect.min + gui::Vec2(10, 10), { 100, 24 }),
                           gui::make_id(ctx, "item"), Sense::click_only());
                   });
    }
};

TEST(Layers, APopoverAboveAPanelTakesTheClick)
{
    struct Case {
        char const* name;
        Pos2 at;
        bool item, panel;
    } cases[] = {
        { "on the popover's item", { 120, 70 }, true, false },
        { "on the popover's empty part", { 200, 130 }, false, false },
        { "outside the popover", { 300, 250 }, false, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Frames f;
        PanelAndPopover ui;
        f.run({}, std::ref(ui));
        EXPECT_EQ(ui.area.rect, Rect::from_min_size({ 100, 50 }, { 120, 100 }));
        f.run(click_at(c.at), std::ref(ui));
        EXPECT_EQ(ui.item.clicked(), c.item);
        EXPECT_EQ(ui.panel.clicked(), c.panel);
        // The expected value is true for both points on the popover, with or without an item, and
        // false only where the panel gets the click.
        EXPECT_EQ(gui::layer_at(f.ctx(), c.at) == ui.area.layer, c.item || !c.panel);
    }
}

TEST(Layers, AClosedPopoverLetsThePanelHaveTheNextClick)
{
    Frames f;
    PanelAndPopover ui;
    f.run({}, std::ref(ui));
    ui.popover_open = false;
    // One frame runs without the popover before the click. The click then goes to the spot where
    // the item was, so a popover remembered for too long would keep it from the panel.
    f.run({}, std::ref(ui));
    f.run(click_at({ 120, 70 }), std::ref(ui));
    EXPECT_TRUE(ui.panel.clicked());
}

TEST(Layers, AreasArePlacedByPivotAndKeptInsideTheScreen)
{
    // The pivot names the point of the area that sits at pos: centred, 100 - 25 = 75 and 100 - 10
    // = 90. The last two cases would stick out of the 400 by 300 screen and are pushed back: 390
    // becomes 400 - 50 = 350, and 10 - 50 = -40 becomes 0.
    struct Case {
        Pos2 pos;
        Align2 pivot;
        Rect expected;
    } cases[] = {
        { { 100, 100 }, Align2::left_top(), Rect::from_min_size({ 100, 100 }, { 50, 20 }) },
        { { 100, 100 }, Align2::center_center(), Rect::from_min_size({ 75, 90 }, { 50, 20 }) },
        { { 100, 100 }, Align2::right_bottom(), Rect::from_min_size({ 50, 80 }, { 50, 20 }) },
        { { 390, 295 }, Align2::left_top(), Rect::from_min_size({ 350, 280 }, { 50, 20 }) },
        { { 10, 5 }, Align2::right_bottom(), Rect::from_min_size({ 0, 0 }, { 50, 20 }) },
    };
    for (Case const& c : cases) {
        Frames f;
        gui::AreaResponse got;
        // The size comes from the content: known from the second pass on.
        auto const& out = f.run({}, [&](Context& ctx) {
            got = Area(gui::id::make("tip")).fixed_pos(c.pos).pivot(c.pivot).show(ctx, [](gui::Painter& p, Rect r) {
                p.rect_filled(Rect::from_min_size(r.min, { 50, 20 }), CornerRadius {}, Color32::WHITE);
                return gui::Vec2 { 50, 20 };
            });
        });
        EXPECT_EQ(got.rect, c.expected);
        EXPECT_EQ(out.passes, 2u) << "the first frame learns the size, then places the area";
    }
}

TEST(Layers, OrderTiersAndSublayersDecidePaintingOrder)
{
    Frames f;
    LayerId card { Order::Foreground, gui::id::make("card") };
    LayerId menu { Order::Foreground, gui::id::make("menu") };
    LayerId other { Order::Foreground, gui::id::make("other") };
    LayerId tip { Order::Tooltip, gui::id::make("tip") };
    LayerId scrim { Order::Middle, gui::id::make("scrim") };
    auto const& out = f.run({}, [&](Context& ctx) {
        auto paint = [&](LayerId l) {
            ctx.layer_painter(l).rect_filled(Rect::from_min_size({ 0, 0 }, { 10, 10 }), {}, Color32::WHITE);
        };
        // Painted in a scrambled order on purpose: the menu is asked for first.
        paint(tip);
        paint(menu);
        paint(card);
        paint(other);
        paint(scrim);
        paint(LayerId::background());
        // Ties the menu to the card, so that it is painted directly above it although it was asked
        // for first.
        gui::set_sublayer(ctx, card, menu);
    });
    std::vector<LayerId> order;
    for (auto const& span : out.layers)
        order.push_back(span.layer);
    // The tiers come first: background, middle, foreground, tooltip. Within the foreground the
    // layers follow the order of first use, menu, card, other, except that the sublayer moves
    // behind its parent in the list, giving card, menu, other.
    std::vector<LayerId> expected { LayerId::background(), scrim, card, menu, other, tip };
    EXPECT_EQ(order, expected);
}

TEST(Layers, OpacityFadesEveryShapeOfTheLayer)
{
    Frames f({ 100, 100 });
    LayerId a { Order::Foreground, gui::id::make("a") };
    f.run({}, [&](Context& ctx) {
        ctx.layer_painter(a).rect_filled(
            Rect::from_min_size({ 0, 0 }, { 100, 100 }), {}, Color32::from_rgb(200, 100, 0));
        // Set after the rectangle was painted, so it has to reach shapes that are already in the
        // layer.
        gui::set_layer_opacity(ctx, a, 0.5f);
    });
    auto image = f.headless().render();
    Color32 c = image.at(30, 60);
    // Pixels are premultiplied, so the colour halves along with the alpha: 255 becomes about 128,
    // 200 becomes 100 and 100 becomes 50.
    EXPECT_NEAR(c.a, 128, 1);
    EXPECT_NEAR(c.r, 100, 1);
    EXPECT_NEAR(c.g, 50, 1);
}

TEST(Layers, AScaledLayerIsPaintedAndHitWhereItShows)
{
    Frames f({ 200, 200 });
    LayerId zoomed { Order::Foreground, gui::id::make("zoomed") };
    Response r;
    auto ui = [&](Context& ctx) {
        // The area takes the id and order of `zoomed`, so that its shapes and its button belong to
        // the layer transformed below.
        Area area(zoomed.id);
        area.order(Order::Foreground).fixed_pos({ 10, 10 }).size({ 40, 40 }).show(ctx, [&](gui::Painter& p, Rect rect) {
            p.rect_filled(rect, {}, Color32::from_rgb(0, 0, 255));
            r = gui::interact(ctx, rect, gui::make_id(ctx, "button"), Sense::click_only());
        });
        // Twice as large, about the screen's origin: shows at 20..100.
        gui::set_layer_transform(ctx, zoomed, TSTransform { 2.0f, { 0, 0 } });
    };
    f.run({}, ui);
    auto image = f.headless().render();
    // Halving a screen point gives the point in the layer, where the square covers 10 to 50: 90
    // maps to 45, inside; 110 to 55, outside; 15 to 7.5, outside, although the unscaled square
    // would cover it.
    EXPECT_EQ(image.at(90, 90).b, 255);
    EXPECT_EQ(image.at(90, 90).a, 255);
    EXPECT_EQ(image.at(110, 110).a, 0);
    EXPECT_EQ(image.at(15, 15).a, 0);

    // The same mapping has to hold for clicks: 40 becomes 20 and hits, while x 105 becomes 52.5
    // and misses.
    struct Case {
        Pos2 at;
        bool clicked;
    } cases[] = { { { 90, 90 }, true }, { { 40, 40 }, true }, { { 15, 15 }, false }, { { 105, 60 }, false } };
    double t = 1;
    for (Case const& c : cases) {
        f.run(click_at(c.at), ui, t += 1);
        EXPECT_EQ(r.clicked(), c.clicked) << c.at.x << "," << c.at.y;
    }
}

TEST(Layers, AScaledLayersTextShows)
{
    for (float scale : { 1.0f, 2.0f }) {
        Frames f({ 200, 100 });
        LayerId zoomed { Order::Foreground, gui::id::make("zoomed") };
        f.run({}, [&](Context& ctx) {
            ctx.layer_painter(zoomed).text(
                { 4, 4 }, "Hi", gui::galley::FontId { 20, gui::galley::FontFamily::proportional() }, Color32::RED);
            gui::set_layer_transform(ctx, zoomed, TSTransform { scale, { 10, 10 } });
        });
        auto image = f.headless().render();
        std::size_t red = 0;
        for (Color32 const& c : image.pixels)
            red += c.a > 200 && c.r > 200 && c.g < 60 && c.b < 60;
        // Covered area grows with the square of the scale, so the least count is 20 pixels at
        // scale 1 and 80 at scale 2.
        EXPECT_GT(red, static_cast<std::size_t>(20.0f * scale * scale)) << scale;
    }
}

} // namespace layers_tests
