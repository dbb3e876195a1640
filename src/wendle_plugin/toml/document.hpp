#pragma once
// The TOML documents of plugins (plugin.toml, store.toml, grants.toml) as a
// tree that keeps what kind of scalar each value was written as: an integer
// from 2^63 up is kept as an unsigned one rather than refused, and a date or
// time keeps its kind and its text. Tables keep their keys in ascending byte
// order, arrays their written order.

#include "wendle_shared/result.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace wendle_plugin::toml {

/// The four forms a date or time takes.
enum class DateKind { OffsetDateTime, LocalDateTime, LocalDate, LocalTime };

/// A date or time in one canonical spelling: "T" between date and time, an
/// upper-case "Z", the fraction of a second as written.
struct DateTime {
    DateKind kind = DateKind::LocalDate;
    std::string text;
    bool operator==(DateTime const&) const = default;
};

struct Node;
using Array = std::vector<Node>;
/// `std::less<std::string>` compares like memcmp, so keys sort by their bytes.
using Table = std::map<std::string, Node>;

struct Node {
    /// Signed integers hold every integer up to 2^63 - 1; the unsigned member
    /// only those from 2^63 to 2^64 - 1.
    using Kind = std::variant<std::string, std::int64_t, std::uint64_t, double, bool, DateTime, Array, Table>;
    Kind value;

    std::string const* as_string() const { return std::get_if<std::string>(&value); }
    bool const* as_boolean() const { return std::get_if<bool>(&value); }
    Array const* as_array() const { return std::get_if<Array>(&value); }
    Table const* as_table() const { return std::get_if<Table>(&value); }

    /// Float equality is IEEE's: a NaN differs from itself.
    bool operator==(Node const&) const = default;
};

/// Deepest nesting of arrays and inline tables the reader follows; TOML sets
/// none, and a hostile file would otherwise exhaust the stack.
inline constexpr int MAX_DEPTH = 128;

/// Which TOML the reader takes. The plugin files are TOML 1.0; 1.1 adds line
/// breaks, comments and a trailing comma inside inline tables, the escapes
/// "\e" and "\xHH", and times written without their seconds.
enum class Version { V1_0, V1_1 };

/// The document's top-level table, or the first reason the text isn't TOML
/// of that version (kind InvalidData). Messages start in lower case and name
/// no line or column: they are shown to plugin authors beside the file's name.
wendle_shared::Result<Table> parse(std::string_view text, Version version = Version::V1_0);

/// What a value is, the way a refusal names it: the kind, with the value
/// itself for a string, a number, a boolean or a date ("string \"x\"",
/// "integer `3`", "floating point `1.5`", "boolean `true`", "date
/// `1979-05-27`", "sequence", "map").
std::string describe(Node const& node);

} // namespace wendle_plugin::toml
