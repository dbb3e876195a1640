/*
 * Lists the folders from the environment and the fixed system paths, then has dictionaries_in()
 * search them in that order.
 */
#include <cstdlib>

#include "wendle_spell/languages.hpp"

namespace wendle_spell {

namespace fs = std::filesystem;

std::vector<fs::path> dictionary_folders()
{
    std::vector<fs::path> folders;
    // An empty variable counts as unset. HOME is looked at only when XDG_DATA_HOME gives nothing,
    // so there is at most one user folder.
    if (char const* data = std::getenv("XDG_DATA_HOME"); data && *data)
        folders.push_back(fs::path(data) / "hunspell");
    else if (char const* home = std::getenv("HOME"); home && *home)
        folders.push_back(fs::path(home) / ".local/share/hunspell");
    for (char const* system :
        { "/usr/local/share/hunspell", "/usr/share/hunspell", "/usr/share/myspell", "/usr/share/myspell/dicts" })
        folders.emplace_back(system);
    return folders;
}

std::vector<std::string> languages()
{
    std::vector<fs::path> const folders = dictionary_folders();
    return dictionaries_in(folders);
}

} // namespace wendle_spell
