// The built-in command table, the command registry and its slash entries.

#include "wendle_ui/commands.hpp"
#include "wendle_ui/keymap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <set>
#include <string>

namespace commands_tests {

// Counting is off except inside the test that measures. Both atomics are constant-initialised, so
// allocations made while other globals are being constructed already find them ready.
std::atomic<bool> g_counting { false };
// Relaxed order is enough for the increments: operator new can run on any thread and only the
// total matters.
std::atomic<std::size_t> g_allocations { 0 };

// Shared body of the replaced allocation operators. The request is counted before malloc runs, so
// a failed allocation counts as well.
void* counted(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like running out of memory, while operator new
    // must return a real pointer for size zero. Asking for one byte avoids that.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace commands_tests

// Replacement operators have to be declared in the global namespace, which is why commands_tests
// is closed above and opened again below.
void* operator new(std::size_t size)
{
    return commands_tests::counted(size);
}
// Array allocations go straight to the same counter, so one new[] adds one, just as a plain new
// does.
void* operator new[](std::size_t size)
{
    return commands_tests::counted(size);
}
// The nothrow forms are replaced too: the deletes below free with std::free,
// so every new in this binary has to come from malloc.
void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    // These forms are noexcept, so a bad_alloc that got out would end the program. It becomes the
    // null pointer that nothrow callers expect.
    try {
        return commands_tests::counted(size);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    // Same conversion for arrays: counted reports failure by throwing, and this form has to report
    // it by returning null.
    try {
        return commands_tests::counted(size);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}
// Pairs with the malloc in counted. Deleting a null pointer is fine, as std::free ignores it.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
// The sized forms ignore the size, because std::free needs only the pointer. They are replaced as
// well since the compiler may pick them wherever it knows the size.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace commands_tests {

using namespace wendle_ui::keymap;
using wendle_core::markdown::Callout;
using wendle_ui::commands::CommandRegistry;
using wendle_ui::commands::CommandSpec;
using wendle_ui::commands::Slash;
using wendle_ui::commands::builtin_slash::typed;
using wendle_ui::icons::Icon;

// One expected line of the command table, written out by hand so that a changed id, label or
// default shows up as a mismatch. The position of a row counts too: it has to equal the numeric
// value of its command.
struct Row {
    Command command;
    // The text key that from_id turns back into the command. Matching is exact, including case and
    // spaces.
    char const* id;
    // Labels that end in an ellipsis use the single character, not three dots; the table test
    // checks this and counts them.
    char const* label;
    // Also fixes the scope the row must have, by the rule in the table test.
    char const* category;
    Scope scope;
    /// The default in the text form; empty for none.
    char const* shortcut;
};

// clang-format off
Row const ROWS[] = {
        { Command::QuickOpen, "quick_open", "Quick open", "App", Scope::App, "Cmd+P" },
        { Command::CommandPalette, "command_palette", "Command palette", "App", Scope::App, "Cmd+Shift+P" },
        { Command::SearchNotes, "search_notes", "Search in notes", "App", Scope::App, "Cmd+Shift+F" },
        { Command::ReplaceInNotes, "replace_in_notes", "Replace in all notes", "App", Scope::App, "" },
        { Command::Settings, "settings", "Settings", "App", Scope::App, "Cmd+Comma" },
        { Command::CheckForUpdates, "app.check_updates", "Check for updates", "App", Scope::App, "" },
        { Command::RestartToUpdate, "app.update", "Restart to update", "App", Scope::App, "" },
        { Command::ShowCrashReports, "app.crash_reports", "Show crash reports", "App", Scope::App, "" },
        { Command::WelcomeTour, "app.welcome", "Welcome tour", "App", Scope::App, "" },
        { Command::ReleaseNotes, "app.release_notes", "Show release notes", "App", Scope::App, "" },
        { Command::OpenFolder, "open_folder", "Open folder", "Vault", Scope::App, "Cmd+Shift+O" },
        { Command::OpenVault, "open_vault", "Open an encrypted vault", "Vault", Scope::App, "" },
        { Command::NewVault, "new_vault", "New encrypted vault", "Vault", Scope::App, "" },
        { Command::ConnectServer, "vault.connect", "Connect to a server", "Vault", Scope::App, "" },
        { Command::SignOutServer, "vault.sign_out", "Sign out of this vault's server", "Vault", Scope::App, "" },
        { Command::NewFolder, "vault.new_folder", "New folder", "Vault", Scope::App, "" },
        { Command::ToggleHidden, "vault.toggle_hidden", "Show or hide hidden items", "Vault", Scope::App, "" },
        { Command::ReloadVault, "vault.reload", "Reload files", "Vault", Scope::App, "" },
        { Command::NewNote, "new_note", "New note", "Note", Scope::App, "Cmd+N" },
        { Command::Save, "save", "Save", "Note", Scope::App, "Cmd+S" },
        { Command::RenameNote, "rename_note", "Rename note", "Note", Scope::App, "F2" },
        { Command::MoveNote, "note.move", "Move note to…", "Note", Scope::App, "" },
        { Command::DuplicateNote, "note.duplicate", "Duplicate", "Note", Scope::App, "" },
        { Command::ExtractToNote, "note.extract", "Extract selection to a new note", "Note", Scope::App, "" },
        { Command::MergeInto, "note.merge", "Merge into another note…", "Note", Scope::App, "" },
        { Command::CopyPath, "note.copy_path", "Copy path", "Note", Scope::App, "" },
        { Command::CopyMarkdown, "note.copy_markdown", "Copy its markdown", "Note", Scope::App, "" },
        { Command::CopyPlainMarkdown, "note.copy_plain_markdown", "Copy as plain markdown", "Note", Scope::App, "" },
        { Command::RecentlyDeleted, "note.recently_deleted", "Recently deleted…", "Note", Scope::App, "" },
        { Command::UnusedAttachments, "vault.unused_attachments", "Find unused attachments…", "Vault", Scope::App, "" },
        { Command::ForgetDeleted, "note.forget_deleted", "Delete from Recently deleted…", "Note", Scope::App, "" },
        { Command::EmptyDeleted, "note.empty_deleted", "Empty Recently deleted…", "Note", Scope::App, "" },
        { Command::ExportPage, "note.export_page", "Export as a web page…", "Note", Scope::App, "" },
        { Command::ExportMarkdown, "note.export_markdown", "Export as plain markdown…", "Note", Scope::App, "" },
        { Command::PrintNote, "note.print", "Print…", "Note", Scope::App, "" },
        { Command::LinkTitles, "note.link_titles", "Name links after their pages", "Note", Scope::App, "" },
        { Command::RevealNote, "note.reveal", "Reveal in file manager", "Note", Scope::App, "" },
        { Command::RandomNote, "note.random", "Open random note", "Note", Scope::App, "" },
        { Command::ShowInSidebar, "note.show_in_sidebar", "Show in sidebar", "Note", Scope::App, "" },
        { Command::Favourite, "note.favourite", "Favourite this note", "Note", Scope::App, "Cmd+Shift+B" },
        { Command::OpenFavourite, "note.favourites", "Open a favourite…", "Note", Scope::App, "" },
        { Command::InsertWaypoint, "note.insert_waypoint", "Insert folder contents (waypoint)", "Note", Scope::App, "" },
        { Command::TrashNote, "trash_note", "Delete note", "Note", Scope::App, "Cmd+Shift+Backspace" },
        { Command::DeleteForever, "note.delete_forever", "Delete note permanently…", "Note", Scope::App, "Shift+Delete" },
        { Command::InsertTemplate, "template.insert", "Insert template", "Note", Scope::App, "" },
        { Command::NewFromTemplate, "template.new", "New note from template", "Note", Scope::App, "" },
        { Command::OpenToday, "open_today", "Open today's note", "Daily notes", Scope::App, "Cmd+Shift+D" },
        { Command::PrevDaily, "prev_daily", "Previous daily note", "Daily notes", Scope::App, "Cmd+Alt+OpenBracket" },
        { Command::NextDaily, "next_daily", "Next daily note", "Daily notes", Scope::App, "Cmd+Alt+CloseBracket" },
        { Command::OpenThisWeek, "open_this_week", "Open this week's note", "Daily notes", Scope::App, "" },
        { Command::OpenThisMonth, "open_this_month", "Open this month's note", "Daily notes", Scope::App, "" },
        { Command::NextTab, "next_tab", "Next tab", "Tabs", Scope::App, "Ctrl+Tab" },
        { Command::PrevTab, "prev_tab", "Previous tab", "Tabs", Scope::App, "Ctrl+Shift+Tab" },
        { Command::CloseTab, "close_tab", "Close tab", "Tabs", Scope::App, "Cmd+W" },
        { Command::CloseOtherTabs, "tabs.close_others", "Close other tabs", "Tabs", Scope::App, "" },
        { Command::CloseAllTabs, "tabs.close_all", "Close all tabs", "Tabs", Scope::App, "" },
        { Command::ReopenClosedTab, "tabs.reopen_closed", "Reopen closed tab", "Tabs", Scope::App, "Cmd+Shift+T" },
        { Command::SplitRight, "split_right", "Split right", "Tabs", Scope::App, "Cmd+Alt+Backslash" },
        { Command::SplitDown, "split_down", "Split down", "Tabs", Scope::App, "Cmd+Alt+Minus" },
        { Command::CloseSplit, "close_split", "Close split", "Tabs", Scope::App, "Cmd+Alt+W" },
        { Command::ToggleSidebar, "toggle_sidebar", "Toggle sidebar", "View", Scope::App, "Cmd+Backslash" },
        { Command::TogglePreview, "toggle_preview", "Toggle live preview", "View", Scope::App, "Cmd+E" },
        { Command::ToggleProperties, "toggle_properties", "Toggle properties", "View", Scope::App, "Cmd+Shift+I" },
        { Command::ToggleLinks, "toggle_links", "Toggle links", "View", Scope::App, "Cmd+Shift+L" },
        { Command::ToggleOutline, "toggle_outline", "Toggle outline", "View", Scope::App, "Cmd+Alt+O" },
        { Command::ToggleHistory, "toggle_history", "Toggle history", "View", Scope::App, "" },
        { Command::ToggleNotices, "toggle_notices", "Toggle notifications", "View", Scope::App, "" },
        { Command::ToggleQuiet, "toggle_quiet", "Toggle do not disturb", "View", Scope::App, "" },
        { Command::ToggleFrontMatter, "view.toggle_front_matter", "Toggle front matter", "View", Scope::App, "" },
        { Command::FocusMode, "view.focus", "Focus mode", "View", Scope::App, "" },
        { Command::Fullscreen, "view.fullscreen", "Toggle full screen", "View", Scope::App, "" },
        { Command::ZoomIn, "view.zoom_in", "Zoom in", "View", Scope::App, "Cmd+Equals" },
        { Command::ZoomOut, "view.zoom_out", "Zoom out", "View", Scope::App, "Cmd+Minus" },
        { Command::ZoomReset, "view.zoom_reset", "Reset zoom", "View", Scope::App, "Cmd+0" },
        { Command::PickTheme, "theme.pick", "Change theme", "Theme", Scope::App, "" },
        { Command::PickIconPack, "theme.pick_icons", "Change icon pack", "Theme", Scope::App, "" },
        { Command::ToggleDarkMode, "theme.toggle_mode", "Switch light and dark", "Theme", Scope::App, "" },
        { Command::BoardSelectTool, "board.tool.select", "Select and move tool", "Board", Scope::Board, "V" },
        { Command::BoardHandTool, "board.tool.hand", "Pan tool", "Board", Scope::Board, "H" },
        { Command::BoardTextTool, "board.tool.text", "Text card tool", "Board", Scope::Board, "T" },
        { Command::BoardGroupTool, "board.tool.group", "Group tool", "Board", Scope::Board, "G" },
        { Command::BoardArrowTool, "board.tool.arrow", "Arrow tool", "Board", Scope::Board, "A" },
        { Command::BoardExport, "board.export", "Export the board", "Board", Scope::Board, "" },
        { Command::FindInNote, "find_in_note", "Find in note", "Edit", Scope::Editor, "Cmd+F" },
        { Command::ReplaceInNote, "replace_in_note", "Replace in note", "Edit", Scope::Editor, "Cmd+Alt+F" },
        { Command::Undo, "undo", "Undo", "Edit", Scope::Editor, "Cmd+Z" },
        { Command::Redo, "redo", "Redo", "Edit", Scope::Editor, "Cmd+Shift+Z" },
        { Command::DuplicateLine, "duplicate_line", "Duplicate line", "Edit", Scope::Editor, "Alt+Shift+Down" },
        { Command::MoveLineUp, "move_line_up", "Move line up", "Edit", Scope::Editor, "Alt+Up" },
        { Command::MoveLineDown, "move_line_down", "Move line down", "Edit", Scope::Editor, "Alt+Down" },
        { Command::DeleteLine, "delete_line", "Delete line", "Edit", Scope::Editor, "Cmd+Shift+K" },
        { Command::InsertDate, "insert_date", "Insert today's date", "Edit", Scope::Editor, "" },
        { Command::InsertTime, "insert_time", "Insert current time", "Edit", Scope::Editor, "" },
        { Command::Bold, "bold", "Bold", "Format", Scope::Editor, "Cmd+B" },
        { Command::Italic, "italic", "Italic", "Format", Scope::Editor, "Cmd+I" },
        { Command::Strikethrough, "strikethrough", "Strikethrough", "Format", Scope::Editor, "Cmd+Shift+X" },
        { Command::Highlight, "highlight", "Highlight", "Format", Scope::Editor, "Cmd+Shift+H" },
        { Command::InlineCode, "inline_code", "Inline code", "Format", Scope::Editor, "" },
        { Command::TextColorRed, "text_color_red", "Text color: red", "Format", Scope::Editor, "" },
        { Command::TextColorOrange, "text_color_orange", "Text color: orange", "Format", Scope::Editor, "" },
        { Command::TextColorYellow, "text_color_yellow", "Text color: yellow", "Format", Scope::Editor, "" },
        { Command::TextColorGreen, "text_color_green", "Text color: green", "Format", Scope::Editor, "" },
        { Command::TextColorTeal, "text_color_teal", "Text color: teal", "Format", Scope::Editor, "" },
        { Command::TextColorBlue, "text_color_blue", "Text color: blue", "Format", Scope::Editor, "" },
        { Command::TextColorPurple, "text_color_purple", "Text color: purple", "Format", Scope::Editor, "" },
        { Command::TextColorPink, "text_color_pink", "Text color: pink", "Format", Scope::Editor, "" },
        { Command::TextColorGray, "text_color_gray", "Text color: gray", "Format", Scope::Editor, "" },
        { Command::TextColorNone, "text_color_none", "Remove text color", "Format", Scope::Editor, "" },
        { Command::Link, "link", "Insert link", "Format", Scope::Editor, "Cmd+K" },
        { Command::ToggleTask, "toggle_task", "Toggle task", "Format", Scope::Editor, "Cmd+Enter" },
        { Command::FoldHere, "fold_here", "Fold or unfold here", "Edit", Scope::Editor, "" },
        { Command::Heading1, "heading_1", "Heading 1", "Format", Scope::Editor, "" },
        { Command::Heading2, "heading_2", "Heading 2", "Format", Scope::Editor, "" },
        { Command::Heading3, "heading_3", "Heading 3", "Format", Scope::Editor, "" },
        { Command::Heading4, "heading_4", "Heading 4", "Format", Scope::Editor, "" },
        { Command::Heading5, "heading_5", "Heading 5", "Format", Scope::Editor, "" },
        { Command::Heading6, "heading_6", "Heading 6", "Format", Scope::Editor, "" },
        { Command::InsertImage, "insert_image", "Insert a picture", "Format", Scope::Editor, "" },
        { Command::AlignLeft, "align_left", "Align left", "Format", Scope::Editor, "" },
        { Command::AlignCenter, "align_center", "Align center", "Format", Scope::Editor, "" },
        { Command::AlignRight, "align_right", "Align right", "Format", Scope::Editor, "" },
        { Command::BulletList, "bullet_list", "Bulleted list", "Format", Scope::Editor, "" },
        { Command::NumberedList, "numbered_list", "Numbered list", "Format", Scope::Editor, "" },
        { Command::Quote, "quote", "Quote", "Format", Scope::Editor, "" },
        { Command::CodeBlock, "code_block", "Code block", "Format", Scope::Editor, "" },
        { Command::Divider, "divider", "Divider", "Format", Scope::Editor, "" },
        { Command::TableRowAbove, "table.row_above", "Insert row above", "Table", Scope::Editor, "" },
        { Command::TableRowBelow, "table.row_below", "Insert row below", "Table", Scope::Editor, "" },
        { Command::TableDeleteRow, "table.delete_row", "Delete row", "Table", Scope::Editor, "" },
        { Command::TableDelete, "table.delete", "Delete table", "Table", Scope::Editor, "" },
        { Command::TableColumnLeft, "table.column_left", "Insert column left", "Table", Scope::Editor, "" },
        { Command::TableColumnRight, "table.column_right", "Insert column right", "Table", Scope::Editor, "" },
        { Command::TableDeleteColumn, "table.delete_column", "Delete column", "Table", Scope::Editor, "" },
        { Command::TableMoveColumnLeft, "table.move_column_left", "Move column left", "Table", Scope::Editor, "" },
        { Command::TableMoveColumnRight, "table.move_column_right", "Move column right", "Table", Scope::Editor, "" },
        { Command::TableAlignLeft, "table.align_left", "Align column left", "Table", Scope::Editor, "" },
        { Command::TableAlignCenter, "table.align_center", "Align column center", "Table", Scope::Editor, "" },
        { Command::TableAlignRight, "table.align_right", "Align column right", "Table", Scope::Editor, "" },
        { Command::TableSortAscending, "table.sort_ascending", "Sort by column, ascending", "Table", Scope::Editor, "" },
        { Command::TableSortDescending, "table.sort_descending", "Sort by column, descending", "Table", Scope::Editor, "" },
        { Command::SelectAll, "select_all", "Select all", "Selection", Scope::Editor, "Cmd+A" },
        { Command::SelectLine, "select_line", "Select line", "Selection", Scope::Editor, "Cmd+L" },
        { Command::SelectNextOccurrence, "select_next_occurrence", "Select next occurrence", "Selection", Scope::Editor, "Cmd+D" },
        { Command::AddCursorAbove, "add_cursor_above", "Add cursor above", "Selection", Scope::Editor, "Cmd+Alt+Up" },
        { Command::AddCursorBelow, "add_cursor_below", "Add cursor below", "Selection", Scope::Editor, "Cmd+Alt+Down" },
};
// clang-format on

TEST(Commands, TableHoldsEveryCommandInOrder)
{
    // Fatal, because the loop below indexes ROWS up to COMMAND_COUNT and would run past the end of
    // a shorter table.
    ASSERT_EQ(std::size(ROWS), COMMAND_COUNT);
    // Holds the text form of each default seen so far, to catch two commands that claim the same
    // keys.
    std::set<std::string> defaults;
    int with_default = 0;
    int ellipses = 0;
    for (std::size_t i = 0; i < COMMAND_COUNT; ++i) {
        auto const& row = ROWS[i];
        SCOPED_TRACE(row.id);
        // The enum value doubles as the table index. Other code in these tests relies on that, for
        // example to find the quote command in the registry by its enum value.
        EXPECT_EQ(static_cast<std::size_t>(row.command), i);
        // ALL_COMMANDS has to follow the same order, so that walking it and walking the enum
        // values give the same sequence.
        EXPECT_EQ(ALL_COMMANDS[i], row.command);
        // The accessors return string objects, so these comparisons look at the characters and not
        // at pointer addresses.
        EXPECT_EQ(id(row.command), row.id);
        EXPECT_EQ(label(row.command), row.label);
        EXPECT_EQ(category(row.command), row.category);
        EXPECT_EQ(scope(row.command), row.scope);
        auto shortcut = default_shortcut(row.command);
        // Comparing through format checks the printed form as well: modifiers and key names must
        // come out exactly as the table spells them. No default is compared as an empty string.
        EXPECT_EQ(shortcut ? format(*shortcut) : std::string(), row.shortcut);
        if (shortcut) {
            ++with_default;
            // insert reports false in second when the text is already there. Scopes are not
            // considered, so a board command and an editor command may not share a default either.
            EXPECT_TRUE(defaults.insert(format(*shortcut)).second) << "shared default";
        }
        std::string_view text = row.label;
        // The ellipsis takes several bytes in UTF-8, so the end is compared as a string and not as
        // one char.
        if (text.ends_with("\u2026")) {
            ++ellipses;
            EXPECT_FALSE(text.find("...") != std::string_view::npos);
        }
        std::string_view cat = row.category;
        // Board commands belong to the board, the four text-related categories to the editor, and
        // whatever else to the app. A new category falls into the app group unless it is added
        // here.
        Scope expected = cat == "Board"                                                  ? Scope::Board
            : (cat == "Edit" || cat == "Format" || cat == "Table" || cat == "Selection") ? Scope::Editor
                                                                                         : Scope::App;
        EXPECT_EQ(row.scope, expected);
        // from_id must undo id. Two rows with the same id would fail here for at least one of
        // them, since a lookup can return just one command.
        EXPECT_EQ(from_id(row.id), row.command);
    }
    // Totals kept by hand: adding or dropping a default shortcut means changing this number along
    // with the row.
    EXPECT_EQ(with_default, 53);
    // Likewise for labels that end in an ellipsis, such as "Print…" or "Move note to…".
    EXPECT_EQ(ellipses, 11);
    // Near misses must not match: wrong case, a space on either side, and the empty text.
    // "insert.task" is an id in the registry, but it belongs to a typed snippet and has no Command
    // value.
    for (char const* text : { "Bold", " bold", "bold ", "insert.task", "" })
        EXPECT_EQ(from_id(text), std::nullopt) << text;
}

TEST(Commands, SpecCopiesTheRowAndNothingElse)
{
    // Bold has a default shortcut and an editor scope, so the copied fields hold something other
    // than their empty values.
    auto bold = spec(Command::Bold);
    EXPECT_EQ(bold.id, "bold");
    EXPECT_EQ(bold.category, "Format");
    EXPECT_EQ(bold.title, "Bold");
    EXPECT_EQ(bold.scope, Scope::Editor);
    EXPECT_EQ(bold.shortcut, parse("Cmd+B"));
    // From here on, the fields have no counterpart in the command table and must stay at their
    // empty values.
    EXPECT_EQ(bold.slash, std::nullopt);
    EXPECT_EQ(bold.snippet, std::nullopt);
    EXPECT_FALSE(bold.block);
    // No owner marks a spec as not belonging to a plugin; unregister_owner leaves such specs
    // alone.
    EXPECT_EQ(bold.owner, std::nullopt);
}

TEST(Commands, AccessorsAllocateNothing)
{
    // Adds up something from each call, so that the results are used and can be checked at the
    // end.
    std::size_t total = 0;
    // Reset before counting is switched on, since the number must cover the loop and nothing
    // earlier.
    g_allocations = 0;
    g_counting = true;
    for (auto command : ALL_COMMANDS) {
        // Nothing in this loop may build a std::string or use an assertion macro, as an allocation
        // of the test's own would be counted too.
        total += id(command).size() + label(command).size() + category(command).size();
        total += static_cast<std::size_t>(scope(command));
        total += default_shortcut(command).has_value();
        // Looks up by the id just returned, so each lookup is one that succeeds and goes through
        // the whole matching path.
        total += from_id(id(command)).has_value();
    }
    // Counting stops before the assertions, because the test framework may allocate while it
    // evaluates and reports them.
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0u);
    // Shows that the loop really ran over commands with text; an empty list would also have
    // allocated nothing.
    EXPECT_GT(total, 0u);
}

/// One slash-menu row as the menu shows it.
struct SlashRow {
    // Either the id of a built-in command or, for typed snippets, an id starting with "insert.".
    char const* id;
    // For rows without a snippet this has to equal the label of the command, which the registry
    // test checks against the table.
    char const* title;
    char const* description;
    // Extra words for searching, separated by spaces and compared as one string, so their order
    // matters here.
    char const* words;
    Icon icon;
    // Set on the callout rows and empty on the others. The foldable callout shares the tint of the
    // note callout.
    std::optional<Callout> tint;
    /// Only typed snippets have one.
    char const* snippet;
    // Compared only for rows with a snippet. Among those it is false for inline math and the note
    // link, which sit inside a line of text.
    bool block;
};

// clang-format off
SlashRow const SLASH[] = {
    { "heading_1", "Heading 1", "A big section heading", "h1 title", Icon::Text, {}, nullptr, false },
    { "heading_2", "Heading 2", "A medium heading", "h2 subtitle", Icon::Text, {}, nullptr, false },
    { "heading_3", "Heading 3", "A small heading", "h3", Icon::Text, {}, nullptr, false },
    { "bullet_list", "Bulleted list", "A simple list", "ul unordered bullet", Icon::List, {}, nullptr, false },
    { "numbered_list", "Numbered list", "A list with numbers", "ol ordered", Icon::Number, {}, nullptr, false },
    { "insert.task", "Task", "A checkbox to tick off", "todo checkbox checklist", Icon::Check, {}, "- [ ] $0", true },
    { "quote", "Quote", "Quoted text", "blockquote citation", Icon::Quote, {}, nullptr, false },
    { "insert.note_callout", "Note callout", "A highlighted note", "callout admonition box", Icon::Rename, Callout::Note, "> [!note] $0", true },
    { "insert.tip_callout", "Tip callout", "A helpful hint", "callout admonition box", Icon::Bulb, Callout::Tip, "> [!tip] $0", true },
    { "insert.info_callout", "Info callout", "Something to know", "callout admonition box", Icon::Info, Callout::Info, "> [!info] $0", true },
    { "insert.warning_callout", "Warning callout", "Something to be careful of", "callout admonition box", Icon::Alert, Callout::Warning, "> [!warning] $0", true },
    { "insert.danger_callout", "Danger callout", "Something that goes wrong", "callout admonition box", Icon::Alert, Callout::Danger, "> [!danger] $0", true },
    { "insert.question_callout", "Question callout", "An open question", "callout admonition box", Icon::Help, Callout::Question, "> [!question] $0", true },
    { "insert.success_callout", "Success callout", "Something done", "callout admonition box", Icon::Check, Callout::Success, "> [!success] $0", true },
    { "insert.foldable_callout", "Foldable callout", "Starts folded, opens on click", "callout admonition box", Icon::ChevronRight, Callout::Note, "> [!note]- $0\n> ", true },
    { "insert.toggle", "Toggle", "A title that folds what's under it", "toggle details collapse fold expand summary", Icon::ChevronDown, {}, "<details open>\n<summary>$0</summary>\n\n\n\n</details>", true },
    { "code_block", "Code block", "Code, highlighted", "snippet fence pre", Icon::Keyboard, {}, nullptr, false },
    { "insert.diagram", "Diagram", "A Mermaid chart: flowchart, sequence and more", "mermaid chart graph flowchart sequence", Icon::Image, {}, "```mermaid\nflowchart LR\n    A[$0] --> B\n```", true },
    { "insert.math_block", "Math block", "A formula on lines of its own", "latex tex equation formula display", Icon::Number, {}, "$$\n$0\n$$", true },
    { "insert.inline_math", "Inline math", "A formula inside a sentence", "latex tex equation formula", Icon::Number, {}, "$$0$", false },
    { "insert.typst", "Typst block", "Typst markup and math, typeset", "typst typeset math document", Icon::Text, {}, "```typst\n$0\n```", true },
    { "insert.table", "Table", "Rows and columns", "grid columns", Icon::List, {}, "| $0 | Column |\n| --- | --- |\n|  |  |", true },
    { "insert.columns", "Columns", "Text side by side", "layout side split two", Icon::Sidebar, {}, "::: columns\n::: column\n$0\n:::\n::: column\n\n:::\n:::", true },
    { "divider", "Divider", "A line across the page", "hr rule separator line", Icon::Width, {}, nullptr, false },
    { "insert.link_to_note", "Link to note", "A [[link]] to another note", "wikilink reference", Icon::Link, {}, "[[$0]]", false },
    { "insert.embed_note", "Embed note", "Show another note here", "transclude include", Icon::File, {}, "![[$0]]", true },
    { "insert.image", "Image", "An image from a file", "picture photo", Icon::Image, {}, "![]($0)", true },
    { "highlight", "Highlight", "Marked text", "mark", Icon::Eye, {}, nullptr, false },
    { "strikethrough", "Strikethrough", "Crossed-out text", "strike del", Icon::Text, {}, nullptr, false },
    { "inline_code", "Inline code", "Code inside a line", "mono backtick", Icon::Keyboard, {}, nullptr, false },
    { "insert_date", "Insert today's date", "Today, like 2026-09-11", "date today day", Icon::Calendar, {}, nullptr, false },
    { "insert_time", "Insert current time", "The time now, like 14:05", "time now clock", Icon::Clock, {}, nullptr, false },
};
// clang-format on

TEST(CommandRegistry, BuiltinHoldsTheCommandsThenTheSnippets)
{
    auto registry = CommandRegistry::builtin();
    auto const& specs = registry.specs();
    // 145 commands plus the 19 rows of SLASH that carry a snippet make 164. Fatal, since the loops
    // below index into the list.
    ASSERT_EQ(specs.size(), 164u);
    // The commands come first and in enum order, which lets a command's enum value serve as its
    // index in a fresh registry.
    for (std::size_t i = 0; i < COMMAND_COUNT; ++i) {
        auto expected = spec(ALL_COMMANDS[i]);
        EXPECT_EQ(specs[i].id, expected.id);
        EXPECT_EQ(specs[i].shortcut, expected.shortcut);
        EXPECT_EQ(specs[i].scope, expected.scope);
    }
    // The list holds ids while the menu below holds the specs they stand for; both must have the
    // length and order of SLASH.
    ASSERT_EQ(registry.slash().size(), std::size(SLASH));
    auto menu = registry.slash_menu();
    ASSERT_EQ(menu.size(), std::size(SLASH));
    // Index where the next typed snippet is expected. The first one, "insert.task", must sit right
    // behind the last command, at 145.
    std::size_t next_snippet = COMMAND_COUNT;
    for (std::size_t i = 0; i < std::size(SLASH); ++i) {
        auto const& row = SLASH[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(registry.slash()[i], row.id);
        // Within this loop the name hides the spec function used in the loop above.
        auto const& spec = *menu[i];
        EXPECT_EQ(spec.id, row.id);
        EXPECT_EQ(spec.title, row.title);
        // Fatal, because the lines below read through the optional.
        ASSERT_TRUE(spec.slash);
        EXPECT_EQ(spec.slash->description, row.description);
        EXPECT_EQ(spec.slash->search_words, row.words);
        EXPECT_EQ(spec.slash->icon, row.icon);
        EXPECT_EQ(spec.slash->tint, row.tint);
        EXPECT_EQ(spec.owner, std::nullopt);
        if (row.snippet) {
            // Compares addresses, so the menu has to point at the registry's own spec and not at a
            // copy. The macro evaluates its arguments once, so the index moves on by exactly one
            // per snippet: "insert.task" is 145 and "insert.note_callout" is 146, although the
            // quote command stands between them in the menu.
            EXPECT_EQ(&spec, &specs[next_snippet++]) << "snippets follow the commands in slash order";
            EXPECT_EQ(spec.category, "Insert");
            // Wrapped in an optional so that a spec without a snippet is reported as a mismatch.
            EXPECT_EQ(spec.snippet, std::optional<std::string>(row.snippet));
            EXPECT_EQ(spec.block, row.block);
            EXPECT_EQ(spec.scope, Scope::Editor);
            EXPECT_EQ(spec.shortcut, std::nullopt);
        } else {
            // Rows without typed text are ordinary commands with a menu entry added. Their id must
            // therefore be known to from_id, whose result is read without a check.
            EXPECT_EQ(spec.snippet, std::nullopt);
            EXPECT_EQ(spec.title, label(*from_id(row.id)));
        }
    }
    // Reaching the end of the list proves that no snippet is left in the registry without a place
    // in the menu.
    EXPECT_EQ(next_snippet, 164u);
}

TEST(CommandRegistry, RegisterReplacesInPlaceAndKeepsTheSlashListInStep)
{
    auto registry = CommandRegistry::builtin();
    // Works as an index because the commands fill the front of the list in enum order. Taken
    // before any change, as removing a spec can move the ones behind it.
    auto const at = static_cast<std::size_t>(Command::Quote);

    // A plugin takes over a built-in id where it stands; its owner takes it away.
    registry.register_spec(CommandSpec("quote", "Plugin", "Fancy quote").from_plugin("fancy"));
    // Registering an id that exists overwrites that spec at its position and does not append, so
    // the count on the next line stays at 164.
    EXPECT_EQ(registry.specs()[at].title, "Fancy quote");
    EXPECT_EQ(registry.specs().size(), 164u);
    // The built-in quote was listed in the slash menu. Its replacement brings no entry, so the id
    // has to leave the list, or the menu would hold a row with nothing to show.
    EXPECT_EQ(std::count(registry.slash().begin(), registry.slash().end(), "quote"), 0) << "no slash entry, unlisted";
    // Removes the specs that carry this owner. The built-in quote does not come back: the lookup
    // gives null and the count drops from 164 to 163.
    registry.unregister_owner("fancy");
    EXPECT_EQ(registry.get("quote"), nullptr);
    EXPECT_EQ(registry.specs().size(), 163u);
    EXPECT_NE(registry.get("bold"), nullptr) << "unowned specs stay";

    // Re-listing appends at the end; listing an unknown id does nothing; a
    // listed id is neither moved nor repeated.
    auto slash_before = registry.slash();
    // A slash entry can only be attached to a spec that exists. Neither the list nor the set of
    // specs may gain anything from an unknown id.
    registry.add_to_slash("nothing.here", Slash("x", Icon::Text, "x"));
    EXPECT_EQ(registry.slash(), slash_before);
    EXPECT_EQ(registry.get("nothing.here"), nullptr);
    // Already listed, so the id keeps its place while its description, icon and search words are
    // replaced.
    registry.add_to_slash("heading_2", Slash("Changed", Icon::Text, "h2"));
    EXPECT_EQ(registry.slash(), slash_before);
    EXPECT_EQ(registry.get("heading_2")->slash->description, "Changed");
    // An id the registry has not seen, with its entry set before registering, so a single call
    // both stores the spec and lists it.
    auto with_entry = CommandSpec("plug.go", "Plugin", "Go");
    with_entry.slash = Slash("Goes", Icon::Link, "go");
    registry.register_spec(with_entry);
    // The second call is the point of this step: registering the same spec again must not list it
    // twice.
    registry.register_spec(with_entry);
    EXPECT_EQ(registry.slash().back(), "plug.go");
    EXPECT_EQ(std::count(registry.slash().begin(), registry.slash().end(), "plug.go"), 1);

    // Unregistering takes the id off the list too; registering it again with
    // an entry lists it at the end.
    registry.unregister("insert.table");
    EXPECT_EQ(std::count(registry.slash().begin(), registry.slash().end(), "insert.table"), 0);
    // An id left in the list without a spec would make these lengths differ.
    EXPECT_EQ(registry.slash_menu().size(), registry.slash().size());
    // Gives the spec its typed text and block setting; the slash entry is a separate field and is
    // set on the next line.
    auto table = CommandSpec("insert.table", "Insert", "Table").types("|$0|", true);
    table.slash = Slash("Rows", Icon::List, "grid");
    registry.register_spec(table);
    // The old position between the Typst block and the columns is not remembered once the id has
    // been taken off.
    EXPECT_EQ(registry.slash().back(), "insert.table");
}

TEST(CommandRegistry, WhatNeedsAnEditor)
{
    auto registry = CommandRegistry::builtin();
    // These two plugin specs differ in one respect that matters here: the second one types text.
    // The first needs no editor and the second does, so typed text is enough to require one.
    registry.register_spec(CommandSpec("plug.app", "Plugin", "App"));
    registry.register_spec(CommandSpec("plug.typed", "Plugin", "T").types("x$0", false));
    struct Case {
        char const* id;
        bool needs;
    };
    // Covers an editor command, a built-in snippet and a table command, then app and board
    // commands, which need no editor. An unknown id answers false and is not an error.
    for (auto c : { Case { "bold", true }, Case { "insert.table", true }, Case { "table.delete", true },
             Case { "quick_open", false }, Case { "board.tool.hand", false }, Case { "no.such.command", false },
             Case { "plug.app", false }, Case { "plug.typed", true } })
        EXPECT_EQ(registry.needs_editor(c.id), c.needs) << c.id;
}

} // namespace commands_tests
