#include "wendle_app/dialogs.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace wendle_app::app {

namespace fs = std::filesystem;

FolderAsk FolderAsk::open(
    std::string title, std::optional<fs::path> start, Mode mode, std::optional<std::string> extension)
{
    FolderAsk ask;
    ask.title = std::move(title);
    ask.mode = mode;
    ask.extension = std::move(extension);
    fs::path folder;
    if (start)
        folder = *start;
    else if (char const* home = std::getenv("HOME"); home && *home)
        folder = home;
    else
        folder = "/";
    ask.go_to(std::move(folder));
    return ask;
}

void FolderAsk::go_to(fs::path folder)
{
    this->folder = std::move(folder);
    line = this->folder.string();
    chosen.reset();
    rows.clear();
    std::vector<fs::path> folders;
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(this->folder, error), end; !error && it != end; it.increment(error)) {
        fs::path const& path = it->path();
        if (path.filename().string().starts_with("."))
            continue;
        std::error_code kind;
        if (it->is_directory(kind))
            folders.push_back(path);
        else if (mode == Mode::File && extension && path.extension() == "." + *extension)
            files.push_back(path);
    }
    auto by_name = [](fs::path const& a, fs::path const& b) { return a.filename().string() < b.filename().string(); };
    std::ranges::sort(folders, by_name);
    std::ranges::sort(files, by_name);
    rows = std::move(folders);
    rows.insert(rows.end(), files.begin(), files.end());
}

std::optional<fs::path> FolderAsk::target() const
{
    if (mode == Mode::File) {
        if (chosen && extension && chosen->extension() == "." + *extension)
            return chosen;
        return std::nullopt;
    }
    return chosen ? chosen : std::optional(folder);
}

} // namespace wendle_app::app
