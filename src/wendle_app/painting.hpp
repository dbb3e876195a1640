#pragma once

// The paint counter: after every pass it counts the shapes the toolkit will
// paint, estimates their draw calls and the texture bytes sent, writes the
// figures into the UI thread's performance record, and prints the frame when
// it ran over the WENDLE_PERF budget.

#include "gui/context.hpp"
#include "gui/output.hpp"
#include "gui/shape.hpp"
#include "wendle_perf/paint.hpp"

#include <cstdint>

namespace wendle_app::painting {

/// The tally of one pass.
class Count {
public:
    /// Adds a shape painted under `clip`; a group adds each member, an empty
    /// shape or an empty clip nothing.
    void add(gui::math::Rect const& clip, gui::Shape const& shape);

    std::uint32_t shapes() const { return m_tally.shapes(); }
    std::uint32_t draw_calls() const { return m_tally.draw_calls(); }

private:
    wendle_perf::paint::Tally m_tally;
};

/// Bytes of the texture images an output sends to the GPU.
std::uint64_t texture_bytes(gui::texture::TexturesDelta const& delta);

/// The figures of one finished output.
wendle_perf::paint::Painted count(gui::FullOutput const& output);

/// The plug-in that the application adds to its GUI context.
class PaintCount final : public gui::context::Plugin {
public:
    char const* debug_name() const override { return "wendle: paint count"; }
    void output_hook(gui::FullOutput& output) override;
};

} // namespace wendle_app::painting
