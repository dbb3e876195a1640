#pragma once
// The outline side panel: the open note's headings as a list indented by
// level, the heading the caret is in marked, a click moving the caret there.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "gui/ui.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::outline_panel {

/// One heading of a note.
struct Heading {
    std::string text;
    /// 1 for the top level.
    std::uint8_t level = 1;
    /// The heading's line in the note, from 0.
    std::size_t line = 0;
};

/// The shallowest level among `headings`, which the rows' depths count
/// from; 255 for none.
std::uint8_t shallowest(std::span<Heading const> headings);

/// The outline list in `ui`: a caption with the count, then one 28-point row
/// per heading, or a hint when there are none. A click on a row writes its
/// heading's line into `clicked`; the other rows are still drawn. `base` is
/// the headings' `shallowest` level where the owner keeps it, so a long
/// outline isn't read whole every frame; it is read from them when not given.
void list(gui::ui::Ui& ui, widgets::Kit const& kit, std::span<Heading const> headings,
    std::optional<std::size_t> current, std::optional<std::size_t>& clicked,
    std::optional<std::uint8_t> base = std::nullopt);

/// The outline panel over `panel`; gives the line of a heading clicked this
/// frame, where the owner moves the caret.
std::optional<std::size_t> show(gui::ui::Ui& ui, gui::Rect const& panel, widgets::Kit const& kit,
    std::span<Heading const> headings, std::optional<std::size_t> current,
    std::optional<std::uint8_t> base = std::nullopt);

} // namespace wendle_ui::outline_panel
