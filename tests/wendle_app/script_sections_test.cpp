// A plugin's sidebar sections as its script sends them: put up in the
// sidebar with the items read from its tables, within bounds whatever the
// script sends, and taken down with the section or the script; and the
// panels and tabs its script shows or opens, only those it has up.

#include <gtest/gtest.h>

#include "fake_scripts.hpp"
#include "installed_plugin.hpp"
#include "screen.hpp"
#include "support/eventually.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app/script_sections.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_ui/graph.hpp"
#include "wendle_ui/sections.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace script_sections_tests {

namespace fs = std::filesystem;
namespace from = wendle_script::from_script;
using wendle_plugin::store::Value;
using wendle_test::Files;
using wendle_test::Screen;
using wendle_ui::sections::Accept;
using wendle_ui::sections::Item;
using wendle_ui::sections::Open;

// Registry keys are built from this: sections and panels go by "acme.reading/<key>", tab kinds by
// "plugin.acme.reading.<key>". A script's messages carry only the short key, such as "tasks".
constexpr char const* ID = "acme.reading";

// An app window over a vault holding only Plan.md, with one plugin whose script is played by the
// test: `says` puts a message in the script's place, and `section` reads back what the app made of
// it.
struct Window : Screen {
    wendle_test::FakeScripts scripts;

    // `permissions` is quoted, comma-separated text, so the quotes are part of the string:
    // "\"ui\", \"notes.read\"" asks for two.
    explicit Window(std::string const& permissions)
        : Screen(Files { { "Plan.md", "# Plan\n" } })
    {
        (void)wendle_test::install_plugin(*this, ID, "Reading", "", permissions);
        scripts.run(app->plugins_mut(), ID);
    }

    /// Its script says `message`, and the next frame takes it.
    gui::FullOutput const& says(wendle_script::FromScript message)
    {
        scripts.say(ID, std::move(message));
        frame();
        // The second frame is the one returned, since the first takes the message in and a check
        // on painted text needs a frame drawn wholly after that.
        return frame();
    }

    // Looked up afresh on each call, and null while the section isn't up. Tests therefore assert
    // on it before reading items, and call it again after a message that may have removed it.
    wendle_ui::sections::Section const* section() const
    {
        return app->registries().sections.get(std::string(ID) + "/tasks");
    }
};

// The key is const so that the braces can be handed on to the table's constructor as they are.
Value table(std::initializer_list<std::pair<std::string const, Value>> entries)
{
    return Value(Value::Table(entries));
}

// Elements of an initializer list are const, so each is copied into the list. The big inputs below
// are grown with push_back for that reason.
Value list(std::initializer_list<Value> items)
{
    return Value(Value::List(items));
}

TEST(ScriptSections, ASectionShowsInTheSidebarWithTheItemsItsScriptDescribed)
{
    // Follows one section through its whole life: added empty, filled by SetSection, left alone by
    // a message for another key, then removed. The title goes in as "Tasks" and is looked for as
    // "TASKS", the way the sidebar paints it.
    Window w("\"ui\", \"notes.read\"");
    EXPECT_TRUE(wendle_test::painted(
        w.says(from::AddSurface { "tasks", "Tasks", std::nullopt, false, wendle_script::Surface::Section }), "TASKS"));
    ASSERT_TRUE(w.section());

    // Five entries, of which three should survive. The first names both a note and a command, and
    // mixes good and bad values in its drop and menu lists; the second has one child with an id
    // and one without; the third has an empty children list; the last two have a number for an id
    // and no table at all.
    Value const items = list({
        table({ { "id", "plan" }, { "name", "The plan" }, { "note", "Plan.md" }, { "command", "app.settings" },
            { "detail", "due Friday" }, { "drag", true }, { "drop", list({ "notes", ".PDF", "bad" }) },
            { "menu", list({ "done", std::int64_t { 3 } }) } }),
        table({ { "id", "later" }, { "name", "Later" }, { "command", "app.settings" }, { "icon", "nothing-by-this" },
            { "children", list({ table({ { "id", "a" }, { "name", "A" } }), table({ { "name", "no id" } }) }) } }),
        table({ { "id", "empty" }, { "name", "Empty" }, { "children", Value::List {} } }),
        table({ { "id", std::int64_t { 7 } }, { "name", "not a text id" } }),
        Value("not a table"),
    });
    EXPECT_TRUE(wendle_test::painted(w.says(from::SetSection { "tasks", items }), "The plan"));
    ASSERT_TRUE(w.section());
    std::vector<Item> const& got = w.section()->items;
    ASSERT_EQ(got.size(), 3u) << "entries without a text id and name, and what isn't a table, are skipped";

    // The script names the note relative to the vault, and the item opens the full path.
    EXPECT_EQ(got[0].open, Open::of_note(w.notes / "Plan.md")) << "a note wins over a command";
    EXPECT_EQ(got[0].detail, "due Friday");
    // This entry names no icon, so it gets the one for a note.
    EXPECT_EQ(got[0].icon, wendle_ui::icons::Icon::File);
    EXPECT_EQ(got[0].drag, true);
    // ".PDF" loses its dot and its capitals and becomes the extension "pdf". "bad" is neither a
    // known kind nor starts with a dot, so it is skipped without spoiling the rest of the list.
    EXPECT_EQ(got[0].accept, (std::vector<Accept> { Accept::of(Accept::Kind::Notes), Accept::ext("pdf") }));
    // The number 3 beside "done" is dropped on its own; the menu list still counts.
    EXPECT_EQ(got[0].menu, std::vector<std::string> { "done" });
    EXPECT_FALSE(got[0].is_folder());

    EXPECT_EQ(got[1].open, Open::of_command("app.settings"));
    // This entry has children, yet it doesn't get the folder icon: once a name is given, even an
    // unknown one, the default by kind of item no longer applies.
    EXPECT_EQ(got[1].icon, wendle_ui::icons::Icon::Plugin) << "an icon by a name nobody has";
    ASSERT_TRUE(got[1].children);
    // Children follow the same rule as top-level entries, so the one without an id is left out.
    ASSERT_EQ(got[1].children->size(), 1u);
    EXPECT_EQ(got[1].children->front().id, "a");
    EXPECT_EQ(got[1].drag, false);
    EXPECT_EQ(got[1].menu, std::nullopt) << "without a menu list it shows all of them";

    // A folder is told by having a children list, not by having children in it.
    EXPECT_TRUE(got[2].is_folder()) << "an empty children list is a folder";
    EXPECT_EQ(got[2].icon, wendle_ui::icons::Icon::Folder);

    // Another plugin's key, or a section never put up, changes nothing.
    (void)w.says(from::SetSection { "other", list({ table({ { "id", "x" }, { "name", "X" } }) }) });
    EXPECT_EQ(w.section()->items.size(), 3u);

    // Removal names the kind of surface as well as its key.
    gui::FullOutput const& gone = w.says(from::RemoveSurface { "tasks", wendle_script::Surface::Section });
    EXPECT_EQ(w.section(), nullptr);
    EXPECT_FALSE(wendle_test::painted(gone, "The plan"));
}

TEST(ScriptSections, WhatAHostileScriptSendsIsKeptWithinBoundsAndInsideTheVault)
{
    // A tree 100 levels deep under the first of 100,000 entries.
    Value deep = table({ { "id", "leaf" }, { "name", "Leaf" } });
    // Each pass wraps the tree so far in one more folder, so after 100 passes the leaf lies 100
    // levels below the top entry.
    for (int level = 0; level < 100; ++level)
        deep = table({ { "id", "d" }, { "name", "Deep" }, { "children", list({ std::move(deep) }) } });
    Value::List many;
    many.push_back(std::move(deep));
    // Counting starts at 1 because the deep tree is already entry 0, which makes 100,000 entries
    // before "up" is added as one more.
    for (int i = 1; i < 100'000; ++i)
        many.push_back(table({ { "id", std::to_string(i) }, { "name", "Item" } }));
    many.push_back(table({ { "id", "up" }, { "name", "Up" }, { "note", "../../etc/passwd" } }));

    // Nothing is created at /v. The paths expected below come from joining names, and the notes
    // needn't exist.
    std::optional<fs::path> const vault = fs::path("/v");
    // Calls the reader directly, with no window. The last argument says whether the plugin may
    // read notes.
    std::vector<Item> const read = wendle_app::app::script_section_items(Value(std::move(many)), vault, true);
    // This counts top-level items only; what is nested in the first is measured next.
    ASSERT_EQ(read.size(), wendle_app::app::SECTION_ENTRIES);
    std::size_t depth = 0;
    // Follows the first child down and counts the steps, so a top item without children gives 0.
    // With a limit of 8 the loop takes eight steps through nine levels. The check for an empty
    // list comes before `front()`, which may not be called on one.
    for (Item const* at = &read.front(); at->children && !at->children->empty(); at = &at->children->front())
        ++depth;
    EXPECT_EQ(depth, wendle_app::app::SECTION_DEPTH) << "nine levels kept: an item at depth 8 is a leaf";

    // One note path as the script sends it, the vault it is read against, if one is open, and what
    // the item should open.
    struct Row {
        char const* note;
        std::optional<fs::path> vault;
        Open open;
    };
    // "Plans/../../x.md" goes down one folder and up two, which ends beside the vault. An absolute
    // path needs its own refusal, because joining it to the vault with `/` yields the absolute
    // path alone. "Plans//Q3.md", "Plans/" and "" stay inside but have an empty part, and are
    // refused as well.
    Row const rows[] = {
        { "Plans/Q3.md", vault, Open::of_note("/v/Plans/Q3.md") },
        { "../../etc/passwd", vault, Open::nothing() },
        { "Plans/../../x.md", vault, Open::nothing() },
        { "/etc/passwd", vault, Open::nothing() },
        { "Plans//Q3.md", vault, Open::nothing() },
        { "Plans/", vault, Open::nothing() },
        { "", vault, Open::nothing() },
        { "Plans/Q3.md", std::nullopt, Open::nothing() },
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.note);
        std::vector<Item> const one = wendle_app::app::script_section_items(
            list({ table({ { "id", "n" }, { "name", "N" }, { "note", row.note } }) }), row.vault, true);
        // A refused note costs the item its action, not its place in the list.
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].open, row.open);
    }

    // Without notes.read an item keeps only the rule for the section's own items.
    std::vector<Item> const kept = wendle_app::app::script_section_items(
        list({ table({ { "id", "n" }, { "name", "N" }, { "drop", list({ "notes", "items", ".pdf" }) } }) }), vault,
        false);
    // "items" stays because it is about the section's own rows, while "notes" and ".pdf" would
    // bring in files.
    EXPECT_EQ(kept.at(0).accept, std::vector<Accept> { Accept::of(Accept::Kind::Items) });
}

TEST(ScriptSections, ItemsAreReadLenientlyAndTheWholeTreeIsCapped)
{
    std::optional<fs::path> const vault = fs::path("/v");
    using wendle_app::app::script_section_items;
    // The table would be a good entry inside a list, but it isn't wrapped in one, so nothing is
    // read from it.
    EXPECT_TRUE(script_section_items(table({ { "id", "a" }, { "name", "A" } }), vault, true).empty()) << "not a list";
    std::vector<Item> const read = script_section_items(
        list({ table({ { "id", "a" } }), table({ { "id", std::int64_t { 1 } }, { "name", "One" } }), Value("b"),
            table({ { "id", "k" }, { "name", "Kept" }, { "icon", "no-such-icon" },
                { "drag", Value(std::string("yes")) }, { "drop", list({ "notes", std::int64_t { 3 }, ".png" }) },
                { "menu", list({ "x", std::int64_t { 2 } }) }, { "note", "notes/today.md" } }),
            table({ { "id", "d" }, { "name", "Dragged" }, { "drag", true }, { "icon", "star" } }) }),
        vault, true);
    ASSERT_EQ(read.size(), 2u) << "entries without a text id and name are left out";
    Item const& kept = read[0];
    // It opens a note, but the unknown icon name still leads to the plugin icon and not the file
    // one.
    EXPECT_EQ(kept.icon, wendle_ui::icons::Icon::Plugin);
    EXPECT_EQ(kept.drag, false) << "drag counts only as true or false";
    ASSERT_TRUE(kept.accept);
    // "notes" and ".png" are kept and the 3 between them is skipped.
    EXPECT_EQ(kept.accept->size(), 2u);
    EXPECT_EQ(kept.menu, std::vector<std::string> { "x" });
    EXPECT_EQ(kept.open, Open::of_note("/v/notes/today.md"));
    EXPECT_EQ(read[1].drag, true);
    EXPECT_EQ(read[1].icon, wendle_ui::icons::Icon::Star);

    // One folder of 10,000 children: the tree stops at the cap, and says so.
    Value::List children;
    for (int i = 0; i < 10'000; ++i)
        children.push_back(table({ { "id", std::to_string(i) }, { "name", "Child" } }));
    // The tree is read depth first, so the folder counts as one item and its children use up the
    // rest of the cap before "after" is reached. That is why the sum below adds 1 for the folder.
    Value const big = list({ table({ { "id", "f" }, { "name", "Folder" }, { "children", Value(std::move(children)) } }),
        table({ { "id", "after" }, { "name", "After" } }) });
    bool cut = false;
    std::vector<Item> const capped = script_section_items(big, vault, true, &cut);
    EXPECT_TRUE(cut);
    ASSERT_EQ(capped.size(), 1u) << "nothing after the cap is read";
    ASSERT_TRUE(capped[0].children);
    EXPECT_EQ(capped[0].children->size() + 1, wendle_app::app::SECTION_ITEMS_MAX);
    // Set to true beforehand to show that the reader also writes false when nothing was cut, so a
    // caller can reuse the flag.
    cut = true;
    (void)script_section_items(list({ table({ { "id", "a" }, { "name", "A" } }) }), vault, true, &cut);
    EXPECT_FALSE(cut);

    // In the window: a warning in its log once, however often it is sent.
    Window w("\"ui\"");
    std::vector<std::string> logs;
    w.app->plugins_mut().log_sink
        = [&](std::string_view, std::int64_t, std::string_view text) { logs.emplace_back(text); };
    (void)w.says(from::AddSurface { "tasks", "Tasks", std::nullopt, false, wendle_script::Surface::Section });
    (void)w.says(from::SetSection { "tasks", big });
    (void)w.says(from::SetSection { "tasks", big });
    ASSERT_NE(w.section(), nullptr);
    EXPECT_EQ(w.section()->items.size(), 1u);
    // Comparing the whole log shows two things at once: the second sending adds no line, and
    // nothing else was logged.
    EXPECT_EQ(logs,
        std::vector<std::string> { fmt::format("Section tasks: a section shows at most {} items; the rest are left out",
            wendle_app::app::SECTION_ITEMS_MAX) });
}

TEST(ScriptSections, ADropReachesTheScriptOnlyForAPathInsideTheVault)
{
    Window w("\"ui\", \"notes.read\"");
    (void)w.says(from::AddSurface { "tasks", "Tasks", std::nullopt, false, wendle_script::Surface::Section });
    (void)w.scripts.sent();
    // Hands the app the action a drop in the sidebar leads to, without moving a pointer. No item
    // is named as the target, only the section, and the message expected below has no entry for
    // one.
    auto const drop = [&](fs::path const& path) {
        w.app->sidebar_action(wendle_ui::sidebar::action::ItemDropped { std::string(ID) + "/tasks",
            wendle_ui::sections::Dragged::path(path, false), std::nullopt, wendle_ui::sidebar::Place::Into });
    };
    // Keeps only the menu messages, so anything else the app sends the script doesn't upset the
    // comparison.
    auto const menus = [&] {
        std::vector<wendle_script::to_script::Menu> out;
        for (wendle_test::Sent const& sent : w.scripts.sent()) {
            if (auto const* menu = std::get_if<wendle_script::to_script::Menu>(&sent.message))
                out.push_back(*menu);
        }
        return out;
    };
    drop("/etc/passwd");
    // This path begins with the vault's own path and still leads out of it through "..", so
    // comparing beginnings wouldn't be enough.
    drop(w.notes / ".." / "outside.md");
    EXPECT_TRUE(menus().empty()) << "a path outside the vault is never sent";
    drop(w.notes / "Plan.md");
    // The script gets the path relative to the vault and its own short key in "drop/tasks",
    // without the plugin's id.
    EXPECT_EQ(menus(),
        (std::vector<wendle_script::to_script::Menu> {
            { "drop/tasks", "drop", table({ { "kind", "note" }, { "path", "Plan.md" }, { "place", "into" } }) } }));
}

TEST(ScriptSections, WhatASectionTakesIsReadAndWithoutNotesReadOnlyItsOwnItems)
{
    // Each pass builds its own window, so neither the section nor the log carries over from one
    // set of permissions to the other.
    for (bool const notes : { true, false }) {
        SCOPED_TRACE(notes ? "with notes.read" : "without");
        Window w(notes ? "\"ui\", \"notes.read\"" : "\"ui\"");
        std::vector<std::string> logs;
        w.app->plugins_mut().log_sink
            = [&](std::string_view, std::int64_t, std::string_view text) { logs.emplace_back(text); };
        (void)w.says(from::AddSurface { "tasks", "Tasks", std::nullopt, false, wendle_script::Surface::Section });
        (void)w.says(from::AcceptDrops { "tasks", { "items", "notes", ".PDF", "Bad" } });
        ASSERT_TRUE(w.section());
        std::vector<Accept> const items { Accept::of(Accept::Kind::Items) };
        std::vector<Accept> const all { Accept::of(Accept::Kind::Items), Accept::of(Accept::Kind::Notes),
            Accept::ext("pdf") };
        // "Bad" has no leading dot and is no known kind, so it is missing from both lists.
        EXPECT_EQ(w.section()->accept, notes ? all : items) << "extensions lowered, names it can't read skipped";
        std::vector<std::string> const warned { "Notes, folders and files are only dropped on sections of plugins "
                                                "that may read notes (notes.read)" };
        // Two of the names, "notes" and ".PDF", are refused without the permission, but the log
        // gets a single line for the message.
        EXPECT_EQ(logs, notes ? std::vector<std::string> {} : warned);
    }
}

TEST(ScriptViews, ABadgeIsACountAboveZeroOnThePluginsOwnPanel)
{
    Window w("\"ui\"");
    std::string const id = std::string(ID) + "/p";
    (void)w.says(from::AddSurface { "p", "P", std::nullopt, false, wendle_script::Surface::Panel });
    // Reads through the panel pointer unchecked, so it may be called only after the assertion that
    // the panel is up.
    auto const badge = [&] { return w.app->registries().panels.get(id)->badge; };
    ASSERT_TRUE(w.app->registries().panels.get(id));
    (void)w.says(from::Badge { 3, "p" });
    EXPECT_EQ(badge(), 3u);
    (void)w.says(from::Badge { std::nullopt, "p" });
    EXPECT_EQ(badge(), std::nullopt);
    (void)w.says(from::Badge { std::uint64_t { 1 } << 40, "p" });
    // 1 << 40 has its low 32 bits all zero, so plain narrowing would give 0; the count is held at
    // 4,294,967,295 instead.
    EXPECT_EQ(badge(), UINT32_MAX) << "a count too large for the button is its largest";
    (void)w.says(from::Badge { 2, "other" });
    EXPECT_EQ(badge(), UINT32_MAX) << "a key it hasn't up changes nothing";
}

TEST(ScriptSections, AStoppedScriptTakesItsSectionsAndOnlyItsOwnDown)
{
    Window w("\"ui\"");
    (void)w.says(from::AddSurface { "tasks", "Tasks", std::nullopt, false, wendle_script::Surface::Section });
    // Put straight into the registry under another plugin's id, to show that stopping clears
    // sections by owner and not all of them.
    w.app->registries_mut().sections.register_section("other.plugin/tasks", "Theirs");
    ASSERT_TRUE(w.section());
    w.app->stop_plugin(ID);
    EXPECT_EQ(w.section(), nullptr);
    EXPECT_TRUE(w.app->registries().sections.get("other.plugin/tasks"));
}

TEST(ScriptSections, ANoteDroppedOnAScriptsSectionReachesItsHandlerWhichAddsIt)
{
    Window w("\"ui\", \"notes.read\"");
    // The window's constructor has already put a script played by the test in place. It has to go
    // before the fixture's own script is started under the same id.
    w.app->stop_plugin(ID);
    std::string const script
        = wendle_test::read_file(wendle_test::source_path("tests/wendle_app/fixtures/plugins/acme.reading/main.rn"));
    wendle_plugin::manifest::Manifest const manifest
        = wendle_test::install_plugin(w, ID, "Reading", script, "\"ui\", \"notes.read\"");
    w.app->start_plugin(manifest);
    // Gives an empty list while the section isn't up, so it can be polled before the script has
    // sent anything.
    auto const names = [&] {
        std::vector<std::string> out;
        if (w.section()) {
            for (Item const& item : w.section()->items)
                out.push_back(item.name);
        }
        return out;
    };
    // The script answers in its own time and its messages are taken in by frames, so a frame is
    // run between the tries.
    ASSERT_TRUE(wendle_test::eventually([&] { return names().size() == 2; }, [&] { w.frame(); }));
    EXPECT_EQ(names(), (std::vector<std::string> { "Write the plan", "Send it round" }));

    w.app->sidebar_action(wendle_ui::sidebar::action::ItemDropped { std::string(ID) + "/tasks",
        wendle_ui::sections::Dragged::path(w.notes / "Plan.md", false), std::nullopt,
        wendle_ui::sidebar::Place::Into });
    // Asserted, not just expected, because `back()` below needs a list that isn't empty.
    ASSERT_TRUE(wendle_test::eventually([&] { return names().size() == 3; }, [&] { w.frame(); }));
    EXPECT_EQ(names().back(), "Read Plan.md");
    EXPECT_EQ(w.section()->items.back().open, Open::of_note(w.notes / "Plan.md"));
    EXPECT_TRUE(wendle_test::painted(w.frame(), "Read Plan.md"));
}

TEST(ScriptViews, ShowingAPanelOrOpeningATabActsOnlyOnWhatThePluginHasUp)
{
    Window w("\"ui\"");
    std::string const panel = std::string(ID) + "/p";
    std::string const kind = std::string("plugin.") + ID + ".t";
    // Counts the open tabs of this kind, so a second tab shows up as 2, where asking only whether
    // one is open would miss it.
    auto const opened = [&] { return std::ranges::count(w.app->tabs().views, kind, &wendle_app::app::ViewTab::key); };

    (void)w.says(from::ShowPanel { "p" });
    (void)w.says(from::OpenTab { "t" });
    EXPECT_EQ(w.app->shown_panel(), std::nullopt);
    EXPECT_EQ(opened(), 0) << "nothing is opened for a tab it hasn't put up";
    EXPECT_FALSE(w.app->toast()) << "and nothing is said";

    ASSERT_TRUE(w.app->registries_mut().panels.register_panel(panel, "P", ID, wendle_ui::icons::Icon::Plugin, nullptr));
    // The kind needs something that can build its view before a tab can open; what the view shows
    // doesn't matter here, so a graph serves.
    w.app->registries_mut().views.register_kind(
        kind, "T", [](std::string_view state) { return std::make_unique<wendle_ui::graph::GraphView>(state); });
    (void)w.says(from::ShowPanel { "p" });
    (void)w.says(from::OpenTab { "t" });
    (void)w.says(from::OpenTab { "t" });
    EXPECT_EQ(w.app->shown_panel(), panel);
    // OpenTab was sent twice since the kind was registered.
    EXPECT_EQ(opened(), 1) << "opened once, then brought forward";
}

} // namespace script_sections_tests
