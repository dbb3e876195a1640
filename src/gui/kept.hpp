#pragma once
// Painting kept between frames: a view paints a part of itself once, keeps
// the shapes under a key made from what they show, and in later frames whose
// key is the same paints the kept shapes again instead of making them anew.
// A key covers the caller's own inputs; the painter's layer, clip and
// opacity, the scale and the fonts (galleys of older fonts are stale) are
// checked here.

#include <cstddef>
#include <cstdint>

#include "gui/math.hpp"
#include "gui/painter.hpp"
#include "gui/shape.hpp"

namespace gui::kept {

class KeptPaint {
public:
    /// Paints the kept shapes again through `painter` when they were kept
    /// under `key` by a painter like it; gives whether it did.
    bool paint_again(Painter& painter, std::uint64_t key);
    /// Starts keeping what is painted into `painter`'s layer from now on.
    void start(Painter const& painter);
    /// Keeps what was painted since `start` under `key`; it stays painted in
    /// this frame.
    void keep(Painter const& painter, std::uint64_t key);
    /// Drops what was kept, so the next frame paints anew.
    void forget();

    bool holds() const { return m_shapes.shapes != nullptr; }
    /// How often shapes were kept: every painting anew that was kept.
    std::uint64_t times_kept() const { return m_times_kept; }
    shape::KeptShapes const& shapes() const { return m_shapes; }

private:
    struct Under {
        std::uint64_t key = 0;
        layer::LayerId layer;
        math::Rect clip;
        float opacity = 1.0f;
        float pixels_per_point = 1.0f;
        std::uint64_t fonts = 0;
        bool operator==(Under const&) const = default;
    };
    static Under under(Painter const& painter, std::uint64_t key);

    shape::KeptShapes m_shapes;
    Under m_under;
    std::size_t m_mark = 0;
    std::uint64_t m_times_kept = 0;
    bool m_started = false;
};

} // namespace gui::kept

namespace gui {
using kept::KeptPaint;
} // namespace gui
