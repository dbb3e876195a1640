#pragma once
// The scrim that dims the window under a modal dialog, the palette and the
// plain dialogs. The dialog card itself and its close button, rows and
// action button are methods of the kit (kit.hpp).

#include <string_view>

#include "gui/interact.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::widgets {

/// Covers the window's content with the theme's scrim scaled by `alpha`, on
/// `order`, in an area named `id`. Nothing beneath it on the same or lower
/// orders gets the pointer. True when it was clicked with the primary button
/// (or by assistive technology) this frame.
bool backdrop_in(gui::Context& ctx, std::string_view id, theme::Theme const& theme, gui::Order order, float alpha);

} // namespace wendle_ui::widgets
