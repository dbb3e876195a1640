#pragma once
// The window's chrome on screen: title bars in their states (plugin buttons
// around the hovered search field with its key hint, badges, pinned and
// panels buttons, a bar too narrow for the field), tab strips (active,
// hovered, unsaved, preview and coloured tabs, a strip of a group without
// the focus, an overflowing "+7" strip with its list open on two matches),
// and a tab dragged over its strip with a drop mark on the next strip.
// Shared by the gallery and the strip benchmark.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/tab_list.hpp"
#include "wendle_ui/tabs.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/titlebar.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace chrome_scene {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Kit;
namespace tabs = wendle_ui::tabs;
namespace titlebar = wendle_ui::titlebar;
namespace tab_list = wendle_ui::tab_list;

inline Rect band(float y, float width, float height)
{
    return Rect::from_min_size({ 0.0f, y }, { width, height });
}

// --- Title bars.

inline constexpr Vec2 TITLEBAR_SIZE { 1000.0f, 200.0f };
/// Over the first bar's search field.
inline constexpr Pos2 ON_FIELD { 500.0f, 39.0f };

inline titlebar::Tool tool(std::string label, Icon icon)
{
    titlebar::Tool t;
    t.label = std::move(label);
    t.icon = icon;
    return t;
}

inline void titlebars(gui::ui::Ui& ui, Kit const& kit)
{
    titlebar::Bar full;
    full.palette_keys = "Ctrl+K";
    full.sidebar_keys = "Ctrl+\\";
    full.panels = false;
    full.pinned = { tool("Notifications", Icon::Bell), tool("Outline", Icon::List) };
    full.pinned[0].badge = 3;
    full.pinned[1].badge = 12;
    full.left = { tool("Daily note", Icon::Calendar), tool("Graph", Icon::Graph) };
    full.right = { tool("Sync", Icon::Clock) };
    full.right[0].color = kit.theme.success;
    // Each bar in a region of its own: the bars' widgets take their ids from it.
    gui::ui::Ui first = ui.child(ui.max_rect());
    (void)titlebar::show(first, band(20, 1000, 38), full, kit);

    // The side panel shown through a pinned button, the palette open.
    titlebar::Bar shown = full;
    shown.palette_open = true;
    shown.sidebar_shown = true;
    shown.panels = true;
    shown.pinned[1].active = true;
    shown.pinned[0].badge = 0;
    gui::ui::Ui second = ui.child(ui.max_rect());
    (void)titlebar::show(second, band(80, 1000, 38), shown, kit);

    // The picker open over a hidden panel; a bar too narrow for the field.
    titlebar::Bar narrow = full;
    narrow.picker_open = true;
    gui::ui::Ui third = ui.child(ui.max_rect());
    (void)titlebar::show(third, band(140, 320, 38), narrow, kit);
}

// --- Tab strips and the tab list.

inline constexpr Vec2 TABS_SIZE { 1000.0f, 520.0f };
/// Over the first tab of the first strip.
inline constexpr Pos2 ON_TAB { 40.0f, 37.0f };

inline tabs::TabInfo tab(std::string_view title, std::uint64_t id, Icon icon = Icon::FileText)
{
    tabs::TabInfo t;
    t.title = title;
    t.id = id;
    t.icon = icon;
    return t;
}

/// What the tabs scene keeps between frames.
struct TabsState {
    std::vector<std::string> titles;
    std::vector<std::string> folders;
    tab_list::TabList list = tab_list::TabList::open(2, { 0, 0 }, 0.0);

    TabsState()
    {
        char const* names[] = { "Inbox", "Plan for spring", "Meeting notes", "Reading list", "Budget", "Recipes",
            "Travel", "Garden plan", "Ideas", "Journal", "Contacts", "Books", "Films", "Music", "Workouts", "Birthdays",
            "Passwords hint", "Gifts", "Packing", "Chores" };
        for (std::size_t i = 0; i < 20; ++i) {
            titles.emplace_back(names[i]);
            folders.emplace_back(i % 3 == 0 ? "home" : i % 3 == 1 ? "work/projects" : "");
        }
        list.focus_find = false;
        list.find = "plan";
    }
};

inline void strips(gui::ui::Ui& ui, Kit const& kit, TabsState& state)
{
    std::vector<tabs::TabInfo> first { tab("Reading list", 1), tab("Weekly review", 2), tab("Draft essay", 3),
        tab("Quick look", 4), tab("Roadmap", 5, Icon::Canvas) };
    first[1].detail = "work/Weekly review.md";
    first[2].dirty = true;
    first[3].preview = true;
    first[4].color = wendle_ui::theme::parse_color("#e0914a");
    (void)tabs::show(ui, band(20, 1000, 34), first, tabs::Group { 1, 1, true, false }, kit);

    // A group without the focus, its active tab coloured and unsaved.
    std::vector<tabs::TabInfo> second { tab("Budget", 11), tab("Recipes", 12), tab("Travel", 13) };
    second[0].color = wendle_ui::theme::parse_color("#4aa3e0");
    second[1].dirty = true;
    (void)tabs::show(ui, band(70, 1000, 34), second, tabs::Group { 3, 0, false, false }, kit);

    // Nine tabs where two fit: "+7", with the list open for this group.
    std::vector<tabs::TabInfo> third;
    for (std::size_t i = 0; i < 9; ++i)
        third.push_back(tab(state.titles[i], 100 + i));
    auto acts = tabs::show(ui, band(120, 420, 34), third, tabs::Group { 2, 0, true, true }, kit);
    for (auto const& act : acts)
        if (auto const* at = std::get_if<tabs::action::ListAt>(&act))
            state.list.anchor = at->point;

    std::vector<tab_list::TabRow> rows;
    for (std::size_t i = 0; i < state.titles.size(); ++i) {
        tab_list::TabRow row;
        row.title = state.titles[i];
        row.id = 100 + i;
        if (!state.folders[i].empty())
            row.detail = state.folders[i];
        row.active = i == 1;
        row.dirty = i == 7;
        rows.push_back(row);
    }
    (void)state.list.show(ui.ctx(), rows, kit, 100.0);
}

// --- A dragged tab.

inline constexpr Vec2 DRAG_SIZE { 700.0f, 150.0f };
/// The drag: pressed on the second tab of the upper strip, then carried
/// right and down into the lower strip while still within the upper one's band.
inline constexpr Pos2 DRAG_FROM { 8.0f + 112.0f + 40.0f, 57.0f };
inline constexpr Pos2 DRAG_TO { 8.0f + 112.0f + 100.0f, 86.0f };

inline void dragged(gui::ui::Ui& ui, Kit const& kit)
{
    std::vector<tabs::TabInfo> upper { tab("One", 1), tab("Two", 2), tab("Six", 3), tab("Ten", 4) };
    upper[1].color = wendle_ui::theme::parse_color("#4aa3e0");
    (void)tabs::show(ui, band(40, 700, 34), upper, tabs::Group { 1, 1, true, false }, kit);
    std::vector<tabs::TabInfo> lower { tab("Far", 11), tab("Away", 12), tab("Else", 13) };
    (void)tabs::show(ui, band(80, 700, 34), lower, tabs::Group { 2, 0, false, false }, kit);
}

} // namespace chrome_scene
