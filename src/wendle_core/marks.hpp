#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

/// Where an inline marker's runs lie on one line: emphasis, strong,
/// strikethrough, inline code as a markdown reader sees them, and "=="
/// highlights, which plain markdown does not know.
namespace wendle_core::marks {

/// One run of a marker, as char positions in the line: the opening marker is
/// open_start..inner_start, the content inner_start..inner_end, the closing
/// marker inner_end..close_end.
struct Run {
    size_t open_start = 0;
    size_t inner_start = 0;
    size_t inner_end = 0;
    size_t close_end = 0;

    bool operator==(Run const&) const = default;
};

/// The runs of `marker` ("**", "*", "~~", "==" or "`") in one line without
/// its line break, ordered by open start (an enclosing run before the ones
/// nested in it). An emphasis written with "_" counts as a run of "*"; a
/// strong one written with "__" is no run of "**". Any other marker has no
/// runs.
std::vector<Run> runs(std::string_view line, std::string_view marker);

} // namespace wendle_core::marks
