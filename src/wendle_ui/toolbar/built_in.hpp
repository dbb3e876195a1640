#pragma once
// The formatting tools every note's bar carries, made each frame from the
// formatting at the caret.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wendle_ui/toolbar/tools.hpp"

namespace wendle_ui::toolbar {

/// The formatting at the caret, as the application reads it each frame.
struct Formatting {
    /// The heading level (1 to 6) of the caret's line.
    std::optional<std::uint8_t> heading;
    /// The text colour of the colour markup around the caret, as written.
    std::optional<std::string> color;
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;
    bool highlight = false;
    bool code = false;
    bool bullets = false;
    bool numbers = false;
    bool task = false;
    bool quote = false;
    bool can_undo = false;
    bool can_redo = false;
    /// The note is shown as written rather than as it reads.
    bool source = false;
    /// 0 none, 1 left, 2 center, 3 right.
    std::uint8_t align = 0;
};

/// Most heading levels the heading grid offers.
inline constexpr std::size_t HEADING_LEVELS = 6;

/// The built-in tools in bar order, offering `levels` heading levels (more
/// than 6 count as 6).
std::vector<ToolItem> built_in(Formatting const& formatting, std::size_t levels);

/// The text colour grid's choices with the one `color` selects; a colour that
/// is none of the ten gets an eleventh choice, without a value, that carries it.
std::pair<std::vector<ToolChoice>, std::size_t> color_choices(std::optional<std::string> const& color);

/// The heading grid's choices for `levels` levels and the one `heading` selects.
std::pair<std::vector<ToolChoice>, std::size_t> heading_choices(
    std::optional<std::uint8_t> heading, std::size_t levels);

} // namespace wendle_ui::toolbar
