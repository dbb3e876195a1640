// A script thread's Host: the slot and its borrow rule, keyed and repeated
// callbacks, event handlers through a compiled script, timers on given
// instants, requests, channel and share limits, the id counters, what leaves
// for the application, and asking it questions.

#include "wendle_script/host/host.hpp"

#include "host_fixture.hpp"
#include "support/eventually.hpp"
#include "support/script.hpp"

#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/diagnostics.hpp"
#include "rune/memory.hpp"
#include "rune/vm.hpp"
#include "wendle_script/host/icons.hpp"
#include "wendle_script/host/modules.hpp"
#include "wendle_script/values.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace wendle_script::host {
namespace host_tests {

    using namespace std::chrono_literals;
    using wendle_plugin::store::Value;
    using wendle_shared::channel::Receiver;
    using wendle_shared::channel::Sender;
    using wendle_test::HUNG;
    using namespace fixture;

    // A plain integer stands where a script's function would, so a test can tell which callback
    // came back without compiling a script.
    Callback mark(std::int64_t n)
    {
        return rune::Value::integer(n);
    }

    // Reads the integers of `mark` back in the order given. Anything that isn't an integer shows
    // as -1, a number these tests never use as a mark, so it can't pass for one. Where the
    // callbacks are real script functions, only the size of the result means anything.
    std::vector<std::int64_t> marks(std::vector<Callback> const& callbacks)
    {
        std::vector<std::int64_t> out;
        for (Callback const& callback : callbacks)
            out.push_back(callback.as_i64().value_or(-1));
        return out;
    }

    // Gives nothing both for a look-up that found no callback and for a callback that isn't an
    // integer.
    std::optional<std::int64_t> mark_of(std::optional<Callback> const& callback)
    {
        if (!callback)
            return std::nullopt;
        return callback->as_i64();
    }

    // Takes the slot through its states in order: installed, borrowed twice, released, cleared,
    // and installed again. Each step relies on the state the one before it left.
    TEST_F(HostTest, InstallFillsTheSlotAndAMisuseLeavesItUsable)
    {
        EXPECT_EQ(with([](Host& host) { return host.plugin.text(); }), "a.b");
        // The outer `with` holds the Host while the inner one asks for it, which must throw rather
        // than hand out a second reference. The Defect then unwinds through the outer `with`.
        auto const nested = [] { with([](Host&) { with([](Host&) {}); }); };
        try {
            nested();
            ADD_FAILURE() << "a nested borrow went through";
        } catch (Defect const& defect) {
            EXPECT_STREQ(defect.what(), "a script's host is installed before it runs");
        }
        // Works only if the unwinding above gave the borrow back. The 1 also shows that the
        // refused borrow left the Host in place with its counters untouched.
        EXPECT_EQ(with([](Host& host) { return ++host.last_dialog; }), 1u);

        clear();
        EXPECT_THROW(with([](Host&) {}), Defect);
        // A new thread starts with an empty slot, so borrowing there throws as well. The thread is
        // joined at once, which keeps its expectation inside this test.
        std::thread([] { EXPECT_THROW(with([](Host&) {}), Defect); }).join();
        // Installs a second Host by hand, with new channels. Its dialog counter reads 0 again,
        // since the count of 1 belonged to the Host that was cleared. TearDown clears this one.
        SetUp();
        EXPECT_EQ(with([](Host& host) { return host.last_dialog; }), 0u);
    }

    TEST_F(HostTest, TheHostCarriesWhatTheSetupAndManifestSay)
    {
        with([](Host& host) {
            // The manifest lists three icons, but "filed" names a file of its own, so only "drawn"
            // and "sketched" are left for the script to draw.
            EXPECT_EQ(host.declared, (Declared { { "chart", "plot" }, { "drawn", "sketched" }, { "ding" } }));
            EXPECT_EQ(host.previews, std::vector<std::string> { "tour" });
            EXPECT_EQ(host.hears, std::vector<std::string> { "c.d" });
            EXPECT_EQ(host.store_path, "/plugin-data/a.b/store.toml");
            EXPECT_EQ(host.gate.id(), "a.b");
            EXPECT_TRUE(host.keychain);
        });
    }

    // Runs one check over the registries that hold a single callback per key, then covers the
    // title handler and the socket handlers, which are stored in other shapes.
    TEST_F(HostTest, PutReplacesAndLookUpsGiveTheFirstOrNothing)
    {
        // Pairs a registry, as a pointer to the Host's member, with the free function that reads
        // it, so a look-up wired to the wrong registry shows up in its own row.
        struct Row {
            Keyed Host::*list;
            std::optional<Callback> (*look_up)(std::string_view);
        };
        Row const rows[] = { { &Host::renderers, renderer }, { &Host::clickers, clicker }, { &Host::changers, changer },
            { &Host::suggesters, suggester }, { &Host::drawers, drawer }, { &Host::carders, carder },
            { &Host::board_carders, board_carder }, { &Host::commands, command }, { &Host::menu_items, menu_item },
            { &Host::previewers, previewer }, { &Host::templaters, templater },
            { &Host::dialog_buttons, dialog_button } };
        // The count runs on from row to row: the first registry gets 1 and then 2 under "key", the
        // second 3 and 4, and the twelfth ends at 24. No two registries share a mark there, and
        // 100 stays free for "other".
        std::int64_t n = 0;
        for (Row const& row : rows) {
            put(row.list, "key", mark(++n));
            put(row.list, "other", mark(100));
            put(row.list, "key", mark(++n));
            EXPECT_EQ(mark_of(row.look_up("key")), n);
            EXPECT_EQ(mark_of(row.look_up("nobody")), std::nullopt);
            // Three puts leave two entries, so the second put of "key" took the place of the first
            // instead of being added behind it.
            EXPECT_EQ(with([&](Host& host) { return (host.*row.list).size(); }), 2u);
        }
        EXPECT_EQ(mark_of(titler()), std::nullopt);
        with([](Host& host) {
            host.title_handler = mark(7);
            host.socket_handlers = { { 4, mark(1) }, { 5, mark(2) } };
            // The connections carry the same ids, 4 and 5, as the socket handlers, because
            // forgetting a socket has to drop its entry from both lists.
            host.connections = { { 4, "run:a", {}, {} }, { 5, "run:b", {}, {} } };
        });
        EXPECT_EQ(mark_of(titler()), 7);
        EXPECT_EQ(mark_of(socket_handler(5)), 2);
        forget_socket(5);
        EXPECT_EQ(mark_of(socket_handler(5)), std::nullopt);
        EXPECT_EQ(with([](Host& host) { return host.connections.size(); }), 1u);
    }

    // Unlike the keyed registries, these lists keep several callbacks for one name, and the order
    // of registration is the order in which they answer.
    TEST_F(HostTest, RepeatedRegistrationsAllAnswerInOrder)
    {
        with([](Host& host) {
            // For "note.saved" the two "note.*" entries and the exact name match, giving 1, 3, 4
            // in order of registration, with exact names given no precedence. The dot is part of
            // the group: neither "note" alone nor "notes.saved" belongs to "note.*".
            host.handlers
                = { { "note.*", mark(1) }, { "app.ready", mark(2) }, { "note.saved", mark(3) }, { "note.*", mark(4) } };
            host.listeners = { { "ch", mark(1) }, { "other", mark(2) }, { "ch", mark(3) } };
            // A hearer is found by both halves of its key. Mark 2 differs only in the second half
            // and mark 3 only in the first, so neither is given for "c.d" and "x".
            host.hearers = { { { "c.d", "x" }, mark(1) }, { { "c.d", "y" }, mark(2) }, { { "e.f", "x" }, mark(3) },
                { { "c.d", "x" }, mark(4) } };
            host.waiting = { { 2, {} }, { 3, {} } };
        });
        EXPECT_EQ(marks(handlers_for("note.saved")), (std::vector<std::int64_t> { 1, 3, 4 }));
        EXPECT_EQ(marks(handlers_for("note")), std::vector<std::int64_t> {});
        EXPECT_EQ(marks(handlers_for("notes.saved")), std::vector<std::int64_t> {});
        EXPECT_EQ(marks(listeners("ch")), (std::vector<std::int64_t> { 1, 3 }));
        EXPECT_EQ(marks(hearers("c.d", "x")), (std::vector<std::int64_t> { 1, 4 }));
        EXPECT_TRUE(take_dialog(3));
        // Taking a dialog removes it, so a second answer to the same dialog finds nothing. Dialog
        // 2 is still waiting afterwards.
        EXPECT_FALSE(take_dialog(3));
        EXPECT_EQ(with([](Host& host) { return host.waiting.size(); }), 1u);
    }

    TEST_F(HostTest, EventHandlersThroughACompiledScript)
    {
        Loaded script(R"(
use wendle::events;
fn f(e) { 1 }
fn g(e) { 2 }
fn leaves(e) { events::off("note.*"); 3 }
pub fn on() { events::on("note.*", f); events::on("note.*", g); }
pub fn off() { events::off("note.*") }
pub fn group() { events::on("app.*", f) }
pub fn misspelt() { events::on("notes.*", f) }
pub fn lifecycle() { events::on("plugin.loaded", f) }
pub fn number() { events::on(1, f) }
pub fn leaving() { events::on("note.*", leaves); events::on("note.*", g); }
)");
        // Locals are destroyed in reverse order, so this empties the Host before `script` and its
        // interpreter go, also when an ASSERT returns early. TearDown would be too late, as it
        // runs after the body's locals are gone, and the Host holds the script's functions.
        struct Clear {
            ~Clear() { clear(); }
        } const clear_first;

        ASSERT_TRUE(script.call("on"));
        std::vector<FromScript> out = sent();
        // Two handlers were registered for one pattern, yet the application is told to listen only
        // once, and so is woken once.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(std::get<from_script::Listen>(out[0]).pattern, "note.*");
        EXPECT_EQ(m_wakes, 1);
        std::vector<std::string> answers;
        // The list is a copy taken from the Host, which isn't borrowed while a handler runs. That
        // matters because a handler may call functions that borrow the Host themselves.
        for (Callback const& handler : handlers_for("note.saved")) {
            std::vector<rune::Value> args { rune::Value::unit() };
            auto result = script.vm->call(handler, args);
            ASSERT_TRUE(result);
            answers.push_back(rune::testkit::show(*result));
        }
        EXPECT_EQ(answers, (std::vector<std::string> { "1", "2" }));

        // One call to off drops both handlers of the pattern and sends one Unlisten. A second call
        // still succeeds, but with nothing left to drop it sends nothing.
        ASSERT_TRUE(script.call("off"));
        out = sent();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(std::get<from_script::Unlisten>(out[0]).pattern, "note.*");
        EXPECT_TRUE(handlers_for("note.saved").empty());
        ASSERT_TRUE(script.call("off"));
        EXPECT_TRUE(sent().empty());

        EXPECT_EQ(script.outcome("misspelt"), "Panicked: there's no event “notes.*”");
        // The refusal uses the same words as for a name that doesn't exist, so a script can't
        // subscribe to "plugin.loaded" through events::on.
        EXPECT_EQ(script.outcome("lifecycle"), "Panicked: there's no event “plugin.loaded”");
        EXPECT_EQ(script.outcome("number"), "Panicked: events::on takes an Event, like Event::NoteSaved");
        // The three refusals left no trace: no message went out and no handler was stored, so a
        // pattern is checked before anything changes.
        EXPECT_TRUE(sent().empty());
        EXPECT_TRUE(with([](Host& host) { return host.handlers.empty(); }));
        ASSERT_TRUE(script.call("group"));
        EXPECT_EQ(marks(handlers_for("app.ready")).size(), 1u);

        // A handler that unsubscribes while the event is dispatched leaves
        // the handlers collected before it to run.
        ASSERT_TRUE(script.call("leaving"));
        answers.clear();
        for (Callback const& handler : handlers_for("note.saved")) {
            std::vector<rune::Value> args { rune::Value::unit() };
            auto result = script.vm->call(handler, args);
            ASSERT_TRUE(result) << result.error().describe();
            answers.push_back(rune::testkit::show(*result));
        }
        // The first handler answers 3 after calling events::off, and the second still answers 2
        // because it was collected beforehand. Collecting afresh, as below, finds neither.
        EXPECT_EQ(answers, (std::vector<std::string> { "3", "2" }));
        EXPECT_TRUE(handlers_for("note.saved").empty());
    }

    // The functions take the present instant as an argument, so the test states its times outright
    // and never sleeps or reads a clock.
    TEST_F(HostTest, TimersOnGivenInstants)
    {
        Instant const t0 = Instant {} + 1000s;
        // Timer 1 repeats each 10 s and falls due first at t0 + 10s. Timers 2 and 3 are single
        // shots due at t0 + 5s, and so they come first in next_timer.
        auto first = add_timer(mark(1), 10s, true, t0);
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, 1u);
        ASSERT_TRUE(add_timer(mark(2), 5s, false, t0));
        ASSERT_TRUE(add_timer(mark(3), 5s, false, t0));
        EXPECT_EQ(next_timer(), t0 + 5s);
        EXPECT_EQ(due_timers(t0 + 4s), std::vector<std::uint64_t> {});
        // A timer is due at its very instant, not only after it, and timers due together come in
        // the order they were added.
        EXPECT_EQ(due_timers(t0 + 5s), (std::vector<std::uint64_t> { 2, 3 }));
        EXPECT_EQ(mark_of(fire_timer(3, t0 + 5s)), 3);
        // A single shot is removed as it fires, so the same id can't fire twice.
        EXPECT_FALSE(fire_timer(3, t0 + 5s));

        // On time: one period after its due instant. 25 s late: half a
        // period from now.
        EXPECT_EQ(mark_of(fire_timer(1, t0 + 10s)), 1);
        // Timer 1 was added first, so it is at the front. Its next instant is counted from when it
        // was due: 10 s + 10 s = 20 s after t0.
        EXPECT_EQ(with([](Host& host) { return host.timers.front().due; }), t0 + 20s);
        // This is t0 + 45s, when the firings at 20, 30 and 40 s have all passed. They aren't made
        // up one by one: the timer fires once and is next due at t0 + 50s.
        Instant const late = t0 + 20s + 25s;
        EXPECT_EQ(mark_of(fire_timer(1, late)), 1);
        EXPECT_EQ(with([](Host& host) { return host.timers.front().due; }), late + 5s);

        // Ids 4 to 33 fill the Host up to 32 timers; the refused one takes
        // no id.
        for (int i = 4; i <= 33; ++i)
            ASSERT_TRUE(add_timer(mark(i), 1s, false, t0));
        // Timers 1 and 2 are still waiting, since 3 has fired, and the loop added 30 more, which
        // makes 32.
        auto refused = add_timer(mark(99), 1s, false, t0);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "it has 32 timers waiting already: cancel one first");
        // Firing the single shot 2 frees a place. The timer that takes it gets id 34, directly
        // after 33. Cancelling the repeating timer then brings 32 down to 31.
        EXPECT_EQ(mark_of(fire_timer(2, t0 + 5s)), 2);
        auto after = add_timer(mark(7), 1s, false, t0);
        ASSERT_TRUE(after);
        EXPECT_EQ(*after, 34u);
        cancel_timer(1);
        EXPECT_EQ(with([](Host& host) { return host.timers.size(); }), 31u);
        EXPECT_EQ(next_timer(), t0 + 1s);
    }

    TEST_F(HostTest, RequestsGoingAndFinished)
    {
        for (std::int64_t i = 1; i <= 16; ++i) {
            auto id = start(mark(i));
            ASSERT_TRUE(id);
            EXPECT_EQ(*id, static_cast<std::uint64_t>(i));
        }
        auto refused = start(mark(17));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "it has 16 requests going already");
        // Marks request 4 as the sign-in under way. Finishing that request must clear the mark
        // too, or the Host would go on believing that a sign-in is open.
        with([](Host& host) { host.signing_in = 4; });
        EXPECT_EQ(mark_of(finished(4)), 4);
        EXPECT_EQ(mark_of(finished(4)), std::nullopt);
        EXPECT_FALSE(with([](Host& host) { return host.signing_in; }));
        auto next = start(mark(18));
        ASSERT_TRUE(next);
        // Ids aren't reused: the place of request 4 goes to a request with the next new id. That
        // id is 17, not 18, because the refused start used none up.
        EXPECT_EQ(*next, 17u);
    }

    TEST_F(HostTest, ChannelMessagesWaitingAndRecentShares)
    {
        for (int i = 0; i < 1024; ++i)
            ASSERT_TRUE(emit_channel("ch", Value(std::int64_t { i })));
        auto refused = emit_channel("ch", Value());
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "its channel “ch” has 1024 events waiting already");
        auto first = m_to_script->try_receive();
        ASSERT_TRUE(first);
        // The oldest event comes out first, and its value is 0, the first one emitted.
        EXPECT_EQ(std::get<to_script::Channel>(*first), (to_script::Channel { "ch", Value(std::int64_t { 0 }) }));
        // Reports to the Host that one waiting event has been taken, which leaves 1023 and makes
        // room for the next.
        channel_taken();
        EXPECT_TRUE(emit_channel("ch", Value()));

        Instant const t0 = Instant {} + 1000s;
        // Twenty shares fit within one second. The twenty-first is refused 999 ms after them and
        // allowed at exactly one second, when the earlier ones no longer count.
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(may_share(t0));
        EXPECT_FALSE(may_share(t0 + 999ms));
        EXPECT_TRUE(may_share(t0 + 1s));
    }

    TEST_F(HostTest, EachKindOfIdCountsFromOneOnItsOwn)
    {
        // The answer is queued before the question is asked, as the asking thread then blocks. It
        // is accepted only if the question's id is 1, so this also checks the first count.
        ASSERT_TRUE(m_answers->send({ 1, Answer::done() }));
        EXPECT_EQ(ask_within(question::ListHidden {}, HUNG), Answer::done());
        auto request = start(mark(1));
        auto timer = add_timer(mark(1), 1s, false, Instant {});
        ASSERT_TRUE(request && timer);
        EXPECT_EQ(*request, 1u);
        EXPECT_EQ(*timer, 1u);
        EXPECT_EQ(with([](Host& host) { return ++host.last_dialog; }), 1u);
        EXPECT_EQ(with([](Host& host) { return ++host.last_sound; }), 1u);
        std::vector<FromScript> out = sent();
        // Of the steps above, only the question sent the application a message; starting a request
        // and adding a timer did not.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(std::get<from_script::Ask>(out[0]).id, 1u);
    }

    TEST_F(HostTest, SendWakesTheApplicationEvenWhenItIsGone)
    {
        send(from_script::Log { "hello", 1 });
        EXPECT_EQ(m_wakes, 1);
        ASSERT_EQ(sent().size(), 1u);
        // Drops the application's end of the channel. Sending must then neither throw nor skip the
        // wake, so the count goes from 1 to 2 though nobody can receive the message.
        m_from_script.reset();
        send(from_script::Log { "nobody", 1 });
        EXPECT_EQ(m_wakes, 2);
    }

    TEST_F(HostTest, AGivenUpQuestionsLateAnswerIsDroppedByTheNextWait)
    {
        // The application, on a thread of its own, answers question 1 only
        // once question 2 is asked, and then question 2.
        Answerer answerer(m_answers->clone());
        // Leaves the clone inside `answerer` as the only sender the test keeps.
        m_answers.reset();
        std::thread application([&, from_script = std::move(*m_from_script)]() mutable {
            std::vector<std::uint64_t> asked;
            // Nothing is answered until both questions have arrived. As the second is asked only
            // after the first wait has ended, answer 1 is certain to be late.
            while (asked.size() < 2) {
                auto message = from_script.receive();
                ASSERT_TRUE(message);
                asked.push_back(std::get<from_script::Ask>(*message).id);
            }
            EXPECT_EQ(asked, (std::vector<std::uint64_t> { 1, 2 }));
            answerer.answer(1, Answer::value(Value("late")));
            answerer.answer(2, Answer::value(Value("second")));
        });
        m_from_script.reset();
        EXPECT_EQ(ask_within(question::EditorText {}, 0s), Answer::failed("wendle didn't answer in time"));
        // Answer 1 reaches this wait first. It has to be passed over because its id isn't 2, or
        // the script would get "late" as the reply to another question.
        EXPECT_EQ(ask_within(question::EditorText {}, HUNG), Answer::value(Value("second")));
        // The thread uses `answerer` by reference, so it must end before this function's locals
        // do.
        application.join();
    }

    TEST_F(HostTest, AClosedAnswerChannelFailsAtOnce)
    {
        // With its only sender gone, the channel closes and the wait ends at once despite the
        // limit of HUNG. The script reads the same text as after a timeout.
        m_answers.reset();
        EXPECT_EQ(ask_within(question::EditorPath {}, HUNG), Answer::failed("wendle didn't answer in time"));
        // The answer to a script thread that has ended is dropped.
        auto [sender, receiver] = wendle_shared::channel::make<Answered>();
        Answerer late(sender.clone());
        {
            // Moving the receiver into this scope destroys it at the closing brace, so the answer
            // below goes to a channel that nobody reads. The test passes if that call simply
            // returns.
            auto gone = std::move(receiver);
        }
        late.answer(1, Answer::done());
    }

    TEST_F(HostTest, TheAnswerWrappers)
    {
        Value const list = Value::List { Value("a"), Value(std::int64_t { 2 }) };
        // Keeps step with the Host's question ids, so exactly one question must follow each call
        // of `answered`. A wrapper that asked twice, or not at all, would put later answers out of
        // step.
        std::uint64_t next = 0;
        auto answered = [&](Answer answer) { ASSERT_TRUE(m_answers->send({ ++next, std::move(answer) })); };
        auto show = [](rune::Value const& value) { return rune::testkit::show(value); };

        struct Row {
            char const* name;
            Answer answer;
            std::string done;
            std::string value;
            std::string list;
            std::string id;
        };
        std::string const no_id = "fails: the board didn't say what it added";
        // Shows how the wrappers read one answer differently. An answer without a value is nothing
        // to value_of and an empty list to list_of, which hands a lone text through as it is.
        // id_of accepts only the text, and a failure passes through all four with its own words.
        Row const rows[] = {
            { "done", Answer::done(), "ok", "None", "[]", no_id },
            { "a list", Answer::value(list), "ok", "Some([\"a\", 2])", "[\"a\", 2]", no_id },
            { "a text", Answer::value(Value("card-1")), "ok", "Some(\"card-1\")", "\"card-1\"", "card-1" },
            { "failed", Answer::failed("no such note"), "fails: no such note", "fails: no such note",
                "fails: no such note", "fails: no such note" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            answered(row.answer);
            auto done = done_of(question::ListHidden {});
            EXPECT_EQ(done ? "ok" : "fails: " + done.error(), row.done);
            answered(row.answer);
            auto value = value_of(question::ListHidden {});
            EXPECT_EQ(value ? (*value ? "Some(" + show(**value) + ")" : "None") : "fails: " + value.error(), row.value);
            answered(row.answer);
            auto listed = list_of(question::ListHidden {});
            EXPECT_EQ(listed ? show(*listed) : "fails: " + listed.error(), row.list);
            answered(row.answer);
            auto id = id_of(question::ListHidden {}, "the board");
            EXPECT_EQ(id ? *id : "fails: " + id.error(), row.id);
        }
        answered(Answer::done());
        // The second argument names who should have given the id, and it opens the error text.
        auto drawing = id_of(question::ListHidden {}, "the drawing");
        ASSERT_FALSE(drawing);
        EXPECT_EQ(drawing.error(), "the drawing didn't say what it added");
    }

    TEST_F(HostTest, AFailedAnswerFailsTheScriptCallAsAPanic)
    {
        rune::Context context = rune::Context::with_std();
        rune::Module test({ "test" });
        // The native function returns the result of done_of directly, so a failed answer becomes
        // the call's own error, which the interpreter raises as a panic.
        ASSERT_TRUE(test.function("hide", rune::Arg::Text, [](rune::NativeCall&, std::string_view path) {
            return done_of(question::SetHidden { std::string(path), true });
        }));
        ASSERT_TRUE(context.install(test));
        auto runtime = context.runtime();
        ASSERT_TRUE(runtime);
        rune::Sources sources;
        sources.insert(rune::Source { "main.rn", "pub fn main() { test::hide(\"n.md\") }", std::nullopt });
        rune::Diagnostics diagnostics;
        auto unit = rune::build(sources, context, diagnostics, nullptr);
        ASSERT_TRUE(unit);
        rune::Vm vm(*runtime, *unit);
        // The interpreter runs on this thread and blocks inside the question, so the answer has to
        // be waiting before the call.
        ASSERT_TRUE(m_answers->send({ 1, Answer::failed("that path is hidden already") }));
        auto result = vm.call(*vm.lookup_function("main"), {});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), rune::VmErrorKind::Panic);
        EXPECT_EQ(result.error().describe(), "Panicked: that path is hidden already");
        std::vector<FromScript> out = sent();
        ASSERT_EQ(out.size(), 1u);
        auto const& ask = std::get<from_script::Ask>(out[0]);
        EXPECT_EQ(ask.question, Question(question::SetHidden { "n.md", true }));
    }

    TEST_F(HostTest, IconsThatTheManifestLeavesToTheScript)
    {
        Loaded script(R"(
use wendle::canvas;
use wendle::icons;
pub fn gear() { icons::draw("drawn", [#{kind: "line", from: [2, 2], to: [14, 14], note: "kept"}]) }
pub fn empty() { icons::draw("sketched", []) }
pub fn svg() { icons::set("drawn", "<svg/>") }
pub fn png() { icons::set("drawn", b"\x89PNG") }
pub fn sized(image) { icons::set("drawn", image) }
pub fn filed() { icons::set("filed", "<svg/>") }
pub fn cased() { icons::draw("Drawn", []) }
pub fn spaced() { icons::set(" drawn", "<svg/>") }
pub fn cog() { icons::draw("cog", 5) }
pub fn number() { icons::set("drawn", 5) }
pub fn far() { icons::draw("drawn", [canvas::line([1, 1], [30, 0])]) }
pub fn fast() { icons::draw("drawn", canvas::moving([canvas::dot([8, 8], 1)], canvas::spin([8, 8], 0.1))) }
pub fn odd() { icons::draw("drawn", [('c', 1)]) }
pub fn unnamed() { icons::set(1, "<svg/>") }
)");
        struct Clear {
            ~Clear() { clear(); }
        } const clear_first;
        using Table = Value::Table;

        ASSERT_TRUE(script.call("gear"));
        ASSERT_TRUE(script.call("empty"));
        ASSERT_TRUE(script.call("svg"));
        ASSERT_TRUE(script.call("png"));
        // Exactly the limit is still accepted; `over` below is one byte longer and is refused.
        auto limit = rune::Value::string(std::string(MAX_ICON_BYTES, 'x'));
        ASSERT_TRUE(limit);
        ASSERT_TRUE(script.call("sized", { *limit }));
        std::vector<FromScript> out = sent();
        // A shape written by hand goes out as the script gave it: the extra key "note" stays and
        // the coordinates remain integers.
        Value const line(Table { { "kind", "line" }, { "from", Value::List { std::int64_t { 2 }, std::int64_t { 2 } } },
            { "to", Value::List { std::int64_t { 14 }, std::int64_t { 14 } } }, { "note", "kept" } });
        ASSERT_EQ(out.size(), 5u);
        EXPECT_EQ(out[0], FromScript(from_script::DrawIcon { "drawn", Value(Value::List { line }) }));
        EXPECT_EQ(out[1], FromScript(from_script::DrawIcon { "sketched", Value(Value::List {}) }));
        EXPECT_EQ(out[2], FromScript(from_script::SetIcon { "drawn", Value("<svg/>") }));
        // A byte string travels in the same kind of value as text, with its bytes unchanged, even
        // though 0x89 can't begin valid UTF-8.
        EXPECT_EQ(out[3], FromScript(from_script::SetIcon { "drawn", Value("\x89PNG") }));
        EXPECT_EQ(out[4], FromScript(from_script::SetIcon { "drawn", Value(std::string(MAX_ICON_BYTES, 'x')) }));

        auto over = rune::Value::string(std::string(MAX_ICON_BYTES + 1, 'x'));
        ASSERT_TRUE(over);
        auto refused = script.call("sized", { *over });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().describe(), "Panicked: an icon's image is at most 256 KB");

        std::string const left = " for its script to draw ([[icons]] without a file)";
        struct Row {
            char const* fn;
            std::string said;
        };
        // Names must match the manifest exactly: a capital or a leading space makes another name,
        // and "filed" is refused because it has a file.
        Row const rows[] = {
            { "filed", "Panicked: its manifest has no icon \u201Cfiled\u201D" + left },
            { "cased", "Panicked: its manifest has no icon \u201CDrawn\u201D" + left },
            { "spaced", "Panicked: its manifest has no icon \u201C drawn\u201D" + left },
            // The name is looked at before what it is given.
            { "cog", "Panicked: its manifest has no icon \u201Ccog\u201D" + left },
            { "number", "Panicked: an icon is drawn from SVG text, or an image's bytes" },
            { "far",
                "Panicked: icon \u201Cdrawn\u201D: a shape is outside the icon's 16 by 16 box, or isn't numbers: Line "
                "{ "
                "from: [1.0, 1.0], to: [30.0, 0.0] }" },
            { "fast",
                "Panicked: icon \u201Cdrawn\u201D: a shape's motion doesn't fit: Motion { kind: Spin { origin: [8.0, "
                "8.0] }, period: 0.1, delay: 0.0 } (a period from 0.2 to 60 seconds, a delay up to 60, its origin in "
                "the box)" },
            { "odd",
                "Panicked: item 1: a Tuple can't be kept: only true or false, numbers, text, and lists and objects of "
                "those" },
        };
        for (Row const& row : rows)
            EXPECT_EQ(script.outcome(row.fn), row.said) << row.fn;
        // Checked by its kind, apart from the rows above: a name that isn't text is a type
        // mismatch, not a panic with a text of its own.
        auto unnamed = script.call("unnamed");
        ASSERT_FALSE(unnamed);
        EXPECT_EQ(unnamed.error().kind(), rune::VmErrorKind::TypeMismatch);
        EXPECT_TRUE(sent().empty()) << "nothing is sent for a refused icon";
    }

    TEST_F(HostTest, HostileValuesAreRefusedWithTheirTexts)
    {
        Loaded script(R"(
use wendle::canvas;
use wendle::icons;
pub fn deep() { let v = 1; for i in 0..100000 { v = [v]; } icons::draw("drawn", v) }
pub fn picture(image) { icons::set("drawn", image) }
pub fn crowded() { let d = []; for i in 0..65 { d.push(canvas::dot([8, 8], 1)); } icons::draw("drawn", d) }
pub fn keyed() { let t = []; for i in 0..65 { t.push([i / 2, 0]); } canvas::keys(#{alpha: t}) }
)");
        struct Clear {
            ~Clear() { clear(); }
        } const clear_first;

        // The script nests 100,000 lists, and the conversion must stop at its own depth limit
        // rather than recurse to the bottom and exhaust the stack.
        std::string const deep = script.outcome("deep");
        EXPECT_TRUE(deep.starts_with("Panicked: item 1: item 1: ")) << deep.substr(0, 80);
        EXPECT_TRUE(deep.ends_with("item 1: it nests more than 64 deep: lists and objects go at most 64 deep"))
            << deep.substr(0, 80);
        // One colon for each of the 65 "item 1:" steps, one after "Panicked" and one in "64 deep:
        // lists", 67 in all. The refusal therefore comes one level past the limit of 64.
        EXPECT_EQ(std::count(deep.begin(), deep.end(), ':'), 65 + 2);

        auto svg = rune::Value::string("<svg>" + std::string(300 * 1024, ' ') + "</svg>");
        ASSERT_TRUE(svg);
        auto big = script.call("picture", { *svg });
        ASSERT_FALSE(big);
        EXPECT_EQ(big.error().describe(), "Panicked: an icon's image is at most 256 KB");

        EXPECT_EQ(script.outcome("crowded"), "Panicked: icon \u201Cdrawn\u201D: an icon has 65 shapes; 64 at most");
        // Halving whole numbers keeps the times at 32 seconds or below, well within 60, while the
        // 65 keys are one more than a track may have.
        EXPECT_EQ(script.outcome("keyed"),
            "Panicked: canvas::keys: a shape's keys don't fit: 64 at most, each track's in time order within 60 "
            "seconds and running at least 0.2 in all, its origin in the box, shift within 16, grow 0 to 4, alpha and "
            "trace 0 to 1, a delay up to 60");
        EXPECT_TRUE(sent().empty());

        // A million keys handed to a script that may hold little more than
        // a kilobyte: the interpreter's own refusal, and nothing half made.
        Value::Table many;
        // The keys are padded to seven digits so that their text order is their number order. The
        // hint at the end is then right each time, and building the table stays quick.
        for (int i = 0; i < 1'000'000; ++i)
            many.emplace_hint(many.end(), fmt::format("{:07}", i), Value(std::int64_t { i }));
        Value const wide(std::move(many));
        {
            // Holds until the closing brace. The table was built before it, so only the conversion
            // to the script's value has to fit into the 1024 bytes.
            rune::memory::Scope const allowance(1024);
            auto refused = values::to_rune_at(wide, 0);
            ASSERT_FALSE(refused);
            EXPECT_NE(refused.error().find("memory"), std::string::npos) << refused.error();
        }

        // JSON a million brackets deep, never closed: not JSON, so no value.
        std::string const open(1'000'000, '[');
        // The failed parse still gives back an object instead of throwing, and json_to_value has
        // to recognise it and give no value.
        auto const unread = wendle_core::json::Value::parse(open, nullptr, false);
        EXPECT_EQ(values::json_to_value(unread), std::nullopt);
    }

} // namespace host_tests
} // namespace wendle_script::host
