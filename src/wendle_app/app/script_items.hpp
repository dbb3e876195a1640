#pragma once

// What plugins' scripts put into the window's bars and places: status items,
// formatting bar buttons, menu items and buttons, and the zones plugins open
// for each other. The rows of the script message table that put them up
// (app/script_asked.cpp) and the one way they are all taken down again.

#include "wendle_app/app/plugins.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_script/from_script.hpp"
#include "wendle_ui/statusbar/items.hpp"
#include "wendle_ui/toolbar/tools.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_app::app {

struct Registries;
class PluginCards;

/// What a script's description was read into, and the one warning for its
/// log when a placement word was unknown.
template<typename Item> struct Read {
    Item item;
    std::optional<std::string> warning;
};

/// The status item a plugin's script described under `key` (its id, "/" and
/// the script's key): a text alone is the item's text; entries of the wrong
/// kind count as absent. An unknown side is the right one, with a warning.
Read<wendle_ui::statusbar::StatusItem> script_status_item(wendle_plugin::manifest::Manifest const& manifest,
    std::string const& key, wendle_plugin::store::Value const& description);
/// The formatting bar button a plugin's script described, read the same way:
/// the plugin icon and order 900 unless it says, an unknown zone the left.
Read<wendle_ui::toolbar::ToolItem> script_tool_item(wendle_plugin::manifest::Manifest const& manifest,
    std::string const& key, wendle_plugin::store::Value const& description);

/// Where an entry's card opens, as a `wendle_ui::widgets::CardSide`:
/// "right" 0, "left" 1 and "above" 3 as named, anything else 2, below.
std::uint8_t entry_card_side(std::optional<std::string> const& side);

namespace script_ui {

    /// Most status items, formatting bar buttons and menu entries one plugin
    /// keeps of each: a script looping over fresh keys would otherwise fill
    /// the bars and menus, and the frame with them.
    inline constexpr std::size_t ITEMS_MAX = 64;
    inline constexpr std::size_t ENTRIES_MAX = 256;

    /// Shows, changes or (with no look) takes away a plugin's status item.
    void status(Plugins& plugins, Registries& registries, std::string const& plugin,
        wendle_script::from_script::SetStatus said);
    /// The same for a formatting bar button.
    void tool(
        Plugins& plugins, Registries& registries, std::string const& plugin, wendle_script::from_script::SetTool said);

    /// Puts a menu item or button at its place, replacing the plugin's own
    /// with the same place and key; a place that isn't there is said in its
    /// log, and the item is kept all the same.
    void add_item(Plugins& plugins, std::string const& plugin, wendle_script::from_script::AddMenuItem said);
    void remove_item(Plugins& plugins, std::string const& plugin, wendle_script::from_script::RemoveMenuItem said);
    /// Most zones of its own one plugin opens: a script looping over fresh
    /// names would otherwise flood the places others fill.
    inline constexpr std::size_t ZONES_MAX = 64;
    /// Opens (or retitles, in its place) the plugin's own zone.
    void open_zone(Plugins& plugins, std::string const& plugin, wendle_script::from_script::OpenZone said);
    /// Takes the plugin's zone away with everything others put in it.
    void close_zone(Plugins& plugins, std::string const& plugin, wendle_script::from_script::CloseZone said);
    /// Tells the owner of the plugin zone at `place` ("zone/{owner}/{name}"),
    /// when it listens, that the entries in it changed: "zone.changed" with
    /// "{owner}/{name}". Any other place tells nobody.
    void zone_changed(Plugins& plugins, std::string_view place);
    /// The owner of a zone pressed an entry: the plugin that put it there
    /// hears it, when it did.
    void run_entry(Plugins& plugins, std::string const& owner, wendle_script::from_script::RunEntry said);
    /// What other plugins put in `owner`'s zone `zone`, as
    /// `[#{plugin, key, title, icon, icon_color}]` in the order they came:
    /// the icon as drawn, the colour only when one was given, and none of a
    /// plugin the open vault keeps out.
    wendle_plugin::store::Value zone_entries(Plugins const& plugins, std::string_view owner, std::string_view zone);

    /// Registers a kind of board card, last in the order; a kind whose name
    /// holds a "/" is refused in its log, as card views are named
    /// "board/{kind}/{card id}" and split at the first "/".
    void add_board_card(
        PluginCards& cards, Plugins& plugins, std::string const& plugin, wendle_script::from_script::AddBoardCard said);
    void remove_board_card(
        PluginCards& cards, std::string const& plugin, wendle_script::from_script::RemoveBoardCard const& said);

    /// Takes down everything the plugin's script put up through these rows.
    void forget(Plugins& plugins, Registries& registries, std::string const& plugin);

    /// The seams the sidebar and menus reach plugins' scripts through: the
    /// running scripts, and the entries of `script_items`.
    void attach(Plugins& plugins);

} // namespace script_ui

} // namespace wendle_app::app
