/*
 * Paints the board's dot grid, group frames with their titles, and connections with arrowheads and
 * labels, and supplies the colour, grid and line-style helpers behind them. No state is kept
 * between calls: each paint function takes a painter from the ui and works from its arguments. The
 * grid and the groups go from board to screen coordinates through the camera and the view, while a
 * connection's path is drawn as given, so its points must already be screen positions. Inside each
 * function the paint order matters, since later shapes cover earlier ones.
 */
#include "wendle_editor/board/layers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "gui/mesh.hpp"
#include "gui/painter.hpp"
#include "gui/ui.hpp"
#include "wendle_core/board/board.hpp"
#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor::board {

using gui::Color32;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;

namespace {

    // Colour times f: every stored channel, alpha too, so the colour turns
    // f times as opaque.
    Color32 faded(Color32 colour, float f)
    {
        return wendle_ui::theme::scaled(colour, f);
    }

    float layer_round(float v)
    {
        return std::round(v);
    }

    float segment_length(Pos2 a, Pos2 b)
    {
        Vec2 const d = b - a;
        return std::sqrt(d.x * d.x + d.y * d.y);
    }

    // Carries the walked distance across corners, so the spacing stays even along the whole line.
    // With spacing 5 and two segments of length 8, dots fall at 0 and 5, then at 10 and 15, which
    // is 2 and 7 into the second segment. Spacing must be above zero, or next would never advance
    // and the inner loop would not end.
    void dotted(gui::Painter& painter, std::span<Pos2 const> points, float spacing, float radius, Color32 colour)
    {
        if (points.empty())
            return;
        painter.circle_filled(points.front(), radius, colour);
        float next = spacing;
        float walked = 0.0f;
        for (std::size_t i = 1; i < points.size(); ++i) {
            float const s = segment_length(points[i - 1], points[i]);
            // A repeated point gives a length of 0 and is passed over, which keeps the division by
            // s sound.
            while (s > 0.0f && next <= walked + s) {
                painter.circle_filled(
                    points[i - 1] + (points[i] - points[i - 1]) * ((next - walked) / s), radius, colour);
                next += spacing;
            }
            walked += s;
        }
    }

} // namespace

// Without a value the result is empty, and callers choose their own fallback. A single digit from
// 1 to 6 picks a preset, so "4" reads index 3, "green"; other text goes to note_color unchanged.
std::optional<Color32> board_color(std::optional<std::string> const& value)
{
    if (!value)
        return std::nullopt;
    static constexpr std::array<std::string_view, 6> PRESETS { "red", "orange", "yellow", "green", "teal", "purple" };
    std::string_view text = *value;
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '6')
        text = PRESETS[static_cast<std::size_t>(text[0] - '1')];
    return wendle_ui::theme::note_color(text);
}

LineLook line_sample(wendle_core::board::Edge const& edge)
{
    LineLook look;
    look.from_arrow = edge.from_arrow ? 1 : 0;
    look.to_arrow = edge.to_arrow ? 1 : 0;
    look.path = static_cast<std::uint8_t>(geom::path_method(edge));
    std::optional<std::string> const dash = edge.style("path");
    // An empty optional equals no string, so an edge without this style needs no check and keeps
    // the default dash.
    if (dash == "short-dashed" || dash == "long-dashed")
        look.dash = 1;
    else if (dash == "dotted")
        look.dash = 2;
    return look;
}

// Doubles the step until dots are at least 20 apart on screen: zoom 0.3 gives 6, then 12, then 24.
// Zooming in has no such folding, so 1.5 gives 30.
float grid_step(float zoom)
{
    // Written as a negation so that NaN is caught too. A zoom of zero would otherwise double 0
    // forever.
    if (!(zoom > 0.0f) || !std::isfinite(zoom))
        return 20.0f;
    float step = 20.0f * zoom;
    while (step < 20.0f)
        step *= 2.0f;
    return step;
}

// Builds a triangle reaching size back from the tip and 0.42 of size to either side. Tip (100,
// 50), direction (1, 0) and size 10 give corners (90, 45.8) and (90, 54.2). A zero direction is
// not divided, and the three corners then fall together on the tip.
void arrow_head(gui::Painter& painter, Color32 colour, Pos2 tip, Vec2 direction, float size)
{
    float const length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    Vec2 const u = length > 0.0f ? direction / length : direction;
    Pos2 const base = tip - u * size;
    Vec2 const half = Vec2 { u.y, -u.x } * (0.42f * size);
    float const outline = colour == Color32::TRANSPARENT ? 0.0f : 1.0f;
    painter.add(
        gui::shape::PathShape { { tip, base + half, base - half }, true, colour, gui::Stroke { outline, colour } });
}

void paint_background(
    gui::ui::Ui const& ui, Rect const& view, geom::Camera const& camera, wendle_ui::theme::Theme const& theme)
{
    gui::Painter painter = ui.painter();
    Color32 const fill = wendle_ui::backdrop::fill(ui.ctx(), wendle_ui::backdrop::Surface::Page, theme.bg);
    // A see-through page lets the window's backdrop show.
    if (fill.is_opaque())
        painter.rect_filled(view, gui::CornerRadius {}, fill);

    float const step = grid_step(camera.zoom);
    // Where the board's (0, 0) lands on screen. Anchoring the grid here makes the dots move with
    // the board when it is panned.
    Pos2 const origin = view.center() - camera.centre * camera.zoom;
    auto first = [&](float o, float min) {
        float off = std::fmod(o - min, step);
        // fmod keeps the sign of its dividend. With o at -30, min at 0 and step 20 it gives -10,
        // which becomes 10, the first dot inside the view.
        if (off < 0.0f)
            off += step;
        return std::isfinite(off) ? min + off : min;
    };
    float const x0 = first(origin.x, view.min.x);
    float const y0 = first(origin.y, view.min.y);
    Color32 const colour = faded(theme.text_faint, 0.28f);
    auto const columns = static_cast<std::size_t>(std::max(0.0f, std::ceil((view.max.x - x0) / step)));
    auto const rows = static_cast<std::size_t>(std::max(0.0f, std::ceil((view.max.y - y0) / step)));
    if (columns == 0 || rows == 0)
        return;
    gui::Mesh mesh;
    mesh.vertices.reserve(columns * rows * 4);
    mesh.indices.reserve(columns * rows * 6);
    for (std::size_t row = 0; row < rows; ++row) {
        float const y = y0 + static_cast<float>(row) * step;
        // The count comes from a rounded division, so the position itself is tested again before a
        // dot is added.
        if (!(y < view.max.y))
            break;
        for (std::size_t column = 0; column < columns; ++column) {
            float const x = x0 + static_cast<float>(column) * step;
            if (!(x < view.max.x))
                break;
            // Taken before the four corners are added, as the triangles below index from it.
            std::uint32_t const at = mesh.vertex_count();
            mesh.colored_vertex({ x - 0.8f, y - 0.8f }, colour);
            mesh.colored_vertex({ x + 0.8f, y - 0.8f }, colour);
            mesh.colored_vertex({ x + 0.8f, y + 0.8f }, colour);
            mesh.colored_vertex({ x - 0.8f, y + 0.8f }, colour);
            mesh.add_triangle(at, at + 1, at + 2);
            mesh.add_triangle(at, at + 2, at + 3);
        }
    }
    if (!mesh.is_empty())
        painter.mesh(std::move(mesh));
}

void paint_groups(gui::ui::Ui const& ui, Rect const& view, geom::Camera const& camera,
    wendle_core::board::Board const& board, wendle_ui::theme::Theme const& theme,
    wendle_ui::fonts::FontSet const& fonts, std::optional<std::string_view> edited)
{
    float const z = camera.zoom;
    float const g = std::clamp(z, 0.6f, 1.6f);
    float const radius = layer_round(std::clamp(12.0f * z, 2.0f, 14.0f));
    float const strip_height = 28.0f * g;
    float const font_size = layer_round(15.0f * g);
    float const gap = 4.0f * std::min(z, 1.0f);
    gui::Painter painter = ui.painter();
    for (wendle_core::board::Node const& node : board.nodes) {
        auto const* group = std::get_if<wendle_core::board::kind::Group>(&node.kind);
        if (!group)
            continue;
        Rect const rect = camera.card_rect(view, node.x, node.y, node.width, node.height);
        if (!rect.min.is_finite() || !rect.max.is_finite())
            continue;
        float const strip_width = std::min(rect.width(), 320.0f * std::max(z, 0.5f));
        // Serves only the visibility test: a group whose frame lies just below the view may still
        // have its title showing.
        Rect const strip
            = Rect::from_min_max({ rect.min.x, rect.min.y - strip_height }, { rect.min.x + strip_width, rect.min.y });
        if (!rect.union_with(strip).intersects(view))
            continue;
        std::optional<Color32> const colour = board_color(node.color);
        Color32 const fill = colour ? faded(*colour, 0.09f) : faded(theme.text, 0.035f);
        Color32 const outline = colour ? *colour : theme.border;
        painter.rect(
            rect, gui::CornerRadius::same(radius), fill, gui::Stroke { 1.0f, outline }, gui::StrokeKind::Inside);

        // The edited group keeps its frame and loses only its title.
        if (z < 0.2f || (edited && *edited == node.id))
            continue;
        bool const named = group->label && !group->label->empty();
        std::string_view const text = named ? std::string_view(*group->label) : std::string_view("Group");
        Color32 const ink = named ? colour.value_or(theme.text_muted) : theme.text_faint;
        wendle_ui::GalleyRef const galley
            = wendle_ui::styled_paragraph(ui, fonts, text, font_size, 600.0f, std::max(rect.width(), 120.0f), ink);
        if (!galley || galley->rows.empty() || galley->size().y <= 0.0f)
            continue;
        // Placed by its bottom edge, so a taller title grows upwards and stays clear of the frame.
        Pos2 const at { rect.min.x + 2.0f, rect.min.y - gap - galley->size().y };
        painter.galley(at, galley, ink);
    }
}

// The caller's scratch buffer is overwritten on each call and can be reused to save allocations;
// path itself stays untouched.
void paint_connection(gui::ui::Ui const& ui, wendle_core::board::Edge const& edge, geom::EdgePath const& path,
    geom::PathMethod method, ConnectionPaint const& paint, std::vector<Pos2>& scratch)
{
    if (path.points.empty())
        return;
    float const z = paint.zoom;
    wendle_ui::theme::Theme const& theme = paint.theme;
    float const w = std::clamp(2.0f * z, 1.2f, 3.5f);
    float const width = paint.selected ? w + 0.8f : w;
    Color32 const colour = paint.selected ? theme.accent : board_color(edge.color).value_or(theme.text_faint);
    float const arrow = std::clamp(10.0f * z, 7.0f, 15.0f) + width;

    std::vector<Pos2> const& points = path.points;
    Vec2 to_direction = -geom::normal(path.to_side);
    Vec2 from_direction = -geom::normal(path.from_side);
    // A direct line can meet a card at any angle, so its heads follow the line instead of the
    // side's normal.
    if (method == geom::PathMethod::Direct) {
        to_direction = (points.back() - points.front()).normalized();
        from_direction = (points.front() - points.back()).normalized();
    }
    float const total = geom::path_length(points);
    // Measured before trimming, so arrowheads don't shift the label.
    Pos2 const label_at = geom::halfway_along(points, total);

    scratch.assign(points.begin(), points.end());
    // Ends the line inside the head rather than at its tip. The quarter limit leaves at least half
    // of a short line when both ends are trimmed: an arrow of 12 asks for 8.4, but a path of 20
    // gives up only 5 at each end.
    float const trim = std::min(0.7f * arrow, 0.25f * total);
    if (edge.to_arrow)
        geom::trim_end(scratch, trim);
    if (edge.from_arrow)
        geom::trim_start(scratch, trim);

    gui::Painter painter = ui.painter();
    std::optional<std::string> const dash = edge.style("path");
    if (dash == "dotted") {
        // The floor of 4 also keeps the spacing positive, as dotted needs.
        dotted(painter, scratch, std::max(2.6f * width, 4.0f), 0.6f * width, colour);
    } else if (dash == "short-dashed" || dash == "long-dashed") {
        float const scale = std::max(z, 0.5f);
        painter.dashed_line(scratch, gui::Stroke { width, colour }, 7.0f * scale, 5.0f * scale);
    } else if (scratch.size() >= 2) {
        painter.line(scratch, gui::Stroke { width, colour });
    }

    // Heads use the untrimmed points, so their tips touch the path's real ends.
    if (edge.to_arrow)
        arrow_head(painter, colour, points.back(), to_direction, arrow);
    if (edge.from_arrow)
        arrow_head(painter, colour, points.front(), from_direction, arrow);

    if (!edge.label || edge.label->empty() || z < 0.25f || paint.label_edited)
        return;
    float const font_size = layer_round(13.0f * std::clamp(z, 0.6f, 1.5f));
    wendle_ui::GalleyRef const galley = wendle_ui::styled_paragraph(
        ui, paint.fonts, *edge.label, font_size, 500.0f, 260.0f * std::max(z, 0.6f), theme.text);
    if (!galley)
        return;
    Vec2 const padding = Vec2 { 14.0f, 6.0f } * std::clamp(z, 0.6f, 1.2f);
    Rect const pill = Rect::from_center_size(label_at, galley->size() + padding);
    float const rounding = std::min(layer_round(pill.height() / 2.0f), 255.0f);
    // Drawn over the line and filled with the page colour, which keeps the line from running
    // through the text.
    painter.rect(pill, gui::CornerRadius::same(rounding), theme.bg, gui::Stroke { 1.0f, faded(colour, 0.6f) },
        gui::StrokeKind::Inside);
    painter.galley(label_at - galley->size() * 0.5f, galley, theme.text);
}

} // namespace wendle_editor::board
