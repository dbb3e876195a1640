#pragma once
// The formatting bar over a note: what it is told about the caret, how it
// fades, and what its clicks turn into. The frame step itself is
// WendleApp::show_tools; the pieces here hold no application state so they
// can be checked on their own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "wendle_core/document/document.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/toolbar/built_in.hpp"
#include "wendle_ui/widgets/fn_ref.hpp"

namespace rope {
class Rope;
} // namespace rope

namespace wendle_app::app {

/// What a text-colour click starts with; the colour follows.
inline constexpr std::string_view TEXT_COLOR_ID = "text-color:";
/// What a new-table click starts with; "<rows>x<columns>" follows.
inline constexpr std::string_view NEW_TABLE_ID = "table.new:";
/// The most rows or columns a new table may ask for: a size from a plugin
/// must not make the note unworkably large.
inline constexpr std::size_t MAX_TABLE_COUNT = 1000;
/// How long after the last edit a "while-idle" bar stays away.
inline constexpr double BAR_IDLE = 0.35;
/// How long the bar takes to fade in or out.
inline constexpr float BAR_FADE_TIME = 0.12f;

/// The rows and columns of a new-table size such as "3x4" or "+3x4"; none
/// for anything that is not two decimal counts around the first "x".
std::optional<std::pair<std::size_t, std::size_t>> table_size(std::string_view size);

/// A new table as it goes into the note, and where the caret lands in it,
/// in characters.
struct TableInsert {
    std::string text;
    std::size_t caret = 0;
};

/// The table on a line of its own: after a line break unless the caret's
/// line is blank up to the caret.
TableInsert table_insert(std::size_t rows, std::size_t columns, bool line_blank);

/// Whether `text` holds only whitespace from the start of the line holding
/// `at` up to `at`.
bool blank_before(rope::Rope const& text, std::size_t at);

/// The fade the bar heads for: 0 hidden, 1 shown.
float bar_target(wendle_ui::settings::FormattingBar mode, double now, double last_edit);

/// The alignment (0 the default) of the block around `line`, looked up with
/// `find` only when the edit count or the line differ from the memo's.
std::uint8_t cached_alignment(wendle_core::document::AlignMemo& memo, std::uint64_t edits, std::size_t line,
    wendle_ui::widgets::FnRef<std::optional<wendle_core::document::AlignBlock>(std::size_t)> find);

/// The formatting at the document's primary selection, its alignment
/// through the document's memo.
wendle_ui::toolbar::Formatting formatting_at(wendle_core::document::Document& document, bool live_preview);

} // namespace wendle_app::app
