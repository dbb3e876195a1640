// A plugin's own notes in tabs of their own: only from its files folder, by
// plain names that stay inside once links are followed; marked as its, named
// after it, and closed with it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_scripts.hpp"
#include "installed_plugin.hpp"
#include "opened.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugin_files.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/tabs.hpp"

namespace plugin_files_tests {

namespace fs = std::filesystem;
namespace from = wendle_script::from_script;
using wendle_test::Files;
using wendle_test::Opened;

constexpr char const* REFUSED = "It asked to open a file that isn't one of its own";

struct Trips : Opened {
    std::vector<std::string> lines;
    wendle_test::FakeScripts scripts;
    fs::path files;

    Trips()
        : Opened(Files { { "Home.md", "# Home\n" } })
    {
        app->plugins_mut().log_sink = [this](std::string_view plugin, std::int64_t, std::string_view text) {
            lines.push_back(std::string(plugin) + ": " + std::string(text));
        };
        (void)wendle_test::install_plugin(*this, "acme.trips", "Trips", "", "\"ui\"");
        (void)wendle_test::install_plugin(*this, "acme.blind", "Blind", "", "");
        for (char const* plugin : { "acme.trips", "acme.blind" })
            scripts.run(app->plugins_mut(), plugin);
        files = home.config() / "plugin-data" / "acme.trips" / "files";
        wendle_test::write_file(files / "sub" / "plan.md", "# Plan\n");
        wendle_test::write_file(files / "list.md", "- tent\n");
        wendle_test::write_file(files / "map.png", "not really");
        wendle_test::write_file(home.config() / "secret.md", "# Keep out\n");
        fs::create_symlink(home.config() / "secret.md", files / "away.md");
        wendle_test::write_file(home.config() / "plugin-data" / "acme.blind" / "files" / "b.md", "# B\n");
    }
    void said(std::string const& plugin, wendle_script::FromScript message)
    {
        wendle_app::app::script_asked(*app, headless.ctx(), plugin, std::move(message));
    }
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
        std::vector<std::string> owned;
    };
    fs::path const own = fs::path("acme.trips") / "files";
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
        Trips t;
        t.said(c.plugin, from::OpenFile { (t.home.config() / "plugin-data" / c.path).string() });
        EXPECT_EQ(t.owned(), c.owned);
        std::vector<std::string> const warned
            = c.owned.empty() ? std::vector<std::string> { c.plugin + ": " + REFUSED } : std::vector<std::string> {};
        EXPECT_EQ(t.lines, warned);
        if (c.owned.empty())
            EXPECT_EQ(t.app->tabs().notes.size(), 0u) << "nothing opened";
    }
}

TEST(PluginFiles, TwiceBringsItForwardShowReadsOnlyAndTheyCloseWithIt)
{
    Trips t;
    t.open("Home.md");
    t.said("acme.trips", from::OpenFile { (t.files / "sub" / "plan.md").string() });
    t.open("Home.md");
    t.said("acme.trips", from::OpenFile { (t.files / "sub" / "plan.md").string() });
    ASSERT_EQ(t.app->tabs().notes.size(), 2u) << "the same tab again";
    EXPECT_FALSE(t.app->tabs().notes[1].passing) << "kept";
    EXPECT_EQ(t.app->tabs().active, std::optional<std::size_t>(1));

    t.said("acme.trips", from::ShowFile { (t.files / "list.md").string() });
    EXPECT_EQ(
        t.owned(), (std::vector<std::string> { "acme.trips plan · Trips", "acme.trips list · Trips (read-only)" }));

    t.app->close_plugin_files("acme.trips");
    ASSERT_EQ(t.app->tabs().notes.size(), 1u) << "every tab it owned, and no other";
    EXPECT_EQ(t.app->tabs().notes[0].path, t.notes / "Home.md");
}

} // namespace plugin_files_tests
