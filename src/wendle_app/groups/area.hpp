#pragma once
// The editors area around the groups' contents: where each group's strip,
// formatting bar and body go, the dividers between groups (drawn and
// dragged), and the zones a dragged tab can be dropped on to split a group or
// join it. The contents themselves are drawn by the application.

#include <optional>
#include <span>

#include "gui/ui.hpp"
#include "wendle_app/groups/groups.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_app::groups::area {

/// The height of a tab strip, inside a group that does not touch the top.
inline constexpr float STRIP_HEIGHT = 34.0f;
/// The height of a formatting bar.
inline constexpr float BAR_HEIGHT = 36.0f;
/// How far a divider's handle reaches past its 1-point line on every side.
inline constexpr float DIVIDER_REACH = 3.0f;
/// The share of a body's width or height that is an edge zone for a drop.
inline constexpr float DROP_EDGE = 0.22f;

/// Where one group's parts go.
struct Slots {
    gui::Rect strip;
    /// Zero high when the group shows no formatting bar.
    gui::Rect tools;
    gui::Rect body;
    bool operator==(Slots const&) const = default;
};

/// Splits a group's rectangle `rect` (from `Groups::rects` over `middle`) into
/// strip, bar (`bar` high, 0 for none) and body. A group touching the middle's
/// top has its strip in `strip_row` above it; any other keeps its strip in its
/// own top 34 points.
Slots place(gui::Rect const& rect, gui::Rect const& middle, gui::Rect const& strip_row, float bar);

/// Where over a body a dragged tab would land.
enum class Zone : std::uint8_t { Left, Right, Above, Below, Centre };

/// The zone of `pointer` over `body`: the outer 22 per cent of the width, then
/// of the height, are edges; the rest is the centre.
Zone zone_at(gui::Rect const& body, gui::Pos2 pointer);
/// The side a zone splits to; none for the centre.
std::optional<Side> side_of(Zone zone);
/// The highlight of a zone: its half of the body, or all of it, shrunk by 6.
gui::Rect highlight(gui::Rect const& body, Zone zone);

/// The handle of a divider: its line grown by 3 points on every side, within
/// `clip`.
gui::Rect divider_handle(Divider const& divider, gui::Rect const& clip);
/// What is painted of a divider: its line, reaching up through the strip row
/// when it stands between side-by-side groups from the middle's top.
gui::Rect divider_paint(Divider const& divider, gui::Rect const& middle, gui::Rect const& strip_row);

/// Draws every divider and drags the one under the pointer, resizing the
/// groups as it moves. True in the frame a drag ends: the caller saves the
/// session then, once per drag.
bool show_dividers(gui::ui::Ui& ui, Groups& groups, std::span<Divider const> dividers, gui::Rect const& middle,
    gui::Rect const& strip_row, wendle_ui::theme::Theme const& theme);

/// A tab let go over a group's body.
struct Drop {
    TabId tab = 0;
    GroupId group = 0;
    Zone zone = Zone::Centre;
    bool operator==(Drop const&) const = default;
};

/// While a tab from a strip is dragged over one of `bodies` (each a group and
/// its body rectangle), highlights the zone under the pointer; gives the drop
/// in the frame the tab is let go there.
std::optional<Drop> show_tab_drop(
    gui::ui::Ui& ui, std::span<Placement const> bodies, wendle_ui::theme::Theme const& theme);

/// Carries out a drop: an edge splits the group on that side, the centre
/// moves the tab to the group's end. False when the split is refused (the
/// tab is alone in that very group); the caller then shows "A split needs a
/// note on each side: open another one first", else activates the tab.
bool apply(Groups& groups, Drop const& drop);

/// While files from outside hover over the window, keeps the window painting
/// and, when the pointer is unknown or over `middle` and the sidebar shows no
/// drop target of its own, shows where they would go: into the open note
/// (`note_open`) or the vault. Dropping them is not handled here.
void show_file_hint(
    gui::ui::Ui& ui, gui::Rect const& middle, bool note_open, bool sidebar_target, wendle_ui::widgets::Kit const& kit);

} // namespace wendle_app::groups::area
