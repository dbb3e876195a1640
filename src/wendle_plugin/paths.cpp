#include "wendle_plugin/paths.hpp"

namespace wendle_plugin {

bool inside(std::string_view path)
{
    if (path.empty() || path.find_first_of(":\\") != std::string_view::npos)
        return false;
    while (true) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        path.remove_prefix(slash + 1);
    }
}

} // namespace wendle_plugin
