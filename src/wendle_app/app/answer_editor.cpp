// The editor's rows of the answer table: the note in front read and changed
// by a plugin's script, every change an undo step of its own.

#include "wendle_app/app.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/answer_asked.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_script/question.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

namespace wendle_app::app {

namespace front_note {

    namespace q = wendle_script::question;
    using wendle_plugin::store::Value;
    using wendle_script::Answer;

    constexpr char const* NO_NOTE_IN_FRONT = "there's no note in front";

    /// The editor of the note in front; none with a board, a drawing or
    /// nothing in front.
    wendle_editor::Editor* front_editor(WendleApp& app)
    {
        Tab* const tab = app.front_tab_mut();
        return tab && tab->editor ? tab->editor.get() : nullptr;
    }

    using answers::asked_as;

    /// A plugin's change is an undo step of its own, which one Ctrl+Z takes
    /// back: it joins neither the typing before it nor the typing after it
    /// (`done_step`). Only a command chosen from the slash menu joins the
    /// removal of what was typed to choose it, as the editor's own do.
    void own_step(wendle_editor::Editor& editor)
    {
        if (std::exchange(editor.slash_mark, std::nullopt) == editor.document.edits())
            editor.document.set_join_next(true);
        else
            editor.document.close_undo_step();
    }

    void done_step(wendle_editor::Editor& editor)
    {
        editor.document.close_undo_step();
    }

    answers::Reply path(WendleApp& app, answers::Question const& question)
    {
        Tab const* const tab = app.front_tab();
        if (!tab || !tab->editor)
            return Answer::done();
        std::filesystem::path shown = tab->path;
        if (question.vault) {
            std::filesystem::path const inside = tab->path.lexically_relative(*question.vault);
            if (!inside.empty() && *inside.begin() != "..")
                shown = inside;
        }
        return Answer::value(Value(shown.generic_string()));
    }

    answers::Reply text(WendleApp& app, answers::Question const&)
    {
        wendle_editor::Editor const* const editor = front_editor(app);
        if (!editor)
            return Answer::done();
        return Answer::value(Value(editor->document.text().to_string()));
    }

    answers::Reply selection(WendleApp& app, answers::Question const&)
    {
        wendle_editor::Editor const* const editor = front_editor(app);
        if (!editor)
            return Answer::done();
        auto const& document = editor->document;
        auto const& primary = document.selections().at(document.primary());
        std::size_t const start = std::min(primary.anchor, primary.head);
        std::size_t const end = std::max(primary.anchor, primary.head);
        return Answer::value(Value(Value::Table { { "start", Value(static_cast<std::int64_t>(start)) },
            { "end", Value(static_cast<std::int64_t>(end)) }, { "text", Value(editor->document.selected_text()) } }));
    }

    /// Runs `change` on the note in front with what the question asked;
    /// fails without a note in front, or with `shape` when the question
    /// isn't of kind `T`.
    template<typename T, typename Change>
    answers::Reply changed(WendleApp& app, answers::Question const& question, char const* shape, Change&& change)
    {
        wendle_editor::Editor* const editor = front_editor(app);
        if (!editor)
            return Answer::failed(NO_NOTE_IN_FRONT);
        T const* const asked = asked_as<T>(question);
        if (!asked)
            return Answer::failed(shape);
        return change(*editor, *asked);
    }

    answers::Reply set_selection(WendleApp& app, answers::Question const& question)
    {
        return changed<q::SetSelection>(app, question, "editor::set_selection is asked with a start and an end",
            [](wendle_editor::Editor& editor, q::SetSelection const& asked) {
                editor.place_selection(static_cast<std::size_t>(asked.anchor), static_cast<std::size_t>(asked.head));
                return Answer::done();
            });
    }

    answers::Reply insert(WendleApp& app, answers::Question const& question)
    {
        return changed<q::InsertText>(app, question, "editor::insert is asked with a text",
            [](wendle_editor::Editor& editor, q::InsertText const& asked) {
                own_step(editor);
                editor.document.insert(asked.text);
                done_step(editor);
                return Answer::done();
            });
    }

    answers::Reply replace(WendleApp& app, answers::Question const& question)
    {
        return changed<q::ReplaceRange>(app, question, "editor::replace is asked with a start, an end and a text",
            [](wendle_editor::Editor& editor, q::ReplaceRange const& asked) {
                own_step(editor);
                // The document trusts its callers: a message could send the
                // two out of order or past the end, so both are put in order
                // and cut here.
                std::size_t const length = editor.document.len_chars();
                std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(asked.start, length));
                std::size_t to = static_cast<std::size_t>(std::min<std::uint64_t>(asked.end, length));
                if (from > to)
                    std::swap(from, to);
                if (auto const replaced = editor.document.replace_range(from, to, asked.text); !replaced)
                    return Answer::failed(replaced.error().message());
                done_step(editor);
                return Answer::done();
            });
    }

    answers::Reply snippet(WendleApp& app, answers::Question const& question)
    {
        return changed<q::InsertSnippet>(app, question, "editor::insert_snippet is asked with a snippet",
            [](wendle_editor::Editor& editor, q::InsertSnippet const& asked) {
                if (editor.slash_mark != editor.document.edits())
                    editor.document.close_undo_step();
                editor.type_script_snippet(asked.snippet);
                done_step(editor);
                return Answer::done();
            });
    }

} // namespace front_note

namespace answers {

    std::span<Row const> editor_rows()
    {
        using wendle_plugin::permission::Permission;
        static constexpr Row ROWS[] = {
            { "editor", "path", Permission::Editor, &front_note::path },
            { "editor", "text", Permission::Editor, &front_note::text },
            { "editor", "selection", Permission::Editor, &front_note::selection },
            { "editor", "set_selection", Permission::Editor, &front_note::set_selection },
            { "editor", "insert", Permission::Editor, &front_note::insert },
            { "editor", "replace", Permission::Editor, &front_note::replace },
            { "editor", "insert_snippet", Permission::Editor, &front_note::snippet },
        };
        return ROWS;
    }

} // namespace answers

} // namespace wendle_app::app
