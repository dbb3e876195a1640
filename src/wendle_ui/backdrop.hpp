#pragma once
// The window backdrop's record for the frame: how opaque the surfaces
// painted straight on the window's background are, so that pieces drawn
// there can let a translucent window show through as much as the frame does.

#include <cstdint>
#include <optional>
#include <vector>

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

// --- Painting behind everything.

/// What is left of `a` once `b` is taken out, appended to `out`: `a` itself
/// when they don't overlap, else the strips of `a` above, below, left and
/// right of the overlap that have a width and height. A coordinate of `b`
/// that is not a number gives way to `a`'s.
void without(gui::Rect const& a, gui::Rect const& b, std::vector<gui::Rect>& out);

/// The part of a picture, in texture coordinates (0 to 1), that covers an
/// area of `area` size when centred: a wider picture loses its left and right
/// edges, a taller one its top and bottom. The whole picture when a side of
/// either is 0 or less (or not a number).
gui::Rect cover(gui::Vec2 picture, gui::Vec2 area);

/// The alpha of the white a picture is tinted with to show at `opacity`:
/// times 255, halves up, kept within 0 to 255; not a number is 0.
std::uint8_t tint_alpha(float opacity);

/// The page colour `bg` at the page opacity: every stored channel scaled when
/// the opacity is below 1 (below 0 counts as 0).
gui::Color32 page_fill(gui::Color32 bg, float opacity);

} // namespace wendle_ui::backdrop
