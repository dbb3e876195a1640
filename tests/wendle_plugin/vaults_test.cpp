// Which plugins each vault allows, and linking a plugin's development folder.

#include "wendle_plugin/vaults.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "wendle_plugin/grants.hpp"
#include "wendle_plugin/package.hpp"

namespace vaults_tests {

namespace fs = std::filesystem;
using wendle_plugin::vaults::VaultPlugins;

// to_text starts with this line even when there are no vaults, so each expected text below is
// built on it, character for character.
constexpr std::string_view HEADER = "# Which plugins each vault lets near its notes, by the vault's id.\n";

TEST(VaultPlugins, ReadsWhatEachVaultAllowsAndWritesItBackInOrder)
{
    struct Case {
        std::string_view name;
        std::string_view text;
        std::string written;
    };
    // In the last case e.f loses its spaces and CR, [ home ] names the vault home, the second c.d
    // adds nothing, and the blank and # lines are skipped. The second [work] adds g.h to the
    // first, though no line feed ends it. home is written before work although it was read after
    // it.
    Case const cases[] = {
        { "empty", "", std::string(HEADER) },
        { "header only", HEADER, std::string(HEADER) },
        { "a vault with nothing under it", "[home]\n", std::string(HEADER) },
        { "ids before any vault are passed over", "a.b\n[home]\nc.d\n", std::string(HEADER) + "\n[home]\nc.d\n" },
        { "sorted, once each, gathered from two places, CRs and spaces dropped",
            "[work]\r\n  e.f \r\n[ home ]\nc.d\na.b\nc.d\n# note\n\n[work]\ng.h",
            std::string(HEADER) + "\n[home]\na.b\nc.d\n\n[work]\ne.f\ng.h\n" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        VaultPlugins const read = VaultPlugins::parse(c.text);
        EXPECT_EQ(read.to_text(), c.written);
        // For [home] with nothing under it the written text is the bare header, so equality here
        // also means that an empty vault leaves no trace in what was read.
        EXPECT_EQ(VaultPlugins::parse(read.to_text()), read) << "reads back as written";
    }
    VaultPlugins const read = VaultPlugins::parse("[home]\na.b\n");
    EXPECT_TRUE(read.allows("home", "a.b"));
    // Ids match whole, not by their beginning, and a choice for one vault says nothing about
    // another.
    EXPECT_FALSE(read.allows("home", "a.bc"));
    EXPECT_FALSE(read.allows("work", "a.b"));
    // A file that isn't there reads as no choices, not as an error.
    EXPECT_EQ(VaultPlugins::load("/nonexistent/vaults.toml"), VaultPlugins {});

    // A # starts a comment at the beginning of a line. Further in it is part of the id, which is
    // trimmed at its ends to "a.b # note".
    VaultPlugins const noted = VaultPlugins::parse("[home]\n  a.b # note \n");
    EXPECT_TRUE(noted.allows("home", "a.b # note")) << "there are no comments after an id";
    EXPECT_FALSE(noted.allows("home", "a.b"));
}

TEST(VaultPlugins, SetTakesOnlyIdsTheFileCanHoldAsTheyAre)
{
    VaultPlugins choices;
    // One good choice goes in first, so that the text compared below shows both that a refused id
    // wasn't written and that the earlier choice was left alone.
    choices.set("home", "a.b", true);
    // Each would come back from the file as something else: another line,
    // another vault, or a trimmed id.
    for (auto const& [vault, plugin] : std::initializer_list<std::pair<std::string, std::string>> {
             { "home", "c.d\n[work]\ne.f" }, { "home", "c.d\r" }, { "home", " c.d" }, { "home", "c.d " },
             { "home", "" }, { "ho\nme", "c.d" }, { " home", "c.d" }, { "", "c.d" } }) {
        SCOPED_TRACE(vault + "|" + plugin);
        choices.set(vault, plugin, true);
        EXPECT_FALSE(choices.allows(vault, plugin));
        EXPECT_EQ(choices.to_text(), std::string(HEADER) + "\n[home]\na.b\n");
    }
}

TEST(VaultPlugins, AVaultWhoseLastPluginGoesIsNotWritten)
{
    VaultPlugins choices;
    choices.set("work", "e.f", true);
    choices.set("home", "c.d", true);
    choices.set("home", "a.b", true);
    EXPECT_EQ(choices.to_text(), std::string(HEADER) + "\n[home]\na.b\nc.d\n\n[work]\ne.f\n");
    // Removing the last id takes the [work] line and the blank line before it along. Switching off
    // a plugin in a vault that has no entry must not make one.
    choices.set("work", "e.f", false);
    choices.set("nowhere", "e.f", false);
    EXPECT_FALSE(choices.allows("work", "e.f"));
    EXPECT_EQ(choices.to_text(), std::string(HEADER) + "\n[home]\na.b\nc.d\n");
}

TEST(PluginGrants, OnlyAPluginWithAScriptIsAskedAndOnlyAGrantIsSwitched)
{
    auto manifest
        = wendle_plugin::manifest::Manifest::parse("id = \"acme.tools\"\nname = \"Tools\"\nversion = \"1.0.0\"\nauthor "
                                                   "= \"Acme\"\nlicense = \"MIT\"\n[spelling]\nwords = [\"acme\"]\n");
    ASSERT_TRUE(manifest);
    // This manifest brings a word list and no script, so there is nothing to ask for; setting main
    // is the one change before the next call does return a request.
    EXPECT_FALSE(wendle_plugin::grants::Grants::everything(*manifest));
    manifest->main = "main.rn";
    auto const asked = wendle_plugin::grants::Grants::everything(*manifest);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->first);

    wendle_plugin::grants::Grants grants;
    grants.set_enabled("acme.tools", true);
    EXPECT_FALSE(grants.is_enabled("acme.tools")) << "no grant, none made";
    // Naming the plugin in the map makes its entry, which is what set_enabled needs: before this
    // line the same call changed nothing.
    grants.plugins["acme.tools"].version = "1.0.0";
    grants.set_enabled("acme.tools", true);
    EXPECT_TRUE(grants.is_enabled("acme.tools"));
}

TEST(PluginLink, LinksAFolderOnceAndRefusesWhatIsInTheWay)
{
    wendle_test::TempDir dir;
    fs::path const config = dir / "config";
    // write gives back the path of the file it wrote, so parent_path is the plugin's folder,
    // work/tools.
    fs::path const work = dir.write("work/tools/plugin.toml",
                                 "id = \"acme.tools\"\nname = \"Tools\"\nversion = \"1.0.0\"\nauthor = "
                                 "\"Acme\"\nlicense = \"MIT\"\n[spelling]\nwords = [\"acme\"]\n")
                              .parent_path();
    // Names a theme file that isn't there, so the folder has a readable manifest but still has to
    // be refused.
    dir.write("work/broken/plugin.toml",
        "id = \"acme.broken\"\nname = \"B\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = "
        "\"MIT\"\n[contributes]\nthemes = [\"t.toml\"]\n");
    dir.write("work/other/plugin.toml",
        "id = \"acme.other\"\nname = \"O\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = "
        "\"MIT\"\n[spelling]\nwords = [\"acme\"]\n");
    // A real folder already takes the place where acme.other's link would go. The plugin itself
    // has nothing wrong with it, so the refusal can come just from this.
    fs::create_directories(config / "plugins" / "acme.other");

    auto linked = wendle_plugin::package::link(work, config);
    ASSERT_TRUE(linked) << linked.error().message();
    EXPECT_EQ(linked->name, "Tools");
    // The entry is named by the manifest's id, acme.tools, and not by the folder's own name,
    // tools.
    fs::path const entry = config / "plugins" / "acme.tools";
    // Compared with the canonical path, since the temporary folder may itself be reached through a
    // symbolic link.
    EXPECT_EQ(wendle_plugin::package::linked_from(entry), fs::canonical(work));
    // The detour through work/broken needs that folder to exist, which the write above has seen
    // to. Linking the same folder again succeeds instead of reporting that the id is taken.
    auto again = wendle_plugin::package::link(dir / "work/broken/../tools", config);
    EXPECT_TRUE(again) << "the same folder by another path";

    struct Case {
        fs::path folder;
        wendle_shared::ErrorKind kind;
        std::string error;
    };
    using wendle_shared::ErrorKind;
    Case const cases[] = {
        { dir / "work/broken", ErrorKind::InvalidData, "it has problems: \u201ct.toml\u201d isn't in its folder" },
        { dir / "work/other", ErrorKind::AlreadyExists, "acme.other is installed already: remove it first" },
        { dir / "work/none", ErrorKind::NotFound, (dir / "work/none").string() + ": No such file or directory" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.folder.string());
        auto refused = wendle_plugin::package::link(c.folder, config);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), c.kind);
        EXPECT_EQ(refused.error().message(), c.error);
    }
    // A folder that isn't a link has no source to name; this also shows that the refused link
    // didn't replace it.
    EXPECT_FALSE(wendle_plugin::package::linked_from(config / "plugins" / "acme.other"));
}

} // namespace vaults_tests
