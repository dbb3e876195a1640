// Plain values, script values and JSON each way: what each kind becomes,
// the refusals with where they sit, the depth limit and the round trips;
// paths made relative to a vault, and the value an event's handler is given.

#include "wendle_script/values.hpp"

#include "plugin_fixture.hpp"

#include "rune/vm.hpp"
#include "wendle_script/compile.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/names/event.hpp"
#include "wendle_script/worker.hpp"

#include "support/script.hpp"

#include "rune/adapter.hpp"
#include "rune/memory.hpp"
#include "wendle_script/names/color.hpp"
#include "wendle_script/names/command.hpp"
#include "wendle_script/names/icon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace wendle_script::values {
namespace values_tests {

    using wendle_plugin::store::Value;
    namespace ev = wendle_plugin::events;
    using Table = Value::Table;

    /// The event's value read back as plain data: name values read as
    /// their ids, so a whole value compares as one table.
    Value plain(ev::Event const& event, std::optional<std::string> vault = "/v")
    {
        // The event goes through the real conversion to a script value and back, so a row checks
        // what a handler would see rather than an internal table.
        auto made = values::event(event, vault);
        EXPECT_TRUE(made) << made.error();
        auto kept = from_rune_at(*made, 0);
        EXPECT_TRUE(kept) << kept.error();
        // A failed conversion gives an empty Value, so the caller's comparison fails too and names
        // its row. ASSERT macros can't be used here, because they return nothing from a function
        // that must return a Value.
        return kept ? *kept : Value();
    }

    // A pressed key with just the first of the five flags set. The rows expect it back as shift
    // being true while ctrl, alt, command and taken are false, so a mix-up between shift and one
    // of the others shows.
    ev::Which key(std::string name)
    {
        return ev::Which { std::move(name), true, false, false, false, false };
    }

    // Whole tables are compared, so a key too many fails a row just as a missing or wrong one
    // does.
    TEST(ScriptEventValue, EachEventGivesItsNameKindAndOwnKeys)
    {
        // The vault comes last and has a default, so a row names it only where the root matters:
        // none at all, or one with a closing slash.
        struct Row {
            char const* name;
            ev::Event event;
            Table expected;
            std::optional<std::string> vault = "/v";
        };
        // Some rows differ by what is absent. An unrecognised key has no "which", a key event
        // without a key also drops "key" and the modifiers, and a lifecycle event has a name but
        // no kind. A byte that is not UTF-8, such as \xff, comes back as U+FFFD, whose three bytes
        // are EF BF BD.
        Row const rows[] = {
            { "a saved note", ev::NoteSaved { "/v/Projects/Plan.md" },
                { { "name", "note.saved" }, { "kind", "note.saved" }, { "path", "Projects/Plan.md" } } },
            { "a renamed note", ev::NoteRenamed { "/v/a.md", "/v/b/c.md" },
                { { "name", "note.renamed" }, { "kind", "note.renamed" }, { "from", "a.md" }, { "to", "b/c.md" } } },
            { "an opened vault", ev::VaultOpened { "/home/me/Notes" },
                { { "name", "vault.opened" }, { "kind", "vault.opened" }, { "name_of_vault", "Notes" } } },
            { "the root opened", ev::VaultOpened { "/" },
                { { "name", "vault.opened" }, { "kind", "vault.opened" }, { "name_of_vault", "" } } },
            { "a key down in the editor",
                ev::KeyDown { key("arrow-down"), ev::KeySource { ev::SourceKind::Editor, "" }, true },
                { { "name", "key.down" }, { "kind", "key.down" }, { "repeat", true }, { "place", "editor" },
                    { "key", "arrow-down" }, { "shift", true }, { "ctrl", false }, { "alt", false },
                    { "command", false }, { "taken", false }, { "source", "editor" }, { "which", "arrow-down" } } },
            { "an unknown key keeps its text alone",
                ev::KeyDown { key("hyper-7"), ev::KeySource { ev::SourceKind::Board, "" }, false },
                { { "name", "key.down" }, { "kind", "key.down" }, { "repeat", false }, { "place", "board" },
                    { "key", "hyper-7" }, { "shift", true }, { "ctrl", false }, { "alt", false }, { "command", false },
                    { "taken", false }, { "source", "board" } } },
            { "a key up without a key in a plugin's place",
                ev::KeyUp { std::nullopt, ev::KeySource { ev::SourceKind::Plugin, "a.b/panel" } },
                { { "name", "key.up" }, { "kind", "key.up" }, { "place", "a.b/panel" }, { "source", "plugin" } } },
            { "a lifecycle event", ev::Lifecycle { ev::Lifecycle::Ready {} }, { { "name", "plugin.ready" } } },
            { "a path outside the vault", ev::NoteSaved { "/elsewhere/x.md" },
                { { "name", "note.saved" }, { "kind", "note.saved" }, { "path", "/elsewhere/x.md" } } },
            { "no vault known", ev::NoteDeleted { "/v/x.md" },
                { { "name", "note.deleted" }, { "kind", "note.deleted" }, { "path", "/v/x.md" } }, std::nullopt },
            { "a vault written with a closing slash", ev::NoteOpened { "/v/x.md" },
                { { "name", "note.opened" }, { "kind", "note.opened" }, { "path", "x.md" } }, "/v/" },
            { "a folder that only starts alike", ev::NoteOpened { "/vv/x.md" },
                { { "name", "note.opened" }, { "kind", "note.opened" }, { "path", "/vv/x.md" } } },
            { "invalid UTF-8 in a path", ev::NoteSaved { "/v/a\xff.md" },
                { { "name", "note.saved" }, { "kind", "note.saved" }, { "path", "a\xEF\xBF\xBD.md" } } },
            { "a second launch", ev::SecondInstance { { "--new", "x\xff" }, "/home" },
                { { "name", "app.second_instance" }, { "kind", "app.second_instance" },
                    { "args", Value::List { "--new", "x\xEF\xBF\xBD" } }, { "cwd", "/home" } } },
            { "a sound wants more", ev::SoundWants { 3, 40 },
                { { "name", "sound.wants" }, { "kind", "sound.wants" }, { "id", std::int64_t { 3 } },
                    { "ms", std::int64_t { 40 } } } },
            { "a sound ended", ev::SoundEnded { 3 },
                { { "name", "sound.ended" }, { "kind", "sound.ended" }, { "id", std::int64_t { 3 } } } },
            { "a hidden item", ev::HiddenChanged { "/v/a", true },
                { { "name", "hidden.changed" }, { "kind", "hidden.changed" }, { "path", "a" }, { "hidden", true } } },
            { "a theme", ev::ThemeChanged { "night", true },
                { { "name", "theme.changed" }, { "kind", "theme.changed" }, { "id", "night" }, { "dark", true } } },
        };
        // EXPECT rather than ASSERT lets the remaining rows run after one fails.
        for (Row const& row : rows)
            EXPECT_EQ(plain(row.event, row.vault), Value(row.expected)) << row.name;
    }

    TEST(ScriptEventValue, EveryApplicationEventHasAKindAndNoGroupIsOne)
    {
        // Each application event's kind is its own variant, found by name.
        for (std::size_t i = 0; i < ev::APP_EVENTS; ++i) {
            // The lookup may find nothing, so it is checked before the index is read. The index
            // must equal the position in NAMES, which means that the two lists have to keep the
            // same order.
            auto const kind = names::EventName::of(ev::NAMES[i]);
            ASSERT_TRUE(kind) << ev::NAMES[i];
            EXPECT_EQ(kind->index(), i);
        }
        // Adding or removing a name changes this count on purpose. The names from APP_EVENTS up to
        // it are the groups, such as "key.*", which can be subscribed to but are never the kind of
        // an event.
        EXPECT_EQ(names::EventName::COUNT, 27u);
        for (std::size_t i = ev::APP_EVENTS; i < names::EventName::COUNT; ++i)
            EXPECT_TRUE(names::EventName::IDS[i].ends_with(".*")) << names::EventName::IDS[i];
    }

    TEST(ScriptEventValue, AHandlerMatchesTheKindAgainstTheEventsVariants)
    {
        // Both handlers fail deliberately: the text in Err tells which arm of the match was taken,
        // and the failure report carries it out to the test. The AnyNote arm stands first, so a
        // group that wrongly matched a single event would show as "a group".
        testing::PluginFolder folder("a.b", R"(
use wendle::Event;
use wendle::events;
pub fn load() {
    events::on(Event::NoteSaved, |e| match e.kind { Event::AnyNote => Err("a group"), Event::NoteSaved => Err("saved"), _ => Err("other") });
    events::on(Event::AnyKey, |e| match e.source { wendle::KeySource::Editor => Err("editor"), _ => Err("elsewhere") });
}
)");
        testing::Running running(folder.setup());
        // Loaded goes first because the subscriptions are made in load(), and the two events after
        // it need them in place.
        running.script.send(to_script::Event { ev::Lifecycle { ev::Lifecycle::Loaded {} } });
        running.script.send(to_script::Event { ev::NoteSaved { "/v/a.md" } });
        // No key is given, so the handler has just the source to go by.
        running.script.send(
            to_script::Event { ev::KeyUp { std::nullopt, ev::KeySource { ev::SourceKind::Editor, "" } } });
        // This waits for the report of the last event sent, so that the earlier one can be read by
        // position below.
        ASSERT_TRUE(running.until_failed("key.up: editor")) << ::testing::PrintToString(running.reports());
        EXPECT_EQ(running.reports()[0], "failed: note.saved: saved");
        // The variant stood for its name in the subscriptions.
        EXPECT_EQ(running.said[0], FromScript(from_script::Listen { "note.saved" }));
        // A group variant is subscribed to by its pattern, and that is how the key.up event above
        // reaches a handler registered for AnyKey.
        EXPECT_EQ(running.said[1], FromScript(from_script::Listen { "key.*" }));
    }

    TEST(ScriptValues, PlainValuesComeBackAsTheyWentAndOthersSayWhy)
    {
        // A boolean, an integer, a fraction and a text inside a list inside a table, so both
        // containers and the four scalar kinds make the trip.
        Value const nested = Value::Table { { "a", Value::List { std::int64_t { 1 }, "two", 3.5, true } } };
        auto there = to_rune_at(nested, 0);
        ASSERT_TRUE(there);
        auto back = from_rune_at(*there, 0);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, nested);
        EXPECT_EQ(to_json_at(nested, 0).value().dump(), R"({"a":[1,"two",3.5,true]})");
        EXPECT_EQ(to_json_at(Value("say \"hi\"\n"), 0).value().dump(), R"("say \"hi\"\n")");

        // A missing value has its own message with advice on how to give one. Just its start is
        // checked here; the row for "()" in FromScriptsKeepsPlainKindsAndRefusesTheRest holds the
        // full text.
        auto unit = from_rune_at(rune::Value::unit(), 0);
        ASSERT_FALSE(unit);
        EXPECT_TRUE(unit.error().starts_with("nothing can't be kept: something gave no value.")) << unit.error();
        auto character = from_rune_at(rune::Value::character(U'x'), 0);
        ASSERT_FALSE(character);
        EXPECT_EQ(character.error(),
            "a char can't be kept: only true or false, numbers, text, and lists and objects of those");

        // 64 levels go; the 65th is refused both ways.
        Value deep = std::int64_t { 1 };
        // After 64 rounds the outermost list is at depth 0 and the number at depth 64, the last
        // depth allowed.
        for (int i = 0; i < 64; ++i)
            deep = Value::List { deep };
        EXPECT_TRUE(to_rune_at(deep, 0));
        EXPECT_TRUE(to_json_at(deep, 0));
        Value deeper = Value::List { deep };
        // One more list pushes the number to depth 65. The whole conversion is refused; no
        // shortened value comes back.
        auto refused = to_rune_at(deeper, 0);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "it nests more than 64 deep: lists and objects go at most 64 deep");
        EXPECT_FALSE(to_json_at(deeper, 0));
    }

    using Json = wendle_core::json::Value;

    // The bare message. A refusal met while reading a script's value also has the path to the spot
    // in front of it, which the tests add themselves.
    std::string nested_text()
    {
        return "it nests more than 64 deep: lists and objects go at most 64 deep";
    }

    // The type is the interpreter's own name for it, so refusal("u64") gives "a u64 can't be kept:
    // ...".
    std::string refusal(std::string const& type)
    {
        return "a " + type + " can't be kept: only true or false, numbers, text, and lists and objects of those";
    }

    rune::Context const& names_context()
    {
        // A function's static is built on the first call and then shared, so the types are
        // declared and the module installed once for the tests that use it.
        static rune::Context const context = [] {
            rune::Context c = rune::Context::with_std();
            rune::Module m({ "wendle" });
            EXPECT_TRUE(m.declare_type(names::IconName::type(), names::IconName::declare));
            EXPECT_TRUE(m.declare_type(names::ColorName::type(), names::ColorName::declare));
            EXPECT_TRUE(m.declare_type(names::CommandName::type(), names::CommandName::declare));
            // The refusal of a value while the script still holds it, so a
            // script can take apart what it built before it ends.
            EXPECT_TRUE(m.function("refusal", rune::Arg::Any,
                [](rune::NativeCall&, rune::Value value) -> rune::Result<rune::Value, std::string> {
                    // A refusal becomes an ordinary text result, not a failure of the call, so the
                    // script goes on running and can return it.
                    auto converted = from_rune_at(value, 0);
                    auto text = rune::Value::string(converted ? std::string("kept") : converted.error());
                    // Making the script's text can fail as well, and that does end the call with
                    // an error.
                    if (!text)
                        return rune::fail(text.error().describe());
                    return std::move(*text);
                }));
            EXPECT_TRUE(c.install(m));
            return c;
        }();
        return context;
    }

    // What a script's `main` gives, converted; or the script's own fault.
    rune::Result<Value, std::string> kept(std::string const& body)
    {
        // The body becomes the tail of main, so an expression without a closing semicolon is the
        // value given back, while "()" gives nothing.
        std::string const source = "use wendle::{Color, Command, Icon};\nfn main() { " + body + " }";
        rune::testkit::Run const run = rune::testkit::run_crate({ { "main.rn", source } }, names_context());
        // The "script: " prefix keeps a script that did not compile or run apart from a refused
        // value. Without it, a mistyped row could pass as an expected refusal.
        if (!run.value)
            return rune::fail("script: " + rune::testkit::outcome_of(run));
        return from_rune_at(*run.value, 0);
    }

    // The path to a value that sits first in each of count nested lists: item_prefixes(2) is "item
    // 1: item 1: ".
    std::string item_prefixes(int count)
    {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += "item 1: ";
        return out;
    }

    // Lets the expected values below be written as list({ a, b }) in place of two nested
    // constructor calls.
    Value list(Value::List items)
    {
        return Value(std::move(items));
    }

    TEST(ScriptValues, FromScriptsKeepsPlainKindsAndRefusesTheRest)
    {
        double const nan = std::numeric_limits<double>::quiet_NaN();
        double const inf = std::numeric_limits<double>::infinity();
        // The number ends at depth 64 inside 64 lists, matching the script loop over 0..64.
        Value nested = Value(std::int64_t { 1 });
        for (int i = 0; i < 64; ++i)
            nested = list({ nested });
        // This is 65 lists in all, since the wrapping starts from an empty list and not from a
        // number. The innermost sits at depth 64 and passes because nothing lies below it: the
        // limit is on where a value sits, not on how many lists there are.
        Value empty_at_64 = list({});
        for (int i = 0; i < 64; ++i)
            empty_at_64 = list({ empty_at_64 });
        // A row without a value expects a refusal. If its refused text is empty as well, just the
        // shared ending of the message is checked, so the interpreter's name for that type is left
        // open.
        struct Row {
            char const* body;
            std::optional<Value> value;
            std::string refused;
        };
        // The u64 rows sit on both sides of the largest signed 64-bit number: 9223372036854775807
        // is kept as an integer, and one more is refused instead of wrapping to a negative. With
        // 65 wraps the number lands at depth 65, so the refusal has 65 "item 1: " prefixes. In the
        // last row the names become their ids, at whatever depth they sit.
        Row const rows[] = {
            { "true", Value(true), "" },
            { "-7", Value(std::int64_t { -7 }), "" },
            { "9223372036854775807u64", Value(std::int64_t { 9223372036854775807 }), "" },
            { "9223372036854775807u64 + 1u64", std::nullopt, refusal("u64") },
            { "1.5", Value(1.5), "" },
            { "-1.0 / 0.0", Value(-inf), "" },
            { "\"text \u00e9\"", Value("text \u00e9"), "" },
            { "#{b: [1, 2.5], a: #{}}",
                Value(Value::Table {
                    { "a", Value(Value::Table {}) }, { "b", list({ Value(std::int64_t { 1 }), Value(2.5) }) } }),
                "" },
            { "let v = 1; for i in 0..64 { v = [v]; } v", nested, "" },
            { "let v = 1; for i in 0..65 { v = [v]; } v", std::nullopt, item_prefixes(65) + nested_text() },
            { "let v = []; for i in 0..64 { v = [v]; } v", empty_at_64, "" },
            // The type's name is the interpreter's own.
            { "#{a: [1, 2, 'c']}", std::nullopt, "a: item 3: " + refusal(rune::Value::character(U'c').type_name()) },
            { "()", std::nullopt,
                "nothing can't be kept: something gave no value. A function that ends in a statement (with a ; "
                "after it) gives nothing; leave the ; off the value it should give" },
            { "(1, 2)", std::nullopt, "" },
            { "Some(1)", std::nullopt, "" },
            { "None", std::nullopt, "" },
            { "b\"xy\"", std::nullopt, refusal("Bytes") },
            { "0..3", std::nullopt, "" },
            { "main", std::nullopt, "" },
            { "[1, [Command::NewNote, #{i: Icon::Star}], Color::Accent]",
                list({ Value(std::int64_t { 1 }),
                    list({ Value("new_note"), Value(Value::Table { { "i", Value("star") } }) }), Value("accent") }),
                "" },
        };
        for (Row const& row : rows) {
            // The rows share the same assertions, so the trace is what tells which body a failure
            // belongs to.
            SCOPED_TRACE(row.body);
            auto got = kept(row.body);
            if (row.value) {
                ASSERT_TRUE(got) << got.error();
                EXPECT_EQ(*got, *row.value);
                continue;
            }
            ASSERT_FALSE(got);
            // An error alone proves nothing, because a script that failed to compile gives one
            // too. This makes sure that the conversion was reached.
            EXPECT_FALSE(got.error().starts_with("script: ")) << got.error();
            if (!row.refused.empty())
                EXPECT_EQ(got.error(), row.refused);
            else
                EXPECT_TRUE(got.error().ends_with(" can't be kept: only true or false, numbers, text, and lists and "
                                                  "objects of those"))
                    << got.error();
        }
        // NaN is kept, though it equals nothing.
        auto kept_nan = kept("0.0 / 0.0");
        ASSERT_TRUE(kept_nan) << kept_nan.error();
        // Checked first because std::get throws when the variant holds another kind.
        ASSERT_TRUE(std::holds_alternative<double>(kept_nan->value));
        EXPECT_TRUE(std::isnan(std::get<double>(kept_nan->value)));
        (void)nan;
    }

    TEST(ScriptValues, AVectorHoldingItselfStopsAtTheDepthLimit)
    {
        // v and w are the same vector, so after the push v is [1, v]: item 1 is the number and
        // item 2 the vector itself. The refusal is asked for while that loop stands, and the pop
        // then breaks it before the script ends.
        std::string const source = "fn main() { let v = [1]; let w = v; v.push(w); let r = wendle::refusal(v); "
                                   "v.pop(); r }";
        rune::testkit::Run const run = rune::testkit::run_crate({ { "main.rn", source } }, names_context());
        ASSERT_TRUE(run.value) << rune::testkit::outcome_of(run);
        // At depths 0 to 63 item 1 is a plain number that passes, and item 2 leads one level down.
        // After 64 such steps the reader is in the vector at depth 64, whose item 1 would sit at
        // depth 65.
        std::string expected;
        for (int i = 0; i < 64; ++i)
            expected += "item 2: ";
        // At the limit the vector is still looked into; its first item is
        // one level too deep.
        EXPECT_EQ(rune::testkit::show(*run.value), "\"" + expected + "item 1: " + nested_text() + "\"");
    }

    // Plain values of every kind, sometimes down a spine to the depth limit.
    class PlainValues {
    public:
        // The engine's sequence is fixed by the seed, but the standard leaves the distributions'
        // results to the library, so one seed may give other values on another platform.
        explicit PlainValues(std::uint32_t seed)
            : m_random(seed)
        {
        }

        Value make(std::size_t depth)
        {
            // pick includes both ends, so about one call in 41 builds a spine. The depth check
            // comes first because at the limit there is no room for another container.
            if (depth < DEPTH_LIMIT && pick(0, 40) == 0)
                return spine(depth);
            // From depth 5 on just the four scalar kinds are drawn, which ends the recursion.
            // Apart from spines, containers therefore sit at depth 4 at most.
            int const most = depth >= 5 ? 3 : 5;
            switch (pick(0, most)) {
            case 0:
                return Value(pick(0, 1) == 1);
            case 1:
                // The draw is 32 bits without a sign and is widened before the subtraction, so the
                // result runs from -2147483648 to 2147483647 and does not wrap.
                return Value(static_cast<std::int64_t>(m_random()) - (std::int64_t { 1 } << 31));
            case 2:
                // The range is finite, so NaN never turns up. One NaN would make a value unequal
                // to its own copy and fail the round trip.
                return Value(std::uniform_real_distribution<double>(-1e9, 1e9)(m_random));
            case 3: {
                static constexpr char const* TEXTS[] = { "", "a", "\u00e9t\u00e9", "two words", "\u65e5\u672c" };
                return Value(TEXTS[pick(0, 4)]);
            }
            case 4: {
                Value::List items;
                // The count is drawn once, when the loop starts, and gives zero to three items, so
                // empty lists occur too.
                for (int i = pick(0, 3); i > 0; --i)
                    items.push_back(make(depth + 1));
                return Value(std::move(items));
            }
            default: {
                Value::Table table;
                // "B" and "b" must stay two keys, and the empty key must survive as well.
                static constexpr char const* KEYS[] = { "a", "B", "b", "", "with space", "\u00e9" };
                // A key drawn twice replaces its earlier value, so the table may end up smaller
                // than the number drawn. Which of the two arguments draws from the engine first is
                // up to the compiler.
                for (int i = pick(0, 3); i > 0; --i)
                    table.insert_or_assign(KEYS[pick(0, 5)], make(depth + 1));
                return Value(std::move(table));
            }
            }
        }

    private:
        // Containers straight down to the limit, a scalar at the bottom.
        Value spine(std::size_t depth)
        {
            // Built from the bottom up: the loop wraps once for each level between depth and the
            // limit. With a limit of 64 and a depth of 3 that is 61 containers, which puts the 7
            // exactly at depth 64.
            Value inner = Value(std::int64_t { 7 });
            for (std::size_t d = DEPTH_LIMIT; d > depth; --d) {
                if (pick(0, 1) == 0)
                    inner = Value(Value::List { std::move(inner) });
                else
                    inner = Value(Value::Table { { "k", std::move(inner) } });
            }
            return inner;
        }
        // Both ends can come up, so an array of five needs pick(0, 4).
        int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

        // One engine serves the whole run and moves on with each draw, so adding or reordering a
        // draw changes the values that follow.
        std::mt19937 m_random;
    };

    TEST(ScriptValues, PlainValuesComeBackFromScriptValuesUnchanged)
    {
        // A fixed seed repeats the same values from run to run, so the index in a failure message
        // leads back to the same value.
        PlainValues values(187);
        for (int i = 0; i < 10000; ++i) {
            Value const value = values.make(0);
            auto script = to_rune_at(value, 0);
            // ASSERT stops at the first failure, both to protect the dereference below and to
            // avoid thousands of repeated messages.
            ASSERT_TRUE(script) << i << ": " << script.error();
            auto back = from_rune_at(*script, 0);
            ASSERT_TRUE(back) << i << ": " << back.error();
            ASSERT_EQ(*back, value) << i;
        }
    }

    TEST(ScriptValues, ATinyAllowanceRefusesALargeTableWhole)
    {
        // The texts alone come to 2000 times 40, or 80,000 characters, far beyond the 4096 allowed
        // below.
        Value::Table table;
        for (int i = 0; i < 2000; ++i)
            table.insert_or_assign("key " + std::to_string(i), Value(std::string(40, 'x')));
        Value const big(std::move(table));
        // Started after the plain table is finished, so the conversion is what runs under it. It
        // lasts to the end of the test and still applies to the small value.
        rune::memory::Scope const allowance(4096);
        auto script = to_rune_at(big, 0);
        ASSERT_FALSE(script);
        // Just the word is looked for, which leaves the exact wording free.
        EXPECT_NE(script.error().find("memory"), std::string::npos) << script.error();
        // What was made on the way is given back: a small value still fits.
        auto small = to_rune_at(Value("fits"), 0);
        EXPECT_TRUE(small) << small.error();
    }

    TEST(ScriptValues, ToJson)
    {
        auto json = [](Value const& value) {
            auto out = to_json_at(value, 0);
            EXPECT_TRUE(out) << out.error();
            return out ? *out : Json();
        };
        // Numbers from zero up are stored as unsigned, with zero as the edge. nlohmann's
        // is_number_integer is true for signed and unsigned alike, so -5 needs both checks.
        EXPECT_TRUE(json(Value(std::int64_t { 5 })).is_number_unsigned());
        EXPECT_TRUE(json(Value(std::int64_t { 0 })).is_number_unsigned());
        EXPECT_TRUE(json(Value(std::int64_t { -5 })).is_number_integer());
        EXPECT_FALSE(json(Value(std::int64_t { -5 })).is_number_unsigned());
        // JSON has no way to write these three, so they become null instead of failing the
        // conversion.
        for (double x : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity() })
            EXPECT_TRUE(json(Value(x)).is_null()) << x;
        EXPECT_EQ(json(Value(2.5)).dump(), "2.5");
        // Keys come out in byte order, where capitals precede small letters: "B" is 0x42 and "a"
        // is 0x61.
        Value const keys(Value::Table { { "b", Value(true) }, { "B", Value(false) }, { "a", Value("x") } });
        EXPECT_EQ(json(keys).dump(), R"({"B":false,"a":"x","b":true})");

        Value deep = Value(true);
        for (int i = 0; i < 70; ++i)
            deep = list({ deep });
        auto refused = to_json_at(deep, 0);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), nested_text());
        // to_json_at reports the depth as an error, while value_json gives null for the same
        // value.
        EXPECT_TRUE(value_json(deep).is_null());
    }

    TEST(ScriptValues, FromJson)
    {
        // This is 2^64 - 1, too large for a signed 64-bit integer. As a double it rounds to 2^64,
        // hence the 6 at the end of the expected number where the text has a 5.
        Json const largest = Json::parse("18446744073709551615");
        auto script = from_json_at(largest, 0);
        ASSERT_TRUE(script) << script.error();
        ASSERT_TRUE(script->as_f64());
        EXPECT_EQ(*script->as_f64(), 18446744073709551616.0);
        EXPECT_EQ(json_to_value(largest), Value(18446744073709551616.0));
        // The largest signed value must stay an integer: a double would round it up to
        // 9223372036854775808.
        EXPECT_EQ(json_to_value(Json::parse("9223372036854775807")), Value(std::int64_t { 9223372036854775807 }));

        // For scripts a null turns into None and keeps its place, so the list still has three
        // items. json_to_value below drops it.
        auto with_null = from_json_at(Json::parse("[1, null, 2]"), 0);
        ASSERT_TRUE(with_null) << with_null.error();
        EXPECT_EQ(rune::testkit::show(*with_null), "[1, None, 2]");
        EXPECT_TRUE(from_json_at(Json(nullptr), 0)->is_none());

        // Nulls are dropped at every level; a null alone gives nothing.
        EXPECT_EQ(json_to_value(Json::parse(R"([1, null, {"a": null, "b": [null, -2, {"c": null}]}])")),
            list({ Value(std::int64_t { 1 }),
                Value(Value::Table { { "b", list({ Value(std::int64_t { -2 }), Value(Value::Table {}) }) } }) }));
        // A table that loses its last key stays as an empty table, unlike a null on its own, which
        // gives no value.
        EXPECT_EQ(json_to_value(Json::parse(R"({"a": null})")), Value(Value::Table {}));
        EXPECT_EQ(json_to_value(Json(nullptr)), std::nullopt);

        Json deep = Json::array();
        for (int i = 0; i < 70; ++i)
            deep = Json::array({ deep });
        auto refused = from_json_at(deep, 0);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), nested_text());
    }

    TEST(ScriptValues, JsonToValueNeedsNoStackForDepth)
    {
        // Built and read with nlohmann's own iterative parser, and dropped
        // in one go at the end.
        constexpr std::size_t DEPTH = 1'000'000;
        // A million opening brackets and then as many closing ones: lists nested a million deep
        // with the innermost empty. One function call per level would overrun an ordinary stack,
        // and no depth limit applies to json_to_value here.
        std::string text(DEPTH, '[');
        text.append(DEPTH, ']');
        Json const json = Json::parse(text);
        std::optional<Value> const value = json_to_value(json);
        ASSERT_TRUE(value);
        std::size_t levels = 0;
        Value const* here = &*value;
        // Walks down by pointer, without recursion or copies. The innermost list is counted before
        // the empty check leaves the loop, so the total equals DEPTH.
        while (auto const* items = std::get_if<Value::List>(&here->value)) {
            ++levels;
            if (items->empty())
                break;
            here = &items->front();
        }
        EXPECT_EQ(levels, DEPTH);
    }

    TEST(ScriptValues, RelativePaths)
    {
        using std::filesystem::path;
        struct Row {
            path of;
            std::optional<std::string> root;
            std::string expected;
        };
        // The root has to match as a whole folder name: "/vault2/a.md" merely begins like "/vault"
        // and stays as it is. The root itself becomes an empty text, and a closing slash on it
        // makes no difference.
        Row const rows[] = {
            { "/v/notes/a.md", "/v", "notes/a.md" },
            { "/v/notes/a.md", "/v/", "notes/a.md" },
            { "/v", "/v", "" },
            { "/w/x", "/v", "/w/x" },
            { "/vault2/a.md", "/vault", "/vault2/a.md" },
            { "/v/a.md", std::nullopt, "/v/a.md" },
            { "/v/bad\xff.md", "/v", "bad\uFFFD.md" },
        };
        for (Row const& row : rows)
            EXPECT_EQ(relative(row.of, row.root), row.expected) << row.of;
    }

} // namespace values_tests
} // namespace wendle_script::values
