/*
 * Splits short texts with the spelling functions and checks the byte ranges that come back, then
 * checks how counts are written with commas. A helper cuts the ranges out of the text so that the
 * long table can name plain words, while shorter checks compare the ranges themselves.
 */
#include "wendle_core/spelling.hpp"
#include "wendle_core/words.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ranges>
#include <string>
#include <vector>

namespace spelling_tests {

using wendle_core::spelling::Span;

// The ranges are half open, so second minus first is the length in bytes. Each word is copied and
// does not depend on the text staying alive.
std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> out;
    for (Span const& span : wendle_core::spelling::words_in(text)) {
        EXPECT_LT(span.first, span.second);
        EXPECT_LE(span.second, text.size());
        out.emplace_back(text.substr(span.first, span.second - span.first));
    }
    return out;
}

using Words = std::vector<std::string>;

TEST(Spelling, WordsOfATextAsByteRanges)
{
    struct Case {
        std::string text;
        Words want;
    };
    // A slash or underscore drops the whole chunk around it: "docs/path" gives neither "docs" nor
    // "path". A hyphen only splits, and a lone letter is no word, so "e-mail" leaves just "mail".
    std::vector<Case> const cases = {
        { "don't rock\u2019n\u2019roll", { "don't", "rock\u2019n\u2019roll" } },
        { "'quoted'", { "quoted" } },
        { "e-mail", { "mail" } },
        { "nai\u0308ve", { "nai\u0308ve" } },
        { "see docs/path now", { "see", "now" } },
        { "snake_case a=b <b>word</b> notes.md me@home x\\y `code` {a} |t| ^up ~tilde", {} },
        { "end. Hello, world!", { "end", "Hello", "world" } },
        { "NASA iPhone McDonald abc123 2nd x", {} },
        { "", {} },
        { " \t\u3000\n ", {} },
        { "3.14 is pi, e.g. or etc.", { "is", "pi", "or", "etc" } },
        { "\u00e9t\u00e9 \u00c9t\u00e9 stra\u00dfe", { "\u00e9t\u00e9", "\u00c9t\u00e9", "stra\u00dfe" } },
        { "it's' rock'", { "it's", "rock" } },
        { "(brackets) [and] \"quotes\"", { "brackets", "and", "quotes" } },
        { "a\u200dzwj ok", { "a\u200dzwj", "ok" } },
        { "\xff\xfe broken", { "broken" } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(words(c.text), c.want) << c.text;

    static_assert(std::ranges::input_range<decltype(wendle_core::spelling::words_in(""))>);
    std::vector<Span> spans;
    std::ranges::copy(wendle_core::spelling::words_in("one two"), std::back_inserter(spans));
    EXPECT_EQ(spans, (std::vector<Span> { { 0, 3 }, { 4, 7 } }));
}

TEST(Spelling, ChunksRunsAndTheirTests)
{
    using namespace wendle_core::spelling;
    std::vector<Span> got;
    for (Span const& s : chunks("  a bc\u00a0d "))
        got.push_back(s);
    // The no-break space takes bytes 6 and 7 in UTF-8, so the last chunk starts at 8.
    EXPECT_EQ(got, (std::vector<Span> { { 2, 3 }, { 4, 6 }, { 8, 9 } })) << "no-break space is white space";
    got.clear();
    for (Span const& s : runs("--ab'c'd-e"))
        got.push_back(s);
    // Apostrophes between letters stay inside the run, while the hyphen at byte 8 ends it.
    EXPECT_EQ(got, (std::vector<Span> { { 2, 8 }, { 9, 10 } }));
    EXPECT_TRUE(machine_made("v1.2"));
    EXPECT_FALSE(machine_made("end."));
    EXPECT_FALSE(machine_made(".net"));
    EXPECT_TRUE(is_word("Hello"));
    EXPECT_FALSE(is_word("HEllo"));
    EXPECT_FALSE(is_word("\u0661ab")) << "an Arabic-Indic digit is numeric";
}

TEST(Words, GroupedCounts)
{
    struct Case {
        uint64_t count;
        char const* want;
    };
    // The last count is the largest a uint64_t holds: twenty digits and six commas.
    for (Case const c : std::vector<Case> { { 0, "0" }, { 999, "999" }, { 1000, "1,000" }, { 1234567, "1,234,567" },
             { 18446744073709551615ull, "18,446,744,073,709,551,615" } })
        EXPECT_EQ(wendle_core::words::grouped(c.count), c.want);
}

} // namespace spelling_tests
