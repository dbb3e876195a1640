#pragma once

// The plugins as the application keeps them: those installed and those a
// preview names, what the user approved and which vaults let them in, and
// what their scripts put up in the window (menus, title-bar items, the zones
// they open for others) or hear from the sidebar. `WendleApp`'s plugin
// methods (app/plugins.cpp) reach this bookkeeping; the seams into the
// script runtime stand in for it until it comes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_app/app/plugin_looks.hpp"
#include "wendle_app/app/sidebar_menus.hpp"
#include "wendle_app/app/templates.hpp"
#include "wendle_plugin/events.hpp"
#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/vaults.hpp"
#include "wendle_script/to_script.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/sidebar/header_action.hpp"

namespace wendle_editor::highlight {
class Highlighter;
} // namespace wendle_editor::highlight

namespace wendle_script {
struct MenuInfo;
} // namespace wendle_script

namespace wendle_app::app {

/// A menu entry a plugin's script added; its place names where it goes.
struct PluginMenu {
    std::string plugin;
    std::string id;
    std::string tip;
    std::string place;
    wendle_ui::icons::Icon icon = wendle_ui::icons::Icon::Plus;
};

/// A library of ready-made shapes a plugin offers drawings as stamps
/// (app/stamps.hpp).
struct PluginStamps;

/// An item a plugin put in a zone of the window (the title bar's sides).
struct PluginItem {
    std::string plugin;
    std::string zone;
    std::string id;
    std::string title;
    std::string icon;
    std::uint8_t card_side = 2;
    /// Its icon's colour ("#rrggbb", a theme key or the plugin's own).
    std::optional<std::string> icon_color = {};
    /// Shown over the button on hover; the item's own entry holds it too.
    std::shared_ptr<wendle_plugin::view::Node const> card = {};
    friend bool operator==(PluginItem const&, PluginItem const&) = default;
};

/// A menu item or button a plugin's script put at a place, in the order
/// they came: the one list the window's menus, heading and tray buttons,
/// title-bar items and plugins' own zones are filled from.
struct ScriptItem {
    std::string plugin;
    std::string place;
    std::string key;
    /// As the script described it; shared, never changed.
    std::shared_ptr<wendle_script::MenuInfo const> info;
    /// The icon's name as the window draws it: one of the plugin's, else a
    /// built-in, else "plugin".
    std::string icon;
    /// Where the entry's card opens: 0 right, 1 left, 2 below, 3 above.
    std::uint8_t card_side = 2;
    /// The card the script described, read as a view; what shows it holds
    /// it weakly, so it goes when the entry does.
    std::shared_ptr<wendle_plugin::view::Node const> card = {};
    /// The icon's colour as the window looks it up: the plugin's own colour
    /// of that name ("{plugin}/{name}"), else the name as given.
    std::optional<std::string> icon_color = {};
    friend bool operator==(ScriptItem const&, ScriptItem const&) = default;
};

/// A named place in the window a plugin fills.
struct PluginZone {
    std::string owner;
    std::string name;
    std::string title;
    friend bool operator==(PluginZone const&, PluginZone const&) = default;
};

/// How fast a plugin may write to its log: a burst of 40 lines, then 10 a
/// second, so a script logging in a loop can't fill the log file.
inline constexpr double LOG_BURST = 40.0;
inline constexpr double LOG_RATE = 10.0;

/// One plugin's log rate, made with its first line.
struct LogBudget {
    double tokens = LOG_BURST;
    /// Lines lost since the last one written.
    std::uint64_t dropped = 0;
    /// When `tokens` was last filled up.
    std::chrono::steady_clock::time_point last;
};

/// Whether one more line may be written at `now`, and how many were lost
/// before it (to be said first); a line that may not is counted as lost.
struct LogPass {
    bool write = false;
    std::uint64_t left_out = 0;
};
LogPass take_log_token(LogBudget& budget, std::chrono::steady_clock::time_point now);

/// What the open vault lets plugins reach of it.
struct VaultReach {
    /// The vault's id as vaults.toml names it, when it has one.
    std::optional<std::string> key;
    /// Whether it is a folder on disk or a synced remote, which plugins may
    /// read as granted.
    bool shared = true;
    /// Whether it is an encrypted vault whose head lets plugins in.
    bool lets_in = false;
};

/// The permissions a vault that keeps plugins away withholds.
wendle_plugin::permission::Set vault_guarded();

/// A notice about a plugin waiting for the frame to post it: what a
/// limit reached, told where the application isn't at hand.
struct PluginTrouble {
    std::string plugin;
    /// Named once a run of the plugin: told again only after it starts anew.
    std::string once;
    std::string text;
};

/// The running plugins' scripts (app/scripts.hpp), kept out of this header
/// for the many files that include it.
struct Scripts;
struct ScriptsGone {
    void operator()(Scripts* scripts) const;
};
std::unique_ptr<Scripts, ScriptsGone> no_scripts();

/// The plugins: those installed, and those a preview names.
struct Plugins {
    std::vector<wendle_plugin::installed::Installed> installed;
    std::vector<wendle_plugin::installed::Installed> preview;
    /// Each installed folder's name with its time on disk as the last read
    /// found them: a plugin replaced in place has a new time.
    std::vector<std::pair<std::string, std::optional<std::filesystem::file_time_type>>> folders_seen;
    /// What the user approved for each plugin, and which plugins each
    /// vault lets near its notes.
    wendle_plugin::grants::Grants grants;
    wendle_plugin::vaults::VaultPlugins vaults;
    bool started = false;
    std::vector<PluginMenu> menus;
    /// Stamp libraries of the enabled plugins, a library for each file of
    /// theirs, in the order they are listed.
    std::vector<std::shared_ptr<PluginStamps const>> stamps;
    /// The sidebar's header buttons, built from `menus` while the sidebar
    /// is shown and `menus_changed` says they are out of date.
    std::vector<wendle_ui::sidebar::HeaderAction> header_actions;
    bool menus_changed = false;
    /// What each plugin hears of the application, and its queue of events
    /// waiting for its script.
    wendle_plugin::events::EventBus bus;
    /// When "note.changed" was last published for each note, frame time.
    std::map<std::filesystem::path, double> announced;
    /// The views plugins draw, and the code blocks they want coloured.
    std::shared_ptr<wendle_ui::plugin_view::HubCell> views = std::make_shared<wendle_ui::plugin_view::HubCell>();
    /// The plugins told their commands, and their zones, reached the cap.
    std::set<std::string, std::less<>> commands_capped;
    std::set<std::string, std::less<>> zones_capped;
    /// "{what} {plugin}" for each per-plugin cap of window items already
    /// said in that plugin's log.
    std::set<std::string, std::less<>> items_capped;
    /// When each plugin's recent dialogs were opened, frame time, oldest
    /// first: a chain of them pauses it.
    std::map<std::string, std::deque<double>, std::less<>> dialogs_opened;
    /// The user asked the plugin for something (ran its command, chose its
    /// menu entry, clicked in its view): the dialogs that brings are the
    /// user's doing, so they start a chain of their own.
    void asked_by_user(std::string_view plugin) { dialogs_opened.erase(std::string(plugin)); }
    /// The troubles told the user, "{plugin} {what}" each once a run, and
    /// those still to be posted.
    std::set<std::string, std::less<>> troubles_told;
    std::vector<PluginTrouble> troubles;
    /// The plugins that were switched off as they stopped by themselves:
    /// a change to their files tries them again.
    std::set<std::string, std::less<>> stopped_itself;
    /// A removed plugin's secrets and data going on a worker: the keychain
    /// may keep it waiting (a locked keyring), never the window. `done` is
    /// set once (none: all went; else why something stayed), under `lock`.
    struct DataRemoval {
        std::string plugin;
        struct Slot {
            std::mutex lock;
            std::optional<std::optional<std::string>> done;
        };
        std::shared_ptr<Slot> slot = std::make_shared<Slot>();
    };
    std::vector<DataRemoval> removing;
    /// Queues a notice about the plugin's limit `what`, once a run.
    void tell_limit(std::string const& plugin, std::string what, std::string text);
    /// (plugin, id) of the panels, tabs and sections scripts registered.
    std::vector<std::pair<std::string, std::string>> surfaces;
    /// The template namespaces plugins registered, by namespace.
    std::map<std::string, TemplateSpace> template_spaces;
    /// The scripts of the running plugins, by plugin id.
    std::unique_ptr<Scripts, ScriptsGone> scripts = no_scripts();
    /// A plugin's own preview on show: its plugin id and the preview's name.
    /// Its script is asked for it once a run, after it is told it is ready,
    /// so a reloaded script puts it up again.
    std::optional<std::pair<std::string, std::string>> screen;
    /// The screen was asked for in the script's present run.
    bool screen_asked = false;
    /// What running plugins may reach is to be worked out again.
    bool regate = false;
    /// What plugins put in the window's zones, and the zones they opened.
    std::vector<PluginItem> items;
    std::vector<PluginZone> zones;
    /// What scripts put at places; `items` and `menus` are made from it.
    std::vector<ScriptItem> script_items;
    /// The kinds of message each running script sent that nothing handles
    /// yet, each said once in its log per run.
    std::map<std::string, std::vector<std::size_t>, std::less<>> unhandled;
    /// The run-time icons registered for plugins, by full name, each once.
    std::vector<std::string> icons;
    /// What enabled plugins add to how notes look, and their scripts' macros.
    PluginLooks looks;
    /// The hover-card hooks scripts added, in the order they came.
    std::vector<wendle_ui::plugin_view::CardHook> card_hooks;
    /// The plugin that takes the editor's keys while its script runs.
    std::optional<std::string> key_taker;
    /// Each plugin-drawn block language's revision, by "{plugin}/{language}":
    /// shared with the block renderer's worker, which reads it.
    std::map<std::string, std::shared_ptr<std::atomic<std::uint64_t>>, std::less<>> block_revisions;
    /// Hands an address a script opens to the system; `open_url` when empty.
    std::function<void(std::string_view)> open_link;
    /// What stands in for plugins' scripts where the sidebar meets them.
    /// The application's own seams reach back into this record, which
    /// stays where it was made until it is released as the window goes.
    sidebar_menus::PluginSeams seams;

    /// Each plugin's log rate, and the monotonic clock it is measured by
    /// (the steady clock when empty).
    /// Mutable: refusing a question, which asks nothing else of the
    /// plugins, writes its line.
    mutable std::map<std::string, LogBudget, std::less<>> log_budgets;
    std::function<std::chrono::steady_clock::time_point()> log_clock;
    /// Where the lines within the rate go (plugin, level, text); the
    /// application's log when empty.
    std::function<void(std::string_view, std::int64_t, std::string_view)> log_sink;
    /// What the open vault lets plugins reach; a folder on disk when empty.
    std::function<VaultReach()> reach;

    /// Reads the installed plugins, their grants and which plugins each
    /// vault lets in from the configuration folder, then puts the preview's
    /// plugins in place of installed ones with their ids. Gives the folder
    /// names of the plugins added, removed or changed on disk since the last
    /// read, whose cached secrets are stale.
    std::vector<std::string> load(std::filesystem::path const& config_dir, bool trust);
    /// Approves the preview's plugins in memory and puts them in place of
    /// the installed ones with their ids (those whose manifest didn't read
    /// stay, as they match no id).
    void merge_preview(bool trust);
    /// The installed plugin with that id; none when it isn't installed or
    /// its manifest didn't read.
    wendle_plugin::installed::Installed const* find(std::string_view plugin) const;
    /// Copies of the manifests of the plugins switched on, or never switched
    /// either way, in installed order.
    std::vector<wendle_plugin::manifest::Manifest> plugins_on() const;
    /// Whether the plugin is switched on, or was never switched either way.
    bool is_on(std::string_view plugin) const;
    /// The installed plugin's name, else the id itself.
    std::string display_name(std::string const& plugin) const;
    /// Why a plugin's "zone/{owner}/{name}" names no zone, worded for its
    /// log; none when the zone is there or the key names no zone.
    std::optional<std::string> zone_missing(std::string_view key) const;

    // The frame's upkeep of what plugins show.
    /// Asks the highlighter for the code blocks plugins' views want
    /// coloured and hands over those it has finished.
    void upkeep(wendle_editor::highlight::Highlighter& highlighter);
    /// Builds the sidebar's header buttons again when the menus changed.
    void header_upkeep();

    // The seams the sidebar and menus meet plugins' scripts through.
    /// Tells the plugin's running script that its entry `key` at `place`
    /// was chosen; false when no script of it runs to hear it.
    bool chose(std::string_view plugin, std::string_view place, std::string_view key,
        sidebar_menus::PluginTable const& value) const;
    /// Whether the plugin holds the permission, as its running script says.
    bool may(std::string_view plugin, std::string_view permission) const;

    /// The plugin's gate for the open vault: none when its grants give it
    /// none; else what the vault keeps from plugins is withheld too.
    std::optional<wendle_plugin::grants::Gate> gate_of(wendle_plugin::manifest::Manifest const& manifest) const;
    /// Whether the installed plugin may use the permission here and now.
    bool plugin_may(std::string_view plugin, wendle_plugin::permission::Permission permission) const;
    /// Whether the open vault keeps the installed plugin from the notes or
    /// the editor it was granted, so its entries stay out of the window.
    bool refused_the_vault(std::string_view plugin) const;
    /// Says in its log what the vault keeps from the plugin and tells it
    /// "plugin.held_back" with those permissions (none included).
    void say_what_is_held_back(wendle_plugin::manifest::Manifest const& manifest);
    /// Writes a line to the plugin's log at the level (0 error .. 4 trace)
    /// within its rate; past it, lines are lost and counted.
    void log(std::string_view plugin, std::int64_t level, std::string_view text) const;
    /// The error line that says why its script stopped, written past the
    /// rate: a script that logged in a loop must not hide its own end.
    void log_stop(std::string_view plugin, std::string_view text) const;

    /// Why the installed plugin may not do what the permission covers; none
    /// when it may. The one place that asks a plugin's gate for a single
    /// permission: the gate is made from the grants as they are now, so a
    /// switch or approval counts from the next call on. A refusal of the
    /// grant is written to the plugin's log.
    std::optional<std::string> refused(std::string_view plugin, wendle_plugin::permission::Permission permission) const;

    /// Hands a message to the plugin's running script; false when it has
    /// none running (then nothing was sent).
    bool to_script(std::string_view plugin, wendle_script::ToScript message);

private:
    void write_log(std::string_view plugin, std::int64_t level, std::string_view text, bool always) const;
};

} // namespace wendle_app::app
