// A plugin's script thread: start-up, the call rule and its failure texts,
// the failure limit on an injected clock, timers, events and the time
// record, faults of wendle's own, and hostile scripts kept to their thread.

#include "wendle_script/worker.hpp"

#include "plugin_fixture.hpp"
#include "runner_fixture.hpp"
#include "support/eventually.hpp"

#include "rune/budget.hpp"
#include "rune/memory.hpp"
#include "rune/vm.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/package.hpp"
#include "wendle_plugin/package/pack.hpp"
#include "wendle_script/compile.hpp"
#include "wendle_script/values.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <set>

namespace wendle_script::worker {
namespace worker_tests {

    using namespace std::chrono_literals;
    using testing::PluginFolder;
    using testing::Running;
    using wendle_plugin::events::Event;
    using wendle_plugin::events::Lifecycle;
    namespace ev = wendle_plugin::events;

    // The start-up event in the form that both handle and a running script's send take. Tests send
    // it before any saved(), because their scripts register event handlers inside load.
    ToScript loaded()
    {
        return to_script::Event { Lifecycle { Lifecycle::Loaded {} } };
    }

    // A note save as the script's thread receives it. Where no vault has been opened a handler
    // sees this path whole, as /v/a.md; with the vault at /v the same note would reach it as a.md.
    ToScript saved(std::string path = "/v/a.md")
    {
        return to_script::Event { ev::NoteSaved { path } };
    }

    using testing::RunnerTest;
    using testing::SteppingClock;

    TEST_F(RunnerTest, WhatACallbackGivesBecomesSuccessOrOneFailureText)
    {
        // Only an Err or a panic counts as a failure. A bare 5, an Ok and no value at all are
        // successes, so a callback need not return a Result.
        load(R"(
struct Odd { x }
pub fn text() { Err("x") }
pub fn number() { Err(42) }
pub fn list() { Err([1, 2]) }
pub fn odd() { Err(Odd { x: 1 }) }
pub fn plain() { 5 }
pub fn fine() { Ok(1) }
pub fn nothing() { }
pub fn panics() { panic!("no") }
)");
        // An empty failure means that the call must succeed; otherwise it holds the whole text
        // expected, not a part of it.
        struct Row {
            char const* function;
            std::optional<std::string> failure;
        };
        // A text inside Err is used as it stands, and numbers and lists are written out, the list
        // without spaces. A struct has no such form here, so its failure names the type instead of
        // its fields.
        Row const rows[] = {
            { "text", "x" },
            { "number", "42" },
            { "list", "[1,2]" },
            { "odd", "it failed with a Odd" },
            { "plain", std::nullopt },
            { "fine", std::nullopt },
            { "nothing", std::nullopt },
            { "panics", "Panicked: no" },
        };
        for (Row const& row : rows) {
            Outcome const outcome = m_runner->call(fn(row.function), {}, CALL_BUDGET);
            if (row.failure) {
                // The assertion comes before error() is read, since a success holds no error to
                // read. In the other branch the streamed error() is evaluated only if the
                // expectation fails, so it is not read from a success either.
                ASSERT_FALSE(outcome) << row.function;
                EXPECT_EQ(outcome.error(), *row.failure) << row.function;
            } else {
                EXPECT_TRUE(outcome) << row.function << ": " << outcome.error();
            }
        }
    }

    // The lifecycle method picks the callback by the event's kind and returns an empty optional or
    // the failure text with the callback's name in front. Each script function here fails with its
    // own arguments, so the text shows what was passed.
    TEST_F(RunnerTest, LifecycleCallbacksGetTheirArgumentsAndTheirNameInTheFailure)
    {
        load(R"(
pub fn load() { Err("x") }
pub fn updated(before, now) { Err(`${before}>${now}`) }
pub fn held_back(names) { Err(names) }
pub fn setting_changed(key) { Err(key) }
)");
        EXPECT_EQ(m_runner->lifecycle(Lifecycle { Lifecycle::Loaded {} }), "load: x");
        // Two arguments in the order old, new: the template text gives 1.0>2.0, and exchanged
        // arguments would show as 2.0>1.0.
        EXPECT_EQ(m_runner->lifecycle(Lifecycle { Lifecycle::Updated { "1.0", "2.0" } }), "updated: 1.0>2.0");
        // The names arrive as one list argument, not as one argument each, which is why the
        // failure shows the list written out.
        EXPECT_EQ(m_runner->lifecycle(Lifecycle { Lifecycle::HeldBack { { "net", "sound" } } }),
            "held_back: [\"net\",\"sound\"]");
        // Not defined: nothing is called, and that is no failure.
        EXPECT_EQ(m_runner->lifecycle(Lifecycle { Lifecycle::Ready {} }), std::nullopt);
        EXPECT_EQ(m_runner->lifecycle(Lifecycle { Lifecycle::Unloading {} }), std::nullopt);

        // A changed setting is read from the store before the callback runs;
        // a store that can't be read is the failure, and nothing is called.
        m_folder->dir().write("plugin-data/a.b/store.toml", "[settings]\nwidth = 3\n");
        // The callback gets only the key. The new value, 3, has to be in the host's store by the
        // time the script could ask for it, which the next check reads back.
        EXPECT_EQ(m_runner->lifecycle(Lifecycle { Lifecycle::SettingChanged { "width" } }), "setting_changed: width");
        host::with([](host::Host& h) {
            EXPECT_EQ(h.store.settings.at("width").value, wendle_plugin::store::Value(std::int64_t { 3 }).value);
        });
        // This is well-formed TOML, but settings is a number where a table is needed. The failure
        // carries no setting_changed prefix, because the callback was not reached.
        m_folder->dir().write("plugin-data/a.b/store.toml", "settings = 1\n");
        auto const unreadable = m_runner->lifecycle(Lifecycle { Lifecycle::SettingChanged { "width" } });
        ASSERT_TRUE(unreadable);
        EXPECT_TRUE(unreadable->starts_with("its store can't be read: ")) << *unreadable;
    }

    // Calls struck directly with made-up instants, so the edges of the one-minute window can be
    // tested to the nanosecond without waiting. The script itself is not called.
    TEST_F(RunnerTest, ThirdFailureWithinAMinuteStopsTheScript)
    {
        load("pub fn f() { 1 }");
        // Just a starting point well away from the clock's zero. The rows are offsets from it, and
        // only the distances between strikes matter.
        Instant const t0 = std::chrono::steady_clock::time_point {} + 1000h;
        struct Row {
            char const* name;
            // Offsets of the strikes from t0, in rising order. Only the last strike of a row may
            // stop the script, and the stops field says whether it does.
            std::vector<host::Duration> at;
            bool stops;
        };
        // The window includes its far edge. With strikes at 0, 30 and 60 s the first is exactly 60
        // s old and still counts, making three; one nanosecond later it has dropped out and two
        // are left. At 61 s apart each strike finds the one before it gone, so the count stays at
        // one.
        Row const rows[] = {
            { "three at once", { 0s, 0s, 0s }, true },
            { "within the minute", { 0s, 30s, 59s }, true },
            { "the first exactly 60 s old", { 0s, 30s, 60s }, true },
            { "the first 60 s and a nanosecond old", { 0s, 30s, 60s + 1ns }, false },
            { "61 s apart, many times", { 0s, 61s, 122s, 183s, 244s }, false },
        };
        for (Row const& row : rows) {
            // The rows share one runner, so strikes left from the row before would count towards
            // this one.
            m_runner->fails.clear();
            bool stopped = false;
            for (std::size_t i = 0; i < row.at.size(); ++i) {
                bool const now = m_runner->struck(t0 + row.at[i]);
                if (i + 1 < row.at.size()) {
                    EXPECT_FALSE(now) << row.name << " at " << i;
                }
                stopped = now;
            }
            EXPECT_EQ(stopped, row.stops) << row.name;
        }

        // Reported: the third failure is still sent, then the stop.
        m_runner->fails.clear();
        // The result of report runs opposite to that of struck: true means the script may go on,
        // false that the limit was reached and the stop has been sent.
        EXPECT_TRUE(m_runner->report("one"));
        EXPECT_TRUE(m_runner->report("two"));
        EXPECT_FALSE(m_runner->report("three"));
        EXPECT_EQ(sent(),
            (std::vector<std::string> {
                "failed: one", "failed: two", "failed: three", "stopped: it failed 3 times in a minute" }));
    }

    TEST_F(RunnerTest, AFailingTimerEndsItsPassAndTheNextOneFiresNextTime)
    {
        load(R"(
pub fn first() { Err("first") }
pub fn second() { Err("second") }
)");
        Instant const now = std::chrono::steady_clock::time_point {} + 1000h;
        // A delay of zero makes both timers due at now itself, and they fire in the order they
        // were added.
        ASSERT_TRUE(host::add_timer(fn("first"), 0s, false, now));
        ASSERT_TRUE(host::add_timer(fn("second"), 0s, false, now));
        // All three passes use the same instant. The first ends at the failure of first and leaves
        // second waiting; the second pass fires that one; the third finds nothing, so a failed
        // one-shot timer is not tried again.
        EXPECT_EQ(m_runner->fire_timers(now), "a timer: first");
        EXPECT_EQ(m_runner->fire_timers(now), "a timer: second");
        EXPECT_EQ(m_runner->fire_timers(now), std::nullopt);
        // A time-out with nothing due is still a run of its own.
        ASSERT_TRUE(m_runner->timers_due());
        // The count is one although fire_timers ran three times before: the time record is written
        // by timers_due around the pass, not by fire_timers itself.
        EXPECT_EQ(m_time->copy().calls, 1u);
        ASSERT_TRUE(m_time->copy().slowest);
        EXPECT_EQ(m_time->copy().slowest->first, "timers");
    }

    TEST_F(RunnerTest, TheFirstFailingHandlerEndsTheDeliveryAndEachGetsAFreshValue)
    {
        // The function spoils changes its event's path and then succeeds, so delivery goes on to
        // says. If the handlers shared one value, says would report spoilt instead of the note's
        // path. The third handler would show in the result only if delivery went on after a
        // failure.
        load(R"(
use wendle::events;
pub fn spoils(e) { e.path = "spoilt"; 1 }
pub fn says(e) { Err(e.path) }
pub fn never(e) { Err("never") }
pub fn folder(e) { Err(e.name_of_vault) }
)");
        for (auto name : { "spoils", "says", "never" })
            ASSERT_TRUE(host::events_on("note.saved", fn(name)));
        m_runner->vault = "/v";
        EXPECT_EQ(m_runner->deliver(Event { ev::NoteSaved { "/v/Projects/Plan.md" } }), "note.saved: Projects/Plan.md");
        // The opened vault is what that same event's value is made against.
        ASSERT_TRUE(host::events_on("vault.opened", fn("folder")));
        // The runner takes over the new vault before it builds the event's value. Built against
        // the old /v, the name would not come out as w.
        EXPECT_EQ(m_runner->deliver(Event { ev::VaultOpened { "/w" } }), "vault.opened: w");
        EXPECT_EQ(m_runner->vault, "/w");
        // The new vault holds for later events too, so /w/b.md is now given as b.md. The handlers
        // registered earlier are still in place.
        EXPECT_EQ(m_runner->deliver(Event { ev::NoteSaved { "/w/b.md" } }), "note.saved: b.md");
    }

    // Drives handle, which both runs a request and records its time, and compares the record after
    // each. Its result says whether the thread's loop should go on.
    TEST_F(RunnerTest, EveryNamedRunIsTimedAndAStopOrGateIsNot)
    {
        // The handler is registered by load itself, so the loaded event has to be handled before a
        // save can reach it.
        load(R"(
use wendle::events;
pub fn load() { events::on("note.saved", |e| Err("no")); }
)");
        *m_clock.step = 5ms;
        ASSERT_TRUE(m_runner->handle(loaded()));
        auto after_load = m_time->copy();
        EXPECT_EQ(after_load.calls, 1u);
        // Every reading moves the stepping clock by one step, so a run measured from one reading
        // to the next lasts exactly 5 ms, whatever the machine does. Another reading of this clock
        // inside a run would change the expected figure.
        EXPECT_DOUBLE_EQ(after_load.total_ms, 5.0);
        EXPECT_GT(after_load.allocations, 0u);
        ASSERT_TRUE(after_load.slowest);
        EXPECT_EQ(*after_load.slowest, (std::pair<std::string, double> { "load", 5.0 }));
        // A tie leaves the earlier run; a strictly longer one takes over.
        ASSERT_TRUE(m_runner->handle(saved()));
        // This run also took 5 ms, which only equals the slowest so far, so load keeps its place.
        EXPECT_EQ(m_time->copy().slowest->first, "load");
        *m_clock.step = 7ms;
        // The second failing save. Two failures are one short of the limit, so handle still
        // returns true; another failing save in this test would stop the script and break the
        // assertion.
        ASSERT_TRUE(m_runner->handle(saved()));
        EXPECT_EQ(*m_time->copy().slowest, (std::pair<std::string, double> { "note.saved", 7.0 }));
        EXPECT_EQ(m_time->copy().calls, 3u);

        // The whole record is kept and compared, so a gate or stop that changed its count, total,
        // slowest run or allocations would be noticed.
        auto const before = m_time->copy();
        wendle_plugin::grants::Gate changed(
            "a.b", "a.b plugin", {}, {}, { wendle_plugin::permission::Permission::Net }, {});
        ASSERT_TRUE(m_runner->handle(to_script::Gate { changed }));
        EXPECT_EQ(m_time->copy(), before);
        // The gate is replaced in the host, where the functions a script calls find it, and not
        // only in the runner.
        host::with([&](host::Host& h) { EXPECT_EQ(h.gate, changed); });
        // Stop is the request that ends the loop, hence false; it has no run name and so leaves
        // the record alone.
        EXPECT_FALSE(m_runner->handle(to_script::Stop {}));
        EXPECT_EQ(m_time->copy(), before);
    }

    TEST_F(RunnerTest, EveryCallStartsWithTheWholeBudgetAndCarriesTheMemoryKept)
    {
        load(R"(
pub fn spin(n) { let i = 0; while i < n { i += 1; } i }
)");
        // Two calls each just under the budget: nothing carries over.
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(m_runner->call(fn("spin"), { rune::Value::integer(150'000) }, CALL_BUDGET));
        // Ten million rounds are far beyond one call's budget, whereas 150,000 fit. Had the second
        // call above started with what the first left over, it would have been halted like this
        // one.
        auto const halted = m_runner->call(fn("spin"), { rune::Value::integer(10'000'000) }, CALL_BUDGET);
        ASSERT_FALSE(halted);
        EXPECT_EQ(halted.error(), "it ran too long and was halted (its instruction budget ran out)");
        // Both limits are lifted again even though the call was cut short. A limit left standing
        // would go on to bind whatever the interpreter does next outside a call.
        EXPECT_EQ(rune::budget::left(), rune::budget::UNLIMITED);
        EXPECT_EQ(rune::memory::left(), rune::memory::UNLIMITED);
        // The script kept nothing between calls, so the allowance for the next one is whole again.
        EXPECT_EQ(m_runner->memory_left, m_runner->memory_limit);
    }

    // The same fixture with an allowance of 64 KiB, small enough for a growing list or text to use
    // it up before the instruction budget ends the call.
    class SmallRunnerTest : public RunnerTest {
    protected:
        void adjust(wendle_script::Setup& setup) override { setup.memory_limit = 64 * 1024; }
    };

    TEST_F(SmallRunnerTest, NameValuesAreChargedAndARefusedOneLeavesTheNextCallWhole)
    {
        // The loop in fill stores nothing but key names, so it can run out of memory only if such
        // values are charged to the script like any others.
        load(R"(
pub fn fill() { let kept = []; loop { kept.push(wendle::Key::A); } }
pub fn ask() { wendle::Key::A.is_letter() }
)");
        auto const filled = m_runner->call(fn("fill"), {}, CALL_BUDGET);
        ASSERT_FALSE(filled);
        // Looking for the word memory is enough to tell the two limits apart, since the text for a
        // spent instruction budget doesn't contain it.
        EXPECT_NE(filled.error().find("memory"), std::string::npos) << filled.error();
        // The list that filled the allowance is gone with its call. Were its charge still held,
        // even this small call could be refused.
        auto const asked = m_runner->call(fn("ask"), {}, CALL_BUDGET);
        ASSERT_TRUE(asked) << asked.error();
        EXPECT_EQ(asked->as_bool(), true);
        EXPECT_EQ(m_runner->memory_left, m_runner->memory_limit);
    }

    // Why a call ended is told by its error's kind: a plugin, a note or a
    // panic named after a budget or memory changes nothing of it.
    TEST_F(SmallRunnerTest, FailuresAreToldByTheirKindWhateverTheNamesInThem)
    {
        // Each function ends in a different way, and all take the same name. The permission is
        // needed for the script to compile at all: one that names notes::read without it is turned
        // down at start-up.
        load(R"(
use wendle::notes;
pub fn spin(name) { loop {} }
pub fn grow(name) { let s = name; loop { s = s + s; } }
pub fn panics(name) { panic!(name) }
pub fn refused(name) { notes::read(name) }
pub fn large(name) { notes::read(name) }
)",
            "notes.read");
        constexpr std::string_view HALTED = "it ran too long and was halted (its instruction budget ran out)";
        constexpr std::string_view TOO_MUCH = "it used too much memory: ";
        // Names containing the words that a search through the error text would look for, such as
        // budget, memory, alloc and limited, in both upper and lower case.
        std::string_view const names[]
            = { "Budget Planner", "Budget.md", "Memory Palace", "memory.md", "Allocations", "alloc", "limited.md" };
        // Numbers the questions the script puts to the application. Only refused and large ask
        // one, so it rises by two for each name; raising it for the other calls would leave the
        // answers numbered ahead of the questions.
        std::uint64_t asked = 0;
        for (std::string_view const name : names) {
            std::string const text(name);
            // Goes through run, which takes stored values as arguments, where the tests above hand
            // call the interpreter's own.
            auto call = [&](char const* function) {
                return m_runner->run(fn(function), { wendle_plugin::store::Value(text) }, CALL_BUDGET);
            };
            auto const spun = call("spin");
            ASSERT_FALSE(spun) << name;
            EXPECT_EQ(spun.error(), HALTED) << name;

            auto const grown = call("grow");
            ASSERT_FALSE(grown) << name;
            EXPECT_TRUE(grown.error().starts_with(TOO_MUCH)) << name << ": " << grown.error();

            auto const panicked = call("panics");
            ASSERT_FALSE(panicked) << name;
            EXPECT_EQ(panicked.error(), "Panicked: " + text) << name;

            // The application's refusal names the plugin and the note.
            std::string const refusal = text + " wasn't given permission to: read " + text;
            // The answer is put in the channel before the call that asks for it. The call runs on
            // this same thread, so nothing could send the answer while it waits.
            ASSERT_TRUE(m_answers->send({ ++asked, Answer::failed(refusal) }));
            auto const refused = call("refused");
            ASSERT_FALSE(refused) << name;
            EXPECT_EQ(refused.error(), "Panicked: " + refusal) << name;

            // A note larger than the script may hold: a host function's
            // failure for want of memory is one, whatever its words.
            ASSERT_TRUE(
                m_answers->send({ ++asked, Answer::value(wendle_plugin::store::Value(std::string(128 * 1024, 'x'))) }));
            // The answer is a text of 128 KiB, twice the whole allowance. The failure arises
            // inside a host function, yet it has to be worded as memory and not as a panic like
            // the refusal above.
            auto const large = call("large");
            ASSERT_FALSE(large) << name;
            EXPECT_TRUE(large.error().starts_with(TOO_MUCH)) << name << ": " << large.error();
        }
        // After five failing calls for each of seven names nothing is still charged, so none of
        // the ways a call can end loses part of the allowance.
        EXPECT_EQ(m_runner->memory_left, m_runner->memory_limit);
    }

    // The window tells the user which limit ended a run: its report says
    // so, whatever its text.
    TEST_F(SmallRunnerTest, AFailuresReportSaysWhichLimitEndedIt)
    {
        // Four handlers, each ended by something else. The last fails with a text that mentions
        // budget and memory, and must still be reported as an ordinary failure.
        load(R"(
use wendle::{events, files};
pub fn load() {
    events::on("note.saved", |e| { loop {} });
    events::on("note.opened", |e| { let s = "ab"; loop { s = s + s; } });
    events::on("note.deleted", |e| { files::write("a", "more than the room holds") });
    events::on("note.created", |e| Err("its own words: budget, memory"));
}
)");
        ASSERT_TRUE(m_runner->handle(loaded()));
        // The room for files is cut to 4, too little for the 24 characters that the note.deleted
        // handler writes. It is set after load, which has built the host's handlers by then.
        host::with([](host::Host& h) { h.files.room = 4; });
        using from_script::Cause;
        struct Row {
            Event event;
            Cause cause;
        };
        Row const rows[] = {
            { Event { ev::NoteSaved { "/v/a.md" } }, Cause::RanTooLong },
            { Event { ev::NoteOpened { "/v/a.md" } }, Cause::TooMuchMemory },
            { Event { ev::NoteDeleted { "/v/a.md" } }, Cause::FilesFull },
            { Event { ev::NoteCreated { "/v/a.md" } }, Cause::Failed },
        };
        for (Row const& row : rows) {
            // Without this the third row would reach the failure limit, and handle would return
            // false and fail the assertion below.
            m_runner->fails.clear();
            ASSERT_TRUE(m_runner->handle(to_script::Event { row.event }));
            std::vector<from_script::Failed> failed;
            // Empties the channel for each row, so a failure can't be counted for the next one.
            // The first pass also takes out whatever load sent, and anything but a failure is
            // dropped.
            while (auto got = m_from_script->try_receive()) {
                if (auto const* one = std::get_if<from_script::Failed>(&*got))
                    failed.push_back(*one);
            }
            ASSERT_EQ(failed.size(), 1u) << static_cast<int>(row.cause);
            EXPECT_EQ(failed[0].cause, row.cause) << failed[0].text;
        }
    }

    // A plugin removed while its script still runs: what that script writes
    // would bring back the data its removal took.
    TEST_F(RunnerTest, NothingIsWrittenForAPluginThatWasRemoved)
    {
        load(R"(
use wendle::{files, store};
pub fn keep() { store::set("k", 1) }
pub fn write() { files::write("a", "b") }
)");
        std::filesystem::path const files = m_folder->store().parent_path() / "files";
        // The files folder is pointed beside the store, so that removing the store's parent folder
        // takes both kinds of data at once.
        host::with([&](host::Host& h) { h.files.root = files; });
        // Both writes have to work while the plugin is there; otherwise the refusals below could
        // have some other cause than the removal.
        ASSERT_TRUE(m_runner->call(fn("keep"), {}, CALL_BUDGET));
        ASSERT_TRUE(m_runner->call(fn("write"), {}, CALL_BUDGET));
        // A removal takes two folders, the plugin's own and its data, while the runner here lives
        // on with its script loaded.
        std::filesystem::remove_all(m_folder->root());
        std::filesystem::remove_all(m_folder->store().parent_path());
        for (char const* function : { "keep", "write" }) {
            auto const refused = m_runner->call(fn(function), {}, CALL_BUDGET);
            ASSERT_FALSE(refused) << function;
            EXPECT_EQ(refused.error(), "Panicked: it was removed, so nothing of it is written any more") << function;
        }
        // A refusal alone would not be enough: creating the folder first and refusing afterwards
        // would still bring it back.
        EXPECT_FALSE(std::filesystem::exists(m_folder->store().parent_path())) << "neither its store nor its files";
    }

    // The words a failure gets hang on the interpreter's own descriptions.
    TEST(WorkerDescribed, TheInterpretersOwnTextsGetTheirWords)
    {
        // For a spent budget the interpreter's wording is replaced altogether, so the trailing
        // (limited) is gone from the result. A memory error keeps its text behind a prefix, and
        // other kinds pass through unchanged.
        rune::VmError const budget(rune::VmErrorKind::Budget, "Halted: the instruction budget ran out (limited)");
        EXPECT_EQ(described(budget), "it ran too long and was halted (its instruction budget ran out)");
        rune::VmError const memory(rune::VmErrorKind::Memory, "out of memory: 10 bytes could not be allocated");
        EXPECT_EQ(described(memory), "it used too much memory: out of memory: 10 bytes could not be allocated");
        rune::VmError const other(rune::VmErrorKind::Panic, "Panicked: x");
        EXPECT_EQ(described(other), "Panicked: x");

        // What the interpreter says when a budget or an allowance runs out.
        PluginFolder folder("a.b", R"(
pub fn spin() { loop {} }
pub fn grow() { let s = "ab"; loop { s = s + s; } }
)");
        wendle_script::Setup const setup = folder.setup();
        auto compiled = compile(setup.root, setup.manifest, {});
        ASSERT_TRUE(compiled);
        // A bare interpreter without a runner, so the errors seen below are the interpreter's own,
        // before described puts them into words.
        rune::Vm vm(compiled->context, compiled->unit);
        {
            // The limit holds until the scope object is destroyed, which is why each case has its
            // own block. Left open, the 1000 steps would bind the second case as well.
            rune::budget::Scope const steps(1000);
            auto spun = vm.call(*vm.lookup_function("spin"), {});
            ASSERT_FALSE(spun);
            EXPECT_EQ(spun.error().kind(), rune::VmErrorKind::Budget);
            // Ties the error built by hand above to a real one: both must come out in the same
            // words.
            EXPECT_EQ(described(spun.error()), described(budget));
        }
        {
            // An allowance of 1 MiB. The text starts at 2 bytes and doubles, so after 19 rounds it
            // alone would need 2^20 bytes, and the loop ends quickly.
            rune::memory::Scope const room(1 << 20);
            auto grown = vm.call(*vm.lookup_function("grow"), {});
            ASSERT_FALSE(grown);
            EXPECT_EQ(grown.error().kind(), rune::VmErrorKind::Memory);
            EXPECT_TRUE(described(grown.error()).starts_with("it used too much memory: ")) << described(grown.error());
        }
    }

    // The function guarded runs a body and turns any exception that leaves it into one last
    // message to the application. Neither pass may let the exception out, or the test itself would
    // end there.
    TEST(WorkerFault, AnythingEscapingIsWendlesCrashAndTheThreadEndsQuietly)
    {
        for (bool const defect : { false, true }) {
            auto [outbox, from_script] = wendle_shared::channel::make<FromScript>();
            int wakes = 0;
            guarded(
                outbox, [&] { ++wakes; },
                [&] {
                    // Calls for a host where this test has set none up. Whether the exception
                    // comes from here or from the throw below, the message sent has to be the
                    // same.
                    if (defect)
                        host::with([](host::Host&) {});
                    throw std::runtime_error("a fault");
                });
            auto got = from_script.try_receive();
            ASSERT_TRUE(got);
            // The fixed crash text is sent without the exception's own words; a fault is not
            // passed on as a failure of the script.
            EXPECT_EQ(*got, FromScript(from_script::Stopped { std::string(CRASHED) }));
            EXPECT_FALSE(from_script.try_receive());
            // One message, one wake: the application is told once that there is something to read.
            EXPECT_EQ(wakes, 1);
        }
    }

    // The name is made from the request alone, without running it: the kind first, then what tells
    // one request from another, such as a view, an item or a function. These names are what the
    // time record shows as its slowest run.
    TEST(WorkerRunNames, EachRequestIsTimedUnderItsOwnName)
    {
        EXPECT_EQ(run_name(loaded()), "load");
        EXPECT_EQ(run_name(saved()), "note.saved");
        EXPECT_EQ(run_name(to_script::Render { std::nullopt, "v", std::nullopt }), "render v");
        EXPECT_EQ(run_name(to_script::Heard { "c.d", "x.y", {}, {} }), "hearing c.d x.y");
        EXPECT_EQ(run_name(to_script::Menu { "note", "copy", {} }), "menu note copy");
        EXPECT_EQ(run_name(to_script::Template { "fill", {}, 1 }), "template function fill");
        // Without a name a request is not timed, which is what keeps a stop out of the record.
        EXPECT_EQ(run_name(to_script::Stop {}), std::nullopt);
    }

    // --- On a thread of its own.

    std::set<std::string> thread_names()
    {
        std::set<std::string> out;
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks)
            return out;
        while (dirent* entry = readdir(tasks)) {
            // The entry for the parent folder leads to the process's own comm file, which holds
            // the main thread's name; the set takes the repeated name without harm.
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            // A thread may end between the listing and this read. Its file then can't be read, and
            // the entry is skipped.
            if (std::getline(comm, name))
                out.insert(name);
        }
        closedir(tasks);
        return out;
    }

    TEST(ScriptStart, TwoPluginsRunOnTwoThreadsNamedAfterThem)
    {
        PluginFolder first("a.b", "pub fn load() { }");
        PluginFolder second("c.d", "pub fn load() { }");
        Running a(first.setup());
        Running b(second.setup());
        // A thread gets its name at a moment this test doesn't control, hence the repeated look.
        // Both names must appear in one listing, which shows the two threads alive at the same
        // time.
        EXPECT_TRUE(wendle_test::eventually([] {
            auto const names = thread_names();
            return names.contains("plugin a.b") && names.contains("plugin c.d");
        }));
    }

    TEST(ScriptStart, APluginInstalledFromOurPackageRunsFromItsFolder)
    {
        // The road a plugin takes from its author: packed and signed, read
        // back, installed, its folder checked and its script started there.
        wendle_test::TempDir dir;
        dir.write("work/acme.hello/plugin.toml",
            "id = \"acme.hello\"\nname = \"Hello\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = "
            "\"MIT\"\nmain = \"main.rn\"\n");
        // No log module yet: a failure is what a script can say on its own.
        dir.write("work/acme.hello/main.rn", "pub fn load() { Err(\"hello from its thread\") }\n");
        // A fixed key, so that the signer read from the installed folder can be compared with a
        // known public half.
        auto const key = *wendle_plugin::package::Key::from_hex(std::string(64, '4'));
        auto const packed = wendle_plugin::package::pack(dir / "work/acme.hello", &key);
        ASSERT_TRUE(packed) << packed.error().front();
        auto const read = wendle_plugin::package::read_trusting(packed->bytes, {});
        ASSERT_TRUE(read) << read.error().front();
        std::filesystem::path const config = dir / "config";
        auto const folder = wendle_plugin::package::install(*read, config);
        ASSERT_TRUE(folder) << folder.error();
        // The signature must outlive the installation: the signer is read from the folder, not
        // from the package in memory.
        EXPECT_EQ(wendle_plugin::package::signer_of(*folder), key.public_hex());
        // The manifest used from here on is the one checked in the installed folder, so the script
        // starts from what was really unpacked.
        auto manifest = wendle_plugin::installed::check(*folder);
        ASSERT_TRUE(manifest) << manifest.error().front();

        // Grants exactly what the manifest asks for, as if the user had agreed to everything. This
        // manifest lists no permissions.
        wendle_plugin::permission::Set const granted = manifest->permissions;
        wendle_script::Setup setup {
            .manifest = *manifest,
            .root = *folder,
            .gate = wendle_plugin::grants::Gate("acme.hello", "Hello", {}, {}, granted, {}),
            .store = wendle_plugin::installed::store_path(config, manifest->id),
            .vault = std::nullopt,
            .sockets = std::nullopt,
            .keychain = std::make_shared<wendle_plugin::secrets::MemoryKeychain>(),
        };
        Running running(std::move(setup));
        // The full name would be plugin acme.hello. The system keeps 15 bytes of a thread's name,
        // so 7 for the word and its space leave 8 for the id.
        EXPECT_TRUE(wendle_test::eventually([] { return thread_names().contains("plugin acme.hel"); }));
        running.script.send(loaded());
        ASSERT_TRUE(running.until_failed("load: hello from its thread")) << ::testing::PrintToString(running.reports());
        EXPECT_EQ(running.script.times().calls, 1u);
    }

    TEST(ScriptStart, ThreadNamesAreCutToFifteenBytesAtACharacterStart)
    {
        EXPECT_EQ(thread_name("plugin a.b"), "plugin a.b");
        // Sixteen bytes, one too many, so the last digit goes.
        EXPECT_EQ(thread_name("plugin 123456789"), "plugin 12345678");
        // "é" is two bytes: the cut falls inside it and moves before it.
        EXPECT_EQ(thread_name("plugin abcdefgé"), "plugin abcdefg");
        // Seven bytes, six letters and the two of é make exactly 15, so nothing is cut. In the
        // case above there is one letter more, and the cut moves back to 14 bytes.
        EXPECT_EQ(thread_name("plugin abcdefé"), "plugin abcdefé");
    }

    // When no thread can be made, the closure and all it holds must be destroyed, or whoever
    // listens at the other end would wait for a sender that nobody uses.
    TEST(ScriptStart, AThreadThatCantBeMadeTakesItsEndsWithIt)
    {
        auto [sender, receiver] = wendle_shared::channel::make<int>();
        // The sender is moved into the closure, which makes the closure its only owner. A size of
        // 2^60 bytes is more than the system can provide, so the start fails.
        auto thread = ScriptThread::spawn([held = std::move(sender)] {}, "never", std::size_t { 1 } << 60);
        EXPECT_FALSE(thread);
        EXPECT_TRUE(receiver.closed());
    }

    TEST(ScriptStart, StartUpReportsWhatStopsItBeforeAnyScriptRuns)
    {
        {
            PluginFolder folder("a.b", "pub fn load( {");
            Running running(folder.setup());
            ASSERT_TRUE(running.until_stopped());
            // Two reports in a fixed order: the compiler's message as a failure, then the stop
            // with its general reason.
            ASSERT_EQ(running.reports().size(), 2u);
            EXPECT_TRUE(running.reports()[0].starts_with("failed: ")) << running.reports()[0];
            EXPECT_EQ(running.reports()[1], "stopped: its script doesn't compile");
            EXPECT_GE(running.wakes->load(), 1);
        }
        {
            PluginFolder folder("a.b", "pub fn load() { Err(\"ran\") }");
            // A store the plugin can't use ends the start-up with a single report. The script
            // would compile, and its load would report ran, so that text would betray a script
            // that was run all the same.
            folder.dir().write("plugin-data/a.b/store.toml", "version = 3\n");
            Running running(folder.setup());
            ASSERT_TRUE(running.until_stopped());
            running.script.send(loaded());
            ASSERT_EQ(running.reports().size(), 1u);
            EXPECT_TRUE(running.reports()[0].starts_with("stopped: its store can't be read: ")) << running.reports()[0];
        }
        {
            // The script compiles but earns a warning. It has to arrive as a log message before
            // the loaded event is sent, so it comes from the compile and not from a run.
            PluginFolder folder("a.b",
                "pub fn load() { Err(\"ran\") }\nfn f(x) { match x {\n  \"a\" => { let v = 1; v }\n  _ => 0 } }\n");
            Running running(folder.setup());
            ASSERT_TRUE(running.until([](FromScript const& m) { return std::holds_alternative<from_script::Log>(m); }));
            auto const& log = std::get<from_script::Log>(running.said.front());
            EXPECT_EQ(log.level, 2);
            EXPECT_NE(log.text.find("a variable of its own"), std::string::npos) << log.text;
            // The time record says how long the compile took before any run.
            running.script.send(loaded());
            ASSERT_TRUE(running.until_failed("load: ran"));
            // The compile has a figure of its own and is not counted as a run, so load is the only
            // call.
            EXPECT_EQ(running.script.times().calls, 1u);
            EXPECT_GT(running.script.times().compile_ms, 0.0);
        }
    }

    TEST(ScriptStart, TheFilesFolderLiesBesideTheStore)
    {
        PluginFolder folder("a.b", "");
        wendle_script::Setup setup = folder.setup();
        EXPECT_EQ(files_folder(setup), folder.dir() / "plugin-data" / "a.b" / "files");
        // A store path with no folder part has an empty parent. The files folder then falls back
        // to the plugin's own folder instead of the process's working directory.
        setup.store = "store.toml";
        EXPECT_EQ(files_folder(setup), folder.root() / "files");
    }

    // One script that misbehaves, with the report it must end in. The defaults cover a plugin
    // without permissions that gets one note save, so most rows need only the first three fields.
    struct Hostile {
        char const* name;
        std::string script;
        std::string expected;
        /// The failure or stop, whole or its start.
        bool prefix = false;
        std::string permissions = "";
        std::string main = "main.rn";
        // Runs after the plugin's folder is written and before its script starts, for links and
        // files that a manifest and script alone can't make.
        std::function<void(PluginFolder const&)> prepare = nullptr;
        // Lowered to 1,000,000 for the row about kept memory. There the list load keeps fits on
        // its own, but a second of 40,000 places beside it doesn't, which shows that what an
        // earlier run keeps counts against later ones.
        std::uint64_t memory_limit = MEMORY_LIMIT;
        /// Note saves sent after the loaded event.
        int saves = 1;
    };

    // With a depth of 3 this gives load the body (((1))). The harmless script is nested only to
    // load the parser, and at 10,000 deep it must be turned down, not exhaust the thread's stack.
    std::string nested(int depth)
    {
        return "pub fn load() { " + std::string(depth, '(') + "1" + std::string(depth, ')') + " }";
    }

    constexpr char const* HALTED = "it ran too long and was halted (its instruction budget ran out)";

    TEST(ScriptHostile, EachIsKeptToItsOwnThreadAndAnotherPluginGoesOn)
    {
        std::string const link_refusal = "main.rn is a link, and a plugin's files are its own";
        // The rows end at different stages: some at the compile, some in load, some in a handler.
        // In the last row each rename leads through 15 new folders while a single one-byte file
        // exists. The folders left behind count too, so roughly 667 rounds use up the 10,000
        // entries allowed, long before the loop's own end.
        Hostile const rows[] = {
            { "load loops", "pub fn load() { loop {} }", std::string("failed: load: ") + HALTED },
            { "a handler loops", "use wendle::events;\npub fn load() { events::on(\"note.saved\", |e| { loop {} }); }",
                std::string("failed: note.saved: ") + HALTED },
            { "a text doubled", "pub fn load() { let s = \"ab\"; loop { s = s + s; } }",
                "failed: load: it used too much memory: ", true },
            { "a huge capacity", "pub fn load() { Vec::with_capacity(1 << 62) }",
                "failed: load: it used too much memory: ", true },
            { "memory kept by a handler",
                "use wendle::events;\n"
                "pub fn load() { let kept = Vec::with_capacity(40000); events::on(\"note.saved\", |e| { "
                "let more = Vec::with_capacity(40000); kept.len() + more.len() }); }",
                "failed: note.saved: it used too much memory: ", true, "", "main.rn", nullptr, 1'000'000 },
            { "endless recursion", "fn f(n) { f(n + 1) }\npub fn load() { f(0) }",
                "failed: load: call depth limit of 1024 reached" },
            { "deep parentheses", nested(10'000), "stopped: its script doesn't compile" },
            { "a note read unasked", "pub fn load() { wendle::notes::read(\"a.md\") }",
                "stopped: its script doesn't compile" },
            { "printing", "pub fn load() { println!(\"x\") }", "stopped: its script doesn't compile" },
            { "main outside", "", "failed: ../x.rn: it isn't in the plugin's folder", false, "", "../x.rn" },
            { "main a link out", "", "failed: main.rn: " + link_refusal, false, "", "main.rn",
                [](PluginFolder const& f) {
                    // The link's target is a valid script lying outside the plugin's folder, so
                    // the refusal can only be due to the link itself.
                    f.dir().write("elsewhere.rn", "pub fn load() { }");
                    std::filesystem::create_symlink(f.dir() / "elsewhere.rn", f.root() / "main.rn");
                } },
            { "a module linked to a system file", "mod evil;\npub fn load() { evil::f() }",
                "evil.rn is a link, and a plugin's files are its own", true, "", "main.rn",
                [](PluginFolder const& f) { std::filesystem::create_symlink("/etc/passwd", f.root() / "evil.rn"); } },
            { "a handler panics three times",
                "use wendle::events;\npub fn load() { events::on(\"note.saved\", |e| panic!(\"no\")); }",
                "stopped: it failed 3 times in a minute", false, "", "main.rn", nullptr, MEMORY_LIMIT, 3 },
            { "a question never answered", "pub fn load() { wendle::notes::read(\"a.md\") }",
                "failed: load: Panicked: wendle didn't answer in time", false, "notes.read" },
            { "a read outside its files", "pub fn load() { wendle::files::read(\"../secret\") }",
                "failed: load: Panicked: “../secret” isn't a path in its files: a part of it is empty, . or .." },
            { "a link planted in its files", "pub fn load() { wendle::files::read(\"leak\") }",
                "failed: load: Panicked: “leak” goes through a link, and a plugin's files are never links", false, "",
                "main.rn",
                [](PluginFolder const& f) {
                    // The data folder has to be made here, since the link must be in place before
                    // the script first reads from it.
                    std::filesystem::create_directories(f.dir() / "plugin-data/h.x/files");
                    std::filesystem::create_symlink(
                        f.dir().write("secret.txt", "kept outside"), f.dir() / "plugin-data/h.x/files/leak");
                } },
            { "renames outgrowing its files",
                "pub fn load() { wendle::files::write(\"a\", \"x\"); let from = \"a\"; "
                "for i in 0..100000 { let to = `d${i}/e/f/g/h/i/j/k/l/m/n/o/p/q/r/a`; "
                "wendle::files::rename(from, to); from = to; } }",
                "failed: load: Panicked: its files would take more than their room (100 MB, 10000 files and folders)" },
        };
        for (Hostile const& row : rows) {
            SCOPED_TRACE(row.name);
            PluginFolder hostile("h.x", row.script, row.permissions, row.main);
            if (row.prepare)
                row.prepare(hostile);
            // The well-behaved neighbour. Its handler fails on purpose with the note's path,
            // because a failure is a report the test can wait for.
            PluginFolder calm(
                "ok.x", "use wendle::events;\npub fn load() { events::on(\"note.saved\", |e| Err(e.path)); }");
            wendle_script::Setup setup = hostile.setup();
            setup.memory_limit = row.memory_limit;
            // The answer limit of 1 ms is for the row whose question gets no answer; with a longer
            // limit that row would only hold up the test.
            Running bad(std::move(setup), Seams { .now = {}, .answer_limit = 1ms, .reach = {}, .sign_in_wait = {} });
            Running good(calm.setup());
            // Both plugins get the same events, queued without waiting for either, so the good one
            // has to work while the bad one may still be looping.
            for (Running* running : { &bad, &good }) {
                running->script.send(loaded());
                for (int i = 0; i < row.saves; ++i)
                    running->script.send(saved());
            }
            // Looks through all reports so far and not just the newest message, because the
            // expected one may have arrived earlier or be followed by a stop.
            ASSERT_TRUE(bad.until([&](FromScript const&) {
                for (std::string const& report : bad.reports()) {
                    // The text may stand anywhere in the report when prefix is set. The row with
                    // the linked module needs this, as its expected words don't begin with failed
                    // or stopped.
                    if (row.prefix ? report.find(row.expected) != std::string::npos : report == row.expected)
                        return true;
                }
                return false;
            })) << ::testing::PrintToString(bad.reports());
            EXPECT_TRUE(good.until_failed("note.saved: /v/a.md")) << ::testing::PrintToString(good.reports());
            // For the row with three saves the whole sequence is checked: each panic is reported,
            // and the stop comes once, after the third.
            if (row.saves == 3) {
                EXPECT_EQ(bad.reports(),
                    (std::vector<std::string> { "failed: note.saved: Panicked: no", "failed: note.saved: Panicked: no",
                        "failed: note.saved: Panicked: no", "stopped: it failed 3 times in a minute" }));
            }
        }
    }

    // A repeating timer that keeps failing runs on until the failure limit
    // stops its script, its own failures counted like any other's.
    TEST(ScriptThreadLoop, ARepeatingTimerThatKeepsFailingReachesTheFailureLimit)
    {
        struct Row {
            char const* name;
            char const* callback;
            std::string failure;
        };
        // The three ways a callback can fail: by value, by panic and by being halted. Each has to
        // count as one strike and leave the timer repeating.
        Row const rows[] = {
            { "a failure value", "|| Err(\"tick\")", "failed: a timer: tick" },
            { "a panic", "|| panic!(\"tick\")", "failed: a timer: Panicked: tick" },
            { "a halted run", "|| { loop {} }",
                "failed: a timer: it ran too long and was halted (its instruction budget ran out)" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            PluginFolder folder(
                "a.b", std::string("use wendle::time;\npub fn load() { time::every(1, ") + row.callback + "); }");
            // Each reading of the clock moves it two seconds on: the timer is
            // due again by the loop's next wait, which so never waits, and
            // three failures lie within a minute.
            SteppingClock clock;
            *clock.step = 2s;
            Running running(
                folder.setup(), Seams { .now = clock.now(), .answer_limit = {}, .reach = {}, .sign_in_wait = {} });
            // Only load is sent. All that follows comes from the loop's own timer passes, with no
            // further request to wake it.
            running.script.send(loaded());
            ASSERT_TRUE(running.until_stopped()) << ::testing::PrintToString(running.reports());
            // Exactly three failures and one stop: a timer dropped after its first failure would
            // give one report, and one that ran past the limit more than four.
            EXPECT_EQ(running.reports(),
                (std::vector<std::string> {
                    row.failure, row.failure, row.failure, "stopped: it failed 3 times in a minute" }));
        }
    }

    TEST(ScriptThreadLoop, AFailureIsTimedBeforeItIsReportedAndStopEndsTheLoop)
    {
        PluginFolder folder("a.b", R"(
use wendle::events;
pub fn load() { events::on("note.saved", |e| Err("no")); }
)");
        Running running(folder.setup());
        // Both requests are queued at once. They are handled in order, so load has registered its
        // handler by the time the save is taken up.
        running.script.send(loaded());
        running.script.send(saved());
        ASSERT_TRUE(running.until_failed("note.saved: no"));
        // The record was written before the failure went out.
        EXPECT_EQ(running.script.times().calls, 2u);
        EXPECT_EQ(running.script.times().slowest.has_value(), true);
        // A listen went out for the handler's pattern, first of all.
        EXPECT_EQ(running.said.front(), FromScript(from_script::Listen { "note.saved" }));
    }

} // namespace worker_tests
} // namespace wendle_script::worker
