#pragma once

// The user's shortcut overrides and the text form of keyboard shortcuts, as
// the settings file keeps them in its "bind" lines.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wendle_shared/keys.hpp"

// Key presses meet shortcuts by reference only (keymap_input.hpp takes the
// toolkit's input whole), so settings' data holds nothing of the toolkit.
namespace gui::input {
struct KeyEvent;
} // namespace gui::input

namespace wendle_ui::commands {
class CommandRegistry;
struct CommandSpec;
} // namespace wendle_ui::commands

namespace wendle_ui::keymap {

/// Every key a shortcut can name: the toolkit's own keys, so a key press
/// needs no translation before it meets a shortcut.
using Key = wendle_shared::keys::Key;

/// The canonical name of a key ("Down", "OpenBracket", "7", "F12").
std::string_view key_name(Key key);

/// The key of a canonical name (case matters); none for any other text.
std::optional<Key> key_named(std::string_view name);

/// A key with the four modifiers a shortcut may hold. Cmd is the platform's
/// command modifier.
struct Shortcut {
    Key key = Key::A;
    bool cmd = false;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;

    friend bool operator==(Shortcut const&, Shortcut const&) = default;
};

/// Reads shortcut text: parts split at every "+" (nothing trimmed); the last
/// is a key name, every other one exactly "Cmd", "Ctrl", "Alt" or "Shift" in
/// any order. None when any part is something else, an empty one included.
std::optional<Shortcut> parse(std::string_view text);

/// The shortcut as menus, tooltips and the palette show it. Linux has no
/// command key: Cmd and Ctrl both mean the Ctrl key there, so both show as
/// "Ctrl" (once); the settings file keeps the words apart (format).
std::string display(Shortcut const& shortcut);

/// Whether the shortcut would fire while the user types text: none of Cmd,
/// Ctrl and Alt (Shift doesn't matter) on a key that types or moves the caret.
bool is_typing(Shortcut const& shortcut);

/// Whether one press fires both: the same key and modifiers, with Cmd and
/// Ctrl one key where there is no command key (Linux), as `matches` takes
/// them. A shortcut another holds this way is that one's, whatever its words.
bool same_press(Shortcut const& a, Shortcut const& b);

/// Whether a key event is a press of the shortcut. The toolkit sets its
/// command flag from Ctrl where there is no command key, so the Ctrl key
/// meets a shortcut's Cmd or Ctrl flag alike; Alt and Shift must be equal.
/// The one test for the application, the editor and the board.
bool matches(Shortcut const& shortcut, gui::input::KeyEvent const& event);

/// Where a command acts and who matches its shortcut.
enum class Scope : std::uint8_t {
    /// Anywhere in the window; the application takes its presses each frame.
    App,
    /// The note editor of the focused tab.
    Editor,
    /// The board view.
    Board,
};

/// The built-in commands, in the order lookups by id search and the command
/// registry starts with. Never reorder: ids are what settings and scripts keep,
/// but the order decides clashes.
enum class Command : std::uint8_t {
    QuickOpen,
    CommandPalette,
    SearchNotes,
    ReplaceInNotes,
    Settings,
    CheckForUpdates,
    RestartToUpdate,
    ShowCrashReports,
    WelcomeTour,
    ReleaseNotes,
    OpenFolder,
    OpenVault,
    NewVault,
    ConnectServer,
    SignOutServer,
    NewFolder,
    ToggleHidden,
    ReloadVault,
    NewNote,
    Save,
    RenameNote,
    MoveNote,
    DuplicateNote,
    ExtractToNote,
    MergeInto,
    CopyPath,
    CopyMarkdown,
    CopyPlainMarkdown,
    RecentlyDeleted,
    UnusedAttachments,
    ForgetDeleted,
    EmptyDeleted,
    ExportPage,
    ExportMarkdown,
    PrintNote,
    LinkTitles,
    RevealNote,
    RandomNote,
    ShowInSidebar,
    Favourite,
    OpenFavourite,
    InsertWaypoint,
    TrashNote,
    DeleteForever,
    InsertTemplate,
    NewFromTemplate,
    OpenToday,
    PrevDaily,
    NextDaily,
    OpenThisWeek,
    OpenThisMonth,
    NextTab,
    PrevTab,
    CloseTab,
    CloseOtherTabs,
    CloseAllTabs,
    ReopenClosedTab,
    SplitRight,
    SplitDown,
    CloseSplit,
    ToggleSidebar,
    TogglePreview,
    ToggleProperties,
    ToggleLinks,
    ToggleOutline,
    ToggleHistory,
    ToggleNotices,
    ToggleQuiet,
    ToggleFrontMatter,
    FocusMode,
    Fullscreen,
    ZoomIn,
    ZoomOut,
    ZoomReset,
    PickTheme,
    PickIconPack,
    ToggleDarkMode,
    BoardSelectTool,
    BoardHandTool,
    BoardTextTool,
    BoardGroupTool,
    BoardArrowTool,
    BoardExport,
    FindInNote,
    ReplaceInNote,
    Undo,
    Redo,
    DuplicateLine,
    MoveLineUp,
    MoveLineDown,
    DeleteLine,
    InsertDate,
    InsertTime,
    Bold,
    Italic,
    Strikethrough,
    Highlight,
    InlineCode,
    TextColorRed,
    TextColorOrange,
    TextColorYellow,
    TextColorGreen,
    TextColorTeal,
    TextColorBlue,
    TextColorPurple,
    TextColorPink,
    TextColorGray,
    TextColorNone,
    Link,
    ToggleTask,
    FoldHere,
    Heading1,
    Heading2,
    Heading3,
    Heading4,
    Heading5,
    Heading6,
    InsertImage,
    AlignLeft,
    AlignCenter,
    AlignRight,
    BulletList,
    NumberedList,
    Quote,
    CodeBlock,
    Divider,
    TableRowAbove,
    TableRowBelow,
    TableDeleteRow,
    TableDelete,
    TableColumnLeft,
    TableColumnRight,
    TableDeleteColumn,
    TableMoveColumnLeft,
    TableMoveColumnRight,
    TableAlignLeft,
    TableAlignCenter,
    TableAlignRight,
    TableSortAscending,
    TableSortDescending,
    SelectAll,
    SelectLine,
    SelectNextOccurrence,
    AddCursorAbove,
    AddCursorBelow,
};

inline constexpr std::size_t COMMAND_COUNT = static_cast<std::size_t>(Command::AddCursorBelow) + 1;

/// Every command in table order.
extern std::array<Command, COMMAND_COUNT> const ALL_COMMANDS;

/// The command's id as settings, scripts and plugins name it.
std::string_view id(Command command);
/// What the palette, menus and tooltips call it.
std::string_view label(Command command);
std::string_view category(Command command);
Scope scope(Command command);
std::optional<Shortcut> default_shortcut(Command command);
/// The command whose id equals the text byte for byte.
std::optional<Command> from_id(std::string_view text);
/// The command as a registry entry: no slash entry, snippet or owner.
commands::CommandSpec spec(Command command);

/// The text form parse reads back: the modifiers present in the order Cmd,
/// Ctrl, Alt, Shift, then the key's name, joined by "+" ("Cmd+Shift+P").
std::string format(Shortcut const& shortcut);

/// The user's overrides of the default shortcuts, by command id in byte
/// order. An entry without a shortcut unbinds its command. Ids are not checked
/// against the commands that exist: an entry for a command that is not loaded
/// is carried along and written back.
class Keymap {
public:
    using Entries = std::map<std::string, std::optional<Shortcut>, std::less<>>;

    /// Whether an id can be kept in a bind line: a tab or a line break would
    /// split the line and write something else back.
    static bool storable_id(std::string_view id);

    /// Takes one "bind" line's id and shortcut text, both as written. An empty
    /// text unbinds the command; a text that reads as a shortcut binds it
    /// (replacing an earlier entry); any other text changes nothing. False when
    /// nothing was stored.
    bool apply_line(std::string_view id, std::string_view text);

    /// The shortcut in force for a command: its entry, else its default. A
    /// command from a plugin or script loses its default to any other holder.
    std::optional<Shortcut> get(commands::CommandRegistry const& registry, std::string_view id) const;

    /// Another command holding the shortcut: an entry first (id order, the
    /// asker skipped), then a spec's default where that spec has no entry and
    /// is built in or registered before the asker. Points into this map or
    /// the specs, so it lives until either changes.
    std::optional<std::string_view> holder(
        std::vector<commands::CommandSpec> const& specs, std::string_view asking, Shortcut const& shortcut) const;

    /// Stores an entry, or removes it when the value is the command's default.
    /// False (and nothing stored) for an id no bind line can hold.
    bool put(std::vector<commands::CommandSpec> const& specs, std::string_view id, std::optional<Shortcut> shortcut);

    /// Binds or unbinds a command on the user's word. The first other command
    /// holding the shortcut is unbound, and its id returned to tell the user.
    /// An id no bind line can hold changes nothing.
    std::optional<std::string> set(
        commands::CommandRegistry const& registry, std::string_view id, std::optional<Shortcut> shortcut);

    /// The first command (of `scope`, when given), in the specs' order, whose
    /// shortcut in force the press matches; none when no command claims it.
    commands::CommandSpec const* command_for(std::vector<commands::CommandSpec> const& specs,
        gui::input::KeyEvent const& event, std::optional<Scope> scope) const;

    /// One line per entry in id order: "bind", a tab, the id, a tab and the
    /// shortcut's text (empty for an unbound command). No line ends.
    std::vector<std::string> to_lines() const;

    Entries const& entries() const { return m_entries; }

    friend bool operator==(Keymap const&, Keymap const&) = default;

private:
    Entries m_entries;
};

} // namespace wendle_ui::keymap
