#pragma once

// A note's front matter for scripts: found only at the very first byte, read
// as YAML key: value lines.

#include "rune/result.hpp"
#include "wendle_core/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace wendle_script::formats {

/// A note's text in two pieces of it.
struct Split {
    /// Between the opening and the closing line; none without both.
    std::optional<std::string_view> front_matter;
    std::string_view body;
};

/// The front matter opened by "---" and a line break at the very start and
/// closed by the first line of "---" or "..." (line breaks and carriage
/// returns at its end aside), and the body after it.
Split split_front_matter(std::string_view text);

/// The front matter's properties: an empty object without any or for empty
/// front matter, the YAML reader's failure, or "its front matter isn't key:
/// value lines" for YAML that isn't a mapping.
rune::Result<wendle_core::json::Value, std::string> properties(std::string_view text);

} // namespace wendle_script::formats
