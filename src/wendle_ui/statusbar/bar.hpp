#pragma once
// The status bar: on its right the open tab's save state, the waiting
// notices, the note's or board's counts and the right-side items; on its
// left the file's path as a breadcrumb, the left-side items and a passing
// message. It runs nothing: a click gives back the command to run.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/statusbar/items.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::statusbar {

/// A dot of a colour before a piece's text.
struct Dot {
    gui::Color32 color;
};
/// Nothing before the text.
struct Blank { };
/// What comes before a piece's text.
using Mark = std::variant<icons::Icon, Dot, Blank>;

/// One thing on the bar.
struct Piece {
    std::optional<gui::Color32> icon_color;
    /// The text colour, over the hover look.
    std::optional<gui::Color32> color;
    Mark mark = Blank {};
    std::string_view text;
    std::string_view hint;
    /// What a reader is told it is, when its text alone says nothing (a
    /// count); empty: its text.
    std::string_view spoken;
    gui::Id id;
    /// A plugin's card (its plugin id, empty when none, and the card) shown
    /// on resting instead of the hint.
    std::optional<std::pair<std::string_view, wendle_plugin::view::Node const*>> card;
    bool clickable = false;
};

/// The bar while it is drawn.
struct Bar {
    gui::ui::Ui& ui;
    widgets::Kit const& kit;
    /// The bar's vertical centre.
    float center = 0.0f;

    /// The width the piece takes: its text, its mark's 15 and 18 more.
    float width(Piece const& piece) const;
    /// Draws the piece ending at `right`; gives whether it was clicked and
    /// where the piece to its left ends before the gap.
    std::pair<bool, float> item(float right, Piece const& piece) const;
};

/// Draws the bar over `rect` for the open tab (none: the background only) and
/// gives the command of what was clicked.
std::optional<std::string> show(gui::ui::Ui& ui, gui::Rect const& rect, TabInfo const* tab, widgets::Kit const& kit);

/// The texts the bar writes, for the tab's facts.
namespace words {
    struct SaveState {
        std::string_view text;
        std::string_view hint;
    };
    SaveState save_state(TabInfo const& tab);
    /// "Offline", or "Offline  ·  3 changes waiting".
    std::string offline(std::size_t waiting);
    /// "1 word", "3 words".
    std::string count(std::size_t words);
    /// How long the words take to read, at 220 a minute.
    std::string reading(std::size_t words);
    /// "1 line", "3 lines".
    std::string lines(std::size_t lines);
    /// "Ln 3, Col 7", with "  (12 selected)" after it when some are.
    std::string caret(std::size_t line, std::size_t column, std::size_t selected);
    /// "3 cursors".
    std::string cursors(std::size_t cursors);
    /// The count, "99+" from 100 up.
    std::string badge(std::size_t count);
    std::string badge_hint(std::size_t count);
    /// "+3": the right-side items left out for want of room.
    std::string more(std::size_t hidden);
    std::string more_hint(std::size_t hidden);
    /// "1 card, 0 arrows".
    std::string board(BoardInfo const& board);
    /// "3 shapes".
    std::string drawing(DrawingInfo const& drawing);
    /// "150%".
    std::string zoom(float zoom);
    /// The path's parts: without a final ".md" or ".canvas", split at "/" and
    /// "\", empty parts dropped.
    std::vector<std::string_view> crumbs(std::string_view path);
} // namespace words

} // namespace wendle_ui::statusbar
