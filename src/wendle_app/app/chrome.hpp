#pragma once

// What the window's chrome keeps between frames: the title bar's hover texts
// (formatted only when a binding or a pinned panel changes), the shortcuts
// taken from this frame's input, the commands run lately, the tab list and
// the status bar's counts of the note in front.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wendle_app/app/keys.hpp"
#include "wendle_core/document/types.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/palette.hpp"
#include "wendle_ui/statusbar/items.hpp"
#include "wendle_ui/tab_list.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::commands {
class CommandRegistry;
} // namespace wendle_ui::commands
namespace wendle_ui::side_panel {
class PanelRegistry;
} // namespace wendle_ui::side_panel

namespace wendle_app::groups {
struct Group;
} // namespace wendle_app::groups

namespace wendle_app::app {

/// What focus mode hid, to put back when it ends.
struct FocusMemory {
    bool sidebar = true;
    std::optional<std::string> panel;
};

struct Tabs;

/// How a shortcut is written for people; tests count the calls.
using ShortcutText = std::string (*)(wendle_ui::keymap::Shortcut const&);

/// A shortcut in force and its written form.
struct HintSlot {
    std::optional<wendle_ui::keymap::Shortcut> shortcut;
    std::optional<std::string> text;

    /// Takes the shortcut, writing it only when it differs from the one held
    /// (both absent count as equal); true when the slot changed.
    bool fixed(std::optional<wendle_ui::keymap::Shortcut> const& now, ShortcutText write);
};

/// One pinned panel's button: its hover text and what it was made from.
struct Tip {
    std::string id;
    std::string title;
    std::string hover;
    std::optional<wendle_ui::keymap::Shortcut> shortcut;
};

struct Hints {
    HintSlot quick_open;
    HintSlot toggle_sidebar;
    std::vector<Tip> tool_hints;
};

/// Brings the tips up to date with the pinned ids: an id with no registered
/// panel is passed over (it stays in the setting), a tip made from the same
/// id, title and shortcut is kept; true when any tip changed.
bool fix_tips(std::vector<Tip>& tips, std::span<std::string const> pinned,
    wendle_ui::side_panel::PanelRegistry const& panels, wendle_ui::keymap::Keymap const& keymap,
    wendle_ui::commands::CommandRegistry const& commands, ShortcutText write);

/// The "All panels" button: none when every panel is pinned, else whether
/// the panel shown is one that isn't pinned.
std::optional<bool> panels_button(std::span<std::string const> pinned,
    wendle_ui::side_panel::PanelRegistry const& panels, std::optional<std::string> const& shown);

/// The kept notices not yet seen, each counted as often as it came.
std::uint32_t unseen(std::span<wendle_ui::notices::Kept const> kept);
/// The status bar's badge: the unseen count in the colour of the gravest
/// unseen notice; none when everything was seen.
std::optional<wendle_ui::statusbar::NoticeBadge> notice_badge(
    std::span<wendle_ui::notices::Kept const> kept, wendle_ui::theme::Theme const& theme);

/// The ids of the commands run lately, newest first: `id` first, at most 8.
void remember_command(std::vector<std::string>& recent, std::string_view id);

/// Characters covered by the selections together.
std::size_t selected_chars(std::span<wendle_core::document::Selection const> selections);

/// The folder part of a tab's hover text ("Journal" of "Journal/Ideas.md");
/// none for a file at the top or no text.
std::optional<std::string_view> folder_of(std::optional<std::string_view> path);

/// The tab list's rows for the group's tabs `ids` (in strip order): those
/// still open, each as its strip shows it, with its folder. The rows borrow
/// from `tabs`.
void list_rows(Tabs const& tabs, groups::Group const& group, std::span<std::uint64_t const> ids,
    std::vector<wendle_ui::tab_list::TabRow>& rows);

/// The breadcrumb's path: below the vault's root when it lies there, else whole.
std::string breadcrumb_path(std::filesystem::path const& path, std::optional<std::filesystem::path> const& root);

/// What the chrome keeps from one frame to the next.
struct Chrome {
    Hints hints;
    ShortcutText write = nullptr;
    /// The pass of the latest frame with a pointer press.
    std::uint64_t last_press_pass = 0;
    /// Taken from this frame's input before any widget saw it; run once.
    keys::Taken taken;
    /// Ids of commands run from the palette or the status bar, newest first.
    std::vector<std::string> recent_commands;
    /// The name of the command being run by its id, while it runs: what
    /// it can't do is said under it.
    std::optional<std::string> running;
    bool notices_panel_was_open = false;
    /// The open tab list's own state, and its rows while it is drawn.
    std::optional<wendle_ui::tab_list::TabList> tab_list;
    std::vector<wendle_ui::tab_list::TabRow> tab_rows;
    /// The palette while it is open.
    std::optional<wendle_ui::palette::Palette> palette;
    /// (plugin, item) of each title-bar plugin button, per side.
    std::vector<std::pair<std::string, std::string>> left_items;
    std::vector<std::pair<std::string, std::string>> right_items;
    /// The words and lines of the note in front, counted once per edit.
    struct Counted {
        std::uint64_t tab = 0;
        std::uint64_t edits = ~std::uint64_t { 0 };
        std::size_t words = 0;
        std::size_t lines = 0;
    } counted;
    /// The note tab and file `status.path` was worked out for: it is kept
    /// while they stay, so a steady frame builds no path text.
    std::optional<std::pair<std::uint64_t, std::filesystem::path>> status_path_of;
    /// The bar's facts, rebuilt in place each frame.
    wendle_ui::statusbar::TabInfo status;
    /// Whether plugins listen to an event by name, and the hand-over of key
    /// events to them; when empty, the plugins' event bus answers and takes them.
    std::function<bool(std::string_view)> listens;
    std::function<void(keys::Heard const&)> publish_key;
};

} // namespace wendle_app::app
