#include "wendle_app/updates.hpp"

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
    if (wendle_update::is_channel_name(setting))
        return std::string(setting);
    if (source)
        return source->channel;
    return "stable";
}

} // namespace wendle_app::updates
