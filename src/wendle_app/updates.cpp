#include "wendle_app/updates.hpp"

#include <algorithm>

namespace wendle_app::updates {

void Updates::look(std::string const& channel, bool asked)
{
    // No build has a source yet (nothing downloaded could be checked without
    // its keys), so there is no worker to start: only a stand-in looks.
    if (seams.look)
        seams.look(channel, asked);
}

std::string channel(std::string_view setting, std::optional<wendle_update::Source> const& source)
{
    bool const usable = !setting.empty() && setting.size() <= 32 && std::ranges::all_of(setting, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
    if (usable)
        return std::string(setting);
    if (source)
        return source->channel;
    return "stable";
}

} // namespace wendle_app::updates
