#include "wendle_script/host/modules.hpp"

#include "rune/adapter.hpp"
#include "wendle_script/handles.hpp"
#include "wendle_script/host/canvas.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/icons.hpp"
#include "wendle_script/host/view.hpp"
#include "wendle_script/names/event.hpp"
#include "wendle_script/names/key.hpp"
#include "wendle_script/note.hpp"

namespace wendle_script::host {

namespace {

    /// `events::on(pattern, handler)`. Written against the raw interface
    /// because a pattern of the wrong type is the interpreter's type error,
    /// not a failure of the call.
    rune::Status events_on_native(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
    {
        if (argc != 2)
            return rune::fail(rune::err::argument_count(argc, 2));
        auto args = cx.take(first, 2);
        if (!args)
            return rune::fail(std::move(args).error());
        auto pattern = pattern_of((*args)[0]);
        if (!pattern)
            return rune::fail(std::move(pattern).error());
        if ((*args)[1].kind() != rune::Kind::Function)
            return rune::fail(rune::adapter::mismatch(1, "Function", (*args)[1]));
        if (auto on = events_on(std::move(*pattern), std::move((*args)[1])); !on)
            return rune::fail(rune::err::panic(on.error()));
        return out.put(cx, rune::Value::unit());
    }

    rune::Status events_off_native(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
    {
        if (argc != 1)
            return rune::fail(rune::err::argument_count(argc, 1));
        auto args = cx.take(first, 1);
        if (!args)
            return rune::fail(std::move(args).error());
        auto pattern = pattern_of((*args)[0]);
        if (!pattern)
            return rune::fail(std::move(pattern).error());
        events_off(*pattern);
        return out.put(cx, rune::Value::unit());
    }

} // namespace

rune::Result<std::vector<rune::Module>, rune::ContextError> modules(wendle_plugin::permission::Set permissions)
{
    using wendle_plugin::permission::Permission;
    std::vector<rune::Module> out;
    // The names a handler is given and may write in place of texts.
    rune::Module root({ "wendle" });
    if (auto r = root.declare_type(names::EventName::type(), names::EventName::declare); !r)
        return rune::fail(std::move(r).error());
    if (auto r = root.declare_type(names::KeySourceName::type(), names::KeySourceName::declare); !r)
        return rune::fail(std::move(r).error());
    if (auto r = root.declare_type(names::KeyName::type(), names::KeyName::declare); !r)
        return rune::fail(std::move(r).error());
    // What the worker hands callbacks: the note in front, a command's
    // handle, what happened on a socket.
    if (auto r = root.declare_type(note::Note::type(), note::Note::declare); !r)
        return rune::fail(std::move(r).error());
    out.push_back(std::move(root));
    rune::Module commands({ "wendle", "commands" });
    if (auto r = commands.declare_type(handles::Command::type(), handles::Command::declare); !r)
        return rune::fail(std::move(r).error());
    out.push_back(std::move(commands));
    rune::Module ipc({ "wendle", "ipc" });
    if (auto r = ipc.declare_type(handles::Happening::type(), handles::Happening::declare); !r)
        return rune::fail(std::move(r).error());
    out.push_back(std::move(ipc));
    rune::Module notes({ "wendle", "notes" });
    if (permissions.contains(Permission::NotesRead)) {
        // The application answers it once its notes module does; until
        // then the answer says so.
        auto read = notes.function("read", rune::Arg::Text,
            [](rune::NativeCall&, std::string_view path) -> rune::Result<rune::Value, std::string> {
                auto value = value_of(question::ReadNote { std::string(path) });
                if (!value)
                    return rune::fail(std::move(value).error());
                return value->value_or(rune::Value::unit());
            });
        if (!read)
            return rune::fail(std::move(read).error());
    }
    out.push_back(std::move(notes));

    rune::Module events({ "wendle", "events" });
    for (auto [name, fn] : { std::pair { "on", &events_on_native }, std::pair { "off", &events_off_native } }) {
        if (auto made = events.function(name, fn); !made)
            return rune::fail(std::move(made).error());
    }
    out.push_back(std::move(events));

    auto view = view_module();
    if (!view)
        return rune::fail(std::move(view).error());
    out.push_back(std::move(*view));

    auto canvas = canvas_module();
    if (!canvas)
        return rune::fail(std::move(canvas).error());
    out.push_back(std::move(*canvas));

    auto icons = icons_module();
    if (!icons)
        return rune::fail(std::move(icons).error());
    out.push_back(std::move(*icons));
    return out;
}

} // namespace wendle_script::host
