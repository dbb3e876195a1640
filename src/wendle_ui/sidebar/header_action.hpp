#pragma once

// A plugin's button in one of the sidebar's section headers.

#include <optional>
#include <string>
#include <string_view>

#include "wendle_ui/icons/icon.hpp"

namespace wendle_ui::sidebar {

struct HeaderAction {
    /// The section header the button goes in.
    std::string section;
    std::string plugin;
    /// The entry's whole place text.
    std::string place;
    std::string id;
    std::string tip;
    icons::Icon icon = icons::Icon::Plus;
    friend bool operator==(HeaderAction const&, HeaderAction const&) = default;
};

/// The section a plugin's menu entry placed at `place` goes in: the rest
/// after "header/", where "own/{name}" names the plugin's own section
/// "{plugin}/{name}"; none for a place outside the headers.
inline std::optional<std::string> header_section(std::string_view plugin, std::string_view place)
{
    constexpr std::string_view HEADER = "header/";
    constexpr std::string_view OWN = "own/";
    if (!place.starts_with(HEADER))
        return std::nullopt;
    std::string_view const rest = place.substr(HEADER.size());
    if (rest.starts_with(OWN))
        return std::string(plugin) + "/" + std::string(rest.substr(OWN.size()));
    return std::string(rest);
}

} // namespace wendle_ui::sidebar
