#pragma once

// The sidebar's state across frames.

#include <set>
#include <string>

namespace wendle_ui::sidebar {

inline constexpr float DEFAULT_WIDTH = 260.0f;
inline constexpr float MIN_WIDTH = 180.0f;
inline constexpr float MAX_WIDTH = 480.0f;

struct Sidebar {
    /// In points.
    float width = DEFAULT_WIDTH;
    bool shown = true;
    /// The sections the user folded.
    std::set<std::string> closed_sections;
};

} // namespace wendle_ui::sidebar
