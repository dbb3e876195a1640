/*
 * Turns shapes given in grid units into painter calls in a single colour. A Pen's shape methods
 * map their coordinates through at(); those that build lists of points take the storage from the
 * context and move it into the finished shape. Text goes another way, through a hashed key and the
 * context's text cache. Snap stands apart: it shifts coordinates so that strokes of a given width
 * line up with device pixels.
 */
#include "wendle_ui/icons/pen.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "gui/context.hpp"
#include "gui/galley.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_ui::icons {

namespace {

    constexpr float PEN_DEGREE = std::numbers::pi_v<float> / 180.0f;

    float clamp_radius(float r)
    {
        return std::clamp(r, 0.0f, 255.0f);
    }

} // namespace

float side_of(Rect const& rect)
{
    float width = rect.width();
    float height = rect.height();
    // Comparisons with NaN are false, so std::min would hand back a NaN width. When both sides are
    // NaN, so is the result.
    if (std::isnan(width))
        return height;
    if (std::isnan(height))
        return width;
    return std::min(width, height);
}

std::shared_ptr<gui::Galley const> letter_row(gui::Painter& painter, std::string_view text, float size, Color32 color)
{
    // Icons are painted every frame: a steady one must build no layout job.
    gui::Context& ctx = painter.ctx();
    KeyHasher h;
    detail::begin_key(h, ctx, text);
    // Whatever changes the layout has to be in the key, or one row could be served in place of
    // another; the text went in above.
    h.add(std::tuple { std::uint8_t { 'i' }, size, color });
    auto build = [&](gui::fonts::Fonts& fonts) {
        return fonts.layout(gui::LayoutJob::single_line(
            std::string(text), gui::FontId { size, gui::FontFamily::proportional() }, color));
    };
    // Reaches `build` through an untyped pointer into this stack frame, so it must not be called
    // after letter_row returns.
    auto run
        = [](void* b, gui::fonts::Fonts& fonts) -> GalleyRef { return (*static_cast<decltype(build)*>(b))(fonts); };
    return detail::laid_out(ctx, text, h.digest(), &build, run);
}

void letter(gui::Painter& painter, std::string_view text, float size, Pos2 center, Color32 color)
{
    // Written as a negation so that a NaN size is turned away too.
    if (!(size > 0.0f))
        return;
    auto laid_out = letter_row(painter, text, size, color);
    painter.galley(center - laid_out->size() * 0.5f, laid_out, color);
}

// Keeps a plain pointer to the painter, which therefore has to outlive the pen and its copies.
Pen::Pen(gui::Painter& painter, Pos2 center, float unit, Color32 color)
    : m_painter(&painter)
    , m_center(center)
    , m_unit(unit)
    , m_color(color)
{
}

Pen Pen::scaled(gui::Painter& painter, Rect const& rect, Color32 color)
{
    // 0.0625 is 1/16: a side of 16 gives a unit of 1, and any side from 20 up gives 1.25.
    return Pen(painter, rect.center(), std::min(side_of(rect), 20.0f) * 0.0625f, color);
}

Pen Pen::fixed(gui::Painter& painter, Rect const& rect, Color32 color)
{
    return Pen(painter, rect.center(), 1.0f, color);
}

Pen Pen::in(Color32 color) const
{
    Pen pen = *this;
    pen.m_color = color;
    return pen;
}

Pen Pen::tinted(float k) const
{
    return in(theme::scaled(m_color, k));
}

std::vector<Pos2> Pen::fresh() const
{
    return m_painter->ctx().take_points();
}

std::vector<Pos2> Pen::points(std::initializer_list<Vec2> grid) const
{
    std::vector<Pos2> out = fresh();
    out.reserve(grid.size());
    for (Vec2 g : grid)
        out.push_back(at(g));
    return out;
}

void Pen::arc(std::vector<Pos2>& out, Vec2 m, float r, float a0, float a1, int n) const
{
    // Needs n of at least 2, since the step divides by n - 1. From 0 to 90 degrees with n = 4 the
    // points lie at 0, 30, 60 and 90.
    for (int i = 0; i < n; ++i) {
        float a = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n - 1)) * PEN_DEGREE;
        out.push_back(at({ m.x + r * std::cos(a), m.y + r * std::sin(a) }));
    }
}

float Pen::round_radius(float k) const
{
    // With a unit of 1.25, k = 3 is 3.75, which becomes 4 here and 3 in trunc_radius.
    return clamp_radius(std::round(k * m_unit));
}

float Pen::trunc_radius(float k) const
{
    return clamp_radius(std::trunc(k * m_unit));
}

void Pen::line(Vec2 a, Vec2 b, float width) const
{
    m_painter->line_segment(at(a), at(b), { width, m_color });
}

void Pen::polyline(std::initializer_list<Vec2> grid, float width) const
{
    polyline(points(grid), width);
}

void Pen::polyline(std::vector<Pos2> screen, float width) const
{
    m_painter->add(gui::Shape::line(std::move(screen), { width, m_color }));
}

void Pen::outline(std::initializer_list<Vec2> grid, float width) const
{
    outline(points(grid), width);
}

void Pen::outline(std::vector<Pos2> screen, float width) const
{
    m_painter->add(gui::Shape::closed_line(std::move(screen), { width, m_color }));
}

void Pen::filled_polygon(std::initializer_list<Vec2> grid, float width) const
{
    gui::Stroke stroke = width > 0.0f ? gui::Stroke { width, m_color } : gui::Stroke::none();
    m_painter->add(gui::Shape::convex_polygon(points(grid), m_color, stroke));
}

void Pen::ring(Vec2 c, float r, float width) const
{
    m_painter->circle_stroke(at(c), r * m_unit, { width, m_color });
}

void Pen::disc(Vec2 c, float r) const
{
    m_painter->circle_filled(at(c), r * m_unit, m_color);
}

void Pen::box(Vec2 a, Vec2 b, CornerRadius radius, float width) const
{
    m_painter->rect_stroke(Rect::from_min_max(at(a), at(b)), radius, { width, m_color }, gui::StrokeKind::Middle);
}

void Pen::filled_box(Vec2 a, Vec2 b, CornerRadius radius) const
{
    m_painter->rect_filled(Rect::from_min_max(at(a), at(b)), radius, m_color);
}

void Pen::letter(std::string_view text, float size, Vec2 at_grid) const
{
    // Only the position follows the grid; `size` stays in points. The qualified name is needed
    // because the member hides the free function.
    icons::letter(*m_painter, text, size, at(at_grid), m_color);
}

Snap::Snap(float pixels_per_point, float width)
    : m_pixels(pixels_per_point > 0.0f && std::isfinite(pixels_per_point) ? pixels_per_point : 1.0f)
    , m_device_width(std::max(1, static_cast<int>(std::round(width * m_pixels))))
{
}

float Snap::operator()(float v) const
{
    // At scale 2 with 3 device pixels, 5.3 is 10.6 pixels, moves to 10.5 and returns as 5.25.
    if (m_device_width % 2 == 1)
        return (std::floor(v * m_pixels) + 0.5f) / m_pixels;
    return std::round(v * m_pixels) / m_pixels;
}

float Snap::bar(float v) const
{
    // std::round takes halves away from zero, so this differs from operator() where v * m_pixels
    // is a whole number at or below zero: -3 gives -3.5 here and -2.5 there.
    if (m_device_width % 2 == 1)
        return (std::round(v * m_pixels - 0.5f) + 0.5f) / m_pixels;
    return std::round(v * m_pixels) / m_pixels;
}

} // namespace wendle_ui::icons
