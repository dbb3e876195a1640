#pragma once
// The sidebar's list under its header: the favourites, the notes tree, the
// tags and the sections plugins add, each under its folding header, with
// drops taken after each and their highlights painted beneath its rows.

#include "gui/ui.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/sidebar/context.hpp"
#include "wendle_ui/sidebar/sidebar.hpp"

namespace wendle_ui::sidebar {

/// The list's content, inside its scroll column; `visible` is where the
/// column shows on screen.
void list_body(
    gui::ui::Ui& ui, gui::Rect const& visible, Sidebar& sidebar, SidebarContext const& context, Actions& actions);

} // namespace wendle_ui::sidebar
