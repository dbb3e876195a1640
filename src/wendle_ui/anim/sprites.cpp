/*
 * Draws a mouse pointer from fixed offsets to its tip: two filled convex pieces, then one closed
 * outline on top.
 */
#include "wendle_ui/anim/sprites.hpp"

#include <array>
#include <vector>

#include "gui/painter.hpp"
#include "gui/shape.hpp"

namespace wendle_ui::anim::sprites {

namespace {

    using gui::math::Pos2;
    using gui::math::Vec2;

    constexpr std::array<Vec2, 3> HEAD { { { 0.0f, 0.0f }, { 0.0f, 15.0f }, { 11.5f, 10.8f } } };
    // The arrow as a whole is not convex, so it is filled in two parts. The tail's first and last
    // corners lie inside the head, which leaves no gap between them.
    constexpr std::array<Vec2, 4> TAIL { { { 3.6f, 11.0f }, { 6.8f, 17.6f }, { 9.4f, 16.4f }, { 6.4f, 10.2f } } };
    constexpr std::array<Vec2, 7> OUTLINE { { { 0.0f, 0.0f }, { 0.0f, 15.0f }, { 3.8f, 11.6f }, { 6.8f, 17.6f },
        { 9.4f, 16.4f }, { 6.6f, 10.8f }, { 11.5f, 10.8f } } };

    // A tip at (100, 50) puts the head's second corner at (100, 65).
    template<std::size_t N> std::vector<Pos2> placed(std::array<Vec2, N> const& offsets, Pos2 tip)
    {
        std::vector<Pos2> points;
        points.reserve(N);
        for (Vec2 offset : offsets)
            points.push_back(tip + offset);
        return points;
    }

} // namespace

std::size_t pointer(gui::painter::Painter& painter, Pos2 tip)
{
    painter.add(gui::shape::Shape::convex_polygon(placed(HEAD, tip), gui::Color32::WHITE, {}));
    painter.add(gui::shape::Shape::convex_polygon(placed(TAIL, tip), gui::Color32::WHITE, {}));
    return painter.add(gui::shape::Shape::closed_line(
        placed(OUTLINE, tip), { 1.0f, gui::Color32::from_rgba_unmultiplied(0, 0, 0, 220) }));
}

} // namespace wendle_ui::anim::sprites
