#include "wendle_shared/data_folder.hpp"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace wendle_shared::data_folder {

namespace fs = std::filesystem;

namespace {

    /// The build folder `folder` lies in, the folder itself or up to two
    /// above it (the program sits at its top, tests and benchmarks a folder
    /// or two down).
    std::optional<fs::path> build_folder(fs::path folder)
    {
        for (int up = 0; up < 3 && !folder.empty(); ++up) {
            std::error_code error;
            if (fs::is_regular_file(folder / "CMakeCache.txt", error))
                return folder;
            if (folder == folder.parent_path())
                break;
            folder = folder.parent_path();
        }
        return std::nullopt;
    }

    std::optional<fs::path> existing(fs::path const& folder)
    {
        std::error_code error;
        fs::path canonical = fs::canonical(folder, error);
        if (error || !fs::is_directory(canonical, error))
            return std::nullopt;
        return canonical;
    }

} // namespace

std::optional<fs::path> of(fs::path const& program, Fallback fallback)
{
    fs::path const folder = program.parent_path();
    std::optional<fs::path> const build = build_folder(folder);
    if (build && fallback == Fallback::Allowed)
        return existing(*build / "share" / "wendle");
    std::optional<fs::path> installed = existing(folder / ".." / "share" / "wendle");
    if (!build || !installed)
        return installed;
    // Refused: where an installed copy would look, but never into the build
    // folder itself (a test binary's "../share/wendle" is the build's own).
    std::error_code error;
    fs::path const root = fs::canonical(*build, error);
    if (error)
        return installed;
    auto const [end, _] = std::mismatch(root.begin(), root.end(), installed->begin(), installed->end());
    if (end == root.end())
        return std::nullopt;
    return installed;
}

std::optional<fs::path> const& here()
{
    static std::optional<fs::path> const found = [] {
        std::error_code error;
        fs::path const self = fs::read_symlink("/proc/self/exe", error);
        if (error)
            return std::optional<fs::path>();
        char const* only = std::getenv(INSTALLED_ONLY);
        return of(self, only && *only ? Fallback::Refused : Fallback::Allowed);
    }();
    return found;
}

} // namespace wendle_shared::data_folder
