#pragma once
// Reading what a piece of painting code added: one headless frame, and the
// shapes it produced, as points, extents and a text form to compare.

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "gui/context.hpp"
#include "gui/galley.hpp"
#include "gui/headless.hpp"

namespace paint_probe {

using gui::Color32;
using gui::Pos2;
using gui::Rect;
using gui::Shape;

/// The shapes `paint` adds to one background layer in a frame at `pixels_per_point`.
/// One screen per scale is kept for the test binary's life: fonts load once.
inline std::vector<Shape> shapes(float pixels_per_point, std::function<void(gui::Painter&)> const& paint)
{
    static std::map<float, std::unique_ptr<gui::headless::Headless>> screens;
    auto& screen = screens[pixels_per_point];
    if (!screen)
        screen = std::make_unique<gui::headless::Headless>(gui::Vec2 { 400.0f, 400.0f }, pixels_per_point);
    std::vector<Shape> out;
    screen->run(gui::input::RawInput {}, [&](gui::Context& ctx) {
        gui::Painter painter = ctx.layer_painter(gui::LayerId::background());
        paint(painter);
    });
    for (gui::ClippedShape const& clipped : screen->output().shapes)
        out.push_back(clipped.shape);
    return out;
}

/// The rectangle a laid-out text covers.
inline Rect text_rect(gui::shape::TextShape const& text)
{
    return text.galley->rect.translate(text.pos);
}

inline float font_size(gui::shape::TextShape const& text)
{
    return text.galley->job.sections.at(0).format.font_id.size;
}

/// The defining points of a shape: segment ends, path points, a circle's
/// centre, a rectangle's corners, mesh vertices. Text gives none.
inline std::vector<Pos2> points_of(Shape const& shape)
{
    std::vector<Pos2> out;
    std::visit(
        [&](auto const& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, gui::shape::LineSegmentShape>) {
                out.assign(s.points.begin(), s.points.end());
            } else if constexpr (std::is_same_v<T, gui::shape::PathShape>) {
                out = s.points;
            } else if constexpr (std::is_same_v<T, gui::shape::CircleShape>) {
                out.push_back(s.center);
            } else if constexpr (std::is_same_v<T, gui::shape::RectShape>) {
                out = { s.rect.min, s.rect.max };
            } else if constexpr (std::is_same_v<T, gui::shape::MeshShape>) {
                for (gui::mesh::Vertex const& v : s.mesh->vertices)
                    out.push_back(v.pos);
            }
        },
        shape.value);
    return out;
}

inline std::vector<Pos2> all_points(std::vector<Shape> const& shapes)
{
    std::vector<Pos2> out;
    for (Shape const& shape : shapes) {
        std::vector<Pos2> points = points_of(shape);
        out.insert(out.end(), points.begin(), points.end());
    }
    return out;
}

/// The area the shapes' geometry spans: points, circles with their radius,
/// texts with their laid-out rectangle; strokes not included.
inline Rect extent(std::vector<Shape> const& shapes)
{
    Rect out = Rect::nothing();
    for (Shape const& shape : shapes) {
        if (auto const* circle = std::get_if<gui::shape::CircleShape>(&shape.value)) {
            out = out.union_with(Rect::from_center_size(circle->center, gui::Vec2::splat(2.0f * circle->radius)));
            continue;
        }
        if (auto const* text = std::get_if<gui::shape::TextShape>(&shape.value)) {
            out = out.union_with(text_rect(*text));
            continue;
        }
        for (Pos2 p : points_of(shape))
            out.extend_with(p);
    }
    return out;
}

inline std::ostream& operator<<(std::ostream& out, Color32 c)
{
    return out << '(' << int { c.r } << ',' << int { c.g } << ',' << int { c.b } << ',' << int { c.a } << ')';
}

/// Every value that decides how a shape looks, written out: two paintings
/// whose texts are equal painted the same.
inline std::string describe(Shape const& shape)
{
    std::ostringstream out;
    out.precision(9);
    auto stroke = [&](gui::Stroke const& s) { out << " stroke " << s.width << ' ' << s.color; };
    std::visit(
        [&](auto const& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, gui::shape::LineSegmentShape>) {
                out << "segment";
                stroke(s.stroke);
            } else if constexpr (std::is_same_v<T, gui::shape::PathShape>) {
                out << (s.closed ? "closed path" : "path") << " fill " << s.fill;
                stroke(s.stroke);
            } else if constexpr (std::is_same_v<T, gui::shape::CircleShape>) {
                out << "circle r " << s.radius << " fill " << s.fill;
                stroke(s.stroke);
            } else if constexpr (std::is_same_v<T, gui::shape::RectShape>) {
                out << "rect corners " << s.corner_radius.nw << ' ' << s.corner_radius.ne << ' ' << s.corner_radius.sw
                    << ' ' << s.corner_radius.se << " fill " << s.fill << " kind " << static_cast<int>(s.stroke_kind);
                stroke(s.stroke);
            } else if constexpr (std::is_same_v<T, gui::shape::MeshShape>) {
                out << "mesh";
                for (std::uint32_t i : s.mesh->indices)
                    out << ' ' << i;
                for (gui::mesh::Vertex const& v : s.mesh->vertices)
                    out << ' ' << v.color;
            } else if constexpr (std::is_same_v<T, gui::shape::TextShape>) {
                out << "text " << s.galley->job.text << " size " << font_size(s) << " at " << s.pos.x << ' ' << s.pos.y
                    << ' ' << s.fallback_color;
            } else {
                out << "other";
            }
        },
        shape.value);
    for (Pos2 p : points_of(shape))
        out << " (" << p.x << ", " << p.y << ')';
    return out.str();
}

inline std::vector<std::string> describe(std::vector<Shape> const& shapes)
{
    std::vector<std::string> out;
    for (Shape const& shape : shapes)
        out.push_back(describe(shape));
    return out;
}

} // namespace paint_probe
