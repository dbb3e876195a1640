/*
 * Turns script calls about boards into questions for the application, and its answers into script
 * values or error text. Functions that take a script value convert it first, so a value that can't
 * be converted fails before any question is asked. Permissions are looked at while the module is
 * built and decide which functions exist in it. The search by id takes the question and the list's
 * name as arguments, and the drawings module uses it too.
 */
#include "wendle_script/host/boards.hpp"
#include "wendle_script/handles.hpp"
#include "wendle_script/host/formats.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include "wendle_script/values.hpp"

namespace wendle_script::host {

namespace board_values {

    using wendle_plugin::store::Value;

    // Making an option can fail in the interpreter. Its error is turned into text here, so that
    // callers pass on one kind of error.
    rune::Result<rune::Value, std::string> some(rune::Value value)
    {
        auto made = rune::Value::some(std::move(value));
        if (!made)
            return fail<rune::Value>(made.error().describe());
        return std::move(*made);
    }

} // namespace board_values

// Asks for a whole document and looks through its field named by list for the first entry whose id
// is the one wanted. Only a failed answer or a failed conversion is an error. An answer without a
// value, a value that isn't a table, a field that is missing or isn't a list, and an id nobody has
// all give none.
rune::Result<rune::Value, std::string> listed_by_id(Question question, std::string_view list, std::string_view id)
{
    using wendle_plugin::store::Value;
    // The pointers below point into this answer, so it has to live until the found item is
    // converted.
    Answer const answer = ask(std::move(question));
    if (auto const* failed = answer.get<Answer::Failed>())
        return fail<rune::Value>(failed->text);
    auto const* value = answer.get<Answer::Value>();
    auto const* table = value ? std::get_if<Value::Table>(&value->value.value) : nullptr;
    // Without a table this is an empty iterator that must not be compared or followed, which is
    // why the next line tests table first.
    auto const items = table ? table->find(std::string(list)) : Value::Table::const_iterator {};
    auto const* listed = table && items != table->end() ? std::get_if<Value::List>(&items->second.value) : nullptr;
    if (!listed)
        return rune::Value::none();
    for (Value const& item : *listed) {
        auto const* fields = std::get_if<Value::Table>(&item.value);
        // An odd entry is passed over instead of ending the search. The same goes for an id that
        // isn't text: with entries whose ids are the number 7 and the text "7", a search for "7"
        // finds the second.
        if (!fields)
            continue;
        auto const own = fields->find("id");
        auto const* text = own != fields->end() ? std::get_if<std::string>(&own->second.value) : nullptr;
        if (!text || *text != id)
            continue;
        // Only the match becomes a script value; the rest of the document stays in its plain form.
        auto converted = values::to_rune_at(item, 0);
        if (!converted)
            return fail<rune::Value>(std::move(converted).error());
        return board_values::some(std::move(*converted));
    }
    return rune::Value::none();
}

rune::Result<rune::Value, std::string> boards_get(std::string_view path, std::string_view id)
{
    // Only cards are searched: an arrow's id gives none.
    return listed_by_id(question::ReadBoard { std::string(path) }, "nodes", id);
}

rune::Result<void, std::string> boards_write(std::string_view path, rune::Value const& board)
{
    auto json = json_text(board);
    if (!json)
        return fail(std::move(json).error());
    return done_of(question::WriteBoard { std::string(path), std::move(*json) });
}

// Gives back a text where the other changes to cards give nothing, so the answer goes through
// id_of and not done_of.
rune::Result<std::string, std::string> boards_add(std::string_view path, rune::Value const& card)
{
    auto json = json_text(card);
    if (!json)
        return fail<std::string>(std::move(json).error());
    return id_of(question::ChangeBoard { std::string(path), board_change::Add { std::move(*json) } }, "the board");
}

rune::Result<void, std::string> boards_update(std::string_view path, std::string_view id, rune::Value const& fields)
{
    // Only the conversion to JSON can fail here. Which fields are named, and whether the id
    // exists, is left to the answer.
    auto json = json_text(fields);
    if (!json)
        return fail(std::move(json).error());
    return done_of(
        question::ChangeBoard { std::string(path), board_change::Update { std::string(id), std::move(*json) } });
}

rune::Result<void, std::string> boards_remove(std::string_view path, rune::Value const& ids)
{
    auto listed = ids_of(ids, "boards::remove");
    if (!listed)
        return fail(std::move(listed).error());
    return done_of(question::ChangeBoard { std::string(path), board_change::Remove { std::move(*listed) } });
}

// Sends one new arrow, made of the script's options and its two ends. With from "a", to "b" and
// options #{ label: "x" }, the JSON holds label "x", fromNode "a" and toNode "b".
rune::Result<std::string, std::string> boards_connect(
    std::string_view path, std::string_view from, std::string_view to, rune::Value const& options)
{
    using wendle_plugin::store::Value;
    auto plain = values::from_rune_at(options, 0);
    if (!plain)
        return fail<std::string>(std::move(plain).error());
    // Options that aren't a table are not refused: the arrow starts empty and carries just its two
    // ends.
    Value::Table arrow;
    if (auto* table = std::get_if<Value::Table>(&plain->value))
        arrow = std::move(*table);
    // Set after the options are moved in, and by overwriting, so the arguments win over a fromNode
    // or toNode the script also put in its options.
    arrow.insert_or_assign("fromNode", Value(std::string(from)));
    arrow.insert_or_assign("toNode", Value(std::string(to)));
    return id_of(
        question::ChangeBoard { std::string(path), board_change::Connect { compact_json(Value(std::move(arrow))) } },
        "the board");
}

Built boards_module(Permissions permissions)
{
    using rune::Arg;
    using wendle_plugin::permission::Permission;
    using Path = std::string_view;
    rune::Module module({ "wendle", "boards" });
    // Depends on Ui alone, so a plugin may have the cards without being able to read or write
    // boards.
    if (permissions.contains(Permission::Ui))
        WENDLE_REGISTER(handles::board_cards_into(module));
    if (permissions.contains(Permission::NotesRead)) {
        WENDLE_REGISTER(module.function("read", Arg::Text,
            [](rune::NativeCall&, Path path) { return value_of(question::ReadBoard { std::string(path) }); }));
        WENDLE_REGISTER(module.function("get", Arg::Text, Arg::Text,
            [](rune::NativeCall&, Path path, std::string_view id) { return boards_get(path, id); }));
        WENDLE_REGISTER(
            module.function("current", [](rune::NativeCall&) { return value_of(question::CurrentBoard {}); }));
        // Opening a board stands with reading and needs no permission to write.
        WENDLE_REGISTER(module.function("open", Arg::Text,
            [](rune::NativeCall&, Path path) { return done_of(question::OpenBoard { std::string(path) }); }));
    }
    // Writing doesn't bring reading with it: with NotesWrite alone a script gets the functions
    // below but not read, get, current or open.
    if (permissions.contains(Permission::NotesWrite)) {
        WENDLE_REGISTER(module.function("write", Arg::Text, Arg::Any,
            [](rune::NativeCall&, Path path, rune::Value board) { return boards_write(path, board); }));
        WENDLE_REGISTER(module.function("add", Arg::Text, Arg::Any,
            [](rune::NativeCall&, Path path, rune::Value card) { return boards_add(path, card); }));
        WENDLE_REGISTER(module.function("update", Arg::Text, Arg::Text, Arg::Any,
            [](rune::NativeCall&, Path path, std::string_view id, rune::Value fields) {
                return boards_update(path, id, fields);
            }));
        WENDLE_REGISTER(module.function("remove", Arg::Text, Arg::Any,
            [](rune::NativeCall&, Path path, rune::Value ids) { return boards_remove(path, ids); }));
        WENDLE_REGISTER(module.function("connect", Arg::Text, Arg::Text, Arg::Text, Arg::Any,
            [](rune::NativeCall&, Path path, std::string_view from, std::string_view to, rune::Value options) {
                return boards_connect(path, from, to, options);
            }));
    }
    return module;
}

} // namespace wendle_script::host
