// What plugins' manifests add to the looks of notes, read from fixture
// plugin folders: syntaxes, languages and macros registered once and taken
// back when a plugin goes, icons and stamps within their sizes and folders,
// spelling handed to the speller, and the macros scripts define.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/repaint_signal.hpp"
#include "screen.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app/plugin_looks.hpp"
#include "wendle_app/app/plugins.hpp"
#include "wendle_app/app/spelling.hpp"
#include "wendle_app/app/stamps.hpp"
#include "wendle_core/markdown/syntax.hpp"
#include "wendle_editor/highlight/highlighter.hpp"
#include "wendle_editor/spelling.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_spell/hunspell.hpp"
#include "wendle_spell/speller.hpp"
#include "wendle_ui/icons/registry.hpp"

namespace plugin_looks_tests {

namespace fs = std::filesystem;
namespace plugin_looks = wendle_app::app::plugin_looks;
using wendle_app::app::LookingPlugin;
using wendle_app::app::PluginLooks;
using wendle_editor::highlight::Highlighter;
using wendle_editor::highlight::Lang;

// Gives the top-level keys the manifests here begin with. It ends in a newline so that more TOML
// can be appended directly, and a further top-level key such as `main` has to follow at once,
// because after the first table header it would belong to that table. The values go in unescaped,
// so a name holding a quote would break the manifest.
std::string head(std::string const& id, std::string const& name)
{
    return "id = \"" + id + "\"\nname = \"" + name + "\"\nversion = \"1.0.0\"\nauthor = \"Ann\"\nlicense = \"MIT\"\n";
}

// Being a raw string, this hands its doubled backslashes to the TOML parser, which turns
// `\\mathbb{R}` into `\mathbb{R}`. The syntax names one colour the manifest declares, "brand", and
// one it doesn't, "accent", so that both ways of resolving a colour are exercised.
std::string const TOOLS = head("ann.tools", "Tools") + R"(
[math.macros]
R = "\\mathbb{R}"
abs = "\\left|#1\\right|"

[[colors]]
name = "brand"
label = "Brand"
dark = "#ff8800"
light = "#aa5500"

[[syntax]]
name = "mark"
open = "=="
close = "=="
color = "brand"
background = "accent"
bold = true

[[languages]]
names = ["snake"]
like = "python"

[[languages]]
names = ["foo"]
keywords = ["when"]
)";

// Claims the language name "foo" that TOOLS claims too, with another keyword, so loading both has
// to settle who owns it.
std::string const SECOND = head("bo.kit", "Second") + R"(
[[languages]]
names = ["foo"]
keywords = ["unless"]
)";

/// Plugin folders under a configuration folder, read as the application
/// reads installed plugins.
struct Folders {
    wendle_test::TempDir config;
    // Owns the manifests that the plugins given by load() point into. Each load() replaces it, so
    // a list from an earlier call must not be used after the next one.
    std::vector<wendle_plugin::installed::Installed> read;

    fs::path write(std::string const& id, std::string const& manifest)
    {
        // The path written is that of plugin.toml, and its parent is the plugin's folder, where
        // tests then put images, links and dictionaries.
        return config.write("plugins/" + id + "/plugin.toml", manifest).parent_path();
    }
    std::vector<LookingPlugin> load()
    {
        // The folders are read afresh on each call, so whatever a test wrote or removed since the
        // last one is seen.
        read = wendle_plugin::installed::installed(config.path());
        std::vector<LookingPlugin> plugins;
        for (auto const& plugin : read) {
            // The message is evaluated only when the check fails, so error() isn't called on a
            // manifest that was read. One that can't be read fails the test and is then passed
            // over rather than dereferenced.
            EXPECT_TRUE(plugin.manifest) << plugin.folder() << ": " << plugin.manifest.error().front();
            if (plugin.manifest)
                plugins.push_back({ plugin.path, &*plugin.manifest });
        }
        return plugins;
    }
};

Highlighter make_highlighter()
{
    // The repaint signal is an empty pointer. The check below is an EXPECT because an ASSERT
    // returns without a value, which a function returning a Highlighter can't do.
    auto made = Highlighter::create(std::shared_ptr<gui::RepaintSignal>());
    EXPECT_TRUE(made);
    return std::move(*made);
}

// One set of looks, syntaxes and highlighter goes through every registration below, so each step
// starts from what the one before left and the steps can't be reordered.
TEST(PluginLooks, SyntaxesLanguagesAndMacrosRegisterOnceAndGoWithTheirPlugin)
{
    Folders folders;
    folders.write("ann.tools", TOOLS);
    folders.write("bo.kit", SECOND);
    wendle_core::markdown::syntax::SyntaxRegistry syntaxes;
    // One of wendle's own: its id has no "/".
    syntaxes.register_syntax(std::make_shared<wendle_core::markdown::syntax::Delimited>(
        "spoiler", "||", "||", wendle_core::markdown::syntax::Look {}));
    Highlighter highlighter = make_highlighter();
    PluginLooks looks;

    std::vector<LookingPlugin> both = folders.load();
    ASSERT_EQ(both.size(), 2u);
    // Both plugins name "foo", and ann.tools comes first in the list. Only the later claim is
    // reported, under the plugin's name, with the owner given by id.
    EXPECT_EQ(plugin_looks::register_looks(looks, both, syntaxes, &highlighter),
        (std::vector<std::string> { "Second: “foo” is ann.tools's" }))
        << "the first in order keeps a language name";
    // Stops here on a wrong count, since the next lines index entry 1. Entry 0 is the spoiler
    // registered above.
    ASSERT_EQ(syntaxes.entries.size(), 2u);
    EXPECT_EQ(*syntaxes.entries[1].id, "ann.tools/mark");
    // "brand" is among the plugin's own colours and gets its id as a prefix, while "accent" isn't
    // and stays as it is.
    EXPECT_EQ(*syntaxes.entries[1].look,
        (wendle_core::markdown::syntax::Look { .color = "ann.tools/brand", .background = "accent", .bold = true }))
        << "its own colour by the plugin's key, a theme colour as written";
    // `like` makes "snake" resolve to the very language "python" does, whereas "foo", which has
    // keywords of its own, becomes a plugin language.
    EXPECT_EQ(highlighter.lang("snake"), Lang::named("python")) << "an alias of the built-in";
    EXPECT_TRUE(highlighter.lang("foo") && highlighter.lang("foo")->is_plugin());
    // The parameter list comes from the body: `#1` in "abs" gives `\def\abs#1`, and "R", which
    // uses none, gets a plain `\def\R`. Definitions are joined by a newline, with none at the end.
    EXPECT_EQ(looks.math_macros, "\\def\\R{\\mathbb{R}}\n\\def\\abs#1{\\left|#1\\right|}");

    // Loaded again unchanged, nothing is registered again: open notes keep
    // their parse and highlighting.
    std::uint64_t const syntax_revision = syntaxes.revision;
    // Revisions are compared rather than entries, because taking everything back and registering
    // it again would leave equal entries but a new revision.
    std::uint64_t const language_revision = highlighter.revision();
    // The clash over "foo" is still in the manifests, yet an unchanged load doesn't report it
    // again.
    EXPECT_TRUE(plugin_looks::register_looks(looks, folders.load(), syntaxes, &highlighter).empty());
    EXPECT_EQ(syntaxes.revision, syntax_revision);
    EXPECT_EQ(highlighter.revision(), language_revision);

    // A colour's value isn't part of what registers.
    std::string recoloured = TOOLS;
    // 7 is the length of "#ff8800". Were that colour no longer in TOOLS, find would give npos and
    // replace would throw, so the test can't go on with an unchanged manifest.
    recoloured.replace(recoloured.find("#ff8800"), 7, "#00ff00");
    folders.write("ann.tools", recoloured);
    // A copy, because the next call works on the same looks and a reference would compare the key
    // with itself.
    std::string const key = looks.key;
    (void)plugin_looks::register_looks(looks, folders.load(), syntaxes, &highlighter);
    EXPECT_EQ(looks.key, key);
    EXPECT_EQ(syntaxes.revision, syntax_revision);

    // With the first gone, all of its looks go, and the second's "foo" is
    // its own now.
    fs::remove_all(folders.config / "plugins/ann.tools");
    EXPECT_TRUE(plugin_looks::register_looks(looks, folders.load(), syntaxes, &highlighter).empty());
    ASSERT_EQ(syntaxes.entries.size(), 1u);
    EXPECT_EQ(*syntaxes.entries[0].id, "spoiler") << "wendle's own stays";
    EXPECT_FALSE(highlighter.lang("snake"));
    // The name refused at the first load is granted now, so a refusal lasts only as long as the
    // owner does.
    EXPECT_EQ(highlighter.plugged().names.at("foo").owner, "bo.kit");
    EXPECT_EQ(looks.math_macros, "");

    // An empty list is how everything is taken back: the last plugin's language goes, its lexer as
    // well as its name, and the spoiler stays.
    EXPECT_TRUE(plugin_looks::register_looks(looks, {}, syntaxes, &highlighter).empty());
    EXPECT_EQ(syntaxes.entries.size(), 1u);
    EXPECT_TRUE(highlighter.plugged().names.empty());
    EXPECT_TRUE(highlighter.plugged().lexers.empty());
}

// The manifests are written after the window's first frame, so the test loads them itself:
// load_plugins reads the folders, then load_plugin_looks registers what they hold. Later changes
// to the grants need only the second call.
TEST(PluginLooks, TheWindowTakesTheLooksOfPluginsSwitchedOnOrNeverSwitched)
{
    wendle_test::Screen w(wendle_test::Files { { "Note.md", "# Note\n" } });
    w.frame();
    wendle_test::write_file(w.home.config() / "plugins/ann.tools/plugin.toml", TOOLS);
    wendle_test::write_file(w.home.config() / "plugins/bo.kit/plugin.toml", SECOND);
    w.app->load_plugins();
    w.app->load_plugin_looks();
    // Reads the registry anew at each call, so the same lambda serves before and after every
    // switch.
    auto ids = [&] {
        std::vector<std::string> out;
        for (auto const& entry : w.app->registries().syntaxes.entries)
            out.push_back(*entry.id);
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<std::string> { "ann.tools/mark" })) << "no grant record: it counts";
    ASSERT_TRUE(w.app->toast());
    EXPECT_EQ(w.app->toast()->first, "Second: “foo” is ann.tools's");
    EXPECT_EQ(w.app->toast()->second, w.clock) << "flashed at the frame's time, so it shows";
    EXPECT_NE(w.app->plugins().looks.math_macros.find("\\def\\R{"), std::string::npos);

    // Changing the grants doesn't touch the registries by itself here; each change below is
    // followed by load_plugin_looks, which applies it. The plugin is approved first, as it had no
    // record until then.
    auto& grants = w.app->plugins_mut().grants;
    grants.approve(*w.app->plugins().find("ann.tools")->manifest);
    grants.set_enabled("ann.tools", false);
    w.app->load_plugin_looks();
    EXPECT_TRUE(ids().empty()) << "switched off, its looks go";
    EXPECT_EQ(w.app->plugins().looks.math_macros, "");
    grants.set_enabled("ann.tools", true);
    w.app->load_plugin_looks();
    EXPECT_EQ(ids(), (std::vector<std::string> { "ann.tools/mark" })) << "and come back under the same ids";
}

// After C++ and TOML unescaping, "half" is `\frac{1`, with one brace opened and none closed. The
// refusal covers that macro alone, and "R" from the same table is still defined. No highlighter is
// needed, so null is passed for it.
TEST(PluginLooks, AMacroWhoseBracesDontPairUpIsLeftOutWithOneWord)
{
    Folders folders;
    folders.write(
        "ann.tools", head("ann.tools", "Tools") + "[math.macros]\nhalf = \"\\\\frac{1\"\nR = \"\\\\mathbb{R}\"\n");
    wendle_core::markdown::syntax::SyntaxRegistry syntaxes;
    PluginLooks looks;
    EXPECT_EQ(plugin_looks::register_looks(looks, folders.load(), syntaxes, nullptr),
        (std::vector<std::string> { "Tools: math macro half: its braces don't pair up, so it isn't defined" }));
    EXPECT_EQ(looks.math_macros, "\\def\\R{\\mathbb{R}}");
    EXPECT_TRUE(plugin_looks::register_looks(looks, folders.load(), syntaxes, nullptr).empty())
        << "said once, not at every load";
}

TEST(PluginLooks, ScriptsDefineUpToSixtyFourMacrosEachAfterTheManifests)
{
    PluginLooks looks;
    // Set directly instead of through a manifest. The accepted script macros below are what make
    // math_macros be built from it.
    looks.plugin_macros = { { "R", "\\mathbb{R}" } };
    // The plugin that sorts last defines its macro first, so the order checked below can only come
    // from sorting by plugin, not from the order of the calls.
    EXPECT_EQ(looks.script_macro("zz.late", "Z", "\\mathbb{Z}"), std::nullopt);
    EXPECT_EQ(looks.script_macro("aa.early", "N", "\\mathbb{N}"), std::nullopt);
    EXPECT_EQ(looks.math_macros, "\\def\\R{\\mathbb{R}}\n\\def\\N{\\mathbb{N}}\n\\def\\Z{\\mathbb{Z}}")
        << "the manifests' first, then scripts' by plugin";

    // n runs from 1 to 62, giving 62 names from "mx" upwards, which with "N" makes 63. The names
    // grow by a letter because a TeX control word is made of letters only.
    for (int n = 1; n < 63; ++n)
        ASSERT_EQ(looks.script_macro("aa.early", "m" + std::string(n, 'x'), "x"), std::nullopt) << n;
    EXPECT_EQ(looks.script_macros.at("aa.early").size(), 63u);
    EXPECT_EQ(looks.script_macro("aa.early", "last", "x"), std::nullopt) << "the 64th";
    std::string const full = looks.math_macros;
    EXPECT_EQ(looks.script_macro("aa.early", "more", "x"), "Math macro more: a script defines 64 at most");
    EXPECT_EQ(looks.math_macros, full) << "a refusal rebuilds nothing";
    // At the limit, a name already held is replaced rather than counted again: the script still
    // has 64, and `\N` gets its new body.
    EXPECT_EQ(looks.script_macro("aa.early", "N", "\\mathbf{N}"), std::nullopt) << "one of its 64 defined again";
    EXPECT_NE(looks.math_macros.find("\\def\\N{\\mathbf{N}}"), std::string::npos);
    EXPECT_EQ(looks.script_macro("zz.late", "more", "x"), std::nullopt) << "the limit is each script's";

    // A script's macro meets the same check on braces as a manifest's. "zz.late" holds two macros
    // here, so the limit plays no part in the refusal.
    EXPECT_EQ(
        looks.script_macro("zz.late", "open", "{"), "Math macro open: its braces don't pair up, so it isn't defined");
    // No body means removal, and removing gives no error.
    EXPECT_EQ(looks.script_macro("zz.late", "Z", std::nullopt), std::nullopt);
    EXPECT_EQ(looks.math_macros.find("\\def\\Z"), std::string::npos) << "removed";
}

/// An SVG of exactly `size` bytes, padded inside a comment.
std::string svg_of(std::size_t size)
{
    std::string const open = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><!--)";
    std::string const close = R"(--><rect width="16" height="16"/></svg>)";
    // `size` must be no less than the two ends together, or the unsigned subtraction wraps round.
    // They take 67 and 39 bytes, so 200 is made up with 94 spaces.
    return open + std::string(size - open.size() - close.size(), ' ') + close;
}

TEST(PluginIcons, IconsWithinTheirSizeAndFolderRegisterUnderEachPlugin)
{
    Folders folders;
    wendle_test::TempDir elsewhere;
    // `main` stands before the first [[icons]] table, where it is still a top-level key. "drawn"
    // names no file, which leaves its image to the script.
    fs::path const tools = folders.write("ann.tools",
        head("ann.tools", "Tools")
            + "main = \"main.rn\"\n[[icons]]\nname = \"star\"\nfile = \"star.svg\"\n[[icons]]\nname = \"big\"\n"
              "file = \"big.svg\"\n[[icons]]\nname = \"away\"\nfile = \"away.svg\"\n[[icons]]\nname = \"drawn\"\n");
    folders.config.write("plugins/ann.tools/main.rn", "");
    // The limit is met from both sides: ICON_BYTES exactly is accepted, and one byte more is
    // refused.
    folders.config.write("plugins/ann.tools/star.svg", svg_of(plugin_looks::ICON_BYTES));
    folders.config.write("plugins/ann.tools/big.svg", svg_of(plugin_looks::ICON_BYTES + 1));
    // The link itself lies in the plugin's folder but its target doesn't, so the icon is refused
    // only if links are followed before the folder is compared.
    fs::create_symlink(elsewhere.write("away.svg", svg_of(200)), tools / "away.svg");
    // Shares the short name "star" with the other plugin. The id in front keeps the two apart.
    folders.write("bo.kit", head("bo.kit", "Kit") + "[[icons]]\nname = \"star\"\nfile = \"star.svg\"\n");
    folders.config.write("plugins/bo.kit/star.svg", svg_of(200));

    // Carries the registered names from one load to the next, so that a load can take back those
    // whose plugin is gone. Icons are registered through free functions, not an object of this
    // test's, hence the last call with no plugins, which clears them.
    std::vector<std::string> registered;
    EXPECT_EQ(plugin_looks::load_icons(registered, folders.load()),
        (std::vector<std::string> {
            "Tools: icon “big”: its image is over 256 KB", "Tools: icon “away”: away.svg isn't in its folder" }));
    EXPECT_EQ(registered, (std::vector<std::string> { "ann.tools.star", "bo.kit.star" }))
        << "exactly 256 KB loads; one left to the script isn't listed";
    using wendle_ui::icons::Icon;
    EXPECT_TRUE(wendle_ui::icons::is_registered(Icon::named("ann.tools.star", Icon::Plus)));
    EXPECT_EQ(wendle_ui::icons::source_of("bo.kit.star"), "Kit");

    // A plugin that goes takes its icons with it.
    fs::remove_all(folders.config / "plugins/bo.kit");
    (void)plugin_looks::load_icons(registered, folders.load());
    EXPECT_EQ(registered, (std::vector<std::string> { "ann.tools.star" }));
    EXPECT_FALSE(wendle_ui::icons::is_registered(Icon::named("bo.kit.star", Icon::Plus)));
    (void)plugin_looks::load_icons(registered, {});
}

/// An Excalidraw library of one rectangle, padded with spaces to `size`.
std::string library_of(std::size_t size)
{
    std::string const text = R"({"type":"excalidrawlib","version":2,"libraryItems":[{"id":"a","status":"published",)"
                             R"("name":"Box","elements":[{"id":"r","type":"rectangle","x":0,"y":0,"width":10,)"
                             R"("height":10,"version":1,"versionNonce":1,"isDeleted":false}]}]})";
    // Spaces after the closing brace are valid JSON, so the padding changes the size and not the
    // content. `size` must be at least the text's own length.
    return text + std::string(size - text.size(), ' ');
}

TEST(PluginStamps, LibrariesWithinTheirSizeAndFolderBecomeStampsOfTheirPlugin)
{
    Folders folders;
    wendle_test::TempDir elsewhere;
    fs::path const tools = folders.write("ann.tools",
        head("ann.tools", "Tools")
            + "[[stamps]]\nfile = \"lib.excalidrawlib\"\n[[stamps]]\nfile = \"big.excalidrawlib\"\n"
              "[[stamps]]\nfile = \"away.excalidrawlib\"\n[[stamps]]\nfile = \"bad.excalidrawlib\"\n");
    folders.config.write("plugins/ann.tools/lib.excalidrawlib", library_of(plugin_looks::STAMPS_BYTES));
    folders.config.write("plugins/ann.tools/big.excalidrawlib", library_of(plugin_looks::STAMPS_BYTES + 1));
    // Valid JSON but no library, so it passes the checks on size and folder and fails only when it
    // is read.
    folders.config.write("plugins/ann.tools/bad.excalidrawlib", "{}");
    fs::create_symlink(elsewhere.write("away.excalidrawlib", library_of(400)), tools / "away.excalidrawlib");

    std::vector<std::shared_ptr<wendle_app::app::PluginStamps const>> stamps;
    std::vector<std::string> const problems = plugin_looks::load_stamps(stamps, folders.load());
    // One refused library doesn't stop the others: three problems come in the manifest's order,
    // and the good one still gives its stamps.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], "Tools: stamps: big.excalidrawlib is over 4 MB");
    EXPECT_EQ(problems[1], "Tools: stamps: away.excalidrawlib isn't in its folder");
    EXPECT_TRUE(problems[2].starts_with("Tools: stamps: this isn't an Excalidraw library")) << problems[2];
    ASSERT_EQ(stamps.size(), 1u) << "exactly 4 MB is read";
    EXPECT_EQ(stamps[0]->group, "Tools") << "under its plugin's name";
    ASSERT_EQ(stamps[0]->items.size(), 1u);
    EXPECT_EQ(stamps[0]->items[0].name, "Box");

    // Gives the reason a path is refused, or nothing when it lies inside. The same path is asked
    // about twice, first with no file there and then with one, and the reason changes accordingly.
    EXPECT_EQ(plugin_looks::outside(tools, "../other/lib.excalidrawlib"), "there's no ../other/lib.excalidrawlib");
    fs::create_directories(folders.config / "plugins/other");
    folders.config.write("plugins/other/lib.excalidrawlib", "{}");
    EXPECT_EQ(
        plugin_looks::outside(tools, "../other/lib.excalidrawlib"), "../other/lib.excalidrawlib isn't in its folder");
    EXPECT_EQ(plugin_looks::outside(tools, "./lib.excalidrawlib"), std::nullopt);

    (void)plugin_looks::load_stamps(stamps, {});
    EXPECT_TRUE(stamps.empty()) << "rebuilt whole";
}

TEST(PluginSpelling, APluginsWordsAndDictionaryCountAndGoWithIt)
{
    Folders folders;
    // The manifest names only the .aff; the .dic with the same stem is written beside it.
    fs::path const tools = folders.write(
        "ann.tools", head("ann.tools", "Tools") + "[spelling]\nwords = [\"wendlish\"]\ndictionaries = [\"en.aff\"]\n");
    // The plugin's own small dictionary, never one the machine has installed.
    std::ofstream(tools / "en.aff", std::ios::binary) << "SET UTF-8\nTRY esianrtolcdugmphbyfvkwzq\n";
    // The first line of a .dic is its count of words, here 2.
    std::ofstream(tools / "en.dic", std::ios::binary) << "2\nhouse\nmouse\n";
    folders.write("bo.kit", head("bo.kit", "Kit") + "[[icons]]\nname = \"x\"\nfile = \"x.svg\"\n");
    folders.config.write("plugins/bo.kit/x.svg", svg_of(200));

    PluginLooks looks;
    // The result tells whether anything changed. The speller learns of it only through
    // give_spelling.
    EXPECT_TRUE(plugin_looks::take_spelling(looks, folders.load()));
    ASSERT_EQ(looks.spelling.size(), 1u) << "a plugin without words or dictionaries gives none";
    EXPECT_FALSE(plugin_looks::take_spelling(looks, folders.load())) << "unchanged: nothing loads again";

    // A checker whose own dictionary knows one word: the plugin's words and
    // dictionary decide the rest.
    wendle_test::TempDir own;
    (void)own.write("xx.aff", "SET UTF-8\n");
    (void)own.write("xx.dic", "1\nzzz\n");
    // A dictionary holding just "zzz" can vouch for none of the words checked below.
    auto system = wendle_spell::hunspell::load("xx", own / "xx.aff");
    ASSERT_TRUE(system) << system.error().message();
    // Dictionaries load where they are asked for, so each is in before a
    // word is checked.
    wendle_spell::Spawn const at_once = [](std::function<void()> job) {
        // Runs the job on the calling thread before returning, so no test thread has to be waited
        // for.
        job();
        return true;
    };
    auto speller = wendle_app::app::editor_speller(wendle_spell::Speller::with(
        wendle_spell::Source { wendle_spell::Source::Ready { std::move(*system) } }, at_once));
    plugin_looks::give_spelling(looks, *speller);
    EXPECT_EQ(speller->sources(), (std::vector<std::string> { "ann.tools" }));
    using wendle_editor::spelling::Verdict;
    auto verdict = [&](std::string const& word) {
        // A word may be Pending when first asked about, so this asks until it isn't, settling the
        // speller in between. Comparing the first answer would make the test depend on timing.
        EXPECT_TRUE(wendle_test::eventually(
            [&] { return speller->verdict(word) != Verdict::Pending; }, [&] { (void)speller->settle(); }));
        return speller->verdict(word);
    };
    EXPECT_EQ(verdict("wendlish"), Verdict::Correct);
    EXPECT_EQ(verdict("house"), Verdict::Correct) << "its dictionary's words";
    // One letter away from "house" and in neither the word list nor a dictionary, which shows that
    // words aren't simply all accepted.
    EXPECT_EQ(verdict("hquse"), Verdict::Misspelt);

    fs::remove_all(folders.config / "plugins/ann.tools");
    // Losing the last plugin with spelling counts as a change too, and handing over the empty list
    // is what removes the source from the speller.
    EXPECT_TRUE(plugin_looks::take_spelling(looks, folders.load()));
    plugin_looks::give_spelling(looks, *speller);
    EXPECT_TRUE(speller->sources().empty());
}

} // namespace plugin_looks_tests
