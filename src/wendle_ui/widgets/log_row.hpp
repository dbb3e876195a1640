#pragma once
// One journal line as the logs page and plugin pages list it.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_ui::widgets {

/// What the caller hands over for one line, borrowed for the frame.
struct LogLine {
    /// Already formatted by the caller.
    std::string_view time {};
    std::string_view message {};
    /// The line's other fields, in order.
    std::vector<std::pair<std::string_view, std::string_view>> fields {};
    /// The logging component's path.
    std::string_view source {};
    /// A short label shown as a pill after the time.
    std::optional<std::string_view> pill {};
    /// That pill's width as the caller measured it.
    float pill_width = 0.0f;
    /// The journal's level: 0 error, 1 warning, 2 info, 3 debug, 4 trace.
    std::uint8_t level = 2;
};

} // namespace wendle_ui::widgets
