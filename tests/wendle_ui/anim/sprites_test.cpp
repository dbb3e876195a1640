/*
 * Paints the pointer sprite after a marker circle and checks what it adds: two white filled paths
 * without strokes, then a closed outline with no fill over both. Head and outline both start at
 * the point asked for.
 */
#include "wendle_ui/anim/sprites.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "wendle_ui/widgets/kit_screen.hpp"

namespace sprites_tests {

TEST(PointerSprite, AWhiteArrowWithItsTipAtThePoint)
{
    kit_test::Screen s;
    std::size_t last = 0;
    std::size_t first = 0;
    gui::FullOutput const& out = s.run([&](gui::Ui& ui) {
        gui::Painter painter = ui.painter();
        // The circle gives a known index to count from: the sprite adds three shapes and returns
        // the index of the last, hence first + 3.
        first = painter.add(gui::shape::Shape::circle_filled({ 10, 10 }, 2.0f, gui::Color32::WHITE));
        last = wendle_ui::anim::sprites::pointer(painter, { 100, 50 });
    });
    EXPECT_EQ(last, first + 3);
    auto const paths = kit_test::shapes_of<gui::shape::PathShape>(out);
    ASSERT_EQ(paths.size(), 3u);
    auto const& head = paths[0];
    auto const& tail = paths[1];
    auto const& outline = paths[2];
    EXPECT_EQ(head.fill, gui::Color32::WHITE);
    EXPECT_EQ(tail.fill, gui::Color32::WHITE);
    EXPECT_TRUE(head.stroke.is_empty() && tail.stroke.is_empty());
    EXPECT_EQ(head.points.front(), (gui::Pos2 { 100, 50 }));
    EXPECT_TRUE(outline.closed);
    EXPECT_EQ(outline.fill.a, 0);
    EXPECT_EQ(outline.stroke.width, 1.0f);
    EXPECT_EQ(outline.stroke.color, gui::Color32::from_rgba_premultiplied(0, 0, 0, 220));
    EXPECT_EQ(outline.points.front(), (gui::Pos2 { 100, 50 }));
    // One corner of the outline lies 15 straight below the tip.
    EXPECT_NE(std::ranges::find(outline.points, gui::Pos2 { 100, 65 }), outline.points.end());
}

} // namespace sprites_tests
