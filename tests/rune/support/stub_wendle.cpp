/*
 * Adds stub `wendle` modules to the standard context, so that scripts can log, register event
 * handlers, name commands and ask for delays. What they log or register goes into two process-wide
 * lists, reached through logged() and handlers() and emptied by reset(). The raw native functions
 * share one pattern: check the argument count, check each argument's type, then put the result in
 * `out`.
 */
#include "stub_wendle.hpp"

#include "rune/adapter.hpp"
#include "rune/identity.hpp"
#include "rune/native.hpp"

#include <array>
#include <cstdlib>

namespace rune::testkit::stub {

namespace {

    // The numeric values are indexes into EVENT_NAMES and EVENT_VARIANTS, and the constructors in
    // declare_event follow the same order. A new event has to go into all four at the same place.
    enum class Event : uint8_t { NoteSaved, NoteOpened, LayoutReady };
    constexpr std::string_view EVENT_NAMES[] = { "NoteSaved", "NoteOpened", "LayoutReady" };
    // Worked out at start-up rather than at compile time: clang 14, which
    // builds the libFuzzer target, cannot yet evaluate paths in constants.
    Hash const EVENT_VARIANTS[] = {
        variant_hash_of(ItemPath { "wendle", "Event" }, "NoteSaved"),
        variant_hash_of(ItemPath { "wendle", "Event" }, "NoteOpened"),
        variant_hash_of(ItemPath { "wendle", "Event" }, "LayoutReady"),
    };
    bool write_event(TextSink& sink)
    {
        return sink.write("::wendle::Event");
    }
    // The variant hashes above are worked out from this same path, so the two have to change
    // together.
    TypeDesc const EVENT { hash_of(HashDomain::Type, ItemPath { "wendle", "Event" }), ItemPath { "wendle", "Event" },
        write_event };

    // The payload of the native value that command_name makes; it owns its text.
    struct CommandName {
        std::string text;
    };
    bool write_command_name(TextSink& sink)
    {
        return sink.write("::wendle::CommandName");
    }
    TypeDesc const COMMAND_NAME { hash_of(HashDomain::Type, ItemPath { "wendle", "CommandName" }),
        ItemPath { "wendle", "CommandName" }, write_command_name };

    /// The `n` arguments of a raw native call, or the count or window error.
    Result<std::span<Value>, VmError> arguments(NativeCall& cx, StackAddr first, std::size_t argc, std::size_t n)
    {
        // Compared first, so the window is asked for only when the count is right.
        if (argc != n)
            return fail(err::argument_count(argc, n));
        return cx.window(first, n);
    }

    /// The event an argument names, as the error of argument `i` otherwise.
    Result<Event, VmError> event_arg(Value const& v, std::size_t i)
    {
        auto e = v.borrow_ref<Event>(EVENT);
        if (!e)
            return fail(err::bad_argument(i, std::move(e).error()));
        // Returned by value, so the borrow ends with this function and doesn't reach into the
        // caller.
        return **e;
    }

    // The native signature has no place for an event, so it is a template argument: each variant
    // gets a function of its own, which takes no script arguments.
    template<Event E> Status construct(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        if (auto args = arguments(cx, first, argc, 0); !args)
            return fail(std::move(args).error());
        auto made = cx.make_native(EVENT, E);
        if (!made)
            return fail(std::move(made).error());
        return out.put(cx, std::move(*made));
    }

    // Takes an event and then a variant hash, and tells whether they belong together. For
    // LayoutReady, whose value is 2, the hash is compared with EVENT_VARIANTS[2].
    Status event_is_variant(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        auto args = arguments(cx, first, argc, 2);
        if (!args)
            return fail(std::move(args).error());
        auto e = event_arg((*args)[0], 0);
        if (!e)
            return fail(std::move(e).error());
        Value const& hash = (*args)[1];
        // The tag is checked before raw_u64 reads the value below, so a plain number is an error
        // for argument 1 and not taken as a hash.
        if (hash.tag() != Tag::Hash)
            return fail(err::bad_argument(1, err::expected("Hash", hash.type_name())));
        return out.put(cx, Value::boolean(EVENT_VARIANTS[static_cast<std::size_t>(*e)].value == hash.raw_u64()));
    }

    // Describes the enum in steps: the variant test, the variant names, then a kind and a
    // constructor for each variant. It stops at the first step that fails and returns that error.
    Result<void, ContextError> declare_event(Module& m)
    {
        if (auto r = m.associated_function(Protocol::IS_VARIANT, EVENT, event_is_variant); !r)
            return r;
        auto meta = m.type_meta(EVENT.hash);
        if (!meta)
            return fail(std::move(meta).error());
        auto variants = (*meta)->make_enum(EVENT_NAMES);
        if (!variants)
            return fail(std::move(variants).error());
        NativeFn const constructors[]
            = { construct<Event::NoteSaved>, construct<Event::NoteOpened>, construct<Event::LayoutReady> };
        // Names and constructors are matched by index alone, so an entry out of place would build
        // one event under another's name.
        for (std::size_t i = 0; i < std::size(constructors); ++i) {
            if (auto r = (*variants)->set_kind(i, VariantKind::Unit); !r)
                return r;
            auto v = m.variant_meta(EVENT.hash, i);
            if (!v)
                return fail(std::move(v).error());
            if (auto r = (*v)->set_constructor(constructors[i]); !r)
                return r;
        }
        return {};
    }

    // Stores the function under the event's name instead of calling it. Both arguments are checked
    // before the list changes, so a failed call registers nothing; registering the same function
    // twice gives two entries.
    Status events_on(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        auto args = arguments(cx, first, argc, 2);
        if (!args)
            return fail(std::move(args).error());
        auto e = event_arg((*args)[0], 0);
        if (!e)
            return fail(std::move(e).error());
        if ((*args)[1].kind() != Kind::Function)
            return fail(err::bad_argument(1, err::expected("Function", (*args)[1].type_name())));
        handlers().push_back({ std::string(EVENT_NAMES[static_cast<std::size_t>(*e)]), (*args)[1] });
        return out.put(cx, Value::unit());
    }

    Status command_name(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        auto args = arguments(cx, first, argc, 1);
        if (!args)
            return fail(std::move(args).error());
        auto text = (*args)[0].string_view();
        if (!text)
            return fail(err::bad_argument(0, std::move(text).error()));
        // The view belongs to the argument, so its text is copied into the new value.
        auto made = cx.make_native(COMMAND_NAME, CommandName { std::string(**text) });
        if (!made)
            return fail(std::move(made).error());
        return out.put(cx, std::move(*made));
    }

    void must(Result<void, ContextError> r)
    {
        // A stub that cannot be registered is a fault of this file.
        if (!r)
            std::abort();
    }

} // namespace

// A local static is made on first use and lives until the program ends, so the lines of one script
// stay there for the next unless reset() is called.
std::vector<std::string>& logged()
{
    static std::vector<std::string> lines;
    return lines;
}

// Entries stay after the script call that registered them has returned, so a handler can be picked
// up from here afterwards.
std::vector<Handler>& handlers()
{
    static std::vector<Handler> kept;
    return kept;
}

// Making a new context leaves both lists as they are, so a test that counts entries needs this
// call first.
void reset()
{
    logged().clear();
    handlers().clear();
}

// Makes an object such as `#{"path": "a.md"}`. The string comes first because making it can fail
// on its own, and that error is passed on.
Result<Value, VmError> event_object(std::string_view path)
{
    auto text = Value::string(path);
    if (!text)
        return fail(std::move(text).error());
    std::pair<std::string_view, Value> const entries[] = { { "path", std::move(*text) } };
    return Value::object(entries);
}

// Every call gives a separate context, but all of them write to the same two lists.
Context script_context()
{
    Context context = Context::with_std();
    Module log({ "wendle", "log" });
    must(log.function("info", Arg::Text, [](NativeCall&, std::string_view text) -> Result<void, std::string> {
        logged().emplace_back(text);
        return {};
    }));
    must(log.function("warn", Arg::Text, [](NativeCall&, std::string_view text) -> Result<void, std::string> {
        // Both levels share one list, and the prefix tells them apart: a warning `x` is kept as
        // `warn: x`.
        logged().push_back("warn: " + std::string(text));
        return {};
    }));
    Module events({ "wendle", "events" });
    must(events.function("on", events_on));
    Module wendle({ "wendle" });
    must(wendle.declare_type(EVENT, declare_event));
    Module commands({ "wendle", "commands" });
    must(commands.declare_type(COMMAND_NAME));
    must(commands.function("name", command_name));
    Module timers({ "wendle", "timers" });
    // Nothing waits here and nothing is recorded: 0 and above return at once, and -1 is an error.
    must(timers.function("delay", Arg::Integer, [](NativeCall&, int64_t ms) -> Result<void, std::string> {
        if (ms < 0)
            return fail(std::string("a delay is never negative"));
        return {};
    }));
    // Installed last, when each module has all its functions and types.
    for (Module const* m : { &log, &events, &wendle, &commands, &timers })
        must(context.install(*m));
    return context;
}

} // namespace rune::testkit::stub
