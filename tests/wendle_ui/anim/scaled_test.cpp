/*
 * Paints into one layer, lets `redraw_scaled` carry the result into another under a scale and a
 * shift, and reads the frame's output back layer by layer. The tests compare geometry, clip and
 * stroke with numbers worked out by hand. They also count text layouts from frame to frame, and
 * check that faded text stays faded.
 */
#include "wendle_ui/anim/scaled.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "gui/context.hpp"
#include "gui/galley.hpp"
#include "gui/interact_support.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/text.hpp"

namespace scaled_tests {

using gui::Pos2;
using gui::Rect;

gui::LayerId const FROM { gui::Order::Foreground, gui::Id { 901 } };
gui::LayerId const TO { gui::Order::Foreground, gui::Id { 902 } };

// The same frames and fonts serve each run of a test, which lets it compare one frame with the
// next.
struct Layers {
    gui_test::Frames frames { { 800, 600 } };
    wendle_ui::fonts::FontSet fonts;
    // Paints into FROM with `paint`, then moves it into TO by `t`.
    gui::FullOutput const& run(gui::TSTransform t, std::function<void(gui::Ui&)> const& paint)
    {
        // The move follows the painting within one frame, so the shapes are already in FROM when
        // it looks for them.
        return frames.run({}, [&](gui::Context& ctx) {
            gui::Ui ui(ctx, FROM, gui::id::make("scaled"), ctx.screen_rect());
            paint(ui);
            wendle_ui::anim::scaled::redraw_scaled(ctx, FROM, TO, t);
        });
    }
    // Each layer in the output names a half-open range of the shared shape list. The shapes are
    // copied out, so a test can keep them past the next run; a layer that isn't there gives an
    // empty list.
    std::vector<gui::ClippedShape> in(gui::FullOutput const& out, gui::LayerId layer)
    {
        std::vector<gui::ClippedShape> found;
        for (auto const& l : out.layers)
            if (l.layer == layer)
                for (std::uint32_t i = l.begin; i < l.end; ++i)
                    found.push_back(out.shapes[i]);
        return found;
    }
};

TEST(RedrawScaled, ShapesMoveScaledIntoTheOtherLayer)
{
    Layers l;
    gui::TSTransform const twice { 2.0f, { 10.0f, 0.0f } };
    auto const& out = l.run(twice, [](gui::Ui& ui) {
        gui::Painter p = ui.painter().with_clip_rect(Rect::from_min_size({ 0, 0 }, { 300, 200 }));
        p.rect(Rect::from_min_size({ 10, 20 }, { 30, 40 }), gui::CornerRadius::same(4.0f), gui::Color32::RED,
            { 1.5f, gui::Color32::WHITE });
        p.circle_filled({ 50, 60 }, 5.0f, gui::Color32::WHITE);
    });
    EXPECT_TRUE(l.in(out, FROM).empty()) << "the source is left empty";
    auto const moved = l.in(out, TO);
    ASSERT_EQ(moved.size(), 2u);
    // The clip goes through the same transform: its corner (0, 0) lands on (10, 0) and 300 by 200
    // becomes 600 by 400.
    EXPECT_EQ(moved[0].clip_rect, Rect::from_min_size({ 10, 0 }, { 600, 400 }));
    auto const& rect = std::get<gui::shape::RectShape>(moved[0].shape.value);
    // Positions scale first and shift after: x is 10 * 2 + 10 = 30 and y is 20 * 2 + 0 = 40.
    // Sizes, radii and stroke widths only scale.
    EXPECT_EQ(rect.rect, Rect::from_min_size({ 30, 40 }, { 60, 80 }));
    EXPECT_EQ(rect.corner_radius, gui::CornerRadius::same(8.0f));
    EXPECT_EQ(rect.stroke.width, 3.0f);
    auto const& circle = std::get<gui::shape::CircleShape>(moved[1].shape.value);
    EXPECT_EQ(circle.center, Pos2(110, 120));
    EXPECT_EQ(circle.radius, 10.0f);

    // At scale 1 with no move the shapes arrive as they were.
    auto const& same = l.run({}, [](gui::Ui& ui) { ui.painter().circle_filled({ 50, 60 }, 5.0f, gui::Color32::RED); });
    auto const kept = l.in(same, TO);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::get<gui::shape::CircleShape>(kept[0].shape.value).center, Pos2(50, 60));
}

TEST(RedrawScaled, TextIsLaidOutOncePerScaleWhileItShows)
{
    Layers l;
    auto text = [&](gui::Ui& ui) {
        auto g = wendle_ui::styled_paragraph(ui, l.fonts, "Scaled text", 14.0f, 500.0f, 300.0f, gui::Color32::WHITE);
        ui.painter().galley({ 20, 30 }, g, gui::Color32::WHITE);
    };
    auto size_of = [&](gui::FullOutput const& out) {
        auto const moved = l.in(out, TO);
        EXPECT_EQ(moved.size(), 1u);
        auto const& shape = std::get<gui::shape::TextShape>(moved.at(0).shape.value);
        // The size comes from the layout's own job, so it shows text set anew at the larger size,
        // not glyphs stretched from 14.
        return shape.galley->job.sections.front().format.font_id.size;
    };
    l.run({ 1.25f, {} }, text);
    // The counter is read after a warm-up frame, and only its growth from here is compared, so
    // layouts made before this don't matter.
    std::uint64_t const first = wendle_ui::anim::scaled::layouts();
    EXPECT_FLOAT_EQ(size_of(l.run({ 1.25f, {} }, text)), 14.0f * 1.25f);
    EXPECT_EQ(wendle_ui::anim::scaled::layouts(), first) << "the second frame reuses the first's layout";
    EXPECT_FLOAT_EQ(size_of(l.run({ 1.3f, {} }, text)), 14.0f * 1.3f);
    EXPECT_EQ(wendle_ui::anim::scaled::layouts(), first + 1);
    l.run({ 1.3f, {} }, text);
    // Of the runs since `first` was read, only the first at 1.3 and this return to 1.25 lay text
    // out, which makes first + 2.
    l.run({ 1.25f, {} }, text);
    EXPECT_EQ(wendle_ui::anim::scaled::layouts(), first + 2) << "1.25 was dropped when a frame went without it";
}

TEST(RedrawScaled, FadedTextKeepsItsOpacity)
{
    Layers l;
    std::optional<gui::Color32> source;
    auto const& out = l.run({ 2.0f, {} }, [&](gui::Ui& ui) {
        gui::Painter p = ui.painter();
        p.multiply_opacity(0.5f);
        auto g = wendle_ui::styled_paragraph(ui, l.fonts, "Half", 14.0f, 500.0f, 300.0f, gui::Color32::WHITE);
        p.galley({ 20, 30 }, g, gui::Color32::WHITE);
    });
    auto const moved = l.in(out, TO);
    ASSERT_EQ(moved.size(), 1u);
    auto const& shape = std::get<gui::shape::TextShape>(moved[0].shape.value);
    // However the painter faded it, the scaled text shows at half strength.
    float alpha = shape.opacity_factor;
    for (auto const& row : shape.galley->rows)
        if (!row.glyphs.empty()) {
            // The fade may sit in the shape's factor or in the glyph colours, so the two are
            // multiplied: 0.5 with alpha 255, or 1.0 with alpha 128, both come to about 0.5. One
            // glyph is enough, as the text has a single colour.
            alpha *= static_cast<float>(row.glyphs.front().color.a) / 255.0f;
            break;
        }
    EXPECT_NEAR(alpha, 0.5f, 0.01f);
}

} // namespace scaled_tests
