#pragma once

// Character sets of dictionary files, as web browsers name and decode them:
// a label names an encoding, and decoding never fails, every malformed
// sequence becoming U+FFFD.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace wendle_spell::charset {

/// A label and the name of the encoding it stands for.
using Label = std::pair<std::string_view, std::string_view>;

/// Every label there is, sorted by label.
std::span<Label const> labels();

/// The encoding's name ("UTF-8", "windows-1252") for a label, after ASCII
/// white space is cut from its ends and its ASCII letters lower-cased; none
/// for a label nobody lists.
std::optional<std::string_view> encoding(std::string_view label);

/// The encoding an affix file's SET line names; UTF-8 without such a line
/// or for a label nobody lists.
std::string_view of_affix(std::string_view aff);

/// The bytes as UTF-8 text: a byte-order mark at the start decides and is
/// dropped, otherwise `encoding` (a name `encoding` gave) is used.
std::string decode(std::string_view bytes, std::string_view encoding);

/// The bytes in `encoding` as UTF-8 text, with no look at byte-order marks.
std::string decode_as(std::string_view bytes, std::string_view encoding);

} // namespace wendle_spell::charset
