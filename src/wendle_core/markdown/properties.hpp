#pragma once

// A note's front-matter block read into an ordered list of properties,
// changed, and written back. The reader understands a small part of YAML
// (one "key: value" per line, plain and quoted scalars, flow and block lists)
// and keeps everything else as the lines it was read from, so that writing an
// unchanged list reproduces what the user wrote.

#include "wendle_shared/result.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace wendle_core::markdown::properties {

/// A value the reader did not understand, or a line that holds no property;
/// such an entry lives only through its kept lines.
struct Other {
    bool operator==(Other const&) const = default;
};

using Text = std::string;
using List = std::vector<std::string>;

/// Every scalar is a text: numbers, dates and "true" stay as written.
using Value = std::variant<Text, List, Other>;

/// One entry of the block.
struct Property {
    Value value;
    /// As written, trailing white space removed; empty for a kept line that
    /// holds no property.
    std::string key;
    /// The lines the entry was read from, each followed by "\n". Absent for
    /// entries that callers make; dropped when the entry is changed.
    std::optional<std::string> raw;
    /// The list was written in brackets and is written back that way.
    bool is_inline = false;

    /// Appends the entry's lines made from its key and value (for entries
    /// without `raw`). An Other value writes nothing.
    void write(std::string& out) const;

    bool operator==(Property const&) const = default;
};

/// A byte range of the note's text.
struct Range {
    size_t start = 0;
    size_t end = 0;
    bool operator==(Range const&) const = default;
};

/// A note's front matter. Keys compare byte for byte, letter case included.
struct FrontMatter {
    std::vector<Property> properties;
    /// From 0 to just past the closing line's break; 0..0 without a block or
    /// when it is unclosed.
    Range range;
    /// The first line opens a block that no line closes; there are then no
    /// entries, and callers write no properties into the note.
    bool unclosed = false;

    /// Reads the block at the top of a note's text (or just its head). Never
    /// fails: what it cannot read is kept as written.
    static FrontMatter parse(std::string_view text);
    /// The `range` parse gives, without reading the entries: the text is
    /// read only up to the closing line.
    static Range range_of(std::string_view text);

    /// The block text ("---" lines, "\n" breaks), or the empty text when
    /// there are no entries, so that putting it in place of `range` removes
    /// the block.
    std::string render() const;

    /// Gives the first entry of the key the value (keeping its place and
    /// bracket form), or adds a new entry at the end. Refuses, changing
    /// nothing, a key the reader would not read back (`key_fault`); the empty
    /// key would name the kept comment and blank lines.
    wendle_shared::Result<void> set(std::string_view key, Value value);

    /// Inserts at the index (at the end when past it). False, dropping the
    /// property, when an entry already has its non-empty key.
    bool insert(size_t index, Property property);

    /// Gives the first entry of `old_key` that has a readable value the
    /// trimmed new key. Refuses, changing nothing, a new key that
    /// `key_fault` finds fault with or that holds ":", one that is any
    /// entry's key already, and an old key no such entry has.
    wendle_shared::Result<void> rename(std::string_view old_key, std::string_view new_key);

    /// Moves an entry before the one at `before` (to the end when past it).
    /// Ignores a `from` outside the list.
    void move_before(size_t from, size_t before);

    /// Removes every entry of the key. An empty key does nothing.
    void remove(std::string_view key);
};

/// Why a key, written as a property line's key, would not read back as
/// itself (the line would hold no property or another key); none when it
/// reads back.
std::optional<std::string> key_fault(std::string_view key);

/// Reads the value of a property line (after the colon) and its continuation
/// lines. Gives the value and whether it was a bracketed list.
std::pair<Value, bool> parse_value(std::string_view value, std::span<std::string_view const> continuation);

/// The text as written in front matter: as is, or double-quoted with
/// escapes when it would otherwise read differently. `in_list` is for the
/// items of a bracketed list.
std::string scalar(std::string_view text, bool in_list);

/// The content of a written scalar; none when its quoting is broken.
std::optional<std::string> unquote(std::string_view text);

} // namespace wendle_core::markdown::properties
