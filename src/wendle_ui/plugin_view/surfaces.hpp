#pragma once
// A plugin's view in a tab of its own and in a side panel. They hold only the
// names that make the view's key; what is drawn and when it is asked for is
// the hub's.

#include <memory>
#include <string>

#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/side_panel.hpp"
#include "wendle_ui/views.hpp"

namespace wendle_ui::plugin_view {

/// Space a wide tab view leaves on either side.
inline constexpr float WIDE_MARGIN = 28.0f;

class ScriptView final : public views::View {
public:
    ScriptView(std::string plugin, std::string kind, std::string title, icons::Icon icon, std::shared_ptr<HubCell> hub,
        bool wide);

    std::string title() const override { return m_title; }
    icons::Icon icon() const override { return m_icon; }
    std::optional<gui::Color32> color() const override { return std::nullopt; }
    views::Width width() const override { return m_wide ? views::Width::full() : views::Width::readable(); }
    void show(gui::ui::Ui& ui, views::ViewEnv& env) override;
    /// Nothing but the tab's kind is kept.
    std::string state() const override { return {}; }

    ViewKey key() const { return ViewKey(m_plugin, m_kind); }

private:
    std::string m_plugin;
    std::string m_kind;
    std::string m_title;
    icons::Icon m_icon;
    std::shared_ptr<HubCell> m_hub;
    bool m_wide = false;
};

class ScriptPanel final : public side_panel::Panel {
public:
    ScriptPanel(std::string plugin, std::string kind, std::shared_ptr<HubCell> hub);

    void show(gui::ui::Ui& ui, side_panel::PanelContext& context) override;
    /// The view beside the note the context names, rendered for its edit count.
    ViewKey key(side_panel::PanelContext const& context) const;

private:
    std::string m_plugin;
    std::string m_kind;
    std::shared_ptr<HubCell> m_hub;
};

} // namespace wendle_ui::plugin_view
