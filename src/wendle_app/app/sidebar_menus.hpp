#pragma once

// The sidebar's context menus, built from what the application knows about
// the entry at the moment of the click. The builders only read their facts,
// so the same facts always give the same entries.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_app/app/menus.hpp"

namespace wendle_app::app::sidebar_menus {

/// One entry a plugin registered for a menu place, with its id.
struct PluginEntry {
    std::string id;
    MenuEntry entry;
    /// The plugin that put it there, and the name it shows under.
    std::string plugin;
    std::string plugin_name;
};

/// Appends a context menu's plugin entries: a rule first, then each
/// plugin's in the order they first come, a plugin with several in one
/// submenu named after it.
void add_grouped(std::vector<MenuEntry>& entries, std::vector<PluginEntry> found);

/// The entries plugins allowed in the vault registered for a menu place
/// (only those of `plugin` when given), each carrying `value`; none while
/// no plugin adds any.
using PluginEntries = std::function<std::vector<PluginEntry>(
    std::string const& place, std::optional<std::string> const& plugin, std::string const& value)>;

/// A table handed to a plugin's script: text keys and text values.
using PluginTable = std::map<std::string, std::string, std::less<>>;

/// Where the sidebar meets plugins' scripts. Each may be missing, which
/// reaches no plugin.
struct PluginSeams {
    /// A script of the plugin is running.
    std::function<bool(std::string_view plugin)> running;
    /// Tells the plugin's script that an entry of its own was chosen: the
    /// entry's place, its key and the value it carries.
    std::function<void(std::string_view plugin, std::string_view place, std::string_view key, PluginTable const&)> menu;
    /// Queues an application event for one plugin, delivered when it listens.
    std::function<void(std::string_view plugin, std::string_view event, PluginTable const&)> tell_one;
    /// The plugin holds the permission.
    std::function<bool(std::string_view plugin, std::string_view permission)> may;
    PluginEntries entries;
};

/// Shortcut texts of the commands the item menu names, as menus show them.
struct Keys {
    std::string rename;
    std::string move;
    std::string trash;
    std::string delete_forever;
};

/// What the item menu of a vault entry depends on.
struct ItemFacts {
    std::filesystem::path path;
    bool folder = false;
    bool note = false;
    bool vault_open = false;
    /// The plugins that offer to open the file: id and name, in their order.
    std::vector<std::pair<std::string, std::string>> openers;
    /// A folder's folder note, and whether the index has a waypoint in it.
    std::optional<std::filesystem::path> folder_note;
    bool folder_note_has_waypoint = false;
    /// The entry is one of the vault's templates; the vault has any.
    bool is_template = false;
    bool any_templates = false;
    /// The entry's folder keeps a manual order.
    bool manual_order = false;
    bool on_disk = false;
    bool favourite = false;
    bool hidden = false;
    /// The vault-relative path handed to plugins; empty outside a vault.
    std::string relative;
    Keys keys;
    /// A note's export entries, listed as they are.
    std::vector<MenuEntry> page;
};

/// The folder the item menu's creation entries make things in: the folder
/// itself, else the file's parent (the path itself without one).
std::filesystem::path folder_of(std::filesystem::path const& path, bool folder);

std::vector<MenuEntry> item_menu(ItemFacts const& facts, PluginEntries const& plugins = {});
std::vector<MenuEntry> tag_menu(std::string const& tag, PluginEntries const& plugins = {});
std::vector<MenuEntry> selection_menu(std::vector<std::filesystem::path> const& paths);
/// None without a vault.
std::vector<MenuEntry> new_menu(std::optional<std::filesystem::path> const& vault, PluginEntries const& plugins = {});

/// A hidden path as the heading menu lists it.
struct HiddenEntry {
    std::filesystem::path path;
    std::string name;
    bool folder = false;
};

struct HeadingFacts {
    std::string section;
    std::optional<std::filesystem::path> vault;
    bool any_templates = false;
    bool manual_order = false;
    bool show_hidden = false;
    /// In any order: the menu sorts them by path.
    std::vector<HiddenEntry> hidden;
};

std::vector<MenuEntry> heading_menu(HeadingFacts const& facts, PluginEntries const& plugins = {});

/// The section item menu. For "favourites", `favourite` is the favourite's
/// path (none gives no menu) and `starred` whether it still is one.
struct SectionItemFacts {
    wendle_ui::sidebar::action::ItemMenu const& ask;
    std::optional<std::filesystem::path> favourite;
    bool starred = false;
};

std::vector<MenuEntry> section_item_menu(SectionItemFacts const& facts, PluginEntries const& plugins = {});

/// A section id's owner and own name: the parts around its first "/".
std::optional<std::pair<std::string_view, std::string_view>> split_section(std::string_view id);

} // namespace wendle_app::app::sidebar_menus
