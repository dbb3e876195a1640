#pragma once
// The Plugins page of the settings overlay, with each installed plugin's own
// page inside it; the page each plugin with settings gets there; and pieces
// that other screens show the same way (a plugin's sites, what a permission
// looks like).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_core/journal.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_plugin/permission.hpp"
#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/widgets/settings_row.hpp"

namespace wendle_plugin::manifest {
struct Manifest;
} // namespace wendle_plugin::manifest

namespace wendle_plugin::settings {
struct SettingSpec;
}

namespace wendle_plugin::store {
struct Store;
}

namespace wendle_plugin::secrets {
class Keychain;
}

namespace wendle_ui::plugin_view {
class HubCell;
}

namespace wendle_plugin::grants {
struct Request;
} // namespace wendle_plugin::grants

namespace wendle_ui::plugins_page {

/// One pill for each host rule, in order, showing the whole rule (the texts
/// are borrowed). A rule whose host is this computer or the local network is
/// a danger pill saying so; a "*." rule says which sites it covers.
std::vector<widgets::RowPill> site_pills(std::span<std::string const> rules);

/// `text` with its first character upper-cased the Unicode way, which may
/// give more than one ("ß" gives "SS").
std::string capitalized(std::string_view text);

/// The icon a permission is shown with, in the approval question and on a
/// plugin's page.
icons::Icon permission_icon(wendle_plugin::permission::Permission permission);
/// Whether the permission reaches something sensitive: its lines are drawn
/// in the danger colour and its approval rows marked.
bool risky(wendle_plugin::permission::Permission permission);

/// Whether the plugin runs a script that asks for what a private vault
/// keeps: its notes, its other files, the editor.
bool asks_vault_notes(wendle_plugin::manifest::Manifest const& manifest);

/// What the plugin's script still needs approved; none for a plugin that
/// runs nothing or has all it asks. Without grants it needs everything.
std::optional<wendle_plugin::grants::Request> still_needs(
    wendle_plugin::grants::Grants const* grants, wendle_plugin::manifest::Manifest const& manifest);

/// What the plugin adds beyond a script, in a fixed order: "a theme",
/// "an icon pack", "3 colors"…
std::vector<std::string> looks(wendle_plugin::manifest::Manifest const& manifest);

/// A socket's byte count: "999 B", "1.0 kB", "2.5 MB".
std::string byte_count(std::uint64_t bytes);

/// How often a plugin reached a site and when last, seen at `now` (seconds
/// since the Unix epoch): "not reached yet", "once, 5 minutes ago",
/// "3 times, the last failed yesterday".
std::string site_value(std::optional<wendle_plugin::net::Seen> const& seen, std::uint64_t now);

/// The review button's label: "Review" for a first approval, else "Review update".
std::string_view review_label(wendle_plugin::grants::Request const& request);
/// The review button's width for `label`.
float review_width(gui::ui::Ui const& ui, widgets::Kit const& kit, std::string_view label);

/// The width a plugin's heading leaves at its right for the row control and
/// the buttons.
float head_w(gui::ui::Ui const& ui, widgets::Kit const& kit, wendle_plugin::grants::Grants const* grants,
    wendle_plugin::installed::Installed const& plugin, bool narrow);

/// What the page of a switched-off plugin says when "Settings" is pressed:
/// only a plugin that is on has a settings page.
std::string settings_when_on(std::string_view name);

/// The plugin's buttons (settings, reload, removal, read-me), placed right to
/// left from `right`, centred on `middle`; appends their actions or sets the
/// page to go to.
void buttons(gui::ui::Ui& ui, settings_page::PageContext& context, wendle_plugin::installed::Installed const& plugin,
    bool narrow, float right, float middle);

/// The plugin's on/off control at the right end of `rect`: "Runs nothing",
/// a review button while it waits for approval, else its switch named
/// `title`. Gives the left x of what it drew.
float control(gui::ui::Ui& ui, settings_page::PageContext& context, wendle_plugin::manifest::Manifest const& manifest,
    gui::Rect const& rect, std::string_view title);

/// The installed plugins, each to switch on or off, and each plugin's own
/// page: what it may do, the sites it reached, its sockets, what it adds,
/// where it comes from, its script's time and its recent log lines.
class PluginsPage final : public settings_page::Page {
public:
    /// Seconds since the Unix epoch.
    using Clock = std::function<std::uint64_t()>;

    /// Reads `journal`, the process's own unless a test hands another, and
    /// the time from `now`, the system's unless a test fixes it.
    explicit PluginsPage(
        wendle_core::journal::Journal const& journal = wendle_core::journal::Journal::global(), Clock now = {});

    std::string_view id() const override { return "plugins"; }
    std::string_view title() const override { return "Plugins"; }
    icons::Icon icon() const override { return icons::Icon::Plugin; }
    void show(gui::ui::Ui& ui, settings_page::PageContext& context) override;
    void leave() override;
    /// Opens the page of the plugin in that folder.
    void open_item(std::string_view item) override;
    std::optional<std::string> subpage() const override;
    void back() override { leave(); }

    /// The sequence number of the activity line unfolded.
    std::optional<std::uint64_t> expanded;
    /// The open plugin's name, or its folder name when it can't load.
    std::string title_text;
    /// The folder name of the plugin whose page is open.
    std::optional<std::string> open;

private:
    void list(gui::ui::Ui& ui, settings_page::PageContext& context);
    void plugin_page(
        gui::ui::Ui& ui, settings_page::PageContext& context, wendle_plugin::installed::Installed const& plugin);
    void broken_page(
        gui::ui::Ui& ui, settings_page::PageContext& context, wendle_plugin::installed::Installed const& plugin);
    void left_column(gui::ui::Ui& ui, settings_page::PageContext& context,
        wendle_plugin::installed::Installed const& plugin, bool pending);
    void right_column(
        gui::ui::Ui& ui, settings_page::PageContext& context, wendle_plugin::installed::Installed const& plugin);

    wendle_core::journal::Journal const& m_journal;
    Clock m_now;
};

/// A whole number from a value a user or a script gave: halves away from
/// zero, held at the 64-bit ends, NaN as 0.
std::int64_t rounded(double x);

/// The integer a number field's text stands for ("2.5" gives 3), none for
/// text that isn't a number.
std::optional<std::int64_t> integer_text(std::string_view text);

/// The number a field's text stands for, none for text that isn't a finite number.
std::optional<double> number_text(std::string_view text);

/// A picked colour as a setting keeps it: "#rrggbb" when opaque, else
/// "#rrggbbaa" with the channels taken back out of their premultiplied form.
std::string color_text(gui::Color32 colour);

/// The note over a settings page whose store file can't be read.
std::string unreadable_note(std::string_view error);

/// Whether `spec` shows: it names no switch, or the switch it names is on.
bool shown(wendle_plugin::settings::SettingSpec const& spec,
    std::span<wendle_plugin::settings::SettingSpec const> specs, wendle_plugin::store::Store const& store);

/// The page of one plugin's own settings, "plugin:{id}", listed under
/// "PLUGINS"; the application builds one per enabled plugin that has
/// settings. Every change goes through the store file's shared lock and is
/// checked before it is kept; secret texts go to the keychain. A list whose
/// script suggests items asks it through `hub`, under (plugin, "@settings",
/// the setting's key); without a hub it is a plain entry.
class PluginSettingsPage : public settings_page::Page {
public:
    PluginSettingsPage(std::string plugin, std::string name, std::vector<wendle_plugin::settings::SettingSpec> specs,
        std::filesystem::path store, std::shared_ptr<wendle_plugin::secrets::Keychain> keychain,
        std::shared_ptr<plugin_view::HubCell> hub = nullptr);
    ~PluginSettingsPage() override;
    PluginSettingsPage(PluginSettingsPage const&) = delete;
    PluginSettingsPage& operator=(PluginSettingsPage const&) = delete;

    /// "plugin:{id}".
    std::string_view id() const override { return m_id; }
    /// The plugin's name.
    std::string_view title() const override { return m_name; }
    icons::Icon icon() const override { return icons::Icon::Plugin; }
    void show(gui::ui::Ui& ui, settings_page::PageContext& context) override;
    /// While a list's suggestions show, Escape puts them away instead of
    /// closing the overlay.
    bool wants_keys() const override;

    /// The plugin's id.
    std::string const& plugin() const { return m_plugin; }
    /// Why its store file can't be read, while nothing on the page is saved.
    std::optional<std::string> problem() const;

    struct State;

private:
    std::string m_plugin;
    std::string m_id;
    std::string m_name;
    std::unique_ptr<State> m_state;
};

} // namespace wendle_ui::plugins_page
