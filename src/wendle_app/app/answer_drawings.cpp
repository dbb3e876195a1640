// The drawings' rows of the answer table: a drawing as it is now (an open
// tab's, edits and all, else the file's), the drawing in front and its
// selection, opening one, picking in an open one, and a script's whole
// drawing or one change to it, made through `WendleApp::edit_drawing` and
// `change_drawing`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/drawing_changes.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/excalidraw/drawing.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_script/question.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <variant>

namespace wendle_app::app {

namespace drawing_answers {

    namespace q = wendle_script::question;
    using wendle_plugin::store::Value;
    using wendle_script::Answer;

    // Each handler names the kind it expects and fails with a message of its own when this gives
    // null, before it looks at the vault or the path.
    template<typename T> T const* asked_as(answers::Question const& question)
    {
        return question.asked ? std::get_if<T>(&question.asked->kind()) : nullptr;
    }

    constexpr std::string_view NO_VAULT = "there's no vault open";

    // The drawing's path from the script's text, or the answer that refuses it.
    std::variant<std::filesystem::path, Answer> drawing_of(
        WendleApp const& app, answers::Question const& question, std::string_view text)
    {
        // The vault is checked before the path, so with none open every handler that comes through
        // here gives the same answer, whatever path was asked. Callers must test for `Answer`
        // first: `std::get` for the path throws when the variant holds a refusal.
        if (!question.vault)
            return Answer::failed(std::string(NO_VAULT));
        auto path = app.drawing_at(text);
        if (!path)
            return Answer::failed(path.error().message());
        return std::move(*path);
    }

    answers::Reply read(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::ReadDrawing>(question);
        if (!asked)
            return Answer::failed("drawings::read is asked of a drawing");
        auto path = drawing_of(app, question, asked->path);
        // `get_if` gives null when the variant holds a path, so the body runs only for a refusal.
        // It is moved out of the local variant, which isn't used again.
        if (Answer* refused = std::get_if<Answer>(&path))
            return std::move(*refused);
        // A failure here, unlike one from `drawing_of`, comes from getting the drawing itself
        // after its path was accepted.
        auto drawing = app.drawing_now(std::get<std::filesystem::path>(path));
        if (!drawing)
            return Answer::failed(drawing.error().message());
        return Answer::value(script_drawing(*drawing));
    }

    answers::Reply current(WendleApp& app, answers::Question const& question)
    {
        std::optional<std::size_t> const at = app.focused_drawing();
        // Nothing in front is an ordinary state, answered without a value. The index is used at
        // once on the same list of tabs, before anything could open or close one.
        if (!at)
            return Answer::done();
        DrawingTab const& tab = app.tabs().drawings[*at];
        std::vector<std::string> const none;
        wendle_plugin::store::Value front
            = answers::in_front(tab.path, tab.view ? tab.view->selected : none, question.vault);
        // Only once the view has been laid out does it know what it shows.
        if (tab.view && tab.view->visible) {
            using wendle_plugin::store::Value;
            gui::Rect const& shown = *tab.view->visible;
            // Adds to the table that `in_front` built with `path` and `selected`. Until the view
            // has been laid out the key is missing altogether rather than zero, so a script has to
            // test for `visible` before reading its `x`, `y`, `width` and `height`.
            std::get<Value::Table>(front.value)
                .emplace("visible",
                    Value(Value::Table { { "x", Value(static_cast<double>(shown.min.x)) },
                        { "y", Value(static_cast<double>(shown.min.y)) },
                        { "width", Value(static_cast<double>(shown.width())) },
                        { "height", Value(static_cast<double>(shown.height())) } }));
        }
        return Answer::value(std::move(front));
    }

    answers::Reply open(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::OpenDrawing>(question);
        if (!asked)
            return Answer::failed("drawings::open is asked of a drawing");
        auto path = drawing_of(app, question, asked->path);
        if (Answer* refused = std::get_if<Answer>(&path))
            return std::move(*refused);
        // A reference into the local variant, valid to the end of the handler as long as `path`
        // isn't assigned again.
        std::filesystem::path const& at = std::get<std::filesystem::path>(path);
        // Without storage there is nothing to look the file up in, and the test must come first
        // since the call dereferences it. A missing file is refused here, before `open_looking` is
        // reached.
        if (!app.storage() || !wendle_core::vault::is_file_at(*app.storage(), at))
            return Answer::failed(fmt::format("there's no drawing \u201c{}\u201d", asked->path));
        app.open_looking(at, true);
        return Answer::done();
    }

    answers::Reply pick(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::SelectInDrawing>(question);
        if (!asked)
            return Answer::failed("drawings::pick is asked of a drawing");
        auto path = drawing_of(app, question, asked->path);
        if (Answer* refused = std::get_if<Answer>(&path))
            return std::move(*refused);
        // Takes the tabs as mutable because the selection is kept in the view. A tab without a
        // view is passed over, and the first one with the asked path gets the ids and ends the
        // search.
        for (DrawingTab& tab : app.tabs_mut().drawings) {
            if (!tab.view || !wendle_core::vault::PathEqual {}(tab.path, std::get<std::filesystem::path>(path)))
                continue;
            // Ids naming no live element are passed over by the view.
            tab.view->set_selected(asked->ids);
            return Answer::done();
        }
        // Reached when no tab with a view has this path. Picking doesn't open the drawing for the
        // script, which has to ask `open` first.
        return Answer::failed(fmt::format("\u201c{}\u201d isn't open, so nothing in it can be picked", asked->path));
    }

    answers::Reply write(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::WriteDrawing>(question);
        if (!asked)
            return Answer::failed("drawings::write is asked of a drawing");
        // The path is checked first: its failure is the answer even when the
        // drawing is wrong too.
        auto path = drawing_of(app, question, asked->path);
        if (Answer* refused = std::get_if<Answer>(&path))
            return std::move(*refused);
        // Checked in full before anything is changed: a drawing that can't be read from the
        // script's JSON fails here and `edit_drawing` is never called. The error is already the
        // text to show, so it is moved into the answer as it is.
        auto drawing = drawing_from_script(asked->json);
        if (!drawing)
            return Answer::failed(std::move(drawing.error()));
        // The drawing passes through `written` on its way, and what `edit_drawing` returns is the
        // reply.
        return app.edit_drawing(std::get<std::filesystem::path>(path), written(std::move(*drawing)));
    }

    answers::Reply change(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::ChangeDrawing>(question);
        if (!asked)
            return Answer::failed("drawings::add is asked of a drawing");
        auto path = drawing_of(app, question, asked->path);
        if (Answer* refused = std::get_if<Answer>(&path))
            return std::move(*refused);
        // Only the path and the change are handed on; the asking plugin's id isn't, in contrast to
        // `change_board`.
        return app.change_drawing(std::get<std::filesystem::path>(path), asked->change);
    }

} // namespace drawing_answers

namespace answers {

    // `pick` asks for `NotesRead` alone, as it sets the view's selection and not the drawing. Rows
    // that alter the drawing need `NotesWrite`.
    std::span<Row const> drawings_rows()
    {
        using wendle_plugin::permission::Permission;
        // Every change (add, update, remove) is one kind of question, named
        // after `add`.
        static constexpr Row ROWS[] = {
            { "drawings", "read", Permission::NotesRead, &drawing_answers::read },
            { "drawings", "current", Permission::NotesRead, &drawing_answers::current },
            { "drawings", "open", Permission::NotesRead, &drawing_answers::open },
            { "drawings", "pick", Permission::NotesRead, &drawing_answers::pick },
            { "drawings", "write", Permission::NotesWrite, &drawing_answers::write },
            { "drawings", "add", Permission::NotesWrite, &drawing_answers::change },
        };
        // The rows are static and constant, so the returned span stays valid for the whole run and
        // can be asked for again at no cost.
        return ROWS;
    }

} // namespace answers

} // namespace wendle_app::app
