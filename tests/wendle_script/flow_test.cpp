// Channels inside one script, shares out of it, what it hears, and its
// timers: called through the script as a plugin would, delivered by the
// Runner as the message loop would.

#include "runner_fixture.hpp"

#include "wendle_script/handles/flow.hpp"
#include "wendle_script/host/host.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace flow_tests {

using namespace wendle_script;
using wendle_plugin::permission::Permission;
using Value = wendle_plugin::store::Value;

// The tests call these functions by name. one, two, three and echo log their own name with the
// value, so the log shows which handlers ran and in what order; fails logs nothing and returns an
// error. Asking for a channel by the same name again gives the same channel, which is how
// on_emit_off takes away the handler it added through c.
constexpr char const* SCRIPT = R"(
use wendle::events;
use wendle::log;
use wendle::perf;
pub fn one(v) { log::info(`one ${v}`); }
pub fn two(v) { log::info(`two ${v}`); }
pub fn three(v) { log::info(`three ${v}`); }
pub fn fails(v) { Err("no") }
pub fn echo(v) { log::info(`echo ${v}`); events::channel("b").emit(v + 1); }

pub fn emit_then_on() { let c = events::channel("a"); c.emit(1); c.on(one); }
pub fn on_emit_off() { let c = events::channel("a"); c.on(one); c.emit(2); events::channel("a").off(); }
pub fn nested() { events::channel("a").on(echo); events::channel("b").on(two); events::channel("a").emit(1); }
pub fn failing_first() {
    let c = events::channel("a"); c.on(fails); c.on(two); c.on(three); c.emit(7);
}
pub fn twice() { let c = events::channel("a"); c.on(one); c.on(one); c.emit(3); }
pub fn emit(name, v) { events::channel(name).emit(v); }
pub fn emit_function() { events::channel("a").emit(one); }
pub fn channel(name) { events::channel(name); }

pub fn share(v) { events::share("s").emit(v); }
pub fn hear(plugin, name) { events::from(plugin, name).on(one); }
pub fn hear_off(plugin, name) { events::from(plugin, name).off(); }

pub fn timed(name) { perf::start(name).stop() }
pub fn stopped_twice() { let t = perf::start("parse"); let a = t.stop(); let b = t.stop(); [a, b] }
)";

// A test calls into the script with run(), which may leave messages in the script's inbox
// (m_to_script). pump() serves those, and whatever the script sends out, log lines and shares
// alike, collects in m_from_script until taken() empties it. Nothing is delivered unless a test
// pumps or serves, so a test can look at the state between an emit and its delivery.
class Flow : public wendle_script::testing::RunnerTest {
protected:
    void adjust(wendle_script::Setup& setup) override
    {
        // The only two plugins this one hears; the tests use other ids, such as x.y, for those it
        // doesn't. The results of parse are dereferenced unchecked, so the ids written here must
        // be well formed.
        setup.manifest.hears
            = { *wendle_plugin::manifest::PluginId::parse("c.d"), *wendle_plugin::manifest::PluginId::parse("e.f") };
    }
    void SetUp() override
    {
        // Both permissions are needed even by tests that neither share nor hear: SCRIPT names
        // events::share and events::from, and a script that names them without the permission
        // doesn't compile.
        load(SCRIPT, "", { Permission::PluginsShare, Permission::PluginsHear });
        // The host now reads the test's clock, so the time that share limits and timers see moves
        // only as m_clock is told to.
        host::with([&](host::Host& h) { h.clock = m_clock.now(); });
    }

    /// Calls `function`: the text of the error it raised, or "".
    std::string run(char const* function, std::vector<Value> arguments = {})
    {
        auto outcome = m_runner->run(fn(function), std::move(arguments), 1'000'000);
        if (outcome)
            return "";
        // An error the script raised comes back without this prefix, so "Panicked: no" gives "no".
        // Any other failure is marked "not raised: ", which keeps it from passing for an expected
        // message.
        constexpr std::string_view RAISED = "Panicked: ";
        std::string const& text = outcome.error();
        return text.starts_with(RAISED) ? text.substr(RAISED.size()) : "not raised: " + text;
    }

    /// Serves what waits in the script's own inbox, as the loop takes it,
    /// until none is left; gives each failure in turn.
    std::vector<std::string> pump()
    {
        std::vector<std::string> failures;
        // The inbox is asked again after every message, so what a handler emits while being served
        // is delivered in the same pump. A failure is noted and the loop goes on. A script whose
        // handlers kept emitting to each other would never let this end.
        while (auto message = m_to_script->try_receive()) {
            if (std::optional<std::string> failed = m_runner->serve(std::move(*message)))
                failures.push_back(*failed);
        }
        return failures;
    }

    /// The log lines the script wrote, taken.
    std::vector<std::string> lines()
    {
        // Empties the whole outbox and keeps only the logs: a share waiting there is lost. A test
        // that wants both has to sort the result of one taken() itself.
        std::vector<std::string> out;
        for (FromScript const& message : taken()) {
            if (auto const* log = std::get_if<from_script::Log>(&message))
                out.push_back(log->text);
        }
        return out;
    }

    std::vector<FromScript> taken()
    {
        std::vector<FromScript> out;
        while (auto got = m_from_script->try_receive())
            out.push_back(std::move(*got));
        return out;
    }

    // The host's own count of undelivered emits, kept apart from the length of the inbox. The
    // tests compare the two, because an emit has to raise both or neither.
    std::uint64_t waiting() const
    {
        return host::with([](host::Host& h) { return h.channel_waiting; });
    }
};

using Lines = std::vector<std::string>;

TEST_F(Flow, AnEmitReachesTheHandlersThereWhenTheLoopTakesItNeverDuringTheCall)
{
    // A handler added after the emit, in the same call, still hears it.
    EXPECT_EQ(run("emit_then_on"), "");
    EXPECT_EQ(lines(), Lines {}) << "nothing runs inside the emit";
    EXPECT_EQ(waiting(), 1u);
    EXPECT_EQ(pump(), Lines {});
    EXPECT_EQ(lines(), Lines { "one 1" });
    EXPECT_EQ(waiting(), 0u);

    // One taken away before the loop came to it hears nothing; the count
    // still comes back down.
    host::with([](host::Host& h) { h.listeners.clear(); });
    EXPECT_EQ(run("on_emit_off"), "");
    // The emit stays queued although its only handler is gone. Handlers are looked up at delivery,
    // so serving it calls nobody but still lowers the count.
    EXPECT_EQ(waiting(), 1u);
    EXPECT_EQ(pump(), Lines {});
    EXPECT_EQ(lines(), Lines {});
    EXPECT_EQ(waiting(), 0u);

    // An emit inside a handler comes after the delivery it was made in.
    EXPECT_EQ(run("nested"), "");
    EXPECT_EQ(pump(), Lines {});
    // echo gets 1, logs it and emits 1 + 1 on "b"; that second message is served by the same
    // pump().
    EXPECT_EQ(lines(), (Lines { "echo 1", "two 2" }));

    // The same function twice is called twice.
    host::with([](host::Host& h) { h.listeners.clear(); });
    EXPECT_EQ(run("twice"), "");
    EXPECT_EQ(pump(), Lines {});
    EXPECT_EQ(lines(), (Lines { "one 3", "one 3" }));
}

TEST_F(Flow, TheFirstFailingHandlerEndsItsDeliveryOnlyAndNamesTheChannel)
{
    // Handlers run in the order they were added: fails, two, three. The error of the first ends
    // the delivery, so two and three log nothing for 7.
    EXPECT_EQ(run("failing_first"), "");
    EXPECT_EQ(pump(), Lines { "channel a: no" });
    EXPECT_EQ(lines(), Lines {});
    // The failure removed no handler, so the second emit meets fails again and ends in the same
    // way.
    EXPECT_EQ(run("emit", { Value("a"), Value(std::int64_t { 8 }) }), "");
    EXPECT_EQ(pump(), Lines { "channel a: no" });
    // Failing again: the next emit is delivered afresh, from the first.
    host::with([](host::Host& h) { h.listeners.erase(h.listeners.begin()); });
    // With the first listener, fails, erased, the two left hear 9. The values 7 and 8 aren't
    // delivered to them later.
    EXPECT_EQ(run("emit", { Value("a"), Value(std::int64_t { 9 }) }), "");
    EXPECT_EQ(pump(), Lines {});
    EXPECT_EQ(lines(), (Lines { "two 9", "three 9" }));
}

TEST_F(Flow, AThousandAndTwentyFourWaitAcrossEveryChannelAndARefusedEmitLeavesNoTrace)
{
    // Odd numbers go to "a" and even ones to "b", 512 each. The next emit, on "c", is refused
    // although "c" itself has none waiting: the limit is on the sum, and the message just names
    // the channel that was tried.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(run("emit", { Value(i % 2 ? "a" : "b"), Value(std::int64_t { i }) }), "") << i;
    EXPECT_EQ(run("emit", { Value("c"), Value(std::int64_t { 0 }) }),
        "its channel \u201cc\u201d has 1024 events waiting already");
    EXPECT_EQ(waiting(), 1024u);
    EXPECT_EQ(m_to_script->waiting(), 1024u);
    // No handler was added to either channel, yet serving the messages frees their places, and an
    // emit is taken again.
    EXPECT_EQ(pump(), Lines {});
    EXPECT_EQ(waiting(), 0u);
    EXPECT_EQ(run("emit", { Value("c"), Value(std::int64_t { 0 }) }), "");

    // A value that isn't plain data is refused before anything is queued.
    pump();
    // Only the fact of an error is checked, not its words. Both counts must stay at 0, so the
    // value has to be converted before the emit is counted or queued.
    EXPECT_NE(run("emit_function"), "");
    EXPECT_EQ(waiting(), 0u);
    EXPECT_EQ(m_to_script->waiting(), 0u);
}

TEST_F(Flow, ChannelShareAndHeardNamesAreKeysAndWhoItHearsIsToldFirst)
{
    std::string const key_rule
        = "can't name what it adds: use lowercase letters, digits, - _ and ., starting with a letter";
    struct Row {
        std::string name;
        bool passes;
    };
    std::vector<Row> const rows = {
        { "", false },
        { std::string(41, 'a'), false },
        { "1a", false },
        { "Ab", false },
        { "a b", false },
        { std::string(40, 'a'), true },
        { "a-b_c.9", true },
    };
    for (Row const& row : rows) {
        // An empty text means the name is accepted, as run() gives it. The same rows go through
        // channel() and from(), which must refuse with the same words; 40 letters pass and 41
        // don't.
        std::string const refused = row.passes ? "" : "\u201c" + row.name + "\u201d " + key_rule;
        EXPECT_EQ(run("channel", { Value(row.name) }), refused) << row.name;
        EXPECT_EQ(run("hear", { Value("c.d"), Value(row.name) }), refused) << row.name;
    }
    // A plugin it doesn't hear is told before a bad name; ids are compared
    // byte for byte.
    std::string const unheard = "it doesn't hear \u201cx.y\u201d: name it in plugin.toml's [plugins] hears";
    // Wrong twice over, in the plugin and in the name: the plugin's reason has to win.
    EXPECT_EQ(run("hear", { Value("x.y"), Value("Bad Name") }), unheard);
    EXPECT_EQ(run("hear", { Value("C.D"), Value("s") }),
        "it doesn't hear \u201cC.D\u201d: name it in plugin.toml's [plugins] hears");
}

TEST_F(Flow, HeardOffForgetsThatPluginAndNameOnly)
{
    host::with([](host::Host& h) { h.hearers.clear(); });
    // Two plugins sharing one name, and one plugin with two names, so that an off() matching only
    // the plugin or only the name would remove too much and show in the counts below.
    for (auto [plugin, name] : { std::pair { "c.d", "s" }, std::pair { "e.f", "s" }, std::pair { "c.d", "t" } })
        ASSERT_EQ(run("hear", { Value(plugin), Value(name) }), "");
    EXPECT_EQ(run("hear_off", { Value("c.d"), Value("s") }), "");
    EXPECT_EQ(host::hearers("c.d", "s").size(), 0u);
    EXPECT_EQ(host::hearers("e.f", "s").size(), 1u);
    EXPECT_EQ(host::hearers("c.d", "t").size(), 1u);

    // Delivered with the sharer's name in a failure.
    ASSERT_EQ(run("hear", { Value("c.d"), Value("s") }), "");
    // Handed straight to the Runner instead of through the inbox, since no other plugin runs here.
    // No value in return means that no handler failed.
    EXPECT_EQ(m_runner->serve(to_script::Heard { "c.d", "s", Value(std::int64_t { 5 }), {} }), std::nullopt);
    EXPECT_EQ(lines(), Lines { "one 5" });
    // Put in front of the handler already there, so fails runs first and one logs nothing for 6.
    host::with([&](host::Host& h) { h.hearers.insert(h.hearers.begin(), { { "c.d", "s" }, fn("fails") }); });
    EXPECT_EQ(m_runner->serve(to_script::Heard { "c.d", "s", Value(std::int64_t { 6 }), {} }), "c.d's s: no");
    EXPECT_EQ(lines(), Lines {});
}

TEST_F(Flow, ASharesWeightAndRateAreBoundedAndARefusedShareIsNotCounted)
{
    // Takes everything from the outbox and keeps the shares, so each call sees only what was sent
    // since the last one.
    auto const shares = [&] {
        std::vector<from_script::Share> out;
        for (FromScript& message : taken()) {
            if (auto* share = std::get_if<from_script::Share>(&message))
                out.push_back(std::move(*share));
        }
        return out;
    };
    // Exactly 64 KB of text passes and one byte more doesn't. The refused one leaves no message,
    // so a single share is found below.
    EXPECT_EQ(run("share", { Value(std::string(65'536, 'x')) }), "");
    EXPECT_EQ(run("share", { Value(std::string(65'537, 'x')) }), "what it shares is at most 64 KB");
    std::vector<from_script::Share> const sent = shares();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "s");
    EXPECT_EQ(std::get<std::string>(sent[0].value.value).size(), 65'536u);

    // 20 within a second, the first already sent above at this instant.
    for (int i = 1; i < 20; ++i)
        ASSERT_EQ(run("share", { Value(std::int64_t { i }) }), "") << i;
    // The large share and the 19 of the loop make 20 at one instant, so this is the 21st. The
    // refused 65'537 bytes took no place among them, or the loop would have failed at 19.
    EXPECT_EQ(run("share", { Value(std::int64_t { 20 }) }), "it shared more than 20 times in a second");
    EXPECT_EQ(shares().size(), 19u);
    // Exactly one second after them all, they no longer count; the refused
    // one never did.
    *m_clock.at += std::chrono::milliseconds(999);
    // At 999 ms the first 20 still count; at 1000 ms they no longer do. Had this refused try been
    // counted, only 19 of the next 20 would pass.
    EXPECT_EQ(run("share", { Value(std::int64_t { 21 }) }), "it shared more than 20 times in a second");
    *m_clock.at += std::chrono::milliseconds(1);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(run("share", { Value(std::int64_t { i }) }), "") << i;
    EXPECT_EQ(shares().size(), 20u);
}

TEST_F(Flow, ATimersNameIsTrimmedAndCountedOnceUnderIt)
{
    struct Row {
        std::string given;
        std::string counted;
    };
    // 40 characters but 80 bytes, so the row that accepts it shows that the limit counts
    // characters and not bytes.
    std::string const two_bytes = [] {
        std::string out;
        for (int i = 0; i < 40; ++i)
            out += "\u00e9";
        return out;
    }();
    // Spaces at the ends go before the length is judged: 40 letters between two spaces are 42
    // characters but pass. The wide space U+3000 is trimmed as well. A tab, a line break or U+0085
    // inside a name refuses it instead of being dropped.
    std::vector<Row> const rows = {
        { "   ", "" },
        { "", "" },
        { "  parse  ", "parse" },
        { " " + std::string(40, 'p') + " ", std::string(40, 'p') },
        { std::string(41, 'p'), "" },
        { two_bytes, two_bytes },
        { two_bytes + "\u00e9", "" },
        { "a\tb", "" },
        { "a\nb", "" },
        { "a\u0085b", "" },
        { "\u3000wide\u3000", "wide" },
    };
    for (Row const& row : rows) {
        auto name = handles::timer_name(row.given);
        // A row with nothing in counted stands for a refusal.
        if (row.counted.empty()) {
            ASSERT_FALSE(name) << row.given;
            EXPECT_EQ(name.error(), "a timer's name is a few words: 1 to 40 characters");
        } else {
            ASSERT_TRUE(name) << row.given;
            EXPECT_EQ(*name, row.counted);
        }
    }
    EXPECT_EQ(run("timed", { Value("   ") }), "a timer's name is a few words: 1 to 40 characters");

    // The clock moves 5 ms at every reading: start reads once, stop once.
    *m_clock.step = std::chrono::milliseconds(5);
    auto twice = m_runner->run(fn("stopped_twice"), {}, 1'000'000);
    ASSERT_TRUE(twice);
    // The second stop gives the first one's result again; measured anew it would be 10.0.
    EXPECT_EQ(rune::testkit::show(*twice), "[5.0, 5.0]");
    ASSERT_TRUE(m_runner->run(fn("timed"), { Value("  parse  ") }, 1'000'000));
    std::vector<wendle_perf::ScriptPart> const parts = m_time->copy().parts;
    // "parse" and "  parse  " are trimmed to the same name and share one part. The blank name
    // refused earlier left none.
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "parse");
    EXPECT_EQ(parts[0].count, 2u) << "twice under one name, the second stop counting nothing";
    // 5 ms from stopped_twice and 5 ms from timed; the repeated stop adds neither time nor count.
    EXPECT_DOUBLE_EQ(parts[0].total_ms, 10.0);

    auto const start = std::chrono::steady_clock::time_point {} + std::chrono::seconds(10);
    // An end before the start gives 0, not -1000. The next line shows that fractions of a
    // millisecond are kept.
    EXPECT_EQ(handles::elapsed_ms(start, start - std::chrono::seconds(1)), 0.0);
    EXPECT_DOUBLE_EQ(handles::elapsed_ms(start, start + std::chrono::microseconds(1500)), 1.5);
}

TEST(FlowNames, WithoutTheirPermissionShareAndHeardDontExist)
{
    struct Row {
        std::string body;
        wendle_plugin::permission::Set permissions;
        bool compiles;
    };
    // Each permission opens only its own function: from() stays unknown to a script that may
    // share. Channels and timers need none.
    std::vector<Row> const rows = {
        { R"(wendle::events::channel("a").emit(1);)", {}, true },
        { R"(wendle::events::share("a").emit(1);)", {}, false },
        { R"(wendle::events::share("a").emit(1);)", { Permission::PluginsShare }, true },
        { R"(wendle::events::from("c.d", "a").off();)", { Permission::PluginsShare }, false },
        { R"(wendle::events::from("c.d", "a").off();)", { Permission::PluginsHear }, true },
        { R"(wendle::perf::start("a").stop();)", {}, true },
    };
    for (Row const& row : rows) {
        wendle_script::testing::PluginFolder const folder("a.b", "pub fn main() { " + row.body + " }");
        wendle_script::Setup const setup = folder.setup();
        auto compiled = compile(setup.root, setup.manifest, row.permissions);
        // compile() gets the row's permissions and nothing is run, so a missing one shows when the
        // script is compiled and not first when the call is reached.
        EXPECT_EQ(compiled.has_value(), row.compiles) << row.body;
    }
}

} // namespace flow_tests
