#pragma once

// The body of a plugin's script thread: it compiles the scripts, reads the
// store, installs the Host, then serves one message at a time until it is
// told to stop. Every call into the script runs under an instruction budget
// and the memory the script may still hold, and ends as a value or one
// short failure text; a script that keeps failing is stopped.

#include "rune/result.hpp"
#include "rune/value.hpp"
#include "rune/vm.hpp"
#include "rune/vm_error.hpp"
#include "wendle_plugin/events.hpp"
#include "wendle_plugin/store.hpp"
#include "wendle_script/from_script.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/script.hpp"
#include "wendle_script/to_script.hpp"
#include "wendle_shared/channel.hpp"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_script::worker {

using host::Instant;

/// The failure limit's window: a failure exactly this old still counts.
inline constexpr std::chrono::seconds FAIL_WINDOW { 60 };

inline constexpr std::string_view CRASHED = "it crashed wendle's side of it; that's wendle's bug, not the plugin's";
inline constexpr std::string_view NOT_COMPILED = "its script doesn't compile";

/// The failure text of an interpreter error.
std::string described(rune::VmError const& error);
/// The failure text of a failure value a script function returned.
std::string said(rune::Value const& value);

/// A call's outcome: the returned value, or its failure text.
using Outcome = rune::Result<rune::Value, std::string>;

/// The worker's limits and failure record. Every call into the script goes
/// through `call`, on the script thread, with its Host installed.
class Runner {
public:
    Runner(Setup const& setup, rune::Vm& vm, wendle_shared::channel::Sender<FromScript>& outbox,
        std::function<void()> wake, std::shared_ptr<SharedTime> time, std::function<Instant()> now);

    /// Calls `fn` with what `arguments` makes, both under `budget` and the
    /// carried allowance: making the arguments costs the call.
    Outcome call_with(rune::Value const& fn, std::uint64_t budget,
        std::function<rune::Result<std::vector<rune::Value>, std::string>()> const& arguments);
    Outcome call(rune::Value const& fn, std::vector<rune::Value> arguments, std::uint64_t budget);
    /// The same with plain arguments, converted inside the call.
    Outcome run(rune::Value const& fn, std::vector<wendle_plugin::store::Value> arguments, std::uint64_t budget);

    /// Records one failure at `now`; true when the script must stop.
    bool struck(Instant now);

    /// Delivers a lifecycle event to its callback; the failure text, if any.
    std::optional<std::string> lifecycle(wendle_plugin::events::Lifecycle const& event);
    /// Delivers an application event to every handler of its name, in
    /// order; the first failure ends the delivery.
    std::optional<std::string> deliver(wendle_plugin::events::Event const& event);
    /// Fires the timers due at `now`; the first failure ends the pass and
    /// leaves the rest due.
    std::optional<std::string> fire_timers(Instant now);

    /// Handles one message, timed under its run's name and its failure
    /// reported; false when the loop must end.
    bool handle(ToScript message);
    /// One time-out of the loop's wait: the due timers, timed as "timers".
    bool timers_due();

    /// Reports `failure` with what ended it and counts it; false when the
    /// script stopped.
    bool report(std::string failure);

    // The application's requests beyond events, and what the script's own
    // background work posts back (worker_requests.cpp). Each gives its one
    // failure text, if any; its answer has gone out before.

    /// Any request but an event, a gate or a stop.
    std::optional<std::string> serve(ToScript message);
    /// Always answers with a `View`: the script's content, the default
    /// one when it has no renderer, the error content when it failed.
    std::optional<std::string> render(to_script::Render const& request);
    std::optional<std::string> click(to_script::Click const& request);
    std::optional<std::string> change(to_script::Change const& request);
    std::optional<std::string> suggest(to_script::Suggest const& request);
    /// Always answers with the `View` "card/{kind}".
    std::optional<std::string> card(to_script::Card const& request);
    /// Always answers with the `View` "board/{kind}/{card id}".
    std::optional<std::string> board_card(to_script::BoardCard request);
    /// Always replies on the request's channel, unless its requester left.
    std::optional<std::string> draw(to_script::Draw request);
    std::optional<std::string> command(to_script::Command const& request);
    std::optional<std::string> preview(to_script::Preview const& request);
    std::optional<std::string> menu(to_script::Menu const& request);
    std::optional<std::string> dialog_answer(to_script::DialogAnswer const& request);
    std::optional<std::string> wizard_answer(to_script::WizardAnswer const& request);
    /// Answers with a `TemplateText`, but not when the function gave
    /// nothing: the script then answers later itself.
    std::optional<std::string> template_call(to_script::Template const& request);
    std::optional<std::string> link_title(to_script::LinkTitle const& request);
    std::optional<std::string> socket(to_script::Socket const& request);
    std::optional<std::string> finished(to_script::Finished const& request);
    std::optional<std::string> channel(to_script::Channel const& request);
    std::optional<std::string> heard(to_script::Heard const& request);

    /// A board card's reference: {"id": id}, with "path" the board's path
    /// relative to the vault when there is one.
    wendle_plugin::store::Value board_card_ref(std::string id, std::optional<std::string> const& board) const;

    /// The open vault's folder event values are made relative to.
    std::optional<std::string> vault;
    std::uint64_t call_budget;
    std::uint64_t render_budget;
    std::uint64_t memory_limit;
    std::uint64_t per_minute;
    /// What the script may still allocate, carried from call to call.
    std::uint64_t memory_left;
    /// The failures of about the last minute, oldest first.
    std::deque<Instant> fails;

private:
    void record(std::string const& name, Instant started, std::uint64_t allocations_before);
    /// What ended the run's failed call, taken as it is reported: a halt,
    /// memory refused, or a write its files had no room for.
    from_script::Cause take_cause();

    /// The limit that ended the last call that failed by one.
    from_script::Cause m_cause = from_script::Cause::Failed;

    rune::Vm& m_vm;
    wendle_shared::channel::Sender<FromScript>& m_outbox;
    std::function<void()> m_wake;
    std::shared_ptr<SharedTime> m_time;
    std::function<Instant()> m_now;
};

/// A table of texts under their keys.
wendle_plugin::store::Value table(std::initializer_list<std::pair<std::string_view, std::string>> entries);

/// The name a message's run is timed under; none for a gate or a stop.
std::optional<std::string> run_name(ToScript const& message);

/// The plugin's own files folder: `files` beside its store file, or in its
/// folder when the store path has no parent.
std::filesystem::path files_folder(Setup const& setup);

/// What a script thread is handed, moved into it whole.
struct Thread {
    Setup setup;
    wendle_shared::channel::Receiver<ToScript> inbox;
    /// Into `inbox`, for the script's background work.
    wendle_shared::channel::Sender<ToScript> own;
    wendle_shared::channel::Sender<FromScript> outbox;
    wendle_shared::channel::Receiver<Answered> answers;
    std::function<void()> wake;
    std::shared_ptr<SharedTime> time;
    Seams seams;
};

/// The thread's entry: `work`, with a fault of wendle's own reported as the
/// script's stop rather than taking the process down.
void run(Thread thread);
/// Start-up, then the loop until a stop, the failure limit or a closed
/// channel.
void work(Thread& thread);
/// Runs `body`; any exception escaping it is reported on `outbox` as the
/// stop "it crashed wendle's side of it; …", then `wake` runs.
void guarded(wendle_shared::channel::Sender<FromScript>& outbox, std::function<void()> const& wake,
    std::function<void()> const& body);

} // namespace wendle_script::worker
