#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_fs::text {

/// The bytes as UTF-8 text, each malformed sequence replaced by U+FFFD.
std::string lossy(std::string_view bytes);
inline std::string lossy(std::string const& bytes)
{
    return lossy(std::string_view(bytes));
}
inline std::string lossy(char const* bytes)
{
    return lossy(std::string_view(bytes));
}

/// A file-system path as text for messages and names, bad UTF-8 replaced.
inline std::string lossy(std::filesystem::path const& path)
{
    return lossy(std::string_view(path.native()));
}

/// True when a path's bytes hold a NUL, which the C interfaces would silently
/// cut the path at.
inline bool has_nul(std::string_view bytes)
{
    return bytes.find('\0') != std::string_view::npos;
}

/// The components of a path the way a path parser sees them: a leading "/" as
/// a component of its own, repeated separators as one, a trailing separator
/// ignored and "." components dropped. Views into `path`.
std::vector<std::string_view> components(std::string_view path);

} // namespace wendle_fs::text
