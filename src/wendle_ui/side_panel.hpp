#pragma once

// The side panels the window's right edge can show, one at a time: the
// built-in ones the application draws itself, then those that plugins and
// scripts registered with bodies of their own, in the order the user sees.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_ui/icons/icon.hpp"

namespace wendle_ui::side_panel {

/// A registered panel's body, drawn below the panel's header.
class Panel {
public:
    virtual ~Panel() = default;
};

struct PanelEntry {
    /// A count on the panel's button; 0 is kept as none.
    std::optional<std::uint32_t> badge;
    std::string id;
    std::string title;
    /// The command that shows or hides the panel.
    std::string toggle;
    /// The plugin or script that registered it; none for the built-in ones.
    std::optional<std::string> owner;
    icons::Icon icon = icons::Icon::General;
    /// None for the built-in panels.
    std::shared_ptr<Panel> body;
};

class PanelRegistry {
public:
    /// Properties, links, outline, history and notifications.
    PanelRegistry();

    /// Adds a panel (toggled by "panel.toggle." and its id), or takes the
    /// title, owner, icon and body of the one with that id where it stands.
    /// True when it was new; a reserved id changes nothing and gives false.
    bool register_panel(std::string id, std::string title, std::optional<std::string> owner, icons::Icon icon,
        std::shared_ptr<Panel> body);

    PanelEntry const* get(std::string_view id) const;
    std::vector<PanelEntry> const& entries() const { return m_entries; }

    /// The built-in panels nothing may replace or remove.
    static bool reserved(std::string_view id);

private:
    std::vector<PanelEntry> m_entries;
};

} // namespace wendle_ui::side_panel
