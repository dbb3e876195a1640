#pragma once
// Paths that a plugin's manifest or package names, always relative to the
// plugin's own folder.

#include <optional>
#include <string>
#include <string_view>

namespace wendle_plugin {

/// Whether a relative path stays inside the folder it is relative to: not
/// empty, no ":" or "\", and no part between "/" that is empty, "." or "..".
/// An absolute path, a doubled or trailing "/" therefore never is.
/// Lexical only: whoever reads the file must not follow links out of the folder.
bool inside(std::string_view path);

/// The extension of the path's last part (after the last "/"; a "\" is no
/// separator here), ASCII letters lowered: ".md" gives "md"; none when the
/// part has no dot or ends with one. Unlike `kinds::extension`, no name
/// without a dot is its own extension.
std::optional<std::string> extension_of(std::string_view path);

} // namespace wendle_plugin
