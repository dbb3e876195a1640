#pragma once
// The window backdrop's record for the frame: how opaque the surfaces
// painted straight on the window's background are, so that pieces drawn
// there can let a translucent window show through as much as the frame does.

#include <optional>

#include "gui/context.hpp"

namespace wendle_ui::backdrop {

/// Opacities (1 is opaque) of the window's surfaces under a solid backdrop.
struct Solid {
    float page = 1.0f;
    float sidebar = 1.0f;
    float bars = 1.0f;
    float panel = 1.0f;
    /// Surfaces painted on the window's own background layer (cards, wells).
    float cards = 1.0f;
    bool operator==(Solid const&) const = default;
};

/// Stores `solid` in the context's temporary memory for this frame's readers.
void set(gui::Context& ctx, Solid const& solid);

/// The record the frame stored, or nothing when it stored none.
std::optional<Solid> get(gui::Context& ctx);

} // namespace wendle_ui::backdrop
