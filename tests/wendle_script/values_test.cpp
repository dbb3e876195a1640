// Plain values and script values both ways, paths made relative to a
// vault, and the value an event's handler is given.

#include "wendle_script/values.hpp"

#include "plugin_fixture.hpp"

#include "rune/vm.hpp"
#include "wendle_script/compile.hpp"
#include "wendle_script/host/host.hpp"
#include "wendle_script/names/event.hpp"
#include "wendle_script/worker.hpp"

#include <gtest/gtest.h>

namespace wendle_script::values {
namespace {

    using wendle_plugin::store::Value;
    namespace ev = wendle_plugin::events;
    using Table = Value::Table;

    /// The event's value read back as plain data: name values read as
    /// their ids, so a whole value compares as one table.
    Value plain(ev::Event const& event, std::optional<std::string> vault = "/v")
    {
        auto made = values::event(event, vault);
        EXPECT_TRUE(made) << made.error();
        auto kept = from_rune_at(*made, 0);
        EXPECT_TRUE(kept) << kept.error();
        return kept ? *kept : Value();
    }

    ev::Which key(std::string name)
    {
        return ev::Which { std::move(name), true, false, false, false, false };
    }

    TEST(ScriptEventValue, EachEventGivesItsNameKindAndOwnKeys)
    {
        struct Row {
            char const* name;
            ev::Event event;
            Table expected;
            std::optional<std::string> vault = "/v";
        };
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
        for (Row const& row : rows)
            EXPECT_EQ(plain(row.event, row.vault), Value(row.expected)) << row.name;
    }

    TEST(ScriptEventValue, EveryApplicationEventHasAKindAndNoGroupIsOne)
    {
        // Each application event's kind is its own variant, found by name.
        for (std::size_t i = 0; i < ev::APP_EVENTS; ++i) {
            auto const kind = names::EventName::of(ev::NAMES[i]);
            ASSERT_TRUE(kind) << ev::NAMES[i];
            EXPECT_EQ(kind->index(), i);
        }
        EXPECT_EQ(names::EventName::COUNT, 27u);
        for (std::size_t i = ev::APP_EVENTS; i < names::EventName::COUNT; ++i)
            EXPECT_TRUE(names::EventName::IDS[i].ends_with(".*")) << names::EventName::IDS[i];
    }

    TEST(ScriptEventValue, AHandlerMatchesTheKindAgainstTheEventsVariants)
    {
        testing::PluginFolder folder("a.b", R"(
use wendle::Event;
use wendle::events;
pub fn load() {
    events::on(Event::NoteSaved, |e| match e.kind { Event::AnyNote => Err("a group"), Event::NoteSaved => Err("saved"), _ => Err("other") });
    events::on(Event::AnyKey, |e| match e.source { wendle::KeySource::Editor => Err("editor"), _ => Err("elsewhere") });
}
)");
        testing::Running running(folder.setup());
        running.script.send(to_script::Event { ev::Lifecycle { ev::Lifecycle::Loaded {} } });
        running.script.send(to_script::Event { ev::NoteSaved { "/v/a.md" } });
        running.script.send(
            to_script::Event { ev::KeyUp { std::nullopt, ev::KeySource { ev::SourceKind::Editor, "" } } });
        ASSERT_TRUE(running.until_failed("key.up: editor")) << ::testing::PrintToString(running.reports());
        EXPECT_EQ(running.reports()[0], "failed: note.saved: saved");
        // The variant stood for its name in the subscriptions.
        EXPECT_EQ(running.said[0], FromScript(from_script::Listen { "note.saved" }));
        EXPECT_EQ(running.said[1], FromScript(from_script::Listen { "key.*" }));
    }

    TEST(ScriptValues, PlainValuesComeBackAsTheyWentAndOthersSayWhy)
    {
        Value const nested = Value::Table { { "a", Value::List { std::int64_t { 1 }, "two", 3.5, true } } };
        auto there = to_rune_at(nested, 0);
        ASSERT_TRUE(there);
        auto back = from_rune_at(*there, 0);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, nested);
        EXPECT_EQ(to_json_at(nested, 0).value(), R"({"a":[1,"two",3.5,true]})");
        EXPECT_EQ(to_json_at(Value("say \"hi\"\n"), 0).value(), R"("say \"hi\"\n")");

        auto unit = from_rune_at(rune::Value::unit(), 0);
        ASSERT_FALSE(unit);
        EXPECT_TRUE(unit.error().starts_with("nothing can't be kept: something gave no value.")) << unit.error();
        auto character = from_rune_at(rune::Value::character(U'x'), 0);
        ASSERT_FALSE(character);
        EXPECT_EQ(character.error(),
            "a char can't be kept: only true or false, numbers, text, and lists and objects of those");

        // 64 levels go; the 65th is refused both ways.
        Value deep = std::int64_t { 1 };
        for (int i = 0; i < 64; ++i)
            deep = Value::List { deep };
        EXPECT_TRUE(to_rune_at(deep, 0));
        EXPECT_TRUE(to_json_at(deep, 0));
        Value deeper = Value::List { deep };
        auto refused = to_rune_at(deeper, 0);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "it nests more than 64 deep: lists and objects go at most 64 deep");
        EXPECT_FALSE(to_json_at(deeper, 0));
    }

} // namespace
} // namespace wendle_script::values
