// The script module `wendle::ipc`: a handle on each of the script's local
// sockets by its connection id, the two enumerations a happening hands out,
// and `connect`, which opens a socket and keeps its handler in the Host.

#include "wendle_script/handles/sockets.hpp"

#include "rune/identity.hpp"
#include "rune/native.hpp"
#include "wendle_script/handles.hpp"
#include "wendle_script/handles/calls.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"
#include "wendle_script/ipc/socket.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace wendle_script::handles {

namespace {

    using rune::Arg;
    using Registered = rune::Result<void, rune::ContextError>;

    // Only `send` fails with this text. On a connection the Host has forgotten, `close` does
    // nothing, `name` gives an empty text and `open` gives false, so a script can go on using an
    // old handle without catching errors.
    constexpr std::string_view CLOSED = "that connection is closed";

    // Reads the id out of a script's `Socket`. The methods register `self` as `Arg::Any`, so the
    // type check happens here: a value of another type fails with the borrow's own text.
    rune::Result<std::uint64_t, std::string> id_of(rune::Value const& self)
    {
        // `held` has to stay in scope while the id is read through it. The id leaves as a plain
        // number, so the methods hold no borrow of the script's value once this returns.
        auto held = self.borrow_ref<Socket>(Socket::type());
        if (!held)
            return rune::fail(held.error().describe());
        return (*held)->id;
    }

    /// The Host's record of connection `id`, copied; none once forgotten.
    std::optional<ipc::Connection> connection(std::uint64_t id)
    {
        // The search borrows the Host only for its own length. The caller gets a copy, so `send`
        // can write to the connection after the borrow has ended; a pointer into `h.connections`
        // could dangle as soon as that list changed.
        return host::with([&](host::Host& h) -> std::optional<ipc::Connection> {
            auto const found = std::ranges::find(h.connections, id, &ipc::Connection::id);
            if (found == h.connections.end())
                return std::nullopt;
            return *found;
        });
    }

    /// The bytes `send` is given: bytes as they are, text as its UTF-8.
    rune::Result<ipc::ByteList, std::string> bytes_to_send(rune::Value const& what)
    {
        // Bytes are tested first, because whatever isn't bytes goes through the plain conversion
        // below and only passes as a text. An empty value of either kind gives an empty list
        // rather than an error.
        if (what.tag() == rune::Tag::Bytes) {
            auto held = what.bytes_view();
            if (!held)
                return rune::fail(held.error().describe());
            std::string_view const bytes = **held;
            return ipc::ByteList(bytes.begin(), bytes.end());
        }
        // A value that can't be converted and one that converts to something other than text end
        // in the same message: 5 and a function are both told "it takes bytes, or text". `text`
        // points into `plain`, so `plain` must live until the bytes are copied.
        auto plain = values::from_rune_at(what, 0);
        auto const* text = plain ? std::get_if<std::string>(&plain->value) : nullptr;
        if (!text)
            return rune::fail(std::string("it takes bytes, or text"));
        return ipc::ByteList(text->begin(), text->end());
    }

    // `connect(name, handler)` can fail in two ways. A name the gate refuses fails the call
    // itself, while a socket that doesn't open comes back as an `Err` value the script can match
    // on. The handler and the connection are kept only after the opening succeeded, so neither
    // sort of failure leaves them in the Host.
    rune::Result<rune::Value, std::string> ipc_connect(rune::NativeCall& cx, std::string_view name, rune::Value handler)
    {
        // What opening needs, taken out of the Host in one borrow. The struct lets the borrow end
        // before the gate is asked and the socket is opened, both of which work on these members
        // alone.
        struct Taken {
            wendle_plugin::grants::Gate gate;
            wendle_shared::channel::Sender<ToScript> inbox;
            std::filesystem::path own;
            std::optional<std::filesystem::path> run;
        };
        // The sender is cloned, so the Host keeps its own while the opening uses this one. `own`
        // is the folder that holds the store file, and `run` may be none.
        Taken taken = host::with([](host::Host& h) {
            return Taken { h.gate, h.inbox.clone(), h.store_path.parent_path(), h.sockets };
        });
        // Not granted is the script's fault, not a failure of the socket.
        if (auto refused = taken.gate.check_socket(name); !refused)
            return rune::fail(std::move(refused).error());
        auto opened = ipc::open(taken.gate, name, taken.own, taken.run, taken.inbox);
        // The steps that use `cx` fail with a `VmError`, but this function fails with a text. The
        // inner function keeps their error type, and the one check after it turns whichever came
        // up into words.
        auto wrapped = [&]() -> rune::Result<rune::Value, rune::VmError> {
            // The reason becomes a script string inside `Value::err`, so from the caller's side
            // this is a successful call that returns an error value. Only failing to make that
            // string fails the call.
            if (!opened) {
                auto text = cx.string(opened.error());
                if (!text)
                    return rune::fail(std::move(text).error());
                return rune::Value::err(std::move(*text));
            }
            // Read before `*opened` is moved into the Host: the handler's entry and the script's
            // handle both need the id afterwards.
            std::uint64_t const id = opened->id;
            // The handler and the connection go in during one borrow, the handler first, so the
            // Host is never handed back with a connection that has no handler beside it.
            host::with([&](host::Host& h) {
                h.socket_handlers.emplace_back(id, std::move(handler));
                h.connections.push_back(std::move(*opened));
            });
            // The script gets the id and nothing else. Each later method call looks the connection
            // up again, which is why a handle can outlive what it names.
            auto made = cx.make_native(Socket::type(), Socket { id });
            if (!made)
                return rune::fail(std::move(made).error());
            return rune::Value::ok(std::move(*made));
        }();
        if (!wrapped)
            return rune::fail(wrapped.error().describe());
        return std::move(*wrapped);
    }

    // Each method here takes the id from `self` first and then asks the Host by it. The last
    // registration's result is the function's own.
    Registered socket_methods(rune::Module& module)
    {
        // What to send is converted before the connection is looked up. `send(5)` on a closed
        // socket is therefore told that it takes bytes or text, not that the connection is closed.
        // A refusal by the connection itself reaches the script word for word.
        WENDLE_REGISTER(method(module, Socket::type(), "send", std::array { Arg::Any, Arg::Any },
            [](rune::NativeCall&, rune::Value self, rune::Value what) -> rune::Result<void, std::string> {
                auto id = id_of(self);
                if (!id)
                    return rune::fail(std::move(id).error());
                auto bytes = bytes_to_send(what);
                if (!bytes)
                    return rune::fail(std::move(bytes).error());
                std::optional<ipc::Connection> const open = connection(*id);
                if (!open)
                    return rune::fail(std::string(CLOSED));
                if (std::optional<std::string> refused = open->send(std::move(*bytes)))
                    return rune::fail(std::move(*refused));
                return {};
            },
            { "self", "what" },
            { " Sends bytes, or text, to the program on the other end. What it means",
                " is between the plugin and that program; wendle only carries it." }));
        WENDLE_REGISTER(method(module, Socket::type(), "close", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
                auto id = id_of(self);
                if (!id)
                    return rune::fail(std::move(id).error());
                // Hanging up happens only while the Host still has a record of the id, so a second
                // `close` on a forgotten connection is a quiet success. The record isn't erased
                // here, and `open` answers by that record.
                if (connection(*id))
                    wendle_plugin::ipc::Opens::global().hang_up(*id);
                return {};
            },
            { "self" }, { " Hangs it up." }));
        WENDLE_REGISTER(method(module, Socket::type(), "name", std::array { Arg::Any },
            [](rune::NativeCall& cx, rune::Value self) -> rune::Result<rune::Value, std::string> {
                auto id = id_of(self);
                if (!id)
                    return rune::fail(std::move(id).error());
                std::optional<ipc::Connection> const open = connection(*id);
                // A forgotten connection has no name left to read, as the handle holds only the
                // id, so the script gets an empty text.
                auto text = cx.string(open ? open->name : std::string());
                if (!text)
                    return rune::fail(text.error().describe());
                return std::move(*text);
            },
            { "self" }, { " The socket as its manifest names it (`run:discord-ipc-0`)." }));
        // Open means that the Host still has a record under the id; the socket itself isn't
        // probed.
        return method(module, Socket::type(), "open", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<bool, std::string> {
                auto id = id_of(self);
                if (!id)
                    return rune::fail(std::move(id).error());
                return connection(*id).has_value();
            },
            { "self" }, { " Whether it's still open." });
    }

} // namespace

// The descriptor is built on the first call and then shared, so each borrow, registration and
// `make_native` that asks for this type gets the same object.
rune::TypeDesc const& Socket::type()
{
    static rune::TypeDesc const desc
        = make_desc("ipc", "Socket", [](rune::TextSink& sink) { return sink.write("::wendle::ipc::Socket"); });
    return desc;
}

// A specialisation for one enumeration, as the template has no general `type()`. It has to stand
// before the explicit instantiations further down, and the text it writes has to name the path a
// script uses.
template<> rune::TypeDesc const& IpcEnum<SocketEvent>::type()
{
    static rune::TypeDesc const desc
        = make_desc("ipc", "Event", [](rune::TextSink& sink) { return sink.write("::wendle::ipc::Event"); });
    return desc;
}

template<> rune::TypeDesc const& IpcEnum<SocketClosed>::type()
{
    static rune::TypeDesc const desc
        = make_desc("ipc", "Closed", [](rune::TextSink& sink) { return sink.write("::wendle::ipc::Closed"); });
    return desc;
}

// A variant's position here is its index: in `Event`, 0 is `Open`, 1 is `Data` and 2 is `Closed`.
// The names also go into the variant hash, so reordering or renaming them changes what a stored
// index means and what a script's pattern matches. The arrays are static because the span returned
// only points at them.
template<typename E> std::span<std::string_view const> IpcEnum<E>::names()
{
    if constexpr (std::is_same_v<E, SocketEvent>) {
        static constexpr std::array<std::string_view, 3> NAMES { "Open", "Data", "Closed" };
        return NAMES;
    } else {
        static constexpr std::array<std::string_view, 5> NAMES { "Gone", "TooMuch", "Idle", "Stopped", "Refused" };
        return NAMES;
    }
}

// Answers whether a value is a given variant. It takes the value and the hash of the variant asked
// for, and compares that with the hash of the variant the value holds.
template<typename E>
rune::Status IpcEnum<E>::is_variant(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
{
    if (argc != 2)
        return rune::fail(rune::err::argument_count(argc, 2));
    auto window = cx.window(first, 2);
    if (!window)
        return rune::fail(std::move(window).error());
    // Both arguments are moved out of the stack window, which is left with empty values. The
    // locals own them from here on, so the borrow below doesn't depend on the stack slot.
    rune::Value const value = std::exchange((*window)[0], rune::Value::empty());
    rune::Value const hash = std::exchange((*window)[1], rune::Value::empty());
    auto self = value.template borrow_ref<IpcEnum>(type());
    if (!self)
        return rune::fail(rune::err::bad_argument(0, std::move(self).error()));
    if (hash.tag() != rune::Tag::Hash)
        return rune::fail(rune::err::bad_argument(1, rune::err::expected("Hash", hash.type_name())));
    // For an `Event` of index 1 this hashes the type's path with `Data`. The lookup has no bounds
    // check of its own: it relies on `make` and the registered constructors giving only indexes
    // that have a name.
    bool const same = rune::variant_hash_of(type().path, names()[(*self)->index]).value == hash.raw_u64();
    return out.put(cx, rune::Value::boolean(same));
}

// Builds the variant whose index is `I`. The index is a template parameter because a constructor
// is registered as a bare function pointer, which has no room to carry it. Unit variants have no
// fields, so any argument is an error.
template<typename E>
template<std::size_t I>
rune::Status IpcEnum<E>::construct(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
{
    if (argc != 0)
        return rune::fail(rune::err::argument_count(argc, 0));
    if (auto window = cx.window(first, 0); !window)
        return rune::fail(std::move(window).error());
    auto made = cx.make_native(type(), IpcEnum { static_cast<std::uint8_t>(I) });
    if (!made)
        return rune::fail(std::move(made).error());
    return out.put(cx, std::move(*made));
}

// The names go in through `make_enum` first, since the kinds and constructors set afterwards are
// addressed by variant index.
template<typename E> rune::Result<void, rune::ContextError> IpcEnum<E>::declare(rune::Module& module)
{
    rune::TypeDesc const& desc = type();
    WENDLE_REGISTER(module.associated_function(rune::Protocol::IS_VARIANT, desc, &IpcEnum::is_variant));
    auto meta = module.type_meta(desc.hash);
    if (!meta)
        return rune::fail(std::move(meta).error());
    auto variants = (*meta)->make_enum(names());
    if (!variants)
        return rune::fail(std::move(variants).error());
    for (std::size_t i = 0; i < names().size(); ++i)
        WENDLE_REGISTER((*variants)->set_kind(i, rune::VariantKind::Unit));
    // One table serves both enumerations, so it is as long as the longer one. `Event` registers
    // the first three and never the two past its last name; an enumeration with a sixth variant
    // would need a longer table.
    static constexpr std::array<rune::NativeFn, 5> CONSTRUCTORS { &construct<0>, &construct<1>, &construct<2>,
        &construct<3>, &construct<4> };
    for (std::size_t i = 0; i < names().size(); ++i) {
        auto variant = module.variant_meta(desc.hash, i);
        if (!variant)
            return rune::fail(std::move(variant).error());
        WENDLE_REGISTER((*variant)->set_constructor(CONSTRUCTORS[i]));
    }
    return {};
}

// The index is checked against this enumeration's own names: 4 is `Refused` for `Closed`, but for
// `Event`, which ends at 2, it falls back to 0 and gives `Open`.
template<typename E> rune::Result<rune::Value, rune::VmError> IpcEnum<E>::make(rune::NativeCall& cx, std::uint8_t index)
{
    return cx.make_native(type(), IpcEnum { static_cast<std::uint8_t>(index < names().size() ? index : 0) });
}

// The members are defined in this source file alone, so these two lines are what gives other files
// something to link to. A further enumeration needs its own line here, its own `type()` and its
// own branch in `names`.
template struct IpcEnum<SocketEvent>;
template struct IpcEnum<SocketClosed>;

rune::Result<void, rune::ContextError> sockets_into(rune::Module& module)
{
    // The types are declared ahead of the functions and methods. The enumerations bring a
    // `declare` function that fills them in, while `Socket` gets its methods from the last call.
    WENDLE_REGISTER(module.declare_type(Socket::type()));
    WENDLE_REGISTER(module.declare_type(IpcEnum<SocketEvent>::type(), IpcEnum<SocketEvent>::declare));
    WENDLE_REGISTER(module.declare_type(IpcEnum<SocketClosed>::type(), IpcEnum<SocketClosed>::declare));
    WENDLE_REGISTER(module.declare_type(Happening::type(), Happening::declare));
    WENDLE_REGISTER(module.function("connect", Arg::Text, Arg::Function, &ipc_connect));
    return socket_methods(module);
}

} // namespace wendle_script::handles
