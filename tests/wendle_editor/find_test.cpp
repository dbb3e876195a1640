/*
 * Checks the find and replace code through tables of cases, a comparison with Python's re module,
 * and random input. A query is compiled with pattern() when it needs RE2, and found_in() then
 * turns text, query and compiled pattern into byte ranges. Replacer::create() wraps the same
 * choice, while replaced_all() and replacement_at() expand the replacement text. The tests feed
 * these functions the same input so that their results check one another: ranges against
 * replacement counts, and the quick search against RE2. Random rounds use fixed seeds, so a
 * failure can be repeated with the same build.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <re2/re2.h>

#include "support/skips.hpp"
#include "support/source_root.hpp"
#include "support/temp_dir.hpp"
#include "wendle_editor/find.hpp"

namespace wendle_editor::find {
namespace find_tests {

    // Runs a search the way a caller has to: compile first if needed, then hand query and pattern
    // to found_in. SIZE_MAX as the default limit means no cap.
    std::vector<ByteRange> found(
        std::string_view text, std::string_view query, bool match_case, bool regex, std::size_t limit = SIZE_MAX)
    {
        // Stays default-constructed for an empty query or a case-sensitive literal. found_in then
        // works from the raw query alone, so "a" in "aAa" gives {0,1} and {2,3}.
        Pattern compiled;
        if (!query.empty() && (!match_case || regex)) {
            auto built = pattern(query, match_case, regex);
            // EXPECT and an explicit return, because gtest's ASSERT macros return void and cannot
            // stand in a function that returns a vector.
            EXPECT_TRUE(built) << query;
            if (!built)
                return {};
            compiled = *built;
        }
        return found_in(text, query, compiled, limit);
    }

    // Ranges are half-open byte offsets, so the length is end minus start. The pieces are copied
    // into strings and do not depend on the text outliving them.
    std::vector<std::string> texts_of(std::string_view text, std::vector<ByteRange> const& ranges)
    {
        std::vector<std::string> out;
        for (ByteRange const& r : ranges)
            out.emplace_back(text.substr(r.start, r.end - r.start));
        return out;
    }

    TEST(FindPattern, EscapesLiteralQueriesFoldsCaseUnlessAskedAndAnchorsAtLines)
    {
        struct Case {
            char const* name;
            char const* query;
            bool match_case;
            bool regex;
            char const* text;
            std::vector<std::string> expected;
        };
        // The expected texts are the matched spellings, not the query's: "A.b" finds both "a.B"
        // and "A.B". In the dollar case "b2 " yields nothing because a space follows the digit,
        // and in the caret case the "#" that ends the second line is left out.
        Case const cases[] = {
            { "literal specials", "a.b*(c)", true, false, "a.b*(c) axbbc", { "a.b*(c)" } },
            { "literal folds case", "A.b", false, false, "a.B axb A.B", { "a.B", "A.B" } },
            { "literal backslash", "C:\\dir", false, false, "c:\\DIR", { "c:\\DIR" } },
            { "regex folds case", "h[aeiou]llo", false, true, "Hello hALLo", { "Hello", "hALLo" } },
            { "regex keeps case", "h[aeiou]llo", true, true, "Hello hallo", { "hallo" } },
            { "non-ASCII folds", "été", false, false, "ÉTÉ été Été", { "ÉTÉ", "été", "Été" } },
            { "caret at every line", "^#", true, true, "# a\nb #\n#c", { "#", "#" } },
            { "dollar at every line", "\\d$", true, true, "a1\nb2 \nc3", { "1", "3" } },
            { "named group", "(?P<word>\\w+)!", true, true, "hey! you", { "hey!" } },
        };
        for (Case const& c : cases) {
            EXPECT_EQ(texts_of(c.text, found(c.text, c.query, c.match_case, c.regex)), c.expected) << c.name;
        }
    }

    TEST(FindPattern, ReportsWhyAQueryIsNoPattern)
    {
        struct Case {
            char const* query;
            char const* error;
        };
        // RE2's wording, without the flag group the pattern is compiled with.
        Case const cases[] = {
            { "(", "missing ): (" },
            { "a)", "unexpected ): a)" },
            { "[z-a]", "invalid character class range: z-a" },
            { "x**", "bad repetition operator: **" },
            // Look-around and back-references do not run in linear time.
            { "(?=a)", "invalid perl operator: (?=" },
            { "(a)\\1", "invalid escape sequence: \\1" },
            { "(?<n>a)", "invalid perl operator: (?<" },
        };
        for (Case const& c : cases) {
            auto const result = pattern(c.query, false, true);
            // Must stop here on success, since error() has a meaning only when the result holds no
            // pattern.
            ASSERT_FALSE(result) << c.query;
            EXPECT_EQ(result.error().message(), c.error) << c.query;
            EXPECT_EQ(result.error().kind(), wendle_shared::ErrorKind::InvalidInput);
        }
    }

    TEST(FindPattern, OverSizePatternsFailWithTheFixedMessage)
    {
        // Goes in as a literal with case ignored, the one literal mode that found() also compiles.
        // Size limits therefore matter for plain text too, not just for regexes.
        std::string const long_literal(200000, 'x');
        std::string many_classes;
        // Each repeat stays within RE2's maximum count of 1000, so the syntax is valid. It is the
        // sum of 20 such classes, 20000 character positions, that makes the program too big.
        for (int i = 0; i < 20; ++i)
            many_classes += "[a-zé]{1000}";
        std::string const message = "Compiled regex exceeds size limit of 1048576 bytes.";
        // A literal too long, a class repeated past our size check, and one
        // that RE2's own compiler already refuses: all say the same.
        for (auto const& [query, regex] : std::vector<std::pair<std::string, bool>> {
                 { long_literal, false }, { many_classes, true }, { "\\pL{1000}\\pL{1000}", true } }) {
            auto const result = pattern(query, false, regex);
            // Only the first 40 bytes of the query are printed, otherwise a failure would dump
            // 200000 characters.
            ASSERT_FALSE(result) << query.substr(0, 40);
            EXPECT_EQ(result.error().message(), message) << query.substr(0, 40);
        }
        // The lower side of the limit: a folded literal of 2000 characters still has to compile,
        // so the size check cannot simply be made stricter.
        auto const fits = pattern(std::string(2000, 'x'), false, false);
        EXPECT_TRUE(fits);
    }

    TEST(FindPattern, ErrorTextIsTheReportsLastLineTrimmedWithoutLeadingErrorWords)
    {
        struct Case {
            char const* report;
            char const* shown;
        };
        // A trailing newline does not count as an empty last line: the multi-line report ends in
        // "\n" and still gives "unclosed group". Repeated "error:" prefixes all go, so "  error:
        // error: twice  " becomes "twice", and an empty report stays empty.
        Case const cases[] = {
            { "missing )", "missing )" },
            { "regex parse error:\n    (\n    ^\nerror: unclosed group\n", "unclosed group" },
            { "  error: error: twice  ", "twice" },
            { "first\n\t last \n", "last" },
            { "", "" },
        };
        for (Case const& c : cases)
            EXPECT_EQ(error_text(c.report), c.shown) << c.report;
    }

    TEST(FindFoundIn, ListsNonOverlappingNonEmptyMatchesUpToTheLimit)
    {
        struct Case {
            char const* name;
            char const* text;
            char const* query;
            bool match_case;
            bool regex;
            std::size_t limit;
            std::vector<ByteRange> expected;
        };
        // Offsets count bytes, not characters. In "éxé" the first é fills bytes 0 and 1, so x is
        // {2,3}. For "a*" on "baaab" the empty match at 0 is dropped and the search goes on to the
        // run {1,4}. After "aaa" matches {0,3} in "aaaa", only one byte is left, so overlapping
        // hits are not listed.
        Case const cases[] = {
            { "empty query", "abc", "", false, false, SIZE_MAX, {} },
            { "empty query, regex", "abc", "", false, true, SIZE_MAX, {} },
            { "byte-wise, no overlap", "aaaa", "aaa", true, false, SIZE_MAX, { { 0, 3 } } },
            { "byte-wise keeps case", "aAa", "a", true, false, SIZE_MAX, { { 0, 1 }, { 2, 3 } } },
            { "dot is a dot", "a.B axb", "A.b", false, false, SIZE_MAX, { { 0, 3 } } },
            { "star skips empty", "baaab", "a*", true, true, SIZE_MAX, { { 1, 4 } } },
            { "caret per line", "#a\n#b\nc#", "^#", true, true, SIZE_MAX, { { 0, 1 }, { 3, 4 } } },
            { "limit caps", "ababab", "ab", true, false, 2, { { 0, 2 }, { 2, 4 } } },
            { "limit caps regex", "ababab", "ab", false, true, 1, { { 0, 2 } } },
            { "limit zero", "ab", "ab", true, false, 0, {} },
            // An empty match before a multi-byte char steps over the whole char.
            { "empty match steps a char", "éxé", "x*", true, true, SIZE_MAX, { { 2, 3 } } },
            { "empty-only pattern", "abc", "\\b", true, true, SIZE_MAX, {} },
        };
        for (Case const& c : cases)
            EXPECT_EQ(found(c.text, c.query, c.match_case, c.regex, c.limit), c.expected) << c.name;
    }

    TEST(FindReplacer, CompilesOnlyWhenCaseIsIgnoredOrTheQueryIsARegex)
    {
        struct Case {
            char const* find;
            bool match_case;
            bool regex;
            bool compiled;
        };
        // An empty find text builds a Replacer without a pattern, even in regex mode, and this is
        // not an error. Code that reads compiled() must therefore expect null, both here and for a
        // case-sensitive literal.
        Case const cases[] = {
            { "", false, true, false },
            { "", false, false, false },
            { "a", true, false, false },
            { "a", false, false, true },
            { "a", true, true, true },
            { "a", false, true, true },
        };
        for (Case const& c : cases) {
            auto const r = Replacer::create(c.find, "x", c.match_case, c.regex);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->compiled() != nullptr, c.compiled) << c.find << c.match_case << c.regex;
        }
        // A bad regex fails at creation with the same message pattern() gives, so no Replacer
        // exists with a broken pattern.
        auto const bad = Replacer::create("(", "x", false, true);
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().message(), "missing ): (");
    }

    TEST(FindReplacer, ExpandsGroupReferencesInRegexModeOnly)
    {
        struct Case {
            char const* name;
            char const* text;
            char const* find;
            char const* replace;
            bool regex;
            char const* expected;
            std::size_t count;
        };
        // An unbraced name takes as many word characters as it can: "$1a" asks for a group called
        // "1a", which does not exist and expands to nothing, leaving "b" from "ab". Braces end the
        // name early, which is why "${2}x${1}" gives "twoxone". A "$" that starts no reference is
        // copied as it is.
        Case const cases[] = {
            { "swap", "one two", "(\\w+) (\\w+)", "$2-$1", true, "two-one", 1 },
            { "braced", "one two", "(\\w+) (\\w+)", "${2}x${1}", true, "twoxone", 1 },
            { "named", "k=v", "(?P<key>\\w)=(?P<val>\\w)", "$val=${key}", true, "v=k", 1 },
            { "dollar", "a", "a", "$$1", true, "$1", 1 },
            { "1a is a name", "ab", "(a)", "$1a", true, "b", 1 },
            { "missing group", "ab", "(a)", "[$7]", true, "[]b", 1 },
            { "group not taking part", "b", "(a)?b", "<$1>", true, "<>", 1 },
            { "whole match", "ab ab", "a(b)", "$0$0", true, "abab abab", 2 },
            { "lone dollar stays", "a", "a", "$ ${", true, "$ ${", 1 },
            { "literal mode keeps dollars", "a.a", ".", "$1$$", false, "a$1$$a", 1 },
            { "case off, literal", "Banana", "A", "o", false, "Bonono", 3 },
            { "no match", "abc", "z", "y", false, "abc", 0 },
            { "multi-byte", "naïve ÏÏ", "ï", "i", false, "naive ii", 3 },
        };
        for (Case const& c : cases) {
            // Case is ignored in the whole table, so "A" replaces all three a's of "Banana" and
            // "ï" also takes both "Ï".
            auto const out = replaced_all(c.text, c.find, c.replace, false, c.regex);
            ASSERT_TRUE(out) << c.name;
            EXPECT_EQ(out->first, c.expected) << c.name;
            EXPECT_EQ(out->second, c.count) << c.name;
        }
        auto const bad = replaced_all("text", "[", "x", false, true);
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().message(), "missing ]: [");
    }

    TEST(FindReplacer, ReplacementAtExpandsOnlyAMatchThatStillSpansTheRange)
    {
        // Byte offsets used below: the first "ab" is 0 to 2, the newline is 2, the second "ab" is
        // 3 to 5 and the third is 6 to 8, which is also the end of the text.
        std::string const text = "ab\nab ab";
        struct Case {
            char const* name;
            std::size_t start;
            std::size_t end;
            char const* find;
            bool regex;
            std::optional<std::string> expected;
        };
        // A regex match has to begin at start and finish at end. For 3 to 4 the match runs on to
        // 5, and for 2 to 4 it begins at 3, so both give nullopt. Literal mode does not compare
        // the range with the query: "zz" is not in the text and the replacement still comes back
        // unexpanded. Bad patterns and impossible ranges also end in nullopt.
        Case const cases[] = {
            { "literal mode as written", 0, 1, "zz", false, "<$1>" },
            { "exact match", 3, 5, "(a)b", true, "<a>" },
            { "range too short", 3, 4, "(a)b", true, std::nullopt },
            { "match starts later", 2, 4, "(a)b", true, std::nullopt },
            // The text before start counts: "^" holds at a line start only.
            { "anchor at line start", 3, 5, "^(a)b", true, "<a>" },
            { "anchor mid-line", 6, 8, "^(a)b", true, std::nullopt },
            { "bad pattern", 0, 2, "(", true, std::nullopt },
            { "past the end", 6, 99, "(a)b", true, std::nullopt },
            { "reversed", 5, 3, "(a)b", true, std::nullopt },
        };
        for (Case const& c : cases)
            EXPECT_EQ(replacement_at(text, c.start, c.end, c.find, "<$1>", false, c.regex), c.expected) << c.name;
    }

    // Python's re module reads these patterns the same way RE2 does (no \w
    // over non-ASCII, no empty matches), so its counts and texts must agree.
    TEST(FindReplacer, AgreesWithPythonsSubn)
    {
        // The exit status is zero only if python3 starts and can import re. Its output is
        // discarded to keep the test log quiet.
        if (std::system("python3 -c 'import re' >/dev/null 2>&1") != 0)
            WENDLE_MISSING("python3", "package python3 (scripts/setup)");
        struct Case {
            char const* text;
            char const* find;
            char const* replace;
            bool match_case;
        };
        std::string const prose = "The quick brown Fox\njumps over 12 lazy dogs.\n# Heading\n## Sub heading\n"
                                  "email: ann@example.org, bob@test.net\n$5 and 3.14\nÉlan été Über ÜBER über\n"
                                  "Привет мир ПРИВЕТ\n日本語のテキスト 日本\ntabs\there\n";
        // An empty text stands for the shared prose; only cases that need special input bring
        // their own. With "(o)(v)?", "over" becomes "[o|v]er" while "Fox" becomes "F[o|]x", which
        // covers a group that takes no part. The last row has one letter in title, lower and upper
        // case, and all three fold together.
        Case const cases[] = {
            { "", "o", "0", true },
            { "", "O", "0", false },
            { "", "the", "a", false },
            { "", "[0-9]+", "<$0>", true },
            { "", "\\d+\\.\\d+", "N", true },
            { "", "^#+ ", "", true },
            { "", "^(#+) (.*)$", "$2 ($1)", true },
            { "", "s$", "S", true },
            { "", "([a-z]+)@([a-z]+)\\.(org|net)", "$2 at $1 [$3]", true },
            { "", "(?P<user>[a-z]+)@", "${user}+x@", true },
            { "", "\\$\\d", "€", true },
            { "", "über", "over", false },
            { "", "ÜBER", "x", true },
            { "", "élan", "E", false },
            { "", "привет", "hi", false },
            { "", "日本", "JP", true },
            { "", "[аеиоуы]", "_", false },
            { "", "\\s+", " ", true },
            { "", "\\t", "    ", true },
            { "", "(o)(v)?", "[$1|$2]", true },
            { "", "[A-Z][a-z]+", "W", true },
            { "", "[a-z]+", "w", false },
            { "", "qu|ju", "Q", true },
            { "", "(a|an)\\b", "A", true },
            { "", "\\bo\\w", "0", true },
            { "", ".$", "!", true },
            { "", "^.", "^", true },
            { "", "e{2}", "E", false },
            { "", "x+?", "y", false },
            { "aaaa", "aa", "b", true },
            { "aAaA", "aa", "b", false },
            { "a.b.c", ".", "-", true },
            { "line\r\nnext\r\n", "e$", "E", true },
            { "ǅemal ǆ Ǆ", "ǆ", "dz", false },
        };
        nlohmann::json input = nlohmann::json::array();
        std::vector<std::pair<std::string, std::size_t>> ours;
        for (Case const& c : cases) {
            std::string const text = *c.text ? c.text : prose;
            input.push_back(
                { { "text", text }, { "find", c.find }, { "replace", c.replace }, { "match_case", c.match_case } });
            auto const out = replaced_all(text, c.find, c.replace, c.match_case, true);
            // Stopping at the first failure keeps ours and input the same length and in the same
            // order, which the comparison by index relies on.
            ASSERT_TRUE(out) << c.find;
            ours.push_back(*out);
        }
        // A folder of its own: test processes run side by side.
        wendle_test::TempDir const temp;
        std::filesystem::path const& dir = temp.path();
        std::filesystem::path const in = dir / "cases.json";
        std::filesystem::path const out = dir / "answers.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the script opens the file.
        std::ofstream(in) << input.dump();
        std::filesystem::path const script = wendle_test::source_path("tests/wendle_editor/find_subn.py");
        // The single quotes keep a path with spaces together as one shell argument.
        std::string const command = "python3 '" + script.string() + "' '" + in.string() + "' '" + out.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        nlohmann::json const answers = nlohmann::json::parse(std::ifstream(out));
        // Has to come before the loop: indexing a const json array past its end is undefined, so a
        // short answer file must stop the test here.
        ASSERT_EQ(answers.size(), ours.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(answers[i]["count"].get<std::size_t>(), ours[i].second) << cases[i].find;
            EXPECT_EQ(answers[i]["text"].get<std::string>(), ours[i].first) << cases[i].find;
        }
    }

    // Literal queries with case ignored take a byte-wise shortcut; the same
    // query wrapped in a group goes through RE2, and both must agree, also
    // where the Kelvin sign and the long s fold to k and s.
    TEST(FindFoundIn, TheAsciiShortcutFindsWhatThePatternFinds)
    {
        std::mt19937 rng(64);
        // The Kelvin sign takes three bytes in UTF-8 and the long s two, so a match can be longer
        // than its ASCII query: "k" on the Kelvin sign is a three-byte range. A shortcut that only
        // compared spans as long as the query would miss it.
        std::vector<std::string> const letters = { "k", "K", "\u212A", "s", "S", "\u017F", "a", "A", "é", "-", "\n" };
        std::vector<std::string> const queries = { "k", "sk", "a-", "ka", "AS", "-", "s", "kk", "aaa", "A\nk" };
        for (int round = 0; round < 2000; ++round) {
            std::string text;
            for (std::size_t n = rng() % 24; n > 0; --n)
                text += letters[rng() % letters.size()];
            std::string const& query = queries[rng() % queries.size()];
            auto const plain = pattern(query, false, false);
            // QuoteMeta keeps characters such as "-" literal, so the group changes the route taken
            // but not the meaning.
            auto const grouped = pattern("(?:" + re2::RE2::QuoteMeta(query) + ")", false, true);
            ASSERT_TRUE(plain && grouped);
            // A small limit from 1 to 4 makes both routes stop early as well, so they must agree
            // on order and on where they cut off, not just on the full set.
            std::size_t const limit = 1 + rng() % 4;
            EXPECT_EQ(found_in(text, query, *plain, limit), found_in(text, query, *grouped, limit))
                << query << " in " << text;
        }
    }

    // Tells whether a character starts at this offset or the text ends there. UTF-8 continuation
    // bytes have the top bits 10: é is C3 A9, and A9 & C0 is 80, so the offset between its two
    // bytes is no boundary. The offset must not exceed text.size(); the end is tested first so
    // that it is never used as an index.
    bool on_boundary(std::string_view text, std::size_t at)
    {
        return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    }

    TEST(FindFuzz, RandomPatternsNeverCrashAndGiveOrderedCharAlignedRanges)
    {
        std::mt19937 rng(6401);
        // Mixes complete pieces with fragments such as "(", "[" and "(?P<n>", so many joined
        // queries are malformed. The byte 0xFF never occurs in valid UTF-8 and tests how queries
        // with broken encoding are handled.
        std::vector<std::string> const atoms = { "a", "b", "é", "日", "\n", ".", "*", "+", "?", "|", "(", ")", "[", "]",
            "^", "$", "\\b", "\\d", "\\w", "{2}", "{,3}", "(?i)", "-", "\\", "x*", "(?P<n>", "$1", "\xff" };
        std::vector<std::string> const replacements = { "x", "é", "$1", "$$", "${n}", "$n", "$", "\n" };
        std::vector<std::string> const letters = { "a", "b", "A", "é", "É", "日", "\n", " ", ".", "1", "\r\n" };
        // Joins n randomly chosen pieces; zero gives an empty string. The list must not be empty,
        // because size() - 1 would wrap around. The distribution's results depend on the standard
        // library, so the same seed may give other strings elsewhere.
        auto pick = [&](std::vector<std::string> const& from, std::size_t n) {
            std::string s;
            std::uniform_int_distribution<std::size_t> any(0, from.size() - 1);
            for (std::size_t i = 0; i < n; ++i)
                s += from[any(rng)];
            return s;
        };
        std::size_t valid = 0;
        for (int round = 0; round < 3000; ++round) {
            std::string const text = pick(letters, rng() % 40);
            // At least one atom, so the query is never empty here; empty queries are covered by
            // the tables above.
            std::string const query = pick(atoms, 1 + rng() % 6);
            bool const match_case = rng() % 2;
            bool const regex = rng() % 4 != 0;
            auto const r = Replacer::create(query, pick(replacements, rng() % 3), match_case, regex);
            // Rejection is a fine outcome for a random query, but it must come with a message that
            // can be shown.
            if (!r) {
                EXPECT_FALSE(r.error().message().empty()) << query;
                continue;
            }
            ++valid;
            std::vector<ByteRange> const ranges = found_in(text, query, r->compiled());
            for (std::size_t i = 0; i < ranges.size(); ++i) {
                ByteRange const m = ranges[i];
                ASSERT_LT(m.start, m.end) << query << " in " << text;
                // Checked before on_boundary, which reads the text at these offsets.
                ASSERT_LE(m.end, text.size());
                ASSERT_TRUE(on_boundary(text, m.start) && on_boundary(text, m.end)) << query << " in " << text;
                if (i > 0) {
                    // Equality is allowed because matches may touch, as {0,2} and {2,4} do in
                    // "ababab". Together with start < end this proves the ranges are sorted and
                    // disjoint.
                    ASSERT_LE(ranges[i - 1].end, m.start) << query << " in " << text;
                }
            }
            auto const replaced = replaced_all(text, query, r->replace(), match_case, regex);
            ASSERT_TRUE(replaced) << query << ": " << replaced.error().message();
            // Replacing and listing must see the same matches, otherwise the count reported after
            // a replace would differ from the hits found before it.
            EXPECT_EQ(replaced->second, ranges.size()) << query;
            // Every listed range must also be replaceable on its own. In regex mode this means
            // that matching again from m.start, with the earlier text still counted for "^" and
            // "\b", ends at m.end once more.
            for (ByteRange const m : ranges)
                EXPECT_TRUE(replacement_at(text, m.start, m.end, query, r->replace(), match_case, regex)) << query;
        }
        // The alphabet must leave enough valid patterns to mean something.
        EXPECT_GT(valid, 1000u);
    }

} // namespace find_tests
} // namespace wendle_editor::find
