#pragma once
// The settings overlay: a resizable card over the dimmed window with the list
// of pages down its left (built-in pages, then plugin pages, and the foot of
// the list) and the open page on its right. The overlay owns the pages and
// which one is open; what a page wants beyond the settings it changes is
// handed to the application as actions, which it carries out after the frame.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gui/texture.hpp"
#include "gui/ui.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::settings {
struct Settings;
} // namespace wendle_ui::settings

namespace wendle_ui::theme {
struct Theme;
struct ThemeEntry;
} // namespace wendle_ui::theme

namespace wendle_ui::commands {
class CommandRegistry;
} // namespace wendle_ui::commands

namespace wendle_ui::property_types {
class PropertyTypes;
} // namespace wendle_ui::property_types

namespace wendle_ui::schema {
class PropertyRegistry;
} // namespace wendle_ui::schema

namespace wendle_plugin::vaults {
class VaultPlugins;
} // namespace wendle_plugin::vaults

namespace wendle_plugin::grants {
struct Grants;
} // namespace wendle_plugin::grants

namespace wendle_plugin::installed {
struct Installed;
} // namespace wendle_plugin::installed

namespace wendle_ui::settings_page {

/// What a frame of the overlay asks of the application: one value per thing
/// a page can't do by itself.
namespace action {
    struct OpenUrl {
        std::string address;
        bool operator==(OpenUrl const&) const = default;
    };
    /// Close the overlay. One asked for by Escape leaves a focused field
    /// first; the close button and a click outside close it at once.
    struct Close {
        bool escape = false;
        bool operator==(Close const&) const = default;
    };
    /// The settings record changed and is to be saved.
    struct Changed {
        bool operator==(Changed const&) const = default;
    };
    struct ChangeVault {
        bool operator==(ChangeVault const&) const = default;
    };
    struct ChangePassphrase {
        bool operator==(ChangePassphrase const&) const = default;
    };
    struct NewVault {
        bool operator==(NewVault const&) const = default;
    };
    struct AllowPlugins {
        bool allowed = false;
        bool operator==(AllowPlugins const&) const = default;
    };
    struct RememberVault {
        bool remember = false;
        bool operator==(RememberVault const&) const = default;
    };
    struct AllowPluginHere {
        std::string plugin;
        bool allowed = false;
        bool operator==(AllowPluginHere const&) const = default;
    };
    struct OpenThemesFolder {
        bool operator==(OpenThemesFolder const&) const = default;
    };
    struct PickFont {
        bool for_code = false;
        bool operator==(PickFont const&) const = default;
    };
    struct PickBackdrop {
        bool operator==(PickBackdrop const&) const = default;
    };
    struct CopyIconNames {
        bool operator==(CopyIconNames const&) const = default;
    };
    struct SetColor {
        std::string key;
        gui::Color32 color;
        bool operator==(SetColor const&) const = default;
    };
    struct SaveTheme {
        std::string name;
        bool operator==(SaveTheme const&) const = default;
    };
    struct RevertTheme {
        bool operator==(RevertTheme const&) const = default;
    };
    struct NewIconPack {
        bool operator==(NewIconPack const&) const = default;
    };
    struct ReloadIcons {
        bool operator==(ReloadIcons const&) const = default;
    };
    struct OpenIconsFolder {
        bool operator==(OpenIconsFolder const&) const = default;
    };
    struct SetIcon {
        icons::Icon icon;
        std::filesystem::path file;
        bool operator==(SetIcon const&) const = default;
    };
    struct PickIcon {
        icons::Icon icon;
        bool operator==(PickIcon const&) const = default;
    };
    struct RemoveIcon {
        icons::Icon icon;
        bool operator==(RemoveIcon const&) const = default;
    };
    struct Run {
        keymap::Command command;
        bool operator==(Run const&) const = default;
    };
    struct OpenNote {
        std::filesystem::path path;
        bool operator==(OpenNote const&) const = default;
    };
    struct CreateDailyTemplate {
        bool operator==(CreateDailyTemplate const&) const = default;
    };
    struct ReviewPlugin {
        std::string plugin;
        bool operator==(ReviewPlugin const&) const = default;
    };
    struct SetPluginEnabled {
        std::string plugin;
        bool enabled = false;
        bool operator==(SetPluginEnabled const&) const = default;
    };
    struct OpenPluginsFolder {
        bool operator==(OpenPluginsFolder const&) const = default;
    };
    struct PluginSettingChanged {
        std::string plugin;
        std::string key;
        bool operator==(PluginSettingChanged const&) const = default;
    };
    struct InstallPluginFile {
        bool operator==(InstallPluginFile const&) const = default;
    };
    struct RemovePlugin {
        std::string plugin;
        bool operator==(RemovePlugin const&) const = default;
    };
    struct ShowPluginReadme {
        std::string plugin;
        bool operator==(ShowPluginReadme const&) const = default;
    };
    struct OpenLogsFolder {
        bool operator==(OpenLogsFolder const&) const = default;
    };
    struct Copy {
        std::string text;
        bool operator==(Copy const&) const = default;
    };
    struct CheckForUpdates {
        bool operator==(CheckForUpdates const&) const = default;
    };
    struct RestartToUpdate {
        bool operator==(RestartToUpdate const&) const = default;
    };
    struct LinkPluginFolder {
        bool operator==(LinkPluginFolder const&) const = default;
    };
    struct ReloadPlugin {
        std::string plugin;
        bool operator==(ReloadPlugin const&) const = default;
    };
} // namespace action

using Action = std::variant<action::OpenUrl, action::Close, action::Changed, action::ChangeVault,
    action::ChangePassphrase, action::NewVault, action::AllowPlugins, action::RememberVault, action::AllowPluginHere,
    action::OpenThemesFolder, action::PickFont, action::PickBackdrop, action::CopyIconNames, action::SetColor,
    action::SaveTheme, action::RevertTheme, action::NewIconPack, action::ReloadIcons, action::OpenIconsFolder,
    action::SetIcon, action::PickIcon, action::RemoveIcon, action::Run, action::OpenNote, action::CreateDailyTemplate,
    action::ReviewPlugin, action::SetPluginEnabled, action::OpenPluginsFolder, action::PluginSettingChanged,
    action::InstallPluginFile, action::RemovePlugin, action::ShowPluginReadme, action::OpenLogsFolder, action::Copy,
    action::CheckForUpdates, action::RestartToUpdate, action::LinkPluginFolder, action::ReloadPlugin>;

/// The action's name and payload, for logs: "SetPluginEnabled { plugin:
/// \"a.b\", enabled: true }".
std::string debug_text(Action const& action);

/// One channel the updater offers.
struct Channel {
    std::string name;
    /// The newest version the feed lists for it.
    std::optional<std::string> version;
    /// A line saying what the channel is for; channels read from the feed have none.
    std::optional<std::string> about;
    bool operator==(Channel const&) const = default;
};

/// The button beside the updater's status line; one byte.
enum class UpdateButton : std::uint8_t { CheckNow, Restart, Download };

/// The updater's state as the General page shows it, built for the frame.
struct UpdateView {
    std::string status;
    /// The host the update source asks.
    std::string host;
    /// The build's own channel.
    std::string channel;
    std::vector<Channel> channels;
    /// The build updates itself; without, the page shows the status alone.
    bool enabled = false;
    std::optional<UpdateButton> button;
    /// The running build's version, for the version row.
    std::string version;
};

/// A kind of file a plugin can show in a tab.
struct FileKind {
    /// Its key in the `open_with` setting.
    std::string key;
    std::string name;
    /// (view id, view title) of each plugin view that can show it.
    std::vector<std::pair<std::string, std::string>> views;
};

/// What the application gathers for the pages in each frame the overlay is
/// drawn; lists and objects are borrowed from it for the frame. An object it
/// doesn't have (a test's, or one not loaded yet) is null.
struct SettingsEnv {
    /// The picture behind the window as loaded, with its size in pixels.
    std::optional<std::pair<gui::TextureId, gui::Vec2>> backdrop_picture {};
    wendle_plugin::vaults::VaultPlugins const* vault_plugins = nullptr;
    std::span<theme::ThemeEntry const> themes {};
    /// (name, label) of each icon pack offered.
    std::span<std::pair<std::string, std::string> const> packs {};
    /// What the overlay makes its kit of.
    theme::Theme const& theme;
    fonts::FontSet const& fonts;
    commands::CommandRegistry const* commands = nullptr;
    std::span<wendle_plugin::installed::Installed const> installed {};
    wendle_plugin::grants::Grants const* grants = nullptr;
    property_types::PropertyTypes const* property_types = nullptr;
    schema::PropertyRegistry const* properties = nullptr;
    /// Each running plugin's script times.
    std::span<std::pair<std::string, wendle_perf::ScriptTime> const> script_times {};
    std::optional<UpdateView> update {};
    /// The spell checker's status line; empty for none.
    std::string spell_status {};
    /// (code, name) of each spelling language this computer offers.
    std::span<std::pair<std::string, std::string> const> spell_languages {};
    /// Empty until the system's font list is read.
    std::span<fonts::ListedFamily const> font_families {};
    std::span<FileKind const> file_kinds {};
    std::optional<std::filesystem::path> vault_folder {};
    /// The open vault's id among the vaults' plugin lists.
    std::optional<std::string> vault_id {};
    std::optional<std::filesystem::path> settings_file {};
    std::optional<std::string> theme_problem {};
    std::optional<std::string> icon_problem {};
    /// The open vault's storage is not shared: an encrypted single-file vault
    /// or one in memory.
    bool encrypted_vault = false;
    /// That vault lets every plugin at its notes.
    bool plugins_may = false;
    /// This computer keeps the encrypted vault's key.
    bool key_kept = false;
    /// The keychain hasn't said yet whether it keeps the key: the switch
    /// shows that and takes no flip.
    bool key_asking = false;
    /// The theme has colour edits not saved.
    bool unsaved_theme = false;
    bool developer = false;
    /// The developer switch "Show frame timings" is on.
    bool frame_timings = false;
};

/// What a page's `show` is handed in a frame.
struct PageContext {
    /// Set by the page to have the overlay open a page ("id" or "id/item")
    /// once the body is drawn; empty each frame.
    std::optional<std::string> open;
    /// The live settings: a page writes them and pushes `Changed`.
    settings::Settings& settings;
    SettingsEnv const& env;
    /// Where the page pushes its requests, in order.
    std::vector<Action>& actions;
    widgets::Kit kit;
};

/// The size the overlay takes until the user gives it another.
inline constexpr gui::Vec2 DEFAULT_SIZE { 800.0f, 580.0f };

/// Where a page is listed.
enum class Place : std::uint8_t { List, Foot };

/// One page of the overlay.
class Page {
public:
    virtual ~Page() = default;

    /// The stable name other pages open this one by, which also keeps it
    /// open across a rebuild of the plugin pages.
    virtual std::string_view id() const = 0;
    /// Its name in the list and its heading.
    virtual std::string_view title() const = 0;
    virtual icons::Icon icon() const = 0;
    virtual Place place() const { return Place::List; }
    /// Draws the page's body for this frame.
    virtual void show(gui::ui::Ui& ui, PageContext& context) = 0;
    /// While it answers yes the overlay leaves Escape to the page.
    virtual bool wants_keys() const { return false; }
    /// Called by the application on the open page each frame before it
    /// handles keys; an action given is handled like one pushed by `show`.
    virtual std::optional<Action> capture(gui::Context& ctx)
    {
        (void)ctx;
        return std::nullopt;
    }
    /// Another page is opened in its place.
    virtual void leave() { }
    /// `open_page` names an item of this page: the text after the first "/".
    virtual void open_item(std::string_view item) { (void)item; }
    /// The sub-page shown now, if the page is not at its top.
    virtual std::optional<std::string> subpage() const { return std::nullopt; }
    /// Back to the page's top: the back arrow, or the open page chosen again.
    virtual void back() { }
};

/// The body of a page whose settings are not built yet: says so.
void not_available(gui::ui::Ui& ui, PageContext& context, std::string_view what);

/// Makers of the pages listed after the plugin pages; starts empty.
struct PageRegistry {
    std::vector<std::function<std::unique_ptr<Page>()>> makers;
};

/// The overlay: its pages and which one is open.
struct SettingsPage {
    /// The built-in pages, then the plugin pages, then the makers' pages.
    std::vector<std::unique_ptr<Page>> pages;
    std::size_t open = 0;
    /// Where the plugin pages start, and how many there are.
    std::size_t first_plugin = 0;
    std::size_t plugin_count = 0;

    /// The built-in pages in their order, `plugin_pages`, then a page of each
    /// maker; open on the Editor page.
    static SettingsPage with_pages(PageRegistry const& registry, std::vector<std::unique_ptr<Page>> plugin_pages);
    /// The ids of the built-in pages in their order: what a page named from
    /// outside the window (a preview's) is one of.
    static std::vector<std::string> built_in_ids();
    /// Puts `plugin_pages` in place of the plugin pages, keeping the open page
    /// by its id (else the Plugins page, else the first). Calls no `leave`.
    void set_plugin_pages(std::vector<std::unique_ptr<Page>> plugin_pages);
    /// Opens the page "id" or "id/item", handing it the item; the open page's
    /// own id takes it back to its top. False, changing nothing, for an id no
    /// page has.
    bool open_page(std::string_view target);

    /// The indices of the pages placed at `place`, in page order.
    std::vector<std::size_t> placed(Place place) const;
    /// Of `indices`, the built-in pages' (`plugins` false) or the others'.
    std::vector<std::size_t> listed(std::span<std::size_t const> indices, bool plugins) const;
    /// Acts on a page chosen from the list: the open page goes back to its
    /// top; another is opened after the open one is left. An index past the
    /// last page (the list changed) changes nothing.
    void pick(std::size_t index);

    /// Draws the overlay as the modal "settings" and gives this frame's
    /// actions in the order they were pushed: Escape first (unless the open
    /// page wants keys), then the body's, then a click on the backdrop.
    std::vector<Action> show(gui::Context& ctx, settings::Settings& settings, SettingsEnv const& env);
};

/// The card's size in a window of `content` size, from the user's `wanted`
/// size (the default when unset or not a positive number), held between the
/// least and the largest the window allows.
struct Fit {
    gui::Vec2 size;
    gui::Vec2 least;
    gui::Vec2 largest;
    /// At least the largest less one on both axes.
    bool zoomed = false;
};
Fit fit(gui::Vec2 content, std::optional<gui::Vec2> wanted);

/// Zooms the card to the largest size, keeping the size it had to restore
/// later, or restores that size (the default when none was kept).
void toggle_zoom(gui::Context& ctx, settings::Settings& settings, bool zoomed, gui::Vec2 size);

/// What the resize grips report in a frame.
struct Grips {
    std::optional<gui::Vec2> size;
    bool toggle_zoom = false;
    /// A drag ended.
    bool changed = false;
};

/// The eight resize grips along `card`'s edges and corners; a size dragged
/// to is held between `least` and `largest`.
Grips resize_grips(gui::ui::Ui& ui, gui::Rect const& card, gui::Vec2 least, gui::Vec2 largest);

/// One list row per page of `indices`, the open one selected; gives the
/// index of a row clicked this frame.
std::optional<std::size_t> navigation_rows(
    gui::ui::Ui& ui, widgets::Kit const& kit, SettingsPage const& screen, std::span<std::size_t const> indices);

/// The card's body: the list, heading, close and zoom buttons, the open
/// page's body and the grips. Appends its actions.
void frame(gui::ui::Ui& ui, SettingsPage& screen, settings::Settings& settings, SettingsEnv const& env,
    Fit const& fitted, gui::Rect const& card, std::vector<Action>& actions);

} // namespace wendle_ui::settings_page
