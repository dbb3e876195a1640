#pragma once
// Paths that a plugin's manifest or package names, always relative to the
// plugin's own folder.

#include <string_view>

namespace wendle_plugin {

/// Whether a relative path stays inside the folder it is relative to: not
/// empty, no ":" or "\", and no part between "/" that is empty, "." or "..".
/// An absolute path, a doubled or trailing "/" therefore never is.
bool inside(std::string_view path);

} // namespace wendle_plugin
