#pragma once
// The record of an open command menu. The link-completion menu keeps the same
// record, so the frame treats both menus alike when it guards the focus.

#include <cstddef>

namespace wendle_editor::slash {

struct MenuState {
    /// The slash that opened the menu, or the position just after the two
    /// brackets of a link menu.
    std::size_t start = 0;
    std::size_t selected = 0;
    /// Set by keyboard moves; the next drawing scrolls the selected row into view.
    bool scroll_to_selected = false;
};

} // namespace wendle_editor::slash
