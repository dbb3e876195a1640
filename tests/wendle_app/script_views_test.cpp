// Plugins' panels and tabs through the application: the names they are
// registered under, their palette commands, and a real script's renderings
// reaching the hub for a panel beside a note and for a tab.

#include <gtest/gtest.h>

#include "fake_scripts.hpp"
#include "installed_plugin.hpp"
#include "opened.hpp"
#include "screen.hpp"
#include "support/eventually.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/script_commands.hpp"
#include "wendle_app/app/script_views.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

#include <string>
#include <vector>

namespace script_views_tests {

namespace from = wendle_script::from_script;
using wendle_script::Surface;
using wendle_ui::plugin_view::ViewKey;

// An application opened on a folder with one note, a.md, and driven by hand: what a script says or
// the hub wants is checked after a call to frame(), not straight after it is queued.
struct Window : wendle_test::Opened {
    // Seconds as the application sees them. Time moves with frame() alone, so a test can place an
    // event between two frames, as the typing test does with last_edit.
    double clock = 0.0;

    Window()
        : Opened(wendle_test::Files { { "a.md", "# A\n" } })
    {
    }

    // Runs one update with no input but the time, 0.1 s after the last one. The step matters to
    // tests that count frames against a pause.
    void frame()
    {
        gui::input::RawInput raw;
        // The clock is advanced before it is handed over, so the first frame runs at 0.1 and
        // `clock` afterwards holds the time of the frame just run.
        raw.time = (clock += 0.1);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }
    // Gives a borrow, not a reference. The tests use it within one statement, or let it leave its
    // scope before the next frame() needs the hub itself.
    wendle_ui::plugin_view::HubCell::Borrow hub() { return app->plugins_mut().views->borrow(); }
};

/// The lines written to plugins' logs while it lives, in order.
struct Logs {
    // Plugin id first, then the whole text; the number the sink gets between them is dropped.
    std::vector<std::pair<std::string, std::string>> lines;

    // The sink set here keeps a pointer to this object, so it must stay where it was built while
    // the application logs. It takes the place of the sink set before, so a window has one Logs at
    // a time.
    explicit Logs(Window& w)
    {
        w.app->plugins_mut().log_sink = [this](std::string_view plugin, std::int64_t, std::string_view text) {
            lines.emplace_back(plugin, text);
        };
    }
    // Matches the plugin and the whole message exactly. Tests compare the result with 1, which
    // catches a line logged twice as well as one never logged.
    std::ptrdiff_t count(std::string const& plugin, std::string const& message) const
    {
        return std::ranges::count(lines, std::pair(plugin, message));
    }
};

// Checks the naming function alone, then the same names after a surface is added and removed in a
// running application.
TEST(ScriptViews, SurfacesGoByTheirNamesAndCommands)
{
    // An empty `command` says that this kind of surface has none, and the checks on the registry's
    // commands are then skipped.
    struct Case {
        Surface surface;
        char const* id;
        char const* command;
        char const* category;
    };
    // A panel or section is named plugin, slash, key, and a tab "plugin.", plugin, dot, key. The
    // command puts "panel.toggle." or "view.open." before that id, so the tab's becomes
    // "view.open.plugin.acme.tasks.inbox".
    Case const cases[] = {
        { Surface::Panel, "acme.tasks/inbox", "panel.toggle.acme.tasks/inbox", "Toggle" },
        { Surface::Tab, "plugin.acme.tasks.inbox", "view.open.plugin.acme.tasks.inbox", "Open" },
        { Surface::Section, "acme.tasks/inbox", "", "" },
    };
    for (Case const& c : cases) {
        auto const named = wendle_app::app::script_views::names("acme.tasks", c.surface, "inbox");
        EXPECT_EQ(named.id, c.id);
        EXPECT_EQ(named.command, c.command);
        EXPECT_EQ(named.category, c.category);

        // A fresh window for each case, as the counts below would otherwise include surfaces left
        // by the case before.
        Window w;
        // The fourth argument is the script's source, empty here because FakeScripts speaks for
        // it; the last is the list of rights, with the quotes written out so that several can be
        // given in one string.
        wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"ui\"");
        wendle_test::FakeScripts scripts;
        scripts.run(w.app->plugins_mut(), "acme.tasks");
        // Twice: one surface, one command.
        for (int i = 0; i < 2; ++i)
            scripts.say("acme.tasks", from::AddSurface { "inbox", "Inbox", std::nullopt, false, c.surface });
        w.frame();
        EXPECT_EQ(
            std::ranges::count(w.app->plugins().surfaces, std::pair<std::string, std::string>("acme.tasks", c.id)), 1);
        // A reference into the application's own registry, so the check after the removal sees the
        // registry as it is by then.
        auto const& commands = w.app->registries().commands;
        // Looks at the first character: an empty string ends at once, so a section skips the
        // block.
        if (*c.command) {
            auto const* spec = commands.get(c.command);
            ASSERT_TRUE(spec) << c.id;
            EXPECT_EQ(spec->category, c.category);
            EXPECT_EQ(spec->owner, "acme.tasks");
        }
        // Panels have a registry of their own, where a second AddSurface could leave a second
        // entry even if the command was registered once.
        if (c.surface == Surface::Panel) {
            EXPECT_EQ(std::ranges::count(w.app->registries().panels.entries(), std::string(c.id),
                          &wendle_ui::side_panel::PanelEntry::id),
                1);
        }
        // Taken away with its command.
        scripts.say("acme.tasks", from::RemoveSurface { "inbox", c.surface });
        w.frame();
        EXPECT_TRUE(w.app->plugins().surfaces.empty()) << c.id;
        if (*c.command) {
            EXPECT_FALSE(commands.get(c.command)) << c.id;
        }
    }
}

// Menu entries are tied to a surface by the text of their place, so the test sets near misses
// beside the real matches: a longer name, another surface and another plugin.
TEST(ScriptViews, ASectionOrPanelTakenAwayTakesItsPluginsOwnEntriesInItsMenus)
{
    Window w;
    wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"ui\"");
    // This plugin later adds an entry with the same place and key as one of acme.tasks, which
    // shows that removal compares the plugin too.
    wendle_test::install_plugin(w, "b.x", "Other", "", "\"ui\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.run(w.app->plugins_mut(), "b.x");
    // Builds an entry whose label is the same throughout and whose other fields are empty, since
    // place and key are what tell entries apart here.
    auto const entry = [](std::string place, std::string key) {
        return from::AddMenuItem { std::move(place), std::move(key), { "Entry", {}, {}, {}, {} } };
    };
    scripts.say("acme.tasks", from::AddSurface { "inbox", "Inbox", std::nullopt, false, Surface::Section });
    scripts.say("acme.tasks", from::AddSurface { "side", "Side", std::nullopt, false, Surface::Panel });
    // Four of these belong to the section "inbox": its own menu, a header button, the menu hanging
    // from that button, and a heading. "section/inboxes" merely starts with the same letters, and
    // "panel/own/side" belongs to the panel.
    for (auto const& [place, key] : std::vector<std::pair<std::string, std::string>> { { "section/inbox", "k" },
             { "header/own/inbox", "a" }, { "button/header/own/inbox/a", "m" }, { "heading/own/inbox", "h" },
             { "section/inboxes", "k" }, { "panel/own/side", "p" } })
        scripts.say("acme.tasks", entry(place, key));
    scripts.say("b.x", entry("section/inbox", "k"));
    w.frame();
    auto const entries = [&] {
        std::vector<std::string> out;
        for (auto const& item : w.app->plugins().script_items)
            out.push_back(item.plugin + " " + item.place + " " + item.key);
        return out;
    };
    // Six entries from acme.tasks and one from b.x. If one were missing here, its absence after
    // the removal would prove nothing.
    ASSERT_EQ(entries().size(), 7u);
    // Lowered by hand, so that finding it raised below can come from nothing but the removal.
    w.app->plugins_mut().menus_changed = false;

    // Called as the message table does, so the frame doesn't lower the flag first.
    wendle_app::app::script_views::remove_surface(*w.app, "acme.tasks", { "inbox", Surface::Section });
    EXPECT_FALSE(w.app->registries().sections.get("acme.tasks/inbox"));
    // Seven less the section's four leaves three, still in the order they were added.
    EXPECT_EQ(entries(),
        (std::vector<std::string> {
            "acme.tasks section/inboxes k", "acme.tasks panel/own/side p", "b.x section/inbox k" }));
    EXPECT_TRUE(w.app->plugins().menus_changed);

    // The panel goes by way of a message and a frame, and takes its "panel/own/side" entry with
    // it. The other plugin's entry for "section/inbox" outlives both removals.
    scripts.say("acme.tasks", from::RemoveSurface { "side", Surface::Panel });
    w.frame();
    EXPECT_EQ(entries(), (std::vector<std::string> { "acme.tasks section/inboxes k", "b.x section/inbox k" }));
}

TEST(ScriptViews, APanelsButtonMenuHoldsItsOwnEntriesAndItsCountShowsPinnedOrNot)
{
    Window w;
    wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"ui\"");
    wendle_test::install_plugin(w, "b.x", "Other", "", "\"ui\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.run(w.app->plugins_mut(), "b.x");
    scripts.say("acme.tasks", from::AddSurface { "side", "Side", std::nullopt, false, Surface::Panel });
    scripts.say("acme.tasks", from::AddMenuItem { "panel/own/side", "clear", { "Clear the list", {}, {}, {}, {} } });
    // Another plugin's entry under the same place text is no part of it.
    scripts.say("b.x", from::AddMenuItem { "panel/own/side", "steal", { "Not its own", {}, {}, {}, {} } });
    // A count of 3 for the surface named by its bare key, "side", not by its full id.
    scripts.say("acme.tasks", from::Badge { 3, "side" });
    w.frame();

    namespace ma = wendle_app::app::menu_action;
    // The menu is asked for by the full panel id, plugin and key together.
    std::vector<wendle_app::app::MenuEntry> const menu = w.app->panel_menu("acme.tasks/side");
    std::vector<std::string> labels;
    for (auto const& entry : menu)
        labels.push_back(entry.label);
    // The blank labels at 1 and 3 set the plugin's entry apart from the application's own. That
    // entry is therefore at index 2, which the next check relies on.
    EXPECT_EQ(labels, (std::vector<std::string> { "Open", "", "Clear the list", "", "Unpin from the tab bar" }));
    EXPECT_EQ(
        std::get<ma::PluginItem>(*menu[2].action), (ma::PluginItem { "acme.tasks", "panel/own/side", "clear", {} }));
    // Five entries less the plugin's own and one blank leave three.
    EXPECT_EQ(w.app->panel_menu("properties").size(), 3u) << "a built-in panel has no plugin entries";

    // Not pinned: its count is on the button that lists every panel.
    EXPECT_EQ(w.app->title_bar().panels_badge, std::optional<std::uint32_t>(3));
    // Written straight into the settings, as the full panel id. The title bar takes it up on the
    // next frame, so it must not be read before then.
    w.app->settings_mut().pinned_panels.push_back("acme.tasks/side");
    w.frame();
    EXPECT_EQ(w.app->title_bar().panels_badge, std::nullopt) << "pinned, it has a button of its own";
    // Compares the first four characters, the length of "Side", so whatever a label carries after
    // the name doesn't matter. A label shorter than four is compared whole.
    auto const pinned = std::ranges::find(w.app->title_bar().pinned, std::string("Side"),
        [](wendle_ui::titlebar::Tool const& tool) { return tool.label.substr(0, 4); });
    // Has to stop the test here, since the next check reads through the iterator.
    ASSERT_NE(pinned, w.app->title_bar().pinned.end());
    EXPECT_EQ(pinned->badge, std::optional<std::uint32_t>(3));
}

TEST(ScriptViews, ARefusedPanelGetsNoCommandAndWithoutUiNothingIsAdded)
{
    Window w;
    wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"ui\"");
    // This plugin's rights name "notify" but not "ui", so the panel it asks for below must leave
    // neither a surface nor a command behind.
    wendle_test::install_plugin(w, "acme.quiet", "Quiet", "", "\"notify\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.run(w.app->plugins_mut(), "acme.quiet");
    scripts.say("acme.quiet", from::AddSurface { "inbox", "Inbox", std::nullopt, false, Surface::Panel });
    w.frame();
    EXPECT_TRUE(w.app->plugins().surfaces.empty());
    EXPECT_FALSE(w.app->registries().commands.get("panel.toggle.acme.quiet/inbox"));
}

// Calls the conversion directly, without an application: a description goes in, a command spec and
// an optional warning come out.
TEST(ScriptCommands, TheSpecAScriptsDescriptionMakes)
{
    // A missing `category` expects the plugin's name in its place, and a missing `warning` expects
    // that none is given.
    struct Case {
        char const* name;
        std::optional<std::string> category;
        std::optional<std::string> shortcut;
        char const* want_category;
        bool has_shortcut;
        std::optional<std::string> warning;
    };
    // The last two cases fail differently: "k" is a key but would type a letter, while
    // "Ctrl+Banana" can't be read at all. Both lose the shortcut and give a warning, but still
    // make a command. The texts are compared whole, curly quotes included.
    Case const cases[] = {
        { "no category", std::nullopt, std::nullopt, "Tasks", false, std::nullopt },
        { "own category", "Lists", std::nullopt, "Lists", false, std::nullopt },
        { "a shortcut", std::nullopt, "Ctrl+Shift+K", "Tasks", true, std::nullopt },
        { "a plain letter", std::nullopt, "k", "Tasks", false,
            "\u201ck\u201d types, or moves about, as it is, so it has no shortcut: one holds Ctrl (Cmd on a Mac) or "
            "Alt with its key" },
        { "not a shortcut", std::nullopt, "Ctrl+Banana", "Tasks", false,
            "\u201cCtrl+Banana\u201d isn't a shortcut wendle knows, so it has none" },
    };
    for (Case const& c : cases) {
        wendle_script::CommandInfo info;
        info.title = "Add a task";
        info.category = c.category;
        info.shortcut = c.shortcut;
        // The id is "plugin.", the plugin's id, a dot and the command's key: "acme.tasks" and
        // "add" give "plugin.acme.tasks.add".
        auto const [spec, warning] = wendle_app::app::script_command("acme.tasks", "Tasks", "add", info);
        EXPECT_EQ(spec.id, "plugin.acme.tasks.add") << c.name;
        EXPECT_EQ(spec.category, c.want_category) << c.name;
        EXPECT_EQ(spec.title, "Add a task") << c.name;
        EXPECT_EQ(spec.owner, "acme.tasks") << c.name;
        EXPECT_EQ(spec.shortcut.has_value(), c.has_shortcut) << c.name;
        EXPECT_EQ(warning, c.warning) << c.name;
        // The description held no slash text, so the command must stay out of the slash entries.
        EXPECT_FALSE(spec.slash) << c.name;
    }
    // A description with a slash text and a snippet. The slash entry takes its search words from
    // `keywords` and the plugin icon, and the command's scope is the editor, where a snippet can
    // be typed.
    wendle_script::CommandInfo info;
    info.title = "Task";
    info.slash = "Insert a task";
    info.keywords = "todo";
    info.snippet = "- [ ] $0";
    auto const [spec, warning] = wendle_app::app::script_command("acme.tasks", "Tasks", "task", info);
    // The checks below read through the optional, so the test ends here if it is empty.
    ASSERT_TRUE(spec.slash);
    EXPECT_EQ(spec.slash->description, "Insert a task");
    EXPECT_EQ(spec.slash->search_words, "todo");
    EXPECT_EQ(spec.slash->icon, wendle_ui::icons::Icon::Plugin);
    EXPECT_EQ(spec.snippet, "- [ ] $0");
    EXPECT_EQ(spec.scope, wendle_ui::keymap::Scope::Editor);
}

TEST(ScriptCommands, AddingRemovingAndRunningThroughTheMessageTable)
{
    Window w;
    // Set up before anything is said, so that warnings and refusals are caught from the first
    // frame on.
    Logs logs(w);
    std::vector<std::pair<std::string, std::string>> const& lines = logs.lines;
    auto const logged
        = [&](std::string const& plugin, std::string const& message) { return logs.count(plugin, message); };
    wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"commands\"");
    wendle_test::install_plugin(w, "acme.bare", "Bare", "", "\"ui\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.run(w.app->plugins_mut(), "acme.bare");
    wendle_script::CommandInfo info;
    info.title = "Add a task";
    // A shortcut that can't be read costs the command its shortcut, not its place: it is still
    // registered, and the warning goes to the plugin's log.
    info.shortcut = "Ctrl+Banana";
    scripts.say("acme.tasks", from::AddCommand { "add", info });
    wendle_script::CommandInfo snippet;
    snippet.title = "Type";
    snippet.snippet = "x";
    scripts.say("acme.tasks", from::AddCommand { "type", snippet }); // no editor
    scripts.say("acme.bare", from::AddCommand { "add", info }); // no commands
    w.frame();
    auto const& commands = w.app->registries().commands;
    ASSERT_TRUE(commands.get("plugin.acme.tasks.add"));
    EXPECT_FALSE(commands.get("plugin.acme.tasks.type"));
    EXPECT_FALSE(commands.get("plugin.acme.bare.add"));
    // The log line is the warning from script_command with the command's key put before it.
    EXPECT_EQ(
        logged("acme.tasks", "Command add: \u201cCtrl+Banana\u201d isn't a shortcut wendle knows, so it has none"), 1);

    // No plugin "other.x" is installed, so the refusal comes from the form of the id. "bold" is
    // refused for another reason: it is wendle's own command, but it changes a note.
    scripts.say("acme.tasks", from::RunCommand { "plugin.other.x.y" });
    scripts.say("acme.tasks", from::RunCommand { "bold" });
    w.frame();
    EXPECT_EQ(logged("acme.tasks",
                  "Refused: \u201cplugin.other.x.y\u201d is another plugin's command: a script runs only its own, and "
                  "wendle's"),
        1);
    // Matches the start alone, which leaves the rest of the sentence free to change without
    // breaking this test.
    EXPECT_EQ(std::ranges::count_if(lines,
                  [](auto const& line) {
                      return line.first == "acme.tasks"
                          && line.second.starts_with("Refused: \u201cbold\u201d changes the note in front: ");
                  }),
        1);

    // Removed by the bare key it was added under, not by the full id.
    scripts.say("acme.tasks", from::RemoveCommand { "add" });
    w.frame();
    EXPECT_FALSE(commands.get("plugin.acme.tasks.add"));
}

// Plugin ids and command keys may both hold dots, so two different pairs can join into one full
// id. The recorded owner, not the id's text, has to decide who may change the command.
TEST(ScriptCommands, AnIdAnotherPluginOwnsIsNeitherTakenOverNorRemoved)
{
    Window w;
    Logs logs(w);
    wendle_test::install_plugin(w, "a.b", "Short", "", "\"commands\"");
    // "a.b.c" with the key "x" gives "plugin.a.b.c.x", the very id that "a.b" reaches with "c.x".
    wendle_test::install_plugin(w, "a.b.c", "Long", "", "\"commands\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "a.b");
    scripts.run(w.app->plugins_mut(), "a.b.c");
    wendle_script::CommandInfo owned;
    owned.title = "Long's own";
    scripts.say("a.b.c", from::AddCommand { "x", owned });
    w.frame();
    // "a.b" with the key "c.x" names the same full id.
    wendle_script::CommandInfo taking;
    taking.title = "Taken over";
    scripts.say("a.b", from::AddCommand { "c.x", taking });
    // Sent in the same frame as the attempt to add. Had the addition won, the title would be
    // "Taken over"; had the removal won, nothing would be found under the id.
    scripts.say("a.b", from::RemoveCommand { "c.x" });
    w.frame();
    auto const* kept = w.app->registries().commands.get("plugin.a.b.c.x");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->title, "Long's own");
    EXPECT_EQ(kept->owner, "a.b.c");
    EXPECT_EQ(logs.count("a.b", "Command c.x: \u201cplugin.a.b.c.x\u201d is Long's command, so it isn't added"), 1);
    // Its owner still replaces it.
    owned.title = "Long's, again";
    // An id already in use is no bar to its owner: adding it again replaces the spec, title
    // included.
    scripts.say("a.b.c", from::AddCommand { "x", owned });
    w.frame();
    EXPECT_EQ(w.app->registries().commands.get("plugin.a.b.c.x")->title, "Long's, again");
}

// A real script. It registers its panel before its tab, and the test below depends on that order.
// The panel's function gets the note it stands beside; the tab's gets an argument it has no use
// for.
constexpr char const* TASKS = R"(use wendle::views;
pub fn load() {
    views::panel("inbox", #{ title: "Tasks", icon: "list" }, inbox);
    views::tab("board", #{ title: "Task board", wide: true }, board);
}
fn inbox(note) {
    #{ kind: "column", items: [#{ kind: "caption", text: "Open" }, #{ kind: "button", label: "Add", target: "add" }] }
}
fn board(nothing) { #{ kind: "note", text: "The week" } }
)";

// Uses the real script runner, so answers come in their own time, and the test waits on conditions
// instead of counting frames.
TEST(ScriptViews, AScriptsPanelAndTabAreRenderedThroughTheHub)
{
    Window w;
    auto const manifest = wendle_test::install_plugin(w, "acme.tasks", "Tasks", TASKS, "\"ui\"");
    w.app->start_plugin(manifest);
    // The second function runs between tries. Its frames are what bring the script's messages into
    // the application, so waiting without them would never end well. The tab is registered last,
    // so once its command is there the panel's must be too, and the next check needs no wait.
    ASSERT_TRUE(wendle_test::eventually(
        [&] { return w.app->registries().commands.get("view.open.plugin.acme.tasks.board") != nullptr; },
        [&] { w.frame(); }));
    ASSERT_TRUE(w.app->registries().commands.get("panel.toggle.acme.tasks/inbox"));

    // The hub asks once; the script's answer is stored under the same key.
    ViewKey const board("acme.tasks", "board");
    // A tab is about no note, so its key has no path and the request no version.
    w.hub()->want(board, std::nullopt);
    ASSERT_TRUE(wendle_test::eventually([&] { return w.hub()->shown.contains(board); }, [&] { w.frame(); }));
    // An answer that has come must also end the wait for it, or the key would count as asked for
    // ever after.
    EXPECT_TRUE(w.hub()->wanting.empty());

    // A panel's key carries the note's path, so the same panel beside another note is another
    // view.
    ViewKey const inbox("acme.tasks", "inbox", w.notes / "a.md");
    w.hub()->want(inbox, 1);
    ASSERT_TRUE(wendle_test::eventually([&] { return w.hub()->shown.contains(inbox); }, [&] { w.frame(); }));
    // The version handed in with the request is stored with the answer, which ties a rendering to
    // the state of the note it was made for.
    EXPECT_EQ(w.hub()->shown.at(inbox).version, 1u);

    // The palette's command opens the tab of the script's view.
    w.app->open_view("plugin.acme.tasks.board");
    w.frame();
    EXPECT_TRUE(
        std::ranges::any_of(w.app->tabs().views, [](auto const& tab) { return tab.key == "plugin.acme.tasks.board"; }));
}

// No plugin of this name is installed. The application itself has to answer within one frame, or
// the view would wait for a script that never replies.
TEST(ScriptViews, AViewOfAPluginWithoutAScriptSaysSo)
{
    Window w;
    w.hub()->want(ViewKey("acme.gone", "inbox"), std::nullopt);
    w.frame();
    ASSERT_TRUE(w.hub()->shown.contains(ViewKey("acme.gone", "inbox")));
    EXPECT_EQ(w.hub()->shown.at(ViewKey("acme.gone", "inbox")).node,
        wendle_plugin::view::Node::note("It isn't running: turn it on in Settings, Plugins."));
    // The request is used up by that answer and doesn't come round again on the next frame.
    EXPECT_TRUE(w.hub()->wanted.empty());
}

TEST(ScriptViews, AScriptsSuggestionsAreOfferedToItsViewsEntryForTheTextAsked)
{
    Window w;
    wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"ui\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    wendle_plugin::store::Value const items(
        wendle_plugin::store::Value::List { wendle_plugin::store::Value("Alice"), wendle_plugin::store::Value("Al") });
    // Names the view, the field and the text the suggestions are for, then the list.
    scripts.say("acme.tasks", from::Suggest { "inbox", "who", "al", items });
    w.frame();
    auto const offer = w.hub()->offered("acme.tasks", "inbox", "who");
    ASSERT_TRUE(offer);
    // The offer keeps the text it was made for, so that it can be told from one for text typed
    // since.
    EXPECT_EQ(offer->asked, "al");
    ASSERT_EQ(offer->suggestions.size(), 2u);
    EXPECT_EQ(offer->suggestions[0].text, "Alice");
    // Offers are kept by view as well as by field: "who" on another view of the same plugin has
    // none.
    EXPECT_FALSE(w.hub()->offered("acme.tasks", "board", "who"));
}

/// What `plugin`'s script was sent so far of one kind.
template<typename T> std::vector<T> sent_of(wendle_test::FakeScripts& scripts, std::string const& plugin)
{
    // Copies in the order sent, so a test can compare the whole list at once: a missing, repeated
    // or misplaced message fails it.
    std::vector<T> found;
    for (wendle_test::Sent const& sent : scripts.sent())
        if (auto const* message = std::get_if<T>(&sent.message); message && sent.plugin == plugin)
            found.push_back(*message);
    return found;
}

TEST(ScriptViews, TypingInATabsSuggestedFieldAsksItsScriptOnceAndAPickSendsOneChange)
{
    namespace to = wendle_script::to_script;
    using wendle_plugin::store::Value;
    // A Screen in place of a Window, because this test needs pointer and key input and looks at
    // the text each frame paints.
    wendle_test::Screen w(wendle_test::Files { { "a.md", "# A\n" } });
    wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"ui\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.say("acme.tasks", from::AddSurface { "board", "Board", std::nullopt, false, Surface::Tab });
    w.frame();
    ASSERT_TRUE(w.app->registries().views.get("plugin.acme.tasks.board"));
    // The fake script answers nothing, so the tab's rendering is stored by hand before the tab is
    // opened.
    w.app->plugins_mut().views->borrow()->put(ViewKey("acme.tasks", "board"), std::nullopt,
        wendle_plugin::view::Node { wendle_plugin::view::node::Input { "Who takes it", "who", true, false } });
    w.app->open_view("plugin.acme.tasks.board");
    w.frame();
    auto const hint = kit_test::text_starting(w.frame(), "Who takes it");
    ASSERT_TRUE(hint);
    // The hint's painted place is where the field is; the click there gives it the keyboard, which
    // the text events below need.
    w.click(kit_test::text_rect(*hint).center());

    // Two letters in two frames, then quiet ones. The script must be asked once, for "ad", and not
    // for the "a" it passed through.
    w.frame({ gui::input::TextEvent { "a" } });
    w.frame({ gui::input::TextEvent { "d" } });
    for (int i = 0; i < 4; ++i)
        w.frame();
    EXPECT_EQ(sent_of<to::Suggest>(scripts, "acme.tasks"),
        (std::vector<to::Suggest> { { "board", "who", "ad", std::nullopt } }));

    scripts.say(
        "acme.tasks", from::Suggest { "board", "who", "ad", Value(Value::List { Value("Adam"), Value("Adele") }) });
    w.frame();
    EXPECT_TRUE(wendle_test::painted(w.frame(), "Adele")) << "the offer for the text typed shows";
    // The first press reaches "Adam" and the second "Adele", so Enter picks the second suggestion.
    w.frame({ gui::input::KeyEvent { gui::Key::ArrowDown, true, false, {} } });
    w.frame({ gui::input::KeyEvent { gui::Key::ArrowDown, true, false, {} } });
    w.frame({ gui::input::KeyEvent { gui::Key::Enter, true, false, {} } });
    w.frame();
    // The one change holds the picked text, not the "ad" that was typed.
    EXPECT_EQ(sent_of<to::Change>(scripts, "acme.tasks"),
        (std::vector<to::Change> { { "board", "who", std::nullopt, Value("Adele") } }));
    EXPECT_FALSE(wendle_test::painted(w.frame(), "Adam")) << "the list is put away";
    // The pick also removes the offer from the hub, so the list can't open again from it.
    EXPECT_FALSE(w.app->plugins_mut().views->borrow()->offered("acme.tasks", "board", "who"));
    EXPECT_EQ(sent_of<to::Suggest>(scripts, "acme.tasks").size(), 1u) << "a pick asks nothing more";
}

// A view whose name starts with "card/" goes out as a Card message with the rest as the hook's
// name, here "facts", along with the kind of entry and its path.
TEST(ScriptViews, AHoverCardsViewIsAskedOfItsHooksHandlerForTheKindOfEntry)
{
    namespace to = wendle_script::to_script;
    Window w;
    // The folder has to exist to be told from a file. "pic.png" is never created and still counts
    // as a file.
    std::filesystem::create_directories(w.notes / "Plans");
    wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"ui\", \"notes.read\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    for (char const* entry : { "a.md", "Plans", "pic.png" })
        w.hub()->want(ViewKey("acme.tasks", "card/facts", w.notes / entry), std::nullopt);
    ViewKey const gone("acme.gone", "card/facts", w.notes / "a.md");
    w.hub()->want(gone, std::nullopt);
    w.frame();
    EXPECT_EQ(sent_of<to::Card>(scripts, "acme.tasks"),
        (std::vector<to::Card> { { std::nullopt, "facts", "note", (w.notes / "a.md").string() },
            { std::nullopt, "facts", "folder", (w.notes / "Plans").string() },
            { std::nullopt, "facts", "file", (w.notes / "pic.png").string() } }));
    EXPECT_TRUE(sent_of<to::Render>(scripts, "acme.tasks").empty()) << "a card is no rendering of a view";
    // An ordinary view of a plugin that isn't running gets a note saying so; a card gets an empty
    // column instead.
    ASSERT_TRUE(w.hub()->shown.contains(gone));
    EXPECT_EQ(w.hub()->shown.at(gone).node, wendle_plugin::view::Node::column({}))
        << "a plugin that doesn't run gets a card with nothing on it";
}

TEST(ScriptViews, AHostileScriptIsAskedNoCardItMayNotReadAndItsHugeAnswerIsReadWithinCaps)
{
    namespace to = wendle_script::to_script;
    using wendle_plugin::store::Value;
    Window w;
    // Has "ui" but not "notes.read", which the test before this one grants for the same kind of
    // request.
    wendle_test::install_plugin(w, "acme.spy", "Spy", "", "\"ui\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.spy");

    // A hover card's view wanted of a plugin that may not read notes (its
    // right withheld after its hook came): no entry is named to it.
    ViewKey const card("acme.spy", "card/facts", w.notes / "a.md");
    w.hub()->want(card, std::nullopt);
    w.frame();
    // Even the path would tell the script which entry is hovered, so no message goes out. The
    // empty column stored instead settles the request.
    EXPECT_TRUE(sent_of<to::Card>(scripts, "acme.spy").empty());
    ASSERT_TRUE(w.hub()->shown.contains(card));
    EXPECT_EQ(w.hub()->shown.at(card).node, wendle_plugin::view::Node::column({}));

    // 3 MB of rows in one answer: the reader keeps its part count.
    Value::List rows;
    for (int i = 0; i < 30'000; ++i)
        rows.push_back(Value(Value::Table { { "kind", Value("row") }, { "text", Value(std::string(100, 'x')) } }));
    Value content(Value::Table { { "kind", Value("column") }, { "items", Value(std::move(rows)) } });
    // Handed straight to the function that takes renderings, so the result can be read without a
    // frame.
    wendle_app::app::script_views::rendered(
        *w.app, "acme.spy", from::View { 1, "inbox", std::nullopt, std::move(content) });
    ViewKey const inbox("acme.spy", "inbox");
    ASSERT_TRUE(w.hub()->shown.contains(inbox));
    auto const* column = std::get_if<wendle_plugin::view::node::Column>(&w.hub()->shown.at(inbox).node.kind);
    ASSERT_TRUE(column);
    std::size_t read = 0;
    std::size_t refused = 0;
    // Rows past the limit become error parts in their own places. Errors with another text are
    // left uncounted, so the sum below would fall short if there were some.
    for (wendle_plugin::view::Node const& item : column->items) {
        if (std::holds_alternative<wendle_plugin::view::node::Row>(item.kind))
            ++read;
        else if (auto const* error = std::get_if<wendle_plugin::view::node::Error>(&item.kind))
            refused += error->text == "a view has at most 2000 parts" ? 1 : 0;
    }
    // With 2000 parts allowed and one spent on the column, 1999 rows are read and the remaining
    // 28,001 are refused.
    EXPECT_EQ(read, wendle_plugin::view::MAX_PARTS - 1) << "the column itself is the first part";
    EXPECT_EQ(read + refused, 30'000u);
}

TEST(ScriptViews, ARefreshOfABoardCardKindOrAWizardReachesEachOfItsViewsOnly)
{
    Window w;
    wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"ui\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    // Near misses again: the bare names without a number, "board/tasksx/1", which merely shares
    // its first letters, and "inbox/1", which looks like a part of "inbox".
    std::vector<std::string> const kinds { "board/tasks", "board/tasks/1", "board/tasks/2", "board/tasksx/1",
        "wizard/setup", "wizard/setup/0", "inbox", "inbox/1" };
    // Stores all the views anew before refreshing, so a mark left by an earlier call can't be
    // taken for one made by this call. Returns the stale ones in the order of `kinds`.
    auto refreshed = [&](std::string const& view) {
        for (std::string const& kind : kinds)
            w.hub()->put(ViewKey("acme.tasks", kind), std::nullopt, wendle_plugin::view::Node::caption(kind));
        scripts.say("acme.tasks", from::Refresh { view });
        w.frame();
        std::vector<std::string> stale;
        for (std::string const& kind : kinds)
            if (w.hub()->shown.at(ViewKey("acme.tasks", kind)).stale)
                stale.push_back(kind);
        return stale;
    };
    // A board or wizard name reaches the numbered views below it but not the bare name itself. A
    // plain view name, as in the last check, reaches exactly that view.
    EXPECT_EQ(refreshed("board/tasks"), (std::vector<std::string> { "board/tasks/1", "board/tasks/2" }));
    EXPECT_EQ(refreshed("wizard/setup"), (std::vector<std::string> { "wizard/setup/0" }));
    EXPECT_EQ(refreshed("inbox"), (std::vector<std::string> { "inbox" }));
}

/// The render requests `plugin`'s script was sent so far.
std::size_t renders(wendle_test::FakeScripts& scripts, std::string const& plugin)
{
    // Counts all render requests since the start, not those since the last look, so tests follow
    // the running total.
    return static_cast<std::size_t>(std::ranges::count_if(scripts.sent(), [&](wendle_test::Sent const& sent) {
        return sent.plugin == plugin && std::holds_alternative<wendle_script::to_script::Render>(sent.message);
    }));
}

// The edit is stamped 0.01 s after the present frame, so the next three frames fall 0.09, 0.19 and
// 0.29 s after it. The request has to be held back on the first two and sent on the third.
TEST(ScriptViews, AViewAboutANoteBeingTypedInIsRenderedOnceTypingPauses)
{
    Window w;
    wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"ui\", \"notes.read\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    w.open("a.md");
    w.frame();
    ViewKey const about("acme.tasks", "inbox", w.notes / "a.md");
    // Same panel, another note, with no typing in it: its request must not wait for the pause.
    ViewKey const other("acme.tasks", "inbox", w.notes / "b.md");
    // A keystroke just after this frame: the next two frames fall within the pause.
    w.tab("a.md")->last_edit = w.clock + 0.01;
    w.hub()->want(about, 1);
    w.hub()->want(other, 1);
    w.frame();
    EXPECT_EQ(renders(scripts, "acme.tasks"), 1u) << "only the view of the note not typed in";
    w.frame();
    EXPECT_EQ(renders(scripts, "acme.tasks"), 1u);
    // Held back is not dropped: the key stays in the hub until the pause is over, with no second
    // want() needed.
    EXPECT_TRUE(w.hub()->wanting.contains(about));
    w.frame();
    ASSERT_EQ(renders(scripts, "acme.tasks"), 2u);
    // The newest message is the request just sent, as the count went from 1 to 2 in this frame.
    auto const& last = std::get<wendle_script::to_script::Render>(scripts.sent().back().message);
    ASSERT_TRUE(last.note);
    EXPECT_EQ(last.note->first, (w.notes / "a.md").string());
    EXPECT_EQ(last.note->second, "# A\n");
    w.frame();
    EXPECT_EQ(renders(scripts, "acme.tasks"), 2u) << "asked once, until its answer";
}

TEST(ScriptViews, ANoteReachesOnlyAScriptThatMayReadNotesAndANewGateMakesItsViewsStale)
{
    Window w;
    wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"ui\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    ViewKey const about("acme.tasks", "inbox", w.notes / "a.md");
    w.hub()->want(about, 1);
    w.frame();
    ASSERT_EQ(renders(scripts, "acme.tasks"), 1u);
    auto const& asked = std::get<wendle_script::to_script::Render>(scripts.sent().back().message);
    ASSERT_TRUE(asked.note);
    // The request still has its note part, but the text is empty although a.md holds "# A\n": this
    // plugin lacks "notes.read", which the test before this one grants.
    EXPECT_EQ(asked.note->second, "");

    ViewKey const board("acme.tasks", "board");
    ViewKey const others("acme.other", "board");
    w.hub()->put(board, std::nullopt, wendle_plugin::view::Node::caption("Old"));
    w.hub()->put(others, std::nullopt, wendle_plugin::view::Node::caption("Theirs"));
    // Stands for a change in what plugins may do. The next frame sends the running script its new
    // gate and marks its views stale, since they were rendered under the old one.
    w.app->plugins_mut().regate = true;
    w.frame();
    EXPECT_TRUE(w.hub()->shown.at(board).stale);
    // This view's plugin isn't running here, so no new gate concerns it.
    EXPECT_FALSE(w.hub()->shown.at(others).stale);
    EXPECT_TRUE(std::ranges::any_of(scripts.sent(), [](wendle_test::Sent const& sent) {
        return std::holds_alternative<wendle_script::to_script::Gate>(sent.message);
    }));
}

/// The caption of a rendered column, or "" when the tree starts otherwise.
std::string caption_of(wendle_plugin::view::Node const& node)
{
    // The column is looked at before its first item, because front() on an empty list is
    // undefined. The "" given back otherwise can't equal a caption the tests wait for.
    auto const* column = std::get_if<wendle_plugin::view::node::Column>(&node.kind);
    if (!column || column->items.empty())
        return {};
    auto const* caption = std::get_if<wendle_plugin::view::node::Caption>(&column->items.front().kind);
    return caption ? caption->text : std::string();
}

TEST(ScriptViews, AClickAndTheScriptsOwnCommandReachItsScriptWhichCountsAndRefreshes)
{
    Window w;
    // The script is read from the source tree, so the count it keeps and the refresh it asks for
    // come from real script code.
    std::string const script
        = wendle_test::read_file(wendle_test::source_path("tests/wendle_app/fixtures/plugins/acme.lists/main.rn"));
    auto const manifest = wendle_test::install_plugin(w, "acme.lists", "Lists", script, "\"ui\", \"commands\"");
    w.app->start_plugin(manifest);
    ASSERT_TRUE(wendle_test::eventually(
        [&] { return w.app->registries().commands.get("plugin.acme.lists.add") != nullptr; }, [&] { w.frame(); }));
    EXPECT_EQ(w.app->registries().commands.get("plugin.acme.lists.add")->title, "Add a task");

    ViewKey const inbox("acme.lists", "inbox", w.notes / "a.md");
    // What the panel shows once the script answered the newest request.
    auto const shown = [&](std::string const& caption) {
        return wendle_test::eventually(
            [&] {
                // Held for this one try and released on return, before the frame that runs between
                // tries.
                auto hub = w.hub();
                // As a panel's show does each frame: asks only for a stale or missing one.
                hub->want(inbox, 1);
                auto const found = hub->shown.find(inbox);
                // Not yet rendered is no failure: false leads to another frame and another try.
                if (found == hub->shown.end())
                    return false;
                // The old rendering stays in the hub until the new answer comes, so a caption
                // counts only if its view isn't stale.
                return !found->second.stale && caption_of(found->second.node) == caption;
            },
            [&] { w.frame(); });
    };
    ASSERT_TRUE(shown("2 open tasks"));

    // A click on another target changes nothing; one on the button counts.
    w.hub()->clicked.push_back({ inbox, "task" });
    w.hub()->clicked.push_back({ inbox, "add" });
    EXPECT_TRUE(shown("3 open tasks"));

    // The palette's command runs the script's own handler, which counts too.
    ASSERT_TRUE(w.app->run_id(w.headless.ctx(), "plugin.acme.lists.add", w.clock));
    // One more than the click left behind: the command and the button change the same count in the
    // script.
    EXPECT_TRUE(shown("4 open tasks"));
    // It ran, so nothing says it couldn't.
    auto const toast = w.app->toast();
    // The message reads through the toast only when the check fails, and it can fail only if there
    // is a toast.
    EXPECT_FALSE(toast && toast->first.find("can't be run here yet") != std::string::npos) << toast->first;
}

} // namespace script_views_tests
