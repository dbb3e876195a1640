/*
 * Checks what an app launched on a preview screen sets up, draws and leaves on disk. Most tests
 * build a Previewed from a Preview made by screen(); its constructor runs the app's set-up and
 * keeps the trace heard during it. They then read the app's registries, modals and plugins
 * directly, or run headless frames and search the drawn output. The journal and the visited sites
 * are process-wide, so blocks that check their samples forget earlier entries first. Two tests
 * work differently: one calls set_up_preview again on a running app with targets missing, and the
 * other calls preview_grants with no app at all.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "gui/headless.hpp"
#include "home.hpp"
#include "support/eventually.hpp"
#include "support/source_root.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/demo.hpp"
#include "wendle_app/demo/panels.hpp"
#include "wendle_app/preview_grants.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_plugin/net.hpp"
#include "wendle_ui/icons/registry.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace preview_tests {

using namespace wendle_app;
using app::WendleApp;
using wendle_test::Home;
using wendle_test::TempDir;
namespace fs = std::filesystem;
using Kind = Preview::Kind;

// Leaves the other fields of Preview at their defaults. Tests that need a slide, compare, now,
// flag or name set it on the returned value before handing it to Previewed.
Preview screen(Kind kind, std::optional<std::string> text = std::nullopt)
{
    Preview p;
    p.kind = kind;
    p.text = std::move(text);
    return p;
}

// The object built for a screen, with what its set-up asked of the parts
// that aren't there yet.
struct Previewed {
    // Declared before the app, which is built on its context. Members are destroyed in reverse
    // order, so the context outlives the app.
    gui::headless::Headless headless { { 800, 600 } };
    // What the trace said between the two set-up markers, in order. It is filled while the
    // constructor runs and holds neither marker.
    std::vector<std::string> heard;
    std::unique_ptr<WendleApp> app;

    // config is passed on to new_in, and most tests leave it false. plugins are folders to launch
    // plugins from, put on the Launch beside the preview.
    explicit Previewed(Preview preview, bool config = false, std::vector<fs::path> plugins = {})
    {
        Launch launch;
        launch.preview = std::move(preview);
        launch.plugins = std::move(plugins);
        // Start-up is traced as numbered steps, and the one of interest lies between "26 " and "27
        // ". Hearing "26 …", "open Launch plan.md", "27 …" leaves just "open Launch plan.md" in
        // heard. If the steps are renumbered, these prefixes must follow, or heard stays empty or
        // catches another step.
        bool in_set_up = false;
        app = WendleApp::new_in(headless.ctx(), std::move(launch), false, config, [&](std::string_view what) {
            if (what.starts_with("26 "))
                in_set_up = true;
            else if (what.starts_with("27 "))
                in_set_up = false;
            else if (in_set_up)
                heard.emplace_back(what);
        });
    }
    // The destructor's body runs before the members go, so the app can still be asked for its
    // vault. The vault's parent folder is removed, and only when its name starts with
    // "wendle-preview-": a vault opened from the remembered session sits elsewhere and must
    // survive.
    ~Previewed()
    {
        if (app->vault_path() && app->vault_path()->parent_path().filename().string().starts_with("wendle-preview-"))
            fs::remove_all(app->vault_path()->parent_path());
    }
};

// Compares the whole trace of each screen's set-up, so a step that is added, dropped or moved
// fails the case. The shown panel is checked as well, since the trace tells what was asked for and
// not what came of it.
TEST(SetUpPreview, PreparesEachScreen)
{
    // Declared before any app so that it outlives them all.
    Home home;
    using Heard = std::vector<std::string>;
    // One screen, the exact trace expected of its set-up, and the panel left showing, with nullopt
    // for none.
    struct Case {
        Preview preview;
        Heard heard;
        std::optional<std::string> panel;
    };
    // Used with a number in range and one beyond it: 2 is heard as slide 2, while 9 is heard as
    // slide 6.
    auto slide = [](std::uint32_t n) {
        Preview p = screen(Kind::Welcome);
        p.slide = n;
        return p;
    };
    // now chooses between the two sides of the comparison. The trace is the same as for plain
    // history, so what is compared is checked in EachScreenShowsWhatItNames.
    auto compare = [](bool now) {
        Preview p = screen(Kind::History);
        p.compare = true;
        p.now = now;
        return p;
    };
    // The sample notes open one after another, the last in front.
    auto opened_notes = [](std::string then) {
        Heard heard;
        // Just the file names of the returned paths are used, and their order sets the order
        // expected of the opens. Each note adds three entries, so four notes would make twelve,
        // with the closing step as the thirteenth.
        for (fs::path const& name : wendle_app::demo::write_sample_notes("/nowhere")) {
            heard.push_back("open " + name.filename().string());
            heard.push_back("publish note.opened");
            heard.push_back("save_session");
        }
        heard.push_back(std::move(then));
        return heard;
    };
    // Opening differs by kind of file: a note publishes note.opened before the session is saved, a
    // canvas publishes nothing, and a drawing publishes drawing.opened after the save. The release
    // notes are opened without note.opened too. For a template just the note is opened, and the
    // template's name goes to run_template. Panels with no text and with "menu" leave the same
    // trace, as the menu shows up in the modals instead.
    Case const cases[] = {
        { screen(Kind::Empty), {}, {} },
        { screen(Kind::EmptyVault), {}, {} },
        { screen(Kind::Notices), {}, {} },
        { screen(Kind::Palette), { "open Launch plan.md", "publish note.opened", "save_session" }, {} },
        { screen(Kind::Settings, "keybindings"), { "open_settings", "refresh_look_lists", "open_page keybindings" },
            {} },
        { screen(Kind::Settings, "plugins"), { "open_settings", "refresh_look_lists", "open_page plugins" }, {} },
        { screen(Kind::Properties), opened_notes("show_panel properties"), "properties" },
        { screen(Kind::Markdown),
            { "show_panel demo.info", "open Reading log.md", "publish note.opened", "save_session" }, "demo.info" },
        { screen(Kind::Table), { "open Reading list.md", "publish note.opened", "save_session", "caret at Kindred |" },
            {} },
        { screen(Kind::Template),
            { "open Standup.md", "publish note.opened", "save_session", "run_template Meeting.md" }, {} },
        { screen(Kind::Canvas), { "open Plans.canvas", "save_session" }, {} },
        { screen(Kind::Drawing),
            { "open Ideas.md", "publish note.opened", "save_session", "open Sketch.excalidraw", "save_session",
                "publish drawing.opened", "split the drawing beside the note" },
            {} },
        { slide(9), { "welcome slide 6" }, {} },
        { slide(2), { "welcome slide 2" }, {} },
        { screen(Kind::History),
            { "open Weekend in Eryri.md", "publish note.opened", "save_session", "show_panel history" }, "history" },
        { compare(false), { "open Weekend in Eryri.md", "publish note.opened", "save_session", "show_panel history" },
            "history" },
        { screen(Kind::Panels),
            { "open Launch plan.md", "publish note.opened", "save_session", "show_panel demo.info" }, "demo.info" },
        { screen(Kind::Panels, "tasks"),
            { "open Launch plan.md", "publish note.opened", "save_session", "show_panel demo.tasks" }, "demo.tasks" },
        { screen(Kind::Panels, "goals"),
            { "open Launch plan.md", "publish note.opened", "save_session", "show_panel demo.goals" }, "demo.goals" },
        { screen(Kind::Panels, "menu"),
            { "open Launch plan.md", "publish note.opened", "save_session", "show_panel demo.info" }, "demo.info" },
        { screen(Kind::Timings), { "open Launch plan.md", "publish note.opened", "save_session" }, {} },
        { screen(Kind::ReleaseNotes), { "show_release_notes", "open Release notes.md", "save_session" }, {} },
        { screen(Kind::Connect), { "connect" }, {} },
    };
    // A new app for each case, so no tab or panel carries over from the one before. The trace
    // scope names the screen in a failure.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.preview.words());
        Previewed p(c.preview);
        EXPECT_EQ(p.heard, c.heard);
        EXPECT_EQ(p.app->shown_panel(), c.panel);
    }
}

// Looks past the trace at what the set-up left in the app. Each block builds its own app and
// destroys it at the closing brace, so the samples of one screen are not mistaken for another's.
TEST(SetUpPreview, RegistersWhatAPluginWould)
{
    Home home;
    {
        Previewed p(screen(Kind::Notices));
        auto& notices = *p.app->notices();
        // No frame is run in this block, so the notices are brought up to date by hand, at time
        // zero, before they are read.
        notices.update(0.0);
        using wendle_ui::notices::Kind;
        using wendle_ui::notices::Notice;
        // A kept entry wraps the notice with more than is compared here, so the notices are copied
        // out first. The comparison covers order, text, title, action and kind.
        std::vector<Notice> kept;
        for (auto const& k : notices.kept())
            kept.push_back(k.notice);
        std::vector<Notice> const expected {
            { "Pulling the latest changes from the server.", {}, "Syncing", std::nullopt, Kind::Info },
            Notice { "Published 3 notes.", {}, std::nullopt, std::nullopt, Kind::Success }.action(
                "Open settings", "settings"),
            { "Couldn't reach the sync server; trying again in a minute.", {}, std::nullopt, std::nullopt,
                Kind::Warning },
            { "Couldn’t save “Untitled.md”: permission denied.", {}, "Not saved", std::nullopt, Kind::Error },
        };
        EXPECT_EQ(kept, expected);
        // All four stand on screen together; none waits for another to go.
        EXPECT_EQ(notices.shown().size(), 4u);
    }
    {
        Previewed p(screen(Kind::Dashboard));
        EXPECT_EQ(p.heard, (std::vector<std::string> { "open_view wendle.sample.dashboard" }));
        auto const& views = p.app->registries().views;
        // Asserted rather than expected, because the lines below dereference the same lookup.
        ASSERT_NE(views.get("wendle.sample.dashboard"), nullptr);
        EXPECT_EQ(views.get("wendle.sample.dashboard")->title, "Sample dashboard");
        // The registered title and the open tab's title are separate: "Sample dashboard" in the
        // registry, "Dashboard" on the view that make builds.
        EXPECT_EQ(views.get("wendle.sample.dashboard")->make("")->title(), "Dashboard");
        // The tab shows the chart icon registered for it.
        auto const chart = wendle_ui::icons::Icon::find("demo.chart");
        ASSERT_TRUE(chart);
        // Finding an icon by name doesn't prove that a drawing stands behind it, so registration
        // is checked on its own.
        EXPECT_TRUE(wendle_ui::icons::is_registered(*chart));
        EXPECT_EQ(views.get("wendle.sample.dashboard")->make("")->icon(), *chart);
        // A registered view brings a command to open it, whose id is "view.open." followed by the
        // view's id and whose title is the view's.
        auto const* open = p.app->registries().commands.get("view.open.wendle.sample.dashboard");
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->category, "Open");
        EXPECT_EQ(open->title, "Sample dashboard");
        // Items are compared in order, the left of the title bar before the right, each with its
        // owner, slot, id, tooltip text and icon name.
        EXPECT_EQ(p.app->plugin_items(),
            (std::vector<app::PluginItem> { { "demo", "titlebar/left", "today", "Today's note", "calendar" },
                { "demo", "titlebar/right", "sync", "Sync now", "clock" } }));
    }
    {
        Previewed p(screen(Kind::Panels));
        auto const& registries = p.app->registries();
        struct Expected {
            std::string id;
            std::string title;
            wendle_ui::icons::Icon icon;
        };
        // In the order the panels are registered, which the loop below relies on.
        Expected const panels[] = {
            { "demo.info", "Note info", wendle_ui::icons::Icon::Info },
            { "demo.goals", "Writing goals", wendle_ui::icons::Icon::Bulb },
            { "demo.tasks", "Tasks", wendle_ui::icons::Icon::Check },
        };
        auto const& entries = registries.panels.entries();
        // Must stop the test on a mismatch, as the loop indexes up to 7. Five panels come before
        // the demo's three, so a new built-in panel changes both this count and the offset below.
        ASSERT_EQ(entries.size(), 8u);
        for (std::size_t i = 0; i < 3; ++i) {
            // The demo's panels follow the first five: for i = 1 this is entries[6], expected to
            // be demo.goals with the toggle command panel.toggle.demo.goals.
            auto const& e = entries[5 + i];
            EXPECT_EQ(e.id, panels[i].id);
            EXPECT_EQ(e.title, panels[i].title);
            EXPECT_EQ(e.icon, panels[i].icon);
            EXPECT_EQ(e.owner, "Demo");
            EXPECT_EQ(e.toggle, "panel.toggle." + panels[i].id);
            auto const* toggle = registries.commands.get(e.toggle);
            ASSERT_NE(toggle, nullptr);
            EXPECT_EQ(toggle->category, "Toggle");
            EXPECT_EQ(toggle->title, panels[i].title);
        }
        // The demo status item's hover card, read from a plugin's value: the
        // part of an unknown kind stands in its place as its error.
        namespace view = wendle_plugin::view;
        // Held in a named variable because the iterator found below points into it;
        // std::ranges::find on a temporary vector would give no usable iterator.
        auto const kept = registries.status.kept();
        auto const words = std::ranges::find(kept, "words", &wendle_ui::statusbar::StatusItem::id);
        ASSERT_NE(words, kept.end());
        ASSERT_TRUE(words->card);
        // Parts are compared in order. The error node comes last, where the unknown part stood,
        // and the parts before it are still read.
        EXPECT_EQ(*words->card,
            view::Node::column({ view::Node::caption("Word count"), view::Node::note("1,204 words in this note"),
                view::Node { view::node::Note { "312 written today", "green", std::nullopt } }, view::Node::divider(),
                view::Node::error("there's no part of a view called \u201CZebra\u201D") }));
        // Its icon is the drawing a script would send, read and registered.
        std::optional<wendle_ui::icons::Icon> const drawn = wendle_ui::icons::Icon::find("demo.words");
        ASSERT_TRUE(drawn);
        EXPECT_EQ(words->icon, drawn);
        EXPECT_TRUE(wendle_ui::icons::is_registered(*drawn));
    }
    {
        // A drawing that can't be read registers nothing under its name.
        using wendle_plugin::store::Value;
        // A drawing that reads well, with one bad shape added at its end. The refusal can then
        // come from that shape alone, and shows that good shapes before it don't get the icon
        // registered.
        Value broken = demo::spinner_drawing();
        std::get<Value::List>(broken.value).push_back(Value(Value::Table { { "kind", "Dot" } }));
        auto refused = demo::drawn_icon("demo.broken", broken, wendle_ui::icons::Icon::Bulb);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), "there's no shape called \u201CDot\u201D");
        std::optional<wendle_ui::icons::Icon> const named = wendle_ui::icons::Icon::find("demo.broken");
        // The name may or may not be known after the refusal. Either is accepted, so long as no
        // drawing is registered for it.
        EXPECT_FALSE(named && wendle_ui::icons::is_registered(*named));
    }
    {
        Previewed p(screen(Kind::Tabs));
        // The open tab list is recorded as the id of the group it belongs to, here the focused
        // one.
        EXPECT_EQ(p.app->modals().tab_list, p.app->tabs().groups.focused().id);
        EXPECT_GT(p.app->tab_paths().size(), 3u);
    }
    {
        // The caret stands at the table's first "Kindred |" cell.
        Previewed p(screen(Kind::Table));
        auto const* front = p.app->front_tab();
        // Both halves are needed: a front tab may exist without an editor, and the lines below go
        // through the editor.
        ASSERT_TRUE(front && front->editor);
        std::string const text = front->editor->document.text().to_string();
        // A byte offset into the text, while a selection's head counts characters. It is converted
        // before the comparison below, since an "é" earlier in the note would take two bytes but
        // one character and put the two apart.
        std::size_t const cell = text.find("Kindred |");
        ASSERT_NE(cell, std::string::npos);
        auto const& document = front->editor->document;
        ASSERT_EQ(document.selections().size(), 1u);
        auto const selection = document.selections()[document.primary()];
        EXPECT_TRUE(selection.is_caret());
        EXPECT_EQ(selection.head, front->editor->document.text().byte_to_char(cell));
    }
    // Run once for each end of the dialog: with the flag off it stands at Who with no vaults
    // listed, with it on at Pick with three.
    for (bool vaults : { false, true }) {
        // The connect dialog stands filled with a sample server's answers,
        // and with its vaults at the last step.
        Preview connect = screen(Kind::Connect);
        connect.flag = vaults;
        Previewed p(connect);
        ASSERT_TRUE(p.app->pending());
        // Pending is an optional holding a variant, so it is checked for a value first and then
        // for the connect alternative. get_if gives null for any other one.
        auto const* dialog = std::get_if<app::pending::Connect>(&*p.app->pending());
        ASSERT_NE(dialog, nullptr);
        auto const& state = dialog->state;
        ASSERT_TRUE(state.info);
        EXPECT_EQ(state.info->name, "Example team");
        EXPECT_EQ(state.server, "https://notes.example.com");
        EXPECT_EQ(state.info->auth, (std::vector<std::string> { "password", "invite", "token" }));
        ASSERT_TRUE(state.info->fields.user);
        EXPECT_EQ(state.info->fields.user->kind, "email");
        EXPECT_EQ(state.step, vaults ? remote::Connect::Step::Pick : remote::Connect::Step::Who);
        // Names and descriptions are copied out so that just these two are compared. A vault
        // without a description stays nullopt, as "People" does.
        std::vector<std::pair<std::string, std::optional<std::string>>> listed;
        for (auto const& vault : state.vaults)
            listed.emplace_back(vault.name, vault.about);
        using Listed = decltype(listed);
        Listed const sample { { "Engineering", "Specs and runbooks" }, { "Handbook", "How we work" },
            { "People", std::nullopt } };
        EXPECT_EQ(listed, vaults ? sample : Listed {});
        EXPECT_EQ(p.heard, (std::vector<std::string> { vaults ? "connect at its vaults" : "connect" }));
    }
    {
        Previewed p(screen(Kind::Timings));
        // The screen turns on developer mode as well as the timings, and the command for the
        // timings is registered.
        EXPECT_TRUE(p.app->harness().developer);
        EXPECT_TRUE(p.app->harness().frame_timings);
        EXPECT_NE(p.app->registries().commands.get("dev.frame-timings"), nullptr);
    }
    {
        // For this kind the text is the plugin's id and the name is which of its previews to show.
        // The two end up as the pair in plugins().screen.
        Preview plugin = screen(Kind::Plugin, "vessa.tasks");
        plugin.name = "board";
        Previewed p(plugin);
        EXPECT_EQ(p.app->plugins().screen, (std::pair<std::string, std::string> { "vessa.tasks", "board" }));
        EXPECT_FALSE(p.app->toast()) << "its script puts it up";
        // A view preview carries a single name in its text, and it waits in the harness instead of
        // in plugins().screen.
        Previewed v(screen(Kind::View, "board"));
        EXPECT_EQ(v.app->harness().pending_plugin, (std::pair<bool, std::string> { true, "board" }));
    }
}

// Each screen's samples stand in the registries a plugin's would reach.
TEST(SetUpPreview, TheSamplesAreRegistered)
{
    Home home;
    // Searches the journal of the whole process by exact message, asking for one match at most. It
    // can't tell which app wrote a line, so a block must forget old lines before it relies on
    // this.
    auto journal_has = [](std::string_view message) {
        return !wendle_core::journal::Journal::global()
                    .lines([&](wendle_core::journal::Entry const& e) { return e.message == message; }, 1)
                    .empty();
    };
    {
        Previewed p(screen(Kind::Settings, "keybindings"));
        for (char const* id : { "plugin.demo.goal", "plugin.demo.sync", "plugin.demo.sign" }) {
            auto const* spec = p.app->registries().commands.get(id);
            ASSERT_NE(spec, nullptr) << id;
            EXPECT_EQ(spec->owner, "demo");
        }
        // The keybindings page gets sample commands and no sample plugins. The plugins page below
        // is the reverse, so each page is prepared with its own samples.
        EXPECT_TRUE(p.app->plugins().installed.empty());
    }
    {
        // Visits and journal lines outlive the app that made them. Visits left by an earlier test
        // could add to the count of three checked below.
        wendle_plugin::net::Sites::global().forget("vessa.sync");
        wendle_core::journal::Journal::global().forget("vessa.tasks");
        Previewed p(screen(Kind::Settings, "plugins"));
        auto const& installed = p.app->plugins().installed;
        ASSERT_EQ(installed.size(), 2u);
        EXPECT_EQ(installed[0].manifest->name, "Sync");
        EXPECT_EQ(installed[1].manifest->name, "Tasks");
        // One plugin is enabled and the other isn't, so the page has both states to show.
        EXPECT_TRUE(p.app->plugins().grants.is_enabled("vessa.sync"));
        EXPECT_FALSE(p.app->plugins().grants.is_enabled("vessa.tasks"));
        auto const visits = wendle_plugin::net::Sites::global().get("vessa.sync", demo::API_HOST);
        ASSERT_TRUE(visits);
        EXPECT_EQ(visits->times, 3u);
        EXPECT_TRUE(journal_has("synced 12 tasks"));
        EXPECT_TRUE(journal_has("Couldn't save the note: the disk is full"));
        EXPECT_TRUE(p.app->registries().commands.get("plugin.demo.goal") == nullptr);
    }
    {
        // The block above put the same message in the journal. Without forgetting it, the check
        // below could pass on that old line.
        wendle_core::journal::Journal::global().forget("vessa.tasks");
        Previewed p(screen(Kind::Settings, "logs"));
        EXPECT_TRUE(p.app->plugins().installed.empty());
        EXPECT_TRUE(journal_has("synced 12 tasks"));
    }
    {
        Previewed p(screen(Kind::Settings, "properties"));
        std::vector<std::string> names;
        // Collected in registration order, which the comparison keeps: stage before rating.
        for (auto const& spec : p.app->registries().properties.specs())
            names.push_back(spec.name);
        EXPECT_EQ(names, (std::vector<std::string> { "stage", "rating" }));
    }
    {
        Previewed p(screen(Kind::Markdown));
        EXPECT_TRUE(p.app->diagrams().registered("demo/bars"));
        std::vector<std::string> ids;
        for (auto const& entry : p.app->registries().syntaxes.entries)
            ids.push_back(*entry.id);
        EXPECT_EQ(ids, (std::vector<std::string> { "demo/mention", "demo/today" }));
        auto const* pinned = p.app->registries().sections.get("demo.pinned");
        ASSERT_NE(pinned, nullptr);
        EXPECT_EQ(pinned->title, "Pinned");
        ASSERT_TRUE(p.app->vault_path());
        // The vault's folder differs from run to run, so the expected items are built from the
        // path the app reports.
        EXPECT_EQ(pinned->items, demo::pinned({ *p.app->vault_path() / "Reading log.md" }));
        auto const* info = p.app->registries().panels.get("demo.info");
        ASSERT_NE(info, nullptr);
        // The cast gives null unless the body really is a NoteInfo, so this catches another panel
        // registered under the same id.
        EXPECT_NE(dynamic_cast<demo::NoteInfo*>(info->body.get()), nullptr);
    }
    {
        Previewed p(screen(Kind::Panels));
        auto const& panels = p.app->registries().panels;
        EXPECT_NE(dynamic_cast<demo::NoteInfo*>(panels.get("demo.info")->body.get()), nullptr);
        EXPECT_NE(dynamic_cast<demo::WritingGoal*>(panels.get("demo.goals")->body.get()), nullptr);
        EXPECT_NE(dynamic_cast<demo::Tasks*>(panels.get("demo.tasks")->body.get()), nullptr);
        auto const kept = p.app->registries().status.kept();
        auto const sync = std::ranges::find(kept, "sync", &wendle_ui::statusbar::StatusItem::id);
        ASSERT_NE(sync, kept.end());
        EXPECT_EQ(*sync, demo::sync_item());
        // Unlike the sync item, found among the kept ones, the goal is looked for among the items
        // made for a given context. It therefore needs a word count, here 12.
        wendle_ui::statusbar::StatusContext twelve;
        twelve.words = 12;
        auto const made = p.app->registries().status.items(twelve);
        EXPECT_NE(std::ranges::find(made, "goal", &wendle_ui::statusbar::StatusItem::id), made.end());
    }
    {
        Previewed p(screen(Kind::PluginReview));
        ASSERT_TRUE(p.app->pending());
        // The question open is the approval of one plugin, asked while both samples are already
        // listed as installed.
        auto const* asked = std::get_if<app::pending::Approve>(&*p.app->pending());
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->plugin, "vessa.sync");
        EXPECT_EQ(p.app->plugins().installed.size(), 2u);
    }
}

// What the window draws for the screens that open something over the note.
TEST(SetUpPreview, EachScreenShowsWhatItNames)
{
    Home home;
    // Set-up alone draws nothing that can be searched, so four frames are run through the app and
    // the last output is returned. The reference belongs to p's headless, so p must outlive it.
    auto const drawn = [](Previewed& p) -> gui::FullOutput const& {
        for (int frame = 0; frame < 4; ++frame)
            p.headless.run({}, [&](gui::Context& ctx) { p.app->update(ctx); });
        return p.headless.output();
    };
    // Searches the whole output, whichever layer the text is in. Use shows_in when the same words
    // could also appear in the window beneath.
    auto const shows = [](gui::FullOutput const& out, std::string const& text) {
        return kit_test::text_starting(out, text).has_value();
    };
    // A text drawn in the layer of the area `area`, over the window.
    auto const shows_in = [](gui::FullOutput const& out, char const* area, std::string const& text) {
        // A layer is named by its order and its area's id, so the area must be given by the same
        // name the app draws it under.
        gui::LayerId const layer { gui::Order::Foreground, gui::id::make(area) };
        for (auto const& span : out.layers) {
            // Each span covers the shapes from begin up to but not including end. The layer test
            // sits in the loop's condition, so a span of another layer is passed over without
            // looking at its shapes.
            for (std::uint32_t i = span.begin; span.layer == layer && i < span.end; ++i) {
                auto const* shape = std::get_if<gui::shape::TextShape>(&out.shapes[i].shape.value);
                // Shapes that aren't text give a null pointer and are skipped. A prefix is enough:
                // "Launch plan" would match a text reading "Launch plan.md".
                if (shape && shape->galley->job.text.starts_with(text))
                    return true;
            }
        }
        return false;
    };
    {
        // The quick switcher open over the note, listing the notes.
        Previewed p(screen(Kind::Palette));
        gui::FullOutput const& out = drawn(p);
        EXPECT_TRUE(p.app->modals().palette);
        EXPECT_TRUE(shows_in(out, "palette", "RECENT"));
        EXPECT_TRUE(shows_in(out, "palette", "Launch plan")) << "the note opened, first of the notes listed";
        EXPECT_TRUE(shows_in(out, "palette", "Budget"));
    }
    {
        // Every panel listed, hanging from the shown panel's switcher.
        Previewed p(screen(Kind::Panels, "menu"));
        gui::FullOutput const& out = drawn(p);
        EXPECT_TRUE(p.app->modals().panel_picker);
        EXPECT_TRUE(shows_in(out, "panel-picker", "PANELS"));
        EXPECT_TRUE(shows_in(out, "panel-picker", "Writing goals"));
    }
    // One comparison to open: the value for now, the index of the version expected, and the words
    // that tell the two apart on screen.
    struct Compared {
        bool now;
        std::size_t version;
        char const* says;
    };
    // Of five versions: the third newest against the note now, or the
    // newest, which is the note now.
    for (Compared const c : { Compared { false, 2, "Restore" }, Compared { true, 4, "This is the note now" } }) {
        SCOPED_TRACE(c.now ? "--now" : "--compare");
        Preview history = screen(Kind::History);
        history.compare = true;
        history.now = c.now;
        Previewed p(history);
        auto const& compare = p.app->modals().history_compare;
        ASSERT_TRUE(compare);
        EXPECT_EQ(compare->mode, 1) << "against the note now";
        // Read back through the app's own storage under the name "preview". The list runs from
        // oldest to newest, so of five versions index 4 is the newest and index 2 the third
        // newest.
        std::vector<wendle_core::history::Meta> const versions
            = wendle_core::history::History::new_in(p.app->storage(), "preview").list("Weekend in Eryri.md");
        ASSERT_EQ(versions.size(), 5u);
        // The modal is matched to its version by time, after the count above has made the index
        // valid.
        EXPECT_EQ(compare->time, versions[c.version].time);
        gui::FullOutput const& out = drawn(p);
        EXPECT_TRUE(shows(out, c.says));
        EXPECT_TRUE(shows(out, "Changed since"));
    }
    {
        // A --plugin one's own page in Settings, not the plugins' list.
        Previewed p(screen(Kind::PluginPage), false,
            { wendle_test::source_root() / "tests/wendle_app/fixtures/plugins/acme.sync" });
        gui::FullOutput const& out = drawn(p);
        EXPECT_TRUE(p.app->modals().settings);
        EXPECT_TRUE(shows(out, "Id"));
        EXPECT_TRUE(shows(out, "acme.sync"));
        p.app->on_exit();
    }
}

// Calls set_up_preview directly with sample lists that don't fit the screen. Each case must be
// passed over without a crash, with nothing in the trace but what is listed.
TEST(SetUpPreview, PassesOverMissingTargets)
{
    Home home;
    // The empty screen leaves no tab open, which the table and drawing cases need. One app serves
    // all the cases, so a case added here must not leave a tab behind for those after it.
    Previewed p(screen(Kind::Empty));
    WendleApp& app = *p.app;
    std::vector<std::string> heard;
    app.set_trace([&](std::string_view what) { heard.emplace_back(what); });
    struct Case {
        std::optional<Preview> preview;
        std::vector<fs::path> samples;
        std::vector<std::string> heard;
    };
    // A template takes two samples, so one, three and none are tried. The drawing case gets a note
    // that isn't on disk: the open is heard, then a notice with the reason, and no split follows.
    // Without a preview, the sample given isn't opened either.
    Case const cases[] = {
        // A template needs exactly a note and a template.
        { screen(Kind::Template), { "/v/Meeting.md" }, {} },
        { screen(Kind::Template), { "/v/a.md", "/v/b.md", "/v/c.md" }, {} },
        { screen(Kind::Template), {}, {} },
        // No front tab to put the caret in; no drawing tab to split.
        { screen(Kind::Table), {}, {} },
        { screen(Kind::Drawing), { "/v/Note.md" },
            { "open Note.md", "notice Couldn't open /v/Note.md: No such file or directory." } },
        { screen(Kind::Palette), {}, {} },
        { std::nullopt, { "/v/a.md" }, {} },
    };
    for (Case const& c : cases) {
        // The trace runs on across the cases, so what the last one left is dropped first.
        heard.clear();
        app.set_up_preview(c.preview, c.samples);
        EXPECT_EQ(heard, c.heard);
    }
}

// Every file below a folder: its size and SHA-256.
std::map<std::string, std::pair<std::uintmax_t, std::string>> tree_of(fs::path const& root)
{
    // Keyed by path relative to the root and sorted by the map, so two trees compare equal
    // whatever order the folders are walked in. Times aren't recorded: a file rewritten with the
    // same bytes counts as unchanged.
    std::map<std::string, std::pair<std::uintmax_t, std::string>> tree;
    std::error_code error;
    // With an error code in place of exceptions, a root that doesn't exist gives an empty tree. An
    // error on the way ends the walk with what was gathered so far.
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        std::string const name = fs::relative(it->path(), root).string();
        if (!it->is_regular_file()) {
            // Folders are recorded too, so that an empty one made or removed shows up as a
            // difference.
            tree[name] = { 0, "folder" };
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string const data = bytes.str();
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<unsigned char const*>(data.data()), data.size());
        // The digest is kept as raw bytes. Its length is given explicitly because it may contain a
        // zero byte, at which a string built from a bare pointer would end.
        tree[name] = { data.size(), std::string(reinterpret_cast<char const*>(digest), sizeof digest) };
    }
    return tree;
}

// Launches a real script from a folder and waits for the notice that its chosen preview puts up.
// The plugin has two previews so that the wrong one can be told from the right one.
TEST(SetUpPreview, APluginsOwnPreviewIsPutUpByItsScriptOnceItIsReady)
{
    Home home;
    TempDir dir;
    // Its folder is called as an author calls theirs: a preview reads it
    // whatever its name.
    dir.write("word-goal/plugin.toml", R"(id = "you.word-goal"
name = "Word goal"
version = "0.1.0"
author = "you"
license = "MIT"
main = "main.rn"
permissions = ["notify"]

[[previews]]
name = "board"
summary = "Its word goals on a board"

[[previews]]
name = "list"
summary = "Its word goals in a list"
)");
    // Registered when it is told it is ready, as a plugin's script does:
    // a preview asked for before that would find nothing.
    dir.write("word-goal/main.rn", R"(use wendle::{notices, preview};
pub fn ready() {
    preview::on("board", || notices::info("Three goals on the board"));
    preview::on("list", || notices::info("Three goals in a list"));
}
)");
    // The plugin is named by the id in its manifest, which differs from its folder's name.
    Preview plugin = screen(Kind::Plugin, "you.word-goal");
    plugin.name = "board";
    Previewed p(plugin, true, { dir / "word-goal" });
    // Matches the title as well as the text: the notice carries the plugin's name, though the
    // script gives just the text. It goes through the notices pointer, so that is asserted before
    // the first call.
    auto const noticed = [&](std::string const& text) {
        for (wendle_ui::notices::Kept const& kept : p.app->notices()->kept()) {
            if (kept.notice.text == text && kept.notice.title == "Word goal")
                return true;
        }
        return false;
    };
    ASSERT_TRUE(p.app->notices());
    // The script gets ready in its own time, so this waits instead of checking once. The second
    // callback runs a frame, which lets the app move on while it waits.
    EXPECT_TRUE(wendle_test::eventually([&] { return noticed("Three goals on the board"); },
        [&] { p.headless.run({}, [&](gui::Context& ctx) { p.app->update(ctx); }); }));
    EXPECT_FALSE(noticed("Three goals in a list")) << "only the preview asked for";
    EXPECT_TRUE(p.app->plugins().scripts->running.contains("you.word-goal"));
    p.app->on_exit();
}

// Starts from a home with a session, a device id, settings and a vault of its own, then compares
// every file before and after a run. The four kinds cover no vault, sample vaults and the
// remembered vault.
TEST(SetUpPreview, LeavesTheConfigurationAndTheVaultAsTheyWere)
{
    for (Kind kind : { Kind::Empty, Kind::EmptyVault, Kind::Markdown, Kind::Notices }) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Made anew for each kind, so that files left by one can't be taken for the state before
        // the next.
        Home home;
        fs::path const own = home.path() / "Own vault";
        home.write("Own vault/Note.md", "# Mine\n");
        wendle_ui::config::Session session;
        session.vault = own.string();
        // A remembered tab as well as a vault, so an app that restored the session would have
        // something to open.
        session.tabs = { (own / "Note.md").string() };
        home.write(".config/wendle/session", session.to_text());
        home.write(".config/wendle/device", "0123456789abcdef\n");
        wendle_ui::settings::Settings settings;
        settings.quiet_notices = true;
        ASSERT_TRUE(settings.save_in(home.config()));
        // Taken before the app is built, so that writes made during start-up are caught too.
        auto const config_before = tree_of(home.config());
        auto const own_before = tree_of(own);

        // The configuration is turned on here, unlike in most tests, as otherwise what was written
        // above would have no part in the run.
        Previewed p(screen(kind), true);
        // The empty screen opens no vault, the remembered one least of all.
        ASSERT_EQ(p.app->vault_path().has_value(), kind != Kind::Empty);
        std::optional<fs::path> const opened = p.app->vault_path();
        if (opened) {
            // Notices shows over the remembered vault, while EmptyVault and Markdown open another
            // folder in place of it.
            EXPECT_EQ(*opened == own, kind == Kind::Notices);
        }
        // Can't be taken earlier, since where the vault lies is known once the app is built. It
        // therefore covers the frames and the exit, and not the making of the samples.
        auto const opened_before = opened ? tree_of(*opened) : decltype(tree_of(own)) {};
        for (int frame = 0; frame < 3; ++frame)
            p.headless.run({}, [&](gui::Context& ctx) { p.app->update(ctx); });
        if (kind == Kind::Empty) {
            EXPECT_TRUE(p.app->tabs().notes.empty()) << "nothing open";
        }
        // Exit is run before comparing, so that anything saved on the way out counts. The
        // comparison must also come before p is destroyed, which removes a sample vault.
        p.app->on_exit();

        EXPECT_EQ(tree_of(home.config()), config_before);
        EXPECT_EQ(tree_of(own), own_before);
        if (opened) {
            EXPECT_EQ(tree_of(*opened), opened_before);
        }
    }
}

// Runs one manifest through preview_grants with and without trust. In both cases the plugin is
// enabled with nothing left to ask, and what differs is the set of permissions held back.
TEST(PreviewGrants, ApprovesAllButWhatALookMustNotReach)
{
    auto manifest = wendle_plugin::manifest::Manifest::parse(R"(id = "demo.reach"
name = "Reach"
version = "1.0.0"
author = "Demo"
license = "MIT"
main = "main.rn"
permissions = ["notes.read", "clipboard.read", "links.open"]

[net]
hosts = ["api.example.com"]

[ipc]
sockets = ["run:agent"]
)");
    // On failure parse gives a list of errors, and the first is shown.
    ASSERT_TRUE(manifest) << manifest.error().front();
    using wendle_plugin::permission::Permission;
    using wendle_plugin::permission::Set;
    struct Case {
        bool trust;
        Set held;
    };
    // The manifest asks to read notes, and that is held in neither case. Without trust the net,
    // the clipboard and links are held, and accounts too although the manifest's list doesn't name
    // them. With trust just ipc stays held.
    Case const cases[] = {
        { false,
            { Permission::Ipc, Permission::Net, Permission::Accounts, Permission::ClipboardRead,
                Permission::LinksOpen } },
        { true, { Permission::Ipc } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.trust ? "trusted" : "not trusted");
        // New for each case, so an approval from the untrusted run can't answer for the trusted
        // one.
        wendle_plugin::grants::Grants grants;
        preview_grants(*manifest, c.trust, grants);
        // Approved: never asked about.
        EXPECT_FALSE(grants.request(*manifest));
        EXPECT_TRUE(grants.is_enabled("demo.reach"));
        // Asserted because at() throws when the plugin has no entry.
        ASSERT_TRUE(grants.held.contains("demo.reach"));
        EXPECT_EQ(grants.held.at("demo.reach"), c.held);
    }
}

} // namespace preview_tests
