#pragma once

#include "wendle_core/markdown/line.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_core::markdown {

/// The inner lines of the front-matter block that opens a text: between a
/// first line "---" and the next "---" or "..." line. Lines are cut at LF, one
/// CR before it dropped; a byte-order mark before the first line is passed
/// over. None when the block is missing or never closed.
std::optional<std::vector<std::string_view>> front_matter_lines(std::string_view text);

/// A "key: value" line: the key before the first ":" (letters, digits, "_"
/// and "-" only, no indentation) and the untrimmed rest after the colon.
std::optional<std::pair<std::string_view, std::string_view>> front_matter_key(std::string_view line);

/// The value of the first line whose key matches `name` ignoring ASCII case
/// and whose value is not empty once trimmed of white space and quotes.
std::optional<std::string> front_matter_field(std::string_view text, std::string_view name);

/// The tags of the front matter, in order and with duplicates, written in the
/// key line or as a list under "tags:" or "tag:".
std::vector<std::string> front_matter_tags(std::string_view text);

/// The spans of one front-matter line as the editor styles it.
std::vector<Span> front_matter_spans(std::string_view line, LineRole role);

/// The tags in a tags value such as "[a, b]", "a, b" or "#a #b".
std::vector<ByteRange> tag_ranges(std::string_view value);

/// [start, end) without white space, quotes, brackets and a leading "#".
ByteRange trim_tag(std::string_view text, size_t start, size_t end);

/// Appends markup and tag spans for the value of a tags line from `offset` on.
void tag_chips(std::string_view line, size_t offset, bool one_tag, std::vector<Span>& spans);

} // namespace wendle_core::markdown
