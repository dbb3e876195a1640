/*
 * Checks what a frame paints, how a context picks its style and how a blurred shadow is cut into
 * triangles. The frame test runs one pass of a context and takes apart the shapes that come out.
 * The style test runs two passes per case, because the system's theme arrives with one pass's
 * input and has to outlast it. The shadow test hands its shape straight to the tessellator. Every
 * test builds its own objects, so none depends on another.
 */
#include "gui/frame.hpp"

#include <gtest/gtest.h>

#include <variant>

#include "gui/context.hpp"
#include "gui/style.hpp"
#include "gui/tessellator.hpp"

namespace frame_tests {

using gui::Color32;
using gui::Rect;
using gui::style::Theme;
using gui::style::ThemePreference;

TEST(Frames, PaintShadowThenFillWithTheOutlineInsideTheEdge)
{
    gui::Frame frame;
    frame.inner_margin = gui::Margin { 4, 6, 8, 10 };
    frame.outer_margin = gui::Margin::same(3);
    frame.corner_radius = gui::CornerRadius::same(9);
    frame.shadow = { { 0, 6 }, 18, 2, Color32::from_rgba_premultiplied(0, 0, 0, 110) };
    frame.fill = Color32::from_gray(40);
    frame.stroke = { 1.0f, Color32::from_gray(90) };
    Rect content = Rect::from_min_size({ 50, 50 }, { 100, 40 });
    // The margins are left, right, top, bottom: 50 - 4 = 46, 50 - 8 = 42, 150 + 6 = 156 and 90 +
    // 10 = 100. The outer margin and the stroke add nothing.
    Rect expected = Rect::from_min_max({ 46, 42 }, { 156, 100 });
    EXPECT_EQ(frame.rect_around(content), expected);

    gui::Context ctx;
    gui::output::FullOutput out = ctx.run(gui::input::RawInput {}, [&](gui::Context& c) {
        gui::Painter painter = c.layer_painter(gui::LayerId::background());
        EXPECT_EQ(frame.paint(painter, content), expected);
    });
    ASSERT_EQ(out.shapes.size(), 1u);
    auto const& group = std::get<gui::shape::ShapeGroup>(out.shapes[0].shape.value);
    ASSERT_EQ(group.shapes.size(), 2u);
    auto const& shadow = std::get<gui::shape::RectShape>(group.shapes[0].value);
    // Moved down by 6 and grown by 2 on each side, the shadow spans 44 to 158 across and 46 to 108
    // down.
    EXPECT_EQ(shadow.rect, expected.translate({ 0, 6 }).expand(2));
    EXPECT_EQ(shadow.blur_width, 18.0f);
    auto const& box = std::get<gui::shape::RectShape>(group.shapes[1].value);
    EXPECT_EQ(box.rect, expected);
    EXPECT_EQ(box.fill, frame.fill);
    EXPECT_EQ(box.stroke, frame.stroke);
    EXPECT_EQ(box.stroke_kind, gui::StrokeKind::Inside);

    // Without a shadow colour only the box is painted.
    frame.shadow.color = Color32::TRANSPARENT;
    EXPECT_EQ(std::get<gui::shape::ShapeGroup>(frame.shape_around(content).value).shapes.size(), 1u);
}

TEST(Styles, ThePreferenceOrTheSystemPicksTheStyle)
{
    // A fixed preference wins over the opposite report from the system. Without either, the style
    // is dark.
    struct Case {
        ThemePreference preference;
        std::optional<Theme> system;
        Theme expected;
    } const cases[] = {
        { ThemePreference::Dark, Theme::Light, Theme::Dark },
        { ThemePreference::Light, Theme::Dark, Theme::Light },
        { ThemePreference::System, Theme::Light, Theme::Light },
        { ThemePreference::System, Theme::Dark, Theme::Dark },
        { ThemePreference::System, std::nullopt, Theme::Dark },
    };
    for (Case const& c : cases) {
        // A new context for each case, since a kept report would otherwise reach the case that has
        // none.
        gui::Context ctx;
        ctx.style_of(Theme::Light).item_spacing = { 1, 2 };
        ctx.set_theme_preference(c.preference);
        gui::input::RawInput raw;
        raw.viewport.system_theme = c.system;
        ctx.run(std::move(raw), [](gui::Context&) {});
        ctx.run(gui::input::RawInput {}, [](gui::Context&) {}); // the last report is kept
        EXPECT_EQ(ctx.system_theme(), c.system);
        EXPECT_EQ(ctx.theme(), c.expected);
        EXPECT_EQ(ctx.style().visuals.dark_mode, c.expected == Theme::Dark);
        // Compares addresses: style() must refer to the stored style itself, not to a copy.
        EXPECT_EQ(&ctx.style(), &ctx.style_of(c.expected));
    }
    EXPECT_TRUE(gui::Visuals::dark().dark_mode);
    EXPECT_FALSE(gui::Visuals::light().dark_mode);
}

TEST(Shadows, BlurredCornersNeverTurnTheirInnerRingInsideOut)
{
    // A wide blur on a small rounding: the feather's inner ring must stay a
    // ring, or its triangles fold over each other and double the shadow there.
    for (float pixels_per_point : { 1.0f, 2.0f }) {
        gui::tessellator::Tessellator tessellator(pixels_per_point);
        gui::shape::RectShape shadow;
        shadow.rect = Rect::from_min_size({ 60, 46 }, { 150, 96 });
        shadow.corner_radius = gui::CornerRadius::same(8);
        shadow.fill = Color32::from_rgba_premultiplied(0, 0, 0, 150);
        shadow.blur_width = 48;
        gui::mesh::Mesh mesh;
        tessellator.tessellate_shape(shadow, mesh);
        ASSERT_FALSE(mesh.indices.empty());
        int positive = 0;
        int negative = 0;
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            gui::Pos2 a = mesh.vertices[mesh.indices[i]].pos;
            gui::Pos2 b = mesh.vertices[mesh.indices[i + 1]].pos;
            gui::Pos2 c = mesh.vertices[mesh.indices[i + 2]].pos;
            // Twice the signed area, whose sign tells the winding: (0,0), (1,0), (0,1) gives 1,
            // and swapping the last two gives -1. Slivers within 1e-4 of zero are left out, as
            // rounding alone could flip their sign.
            float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            if (area > 1e-4f)
                ++positive;
            if (area < -1e-4f)
                ++negative;
        }
        // Either winding will do, but a mixture means that some triangles are folded over.
        EXPECT_TRUE(positive == 0 || negative == 0)
            << positive << " triangles one way, " << negative << " the other at " << pixels_per_point << "x";
    }
}

} // namespace frame_tests
