#pragma once

// Small readings of a note's text that saving, the properties panel and the
// version history share: the front-matter block at its head, and the text
// with the lines of automatically filled properties left out.

#include <span>
#include <string>
#include <string_view>

namespace rope {
class Rope;
} // namespace rope

namespace wendle_app::app {

/// The lines of the front-matter block at the start of the text, each with
/// its line ending: the first line alone when it doesn't open a block, and
/// never more than 400 lines (a longer block then reads as unclosed).
std::string front_matter_head(rope::Rope const& text);

/// The text with the front-matter lines of `keys` left out: a line inside
/// the block whose part before its first colon, trimmed, equals a key
/// ignoring ASCII case goes with its line ending. Continuation lines, the
/// fences and the body stay, and so does everything when `keys` is empty;
/// a block left with nothing but its fences goes whole.
std::string without_keys(std::string_view text, std::span<std::string const> keys);

} // namespace wendle_app::app
