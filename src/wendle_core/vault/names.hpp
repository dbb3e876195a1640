#pragma once

// File-name pieces shared by the note, board and drawing tests, the shown
// names of the tree and the link keys. All work on a path's bytes, so a name
// that is not UTF-8 is still cut in the same places.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wendle_core::vault {

/// The path's last component when it is a plain name: not empty, not "." or
/// "..", and not a root. A view into the path's own text.
std::optional<std::string_view> plain_name(std::filesystem::path const& path);

/// What follows the last '.' of a name, when that '.' is not the name's first
/// character; ".md" has none, "a." has an empty one.
std::optional<std::string_view> extension_of(std::string_view name);

/// The name cut before its last '.', unless that '.' is the first character
/// (or the name is ".."), which leaves it whole.
std::string_view stem_of(std::string_view name);

/// True when the path's last component is a plain name whose extension
/// equals `extension` in any ASCII letter case.
bool has_extension(std::filesystem::path const& path, std::string_view extension);

/// Equal when ASCII letters are compared without regard to case; all other
/// bytes must match exactly.
bool equal_ascii_caseless(std::string_view first, std::string_view second);

/// The full Unicode lower case of a text (bad UTF-8 replaced), without a
/// round trip through the case mapper when the text is plain lower-case ASCII
/// already.
std::string lower(std::string_view text);

/// True when lower(text) would give the text back unchanged because it is
/// ASCII without capitals.
bool is_lower_ascii(std::string_view text);

} // namespace wendle_core::vault
