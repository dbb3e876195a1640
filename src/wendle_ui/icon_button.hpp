#pragma once

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui {

/// A button showing only `icon` in `rect`: muted at rest, on a rounded hover
/// fill in the text colour while hovered. Named by an enclosing row; callers
/// add a tooltip themselves.
gui::Response icon_button(
    gui::ui::Ui& ui, theme::Theme const& theme, gui::Rect const& rect, gui::Id id, icons::Icon icon);

} // namespace wendle_ui
