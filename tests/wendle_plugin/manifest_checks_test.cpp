/*
 * Feeds TOML text to Manifest::parse and compares what comes back, word for word, with what a
 * plugin's manifest should give: a list of problems on failure, or a manifest whose fields and
 * answers are then checked. Most tests build their text from one shared valid header plus a few
 * lines of their own, while one reads pairs of files from a fixture folder. Problem lists are
 * compared whole, so a changed wording, an extra problem or a different order fails a test. The
 * last tests go past parsing to the sites an account's token may reach, the sentences that
 * describe permissions, and the cautions drawn from permissions taken together.
 */
#include "wendle_plugin/manifest.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace manifest_checks_tests {

using wendle_plugin::manifest::Manifest;
using wendle_plugin::permission::Permission;
using Problems = std::vector<std::string>;

// WENDLE_PLUGIN_TESTS is a macro the build has to define as a string; without it this line doesn't
// compile.
std::string const CHECKS = std::string(WENDLE_PLUGIN_TESTS) + "/manifests/checks";

// Puts text between U+201C and U+201D, the quotes the messages use. Straight quotes in an expected
// text would not match.
std::string curly(std::string_view text)
{
    return "\u201c" + std::string(text) + "\u201d";
}

// A file that can't be opened reads as an empty string, with no error of its own, so a missing
// file shows up later as a failed comparison.
std::string read_file(std::filesystem::path const& path)
{
    // Binary mode keeps the bytes as they are on disk. A list saved with CRLF endings would keep a
    // \r at the end of each expected line and not match.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A manifest that passes every check, and to which a case adds its lines.
std::string with(std::string_view lines, bool script = true)
{
    return std::string("id = \"acme.tools\"\nname = \"Tools\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = "
                       "\"MIT\"\n")
        + (script ? "main = \"main.rn\"\n" : "") + std::string(lines) + "\n";
}

// An empty list means the text was accepted, which is how a case says that it expects no problem.
Problems problems_of(std::string const& text)
{
    // error() is read only when parse gave no manifest.
    auto manifest = Manifest::parse(text);
    return manifest ? Problems {} : manifest.error();
}

// Each .toml under manifests/checks gives exactly the problems of the .txt
// beside it, one a line, in that order.
TEST(ManifestChecks, GoldenFixturesGiveTheirListsInCheckOrder)
{
    // Sets give the fixtures a fixed order by name, since a directory is listed in no particular
    // order.
    std::set<std::string> tomls, texts;
    for (auto const& entry : std::filesystem::directory_iterator(CHECKS)) {
        // Whatever isn't .toml counts as a list, so a stray file of another kind in this folder
        // makes the two sets differ.
        std::string const stem = entry.path().stem().string();
        (entry.path().extension() == ".toml" ? tomls : texts).insert(stem);
    }
    EXPECT_EQ(tomls, texts) << "every fixture has its list and every list its fixture";
    // Without a fixture known to be there, an empty folder would give two equal empty sets, and
    // the loop below would pass having checked nothing.
    EXPECT_TRUE(tomls.contains("every-step"));
    for (std::string const& stem : tomls) {
        Problems expected;
        std::istringstream lines(read_file(CHECKS + "/" + stem + ".txt"));
        // getline drops the newline, and one at the end of the file adds no further entry, but a
        // blank line would be expected as an empty problem.
        for (std::string line; std::getline(lines, line);)
            expected.push_back(line);
        auto manifest = Manifest::parse(read_file(CHECKS + "/" + stem + ".toml"));
        // Stops the whole test, because there is no error to compare once a fixture parses; the
        // fixtures after it are then not tried.
        ASSERT_FALSE(manifest) << stem;
        EXPECT_EQ(manifest.error(), expected) << stem;
    }
}

// Text that can't be read into fields gives a list of one, unlike the checks, which gather several
// problems.
TEST(ManifestChecks, AReadingFailureIsTheOnlyProblem)
{
    // Empty text has no name or version either, yet just the first missing field is told, and with
    // no line number.
    EXPECT_EQ(problems_of(""), Problems { "missing field `id`" });
    // Faults the checks would find are not looked for.
    EXPECT_EQ(problems_of("id = \"Bad\"\nname = \"\"\npermission = []"),
        Problems { "line 3: unknown field `permission`, expected one of `id`, `name`, `version`, `author`, `license`, "
                   "`description`, `repository`, `main`, `permissions`, `net`, `ipc`, `plugins`, `contributes`, "
                   "`settings`, `syntax`, `colors`, `icons`, `sounds`, `languages`, `stamps`, `opens`, `math`, "
                   "`spelling`, `wendle`, `accounts`, `previews`, `readme`" });
}

// A misspelt key is found by its line, wherever it is written; where the key
// is on more than one line no line is named, rather than a wrong one.
TEST(ManifestChecks, AnUnknownKeyIsToldWithItsLine)
{
    std::string const head = "id = \"acme.tools\"\nname = \"Tools\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\n"
                             "license = \"MIT\"\nmain = \"main.rn\"\n";
    struct Case {
        char const* name;
        std::string tail;
        char const* starts;
    };
    Case const cases[] = {
        { "a top-level key", "\n# the permissions\npermisions = [\"notes.read\"]\n",
            "line 9: unknown field `permisions`" },
        { "a quoted key", "'permisions' = []\n", "line 7: unknown field `permisions`" },
        { "a dotted key", "net.hosst = []\n", "line 7: unknown field `hosst`" },
        { "a table's header", "[[comands]]\nid = \"x\"\n", "line 7: unknown field `comands`" },
        { "a key of a table", "[net]\nhosts = []\nsocket = []\n", "line 9: unknown field `socket`" },
        { "on two lines", "[net]\nwhat = 1\n[ipc]\nwhat = 2\n", "unknown field `what`" },
    };
    for (Case const& c : cases) {
        auto const problems = problems_of(head + c.tail);
        // Has to stop here on a wrong count, since problems[0] doesn't exist in an empty list.
        ASSERT_EQ(problems.size(), 1u) << c.name;
        // Compares the beginning alone, because the message goes on to list the expected fields,
        // which differ from table to table.
        EXPECT_TRUE(problems[0].starts_with(c.starts)) << c.name << ": " << problems[0];
    }
}

// Runs small manifests against their exact problem lists. Cases sit in pairs around a limit where
// there is one, so that moving the limit by one breaks a case.
TEST(ManifestChecks, TextsOfEachCheck)
{
    // One plugin over the limit of 32. The ids run from acme.p0 to acme.p32, all different, so no
    // problem about duplicates joins the list. TOML allows the comma left before the closing
    // bracket.
    std::string hears_33 = "[plugins]\nhears = [";
    for (int i = 0; i < 33; ++i)
        hears_33 += "\"acme.p" + std::to_string(i) + "\", ";
    hears_33 += "]";
    // One icon over the limit of 64, with names i0 to i64. They have no file, which passes because
    // the header they are added to names a script.
    std::string icons_65;
    for (int i = 0; i < 65; ++i)
        icons_65 += "[[icons]]\nname = \"i" + std::to_string(i) + "\"\n";
    // The letter takes two bytes in UTF-8, so 40 of them are 80 bytes. The label of 40 is accepted
    // and that of 41 refused, which shows that the limit counts characters and not bytes.
    std::string e40, e41;
    for (int i = 0; i < 40; ++i)
        e40 += "\u00e9";
    e41 = e40 + "\u00e9";
    // Ends inside the [[accounts]] table, so a case can append a hosts line that belongs to this
    // account. Text that has to stand at the top level or in [net] must come before it.
    std::string const account = "[[accounts]]\nid = \"mail\"\nname = \"Mail\"\nauthorize_url = "
                                "\"https://login.acme.dev/a\"\ntoken_url = \"https://login.acme.dev/t\"\nclient_id = "
                                "\"x\"\n";
    // The cases have no names; the text itself is printed when one fails.
    struct Case {
        std::string text;
        Problems problems;
    };
    // Several cases rest on the shared header: hearing acme.tools is hearing itself, and the
    // version case swaps the five characters of 1.0.0 for 1.0. Lengths are tried on both sides: a
    // block language of 32 letters passes and 33 fails, an icon name of 40 passes and 41 fails.
    // Letter case is ignored for a.SVG, READ.MD and the kind Data, but not for permission or block
    // names. The wendle cases depend on the API being 1.0.0, so ^1.0 and 1 accept it while >=1.0.1
    // and 2 don't; a new API version means going over them again.
    Case const cases[] = {
        // Identity.
        { "id = \"a.b\"\nname = \"\u3000\"\nversion = \"1.0.0\"\nauthor = \"A\"\nlicense = \"MIT\"\nmain = \"m.rn\"",
            { "name is empty" } },
        { with("").replace(with("").find("1.0.0"), 5, "1.0"),
            { "version \u201c1.0\u201d: it isn't major.minor.patch, like 1.0.0" } },
        // Listed permissions.
        { with("permissions = [\"Notes.read\", \"notes.read \"]"),
            { "there's no permission " + curly("Notes.read"), "there's no permission " + curly("notes.read ") } },
        { with("permissions = [\"net\"]"),
            { "\u201cnet\u201d isn't a permission to list: naming hosts in [net] asks for it" } },
        { with("permissions = [\"ipc\", \"markdown\", \"plugins.hear\"]"),
            { "\u201cipc\u201d isn't a permission to list: naming sockets in [ipc] asks for it",
                "\u201cmarkdown\u201d isn't a permission to list: naming languages in [contributes] blocks asks for it",
                "\u201cplugins.hear\u201d isn't a permission to list: naming plugins in [plugins] hears asks for "
                "it" } },
        { with("permissions = [\"keys.which\"]"),
            { "\u201ckeys.which\u201d says which key it was of the keys \u201ckeys\u201d hears: ask for both" } },
        { with("permissions = [\"keys.which\", \"keys\", \"keys\"]"), {} },
        // Sockets and heard plugins, and the script they need.
        { with("[ipc]\nsockets = [\"run:db\"]", false) + "[[opens]]\nkinds = [\"code\"]\nview = \"code\"",
            { "it names sockets in [ipc] with a script, and it has none (main)" } },
        { with("[plugins]\nhears = [\"acme.tools\", \"acme.notes\", \"acme.notes\", \"Acme\"]"),
            { "it can't hear itself: its parts talk on channels of its own (events::channel)",
                "it hears " + curly("acme.notes") + " twice",
                "[plugins] hears \u201cAcme\u201d: \u201cAcme\u201d isn't a plugin id: the author's name and the "
                "plugin's, like author.plugin-name, in lowercase" } },
        { with(hears_33), { "it hears 33 plugins; a plugin hears at most 32" } },
        // Blocks.
        { with("[contributes]\nblocks = [\"mermaid\", \"Mermaid\", \"" + std::string(33, 'a') + "\", \""
              + std::string(32, 'a') + "\", \"c++\", \"c++\"]"),
            { "wendle draws mermaid blocks itself",
                "\u201cMermaid\u201d isn't a language a block can be fenced with (lowercase letters, digits, - _ + .)",
                curly(std::string(33, 'a'))
                    + " isn't a language a block can be fenced with (lowercase letters, digits, - _ + .)",
                "\u201cc++\u201d is in blocks twice" } },
        // Icons: a bad name still has its file checked.
        { with("[[icons]]\nname = \"" + std::string(40, 'a') + "\"\nfile = \"a.SVG\"\n[[icons]]\nname = \""
              + std::string(41, 'a') + "\"\nfile = \"a.gif\"\n[[icons]]\nname = \"x\"\n[[icons]]\nname = \"x\""),
            { "icon " + curly(std::string(41, 'a')) + ": its name is lowercase letters, digits, - and _",
                "icon " + curly(std::string(41, 'a')) + ": its file is an SVG or a PNG",
                "there are two icons called \u201cx\u201d" } },
        { with("[[icons]]\nname = \"Big Star\"\nfile = \"../s.svg\"", false),
            { "icon \u201cBig Star\u201d: its name is lowercase letters, digits, - and _",
                "icon \u201cBig Star\u201d: \u201c../s.svg\u201d isn't a path inside the plugin's folder" } },
        { with("[[icons]]\nname = \"dot\"", false),
            { "icon \u201cdot\u201d has no file, and there's no script to draw it (main)" } },
        { with(icons_65), { "it adds 65 icons; a plugin adds at most 64" } },
        // Accounts.
        { with("permissions = [\"accounts\"]\n[net]\nhosts = [\"login.acme.dev\"]\n" + account
              + "hosts = [\"login.acme.dev\", \"files.acme.dev\"]"),
            { "account \u201cmail\u201d: its token goes only to sites in [net], and \u201cfiles.acme.dev\u201d isn't "
              "one" } },
        { with("[net]\nhosts = [\"login.acme.dev\"]\n" + account),
            { "its accounts take the \u201caccounts\u201d permission" } },
        { with("permissions = [\"accounts\"]"),
            { "it asks for \u201caccounts\u201d, and names none to sign in to ([[accounts]])" } },
        { with("permissions = [\"accounts\"]\n" + account),
            { "account \u201cmail\u201d, authorize_url: login.acme.dev:443 isn't one of the sites it names",
                "account \u201cmail\u201d, token_url: login.acme.dev:443 isn't one of the sites it names" } },
        // The interface version.
        { with("wendle = \"^1.0\""), {} },
        { with("wendle = \"1\""), {} },
        { with("wendle = \">=1.0.1\""),
            { "it's written for wendle's plugin API >=1.0.1, and this wendle's is 1.0.0" } },
        { with("wendle = \"2\""), { "it's written for wendle's plugin API 2, and this wendle's is 1.0.0" } },
        { with("wendle = \"banana\""), { "wendle = \u201cbanana\u201d: \u201cbanana\u201d isn't a number" } },
        // Readme and stamps.
        { with("readme = \"docs/READ.MD\""), {} },
        { with("readme = \"docs/../r.md\""),
            { "readme: \u201cdocs/../r.md\u201d isn't a path inside the plugin's folder" } },
        { with("readme = \"notes.txt\""), { "readme: \u201cnotes.txt\u201d is a markdown file (.md)" } },
        { with("[[stamps]]\nfile = \"a.excalidrawlib\"\n[[stamps]]\nfile = \"a.excalidrawlib\""),
            { "stamps: \u201ca.excalidrawlib\u201d is named twice" } },
        // Openers.
        { with("[[opens]]\nkinds = [\"code\"]\nview = \"web\""),
            { "opens: there's no view \u201cweb\u201d (there's code)" } },
        { with("[[opens]]\nview = \"code\""), { "opens: it names no kinds of file and no extensions" } },
        { with("[[opens]]\nkinds = [\"film\", \"Data\", \"*\"]\nview = \"code\""),
            { "opens: \u201cfilm\u201d isn't a kind of text file (code, shell, data, text, or * for all of them)" } },
        { with("[[opens]]\nextensions = [\"txt\", \".txt\", \"MD\", \"png\", \"zip\", \"xyz\"]\nview = \"code\""),
            { "opens: \u201c.txt\u201d isn't an extension (letters and digits, without its dot)",
                "opens: \u201cMD\u201d files are wendle's own to open",
                "opens: \u201cpng\u201d files are wendle's own to open",
                "opens: \u201czip\u201d files aren't text, to open in a view for text" } },
        { with("[[opens]]\nkinds = [\"*\"]\nview = \"code\"\nlabel = \"" + e40 + "\""), {} },
        { with("[[opens]]\nkinds = [\"*\"]\nview = \"code\"\nlabel = \"" + e41 + "\""),
            { "opens: its label is 1 to 40 characters" } },
        { with("[[opens]]\nkinds = [\"*\"]\nview = \"code\"\nlabel = \"  \""),
            { "opens: its label is 1 to 40 characters" } },
        // Sounds.
        { with("permissions = [\"sound\"]\n[[sounds]]\nname = \"ding\"\nfile = \"a.OGG\"\n[[sounds]]\nname = "
               "\"ding\"\nfile = \"b.mid\""),
            { "there are two sounds called \u201cding\u201d",
                "sound \u201cding\u201d: \u201cb.mid\u201d is a WAV, MP3, FLAC or Ogg file, or isn't a sound" } },
        { with("[[sounds]]\nname = \"ding\"\nfile = \"a.wav\""),
            { "it names sounds in [[sounds]]: playing them takes the \u201csound\u201d permission" } },
        // Purpose: one theme is enough.
        { with("[contributes]\nthemes = [\"dusk.toml\"]", false), {} },
    };
    // EXPECT and not ASSERT, so one failing case doesn't hide the ones after it.
    for (Case const& c : cases)
        EXPECT_EQ(problems_of(c.text), c.problems) << c.text;
}

// Looks at what parsing changes on the way in: trimmed text, lowercased hosts, merged duplicates
// and permissions that follow from other tables.
TEST(ManifestChecks, ACheckedManifestHoldsWhatItAsksForAndAdds)
{
    // description and permissions come first because, after [net], they would be read as keys of
    // that table.
    auto manifest = Manifest::parse(with(R"(description = "  Tools for notes "
permissions = ["notes.read", "keys", "keys.which", "notes.read"]
[net]
hosts = ["API.acme.dev", "*.acme.dev:8080"]
[ipc]
sockets = ["run:acme-db"]
[plugins]
hears = ["acme.notes", "acme.board"]
[contributes]
blocks = ["chart"]
[[settings]]
key = "size"
type = "number"
label = "Size"
[[colors]]
name = "ink"
label = "Ink"
dark = "#000"
light = "#fff"
)"));
    // The message is built only on failure, so error() isn't touched when there is a manifest.
    ASSERT_TRUE(manifest) << manifest.error().front();
    EXPECT_EQ(manifest->description, "Tools for notes");
    EXPECT_EQ(manifest->version.text(), "1.0.0");
    // Three permissions come from the list, where notes.read is written twice and counts once. The
    // other four are never listed: hears brings PluginsHear, blocks Markdown, hosts Net and
    // sockets Ipc. The extra parentheses keep the macro from splitting its arguments at the commas
    // in the braces.
    EXPECT_EQ(manifest->permissions,
        (wendle_plugin::permission::Set { Permission::NotesRead, Permission::Keys, Permission::KeysWhich,
            Permission::PluginsHear, Permission::Markdown, Permission::Net, Permission::Ipc }));
    // Hosts come back in lowercase, in the order written, with the wildcard and the port kept.
    EXPECT_EQ(manifest->net.hosts(), (std::vector<std::string> { "api.acme.dev", "*.acme.dev:8080" }));
    EXPECT_EQ(manifest->ipc.sockets(), (std::vector<std::string> { "run:acme-db" }));
    ASSERT_EQ(manifest->hears.size(), 2u);
    EXPECT_EQ(manifest->hears[1].text(), "acme.board");
    ASSERT_EQ(manifest->settings.size(), 1u);
    EXPECT_EQ(manifest->settings[0].key, "size");
    // A color the manifest adds gets the plugin's id in front. The name has to match in case too,
    // so Ink isn't ink and comes back unchanged, as does a name the manifest doesn't add.
    EXPECT_EQ(manifest->color_ref("ink"), "acme.tools/ink");
    EXPECT_EQ(manifest->color_ref("Ink"), "Ink");
    EXPECT_EQ(manifest->color_ref("accent"), "accent");
}

TEST(ManifestAccounts, TokenSitesAndWhereTheTokenMayGo)
{
    // Filled in by hand and not parsed, so that a token_url that is no address can be tried.
    wendle_plugin::manifest::AccountSpec account;
    account.authorize_url = "https://Login.acme.dev/auth";
    account.token_url = "not an address";
    account.hosts = { " LOGIN.acme.dev ", "  Files.Acme.dev", "*.cdn.acme.dev" };
    // The site of authorize_url comes first, then the hosts, trimmed and in lowercase.
    // LOGIN.acme.dev becomes the site already there and is dropped, and the unreadable token_url
    // adds nothing.
    EXPECT_EQ(
        account.token_sites(), (std::vector<std::string> { "login.acme.dev", "files.acme.dev", "*.cdn.acme.dev" }));
    // Dereferences the result without looking at it, so it is to be given only addresses that
    // parse.
    auto target = [](std::string_view address) { return *wendle_plugin::net::Target::parse(address); };
    EXPECT_TRUE(account.sends_token_to(target("https://login.acme.dev/x")));
    // The wildcard *.cdn.acme.dev covers a name below cdn.acme.dev, but not cdn.acme.dev itself,
    // as the next line shows.
    EXPECT_TRUE(account.sends_token_to(target("https://a.cdn.acme.dev/x")));
    EXPECT_FALSE(account.sends_token_to(target("https://cdn.acme.dev/x")));
    // Leaves login.acme.dev from authorize_url as the one site. It was named without a port, so it
    // doesn't cover 8443 until a host names that port.
    account.hosts = {};
    EXPECT_FALSE(account.sends_token_to(target("https://login.acme.dev:8443/x"))) << "another port";
    account.hosts = { "login.acme.dev:8443" };
    EXPECT_TRUE(account.sends_token_to(target("https://login.acme.dev:8443/x")));
    // The first host alone would allow this address, as just seen; one host that can't be read
    // takes that away from the whole list.
    account.hosts = { "login.acme.dev:8443", "bad host" };
    EXPECT_FALSE(account.sends_token_to(target("https://login.acme.dev:8443/x")))
        << "rules that don't read allow nothing";
}

// Checks that describe adds the manifest's own names to a permission's general description, joined
// by commas in the order written.
TEST(ManifestWords, DescribeNamesWhatEachPermissionConcerns)
{
    // The account signs in at a.b.c, which therefore has to be among the hosts of [net], or
    // parsing fails before anything is described.
    auto manifest = Manifest::parse(with(R"(permissions = ["accounts"]
[net]
hosts = ["a.b.c", "*.b.c:8080"]
[ipc]
sockets = ["run:db", "own:cache"]
[plugins]
hears = ["acme.notes", "acme.board"]
[contributes]
blocks = ["chart", "plot"]
[[accounts]]
id = "mail"
name = "Acme Mail"
authorize_url = "https://a.b.c/auth"
token_url = "https://a.b.c/token"
client_id = "x"
)"));
    ASSERT_TRUE(manifest) << manifest.error().front();
    auto const described = [&](Permission p) { return manifest->describe(p); };
    EXPECT_EQ(described(Permission::Net), "Connect to the internet, only to the sites it names: a.b.c, *.b.c:8080");
    // Each language is shown with the three backticks that open such a block in a note.
    EXPECT_EQ(described(Permission::Markdown),
        "Draw its own kinds of blocks in your notes, from what's written in them: ```chart, ```plot");
    EXPECT_EQ(
        described(Permission::Ipc), std::string(Permission(Permission::Ipc).description()) + ": run:db, own:cache");
    EXPECT_EQ(described(Permission::PluginsHear),
        std::string(Permission(Permission::PluginsHear).description()) + ": acme.notes, acme.board");
    // The account's name is shown, Acme Mail, and not its id, mail.
    EXPECT_EQ(
        described(Permission::Accounts), std::string(Permission(Permission::Accounts).description()) + ": Acme Mail");
    // Every other permission is its description alone, asked for or not.
    EXPECT_EQ(described(Permission::Editor), Permission(Permission::Editor).description());
    // This manifest names no hosts, so the description of Net ends in a colon and a space with
    // nothing after them; the separator doesn't depend on the list.
    auto const bare = Manifest::parse(with(""));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->describe(Permission::Net), std::string(Permission(Permission::Net).description()) + ": ");
}

// A caution can come from a combination, so the cases try permissions alone as well as together.
TEST(ManifestWords, CautionsComeOnceEachInTheirOrder)
{
    std::string_view const sends = "It can read what's yours and send it to the sites it names.";
    std::string_view const local = "It can reach this computer or your local network.";
    std::string_view const program
        = "A program it talks to on this computer can do anything you can, and wendle can't see what it says to it.";
    std::string_view const passes = "It can pass what's yours to the plugins that ask to hear it.";
    std::string_view const link = "It can read what's yours and put it in a link it opens in your browser.";
    // lines goes after the shared header, so permissions must stand before the first table.
    struct Case {
        std::string lines;
        std::vector<std::string_view> cautions;
    };
    // Reading is what tips the balance: notes.write with a host gives nothing, and adding keys
    // gives the caution about sending. Likewise links.open warns beside clipboard.read but not
    // beside clipboard.write, and plugins.share alone gives nothing to pass on. Two local hosts
    // still give one caution. The last case sets off all five, files.read being the reading part,
    // and fixes their order, which isn't the order in which its permissions are written.
    Case const cases[] = {
        { "", {} },
        { "[ipc]\nsockets = [\"run:db\"]", { program } },
        { "permissions = [\"links.open\", \"clipboard.read\"]", { link } },
        { "permissions = [\"links.open\", \"clipboard.write\", \"plugins.share\"]", {} },
        { "[net]\nhosts = [\"localhost:8080\", \"127.0.0.1\"]", { local } },
        { "permissions = [\"notes.write\"]\n[net]\nhosts = [\"a.b.c\"]", {} },
        { "permissions = [\"notes.write\", \"keys\"]\n[net]\nhosts = [\"a.b.c\"]", { sends } },
        { "permissions = [\"plugins.share\", \"links.open\", \"files.read\"]\n[net]\nhosts = "
          "[\"192.168.1.20\"]\n[ipc]\nsockets = [\"run:db\"]",
            { sends, local, program, passes, link } },
    };
    for (Case const& c : cases) {
        auto manifest = Manifest::parse(with(c.lines));
        // Stops at a case that doesn't parse, since cautions() needs a manifest to be called on.
        ASSERT_TRUE(manifest) << c.lines << ": " << manifest.error().front();
        EXPECT_EQ(manifest->cautions(), c.cautions) << c.lines;
    }
}

} // namespace manifest_checks_tests
