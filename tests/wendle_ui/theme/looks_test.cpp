/*
 * Checks how an icon-pack name leads to a folder and how installed plugins' manifests are read and
 * remembered, using real files in temporary configuration folders. The folder tests share
 * add_two_plugins and put much the same names through icon_pack_dir, pack_exists, icon_packs and
 * load_icon_pack, so a change in how a name is read shows up in several of them. The cache test
 * tells a fresh read from a remembered one by comparing the handles plugin_looks returns, so the
 * order of its edits and its call to plugins_changed matters.
 */
#include "wendle_ui/theme/looks.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "support/temp_dir.hpp"
#include "wendle_ui/theme/plugin_fixture.hpp"

namespace looks_tests {

using wendle_test::TempDir;
using wendle_ui::theme::icon_pack_dir;
using wendle_ui::theme::icon_packs;
using wendle_ui::theme::is_own_pack;
using wendle_ui::theme::pack_exists;
using wendle_ui::theme::plugin_looks;
using wendle_ui::theme::PluginLooks;
using wendle_ui::theme::plugins_changed;
using wendle_ui_test::add_plugin;

// acme.tools brings a pack in "art"; plain.notes brings none, only words.
constexpr char const* WORDS_ONLY = "[spelling]\nwords = [\"wendle\"]\n";

// The manifest's "art" is relative to the plugin's own folder, which is why the picture goes to
// plugins/acme.tools/art. That single SVG is also the one picture the loading test counts.
void add_two_plugins(TempDir const& config)
{
    add_plugin(config, "acme.tools", "Acme Tools", "[contributes]\nicons = \"art\"\n");
    config.write("plugins/acme.tools/art/search.svg",
        "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'><rect width='16' height='16'/></svg>");
    add_plugin(config, "plain.notes", "Plain Notes", WORDS_ONLY);
}

TEST(IconPackFolders, NamesLeadToTheirFolders)
{
    TempDir config;
    add_two_plugins(config);
    std::filesystem::path const icons = config / "icons";
    struct Case {
        std::string_view name;
        std::optional<std::filesystem::path> folder;
    };
    // No icons folder exists here, so "x" shows that an own pack's path comes from its name alone.
    // A plugin's name needs a manifest that contributes icons: ghost.plugin isn't installed and
    // plain.notes offers none, so both give nothing. "Builtin" with a capital is an ordinary name.
    Case const cases[] = {
        { "builtin", std::nullopt },
        { "x", icons / "x" },
        { "Builtin", icons / "Builtin" },
        { "acme.tools/icons", config / "plugins/acme.tools/art" },
        { "plain.notes/icons", std::nullopt },
        { "ghost.plugin/icons", std::nullopt },
        // These would name "icons" itself or the configuration folder, where
        // setting a custom icon would copy pictures.
        { "", std::nullopt },
        { ".", std::nullopt },
        { "..", std::nullopt },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(icon_pack_dir(config.path(), c.name), c.folder) << c.name;
        EXPECT_EQ(icon_pack_dir(std::nullopt, c.name), std::nullopt) << c.name;
    }
}

TEST(IconPackFolders, OwnPacksAreThePlainNames)
{
    // A leading dot doesn't rule a name out; being exactly "." or ".." does.
    for (std::string_view own : { "x", "My Pack", ".hidden", "..x" })
        EXPECT_TRUE(is_own_pack(own)) << own;
    for (std::string_view other : { "builtin", "acme.tools/icons", "a/b", "", ".", ".." })
        EXPECT_FALSE(is_own_pack(other)) << other;
}

TEST(IconPackFolders, PacksExistWhenTheirFolderDoes)
{
    TempDir config;
    add_two_plugins(config);
    config.write("icons/x/search.svg", "<svg/>");
    config.write("icons/file-pack", "not a folder");
    config.write("elsewhere/search.svg", "<svg/>");
    // A link counts by what it points to: "linked" reaches a real folder and exists, "dangling"
    // points at nothing and doesn't. The writes above come first because they create the icons
    // folder that holds both links.
    std::filesystem::create_directory_symlink(config / "elsewhere", config / "icons/linked");
    std::filesystem::create_directory_symlink(config / "gone", config / "icons/dangling");

    for (std::string_view name : { "builtin", "x", "linked", "acme.tools/icons" })
        EXPECT_TRUE(pack_exists(config.path(), name)) << name;
    for (std::string_view name : { "missing", "file-pack", "dangling", "plain.notes/icons", "ghost.plugin/icons", "" })
        EXPECT_FALSE(pack_exists(config.path(), name)) << name;
    EXPECT_TRUE(pack_exists(std::nullopt, "builtin"));
    EXPECT_FALSE(pack_exists(std::nullopt, "x"));
}

TEST(IconPackFolders, ListsBuiltInThenOwnFoldersThenPluginPacks)
{
    TempDir config;
    EXPECT_EQ(
        icon_packs(config.path()), (std::vector<std::pair<std::string, std::string>> { { "builtin", "Built-in" } }));
    EXPECT_EQ(icon_packs(std::nullopt).size(), 1u);

    add_two_plugins(config);
    // Written b before a, so the expected order shows sorting and not creation order. An empty
    // pack.toml is enough for a folder to be listed, while loose.svg is a file and is left out.
    config.write("icons/b/search.svg", "<svg/>");
    config.write("icons/a/pack.toml", "");
    config.write("icons/.hidden/pack.toml", "");
    config.write("icons/loose.svg", "<svg/>");
    // The byte 0xff is not valid UTF-8, and the list shows U+FFFD (ef bf bd) in its place. The
    // literal is split because b, a and d are hex digits and would be read as part of the escape.
    config.write("icons/\xff"
                 "bad/pack.toml",
        "");
    std::vector<std::pair<std::string, std::string>> const expected {
        { "builtin", "Built-in" },
        { ".hidden", ".hidden" },
        { "a", "a" },
        { "b", "b" },
        { "\xef\xbf\xbd"
          "bad",
            "\xef\xbf\xbd"
            "bad" },
        { "acme.tools/icons", "Acme Tools" },
    };
    EXPECT_EQ(icon_packs(config.path()), expected);
}

TEST(IconPackFolders, LoadsThePackOrFallsBackToTheBuiltIn)
{
    TempDir config;
    add_two_plugins(config);
    gui::Context ctx;
    auto load = [&](std::string_view name) { return wendle_ui::theme::load_icon_pack(ctx, config.path(), name); };

    std::string const builtin = wendle_ui::icons::IconPack::builtin().name;
    EXPECT_EQ(load("builtin").name, builtin);
    EXPECT_EQ(load("ghost.plugin/icons").name, builtin);
    EXPECT_EQ(load("plain.notes/icons").name, builtin);
    EXPECT_EQ(load("..").name, builtin);

    // An own name without a folder doesn't fall back: the pack keeps the name and holds no
    // pictures, unlike a plugin name that leads nowhere.
    wendle_ui::icons::IconPack missing = load("gone");
    EXPECT_EQ(missing.name, "gone");
    EXPECT_TRUE(missing.pictures.empty());

    wendle_ui::icons::IconPack plugin = load("acme.tools/icons");
    // Named after the folder the pictures were read from, not after "acme.tools/icons".
    EXPECT_EQ(plugin.name, "art");
    EXPECT_EQ(plugin.pictures.size(), 1u);
}

// Keeps the list's order, so the comparisons also pin the sequence the plugins come in. The handle
// must hold a list, even if an empty one.
std::vector<std::string> ids(PluginLooks const& looks)
{
    std::vector<std::string> found;
    for (auto const& look : *looks)
        found.push_back(look.manifest.id.text());
    return found;
}

TEST(PluginLooksCache, ReadsAgainOnlyWhenPluginsChange)
{
    TempDir config;
    add_two_plugins(config);
    // Dropped silently: the folder isn't named after the id, and a manifest that isn't one.
    add_plugin(config, "misnamed.one", "Misnamed", WORDS_ONLY);
    std::filesystem::rename(config / "plugins/misnamed.one", config / "plugins/other.name");
    config.write("plugins/broken.toml/plugin.toml", "id = ");

    PluginLooks first = plugin_looks(config.path());
    EXPECT_EQ(ids(first), (std::vector<std::string> { "acme.tools", "plain.notes" }));
    EXPECT_EQ(first->front().folder, config / "plugins/acme.tools");
    EXPECT_EQ(plugin_looks(config.path()), first) << "nothing changed: the same shared list";

    // An edited manifest leaves the folder's stamp alone: seen only after plugins_changed.
    add_plugin(config, "plain.notes", "Renamed Notes", WORDS_ONLY);
    EXPECT_EQ(plugin_looks(config.path()), first);
    plugins_changed();
    PluginLooks second = plugin_looks(config.path());
    EXPECT_NE(second, first);
    EXPECT_EQ(second->back().manifest.name, "Renamed Notes");
    EXPECT_EQ(first->back().manifest.name, "Plain Notes") << "a holder's copy outlives the cache entry";

    // A new plugin folder changes the stamp of "plugins" itself, so it is seen without a call to
    // plugins_changed.
    add_plugin(config, "zed.late", "Late", WORDS_ONLY);
    PluginLooks third = plugin_looks(config.path());
    EXPECT_EQ(ids(third), (std::vector<std::string> { "acme.tools", "plain.notes", "zed.late" }));

    TempDir other;
    EXPECT_TRUE(plugin_looks(other.path())->empty()) << "another configuration folder is read for itself";
    EXPECT_TRUE(plugin_looks(std::nullopt)->empty());
}

} // namespace looks_tests
