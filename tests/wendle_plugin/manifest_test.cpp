/*
 * Pins down how plugin manifests are read from TOML text, which faults are told and in what order,
 * and how installed plugin folders become records. Manifest::parse works on text alone and gives
 * either a manifest or a list of messages; the scan of installed plugins starts from a config
 * folder and adds the checks that need the disk, such as whether a named file is there. Messages
 * are compared word for word, so a change of wording or order has to be made here too. The tests
 * share no state: parsing uses literals, and the scan gets a temporary folder of its own.
 */
#include "wendle_plugin/manifest.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/paths.hpp"

namespace manifest_tests {

using wendle_plugin::looks::ColorSpec;
using wendle_plugin::manifest::Manifest;
using wendle_plugin::manifest::PluginId;
using Problems = std::vector<std::string>;

TEST(PluginManifest, ReadsIdNameLooksAndContributions)
{
    // The padded name shows the trimming, and the colors mix the two accepted forms: a table with
    // keys, and a bare array read in the order name, label, dark, light. A color has either both
    // shades or a follows.
    auto manifest = Manifest::parse(R"(
id = "acme.tools"
name = "  Acme Tools  "
version = "1.0.0"
author = "Acme"
license = "MIT"
main = "main.lua"
colors = [
  { name = "ink", label = "Ink", dark = "#112233", light = "#445566" },
  ["wash", "Wash", "#000", "#fff"],
  { name = "edge", label = "Edge", follows = "accent" },
]

[contributes]
themes = ["themes/dusk.toml", "dawn.toml"]
icons = "art/icons"
)");
    ASSERT_TRUE(manifest) << manifest.error().front();
    EXPECT_EQ(manifest->id.text(), "acme.tools");
    EXPECT_EQ(manifest->name, "Acme Tools");
    // Paths come back as written. Parsing has no folder to look in, so these files needn't exist;
    // the scan of installed plugins checks that.
    EXPECT_EQ(manifest->contributes.themes, (std::vector<std::string> { "themes/dusk.toml", "dawn.toml" }));
    EXPECT_EQ(manifest->contributes.icons, "art/icons");
    EXPECT_EQ(manifest->main, "main.lua");
    // Declaration order is kept, a short shade like #000 isn't widened to six digits, and
    // whichever of shades or follows is absent stays nullopt.
    std::vector<ColorSpec> const colors {
        { "ink", "Ink", "#112233", "#445566", std::nullopt },
        { "wash", "Wash", "#000", "#fff", std::nullopt },
        { "edge", "Edge", std::nullopt, std::nullopt, "accent" },
    };
    EXPECT_EQ(manifest->colors, colors);
}

TEST(PluginManifest, RefusesWhatIsWrongWithEveryFault)
{
    struct Case {
        std::string_view text;
        Problems problems;
    };
    // Broken syntax, a missing field, a wrong type or an unknown field gives a single message.
    // Once the text has the expected shape, the later checks gather their faults instead: the
    // color Ink yields four messages, and bad paths come in the order main, themes, icons. In the
    // last row x and y follow each other, and that ring is told even though the second x has
    // shades of its own.
    Case const cases[] = {
        { "id = ", { "expected a value: a string, number, boolean, date, array or inline table" } },
        { "name = \"A\"", { "missing field `id`" } },
        { "id = \"a.b\"\nname = 5", { "invalid type: integer `5`, expected a string" } },
        { "id = \"a.b\"\nname = \"A\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nwhat = 1",
            { "line 6: unknown field `what`, expected one of `id`, `name`, `version`, "
              "`author`, `license`, `description`, `repository`, `main`, "
              "`permissions`, `net`, `ipc`, `plugins`, `contributes`, `settings`, "
              "`syntax`, `colors`, `icons`, `sounds`, `languages`, `stamps`, "
              "`opens`, `math`, `spelling`, `wendle`, `accounts`, `previews`, "
              "`readme`" } },
        { "id = \"Acme\"\nname = \" \"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"m.rn\"",
            { "\u201cAcme\u201d isn't a plugin id: the author's name and the plugin's, like author.plugin-name, in "
              "lowercase",
                "name is empty" } },
        { "id = \"wendle.core\"\nname = \"A\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = "
          "\"m.rn\"",
            { "\u201cwendle.core\u201d: ids starting with wendle. are wendle's own" } },
        { "id = \"a.b\"\nname = \"A\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = "
          "\"../m.rn\"\n[contributes]\nthemes = [\"../x.toml\", "
          "\"/etc/t.toml\"]\nicons = "
          "\"a//b\"",
            { "\u201c../m.rn\u201d isn't a path inside the plugin's folder",
                "\u201c../x.toml\u201d isn't a path inside the plugin's folder",
                "\u201c/etc/t.toml\u201d isn't a path inside the plugin's folder",
                "\u201ca//b\u201d isn't a path inside the plugin's folder" } },
        { "id = \"a.b\"\nname = \"A\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\ncolors = [{ name = "
          "\"Ink\", label = \"\", dark = \"red\" }, { name = \"x\", "
          "label = \"X\", follows = \"y\" }, { name = \"y\", label = \"Y\", follows = \"x\" }, { name = \"x\", label = "
          "\"X\", dark = \"#000\", light = \"#fff\" }]",
            { "color \u201cInk\u201d: a name is lowercase letters, digits, - and _",
                "color \u201cInk\u201d has no label", "color \u201cInk\u201d: \u201cred\u201d isn't #rrggbb",
                "color \u201cInk\u201d needs both dark and light, or follows",
                "there are two colors called \u201cx\u201d",
                "colors \u201cx\u201d, \u201cy\u201d follow each other round, and none of them has a color" } },
    };
    for (Case const& c : cases) {
        auto manifest = Manifest::parse(c.text);
        ASSERT_FALSE(manifest) << c.text;
        // The whole list is compared, so a missing, extra or reordered message fails.
        EXPECT_EQ(manifest.error(), c.problems) << c.text;
    }
}

TEST(PluginManifest, OpensEntriesClaimTextKindsAndNamedExtensions)
{
    // The first entry has both a kind and extensions, and matching either is enough. Its capital
    // letter checks that kinds ignore case: "Code" has to claim main.rs below.
    auto manifest = Manifest::parse(R"(
id = "acme.tools"
name = "Acme"
version = "1.0.0"
author = "Acme"
license = "MIT"
[[opens]]
kinds = ["Code"]
extensions = ["LOG", "xyz"]
view = "code"
label = "Acme editor"
read_only = true
[[opens]]
kinds = ["*"]
view = "code"
)");
    ASSERT_TRUE(manifest) << manifest.error().front();
    // Has to stop the test on a mismatch, since the lines below index both entries.
    ASSERT_EQ(manifest->opens.size(), 2u);
    EXPECT_EQ(manifest->opens[0].extensions, (std::vector<std::string> { "LOG", "xyz" }));
    // A kind other than text, and a sound by extension, are refused by the
    // manifest's checks, but the claim itself still holds to its rules.
    wendle_plugin::manifest::OpensSpec sound;
    // This claim names the kind but no extension, so it must still turn song.mp3 away.
    sound.kinds = { "sound" };
    sound.view = "code";
    // A copy, so adding mp3 leaves the parsed entry alone; `every` below is a reference into the
    // manifest instead.
    wendle_plugin::manifest::OpensSpec named = manifest->opens[0];
    named.extensions.push_back("mp3");
    auto const& every = manifest->opens[1];
    EXPECT_EQ(named.label, std::optional<std::string>("Acme editor"));
    EXPECT_TRUE(named.read_only);
    // Nothing set read_only here, so this checks that it starts out false.
    EXPECT_FALSE(sound.read_only);
    struct Case {
        char const* name;
        bool sound, named, every;
    };
    // Sounds, archives and films can only be claimed by extension; "*"
    // covers the four text kinds.
    Case const cases[] = {
        { "song.mp3", false, true, false },
        { "main.rs", false, true, true },
        { "Makefile", false, true, true },
        { "run.log", false, true, true },
        { "data.json", false, false, true },
        { "a.zip", false, false, false },
        { "README", false, false, false },
    };
    // Makefile has no extension yet counts as code, while README, also without one, isn't claimed
    // even by "*". data.json tells the two parsed entries apart: it is a text kind, but not code.
    for (Case const& c : cases) {
        EXPECT_EQ(sound.opens(c.name), c.sound) << c.name;
        EXPECT_EQ(named.opens(c.name), c.named) << c.name;
        EXPECT_EQ(every.opens(c.name), c.every) << c.name;
    }
    auto without_view = Manifest::parse("id = \"a.b\"\nname = \"A\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = "
                                        "\"MIT\"\n[[opens]]\nkinds = [\"code\"]\n");
    ASSERT_FALSE(without_view);
    EXPECT_EQ(without_view.error(), Problems { "missing field `view`" });
}

TEST(InstalledPlugins, OneRecordPerFolderInPathOrder)
{
    wendle_test::TempDir config;
    // Written before a.one, so folders listed in order of creation would fail the test. t.toml is
    // declared but not written, which gives this record an error in place of a manifest.
    config.write("plugins/b.two/plugin.toml",
        "id = \"b.two\"\nname = \"Two\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = "
        "\"MIT\"\n[contributes]\nthemes = [\"t.toml\"]");
    config.write("plugins/a.one/plugin.toml",
        "id = \"a.one\"\nname = \"One\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = "
        "\"MIT\"\n[contributes]\nicons = \"art\"");
    // Brings the art folder into being, which the icons entry of a.one names.
    config.write("plugins/a.one/art/x.svg", "");
    // Two faults in one plugin: the folder isn't called after the id, and m.rn isn't written.
    config.write("plugins/c.three/plugin.toml",
        "id = \"c.other\"\nname = \"Three\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = "
        "\"m.rn\"");
    config.write("plugins/d.four/readme", "");
    // Neither this folder, whose name starts with a dot, nor the loose file below may yield a
    // record. d.four, a folder without a plugin.toml, does get one, carrying an error.
    config.write("plugins/.staging/plugin.toml", "id = \".staging\"");
    config.write("plugins/loose.toml", "id = \"x.y\"");
    config.write("dev/e.five/plugin.toml",
        "id = \"e.five\"\nname = \"Five\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = "
        "\"MIT\"\n[spelling]\nwords = [\"fivefold\"]");
    // The plugin's own folder lies outside plugins/, and the record takes its name from the link,
    // which matches the id.
    std::filesystem::create_directory_symlink(config / "dev/e.five", config / "plugins/e.five");

    std::vector<wendle_plugin::installed::Installed> found = wendle_plugin::installed::installed(config.path());
    std::vector<std::string> folders;
    for (auto const& plugin : found)
        folders.push_back(plugin.folder());
    EXPECT_EQ(folders, (std::vector<std::string> { "a.one", "b.two", "c.three", "d.four", "e.five" }));
    EXPECT_TRUE(found[0].manifest);
    EXPECT_EQ(found[0].path, config / "plugins/a.one");
    EXPECT_EQ(found[1].manifest.error(), Problems { "\u201ct.toml\u201d isn't in its folder" });
    EXPECT_EQ(found[2].manifest.error(),
        (Problems { "its folder is called \u201cc.three\u201d, but has to be called after its id, \u201cc.other\u201d",
            "\u201cm.rn\u201d isn't in its folder" }));
    EXPECT_EQ(found[3].manifest.error(), Problems { "there's no plugin.toml in its folder" });
    EXPECT_TRUE(found[4].manifest) << "a link to a development folder counts";
    // A config folder that doesn't exist means no plugins, not a failure.
    EXPECT_TRUE(wendle_plugin::installed::installed(config / "nowhere").empty());
}

} // namespace manifest_tests
