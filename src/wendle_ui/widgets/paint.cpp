/*
 * Draws small decorations from plain geometry and sets up two pieces of interaction, a draggable
 * edge and a column region. The functions share no state and can be called in any order. Some
 * paint at once, with the rounded corners and the glow built as triangle meshes by hand. Others
 * hand something back for the caller to use: the edge's response, the column's child region, or
 * the points of a wave that is not painted here.
 */
#include "wendle_ui/widgets/paint.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gui/mesh.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"

namespace wendle_ui::widgets {

using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using gui::Stroke;

// Six dots in a block: `across` lays them out as three columns of two, otherwise as two columns of
// three.
void paint_grip(gui::Painter& painter, theme::Theme const& theme, Rect const& rect, bool hot, bool across)
{
    painter.rect_filled(rect, CornerRadius::same(4), hot ? theme.hover : theme.raised);
    painter.rect_stroke(rect, CornerRadius::same(4), Stroke { 1.0f, theme.border }, gui::shape::StrokeKind::Inside);
    Color32 dot = hot ? theme.text_muted : theme.text_faint;
    Pos2 c = rect.center();
    float const long_steps[] = { -3.5f, 0.0f, 3.5f };
    float const short_steps[] = { -1.75f, 1.75f };
    for (float a : long_steps) {
        for (float b : short_steps) {
            Pos2 at = across ? Pos2 { c.x + a, c.y + b } : Pos2 { c.x + b, c.y + a };
            painter.circle_filled(at, 1.1f, dot);
        }
    }
}

// The strip is 6 wide around `x` and senses drags only. It moves nothing itself: the caller reads
// the drag from the response and passes the new `x`.
gui::Response edge_handle(gui::ui::Ui& ui, gui::Id id, theme::Theme const& theme, float x, float top, float bottom)
{
    Rect rect { { x - 3.0f, top }, { x + 3.0f, bottom } };
    gui::Response r = ui.interact(rect, id, gui::Sense { false, true, false });
    describe(r, gui::accessibility::Role::Splitter, std::nullopt, "Resize");
    // Checking the drag as well keeps the line and cursor while a quick drag has the pointer
    // outside the narrow strip.
    if (r.hovered || r.dragged()) {
        ui.ctx().set_cursor_icon(gui::CursorIcon::ResizeHorizontal);
        gui::Painter p = ui.painter();
        p.line_segment({ x - 0.5f, top }, { x - 0.5f, bottom }, Stroke { 2.0f, theme::scaled(theme.accent, 0.6f) });
    }
    return r;
}

// Covers what lies outside the rounding in each corner with `color`, so square content looks
// rounded. `color` has to match the surroundings for that, and the content must be painted first.
void round_corners(gui::Painter& painter, Rect const& rect, Color32 color, float radius)
{
    Pos2 const corners[] = { rect.left_top(), rect.right_top(), rect.left_bottom(), rect.right_bottom() };
    // In the same order as `corners`; the signs point from each corner into the rectangle.
    gui::Vec2 const inward[] = { { 1, 1 }, { -1, 1 }, { 1, -1 }, { -1, -1 } };
    for (int c = 0; c < 4; ++c) {
        gui::mesh::Mesh mesh;
        mesh.colored_vertex(corners[c], color);
        for (int k = 0; k <= 8; ++k) {
            // Eight steps from 0 to 90 degrees, running from one edge to the other. With a radius
            // of 8 the middle point (k = 4) lies 8 * (1 - 0.707) = 2.34 in from both edges.
            float a = static_cast<float>(k) * std::numbers::pi_v<float> / 16.0f;
            gui::Vec2 d = inward[c];
            mesh.colored_vertex(
                corners[c] + gui::Vec2 { d.x * (1.0f - std::cos(a)), d.y * (1.0f - std::sin(a)) } * radius, color);
        }
        // A fan around vertex 0, the corner itself; the arc's nine points are vertices 1 to 9.
        for (std::uint32_t k = 1; k <= 8; ++k)
            mesh.add_triangle(0, k, k + 1);
        painter.mesh(std::move(mesh));
    }
    float rounded = std::isfinite(radius) ? std::clamp(std::round(radius), 0.0f, 255.0f) : 0.0f;
    painter.rect_stroke(rect, CornerRadius::same(rounded), Stroke { 1.0f, color }, gui::shape::StrokeKind::Inside);
}

gui::ui::Ui column(gui::ui::Ui& ui, Rect const& rect, Rect const& clip, float gap)
{
    gui::ui::Ui child = ui.child(rect, gui::ui::Direction::TopDown);
    child.set_cross_align(gui::ui::CrossAlign::Min);
    child.set_clip_rect(clip);
    child.set_item_spacing({ 0.0f, gap });
    child.set_scroll_bar_style(gui::ui::ScrollBarStyle::floating_bars());
    return child;
}

// Builds 24 bands from 25 pairs of vertices, left and right. The rectangle needs a height above
// zero, because `y` is divided by it.
void top_glow(gui::Painter& painter, Rect const& rect, Color32 color, float radius)
{
    constexpr int ROWS = 24;
    float h = rect.height();
    gui::mesh::Mesh mesh;
    for (int k = 0; k <= ROWS; ++k) {
        float y = static_cast<float>(k) * h / ROWS;
        // Follows a rounded top corner: with a radius of 10 the inset is 10 at the top, 4 at `y` =
        // 2 and 0 from 10 down.
        float inset = y < radius ? radius - std::sqrt(radius * radius - (radius - y) * (radius - y)) : 0.0f;
        float fade = 1.0f - y / h;
        // Falls off with the square: 0.22 at the top, 0.055 halfway and 0 at the bottom.
        Color32 c = theme::scaled(color, 0.22f * fade * fade);
        mesh.colored_vertex({ rect.min.x + inset + 1.0f, rect.min.y + y + 1.0f }, c);
        mesh.colored_vertex({ rect.max.x - inset - 1.0f, rect.min.y + y + 1.0f }, c);
        if (k > 0) {
            auto n = static_cast<std::uint32_t>(k);
            // Row n owns vertices 2n and 2n + 1, so the first band is the triangles 0, 1, 2 and 1,
            // 3, 2.
            mesh.add_triangle(2 * n - 2, 2 * n - 1, 2 * n);
            mesh.add_triangle(2 * n - 1, 2 * n + 1, 2 * n);
        }
    }
    painter.mesh(std::move(mesh));
}

std::vector<Pos2> wavy(float x0, float x1, float y)
{
    // A float past what the integer holds makes the conversion undefined,
    // and a line far longer than any screen only costs memory: the count is
    // clamped first.
    constexpr float MOST_STEPS = 100'000.0f;
    float steps = (x1 - x0) / 2.5f;
    // The fraction is dropped, so widths of 10 and 11 both give 4 steps and end at 10. A zero,
    // negative or non-finite width leaves the single point at `x0`.
    std::size_t n = steps > 0.0f && std::isfinite(steps) ? static_cast<std::size_t>(std::min(steps, MOST_STEPS)) : 0;
    std::vector<Pos2> points;
    points.reserve(n + 1);
    for (std::size_t k = 0; k <= n; ++k)
        points.push_back({ x0 + 2.5f * static_cast<float>(k), k % 2 == 0 ? y + 1.2f : y - 1.2f });
    return points;
}

} // namespace wendle_ui::widgets
