#pragma once
// The settings overlay: a dialog card holding a navigation pane of pages
// (built-in pages, then plugin pages, and a short lower list), the open
// page's heading and its scrolling body, close and zoom buttons. The screen
// keeps the pages and which one is open; the application acts on the actions
// a frame returns.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::settings {
struct Settings;
} // namespace wendle_ui::settings

namespace wendle_ui::settings_page {

/// What a frame of the overlay asks of the application: one value per thing
/// a page can't do by itself.
namespace action {
    struct OpenUrl {
        std::string address;
        bool operator==(OpenUrl const&) const = default;
    };
    /// Close the overlay.
    struct Close {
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

/// One running script's callback times.
struct ScriptTimes {
    std::string plugin;
    std::vector<std::pair<std::string, double>> total_ms;
};

/// What the pages show of the application, gathered by it in each frame the
/// overlay is open; borrowed for the frame.
struct PageContext {
    /// The configuration folder as text; empty without one.
    std::string config_dir;
    /// Developer mode, and then each running plugin script's timings.
    bool developer = false;
    std::span<ScriptTimes const> script_times;
    /// What the spelling line says; none without a speller.
    std::optional<std::string> spelling;
    /// (tag, name) of each spelling language; empty until they are known.
    std::span<std::pair<std::string, std::string> const> spelling_languages;
    /// The families the font pickers offer.
    std::span<fonts::ListedFamily const> font_families;
    /// The open vault's folder as text; none without one.
    std::optional<std::string> vault_root;
    /// The vault's storage is on this computer, not shared.
    bool local_storage = true;
    /// For an encrypted vault: whether plugins may run in it, and whether
    /// its key is kept in the keychain.
    std::optional<std::pair<bool, bool>> encrypted;
};

/// The size the overlay takes until the user gives it another.
inline constexpr gui::Vec2 DEFAULT_SIZE { 800.0f, 580.0f };

/// One page of the overlay.
class Page {
public:
    virtual ~Page() = default;

    /// The name other pages open this one by.
    virtual std::string_view id() const = 0;
    virtual std::string_view title() const = 0;
    virtual icons::Icon icon() const { return icons::Icon::Settings; }
    /// 0 for the main list, 1 for the lower list.
    virtual std::uint8_t place() const { return 0; }
    /// The name of the sub-page shown, if the page is not at its top level.
    virtual std::optional<std::string> subpage() const { return std::nullopt; }
    /// Returns the page to its top level.
    virtual void back() { }
    /// The user switches to another page.
    virtual void leave() { }
    /// The page reads the keyboard itself, so Escape does not close the overlay.
    virtual bool wants_keys() const { return false; }
    /// Takes what it shows of the application this frame, before its body
    /// is drawn.
    virtual void capture(PageContext const& context) { (void)context; }
    /// Draws the page's body into `ui`; gives the id of another page to open.
    virtual std::optional<std::string> body(gui::ui::Ui& ui, widgets::Kit const& kit, settings::Settings& settings) = 0;
};

/// The overlay's pages and which one is open.
struct SettingsPage {
    /// Built-in pages first, then plugin pages.
    std::vector<std::unique_ptr<Page>> pages;
    std::size_t builtin = 0;
    std::size_t open = 0;

    /// The indices of the pages whose place is `place`, in page order.
    std::vector<std::size_t> placed(std::uint8_t place) const;
    /// Of `indices`, the built-in pages' (`plugins` false) or the plugin pages'.
    std::vector<std::size_t> listed(std::span<std::size_t const> indices, bool plugins) const;
    /// Acts on a navigation row picked: the open page's own row returns it to
    /// its top level; another page's is left for that one. An index past the
    /// last page (the list changed) changes nothing.
    void pick(std::size_t index);
    /// Opens the page named `id`; an unknown name changes nothing.
    void open_page(std::string_view id);

    /// Draws the overlay as the dialog "settings" and gives this frame's
    /// actions: Escape (unless the open page takes keys) and a click on the
    /// scrim close it. The open page captures `context` first.
    std::vector<Action> show(
        gui::Context& ctx, widgets::Kit const& kit, settings::Settings& settings, PageContext const& context = {});
};

/// The overlay's size in a window of `content` size, from the user's
/// `wanted` size (the default when none), kept between the least and the
/// largest the window allows; and whether that is the largest.
struct Fit {
    gui::Vec2 size;
    bool zoomed = false;
};
Fit fit(gui::Vec2 content, std::optional<gui::Vec2> wanted);

/// Zooms the overlay to the largest size, keeping the size it had to restore
/// later, or restores that size (the default when none was kept).
void toggle_zoom(gui::Context& ctx, settings::Settings& settings, bool zoomed, gui::Vec2 size);

/// What the resize grips report in a frame.
struct Grips {
    std::optional<gui::Vec2> size;
    bool toggle_zoom = false;
    bool changed = false;
};

/// The overlay's resize grips along `card`'s edges.
Grips resize_grips(gui::ui::Ui& ui, gui::Rect const& card);

/// One navigation row per page of `indices`, the open one marked; gives the
/// index of a row clicked this frame.
std::optional<std::size_t> navigation_rows(
    gui::ui::Ui& ui, widgets::Kit const& kit, SettingsPage const& screen, std::span<std::size_t const> indices);

/// The frame inside the overlay's card: navigation, heading, close and zoom
/// buttons, the open page's body and the grips. Appends its actions.
void frame(gui::ui::Ui& ui, widgets::Kit const& kit, SettingsPage& screen, settings::Settings& settings, bool zoomed,
    gui::Rect const& card, std::vector<Action>& actions);

} // namespace wendle_ui::settings_page
