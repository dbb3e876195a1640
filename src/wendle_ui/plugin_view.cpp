#include "wendle_ui/plugin_view.hpp"

#include <algorithm>

namespace wendle_ui::plugin_view {

bool CardHook::takes(std::string_view kind) const
{
    return std::ranges::find(kinds, kind) != kinds.end();
}

std::string CardHook::view_key(std::filesystem::path const& path) const
{
    // Plugin ids and hook names hold no "/" or ":", and the path comes last,
    // so no two hooks or entries share a key.
    std::string key = plugin;
    key += '/';
    key += name;
    key += ':';
    key += path.generic_string();
    return key;
}

} // namespace wendle_ui::plugin_view
