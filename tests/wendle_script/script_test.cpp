// The application's handle on a script thread: what each sending operation
// puts on the channel, the stop on drop, drawing with a time limit, the
// timing record, and which commands a script may run.

#include "wendle_script/script.hpp"

#include "support/eventually.hpp"

#include "wendle_plugin/manifest.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace wendle_script {
namespace script_tests {

    using wendle_plugin::permission::Permission;
    using wendle_plugin::store::Value;
    using wendle_shared::channel::Receiver;
    using wendle_test::HUNG;

    // The tests below use fixed positions in this variant: the event at 0, the command at 4 and
    // the stop at the last index, 20. A changed count ends the build here, before such a position
    // can shift unseen.
    static_assert(std::variant_size_v<ToScript> == 21);
    // handle() returns its Script inside a struct, and the drop test moves one into a narrower
    // scope. With a move that can't throw, neither step can leave a half-moved handle on a
    // channel.
    static_assert(std::is_nothrow_move_constructible_v<Script>);

    // The text must parse as an id. A failed expectation is recorded but doesn't leave the
    // function, and the last line then takes the value out of the result whatever it holds.
    wendle_plugin::manifest::PluginId plugin_id(std::string_view text)
    {
        auto id = wendle_plugin::manifest::PluginId::parse(text);
        EXPECT_TRUE(id);
        return std::move(*id);
    }

    // Only the granted permissions vary. The plugin is always "a.b", which the rows of the MayRun
    // test rely on when they tell the script's own commands from another plugin's.
    wendle_plugin::grants::Gate gate_of(wendle_plugin::permission::Set granted)
    {
        return wendle_plugin::grants::Gate("a.b", "Tester", {}, {}, granted, {});
    }

    /// A Script over channels whose thread ends the test holds.
    struct Handle {
        Script script;
        // Optional so that a test can reset it: destroying the receiving end is how these tests
        // make the script look ended to its handle. The same goes for the answers below.
        std::optional<Receiver<ToScript>> to_script;
        std::optional<Receiver<Answered>> answers;
        // The very record the Script reads in times(), so a test can write through this pointer
        // and see the result through the handle.
        std::shared_ptr<SharedTime> time;
    };

    // Without a thread the test itself plays the script: what the handle sends stays in the
    // channel until the test takes it out, so nothing here depends on timing.
    Handle handle(std::optional<ScriptThread> thread = std::nullopt)
    {
        auto [to_sender, to_receiver] = wendle_shared::channel::make<ToScript>();
        // Only the receiving end goes into the Script. The sender dies when this function returns,
        // so no message from the script ever arrives through a Handle.
        auto [from_sender, from_receiver] = wendle_shared::channel::make<FromScript>();
        auto [answer_sender, answer_receiver] = wendle_shared::channel::make<Answered>();
        auto time = std::make_shared<SharedTime>();
        // The record is passed as a copy of the shared pointer, not moved, because the Handle
        // returned below keeps hold of it too.
        Script script(plugin_id("a.b"), std::move(to_sender), std::move(from_receiver), std::move(answer_sender),
            std::move(thread), time);
        return Handle { std::move(script), std::move(to_receiver), std::move(answer_receiver), time };
    }

    /// Equal messages; a draw request (which carries a sender) never is.
    bool same(ToScript const& a, ToScript const& b)
    {
        // Comparing the kinds first is what makes the std::get in the visitor valid: it would
        // throw if b held another alternative than a.
        if (a.index() != b.index())
            return false;
        return std::visit(
            [&](auto const& left) {
                using T = std::decay_t<decltype(left)>;
                // The test is made at compile time, so the comparison in the other branch is never
                // built for a draw request, and that type needs no equality operator.
                if constexpr (std::is_same_v<T, to_script::Draw>)
                    return false;
                else
                    return left == std::get<T>(b);
            },
            a);
    }

    TEST(ScriptSetup, MembersInOrderWithTheLimitsTheApplicationGives)
    {
        auto manifest
            = wendle_plugin::manifest::Manifest::parse("id = \"a.b\"\nname = \"A\"\nversion = \"1.0.0\"\n"
                                                       "author = \"A\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n");
        ASSERT_TRUE(manifest);
        // Designated initialisers compile only in declaration order.
        wendle_script::Setup const setup {
            .manifest = *manifest,
            .root = "/plugins/a.b",
            .gate = gate_of({}),
            .store = "/plugin-data/a.b/store.toml",
            .vault = std::nullopt,
            .sockets = std::nullopt,
            .keychain = std::make_shared<wendle_plugin::secrets::MemoryKeychain>(),
            .call_budget = CALL_BUDGET,
            .render_budget = RENDER_BUDGET,
            .memory_limit = MEMORY_LIMIT,
            .per_minute = PER_MINUTE,
        };
        // The limits are written out as plain numbers, so changing one of the constants fails here
        // until this test is changed with it. The memory limit is 64 times 1'048'576 bytes.
        EXPECT_EQ(setup.call_budget, 1'000'000u);
        EXPECT_EQ(setup.render_budget, 5'000'000u);
        EXPECT_EQ(setup.memory_limit, 67'108'864u);
        EXPECT_EQ(setup.per_minute, 3u);
        EXPECT_FALSE(setup.sockets);
    }

    TEST(ScriptHandle, EachSendingOperationBuildsItsMessage)
    {
        Handle h = handle();
        // One table serves several rows. The lambdas capture it by reference and the expected
        // messages hold it too, so it has to outlive the loop at the end.
        Value const table = Value::Table { { "k", Value(std::int64_t { 1 }) } };
        struct Row {
            char const* name;
            std::function<void(Script&)> call;
            ToScript expected;
        };
        // Rows are pushed one by one, which lets each message be moved in. A braced list of rows
        // would have to copy every one of them.
        std::vector<Row> rows;
        // The stamp is the last argument of the call but the first field of the message: 7 goes in
        // at the end and comes out in front. The card and board card rows turn theirs round in the
        // same way.
        rows.push_back({ "render",
            [](Script& s) {
                s.render("view/a", std::pair<std::string, std::string> { "n.md", "text" }, 7);
            },
            to_script::Render { 7, "view/a", std::pair<std::string, std::string> { "n.md", "text" } } });
        rows.push_back({ "render without note or stamp", [](Script& s) { s.render("v", std::nullopt, std::nullopt); },
            to_script::Render { std::nullopt, "v", std::nullopt } });
        rows.push_back({ "click", [](Script& s) { s.click("v", "item", std::filesystem::path("/vault/n.md")); },
            to_script::Click { "v", "item", "/vault/n.md" } });
        rows.push_back({ "command", [](Script& s) { s.command("go"); }, to_script::Command { "go" } });
        // The path comes last in the call but sits before the value in the message, so mixing up
        // the two orders shows in this row.
        rows.push_back({ "change", [&](Script& s) { s.change("v", "field", table, std::nullopt); },
            to_script::Change { "v", "field", std::nullopt, table } });
        rows.push_back({ "suggest", [](Script& s) { s.suggest("v", "field", "qu", std::filesystem::path("b.canvas")); },
            to_script::Suggest { "v", "field", "qu", "b.canvas" } });
        rows.push_back({ "heard", [&](Script& s) { s.heard("c.d", "shared", table); },
            to_script::Heard { "c.d", "shared", table, {} } });
        rows.push_back(
            { "menu", [&](Script& s) { s.menu("file", "item", table); }, to_script::Menu { "file", "item", table } });
        // Here the order turns the other way: the number 9 leads the call and ends the message.
        rows.push_back({ "template", [&](Script& s) { s.run_template(9, "date", table); },
            to_script::Template { "date", table, 9 } });
        rows.push_back({ "card", [](Script& s) { s.card("kind", "place", "n.md", 3); },
            to_script::Card { 3, "kind", "place", "n.md" } });
        rows.push_back({ "board card", [&](Script& s) { s.board_card("kind", "b.canvas", table, std::nullopt); },
            to_script::BoardCard { std::nullopt, "kind", "b.canvas", table } });
        // All rows share one handle and one channel. Each message is taken out before the next
        // call, so an operation that sent twice would put its extra message in front of the
        // following row's and fail there.
        for (Row& row : rows) {
            SCOPED_TRACE(row.name);
            row.call(h.script);
            std::optional<ToScript> got = h.to_script->try_receive();
            ASSERT_TRUE(got);
            EXPECT_TRUE(same(*got, row.expected));
        }
        // Catches a second message from the last row, which has no row after it to trip over the
        // extra.
        EXPECT_FALSE(h.to_script->try_receive());
    }

    TEST(ScriptHandle, OwnedTextAndValuesAreMovedIntoTheMessage)
    {
        Handle h = handle();
        // 200 characters are too long for the buffer inside a std::string, so the text lives on
        // the heap and a move hands over the same address. A short text would change its address
        // even when moved, and the test would prove nothing.
        std::string path(200, 'p');
        char const* const path_bytes = path.data();
        std::string board(200, 'b');
        char const* const board_bytes = board.data();
        h.script.card("kind", "place", std::move(path), std::nullopt);
        h.script.board_card("kind", std::move(board), Value(), std::nullopt);
        auto card = h.to_script->try_receive();
        auto board_card = h.to_script->try_receive();
        ASSERT_TRUE(card && board_card);
        // These are pointer comparisons, not text comparisons: a copy with equal characters would
        // fail.
        EXPECT_EQ(std::get<to_script::Card>(*card).path.data(), path_bytes);
        EXPECT_EQ(std::get<to_script::BoardCard>(*board_card).board.data(), board_bytes);
    }

    TEST(ScriptHandle, DropSendsStopBehindWhatWasSent)
    {
        Handle h = handle();
        for (int i = 0; i < 2; ++i)
            h.script.send(to_script::Event { wendle_plugin::events::AppReady {} });
        // Taken out of the Handle first, so that the queue can still be read after the Script is
        // gone.
        Receiver<ToScript> receiver = std::move(*h.to_script);
        {
            Script gone = std::move(h.script);
        }
        std::vector<std::size_t> kinds;
        // The loop ends only when receive comes back empty, with no sender left to wait for. The
        // moved-from h.script is still alive at this point, so it must not have kept a sender, or
        // the test would hang.
        while (std::optional<ToScript> got = receiver.receive())
            kinds.push_back(got->index());
        std::size_t const event = 0;
        std::size_t const stop = std::variant_size_v<ToScript> - 1;
        EXPECT_EQ(kinds, (std::vector<std::size_t> { event, event, stop }));
    }

    TEST(ScriptHandle, DropReturnsWhileTheThreadIsBusyAndTheThreadDrainsTheQueue)
    {
        // The channels are made by hand, since the thread's closure needs the receiver before the
        // Script that owns the thread can be built. handle() takes the finished thread and
        // couldn't give that.
        auto [to_sender, to_receiver] = wendle_shared::channel::make<ToScript>();
        auto [from_sender, from_receiver] = wendle_shared::channel::make<FromScript>();
        auto [answer_sender, answer_receiver] = wendle_shared::channel::make<Answered>();
        std::promise<void> call_ends;
        struct Seen {
            std::mutex lock;
            std::vector<std::size_t> kinds;
        };
        // Shared with the closure, because dropping the Script doesn't join the thread: the list
        // has to stay alive for as long as either side uses it.
        auto seen = std::make_shared<Seen>();
        // The thread is inside a long call until the test lets it out, which
        // it does only after the drop returned.
        auto thread
            = ScriptThread::spawn([receiver = std::move(to_receiver), ends = call_ends.get_future(), seen]() mutable {
                  ends.wait();
                  while (std::optional<ToScript> got = receiver.receive()) {
                      std::lock_guard lock(seen->lock);
                      // Recorded before the check for the stop, so the stop itself appears in the
                      // list as its last entry.
                      seen->kinds.push_back(got->index());
                      if (std::holds_alternative<to_script::Stop>(*got))
                          return;
                  }
              });
        ASSERT_TRUE(thread);
        {
            Script script(plugin_id("a.b"), std::move(to_sender), std::move(from_receiver), std::move(answer_sender),
                std::move(thread), std::make_shared<SharedTime>());
            script.command("first");
            script.command("second");
        }
        // A zero wait only asks, and the answer must be no: the thread is still held by the
        // promise. Had the drop joined the thread, the test would never get here, because the
        // release comes afterwards.
        EXPECT_FALSE(wait_for_ended(std::chrono::steady_clock::duration::zero()));
        call_ends.set_value();
        // Both commands and the stop were queued while the thread was held, so after its release
        // it works through all three and returns at the stop.
        EXPECT_TRUE(wait_for_ended(HUNG));
        std::size_t const command = 4;
        std::size_t const stop = std::variant_size_v<ToScript> - 1;
        std::lock_guard lock(seen->lock);
        EXPECT_EQ(seen->kinds, (std::vector<std::size_t> { command, command, stop }));
    }

    TEST(ScriptHandle, AnswersAtOnceAndFromAnotherThreadReachTheScript)
    {
        Handle h = handle();
        h.script.answer(1, Answer::done());
        // The answerer is moved into the thread and doesn't need the Script itself. Joining
        // straight away fixes the order, so answer 1 is in the queue before answer 2.
        std::thread([answerer = h.script.answerer()]() mutable {
            answerer.answer(2, Answer::value(Value("later")));
        }).join();
        EXPECT_EQ(h.answers->try_receive(), (Answered { 1, Answer::done() }));
        EXPECT_EQ(h.answers->try_receive(), (Answered { 2, Answer::value(Value("later")) }));
    }

    TEST(ScriptHandle, AScriptThatEndedTakesEveryCallSilently)
    {
        Handle h = handle();
        // Taken while the script still runs, to show that a drawer and an answerer from before the
        // end behave the same as one asked for afterwards.
        Drawer taken_before = h.script.drawer();
        Answerer answerer = h.script.answerer();
        h.to_script.reset();
        h.answers.reset();
        h.script.render("v", std::nullopt, std::nullopt);
        h.script.click("v", "i", std::nullopt);
        h.script.command("c");
        h.script.change("v", "c", Value(), std::nullopt);
        h.script.suggest("v", "f", "q", std::nullopt);
        h.script.heard("c.d", "n", Value());
        h.script.menu("p", "i", Value());
        h.script.run_template(1, "f", Value());
        h.script.card("k", "p", "n.md", std::nullopt);
        h.script.board_card("k", "b.canvas", Value(), std::nullopt);
        // Of the sending calls here, send is the one whose result is checked: false says the
        // message reached nobody. The named operations above give no sign and must simply not
        // throw.
        EXPECT_FALSE(h.script.send(to_script::Preview { "tour" }));
        h.script.answer(1, Answer::done());
        answerer.answer(2, Answer::done());
        Drawn const not_running = Failure { "its script isn't running" };
        // The words differ from those of a time-out, which shows that the drawer noticed the
        // closed channel and didn't wait out the limit.
        EXPECT_EQ(taken_before.draw("chart", "x", Value(), HUNG), not_running);
        EXPECT_EQ(h.script.drawer().draw("chart", "x", Value(), HUNG), not_running);
        EXPECT_EQ(h.script.times(), wendle_perf::ScriptTime {});
    }

    TEST(ScriptDrawer, TimeOutsRepliesAndTheirOwnChannels)
    {
        Handle h = handle();
        Drawer drawer = h.script.drawer();
        Drawn const too_late = Failure { "its script didn't draw it in time" };

        // Nothing answers within a zero timeout; the reply that comes after
        // finds nobody waiting.
        EXPECT_EQ(drawer.draw("chart", "a", Value(), std::chrono::steady_clock::duration::zero()), too_late);
        // Running out of time doesn't take the request back: it is still in the queue for the
        // script to find.
        std::optional<ToScript> late = h.to_script->try_receive();
        ASSERT_TRUE(late);
        auto& first = std::get<to_script::Draw>(*late);
        EXPECT_EQ(first.language, "chart");
        EXPECT_EQ(first.source, "a");
        // False, because the drawer gave up its receiver when it returned. The script learns this
        // way that its drawing went nowhere.
        EXPECT_FALSE(first.reply.send(std::string("<svg/>")));

        // The script's side, on a thread of its own: drops the first request
        // unanswered, answers the second with a failure and the third with
        // a drawing after a stale reply on the second's channel.
        std::thread script([&] {
            // Resetting the message destroys the reply's sender. The drawer sees that no answer
            // can come and returns at once, with the same words as a real time-out.
            auto dropped = h.to_script->receive();
            dropped.reset();
            auto failing = h.to_script->receive();
            // The message behind this reference stays alive to the end of the closure, which keeps
            // the second reply channel usable for the stale answer sent after the third request
            // arrived.
            auto& failing_draw = std::get<to_script::Draw>(*failing);
            (void)failing_draw.reply.send(Failure { "its own words" });
            auto drawing = h.to_script->receive();
            (void)failing_draw.reply.send(std::string("stale"));
            (void)std::get<to_script::Draw>(*drawing).reply.send(std::string("<svg>3</svg>"));
        });
        // The three draws run one after another and match the three receives of the thread in
        // order. With one draw fewer the thread would wait for a request and the join would hang.
        EXPECT_EQ(drawer.draw("chart", "b", Value(), HUNG), too_late);
        EXPECT_EQ(drawer.draw("chart", "c", Value(), HUNG), Drawn(Failure { "its own words" }));
        EXPECT_EQ(drawer.draw("chart", "d", Value(), HUNG), Drawn(std::string("<svg>3</svg>")));
        script.join();
    }

    TEST(ScriptDrawer, ALateReplyIsHandedOnOnlyWhileTheScriptMayStillAnswer)
    {
        Handle h = handle();
        Drawer const drawer = h.script.drawer();
        std::optional<wendle_shared::channel::Receiver<Drawn>> kept;
        // Called by draw only when the time ran out while the script still held the request. It
        // stores the receiver, so the reply channel outlives the draw.
        auto const keep = [&](wendle_shared::channel::Receiver<Drawn> reply) { kept = std::move(reply); };

        // Still held by the script when the time runs out: the reply comes
        // to whoever kept its receiver.
        EXPECT_EQ(drawer.draw("chart", "a", Value(), std::chrono::steady_clock::duration::zero(), keep),
            Drawn(Failure { "its script didn't draw it in time" }));
        ASSERT_TRUE(kept);
        std::optional<ToScript> held = h.to_script->try_receive();
        ASSERT_TRUE(held);
        // True here, where the same send was false in the test above: the kept receiver is still
        // listening.
        EXPECT_TRUE(std::get<to_script::Draw>(*held).reply.send(std::string("<svg/>")));
        EXPECT_EQ(kept->try_receive(), Drawn(std::string("<svg/>")));

        // Dropped unanswered: there is nothing to wait for, so nothing is kept.
        kept.reset();
        // The received message is a temporary and dies at the end of the statement, taking the
        // reply's sender with it unanswered.
        std::thread script([&] { (void)h.to_script->receive(); });
        EXPECT_EQ(
            drawer.draw("chart", "b", Value(), HUNG, keep), Drawn(Failure { "its script didn't draw it in time" }));
        script.join();
        EXPECT_FALSE(kept);

        // Answered in time, and never sent: nothing is kept either.
        std::thread answering([&] {
            auto asked = h.to_script->receive();
            (void)std::get<to_script::Draw>(*asked).reply.send(std::string("<svg>c</svg>"));
        });
        EXPECT_EQ(drawer.draw("chart", "c", Value(), HUNG, keep), Drawn(std::string("<svg>c</svg>")));
        answering.join();
        // Only after the join, because the answering thread reads through this same optional.
        h.to_script.reset();
        EXPECT_EQ(drawer.draw("chart", "d", Value(), HUNG, keep), Drawn(Failure { "its script isn't running" }));
        EXPECT_FALSE(kept);
    }

    TEST(ScriptTimes, AFreshScriptHasTheEmptyRecordAndAFailedUpdateChangesNothing)
    {
        Handle h = handle();
        wendle_perf::ScriptTime const empty = h.script.times();
        EXPECT_EQ(empty.compile_ms, 0);
        EXPECT_EQ(empty.calls, 0u);
        EXPECT_EQ(empty.total_ms, 0);
        EXPECT_EQ(empty.allocations, 0u);
        EXPECT_FALSE(empty.slowest);
        EXPECT_TRUE(empty.parts.empty());

        h.time->update([](wendle_perf::ScriptTime& time) {
            time.calls = 1;
            time.slowest = std::pair<std::string, double> { "event note.saved", 2.5 };
        });
        // The closure changes the count and then throws. The exception must reach the caller, and
        // the 99 must not reach the record.
        EXPECT_THROW(h.time->update([](wendle_perf::ScriptTime& time) {
            time.calls = 99;
            throw std::runtime_error("halfway");
        }),
            std::runtime_error);
        wendle_perf::ScriptTime const after = h.script.times();
        // Still the values of the first update, so a reader never sees half of a failed one.
        EXPECT_EQ(after.calls, 1u);
        EXPECT_EQ(after.slowest, (std::pair<std::string, double> { "event note.saved", 2.5 }));
    }

    TEST(MayRun, ACommandOfWendleOrOfTheScriptsOwnPlugin)
    {
        // The rows hold references to these gates, so the gates have to be named objects that
        // outlive the table.
        auto const commands = gate_of({ Permission::Commands });
        auto const both = gate_of({ Permission::Commands, Permission::Editor });
        auto const none = gate_of({});
        std::string const another = "is another plugin's command: a script runs only its own, and wendle's";
        struct Row {
            char const* name;
            wendle_plugin::grants::Gate const& gate;
            std::string_view command;
            // Empty when no owner is named; the command's prefix then decides whose it is. A named
            // owner decides alone.
            std::optional<std::string_view> owner;
            bool changes_note;
            std::optional<std::string> refused;
        };
        // The rows also fix the order of the rules: the permission comes first, then whose command
        // it is, then whether it changes the note. "plugin.a.bc.x" is refused to "a.b" because the
        // id must be followed by a dot, not merely begin the same, while "plugin.c.d.x" runs once
        // its owner is given as "a.b".
        Row const rows[] = {
            { "no commands permission, before any other rule", none, "plugin.c.d.x", "c.d", true,
                none.check(Permission::Commands) },
            { "built-in", commands, "note.new", std::nullopt, false, std::nullopt },
            { "own by prefix", commands, "plugin.a.b.x", std::nullopt, false, std::nullopt },
            { "another's by prefix", commands, "plugin.c.d.x", std::nullopt, false, "“plugin.c.d.x” " + another },
            { "the prefix alone", commands, "plugin.", std::nullopt, false, "“plugin.” " + another },
            { "a longer id is not the plugin", commands, "plugin.a.bc.x", std::nullopt, false,
                "“plugin.a.bc.x” " + another },
            { "another owner", commands, "plugin.a.b.x", "c.d", false, "“plugin.a.b.x” " + another },
            { "an owner that starts like it", commands, "x", "a.bc", false, "“x” " + another },
            { "its own owner skips the prefix", commands, "plugin.c.d.x", "a.b", false, std::nullopt },
            { "changes the note without editor", commands, "editor.bold", std::nullopt, true,
                "“editor.bold” changes the note in front: " + *commands.check(Permission::Editor) },
            { "changes the note with editor", both, "editor.bold", std::nullopt, true, std::nullopt },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(may_run(row.gate, row.command, row.owner, row.changes_note), row.refused);
        }
    }

} // namespace script_tests
} // namespace wendle_script
