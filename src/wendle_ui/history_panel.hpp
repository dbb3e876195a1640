#pragma once

// The version history side panel: a note's kept versions newest first, each
// with when it was kept, who wrote it (on a vault a server keeps), how many
// lines it added and took away, and whether it is what the note says now.
// It draws only: the frame gathers the versions and acts on the answers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "gui/ui.hpp"
#include "wendle_core/history/diff.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::history_panel {

/// One listed version.
struct Entry {
    /// Its changed lines against the version before, unchanged and blank
    /// lines already left out.
    std::span<wendle_core::history::Change const> changes {};
    /// Its place in the note's version list, 0 for the oldest.
    std::size_t index = 0;
    /// When it was kept, in seconds since 1970.
    std::uint64_t time = 0;
    /// Who wrote it, for versions a server keeps.
    std::optional<std::string> author {};
    /// The author's colour.
    gui::Color32 color {};
    /// The first kept version.
    bool first = false;
    /// The note says this now.
    bool current = false;
    /// Its text is at hand.
    bool readable = false;
    /// Its text is still on its way from the server.
    bool fetching = false;
};

/// The dates a version's time is told against.
struct Days {
    std::string today;
    std::string yesterday;
    /// Made from the current time, in local time.
    static Days at(std::uint64_t now);
};

namespace action {
    /// Open the version in the compare view.
    struct Open {
        std::size_t index = 0;
        friend bool operator==(Open const&, Open const&) = default;
    };
    /// List older versions too.
    struct Older {
        friend bool operator==(Older const&, Older const&) = default;
    };
} // namespace action
using Action = std::variant<action::Open, action::Older>;

/// Where the versions come from.
enum class Source : std::uint8_t {
    /// A server keeps them and has sent its list.
    Server = 0,
    /// A server keeps them and its list is on its way.
    Fetching = 1,
    /// The vault's own history.
    Local = 2,
};

/// A row's time: "Today, 14:05", "Yesterday, 23:59" or "Mar 4, 09:30".
std::string when(std::uint64_t time, Days const& days);

/// The row's second line before any author: why it reads as it does.
std::string status(Entry const& entry, std::uint64_t now);

/// Draws one row; true when it was clicked.
bool version(
    gui::ui::Ui& ui, widgets::Kit const& kit, Entry const& entry, bool selected, std::uint64_t now, Days const& days);

/// The panel body over `panel`: the caption, the rows newest first (or the
/// empty state) and, when older versions are left out, the row asking for
/// them. `entries` run oldest first; `selected` is the version open in the
/// compare view. Gives the clicks in order.
std::vector<Action> show(gui::ui::Ui& ui, gui::Rect const& panel, widgets::Kit const& kit,
    std::span<Entry const> entries, std::uint64_t total, Source source, std::uint64_t now,
    std::optional<std::size_t> selected);

} // namespace wendle_ui::history_panel
