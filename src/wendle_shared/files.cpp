/*
 * Filters for file-system paths, and a listing that takes such a filter and returns the accepted
 * paths in order. The checks that touch the disk use the error_code overloads, so a missing path
 * gives false or an empty list instead of an exception.
 */
#include "wendle_shared/files.hpp"

#include <algorithm>
#include <string_view>

namespace wendle_shared::files {

std::vector<std::filesystem::path> sorted(
    std::filesystem::path const& folder, std::function<bool(std::filesystem::path const&)> const& keep)
{
    std::vector<std::filesystem::path> kept;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return kept;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        if (keep(it->path()))
            kept.push_back(it->path());
    }
    // Directory iteration has no specified order; the sort makes the result repeatable.
    std::sort(kept.begin(), kept.end());
    return kept;
}

bool is_folder(std::filesystem::path const& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool is_visible_folder(std::filesystem::path const& path)
{
    return !path.filename().native().starts_with('.') && is_folder(path);
}

bool is_icon_file(std::filesystem::path const& path)
{
    // Kept in a local because the view below points into its string.
    std::filesystem::path const file_name = path.filename();
    std::string_view name = file_name.native();
    // The last dot plus exactly three characters: "a.PNG" has size 5 and its dot at 1, which
    // leaves 4.
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot != 4)
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::string suffix;
    for (char c : name.substr(dot + 1))
        suffix.push_back(lower(c));
    return suffix == "png" || suffix == "svg";
}

bool is_toml_file(std::filesystem::path const& path)
{
    // A file named just ".toml" has an empty extension and is refused.
    return path.extension() == ".toml";
}

} // namespace wendle_shared::files
