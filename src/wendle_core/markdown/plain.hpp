#pragma once

// A note as plain markdown that reads the same in other programs: wiki links
// and embeds become markdown links and images relative to the note's folder,
// "==" and "__" become <mark> and <u>, comments and column fences go, and
// the front matter goes unless kept. Everything else stays byte for byte.

#include "wendle_core/markdown/style.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::markdown::plain {

/// Finds a wiki link's target (the text before "|", trimmed, "#…" included)
/// and gives the path to write, or none when it is not found.
using Resolver = std::function<std::optional<std::string>(std::string_view target)>;

enum class KeepFrontMatter : bool {
    No,
    Yes,
};

/// The converted note. Asks `resolve` once per wiki link or embed whose name
/// is not empty, in text order.
std::string markdown(std::string_view text, KeepFrontMatter keep, Resolver const& resolve);

/// The path from vault folder `base` to vault path `target`.
std::string relative(std::string_view base, std::string_view target);

/// The anchor of a heading: trimmed, lower case, spaces as "-", only
/// letters, digits, "-" and "_" kept.
std::string slug(std::string_view heading);

/// Bytes at `range` become `text`; an empty text deletes them.
struct Replacement {
    ByteRange range;
    std::string text;

    bool operator==(Replacement const&) const = default;
};

/// Applies replacements to `text`: sorted stably by start, the longer range
/// first for equal starts; one that overlaps an earlier one is skipped.
std::string apply(std::string_view text, std::vector<Replacement> replacements);

} // namespace wendle_core::markdown::plain
