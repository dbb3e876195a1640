/*
 * Draws a fixed picture of four formatting bars and three status bars from made-up note states.
 * bars() is the entry point: it paints the background, turns each Formatting into tools and shows
 * them at set positions, then hands the lower part to status_bars(). open_all() works apart from
 * the drawing, writing "open" flags into the context's memory. The two meet only through the bar
 * names, which must be spelt the same in both, and the flags have to be set before the frame that
 * should show the grids.
 */
#pragma once
// The note's bars on screen: formatting bars with their grids open (the
// heading grid on an H2 line beside the table grid mid-sweep, the colour grid
// on teal and on a custom hex colour, a narrow bar with "More" open) and
// status bars of an edited note, a board and a note only to read.

#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_plugin/view.hpp"
#include "wendle_ui/statusbar/bar.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/toolbar/bar.hpp"
#include "wendle_ui/toolbar/built_in.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace bars_scene {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Kit;
namespace toolbar = wendle_ui::toolbar;
namespace statusbar = wendle_ui::statusbar;

// The lowest status bar starts at 1010 + 68 and is 26 high, so it ends at 1104, inside the 1120.
// Moving bars down means raising this too.
inline constexpr Vec2 SIZE { 1000.0f, 1120.0f };
/// Over the table grid of the first bar, on its third row and fourth column.
inline constexpr Pos2 ON_TABLE { 589.0f, 112.0f };

inline Rect bar_at(float x, float y, float width)
{
    return Rect::from_min_size({ x, y }, { width, 36.0f });
}

// Made from the name alone, with no parent region, so open_all() can work out the same id without
// a Ui.
inline gui::Id bar_id(char const* name)
{
    return gui::id::make(name);
}

/// Two plugins' tools on the right: a focus switch and a sync button.
inline std::vector<toolbar::ToolItem> plugin_tools(toolbar::Formatting const& f)
{
    toolbar::ToolRegistry registry;
    toolbar::ToolItem sync;
    sync.id = "sync";
    sync.hint = "Sync now";
    sync.group = "sync";
    sync.command = "plugin.sync.now";
    sync.icon = Icon::Clock;
    sync.plugin = "sync";
    sync.zone = toolbar::Zone::Right;
    sync.order = 800;
    sync.color = "success";
    registry.set("sync", sync);
    // Starts as a copy of sync, so zone and order 800 are shared, and the stable sort keeps sync
    // before focus. Both come before the built-in "source" tool, which is on the right with order
    // 900.
    toolbar::ToolItem focus = sync;
    focus.id = "focus";
    focus.hint = "Focus mode";
    focus.command = "plugin.focus.toggle";
    focus.icon = Icon::Eye;
    focus.group = "focus";
    // The copy brought along sync's "success" colour.
    focus.color.reset();
    focus.on = true;
    registry.set("focus", focus);
    return registry.items(toolbar::built_in(f, 6), { "Projects/Plans/Trip.md", true });
}

/// Opens the grids and the drop-down the scene shows.
inline void open_all(gui::Context& ctx)
{
    gui::Memory& memory = gui::memory_of(ctx);
    // The key is built in steps: bar name to bar id, then the tool's id within that bar, then its
    // child "open". A change to any step leaves the grid closed without an error.
    auto open = [&](char const* bar, char const* tool) {
        memory.insert_temp<bool>(gui::id::child(toolbar::tool_id(bar_id(bar), tool), "open"), true);
    };
    open("bars-wide", "heading");
    open("bars-wide", "table");
    open("bars-teal", "text-color");
    open("bars-custom", "text-color");
    // "more" is no built-in tool; it exists only once the bar folds. At 400 wide that is certain:
    // the eighteen plain command buttons alone want 18 × 28 = 504.
    open("bars-narrow", "more");
}

inline statusbar::StatusItem status_item(char const* id, char const* text, Icon icon)
{
    statusbar::StatusItem item = statusbar::StatusItem::make(id, text);
    item.icon = icon;
    return item;
}

// Stacks the bars from y down in steps of 34, the bar's 26 plus a gap of 8.
inline void status_bars(gui::ui::Ui& ui, Kit const& kit, float y)
{
    statusbar::TabInfo note;
    note.path = "Plans/Trip.md";
    note.words = 1234;
    note.line = 3;
    note.column = 7;
    note.selected = 12;
    note.cursors = 2;
    note.edited = true;
    note.notices = statusbar::NoticeBadge { "toggle_notices", 3, kit.theme.warning };
    statusbar::StatusItem synced = status_item("sync", "Synced", Icon::Check);
    synced.hint = "Everything is on the server";
    // Colours here are strings, either a theme name like this one or a hex value like the draft's
    // below, while the badge and the board take theirs from kit.theme.
    synced.icon_color = "success";
    synced.command = "plugin.sync.now";
    synced.card = wendle_plugin::view::Node::column(
        { wendle_plugin::view::Node::caption("Sync"), wendle_plugin::view::Node::note("Last synced a minute ago") });
    statusbar::StatusItem draft = status_item("draft", "Draft", Icon::Tag);
    draft.side = statusbar::Side::Left;
    draft.color = "#e0914a";
    note.items = { draft, synced };
    note.message = "Link copied to the clipboard";
    // statusbar::show() is given no id, unlike toolbar::show(), so each bar gets a child region of
    // its own over the same area.
    gui::ui::Ui first = ui.child(ui.max_rect());
    (void)statusbar::show(first, Rect::from_min_size({ 0, y }, { 1000, 26 }), &note, kit);

    statusbar::TabInfo board;
    board.path = "Boards/Roadmap.canvas";
    board.board = statusbar::BoardInfo { 14, 9, 0.8f };
    board.color = kit.theme.accent;
    gui::ui::Ui second = ui.child(ui.max_rect());
    (void)statusbar::show(second, Rect::from_min_size({ 0, y + 34 }, { 1000, 26 }), &board, kit);

    statusbar::TabInfo shared;
    shared.path = "Shared/Guide.md";
    shared.read_only = true;
    shared.words = 220;
    gui::ui::Ui third = ui.child(ui.max_rect());
    (void)statusbar::show(third, Rect::from_min_size({ 0, y + 68 }, { 1000, 26 }), &shared, kit);
}

inline void bars(gui::ui::Ui& ui, Kit const& kit)
{
    // Painted first, as everything drawn later goes on top of it.
    ui.painter().rect_filled(ui.max_rect(), gui::CornerRadius::same(0), kit.theme.bg);
    toolbar::Formatting heading;
    heading.heading = 2;
    heading.bold = true;
    heading.can_undo = true;
    auto wide = plugin_tools(heading);
    (void)toolbar::show(ui, kit, bar_at(0, 20, 1000), bar_id("bars-wide"), wide, 1.0f);

    // Starts at 270, which leaves 214 below the first bar (20 + 36 = 56) for its two open grids.
    toolbar::Formatting teal;
    teal.color = "Teal";
    teal.italic = true;
    teal.align = 2;
    auto teal_tools = toolbar::built_in(teal, 6);
    (void)toolbar::show(ui, kit, bar_at(0, 270, 1000), bar_id("bars-teal"), teal_tools, 1.0f);

    // A hex colour is not among the ten named ones, so the open grid gains an eleventh, selected
    // choice.
    toolbar::Formatting custom;
    custom.color = "#aabbcc";
    custom.source = true;
    auto custom_tools = toolbar::built_in(custom, 6);
    (void)toolbar::show(ui, kit, bar_at(0, 480, 560), bar_id("bars-custom"), custom_tools, 1.0f);

    // Default formatting: undo is disabled and no colour or heading is marked. The bar sits beside
    // the custom one, which ends at 560.
    auto narrow_tools = toolbar::built_in({}, 6);
    (void)toolbar::show(ui, kit, bar_at(600, 480, 400), bar_id("bars-narrow"), narrow_tools, 1.0f);

    status_bars(ui, kit, 1010);
}

} // namespace bars_scene
