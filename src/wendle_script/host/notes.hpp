#pragma once

// The notes module's functions that do more than ask: the note `read` names,
// the text `with_property` looks for, the properties of a note read, and the
// options a file is opened with.

#include "rune/result.hpp"
#include "rune/value.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace wendle_script::host {

/// The vault path of the note `text` names, as the application resolves it:
/// trimmed, leading "./" dropped, ".md" added unless it names a note file
/// already; none when it is no path in the vault.
std::optional<std::string> note_name(std::string_view text);

/// `Some(Note)` of the note's current text, `None` when there is none.
rune::Result<rune::Value, std::string> notes_read(std::string_view path);

/// The paths of the notes whose property `key` holds `value` (text, a number,
/// or true or false).
rune::Result<rune::Value, std::string> notes_with_property(std::string_view key, rune::Value const& value);

/// `Some` of the note's front matter read as properties, `None` when there is
/// no such note; "{path}: its front matter can't be read: {why}" otherwise.
rune::Result<rune::Value, std::string> notes_properties(std::string_view path);

/// Opens the text file at `path` in a tab with `options` (`#{ read_only,
/// code, language }`), all checked before anything is asked.
rune::Result<void, std::string> notes_open_as(std::string_view path, rune::Value const& options);

} // namespace wendle_script::host
