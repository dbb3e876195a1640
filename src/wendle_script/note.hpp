#pragma once

// `wendle::Note`: a note of the vault as a script holds it, its path
// relative to the vault and its whole text, each kept as a script text so
// its size is charged to the call that made it. Scripts read it only
// through its instance functions, which work everything out afresh from the
// two texts on every call.

#include "rune/context.hpp"
#include "rune/result.hpp"
#include "rune/value.hpp"
#include "wendle_core/json.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_script::note {

struct Note {
    rune::Value path;
    rune::Value text;

    static rune::TypeDesc const& type();
    /// The type's two fields (no constructor, no readers) and its instance
    /// functions, in the order scripts' documentation lists them.
    static rune::Result<void, rune::ContextError> declare(rune::Module& module);
};

/// Adds the type `wendle::Note` and its instance functions to `root`,
/// stopping at the first registration refused.
rune::Result<void, rune::ContextError> install(rune::Module& root);

/// A new note value; fails with the interpreter's text when the running
/// call can't hold it.
rune::Result<rune::Value, std::string> make(std::string_view path, std::string_view text);

// What the instance functions give, before it becomes script values.

/// The text's lines split at "\n" alone, a "\r" before it dropped, no empty
/// line after a final line break.
std::vector<std::string_view> raw_lines(std::string_view text);

/// `text` without white space at either end. White space is the fixed list
/// the note functions share (U+0009 to U+000D, U+0020, U+0085, U+00A0,
/// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000): not
/// the C library's, nor ICU's, which differ on U+0085, U+180E and U+200B.
std::string_view trim(std::string_view text);

/// A heading line's text: its "#" runs at both ends and the blanks around
/// them gone, a "#" that ends the last word too ("# C#" gives "C").
std::string heading_text(std::string_view line);

/// The title: the front matter's `title` when it is a text with more than
/// blanks, else the first heading's text when that isn't empty, else the
/// path's file name without one ".md".
std::string title(std::string_view path, std::string_view text);

/// `[{ level, text, line }]` of every heading line, lines counted from 1.
wendle_core::json::Value headings(std::string_view text);

/// `[{ to, kind, line }]` of every link on every line it spans; `kind` is
/// "note" or "url".
wendle_core::json::Value links(std::string_view text);

/// `[{ text, done, line }]` of every line that starts, after white space,
/// with "-", "*" or "+", one space and "[ ] ", "[x] " or "[X] ".
wendle_core::json::Value tasks(std::string_view text);

/// How many runs of characters other than white space `body` holds.
std::uint64_t words(std::string_view body);

} // namespace wendle_script::note
