/*
 * Writes small theme files and plugins into a temporary config folder, loads themes by name, and
 * checks both the theme and the single optional message that come back. A load that goes wrong
 * still yields a usable theme, so message and theme are checked side by side. The saving tests go
 * the other way: save turns a display name into a slug, writes themes/<slug>.toml, and the text is
 * compared with a golden file, loaded again, or read by python3. Whole themes are compared through
 * slots, single colours through hex.
 */
#include "wendle_ui/theme/file.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "support/skips.hpp"
#include "support/source_root.hpp"
#include "support/temp_dir.hpp"
#include "wendle_ui/print.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/palettes.hpp"
#include "wendle_ui/theme/plugin_fixture.hpp"

namespace file_tests {

using gui::Color32;
using wendle_test::TempDir;
using wendle_ui::theme::hex_text;
using wendle_ui::theme::load;
using wendle_ui::theme::Loaded;
using wendle_ui::theme::parse_color;
using wendle_ui::theme::save;
using wendle_ui::theme::slug;
using wendle_ui::theme::Theme;
using wendle_ui::theme::ThemeSource;

// Looks the key up through color_at, so it also resolves plugin colours such as acme.tools/wash. A
// key without a colour becomes "none", which shows up as a plain mismatch instead of dereferencing
// an empty optional.
std::string hex(Theme const& theme, std::string_view key)
{
    auto color = theme.color_at(key);
    return color ? hex_text(*color) : "none";
}

// Every colour slot, as text, to compare whole themes.
std::string slots(Theme const& theme)
{
    std::string text;
    // Reads the fields directly and not through color_at, so a theme changed by see_through shows
    // its scaled colours here.
    for (auto const& field : wendle_ui::theme::FIELDS)
        text += std::string(field.key) + "=" + hex_text(theme.*field.slot) + " ";
    return text;
}

struct LoadCase {
    std::string_view what;
    std::string_view text;
    // Compared with the whole message, so wording and order both count. Empty means the load must
    // report nothing.
    std::optional<std::string_view> message;
    // Runs on the loaded theme even when a message is expected. The default does nothing, for
    // cases where the message alone matters.
    std::function<void(Theme const&)> check = [](Theme const&) {};
};

TEST(ThemeFiles, LoadWithTheirProblemsInOneMessage)
{
    // The quoted name in a message tells how far loading got: "X" comes from the file, while
    // "mine" is the asked name, used when the file was refused or gives no name. Problems come in
    // key order, not file order, so bg is reported before bgg although bgg is written first.
    LoadCase const cases[] = {
        { "only a name", "name = \"X\"", std::nullopt,
            [](Theme const& t) {
                EXPECT_EQ(t.name, "X");
                EXPECT_EQ(slots(t), slots(Theme::dark()));
                EXPECT_TRUE(t.is_dark);
            } },
        { "no name takes the asked name", "", std::nullopt, [](Theme const& t) { EXPECT_EQ(t.name, "mine"); } },
        { "base in any case", "name = \"X\"\nbase = \" LIGHT \"", std::nullopt,
            [](Theme const& t) {
                EXPECT_EQ(slots(t), slots(Theme::light()));
                EXPECT_FALSE(t.is_dark);
            } },
        { "unknown base", "name = \"X\"\nbase = \" sepia \"",
            "Theme \u201cX\u201d: base \u201csepia\u201d is dark or light",
            [](Theme const& t) { EXPECT_EQ(slots(t), slots(Theme::dark())); } },
        { "followers follow a given leader", "name = \"X\"\n[colors]\nchrome = \"#102030\"\nstatus_bar = \"#405060\"",
            std::nullopt,
            [](Theme const& t) {
                // Neither sidebar nor tab_bar is in the file, so both take chrome's new value. The
                // status_bar given in the file keeps its own.
                EXPECT_EQ(hex(t, "sidebar"), "#102030");
                EXPECT_EQ(hex(t, "tab_bar"), "#102030");
                EXPECT_EQ(hex(t, "status_bar"), "#405060");
            } },
        { "a follower's follower", "name = \"X\"\n[colors]\ncallout_success = \"#00aa00\"", std::nullopt,
            [](Theme const& t) {
                // The value passes down two steps: success takes callout_success, and added takes
                // success.
                EXPECT_EQ(hex(t, "success"), "#00aa00");
                EXPECT_EQ(hex(t, "added"), "#00aa00");
            } },
        { "darkness comes from bg", "name = \"X\"\nbase = \"dark\"\n[colors]\nbg = \"#ffffff\"\ntext = \"#111111\"",
            std::nullopt,
            [](Theme const& t) {
                // The given bg outweighs the base: the file says dark, but a white page makes the
                // theme a light one.
                EXPECT_FALSE(t.is_dark);
                // Not given in the file, so it takes the new bg, not the base's #19191d.
                EXPECT_EQ(hex(t, "on_accent"), "#ffffff");
                EXPECT_EQ(hex(t, "chrome"), "#121215") << "other slots keep the base's colours";
            } },
        { "bad and unknown colours in key order", "name = \"X\"\n[colors]\nbgg = \"#000000\"\nbg = 5",
            "Theme \u201cX\u201d: bad color 5 for bg, unknown color \u201cbgg\u201d",
            [](Theme const& t) { EXPECT_EQ(hex(t, "bg"), "#19191d"); } },
        { "a colour that doesn't parse", "name = \"X\"\n[colors]\nbg = \"nope\"\nlink = [1, 2]",
            "Theme \u201cX\u201d: bad color \"nope\" for bg, bad color [ 1, 2 ] for link" },
        { "plugin colour overrides", "name = \"X\"\n[colors.\"acme.tools\"]\nink = \"#112233\"\npaper = 3",
            "Theme \u201cX\u201d: bad color for acme.tools/paper",
            [](Theme const& t) {
                // One bad entry doesn't spoil its table: paper is reported and left out, ink is
                // kept.
                ASSERT_EQ(t.overrides.size(), 1u);
                EXPECT_EQ(hex_text(t.overrides.at("acme.tools/ink")), "#112233");
            } },
        { "a table named like a colour is no plugin's", "name = \"X\"\n[colors]\nlink.ink = \"#112233\"",
            "Theme \u201cX\u201d: bad color ink = '#112233' for link",
            [](Theme const& t) {
                // The dotted key link.ink makes link a table inside [colors], the same shape as a
                // plugin's table. Since link is a theme key, it is reported as a bad colour and
                // must not become the override link/ink.
                EXPECT_TRUE(t.overrides.empty());
                EXPECT_EQ(wendle_ui::theme::load_text("X", wendle_ui::theme::theme_text(t, "X")).message, std::nullopt)
                    << "and it saves readably";
            } },
        { "opacity", "name = \"X\"\n[opacity]\npage = 1\ncards = 0.85\nsidebar = 0.2\ncode = \"0.5\"\nwindow = 1",
            "Theme \u201cX\u201d: opacity code is a number from 0.3 to 1, opacity sidebar is a number from 0.3 to 1, "
            "unknown opacity \u201cwindow\u201d",
            [](Theme const& t) {
                // Written as the integer 1 in the file, which is accepted as well as a decimal.
                EXPECT_EQ(t.opacity.page, 1.0f);
                EXPECT_EQ(t.opacity.cards, 0.85f);
                // 0.2 is below the lowest allowed 0.3. The value is dropped and stays unset, not
                // raised to the limit.
                EXPECT_EQ(t.opacity.sidebar, std::nullopt);
                EXPECT_EQ(t.opacity.code, std::nullopt);
            } },
        { "unknown top-level keys come first",
            "name = \"X\"\nzebra = 1\n[colors]\nnope = \"#000\"\n[source]\nurl = 5\n[extra]\n",
            "Theme \u201cX\u201d: there's no \u201cextra\u201d in a theme (name, base, [colors], [opacity], [source]), "
            "there's no \u201czebra\u201d in a theme (name, base, [colors], [opacity], [source]), unknown color "
            "\u201cnope\u201d" },
        { "hard to read", "name = \"X\"\n[colors]\ntext = \"#777777\"\nbg = \"#808080\"",
            "Theme \u201cX\u201d: its text is hard to read on its page (1.1:1; 3:1 or more reads well)",
            [](Theme const& t) { EXPECT_EQ(hex(t, "text"), "#777777") << "used as built, problems and all"; } },
        { "short and prefixed colour forms", "name = \"X\"\n[colors]\naccent = \"0xABC\"\nlink = \" #112233Ff \"",
            std::nullopt,
            [](Theme const& t) {
                EXPECT_EQ(hex(t, "accent"), "#aabbcc");
                // The alpha Ff is fully opaque, and hex_text leaves an opaque alpha out.
                EXPECT_EQ(hex(t, "link"), "#112233");
            } },
        { "bad TOML", "name = ", "Theme \u201cmine\u201d: Error while parsing key-value pair: encountered end-of-file",
            [](Theme const& t) { EXPECT_EQ(t.name, "Midnight"); } },
        { "a wrong type for name refuses the file", "name = 5\n[colors]\nbg = \"#ffffff\"",
            "Theme \u201cmine\u201d: name is a number, not a string",
            [](Theme const& t) { EXPECT_EQ(slots(t), slots(Theme::dark())); } },
        { "a wrong type for colors", "colors = \"#fff\"", "Theme \u201cmine\u201d: colors is a string, not a table" },
        { "a wrong type for base", "base = true", "Theme \u201cmine\u201d: base is true or false, not a string" },
        { "a wrong type for opacity", "opacity = [1]", "Theme \u201cmine\u201d: opacity is a list, not a table" },
    };
    TempDir config;
    for (LoadCase const& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, so a case must not rely on what an earlier one
        // wrote.
        config.write("themes/mine.toml", c.text);
        Loaded loaded = load("mine", config.path());
        EXPECT_EQ(loaded.message, c.message);
        c.check(loaded.theme);
    }
}

// Fixes which source wins for a name. The built-in names come first, so themes/dark.toml is
// ignored; then a file in themes, so the user's nord.toml hides the palette; then the palettes. A
// name with a slash belongs to a plugin and is not looked for under themes.
TEST(ThemeFiles, NamesLeadToBuiltInsFilesPalettesAndPlugins)
{
    TempDir config;
    wendle_ui_test::add_plugin(
        config, "acme.tools", "Acme Tools", "[contributes]\nthemes = [\"themes/dusk.toml\", \"more/dawn.toml\"]\n");
    config.write("plugins/acme.tools/themes/dusk.toml", "name = \"Dusk\"\n[colors]\nbg = \"#332211\"");
    config.write("plugins/acme.tools/more/dawn.toml", "name = \"Dawn\"\nbase = \"light\"");
    config.write("themes/nord.toml", "name = \"My Nord\"");
    config.write("themes/dark.toml", "name = \"Not Midnight\"");
    // This file exists at the matching path, yet loading acme.x/dusk below must still report a
    // missing plugin.
    config.write("themes/acme.x/dusk.toml", "name = \"Shadow\"");
    config.write("themes/unreadable.toml/inner", "");

    EXPECT_EQ(wendle_ui::theme::source("dark", config.path()), ThemeSource { ThemeSource::Builtin { false } });
    EXPECT_EQ(wendle_ui::theme::source("light", std::nullopt), ThemeSource { ThemeSource::Builtin { true } });
    // The part after the slash is matched with the file names the plugin lists in its manifest, so
    // dawn is found under more/ and not in a fixed folder.
    EXPECT_EQ(wendle_ui::theme::source("acme.tools/dawn", config.path()),
        ThemeSource { ThemeSource::File { config / "plugins/acme.tools/more/dawn.toml" } });
    // Plugins live in the config folder, so without one the theme can't be found.
    EXPECT_EQ(wendle_ui::theme::source("acme.tools/dusk", std::nullopt), ThemeSource { ThemeSource::PluginMissing {} });
    EXPECT_EQ(wendle_ui::theme::source("nord", std::nullopt),
        ThemeSource { ThemeSource::Palette { *wendle_ui::theme::palette_text("nord") } });
    // Palette names are matched with their case: nord is found, Nord is not.
    EXPECT_EQ(wendle_ui::theme::source("Nord", std::nullopt), ThemeSource { ThemeSource::Missing {} });

    struct Case {
        std::string_view name;
        std::string_view display;
        std::optional<std::string_view> message;
    };
    // Every name that can't be found falls back to Midnight, but only the ones with a slash bring
    // a message; nothing-here falls back silently.
    Case const cases[] = {
        { "dark", "Midnight", std::nullopt },
        { "light", "Paper", std::nullopt },
        { "nord", "My Nord", std::nullopt },
        { "dracula", "Dracula", std::nullopt },
        { "acme.tools/dusk", "Dusk", std::nullopt },
        { "acme.tools/dawn", "Dawn", std::nullopt },
        { "acme.tools/noon", "Midnight",
            "Theme \u201cacme.tools/noon\u201d: the plugin it comes with isn't installed" },
        { "acme.x/dusk", "Midnight", "Theme \u201cacme.x/dusk\u201d: the plugin it comes with isn't installed" },
        { "nothing-here", "Midnight", std::nullopt },
    };
    for (Case const& c : cases) {
        Loaded loaded = load(c.name, config.path());
        EXPECT_EQ(loaded.theme.name, c.display) << c.name;
        EXPECT_EQ(loaded.message, c.message) << c.name;
    }
    EXPECT_EQ(load("acme.tools/dusk", config.path()).theme.is_dark, true);
    EXPECT_EQ(load("acme.tools/dawn", config.path()).theme.is_dark, false);
    EXPECT_EQ(load("nord", std::nullopt).theme.name, "Nord") << "without a folder the palette itself";
}

TEST(ThemeFiles, PluginColoursAreAttachedOnEveryPath)
{
    TempDir config;
    // The three colours cover the three kinds of default: ink has its own values, wash follows a
    // colour of the same plugin, and edge follows a theme key.
    wendle_ui_test::add_plugin(config, "acme.tools", "Acme Tools",
        "[[colors]]\nname = \"ink\"\nlabel = \"Ink\"\ndark = \"#112233\"\nlight = \"#445566\"\n"
        "[[colors]]\nname = \"wash\"\nlabel = \"Wash\"\nfollows = \"ink\"\n"
        "[[colors]]\nname = \"edge\"\nlabel = \"Edge\"\nfollows = \"accent\"\n");
    config.write("themes/broken.toml", "name = ");
    // One name for each way through load: a built-in, a palette, a file that doesn't parse, a
    // plugin that isn't there, and a name nobody knows.
    for (std::string_view name : { "dark", "nord", "broken", "ghost.plugin/x", "nothing-here" }) {
        Theme theme = load(name, config.path()).theme;
        // Stops here on a wrong size, since the entries at 1 and 2 are read below.
        ASSERT_EQ(theme.plugin_colors.size(), 3u) << name;
        auto const& wash = theme.plugin_colors[1];
        EXPECT_EQ(wash.name, "acme.tools/wash");
        EXPECT_EQ(wash.label, "Wash");
        EXPECT_EQ(wash.plugin, "Acme Tools");
        EXPECT_EQ(wash.follows, "acme.tools/ink") << "a plugin's own colour is named in full";
        EXPECT_EQ(theme.plugin_colors[2].follows, "accent") << "a theme key stays as it is";
        // wash has no value of its own, so the lookup goes on to ink and takes its dark value, as
        // all five names end in a dark theme.
        EXPECT_EQ(hex(theme, "acme.tools/wash"), "#112233") << name;
    }
    EXPECT_TRUE(load("dark", std::nullopt).theme.plugin_colors.empty());
}

TEST(ThemeFiles, UnreadableFilesGiveTheDarkThemeAndTheError)
{
    TempDir config;
    // The byte 0xff can't occur in UTF-8, which TOML requires.
    config.write("themes/odd.toml", std::string("name = \"\xff\"\n"));
    Loaded loaded = load("odd", config.path());
    EXPECT_EQ(loaded.theme.name, "Midnight");
    ASSERT_TRUE(loaded.message);
    // Only the start is compared, which leaves the parser's own wording free to change.
    EXPECT_TRUE(loaded.message->starts_with("Theme \u201codd\u201d: ")) << *loaded.message;
}

// Reads in binary so that comparisons are byte for byte. A file that can't be opened gives an
// empty string.
std::string read_file(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// Set WENDLE_REBASELINE=1 to write the golden file again after a deliberate change.
TEST(SavingThemes, TheDarkThemeMatchesItsGoldenFile)
{
    TempDir config;
    auto saved = save(Theme::dark(), "Midnight Copy", config.path());
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_EQ(*saved, "midnight-copy");
    std::string text = config.read("themes/midnight-copy.toml");
    std::filesystem::path const golden = wendle_test::source_path("tests/wendle_ui/golden/theme_dark.toml");
    // Written before the comparison below, which then reads the new text. The stream is a
    // temporary, closed at the end of this statement, so the file is complete by then.
    if (std::getenv("WENDLE_REBASELINE"))
        std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, read_file(golden));
    // Followers that still match their leader are not written, so they go on following after a
    // reload. The newline put before each word limits the search to line starts, so
    // callout_success doesn't count as success, and the trailing space in "success " keeps longer
    // keys from matching.
    for (std::string_view left_out : { "sidebar", "tab_bar", "status_bar", "on_accent", "math", "success ", "warning ",
             "added", "removed", "[opacity]" })
        EXPECT_EQ(text.find("\n" + std::string(left_out)), std::string::npos) << left_out;
    EXPECT_NE(text.find("\naccent_soft = \"#a58ff822\"\n"), std::string::npos);
}

TEST(SavingThemes, OverridesOpacitySeeThroughAndRoundTrips)
{
    TempDir config;
    wendle_ui_test::add_plugin(config, "acme.tools", "Acme Tools",
        "[[colors]]\nname = \"ink\"\nlabel = \"Ink\"\ndark = \"#112233\"\nlight = \"#445566\"\n");
    // Loaded through the folder, not taken from Theme::light(), so that the plugin's ink colour is
    // attached.
    Theme theme = load("light", config.path()).theme;
    theme.set_color("sidebar", *parse_color("#aabbcc"));
    theme.set_color("acme.tools/ink", *parse_color("#010203"));
    // The key splits at the slash into a table and an entry that both need quoting. The colour
    // survives premultiplying: with alpha 128, 4 is stored as 2 and 6 as 3, which come back as 4
    // and 6.
    theme.overrides["b.c/\"odd key\""] = *parse_color("#04060680");
    theme.opacity.set("cards", 0.85f);
    theme.opacity.set("page", 1.0f);
    // Scales some colours in place for display. The saved file must hold the colours from before
    // this call, or each save and load would fade them further.
    theme.see_through(0.5f, 0.5f, 0.5f);

    auto saved = save(theme, "Quote \" and \\ \t Theme", config.path());
    ASSERT_TRUE(saved);
    std::string text = config.read("themes/" + *saved + ".toml");
    EXPECT_NE(text.find("name = \"Quote \\\" and \\\\ \\t Theme\"\nbase = \"light\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nsidebar = \"#aabbcc\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nraised = \"#ffffff\"\n"), std::string::npos) << "see-through colours are saved unscaled";
    EXPECT_NE(text.find("\n\n[colors.\"acme.tools\"]\nink = \"#010203\"\n\n[colors.\"b.c\"]\n\"\\\"odd key\\\"\" = "
                        "\"#04060680\"\n"),
        std::string::npos)
        << text;
    // Opacity has a fixed order: page comes first although cards was set before it. A page of 1 is
    // written too, because it was set.
    EXPECT_TRUE(text.ends_with("\n\n[opacity]\npage = 1\ncards = 0.85\n")) << text;

    Loaded back = load(*saved, config.path());
    EXPECT_EQ(back.message, std::nullopt);
    EXPECT_EQ(back.theme.name, "Quote \" and \\ \t Theme");
    // slots reads the raw fields, which see_through has scaled in theme but which are unscaled in
    // the reloaded one. color_at still gives the unscaled values, so these three are put back
    // before comparing.
    Theme unscaled = theme;
    unscaled.raised = *theme.color_at("raised");
    unscaled.hover = *theme.color_at("hover");
    unscaled.code_bg = *theme.color_at("code_bg");
    EXPECT_EQ(slots(back.theme), slots(unscaled));
    EXPECT_EQ(back.theme.overrides, theme.overrides);
    EXPECT_EQ(back.theme.opacity, theme.opacity);
    EXPECT_EQ(back.theme.is_dark, theme.is_dark);
}

// A write cut short (here by a file-size limit, as a full disk would) must
// leave the theme saved before whole.
TEST(SavingThemes, AFailedSaveKeepsTheEarlierFile)
{
    TempDir config;
    ASSERT_TRUE(save(Theme::dark(), "Mine", config.path()));
    std::string const before = config.read("themes/mine.toml");

    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    // Lowers the soft limit only; the hard limit stays, so the process may raise the soft one
    // again. A theme file is longer than 100 bytes, so the write fails partway.
    small.rlim_cur = 100;
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, the write
    // fails with an error instead, so this has to come before the limit is lowered.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto again = save(Theme::light(), "Mine", config.path());
    // The limit covers the whole process, so it is lifted before anything is checked or reported,
    // and the signal handler is restored after it.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(again);
    EXPECT_EQ(config.read("themes/mine.toml"), before);

    // With a plain file in place of the config folder, no themes folder can be made inside it.
    // save has to return an error here too.
    config.write("blocked", "a file where the folder would go");
    EXPECT_FALSE(save(Theme::dark(), "Mine", config / "blocked"));
}

TEST(SavingThemes, SlugsAreFileNamesThatNeverShadowBuiltIns)
{
    std::pair<std::string_view, std::string_view> const cases[] = {
        { " Solar Flare!! ", "solar-flare" },
        { "\u00dcn\u00efcode Theme", "\u00fcn\u00efcode-theme" },
        { "***", "my-theme" },
        { "", "my-theme" },
        { "Nord", "nord-custom" },
        { "dark", "dark-custom" },
        { "Tokyo Night", "tokyo-night-custom" },
        { "a//b..c", "a-b-c" },
        { "../../etc", "etc" },
        { "\u0130stanbul", "i\u0307stanbul" },
        { "\u00c5ngstr\u00f6m 2", "\u00e5ngstr\u00f6m-2" },
    };
    for (auto const& [name, expected] : cases)
        EXPECT_EQ(slug(name), expected) << name;
}

// python3's own TOML reader must read every saved file and palette to the
// colours this reader gives them.
TEST(SavingThemes, AnotherTomlReaderAgrees)
{
    TempDir config;
    wendle_ui_test::add_plugin(config, "acme.tools", "Acme Tools",
        "[[colors]]\nname = \"ink\"\nlabel = \"Ink\"\ndark = \"#112233\"\nlight = \"#445566\"\n");
    Theme edited = Theme::dark();
    edited.set_color("bg", *parse_color("#fafafa"));
    // Changed together with bg, because text that is hard to read on its page gives a message and
    // the loop below expects none.
    edited.set_color("text", *parse_color("#202020"));
    // Saved as #0a0a0c7f: with alpha 127, 11 is stored as 5, and 5 x 255 / 127 = 10.04 gives 0a.
    // Both readers start from the saved text, so the loss doesn't separate them.
    edited.overrides["acme.tools/ink"] = *parse_color("#0a0b0c7f");
    edited.opacity.set("panel", 0.33f);
    // The quotes and the newline in the last name make the writer escape them in a way both
    // readers must understand.
    std::vector<std::pair<std::string, Theme>> themes { { "Midnight", Theme::dark() }, { "Paper", Theme::light() },
        { "Edited \"quoted\"\n", edited } };
    for (auto const& palette : wendle_ui::theme::PALETTES)
        config.write("palettes/" + std::string(palette.id) + ".toml", palette.text);

    std::vector<std::string> files;
    for (auto const& [name, theme] : themes) {
        auto saved = save(theme, name, config.path());
        ASSERT_TRUE(saved);
        files.push_back("themes/" + *saved + ".toml");
    }
    for (auto const& palette : wendle_ui::theme::PALETTES)
        files.push_back("palettes/" + std::string(palette.id) + ".toml");

    std::string listed;
    std::string ours;
    // Builds the file list and the expected text in one pass. The two outputs are compared as
    // whole strings, so read_themes.py must print the same lines in the same order.
    for (std::string const& file : files) {
        listed += file + "\n";
        Loaded loaded = wendle_ui::theme::load_text("x", config.read(file));
        EXPECT_EQ(loaded.message, std::nullopt) << file;
        ours += file + " name " + loaded.theme.name + "\n";
        for (auto const& field : wendle_ui::theme::FIELDS)
            ours += file + " " + std::string(field.key) + " " + hex_text(*loaded.theme.color_at(field.key)) + "\n";
        for (auto const& [key, color] : loaded.theme.overrides)
            ours += file + " " + key + " " + hex_text(color) + "\n";
        for (std::string_view surface : { "page", "sidebar", "bars", "panel", "cards", "fields", "code" }) {
            // An unset surface gives no line. std::to_string prints six decimals, so 0.33f appears
            // as 0.330000.
            if (auto value = loaded.theme.opacity.get(surface))
                ours += file + " opacity." + std::string(surface) + " " + std::to_string(*value) + "\n";
        }
    }
    config.write("files", listed);
    config.write("ours", ours);
    // The cd lets the listed relative paths work and puts theirs in the temporary folder. The
    // single quotes keep a path with spaces in one piece.
    std::string const command = "cd '" + config.path().string() + "' && python3 '"
        + wendle_test::source_path("tests/wendle_ui/tools/read_themes.py").string() + "' files > theirs";
    int status = std::system(command.c_str());
    // Exit status 77 stands for a python3 without tomllib and goes to WENDLE_MISSING. WIFEXITED is
    // asked first because WEXITSTATUS means something only after a normal exit.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        WENDLE_MISSING("python3 with tomllib", "Python 3.11 or later (Debian's python3, scripts/setup)");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(config.read("theirs"), ours);
}

} // namespace file_tests
