#pragma once
// Animation clocks: how long a thing on screen has been animating, kept by a
// numeric id in one process-wide map so no widget needs state of its own.
// Clocks run in a short burst after a thing is first shown (or shown again),
// while their caller asks (usually on hover), or always, as the user chose;
// while any runs it asks for the next frame, and when none runs the window idles.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "gui/math.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace gui::painter {
class Painter;
} // namespace gui::painter

namespace wendle_ui::anim {

/// The user's motion setting: 0 off, 1 brief (the default), 2 always. The
/// application stores it whenever the settings change; every call reads it.
inline std::atomic<std::uint8_t> SETTING { 1 };

/// Advances and reads the clock of `id`; `run` keeps it running this pass.
/// Gives whether it runs (a repaint was asked for) and its seconds. With
/// motion off: false and 0, and nothing is touched.
std::pair<bool, double> clock_in(gui::context::Context& ctx, std::uint64_t id, bool run);

/// Whether the pointer is within `rect` grown by 4 points, edges included.
bool pointer_near(gui::context::Context const& ctx, gui::math::Rect const& rect);

/// The hover-driven clock: runs while the pointer is near `rect`.
double clock(gui::context::Context& ctx, std::uint64_t id, gui::math::Rect const& rect);

/// The frame of a `count`-frame animation lasting `duration` seconds to show
/// now in `rect`, always below `count` when there are frames. With motion off,
/// a one-shot shows its last frame and a loop its first.
std::size_t frame(gui::painter::Painter const& painter, std::uint64_t id, gui::math::Rect const& rect,
    std::size_t count, bool looped, double duration);

/// The frame rule alone, for `seconds` into the clock.
std::size_t frame_at(double seconds, std::size_t count, bool looped, double duration);

/// Seconds since the thing of `id` was first shown, from 0 again when it
/// comes back after being out of sight; +infinity with motion off, so
/// entrance effects are over. Asks for no repaint: a caller animating with it
/// asks while its effect runs.
double since_shown(gui::context::Context& ctx, std::uint64_t id);

namespace clocks {
    /// How many clocks the map holds.
    std::size_t count();
    /// Forgets every clock and every shown time: what follows runs on a
    /// clock of its own, as a window whose time starts anew (a test's).
    void forget();
} // namespace clocks

} // namespace wendle_ui::anim
