/*
 * Runs a painting callback in a headless gui context and turns the resulting frame into a flat
 * list of shapes that tests can search. Canvas::paint feeds in the pointer state, runs the
 * callback and passes the last frame's shapes to flatten, which unpacks nested shapes into Painted
 * pairs; all_of, rects_in, texts_of and any_in then filter that list. meshes_of and
 * expect_same_meshes compare frames one stage later, after tessellation. A Canvas keeps its
 * context between calls, and its pointer stays set until the test resets it.
 */
#pragma once
// What a painting call leaves behind: the shapes of one headless frame, read
// back by kind, colour and place.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gui/context.hpp"
#include "gui/headless.hpp"
#include "gui/painter.hpp"
#include "gui/tessellator.hpp"

namespace wendle_editor::testing {

struct Painted {
    // The clip in force for this shape, already narrowed by the clips of the kept shapes it was
    // nested in.
    gui::Rect clip;
    gui::Shape shape;
};

/// The shapes a frame painted, groups and kept shapes opened, in painting order.
inline std::vector<Painted> flatten(std::vector<gui::ClippedShape> const& shapes)
{
    std::vector<Painted> out;
    // Held in a std::function so that the lambda can call itself by name for nested shapes.
    std::function<void(gui::Rect, gui::Shape const&)> add = [&](gui::Rect clip, gui::Shape const& s) {
        if (auto const* g = std::get_if<gui::shape::ShapeGroup>(&s.value)) {
            for (gui::Shape const& inner : g->shapes)
                add(clip, inner);
            return;
        }
        if (auto const* kept = std::get_if<gui::shape::KeptShapes>(&s.value)) {
            if (kept->shapes) {
                // Kept shapes carry clips of their own, which can only narrow the outer one: 0 to
                // 100 outside and 50 to 200 inside leaves 50 to 100.
                for (gui::ClippedShape const& inner : *kept->shapes)
                    add(clip.intersect(inner.clip_rect), inner.shape);
            }
            return;
        }
        out.push_back({ clip, s });
    };
    for (gui::ClippedShape const& c : shapes)
        add(c.clip_rect, c.shape);
    return out;
}

/// What the renderer gets of a frame: clip rectangles and meshes.
inline std::vector<gui::tessellator::ClippedPrimitive> meshes_of(gui::FullOutput const& out)
{
    gui::tessellator::Tessellator t(out.pixels_per_point);
    return t.tessellate(out.shapes);
}

/// Two frames the renderer would paint alike, vertex for vertex.
inline void expect_same_meshes(std::vector<gui::tessellator::ClippedPrimitive> const& got,
    std::vector<gui::tessellator::ClippedPrimitive> const& want)
{
    // An ASSERT leaves only this helper, so the calling test goes on after a mismatch.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].clip_rect, want[i].clip_rect) << i;
        auto const* a = std::get_if<gui::mesh::Mesh>(&got[i].primitive);
        auto const* b = std::get_if<gui::mesh::Mesh>(&want[i].primitive);
        ASSERT_TRUE(a && b) << i;
        EXPECT_EQ(a->indices, b->indices) << i;
        // Must hold before the memcmp, which reads as many bytes from b as a has.
        ASSERT_EQ(a->vertices.size(), b->vertices.size()) << i;
        EXPECT_EQ(
            std::memcmp(a->vertices.data(), b->vertices.data(), a->vertices.size() * sizeof(gui::mesh::Vertex)), 0)
            << i;
    }
}

/// Runs `paint` with a painter over the whole screen for two frames (the
/// second sees the first's layers under the pointer) and gives the second's shapes.
struct Canvas {
    gui::headless::Headless headless { { 1280, 800 } };
    std::optional<gui::Pos2> pointer;

    std::vector<Painted> paint(std::function<void(gui::Painter&)> const& paint)
    {
        // The callback runs once per frame, so anything it counts or collects is doubled.
        for (int frame = 0; frame < 2; ++frame) {
            gui::RawInput raw;
            if (pointer)
                raw.events.push_back(gui::input::PointerMovedEvent { *pointer });
            else
                raw.events.push_back(gui::input::PointerGoneEvent {});
            headless.run(std::move(raw), [&](gui::Context& ctx) {
                gui::Painter painter = ctx.layer_painter(gui::LayerId::background());
                paint(painter);
            });
        }
        return flatten(headless.output().shapes);
    }
};

// Drops the clips and keeps painting order, so front() and back() mean first and last painted. T
// has to be an alternative of the shape variant.
template<typename T> std::vector<T> all_of(std::vector<Painted> const& shapes)
{
    std::vector<T> out;
    for (Painted const& p : shapes) {
        if (auto const* s = std::get_if<T>(&p.shape.value))
            out.push_back(*s);
    }
    return out;
}

inline std::vector<gui::shape::RectShape> rects_in(std::vector<Painted> const& shapes, gui::Color32 fill)
{
    std::vector<gui::shape::RectShape> out;
    for (auto const& r : all_of<gui::shape::RectShape>(shapes)) {
        if (r.fill == fill)
            out.push_back(r);
    }
    return out;
}

// Matches the whole text, not a part of it, and passes over shapes without a galley.
inline std::vector<gui::shape::TextShape> texts_of(std::vector<Painted> const& shapes, std::string const& text)
{
    std::vector<gui::shape::TextShape> out;
    for (auto const& t : all_of<gui::shape::TextShape>(shapes)) {
        if (t.galley && t.galley->job.text == text)
            out.push_back(t);
    }
    return out;
}

/// Whether any shape is drawn in `colour`, as fill or stroke.
inline bool any_in(std::vector<Painted> const& shapes, gui::Color32 colour)
{
    for (Painted const& p : shapes) {
        bool const hit = std::visit(
            [&](auto const& s) {
                // The branch is picked per shape type at compile time. The test for both members
                // comes first, since such a type would satisfy the later ones too and have only
                // one colour compared. A colour under another name, such as a text's
                // fallback_color, is not found.
                if constexpr (requires {
                                  s.fill;
                                  s.stroke;
                              })
                    return s.fill == colour || s.stroke.color == colour;
                else if constexpr (requires { s.stroke; })
                    return s.stroke.color == colour;
                else if constexpr (requires { s.fill; })
                    return s.fill == colour;
                else
                    return false;
            },
            p.shape.value);
        if (hit)
            return true;
    }
    return false;
}

inline void expect_rect(gui::Rect const& got, gui::Rect const& want, std::string const& what, float tolerance = 0.01f)
{
    EXPECT_NEAR(got.min.x, want.min.x, tolerance) << what;
    EXPECT_NEAR(got.min.y, want.min.y, tolerance) << what;
    EXPECT_NEAR(got.max.x, want.max.x, tolerance) << what;
    EXPECT_NEAR(got.max.y, want.max.y, tolerance) << what;
}

} // namespace wendle_editor::testing
