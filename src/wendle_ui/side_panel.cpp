#include "wendle_ui/side_panel.hpp"

#include <algorithm>

namespace wendle_ui::side_panel {

PanelRegistry::PanelRegistry()
{
    struct BuiltIn {
        std::string_view id;
        std::string_view title;
        icons::Icon icon;
        std::string_view toggle;
    };
    BuiltIn const built_in[] = {
        { "properties", "Properties", icons::Icon::General, "toggle_properties" },
        { "links", "Links", icons::Icon::Link, "toggle_links" },
        { "outline", "Outline", icons::Icon::List, "toggle_outline" },
        { "history", "History", icons::Icon::Clock, "toggle_history" },
        { "notices", "Notifications", icons::Icon::Bell, "toggle_notices" },
    };
    for (BuiltIn const& b : built_in) {
        m_entries.push_back(PanelEntry { std::nullopt, std::string(b.id), std::string(b.title), std::string(b.toggle),
            std::nullopt, b.icon, nullptr });
    }
}

bool PanelRegistry::reserved(std::string_view id)
{
    return id == "properties" || id == "links" || id == "outline" || id == "history";
}

bool PanelRegistry::register_panel(
    std::string id, std::string title, std::optional<std::string> owner, icons::Icon icon, std::shared_ptr<Panel> body)
{
    if (reserved(id))
        return false;
    auto it = std::ranges::find_if(m_entries, [&](PanelEntry const& e) { return e.id == id; });
    if (it != m_entries.end()) {
        it->title = std::move(title);
        it->owner = std::move(owner);
        it->icon = icon;
        it->body = std::move(body);
        return false;
    }
    std::string toggle = "panel.toggle." + id;
    m_entries.push_back(PanelEntry {
        std::nullopt, std::move(id), std::move(title), std::move(toggle), std::move(owner), icon, std::move(body) });
    return true;
}

PanelEntry const* PanelRegistry::get(std::string_view id) const
{
    auto it = std::ranges::find_if(m_entries, [id](PanelEntry const& e) { return e.id == id; });
    return it == m_entries.end() ? nullptr : &*it;
}

} // namespace wendle_ui::side_panel
