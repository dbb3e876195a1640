#pragma once
// Settings rows and group lines. A settings row is an icon tile, a label with
// a wrapped explanation, and room at the right for the caller's control,
// which the row names for assistive technology. Group lines are the lines of
// grouped information panels: an icon, a wrapped text, pills, a value and,
// for lines that open something, a chevron. The drawing calls are Kit's.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

/// A pill of a group line.
struct RowPill {
    /// The pill's tooltip.
    std::optional<std::string> tip;
    std::string_view text;
    Tone tone = Tone::Plain;
};

/// What `Kit::group_line` draws.
struct GroupLine {
    icons::Icon icon;
    gui::Color32 icon_color;
    /// Wrapped.
    std::string_view text;
    std::vector<RowPill> pills;
    /// A small value at the right end.
    std::optional<std::string_view> value;
    /// Clickable, lit on hover, ending in a chevron.
    bool opens = false;
    /// Clickable and lit on hover like `opens`, without the chevron: its text
    /// shows in the accent colour, as a link.
    bool link = false;
};

/// Where `Kit::pill_flow` puts each pill, from the flow's top-left corner.
struct PillFlow {
    std::vector<gui::Vec2> offsets;
    float height = 0.0f;
};

/// What `Kit::open_row` gives.
struct OpenRow {
    /// Where the caller draws its control, clear of the chevron.
    gui::Rect area;
    gui::Response response;
};

} // namespace wendle_ui::widgets
