#pragma once

// JSON text helpers shared by the board and drawing formats. Values are
// nlohmann's (its objects are std::maps, so kept keys stay in byte order);
// reading and writing are our own: files keep the number form they were read
// with, writing must not throw on text that code put together, and reading
// must be fast, limit nesting and word its faults for people.

#include "wendle_shared/result.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_core::json {

using Value = nlohmann::json;

/// Deeper values are refused on reading: copying or writing them recurses
/// once per level, and a file from another program may nest without end.
inline constexpr size_t MAX_DEPTH = 512;

/// Reads one JSON value (white space around it allowed). Fails with kind
/// InvalidData and a description of the fault alone, such as "line 1, column 8:
/// expected a string for a key, found '}'"; callers put it into their own
/// sentence. Nesting deeper than MAX_DEPTH fails the same way.
wendle_shared::Result<Value> parse(std::string_view text);

/// One member of an object read flat. A string stays in `text` (with
/// `is_text` set and `value` null), so a field takes it without allocating.
struct Member {
    std::string key;
    Value value;
    std::string text;
    bool is_text = false;

    Member() = default;
    Member(std::string key, Value value);

    /// The value as a JSON value, a string included; the member is left empty.
    Value take();

    bool operator==(Member const&) const = default;
};

/// The members of one object as read. A repeated key keeps its last value, in
/// the place where the key first came.
using Members = std::vector<Member>;

/// A top-level object whose big lists were read item by item.
struct TopObject {
    /// Every member except the lists given in `lists`.
    Value rest = Value::object();
    /// One entry per key asked for: the object items of its array as members
    /// (items that are not objects are left out), or none when the key was
    /// missing or held something other than an array (which is then in `rest`).
    std::vector<std::optional<std::vector<Members>>> lists;
};

/// Reads a file whose value should be an object holding large lists of
/// objects, without building a map for each item: the caller takes its known
/// keys from flat members. Fails as `parse` does; gives none when the text is
/// JSON but not an object.
wendle_shared::Result<std::optional<TopObject>> parse_top(
    std::string_view text, std::span<char const* const> list_keys);

/// Where the run of bytes that a JSON string holds as they are (printable
/// ASCII other than `"` and `\`) ends, starting at `at`. Reading and writing
/// copy such runs at once.
size_t plain_run_end(std::string_view text, size_t at);

/// Appends a JSON string literal: `"`, `\` and control characters escaped
/// (\b \f \n \r \t, else \u00XX), everything else as UTF-8; malformed UTF-8
/// becomes U+FFFD so the output is always valid.
void append_quoted(std::string& out, std::string_view text);
std::string quoted(std::string_view text);

void append_integer(std::string& out, int64_t value);
void append_unsigned(std::string& out, uint64_t value);

/// Appends the shortest text that reads back as the same double: ".0" after
/// whole values (100.0), exponent form ("1e16", "1.5e-7") only at 1e16 and
/// above or below 1e-5. Not-finite values are written as null.
void append_double(std::string& out, double value);

/// Appends a value as compact JSON: no white space, object keys in byte order,
/// numbers in the integer, unsigned or fraction form they hold.
void append_compact(std::string& out, Value const& value);
std::string compact(Value const& value);

/// Appends a value pretty-printed: two spaces per level, ": " after keys, every
/// member and array item on a line of its own, {} and [] when empty. No final
/// line feed. `level` is the nesting the value starts at: its inner lines are
/// indented one level deeper, its closing bracket at `level`.
void append_pretty(std::string& out, Value const& value, size_t level = 0);

/// A line feed and the indentation of `level`.
void append_newline(std::string& out, size_t level);

/// True when the value nests no deeper than `limit` levels (a scalar is 0, an
/// empty list 1). Walks without recursing, for values that came from outside
/// as values rather than text (script values).
bool within_depth(Value const& value, size_t limit = MAX_DEPTH);

/// The number as a 32-bit float when it is a finite number within the float
/// range (converting a double beyond that range is undefined); none otherwise.
std::optional<float> finite_float(Value const& value);

} // namespace wendle_core::json
