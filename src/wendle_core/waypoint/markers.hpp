#pragma once

// The marker lines that hold a note's generated waypoint list, and the search
// for that block.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace wendle_core::waypoint {

inline constexpr std::string_view BEGIN = "%% Begin Waypoint %%";
inline constexpr std::string_view END = "%% End Waypoint %%";
inline constexpr std::string_view PLACEHOLDER = "%% Waypoint %%";

/// Byte range of a block: from the first byte of its begin (or placeholder)
/// line, indentation included, to the end of its end (or placeholder) line,
/// before the line break.
using Range = std::pair<size_t, size_t>;

/// The note's waypoint block: a placeholder line, or a begin line and the
/// first end line after it. Markers inside code fences do not count; a begin
/// line without an end line is no block.
std::optional<Range> find(std::string_view text);

} // namespace wendle_core::waypoint
