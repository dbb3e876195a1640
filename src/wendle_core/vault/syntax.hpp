#pragma once

// The note-syntax readers the vault relies on, gathered in one place so the
// index, the file facts and the resolver name each of them once.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_core::vault::syntax {

/// The byte range [first, second) of a note's front-matter block, its closing
/// line break included; empty when the note has no complete block.
using Span = std::pair<size_t, size_t>;

/// The note's tags (front matter and text), without their leading '#'.
std::vector<std::string> tags(std::string_view text);
/// The target text of each link of the note, in text order.
std::vector<std::string> link_targets(std::string_view text);
/// The value of a front-matter field, if the note has one.
std::optional<std::string> field(std::string_view text, std::string_view key);
/// The front-matter block's byte range, after a byte-order mark when the
/// text starts with one.
Span front_matter(std::string_view text);
/// A link text with its percent escapes decoded.
std::string percent_decode(std::string_view text);

} // namespace wendle_core::vault::syntax
