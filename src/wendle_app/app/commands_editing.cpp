// The commands that edit what a tab shows: a board's tools and export, and
// every command of the note editor's scope, which the note in front's editor
// carries out itself.

#include <algorithm>
#include <vector>

#include "wendle_app/app.hpp"
#include "wendle_app/app/command_table.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_editor/editor.hpp"

namespace wendle_app::app::commands {

namespace fs = std::filesystem;
using wendle_ui::keymap::Command;
using wendle_ui::keymap::Scope;

namespace {

    // Carries out board and note editing commands on whatever the focused tab shows, or says what
    // to open first. Board commands find their board through shown_board; the editor's scope goes
    // through the single handler to_editor, which passes the Command value on to the note's
    // editor. editing_rows binds both kinds, and why_unchanged supplies the words for an edit that
    // had no effect.
    constexpr std::string_view OPEN_A_BOARD = "Open a board first";
    constexpr std::string_view NOTE_FIRST = "Open a note first";

} // namespace

struct EditingCommands {
    /// The board the focused group shows.
    static BoardTab* shown_board(WendleApp& app)
    {
        // Null when the focused group shows no board. The pointer leads into m_tabs.boards, so use
        // it at once and don't keep it past a change to that list.
        std::optional<std::size_t> const at = app.focused_board();
        return at ? &app.m_tabs.boards[*at] : nullptr;
    }

    static void board_tool(WendleApp& app, gui::Context& ctx, Command command, double now)
    {
        BoardTab* board = shown_board(app);
        if (!board || !board->view) {
            app.cant(OPEN_A_BOARD, now);
            return;
        }
        // The tool's number is the command's distance from BoardSelectTool, which itself gives 0.
        // The tool commands must therefore stay in the same order in Command as the view's tool
        // values.
        auto const number
            = static_cast<std::uint8_t>(static_cast<int>(command) - static_cast<int>(Command::BoardSelectTool));
        // Focus comes before the check below, so the board gets the keys even when the tool
        // doesn't change.
        board->view->focus(ctx);
        if (static_cast<std::uint8_t>(board->view->tool) == number) {
            app.cant("It's the tool in hand already", now);
            return;
        }
        board->view->set_tool(number);
    }

    static void board_export(WendleApp& app, gui::Context& ctx, Command, double now)
    {
        if (BoardTab* board = shown_board(app))
            app.board_action(ctx, board->id, board_act::Export {}, now);
        else
            app.cant(OPEN_A_BOARD, now);
    }

    static void insert_image(WendleApp& app, gui::Context&, Command, double now) { app.pick_a_picture(now); }

    /// Only a note's editor takes them; elsewhere they say so.
    static void to_editor(WendleApp& app, gui::Context& ctx, Command command, double now)
    {
        Tab const* tab = app.front_tab();
        fs::path const* shown = app.m_tabs.shown_file();
        // The front tab must have an editor and its path must be the file shown; if another file
        // is shown, the command is refused rather than applied to a note that isn't in view. The
        // null tests come first because PathEqual dereferences both.
        if (tab && tab->editor && shown && wendle_core::vault::PathEqual {}(*shown, tab->path))
            app.menu_action(ctx, menu_action::Editor { wendle_editor::action::Command { command } }, now);
        else
            app.cant(NOTE_FIRST, now);
    }
};

std::optional<std::string_view> why_unchanged(Command command)
{
    // Matched by id prefix, so a new "table." command gets this answer without a case below.
    if (wendle_ui::keymap::id(command).starts_with("table."))
        return "Put the caret in a table first";
    switch (command) {
    case Command::Undo:
        return "Nothing to undo";
    case Command::Redo:
        return "Nothing to redo";
    case Command::MoveLineUp:
        return "The line is at the top already";
    case Command::MoveLineDown:
        return "The line is at the bottom already";
    case Command::AddCursorAbove:
        return "There's no line above";
    case Command::AddCursorBelow:
        return "There's no line below";
    case Command::TextColorNone:
        return "The text has no color";
    default:
        return std::nullopt;
    }
}

std::span<Row const> editing_rows()
{
    using E = EditingCommands;
    // Built on the first call and kept for the program's life, so the returned span stays valid.
    static std::vector<Row> const ROWS = [] {
        std::vector<Row> rows = {
            { Command::BoardSelectTool, &E::board_tool },
            { Command::BoardHandTool, &E::board_tool },
            { Command::BoardTextTool, &E::board_tool },
            { Command::BoardGroupTool, &E::board_tool },
            { Command::BoardArrowTool, &E::board_tool },
            { Command::BoardExport, &E::board_export },
            { Command::InsertImage, &E::insert_image },
        };
        // The editor's own commands are those of its scope, but for the
        // picture picker, which the application opens.
        for (Command const command : wendle_ui::keymap::ALL_COMMANDS) {
            // InsertImage already has its row above. A second one here would win, since the table
            // keeps the last handler written for a command, and the picture picker would no longer
            // open.
            if (wendle_ui::keymap::scope(command) == Scope::Editor && command != Command::InsertImage)
                rows.push_back({ command, &E::to_editor });
        }
        return rows;
    }();
    return ROWS;
}

} // namespace wendle_app::app::commands
