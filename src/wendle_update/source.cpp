#include "wendle_update/source.hpp"

namespace wendle_update {

std::optional<Source> Source::built_in()
{
    // No build is made with release keys yet: without them nothing
    // downloaded could be checked, so nothing is looked for.
    return std::nullopt;
}

} // namespace wendle_update
