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

    /// `relative` under the prefix `program` is installed in, or under the
    /// build folder it runs from.
    std::optional<fs::path> found(fs::path const& program, Fallback fallback, fs::path const& relative,
        std::optional<fs::path> (*exists)(fs::path const&))
    {
        fs::path const folder = program.parent_path();
        std::optional<fs::path> const build = build_folder(folder);
        if (build && fallback == Fallback::Allowed)
            return exists(*build / relative);
        std::optional<fs::path> installed = exists(folder / ".." / relative);
        if (!build || !installed)
            return installed;
        // Refused: where an installed copy would look, but never into the build
        // folder itself (a test binary's "../share/wendle" is the build's own).
        std::error_code error;
        fs::path const root = fs::canonical(*build, error);
        // The folder's own name unresolved: the build's docs are a link out of it.
        fs::path const at = fs::canonical(installed->parent_path(), error) / installed->filename();
        if (error)
            return installed;
        auto const [end, _] = std::mismatch(root.begin(), root.end(), at.begin(), at.end());
        if (end == root.end())
            return std::nullopt;
        return installed;
    }

    /// The folder as the user would name it: the build lays the docs out as
    /// a link to the source's, which a message should not name instead.
    std::optional<fs::path> existing_as_named(fs::path const& folder)
    {
        std::error_code error;
        fs::path const named = fs::absolute(folder, error).lexically_normal();
        if (error || !fs::is_directory(named, error))
            return std::nullopt;
        return named;
    }

    std::optional<fs::path> const& program()
    {
        static std::optional<fs::path> const self = [] {
            std::error_code error;
            fs::path path = fs::read_symlink("/proc/self/exe", error);
            return error ? std::optional<fs::path>() : std::optional<fs::path>(std::move(path));
        }();
        return self;
    }

    Fallback asked_fallback()
    {
        char const* only = std::getenv(INSTALLED_ONLY);
        return only && *only ? Fallback::Refused : Fallback::Allowed;
    }

} // namespace

std::optional<fs::path> of(fs::path const& program, Fallback fallback)
{
    return found(program, fallback, fs::path("share") / "wendle", existing);
}

std::optional<fs::path> plugin_docs_of(fs::path const& program, Fallback fallback)
{
    return found(program, fallback, fs::path("share") / "doc" / "wendle" / "plugins", existing_as_named);
}

std::optional<fs::path> const& here()
{
    static std::optional<fs::path> const folder = program() ? of(*program(), asked_fallback()) : std::nullopt;
    return folder;
}

std::optional<fs::path> const& plugin_docs()
{
    static std::optional<fs::path> const folder
        = program() ? plugin_docs_of(*program(), asked_fallback()) : std::nullopt;
    return folder;
}

} // namespace wendle_shared::data_folder
