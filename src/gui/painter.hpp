#pragma once
// Paints shapes into one layer of a context, clipped to a rectangle and faded
// by an opacity. Painters are small values: copy one to paint with another
// clip rectangle or layer.

#include <span>
#include <vector>

#include "gui/galley.hpp"
#include "gui/layer.hpp"
#include "gui/shape.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

namespace gui::painter {

using color::Color32;
using math::Pos2;
using math::Rect;
using math::Vec2;
using shape::CornerRadius;
using shape::Shape;
using shape::Stroke;
using shape::StrokeKind;

class Painter {
public:
    Painter(context::Context& ctx, layer::LayerId layer, Rect clip_rect);

    context::Context& ctx() const { return *m_ctx; }
    layer::LayerId layer_id() const { return m_layer; }
    Rect clip_rect() const { return m_clip_rect; }
    float opacity() const { return m_opacity; }
    /// Shapes painted from now on are faded by `opacity` (0..1; non-finite values
    /// leave it unchanged).
    void set_opacity(float opacity);
    void multiply_opacity(float factor);
    void set_clip_rect(Rect clip) { m_clip_rect = clip; }
    /// A painter into the same layer whose clip is this one's intersected with `rect`.
    Painter with_clip_rect(Rect rect) const;
    Painter with_layer_id(layer::LayerId layer) const;

    /// Adds a shape; gives its index, with which `set` can replace it later in
    /// the frame (for a frame that must sit under content painted after it).
    std::size_t add(Shape shape);
    void extend(std::vector<Shape>&& shapes);
    void set(std::size_t index, Shape shape);
    /// Paints again shapes kept from an earlier frame (`Context::keep_shapes`),
    /// each under its own clip cut to this painter's.
    void kept(shape::KeptShapes const& shapes);

    void rect(Rect const& rect, CornerRadius radius, Color32 fill, Stroke stroke, StrokeKind kind = StrokeKind::Inside);
    void rect_filled(Rect const& rect, CornerRadius radius, Color32 fill);
    void rect_stroke(Rect const& rect, CornerRadius radius, Stroke stroke, StrokeKind kind = StrokeKind::Inside);
    void circle(Pos2 center, float radius, Color32 fill, Stroke stroke);
    void circle_filled(Pos2 center, float radius, Color32 fill);
    void circle_stroke(Pos2 center, float radius, Stroke stroke);
    void line_segment(Pos2 a, Pos2 b, Stroke stroke);
    void hline(float x_min, float x_max, float y, Stroke stroke);
    void vline(float x, float y_min, float y_max, Stroke stroke);
    void line(std::vector<Pos2> points, Stroke stroke);
    void dashed_line(std::span<const Pos2> path, Stroke stroke, float dash_length, float gap_length);
    void image(texture::TextureId texture, Rect const& rect, Rect const& uv, Color32 tint);
    void shadow(Rect const& rect, CornerRadius radius, shape::Shadow const& shadow);
    void mesh(mesh::Mesh mesh);
    /// Paints laid-out text with its top-left at `pos`; `fallback` replaces the
    /// placeholder colour.
    void galley(Pos2 pos, std::shared_ptr<const galley::Galley> galley, Color32 fallback);
    /// Lays out and paints one row of text; gives the rectangle it took.
    Rect text(Pos2 pos, std::string text, galley::FontId font, Color32 color);

    /// Whether anything painted in `rect` could show.
    bool is_visible(Rect const& rect) const { return m_opacity > 0.0f && m_clip_rect.intersects(rect); }

private:
    context::Context* m_ctx;
    layer::LayerId m_layer;
    Rect m_clip_rect;
    float m_opacity = 1.0f;
};

/// Fades every colour of the shape by `factor`.
void multiply_opacity(Shape& shape, float factor);

} // namespace gui::painter

namespace gui {
using painter::Painter;
} // namespace gui
