/*
 * Checks three layers of the query code in turn: how a typed line becomes words and filters, how a
 * needle is found in text, and which notes a filter lets through. The first two are driven by
 * tables of inputs and exact answers, and the needle search is also run on random bytes against a
 * simple loop. Filters are tested through parse, so a case there covers the spelling of the query
 * as well as the judgement of a note built in memory. The last tests tie tag filters to the tags
 * the vault reads from a note and put patterns to a note of a megabyte.
 */
#include "wendle_core/search/query.hpp"

#include "wendle_core/markdown/tags.hpp"
#include "wendle_core/vault/index.hpp"

#include <gtest/gtest.h>

#include <re2/re2.h>

#include <random>

namespace query_tests {

namespace fs = std::filesystem;
using namespace wendle_core::search;
namespace search = wendle_core::search;
using Kind = Filter::Kind;
using Words = std::vector<std::string>;
using Filters = std::vector<std::pair<Kind, std::string>>;

// Reduces each filter to its kind and text, which compare with == and print on failure. Order and
// repeats are kept, so "#a #a" must yield two entries.
Filters filters_of(Query const& query)
{
    Filters out;
    for (auto const& filter : query.filters)
        out.emplace_back(filter.kind, filter.text);
    return out;
}

// Words are lowered in ASCII alone, so "Äpfel" keeps its capital, while tags and paths are lowered
// in full. Anything that fails to form a filter falls back to a word with its prefix or slashes
// kept, as "/A(/" does when its pattern cannot be compiled.
TEST(SearchQuery, ReadsTermsIntoWordsAndFilters)
{
    struct Case {
        char const* query;
        Words words;
        Filters filters;
    };
    // A quotation mark may open in the middle of a term, but the closing one ends it: x"y z"w
    // gives "xy z" and then "w". Quoted text keeps its outer spaces, yet a term of nothing but
    // white space is dropped. The literal with the no-break space is split in pieces because a hex
    // escape swallows every hex digit after it, so "\xa0b" would be read as one escape.
    Case const cases[] = {
        // Tags: three spellings of one filter; the keyword alone is a word.
        { "tag:#work", {}, { { Kind::Tag, "work" } } },
        { "#work", {}, { { Kind::Tag, "work" } } },
        { "TAG:Work", {}, { { Kind::Tag, "work" } } },
        { "tag:", { "tag:" }, {} },
        { "tag:#", {}, { { Kind::Tag, "" } } },
        { "tag:##x", {}, { { Kind::Tag, "x" } } },
        { "#123", { "#123" }, {} },
        { "#12a", {}, { { Kind::Tag, "12a" } } },
        // Tags lower beyond ASCII, as the notes' own tags do.
        { "#\xc3\x84rger", {}, { { Kind::Tag, "\xc3\xa4rger" } } },
        { "tag:#\xc3\x84RGER", {}, { { Kind::Tag, "\xc3\xa4rger" } } },
        { "#", { "#" }, {} },
        { "#\"my tag\"", { "#my tag" }, {} },
        { "tag:\"a b\"", { "tag:a b" }, {} },
        // Exclusions.
        { "-", { "-" }, {} },
        { "-Foo", {}, { { Kind::Not, "foo" } } },
        { "-\"Big Plan\"", {}, { { Kind::Not, "big plan" } } },
        { "-\"\"", { "-" }, {} },
        // Paths: full Unicode lower case.
        { "path:", { "path:" }, {} },
        { "path:\"My Folder\"", {}, { { Kind::Path, "my folder" } } },
        { "Path:Work", {}, { { Kind::Path, "work" } } },
        { "path:\xc3\x84rger", {}, { { Kind::Path, "\xc3\xa4rger" } } },
        { "PATH:\"x\"", { "path:x" }, {} },
        // Patterns: compiled between slashes, or else a word.
        { "//", { "//" }, {} },
        { "/a|b/", {}, { { Kind::Regex, "a|b" } } },
        { "/A(/", { "/a(/" }, {} },
        { "/[/", { "/[/" }, {} },
        // Quotation marks.
        { "x\"y z\"w", { "xy z", "w" }, {} },
        { "x \"big plan\" y", { "x", "big plan", "y" }, {} },
        { "\"open end", { "open end" }, {} },
        { "foo\"bar\"", { "foobar" }, {} },
        { "\" hello \"", { " hello " }, {} },
        { "\"Tag:x\"", {}, { { Kind::Tag, "x" } } },
        // Case and white space.
        { "Plan \xc3\x84Pfel", { "plan", "\xc3\x84pfel" }, {} },
        { "a\xc2\xa0"
          "b\xe3\x80\x80"
          "c\td",
            { "a", "b", "c", "d" }, {} },
        { "plan plan #a #a", { "plan", "plan" }, { { Kind::Tag, "a" }, { Kind::Tag, "a" } } },
        // Nothing to search for.
        { "", {}, {} },
        { " \t\xe2\x80\x83 ", {}, {} },
        { "\"\" \" \"", {}, {} },
    };
    for (auto const& c : cases) {
        auto const query = parse(c.query);
        // Words and filters are compared apart, so the order within each list is pinned but not
        // how the two were mixed in the query.
        EXPECT_EQ(query.words, c.words) << c.query;
        EXPECT_EQ(filters_of(query), c.filters) << c.query;
    }
}

TEST(SearchQuery, FindsNeedlesIgnoringAsciiCase)
{
    // Puts "Needle" at byte 100 and "NEEDLE" at 100 + 6 + 93 = 199, flush with the end. A search
    // from 101 has to pass the first and still reach a match that ends on the last byte.
    std::string const long_text = std::string(100, 'x') + "Needle" + std::string(93, 'y') + "NEEDLE";
    struct Case {
        std::string_view haystack;
        std::string_view needle;
        size_t start;
        std::optional<size_t> found;
    };
    // The start is inclusive: "world" is found from 6 but not from 7. An empty needle is never
    // found, and a start past the end gives none.
    Case const cases[] = {
        { "Hello World", "world", 0, 6 },
        { "Hello World", "world", 6, 6 },
        { "Hello World", "world", 7, std::nullopt },
        { "Hello World", "", 0, std::nullopt },
        { "ab", "abc", 0, std::nullopt },
        { "ab", "b", 5, std::nullopt },
        { "aaa", "aa", 1, 1 },
        { "x\xc3\x84pfel", "\xc3\x84pfel", 0, 1 },
        { "\xc3\x84pfel", "\xc3\xa4pfel", 0, std::nullopt },
        { long_text, "needle", 0, 100 },
        { long_text, "needle", 101, 199 },
        { long_text, "needlf", 0, std::nullopt },
        // Only the first byte is tried in both cases.
        { "hello", "Hello", 0, std::nullopt },
        { "HELLO", "Hello", 0, 0 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(find(c.haystack, c.needle, c.start), c.found) << c.haystack << " / " << c.needle;
}

TEST(SearchQuery, FindAgreesWithAPlainScan)
{
    // The scan that find speeds up, as it is meant: the needle's first byte
    // as written or raised, the rest compared with ASCII capitals lowered.
    auto const plain = [](std::string_view haystack, std::string_view needle, size_t start) -> std::optional<size_t> {
        // Both helpers shift ASCII letters by 32 and leave other bytes alone, so the two bytes of
        // "Ä" and "ä" stay different.
        auto const low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        auto const up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        // The length test also covers a start beyond the end, and the test for an empty needle has
        // to come before needle[0] is read.
        for (size_t at = start; !needle.empty() && at + needle.size() <= haystack.size(); ++at) {
            // The first byte is raised but never lowered: a needle starting with "a" matches "a"
            // or "A", one starting with "A" matches "A" alone.
            if (haystack[at] != needle[0] && haystack[at] != up(needle[0]))
                continue;
            bool same = true;
            for (size_t each = 1; each < needle.size() && same; ++each)
                same = low(haystack[at + each]) == low(needle[each]);
            if (same)
                return at;
        }
        return std::nullopt;
    };
    // A fixed seed makes a failing round come back on the next run; taking remainders instead of a
    // library distribution keeps the numbers independent of the standard library.
    std::mt19937 random(11);
    // Eight bytes are few enough that short needles often occur. The two bytes of "ä" are drawn
    // separately, so broken UTF-8 turns up too and must be treated as plain bytes.
    std::string const alphabet = "abAB \n\xc3\xa4";
    auto const pick = [&](size_t length) {
        std::string out(length, ' ');
        for (char& c : out)
            c = alphabet[random() % alphabet.size()];
        return out;
    };
    for (int round = 0; round < 20000; ++round) {
        auto const haystack = pick(random() % 80);
        auto const needle = pick(random() % 5);
        // Starts run from 0 to one past the haystack's length, which takes in both the end itself
        // and a position beyond it.
        size_t const start = random() % (haystack.size() + 2);
        // The qualified name switches off argument-dependent lookup, which for two std::string
        // arguments would also consider std::find.
        ASSERT_EQ(search::find(haystack, needle, start), plain(haystack, needle, start))
            << "\"" << haystack << "\" / \"" << needle << "\" from " << start;
    }
}

TEST(SearchQuery, FiltersJudgeNotes)
{
    fs::path const root = "/vault";
    auto const note = [](std::string_view path, std::string_view text) {
        return std::pair { fs::path(path), Doc::sieved(path, std::string(text), std::nullopt) };
    };
    auto const tagged = note("/vault/Meetings.md", "---\ntags: [Work/Meetings]\n---\nbody");
    auto const mentions = note("/vault/m.md", "I work here\n#workshop");
    auto const hashed = note("/vault/h.md", "text #Work");
    auto const folder = note("/vault/My Folder/\xc3\x84rger.md", "first line\nPlan b");
    auto const outside = note("/elsewhere/vault.md", "x");
    auto const named = note("/vault/Budget.md", "numbers");
    auto const umlaut = note("/vault/u.md", "text #\xc3\x84rger/Alt");
    // Two capitals that lower to ASCII: the dotted I to "i" and a combining
    // dot, the Kelvin sign to "k".
    auto const dotted = note("/vault/d.md", "text #\xc4\xb0\xc5\x9f");
    auto const kelvin = note("/vault/k.md", "#\xe2\x84\xaam and #\xe2\x84\xaa");
    // Holds a reference, so the notes above must outlive the table; they are locals of the same
    // test.
    struct Case {
        char const* query;
        std::pair<fs::path, Doc> const& note;
        bool passes;
    };
    // A tag filter matches a whole tag or a parent of it: "#work" takes Work/Meetings but not
    // workshop, and "#meetings" does not reach the nested part. Paths are judged below the root,
    // so "path:vault" misses a note inside /vault yet finds /elsewhere/vault.md. Exclusions look
    // at the name as well as the text, while a pattern reads the text alone: "/ä/" misses the note
    // whose name has the letter.
    Case const cases[] = {
        { "#work", tagged, true },
        { "#work", mentions, false },
        { "#work", hashed, true },
        { "#meetings", tagged, false },
        { "#work/meetings", tagged, true },
        { "tag:#", tagged, false },
        { "#\xc3\x84rger", umlaut, true },
        { "#\xc3\xa4RGER/alt", umlaut, true },
        { "tag:\xc3\x84", umlaut, false },
        { "#\xc3\x84rgern", umlaut, false },
        { "#\xc4\xb0\xc5\x9f", dotted, true },
        { "tag:\xc4\xb0\xc5\x9f", dotted, true },
        { "#i\xcc\x87\xc5\x9f", dotted, true },
        { "#is", dotted, false },
        { "#k", kelvin, true },
        { "tag:km", kelvin, true },
        { "#K", kelvin, true },
        { "#kg", kelvin, false },
        { "path:\"my folder\"", folder, true },
        { "path:\xc3\xa4rger.md", folder, true },
        { "path:vault", folder, false },
        { "path:vault", outside, true },
        { "-plan", folder, false },
        { "-budget", named, false }, // only in the name
        { "-nothing", tagged, true },
        { "/^first/", folder, true },
        { "/^plan/", folder, false }, // ^ is the text's start, not a line's
        { "/line.plan/", folder, false }, // . does not match a line break
        { "/PLAN.B$/", folder, true },
        { "/\xc3\xa4/", folder, false },
    };
    for (auto const& c : cases) {
        auto const query = parse(c.query);
        // Stops the test before filters[0] is read from a query that parsed into words instead.
        ASSERT_EQ(query.filters.size(), 1U) << c.query;
        EXPECT_EQ(query.filters[0].passes(c.note.first, root, c.note.second), c.passes) << c.query;
    }
    // Case-insensitive beyond ASCII: the pattern matches the text's capital.
    auto const capital = note("/vault/c.md", "\xc3\x84rger");
    EXPECT_TRUE(parse("/\xc3\xa4rger/").filters[0].passes(capital.first, root, capital.second));
}

TEST(SearchQuery, ATagSearchFindsEveryTagThePaneFiles)
{
    // The tag pane files a note under each tag's key; searching that key,
    // or the tag as written, finds the note.
    char const* const texts[] = {
        "#\xc4\xb0stanbul #\xc4\xb0\xc5\x9f/\xc4\xb0\xc5\x9fler",
        "#\xe2\x84\xaailo #\xe2\x84\xaa",
        "---\ntags: [\xc4\xb0K, \xe2\x84\xaaING]\n---\nbody",
        "#\xc3\x84rger #Work/Meetings #\xce\xa3\xce\xbf\xcf\x86\xce\xaf\xce\xb1",
    };
    for (char const* text : texts) {
        auto const doc = Doc::sieved("/vault/n.md", text, std::nullopt);
        auto const tags = wendle_core::markdown::note_tags(text);
        // Without this a text whose tags were not recognised would pass with nothing checked.
        ASSERT_FALSE(tags.empty()) << text;
        for (auto const& tag : tags) {
            // The key comes from the vault index, while the tag as written leaves the lowering to
            // parse; both routes have to end at a filter that matches the note.
            for (std::string const& asked : { "tag:" + wendle_core::vault::tag_key(tag), "#" + tag }) {
                auto const query = parse(asked);
                ASSERT_EQ(query.filters.size(), 1U) << asked;
                EXPECT_TRUE(query.filters[0].passes("/vault/n.md", std::nullopt, doc)) << asked << " in " << text;
            }
        }
    }
}

TEST(SearchQuery, PatternsRunInLinearTimeOnLongNotes)
{
    // A pattern that backtracks exponentially elsewhere, over a note long
    // enough that a recursive matcher would run out of stack.
    auto const query = parse("/(a|aa)*$b/ /(x+x+)+y/");
    ASSERT_EQ(query.filters.size(), 2U);
    // The note is 1,048,576 times "a" and then 40 times "x", with no "b" or "y", so neither
    // pattern can match and the matcher has to exhaust the text before it may say so. No time is
    // measured: a matcher that backtracks would show as a test that does not finish.
    auto const doc = Doc::sieved("/v/long.md", std::string(1 << 20, 'a') + std::string(40, 'x'), std::nullopt);
    EXPECT_FALSE(query.filters[0].passes("/v/long.md", std::nullopt, doc));
    EXPECT_FALSE(query.filters[1].passes("/v/long.md", std::nullopt, doc));
}

} // namespace query_tests
