#pragma once

// A note's tags: "#name" tags in its body and the tags of its front matter.
// Tags compare ignoring case through the full Unicode lower-case mapping; the
// first spelling met is the one kept.

#include "wendle_core/markdown/line.hpp"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::markdown {

/// The note's tags without their "#", front matter first, in order of first
/// appearance and without duplicates that differ only in case. A text with no
/// "#" at all is answered from its front matter without a parse.
std::vector<std::string> note_tags(std::string_view text);

/// The tags of a note from lines already parsed from `text` (one record per
/// line), gathered as `note_tags` gathers them.
std::vector<std::string> tags_from_lines(std::string_view text, RecordsView lines);

/// Gives the text of one line, without its line break.
using LineSource = std::function<std::string(size_t)>;

/// The same from a note that is not held as one text: its front matter's
/// text (empty without one), the first `count` parse records, and each line's
/// text read through `line_text` only when the line holds a tag.
std::vector<std::string> tags_from_lines(
    std::string_view front_matter, RecordsView lines, size_t count, LineSource const& line_text);

/// True when `name` is one whole tag name, exactly what a note recognises
/// after a "#" at the start of a line.
bool is_tag_name(std::string_view name);

/// The ranges of the tag names in the text, without their "#", in text order;
/// front-matter tags included.
std::vector<ByteRange> tag_spans(std::string_view text);

/// One replacement of a rename: the bytes at `range` become `text`.
struct TagEdit {
    ByteRange range;
    std::string text;

    bool operator==(TagEdit const&) const = default;
};

/// The edits that rename tag `old_tag` and its children ("old/kid") to
/// `new_tag` throughout the note, in text order. Leading "#" of either tag are
/// ignored; an empty old tag gives no edits. Only names are replaced, so a
/// body tag keeps its "#" and a front-matter tag its quotes.
std::vector<TagEdit> tag_renamed(std::string_view text, std::string_view old_tag, std::string_view new_tag);

} // namespace wendle_core::markdown
