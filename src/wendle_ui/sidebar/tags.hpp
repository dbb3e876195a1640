#pragma once
// The tag list: every tag of the vault as a chip with its note count, nested
// tags ("project/alpha") folded into groups that open like folders.

#include "gui/ui.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/sidebar/context.hpp"
#include "wendle_ui/sidebar/sidebar.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::sidebar {

/// Draws the tag chips at the cursor, working the words out again first
/// when the tags changed; a chip asks for a search of its tag or for its
/// menu, a group's chip opens or closes the group.
void tags(gui::ui::Ui& ui, widgets::Kit const& kit, Sidebar& sidebar, SidebarContext const& context, Actions& actions);

} // namespace wendle_ui::sidebar
