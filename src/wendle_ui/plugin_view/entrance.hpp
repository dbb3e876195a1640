#pragma once
// How a plugin view's node comes in the first time it shows: faded in, and
// risen, slid or popped into place, each item of a staggered column after
// the one before.

#include "gui/transform.hpp"
#include "wendle_plugin/view.hpp"

namespace wendle_ui::plugin_view {

/// An item's look `since` seconds after it first showed, its own start
/// `delay` seconds in.
struct EntranceLook {
    /// What its opacity is multiplied by; 1 once 80% of the span is gone.
    float fade = 1.0f;
    /// Scale about the item's centre ("pop").
    float scale = 1.0f;
    /// Points it is drawn away from its place ("rise", "slide").
    gui::math::Vec2 offset {};
    /// Still moving: the window is to be drawn again.
    bool running = false;

    /// The transform of its shapes, for an item that filled `rect`.
    gui::transform::TSTransform transform(gui::math::Rect const& rect) const;
};

EntranceLook entrance_look(wendle_plugin::view::Enter const& enter, double since, double delay);

} // namespace wendle_ui::plugin_view
