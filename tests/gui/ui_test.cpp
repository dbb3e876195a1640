/*
 * Runs layout regions and scroll areas through whole frames and compares rectangles, responses and
 * painted shapes with values worked out by hand. Each test builds its region with root inside a
 * callback and hands that to Frames::run together with the input events. Results needed after a
 * frame are written to variables captured by reference, so they hold what the latest run left
 * there. Where a test runs several frames their order matters, because the scroll offset and the
 * pointer's position carry over through the one Frames object.
 */
#include "gui/ui.hpp"

#include <gtest/gtest.h>

#include "gui/scroll.hpp"
#include "interact_support.hpp"

namespace ui_tests {

using gui::Context;
using gui::Id;
using gui::Pos2;
using gui::Rect;
using gui::Response;
using gui::Sense;
using gui::Ui;
using gui::Vec2;
using namespace gui_test;

// Takes a corner and a size. An expected value such as box(10, 34, 70, 12) therefore ends at y 46,
// not at 12.
Rect box(float x, float y, float w, float h)
{
    return Rect::from_min_size({ x, y }, { w, h });
}

// The region starts at (10, 20) and not at zero, so a result that left out the region's origin
// would not match.
Ui root(Context& ctx, Rect rect = box(10, 20, 200, 300))
{
    Ui ui(ctx, gui::LayerId::background(), gui::id::make("root"), rect);
    ui.set_item_spacing({ 8, 4 });
    return ui;
}

TEST(Ui, PlacesItemsOneAfterTheOtherWithSpacing)
{
    Frames f;
    f.run({}, [](Context& ctx) {
        Ui ui = root(ctx);
        EXPECT_EQ(ui.available_size(), Vec2(200, 300));
        EXPECT_EQ(ui.allocate_space({ 50, 10 }), box(10, 20, 50, 10));
        EXPECT_EQ(ui.allocate_space({ 70, 12 }), box(10, 34, 70, 12)) << "4 points of spacing";
        // The cursor stands at 34 + 12 + 4 = 50 after the second item, and 6 more points put the
        // next one at 56.
        ui.add_space(6);
        EXPECT_EQ(ui.allocate_space({ 20, 5 }), box(10, 56, 20, 5)) << "space adds to the spacing";
        EXPECT_EQ(ui.min_rect(), box(10, 20, 70, 41)) << "no trailing spacing";
        EXPECT_EQ(ui.available_width(), 200);
        // The third item ends at 61 and the cursor waits one spacing further on, at 65. That uses
        // 45 of the 300 points although min_rect is only 41 high.
        EXPECT_EQ(ui.available_height(), 300 - 45);

        // Centring a width of 100 in 200 leaves 50 on the left, hence 10 + 50 = 60. Max puts all
        // 100 spare points there, hence 110.
        ui.set_cross_align(gui::ui::CrossAlign::Center);
        EXPECT_EQ(ui.allocate_space({ 100, 5 }).min.x, 60);
        ui.set_cross_align(gui::ui::CrossAlign::Max);
        EXPECT_EQ(ui.allocate_space({ 100, 5 }).min.x, 110);

        Ui row = ui.child(box(10, 200, 100, 40), gui::ui::Direction::LeftToRight);
        EXPECT_EQ(row.allocate_space({ 30, 10 }), box(10, 200, 30, 10));
        EXPECT_EQ(row.allocate_space({ 30, 20 }), box(48, 200, 30, 20));
        // A row uses the horizontal spacing of 8: two items of 30 and two gaps take 76. min_rect
        // leaves out the last gap and is 68 wide.
        EXPECT_EQ(row.available_width(), 100 - 76);
        EXPECT_EQ(row.min_rect(), box(10, 200, 68, 20));
        // The region's own aligned items end at 79 (65 to 70, then 74 to 79). The row's items
        // reach down to 220, so counting them would show here.
        EXPECT_EQ(ui.min_rect().max.y, 79) << "a child takes nothing from its parent";

        EXPECT_EQ(ui.allocate_space({ -5, 3 }).width(), 0) << "negative sizes are empty";
        ui.set_width(50);
        EXPECT_EQ(ui.available_width(), 50);
    });
}

TEST(Ui, WidgetsTakeTheRegionsLayerClipEnabledFlagAndAccessParent)
{
    Frames f;
    f.ctx().ui_state().set_accessibility(true);
    Response plain, clipped, disabled, layered;
    Id parent = gui::id::make("group");
    auto frame = [&](Context& ctx) {
        Ui ui = root(ctx);
        plain = ui.allocate_exact_size({ 50, 20 }, Sense::click_only()).second;
        Ui narrow = ui.child(box(10, 60, 200, 40));
        // The clip is 30 wide and the widget 50, so the part that takes input is cut to 30 by 20.
        narrow.set_clip_rect(box(10, 60, 30, 40));
        gui::describe_as(ctx, parent, gui::accessibility::Role::Group, "Group", std::nullopt);
        // Only the widget in narrow gets this parent, so the group must end up with exactly one
        // child.
        narrow.set_access_parent(parent);
        clipped = narrow.allocate_exact_size({ 50, 20 }, Sense::click_only()).second;
        Ui off = ui.child(box(10, 120, 200, 40));
        off.set_enabled(false);
        off.set_enabled(true);
        disabled = off.allocate_exact_size({ 50, 20 }, Sense::click_only()).second;
        gui::LayerId top { gui::Order::Foreground, gui::id::make("popup") };
        Ui pop = ui.child_in_layer(top, box(300, 0, 50, 50), box(300, 0, 50, 50));
        layered = pop.allocate_exact_size({ 20, 20 }, Sense::click_only()).second;
        EXPECT_EQ(pop.painter().layer_id(), top);
        EXPECT_EQ(gui::current_layer(ctx), gui::LayerId::background()) << "the layer is put back";
    };
    f.run({}, frame);
    EXPECT_EQ(clipped.interact_rect, box(10, 60, 30, 20));
    EXPECT_EQ(layered.layer.order, gui::Order::Foreground);
    EXPECT_FALSE(disabled.enabled) << "a disabled region can't be enabled again";

    // The point lies inside the disabled widget, which spans y 120 to 140, so the click is refused
    // because of the flag and not because it missed.
    auto const& out = f.run(click_at({ 20, 130 }), frame);
    EXPECT_FALSE(disabled.clicked());
    f.run(click_at({ 20, 25 }), frame);
    EXPECT_TRUE(plain.clicked());

    ASSERT_TRUE(out.accessibility);
    auto const* group = out.accessibility->find({ parent.value });
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->children.size(), 1u);
    EXPECT_EQ(group->children[0].value, clipped.id.value);
    EXPECT_NE(plain.id, clipped.id) << "automatic ids differ between regions";
}

TEST(Ui, SizingPassPaintsNothingVisible)
{
    Frames f;
    auto const& out = f.run({}, [](Context& ctx) {
        Ui ui = root(ctx);
        // Set before the child is made, because the test expects the child to take the flag over
        // from its parent.
        ui.set_sizing_pass();
        Ui child = ui.child(box(0, 0, 10, 10));
        EXPECT_TRUE(child.is_sizing_pass());
        gui::Painter p = child.painter();
        p.rect_filled(box(0, 0, 10, 10), {}, gui::Color32::WHITE);
    });
    // The shape still reaches the output during a sizing pass; what changes is its fill, from the
    // white asked for to transparent.
    ASSERT_EQ(out.shapes.size(), 1u);
    auto const* r = std::get_if<gui::shape::RectShape>(&out.shapes[0].shape.value);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->fill, gui::Color32::TRANSPARENT);
}

struct ScrollCase {
    char const* name;
    float max_height;
    bool shrink_width, shrink_height;
    Vec2 content;
    Rect viewport;
};

TEST(Ui, ScrollAreaInARegionSizesItsViewport)
{
    ScrollCase const cases[] = {
        { "short content shrinks", 100, false, true, { 50, 40 }, box(10, 20, 200, 40) },
        { "tall content stops at the limit", 100, false, true, { 50, 400 }, box(10, 20, 200, 100) },
        { "no shrinking fills the room", 100, false, false, { 50, 40 }, box(10, 20, 200, 100) },
        { "width shrinks too", 100, true, true, { 50, 40 }, box(10, 20, 50, 40) },
        { "without a limit the region's room is it", 1e9f, false, true, { 50, 900 }, box(10, 20, 200, 300) },
    };
    // All cases use the same area id, so a fresh Frames keeps the scroll state of one case out of
    // the next.
    for (ScrollCase const& c : cases) {
        Frames f;
        gui::ScrollOutput out;
        float after = 0;
        auto frame = [&](Context& ctx) {
            Ui ui = root(ctx);
            out = gui::ScrollArea(gui::id::make("s"))
                      .max_height(c.max_height)
                      .auto_shrink(c.shrink_width, c.shrink_height)
                      .show(ui, [&](Ui& inner) { inner.allocate_space(c.content); });
            after = ui.cursor().y;
        };
        // Both runs overwrite out and after, so the checks see the second frame, when the area has
        // already been shown once.
        f.run({}, frame);
        f.run({}, frame);
        EXPECT_EQ(out.viewport, c.viewport) << c.name;
        EXPECT_EQ(out.content_size, c.content) << c.name;
        EXPECT_EQ(after, c.viewport.max.y + 4) << c.name << ": the parent moves past the viewport";
    }
}

TEST(Ui, ScrollAreaInARegionScrollsAndItsWidgetsAreHitWhereTheyShow)
{
    Frames f;
    gui::ScrollOutput out;
    Response deep;
    auto frame = [&](Context& ctx) {
        Ui ui = root(ctx);
        out = gui::ScrollArea(gui::id::make("list")).max_height(100).show(ui, [&](Ui& inner) {
            inner.allocate_space({ 100, 300 });
            deep = inner.allocate_exact_size({ 100, 20 }, Sense::click_only()).second;
        });
    };
    // The pointer is over the area before the wheel turns. The content is 300 + 4 + 20 = 324 high,
    // so the furthest offset is 224 and the 250 points asked for stop there.
    f.run({ moved({ 50, 50 }) }, frame);
    f.run({ gui::input::MouseWheelEvent { gui::input::MouseWheelUnit::Point, Vec2 { 0, -250 }, {} } }, frame);
    EXPECT_EQ(out.offset, Vec2(0, 224)) << "clamped: 324 of content in 100";
    EXPECT_EQ(deep.interact_rect, box(10, 20 + 304 - 224, 100, 20)) << "scrolled to the bottom";
    // The widget spans 304 to 324 in the content and 100 to 120 on screen, so y 110 hits it only
    // at its scrolled place.
    f.run(click_at({ 50, 110 }), frame);
    EXPECT_TRUE(deep.clicked());
}

TEST(Ui, ScrollAreaTellsItsContentWhatShowsAndMayClipAcrossToTheRegion)
{
    Frames f;
    Rect view;
    Rect clip;
    // Captured by reference, so a change between runs applies to the next frame.
    bool across = false;
    auto frame = [&](Context& ctx) {
        Ui ui = root(ctx);
        ui.set_clip_rect(box(0, 0, 400, 400));
        gui::ScrollArea(gui::id::make("s"))
            .max_height(100)
            .clip_across_to_region(across)
            .show_viewport(ui, [&](Ui& inner, Rect shown) {
                view = shown;
                clip = inner.clip_rect();
                inner.allocate_space({ 50, 500 });
            });
    };
    f.run({}, frame);
    gui::ScrollArea::scroll_to(f.ctx(), gui::id::make("s"), { 0, 120 });
    f.run({}, frame);
    EXPECT_EQ(view, box(0, 120, 200, 100)) << "the content's own coordinates";
    EXPECT_EQ(clip, box(10, 20, 200, 100)) << "clipped to the viewport by default";
    across = true;
    f.run({}, frame);
    // Rect is given two corners here, unlike box: x spans the region's clip, y the viewport from
    // 20 to 120.
    EXPECT_EQ(clip, Rect({ 0, 20 }, { 400, 120 })) << "across the unscrolled axis, the region's clip";
}

// The handle's fill (painted last, over the track), or none when no bar shows.
std::optional<gui::shape::RectShape> handle_of(gui::FullOutput const& out, float right)
{
    std::optional<gui::shape::RectShape> found;
    for (auto const& s : out.shapes) {
        auto const* r = std::get_if<gui::shape::RectShape>(&s.shape.value);
        // The right edge is compared exactly; callers pass 210, the region's left of 10 plus its
        // width of 200. A later match replaces an earlier one.
        if (r && r->rect.max.x == right && r->fill.a > 0)
            found = *r;
    }
    return found;
}

TEST(Ui, FloatingBarsShowOnlyWhileThePointerIsOverTheArea)
{
    Frames f;
    auto frame = [&](Context& ctx) {
        Ui ui = root(ctx);
        ui.set_scroll_bar_style(gui::ui::ScrollBarStyle::floating_bars());
        Ui column = ui.child(ui.max_rect());
        EXPECT_TRUE(column.scroll_bar_style().floating) << "children carry the style";
        gui::ScrollArea(gui::id::make("list")).max_height(100).show(column, [&](Ui& inner) {
            inner.allocate_space({ 200, 400 });
        });
    };
    f.run({ moved({ 400, 290 }) }, frame);
    EXPECT_FALSE(handle_of(f.run({}, frame), 210)) << "out of sight at rest";

    auto const& over = f.run({ moved({ 50, 50 }) }, frame);
    // handle_of returns a copy, so thin can still be compared with wide after further frames. Its
    // height is 100 * 100 / 400 = 25.
    auto thin = handle_of(over, 210);
    ASSERT_TRUE(thin);
    EXPECT_EQ(thin->rect.width(), 2);
    EXPECT_EQ(thin->rect.height(), 25) << "a quarter of the track";
    EXPECT_GT(thin->fill.a, 0);

    f.run({ moved({ 205, 50 }) }, frame, 10.0);
    auto wide = handle_of(f.run({}, frame, 11.0), 210);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->rect.width(), 10) << "wide while hovered";
    EXPECT_GT(wide->fill.a, thin->fill.a);
}

} // namespace ui_tests
