#pragma once

// Line comparison of two texts: the ops that are stored in patch objects, and
// the line-by-line view that the history panel and compare view show.

#include "wendle_core/history/objects.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::history {

/// The ops that turn `old_text` into `new_text`, lines compared byte for
/// byte (carriage returns included). Equal texts give one Keep, or nothing
/// when both are empty.
std::vector<Op> patch(std::string_view old_text, std::string_view new_text);

/// The base changed by the ops; none when a Keep or Delete runs past the
/// base's last line or the ops end before it.
std::optional<std::string> apply(std::string_view base, std::vector<Op> const& ops);

/// How a line fares in a comparison; the numbers are kept by callers.
enum class ChangeKind : uint8_t {
    Same = 0,
    Added = 1,
    Removed = 2,
};

/// One line of a comparison, without its line end.
struct Change {
    ChangeKind kind = ChangeKind::Same;
    std::string line;
    friend bool operator==(Change const&, Change const&) = default;
};

/// Both texts walked line by line from start to end: each old line once as
/// Same or Removed, each new line once as Same or Added, a replaced run as
/// all its removals then all its additions. Line ends don't count: CRLF and
/// LF are the same, and so is a last line with or without its line feed.
std::vector<Change> changes(std::string_view old_text, std::string_view new_text);

/// Stored lines as they are shown: each without its final line feed and a
/// carriage return just before it.
std::vector<std::string_view> shown(std::vector<std::string_view> const& lines);

} // namespace wendle_core::history
