/*
 * Checks the rules for what a plugin may add to the look and language of notes: colors, syntaxes,
 * code languages, math macros and spelling. The checkers for whole lists return their problems as
 * texts, and an empty list means that nothing is wrong. The texts are compared whole and in order,
 * so the tests also fix the sequence: too many entries is told before the faults of those entries,
 * which are still looked at past the limit. Small builders give valid entries, and a case changes
 * just what it is about.
 */
#include "wendle_plugin/looks.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace looks_tests {

namespace looks = wendle_plugin::looks;
using Problems = std::vector<std::string>;

std::string curly(std::string_view text)
{
    return "\u201c" + std::string(text) + "\u201d";
}

// Repeats a whole piece of text, which the string constructor can't do for a character of several
// bytes such as the arrow used below.
std::string repeated(std::string_view unit, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

// Valid by default, with both values in the short hex form. A color that only follows another has
// to pass nullopt for both of them.
looks::ColorSpec color(std::string name, std::optional<std::string> dark = "#000",
    std::optional<std::string> light = "#fff", std::optional<std::string> follows = std::nullopt)
{
    return { std::move(name), "Label", std::move(dark), std::move(light), std::move(follows) };
}

// Valid by default; the background stays unset.
looks::SyntaxSpec syntax(std::string name,
    std::string open = "==", std::string close = "==", std::optional<std::string> color = std::nullopt)
{
    looks::SyntaxSpec spec;
    spec.name = std::move(name);
    spec.open = std::move(open);
    spec.close = std::move(close);
    spec.color = std::move(color);
    return spec;
}

TEST(PluginLooks, ColorsOneByOne)
{
    auto bad_name = [](std::string_view name) {
        return "color " + curly(name) + ": a name is lowercase letters, digits, - and _";
    };
    auto not_hex = [](std::string_view name, std::string_view value) {
        return "color " + curly(name) + ": " + curly(value) + " isn't #rrggbb";
    };
    struct Case {
        looks::ColorSpec color;
        Problems problems;
    };
    // A name may have 32 characters. A value is # with 3, 6 or 8 hex digits in either case, so the
    // four of "#abcd" fail, and space round a value isn't trimmed. A color may follow "accent",
    // which isn't in the list given, but not itself or a name that isn't plain. Having both values
    // and something to follow is allowed.
    std::vector<Case> const cases {
        { color(repeated("a", 32)), {} },
        { color("ink_2-b", "#abc", "#AABBCC"), {} },
        { color("ink", "#aabbccdd", "#AaBbCcDd"), {} },
        { color("follower", std::nullopt, std::nullopt, "accent"), {} },
        { color("both", "#000", "#fff", "accent"), {} },
        { color(repeated("a", 33)), { bad_name(repeated("a", 33)) } },
        { color("Ink"), { bad_name("Ink") } },
        { color("a.b"), { bad_name("a.b") } },
        { color("a b"), { bad_name("a b") } },
        { color("caf\u00e9"), { bad_name("caf\u00e9") } },
        { color(""), { bad_name("") } },
        { color("x", "#abcd"), { not_hex("x", "#abcd") } },
        { color("x", "#ab"), { not_hex("x", "#ab") } },
        { color("x", "#abcde"), { not_hex("x", "#abcde") } },
        { color("x", "aabbcc"), { not_hex("x", "aabbcc") } },
        { color("x", " #aabbcc"), { not_hex("x", " #aabbcc") } },
        { color("x", "#aabbcc "), { not_hex("x", "#aabbcc ") } },
        { color("x", ""), { not_hex("x", "") } },
        // Both values are told, each once.
        { color("x", "red", "#ggg"), { not_hex("x", "red"), not_hex("x", "#ggg") } },
        { color("x", "#000", std::nullopt), { "color \u201cx\u201d needs both dark and light, or follows" } },
        { color("x", std::nullopt, std::nullopt, "x"), { "color \u201cx\u201d can't follow \u201cx\u201d" } },
        { color("x", std::nullopt, std::nullopt, "Accent"), { "color \u201cx\u201d can't follow \u201cAccent\u201d" } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(looks::check({}, std::vector { c.color }), c.problems) << c.color.name;

    looks::ColorSpec labelled = color("x");
    // A label of nothing but space counts as none, the wide U+3000 space included.
    labelled.label = " \t\u3000";
    EXPECT_EQ(looks::check({}, std::vector { labelled }), Problems { "color \u201cx\u201d has no label" });
    labelled.label = " a ";
    EXPECT_EQ(looks::check({}, std::vector { labelled }), Problems {});
}

TEST(PluginLooks, ColorsTogether)
{
    // A name that isn't plain is never a duplicate.
    std::vector<looks::ColorSpec> const same { color("x"), color("x"), color("x"), color("Y"), color("Y") };
    EXPECT_EQ(looks::check({}, same),
        (Problems { "there are two colors called \u201cx\u201d", "there are two colors called \u201cx\u201d",
            "color \u201cY\u201d: a name is lowercase letters, digits, - and _",
            "color \u201cY\u201d: a name is lowercase letters, digits, - and _" }));

    // c, a, b with a -> b -> c -> a: one ring, told from its least name.
    std::vector<looks::ColorSpec> const ring { color("c", std::nullopt, std::nullopt, "a"),
        color("a", std::nullopt, std::nullopt, "b"), color("b", std::nullopt, std::nullopt, "c") };
    EXPECT_EQ(looks::check({}, ring),
        Problems { "colors \u201ca\u201d, \u201cb\u201d, \u201cc\u201d follow each other round, and none of them "
                   "has a color" });

    std::vector<looks::ColorSpec> many;
    for (int i = 0; i < 32; ++i)
        many.push_back(color("c" + std::to_string(i)));
    EXPECT_EQ(looks::check({}, many), Problems {});
    // Carries on from 32, the most allowed, to 40.
    for (int i = 32; i < 40; ++i)
        many.push_back(color("c" + std::to_string(i)));
    // Spoils the last color, c39, to show that entries past the limit are still checked.
    many.back().dark = "#abcd";
    EXPECT_EQ(looks::check({}, many),
        (Problems { "it adds 40 colors; 32 at most", "color \u201cc39\u201d: \u201c#abcd\u201d isn't #rrggbb" }));
}

TEST(PluginLooks, SyntaxesAndTheOrderOfEverything)
{
    auto delimiter = [](std::string_view name, std::string_view key, std::string_view value) {
        return "syntax " + curly(name) + ": " + std::string(key) + " " + curly(value)
            + " must be 1 to 8 characters, no spaces, not only letters and digits";
    };
    auto not_color = [](std::string_view name, std::string_view value) {
        return "syntax " + curly(name) + ": " + curly(value) + " isn't a color";
    };
    struct Case {
        looks::SyntaxSpec syntax;
        Problems problems;
    };
    // Length is counted in characters: eight arrows are 24 bytes and pass, nine equals signs
    // don't. One character that is neither letter nor digit is enough, so "a=" passes and "ab"
    // fails, and é counts as a letter. A color is a plain name or a hex value, and the empty text
    // is neither.
    std::vector<Case> const cases {
        { syntax("hl", "=", "="), {} },
        { syntax("hl", "::", "\u2192"), {} },
        { syntax("hl", repeated("\u2192", 8), "a="), {} },
        { syntax("hl", "==", "==", "accent"), {} },
        { syntax("hl", "==", "==", "#aabbcc"), {} },
        { syntax("hl", "==", "==", "#aabbccdd"), {} },
        { syntax("hl", "ab", "="), { delimiter("hl", "open", "ab") } },
        { syntax("hl", "\u00e9", "="), { delimiter("hl", "open", "\u00e9") } },
        { syntax("hl", "12", "="), { delimiter("hl", "open", "12") } },
        { syntax("hl", "", "="), { delimiter("hl", "open", "") } },
        { syntax("hl", "= =", "="), { delimiter("hl", "open", "= =") } },
        { syntax("hl", "=", repeated("=", 9)), { delimiter("hl", "close", repeated("=", 9)) } },
        { syntax("hl", "ab", "\u3000="), { delimiter("hl", "open", "ab"), delimiter("hl", "close", "\u3000=") } },
        { syntax("hl", "==", "==", "#abcd"), { not_color("hl", "#abcd") } },
        { syntax("hl", "==", "==", "Accent"), { not_color("hl", "Accent") } },
        { syntax("hl", "==", "==", "#ggg000"), { not_color("hl", "#ggg000") } },
        { syntax("hl", "==", "==", ""), { not_color("hl", "") } },
        { syntax("H"), { "syntax \u201cH\u201d: a name is lowercase letters, digits, - and _" } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(looks::check(std::vector { c.syntax }, {}), c.problems) << c.syntax.open << ' ' << c.syntax.close;

    looks::SyntaxSpec backed = syntax("hl");
    // The background is held to the same rule as the color and told in the same words.
    backed.background = "Back";
    EXPECT_EQ(looks::check(std::vector { backed }, {}), Problems { not_color("hl", "Back") });

    // The counts first, then every colour text, then every syntax text;
    // each entry is still checked past the count.
    std::vector<looks::SyntaxSpec> syntaxes;
    for (int i = 0; i < 16; ++i)
        syntaxes.push_back(syntax("s" + std::to_string(i)));
    EXPECT_EQ(looks::check(syntaxes, {}), Problems {});
    // The first syntax gets a bad opening mark and a seventeenth repeats its name, so the list has
    // a fault at each end as well as one entry too many.
    syntaxes.front().open = "ab";
    syntaxes.push_back(syntax("s0"));
    // 33 colors, of which the first is then renamed to X. That leaves 32 called x, and all but the
    // first of those are repeats, hence the 31 texts below.
    std::vector<looks::ColorSpec> colors(33, color("x"));
    colors.front() = color("X");
    Problems const problems = looks::check(syntaxes, colors);
    Problems expected { "it adds 17 kinds of syntax; 16 at most", "it adds 33 colors; 32 at most",
        "color \u201cX\u201d: a name is lowercase letters, digits, - and _" };
    for (int i = 0; i < 31; ++i)
        expected.push_back("there are two colors called \u201cx\u201d");
    // Syntax problems follow the list: the first entry's mark, then the seventeenth's name. The
    // bad mark doesn't stop the first from counting as an s0.
    expected.push_back(delimiter("s0", "open", "ab"));
    expected.push_back("there are two kinds of syntax called \u201cs0\u201d");
    EXPECT_EQ(problems, expected);
    EXPECT_EQ(looks::check({}, {}), Problems {});
}

// The one default keyword keeps an entry from being empty, which is a fault of its own; pass an
// empty list to leave it out.
looks::LanguageSpec language(std::vector<std::string> names, std::vector<std::string> keywords = { "do" })
{
    looks::LanguageSpec spec;
    spec.names = std::move(names);
    spec.keywords = std::move(keywords);
    return spec;
}

TEST(PluginLanguages, OneEntry)
{
    auto bad_name = [](std::string_view name) {
        return curly(name) + " can't name a language (lowercase letters, digits, - _ + . #)";
    };
    auto bad_mark = [](std::string_view shown, std::string_view mark) {
        return "language " + curly(shown) + ": a mark is 1 to 4 characters without spaces, not " + curly(mark);
    };
    auto not_word = [](std::string_view shown, std::string_view word) {
        return "language " + curly(shown) + ": " + curly(word) + " isn't a word";
    };
    looks::LanguageSpec like = language({ "js2" }, {});
    like.like = "javascript";
    // The variants are copied from a valid entry, and each adds a single thing that an entry like
    // another may not have.
    looks::LanguageSpec like_keyword = like;
    like_keyword.keywords = { "var" };
    looks::LanguageSpec like_string = like;
    like_string.strings = { "'" };
    looks::LanguageSpec bare = language({ "bare" }, {});
    // These two switches don't count as words or marks, so the entry is still told to be empty.
    bare.ignore_case = true;
    bare.calls = true;
    looks::LanguageSpec commented = language({ "ini" }, {});
    // One comment mark and no words is enough for an entry.
    commented.line_comments = { ";" };
    looks::LanguageSpec marks = language({ "m" }, {});
    // Five marks, one more than allowed, and three of them bad as well: "<!--x" has five
    // characters, one is empty and one holds a tab. The four arrows pass, since characters are
    // counted and not their 12 bytes.
    marks.line_comments = { "<!--", "<!--x", "", "\u2192\u2192\u2192\u2192", "a\tb" };
    // The two halves are checked one by one, and only the closing one is told.
    marks.block_comment = { "(*", "* )" };
    looks::LanguageSpec quoted = language({ "q" }, {});
    // All five are good marks by themselves, so the limit of four is the sole problem.
    quoted.strings = { "'", "\"", "`", "'''", "\"\"\"" };
    looks::LanguageSpec nameless = language({}, {});
    // Without a name there is nothing to quote, so the problems show empty quotes; the words are
    // checked all the same.
    nameless.constants = { "a b" };
    struct Case {
        looks::LanguageSpec language;
        Problems problems;
    };
    // 27 letters and 5 signs make a name of 32 characters, the longest allowed. With nine names
    // the first one, a, stands for the entry in the count's text, and the ninth is still checked.
    // A word may have 64 characters.
    std::vector<Case> const cases {
        { language({ repeated("a", 27) + "#+-._" }), {} },
        { like, {} },
        { commented, {} },
        { language({ "Acme" }), { bad_name("Acme") } },
        { language({ repeated("a", 33) }), { bad_name(repeated("a", 33)) } },
        { language({ "a b" }), { bad_name("a b") } },
        { language({ "" }), { bad_name("") } },
        // A repeat is told at each repetition; a bad name only as bad.
        { language({ "x", "x", "y", "x", "Q", "Q" }),
            { "\u201cx\u201d names two languages", "\u201cx\u201d names two languages", bad_name("Q"),
                bad_name("Q") } },
        { language({ "a", "b", "c", "d", "e", "f", "g", "h", "I" }),
            { "language \u201ca\u201d: 1 to 8 names", bad_name("I") } },
        { nameless, { "language \u201c\u201d: 1 to 8 names", not_word("", "a b") } },
        { like_keyword, { "language \u201cjs2\u201d is like another, so it lists no words or marks" } },
        { like_string, { "language \u201cjs2\u201d is like another, so it lists no words or marks" } },
        { bare, { "language \u201cbare\u201d needs to be like another, or list words or marks" } },
        { language({ "w" }, { repeated("a", 64), repeated("a", 65), "", "a b" }),
            { not_word("w", repeated("a", 65)), not_word("w", ""), not_word("w", "a b") } },
        { marks,
            { bad_mark("m", "<!--x"), bad_mark("m", ""), bad_mark("m", "a\tb"), bad_mark("m", "* )"),
                "language \u201cm\u201d: 4 kinds of comment and of string at most" } },
        { quoted, { "language \u201cq\u201d: 4 kinds of comment and of string at most" } },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(looks::check_languages(std::vector { c.language }), c.problems)
            << (c.language.names.empty() ? "" : c.language.names.front());
    }
}

TEST(PluginLanguages, AllEntriesTogether)
{
    EXPECT_EQ(looks::check_languages({}), Problems {});
    std::vector<looks::LanguageSpec> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back(language({ "l" + std::to_string(i) }));
    // The ninth entry is one too many, reuses the first one's name and lists nothing, so names are
    // compared across entries and all three problems are told.
    nine.back().names = { "l0" };
    nine.back().keywords.clear();
    EXPECT_EQ(looks::check_languages(nine),
        (Problems { "it adds 9 languages; 8 at most", "\u201cl0\u201d names two languages",
            "language \u201cl0\u201d needs to be like another, or list words or marks" }));

    // Words of every entry count together; marks don't.
    std::vector<looks::LanguageSpec> wordy { language({ "a" }, std::vector<std::string>(1000, "w")),
        language({ "b" }, std::vector<std::string>(1000, "w")) };
    wordy[1].line_comments = { "#" };
    EXPECT_EQ(looks::check_languages(wordy), Problems {});
    wordy[1].types = { "t" };
    EXPECT_EQ(looks::check_languages(wordy), Problems { "its languages list 2001 words; 2000 at most" });
}

TEST(PluginMath, MacroNamesAndBodies)
{
    auto bad_name
        = [](std::string_view name) { return "math macro " + curly(name) + ": a name is letters only, like \\R"; };
    auto bad_body
        = [](std::string_view name) { return "math macro " + curly(name) + " must stand for 1 to 512 characters"; };
    struct Case {
        std::string name;
        std::string body;
        std::optional<std::string> problem;
    };
    // One backslash before the name is allowed, so \R and R are both good, but two are not, and a
    // backslash alone leaves no name. A body of spaces alone is empty, yet spaces count toward the
    // 512 bytes: 511 of them, an x and one more make 513. The 300 two-byte characters come to 600.
    std::vector<Case> const cases {
        { "R", "\\mathbb{R}", std::nullopt },
        { "\\R", "\\mathbb{R}", std::nullopt },
        { "norm", repeated("a", 512), std::nullopt },
        { "pad", "  x  ", std::nullopt },
        { "", "x", bad_name("") },
        { "\\", "x", bad_name("\\") },
        { "\\\\R", "x", bad_name("\\\\R") },
        { "R2", "x", bad_name("R2") },
        { "R\u00e9", "x", bad_name("R\u00e9") },
        // A bad name hides the body's fault.
        { "R2", "", bad_name("R2") },
        { "R", "", bad_body("R") },
        { "R", " \t\u3000 ", bad_body("R") },
        { "R", repeated("a", 513), bad_body("R") },
        // Bytes are counted: 300 two-byte characters are too many.
        { "R", repeated("\u00e9", 300), bad_body("R") },
        { "R", repeated(" ", 511) + "x" + " ", bad_body("R") },
    };
    for (Case const& c : cases)
        EXPECT_EQ(looks::check_macro(c.name, c.body), c.problem) << c.name;

    EXPECT_EQ(looks::check_math({}), Problems {});
    // The loop gives 65 names of different length, m, mm and so on, all valid, so the two bad ones
    // below make 67.
    std::map<std::string, std::string> many;
    for (int i = 0; i < 65; ++i)
        many[repeated("m", static_cast<std::size_t>(i + 1))] = "x";
    many["Z1"] = "x";
    // The empty body is a second fault, which the bad name hides.
    many["a1"] = "";
    Problems const problems = looks::check_math(many);
    // The count first, then the macros in name order, capitals first.
    EXPECT_EQ(problems, (Problems { "it adds 67 math macros; 64 at most", bad_name("Z1"), bad_name("a1") }));
}

TEST(PluginSpelling, WordsAndDictionaries)
{
    auto bad_word = [](std::string_view word) {
        return "[spelling] word " + curly(word) + ": one word, with no spaces, of at most 64 letters";
    };
    auto outside = [](std::string_view path) {
        return "[spelling] dictionary " + curly(path) + " isn't a path inside the plugin's folder";
    };
    auto not_aff = [](std::string_view path) {
        return "[spelling] dictionary " + curly(path) + ": a Hunspell dictionary's .aff, its .dic beside it";
    };
    // 64 letters in 128 bytes: the limit counts letters, so this word passes, while 65 plain ones
    // don't.
    std::string const sixty_four = repeated("\u00e9", 64);
    std::string const sixty_five = repeated("a", 65);
    // The words come first, then the dictionaries. No space is trimmed, so even the tab at the end
    // of a word is a fault. A dictionary is named by its .aff file, with the ending in any case,
    // and its path may not be absolute, climb out with ".." or hold a backslash.
    looks::SpellingSpec const spelling {
        { "wendle", sixty_four, sixty_five, "", "no\u00a0break", "two words", "tab\t" },
        { "dict/en.AFF", "en.dic", "README", "en.", "/abs/en.aff", "../x.aff", "a\\b.aff" },
    };
    // All words come before the dictionaries, and the dictionaries' count stands before their own
    // problems.
    EXPECT_EQ(looks::check_spelling(spelling),
        (Problems { bad_word(sixty_five), bad_word(""), bad_word("no\u00a0break"), bad_word("two words"),
            bad_word("tab\t"), "[spelling] adds 7 dictionaries; 4 at most", not_aff("en.dic"), not_aff("README"),
            not_aff("en."), outside("/abs/en.aff"), outside("../x.aff"), outside("a\\b.aff") }));

    EXPECT_EQ(looks::check_spelling({}), Problems {});
    looks::SpellingSpec crowded { std::vector<std::string>(5001, "ok"), {} };
    // The bad word is number 5001, so words past the limit are still checked.
    crowded.words.back() = "not ok";
    EXPECT_EQ(
        looks::check_spelling(crowded), (Problems { "[spelling] has 5001 words; 5000 at most", bad_word("not ok") }));
    // Exactly at both limits. The word repeated 5000 times shows that repeats are allowed here,
    // unlike the names of colors.
    looks::SpellingSpec const full { std::vector<std::string>(5000, "ok"), { "a.aff", "b.aff", "c.aff", "d.aff" } };
    EXPECT_EQ(looks::check_spelling(full), Problems {});
}

} // namespace looks_tests
