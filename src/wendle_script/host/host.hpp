#pragma once

// Everything the script interface remembers between calls into a plugin's
// script, kept in one Host per script thread and reached only through that
// thread's slot (`with`). A look-up hands out copies of callbacks, so the
// caller ends its borrow before it runs script code; a callback may then
// register or remove callbacks and timers, which the next look-up sees.

#include "rune/result.hpp"
#include "rune/value.hpp"
#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/manifest.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_plugin/settings.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_script/answer.hpp"
#include "wendle_script/files.hpp"
#include "wendle_script/from_script.hpp"
#include "wendle_script/handles.hpp"
#include "wendle_script/ipc.hpp"
#include "wendle_script/question.hpp"
#include "wendle_script/script.hpp"
#include "wendle_script/to_script.hpp"
#include "wendle_shared/channel.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_script::net {
struct Reach;
struct SignInJob;
}

namespace wendle_script::host {

/// A script function, as the interpreter hands it over; copies call the
/// same function.
using Callback = rune::Value;
/// Callbacks under text keys, in registration order.
using Keyed = std::vector<std::pair<std::string, Callback>>;
using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

inline constexpr std::size_t TIMER_LIMIT = 32;
inline constexpr std::size_t REQUEST_LIMIT = 16;
inline constexpr std::uint64_t CHANNEL_LIMIT = 1024;
/// Shares allowed within any one second.
inline constexpr std::size_t SHARE_LIMIT = 20;

/// One timer of the script's.
struct Timer {
    Callback callback;
    /// A repeating timer's period; none for a one-shot timer.
    std::optional<Duration> every;
    std::uint64_t id = 0;
    Instant due;
};

/// What the manifest declares that script functions check before acting.
struct Declared {
    /// The code-block languages it draws, as written.
    std::vector<std::string> blocks;
    /// The `[[icons]]` the script draws (those naming no file), in order.
    std::vector<std::string> icons;
    /// The `[[sounds]]` names, in order.
    std::vector<std::string> sounds;

    static Declared of(wendle_plugin::manifest::Manifest const& manifest);
    friend bool operator==(Declared const&, Declared const&) = default;
};

/// The thread's ends of its channels, from the worker.
struct Ends {
    wendle_shared::channel::Sender<FromScript> outbox;
    /// Asks the application for a frame, so it drains `outbox` soon.
    std::function<void()> wake;
    wendle_shared::channel::Receiver<Answered> answers;
    /// Into the thread's own message channel, for its background work.
    wendle_shared::channel::Sender<ToScript> inbox;
    std::shared_ptr<SharedTime> time;
};

struct Host {
    /// A Host for the script `setup` starts; its store is empty until the
    /// worker reads it.
    Host(Ends ends, Setup const& setup);

    wendle_shared::channel::Sender<FromScript> outbox;
    std::function<void()> wake;
    /// (pattern, handler) from `events::on`; several per pattern.
    Keyed handlers;
    Keyed renderers;
    Keyed clickers;
    Keyed changers;
    /// By view id; the settings page's under "@settings".
    Keyed suggesters;
    /// The one function handed page titles (`links::on_title`).
    std::optional<Callback> title_handler;
    Keyed templaters;
    /// By code-block language.
    Keyed drawers;
    Keyed commands;
    /// By place + "/" + item.
    Keyed menu_items;
    Keyed carders;
    Keyed board_carders;
    /// Dialogs and wizards waiting for the user; at most 3.
    std::vector<std::pair<std::uint64_t, handles::Waiting>> waiting;
    Keyed dialog_buttons;
    Declared declared;
    std::vector<std::pair<std::string, Surface>> surfaces;
    wendle_plugin::store::Store store;
    std::filesystem::path store_path;
    /// The plugin's folder. Once it is gone (the plugin was removed), its
    /// store and files are written no more: a script still running would
    /// bring back the data its removal took.
    std::filesystem::path root;
    std::optional<std::filesystem::path> sockets;
    /// The plugin's setting specifications, for the settings functions.
    std::vector<wendle_plugin::settings::SettingSpec> settings;
    wendle_shared::channel::Receiver<Answered> answers;
    std::vector<std::pair<std::uint64_t, Callback>> socket_handlers;
    std::vector<ipc::Connection> connections;
    /// (channel name, listener); several per channel.
    Keyed listeners;
    Keyed previewers;
    /// The manifest's `[[previews]]` names.
    std::vector<std::string> previews;
    /// The plugins whose shared events this one may hear.
    std::vector<std::string> hears;
    /// ((plugin id, event name), callback); several per pair.
    std::vector<std::pair<std::pair<std::string, std::string>, Callback>> hearers;
    /// When the script recently shared an event, oldest first.
    std::deque<Instant> shares;
    std::shared_ptr<SharedTime> time;
    wendle_plugin::manifest::PluginId plugin;
    wendle_plugin::grants::Gate gate;
    std::shared_ptr<wendle_plugin::secrets::Keychain> keychain;
    std::vector<wendle_plugin::manifest::AccountSpec> accounts;
    wendle_shared::channel::Sender<ToScript> inbox;
    /// Background requests still going; at most 16.
    std::vector<std::pair<std::uint64_t, Callback>> requests;
    /// Its files folder; `files.owner` is `root`.
    files::Sandbox files;
    /// The paths the user picked, in the order picked.
    std::vector<std::filesystem::path> picked;
    /// In the order added, never sorted, so timers due together fire in
    /// that order.
    std::vector<Timer> timers;
    /// The request id of the account sign-in in progress.
    std::optional<std::uint64_t> signing_in;
    std::uint64_t last_dialog = 0;
    std::uint64_t last_question = 0;
    /// Channel messages emitted and not yet taken; at most 1024.
    std::uint64_t channel_waiting = 0;
    std::uint64_t last_request = 0;
    std::uint64_t last_sound = 0;
    std::uint64_t last_timer = 0;
    /// Shortens every question's wait to this, when set; tests use it in
    /// place of the questions' own limits.
    std::optional<Duration> answer_limit;
    /// What web requests and sign-ins may reach; the guarded default when
    /// empty. Tests point it at their own servers.
    std::shared_ptr<net::Reach const> reach;
    /// A sign-in's wait for the browser in place of its five minutes.
    std::optional<std::chrono::milliseconds> sign_in_wait;
    /// Starts a sign-in's thread in place of `net::start_sign_in`, when
    /// set: tests make it fail as a system out of threads would.
    std::function<std::optional<std::string>(net::SignInJob)> sign_in_thread;
    /// The monotonic clock timers are set by; the steady clock when empty.
    /// The worker hands it the clock its loop waits by.
    std::function<Instant()> clock;
};

/// A fault of wendle's own code, never of the script's: the Host was used
/// before it was installed, or while another use held it.
class Defect : public std::logic_error {
public:
    Defect()
        : std::logic_error("a script's host is installed before it runs")
    {
    }
};

namespace detail {
    /// The calling thread's Host, borrowed until `release`; throws `Defect`
    /// when there is none or it is borrowed already.
    Host& borrow();
    void release() noexcept;
} // namespace detail

/// Puts `host` into the calling thread's slot, dropping one there before.
void install(Host host);
/// Empties the calling thread's slot. The worker does so before it drops
/// the interpreter whose values the Host holds.
void clear();

/// Runs `f` on the calling thread's Host and gives its result: the one way
/// to the Host. Throws `Defect` on a thread without one, or inside another
/// `with`; the slot stays usable after either.
template<typename F> decltype(auto) with(F&& f)
{
    Host& host = detail::borrow();
    struct Release {
        ~Release() { detail::release(); }
    } const release;
    return std::forward<F>(f)(host);
}

// Registration and look-up. Every look-up gives copies.

/// Registers `callback` under `key` in one of the Host's keyed lists, in
/// place of any earlier one under that key.
void put(Keyed Host::*list, std::string key, Callback callback);

std::optional<Callback> renderer(std::string_view view);
std::optional<Callback> clicker(std::string_view view);
std::optional<Callback> changer(std::string_view view);
std::optional<Callback> suggester(std::string_view view);
std::optional<Callback> drawer(std::string_view language);
std::optional<Callback> carder(std::string_view kind);
std::optional<Callback> board_carder(std::string_view kind);
std::optional<Callback> command(std::string_view id);
/// By place + "/" + item.
std::optional<Callback> menu_item(std::string_view key);
std::optional<Callback> previewer(std::string_view name);
std::optional<Callback> templater(std::string_view name);
std::optional<Callback> dialog_button(std::string_view key);
std::optional<Callback> socket_handler(std::uint64_t socket);
std::optional<Callback> titler();

/// The event handlers whose pattern covers the event `name`, in the order
/// they were registered.
std::vector<Callback> handlers_for(std::string_view name);
std::vector<Callback> hearers(std::string_view plugin, std::string_view name);
std::vector<Callback> listeners(std::string_view channel);

/// Takes the waiting state of a dialog or wizard out of the Host.
std::optional<handles::Waiting> take_dialog(std::uint64_t id);
/// Forgets a socket's handler and connection.
void forget_socket(std::uint64_t socket);

// Background requests.

/// Keeps the callback of a new background request and gives its id; with
/// 16 going, "it has 16 requests going already" and the callback is dropped.
rune::Result<std::uint64_t, std::string> start(Callback callback);
/// The callback of request `id`, taken out: a request is answered once.
/// Clears the sign-in in progress when it was this one.
std::optional<Callback> finished(std::uint64_t id);

// Timers, on the monotonic clock; the worker reads "now" once a pass.

/// Adds a timer due `delay` after `now`, repeating every `delay` when
/// `repeating`; gives its id. With 32 timers, "it has 32 timers waiting
/// already: cancel one first" and the callback is dropped.
rune::Result<std::uint64_t, std::string> add_timer(Callback callback, Duration delay, bool repeating, Instant now);
/// Removes every timer with that id.
void cancel_timer(std::uint64_t id);
/// The Host's clock read now.
Instant clock_now();
/// What a script's delay or period `value` waits, capped at 366 days: "“5”
/// isn't a time to wait: …" for a text, "-1 seconds isn't a time to wait"
/// for a negative number, NaN or infinity, "that isn't a time to wait: …"
/// for any other kind, the conversion's own text for a value that can't be
/// kept.
rune::Result<Duration, std::string> wait_of(rune::Value const& value);
/// The body of `time::after` (`repeat` false) and `time::every` (true): a
/// timer calling `function`, due one wait from now on the Host's clock, its
/// id given. `every` refuses a period under a second with "time::every
/// repeats at most once a second"; either refuses a 33rd timer. A refused
/// timer changes nothing.
rune::Result<std::int64_t, std::string> time_later(rune::Value const& wait, Callback function, bool repeat);
/// The earliest due instant; none without timers.
std::optional<Instant> next_timer();
/// The timers due at or before `now`, in the order added.
std::vector<std::uint64_t> due_timers(Instant now);
/// Fires timer `id`: gives its callback, re-arms a repeating timer (a late
/// one is next due half a period from now rather than firing for each
/// period it missed) and removes a one-shot one. None when there is no
/// such timer.
std::optional<Callback> fire_timer(std::uint64_t id, Instant now);

// Messages within the thread and out of it.

/// Posts `value` on the script's own channel `name` behind what is queued;
/// refused with "its channel “{name}” has 1024 events waiting already" while
/// 1024 are.
rune::Result<void, std::string> emit_channel(std::string name, wendle_plugin::store::Value value);
/// One channel message was taken from the queue.
void channel_taken();
/// Whether a share may go at `now`, at most 20 within any one second; one
/// that may is counted.
bool may_share(Instant now);

/// Whether the script holds `permission` now: its gate granted it and a
/// preview doesn't withhold it.
bool held(wendle_plugin::permission::Permission permission);

/// Lines of the plugin's log, sent whole; the application cuts and limits
/// them.
void log_debug(std::string_view text);
void log_info(std::string_view text);
void log_warn(std::string_view text);
void log_error(std::string_view text);

/// Hands `message` to the application and wakes it. A message to an
/// application that is gone is dropped; the wake runs all the same.
void send(FromScript message);

// Event handlers: the bodies of `events::on` and `events::off`.

/// The pattern text an `events::on` or `events::off` argument names: an
/// Event's name, or a text as it is. "events::on takes an Event, like
/// Event::NoteSaved" for anything else.
rune::Result<std::string, std::string> pattern_of(rune::Value const& argument);
/// Adds `handler` for the events `pattern` covers; the first handler of a
/// pattern subscribes the plugin to it. "there's no event “{}”" when the
/// pattern covers no application event, and nothing is kept.
rune::Result<void, std::string> events_on(std::string pattern, Callback handler);
/// Removes every handler stored under exactly `pattern`, and unsubscribes
/// when there was one. A pattern without handlers is no error.
void events_off(std::string const& pattern);

// Asking the application.

/// Asks the application and waits for its answer, at most the question's
/// own time limit. Every failure, a time-out included, is an
/// `Answer::Failed`: "wendle didn't answer in time" when no answer came or
/// nothing can answer any more.
Answer ask(Question question);
/// The same within `limit`.
Answer ask_within(Question question, Duration limit);

/// The script error carrying `message`, as a script function of any
/// success type fails.
template<typename T = void> rune::Result<T, std::string> fail(std::string message)
{
    return rune::fail(std::move(message));
}
template<typename T = void> rune::Result<T, std::string> fail(std::string_view message)
{
    return rune::fail(std::string(message));
}
template<typename T = void> rune::Result<T, std::string> fail(char const* message)
{
    return rune::fail(std::string(message));
}

/// For questions whose answer carries nothing: success for `Done` and for
/// a value (dropped), the script error for a failure.
rune::Result<void, std::string> done_of(Question question);
/// None for `Done`, the answered value as a script value, or the error.
rune::Result<std::optional<rune::Value>, std::string> value_of(Question question);
/// An empty list for `Done`, the answered value as a script value, or the
/// error.
rune::Result<rune::Value, std::string> list_of(Question question);
/// The answered id text; "{what} didn't say what it added" for `Done` or
/// anything but a text (`what` is "the board", "the drawing").
rune::Result<std::string, std::string> id_of(Question question, std::string_view what);

/// The ids `value` names: a text, or a list of texts; "{caller} takes an
/// id, or a list of ids" for anything else.
rune::Result<std::vector<std::string>, std::string> ids_of(rune::Value const& value, std::string_view caller);
/// The script's `Ok` of a parsed document, or `Err` of the reader's text;
/// the conversion's text (a document nesting too deep) as the script error.
rune::Result<rune::Value, std::string> parsed(rune::Result<nlohmann::json, std::string> const& outcome);
/// The bytes of a text or a byte array; "{what} is made from text or bytes"
/// for anything else.
rune::Result<std::vector<std::uint8_t>, std::string> bytes_of(rune::Value const& value, std::string_view what);

} // namespace wendle_script::host
