#pragma once
// Where a snippet goes among the text around it: a block keeps to lines of
// its own, so the text beside it on the caret's line stays whole.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace rope {
class Rope;
} // namespace rope

namespace wendle_editor::slash {

/// What `snippet` inserts in place of the chars from..to of `text`, and
/// where the caret goes in it (chars), as `expand_snippet` makes it. A
/// `block` gets a line break in front unless only white space comes before
/// `from` on its line, and one after it when more than white space follows
/// `to`, which then stays whole on a line below the block.
std::pair<std::string, std::size_t> snippet_at(
    rope::Rope const& text, std::size_t from, std::size_t to, std::string_view snippet, bool block);

} // namespace wendle_editor::slash
