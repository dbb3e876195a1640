// A plugin's own notes in tabs of their own: only from its files folder, by
// plain names that stay inside once links are followed; marked as its, named
// after it, and closed with it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_scripts.hpp"
#include "gui/headless.hpp"
#include "home.hpp"
#include "installed_plugin.hpp"
#include "opened.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugin_files.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/tabs.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/reveal_label.hpp"

namespace plugin_files_tests {

namespace fs = std::filesystem;
namespace from = wendle_script::from_script;
using wendle_test::Files;
using wendle_test::Opened;

constexpr char const* REFUSED = "It asked to open a file that isn't one of its own";

// Two plugins are installed that differ in one thing: "acme.trips" has the "ui" permission and
// "acme.blind" has none. The refusal cases rest on that difference.
struct Trips : Opened {
    std::vector<std::string> lines;
    wendle_test::FakeScripts scripts;
    fs::path files;

    Trips()
        : Opened(Files { { "Home.md", "# Home\n" } })
    {
        // The sink captures this, so the fixture has to stay where it was built. Each line is kept
        // as "plugin: text", which lets a test check who was blamed as well as what was said.
        app->plugins_mut().log_sink = [this](std::string_view plugin, std::int64_t, std::string_view text) {
            lines.push_back(std::string(plugin) + ": " + std::string(text));
        };
        (void)wendle_test::install_plugin(*this, "acme.trips", "Trips", "", "\"ui\"");
        (void)wendle_test::install_plugin(*this, "acme.blind", "Blind", "", "");
        for (char const* plugin : { "acme.trips", "acme.blind" })
            scripts.run(app->plugins_mut(), plugin);
        // The files folder lies three levels below the config folder, so "../../../secret.md" from
        // here names the real file written there. That case is then refused for leaving the
        // folder, not for a missing file.
        files = home.config() / "plugin-data" / "acme.trips" / "files";
        wendle_test::write_file(files / "sub" / "plan.md", "# Plan\n");
        wendle_test::write_file(files / "list.md", "- tent\n");
        wendle_test::write_file(files / "map.png", "not really");
        wendle_test::write_file(home.config() / "secret.md", "# Keep out\n");
        // The link's own path is inside the files folder and its target is outside, so a check of
        // the path's text alone would let it through.
        fs::create_symlink(home.config() / "secret.md", files / "away.md");
        wendle_test::write_file(home.config() / "plugin-data" / "acme.blind" / "files" / "b.md", "# B\n");
    }
    void said(std::string const& plugin, wendle_script::FromScript message)
    {
        wendle_app::app::script_asked(*app, headless.ctx(), plugin, std::move(message));
    }
    // Tabs without an owner are left out, so an ordinary note never shows up here. A tab reads as
    // owner, space, title, with a suffix when it is read-only, as in "acme.trips list · Trips
    // (read-only)".
    std::vector<std::string> owned() const
    {
        std::vector<std::string> out;
        for (wendle_app::app::Tab const& tab : app->tabs().notes)
            if (tab.owner)
                out.push_back(*tab.owner + " " + tab.custom_title.value_or("") + (tab.read_only ? " (read-only)" : ""));
        return out;
    }
};

TEST(PluginFiles, OnlyItsOwnNotesOpenAsTabsItOwns)
{
    struct Case {
        char const* name;
        std::string plugin;
        /// Below the plugin-data folder.
        fs::path path;
        // What owned() should give; an empty list means the request is refused.
        std::vector<std::string> owned;
    };
    fs::path const own = fs::path("acme.trips") / "files";
    // The one accepted path gives a title made of the file's stem and the plugin's name. The
    // "sub/../list.md" case names an existing note inside the folder and is still refused, so the
    // rule is on the ".." itself and not just on where it leads.
    Case const cases[] = {
        { "a note under a folder", "acme.trips", own / "sub" / "plan.md", { "acme.trips plan · Trips" } },
        { "a \"..\" that leads back inside", "acme.trips", own / "sub" / ".." / "list.md", {} },
        { "a \"..\" that leads out", "acme.trips", own / ".." / ".." / ".." / "secret.md", {} },
        { "a link leading out", "acme.trips", own / "away.md", {} },
        { "a picture", "acme.trips", own / "map.png", {} },
        { "another plugin's", "acme.trips", fs::path("acme.blind") / "files" / "b.md", {} },
        { "no ui", "acme.blind", fs::path("acme.blind") / "files" / "b.md", {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps tabs and log lines of one from counting in the next.
        Trips t;
        // The path is joined but not normalized, so ".." parts reach the application as written.
        t.said(c.plugin, from::OpenFile { (t.home.config() / "plugin-data" / c.path).string() });
        EXPECT_EQ(t.owned(), c.owned);
        // A refusal must log exactly one line under the asking plugin's name, and an accepted file
        // must log nothing.
        std::vector<std::string> const warned
            = c.owned.empty() ? std::vector<std::string> { c.plugin + ": " + REFUSED } : std::vector<std::string> {};
        EXPECT_EQ(t.lines, warned);
        if (c.owned.empty()) {
            EXPECT_EQ(t.app->tabs().notes.size(), 0u) << "nothing opened";
        }
    }
}

TEST(PluginFiles, TwiceBringsItForwardShowReadsOnlyAndTheyCloseWithIt)
{
    Trips t;
    t.open("Home.md");
    t.said("acme.trips", from::OpenFile { (t.files / "sub" / "plan.md").string() });
    // Going back to the user's note makes the plugin's tab inactive, so the second request has
    // something to bring forward. The active index must then return to 1 with the count still 2.
    t.open("Home.md");
    t.said("acme.trips", from::OpenFile { (t.files / "sub" / "plan.md").string() });
    ASSERT_EQ(t.app->tabs().notes.size(), 2u) << "the same tab again";
    EXPECT_FALSE(t.app->tabs().notes[1].passing) << "kept";
    EXPECT_EQ(t.app->tabs().active, std::optional<std::size_t>(1));

    t.said("acme.trips", from::ShowFile { (t.files / "list.md").string() });
    EXPECT_EQ(
        t.owned(), (std::vector<std::string> { "acme.trips plan · Trips", "acme.trips list · Trips (read-only)" }));

    using Parts = std::pair<std::string, std::string>;
    // A file inside the plugin's folder is told by its path below that folder; one outside it, as
    // in the next check, falls back to its bare file name.
    EXPECT_EQ(wendle_app::app::plugin_files::parts(*t.app, "acme.trips", t.files / "sub" / "plan.md"),
        (Parts { "Trips", "sub/plan.md" }))
        << "where the status bar says it lives";
    EXPECT_EQ(wendle_app::app::plugin_files::parts(*t.app, "acme.trips", t.notes / "Home.md"),
        (Parts { "Trips", "Home.md" }));

    // Three tabs are open by now, two of them the plugin's, one editable and one read-only. Both
    // must go and the user's note must stay.
    t.app->close_plugin_files("acme.trips");
    ASSERT_EQ(t.app->tabs().notes.size(), 1u) << "every tab it owned, and no other";
    EXPECT_EQ(t.app->tabs().notes[0].path, t.notes / "Home.md");
}

/// A preview waiting for a view or panel of "ann.tools", whose script runs.
struct Waiting {
    wendle_test::Home home;
    gui::headless::Headless headless { { 800, 600 } };
    // Declared after the headless window whose context it is built with, so it is destroyed before
    // it.
    std::unique_ptr<wendle_app::app::WendleApp> app;
    wendle_test::FakeScripts scripts;

    Waiting(wendle_app::Preview::Kind kind, std::string name)
    {
        wendle_app::Launch launch;
        wendle_app::Preview preview;
        preview.kind = kind;
        preview.text = std::move(name);
        launch.preview = std::move(preview);
        app = wendle_app::app::WendleApp::new_in(headless.ctx(), std::move(launch), false, false);
        auto manifest = wendle_plugin::manifest::Manifest::parse(
            "id = \"ann.tools\"\nname = \"Tools\"\nversion = \"1.0.0\"\nauthor = \"Ann\"\nlicense = \"MIT\"\n"
            "main = \"main.rn\"\npermissions = [\"ui\"]\n");
        EXPECT_TRUE(manifest);
        wendle_app::app::Plugins& plugins = app->plugins_mut();
        // The plugin is put straight into the list with a path that needs no folder on disk, since
        // its script is a fake. It is approved before it is marked as running.
        plugins.installed.push_back({ fs::path("/plugins/ann.tools"), *manifest, std::nullopt });
        plugins.grants.approve(*manifest);
        scripts.run(plugins, "ann.tools");
    }
    ~Waiting()
    {
        // The name is checked before anything is deleted, so the folder removed is a preview's own
        // temporary one and not the parent of some other vault.
        if (app->vault_path() && app->vault_path()->parent_path().filename().string().starts_with("wendle-preview-"))
            fs::remove_all(app->vault_path()->parent_path());
    }
    void adds(std::string key, wendle_script::Surface surface)
    {
        wendle_app::app::script_asked(*app, headless.ctx(), "ann.tools",
            from::AddSurface { std::move(key), "Board", std::nullopt, false, surface });
    }
    std::size_t views(std::string const& key) const
    {
        return static_cast<std::size_t>(std::ranges::count(app->tabs().views, key, &wendle_app::app::ViewTab::key));
    }
};

TEST(PluginFiles, APreviewShowsTheViewItWaitsForOnceAndOnlyThat)
{
    using Kind = wendle_app::Preview::Kind;
    using wendle_script::Surface;
    struct Case {
        char const* name;
        Kind kind;
        std::string waits;
        Surface added;
        bool shown;
    };
    // A wait can be written as "board" or "ann.tools/board", but not as the tab's internal key
    // "plugin.ann.tools.board". The kind of surface has to match too: a panel with the right key
    // leaves a waiting view unanswered.
    Case const cases[] = {
        { "a tab view by its key", Kind::View, "board", Surface::Tab, true },
        { "by the plugin's key", Kind::View, "ann.tools/board", Surface::Tab, true },
        { "never by its kind", Kind::View, "plugin.ann.tools.board", Surface::Tab, false },
        { "a panel isn't a view", Kind::View, "board", Surface::Panel, false },
        { "a panel by its key", Kind::Panel, "board", Surface::Panel, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Waiting w(c.kind, c.waits);
        ASSERT_TRUE(w.app->harness().pending_plugin);
        w.adds("board", c.added);
        // The wait must end exactly when the surface is shown; a mismatch leaves it pending.
        EXPECT_EQ(!w.app->harness().pending_plugin, c.shown) << "the wait ends with it";
        if (c.added == Surface::Tab)
            EXPECT_EQ(w.views("plugin.ann.tools.board"), c.shown ? 1u : 0u);
        else
            EXPECT_EQ(w.app->shown_panel() == std::optional<std::string>("ann.tools/board"), c.shown);
        if (c.shown && c.added == Surface::Tab) {
            // The view is closed and added again under the same key. With the wait already used
            // up, a second addition must not open a tab by itself.
            w.app->close_id(w.app->tabs().views.front().id, 0.0);
            w.adds("board", c.added);
            EXPECT_EQ(w.views("plugin.ann.tools.board"), 0u) << "once only";
        }
    }
}

TEST(PluginFiles, AnExportIsToldByItsFileAndFolder)
{
    Trips t;
    t.app->exported("Board exported", "/home/u/out/plan.html");
    wendle_ui::notices::Notices& notices = *t.app->notices();
    // The shown list is read after an update has been run on the notices.
    notices.update(1.0);
    ASSERT_EQ(notices.shown().size(), 1u);
    wendle_ui::notices::Notice const& told = notices.shown().front().notice;
    EXPECT_EQ(told.title, std::optional<std::string>("Board exported"));
    EXPECT_EQ(told.text, "plan.html, in /home/u/out");
    EXPECT_EQ(told.kind, wendle_ui::notices::Kind::Success);
    EXPECT_EQ(told.life, std::optional<std::chrono::nanoseconds>(std::chrono::seconds(5)));
    std::vector<std::string> labels;
    // Just the labels are compared, as the actions beside them are not run here.
    for (auto const& [label, act] : told.actions)
        labels.push_back(label);
    EXPECT_EQ(labels, (std::vector<std::string> { "Open", std::string(wendle_ui::REVEAL_LABEL) }));
}

} // namespace plugin_files_tests
