/*
 * Maps each built-in command to its id, label, category, scope and default shortcut through one
 * constexpr table indexed by the command's numeric value. The accessors go through row, from_id
 * searches the table the other way, and spec copies a row into the form that a command registry
 * and Keymap work with. A row's position is its link to the enumeration, so the enumerators must
 * run from zero without gaps and in the table's order. Nothing here changes at run time: the
 * user's own shortcuts live in Keymap, and these rows give only the defaults beneath them.
 */
#include "wendle_ui/commands.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/reveal_label.hpp"

// The built-in commands' table: plain data, read without allocating.

namespace wendle_ui::keymap {

namespace {

    // One line of the table. The views point at text with static storage, which a constexpr table
    // requires, so they stay valid for the whole run. The initialisers are positional, and since
    // id, label and category share a type, swapping two of them compiles without complaint.
    struct Row {
        // Looked up by exact text in from_id and used by Keymap as the key of the user's entries.
        // After a rename, an entry stored under the old id no longer applies to the command, so
        // treat an id as fixed once it is in use.
        std::string_view id;
        std::string_view label;
        // Independent of position: vault.unused_attachments sits among the Note rows and is still
        // in Vault. Code that wants groups has to collect them by this text and not by runs of
        // rows.
        std::string_view category;
        // Compared by Keymap::command_for when the caller names a scope. It isn't tied one to one
        // to the category: Vault, Note, Tabs and Theme rows have Scope::App, while Edit, Format,
        // Table and Selection rows have Scope::Editor.
        Scope scope;
        // The default only, with nullopt for a command that starts unbound. Such a command can
        // still get a shortcut through Keymap::set.
        std::optional<Shortcut> shortcut;
    };

    // Clearing the shortcut of a command marked with this counts as a return to its default, so
    // Keymap::put drops the entry and stores no empty one.
    constexpr std::optional<Shortcut> NONE = std::nullopt;

    // The flags come in the order Cmd, Ctrl, Alt, Shift. So S(Key::Tab, false, true, false, true),
    // the default of prev_tab, is Ctrl+Shift+Tab, and S(Key::Backslash, true, false, true, false),
    // that of split_right, is Cmd+Alt+Backslash.
    constexpr std::optional<Shortcut> S(Key key, bool cmd, bool ctrl, bool alt, bool shift)
    {
        return Shortcut { key, cmd, ctrl, alt, shift };
    }

    // Rows must stand in the order of the Command enumerators: value 0 reads quick_open, 1
    // command_palette, 4 settings. Inserting a row without its enumerator at the same place shifts
    // the id, label and shortcut of the commands after it. Too many rows fail to compile, but too
    // few do not: the remaining elements are value-initialised and have empty ids. No two rows
    // share the same key and flags; if two in one scope did, the first in registry order would
    // take the press. Board tools use bare letters, which take matches only when asked for
    // Scope::Board.
    constexpr std::array<Row, COMMAND_COUNT> ROWS { {
        { "quick_open", "Quick open", "App", Scope::App, S(Key::P, true, false, false, false) },
        { "command_palette", "Command palette", "App", Scope::App, S(Key::P, true, false, false, true) },
        { "search_notes", "Search in notes", "App", Scope::App, S(Key::F, true, false, false, true) },
        { "replace_in_notes", "Replace in all notes", "App", Scope::App, NONE },
        { "settings", "Settings", "App", Scope::App, S(Key::Comma, true, false, false, false) },
        { "app.check_updates", "Check for updates", "App", Scope::App, NONE },
        { "app.update", "Restart to update", "App", Scope::App, NONE },
        { "app.crash_reports", "Show crash reports", "App", Scope::App, NONE },
        { "app.welcome", "Welcome tour", "App", Scope::App, NONE },
        { "app.release_notes", "Show release notes", "App", Scope::App, NONE },
        { "open_folder", "Open folder", "Vault", Scope::App, S(Key::O, true, false, false, true) },
        { "open_vault", "Open an encrypted vault", "Vault", Scope::App, NONE },
        { "new_vault", "New encrypted vault", "Vault", Scope::App, NONE },
        { "vault.connect", "Connect to a server", "Vault", Scope::App, NONE },
        { "vault.sign_out", "Sign out of this vault's server", "Vault", Scope::App, NONE },
        { "vault.new_folder", "New folder", "Vault", Scope::App, NONE },
        { "vault.toggle_hidden", "Show or hide hidden items", "Vault", Scope::App, NONE },
        { "vault.reload", "Reload files", "Vault", Scope::App, NONE },
        { "new_note", "New note", "Note", Scope::App, S(Key::N, true, false, false, false) },
        { "save", "Save", "Note", Scope::App, S(Key::S, true, false, false, false) },
        { "rename_note", "Rename note", "Note", Scope::App, S(Key::F2, false, false, false, false) },
        { "note.move", "Move note to…", "Note", Scope::App, NONE },
        { "note.duplicate", "Duplicate", "Note", Scope::App, NONE },
        { "note.extract", "Extract selection to a new note", "Note", Scope::App, NONE },
        { "note.merge", "Merge into another note…", "Note", Scope::App, NONE },
        { "note.copy_path", "Copy path", "Note", Scope::App, NONE },
        { "note.copy_markdown", "Copy its markdown", "Note", Scope::App, NONE },
        { "note.copy_plain_markdown", "Copy as plain markdown", "Note", Scope::App, NONE },
        { "note.recently_deleted", "Recently deleted…", "Note", Scope::App, NONE },
        { "vault.unused_attachments", "Find unused attachments…", "Vault", Scope::App, NONE },
        { "note.forget_deleted", "Delete from Recently deleted…", "Note", Scope::App, NONE },
        { "note.empty_deleted", "Empty Recently deleted…", "Note", Scope::App, NONE },
        { "note.export_page", "Export as a web page…", "Note", Scope::App, NONE },
        { "note.export_markdown", "Export as plain markdown…", "Note", Scope::App, NONE },
        { "note.print", "Print…", "Note", Scope::App, NONE },
        { "note.link_titles", "Name links after their pages", "Note", Scope::App, NONE },
        { "note.reveal", REVEAL_LABEL, "Note", Scope::App, NONE },
        { "note.random", "Open random note", "Note", Scope::App, NONE },
        { "note.show_in_sidebar", "Show in sidebar", "Note", Scope::App, NONE },
        { "note.favourite", "Favourite this note", "Note", Scope::App, S(Key::B, true, false, false, true) },
        { "note.favourites", "Open a favourite…", "Note", Scope::App, NONE },
        { "note.insert_waypoint", "Insert folder contents (waypoint)", "Note", Scope::App, NONE },
        { "trash_note", "Delete note", "Note", Scope::App, S(Key::Backspace, true, false, false, true) },
        { "note.delete_forever", "Delete note permanently…", "Note", Scope::App,
            S(Key::Delete, false, false, false, true) },
        { "template.insert", "Insert template", "Note", Scope::App, NONE },
        { "template.new", "New note from template", "Note", Scope::App, NONE },
        { "open_today", "Open today's note", "Daily notes", Scope::App, S(Key::D, true, false, false, true) },
        { "prev_daily", "Previous daily note", "Daily notes", Scope::App,
            S(Key::OpenBracket, true, false, true, false) },
        { "next_daily", "Next daily note", "Daily notes", Scope::App, S(Key::CloseBracket, true, false, true, false) },
        { "open_this_week", "Open this week's note", "Daily notes", Scope::App, NONE },
        { "open_this_month", "Open this month's note", "Daily notes", Scope::App, NONE },
        { "next_tab", "Next tab", "Tabs", Scope::App, S(Key::Tab, false, true, false, false) },
        { "prev_tab", "Previous tab", "Tabs", Scope::App, S(Key::Tab, false, true, false, true) },
        { "close_tab", "Close tab", "Tabs", Scope::App, S(Key::W, true, false, false, false) },
        { "tabs.close_others", "Close other tabs", "Tabs", Scope::App, NONE },
        { "tabs.close_all", "Close all tabs", "Tabs", Scope::App, NONE },
        { "tabs.reopen_closed", "Reopen closed tab", "Tabs", Scope::App, S(Key::T, true, false, false, true) },
        { "split_right", "Split right", "Tabs", Scope::App, S(Key::Backslash, true, false, true, false) },
        { "split_down", "Split down", "Tabs", Scope::App, S(Key::Minus, true, false, true, false) },
        { "close_split", "Close split", "Tabs", Scope::App, S(Key::W, true, false, true, false) },
        { "toggle_sidebar", "Toggle sidebar", "View", Scope::App, S(Key::Backslash, true, false, false, false) },
        { "toggle_preview", "Toggle live preview", "View", Scope::App, S(Key::E, true, false, false, false) },
        { "toggle_properties", "Toggle properties", "View", Scope::App, S(Key::I, true, false, false, true) },
        { "toggle_links", "Toggle links", "View", Scope::App, S(Key::L, true, false, false, true) },
        { "toggle_outline", "Toggle outline", "View", Scope::App, S(Key::O, true, false, true, false) },
        { "toggle_history", "Toggle history", "View", Scope::App, NONE },
        { "toggle_notices", "Toggle notifications", "View", Scope::App, NONE },
        { "toggle_quiet", "Toggle do not disturb", "View", Scope::App, NONE },
        { "view.toggle_front_matter", "Toggle front matter", "View", Scope::App, NONE },
        { "view.focus", "Focus mode", "View", Scope::App, NONE },
        { "view.fullscreen", "Toggle full screen", "View", Scope::App, NONE },
        { "view.zoom_in", "Zoom in", "View", Scope::App, S(Key::Equals, true, false, false, false) },
        { "view.zoom_out", "Zoom out", "View", Scope::App, S(Key::Minus, true, false, false, false) },
        { "view.zoom_reset", "Reset zoom", "View", Scope::App, S(Key::Num0, true, false, false, false) },
        { "theme.pick", "Change theme", "Theme", Scope::App, NONE },
        { "theme.pick_icons", "Change icon pack", "Theme", Scope::App, NONE },
        { "theme.toggle_mode", "Switch light and dark", "Theme", Scope::App, NONE },
        { "board.tool.select", "Select and move tool", "Board", Scope::Board, S(Key::V, false, false, false, false) },
        { "board.tool.hand", "Pan tool", "Board", Scope::Board, S(Key::H, false, false, false, false) },
        { "board.tool.text", "Text card tool", "Board", Scope::Board, S(Key::T, false, false, false, false) },
        { "board.tool.group", "Group tool", "Board", Scope::Board, S(Key::G, false, false, false, false) },
        { "board.tool.arrow", "Arrow tool", "Board", Scope::Board, S(Key::A, false, false, false, false) },
        { "board.export", "Export the board", "Board", Scope::Board, NONE },
        { "find_in_note", "Find in note", "Edit", Scope::Editor, S(Key::F, true, false, false, false) },
        { "replace_in_note", "Replace in note", "Edit", Scope::Editor, S(Key::F, true, false, true, false) },
        { "undo", "Undo", "Edit", Scope::Editor, S(Key::Z, true, false, false, false) },
        { "redo", "Redo", "Edit", Scope::Editor, S(Key::Z, true, false, false, true) },
        { "duplicate_line", "Duplicate line", "Edit", Scope::Editor, S(Key::ArrowDown, false, false, true, true) },
        { "move_line_up", "Move line up", "Edit", Scope::Editor, S(Key::ArrowUp, false, false, true, false) },
        { "move_line_down", "Move line down", "Edit", Scope::Editor, S(Key::ArrowDown, false, false, true, false) },
        { "delete_line", "Delete line", "Edit", Scope::Editor, S(Key::K, true, false, false, true) },
        { "insert_date", "Insert today's date", "Edit", Scope::Editor, NONE },
        { "insert_time", "Insert current time", "Edit", Scope::Editor, NONE },
        { "bold", "Bold", "Format", Scope::Editor, S(Key::B, true, false, false, false) },
        { "italic", "Italic", "Format", Scope::Editor, S(Key::I, true, false, false, false) },
        { "strikethrough", "Strikethrough", "Format", Scope::Editor, S(Key::X, true, false, false, true) },
        { "highlight", "Highlight", "Format", Scope::Editor, S(Key::H, true, false, false, true) },
        { "inline_code", "Inline code", "Format", Scope::Editor, NONE },
        { "text_color_red", "Text color: red", "Format", Scope::Editor, NONE },
        { "text_color_orange", "Text color: orange", "Format", Scope::Editor, NONE },
        { "text_color_yellow", "Text color: yellow", "Format", Scope::Editor, NONE },
        { "text_color_green", "Text color: green", "Format", Scope::Editor, NONE },
        { "text_color_teal", "Text color: teal", "Format", Scope::Editor, NONE },
        { "text_color_blue", "Text color: blue", "Format", Scope::Editor, NONE },
        { "text_color_purple", "Text color: purple", "Format", Scope::Editor, NONE },
        { "text_color_pink", "Text color: pink", "Format", Scope::Editor, NONE },
        { "text_color_gray", "Text color: gray", "Format", Scope::Editor, NONE },
        { "text_color_none", "Remove text color", "Format", Scope::Editor, NONE },
        { "link", "Insert link", "Format", Scope::Editor, S(Key::K, true, false, false, false) },
        { "toggle_task", "Toggle task", "Format", Scope::Editor, S(Key::Enter, true, false, false, false) },
        { "fold_here", "Fold or unfold here", "Edit", Scope::Editor, NONE },
        { "heading_1", "Heading 1", "Format", Scope::Editor, NONE },
        { "heading_2", "Heading 2", "Format", Scope::Editor, NONE },
        { "heading_3", "Heading 3", "Format", Scope::Editor, NONE },
        { "heading_4", "Heading 4", "Format", Scope::Editor, NONE },
        { "heading_5", "Heading 5", "Format", Scope::Editor, NONE },
        { "heading_6", "Heading 6", "Format", Scope::Editor, NONE },
        { "insert_image", "Insert a picture", "Format", Scope::Editor, NONE },
        { "align_left", "Align left", "Format", Scope::Editor, NONE },
        { "align_center", "Align center", "Format", Scope::Editor, NONE },
        { "align_right", "Align right", "Format", Scope::Editor, NONE },
        { "bullet_list", "Bulleted list", "Format", Scope::Editor, NONE },
        { "numbered_list", "Numbered list", "Format", Scope::Editor, NONE },
        { "quote", "Quote", "Format", Scope::Editor, NONE },
        { "code_block", "Code block", "Format", Scope::Editor, NONE },
        { "divider", "Divider", "Format", Scope::Editor, NONE },
        { "table.row_above", "Insert row above", "Table", Scope::Editor, NONE },
        { "table.row_below", "Insert row below", "Table", Scope::Editor, NONE },
        { "table.delete_row", "Delete row", "Table", Scope::Editor, NONE },
        { "table.delete", "Delete table", "Table", Scope::Editor, NONE },
        { "table.column_left", "Insert column left", "Table", Scope::Editor, NONE },
        { "table.column_right", "Insert column right", "Table", Scope::Editor, NONE },
        { "table.delete_column", "Delete column", "Table", Scope::Editor, NONE },
        { "table.move_column_left", "Move column left", "Table", Scope::Editor, NONE },
        { "table.move_column_right", "Move column right", "Table", Scope::Editor, NONE },
        { "table.align_left", "Align column left", "Table", Scope::Editor, NONE },
        { "table.align_center", "Align column center", "Table", Scope::Editor, NONE },
        { "table.align_right", "Align column right", "Table", Scope::Editor, NONE },
        { "table.sort_ascending", "Sort by column, ascending", "Table", Scope::Editor, NONE },
        { "table.sort_descending", "Sort by column, descending", "Table", Scope::Editor, NONE },
        { "select_all", "Select all", "Selection", Scope::Editor, S(Key::A, true, false, false, false) },
        { "select_line", "Select line", "Selection", Scope::Editor, S(Key::L, true, false, false, false) },
        { "select_next_occurrence", "Select next occurrence", "Selection", Scope::Editor,
            S(Key::D, true, false, false, false) },
        { "add_cursor_above", "Add cursor above", "Selection", Scope::Editor,
            S(Key::ArrowUp, true, false, true, false) },
        { "add_cursor_below", "Add cursor below", "Selection", Scope::Editor,
            S(Key::ArrowDown, true, false, true, false) },
    } };

    // The command must be a real enumerator below COMMAND_COUNT, as the index is not checked. The
    // reference is to static data, so it never dangles.
    constexpr Row const& row(Command command)
    {
        return ROWS[static_cast<std::size_t>(command)];
    }

    // Built from the count alone, so it follows the table in length and order without a second
    // list to maintain. It relies on the enumerators being 0 to COMMAND_COUNT - 1, the same rule
    // that row depends on.
    constexpr std::array<Command, COMMAND_COUNT> all_commands()
    {
        std::array<Command, COMMAND_COUNT> all {};
        for (std::size_t i = 0; i < COMMAND_COUNT; ++i)
            all[i] = static_cast<Command>(i);
        return all;
    }

} // namespace

// The initialiser is a constant expression, so the array is filled before any dynamic
// initialisation runs and static objects in other source files can iterate over it.
std::array<Command, COMMAND_COUNT> const ALL_COMMANDS = all_commands();

// The inverse of from_id: for a command in the table, from_id(id(command)) gives the same command
// back as long as ids are unique.
std::string_view id(Command command)
{
    return row(command).id;
}

std::string_view label(Command command)
{
    return row(command).label;
}

std::string_view category(Command command)
{
    return row(command).category;
}

Scope scope(Command command)
{
    return row(command).scope;
}

// Ignores the user's entries and clashes with other commands, so the shortcut in force is
// Keymap::get's answer and not this one. A default that the toolkit delivers as a clipboard event,
// such as Shift+Delete for note.delete_forever, reaches its command only after unclip has turned
// the event back into a press.
std::optional<Shortcut> default_shortcut(Command command)
{
    return row(command).shortcut;
}

// The scan is linear and the position found is the command's value: "settings" stands at index 4
// and gives the Command with value 4. The text must match exactly, letter case included; unknown
// text gives nullopt.
std::optional<Command> from_id(std::string_view text)
{
    for (std::size_t i = 0; i < COMMAND_COUNT; ++i) {
        if (ROWS[i].id == text)
            return static_cast<Command>(i);
    }
    return std::nullopt;
}

// The spec gets its own strings, so it does not depend on the table. owner is not assigned here;
// Keymap makes only commands with an owner yield their default to another holder.
commands::CommandSpec spec(Command command)
{
    auto const& r = row(command);
    // The constructor takes the category before the label, while Row has the label first. All
    // three are strings, so a swap would compile and put the category where the label belongs.
    commands::CommandSpec spec(std::string(r.id), std::string(r.category), std::string(r.label));
    spec.scope = r.scope;
    spec.shortcut = r.shortcut;
    return spec;
}

} // namespace wendle_ui::keymap
