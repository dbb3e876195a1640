// The boards' rows of the answer table: a board as it is now (an open tab's,
// edits and all, else the file's), the board in front and its selection,
// opening one, and a script's whole board or one change to it, made through
// `WendleApp::edit_board` and `change_board`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/answer.hpp"
#include "wendle_app/app/rewrite.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_core/board/board.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/json.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_core/vault/meta.hpp"
#include "wendle_editor/board/view.hpp"
#include "wendle_script/question.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <variant>

namespace wendle_app::app {

namespace board_answers {

    namespace q = wendle_script::question;
    namespace json = wendle_core::json;
    using wendle_core::board::Board;
    using wendle_plugin::store::Value;
    using wendle_script::Answer;

    // A null `asked` and a question of another kind both come back as null, so the one test at the
    // top of a handler covers the two. The pointer leads into the question itself and is good only
    // as long as that lives.
    template<typename T> T const* asked_as(answers::Question const& question)
    {
        return question.asked ? std::get_if<T>(&question.asked->kind()) : nullptr;
    }

    constexpr std::string_view NO_VAULT = "there's no vault open";

    // A card or an arrow as the script reads it; a plugin's card shows its
    // data at the top.
    Value item_value(std::string const& text, bool card)
    {
        // Text that doesn't parse, or parses to something other than an object, becomes an empty
        // table rather than being dropped, so the lists in `board_value` keep one entry for each
        // card and arrow.
        auto parsed = json::parse(text);
        if (!parsed || !parsed->is_object())
            return Value(Value::Table {});
        if (card) {
            auto own = parsed->find("wendle");
            // The data is copied up, not moved: a card `{"id":"a","wendle":{"data":{"n":1}}}`
            // reaches the script with `"data":{"n":1}` at the top and its `wendle` object still
            // whole. A `data` already at the top is replaced. The copy is made before `["data"]`
            // may add a key to the object that `own` points into.
            if (own != parsed->end() && own->is_object() && own->contains("data"))
                (*parsed)["data"] = json::Value(own->at("data"));
        }
        std::optional<Value> value = wendle_script::values::json_to_value(*parsed);
        return value ? std::move(*value) : Value(Value::Table {});
    }

    // Goes through each item's own JSON text, so a script sees the fields that `to_json` writes,
    // in the board's order. Arrows pass `false`: data under their `wendle` key stays where it is.
    Value board_value(Board const& board)
    {
        Value::List nodes;
        nodes.reserve(board.nodes.size());
        for (wendle_core::board::Node const& node : board.nodes)
            nodes.push_back(item_value(node.to_json(), true));
        Value::List edges;
        edges.reserve(board.edges.size());
        for (wendle_core::board::Edge const& edge : board.edges)
            edges.push_back(item_value(edge.to_json(), false));
        return Value(Value::Table { { "edges", Value(std::move(edges)) }, { "nodes", Value(std::move(nodes)) } });
    }

    // What the tab shows wins, unsaved edits and all.
    wendle_shared::Result<Board> board_now(WendleApp const& app, std::filesystem::path const& path)
    {
        // A tab whose `doc` is null can't answer, so the search goes on and may end at the file.
        // The board is returned as a copy, which the caller can keep without holding on to the
        // tab.
        for (BoardTab const& tab : app.tabs().boards) {
            if (tab.doc && wendle_core::vault::PathEqual {}(tab.path, path))
                return tab.doc->board;
        }
        // Whatever made the read fail, the script is told that there's no such board. Text that
        // was read but isn't a board fails in `Board::parse` instead, with that error's message.
        wendle_shared::Result<std::string> const text = app.read_in_vault(path);
        if (!text)
            return wendle_shared::fail(wendle_shared::ErrorKind::NotFound,
                fmt::format("there's no board \u201c{}\u201d", rewrite::file_stem(path)));
        return Board::parse(*text);
    }

    answers::Reply read(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::ReadBoard>(question);
        if (!asked)
            return Answer::failed("boards::read is asked of a board");
        if (!question.vault)
            return Answer::failed(std::string(NO_VAULT));
        auto path = app.board_at(asked->path);
        if (!path)
            return Answer::failed(path.error().message());
        auto board = board_now(app, *path);
        if (!board)
            return Answer::failed(board.error().message());
        return Answer::value(board_value(*board));
    }

    // Needs no fields from the question, so its kind isn't checked. With no board in front the
    // answer is `done()` with no value, not a failure, which lets a script ask at any time.
    answers::Reply current(WendleApp& app, answers::Question const& question)
    {
        std::optional<std::size_t> const at = app.focused_board();
        if (!at)
            return Answer::done();
        BoardTab const& tab = app.tabs().boards[*at];
        // Stands in for the selection of a tab without a view. `in_front` takes a span, which owns
        // nothing, so the empty list has to be a named object that lives through the call.
        std::vector<std::string> const none;
        return Answer::value(answers::in_front(tab.path, tab.view ? tab.view->selected : none, question.vault));
    }

    answers::Reply open(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::OpenBoard>(question);
        if (!asked)
            return Answer::failed("boards::open is asked of a board");
        if (!question.vault)
            return Answer::failed(std::string(NO_VAULT));
        auto path = app.board_at(asked->path);
        if (!path)
            return Answer::failed(path.error().message());
        // The storage is tested first because the next call dereferences it. Only a file that
        // already exists is opened, and the message quotes the path as the script spelled it.
        if (!app.storage() || !wendle_core::vault::is_file_at(*app.storage(), *path))
            return Answer::failed(fmt::format("there's no board \u201c{}\u201d", asked->path));
        app.open_looking(*path, true);
        return Answer::done();
    }

    answers::Reply write(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::WriteBoard>(question);
        if (!asked)
            return Answer::failed("boards::write is asked of a board");
        if (!question.vault)
            return Answer::failed(std::string(NO_VAULT));
        auto path = app.board_at(asked->path);
        if (!path)
            return Answer::failed(path.error().message());
        // The whole text is parsed before `edit_board` is called, so a malformed board is refused
        // with the board left as it was. A bad path is reported ahead of bad JSON, since it is
        // checked first.
        auto board = Board::parse(asked->json);
        if (!board)
            return Answer::failed(board.error().message());
        return app.edit_board(*path, std::move(*board));
    }

    answers::Reply change(WendleApp& app, answers::Question const& question)
    {
        auto const* asked = asked_as<q::ChangeBoard>(question);
        if (!asked)
            return Answer::failed("boards::add is asked of a board");
        if (!question.vault)
            return Answer::failed(std::string(NO_VAULT));
        auto path = app.board_at(asked->path);
        if (!path)
            return Answer::failed(path.error().message());
        // The plugin's id goes along with the change here, while `write` hands over only the path
        // and the board.
        return app.change_board(question.plugin, *path, asked->change);
    }

} // namespace board_answers

namespace answers {

    // Used for boards and drawings alike. The result must stay a `Value::Table`: the drawings'
    // `current` takes it out with `std::get` to add a key, which would throw on any other kind.
    wendle_plugin::store::Value in_front(std::filesystem::path const& path, std::span<std::string const> selected,
        std::optional<std::filesystem::path> const& vault)
    {
        using wendle_plugin::store::Value;
        Value::List ids(selected.begin(), selected.end());
        // Without an open vault `relative` is given no folder to measure the path from.
        std::optional<std::string> const folder = vault ? std::optional(vault->string()) : std::nullopt;
        return Value(Value::Table {
            { "path", Value(wendle_script::values::relative(path, folder)) }, { "selected", Value(std::move(ids)) } });
    }

    // Looking at a board or opening one needs `NotesRead`; both ways of changing one need
    // `NotesWrite`. A new row that changes a board belongs with the latter, as the handlers
    // themselves check no permission.
    std::span<Row const> boards_rows()
    {
        using wendle_plugin::permission::Permission;
        // Every change (add, update, remove, connect) is one kind of
        // question, named after `add`.
        static constexpr Row ROWS[] = {
            { "boards", "read", Permission::NotesRead, &board_answers::read },
            { "boards", "current", Permission::NotesRead, &board_answers::current },
            { "boards", "open", Permission::NotesRead, &board_answers::open },
            { "boards", "write", Permission::NotesWrite, &board_answers::write },
            { "boards", "add", Permission::NotesWrite, &board_answers::change },
        };
        // The span only points at the rows, so the array is static; a plain local one would be
        // gone once this returns.
        return ROWS;
    }

} // namespace answers

} // namespace wendle_app::app
