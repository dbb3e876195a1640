/*
 * Drives a script from compilation to its last message, turning whatever goes wrong into text for
 * the application. `run` wraps `work` in `guarded`; the loop in `work` hands a message to
 * `Runner::handle`, or a wait that timed out to `timers_due`. From there events and timers go down
 * to `call_with`, which sets the limits, and a failure text climbs back to `report`, whose answer
 * decides whether the loop goes on. The calls share the installed Host and the runner's
 * `memory_left`, `fails` and `m_cause`. The Host has to be installed before the first call and
 * cleared while the interpreter still exists.
 */
#include "wendle_script/worker.hpp"

#include "rune/budget.hpp"
#include "rune/memory.hpp"
#include "wendle_script/compile.hpp"
#include "wendle_script/host/data.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <utility>
#include <variant>

namespace wendle_script::worker {

namespace {

    using wendle_shared::channel::Sender;

    double ms_between(Instant from, Instant to)
    {
        // A floating-point duration keeps fractions: 1,500 microseconds give 1.5, not 1.
        return std::chrono::duration<double, std::milli>(to - from).count();
    }

    /// The text values of a list of texts, for callbacks given one.
    wendle_plugin::store::Value texts(std::vector<std::string> const& items)
    {
        wendle_plugin::store::Value::List list;
        for (std::string const& item : items)
            list.emplace_back(item);
        return list;
    }

} // namespace

std::string described(rune::VmError const& error)
{
    // By the error's kind alone: a note, a plugin or a panic may well be
    // named after a budget or memory.
    switch (error.kind()) {
    case rune::VmErrorKind::Budget:
        return "it ran too long and was halted (its instruction budget ran out)";
    case rune::VmErrorKind::Memory:
        return fmt::format("it used too much memory: {}", error.describe());
    default:
        return error.describe();
    }
}

// Tries the most readable form first: a text as it is, then compact JSON, then just the type's
// name.
std::string said(rune::Value const& value)
{
    // Texts are taken before the JSON step, which would put quotes around them.
    if (auto text = value.string_view())
        return std::string(**text);
    if (auto kept = values::from_rune_at(value, 0)) {
        // An indent of -1 keeps the JSON on one line, and `replace` turns invalid UTF-8 into
        // U+FFFD where the default handler would throw.
        if (auto json = values::to_json_at(*kept, 0))
            return json->dump(-1, ' ', false, wendle_core::json::Value::error_handler_t::replace);
    }
    // Reached when the value has a part that can't be kept, or nests past the depth limit.
    return fmt::format("it failed with a {}", value.type_name());
}

// `vm` and `outbox` are held by reference, so both must outlive the runner. `memory_left` starts
// at the full limit and from then on is changed by `call_with`.
Runner::Runner(Setup const& setup, rune::Vm& vm, Sender<FromScript>& outbox, std::function<void()> wake,
    std::shared_ptr<SharedTime> time, std::function<Instant()> now)
    : vault(setup.vault)
    , call_budget(setup.call_budget)
    , render_budget(setup.render_budget)
    , memory_limit(setup.memory_limit)
    , per_minute(setup.per_minute)
    , memory_left(setup.memory_limit)
    , m_vm(vm)
    , m_outbox(outbox)
    , m_wake(std::move(wake))
    , m_time(std::move(time))
    , m_now(std::move(now))
{
}

// The order of the locals matters. They are destroyed in reverse, so the arguments and the outcome
// go first, then `Carry` reads what is left, and only then do the two scopes close. Moving `carry`
// above `allowance` would make it read after the call's allowance had ended.
Outcome Runner::call_with(rune::Value const& fn, std::uint64_t budget,
    std::function<rune::Result<std::vector<rune::Value>, std::string>()> const& arguments)
{
    rune::budget::Scope const steps(budget);
    rune::memory::Scope const allowance(static_cast<std::size_t>(memory_left));
    // Read while the allowance is still this call's, on every way out.
    struct Carry {
        Runner& runner;
        // The cap keeps the carried allowance from growing past the limit, however much the call
        // released.
        ~Carry() { runner.memory_left = std::min<std::uint64_t>(runner.memory_limit, rune::memory::left()); }
    } const carry { *this };
    // Runs inside both scopes, so a large argument uses up the script's own allowance. When making
    // the arguments fails, `fn` isn't called and `m_cause` stays as it was.
    auto made = arguments();
    if (!made)
        return rune::fail(std::move(made).error());
    auto outcome = m_vm.call(fn, *made);
    made->clear();
    if (!outcome) {
        // Only the two limits set a cause. Other errors leave `m_cause` alone, which is why
        // `handle` and `timers_due` empty it before a run starts.
        if (outcome.error().kind() == rune::VmErrorKind::Budget)
            m_cause = from_script::Cause::RanTooLong;
        else if (outcome.error().kind() == rune::VmErrorKind::Memory)
            m_cause = from_script::Cause::TooMuchMemory;
        return rune::fail(described(outcome.error()));
    }
    // A call that ended normally but returned a failure value counts as failed too, just without a
    // limit as its cause.
    if (outcome->is_err_variant()) {
        std::optional<rune::Value> const inner = outcome->err_payload();
        std::string text = inner ? said(*inner) : said(rune::Value::unit());
        // The failure value goes while the allowance it was charged to is
        // still the call's.
        *outcome = rune::Value::unit();
        return rune::fail(std::move(text));
    }
    return std::move(*outcome);
}

Outcome Runner::call(rune::Value const& fn, std::vector<rune::Value> arguments, std::uint64_t budget)
{
    // The lambda moves the arguments out, so it can give them only once; `call_with` asks once.
    return call_with(
        fn, budget, [&]() -> rune::Result<std::vector<rune::Value>, std::string> { return std::move(arguments); });
}

Outcome Runner::run(rune::Value const& fn, std::vector<wendle_plugin::store::Value> arguments, std::uint64_t budget)
{
    return call_with(fn, budget, [&]() -> rune::Result<std::vector<rune::Value>, std::string> {
        std::vector<rune::Value> out;
        out.reserve(arguments.size());
        for (wendle_plugin::store::Value const& argument : arguments) {
            // Each argument starts at depth 0 and so has the whole nesting limit to itself. The
            // first that can't be converted ends the call before the script runs.
            auto converted = values::to_rune_at(argument, 0);
            if (!converted)
                return rune::fail(std::move(converted).error());
            out.push_back(std::move(*converted));
        }
        return out;
    });
}

// Keeps a sliding window, not a count per clock minute. With `per_minute` at 3, failures at 0, 30
// and 60 seconds give true on the third; had it come at 61, the first would have been dropped,
// leaving two. Dropping from the front relies on `now` never going backwards between calls.
bool Runner::struck(Instant now)
{
    fails.push_back(now);
    while (!fails.empty() && now - fails.front() > FAIL_WINDOW)
        fails.pop_front();
    return fails.size() >= per_minute;
}

std::optional<std::string> Runner::lifecycle(wendle_plugin::events::Lifecycle const& event)
{
    using L = wendle_plugin::events::Lifecycle;
    if (std::get_if<L::SettingChanged>(&event.value)) {
        // The callback reads the setting that changed, so the store is read
        // again first, defined callback or not.
        auto fresh = host::read_store(host::with([](host::Host& h) { return h.store_path; }));
        // The old store stays and the callback isn't called, so it can't act on a setting that is
        // out of date.
        if (!fresh)
            return std::move(fresh).error();
        host::with([&](host::Host& h) { h.store = std::move(*fresh); });
    }
    // Indexed by the position of the event's alternative, so the order must match the variant's,
    // and the list in `run_name` must match this one. A new alternative needs a name in both.
    static constexpr std::string_view CALLBACKS[]
        = { "load", "updated", "ready", "setting_changed", "held_back", "unloading" };
    std::string_view const name = CALLBACKS[event.value.index()];
    std::optional<rune::Value> const fn = m_vm.lookup_function(name);
    // Callbacks are optional: a script without this one hasn't failed.
    if (!fn)
        return std::nullopt;
    // Alternatives not tested below call their function with no arguments.
    std::vector<wendle_plugin::store::Value> arguments;
    if (auto const* updated = std::get_if<L::Updated>(&event.value)) {
        arguments.emplace_back(updated->previous);
        arguments.emplace_back(updated->current);
    } else if (auto const* setting = std::get_if<L::SettingChanged>(&event.value)) {
        arguments.emplace_back(setting->key);
    } else if (auto const* held = std::get_if<L::HeldBack>(&event.value)) {
        // The whole list is one argument, so the callback takes a single parameter however many
        // permissions there are.
        arguments.push_back(texts(held->permissions));
    }
    Outcome const outcome = run(*fn, std::move(arguments), call_budget);
    if (!outcome)
        return fmt::format("{}: {}", name, outcome.error());
    return std::nullopt;
}

std::optional<std::string> Runner::deliver(wendle_plugin::events::Event const& event)
{
    // Set before the handlers run, so this event's own paths are already made relative to the
    // vault it opens.
    if (auto const* opened = event.as<wendle_plugin::events::VaultOpened>())
        vault = opened->path.string();
    // The loop goes over its own list, so a handler that changes the registrations doesn't disturb
    // it.
    std::vector<host::Callback> const handlers = host::handlers_for(event.name());
    for (host::Callback const& handler : handlers) {
        Outcome const outcome
            = call_with(handler, call_budget, [&]() -> rune::Result<std::vector<rune::Value>, std::string> {
                  // Built inside the call, so each handler pays for its own event object and can't
                  // see what an earlier one did to it. The instruction budget starts anew for each
                  // handler, while the memory allowance carries on from the last.
                  auto value = values::event(event, vault);
                  if (!value)
                      return rune::fail(std::move(value).error());
                  std::vector<rune::Value> out;
                  out.push_back(std::move(*value));
                  return out;
              });
        if (!outcome)
            return fmt::format("{}: {}", event.name(), outcome.error());
    }
    return std::nullopt;
}

std::optional<std::string> Runner::fire_timers(Instant now)
{
    // The due timers are settled at one instant: time spent in the callbacks makes no further
    // timer due in this pass.
    for (std::uint64_t const id : host::due_timers(now)) {
        std::optional<host::Callback> const callback = host::fire_timer(id, now);
        // An id that no longer has a callback by its turn is passed over, and isn't a failure.
        if (!callback)
            continue;
        Outcome const outcome = call(*callback, {}, call_budget);
        if (!outcome)
            return fmt::format("a timer: {}", outcome.error());
    }
    return std::nullopt;
}

void Runner::record(std::string const& name, Instant started, std::uint64_t allocations_before)
{
    double const ms = ms_between(started, m_now());
    // The counter keeps running across calls, so a run's share is the difference from its reading
    // at the start.
    std::uint64_t const allocations = rune::memory::allocations() - allocations_before;
    m_time->add_run(name, ms, allocations);
}

// Empties both records whichever one it returns, so nothing carries over to the next run. A limit
// wins over full files: a run that was halted after a refused write reports `RanTooLong`.
from_script::Cause Runner::take_cause()
{
    from_script::Cause cause = std::exchange(m_cause, from_script::Cause::Failed);
    bool const full = host::with([](host::Host& h) { return std::exchange(h.files.refused_room, false); });
    if (cause == from_script::Cause::Failed && full)
        cause = from_script::Cause::FilesFull;
    return cause;
}

// The failure goes out before it is counted, so the application hears of the last one ahead of the
// stop it leads to.
bool Runner::report(std::string failure)
{
    host::send(from_script::Failed { std::move(failure), take_cause() });
    if (!struck(m_now()))
        return true;
    (void)m_outbox.send(from_script::Stopped { fmt::format("it failed {} times in a minute", per_minute) });
    if (m_wake)
        m_wake();
    return false;
}

// Time and allocations are recorded before the failure is reported, so a failed pass is timed as
// well.
bool Runner::timers_due()
{
    (void)take_cause();
    Instant const started = m_now();
    std::uint64_t const allocations = rune::memory::allocations();
    std::optional<std::string> failure = fire_timers(started);
    record("timers", started, allocations);
    return !failure || report(std::move(*failure));
}

bool Runner::handle(ToScript message)
{
    if (std::holds_alternative<to_script::Stop>(message))
        return false;
    if (auto* gate = std::get_if<to_script::Gate>(&message)) {
        // Replaces the gate for later messages without a run: nothing is timed and no failure can
        // come of it. The scripts aren't compiled again.
        host::with([&](host::Host& h) { h.gate = std::move(gate->gate); });
        return true;
    }
    // What an earlier run left unreported says nothing of this one.
    (void)take_cause();
    // Taken now because `serve` is given the message by move further down.
    std::optional<std::string> const name = run_name(message);
    Instant const started = m_now();
    std::uint64_t const allocations = rune::memory::allocations();
    std::optional<std::string> failure;
    if (auto const* event = std::get_if<to_script::Event>(&message)) {
        if (auto const* life = event->event.as<wendle_plugin::events::Lifecycle>())
            failure = lifecycle(*life);
        else
            failure = deliver(event->event);
    } else {
        failure = serve(std::move(message));
    }
    if (name)
        record(*name, started, allocations);
    // A failure alone doesn't end the loop; `report` gives false only once the limit is reached.
    return !failure || report(std::move(*failure));
}

std::optional<std::string> run_name(ToScript const& message)
{
    using namespace to_script;
    // The branches are chosen at compile time, one for each message type.
    return std::visit(
        [](auto const& m) -> std::optional<std::string> {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Event>) {
                // `template` is needed because the type of `m` depends on the lambda's parameter;
                // without it `<` would be read as less-than.
                if (auto const* life = m.event.template as<wendle_plugin::events::Lifecycle>()) {
                    static constexpr std::string_view RUNS[]
                        = { "load", "updated", "ready", "setting_changed", "held_back", "unloading" };
                    return std::string(RUNS[life->value.index()]);
                }
                return std::string(m.event.name());
            } else if constexpr (std::is_same_v<T, Gate> || std::is_same_v<T, Stop>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, Render>) {
                return fmt::format("render {}", m.view);
            } else if constexpr (std::is_same_v<T, Click>) {
                return fmt::format("click in {}", m.view);
            } else if constexpr (std::is_same_v<T, Command>) {
                return fmt::format("command {}", m.id);
            } else if constexpr (std::is_same_v<T, Preview>) {
                return fmt::format("preview {}", m.name);
            } else if constexpr (std::is_same_v<T, Socket>) {
                return std::string("a socket");
            } else if constexpr (std::is_same_v<T, Finished>) {
                return std::string("a request's answer");
            } else if constexpr (std::is_same_v<T, Draw>) {
                return fmt::format("draw {}", m.language);
            } else if constexpr (std::is_same_v<T, Change>) {
                return fmt::format("change in {}", m.view);
            } else if constexpr (std::is_same_v<T, Suggest>) {
                return fmt::format("suggest in {}", m.view);
            } else if constexpr (std::is_same_v<T, LinkTitle>) {
                return std::string("name a link");
            } else if constexpr (std::is_same_v<T, Channel>) {
                return fmt::format("channel {}", m.name);
            } else if constexpr (std::is_same_v<T, Heard>) {
                return fmt::format("hearing {} {}", m.plugin, m.name);
            } else if constexpr (std::is_same_v<T, Menu>) {
                return fmt::format("menu {} {}", m.place, m.item);
            } else if constexpr (std::is_same_v<T, DialogAnswer>) {
                return std::string("a dialog's answer");
            } else if constexpr (std::is_same_v<T, WizardAnswer>) {
                return std::string("a wizard's answer");
            } else if constexpr (std::is_same_v<T, Template>) {
                return fmt::format("template function {}", m.function);
            } else if constexpr (std::is_same_v<T, Card>) {
                return fmt::format("card {}", m.kind);
            } else {
                // A message type added without a branch of its own lands here and fails to
                // compile, so none goes unnamed unnoticed.
                static_assert(std::is_same_v<T, BoardCard>);
                return fmt::format("board card {}", m.kind);
            }
        },
        message);
}

// The steps after a catch run in order: the Host is cleared, the stop is sent, then the
// application is woken to find it.
void guarded(Sender<FromScript>& outbox, std::function<void()> const& wake, std::function<void()> const& body)
{
    try {
        body();
        return;
    } catch (...) {
        // Whatever escaped is wendle's fault: the plugin hears it stopped,
        // the application goes on.
    }
    // The Host may hold script values of an interpreter already gone.
    try {
        // `work` clears the Host itself once its guard object exists; this also covers an
        // exception between installing the Host and that point. An exception from clearing is
        // swallowed so that the stop still goes out.
        host::clear();
    } catch (...) {
    }
    (void)outbox.send(from_script::Stopped { std::string(CRASHED) });
    if (wake)
        wake();
}

std::filesystem::path files_folder(Setup const& setup)
{
    // A store at `data/store.json` gives `data/files`; a bare `store.json` has an empty parent and
    // gives `files` below the root.
    std::filesystem::path const parent = setup.store.parent_path();
    return parent.empty() ? setup.root / "files" : parent / "files";
}

void run(Thread thread)
{
    Sender<FromScript>& outbox = thread.outbox;
    std::function<void()> const wake = thread.wake;
    // `thread` lives in this frame and `work` only borrows it, so `outbox` is still valid when
    // `guarded` reports a crash. For that reason `work` must clone the outbox, not move it away.
    guarded(outbox, wake, [&] { work(thread); });
}

void work(Thread& thread)
{
    // One clock serves the timers, the timings and the failure window, so their instants can be
    // compared. The steady clock doesn't jump when the system time is changed.
    std::function<Instant()> const now = thread.seams.now
        ? thread.seams.now
        : std::function<Instant()>([] { return std::chrono::steady_clock::now(); });
    Setup& setup = thread.setup;
    // Only tells the application; the caller still has to return.
    auto const stop_with = [&](std::string reason) {
        (void)thread.outbox.send(from_script::Stopped { std::move(reason) });
        if (thread.wake)
            thread.wake();
    };

    Instant const compiling = now();
    // Compiles with what the gate grants less what it withholds at this moment.
    auto compiled = compile(setup.root, setup.manifest, setup.gate.granted() - setup.gate.withheld());
    if (!compiled) {
        // Each problem goes out as a failure of its own, followed by one stop. They use the
        // channel directly, as no Host is installed yet, and don't count towards the failure
        // limit.
        for (Problem& problem : compiled.error())
            (void)thread.outbox.send(from_script::Failed { std::move(problem.text) });
        stop_with(std::string(NOT_COMPILED));
        return;
    }
    double const compile_ms = ms_between(compiling, now());
    thread.time->update([&](wendle_perf::ScriptTime& time) { time.compile_ms = compile_ms; });
    if (!compiled->warnings.empty())
        (void)thread.outbox.send(from_script::Log { compiled->warnings, 2 });

    auto store = host::read_store(setup.store);
    if (!store) {
        stop_with(std::move(store).error());
        return;
    }

    // `answers` and `own` move into the Host and mustn't be used through `thread` afterwards.
    host::Host made(host::Ends { thread.outbox.clone(), thread.wake, std::move(thread.answers), std::move(thread.own),
                        thread.time },
        setup);
    made.store = std::move(*store);
    made.files.root = files_folder(setup);
    made.answer_limit = thread.seams.answer_limit;
    made.reach = thread.seams.reach;
    made.sign_in_wait = thread.seams.sign_in_wait;
    made.clock = now;
    // `made` is filled in completely before this, since it is moved away here; later changes go
    // through `host::with`.
    host::install(std::move(made));
    // The Host holds script values: it goes before the interpreter does,
    // however the loop ends.
    struct Cleared {
        ~Cleared()
        {
            // A destructor that throws while another exception is unwinding ends the process, so
            // nothing may leave this one.
            try {
                host::clear();
            } catch (...) {
            }
        }
    };

    rune::Vm vm(compiled->context, compiled->unit);
    // Declared after `vm` and before `runner`: on the way out the runner goes first, then the Host
    // is cleared, then the interpreter is destroyed.
    Cleared const cleared;
    Runner runner(setup, vm, thread.outbox, thread.wake, thread.time, now);
    for (;;) {
        // Asked again on every turn, as the last run may have added or cancelled timers.
        std::optional<Instant> const next = host::next_timer();
        std::optional<ToScript> message;
        if (!next) {
            // With no timer set there is nothing to wake up for, so this waits without a limit; no
            // message then means the channel is closed.
            message = thread.inbox.receive();
            if (!message)
                return;
        } else {
            // A timer 20 ms overdue would give a wait of -20 ms; it becomes zero. Timers fire only
            // when the wait brings no message, so a message that is received goes ahead of them.
            auto const left = std::max(*next - now(), host::Duration::zero());
            message = thread.inbox.receive_for(left);
            if (!message) {
                // An empty result can mean a time-out or a closed channel, and only the time-out
                // should fire timers.
                if (thread.inbox.closed())
                    return;
                if (!runner.timers_due())
                    return;
                continue;
            }
        }
        if (!runner.handle(std::move(*message)))
            return;
    }
}

} // namespace wendle_script::worker
