#pragma once
// The file tree: the "Notes" section's indented rows, one per vault entry,
// drawn afresh each frame from the vault tree and the note index. It changes
// only the sidebar's own state and appends actions for everything else.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/sidebar/context.hpp"
#include "wendle_ui/sidebar/sidebar.hpp"

namespace wendle_ui::sidebar {

/// The id of the tree's keyboard target, which covers the whole sidebar.
gui::Id keys_id();
/// The widget id of the tree's row for `path`.
gui::Id row_id(std::filesystem::path const& path);
/// The id of the hover card of the tree's row for `path`.
gui::Id card_id(std::filesystem::path const& path);

/// Draws one level of the tree and recurses into open folders. `skip` is
/// the parent's folder note, which the folder's own row stands for.
void tree(gui::ui::Ui& ui, std::span<wendle_core::vault::Node const> nodes, std::uint32_t depth,
    std::filesystem::path const* skip, bool dimmed, Sidebar& sidebar, SidebarContext const& context, Actions& actions);

/// The paths of the rows the tree shows, in display order, off-screen ones
/// included.
std::vector<std::filesystem::path> shown(std::span<wendle_core::vault::Node const> nodes,
    std::filesystem::path const* skip, Sidebar const& sidebar, SidebarContext const& context);

/// The picked entries without a picked ancestor, in display order; those not
/// shown come last, in path order.
std::vector<std::filesystem::path> tops(Sidebar const& sidebar, SidebarContext const& context);

/// The folder's note: its first child that is a note named like the folder.
wendle_core::vault::Node const* folder_note(wendle_core::vault::Node const& folder);

/// Keeps a section heading looking hovered while its menu is open.
void hold_heading(gui::Context& ctx, std::string_view id);
void release_heading(gui::Context& ctx);
/// The heading held, if any.
std::optional<std::string> held_heading(gui::Context& ctx);

/// Where the tree asked the list to scroll to this frame (the reveal
/// target's row, widened), for the list to centre; taken once.
std::optional<gui::Rect> take_reveal(gui::Context& ctx);

} // namespace wendle_ui::sidebar
