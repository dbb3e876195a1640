/*
 * Turns drawing calls into shapes and hands them to a context under the painter's layer. The
 * drawing methods end in `add`, which fades the shape by the current opacity and attaches the
 * current clip rectangle; `set` does the same for a shape that replaces an earlier one. Both are
 * applied at the moment of the call, so changing the painter later leaves shapes already added as
 * they were.
 */
#include "gui/painter.hpp"

#include <cmath>

#include "gui/context.hpp"

namespace gui::painter {

Painter::Painter(context::Context& ctx, layer::LayerId layer, Rect clip_rect)
    : m_ctx(&ctx)
    , m_layer(layer)
    , m_clip_rect(clip_rect)
{
}

void Painter::set_opacity(float opacity)
{
    // The check is needed because NaN compares false with both bounds, so the clamp would let it
    // through.
    if (std::isfinite(opacity))
        m_opacity = std::clamp(opacity, 0.0f, 1.0f);
}

void Painter::multiply_opacity(float factor)
{
    // Factors build up: 0.5 twice gives 0.25. A factor above 1 raises the opacity again, up to 1.
    if (std::isfinite(factor))
        m_opacity = std::clamp(m_opacity * factor, 0.0f, 1.0f);
}

Painter Painter::with_clip_rect(Rect rect) const
{
    Painter p = *this;
    // The copy's clip can only shrink, unlike with `set_clip_rect`; layer and opacity carry over.
    p.m_clip_rect = m_clip_rect.intersect(rect);
    return p;
}

Painter Painter::with_layer_id(layer::LayerId layer) const
{
    Painter p = *this;
    p.m_layer = layer;
    return p;
}

std::size_t Painter::add(Shape shape)
{
    // Full opacity skips the walk through the shape. The `painter::` is required: the member of
    // the same name would otherwise hide the free function.
    if (m_opacity < 1.0f)
        painter::multiply_opacity(shape, m_opacity);
    return m_ctx->add_shape(m_layer, { m_clip_rect, std::move(shape) });
}

void Painter::extend(std::vector<Shape>&& shapes)
{
    // Shapes go in one by one in the vector's order, and their indices are discarded. Call `add`
    // directly when one has to be replaced later.
    for (Shape& s : shapes)
        add(std::move(s));
}

void Painter::kept(shape::KeptShapes const& shapes)
{
    // The whole list goes in as a single shape, so it takes one index; an empty list takes none.
    if (shapes.size() > 0)
        add(shapes);
}

void Painter::set(std::size_t index, Shape shape)
{
    if (m_opacity < 1.0f)
        painter::multiply_opacity(shape, m_opacity);
    // The index is used together with this painter's layer, so it must come from an `add` into the
    // same layer. The replacement takes the clip and opacity of now, not those of the shape it
    // replaces.
    m_ctx->set_shape(m_layer, index, { m_clip_rect, std::move(shape) });
}

void Painter::rect(Rect const& r, CornerRadius radius, Color32 fill, Stroke stroke, StrokeKind kind)
{
    shape::RectShape s;
    s.rect = r;
    s.corner_radius = radius;
    s.fill = fill;
    s.stroke = stroke;
    s.stroke_kind = kind;
    add(s);
}

void Painter::rect_filled(Rect const& r, CornerRadius radius, Color32 fill)
{
    add(Shape::rect_filled(r, radius, fill));
}

void Painter::rect_stroke(Rect const& r, CornerRadius radius, Stroke stroke, StrokeKind kind)
{
    add(Shape::rect_stroke(r, radius, stroke, kind));
}

void Painter::circle(Pos2 center, float radius, Color32 fill, Stroke stroke)
{
    add(shape::CircleShape { center, radius, fill, stroke });
}

void Painter::circle_filled(Pos2 center, float radius, Color32 fill)
{
    add(Shape::circle_filled(center, radius, fill));
}

void Painter::circle_stroke(Pos2 center, float radius, Stroke stroke)
{
    add(Shape::circle_stroke(center, radius, stroke));
}

void Painter::line_segment(Pos2 a, Pos2 b, Stroke stroke)
{
    add(Shape::line_segment(a, b, stroke));
}

void Painter::hline(float x_min, float x_max, float y, Stroke stroke)
{
    add(Shape::line_segment({ x_min, y }, { x_max, y }, stroke));
}

void Painter::vline(float x, float y_min, float y_max, Stroke stroke)
{
    add(Shape::line_segment({ x, y_min }, { x, y_max }, stroke));
}

void Painter::line(std::vector<Pos2> points, Stroke stroke)
{
    add(Shape::line(std::move(points), stroke));
}

void Painter::dashed_line(std::span<const Pos2> path, Stroke stroke, float dash_length, float gap_length)
{
    std::vector<Shape> dashes;
    // The pieces are collected first, then each passes through `add` and gets its own clip and
    // fade.
    Shape::dashed_line(path, stroke, dash_length, gap_length, dashes);
    extend(std::move(dashes));
}

void Painter::image(texture::TextureId texture, Rect const& r, Rect const& uv, Color32 tint)
{
    add(Shape::image(texture, r, uv, tint));
}

void Painter::shadow(Rect const& r, CornerRadius radius, shape::Shadow const& shadow)
{
    if (shadow.color.is_transparent())
        return;
    add(shadow.as_shape(r, radius));
}

void Painter::mesh(mesh::Mesh mesh)
{
    add(Shape::mesh(std::move(mesh)));
}

void Painter::galley(Pos2 pos, std::shared_ptr<const galley::Galley> galley, Color32 fallback)
{
    shape::TextShape text;
    text.pos = pos;
    text.galley = std::move(galley);
    text.fallback_color = fallback;
    add(std::move(text));
}

Rect Painter::text(Pos2 pos, std::string text, galley::FontId font, Color32 color)
{
    auto laid_out = m_ctx->layout_job(galley::LayoutJob::single_line(std::move(text), std::move(font), color));
    // Worked out before `laid_out` is moved away below. A text rectangle from (0, 0) to (40, 12)
    // painted at (10, 20) gives (10, 20) to (50, 32), not cut to the clip.
    Rect rect = laid_out->rect.translate(pos);
    galley(pos, std::move(laid_out), color);
    return rect;
}

void multiply_opacity(Shape& shape, float factor)
{
    // Picks the fade by the type the shape holds; a type without a branch below stays unchanged.
    // Groups and kept lists recurse, so nested shapes are faded by the same factor.
    std::visit(
        [factor](auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, shape::ShapeGroup>) {
                for (Shape& child : s.shapes)
                    multiply_opacity(child, factor);
            } else if constexpr (
                std::is_same_v<T,
                    shape::
                        CircleShape> || std::is_same_v<T, shape::EllipseShape> || std::is_same_v<T, shape::PathShape> || std::is_same_v<T, shape::RectShape> || std::is_same_v<T, shape::QuadraticBezierShape> || std::is_same_v<T, shape::CubicBezierShape>) {
                s.fill = s.fill.gamma_multiply(factor);
                s.stroke.color = s.stroke.color.gamma_multiply(factor);
            } else if constexpr (std::is_same_v<T, shape::LineSegmentShape>) {
                s.stroke.color = s.stroke.color.gamma_multiply(factor);
            } else if constexpr (std::is_same_v<T, shape::TextShape>) {
                // The galley is shared and const, so its own colours can't be changed here. The
                // factor is stored with the shape instead and builds up over repeated fades.
                s.opacity_factor *= factor;
                s.underline.color = s.underline.color.gamma_multiply(factor);
            } else if constexpr (std::is_same_v<T, shape::KeptShapes>) {
                if (s.shapes) {
                    // Fades a copy, so the list kept for later frames retains its colours and
                    // doesn't grow fainter with each repaint. The price is a copy of the list on
                    // every faded paint.
                    std::vector<shape::ClippedShape> faded = *s.shapes;
                    for (shape::ClippedShape& c : faded)
                        multiply_opacity(c.shape, factor);
                    s = shape::KeptShapes::of(std::move(faded));
                }
            } else if constexpr (std::is_same_v<T, shape::MeshShape>) {
                if (s.mesh) {
                    // The mesh is copied for the same reason: other holders of the pointer must
                    // not see the fade. Only vertex colours differ in the copy.
                    auto faded = std::make_shared<mesh::Mesh>(*s.mesh);
                    for (mesh::Vertex& v : faded->vertices)
                        v.color = v.color.gamma_multiply(factor);
                    s.mesh = std::move(faded);
                }
            }
        },
        shape.value);
}

} // namespace gui::painter
