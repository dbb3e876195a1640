/*
 * Gives scripts the reading, picking and changing of drawings by asking the application questions,
 * much as the boards module does. Script values are turned into JSON or a list of ids first, and a
 * value that can't be converted ends the call before a question is asked. The search by id is the
 * one boards use, pointed at the field "elements".
 */
#include "wendle_script/host/boards.hpp"
#include "wendle_script/host/formats.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"

#include "wendle_script/values.hpp"

namespace wendle_script::host {

rune::Result<rune::Value, std::string> drawings_get(std::string_view path, std::string_view id)
{
    // Deleted elements aren't read, so their ids give none.
    return listed_by_id(question::ReadDrawing { std::string(path) }, "elements", id);
}

// Selects elements and leaves the drawing's contents alone, which is why it is registered with the
// reading functions. The ids are read in full before the question is made, so a list that can't be
// read selects nothing.
rune::Result<void, std::string> drawings_pick(std::string_view path, rune::Value const& ids)
{
    auto listed = ids_of(ids, "drawings::pick");
    if (!listed)
        return fail(std::move(listed).error());
    return done_of(question::SelectInDrawing { std::string(path), std::move(*listed) });
}

rune::Result<void, std::string> drawings_write(std::string_view path, rune::Value const& drawing)
{
    auto json = json_text(drawing);
    if (!json)
        return fail(std::move(json).error());
    return done_of(question::WriteDrawing { std::string(path), std::move(*json) });
}

// Takes the new elements in one value and gives back whatever plain value the application answers,
// where boards_add gives a single id. That is why it reads the answer itself.
rune::Result<rune::Value, std::string> drawings_add(std::string_view path, rune::Value const& elements)
{
    auto json = json_text(elements);
    if (!json)
        return fail<rune::Value>(std::move(json).error());
    Answer const answer = ask(question::ChangeDrawing { std::string(path), drawing_change::Add { std::move(*json) } });
    // Looked at first, so that the application's own words reach the script. An answer that is
    // neither a failure nor a value gets the fixed sentence below.
    if (auto const* failed = answer.get<Answer::Failed>())
        return fail<rune::Value>(failed->text);
    auto const* value = answer.get<Answer::Value>();
    if (!value)
        return fail<rune::Value>("the drawing didn't say what it added");
    // The shape of the value isn't looked at: a list, a table or a text would each be passed on as
    // it came.
    return values::to_rune_at(value->value, 0);
}

// The fields go on as JSON beside the id; neither is compared with the drawing here.
rune::Result<void, std::string> drawings_update(std::string_view path, std::string_view id, rune::Value const& fields)
{
    auto json = json_text(fields);
    if (!json)
        return fail(std::move(json).error());
    return done_of(
        question::ChangeDrawing { std::string(path), drawing_change::Update { std::string(id), std::move(*json) } });
}

rune::Result<void, std::string> drawings_remove(std::string_view path, rune::Value const& ids)
{
    auto listed = ids_of(ids, "drawings::remove");
    if (!listed)
        return fail(std::move(listed).error());
    // The whole list goes in one question, so removing three elements is one change and not three.
    return done_of(question::ChangeDrawing { std::string(path), drawing_change::Remove { std::move(*listed) } });
}

Built drawings_module(Permissions permissions)
{
    using rune::Arg;
    using wendle_plugin::permission::Permission;
    using Path = std::string_view;
    rune::Module module({ "wendle", "drawings" });
    // The two permissions are tested apart, so a plugin may hold one without the other. A function
    // whose permission is missing isn't in the module at all.
    if (permissions.contains(Permission::NotesRead)) {
        WENDLE_REGISTER(module.function("read", Arg::Text,
            [](rune::NativeCall&, Path path) { return value_of(question::ReadDrawing { std::string(path) }); }));
        WENDLE_REGISTER(module.function("get", Arg::Text, Arg::Text,
            [](rune::NativeCall&, Path path, std::string_view id) { return drawings_get(path, id); }));
        WENDLE_REGISTER(
            module.function("current", [](rune::NativeCall&) { return value_of(question::CurrentDrawing {}); }));
        WENDLE_REGISTER(module.function("open", Arg::Text,
            [](rune::NativeCall&, Path path) { return done_of(question::OpenDrawing { std::string(path) }); }));
        WENDLE_REGISTER(module.function("pick", Arg::Text, Arg::Any,
            [](rune::NativeCall&, Path path, rune::Value ids) { return drawings_pick(path, ids); }));
    }
    if (permissions.contains(Permission::NotesWrite)) {
        WENDLE_REGISTER(module.function("write", Arg::Text, Arg::Any,
            [](rune::NativeCall&, Path path, rune::Value drawing) { return drawings_write(path, drawing); }));
        WENDLE_REGISTER(module.function("add", Arg::Text, Arg::Any,
            [](rune::NativeCall&, Path path, rune::Value elements) { return drawings_add(path, elements); }));
        WENDLE_REGISTER(module.function("update", Arg::Text, Arg::Text, Arg::Any,
            [](rune::NativeCall&, Path path, std::string_view id, rune::Value fields) {
                return drawings_update(path, id, fields);
            }));
        WENDLE_REGISTER(module.function("remove", Arg::Text, Arg::Any,
            [](rune::NativeCall&, Path path, rune::Value ids) { return drawings_remove(path, ids); }));
    }
    return module;
}

} // namespace wendle_script::host
