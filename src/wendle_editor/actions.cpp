// The third road into the text: actions the application queues, the keymap
// commands they run, and command ids typed or bound inside the editor. What
// the editor cannot carry out goes back to the application, so no id is lost.

#include <algorithm>
#include <utility>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "wendle_core/time.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/slash.hpp"
#include "wendle_editor/snippet_place.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor {

using wendle_core::document::LineDirection;
using wendle_core::document::Selection;
using wendle_ui::keymap::Command;

namespace {

    // Indexed by a command's distance from TextColorRed, so the order must follow the colour
    // commands of the keymap.
    constexpr std::string_view COLOURS[]
        = { "red", "orange", "yellow", "green", "teal", "blue", "purple", "pink", "gray" };

    // Compares enumerators by value, so the ranges tested with it depend on the order in which
    // `Command` declares them: a command added between two ends joins that range.
    bool between(Command c, Command first, Command last)
    {
        return first <= c && c <= last;
    }

    /// The cell under the one selection's head.
    std::optional<table::CellPos> head_cell(Editor const& e)
    {
        // With several carets there is no single cell to act on, so a table command finds none.
        std::vector<Selection> const& all = e.document.selections();
        if (all.size() != 1)
            return std::nullopt;
        std::optional<table::CellAt> const at = e.cell_at(all.front().head);
        return at ? std::optional<table::CellPos>(at->cell) : std::nullopt;
    }

} // namespace

// Only stores the action; it takes effect when `run_actions` next runs.
void Editor::queue(EditorAction action)
{
    actions.push_back(std::move(action));
}

// Returns whether the editor took the command, not whether anything changed: a command that has no
// effect here still gives true. On false, `run_id` passes the id on to the application.
bool Editor::run(layout::Layouter const& lay, Command command)
{
    if (wendle_ui::keymap::scope(command) != wendle_ui::keymap::Scope::Editor || command == Command::InsertImage)
        return false;
    if (command == Command::FindInNote || command == Command::ReplaceInNote) {
        find_kept.command_ran = true;
        (void)open_find();
        if (command == Command::ReplaceInNote && find) {
            find->replace_shown = true;
            // With an empty query there is nothing to replace yet, so the focus stays where
            // `open_find` left it.
            if (!find->query.empty())
                find->focus = wendle_editor::find::Focus::ReplaceField;
        }
        return true;
    }
    // Tried before the code-file check and the switch. Without a cell the command falls through,
    // and one with no case below ends at the last return as handled.
    if (std::optional<table::TableOp> const op = table::op_for_command(command)) {
        if (std::optional<table::CellPos> const cell = head_cell(*this)) {
            table_op(*cell, *op);
            // Reported as handled, so that the command is swallowed and not offered to the
            // application as unknown.
            return true;
        }
    }
    // Markdown formatting means nothing in a code file.
    if (code_lang
        && (between(command, Command::Bold, Command::Heading6)
            || between(command, Command::AlignLeft, Command::Divider)))
        return true;
    wendle_core::document::Document& doc = document;
    switch (command) {
    case Command::Undo:
        return doc.undo(), true;
    case Command::Redo:
        return doc.redo(), true;
    case Command::DuplicateLine:
        return doc.duplicate_lines(), true;
    case Command::MoveLineUp:
    case Command::MoveLineDown:
        return doc.move_lines(command == Command::MoveLineUp ? LineDirection::Up : LineDirection::Down), true;
    case Command::DeleteLine:
        return doc.delete_lines(), true;
    case Command::InsertDate:
        return insert_snippet(wendle_core::time::format_now("%Y-%m-%d"), false), true;
    case Command::InsertTime:
        return insert_snippet(wendle_core::time::format_now("%H:%M"), false), true;
    case Command::Bold:
        return doc.toggle_wrap("**"), true;
    case Command::Italic:
        return doc.toggle_wrap("*"), true;
    case Command::Strikethrough:
        return doc.toggle_wrap("~~"), true;
    case Command::Highlight:
        return doc.toggle_wrap("=="), true;
    case Command::InlineCode:
        return doc.toggle_wrap("`"), true;
    case Command::TextColorNone:
        return doc.set_text_color(std::nullopt), true;
    case Command::Link:
        return doc.insert_link(), true;
    case Command::ToggleTask:
        return doc.toggle_task(), true;
    case Command::FoldHere:
        if (std::optional<std::size_t> const header = fold_at_caret())
            toggle_fold(*header);
        return true;
    case Command::AlignLeft:
    case Command::AlignCenter:
    case Command::AlignRight:
        // The alignment is a number counted from 1 at AlignLeft, which again relies on the order
        // of the enumerators.
        return doc.toggle_align(
                   static_cast<std::uint8_t>(1 + static_cast<int>(command) - static_cast<int>(Command::AlignLeft))),
               true;
    case Command::BulletList:
        return doc.toggle_line_prefix("- "), true;
    case Command::Quote:
        return doc.toggle_line_prefix("> "), true;
    case Command::NumberedList:
        return doc.toggle_numbered(), true;
    case Command::CodeBlock:
        // The caret mark sits right after the opening fence, where the language name is typed, and
        // the selected text becomes the body of the block.
        return insert_snippet("```$0\n" + doc.selected_text() + "\n```", true), true;
    case Command::Divider:
        return insert_snippet("\n---\n$0", true), true;
    case Command::SelectAll:
        return doc.select_all(), true;
    case Command::SelectLine:
        return select_full_lines(), true;
    case Command::SelectNextOccurrence:
        return doc.select_next_occurrence(), true;
    case Command::AddCursorAbove:
    case Command::AddCursorBelow:
        return add_cursor_vertical(lay, command == Command::AddCursorAbove), true;
    default:
        break;
    }
    if (between(command, Command::TextColorRed, Command::TextColorGray)) {
        doc.set_text_color(COLOURS[static_cast<int>(command) - static_cast<int>(Command::TextColorRed)]);
        return true;
    }
    if (between(command, Command::Heading1, Command::Heading6)) {
        doc.toggle_heading(
            static_cast<std::uint8_t>(1 + static_cast<int>(command) - static_cast<int>(Command::Heading1)));
        return true;
    }
    // The table commands outside a table: nothing to do, but the editor's.
    return true;
}

// Keymap commands come first, then snippets among `specs`. An id neither can serve, including a
// command `run` refuses and a spec without a snippet, is queued in `app_commands`.
void Editor::run_id(
    layout::Layouter const& lay, std::string_view id, std::vector<wendle_ui::commands::CommandSpec> const& specs)
{
    if (std::optional<Command> const command = wendle_ui::keymap::from_id(id)) {
        if (run(lay, *command))
            return;
    } else {
        auto const spec = std::find_if(
            specs.begin(), specs.end(), [&](wendle_ui::commands::CommandSpec const& s) { return s.id == id; });
        if (spec != specs.end() && spec->snippet) {
            insert_snippet(slash::fill(*spec->snippet), spec->block);
            return;
        }
    }
    app_commands.emplace_back(id);
}

void Editor::restore_menu_selections()
{
    std::optional<std::pair<std::vector<Selection>, std::size_t>> saved = std::move(menu_selections);
    // Moving out of an optional leaves it engaged, so it is reset by hand; a second call then
    // finds nothing and does not set old selections again.
    menu_selections.reset();
    if (saved && !saved->first.empty())
        document.set_selections(std::move(saved->first), saved->second);
}

// Carries out one action. Copy and cut are replayed as input events and so share the handling of
// the real ones; paste only sends a request for the clipboard.
void Editor::perform(
    gui::context::Context& ctx, layout::Layouter const& lay, EditorEnv const& env, EditorAction const& action)
{
    double const now = ctx.input().time;
    std::visit(
        [&](auto const& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, action::Copy>) {
                handle_event(lay, ctx, gui::input::CopyEvent {}, now, env);
            } else if constexpr (std::is_same_v<T, action::Cut>) {
                handle_event(lay, ctx, gui::input::CutEvent {}, now, env);
            } else if constexpr (std::is_same_v<T, action::Paste>) {
                ctx.send_viewport_cmd(gui::output::command::RequestPaste {});
            } else if constexpr (std::is_same_v<T, action::Command>) {
                (void)run(lay, a.command);
            } else if constexpr (std::is_same_v<T, action::Snippet>) {
                insert_snippet(slash::fill(a.text), a.block);
                open_links();
            } else if constexpr (std::is_same_v<T, action::Table>) {
                table_op(a.cell, a.op);
            } else if constexpr (std::is_same_v<T, action::Replace>) {
                rope::Rope const& text = document.text();
                // Positions from an earlier frame: the note may have shrunk since.
                if (a.start > a.end || a.end > text.len_chars() || text.slice(a.start, a.end) != a.expected)
                    return;
                // Put back before the edit, while the saved offsets still refer to the text they
                // were taken from.
                restore_menu_selections();
                (void)document.replace_range(a.start, a.end, a.replacement);
            } else {
                // Makes a new action type without a branch of its own a compile error instead of
                // letting it pass as a restore.
                static_assert(std::is_same_v<T, action::Restore>);
                restore_menu_selections();
            }
        },
        action);
}

// Runs the queued actions in order and uses the document's edit counter to tell which of them
// changed the text. That decides between undoing the change in a read-only note and scrolling the
// caret into view in any other.
void Editor::run_actions(gui::context::Context& ctx, layout::Layouter const& lay, EditorEnv const& env)
{
    if (actions.empty())
        return;
    // Taken whole: what the actions queue meanwhile waits for the next frame.
    std::vector<EditorAction> const taken = std::exchange(actions, {});
    auto const carets = [this] {
        std::vector<std::pair<std::size_t, std::size_t>> ends;
        for (wendle_core::document::Selection const& selection : document.selections())
            ends.emplace_back(selection.anchor, selection.head);
        return ends;
    };
    for (EditorAction const& action : taken) {
        std::uint64_t const before = document.edits();
        // Carets are compared for commands alone, as only those are reported when they do nothing;
        // other actions skip the copy.
        auto const* command = std::get_if<action::Command>(&action);
        std::vector<std::pair<std::size_t, std::size_t>> const carets_before
            = command ? carets() : std::vector<std::pair<std::size_t, std::size_t>> {};
        // In a read-only note the action's edit is taken back below; a closed
        // step keeps that undo from reaching into an older edit.
        if (env.read_only)
            document.close_undo_step();
        perform(ctx, lay, env, action);
        if (document.edits() == before) {
            // Judged by text and carets only, so a command whose effect lies elsewhere, such as
            // opening the find bar, can be listed here too.
            if (command && carets() == carets_before)
                unchanged_commands.push_back(command->command);
            continue;
        }
        if (env.read_only) {
            (void)document.undo();
            // The undo has just made the edit available to redo; dropping that step keeps it from
            // coming back into the read-only note.
            document.drop_redo_step();
        } else {
            reveal_caret = true;
        }
    }
}

// Insertions.

namespace {

    /// The primary selection's smaller and larger end.
    std::pair<std::size_t, std::size_t> primary_span(wendle_core::document::Document const& doc)
    {
        std::vector<Selection> const& all = doc.selections();
        // The primary index is clamped to the last selection. The list must not be empty, or the
        // size minus one would wrap around.
        Selection const& s = all[std::min(doc.primary(), all.size() - 1)];
        return { s.start(), s.end() };
    }

} // namespace

// Replaces the primary selection; `caret` counts characters into the inserted text, and none means
// after it. Larger values are clamped: 4 characters inserted at 10 with a caret of 9 leave it at
// 14.
void Editor::insert_at_caret(std::string_view text, std::optional<std::size_t> caret)
{
    // The mark is taken out whatever happens, so it serves one insertion at most. It counts only
    // if the document has not been edited since it was set; then this insertion joins the previous
    // undo step.
    if (std::optional<std::uint64_t> const mark = std::exchange(slash_mark, std::nullopt); mark == document.edits())
        document.set_join_next(true);
    auto const [from, to] = primary_span(document);
    std::size_t const length = wendle_shared::utf8::count_chars(text);
    // A refused replacement leaves selection and scrolling as they were.
    if (!document.replace_range(from, to, text).has_value())
        return;
    document.set_selection(Selection::caret(from + std::min(caret.value_or(length), length)));
    reveal_caret = true;
}

void Editor::insert_snippet(std::string_view snippet, bool block)
{
    auto const [from, to] = primary_span(document);
    // The expansion sees the surrounding text and the range being replaced, and `offset` is the
    // caret's place within the expanded text. Adding it to `from` stays right after the edit,
    // because nothing before `from` changes.
    auto const [expanded, offset] = slash::snippet_at(document.text(), from, to, snippet, block);
    if (!document.replace_range(from, to, expanded).has_value())
        return;
    document.set_selection(Selection::caret(from + offset));
    reveal_caret = true;
}

void Editor::type_script_snippet(std::string_view text)
{
    // Has to come before `insert_snippet`, whose edit would move the counter past the mark and
    // whose replacement is the one meant to join.
    if (std::optional<std::uint64_t> const mark = std::exchange(slash_mark, std::nullopt); mark == document.edits())
        document.set_join_next(true);
    insert_snippet(text, false);
    open_links();
}

} // namespace wendle_editor
