#pragma once
// The floating card shown while the pointer rests on an internal link or a
// footnote reference: the picture, the linked note or section, or the
// footnote's own text. A press on the card follows the link or goes to the
// footnote's definition.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gui/math.hpp"

namespace rope {
class Rope;
} // namespace rope

namespace gui::ui {
class Ui;
} // namespace gui::ui

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_editor::embed {
class Doc;
} // namespace wendle_editor::embed

namespace wendle_editor::layout {
struct LineLayout;
} // namespace wendle_editor::layout

namespace wendle_editor {

/// How long the pointer rests before the card shows, how long after the
/// last key, and how long the card outlives the pointer leaving it.
inline constexpr double PEEK_REST = 0.6;
inline constexpr double PEEK_AFTER_TYPING = 1.0;
inline constexpr double PEEK_LINGER = 0.25;
/// How far around the card the pointer may stray on its way to it.
inline constexpr float PEEK_MARGIN = 28.0f;
inline constexpr float PEEK_WIDTH = 460.0f;

/// A pending or shown peek.
struct Peek {
    enum class Kind : std::uint8_t { Link, Footnote };
    Kind kind = Kind::Link;
    /// The link target as written, or the footnote label.
    std::string target;
    /// The pointer left both the target and the card at `left_since`.
    bool leaving = false;
    double left_since = 0.0;
    /// A footnote's definition parsed, once `doc_built`; none when it has none.
    std::shared_ptr<embed::Doc const> doc;
    bool doc_built = false;
    double rest_since = 0.0;
    gui::Pos2 rest_point;
    bool shown = false;
    gui::Rect card_rect;
    /// The scroll position when the pointer came to rest: the card belongs
    /// to the text under it then.
    std::size_t top_line = 0;
    float top_offset = 0.0f;
    /// A press, or the text moving under the pointer, put the card away: it
    /// stays away until the pointer leaves the target.
    bool quiet = false;
};

/// The text of the footnote defined on `line`: its first paragraph after
/// "]:", indented and lazy continuation lines, and paragraphs after blank
/// lines joined by a blank line.
std::string footnote_text(rope::Rope const& text, std::size_t line);

/// What a footnote's card says when the note doesn't define it.
std::string missing_footnote(std::string_view label);

/// Where a `size` card goes for a pointer that rested at `rest`: below and a
/// little left of it, inside `content`, or above it when it would reach
/// past the bottom.
gui::Pos2 peek_place(gui::Pos2 rest, gui::Vec2 size, gui::Rect content);

/// The peek card's body at the top-left corner of `ui`, `size` large: its
/// shadow, the card that `block` embeds, and the pointing hand while the
/// pointer is over it. True when the card was clicked this frame.
bool peek_body(gui::ui::Ui& ui, gui::Vec2 size, wendle_ui::theme::Theme const& theme, layout::LineLayout const& block);

} // namespace wendle_editor
