#pragma once
// A block card: a full-width clickable card for one entry of a list (a
// backlink with its snippets, a version), with a title row, small tags on
// the right, an optional sub-line and detail lines with coloured bars.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/span.hpp"

namespace wendle_ui::widgets {

/// What the user clicked on a block this frame.
struct BlockEvents {
    /// The detail line clicked (only with `clickable_lines`).
    std::optional<std::size_t> line {};
    /// The detail line whose action button was clicked.
    std::optional<std::size_t> action {};
    /// The card itself, and neither a line nor an action button.
    bool clicked = false;
};

/// Built by the caller every frame and consumed by `show`.
struct Block {
    Kit kit;
    gui::Id id {};
    std::string label {};
    icons::Icon icon;
    /// Tags at the right end of the title row, left to right.
    std::vector<std::pair<std::string, gui::Color32>> trailing {};
    /// Each a run of spans and the colour of its bar.
    std::vector<std::pair<std::vector<Span>, gui::Color32>> lines {};
    std::optional<std::string> subtitle {};
    /// None uses the theme's `text_muted`.
    std::optional<gui::Color32> icon_color {};
    /// An icon button offered on the detail line under the pointer, with its tooltip.
    std::optional<std::pair<icons::Icon, std::string_view>> action {};
    /// At most this many rows of each detail line show.
    std::size_t max_rows = SIZE_MAX;
    std::optional<std::string_view> tooltip {};
    /// Each detail line is a clickable row of its own.
    bool clickable_lines = false;
    /// Drawn as hovered even when not (the version being viewed).
    bool highlighted = false;

    Block with_subtitle(std::string_view text) &&;
    Block with_trailing(std::string_view text, gui::Color32 color) &&;

    /// Draws the block as the region's next item at its full width.
    BlockEvents show(gui::ui::Ui& ui) &&;
};

} // namespace wendle_ui::widgets
