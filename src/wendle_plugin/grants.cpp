#include "wendle_plugin/grants.hpp"

namespace wendle_plugin::grants {

std::optional<Request> Grants::everything(manifest::Manifest const& manifest)
{
    if (!manifest.main)
        return std::nullopt;
    Request asked;
    asked.first = true;
    return asked;
}

bool Grants::is_enabled(std::string_view plugin) const
{
    auto const found = plugins.find(plugin);
    return found != plugins.end() && found->second.enabled;
}

void Grants::set_enabled(std::string_view plugin, bool enabled)
{
    if (auto found = plugins.find(plugin); found != plugins.end())
        found->second.enabled = enabled;
}

} // namespace wendle_plugin::grants
