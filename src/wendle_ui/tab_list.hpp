#pragma once
// The list of every tab of a group that a strip's "+N" button opens: a find
// field over scrolling rows, each with its icon, title, folder, unsaved mark
// and close button. Typing narrows the rows, the arrows or the pointer move
// the highlight, Enter or a click picks, Escape or a click outside dismisses.
// The application owns the open list and carries out what `show` returns.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::tab_list {

/// One row, built by the application every frame in the group's order. The
/// texts are borrowed for the call.
struct TabRow {
    std::optional<gui::Color32> color;
    icons::Icon icon = icons::Icon::File;
    std::string_view title;
    std::uint64_t id = 0;
    /// The folder that holds the tab's file.
    std::optional<std::string_view> detail;
    bool dirty = false;
    /// The group's active tab.
    bool active = false;
};

/// What the list asks of the application this frame.
enum class Outcome : std::uint8_t {
    /// The list stays open.
    Nothing,
    /// Activate the tab and remove the list.
    Pick,
    /// Close the tab and keep the list.
    Close,
    /// Remove the list.
    Dismiss,
};

struct Shown {
    Outcome outcome = Outcome::Nothing;
    /// The tab picked or closed.
    std::uint64_t tab = 0;
    bool operator==(Shown const&) const = default;
};

/// What happened to one row.
enum class RowResult : std::uint8_t { Nothing, Pointed, Clicked, Close };

/// The open list's state, owned by the application.
struct TabList {
    /// The highlighted row among those shown; none starts from the active tab.
    std::optional<std::size_t> selection;
    std::string find;
    /// The key of the group listed.
    std::uint64_t group = 0;
    /// Where the top-left corner wants to be.
    gui::Pos2 anchor;
    /// The toolkit's input time when the list opened.
    double opened = 0.0;
    /// Give the find field the keyboard on the next draw.
    bool focus_find = true;
    /// Scroll the highlighted row into view on the next draw.
    bool reveal = true;

    /// A list just opened for `group` at `anchor`.
    static TabList open(std::uint64_t group, gui::Pos2 anchor, double now);

    /// Draws the list over the window's content (call after everything else)
    /// and gives what the user asked for. Ignores a click outside within 0.15
    /// seconds of opening, so the click that opened it doesn't close it.
    Shown show(gui::Context& ctx, std::span<TabRow const> rows, widgets::Kit const& kit, double now);
};

/// Draws one 32-point row across the region at its cursor; `reveal` scrolls
/// it into view.
RowResult tab_row(gui::ui::Ui& ui, widgets::Kit const& kit, TabRow const& row, bool highlighted, bool reveal);

/// The rows whose title, or else folder, holds every word of `words`, in
/// order; all rows for a blank text.
std::vector<TabRow const*> find(std::span<TabRow const> rows, std::string_view words);

/// Whether `word` occurs in `text` lower-cased character by character (ASCII
/// letters by the ASCII rule, others by the full Unicode mapping). An empty
/// word is in every text.
bool has_word(std::string_view text, std::string_view word);

/// Where the list's popover goes and how tall its rows area is, for a window
/// content area `content`.
struct Placement {
    gui::Pos2 pos;
    float rows_height = 0.0f;
};
Placement place(gui::Rect const& content, gui::Pos2 anchor, std::size_t shown_rows);

} // namespace wendle_ui::tab_list
