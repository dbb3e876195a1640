#pragma once
// The window backdrop's record for the frame: how opaque the surfaces
// painted straight on the window's background are, so that pieces drawn
// there can let a translucent window show through as much as the frame does.

#include <cstdint>
#include <optional>

#include "gui/color.hpp"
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

/// The surfaces that read their factor from a `Solid`: side panels take
/// `panel`; the title bar, tab strip, toolbar and status bar take `bars`;
/// wells and groups take `cards`.
enum class Surface : std::uint8_t { Page, Sidebar, Bars, Panel, Cards };

/// The factor of `surface` in `solid`.
float factor_of(Solid const& solid, Surface surface);

/// Stores `solid` in the context's temporary memory, replacing the one
/// stored before; it stays there until replaced.
void set(gui::Context& ctx, Solid const& solid);

/// The stored record, or nothing before the first `set`.
std::optional<Solid> get(gui::Context& ctx);

/// The factor of `surface` now: 1 when no record is stored, clamped to 0..1
/// (a factor that is not a number counts as 1).
float factor(gui::Context& ctx, Surface surface);

/// `fill` with all four channels scaled by the factor of `surface` when it
/// is below 1; unchanged otherwise.
gui::Color32 fill(gui::Context& ctx, Surface surface, gui::Color32 fill);

} // namespace wendle_ui::backdrop
