#pragma once
// The version compare of a note over the dimmed window: one kept version
// shown as the lines it changed, the lines changed since, or its whole text,
// with unchanged stretches far from any change folded into one row, and
// buttons to close, copy, restore and step to the version before or after.
// It keeps no state: the mode and the opened folds come in and go out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_core/history/diff.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::history_compare {

enum class Mode : std::uint8_t {
    /// "What it changed": against the version before it.
    Changes = 0,
    /// "Changed since": against the note's text now.
    Since = 1,
    /// "The version": its whole text.
    Text = 2,
};

/// What is shown this frame; borrowed for the call.
struct Compared {
    std::string_view title;
    std::string_view subtitle;
    /// For `Changes` and `Since`, in text order; empty for `Text`.
    std::span<wendle_core::history::Change const> changes;
    /// The version's whole text.
    std::string_view text;
    /// The version reads otherwise than the note now.
    bool can_restore = false;
    bool has_before = false;
    bool has_after = false;
};

namespace row {
    /// One change; numbers count from 1 and are absent for a line the other
    /// text lacks.
    struct Line {
        std::optional<std::size_t> old_line;
        std::optional<std::size_t> new_line;
        std::size_t index = 0;
        friend bool operator==(Line const&, Line const&) = default;
    };
    /// `count` unchanged lines from change `start`, folded into one row.
    struct Fold {
        std::size_t start = 0;
        std::size_t count = 0;
        friend bool operator==(Fold const&, Fold const&) = default;
    };
} // namespace row
using Row = std::variant<row::Line, row::Fold>;

enum class Action : std::uint8_t { Close, Restore, Copy, Before, After };

/// Draws the dialog; `mode` changes when another is picked, and `opened`
/// (the changes at which the user opened a fold) empties with it.
std::optional<Action> show(
    gui::Context& ctx, widgets::Kit const& kit, Compared const& compared, Mode& mode, std::set<std::size_t>& opened);

/// The rows of a comparison: changes within 3 places of an inserted or
/// deleted line show, longer unchanged runs fold unless opened.
std::vector<Row> rows(std::span<wendle_core::history::Change const> changes, std::set<std::size_t> const& opened);

/// The dialog's size in a window whose content is `screen`.
gui::Vec2 size_in(gui::Rect const& screen);

/// One compared line over `rect`.
void line_row(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect,
    wendle_core::history::Change const& change, row::Line const& line);
/// Line `n` of the version's text over `rect`.
void text_row(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect, std::size_t n, std::string_view line);
/// A folded run over `rect`; true when clicked.
bool fold_row(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& rect, gui::Id id, std::size_t count);
/// A line number whose right edge is at `right`, centred on `cy`.
void number(gui::ui::Ui& ui, widgets::Kit const& kit, std::size_t value, float right, float cy);
/// A step button over `slot`; a disabled one takes no clicks. True when clicked.
bool step_button(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& slot, gui::Id id, icons::Icon icon,
    std::string_view tip, bool enabled);

} // namespace wendle_ui::history_compare
