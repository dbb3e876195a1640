/*
 * Keeps one Host in a thread-local slot and carries out what the script interface asks of it:
 * callback look-ups, timers, background requests, channel messages and event subscriptions. The
 * functions here reach the Host through `with`, which marks the slot borrowed for the length of
 * one lambda and throws when uses nest. Look-ups therefore copy or move callbacks out, and the
 * caller runs them once the borrow is over. A timer goes from `wait_of` through `add_timer` into
 * the list, is found by `next_timer` and `due_timers`, and is handed out by `fire_timer`. Messages
 * to the application leave through `send`, which borrows the Host itself and so must be called
 * outside any `with`.
 */
#include "wendle_script/host/host.hpp"

#include "wendle_plugin/events.hpp"
#include "wendle_script/host/templates.hpp"
#include "wendle_script/names/event.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace wendle_script::host {

namespace {

    // The flag sits beside the Host, not in it, so it can be checked while the slot is empty and
    // outlives a replaced Host.
    struct Slot {
        std::optional<Host> host;
        bool borrowed = false;
    };

    // The variable is per thread, so the borrowed flag needs no lock; it guards against nested use
    // within one thread, not against other threads.
    Slot& slot()
    {
        // Destroyed when the thread ends, Host and all; the worker empties
        // it first so the Host's script values go before their interpreter.
        thread_local Slot the_slot;
        return the_slot;
    }

    /// The application events a script may subscribe to; a plugin's own
    /// lifecycle events reach it unasked.
    constexpr std::array<std::string_view, 21> EVENT_NAMES { "app.ready", "app.second_instance", "vault.opened",
        "note.opened", "note.closed", "note.changed", "note.saved", "note.created", "note.renamed", "note.deleted",
        "drawing.opened", "drawing.saved", "theme.changed", "command.ran", "sidebar.item", "key.down", "key.up",
        "hidden.changed", "zone.changed", "sound.wants", "sound.ended" };

    /// Delays and periods longer than 366 days wait that long.
    constexpr std::chrono::seconds LONGEST_WAIT { 31'622'400 };

    // The member pointer picks the list, so one body serves the single-callback look-ups. The scan
    // stops at the first match, which is enough for lists filled by `put`, since that keeps one
    // entry per key.
    std::optional<Callback> first_of(Keyed Host::*list, std::string_view key)
    {
        // The return type is spelled out because the two returns differ in type. The copy is made
        // before `with` releases the Host, so it stays valid when the list changes later.
        return with([&](Host& host) -> std::optional<Callback> {
            for (auto const& [name, callback] : host.*list) {
                if (name == key)
                    return callback;
            }
            return std::nullopt;
        });
    }

    // Copies the matches in registration order, so a listener that adds or removes listeners while
    // the caller runs through the result doesn't disturb it. No match gives an empty vector.
    std::vector<Callback> all_of(Keyed Host::*list, std::string_view key)
    {
        return with([&](Host& host) {
            std::vector<Callback> out;
            for (auto const& [name, callback] : host.*list) {
                if (name == key)
                    out.push_back(callback);
            }
            return out;
        });
    }

} // namespace

Declared Declared::of(wendle_plugin::manifest::Manifest const& manifest)
{
    Declared out;
    out.blocks = manifest.contributes.blocks;
    // An icon that names a file is left out: with "a" drawn by script and "b" from a file, `icons`
    // holds just "a".
    for (auto const& icon : manifest.icons) {
        if (!icon.file)
            out.icons.push_back(icon.name);
    }
    for (auto const& sound : manifest.sounds)
        out.sounds.push_back(sound.name);
    return out;
}

// The ends are moved in, while the setup is copied from and stays usable. Members are initialised
// in the order the class declares them, not the order written here, so keep the two alike when
// adding one.
Host::Host(Ends ends, Setup const& setup)
    : outbox(std::move(ends.outbox))
    , wake(std::move(ends.wake))
    , declared(Declared::of(setup.manifest))
    , store_path(setup.store)
    , root(setup.root)
    , sockets(setup.sockets)
    , settings(setup.manifest.settings)
    , answers(std::move(ends.answers))
    , time(std::move(ends.time))
    , plugin(setup.manifest.id)
    , gate(setup.gate)
    , keychain(setup.keychain)
    , accounts(setup.manifest.accounts)
    , inbox(std::move(ends.inbox))
{
    files.owner = setup.root;
    for (auto const& preview : setup.manifest.previews)
        previews.push_back(preview.name);
    for (auto const& heard : setup.manifest.hears)
        hears.push_back(heard.text());
}

namespace detail {

    // Both checks come before the flag is set, so a refused borrow changes nothing. `with` creates
    // its releasing guard after this returns; a nested `with` that throws here therefore leaves
    // the outer borrow in force.
    Host& borrow()
    {
        Slot& the_slot = slot();
        if (!the_slot.host || the_slot.borrowed)
            throw Defect();
        the_slot.borrowed = true;
        return *the_slot.host;
    }

    // Called from a destructor, possibly while an exception unwinds, so it must not throw.
    void release() noexcept
    {
        slot().borrowed = false;
    }

} // namespace detail

// Refused during a borrow, because the reference handed out by `borrow` would then point at a
// destroyed Host.
void install(Host host)
{
    Slot& the_slot = slot();
    if (the_slot.borrowed)
        throw Defect();
    the_slot.host.reset();
    the_slot.host.emplace(std::move(host));
}

// Has the same guard as `install`. Afterwards `with` throws on this thread until another Host is
// installed; clearing an empty slot does nothing.
void clear()
{
    Slot& the_slot = slot();
    if (the_slot.borrowed)
        throw Defect();
    the_slot.host.reset();
}

// A replaced key moves to the end: with a and b registered, putting a again leaves b, a. Lists
// that allow several callbacks per key must not be filled through here, as the earlier ones would
// be lost.
void put(Keyed Host::*list, std::string key, Callback callback)
{
    with([&](Host& host) {
        Keyed& entries = host.*list;
        // The erase compares against `key`, so it has to run before the next line moves the key
        // away.
        std::erase_if(entries, [&](auto const& entry) { return entry.first == key; });
        entries.emplace_back(std::move(key), std::move(callback));
    });
}

std::optional<Callback> renderer(std::string_view view)
{
    return first_of(&Host::renderers, view);
}

std::optional<Callback> clicker(std::string_view view)
{
    return first_of(&Host::clickers, view);
}

std::optional<Callback> changer(std::string_view view)
{
    return first_of(&Host::changers, view);
}

std::optional<Callback> suggester(std::string_view view)
{
    return first_of(&Host::suggesters, view);
}

std::optional<Callback> drawer(std::string_view language)
{
    return first_of(&Host::drawers, language);
}

std::optional<Callback> carder(std::string_view kind)
{
    return first_of(&Host::carders, kind);
}

std::optional<Callback> board_carder(std::string_view kind)
{
    return first_of(&Host::board_carders, kind);
}

std::optional<Callback> command(std::string_view id)
{
    return first_of(&Host::commands, id);
}

std::optional<Callback> menu_item(std::string_view key)
{
    return first_of(&Host::menu_items, key);
}

std::optional<Callback> previewer(std::string_view name)
{
    return first_of(&Host::previewers, name);
}

std::optional<Callback> templater(std::string_view name)
{
    return first_of(&Host::templaters, name);
}

std::optional<Callback> dialog_button(std::string_view key)
{
    return first_of(&Host::dialog_buttons, key);
}

// Has its own loop because these entries are keyed by number, which `first_of` can't search.
std::optional<Callback> socket_handler(std::uint64_t socket)
{
    return with([&](Host& host) -> std::optional<Callback> {
        for (auto const& [id, callback] : host.socket_handlers) {
            if (id == socket)
                return callback;
        }
        return std::nullopt;
    });
}

// The lambda returns by value, so the caller gets a copy, or none while no function is set.
std::optional<Callback> titler()
{
    return with([](Host& host) { return host.title_handler; });
}

// Matches by `covers`, not by equality, so one event can reach handlers stored under different
// patterns. A function registered under two patterns that both cover the event is listed twice.
std::vector<Callback> handlers_for(std::string_view name)
{
    return with([&](Host& host) {
        std::vector<Callback> out;
        for (auto const& [pattern, callback] : host.handlers) {
            if (wendle_plugin::events::covers(pattern, name))
                out.push_back(callback);
        }
        return out;
    });
}

// Both the plugin id and the event name must be equal; no patterns are applied here, unlike
// `handlers_for`.
std::vector<Callback> hearers(std::string_view plugin, std::string_view name)
{
    return with([&](Host& host) {
        std::vector<Callback> out;
        for (auto const& [heard, callback] : host.hearers) {
            if (heard.first == plugin && heard.second == name)
                out.push_back(callback);
        }
        return out;
    });
}

std::vector<Callback> listeners(std::string_view channel)
{
    return all_of(&Host::listeners, channel);
}

std::optional<handles::Waiting> take_dialog(std::uint64_t id)
{
    return with([&](Host& host) -> std::optional<handles::Waiting> {
        auto const found = std::ranges::find(host.waiting, id, [](auto const& entry) { return entry.first; });
        if (found == host.waiting.end())
            return std::nullopt;
        // Moved out before the erase, which destroys the entry. A second call with the same id
        // then finds nothing, so one dialog isn't answered twice.
        handles::Waiting waiting = std::move(found->second);
        host.waiting.erase(found);
        return waiting;
    });
}

// Both lists are cleared within one borrow, so no look-up sees a handler without its connection or
// the reverse. An unknown id changes nothing.
void forget_socket(std::uint64_t socket)
{
    with([&](Host& host) {
        std::erase_if(host.socket_handlers, [&](auto const& entry) { return entry.first == socket; });
        std::erase_if(host.connections, [&](ipc::Connection const& connection) { return connection.id == socket; });
    });
}

rune::Result<std::uint64_t, std::string> start(Callback callback)
{
    return with([&](Host& host) -> rune::Result<std::uint64_t, std::string> {
        if (host.requests.size() >= REQUEST_LIMIT)
            return rune::fail(fmt::format("it has {} requests going already", REQUEST_LIMIT));
        // Counting up before use makes the first id 1, and an id isn't given again after its
        // request ends. A refusal above returns before this and uses up no id.
        std::uint64_t const id = ++host.last_request;
        host.requests.emplace_back(id, std::move(callback));
        return id;
    });
}

std::optional<Callback> finished(std::uint64_t id)
{
    return with([&](Host& host) -> std::optional<Callback> {
        // Done before the look-up, so the sign-in mark goes even when no callback is kept under
        // this id. An empty mark equals no id.
        if (host.signing_in == id)
            host.signing_in.reset();
        auto const found = std::ranges::find(host.requests, id, [](auto const& entry) { return entry.first; });
        if (found == host.requests.end())
            return std::nullopt;
        Callback callback = std::move(found->second);
        // Frees a place under REQUEST_LIMIT before the caller runs the callback, which may thus
        // start a new request.
        host.requests.erase(found);
        return callback;
    });
}

// `delay` serves as both the first wait and the period: a repeating timer of 10 s added at 100 s
// is due at 110 s, then 120 s. The caller supplies `now`, so the function reads no clock.
rune::Result<std::uint64_t, std::string> add_timer(Callback callback, Duration delay, bool repeating, Instant now)
{
    return with([&](Host& host) -> rune::Result<std::uint64_t, std::string> {
        if (host.timers.size() >= TIMER_LIMIT)
            return rune::fail(fmt::format("it has {} timers waiting already: cancel one first", TIMER_LIMIT));
        std::uint64_t const id = ++host.last_timer;
        host.timers.push_back(
            Timer { std::move(callback), repeating ? std::optional<Duration>(delay) : std::nullopt, id, now + delay });
        return id;
    });
}

Instant clock_now()
{
    // The clock function is copied out and called after the borrow ends, so it may use the Host
    // itself.
    std::function<Instant()> clock = with([](Host& host) { return host.clock; });
    return clock ? clock() : std::chrono::steady_clock::now();
}

// The script value is first turned into a plain one, then whole numbers and floats are both taken
// as seconds. Zero is accepted and makes a timer due at once.
rune::Result<Duration, std::string> wait_of(rune::Value const& value)
{
    auto plain = values::from_rune_at(value, 0);
    if (!plain)
        return rune::fail(std::move(plain).error());
    double seconds = 0;
    if (auto const* whole = std::get_if<std::int64_t>(&plain->value))
        seconds = static_cast<double>(*whole);
    else if (auto const* real = std::get_if<double>(&plain->value))
        seconds = *real;
    else if (auto const* text = std::get_if<std::string>(&plain->value))
        return rune::fail(fmt::format("“{}” isn't a time to wait: a time is a number of seconds", *text));
    else
        return rune::fail(std::string("that isn't a time to wait: a time is a number of seconds"));
    // Checked before the cap, which would pass an infinity as 366 days.
    if (std::isnan(seconds) || std::isinf(seconds) || seconds < 0)
        return rune::fail(fmt::format("{} seconds isn't a time to wait", number_text(seconds)));
    // Capping before the multiplication keeps the nanoseconds in range: the longest wait gives
    // about 3.2e16, and a signed 64-bit integer holds about 9.2e18. A wait of 1.5 becomes
    // 1,500,000,000 ns.
    seconds = std::min(seconds, static_cast<double>(LONGEST_WAIT.count()));
    return std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(std::llround(seconds * 1e9)));
}

rune::Result<std::int64_t, std::string> time_later(rune::Value const& wait, Callback function, bool repeat)
{
    auto duration = wait_of(wait);
    if (!duration)
        return rune::fail(std::move(duration).error());
    // The lower bound is for repeating timers alone: a wait of 0.5 is refused here for `every` but
    // accepted for `after`, and exactly 1 passes for both.
    if (repeat && *duration < std::chrono::seconds(1))
        return rune::fail(std::string("time::every repeats at most once a second"));
    auto id = add_timer(std::move(function), *duration, repeat, clock_now());
    if (!id)
        return rune::fail(std::move(id).error());
    return static_cast<std::int64_t>(*id);
}

void cancel_timer(std::uint64_t id)
{
    with([&](Host& host) { std::erase_if(host.timers, [&](Timer const& timer) { return timer.id == id; }); });
}

std::optional<Instant> next_timer()
{
    return with([](Host& host) -> std::optional<Instant> {
        // The minimum of an empty range is undefined, so this check must come first. The list is
        // in order of adding, hence the full scan below.
        if (host.timers.empty())
            return std::nullopt;
        return std::ranges::min(host.timers, {}, &Timer::due).due;
    });
}

// Gives ids rather than callbacks, so a timer cancelled by an earlier callback of the same pass is
// no longer found by `fire_timer` and doesn't run.
std::vector<std::uint64_t> due_timers(Instant now)
{
    return with([&](Host& host) {
        std::vector<std::uint64_t> out;
        for (Timer const& timer : host.timers) {
            if (timer.due <= now)
                out.push_back(timer.id);
        }
        return out;
    });
}

// Doesn't check that the timer is due; callers pass ids from `due_timers`. A one-shot timer is
// gone before its callback runs, so its place is free for a timer the callback adds.
std::optional<Callback> fire_timer(std::uint64_t id, Instant now)
{
    return with([&](Host& host) -> std::optional<Callback> {
        auto const found = std::ranges::find(host.timers, id, &Timer::id);
        if (found == host.timers.end())
            return std::nullopt;
        // Copied, not moved, because a repeating timer keeps its callback for the next round.
        Callback callback = found->callback;
        if (found->every)
            found->due = std::max(found->due + *found->every, now + *found->every / 2);
        else
            host.timers.erase(found);
        return callback;
    });
}

// Each accepted message raises the count, and `channel_taken` must be called once for each one
// taken, or the limit fills up for good.
rune::Result<void, std::string> emit_channel(std::string name, wendle_plugin::store::Value value)
{
    return with([&](Host& host) -> rune::Result<void, std::string> {
        if (host.channel_waiting >= CHANNEL_LIMIT)
            return rune::fail(fmt::format("its channel “{}” has {} events waiting already", name, CHANNEL_LIMIT));
        ++host.channel_waiting;
        (void)host.inbox.send(to_script::Channel { std::move(name), std::move(value) });
        return {};
    });
}

void channel_taken()
{
    with([](Host& host) {
        // The count is unsigned: going below zero would wrap to a huge number, and `emit_channel`
        // would then refuse everything.
        if (host.channel_waiting > 0)
            --host.channel_waiting;
    });
}

// A sliding window over the times of past shares. After 20 shares at 0 s, one at 0.9 s is refused
// and one at 1.0 s goes, as the old ones have dropped out. The front is the oldest entry as long
// as `now` never runs backwards between calls. A refused share isn't recorded, so retrying doesn't
// lengthen the wait.
bool may_share(Instant now)
{
    return with([&](Host& host) {
        while (!host.shares.empty() && now - host.shares.front() >= std::chrono::seconds(1))
            host.shares.pop_front();
        if (host.shares.size() >= SHARE_LIMIT)
            return false;
        host.shares.push_back(now);
        return true;
    });
}

// Reads the gate anew at each call, so callers shouldn't keep the answer. Withholding wins over a
// grant.
bool held(wendle_plugin::permission::Permission permission)
{
    return with([&](Host& host) {
        return host.gate.granted().contains(permission) && !host.gate.withheld().contains(permission);
    });
}

// The number beside the text is the line's level: 0 here, rising to 3 in `log_error`. All four go
// through `send`, so logging inside a `with` throws.
void log_debug(std::string_view text)
{
    send(from_script::Log { std::string(text), 0 });
}

void log_info(std::string_view text)
{
    send(from_script::Log { std::string(text), 1 });
}

void log_warn(std::string_view text)
{
    send(from_script::Log { std::string(text), 2 });
}

void log_error(std::string_view text)
{
    send(from_script::Log { std::string(text), 3 });
}

void send(FromScript message)
{
    // The wake is copied out so it runs after the borrow ends.
    std::function<void()> wake = with([&](Host& host) {
        (void)host.outbox.send(std::move(message));
        return host.wake;
    });
    // Calling an empty std::function would throw, so a Host without a wake just queues the
    // message.
    if (wake)
        wake();
}

// The type hash is compared first, so the value is borrowed as an Event when it is one. A text is
// passed on unchecked; `events_on` decides whether it covers a known event.
rune::Result<std::string, std::string> pattern_of(rune::Value const& argument)
{
    if (argument.native_type_hash() == names::EventName::type().hash.value) {
        auto named = argument.borrow_ref<names::EventName>(names::EventName::type());
        if (!named)
            return rune::fail(named.error().describe());
        return std::string(names::EventName::name(**named));
    }
    auto text = argument.string_view();
    if (!text)
        return rune::fail(std::string("events::on takes an Event, like Event::NoteSaved"));
    return std::string(**text);
}

rune::Result<void, std::string> events_on(std::string pattern, Callback handler)
{
    bool const known = std::ranges::any_of(
        EVENT_NAMES, [&](std::string_view name) { return wendle_plugin::events::covers(pattern, name); });
    if (!known)
        return rune::fail(fmt::format("there's no event “{}”", pattern));
    // Looks for the pattern before adding the handler; the other way round it would find the new
    // entry and never subscribe. The handler gets a copy of the pattern, as the message below
    // still needs it.
    bool const first = with([&](Host& host) {
        bool const had = std::ranges::any_of(host.handlers, [&](auto const& entry) { return entry.first == pattern; });
        host.handlers.emplace_back(pattern, std::move(handler));
        return !had;
    });
    // Sent after the borrow has ended, because `send` borrows the Host again. A second handler
    // under the same pattern sends nothing, while a different pattern that overlaps sends its own.
    if (first)
        send(from_script::Listen { std::move(pattern) });
    return {};
}

// Compares patterns as text, not by `covers`: removing "note.saved" leaves a handler stored under
// a wider pattern, which still gets that event. Once unsubscribed, the next `events_on` with this
// pattern counts as the first again.
void events_off(std::string const& pattern)
{
    std::size_t const removed = with([&](Host& host) {
        return std::erase_if(host.handlers, [&](auto const& entry) { return entry.first == pattern; });
    });
    if (removed > 0)
        send(from_script::Unlisten { pattern });
}

} // namespace wendle_script::host
