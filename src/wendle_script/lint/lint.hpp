#pragma once

// A look through a plugin's Rune files for one shape the compiler takes
// without complaint: a `match` arm on a text or number literal whose block
// ends in a variable declared in that block. It reads the text with a small
// scanner of its own and never fails; what it cannot read it leaves out.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_script::lint {

/// A file's name relative to the plugin's folder ("lib/util.rn") and its text.
using File = std::pair<std::string, std::string>;

/// The most files searched, and the deepest folder level below the plugin's.
inline constexpr std::size_t MAX_FILES = 200;
inline constexpr std::size_t MAX_DEPTH = 4;

/// `warnings` with the lint's warnings over the plugin's files appended,
/// one per line, sorted by file name then text.
std::string add(std::string warnings, std::filesystem::path const& plugin);

/// Adds the Rune files of `folder` (at `depth` below `plugin`) to `files`:
/// no links, no folder whose name begins with ".", no file that isn't UTF-8.
void collect(std::filesystem::path const& plugin, std::filesystem::path const& folder, std::vector<File>& files,
    std::size_t depth);

/// The warnings of all files, file after file, each in text order.
std::vector<std::string> warnings_in(std::vector<File> const& files);

/// One file's warnings, in the order of their arms.
std::vector<std::string> scan(std::string_view name, std::string_view text);

/// The text with comments and the insides of string, template and character
/// literals turned to spaces, byte for byte (newlines kept).
std::string blanked(std::string_view text);

} // namespace wendle_script::lint
