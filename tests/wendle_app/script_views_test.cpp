// Plugins' panels and tabs through the application: the names they are
// registered under, their palette commands, and a real script's renderings
// reaching the hub for a panel beside a note and for a tab.

#include <gtest/gtest.h>

#include "fake_scripts.hpp"
#include "installed_plugin.hpp"
#include "opened.hpp"
#include "support/eventually.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/script_commands.hpp"
#include "wendle_app/app/script_views.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_core/journal.hpp"

#include <string>
#include <vector>

namespace script_views_tests {

namespace from = wendle_script::from_script;
using wendle_script::Surface;
using wendle_ui::plugin_view::ViewKey;

struct Window : wendle_test::Opened {
    double clock = 0.0;

    Window()
        : Opened(wendle_test::Files { { "a.md", "# A\n" } })
    {
    }

    void frame()
    {
        gui::input::RawInput raw;
        raw.time = (clock += 0.1);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }
    wendle_ui::plugin_view::HubCell::Borrow hub() { return app->plugins_mut().views->borrow(); }
};

TEST(ScriptViews, SurfacesGoByTheirNamesAndCommands)
{
    struct Case {
        Surface surface;
        char const* id;
        char const* command;
        char const* category;
    };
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

        Window w;
        wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"ui\"");
        wendle_test::FakeScripts scripts;
        scripts.run(w.app->plugins_mut(), "acme.tasks");
        // Twice: one surface, one command.
        for (int i = 0; i < 2; ++i)
            scripts.say("acme.tasks", from::AddSurface { "inbox", "Inbox", std::nullopt, false, c.surface });
        w.frame();
        EXPECT_EQ(
            std::ranges::count(w.app->plugins().surfaces, std::pair<std::string, std::string>("acme.tasks", c.id)), 1);
        auto const& commands = w.app->registries().commands;
        if (*c.command) {
            auto const* spec = commands.get(c.command);
            ASSERT_TRUE(spec) << c.id;
            EXPECT_EQ(spec->category, c.category);
            EXPECT_EQ(spec->owner, "acme.tasks");
        }
        if (c.surface == Surface::Panel) {
            EXPECT_EQ(std::ranges::count(w.app->registries().panels.entries(), std::string(c.id),
                          &wendle_ui::side_panel::PanelEntry::id),
                1);
        }
        // Taken away with its command.
        scripts.say("acme.tasks", from::RemoveSurface { "inbox", c.surface });
        w.frame();
        EXPECT_TRUE(w.app->plugins().surfaces.empty()) << c.id;
        if (*c.command)
            EXPECT_FALSE(commands.get(c.command)) << c.id;
    }
}

TEST(ScriptViews, ARefusedPanelGetsNoCommandAndWithoutUiNothingIsAdded)
{
    Window w;
    wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"ui\"");
    wendle_test::install_plugin(w, "acme.quiet", "Quiet", "", "\"notify\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.run(w.app->plugins_mut(), "acme.quiet");
    scripts.say("acme.quiet", from::AddSurface { "inbox", "Inbox", std::nullopt, false, Surface::Panel });
    w.frame();
    EXPECT_TRUE(w.app->plugins().surfaces.empty());
    EXPECT_FALSE(w.app->registries().commands.get("panel.toggle.acme.quiet/inbox"));
}

TEST(ScriptCommands, TheSpecAScriptsDescriptionMakes)
{
    struct Case {
        char const* name;
        std::optional<std::string> category;
        std::optional<std::string> shortcut;
        char const* want_category;
        bool has_shortcut;
        std::optional<std::string> warning;
    };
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
        auto const [spec, warning] = wendle_app::app::script_command("acme.tasks", "Tasks", "add", info);
        EXPECT_EQ(spec.id, "plugin.acme.tasks.add") << c.name;
        EXPECT_EQ(spec.category, c.want_category) << c.name;
        EXPECT_EQ(spec.title, "Add a task") << c.name;
        EXPECT_EQ(spec.owner, "acme.tasks") << c.name;
        EXPECT_EQ(spec.shortcut.has_value(), c.has_shortcut) << c.name;
        EXPECT_EQ(warning, c.warning) << c.name;
        EXPECT_FALSE(spec.slash) << c.name;
    }
    wendle_script::CommandInfo info;
    info.title = "Task";
    info.slash = "Insert a task";
    info.keywords = "todo";
    info.snippet = "- [ ] $0";
    auto const [spec, warning] = wendle_app::app::script_command("acme.tasks", "Tasks", "task", info);
    ASSERT_TRUE(spec.slash);
    EXPECT_EQ(spec.slash->description, "Insert a task");
    EXPECT_EQ(spec.slash->search_words, "todo");
    EXPECT_EQ(spec.slash->icon, wendle_ui::icons::Icon::Plugin);
    EXPECT_EQ(spec.snippet, "- [ ] $0");
    EXPECT_EQ(spec.scope, wendle_ui::keymap::Scope::Editor);
}

std::size_t logged(std::string const& plugin, std::string const& message)
{
    return wendle_core::journal::Journal::global().count(
        [&](wendle_core::journal::Entry const& entry) { return entry.plugin == plugin && entry.message == message; });
}

TEST(ScriptCommands, AddingRemovingAndRunningThroughTheMessageTable)
{
    Window w;
    wendle_test::install_plugin(w, "acme.tasks", "Tasks", "", "\"commands\"");
    wendle_test::install_plugin(w, "acme.bare", "Bare", "", "\"ui\"");
    wendle_test::FakeScripts scripts;
    scripts.run(w.app->plugins_mut(), "acme.tasks");
    scripts.run(w.app->plugins_mut(), "acme.bare");
    wendle_script::CommandInfo info;
    info.title = "Add a task";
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
    EXPECT_EQ(
        logged("acme.tasks", "Command add: \u201cCtrl+Banana\u201d isn't a shortcut wendle knows, so it has none"), 1u);

    scripts.say("acme.tasks", from::RunCommand { "plugin.other.x.y" });
    scripts.say("acme.tasks", from::RunCommand { "bold" });
    w.frame();
    EXPECT_EQ(logged("acme.tasks",
                  "Refused: \u201cplugin.other.x.y\u201d is another plugin's command: a script runs only its own, and "
                  "wendle's"),
        1u);
    EXPECT_EQ(wendle_core::journal::Journal::global().count([](wendle_core::journal::Entry const& entry) {
        return entry.plugin == "acme.tasks"
            && entry.message.starts_with("Refused: \u201cbold\u201d changes the note in front: ");
    }),
        1u);

    scripts.say("acme.tasks", from::RemoveCommand { "add" });
    w.frame();
    EXPECT_FALSE(commands.get("plugin.acme.tasks.add"));
}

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

TEST(ScriptViews, AScriptsPanelAndTabAreRenderedThroughTheHub)
{
    Window w;
    auto const manifest = wendle_test::install_plugin(w, "acme.tasks", "Tasks", TASKS, "\"ui\"");
    w.app->start_plugin(manifest);
    ASSERT_TRUE(wendle_test::eventually(
        [&] { return w.app->registries().commands.get("view.open.plugin.acme.tasks.board") != nullptr; },
        [&] { w.frame(); }));
    ASSERT_TRUE(w.app->registries().commands.get("panel.toggle.acme.tasks/inbox"));

    // The hub asks once; the script's answer is stored under the same key.
    ViewKey const board("acme.tasks", "board");
    w.hub()->want(board, std::nullopt);
    ASSERT_TRUE(wendle_test::eventually([&] { return w.hub()->shown.contains(board); }, [&] { w.frame(); }));
    EXPECT_TRUE(w.hub()->wanting.empty());

    ViewKey const inbox("acme.tasks", "inbox", w.notes / "a.md");
    w.hub()->want(inbox, 1);
    ASSERT_TRUE(wendle_test::eventually([&] { return w.hub()->shown.contains(inbox); }, [&] { w.frame(); }));
    EXPECT_EQ(w.hub()->shown.at(inbox).version, 1u);

    // The palette's command opens the tab of the script's view.
    w.app->open_view("plugin.acme.tasks.board");
    w.frame();
    EXPECT_TRUE(
        std::ranges::any_of(w.app->tabs().views, [](auto const& tab) { return tab.key == "plugin.acme.tasks.board"; }));
}

TEST(ScriptViews, AViewOfAPluginWithoutAScriptSaysSo)
{
    Window w;
    w.hub()->want(ViewKey("acme.gone", "inbox"), std::nullopt);
    w.frame();
    ASSERT_TRUE(w.hub()->shown.contains(ViewKey("acme.gone", "inbox")));
    EXPECT_TRUE(w.hub()->wanted.empty());
}

} // namespace script_views_tests
