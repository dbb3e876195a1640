/*
 * Gives scripts their command handles and socket happenings, and builds the `commands` module. A
 * handle holds just a key: the callback itself sits in the Host's `commands` list, and adding,
 * running and removing reach the application as messages. Adding puts the handler in the list and
 * then sends, removing erases it and then sends, so the list is settled before either message
 * leaves. A happening goes the other way: a C++ event is flattened into small numbers and a byte
 * list, which the getters turn into script values at each read.
 */
#include "wendle_script/handles.hpp"

#include "rune/identity.hpp"
#include "rune/native.hpp"
#include "wendle_script/handles/options.hpp"
#include "wendle_script/handles/sockets.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace wendle_script::handles {

namespace {

    // Spells the same path that `Command::type` hashes; the literals are separate and must be
    // changed together.
    bool write_command_name(rune::TextSink& sink)
    {
        return sink.write("::wendle::commands::Command");
    }

    bool write_happening_name(rune::TextSink& sink)
    {
        return sink.write("::wendle::ipc::Happening");
    }

    /// The one argument of a method or getter, its receiver, borrowed.
    template<typename T>
    rune::Result<rune::Value, rune::VmError> receiver(
        rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, std::size_t expected)
    {
        // The count is tested before the window is read, so with an `expected` of 1 the index 0
        // below exists. A script calling `id` with one extra argument has an `argc` of 2 and stops
        // here.
        if (argc != expected)
            return rune::fail(rune::err::argument_count(argc, expected));
        auto args = cx.window(first, argc);
        if (!args)
            return rune::fail(std::move(args).error());
        rune::Value self = (*args)[0];
        // This borrow is a type test and ends with the `if`; the value itself is returned, and
        // callers borrow from it again. The 0 names the receiver as the wrong argument.
        if (auto checked = self.borrow_ref<T>(T::type()); !checked)
            return rune::fail(rune::err::bad_argument(0, std::move(checked).error()));
        return self;
    }

    // Builds the id anew from the plugin's text and the handle's key: plugin `tasks` and key
    // `today` give `plugin.tasks.today`. The Host's command list isn't looked at, so a handle
    // still answers after its command was removed.
    rune::Status command_id(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
    {
        auto self = receiver<Command>(cx, first, argc, 1);
        if (!self)
            return rune::fail(std::move(self).error());
        auto command = self->borrow_ref<Command>(Command::type());
        std::string const plugin = host::with([](host::Host& h) { return h.plugin.text(); });
        auto text = cx.string(fmt::format("plugin.{}.{}", plugin, (*command)->key));
        if (!text)
            return rune::fail(std::move(text).error());
        return out.put(cx, std::move(*text));
    }

    // Works by key, not by handle: if the key was added again, an older handle takes out the newer
    // command. When no entry matches, nothing is erased, but the message is still sent and the
    // script gets unit.
    rune::Status command_remove(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
    {
        auto self = receiver<Command>(cx, first, argc, 1);
        if (!self)
            return rune::fail(std::move(self).error());
        // A copy, since the key has to outlast this borrow: it is compared in the erase and then
        // moved into the message, which is why the send comes last.
        std::string key = (*self->borrow_ref<Command>(Command::type()))->key;
        // The callback goes with the command; the application takes it out
        // of the window.
        host::with(
            [&](host::Host& h) { std::erase_if(h.commands, [&](auto const& entry) { return entry.first == key; }); });
        host::send(from_script::RemoveCommand { std::move(key) });
        return out.put(cx, rune::Value::unit());
    }

    // One body for five getters, picked at compile time by `Field`: 0 is `socket`, 1 `kind`, 2
    // `bytes`, 3 `why` and 4 `says`. The numbers meet their names in `Happening::declare`, so both
    // places change together; a new number without a branch of its own falls into the last one,
    // meant for `says`.
    template<auto Field>
    rune::Status happening_field(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
    {
        auto self = receiver<Happening>(cx, first, argc, 1);
        if (!self)
            return rune::fail(std::move(self).error());
        Happening const& happened = **self->borrow_ref<Happening>(Happening::type());
        if constexpr (Field == 0) {
            auto made = cx.make_native(Socket::type(), Socket { happened.socket });
            if (!made)
                return rune::fail(std::move(made).error());
            return out.put(cx, std::move(*made));
        } else if constexpr (Field == 1 || Field == 3) {
            // `Field` is a constant, so a given getter runs one of the two calls. For an opening
            // or data, `why` is made from 0, the number `closed_text` words as "gone", so a script
            // has to look at `kind` first.
            auto made = Field == 1 ? IpcEnum<SocketEvent>::make(cx, happened.kind)
                                   : IpcEnum<SocketClosed>::make(cx, happened.why);
            if (!made)
                return rune::fail(std::move(made).error());
            return out.put(cx, std::move(*made));
        } else if constexpr (Field == 2) {
            // A fresh list each time: a script changing one leaves the
            // happening as it came.
            auto held = happened.bytes.bytes_view();
            if (!held)
                return rune::fail(std::move(held).error());
            auto copy = cx.bytes(**held);
            if (!copy)
                return rune::fail(std::move(copy).error());
            return out.put(cx, std::move(*copy));
        } else {
            // Kinds 0 and 1 have fixed words and any other is worded by its reason: kind 2 with
            // `why` 2 says "idle".
            std::string_view const says = happened.kind == 0 ? "open"
                : happened.kind == 1                         ? "data"
                                                             : closed_text(static_cast<SocketClosed>(happened.why));
            auto text = cx.string(says);
            if (!text)
                return rune::fail(std::move(text).error());
            return out.put(cx, std::move(*text));
        }
    }

} // namespace

// The description is a function-local static: built on the first call, then handed out by
// reference to the registration, to `make_native` and to the borrows, which have to agree on it.
rune::TypeDesc const& Command::type()
{
    static rune::TypeDesc const desc { rune::type_hash(rune::ItemPath { "wendle", "commands", "Command" }),
        rune::ItemPath { "wendle", "commands", "Command" }, &write_command_name };
    return desc;
}

rune::Result<void, rune::ContextError> Command::declare(rune::Module& module)
{
    if (auto r = module.instance_function(type(), "id", &command_id, { "self" },
            { " Its full id, `plugin.<plugin id>.<key>`: what a row's, a status item's or a section item's `command` "
              "takes." });
        !r)
        return r;
    return module.instance_function(type(), "remove", &command_remove, { "self" },
        { " Takes it out of the palette, the keybindings and the `/` menu." });
}

// For callers with no `NativeCall` to pass in, unlike `add_command`, which makes the handle with
// the call it was given. The key isn't checked here and nothing is put in the Host: the handle
// merely names a command.
rune::Result<rune::Value, std::string> command(std::string key)
{
    rune::NativeCall const cx({});
    auto made = cx.make_native(Command::type(), Command { std::move(key) });
    if (!made)
        return rune::fail(made.error().describe());
    return std::move(*made);
}

rune::TypeDesc const& Happening::type()
{
    static rune::TypeDesc const desc { rune::type_hash(rune::ItemPath { "wendle", "ipc", "Happening" }),
        rune::ItemPath { "wendle", "ipc", "Happening" }, &write_happening_name };
    return desc;
}

rune::Result<void, rune::ContextError> Happening::declare(rune::Module& module)
{
    using rune::Protocol;
    rune::TypeDesc const& desc = type();
    // A number swapped here would still compile, as the five instances have one signature, and a
    // script would read the wrong field under a right name.
    for (auto [name, fn] :
        { std::pair<char const*, rune::NativeFn> { "socket", &happening_field<0> }, { "kind", &happening_field<1> },
            { "bytes", &happening_field<2> }, { "why", &happening_field<3> }, { "says", &happening_field<4> } }) {
        if (auto r = module.field_function(Protocol::GET, desc, name, fn); !r)
            return r;
    }
    return {};
}

std::string_view closed_text(SocketClosed reason)
{
    // In the order of the enum's numbers, because the reason is the index: 3 gives "stopped". A
    // number past the end, say 7, falls back to the first entry rather than reading outside the
    // table.
    static constexpr std::string_view TEXTS[] = { "gone", "too-much", "idle", "stopped", "refused" };
    auto const index = static_cast<std::size_t>(reason);
    return index < std::size(TEXTS) ? TEXTS[index] : TEXTS[0];
}

rune::Result<rune::Value, std::string> happening(std::uint64_t socket, ipc::Happening const& happened)
{
    Happening made;
    made.socket = socket;
    // The variant's index is the kind itself, so the alternatives of `ipc::Happening` have to stay
    // in the order opened, data, closed; a reordering would compile and mislabel events.
    made.kind = static_cast<std::uint8_t>(happened.index());
    std::string_view data;
    if (auto const* bytes = std::get_if<ipc::happened::Bytes>(&happened))
        data = std::string_view(reinterpret_cast<char const*>(bytes->bytes.data()), bytes->bytes.size());
    if (auto const* closed = std::get_if<ipc::happened::Closed>(&happened))
        made.why = static_cast<std::uint8_t>(closed->reason);
    // Made even when `data` is empty, so for an opening or a close `bytes` is an empty byte list
    // and its getter still has something to copy.
    auto list = rune::Value::bytes(data);
    if (!list)
        return rune::fail(list.error().describe());
    made.bytes = std::move(*list);
    rune::NativeCall const cx({});
    auto value = cx.make_native(Happening::type(), std::move(made));
    if (!value)
        return rune::fail(value.error().describe());
    return std::move(*value);
}

namespace {

    using rune::Arg;

    /// What `commands::add` was given, read in the order its errors are told.
    rune::Result<CommandInfo, std::string> command_info(rune::Value const& options)
    {
        auto read = Options::read(
            "a command", options, { "title", "shortcut", "category", "icon", "keywords", "slash", "snippet", "block" });
        if (!read)
            return rune::fail(std::move(read).error());
        CommandInfo info;
        // The snippet goes first: a plugin without the editor permission that gives both a snippet
        // and a bad title hears about the permission.
        auto snippet = read->text("snippet");
        if (!snippet)
            return rune::fail(std::move(snippet).error());
        // An empty snippet counts as none: it needs no permission and leaves `info.snippet` unset.
        if (*snippet && !(*snippet)->empty()) {
            if (!host::held(wendle_plugin::permission::Permission::Editor))
                return rune::fail(
                    std::string("a command's snippet types into the note: it takes the editor permission"));
            info.snippet = std::move(*snippet);
        }
        auto title = read->title("a command");
        if (!title)
            return rune::fail(std::move(title).error());
        info.title = std::move(*title);
        // Three optional texts in one loop over member pointers. One left out stays absent in
        // `info`, where a missing `keywords` becomes an empty text instead.
        for (auto [key, field] : { std::pair { "shortcut", &CommandInfo::shortcut },
                 std::pair { "category", &CommandInfo::category }, std::pair { "icon", &CommandInfo::icon } }) {
            auto text = read->text(key);
            if (!text)
                return rune::fail(std::move(text).error());
            info.*field = std::move(*text);
        }
        auto keywords = read->text("keywords");
        if (!keywords)
            return rune::fail(std::move(keywords).error());
        info.keywords = keywords->value_or(std::string());
        auto slash = read->text("slash");
        if (!slash)
            return rune::fail(std::move(slash).error());
        info.slash = std::move(*slash);
        auto block = read->flag("block");
        if (!block)
            return rune::fail(std::move(block).error());
        info.block = *block;
        return info;
    }

    // Nothing is kept or sent until the key and the options have passed, so a refused call leaves
    // a command already under this key as it was. An accepted one replaces that command's handler.
    rune::Result<rune::Value, std::string> add_command(
        rune::NativeCall& cx, std::string_view key, rune::Value options, rune::Value handler)
    {
        if (std::optional<std::string> refused = checked(key))
            return rune::fail(std::move(*refused));
        auto info = command_info(options);
        if (!info)
            return rune::fail(std::move(info).error());
        // Kept before the message goes, so a run the application sends after
        // it finds the handler.
        host::put(&host::Host::commands, std::string(key), std::move(handler));
        host::send(from_script::AddCommand { std::string(key), std::move(*info) });
        // `key` is a view, so the list, the message and the handle each get a string of their own.
        auto made = cx.make_native(Command::type(), Command { std::string(key) });
        if (!made)
            return rune::fail(made.error().describe());
        return std::move(*made);
    }

    // Sends and returns without waiting: success means the request went out, not that a command
    // with this id exists or ran.
    rune::Result<void, std::string> run_command(rune::NativeCall&, rune::Value command)
    {
        constexpr std::string_view NOT_A_COMMAND = "commands::run takes a command: Command::NewNote, or a command's id";
        // Whether it may run is the application's to say when it arrives.
        auto plain = values::from_rune_at(command, 0);
        // Two ways to be wrong, one answer: a value with no plain form fails here, and one whose
        // plain form isn't text, such as the number 5, fails at the next test.
        if (!plain)
            return rune::fail(std::string(NOT_A_COMMAND));
        auto* id = std::get_if<std::string>(&plain->value);
        if (!id)
            return rune::fail(std::string(NOT_A_COMMAND));
        host::send(from_script::RunCommand { std::move(*id) });
        return {};
    }

} // namespace

rune::Result<rune::Module, rune::ContextError> commands_module()
{
    rune::Module module({ "wendle", "commands" });
    WENDLE_REGISTER(module.declare_type(Command::type()));
    // The kinds stand in the order of `add_command`'s parameters after `cx`: key, options,
    // handler. The options are let in as anything, since `Options::read` judges them.
    WENDLE_REGISTER(module.function("add", Arg::Text, Arg::Any, Arg::Function, &add_command));
    WENDLE_REGISTER(module.function("run", Arg::Any, &run_command));
    WENDLE_REGISTER(Command::declare(module));
    return module;
}

} // namespace wendle_script::handles
