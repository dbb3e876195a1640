#pragma once
// Drops onto the sidebar: what the pointer is over while something is
// carried, the highlight or insertion mark that shows it, closed folders
// that open under a resting pointer, the list scrolling at its edges, and the
// request a release makes. Files from outside land in the folder under the
// pointer, kept as the sidebar's drop folder.

#include <filesystem>
#include <optional>

#include "gui/shape.hpp"
#include "gui/ui.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/sections.hpp"
#include "wendle_ui/sidebar/action.hpp"
#include "wendle_ui/sidebar/context.hpp"
#include "wendle_ui/sidebar/sidebar.hpp"

namespace wendle_ui::sidebar {

/// How long a drag rests on a closed folder or folder item before it opens.
inline constexpr double SPRING_SECONDS = 0.6;
/// How fast the list scrolls with the pointer on its top or bottom edge.
inline constexpr float EDGE_SCROLL_SPEED = 700.0f;
/// How far in from the list's edges the scrolling starts.
inline constexpr float EDGE_ZONE = 32.0f;

/// The id of the sidebar's scrolling list.
gui::Id list_id();

/// A tree row picked up: a folder carries its path, a file its link. While
/// it is dragged the pointer grabs it and its ghost follows.
void drag_row(gui::ui::Ui& ui, gui::Response const& row, wendle_core::vault::Node const& node, icons::Icon icon,
    std::string_view name, SidebarContext const& context);

/// While `row` is dragged: the grabbing hand, and the ghost of its icon and
/// name at the pointer.
void drag_ghost(
    gui::ui::Ui& ui, gui::Response const& row, icons::Icon icon, std::string_view name, SidebarContext const& context);

/// Before the list draws: what is carried this frame, as the tree and the
/// sections see it, and scrolling at the list's edges while it is.
void begin_drops(gui::ui::Ui& ui, gui::Rect const& visible, Sidebar& sidebar, SidebarContext const& context);

/// The tree's drop, after it drew: the request a release makes, or the
/// highlight to paint beneath the tree's rows. `zone_top` is where the notes
/// section began, above its header.
std::optional<gui::Shape> drop_zone(gui::ui::Ui& ui, gui::Rect const& visible, Sidebar& sidebar,
    SidebarContext const& context, Actions& actions, float zone_top);

/// A section's drop, right after its items: the request a release makes, or
/// the highlight to paint beneath them (an insertion mark is painted at
/// once). `section_top` is where the section began, above its header.
std::optional<gui::Shape> section_drop(gui::ui::Ui& ui, gui::Rect const& visible, sections::Section const& section,
    Sidebar& sidebar, SidebarContext const& context, float section_top, Actions& actions);

/// Opens `folder` once a drag has rested on it long enough; never the root
/// or a folder already open.
void spring_open(
    gui::ui::Ui& ui, std::filesystem::path const& folder, std::filesystem::path const& root, Sidebar& sidebar);

/// Scrolls the list while the pointer is near its top or bottom edge, and
/// passes the wheel on while a drag holds it.
void scroll_while_dragging(gui::ui::Ui& ui, gui::Rect const& visible, float pointer_y);

/// A drop target's highlight across the list from `left` to `right`.
gui::Shape drop_highlight(float left, float right, float top, float bottom, theme::Theme const& theme);
/// The line between two rows of the tree where an entry would be placed.
gui::Shape insertion_line(float left, float right, float y, theme::Theme const& theme);
/// The mark between a section's items: a ring at (`x`, `y`) and a line on to
/// `right` less 12.
void section_marker(gui::Painter const& painter, float x, float y, float right, theme::Theme const& theme);

} // namespace wendle_ui::sidebar
