#pragma once
// What the sidebar shows for a vault without a single entry: a small
// illustration that fans out under the pointer, the three ways to start,
// and where markdown files can be dropped.

#include "gui/ui.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/sidebar/context.hpp"

namespace wendle_ui::sidebar {

/// The illustration's widget id, under which its hover value animates.
inline constexpr char const* EMPTY_VAULT_PAGES = "empty-vault-pages";
/// How long the illustration takes to fan out or fold back.
inline constexpr float PAGES_SECONDS = 0.28f;

/// The illustration's motion for a hover value `t` (0 to 1): it overshoots
/// a little before settling at 1.
float pages_ease(float t);

/// Draws the view in `rect`, the whole sidebar, below its header; its rows
/// push `NewNote`, `OpenToday` and `ChangeVault`.
void empty_vault(gui::ui::Ui& ui, gui::Rect const& rect, SidebarContext const& context, Actions& actions);

} // namespace wendle_ui::sidebar
