#pragma once
// Where the running program finds the files it reads at run time (the
// renderer helpers and their modules): "share/wendle" of the prefix it is
// installed in, found from its own location, never a path fixed when it was
// built. A program run from a build folder reads that folder's own
// "share/wendle", which the build lays out as an install would.

#include <filesystem>
#include <optional>

namespace wendle_shared::data_folder {

/// Set to anything but empty, a program run from a build folder looks for its
/// data only where an installed copy would, as if it had been installed.
inline constexpr char const* INSTALLED_ONLY = "WENDLE_INSTALLED_ONLY";

/// Whether the build-tree fallback is refused.
enum class Fallback : bool { Refused, Allowed };

/// The data folder of a program at `program`: "../share/wendle" from its
/// folder; but when the program runs from a build folder (its folder, or one
/// of the two above it, holds "CMakeCache.txt"), that build folder's
/// "share/wendle", unless `fallback` is refused. None when the folder found
/// isn't there.
std::optional<std::filesystem::path> of(std::filesystem::path const& program, Fallback fallback);

/// The running program's (/proc/self/exe), with the fallback refused when
/// INSTALLED_ONLY is set. Worked out once.
std::optional<std::filesystem::path> const& here();

/// The plugin docs (guide, reference, worked examples) of a program at
/// `program`, found as its data folder is: "../share/doc/wendle/plugins" from
/// its folder, or a build folder's own "share/doc/wendle/plugins". None when
/// they aren't there.
std::optional<std::filesystem::path> plugin_docs_of(std::filesystem::path const& program, Fallback fallback);

/// The running program's plugin docs, as here() finds its data folder.
std::optional<std::filesystem::path> const& plugin_docs();

} // namespace wendle_shared::data_folder
