#pragma once
// The Plugins page of the settings overlay, the page each plugin with
// settings gets there, and pieces that other screens show the same way.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_ui/settings_page.hpp"
#include "wendle_ui/widgets/settings_row.hpp"

namespace wendle_ui::plugins_page {

/// One pill for each host rule, in order, showing the whole rule (the texts
/// are borrowed). A rule whose host is this computer or the local network is
/// a danger pill saying so; a "*." rule says which sites it covers.
std::vector<widgets::RowPill> site_pills(std::span<std::string const> rules);

/// `text` with its first character upper-cased the Unicode way, which may
/// give more than one ("ß" gives "SS").
std::string capitalized(std::string_view text);

/// The installed plugins, each to switch on or off.
class PluginsPage final : public settings_page::Page {
public:
    std::string_view id() const override { return "plugins"; }
    std::string_view title() const override { return "Plugins"; }
    icons::Icon icon() const override { return icons::Icon::Plugin; }
    void show(gui::ui::Ui& ui, settings_page::PageContext& context) override;
};

/// The page of one plugin's own settings, listed under "PLUGINS"; the
/// application builds one per plugin that has settings.
class PluginSettingsPage : public settings_page::Page {
public:
    PluginSettingsPage(std::string plugin, std::string name)
        : m_plugin(std::move(plugin))
        , m_name(std::move(name))
    {
    }
    /// The plugin's id.
    std::string_view id() const override { return m_plugin; }
    /// The plugin's name.
    std::string_view title() const override { return m_name; }
    icons::Icon icon() const override { return icons::Icon::Plugin; }

private:
    std::string m_plugin;
    std::string m_name;
};

} // namespace wendle_ui::plugins_page
