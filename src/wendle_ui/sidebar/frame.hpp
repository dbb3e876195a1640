#pragma once
// The sidebar's frame: background, header, the tree's keyboard target and the
// scrolling list of sections, drawn once per frame while the sidebar is
// shown. Requests go to `actions`, in the order the user's input made them.

#include <string>

#include "gui/ui.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/sidebar/context.hpp"
#include "wendle_ui/sidebar/sidebar.hpp"

namespace wendle_ui::sidebar {

inline constexpr float HEADER_HEIGHT = 40.0f;
/// Where the list starts below the sidebar's top.
inline constexpr float LIST_TOP = 50.0f;

/// Draws the whole sidebar inside `rect` for this frame.
void show(gui::ui::Ui& ui, gui::Rect const& rect, Sidebar& sidebar, SidebarContext const& context, Actions& actions);

/// The width handle on the sidebar's right edge, below the header; true on
/// the frame a drag of it ends (the session is then saved).
bool resize_handle(gui::ui::Ui& ui, gui::Rect const& rect, Sidebar& sidebar, theme::Theme const& theme);

/// The tree's keys (Delete, Backspace, Ctrl+Backspace, Enter, Escape, and
/// Up and Down to the row before or after) on the focused row, taken from
/// this frame's input.
void tree_keys(gui::Context& ctx, Sidebar& sidebar, SidebarContext const& context, Actions& actions);

/// What the vault button shows for `vault` (see the switcher's `vault_name`),
/// "No vault" for none.
std::string vault_name(std::optional<std::filesystem::path> const& vault);

} // namespace wendle_ui::sidebar
