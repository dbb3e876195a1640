/*
 * Checks how a `wendle plugin` line is read, without running the command it names. The tests pass
 * their words through one helper, which hands them to plugin_line with two string streams and
 * keeps the result and both texts. The result is a variant: a command when the line is accepted,
 * otherwise an exit status, 0 for help that was asked for and 2 for a refusal or an incomplete
 * line. The help texts are also compared with a golden file, which the same test can write again.
 * The last check goes through decide instead, to show that the top level's help gives the same
 * text.
 */
#include "wendle_app/cli.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/skips.hpp"
#include "support/source_root.hpp"
#include "wendle_shared/data_folder.hpp"

namespace plugin_grammar_tests {

using wendle_app::cli::PluginCommand;
using wendle_app::cli::SignersCommand;
using Command = PluginCommand;
using Signers = SignersCommand;

// What one line came to. An int in got is an exit status, which means there is no command to run.
struct Parsed {
    std::variant<int, PluginCommand> got;
    std::string out;
    std::string err;
};

// Takes the words by value because it puts "plugin" in front, so the callers' tables stay as
// written. parse({ "check", "p" }) hands plugin_line the words plugin, check, p.
Parsed parse(std::vector<char const*> words)
{
    words.insert(words.begin(), "plugin");
    std::ostringstream out, err;
    auto got = wendle_app::cli::plugin_line(words, out, err);
    return { std::move(got), out.str(), err.str() };
}

// Names the failing row in a trace. The quotes keep an empty word visible: pack, --out and an
// empty word come out as “pack” “--out” “”.
std::string joined(std::vector<char const*> const& words)
{
    std::string text;
    for (char const* w : words)
        text += "“" + std::string(w) + "” ";
    return text;
}

TEST(PluginGrammar, AcceptedLinesBecomeTheirCommands)
{
    struct Case {
        std::vector<char const*> words;
        // Compared whole, so a row also pins the fields its line leaves unset. A signers command
        // sits one level deeper, as an alternative inside Signers.
        PluginCommand command;
    };
    // Pack holds the folder, the output folder and the unsigned flag, in that order. A bare pack
    // leaves the folder as nullopt but sets the output to ".", so a missing folder stays distinct
    // from a given one. Keygen holds rotate, then force.
    Case const cases[] = {
        { { "pack" }, { Command::Pack { std::nullopt, ".", false } } },
        { { "pack", "--out", "dist", "--unsigned", "demo" }, { Command::Pack { "demo", "dist", true } } },
        { { "pack", "demo", "--unsigned", "--out", "dist" }, { Command::Pack { "demo", "dist", true } } },
        { { "pack", "--out=dist" }, { Command::Pack { std::nullopt, "dist", false } } },
        { { "new", "you.word-goal" }, { Command::New { "you.word-goal", std::nullopt } } },
        { { "new", "you.word-goal", "here/there" }, { Command::New { "you.word-goal", "here/there" } } },
        // The command judges the id, not the grammar.
        { { "new", "" }, { Command::New { "", std::nullopt } } },
        { { "new", "Bad.Id" }, { Command::New { "Bad.Id", std::nullopt } } },
        { { "check" }, { Command::Check { std::nullopt } } },
        { { "check", "p" }, { Command::Check { "p" } } },
        // The folder keeps the system's bytes, UTF-8 or not.
        { { "check", "caf\xe9" }, { Command::Check { "caf\xe9" } } },
        { { "keygen" }, { Command::Keygen { false, false } } },
        { { "keygen", "--rotate" }, { Command::Keygen { true, false } } },
        { { "keygen", "--force" }, { Command::Keygen { false, true } } },
        { { "dev" }, { Command::Dev { std::nullopt } } },
        { { "dev", "./p" }, { Command::Dev { "./p" } } },
        { { "install", "a.wendle-plugin" }, { Command::Install { "a.wendle-plugin", false } } },
        { { "install", "--downgrade", "a.wendle-plugin" }, { Command::Install { "a.wendle-plugin", true } } },
        { { "uninstall", "you.word-goal" }, { Command::Uninstall { "you.word-goal", false } } },
        { { "uninstall", "you.word-goal", "--keep-data" }, { Command::Uninstall { "you.word-goal", true } } },
        { { "signers", "list" }, { Signers { Signers::List { std::nullopt } } } },
        { { "signers", "list", "p" }, { Signers { Signers::List { "p" } } } },
        // Any text is a key to the grammar.
        { { "signers", "add", "not a key", "p" }, { Signers { Signers::Add { "not a key", "p" } } } },
        { { "signers", "remove", "ab12 cd34" }, { Signers { Signers::Remove { "ab12 cd34", std::nullopt } } } },
        { { "signers", "rotate" }, { Signers { Signers::Rotate { std::nullopt } } } },
        // The global switch after any of them changes nothing.
        { { "pack", "--dev" }, { Command::Pack { std::nullopt, ".", false } } },
        { { "--dev", "keygen" }, { Command::Keygen { false, false } } },
        { { "keygen", "--rotate", "--dev" }, { Command::Keygen { true, false } } },
        { { "signers", "--dev", "list" }, { Signers { Signers::List { std::nullopt } } } },
        { { "signers", "rotate", "--dev" }, { Signers { Signers::Rotate { std::nullopt } } } },
        { { "uninstall", "--dev", "a.b" }, { Command::Uninstall { "a.b", false } } },
        { { "new", "a.b", "--dev" }, { Command::New { "a.b", std::nullopt } } },
        { { "install", "f", "--dev" }, { Command::Install { "f", false } } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(joined(c.words));
        Parsed p = parse(c.words);
        // Has to be fatal, since std::get below would throw on a status. It ends the whole test,
        // so the rows after a refused one aren't tried.
        ASSERT_TRUE(std::holds_alternative<PluginCommand>(p.got)) << p.err;
        EXPECT_EQ(std::get<PluginCommand>(p.got), c.command);
        // Joined, the two texts are empty only if both are: an accepted line prints nothing.
        EXPECT_EQ(p.out + p.err, "");
    }
}

TEST(PluginGrammar, RefusesWhatTheCommandsDoNotTake)
{
    // The two keygen switches are accepted singly above but exclude each other in either order. An
    // empty folder, file or output is refused here, while an empty id for new gets through to the
    // command. Ids and keys must be valid UTF-8, so the lone \xff byte fails where check takes its
    // folder's raw bytes.
    std::vector<std::vector<char const*>> const refused = {
        { "keygen", "--rotate", "--force" },
        { "keygen", "--force", "--rotate" },
        { "check", "" },
        { "pack", "" },
        { "pack", "--out", "" },
        { "dev", "" },
        { "install", "" },
        { "signers", "list", "" },
        { "signers", "add" },
        { "signers", "remove" },
        { "install" },
        { "install", "--downgrade" },
        { "new" },
        { "uninstall" },
        { "uninstall", "--keep-data" },
        // A flag takes no value, not even the one it would have.
        { "pack", "--unsigned=yes" },
        { "pack", "--unsigned=true" },
        { "keygen", "--rotate=1" },
        { "install", "--downgrade=true", "f" },
        { "uninstall", "a.b", "--keep-data=false" },
        // Nothing is matched by a prefix.
        { "pack", "--uns" },
        { "pac" },
        { "signers", "lis" },
        { "signer", "list" },
        { "bogus" },
        { "pack", "--bogus" },
        { "pack", "a", "b" },
        { "new", "a.b", "c", "d" },
        { "signers", "rotate", "a", "b" },
        { "keygen", "now" },
        { "keygen", "-r" },
        { "new", "\xff.x" },
        { "signers", "add", "\xff" },
        { "uninstall", "\xff" },
        // Something after the command, but no subcommand.
        { "--dev" },
        { "signers", "--dev" },
    };
    for (auto const& words : refused) {
        SCOPED_TRACE(joined(words));
        Parsed p = parse(words);
        ASSERT_TRUE(std::holds_alternative<int>(p.got));
        EXPECT_EQ(std::get<int>(p.got), 2);
        EXPECT_EQ(p.out, "");
        // The prefix is eight characters long. A shorter message gives a shorter substring and a
        // plain mismatch, not an exception, because position 0 is valid even in an empty string.
        EXPECT_EQ(p.err.substr(0, 8), "wendle: ") << p.err;
    }
}

// The helps, exactly: every about, help text, value name and the default of
// --out, in declaration order. WENDLE_REBASELINE=1 writes the file again.
TEST(PluginGrammar, TheHelpsAreTheGoldenOnes)
{
    // The order here is the order of the sections in the golden file, so moving or adding a row
    // means writing that file again.
    std::vector<std::vector<char const*>> const asked = {
        { "-h" },
        { "new", "-h" },
        { "check", "-h" },
        { "pack", "-h" },
        { "keygen", "-h" },
        { "signers", "-h" },
        { "signers", "list", "-h" },
        { "signers", "add", "-h" },
        { "signers", "remove", "-h" },
        { "signers", "rotate", "-h" },
        { "dev", "-h" },
        { "install", "-h" },
        { "uninstall", "-h" },
    };
    std::string text;
    for (auto const& words : asked) {
        Parsed p = parse(words);
        ASSERT_TRUE(std::holds_alternative<int>(p.got));
        EXPECT_EQ(std::get<int>(p.got), 0);
        EXPECT_EQ(p.err, "");
        std::string line = "$ wendle plugin";
        for (char const* w : words)
            line += " " + std::string(w);
        // Each section is the line as typed, such as "$ wendle plugin new -h", then its help and a
        // blank line's worth of separation.
        text += line + "\n" + p.out + "\n";
    }
    // Where this copy's plugin docs are differs from machine to machine.
    std::optional<std::filesystem::path> const& docs = wendle_shared::data_folder::plugin_docs();
    // The path is dereferenced below, so it must be there. Each place it occurs in the text
    // becomes a placeholder before the text is either written or compared.
    ASSERT_TRUE(docs);
    for (std::size_t at = 0; (at = text.find(docs->string(), at)) != std::string::npos;)
        text.replace(at, docs->string().size(), "{plugin docs}");
    std::filesystem::path const golden = wendle_test::source_path("tests/wendle_app/golden/plugin_helps.txt");
    // Being set is enough: an empty value or 0 counts too, as getenv gives null only for an unset
    // variable.
    if (std::getenv("WENDLE_REBASELINE")) {
        // Binary on both writing and reading keeps line endings byte for byte. The temporary
        // stream closes at the end of this statement, so the file is complete before the next one.
        std::ofstream(golden, std::ios::binary) << text;
        WENDLE_CANNOT(Rebaselined);
    }
    std::ifstream in(golden, std::ios::binary);
    std::stringstream want;
    // If the golden file can't be opened, nothing is copied and the comparison fails against an
    // empty string, since text has at least its headings.
    want << in.rdbuf();
    EXPECT_EQ(text, want.str());
}

TEST(PluginGrammar, HelpIsAskedForThreeWaysAndAloneOnTheErrorStream)
{
    // The reference text for the checks below: the other ways of asking must give exactly this.
    Parsed const signers_help = parse({ "signers", "--help" });
    ASSERT_EQ(std::get<int>(signers_help.got), 0);
    EXPECT_NE(signers_help.out.find("Usage: wendle plugin signers"), std::string::npos);
    for (char const* sub : { "list", "add", "remove", "rotate",
             "Who may sign a plugin's updates: the signers.toml in its folder (FOLDER, else the one you're in)" })
        EXPECT_NE(signers_help.out.find(sub), std::string::npos) << sub;

    // The parser's help subcommand, under plugin and under signers.
    Parsed const via_help = parse({ "help", "signers" });
    ASSERT_EQ(std::get<int>(via_help.got), 0);
    EXPECT_EQ(via_help.out, signers_help.out);
    EXPECT_EQ(parse({ "signers", "help", "add" }).out, parse({ "signers", "add", "--help" }).out);
    EXPECT_EQ(parse({ "help" }).out, parse({ "--help" }).out);
    Parsed const no_such = parse({ "help", "nosuch" });
    // Asking for help on an unknown command is a refusal, with status 2, not a help request that
    // succeeds.
    EXPECT_EQ(std::get<int>(no_such.got), 2);
    EXPECT_TRUE(no_such.err.starts_with("wendle: there's no command “nosuch” to help with\n")) << no_such.err;

    // Alone: the help on the error stream, and the status of a refusal.
    Parsed const alone = parse({ "signers" });
    ASSERT_TRUE(std::holds_alternative<int>(alone.got));
    EXPECT_EQ(std::get<int>(alone.got), 2);
    EXPECT_EQ(alone.out, "");
    // The same text as the requested help, only on the other stream. With --dev after signers the
    // line is no longer bare, and gets a "wendle: " message instead, as the refused rows show.
    EXPECT_EQ(alone.err, signers_help.out);
    Parsed const plugin_alone = parse({});
    EXPECT_EQ(std::get<int>(plugin_alone.got), 2);
    EXPECT_EQ(plugin_alone.err, parse({ "--help" }).out);
    EXPECT_NE(plugin_alone.err.find("The signing key is kept in wendle's config folder"), std::string::npos);
    // The after-help is plugin's own.
    EXPECT_EQ(signers_help.out.find("The signing key is kept"), std::string::npos);
    // From the top level's help subcommand too.
    std::ostringstream out, err;
    // decide takes the line from its first word, so "plugin" is spelled out here, where parse
    // would have added it.
    std::vector<char const*> const top { "help", "plugin", "signers" };
    EXPECT_EQ(std::get<int>(wendle_app::cli::decide(top, std::nullopt, out, err)), 0);
    EXPECT_EQ(out.str(), signers_help.out);
}

} // namespace plugin_grammar_tests
