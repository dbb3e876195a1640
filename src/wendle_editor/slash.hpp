#pragma once
// The record of an open command menu. The link-completion menu keeps the same
// record, so the frame treats both menus alike when it guards the focus.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace wendle_editor::slash {

struct MenuState {
    /// The slash that opened the menu, or the position just after the two
    /// brackets of a link menu.
    std::size_t start = 0;
    std::size_t selected = 0;
    /// Set by keyboard moves; the next drawing scrolls the selected row into view.
    bool scroll_to_selected = false;
};

/// The snippet with every "{date}" written as the local date ("%Y-%m-%d"),
/// then every "{time}" as the local time ("%H:%M").
std::string fill(std::string_view snippet);

/// The text a snippet inserts and where the caret goes in it (chars): the
/// first "$0" is taken out and marks the caret, else the caret goes after
/// the text. A `block` snippet starts a line of its own: it gets a line break
/// in front unless the caret stands `alone_on_line`.
std::pair<std::string, std::size_t> expand_snippet(std::string_view text, bool block, bool alone_on_line);

} // namespace wendle_editor::slash
