#pragma once

// The stored objects of the version history: a version's whole text, or the
// line changes that turn another stored version into it. Objects are named by
// the digest of their bytes, so the byte form below is fixed for good.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wendle_core::history {

/// Copy the next `count` lines of the base.
struct Keep {
    uint64_t count = 0;
    friend bool operator==(Keep const&, Keep const&) = default;
};

/// Skip the next `count` lines of the base.
struct Delete {
    uint64_t count = 0;
    friend bool operator==(Delete const&, Delete const&) = default;
};

/// Append `text`; the base position stays.
struct Insert {
    std::string text;
    friend bool operator==(Insert const&, Insert const&) = default;
};

/// One step of a change from a base text to a new text.
using Op = std::variant<Keep, Delete, Insert>;

/// The complete text of a version.
struct Whole {
    std::string text;
    friend bool operator==(Whole const&, Whole const&) = default;
};

/// The text of `base` changed by `ops`. `depth` counts the patches on the
/// chain from this one down to a whole object, this one included.
struct Patch {
    std::string base;
    std::vector<Op> ops;
    uint64_t depth = 0;
    friend bool operator==(Patch const&, Patch const&) = default;
};

using Object = std::variant<Whole, Patch>;

/// Writers store a version whole instead of as a patch this deep or deeper.
inline constexpr uint64_t MAX_DEPTH = 20;

/// The first 16 bytes of the SHA-256 of `bytes` as 32 lower-case hex digits.
std::string digest(std::string_view bytes);

/// The object file's bytes: "W" LF and the text, or "P" TAB base TAB depth
/// LF followed by the ops.
std::string encode_object(Object const& object);

/// The object held by a file's text; none when it does not parse.
std::optional<Object> decode_object(std::string_view text);

/// The ops of the text after an object's first line; none when it does not
/// parse (an empty text is no ops).
std::optional<std::vector<Op>> decode_ops(std::string_view text);

/// Appends the byte form of the ops.
void encode_ops(std::vector<Op> const& ops, std::string& out);

/// An unsigned decimal number: at least one digit after one optional "+",
/// nothing else, at most 64 bits.
std::optional<uint64_t> parse_number(std::string_view text);

/// The same for hexadecimal digits of either case.
std::optional<uint64_t> parse_hex_number(std::string_view text);

/// The text cut after every line feed, as lines are stored: carriage returns
/// stay, an empty text has no lines, a final line feed leaves no empty line.
std::vector<std::string_view> cut_lines(std::string_view text);

/// A line without its final line feed and a carriage return just before it.
std::string_view without_line_end(std::string_view line);

/// The lines of a list file: cut at line feeds, the carriage returns ending
/// each line dropped, no empty line after a final line feed.
std::vector<std::string_view> list_lines(std::string_view text);

/// The pieces of a line between tabs.
std::vector<std::string_view> split_tabs(std::string_view line);

} // namespace wendle_core::history
