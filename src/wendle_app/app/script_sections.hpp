#pragma once

// The sidebar sections plugins' scripts put up: the item tables their
// scripts send, read into the sidebar's own items within fixed bounds, and
// the rows of the script message table that put sections up, fill them and
// take them down.

#include "wendle_plugin/store.hpp"
#include "wendle_script/from_script.hpp"
#include "wendle_ui/sections.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wendle_app::app {

struct Registries;
struct Plugins;

/// The most top-level entries of a script's section read.
inline constexpr std::size_t SECTION_ENTRIES = 500;
/// Items above this depth (the top level is 0) are folders when they have
/// children; one at it is a leaf, whatever it holds: nine levels at most.
inline constexpr std::size_t SECTION_DEPTH = 8;
/// The most items of one section's whole tree: children have no cap of
/// their own, and a folder of a million would stall every frame.
inline constexpr std::size_t SECTION_ITEMS_MAX = 5000;

/// The items a script gave a section: entries that aren't tables, or lack a
/// text `id` or `name`, are skipped with their children; values of the wrong
/// kind count as absent. A `note` is taken only with `vault` set, by a
/// relative path none of whose parts is empty or ".."; it wins over
/// `command`. Without `notes` an item's drop rules keep only "items".
/// Past `SECTION_ITEMS_MAX` items in all, the rest are left out and `cut`,
/// when given, is set.
std::vector<wendle_ui::sections::Item> script_section_items(wendle_plugin::store::Value const& items,
    std::optional<std::filesystem::path> const& vault, bool notes, bool* cut = nullptr);

namespace script_ui {

    /// Puts up (or retitles) the plugin's section "{plugin}/{key}".
    void add_section(Registries& registries, std::string const& plugin, wendle_script::from_script::AddSurface said);
    /// Replaces the items of the plugin's section; a key it didn't put up
    /// changes nothing. A tree cut to `SECTION_ITEMS_MAX` is said once in
    /// the plugin's log.
    void set_section(Plugins& plugins, Registries& registries, std::string const& plugin,
        wendle_script::from_script::SetSection said, std::optional<std::filesystem::path> const& vault, bool notes);
    void remove_section(Registries& registries, std::string const& plugin, std::string const& key);
    /// Takes down every section of the plugin.
    void forget_sections(Registries& registries, std::string const& plugin);

} // namespace script_ui

} // namespace wendle_app::app
