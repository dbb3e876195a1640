#pragma once
// The window's own controls that the chrome shares: the empty stretches of
// the title bar that move the window when dragged and zoom it when
// double-clicked, the zoom state, where the system's window buttons sit, and
// the flag that tells the raw-input hook a window move took the pointer.

#include <optional>

#include "gui/input.hpp"
#include "gui/ui.hpp"

namespace wendle_ui::window {

/// Whether the window is zoomed: what the application stored this frame,
/// else what the toolkit's window information says (false when it is silent).
bool zoomed(gui::Context& ctx);

/// The vertical centre of the system's window buttons, in points from the top
/// of the window, when the application stored one.
std::optional<float> buttons_center(gui::Context& ctx);

/// Stores the window's zoom state for this frame's readers.
void set_zoomed(gui::Context& ctx, bool zoomed);
/// Stores the centre of the system's window buttons for this frame's readers.
void set_buttons_center(gui::Context& ctx, float center);

/// Whether a window move took the pointer since the last call; forgets it.
bool take_handed_off(gui::Context& ctx);

/// For the raw-input hook, before the toolkit sees `raw`: once a window move
/// took the pointer, the system never reports the button's release to the
/// window, so it is appended here at the pointer's last known place. True
/// when a release was appended.
bool release_handed_off(gui::Context& ctx, gui::input::RawInput& raw);

} // namespace wendle_ui::window

namespace wendle_ui {

/// An invisible widget over `rect` that starts a system window move when
/// dragged and zooms or unzooms the window when double-clicked. Widgets made
/// after it on top of it take their own clicks.
gui::Response window_drag_area(gui::ui::Ui& ui, gui::Rect const& rect, gui::Id id);

} // namespace wendle_ui
