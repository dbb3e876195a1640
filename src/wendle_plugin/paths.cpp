/*
 * Judges and takes apart paths purely as text, without touching the disk, so the answers don't
 * depend on which files exist.
 */
#include "wendle_plugin/paths.hpp"

#include "wendle_shared/ascii.hpp"

namespace wendle_plugin {

bool inside(std::string_view path)
{
    if (path.empty() || path.find_first_of(":\\") != std::string_view::npos)
        return false;
    while (true) {
        std::size_t slash = path.find('/');
        // With no "/" left this is the whole rest, so the last part is checked too: "a/" leaves ""
        // and fails.
        std::string_view part = path.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        path.remove_prefix(slash + 1);
    }
}

std::optional<std::string> extension_of(std::string_view path)
{
    std::size_t const slash = path.rfind('/');
    std::string_view const last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::size_t const dot = last.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == last.size())
        return std::nullopt;
    return wendle_shared::ascii::lower(last.substr(dot + 1));
}

} // namespace wendle_plugin
