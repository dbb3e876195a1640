/*
 * Gives scripts their channels, shares, heard streams and timers, and turns calls on them into
 * changes to the Host. A Channel, Share or Heard handle carries just names: these are checked when
 * it is made, and each method copies the handle out before it adds or drops handlers in the Host's
 * lists or passes a value on. Handlers therefore belong to a name in the Host, not to a handle. A
 * Timer instead keeps its own state, which its stop changes in place. channels_into and
 * timers_into tie this to the modules being built, and the permissions decide whether shares and
 * heard streams are there at all.
 */
#include "wendle_script/handles/flow.hpp"

#include "rune/native.hpp"
#include "wendle_script/handles/calls.hpp"
#include "wendle_script/handles/options.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/host/modules.hpp"
#include "wendle_script/values.hpp"
#include "wendle_shared/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace wendle_script::handles {

namespace {

    using rune::Arg;
    using Registered = rune::Result<void, rune::ContextError>;
    using wendle_plugin::store::Value;

    /// Most bytes of plain data one share carries.
    constexpr std::uint64_t SHARE_WEIGHT = 65'536;
    // Counted in code points after trimming, not in bytes: 40 two-byte letters take 80 bytes and
    // still fit. The refusal text in timer_name spells out the same 40, so the two change
    // together.
    constexpr std::size_t TIMER_NAME_CHARS = 40;

    /// A handle of `T` named by a checked key.
    template<typename T> rune::Result<rune::Value, std::string> named(rune::NativeCall& cx, std::string_view name)
    {
        // checked hands back the refusal itself, so an empty optional means the key is good.
        // `channel` and `share` both make their handles here, which is why the methods below use a
        // handle's name without checking it again.
        if (std::optional<std::string> refused = checked(name))
            return rune::fail(std::move(*refused));
        return handle(cx, T { std::string(name) });
    }

    // Handlers sit in Host::listeners as pairs of channel name and function. `on` appends a pair,
    // `off` erases by name, and `emit` passes the name on with the value, so no method needs the
    // handle that another one was called on.
    Registered channel_type(rune::Module& module)
    {
        WENDLE_REGISTER(module.declare_type(Channel::type()));
        WENDLE_REGISTER(module.function("channel", Arg::Text, &named<Channel>));
        WENDLE_REGISTER(method(module, Channel::type(), "on", std::array { Arg::Any, Arg::Function },
            [](rune::NativeCall&, rune::Value self, rune::Value handler) -> rune::Result<void, std::string> {
                auto held = self_of<Channel>(self);
                if (!held)
                    return rune::fail(std::move(held).error());
                // self_of gave a copy, so moving its name out leaves the script's own handle
                // usable. The pair is appended without a look for an equal one: the same handler
                // put on twice is held twice.
                host::with([&](host::Host& h) { h.listeners.emplace_back(std::move(held->name), std::move(handler)); });
                return {};
            },
            { "self", "handler" }, { " `handler(value)` for everything emitted on it." }));
        WENDLE_REGISTER(method(module, Channel::type(), "emit", std::array { Arg::Any, Arg::Any },
            [](rune::NativeCall&, rune::Value self, rune::Value value) -> rune::Result<void, std::string> {
                auto held = self_of<Channel>(self);
                if (!held)
                    return rune::fail(std::move(held).error());
                // Converted before anything is sent, so a value that isn't plain data fails the
                // call and reaches no handler.
                auto plain = values::from_rune_at(value, 0);
                if (!plain)
                    return rune::fail(std::move(plain).error());
                return host::emit_channel(std::move(held->name), std::move(*plain));
            },
            { "self", "value" },
            { " Sends `value` (plain data) to its handlers: after what's running",
                " now, in the order it was sent." }));
        WENDLE_REGISTER(method(module, Channel::type(), "off", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
                auto held = self_of<Channel>(self);
                if (!held)
                    return rune::fail(std::move(held).error());
                host::with([&](host::Host& h) {
                    // Compares names, not handles: `off` on one handle also drops handlers put on
                    // through another handle of the same name. With none to drop it still
                    // succeeds.
                    std::erase_if(h.listeners, [&](auto const& entry) { return entry.first == held->name; });
                });
                return {};
            },
            { "self" }, { " Forgets every handler on it." }));
        return {};
    }

    // A share has `emit` alone, with three tests in a fixed order: the value is plain data, it is
    // light enough, and the rate allows it. The first to fail gives the script its message, and
    // nothing is sent.
    Registered share_type(rune::Module& module)
    {
        WENDLE_REGISTER(module.declare_type(Share::type()));
        WENDLE_REGISTER(module.function("share", Arg::Text, &named<Share>));
        return method(module, Share::type(), "emit", std::array { Arg::Any, Arg::Any },
            [](rune::NativeCall&, rune::Value self, rune::Value value) -> rune::Result<void, std::string> {
                auto held = self_of<Share>(self);
                if (!held)
                    return rune::fail(std::move(held).error());
                auto plain = values::from_rune_at(value, 0);
                if (!plain)
                    return rune::fail(std::move(plain).error());
                // The limit itself still passes. A list of 100 texts of 700 bytes weighs 8 +
                // 70,000 = 70,008, above 65,536, and is refused. The message divides the same
                // constant, so it says 64 KB.
                if (weight(*plain) > SHARE_WEIGHT)
                    return rune::fail(fmt::format("what it shares is at most {} KB", SHARE_WEIGHT / 1024));
                // Asked last, so a value refused for its kind or weight never gets as far as the
                // rate.
                if (!host::may_share(host::clock_now()))
                    return rune::fail(fmt::format("it shared more than {} times in a second", host::SHARE_LIMIT));
                host::send(from_script::Share { std::move(held->name), std::move(*plain) });
                return {};
            },
            { "self", "value" }, { " Sends `value` (plain data) to the plugins that hear it." });
    }

    Registered heard_type(rune::Module& module)
    {
        WENDLE_REGISTER(module.declare_type(Heard::type()));
        WENDLE_REGISTER(module.function("from", Arg::Text, Arg::Text,
            [](rune::NativeCall& cx, std::string_view plugin,
                std::string_view name) -> rune::Result<rune::Value, std::string> {
                // Who it hears is told before what it named.
                bool const hears
                    = host::with([&](host::Host& h) { return std::ranges::find(h.hears, plugin) != h.hears.end(); });
                // The list is consulted here, when the handle is made; `on` and `off` don't look
                // at it again and rely on the handle having come through `from`.
                if (!hears)
                    return rune::fail(fmt::format(
                        "it doesn't hear \u201c{}\u201d: name it in plugin.toml's [plugins] hears", plugin));
                if (std::optional<std::string> refused = checked(name))
                    return rune::fail(std::move(*refused));
                return handle(cx, Heard { std::string(plugin), std::string(name) });
            }));
        WENDLE_REGISTER(method(module, Heard::type(), "on", std::array { Arg::Any, Arg::Function },
            [](rune::NativeCall&, rune::Value self, rune::Value handler) -> rune::Result<void, std::string> {
                auto held = self_of<Heard>(self);
                if (!held)
                    return rune::fail(std::move(held).error());
                // Heard handlers have a list of their own, keyed by plugin and name together, so a
                // channel of the same name never mixes with them.
                host::with([&](host::Host& h) {
                    h.hearers.emplace_back(
                        std::pair { std::move(held->plugin), std::move(held->name) }, std::move(handler));
                });
                return {};
            },
            { "self", "handler" }, { " `handler(value)` for everything it shares under that name." }));
        return method(module, Heard::type(), "off", std::array { Arg::Any },
            [](rune::NativeCall&, rune::Value self) -> rune::Result<void, std::string> {
                auto held = self_of<Heard>(self);
                if (!held)
                    return rune::fail(std::move(held).error());
                host::with([&](host::Host& h) {
                    // Both halves must match: dropping one plugin's stream leaves the handlers on
                    // another plugin's stream of the same name.
                    std::erase_if(h.hearers, [&](auto const& entry) {
                        return entry.first.first == held->plugin && entry.first.second == held->name;
                    });
                });
                return {};
            },
            { "self" }, { " Forgets every handler on it." });
    }

    // Takes the raw call, unlike the other methods, because it must change the timer the script
    // holds: a copy from self_of would lose the stopped time, and a second stop would count again.
    // It therefore checks the argument count and borrows the receiver itself.
    rune::Status timer_stop(rune::NativeCall& cx, rune::StackAddr first, std::size_t argc, rune::Output out)
    {
        if (argc != 1)
            return rune::fail(rune::err::argument_count(argc, 1));
        auto args = cx.window(first, argc);
        if (!args)
            return rune::fail(std::move(args).error());
        rune::Value const self = (*args)[0];
        double ms = 0;
        std::string name;
        {
            // The block ends the mutable borrow before the Host is asked for anything; what is
            // needed afterwards, the time and the name, is copied out first.
            auto timer = self.borrow_mut<Timer>(Timer::type());
            if (!timer)
                return rune::fail(rune::err::bad_argument(0, std::move(timer).error()));
            // Tests whether a time is there, not whether it is above zero, so a timer stopped at 0
            // ms counts as stopped too. Returning here skips the recording below.
            if ((*timer)->stopped)
                return out.put(cx, rune::Value::real((*timer)->stopped.value()));
            ms = elapsed_ms((*timer)->started, host::clock_now());
            (*timer)->stopped = ms;
            name = (*timer)->name;
        }
        // Just the shared pointer is copied inside host::with. The copy keeps the record alive,
        // and the update runs after the Host has been let go.
        std::shared_ptr<SharedTime> const time = host::with([](host::Host& h) { return h.time; });
        // With no record to count into, the stop still succeeds and returns its milliseconds.
        if (time)
            time->update([&](wendle_perf::ScriptTime& record) { record.part(name, ms); });
        return out.put(cx, rune::Value::real(ms));
    }

} // namespace

// Built on the first call and kept for the whole run, so the reference stays valid and each caller
// gets the same description. The three types below do likewise.
rune::TypeDesc const& Channel::type()
{
    static rune::TypeDesc const desc
        = make_desc("events", "Channel", [](rune::TextSink& sink) { return sink.write("::wendle::events::Channel"); });
    return desc;
}

rune::TypeDesc const& Share::type()
{
    static rune::TypeDesc const desc
        = make_desc("events", "Share", [](rune::TextSink& sink) { return sink.write("::wendle::events::Share"); });
    return desc;
}

rune::TypeDesc const& Heard::type()
{
    static rune::TypeDesc const desc
        = make_desc("events", "Heard", [](rune::TextSink& sink) { return sink.write("::wendle::events::Heard"); });
    return desc;
}

rune::TypeDesc const& Timer::type()
{
    static rune::TypeDesc const desc
        = make_desc("perf", "Timer", [](rune::TextSink& sink) { return sink.write("::wendle::perf::Timer"); });
    return desc;
}

// Trims first, then walks the name by code point, so white space around it neither counts nor
// causes a refusal.
rune::Result<std::string, std::string> timer_name(std::string_view given)
{
    constexpr std::string_view REFUSED = "a timer's name is a few words: 1 to 40 characters";
    std::string_view const name = wendle_shared::utf8::trim(given);
    std::size_t chars = 0;
    for (std::size_t at = 0; at < name.size();) {
        auto const [code_point, length] = wendle_shared::utf8::decode(name, at);
        // Refuses the control characters below 0x20 and those from 0x7F to 0x9F. A tab between two
        // words is refused here, as trimming touches just the ends.
        if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F))
            return rune::fail(std::string(REFUSED));
        ++chars;
        at += length;
    }
    // Zero covers both an empty name and one of nothing but white space.
    if (chars == 0 || chars > TIMER_NAME_CHARS)
        return rune::fail(std::string(REFUSED));
    return std::string(name);
}

// Keeps the fraction: 1,500 microseconds give 1.5. An earlier `now` gives 0, so a negative time
// never reaches the record.
double elapsed_ms(std::chrono::steady_clock::time_point started, std::chrono::steady_clock::time_point now)
{
    if (now < started)
        return 0.0;
    return std::chrono::duration<double, std::milli>(now - started).count();
}

rune::Result<void, rune::ContextError> channels_into(rune::Module& events, wendle_plugin::permission::Set permissions)
{
    using wendle_plugin::permission::Permission;
    WENDLE_REGISTER(channel_type(events));
    // Without the permission neither the type nor its function is registered, so the script finds
    // no `share` at all instead of one that refuses. `from` below follows the same rule.
    if (permissions.contains(Permission::PluginsShare))
        WENDLE_REGISTER(share_type(events));
    if (permissions.contains(Permission::PluginsHear))
        WENDLE_REGISTER(heard_type(events));
    return {};
}

rune::Result<void, rune::ContextError> timers_into(rune::Module& perf)
{
    WENDLE_REGISTER(perf.declare_type(Timer::type()));
    WENDLE_REGISTER(perf.function(
        "start", Arg::Text, [](rune::NativeCall& cx, std::string_view given) -> rune::Result<rune::Value, std::string> {
            auto name = timer_name(given);
            if (!name)
                return rune::fail(std::move(name).error());
            // The start is read from host::clock_now, the clock timer_stop reads too, so the two
            // can be subtracted. The empty last field marks the timer as running.
            return handle(cx, Timer { std::move(*name), host::clock_now(), std::nullopt });
        }));
    return perf.instance_function(Timer::type(), "stop", &timer_stop, { "self" },
        { " Stops it and counts it under its name: its milliseconds. Stopped again, it says the same, and counts "
          "nothing more." });
}

} // namespace wendle_script::handles
