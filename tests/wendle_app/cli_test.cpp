/*
 * Checks how command-line arguments turn into either a Launch to start with or an exit code. Many
 * of the tests are tables of argument lists passed through run(), which calls cli::decide with
 * string streams for output and errors, so a case can check the decision and the printed words
 * together. The table from cli::screens() is the common reference: the preview grammar, the
 * listing and the older --preview spelling are all compared with it, so a change there shows up in
 * several tests. Tests that need a known set of installed plugins create a wendle_test::Home
 * before their first run, because the listing and the ID/NAME previews depend on what is
 * installed.
 */
#include "wendle_app/cli.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "home.hpp"
#include "support/source_root.hpp"
#include "wendle_shared/data_folder.hpp"

// Launches and previews are written with designated fields, leaving the rest at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace cli_tests {

using namespace wendle_app;
using cli::Start;
using Kind = Preview::Kind;

// What one call of cli::decide produced. The start is a variant, holding a Launch when the program
// should go on and an int when it should exit with that code, so a test checks which one it holds
// before reading it.
struct Ran {
    Start start;
    std::string out;
    std::string err;
};

// The arguments start after the program's name, so an empty list is a bare "wendle". Leaving out
// dev_env passes nullopt, the unset environment variable, which keeps developer mode off unless
// --dev is among the arguments.
Ran run(std::vector<char const*> const& args, std::optional<std::string_view> dev_env = std::nullopt)
{
    std::ostringstream out, err;
    // The decision is stored before the streams are read. Their text is copied out afterwards,
    // when decide has finished writing.
    Start start = cli::decide(args, dev_env, out, err);
    return { std::move(start), out.str(), err.str() };
}

// Joins the words for failure traces only. Each word is followed by a space, the last one too, and
// nothing is quoted, so an empty argument shows only as a doubled or trailing space.
std::string joined(std::vector<char const*> const& args)
{
    std::string text;
    for (char const* a : args)
        text += std::string(a) + " ";
    return text;
}

// Lets the tables write preview({ .kind = ... }) for an optional field. Designated fields work
// only on aggregates, which std::optional isn't, so the braces need a Preview parameter to fill
// before the result is wrapped.
std::optional<Preview> preview(Preview p)
{
    return p;
}

// A plugin folder that reads without problems, for --plugin.
std::string const& plugin_dir()
{
    // Static because the tables keep plugin_dir().c_str() as a bare pointer. A string made anew
    // for each call would be gone before the case ran.
    static std::string const dir = wendle_test::source_path("tests/wendle_app/fixtures/plugins/acme.sync").string();
    return dir;
}

// Covers the argument lists that lead to a start. A case names just the fields its arguments
// should change.
TEST(Cli, BuildsTheLaunch)
{
    struct Case {
        std::vector<char const*> args;
        Launch launch;
    };
    // The --after-update values include both ends of the 32-bit unsigned range: 0 must come
    // through as a real value, not as absent, and 4294967295 is the largest accepted. The next
    // number up is refused in the test of exit codes.
    Case const cases[] = {
        { {}, {} },
        { { "notes" }, { .vault = "notes" } },
        { { "--multi" }, { .multi = "2" } },
        { { "--multi=lab" }, { .multi = "lab" } },
        // Its name only after "=": the next word is the vault.
        { { "--multi", "lab" }, { .vault = "lab", .multi = "2" } },
        { { "--multi=" }, { .multi = "" } }, // start-up refuses the empty name
        { { "--after-update", "4242" }, { .after_update = 4242u } },
        { { "--after-update", "0" }, { .after_update = 0u } },
        { { "--after-update", "4294967295" }, { .after_update = 4294967295u } },
        { { "--dev" }, { .dev = true } },
        // The record option alone records the greeting.
        { { "--record", "out" }, { .record = "out", .preview = preview({ .kind = Kind::Empty }) } },
        { { "--preview", "settings:plugins", "--record", "out" },
            { .record = "out", .preview = preview({ .kind = Kind::Settings, .text = "plugins" }) } },
        { { "--preview", "connect-vaults" }, { .preview = preview({ .kind = Kind::Connect, .flag = true }) } },
        // The subcommand ignores the top-level vault, instance and old forms.
        { { "notes", "preview", "palette" }, { .preview = preview({ .kind = Kind::Palette }) } },
        { { "--multi=lab", "preview", "palette" }, { .preview = preview({ .kind = Kind::Palette }) } },
        { { "--preview", "settings", "preview", "palette" }, { .preview = preview({ .kind = Kind::Palette }) } },
        { { "--after-update", "7", "--record", "x", "preview", "palette" },
            { .preview = preview({ .kind = Kind::Palette }) } },
        // --dev is global: after a subcommand at any depth.
        { { "preview", "settings", "--dev" }, { .preview = preview({ .kind = Kind::Settings }), .dev = true } },
        { { "preview", "--dev", "tabs" }, { .preview = preview({ .kind = Kind::Tabs }), .dev = true } },
        { { "preview", "--record", "frames", "--trust", "welcome", "3" },
            { .record = "frames", .preview = preview({ .kind = Kind::Welcome, .slide = 3 }), .trust = true } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(joined(c.args));
        Ran r = run(c.args);
        // This has to stop the test, since std::get on a start that holds an exit code would
        // throw. The error text is added because it says why the arguments were refused.
        ASSERT_TRUE(std::holds_alternative<Launch>(r.start)) << r.err;
        // The whole Launch is compared, so a case also fails when its arguments set something it
        // doesn't name. That is how "--after-update 7 --record x preview palette" shows that both
        // top-level options are dropped.
        EXPECT_EQ(std::get<Launch>(r.start), c.launch);
        // Joining the two streams lets one check require silence on both.
        EXPECT_EQ(r.out + r.err, "");
    }
}

// Covers the argument lists that end the program at once: code 0 for words that were asked for, on
// the output stream, and code 2 for a refusal, on the error stream.
TEST(Cli, ExitsWithTheRightCodeAndWords)
{
    // The expected texts are prefixes, so a case can give a whole message or just its opening
    // words, such as "wendle: " where the rest isn't pinned down. An empty prefix has a stricter
    // meaning: the stream must stay empty.
    struct Case {
        std::vector<char const*> args;
        int code;
        std::string out_prefix;
        std::string err_prefix;
    };
    std::string const usage = "Usage: wendle [OPTIONS] [VAULT] [SUBCOMMAND]\n";
    // The version is joined in as an adjacent string literal, so the build has to define
    // WENDLE_TEST_VERSION with its quotes.
    std::string const version = "wendle " WENDLE_TEST_VERSION "\n";
    Case const cases[] = {
        { { "--version" }, 0, version, "" },
        { { "-V" }, 0, version, "" },
        // The version is the top level's only.
        { { "preview", "--version" }, 2, "", "wendle: " },
        { { "--bogus" }, 2, "", "wendle: unknown option --bogus\n" + usage },
        // An unknown word is refused even after one that would work.
        { { "--version", "--bogus" }, 2, "", "wendle: unknown option --bogus\n" + usage },
        { { "notes", "more" }, 2, "", "wendle: unknown command more\n" + usage },
        { { "--after-update", "4294967296" }, 2, "", "wendle: " },
        { { "--after-update", "-1" }, 2, "", "wendle: " },
        { { "--after-update" }, 2, "", "wendle: " },
        { { "--record", "" }, 2, "", "wendle: " },
        { { "--preview", "nosuch" }, 2, "", "wendle: there's no screen “nosuch”; wendle preview --list lists them\n" },
        { { "--preview", "plugin-page" }, 2, "", "wendle: there's no screen “plugin-page”" },
        { { "--multi=\xff" }, 2, "", "wendle: --multi takes a name in UTF-8\n" },
        { { "--preview", "\xff" }, 2, "", "wendle: " },
        { { "preview", "--list", "palette" }, 0, "Screens for wendle preview SCREEN", "" },
        { { "preview", "--list", "vessa.tasks/board" }, 0, "Screens for wendle preview SCREEN", "" },
        { { "preview", "nosuch" }, 2, "",
            "wendle preview: there's no screen “nosuch”; wendle preview --list lists them\n" },
        // Not a help request: no screen of that name.
        { { "preview", "help" }, 2, "",
            "wendle preview: there's no screen “help”; wendle preview --list lists them\n" },
        { { "preview", "--bogus" }, 2, "", "wendle: unknown option --bogus\n" },
        { { "preview", "--plugin", "/no/such/plugin", "palette" }, 2, "",
            "wendle preview: there's no folder /no/such/plugin\n" },
        { { "icon", "a", "b" }, 2, "", "wendle: " },
        { { "help", "nosuch" }, 2, "", "wendle: there's no command “nosuch” to help with\n" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(joined(c.args));
        Ran r = run(c.args);
        ASSERT_TRUE(std::holds_alternative<int>(r.start));
        EXPECT_EQ(std::get<int>(r.start), c.code);
        // substr stops at the end of a shorter text instead of failing, so output that is too
        // short simply compares unequal to the prefix.
        EXPECT_EQ(r.out.substr(0, c.out_prefix.size()), c.out_prefix);
        EXPECT_EQ(r.err.substr(0, c.err_prefix.size()), c.err_prefix);
        // An empty prefix matches any text, because substr(0, 0) is always empty. Without this
        // second check, a case that expects silence would pass whatever was printed.
        if (c.out_prefix.empty()) {
            EXPECT_EQ(r.out, "");
        }
        if (c.err_prefix.empty()) {
            EXPECT_EQ(r.err, "");
        }
    }
}

// Covers what "wendle preview SCREEN" accepts: the names, the arguments and the options belonging
// to a screen. Some names and options set more than their own field; "history --now", for one,
// turns on compare as well.
TEST(Cli, ThePreviewGrammarGivesEachScreenWithItsOwnArguments)
{
    struct Case {
        std::vector<char const*> args;
        Preview preview;
    };
    // Every screen by its name, then the arguments each takes.
    Case const cases[] = {
        { { "empty" }, { .kind = Kind::Empty } },
        { { "hello" }, { .kind = Kind::Empty } },
        { { "empty-vault" }, { .kind = Kind::EmptyVault } },
        { { "settings" }, { .kind = Kind::Settings } },
        { { "settings", "plugins/vessa.tasks" }, { .kind = Kind::Settings, .text = "plugins/vessa.tasks" } },
        { { "settings", "daily-notes" }, { .kind = Kind::Settings, .text = "daily-notes" } },
        // A plugin's own page, of a plugin the window loads later.
        { { "settings", "plugin:vessa.tasks" }, { .kind = Kind::Settings, .text = "plugin:vessa.tasks" } },
        { { "palette" }, { .kind = Kind::Palette } },
        { { "notices" }, { .kind = Kind::Notices } },
        { { "dashboard" }, { .kind = Kind::Dashboard } },
        { { "properties" }, { .kind = Kind::Properties } },
        { { "markdown" }, { .kind = Kind::Markdown } },
        { { "math" }, { .kind = Kind::Math } },
        { { "table" }, { .kind = Kind::Table } },
        { { "template" }, { .kind = Kind::Template } },
        { { "canvas" }, { .kind = Kind::Canvas } },
        { { "drawing" }, { .kind = Kind::Drawing } },
        { { "release-notes" }, { .kind = Kind::ReleaseNotes } },
        { { "connect" }, { .kind = Kind::Connect } },
        { { "connect-vaults" }, { .kind = Kind::Connect, .flag = true } },
        { { "toggles" }, { .kind = Kind::Toggles } },
        { { "welcome" }, { .kind = Kind::Welcome, .slide = 0 } },
        { { "welcome", "3" }, { .kind = Kind::Welcome, .slide = 3 } },
        // Passed on as given; the set-up stops at the last slide.
        { { "welcome", "9" }, { .kind = Kind::Welcome, .slide = 9 } },
        { { "tabs" }, { .kind = Kind::Tabs } },
        { { "history" }, { .kind = Kind::History } },
        { { "history", "--compare" }, { .kind = Kind::History, .compare = true } },
        { { "history", "--now" }, { .kind = Kind::History, .compare = true, .now = true } },
        { { "panels" }, { .kind = Kind::Panels } },
        { { "panels", "menu" }, { .kind = Kind::Panels, .text = "menu" } },
        { { "plugin-review" }, { .kind = Kind::PluginReview } },
        { { "plugin-review", "vessa.tasks" }, { .kind = Kind::PluginReview, .text = "vessa.tasks" } },
        { { "--plugin", plugin_dir().c_str(), "plugin-page" }, { .kind = Kind::PluginPage } },
        { { "--plugin", plugin_dir().c_str(), "view", "board" }, { .kind = Kind::View, .text = "board" } },
        { { "--plugin", plugin_dir().c_str(), "panel", "vessa.tasks/tasks" },
            { .kind = Kind::Panel, .text = "vessa.tasks/tasks" } },
        { { "timings" }, { .kind = Kind::Timings } },
        { { "update" }, { .kind = Kind::Update } },
        { { "update", "--settings" }, { .kind = Kind::Update, .flag = true } },
    };
    // Gathers the words tried, for the check against the screen table at the end. The views stay
    // valid because they point at string literals or at the static string in plugin_dir().
    std::set<std::string_view> named;
    for (Case const& c : cases) {
        // The cases leave out the leading "preview", so it is put in front here. "welcome 3" runs
        // as "preview welcome 3".
        std::vector<char const*> args { "preview" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(joined(args));
        Ran r = run(args);
        ASSERT_TRUE(std::holds_alternative<Launch>(r.start)) << r.err;
        // Only the preview is compared, so whatever --plugin does to the rest of the Launch is not
        // checked by these cases.
        EXPECT_EQ(std::get<Launch>(r.start).preview, c.preview);
        EXPECT_EQ(r.out + r.err, "");
        // All the words go in, options and arguments included, because the screen's name has no
        // fixed place: it is first in "welcome 3" but third in "--plugin DIR plugin-page".
        for (char const* word : c.args)
            named.insert(word);
    }
    // Each screen of the table was tried.
    for (cli::Screen const& s : cli::screens())
        EXPECT_TRUE(named.contains(s.name)) << s.name;
}

// The other side of the grammar: arguments that are missing, surplus, out of range or meant for
// another place. The plugin screens appear here without --plugin, which they can't do without.
TEST(Cli, ThePreviewGrammarRefusesWhatAScreenDoesNotTake)
{
    struct Case {
        std::vector<char const*> args;
        // Fragments rather than a full message, so wording around them can change without touching
        // the case. They are looked up separately, which means their order in the stream isn't
        // checked.
        std::vector<std::string> said; ///< each in the error stream
    };
    Case const cases[] = {
        { { "welcome", "x" }, { "SLIDE", "Run wendle preview welcome --help" } },
        { { "welcome", "-1" }, { "wendle: " } },
        { { "panels", "other" }, { "goals", "tasks", "menu" } },
        { { "view" }, { "KEY" } },
        // Options of "preview" go before the screen's name; nothing falls through.
        { { "settings", "--record", "out" }, { "--record" } },
        { { "palette", "--trust" }, { "--trust" } },
        { { "palette", "extra" }, { "extra" } },
        { { "history", "--settings" }, { "--settings" } },
        { { "view", "board" }, { "wendle preview: that screen is a plugin's: name it with --plugin DIR\n" } },
        { { "panel", "tasks" }, { "wendle preview: that screen is a plugin's: name it with --plugin DIR\n" } },
        { { "plugin-page" }, { "wendle preview: that screen is a plugin's: name it with --plugin DIR\n" } },
        // A page no one has: the pages there are, named.
        { { "settings", "nosuchpage" },
            { "wendle preview: there's no settings page \u201cnosuchpage\u201d; the pages are general, ", "editor",
                "daily-notes", "plugins", "logs", ", and plugins/ID for a plugin's own\n" } },
        { { "settings", "Plugins/acme.x" }, { "\u201cPlugins/acme.x\u201d" } },
    };
    for (Case const& c : cases) {
        std::vector<char const*> args { "preview" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(joined(args));
        Ran r = run(args);
        ASSERT_TRUE(std::holds_alternative<int>(r.start));
        // The same code for all of these, whether the grammar refuses the words or a later check
        // does, as with an unknown settings page.
        EXPECT_EQ(std::get<int>(r.start), cli::USAGE_ERROR);
        EXPECT_EQ(r.out, "");
        for (std::string const& said : c.said)
            EXPECT_NE(r.err.find(said), std::string::npos) << said << " in " << r.err;
    }
}

// Tests the single-word form used by --preview, where a colon separates the screen from its text.
// Most cases go straight to Preview::parse, without the command line around it.
TEST(Cli, TheOlderSpellingNamesItsScreens)
{
    struct Case {
        std::string_view name;
        std::optional<Preview> preview;
    };
    // The first colon splits the name from the text, so "settings:a:b" gives the screen "settings"
    // with the text "a:b". Nothing after the colon is accepted for panels but refused for
    // settings. Case and spaces count: "Empty" and "empty " name no screen. Those that need a
    // plugin folder have no form here, nor does "timings".
    Case const cases[] = {
        { "empty", Preview { .kind = Kind::Empty } },
        { "hello", Preview { .kind = Kind::Empty } },
        { "empty-vault", Preview { .kind = Kind::EmptyVault } },
        { "settings", Preview { .kind = Kind::Settings } },
        { "palette", Preview { .kind = Kind::Palette } },
        { "notices", Preview { .kind = Kind::Notices } },
        { "dashboard", Preview { .kind = Kind::Dashboard } },
        { "properties", Preview { .kind = Kind::Properties } },
        { "markdown", Preview { .kind = Kind::Markdown } },
        { "math", Preview { .kind = Kind::Math } },
        { "table", Preview { .kind = Kind::Table } },
        { "template", Preview { .kind = Kind::Template } },
        { "canvas", Preview { .kind = Kind::Canvas } },
        { "drawing", Preview { .kind = Kind::Drawing } },
        { "welcome", Preview { .kind = Kind::Welcome, .slide = 0 } },
        { "release-notes", Preview { .kind = Kind::ReleaseNotes } },
        { "connect", Preview { .kind = Kind::Connect } },
        { "connect-vaults", Preview { .kind = Kind::Connect, .flag = true } },
        { "toggles", Preview { .kind = Kind::Toggles } },
        { "tabs", Preview { .kind = Kind::Tabs } },
        { "history", Preview { .kind = Kind::History } },
        { "history-compare", Preview { .kind = Kind::History, .compare = true } },
        { "history-now", Preview { .kind = Kind::History, .compare = true, .now = true } },
        { "panels", Preview { .kind = Kind::Panels } },
        { "plugin-review", Preview { .kind = Kind::PluginReview } },
        { "update", Preview { .kind = Kind::Update } },
        { "settings:plugins", Preview { .kind = Kind::Settings, .text = "plugins" } },
        { "settings:a:b", Preview { .kind = Kind::Settings, .text = "a:b" } },
        { "panels:", Preview { .kind = Kind::Panels, .text = "" } },
        { "panels:goals", Preview { .kind = Kind::Panels, .text = "goals" } },
        { "settings:", std::nullopt },
        { "Empty", std::nullopt },
        { " empty", std::nullopt },
        { "empty ", std::nullopt },
        { "plugin-page", std::nullopt },
        { "view", std::nullopt },
        { "panel", std::nullopt },
        { "timings", std::nullopt },
        { "welcome 3", std::nullopt },
        { "", std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // nullopt on both sides counts as equal, so the refused names need no branch of their own.
        EXPECT_EQ(Preview::parse(c.name), c.preview);
    }
    // A page no one has is refused as in the newer spelling.
    Ran const refused = run({ "--preview", "settings:a:b" });
    // parse took this same text a few lines up. Whether the settings page exists is decided later,
    // in cli::decide, so a caller using parse alone gets no such check.
    ASSERT_TRUE(std::holds_alternative<int>(refused.start));
    EXPECT_EQ(std::get<int>(refused.start), cli::USAGE_ERROR);
    EXPECT_TRUE(refused.err.starts_with("wendle: there's no settings page \u201ca:b\u201d; the pages are "))
        << refused.err;
}

// Covers developer mode from the variable's value, with and without a subcommand, and together
// with --dev.
TEST(Cli, DeveloperModeFromTheEnvironment)
{
    struct Case {
        std::optional<std::string_view> env;
        bool dev;
    };
    // Only unset, empty and exactly "0" leave the mode off. Other values turn it on without being
    // read as a number or a word, which is why "00" and "false" count as on.
    Case const cases[]
        = { { std::nullopt, false }, { "", false }, { "0", false }, { "1", true }, { "00", true }, { "false", true } };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.env ? std::string(*c.env) : "unset");
        // std::get needs no check before it: if the start held an exit code it would throw, and
        // the test would fail there.
        EXPECT_EQ(std::get<Launch>(run({}, c.env).start).dev, c.dev);
        EXPECT_EQ(std::get<Launch>(run({ "preview", "palette" }, c.env).start).dev, c.dev);
        // The option holds whatever the variable says: with "0" in the environment, --dev still
        // gives developer mode.
        EXPECT_TRUE(std::get<Launch>(run({ "--dev" }, c.env).start).dev);
    }
}

// Rebuilds the listing from cli::screens() and compares it as a whole, so the order, the spacing
// and the header are all fixed.
TEST(Cli, TheListingIsTheGrammarsScreensInTableOrder)
{
    // No plugins installed, so no plugins' part.
    wendle_test::Home home;
    Ran r = run({ "preview" });
    ASSERT_EQ(std::get<int>(r.start), 0);
    EXPECT_EQ(r.err, "");
    std::string expected
        = "Screens for wendle preview SCREEN (each has --help; any takes --record DIR and --plugin DIR):\n\n";
    for (cli::Screen const& s : cli::screens()) {
        std::string name(s.name);
        // Pads the name to a column of 14, the length of "connect-vaults". resize would also cut a
        // longer name, so a screen with a longer one needs a wider column here and in the listing.
        name.resize(14, ' ');
        expected += "  " + name + "  " + std::string(s.about) + "\n";
    }
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(run({ "preview", "--list" }).out, expected);
    std::ostringstream listed, said;
    // The same text straight from cli::list, with nothing given for plugins. This shows that
    // "preview" and "preview --list" add nothing around it.
    cli::list({}, listed, said);
    EXPECT_EQ(listed.str(), expected);
    EXPECT_EQ(said.str(), "");
    // "hello" starts 26 characters into that phrase, so this says the first "hello" in the listing
    // is the one inside it. The name "hello" does open a screen, but it must not be listed before
    // that point as one of its own.
    EXPECT_EQ(r.out.find("hello"), r.out.find("(1 is the first after the hello)") + 26);
}

// Compares -h, --help and the help subcommand at several depths, and checks which stream and exit
// code go with each way of asking.
TEST(Cli, HelpsAreAskedForThreeWays)
{
    std::string const long_help = run({ "--help" }).out;
    std::string const short_help = run({ "-h" }).out;
    std::string const long_about = "Plain markdown notes.\n\nOne wendle runs at a time: starting it again brings the "
                                   "running one forward, opening VAULT there when one is given.";
    // Guards the expected text itself: 138 characters, counting the blank line between its two
    // paragraphs.
    ASSERT_EQ(long_about.size(), 138u);
    // One character more than the text, so the newline after it is compared too and a longer last
    // sentence would fail.
    EXPECT_EQ(long_help.substr(0, long_about.size() + 1), long_about + "\n");
    // 20 characters and a newline. The short help opens with the same words but without the full
    // stop, and goes straight to the next line.
    EXPECT_EQ(short_help.substr(0, 21), "Plain markdown notes\n");
    for (char const* shown : { "VAULT", "--dev", "--multi", "preview", "plugin", "icon", "help",
             "A folder of notes to open; otherwise the last one", "Make, check, pack and install plugins" }) {
        EXPECT_NE(long_help.find(shown), std::string::npos) << shown;
        EXPECT_NE(short_help.find(shown), std::string::npos) << shown;
    }
    // These options still work, as the launch cases show, but they are kept out of the help.
    for (char const* hidden : { "--preview", "--record", "--after-update" })
        EXPECT_EQ(long_help.find(hidden), std::string::npos) << hidden;

    // The help subcommand prints the named command's help, as its own -h does.
    Ran preview_help = run({ "help", "preview" });
    ASSERT_EQ(std::get<int>(preview_help.start), 0);
    // Only the text is compared here, and it has to match to the letter, so both ways of asking
    // must print the same form of the help.
    EXPECT_EQ(preview_help.out, run({ "preview", "--help" }).out);
    EXPECT_NE(preview_help.out.find("Screens:"), std::string::npos);
    EXPECT_NE(preview_help.out.find("wendle preview on its own, or with --list, lists every screen, plugins' too."),
        std::string::npos);
    // "after the " is 10 characters long, so the first "hello" has to be the one in that phrase,
    // as in the listing.
    EXPECT_EQ(preview_help.out.find("hello"), preview_help.out.find("after the hello") + 10);
    Ran settings_help = run({ "preview", "settings", "-h" });
    EXPECT_EQ(std::get<int>(settings_help.start), 0);
    EXPECT_EQ(settings_help.out, run({ "help", "preview", "settings" }).out);
    EXPECT_NE(settings_help.out.find("Usage: wendle preview settings"), std::string::npos);
    EXPECT_NE(settings_help.out.find("plugins/ID opens a plugin's own page"), std::string::npos);
    // A help request wins over a screen's required argument.
    EXPECT_EQ(std::get<int>(run({ "preview", "view", "--help" }).start), 0);

    // "plugin" alone: its help with the after-help, on the error stream.
    Ran plugin = run({ "plugin" });
    // With no subcommand the help counts as a refusal, hence code 2 and an empty output stream.
    // Asking with -h gives the same text with code 0 on the output stream, which is compared
    // further down.
    EXPECT_EQ(std::get<int>(plugin.start), 2);
    EXPECT_EQ(plugin.out, "");
    EXPECT_NE(plugin.err.find("Make, check, pack and install plugins"), std::string::npos);
    // The packer's page where this copy's docs are: the build folder's, as
    // its data folder is.
    std::optional<std::filesystem::path> const& docs = wendle_shared::data_folder::plugin_docs();
    // The folder is optional and is dereferenced next, so the test has to stop here when there is
    // none.
    ASSERT_TRUE(docs);
    EXPECT_TRUE(std::filesystem::is_regular_file(*docs / "packer.md"));
    // The path in the expected text is built from the folder found at run time, since it differs
    // from one build to another.
    EXPECT_NE(plugin.err.find("The signing key is kept in wendle's config folder (signing.key, readable only by you), "
                              "or given in WENDLE_SIGNING_KEY. See "
                  + (*docs / "packer.md").string() + "."),
        std::string::npos);
    Ran plugin_help = run({ "plugin", "-h" });
    EXPECT_EQ(std::get<int>(plugin_help.start), 0);
    EXPECT_EQ(plugin_help.out, plugin.err);
    EXPECT_NE(run({ "help", "icon" }).out.find("assets/icon"), std::string::npos);
}

// Tests cli::vault_named, which reads a forwarded command line and gives a vault only if that line
// would open one. A vault named beside a preview, a record, a subcommand or a mistake gives
// nothing.
TEST(Cli, ForwardedLinesNameAVaultOnlyWhenTheyOpenOne)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<std::filesystem::path> vault;
    };
    // In the second case "7" belongs to --after-update, and --multi never takes the next word, so
    // "notes" is what remains as the vault. The bytes \xff\xfe aren't UTF-8 but come back
    // unchanged, while --multi refuses such a name.
    Case const cases[] = {
        { { "notes" }, "notes" },
        { { "--dev", "--multi", "--after-update", "7", "notes" }, "notes" },
        { { "--multi=lab", "notes" }, "notes" },
        { { "\xff\xfe" }, "\xff\xfe" },
        { {}, std::nullopt },
        { { "notes", "--preview", "palette" }, std::nullopt },
        { { "notes", "--record", "out" }, std::nullopt },
        { { "notes", "preview", "palette" }, std::nullopt },
        { { "notes", "icon" }, std::nullopt },
        { { "notes", "plugin" }, std::nullopt },
        { { "notes", "help" }, std::nullopt },
        { { "notes", "--bogus" }, std::nullopt },
        { { "notes", "more" }, std::nullopt },
        { { "--help" }, std::nullopt },
        { { "-h" }, std::nullopt },
        { { "--version" }, std::nullopt },
    };
    for (Case const& c : cases) {
        // These arguments are std::string rather than char const*, so joined() can't take them.
        std::string line;
        for (auto const& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(cli::vault_named(c.args), c.vault);
    }
}

// Walks the table itself instead of a written list, so a new screen is tried here without a case
// being added for it.
TEST(Cli, EveryScreenOfTheTableIsInTheGrammarAndTheOlderSpellingAgrees)
{
    // A fixed count, to be changed along with the table. It also keeps the loop from passing over
    // an empty or shortened table unnoticed.
    ASSERT_EQ(cli::screens().size(), 27u);
    for (cli::Screen const& s : cli::screens()) {
        SCOPED_TRACE(std::string(s.name));
        // s.name is a view with no promise of a closing null, and decide takes C strings. The copy
        // has to outlive args, which keeps only its pointer.
        std::string name(s.name);
        // --plugin goes in for each screen. The plugin screens are refused without it, and the
        // others accept it.
        std::vector<char const*> args { "preview", "--plugin", plugin_dir().c_str(), name.c_str() };
        // View and Panel are the two kinds with a required argument; without one, "view" is
        // refused for its missing KEY.
        bool const takes_key = s.kind == Kind::View || s.kind == Kind::Panel;
        if (takes_key)
            args.push_back("key");
        Ran r = run(args);
        ASSERT_TRUE(std::holds_alternative<Launch>(r.start)) << r.err;
        EXPECT_EQ(std::get<Launch>(r.start).preview->kind, s.kind);
        std::optional<Preview> old = Preview::parse(s.name);
        // Checked in both directions: a name that parse accepts must be marked older_form, and a
        // marked name must parse.
        EXPECT_EQ(old.has_value(), s.older_form);
        if (old) {
            // Where both spellings exist they must give equal previews, not just the same kind.
            // For "connect-vaults" that includes the flag.
            Preview plain = *std::get<Launch>(r.start).preview;
            EXPECT_EQ(*old, plain);
        }
    }
}

// A plugin folder with previews of its own, as `new` makes one and its
// author adds [[previews]] to.
std::filesystem::path plugin_with_previews(std::filesystem::path const& folder, std::string const& id,
    std::vector<std::pair<std::string, std::string>> const& previews)
{
    // The values are pasted in without escaping, so an id, name or summary with a quote or
    // backslash in it would break the manifest.
    std::string manifest = "id = \"" + id
        + "\"\nname = \"Tasks\"\nversion = \"1.0.0\"\nauthor = \"Vessa\"\nlicense = "
          "\"MIT\"\nwendle = \"1.0\"\nmain = \"main.rn\"\n";
    // The [[previews]] tables have to come after the plain keys: in TOML, a key written below a
    // table header belongs to that table and not to the plugin.
    for (auto const& [name, summary] : previews)
        manifest += "\n[[previews]]\nname = \"" + name + "\"\nsummary = \"" + summary + "\"\n";
    // An ofstream doesn't create missing folders and reports nothing by itself when it can't open,
    // so the folder comes first.
    std::filesystem::create_directories(folder);
    // The stream is a temporary, closed at the end of this statement, so the manifest is on disk
    // before the function returns.
    std::ofstream(folder / "plugin.toml") << manifest;
    std::ofstream(folder / "main.rn") << "pub fn ready() { }\n";
    return folder;
}

// Tests ID/NAME previews: where the plugin's folder is looked for, how options on the two sides of
// the name combine, what is refused and how such previews are listed.
TEST(Cli, APluginsOwnPreviewFindsItsFolder)
{
    wendle_test::Home home;
    std::filesystem::path const installed = plugin_with_previews(home.config() / "plugins/vessa.tasks", "vessa.tasks",
        { { "board", "Its board of tasks" }, { "list", "Its tasks as a list" } });
    // Has the id of the installed plugin but a single preview with another summary, so the results
    // below show which of the two folders was used.
    std::filesystem::path const p = plugin_with_previews(home.path() / "p", "vessa.tasks", { { "board", "Mine" } });
    std::filesystem::path const q = plugin_with_previews(home.path() / "q", "you.other", { { "x", "Other" } });
    std::filesystem::path const bare = plugin_with_previews(home.path() / "bare", "you.bare", {});
    // Relative folders are the user's own: from the home folder, for this test only.
    std::filesystem::path const was = std::filesystem::current_path();
    std::filesystem::current_path(home.path());
    // Restores the working folder however the test ends, including when an ASSERT returns early.
    // It is declared after home and so destroyed before it, which means the process has left the
    // temporary folder by the time home is taken down.
    struct Back {
        std::filesystem::path to;
        ~Back() { std::filesystem::current_path(to); }
    } back { was };

    Ran installed_one = run({ "preview", "vessa.tasks/board" });
    ASSERT_TRUE(std::holds_alternative<Launch>(installed_one.start)) << installed_one.err;
    Launch const& plain = std::get<Launch>(installed_one.start);
    EXPECT_EQ(plain.preview, preview({ .kind = Kind::Plugin, .text = "vessa.tasks", .name = "board" }));
    // No --plugin was given, so the installed folder itself is put into the launch. The paths are
    // compared in canonical form because the same folder can be spelled in several ways, through a
    // link for example.
    EXPECT_EQ(plain.plugins, std::vector<std::filesystem::path> { std::filesystem::canonical(installed) });

    // The options on both sides of the name, the later record winning; the
    // first folder of that id serves.
    Ran both = run({ "preview", "--plugin", "./p", "--record", "early", "vessa.tasks/board", "--plugin", "./q",
        "--record", "out", "--trust" });
    ASSERT_TRUE(std::holds_alternative<Launch>(both.start)) << both.err;
    Launch const& merged = std::get<Launch>(both.start);
    EXPECT_EQ(merged.plugins,
        (std::vector<std::filesystem::path> { std::filesystem::canonical(p), std::filesystem::canonical(q) }));
    EXPECT_EQ(merged.record, std::filesystem::path("out"));
    EXPECT_TRUE(merged.trust);
    EXPECT_EQ(merged.preview->kind, Kind::Plugin);
    EXPECT_EQ(merged.preview->name, "board");
    // A name that holds another slash keeps it.
    Ran deeper = run({ "preview", "--plugin", "./q", "you.other/x" });
    ASSERT_TRUE(std::holds_alternative<Launch>(deeper.start)) << deeper.err;

    struct Case {
        std::vector<char const*> args;
        std::string err; ///< after "wendle preview: "; a prefix when it ends in "…"
    };
    // "vessa.tasks/list" with --plugin ./p is refused although the installed plugin has a "list".
    // The given folder takes the place of the installed one with the same id; their previews
    // aren't merged.
    Case const refused[] = {
        { { "board" }, "there's no screen “board”; wendle preview --list lists them" },
        { { "Bad.Id/x" },
            "“Bad.Id/x”: “Bad.Id” isn't a plugin id: the author's name and the plugin's, like author.plugin-name, in "
            "lowercase" },
        { { "vessa.tasks/grid" }, "vessa.tasks has no preview “grid”; it has vessa.tasks/board, vessa.tasks/list" },
        { { "--plugin", "./p", "vessa.tasks/list" }, "vessa.tasks has no preview “list”; it has vessa.tasks/board" },
        { { "--plugin", "./bare", "you.bare/x" }, "you.bare has no previews of its own" },
        { { "you.nobody/x" }, "there's no folder you.nobody, and no plugin installed with that id" },
        { { "vessa.tasks/board", "--plugin", "./nowhere" }, "there's no folder ./nowhere" },
        { { "vessa.tasks/board", "--bogus" }, "…" },
        { { "vessa.tasks/board", "--record" }, "…" },
        { { "vessa.tasks/board", "--trust=yes" }, "…" },
    };
    for (Case const& c : refused) {
        std::vector<char const*> args { "preview" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(joined(args));
        Ran r = run(args);
        ASSERT_TRUE(std::holds_alternative<int>(r.start));
        EXPECT_EQ(std::get<int>(r.start), 2);
        EXPECT_EQ(r.out, "");
        std::string const want = "wendle preview: " + c.err;
        // The opening "wendle preview: " is 16 characters, so a size above 17 means at least two
        // more follow. Just that something was said is checked, not the words.
        if (c.err == "…")
            EXPECT_TRUE(r.err.starts_with("wendle preview: ") && r.err.size() > 17) << r.err;
        else
            EXPECT_EQ(r.err, want + "\n");
    }

    // The listing: the screens, then each plugin preview once, sorted, and
    // a --plugin value that fails said on the error stream.
    Ran listing = run({ "preview", "--plugin", "./p", "--plugin", "./nowhere", "--plugin", "./q", "--list" });
    // The folder that can't be found costs a line on the error stream, but the listing still
    // succeeds and the folders after it are still read.
    ASSERT_EQ(std::get<int>(listing.start), 0);
    EXPECT_EQ(listing.err, "wendle preview: there's no folder ./nowhere\n");
    // The second column starts after the longest ID/NAME: "vessa.tasks/board" is 17 characters and
    // two spaces follow, so the 11 of "you.other/x" are followed by eight.
    std::string const part = "\nPlugins' own, for wendle preview ID/NAME:\n\n"
                             "  vessa.tasks/board  Its board of tasks\n"
                             "  vessa.tasks/list   Its tasks as a list\n"
                             "  you.other/x        Other\n";
    // The sizes are unsigned: were the output shorter than the part, the subtraction below would
    // wrap round and substr would throw.
    ASSERT_GE(listing.out.size(), part.size());
    EXPECT_EQ(listing.out.substr(listing.out.size() - part.size()), part);
    // Both the installed plugin and ./p offer vessa.tasks/board. The listing keeps the installed
    // one's summary, whereas opening a preview uses the --plugin folder.
    EXPECT_EQ(listing.out.find("Mine"), std::string::npos);
    EXPECT_TRUE(listing.out.starts_with("Screens for wendle preview SCREEN"));

    // No configuration folder and no --plugin: the screens alone.
    ::unsetenv("HOME");
    // With HOME gone the installed plugin is no longer found, so this run has to come after the
    // ones that rely on it.
    Ran screens = run({ "preview" });
    EXPECT_EQ(std::get<int>(screens.start), 0);
    EXPECT_EQ(screens.out.find("Plugins' own"), std::string::npos);
    // The text must stop at the last screen's line, which also rules out an empty plugins' part
    // after it.
    EXPECT_TRUE(screens.out.ends_with("Settings' updates\n")) << screens.out;
}

} // namespace cli_tests
