#pragma once

#include "wendle_core/markdown/line.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::markdown {

/// The list or quote marker at the start of a line.
struct ListPrefix {
    /// The leading spaces and tabs as written.
    std::string indent;
    /// The marker with the one space or tab after it ("- ", "12) ", "> ").
    std::string marker;
    /// Where the line's content starts (after a task box and its space too).
    size_t end = 0;
    /// No task box, or whether the box is ticked.
    std::optional<bool> task;

    bool operator==(ListPrefix const&) const = default;
};

/// The callout marker "[!kind]" of a quote line.
struct CalloutMarker {
    /// Offset of the "[!".
    size_t start = 0;
    /// Where the callout's title text starts.
    size_t end = 0;
    Callout kind = Callout::Note;
    Fold fold = Fold::Fixed;

    bool operator==(CalloutMarker const&) const = default;
};

/// The opening of a fenced code block: the fence character and run length.
struct FenceOpening {
    char character = '`';
    size_t length = 0;

    bool operator==(FenceOpening const&) const = default;
};

std::optional<ListPrefix> list_prefix(std::string_view line);

/// Looks for the marker after `depth` + 1 quote markers (depth 0 is the
/// outermost quote).
std::optional<CalloutMarker> callout_marker(std::string_view line, size_t depth);

/// The kind a callout name selects; unknown and empty names give Note.
Callout callout_from_name(std::string_view name);

/// `line` is read without its leading spaces.
std::optional<FenceOpening> fence_open(std::string_view line);

/// The spans of a link reference definition line: label, colon, destination
/// and the rest; none when the line is not shaped like one.
std::optional<std::vector<Span>> definition_spans(std::string_view line);

} // namespace wendle_core::markdown
