#pragma once
// Packing a plugin's folder into a package, signed with its author's key
// when one is given. Reads the folder and writes nothing.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_plugin/package/format.hpp"

namespace wendle_plugin::package {

/// (path relative to the plugin's folder with "/" between folders, full path),
/// by relative path in byte order.
using FileList = std::vector<std::pair<std::string, std::filesystem::path>>;

struct Packed {
    /// "{id}-{version}.wendle-plugin".
    std::string name;
    Bytes bytes;
};

/// Adds the files below `folder` to `files` and what may not be packed to
/// `problems`, looking at nothing through a link: hidden entries, earlier
/// packages and a top-level PACKAGE or SIGNATURE are left out.
void walk(std::filesystem::path const& folder, std::string const& prefix, FileList& files,
    std::vector<std::string>& problems);

/// The files a package of the plugin's folder holds, or every problem.
tl::expected<FileList, std::vector<std::string>> files_of(std::filesystem::path const& folder);

/// The package of the plugin's folder, or its problems. The same folder and
/// key give the same bytes every time: fixed times and modes, sorted files.
tl::expected<Packed, std::vector<std::string>> pack(std::filesystem::path const& folder, Key const* key);

} // namespace wendle_plugin::package
