/*
 * Runs the plugin commands inside the test process and compares their results with exact messages,
 * file contents and file modes. Commands get temporary folders and string streams; the signing key
 * reaches them through WENDLE_SIGNING_KEY or files under a test home, so the environment is state
 * that cases set up before a call. Author and made_plugin supply a fresh plugin folder, and
 * changes_in reads its signer log back as plain tuples. Refusals are checked twice where it
 * matters: for their wording, and for having written nothing.
 */
#include "wendle_app/cli/plugin.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "../home.hpp"
#include "support/skips.hpp"
#include "support/source_root.hpp"
#include "support/temp_dir.hpp"
#include "wendle_plugin/package.hpp"
#include "wendle_plugin/signers.hpp"
#include "wendle_shared/data_folder.hpp"

namespace plugin_commands_tests {

namespace cli = wendle_app::cli;
namespace fs = std::filesystem;
using cli::PluginCommand;

// A seed is 32 bytes as 64 hex digits. Cases cut it with substr to get keys of a wrong length,
// such as 62 digits from substr(0, 62) or 63 from substr(1).
std::string const SEED = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
// The public key of SEED (the first test vector of Ed25519's paper).
std::string const PUBLIC = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

// A file that can't be opened gives an empty string, the same as an empty file. The signer tests
// lean on this to compare a log before and after a refusal, whether or not one exists.
std::string read(fs::path const& path)
{
    // Binary mode keeps line breaks as they are, which the byte-for-byte comparison with the
    // golden files needs.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Uses lstat, so for a link it reports the link's own mode and not its target's. The mask drops
// the file type, leaving 0600 for a regular file of mode 0100600. A path that can't be examined
// gives 0.
unsigned mode_of(fs::path const& path)
{
    // The word struct is needed, because stat is also the name of a function.
    struct stat status { };
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// WENDLE_SIGNING_KEY as a case wants it, put back as it was afterwards.
class KeyVariable {
public:
    // Nullopt removes the variable, while an empty string sets it to nothing. These are two
    // different states, and signing_key tells them apart.
    explicit KeyVariable(std::optional<std::string> const& value)
    {
        // The old value is copied into a string before anything is set, because setenv and
        // unsetenv may invalidate the pointer getenv returned.
        if (char const* was = std::getenv("WENDLE_SIGNING_KEY"))
            m_saved = was;
        if (value)
            ::setenv("WENDLE_SIGNING_KEY", value->c_str(), 1);
        else
            ::unsetenv("WENDLE_SIGNING_KEY");
    }
    // Restoring in the destructor also covers a failed ASSERT, which returns from the test early.
    ~KeyVariable()
    {
        if (m_saved)
            ::setenv("WENDLE_SIGNING_KEY", m_saved->c_str(), 1);
        else
            ::unsetenv("WENDLE_SIGNING_KEY");
    }
    // A copy would restore the variable a second time, perhaps after another KeyVariable had set
    // it, so there is one owner for each saved value.
    KeyVariable(KeyVariable const&) = delete;
    KeyVariable& operator=(KeyVariable const&) = delete;

private:
    // Empty when the variable wasn't set at all, so that the destructor removes it instead of
    // leaving it set to nothing.
    std::optional<std::string> m_saved;
};

// The variable decides as soon as it is set, even when its text is bad; the file is only looked at
// when the variable is absent.
TEST(SigningKey, TheVariableComesFirstThenTheFile)
{
    struct Case {
        char const* label;
        // Nullopt leaves the variable unset.
        std::optional<std::string> variable;
        // Nullopt writes no key file.
        std::optional<std::string> file;
        // When false, HOME is removed before the key is asked for.
        bool home = true;
        /// The key's public text, or the message ("{path}" stands for the key file's).
        std::string want;
        // Says how to read want: true for a public key, false for an error message.
        bool found;
    };
    // Bad variables are paired with a good file, so falling back to the file would succeed and
    // fail the case. A file that isn't UTF-8 counts as no key, whereas readable text that isn't a
    // key is reported with the file's path.
    Case const cases[] = {
        { "the variable, the file not read", SEED, "xyz", true, PUBLIC, true },
        { "the variable in upper case",
            "  " + std::string("9D61B19DEFFD5A60BA844AF492EC2CC44449C5697B326919703BAC031CAE7F60") + "\n", std::nullopt,
            true, PUBLIC, true },
        { "a variable that isn't hex", "zz", SEED, true, "WENDLE_SIGNING_KEY: that isn't hex", false },
        { "a variable of 62 digits", SEED.substr(0, 62), SEED, true, "WENDLE_SIGNING_KEY: a key is 64 hex digits",
            false },
        { "an empty variable, no fall back to the file", "", SEED, true, "WENDLE_SIGNING_KEY: a key is 64 hex digits",
            false },
        { "no variable, no file", std::nullopt, std::nullopt, true,
            "there's no key to sign with: make one with wendle plugin keygen, or pack --unsigned", false },
        { "the file with a line break", std::nullopt, SEED + "\n", true, PUBLIC, true },
        { "a file that isn't hex", std::nullopt, "xyz", true, "{path}: that isn't hex", false },
        { "a file of too few digits", std::nullopt, SEED.substr(2), true, "{path}: a key is 64 hex digits", false },
        { "a file that isn't UTF-8", std::nullopt, "\xff\xfe", true,
            "there's no key to sign with: make one with wendle plugin keygen, or pack --unsigned", false },
        { "no home", std::nullopt, std::nullopt, false, "there's no config folder to use (HOME isn't set)", false },
        // The variable needs no configuration folder.
        { "no home, the variable", SEED, std::nullopt, false, PUBLIC, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        // A new home for each case, so that a key file written for one can't be found by the next.
        wendle_test::Home home;
        KeyVariable variable(c.variable);
        fs::path const file = home.config() / "signing.key";
        if (c.file)
            home.write(".config/wendle/signing.key", *c.file);
        // Comes after the key file's path is worked out and its text written, since both use the
        // home.
        if (!c.home)
            ::unsetenv("HOME");
        auto const key = cli::signing_key();
        if (c.found) {
            // ASSERT returns from the whole test, so the cases after a failing one aren't run. It
            // also keeps the next line from reading a key that isn't there.
            ASSERT_TRUE(key) << key.error();
            EXPECT_EQ(key->public_hex(), c.want);
        } else {
            ASSERT_FALSE(key);
            std::string want = c.want;
            // The key file's path differs from run to run, so it is filled in here; 6 is the
            // length of "{path}".
            if (auto at = want.find("{path}"); at != std::string::npos)
                want.replace(at, 6, file.string());
            EXPECT_EQ(key.error(), want);
        }
    }
}

// old_key has no error to give: an absent file, text that isn't hex and 63 digits all come out as
// no key.
TEST(SigningKey, TheOldKeyIsTheOldFilesOrNone)
{
    wendle_test::Home home;
    // Stays set for the whole test to a seed that would be valid, so a result taken from the
    // variable would show in the checks that expect none.
    KeyVariable variable(SEED);
    // The variable is no old key.
    EXPECT_FALSE(cli::old_key());
    home.write(".config/wendle/signing.key.old", "xyz");
    EXPECT_FALSE(cli::old_key());
    home.write(".config/wendle/signing.key.old", SEED.substr(1));
    EXPECT_FALSE(cli::old_key());
    home.write(".config/wendle/signing.key.old", SEED + "\n");
    ASSERT_TRUE(cli::old_key());
    EXPECT_EQ(cli::old_key()->public_hex(), PUBLIC);
    ::unsetenv("HOME");
    // The good file still exists here, but without HOME there is no folder to look for it in.
    EXPECT_FALSE(cli::old_key());
}

// Checks the three promises of write_private: the new text replaces the old, the mode is 0600
// afterwards whatever it was, and a link at the path is refused.
TEST(WritePrivate, ReplacesWholeForItsOwnerAloneAndNeverThroughALink)
{
    wendle_test::TempDir dir;
    fs::path const key = dir / "signing.key";
    ASSERT_TRUE(cli::write_private(key, "first"));
    EXPECT_EQ(read(key), "first");
    EXPECT_EQ(mode_of(key), 0600u);

    // A mode someone widened is not kept.
    ::chmod(key.c_str(), 0644);
    ASSERT_TRUE(cli::write_private(key, "second"));
    EXPECT_EQ(read(key), "second");
    EXPECT_EQ(mode_of(key), 0600u);

    // A link, dangling or not, is refused and what it leads to left alone.
    fs::path const elsewhere = dir / "elsewhere";
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before anything reads it.
    std::ofstream(elsewhere) << "kept";
    fs::path const linked = dir / "linked.key";
    fs::create_symlink(elsewhere, linked);
    fs::path const dangling = dir / "dangling.key";
    // Its target doesn't exist, so opening the link for writing would create the file "nothing"
    // rather than change one.
    fs::create_symlink(dir / "nothing", dangling);
    for (fs::path const& path : { linked, dangling }) {
        auto const written = cli::write_private(path, "third");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), "it's a link, and a key is never written through one");
        // Renaming a new file over the link would spare the target but lose the link; this catches
        // that.
        EXPECT_TRUE(fs::is_symlink(path));
    }
    EXPECT_EQ(read(elsewhere), "kept");
    EXPECT_FALSE(fs::exists(dir / "nothing"));

    // A folder it can't write into: the system's reason, and nothing left behind.
    fs::path const missing = dir / "no" / "such" / "signing.key";
    // The parent folders aren't created on the way: a missing one is an error.
    auto const refused = cli::write_private(missing, "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "No such file or directory");
    std::size_t entries = 0;
    // Counts the top level only, where the earlier writes happened. A temporary file left there by
    // one of them would make five.
    for ([[maybe_unused]] auto const& entry : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 4u); // signing.key, elsewhere and the two links
}

// A template with this copy's plugin docs named as the golden files name
// them, which are the same on every machine.
std::string as_golden(std::string text)
{
    // Empty when there is no docs folder; the text is then returned as it came.
    std::optional<fs::path> const& docs = wendle_shared::data_folder::plugin_docs();
    // The next search starts at the text just put in, not after it. That works as long as the docs
    // path isn't itself part of the placeholder.
    if (docs)
        for (std::size_t at = 0; (at = text.find(docs->string(), at)) != std::string::npos;)
            text.replace(at, docs->string().size(), "{plugin docs}");
    return text;
}

// WENDLE_REBASELINE=1 writes the golden files again.
TEST(NewPlugin, WritesTheThreeTemplatesByteForByte)
{
    wendle_test::TempDir dir;
    fs::path const folder = dir / "you.word-goal";
    std::ostringstream out;
    auto const made = cli::new_plugin({ "you.word-goal", folder }, out);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(out.str(), "Made " + folder.string() + ". Next: wendle plugin dev " + folder.string() + "\n");
    // Taken from the source tree, so a rebaselining run changes the checked-in files themselves.
    fs::path const golden = wendle_test::source_path("tests/wendle_app/golden/new_plugin");
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order. Sorting goes by character value, which puts
    // README.md with its capital before main.rn.
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string> { "README.md", "main.rn", "plugin.toml" }));
    for (std::string const& name : names) {
        SCOPED_TRACE(name);
        if (std::getenv("WENDLE_REBASELINE")) {
            fs::create_directories(golden);
            // The machine's docs path is replaced before writing, as it is before comparing;
            // otherwise the golden files would only match where they were made.
            std::ofstream(golden / name, std::ios::binary) << as_golden(read(folder / name));
            continue;
        }
        EXPECT_EQ(as_golden(read(folder / name)), read(golden / name));
    }
    // A run that rewrote the golden files has compared no contents, so it ends here with that as
    // its reason.
    if (std::getenv("WENDLE_REBASELINE"))
        WENDLE_CANNOT(Rebaselined);
}

// The title comes from the id: what follows the first dot, with hyphens turned into spaces and the
// first letter raised. So you.word-goal becomes "Word goal" and you.tools.x becomes "Tools.x",
// while the author a-b keeps its hyphen.
TEST(NewPlugin, TitlesAuthorsAndRefusals)
{
    struct Case {
        std::string id;
        /// The manifest's name and author, or the refusal.
        std::string name;
        // Empty marks a refusal, and name then holds the message.
        std::string author;
    };
    Case const cases[] = {
        { "you.word-goal", "Word goal", "you" },
        { "you.1st-try", "1st try", "you" },
        { "you.tools.x", "Tools.x", "you" },
        { "a-b.c-d-e", "C d e", "a-b" },
        { "Bad.Id",
            "“Bad.Id” isn't a plugin id: the author's name and the plugin's, like author.plugin-name, in "
            "lowercase",
            "" },
        { "", "“” isn't a plugin id: the author's name and the plugin's, like author.plugin-name, in lowercase", "" },
        { "wendle.mine", "“wendle.mine”: ids starting with wendle. are wendle's own", "" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        wendle_test::TempDir dir;
        // The folder's name has nothing to do with the id, so the title and author can't have been
        // taken from the path.
        fs::path const folder = dir / "p";
        std::ostringstream out;
        auto const made = cli::new_plugin({ c.id, folder }, out);
        if (c.author.empty()) {
            ASSERT_FALSE(made);
            EXPECT_EQ(made.error(), c.name);
            // The id is judged before the folder is made, so a refusal leaves nothing to clear up.
            EXPECT_FALSE(fs::exists(folder));
            EXPECT_EQ(out.str(), "");
            continue;
        }
        ASSERT_TRUE(made) << made.error();
        auto const manifest = wendle_plugin::manifest::Manifest::parse(read(folder / "plugin.toml"));
        ASSERT_TRUE(manifest);
        EXPECT_EQ(manifest->id.text(), c.id);
        EXPECT_EQ(manifest->name, c.name);
        // Looks at the raw text, so the author's line has to be written in exactly this form and
        // not merely parse to the same value.
        EXPECT_NE(read(folder / "plugin.toml").find("author = \"" + c.author + "\"\n"), std::string::npos);
        // The 3 stands for "# " and the line break: for "Word goal", 9 characters long, the first
        // 12 of the file are compared.
        EXPECT_EQ(read(folder / "README.md").substr(0, c.name.size() + 3), "# " + c.name + "\n");
    }

    // Anything at the folder's path, a dangling link included, is left alone.
    wendle_test::TempDir dir;
    // fs::exists follows links and would say nothing is there, so new_plugin has to look at the
    // link itself to refuse it.
    fs::create_symlink(dir / "nothing", dir / "taken");
    std::ostringstream out;
    auto const taken = cli::new_plugin({ "you.word-goal", dir / "taken" }, out);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), (dir / "taken").string() + " is there already");
    // Making the folder through the link would have created its target.
    EXPECT_FALSE(fs::exists(dir / "nothing"));
}

// A problem in the manifest or the files it names ends the check before the script is compiled.
// Success prints one line to out, warnings go to err without failing the check, and a failure
// leaves out empty.
TEST(CheckPlugin, ReportsTheFirstFailingStepOnly)
{
    // Names neither a script nor a contribution, so each case adds the one it needs.
    std::string const manifest = "id = \"you.word-goal\"\nname = \"Word goal\"\nversion = \"0.1.0\"\nauthor = "
                                 "\"you\"\nlicense = \"MIT\"\nwendle = \"1.0\"\npermissions = [\"notes.read\"]\n";
    // The key is simply appended, which is right only while no table has been opened: in TOML,
    // keys after a [contributes] heading would belong to that table.
    std::string const with_main = manifest + "main = \"main.rn\"\n";
    // A plugin without a script must bring something else.
    std::string const themes = manifest + "[contributes]\nthemes = [\"dusk.toml\"]\n";
    std::string const theme = "name = \"Dusk\"\nmode = \"dark\"\n";
    // The first arm's block ends in a plain variable, which is what the warning is about. The case
    // puts this on the script's second line, hence main.rn:2.
    std::string const arm = "fn pick(x) { match x { \"a\" => { let v = 1; v } _ => 0 } }\n";
    struct Case {
        char const* label;
        // Pairs of file name and text; a file left out is missing from the folder.
        std::vector<std::pair<std::string, std::string>> files;
        /// The message after "{folder} …", or empty when it passes.
        std::string failure;
        // The start of what err must hold. Empty means err must be empty too, also for a case that
        // fails.
        std::string warnings = "";
    };
    Case const cases[] = {
        { "no manifest", {}, "{folder} has problems:\n  - there's no plugin.toml in its folder" },
        { "a manifest with problems", { { "plugin.toml", "id = \"Bad\"\nname = \"\"\n" } }, "{folder} has problems:" },
        { "a manifest naming a missing theme", { { "plugin.toml", themes } }, "{folder} has problems:\n  - " },
        { "no main script: nothing compiled", { { "plugin.toml", themes }, { "dusk.toml", theme } }, "" },
        { "the template's script", { { "plugin.toml", with_main }, { "main.rn", "pub fn ready() { }\n" } }, "" },
        { "a script that doesn't compile", { { "plugin.toml", with_main }, { "main.rn", "pub fn ready( {\n" } },
            "its script doesn't compile:\n" },
        { "a missing script", { { "plugin.toml", with_main } }, "{folder} has problems:\n  - " },
        { "a script with warnings",
            { { "plugin.toml", with_main }, { "main.rn", "pub fn ready() { pick(\"a\") }\n" + arm } }, "",
            "main.rn:2: this arm's block ends in `v`" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        wendle_test::TempDir dir;
        for (auto const& [name, text] : c.files)
            (void)dir.write(name, text);
        std::ostringstream out, err;
        auto const checked = cli::check(dir.path(), out, err);
        if (c.failure.empty()) {
            ASSERT_TRUE(checked) << checked.error();
            EXPECT_EQ(out.str(), "Word goal 0.1.0 is ready to pack\n");
        } else {
            ASSERT_FALSE(checked);
            std::string want = c.failure;
            // The folder is a new temporary one for each case; 8 is the length of "{folder}".
            if (auto at = want.find("{folder}"); at != std::string::npos)
                want.replace(at, 8, dir.path().string());
            // Compares only as much as want holds, so a case can pin the heading and leave out the
            // details, such as the compiler's own text.
            EXPECT_EQ(checked.error().substr(0, want.size()), want);
            EXPECT_EQ(out.str(), "");
        }
        if (c.warnings.empty()) {
            EXPECT_EQ(err.str(), "");
        } else {
            EXPECT_EQ(err.str().substr(0, c.warnings.size()), c.warnings);
            EXPECT_TRUE(err.str().ends_with("\n"));
        }
    }

    // One line per problem of the manifest, under the heading.
    wendle_test::TempDir dir;
    (void)dir.write("plugin.toml",
        "id = \"Bad\"\nname = \"N\"\nversion = \"nope\"\nauthor = \"a\"\nlicense = \"MIT\"\nwendle = \"1.0\"\nmain = "
        "\"main.rn\"\n");
    std::vector<std::string> missing;
    // Reads the folder directly to get the list of problems, from which the expected message is
    // built. The test then holds check to the layout without repeating the wording of each
    // problem.
    auto const problems = wendle_plugin::installed::read_folder(dir.path(), missing);
    ASSERT_FALSE(problems);
    std::ostringstream out, err;
    EXPECT_EQ(cli::check(dir.path(), out, err).error(),
        cli::with_problems(dir.path().string() + " has problems:", problems.error()));
    // With a single problem, the comparison above wouldn't show how several are laid out.
    EXPECT_GT(problems.error().size(), 1u);
}

// Adds code to the real template instead of a script of its own, so the two also have to compile
// together.
TEST(CheckPlugin, TheTemplateWithNamesOfKeysIconsAndColours)
{
    // What a new user adds first: a key handler matching where the key
    // went, and an icon and a colour by name. The same with a key that
    // doesn't exist names its place and the missing item.
    std::string const handler = "use wendle::{Color, Icon, KeySource};\n"
                                "pub fn keys() {\n"
                                "    events::on(Event::KeyDown, |event| match event.source {\n"
                                "        KeySource::Palette => log::info(\"from the palette\"),\n"
                                "        _ => (),\n"
                                "    });\n"
                                "    #{ icon: Icon::Star, color: Color::Accent }\n"
                                "}\n";
    std::string const wrong = "pub fn digit() {\n    wendle::Key::Num10\n}\n";
    for (bool const fine : { true, false }) {
        SCOPED_TRACE(fine ? "fine" : "Key::Num10");
        wendle_test::TempDir dir;
        fs::path const folder = dir / "you.word-goal";
        std::ostringstream made_out;
        ASSERT_TRUE(cli::new_plugin({ "you.word-goal", folder }, made_out));
        std::string const script = read(folder / "main.rn");
        // The handler is there in both runs and only the unknown key differs, so the second
        // failure can't come from the handler.
        std::string const added = script + "\n" + handler + (fine ? "" : "\n" + wrong);
        (void)dir.write("you.word-goal/main.rn", added);
        std::ostringstream out, err;
        auto const checked = cli::check(folder, out, err);
        if (fine) {
            ASSERT_TRUE(checked) << checked.error();
            EXPECT_EQ(out.str(), "Word goal 0.1.0 is ready to pack\n");
            EXPECT_EQ(err.str(), "");
            continue;
        }
        ASSERT_FALSE(checked);
        // The expected place is worked out from the text, so it stays right when the template
        // grows or shrinks.
        std::size_t const at = added.find("wendle::Key::Num10");
        // Lines count from 1: the line breaks before the spot, plus one.
        std::size_t const line = static_cast<std::size_t>(std::count(added.begin(), added.begin() + at, '\n')) + 1;
        // The distance from the last line break gives a column counted from 1. Here the name
        // follows four spaces, so it is five past the break: column 5.
        std::size_t const column = at - added.rfind('\n', at);
        EXPECT_TRUE(checked.error().starts_with("its script doesn't compile:")) << checked.error();
        EXPECT_NE(checked.error().find(fmt::format("main.rn:{}:{}", line, column)), std::string::npos)
            << checked.error();
        EXPECT_NE(checked.error().find("no item named"), std::string::npos) << checked.error();
        EXPECT_EQ(out.str(), "");
    }
}

// The manifest and script are in order, so the link is the single problem listed. It shows that
// check also tries what packing would refuse, after the script has compiled.
TEST(CheckPlugin, AFolderThatCantBePackedIsSaidSo)
{
    wendle_test::TempDir dir;
    (void)dir.write("plugin.toml",
        "id = \"you.word-goal\"\nname = \"Word goal\"\nversion = \"0.1.0\"\nauthor = \"you\"\nlicense = "
        "\"MIT\"\nwendle = \"1.0\"\nmain = \"main.rn\"\n");
    (void)dir.write("main.rn", "pub fn ready() { }\n");
    fs::create_symlink("/etc/hostname", dir / "linked.txt");
    std::ostringstream out, err;
    auto const checked = cli::check(dir.path(), out, err);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), "it can't be packed:\n  - “linked.txt” is a link; a package holds only files");
}

// Reads the examples from the source tree, so adding or changing one there is enough to have it
// checked.
TEST(CheckPlugin, EveryExampleOfThePluginDocsPasses)
{
    // The worked examples the docs point authors to: each passes the check
    // with nothing to warn about, and none of the kinds the docs promise is
    // missing.
    fs::path const examples = wendle_test::source_path("docs/plugins/examples");
    std::set<std::string> found;
    for (fs::directory_entry const& entry : fs::directory_iterator(examples)) {
        // Loose files beside the example folders aren't plugins.
        if (!entry.is_directory())
            continue;
        std::string const name = entry.path().filename().string();
        SCOPED_TRACE(name);
        found.insert(name);
        std::ostringstream out, err;
        auto const checked = cli::check(entry.path(), out, err);
        ASSERT_TRUE(checked) << checked.error();
        EXPECT_TRUE(out.str().ends_with(" is ready to pack\n")) << out.str();
        EXPECT_EQ(err.str(), "");
    }
    // Only a missing name fails here. An example that isn't in this list is allowed, though it
    // still has to pass the check above.
    for (char const* kind :
        { "palette-command", "side-panel", "status-timer", "tab-view", "menu-entries", "code-block", "settings",
            "theme", "sidebar-section", "hover-card", "formatting-button", "marks", "code-languages",
            "template-functions", "link-names", "icons", "dialogs", "board-card", "formula-macros", "spelling", "opens",
            "sounds", "settings-fields", "stamps", "sharing", "hearing", "hidden-notes", "accounts", "previews" })
        EXPECT_TRUE(found.contains(kind)) << kind;
}

// run_plugin turns an error into the exit status 1 and puts "wendle plugin", the command's word
// and a colon before the message. Everything goes to err, so that out stays empty for whoever
// reads it.
TEST(RunPlugin, AFailureIsOneLineUnderItsWord)
{
    wendle_test::Home home;
    // With the variable unset and a fresh home there is no key anywhere, which the pack and keygen
    // cases depend on.
    KeyVariable variable(std::nullopt);
    wendle_test::TempDir dir;
    struct Case {
        PluginCommand command;
        std::string err;
    };
    // The folder given to pack has no plugin.toml either. That the message is about the key shows
    // which of the two is looked at first.
    Case const cases[] = {
        { { PluginCommand::New { "Bad.Id", dir / "x" } },
            "wendle plugin new: “Bad.Id” isn't a plugin id: the author's name and the plugin's, like "
            "author.plugin-name, in lowercase\n" },
        { { PluginCommand::Check { dir.path() } },
            "wendle plugin check: " + dir.path().string()
                + " has problems:\n  - there's no plugin.toml in its folder\n" },
        { { PluginCommand::Pack { dir.path(), dir / "out", false } },
            "wendle plugin pack: there's no key to sign with: make one with wendle plugin keygen, or pack "
            "--unsigned\n" },
        { { PluginCommand::Keygen { true, false } },
            "wendle plugin keygen: there's no key to move on from: make one with wendle plugin keygen\n" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.err);
        std::ostringstream out, err;
        EXPECT_EQ(cli::run_plugin(c.command, out, err), 1);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), c.err);
    }
    // The signing key is read before the folder: nothing is written, not even the out folder.
    EXPECT_FALSE(fs::exists(dir / "out"));
    // The id was refused before its folder was made.
    EXPECT_FALSE(fs::exists(dir / "x"));
}

// The keys of Ed25519's test vectors: seed, public key, fingerprint.
struct TestKey {
    std::string seed;
    std::string public_key;
    // Sixteen hex digits in groups of four, as the commands print it. It isn't the start of the
    // public key, so a test has to carry both.
    std::string fingerprint;
};
// Copies SEED and PUBLIC, which are defined earlier in this same file and are therefore
// initialised first.
TestKey const ALICE { SEED, PUBLIC, "21fe 31df a154 a261" };
TestKey const BOB { "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
    "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "39f7 13d0 a644 253f" };
TestKey const CAROL { "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
    "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "dac0 73e0 123b dea5" };

// A fresh plugin folder, you.word-goal, without a signer log.
fs::path made_plugin(wendle_test::TempDir const& dir)
{
    fs::path const folder = dir / "you.word-goal";
    std::ostringstream out;
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that has to return one.
    EXPECT_TRUE(cli::new_plugin({ "you.word-goal", folder }, out));
    return folder;
}

// A home of its own, WENDLE_SIGNING_KEY as given, and a fresh plugin folder.
struct Author {
    // Members are built in the order they are declared, whatever the constructor's list says. The
    // folder has to stay below dir, because made_plugin creates it inside that one.
    wendle_test::Home home;
    KeyVariable variable;
    wendle_test::TempDir dir;
    fs::path folder;

    // Nullopt leaves the variable unset, which the tests need that swap keys through files: a set
    // variable would win over them.
    explicit Author(std::optional<std::string> const& key)
        : variable(key)
        , folder(made_plugin(dir))
    {
    }
};

// Empty when the plugin has no log.
std::string log_of(fs::path const& folder)
{
    return read(folder / "signers.toml");
}

// The changes of the folder's log: (add or remove, key, by).
std::vector<std::tuple<std::string, std::string, std::string>> changes_in(fs::path const& folder)
{
    // There are two layers to the result: whether reading worked, and whether there was a log.
    // Both a failed read and an absent log come out as no changes.
    auto const log = wendle_plugin::signers::Log::read(folder);
    std::vector<std::tuple<std::string, std::string, std::string>> changes;
    if (!log || !*log)
        return changes;
    // Every log read here is also checked as a whole for this plugin's id, so a test that compares
    // changes proves the log valid too.
    EXPECT_TRUE((*log)->check("you.word-goal"));
    for (auto const& c : (*log)->change)
        changes.emplace_back(c.change == wendle_plugin::signers::Kind::Add ? "add" : "remove", c.key, c.by);
    return changes;
}

// Pack runs the same checks as check and passes on the same text, with only the word in front
// differing.
TEST(PackPlugin, RefusesWhatCheckRefusesInItsWords)
{
    // There is no key, so the pack below asks for an unsigned package with its last argument;
    // otherwise it would stop at the missing key.
    Author author(std::nullopt);
    // The template asks for notes.read only; the network needs its own.
    (void)author.dir.write("you.word-goal/main.rn", "fn ready() { wendle::net::fetch(\"https://a.example\") }\n");
    std::ostringstream check_out, check_err;
    EXPECT_EQ(cli::run_plugin({ PluginCommand::Check { author.folder } }, check_out, check_err), 1);
    // Cuts off the command's own prefix, so that the rest can be expected again behind pack's.
    std::string const said = check_err.str().substr(std::string_view("wendle plugin check: ").size());
    EXPECT_NE(said.find("wendle::net needs the permission \"net\" in plugin.toml"), std::string::npos) << said;

    std::ostringstream out, err;
    EXPECT_EQ(cli::run_plugin({ PluginCommand::Pack { author.folder, author.dir / "out", true } }, out, err), 1);
    EXPECT_EQ(err.str(), "wendle plugin pack: " + said);
    EXPECT_EQ(out.str(), "");
    // Refused before the out folder is created.
    EXPECT_FALSE(fs::exists(author.dir / "out"));
}

// One log is carried through the whole test, so later steps depend on the signers left by earlier
// ones. The key that signs is Alice's throughout, from the variable.
TEST(Signers, ChangesAreTakenByKeyOrFingerprintAndRefusedWhole)
{
    Author author(ALICE.seed);
    wendle_test::Home const& home = author.home;
    fs::path const& folder = author.folder;
    std::ostringstream out;

    // No log: the sentence, with the key's fingerprint.
    ASSERT_TRUE(cli::signers_list(folder, out));
    EXPECT_EQ(out.str(),
        "Word goal has no signers.toml: its updates have to be signed by the key its first package was signed with "
        "(yours is 21fe 31df a154 a261).\n");

    // Adding to no log founds it with the signing key first; the key in
    // upper case and split by spaces is the same key.
    std::string spaced;
    // Cuts the 64 digits into eight groups of 8, each followed by a space, so there is one at the
    // end as well.
    for (std::size_t i = 0; i < BOB.public_key.size(); i += 8)
        spaced += BOB.public_key.substr(i, 8) + " ";
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may have.
    for (char& c : spaced)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out.str("");
    // The second argument is false to add a key and true to remove one.
    ASSERT_TRUE(cli::signers_change(folder, false, spaced, out));
    EXPECT_EQ(out.str(),
        "39f7 13d0 a644 253f may sign its updates now. Pack and publish a version with signers.toml for it to "
        "count.\n");
    using Change = std::tuple<std::string, std::string, std::string>;
    EXPECT_EQ(changes_in(folder),
        (std::vector<Change> {
            { "add", ALICE.public_key, ALICE.public_key }, { "add", BOB.public_key, ALICE.public_key } }));

    struct Case {
        char const* label;
        bool remove;
        std::string key;
        std::string refusal;
    };
    std::string const not_a_key = "that isn't a key (64 hex digits), or the fingerprint of one of its signers";
    // A fingerprint can only pick out a current signer, so a stranger's is refused as no key at
    // all, while a stranger's full key gets its own message. Text of 64 characters is taken for a
    // key first and then fails as hex; 63 digits never get that far.
    Case const refused[] = {
        { "a current signer", false, BOB.public_key, "that key is one of its signers already" },
        { "a current signer's fingerprint", false, BOB.fingerprint, "that key is one of its signers already" },
        { "a stranger's fingerprint", true, CAROL.fingerprint, not_a_key },
        { "a short text", false, "abc", not_a_key },
        { "63 digits", false, CAROL.public_key.substr(1), not_a_key },
        { "64 characters that aren't hex", false, std::string(64, 'z'), "a key is 64 hex digits" },
        { "a key that isn't a signer", true, CAROL.public_key, "that key isn't one of its signers" },
    };
    for (Case const& c : refused) {
        SCOPED_TRACE(c.label);
        std::string const before = log_of(folder);
        std::ostringstream said;
        auto const changed = cli::signers_change(folder, c.remove, c.key, said);
        ASSERT_FALSE(changed);
        EXPECT_EQ(changed.error(), c.refusal);
        EXPECT_EQ(said.str(), "");
        // A refused change leaves the log the same to the byte, not merely with the same signers.
        EXPECT_EQ(log_of(folder), before);
    }

    // A fingerprint with or without its spaces names that signer.
    out.str("");
    ASSERT_TRUE(cli::signers_change(folder, true, "39F713D0a644253f", out));
    EXPECT_EQ(out.str(),
        "39f7 13d0 a644 253f can't sign its updates any more. Pack and publish a version with signers.toml for it "
        "to count.\n");
    ASSERT_TRUE(cli::signers_change(folder, false, BOB.public_key, out));
    ASSERT_TRUE(cli::signers_change(folder, true, BOB.fingerprint, out));
    // Removing a signer adds an entry and erases none: two from the founding, then Bob removed,
    // added and removed again make five.
    EXPECT_EQ(changes_in(folder).size(), 5u);

    // The only signer stays.
    std::string const before = log_of(folder);
    // Bob was removed just above, so Alice is the last one left.
    auto const only = cli::signers_change(folder, true, ALICE.public_key, out);
    ASSERT_FALSE(only);
    EXPECT_EQ(only.error(), "that's its only signer: add another first, or no one could sign its updates");
    EXPECT_EQ(log_of(folder), before);

    // Listed, with the labels.
    ASSERT_TRUE(cli::signers_change(folder, false, CAROL.public_key, out));
    // Bob's key is now the old one on this machine, which is where the label in the list comes
    // from. Signing isn't affected, as Alice's key is still a signer.
    home.write(".config/wendle/signing.key.old", BOB.seed);
    ASSERT_TRUE(cli::signers_change(folder, false, BOB.public_key, out));
    out.str("");
    ASSERT_TRUE(cli::signers_list(folder, out));
    // Signers are listed in the order they were last added: Bob was in the log before Carol, but
    // his return puts him after her.
    EXPECT_EQ(out.str(),
        "Keys that may sign Word goal's updates:\n  21fe 31df a154 a261  " + ALICE.public_key
            + "  (you)\n  dac0 73e0 "
              "123b dea5  "
            + CAROL.public_key + "\n  39f7 13d0 a644 253f  " + BOB.public_key + "  (your old key)\n");
}

// A rotation needs both keys at hand: the old one from signing.key.old to bring the new one in,
// and the new one to remove the old.
TEST(Signers, RotateHandsOverFromTheOldKey)
{
    Author author(std::nullopt);
    wendle_test::Home const& home = author.home;
    fs::path const& folder = author.folder;
    std::ostringstream out;
    using Change = std::tuple<std::string, std::string, std::string>;

    // Only the new key is in place so far, as if no rotation had been made.
    home.write(".config/wendle/signing.key", BOB.seed);
    auto const no_old = cli::signers_rotate(folder, out);
    ASSERT_FALSE(no_old);
    EXPECT_EQ(no_old.error(),
        "there's no old key to hand over from: wendle plugin keygen --rotate makes a new key and keeps the old one "
        "for this");
    EXPECT_FALSE(fs::exists(folder / "signers.toml"));

    // Without a log: the old key founds it, adds the new one, which removes it.
    home.write(".config/wendle/signing.key.old", ALICE.seed);
    ASSERT_TRUE(cli::signers_rotate(folder, out));
    EXPECT_EQ(out.str(),
        "Word goal hands over from your old key (21fe 31df a154 a261) to your new one (39f7 13d0 a644 253f). Pack "
        "and publish it: from then on only the new key can sign its updates.\n");
    // The order matters: Bob's key can sign the removal of Alice's only once it has been added.
    EXPECT_EQ(changes_in(folder),
        (std::vector<Change> { { "add", ALICE.public_key, ALICE.public_key },
            { "add", BOB.public_key, ALICE.public_key }, { "remove", ALICE.public_key, BOB.public_key } }));
    // Again: the new key is a signer already, and nothing is written.
    std::string const before = log_of(folder);
    auto const again = cli::signers_rotate(folder, out);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "your key isn't one of its signers now, so it can't change who they are");
    EXPECT_EQ(log_of(folder), before);
}

// Between making a new key and handing a plugin over, the current key isn't in the log yet.
// Changes are then signed by the old key if that one is still a signer.
TEST(Signers, WhileHandingOverTheKeyStillASignerSigns)
{
    Author author(std::nullopt);
    wendle_test::Home const& home = author.home;
    fs::path const& folder = author.folder;
    std::ostringstream out;
    // Founded by Alice, who then rotates to Bob before the plugin hands over.
    home.write(".config/wendle/signing.key", ALICE.seed);
    ASSERT_TRUE(cli::signers_change(folder, false, CAROL.public_key, out));
    home.write(".config/wendle/signing.key.old", ALICE.seed);
    // From here the current key is Bob's and the old one Alice's, while the log knows only Alice
    // and Carol.
    home.write(".config/wendle/signing.key", BOB.seed);
    ASSERT_TRUE(cli::signers_change(folder, true, CAROL.fingerprint, out));
    // The third part of a change is the key that signed it.
    EXPECT_EQ(std::get<2>(changes_in(folder).back()), ALICE.public_key);
    ASSERT_TRUE(cli::signers_rotate(folder, out));
    // Once the new key is one, it signs.
    ASSERT_TRUE(cli::signers_change(folder, false, CAROL.public_key, out));
    EXPECT_EQ(std::get<2>(changes_in(folder).back()), BOB.public_key);
    // Leaves Bob as the only signer, so that neither Carol's key nor Alice's is one in the last
    // step.
    ASSERT_TRUE(cli::signers_change(folder, true, CAROL.public_key, out));
    // With neither key a signer, the current one is refused.
    home.write(".config/wendle/signing.key", CAROL.seed);
    // Carol's key is now the current one and Alice's still the old one. Both were signers once,
    // which isn't enough to sign a change.
    std::string const before = log_of(folder);
    auto const refused = cli::signers_change(folder, false, ALICE.public_key, out);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "your key isn't one of its signers now, so it can't change who they are");
    EXPECT_EQ(log_of(folder), before);
}

TEST(Signers, ABrokenLogOrFolderIsSaidSo)
{
    Author author(ALICE.seed);
    wendle_test::TempDir const& dir = author.dir;
    fs::path const& folder = author.folder;
    std::ostringstream out;
    // Founding the log gives two changes, so there is a second one to damage.
    ASSERT_TRUE(cli::signers_change(folder, false, BOB.public_key, out));
    std::string text = log_of(folder);
    // Swaps seven characters for seven, leaving the numbers 1 and 3. The message gives the entry's
    // position, 2, and then the number found there.
    text.replace(text.find("seq = 2"), 7, "seq = 3");
    std::ofstream(folder / "signers.toml", std::ios::binary) << text;
    auto const broken = cli::signers_list(folder, out);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), "signers.toml, change 2: it's numbered 3");
    // A folder that doesn't exist is reported in the same words as one without a manifest.
    auto const none = cli::signers_list(dir / "nothing", out);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), (dir / "nothing").string() + " has problems:\n  - there's no plugin.toml in its folder");
}

// The text is tried as a folder first and then as the id of an installed plugin. What comes back
// is the real folder with links resolved, so the expected paths are made canonical too.
TEST(PluginFolder, APathOrAnInstalledId)
{
    wendle_test::Home home;
    wendle_test::TempDir dir;
    fs::path const made = made_plugin(dir);
    fs::path const config = home.config();
    // Installed as a folder, linked from a development folder, and broken.
    fs::create_directories(config / "plugins");
    // The manifest inside still says you.word-goal, so finding it as you.copied shows that the
    // folder's name is what counts.
    fs::copy(made, config / "plugins/you.copied", fs::copy_options::recursive);
    fs::create_symlink(made, config / "plugins/you.linked");
    fs::create_directories(config / "plugins/you.broken");
    // A folder that exists but holds no plugin: the error is about its contents, not that there is
    // no such folder.
    fs::create_directories(dir / "empty");

    struct Case {
        std::string text;
        /// The folder, or the message.
        std::string want;
        bool found;
    };
    // The message mentions installed plugins only for text that could be an id. Not.An.Id has
    // capitals and a path has slashes, so those are only said not to be folders.
    Case const cases[] = {
        { made.string(), fs::canonical(made).string(), true },
        { "you.copied", fs::canonical(config / "plugins/you.copied").string(), true },
        // A linked plugin is its development folder.
        { "you.linked", fs::canonical(made).string(), true },
        { "you.nobody", "there's no folder you.nobody, and no plugin installed with that id", false },
        { "Not.An.Id", "there's no folder Not.An.Id", false },
        { (dir / "nowhere").string(), "there's no folder " + (dir / "nowhere").string(), false },
        { (dir / "empty").string(),
            (dir / "empty").string() + " has problems:\n  - there's no plugin.toml in its folder", false },
        { "you.broken",
            (config / "plugins/you.broken").string() + " has problems:\n  - there's no plugin.toml in its folder",
            false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const folder = cli::plugin_folder(c.text);
        if (c.found) {
            ASSERT_TRUE(folder) << folder.error();
            EXPECT_EQ(folder->string(), c.want);
        } else {
            ASSERT_FALSE(folder);
            EXPECT_EQ(folder.error(), c.want);
        }
    }
    // "." in a plugin folder is that folder, whole.
    fs::path const was = fs::current_path();
    fs::current_path(made);
    auto const here = cli::plugin_folder(".");
    // Put back before the ASSERT, which would otherwise return with the process still inside a
    // temporary folder.
    fs::current_path(was);
    ASSERT_TRUE(here);
    EXPECT_EQ(*here, fs::canonical(made));
    // Without a configuration folder, an id names no folder.
    ::unsetenv("HOME");
    // The same id was found above. Without HOME there is nowhere to look for installed plugins, so
    // the message doesn't mention them.
    EXPECT_EQ(cli::plugin_folder("you.copied").error(), "there's no folder you.copied");
}

} // namespace plugin_commands_tests
