// Plugin folders in the configuration folder: where things live, reading a
// folder whole, its readme, and the listing of what is installed.

#include "wendle_plugin/installed.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "wendle_plugin/package.hpp"
#include "wendle_plugin/package/pack.hpp"

namespace installed_tests {

namespace fs = std::filesystem;
using namespace wendle_plugin::installed;
using Problems = std::vector<std::string>;

// Wraps text in the curly quotes that the problem texts put round names and paths, so q("main.rn")
// gives “main.rn”.
std::string q(std::string_view text)
{
    return "\u201c" + std::string(text) + "\u201d";
}

// Builds a manifest with every plain key these tests need, its main file being main.rn. The extra
// text goes last because TOML gives a key to the table header above it: a plain key in it must
// come before its first [table].
std::string manifest_text(std::string_view id, std::string_view more)
{
    return "id = \"" + std::string(id)
        + "\"\nname = \"Acme\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n"
        + std::string(more);
}

constexpr std::string_view EVERYTHING
    = "permissions = [\"sound\"]\n[contributes]\nthemes = [\"dusk.toml\", \"dawn.toml\"]\nicons = \"pack\"\n"
      "[spelling]\ndictionaries = [\"dict/en.aff\", \"EN.AFF\"]\n"
      "[[icons]]\nname = \"bolt\"\nfile = \"art/bolt.svg\"\n"
      "[[icons]]\nname = \"drawn\"\n"
      "[[sounds]]\nname = \"ding\"\nfile = \"ding.ogg\"\n"
      "[[stamps]]\nfile = \"art/s.excalidrawlib\"\n";

TEST(PluginFolders, PathsInTheConfigurationFolder)
{
    auto const id = *wendle_plugin::manifest::PluginId::parse("a.b");
    EXPECT_EQ(store_path("/c", id), fs::path("/c/plugin-data/a.b/store.toml"));
    EXPECT_EQ(grants_path("/c"), fs::path("/c/plugins/grants.toml"));
    EXPECT_EQ(vaults_path("/c"), fs::path("/c/plugins/vaults.toml"));
}

TEST(PluginFolders, ReadFolderNamesEveryMissingFileInItsOrder)
{
    wendle_test::TempDir dir;
    // The manifest is the one file written, so everything it names is missing. Reading still
    // succeeds: missing files go into the list passed in, not into the error.
    dir.write("a.b/plugin.toml", manifest_text("a.b", EVERYTHING));
    Problems missing;
    auto const manifest = read_folder(dir / "a.b", missing);
    ASSERT_TRUE(manifest) << manifest.error().front();
    // The order is fixed and isn't that of the manifest's text: the icons' files come before the
    // icons folder, though the folder is named first. One dictionary entry stands for two files,
    // and the derived name keeps the case, so dict/en.aff asks for dict/en.dic and EN.AFF for
    // EN.DIC.
    EXPECT_EQ(missing,
        (Problems { q("main.rn") + " isn't in its folder", q("dusk.toml") + " isn't in its folder",
            q("dawn.toml") + " isn't in its folder",
            "icon " + q("bolt") + ": " + q("art/bolt.svg") + " isn't in its folder",
            "its icons folder " + q("pack") + " isn't there",
            "[spelling]: " + q("dict/en.aff") + " isn't in its folder",
            "[spelling]: " + q("dict/en.dic") + " isn't in its folder",
            "[spelling]: " + q("EN.AFF") + " isn't in its folder",
            "[spelling]: " + q("EN.DIC") + " isn't in its folder",
            "sound " + q("ding") + ": " + q("ding.ogg") + " isn't in its folder",
            "stamps: " + q("art/s.excalidrawlib") + " isn't in its folder" }));

    // Each file holds a bare "x", which is enough here: presence is looked at, not content.
    // Writing pack/x.svg is what creates the icons folder.
    for (std::string_view file : { "main.rn", "dusk.toml", "dawn.toml", "art/bolt.svg", "dict/en.aff", "dict/en.dic",
             "EN.AFF", "EN.DIC", "ding.ogg", "art/s.excalidrawlib", "pack/x.svg" })
        dir.write("a.b/" + std::string(file), "x");
    // Emptied so that the comparison below sees just what the second reading reports.
    missing.clear();
    ASSERT_TRUE(read_folder(dir / "a.b", missing));
    EXPECT_EQ(missing, Problems {});
    EXPECT_TRUE(check(dir / "a.b"));

    // Two faults at once: the dictionary's second half becomes a folder of the same name, then the
    // plugin folder stops matching its id. The rename comes last because the lines before it still
    // use the old path.
    fs::remove(dir / "a.b/EN.DIC");
    fs::create_directory(dir / "a.b/EN.DIC");
    fs::rename(dir / "a.b", dir / "a.x");
    EXPECT_EQ(check(dir / "a.x").error(),
        (Problems { "its folder is called " + q("a.x") + ", but has to be called after its id, " + q("a.b"),
            "[spelling]: " + q("EN.DIC") + " isn't in its folder" }))
        << "the folder's name first; a folder is no file";

    // The folder "none" exists through its readme but has no manifest, while "latin1" has one with
    // a lone \xe9 byte, which isn't valid UTF-8. Both are told in the same words.
    dir.write("none/readme.md", "");
    dir.write("latin1/plugin.toml", "id = \"a.b\"\nname = \"\xe9\"\n");
    for (std::string_view folder : { "none", "latin1" }) {
        Problems ignored;
        EXPECT_EQ(read_folder(dir / folder, ignored).error(), Problems { "there's no plugin.toml in its folder" });
    }
}

TEST(PluginFolders, TheReadmeIsFoundOnlyInsideTheFolder)
{
    wendle_test::TempDir dir;
    dir.write("p/plugin.toml", manifest_text("a.b", ""));
    dir.write("p/main.rn", "");
    dir.write("secret.md", "outside");
    fs::path const folder = dir / "p";
    // Kept changeable, so that the readme key can be varied below without rewriting plugin.toml.
    auto manifest = wendle_plugin::package::check_folder(folder);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(readme_of(folder, &*manifest), std::nullopt);

    // The answer is a resolved path, so the expected one goes through canonical too; a temporary
    // folder may itself be reached through a link.
    dir.write("p/Readme.MD", "# hi");
    EXPECT_EQ(readme_of(folder, &*manifest), fs::canonical(folder / "Readme.MD")) << "any case";
    EXPECT_EQ(readme_of(folder, nullptr), fs::canonical(folder / "Readme.MD"));

    manifest->readme = "docs/guide.md";
    EXPECT_EQ(readme_of(folder, &*manifest), std::nullopt) << "the manifest's readme alone is tried";
    dir.write("p/docs/guide.md", "");
    EXPECT_EQ(readme_of(folder, &*manifest), fs::canonical(folder / "docs/guide.md"));
    // secret.md does exist beside the folder, so the empty answer comes from where it lies, not
    // from a missing file.
    manifest->readme = "../secret.md";
    EXPECT_EQ(readme_of(folder, &*manifest), std::nullopt);
    manifest->readme = "docs";
    EXPECT_EQ(readme_of(folder, &*manifest), std::nullopt) << "a folder is no readme";

    // The real readme goes first, which leaves the link as the sole candidate.
    fs::remove(folder / "Readme.MD");
    fs::create_symlink(dir / "secret.md", folder / "README.md");
    EXPECT_EQ(readme_of(folder, nullptr), std::nullopt) << "a link out of the folder";
}

TEST(PluginFolders, TheListingShowsEachPluginWithItsSignerAndLink)
{
    wendle_test::TempDir config;
    // None of these four may be listed: two are files lying directly in the plugins folder, two
    // are folders whose names begin with a dot. All hold manifest text, so their content can't be
    // what keeps them out.
    for (std::string_view file : { "plugins/grants.toml", "plugins/vaults.toml", "plugins/.a.b.installing/plugin.toml",
             "plugins/.a.b.old/plugin.toml" })
        config.write(file, manifest_text("a.b", ""));
    config.write("dev/tools/plugin.toml", manifest_text("c.d", ""));
    config.write("dev/tools/main.rn", "");
    // One link leads to a real plugin folder and is listed; the other leads to dev/gone, which is
    // never created, and is left out.
    fs::create_directory_symlink(config / "dev/tools", config / "plugins/c.d");
    fs::create_directory_symlink(config / "dev/gone", config / "plugins/e.f");
    config.write("plugins/g.x/plugin.toml", manifest_text("g.h", ""));
    config.write("plugins/g.x/main.rn", "");

    // An installed folder as installing leaves it: its files, PACKAGE, SIGNATURE.
    config.write("src/a.b/plugin.toml", manifest_text("a.b", ""));
    config.write("src/a.b/main.rn", "pub fn load() {}\n");
    wendle_plugin::package::Key const key = *wendle_plugin::package::Key::from_hex(std::string(64, '6'));
    auto packed = wendle_plugin::package::pack(config / "src/a.b", &key);
    ASSERT_TRUE(packed) << packed.error().front();
    auto read = wendle_plugin::package::read_trusting(packed->bytes, {});
    ASSERT_TRUE(read) << read.error().front();
    // The folders .a.b.installing and .a.b.old written above are still there, and installing has
    // to succeed despite them.
    ASSERT_TRUE(wendle_plugin::package::install(*read, config.path()));

    std::vector<Installed> const found = installed(config.path());
    std::vector<std::string> names;
    for (Installed const& plugin : found)
        names.push_back(plugin.folder());
    // Sorted by folder name. This has to stop the test on failure, since the indexes below rely on
    // three entries in this order.
    ASSERT_EQ(names, (std::vector<std::string> { "a.b", "c.d", "g.x" }));
    EXPECT_TRUE(found[0].manifest);
    EXPECT_EQ(found[0].signer, key.public_hex());
    EXPECT_EQ(found[0].linked, std::nullopt);
    EXPECT_TRUE(found[1].manifest);
    EXPECT_EQ(found[1].linked, config / "dev/tools");
    EXPECT_EQ(found[1].signer, std::nullopt);
    EXPECT_EQ(found[2].manifest.error().at(0),
        "its folder is called " + q("g.x") + ", but has to be called after its id, " + q("g.h"));

    // Only a source file changes, while the signature stays in place, yet the plugin no longer
    // counts as signed. Its folder still sorts first, hence index 0.
    config.write("plugins/a.b/main.rn", "pub fn load() { changed() }\n");
    EXPECT_EQ(installed(config.path())[0].signer, std::nullopt) << "edited since it was installed";
}

} // namespace installed_tests
