/*
 * Tests Raw::read, which turns manifest text into plain structs or gives one message for a faulty
 * text. Some tests read files under manifests/, others append a few lines to a fixed head of five
 * keys. Good text is compared field by field or as a whole with an expected struct, bad text
 * mostly by its exact message. One test also passes the bad files through Manifest::parse, and one
 * runs check on a setting, since whether a default suits its setting's type is decided there and
 * not while reading.
 */
#include "wendle_plugin/manifest/raw.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace raw_tests {

using namespace wendle_plugin;
using manifest::Raw;

std::filesystem::path const MANIFESTS = std::filesystem::path(WENDLE_PLUGIN_TESTS) / "manifests";

std::string file_text(std::filesystem::path const& path)
{
    // Binary mode keeps line endings as they are in the file. A file that can't be opened gives an
    // empty string and no error, so a wrong name shows up later as a missing key.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Raw read(std::string const& name)
{
    // Needs a file that reads. On failure the test is marked failed and a default Raw comes back:
    // ASSERT macros can't be used in a function that returns a value, so the caller's checks go on
    // against the defaults.
    auto raw = Raw::read(file_text(MANIFESTS / "reads" / name));
    EXPECT_TRUE(raw) << name << ": " << (raw ? "" : raw.error().message());
    return raw ? std::move(*raw) : Raw {};
}

TEST(PluginRawManifest, ReadsEveryKeyAsWritten)
{
    Raw const raw = read("full.toml");
    EXPECT_EQ(raw.id, "acme.tools");
    EXPECT_EQ(raw.name, "Acme Tools");
    EXPECT_EQ(raw.version, "1.2.3");
    EXPECT_EQ(raw.author, "Acme");
    EXPECT_EQ(raw.license, "MIT");
    EXPECT_EQ(raw.description, "Tools for \"acme\" notes");
    EXPECT_EQ(raw.repository, "https://example.com/acme");
    EXPECT_EQ(raw.main, "main.rn");
    // Permissions, hosts and sockets stay the strings that were written, wildcards included;
    // nothing is turned into a Permission or matched at this stage.
    EXPECT_EQ(raw.permissions, (std::vector<std::string> { "notes.read", "ui" }));
    EXPECT_EQ(raw.net.hosts, (std::vector<std::string> { "api.example.com", "*.example.org:8443" }));
    EXPECT_EQ(raw.ipc.sockets, (std::vector<std::string> { "run:agent-*" }));
    EXPECT_EQ(raw.plugins.hears, (std::vector<std::string> { "acme.other" }));
    EXPECT_EQ(raw.contributes, (manifest::Contributes { { "themes/dusk.toml" }, "icons", { "chart" } }));
    // Ends the test if the count is off, as the lines after it index the vector. The same guard
    // stands before syntax, languages, opens and accounts.
    ASSERT_EQ(raw.settings.size(), 1u);
    EXPECT_EQ(raw.settings[0].key, "size");
    EXPECT_EQ(raw.settings[0].type, "number");
    EXPECT_EQ(raw.settings[0].default_value, store::Value(std::int64_t { 12 }));
    ASSERT_EQ(raw.syntax.size(), 1u);
    EXPECT_EQ(raw.syntax[0], (looks::SyntaxSpec { "hl", "==", "==", std::nullopt, std::nullopt }));
    EXPECT_EQ(raw.colors,
        (std::vector<looks::ColorSpec> { { "ink", "Ink", "#112233", "#445566", std::nullopt },
            { "wash", "Wash", std::nullopt, std::nullopt, "accent" } }));
    EXPECT_EQ(raw.icons,
        (std::vector<manifest::IconSpec> { { "logo", "logo.svg", false }, { "drawn", std::nullopt, true } }));
    EXPECT_EQ(raw.sounds, (std::vector<manifest::SoundSpec> { { "ding", "ding.wav" } }));
    ASSERT_EQ(raw.languages.size(), 1u);
    EXPECT_EQ(raw.languages[0].names, std::vector<std::string> { "acme" });
    EXPECT_EQ(raw.languages[0].keywords, std::vector<std::string> { "do" });
    EXPECT_EQ(raw.stamps, (std::vector<manifest::StampSpec> { { "stamps/arrows.excalidrawlib" } }));
    ASSERT_EQ(raw.opens.size(), 1u);
    EXPECT_EQ(raw.opens[0].kinds, (std::vector<std::string> { "code" }));
    EXPECT_EQ(raw.opens[0].extensions, (std::vector<std::string> { "acme" }));
    EXPECT_EQ(raw.opens[0].view, "code");
    EXPECT_EQ(raw.opens[0].label, "Acme");
    EXPECT_TRUE(raw.opens[0].read_only);
    EXPECT_EQ(raw.math.macros, (std::map<std::string, std::string> { { "R", "\\mathbb{R}" } }));
    EXPECT_EQ(raw.spelling, (looks::SpellingSpec { { "acme" }, { "dict/en.aff" } }));
    EXPECT_EQ(raw.wendle, "^1.0");
    ASSERT_EQ(raw.accounts.size(), 1u);
    manifest::AccountSpec const& account = raw.accounts[0];
    EXPECT_EQ(account.id, "main");
    EXPECT_EQ(account.name, "Acme account");
    EXPECT_EQ(account.authorize_url, "https://example.com/auth");
    EXPECT_EQ(account.token_url, "https://example.com/token");
    EXPECT_EQ(account.client_id, "client");
    EXPECT_EQ(account.scopes, (std::vector<std::string> { "read", "write" }));
    EXPECT_EQ(
        account.params, (std::map<std::string, std::string> { { "access_type", "offline" }, { "prompt", "consent" } }));
    EXPECT_EQ(account.hosts, (std::vector<std::string> { "api.example.com" }));
    EXPECT_EQ(raw.previews, (std::vector<manifest::PreviewSpec> { { "board", "A board" } }));
    EXPECT_EQ(raw.readme, "README.md");
}

TEST(PluginRawManifest, AbsentKeysTakeTheirDefaults)
{
    Raw const raw = read("minimal.toml");
    // Fields not set here are compared at their struct defaults. A version of "x" reads without
    // complaint, so its form isn't judged by Raw::read.
    Raw expected;
    expected.id = "acme.tools";
    expected.version = "x";
    expected.author = "Acme";
    expected.license = "MIT";
    EXPECT_EQ(raw, expected);
    EXPECT_EQ(raw.description, "");
    EXPECT_FALSE(raw.main || raw.wendle || raw.readme);
}

// Each file under manifests/ beside reads/ fails to read with exactly this
// message, which Manifest::parse gives as its only problem: an unknown key's
// with the line it is on when one line alone holds it (`name` of stamps-name
// is on two).
struct Refusal {
    char const* file;
    // An unknown top-level or account key has its message cut after "expected one of ";
    // full_message adds the list.
    char const* message;
    // 0 means that Manifest::parse gives the message without a line.
    int line = 0;
};

// The reader lists the keys in this fixed order, so a key added to or moved in its list has to be
// changed here as well.
constexpr char TOP_KEYS[] = "`id`, `name`, `version`, `author`, `license`, `description`, `repository`, `main`, "
                            "`permissions`, `net`, `ipc`, `plugins`, `contributes`, `settings`, `syntax`, `colors`, "
                            "`icons`, `sounds`, `languages`, `stamps`, `opens`, `math`, `spelling`, `wendle`, "
                            "`accounts`, `previews`, `readme`";
constexpr char ACCOUNT_KEYS[] = "`id`, `name`, `authorize_url`, `token_url`, `client_id`, `scopes`, `params`, `hosts`";

// Scalars are named with their value, as in integer `1` or string "ui", while maps and sequences
// are named by kind alone. What was expected is either a plain kind, such as a string, or a struct
// by its type name.
std::vector<Refusal> const REFUSALS = {
    { "empty", "missing field `id`" },
    { "no-name-no-license", "missing field `name`" },
    { "capital-id", "unknown field `ID`, expected one of ", 6 },
    { "zeta-alpha", "unknown field `alpha`, expected one of ", 2 },
    { "version-number", "invalid type: integer `1`, expected a string" },
    { "wendle-number", "invalid type: integer `1`, expected a string" },
    { "permissions-string", "invalid type: string \"ui\", expected a sequence" },
    { "icons-table", "invalid type: map, expected a sequence" },
    { "settings-number", "invalid type: integer `1`, expected struct RawSetting" },
    { "hosts-string", "invalid type: string \"a.com\", expected a sequence" },
    { "hosts-integer", "invalid type: integer `1`, expected a string" },
    { "scopes-string", "invalid type: string \"a b\", expected a sequence" },
    { "params-number", "invalid type: integer `1`, expected a string" },
    { "params-array", "invalid type: sequence, expected a map" },
    { "no-token-url", "missing field `token_url`" },
    { "client-secret", "unknown field `client_secret`, expected one of ", 12 },
    { "accounts-table", "invalid type: map, expected a sequence" },
    { "net-date", "invalid type: date `1979-05-27`, expected struct RawNet" },
    { "themes-string", "invalid type: string \"a.toml\", expected a sequence" },
    { "contributes-icons-array", "invalid type: sequence, expected a string" },
    { "Themes", "unknown field `Themes`, expected one of `themes`, `icons`, `blocks`", 7 },
    { "blocks-number", "invalid type: integer `2`, expected a string" },
    { "opens-no-view", "missing field `view`" },
    { "read-only-string", "invalid type: string \"true\", expected a boolean" },
    { "opens-zeta", "unknown field `zeta`, expected one of `kinds`, `extensions`, `view`, `label`, `read_only`", 7 },
    { "opens-kinds-zeta", "invalid type: string \"code\", expected a sequence" },
    { "third-opens", "invalid type: integer `7`, expected a string" },
    { "previews-summary", "missing field `name`" },
    { "contributes-string", "invalid type: string \"x\", expected struct Contributes" },
    { "tint-string", "invalid type: string \"no\", expected a boolean" },
    { "icon-size", "unknown field `size`, expected one of `name`, `file`, `tint`", 8 },
    { "sounds-file-volume", "invalid type: integer `5`, expected a string" },
    { "stamps-name", "unknown field `name`, expected one of `file`" },
    { "accounts-before-author", "unknown field `secret`, expected one of ", 8 },
    { "sound-no-name", "missing field `file`" },
    { "sound-empty", "missing field `name`" },
};

std::string full_message(Refusal const& refusal)
{
    std::string message = refusal.message;
    // "client-secret" and "accounts-before-author" get the account keys, the other cut messages
    // the top-level ones. A message that spells out its own list, like the one for "Themes",
    // doesn't end in the phrase and is returned as it is.
    if (message.ends_with("expected one of "))
        message += std::string_view(refusal.file) == "client-secret"
                || std::string_view(refusal.file) == "accounts-before-author"
            ? ACCOUNT_KEYS
            : TOP_KEYS;
    return message;
}

TEST(PluginRawManifest, EachFaultyManifestGivesItsOneMessage)
{
    std::set<std::string> files;
    for (auto const& entry : std::filesystem::directory_iterator(MANIFESTS)) {
        if (entry.path().extension() == ".toml")
            files.insert(entry.path().stem().string());
    }
    std::set<std::string> listed;
    for (Refusal const& refusal : REFUSALS) {
        listed.insert(refusal.file);
        std::string const text = file_text(MANIFESTS / (std::string(refusal.file) + ".toml"));
        auto raw = Raw::read(text);
        ASSERT_FALSE(raw) << refusal.file;
        EXPECT_EQ(raw.error().message(), full_message(refusal)) << refusal.file;
        auto checked = manifest::Manifest::parse(text);
        ASSERT_FALSE(checked) << refusal.file;
        std::string const told = refusal.line ? "line " + std::to_string(refusal.line) + ": " + full_message(refusal)
                                              : full_message(refusal);
        EXPECT_EQ(checked.error(), std::vector<std::string> { told }) << refusal.file;
    }
    // Needed beyond the loop: a listed file that isn't there reads as empty text, which would
    // still satisfy the row for "empty", and a file that isn't listed would go untested.
    EXPECT_EQ(files, listed) << "every file is listed with its message, and every listed file is there";
}

TEST(PluginRawManifest, ReadsTheFormsTomlAllows)
{
    std::string const head = "id = \"a.b\"\nname = \"A\"\nversion = \"1\"\nauthor = \"A\"\nlicense = \"MIT\"\n";
    // The unknown last key refuses the whole text; the next read takes the same text without it,
    // which shows that the other lines weren't the cause.
    auto raw = Raw::read(head
        + "icons = [{ name = \"a\", file = \"a.svg\" }, { name = \"b\" }]\nnet = {}\n"
          "contributes.icons = \"pack\"\nversion2 = 1");
    ASSERT_FALSE(raw);
    EXPECT_TRUE(raw.error().message().starts_with("unknown field `version2`"));
    raw = Raw::read(head
        + "icons = [{ name = \"a\", file = \"a.svg\" }, { name = \"b\" }]\nnet = {}\ncontributes.icons = \"pack\"");
    ASSERT_TRUE(raw) << raw.error().message();
    EXPECT_EQ(raw->icons, (std::vector<manifest::IconSpec> { { "a", "a.svg", true }, { "b", std::nullopt, true } }));
    EXPECT_EQ(raw->contributes.icons, "pack");
    EXPECT_EQ(raw->net, manifest::RawNet {});
    // The head already has id. The doubled key is refused; neither value wins over the other.
    auto twice = Raw::read(head + "id = \"c.d\"");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().message(), "key \u201cid\u201d is defined twice");
    // Keys that must be there may still be blank: all five required account keys are present, so
    // empty strings read and " " is kept untrimmed.
    auto blank = Raw::read(
        head + "[[accounts]]\nid = \"\"\nname = \" \"\nauthorize_url = \"\"\ntoken_url = \"\"\nclient_id = \"\"");
    ASSERT_TRUE(blank) << blank.error().message();
    EXPECT_EQ(blank->accounts[0].name, " ");
    // An array may stand for a color, read by position; with one value it's too short, as name and
    // label are both required.
    auto colors = Raw::read(head + "colors = [[\"a\"]]");
    ASSERT_FALSE(colors);
    EXPECT_EQ(colors.error().message(), "invalid length 1, expected struct ColorSpec with 5 elements");
}

} // namespace raw_tests

namespace raw_tests {

// Ends in a newline so that a tail can start with a key or a table header. Once a header is
// appended, keys after it belong to that table and no longer to the top level.
std::string const HEAD = "id = \"a.b\"\nname = \"A\"\nversion = \"1\"\nauthor = \"A\"\nlicense = \"MIT\"\n";

// For tails meant to fail. If the text reads after all, the test is marked failed and the empty
// string returned differs from the message the caller expects.
std::string message_of(std::string const& tail)
{
    auto raw = Raw::read(HEAD + tail);
    EXPECT_FALSE(raw) << tail;
    return raw ? std::string() : raw.error().message();
}

Raw read_text(std::string const& tail)
{
    auto raw = Raw::read(HEAD + tail);
    EXPECT_TRUE(raw) << tail << ": " << (raw ? "" : raw.error().message());
    return raw ? std::move(*raw) : Raw {};
}

TEST(PluginRawManifest, LooksEntriesReadStrictly)
{
    constexpr char SYNTAX_KEYS[]
        = "`name`, `open`, `close`, `color`, `background`, `bold`, `italic`, `underline`, `strike`, `mono`";
    constexpr char LANGUAGE_KEYS[] = "`names`, `like`, `keywords`, `types`, `constants`, `line_comments`, "
                                     "`block_comment`, `strings`, `ignore_case`, `calls`";
    struct Case {
        std::string tail;
        std::string message;
    };
    // Syntax and color entries may be tables or arrays, language entries tables only, as the row
    // with languages = [["x"]] shows. In an array the place decides the field: the 5 in fifth
    // place falls on background, which takes a string. Three values are the least for syntax, so
    // two give a length error, which speaks of the full 10.
    std::vector<Case> const cases {
        { "syntax = [{ name = \"hl\", open = \"=\", close = \"=\", colour = \"red\" }]",
            std::string("unknown field `colour`, expected one of ") + SYNTAX_KEYS },
        { "colors = [{ name = \"ink\", label = \"Ink\", drak = \"#000\" }]",
            "unknown field `drak`, expected one of `name`, `label`, `dark`, `light`, `follows`" },
        { "syntax = [{ name = \"hl\", close = \"=\" }]", "missing field `open`" },
        { "syntax = [{ name = \"hl\", open = \"=\", close = \"=\", bold = \"yes\" }]",
            "invalid type: string \"yes\", expected a boolean" },
        { "syntax = [{ name = 1, open = \"=\", close = \"=\" }]", "invalid type: integer `1`, expected a string" },
        { "syntax = [\"hl\"]", "invalid type: string \"hl\", expected struct SyntaxSpec" },
        { "syntax = [2]", "invalid type: integer `2`, expected struct SyntaxSpec" },
        { "colors = [true]", "invalid type: boolean `true`, expected struct ColorSpec" },
        { "syntax = [[\"hl\", \"==\"]]", "invalid length 2, expected struct SyntaxSpec with 10 elements" },
        { "syntax = [[\"hl\", \"==\", \"==\", \"accent\", 5]]", "invalid type: integer `5`, expected a string" },
        { "[[languages]]\nnames = [\"x\"]\ncomments = [\"#\"]",
            std::string("unknown field `comments`, expected one of ") + LANGUAGE_KEYS },
        { "[[languages]]\nkeywords = [\"do\"]", "missing field `names`" },
        { "languages = [\"x\"]", "invalid type: string \"x\", expected struct LanguageSpec" },
        { "languages = [[\"x\"]]", "invalid type: sequence, expected struct LanguageSpec" },
        { "[[languages]]\nnames = [\"x\"]\nblock_comment = [\"(*\"]", "invalid length 1, expected a tuple of size 2" },
        { "[[languages]]\nnames = [\"x\"]\nignore_case = 1", "invalid type: integer `1`, expected a boolean" },
        { "[math]\nmacro = { R = \"x\" }", "unknown field `macro`, expected one of `macros`" },
        { "[math]\nmacros = { R = 1 }", "invalid type: integer `1`, expected a string" },
        { "math = 1", "invalid type: integer `1`, expected struct MathSpec" },
        { "[spelling]\nword = [\"x\"]", "unknown field `word`, expected one of `words`, `dictionaries`" },
        { "spelling = [\"x\"]", "invalid type: sequence, expected struct SpellingSpec" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(message_of(c.tail), c.message);

    // By position: the required values first, later ones may be left off,
    // values beyond the last field are ignored.
    Raw const raw = read_text("syntax = [[\"hl\", \"==\", \"==\"], [\"b\", \"*\", \"*\", \"#000\", \"accent\", true, "
                              "false, true, false, true, \"more\"]]\n"
                              "colors = [[\"ink\", \"Ink\"], [\"a\", \"A\", \"#000\", \"#fff\", \"ink\", 1]]\n"
                              "[[languages]]\nnames = [\"acme\", \"ac\"]\nlike = \"c\"\n"
                              "[[languages]]\nnames = [\"m\"]\nblock_comment = [\"(*\", \"*)\", \"x\"]\n"
                              "strings = [\"'\"]\nignore_case = true\ncalls = true\n");
    // Ten values fill the fields in order, from name to mono, and the eleventh, "more", is
    // dropped. The flags alternate so that two swapped neighbours would show.
    looks::SyntaxSpec bold { "b", "*", "*", "#000", "accent", true, false, true, false, true };
    EXPECT_EQ(raw.syntax, (std::vector<looks::SyntaxSpec> { { "hl", "==", "==", std::nullopt, std::nullopt }, bold }));
    EXPECT_EQ(raw.colors,
        (std::vector<looks::ColorSpec> {
            { "ink", "Ink", std::nullopt, std::nullopt, std::nullopt }, { "a", "A", "#000", "#fff", "ink" } }));
    ASSERT_EQ(raw.languages.size(), 2u);
    EXPECT_EQ(raw.languages[0].like, "c");
    looks::LanguageSpec expected;
    expected.names = { "m" };
    // The third string of the block comment, "x", is dropped. One alone was refused above, so two
    // are a minimum and not an exact length.
    expected.block_comment = { { "(*", "*)" } };
    expected.strings = { "'" };
    expected.ignore_case = true;
    expected.calls = true;
    EXPECT_EQ(raw.languages[1], expected);
    Raw const none = read_text("[math]\n[spelling]\n");
    EXPECT_EQ(none.math, looks::MathSpec {});
    EXPECT_EQ(none.spelling, looks::SpellingSpec {});
}

TEST(PluginRawManifest, SettingEntriesReadEveryKey)
{
    // Sets all 23 keys at once on a multichoice. Reading checks the kind of each value on its own,
    // so the keys aren't weighed against the type here.
    Raw const raw = read_text(R"([[settings]]
key = "k"
type = "multichoice"
label = "K"
description = "d"
default = ["a"]
group = "g"
visible_if = "on"
min = 1
max = 2.5
step = 0.5
integer = false
unit = "px"
style = "s"
placeholder = "p"
multiline = true
max_length = 9
secret = false
min_selected = 0
max_selected = 18446744073709551615
max_items = 3
alpha = true
suggest = false
options = ["a", 2, { value = 3.5, label = "L", description = "D" }, { value = 1, colour = "red" }, { label = "x" }]

[[settings]]
key = "when"
type = "text"
label = "When"
default = 1979-05-27
)");
    ASSERT_EQ(raw.settings.size(), 2u);
    settings::RawSetting const& s = raw.settings[0];
    EXPECT_EQ(s.description, "d");
    EXPECT_EQ(s.default_value, store::Value(store::Value::List { "a" }));
    EXPECT_EQ(s.group, "g");
    EXPECT_EQ(s.visible_if, "on");
    // Written as 1 without a point: a whole number is accepted where a float is wanted, while "1"
    // in quotes is refused below.
    EXPECT_EQ(s.min, 1.0);
    EXPECT_EQ(s.max, 2.5);
    EXPECT_EQ(s.step, 0.5);
    EXPECT_EQ(s.integer, false);
    EXPECT_EQ(s.unit, "px");
    EXPECT_EQ(s.style, "s");
    EXPECT_EQ(s.placeholder, "p");
    EXPECT_EQ(s.multiline, true);
    EXPECT_EQ(s.max_length, 9u);
    EXPECT_EQ(s.secret, false);
    EXPECT_EQ(s.min_selected, 0u);
    // The largest unsigned 64-bit number, 2^64 - 1, which a signed 64-bit integer can't hold, so
    // this limit mustn't be read by way of one.
    EXPECT_EQ(s.max_selected, 18446744073709551615u);
    EXPECT_EQ(s.max_items, 3u);
    EXPECT_EQ(s.alpha, true);
    EXPECT_EQ(s.suggest, false);
    // Of the 23 keys set, the seven from key to visible_if aren't counted and the other 16, from
    // min to suggest, are. integer and secret count although they are false, since being written
    // is what matters.
    EXPECT_EQ(s.extras().size(), 16u);
    using settings::RawChoice;
    using settings::RawOption;
    // A table that isn't a well-formed choice is kept as the plain table.
    std::vector<RawOption> const options { { store::Value("a") }, { store::Value(std::int64_t { 2 }) },
        { RawChoice { store::Value(3.5), "L", "D" } },
        { store::Value(
            store::Value::Table { { "colour", store::Value("red") }, { "value", store::Value(std::int64_t { 1 }) } }) },
        { store::Value(store::Value::Table { { "label", store::Value("x") } }) } };
    // Two plain values, one full choice, and two tables that stay tables, one for its unknown key
    // colour and one for having no value. Neither is an error, unlike an unknown key of the
    // setting itself.
    EXPECT_EQ(s.options, options);
    EXPECT_TRUE(raw.settings[1].extras().empty());
    // A date reads as the plugin value of a date; the text kind then refuses it.
    EXPECT_EQ(raw.settings[1].default_value,
        store::Value(store::Value::Table { { std::string(store::DATE_TIME_KEY), store::Value("1979-05-27") } }));
    // Reading accepted the date, because a default isn't held against the setting's type until
    // check runs.
    auto when = raw.settings[1].check();
    ASSERT_FALSE(when);
    EXPECT_EQ(when.error().message(),
        "setting \u201cwhen\u201d: its default doesn't fit: \u201cwhen\u201d takes one line of text, up to 10000 "
        "characters");

    // Complete on its own, so each tail appended to it brings a single fault. The two rows about
    // label are written out in full, since a second label would be refused as a doubled key.
    std::string const entry = "[[settings]]\nkey = \"k\"\ntype = \"number\"\nlabel = \"K\"\n";
    struct Case {
        std::string tail;
        std::string message;
    };
    // -1 is a whole number out of range and is called an invalid value; 1.5 is not a whole number
    // and is called an invalid type.
    std::vector<Case> const cases {
        { entry + "min = \"1\"", "invalid type: string \"1\", expected f64" },
        { entry + "max_length = -1", "invalid value: integer `-1`, expected u64" },
        { entry + "max_items = 1.5", "invalid type: floating point `1.5`, expected u64" },
        { "[[settings]]\nkey = \"k\"\ntype = \"number\"\nlabel = 1", "invalid type: integer `1`, expected a string" },
        { "[[settings]]\nkey = \"k\"\ntype = \"number\"", "missing field `label`" },
        { entry + "options = 1", "invalid type: integer `1`, expected a sequence" },
        { entry + "hint = \"x\"",
            "unknown field `hint`, expected one of `key`, `type`, `label`, `description`, `default`, `group`, "
            "`visible_if`, `min`, `max`, `step`, `integer`, `unit`, `style`, `placeholder`, `multiline`, "
            "`max_length`, `secret`, `options`, `min_selected`, `max_selected`, `max_items`, `alpha`, `suggest`" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(message_of(c.tail), c.message);
}

} // namespace raw_tests
