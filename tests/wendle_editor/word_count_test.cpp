/*
 * Tests the word count in two forms: words_in(), which counts a range of a rope's lines, and the
 * count an Editor keeps between edits. Tables of texts, characters and ranges settle what
 * words_in() must give. It then serves as the yardstick for the Editor, whose kept count has to
 * equal a full count after random edits. Whether a call did any counting is read from the
 * performance record of a frame wrapped around it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "rope/rope.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/word_count.hpp"
#include "wendle_perf/record.hpp"

namespace wendle_editor {
namespace word_count_tests {

    using wendle_core::document::Change;
    using wendle_core::document::Document;

    // The end is one past the number of lines, so this also relies on words_in() stopping at the
    // last line.
    std::size_t count(std::string_view text)
    {
        rope::Rope const r(text);
        return words_in(r, 0, r.len_lines() + 1);
    }

    // Replaces the characters from `from` up to but not including `to`: equal positions insert, an
    // empty text deletes. A failed ASSERT leaves only this helper, and the calling test goes on.
    void edit(Editor& e, std::size_t from, std::size_t to, std::string text)
    {
        ASSERT_TRUE(e.document.apply({ Change { std::move(text), from, to } }));
    }

    /// Whether the last frame record timed a word count.
    bool counted_in_frame(Editor& e)
    {
        // The count has to run between start() and frame() to land in this record. It also brings
        // the kept count up to date, so a second call without an edit in between finds nothing
        // timed.
        wendle_perf::FrameStart const started = wendle_perf::start();
        (void)e.word_count();
        (void)wendle_perf::frame(started, 0.0, std::nullopt, {});
        auto const& parts = wendle_perf::record().last->parts;
        return std::any_of(parts.begin(), parts.end(),
            [](wendle_perf::Part const& p) { return p.name.text() == "editor: word count"; });
    }

    TEST(WordCount, WordsAreRunsOfAnythingButWhiteSpace)
    {
        struct Case {
            char const* text;
            std::size_t words;
        };
        // Markup counts as part of a word, or as a word when it stands alone: "# Title" is 2, and
        // "[[a link]] and `code`" splits into "[[a", "link]]", "and" and "`code`". The zero-width
        // space U+200B doesn't separate words, while the no-break space does.
        Case const cases[] = {
            { "", 0 },
            { "   \n\t ", 0 },
            { "a  b", 2 },
            { "a\nb", 2 },
            { "a\r\nb\rc", 3 },
            { "well-known", 1 },
            { "**bold**", 1 },
            { "# Title", 2 },
            { "[[a link]] and `code`", 4 },
            { "a\u00A0b", 2 },
            { "a\u3000b", 2 },
            { "a\u2007b\u205Fc", 3 },
            { "a\u200Bb", 1 },
            { "caf\u00E9 na\u00EFve \U0001F600", 3 },
        };
        for (Case const& c : cases)
            EXPECT_EQ(count(c.text), c.words) << c.text;
    }

    TEST(WordCount, WhiteSpaceIsTheUnicodeList)
    {
        std::vector<char32_t> const spaces
            = { 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005,
                  0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000 };
        ASSERT_EQ(spaces.size(), 25u);
        std::size_t found = 0;
        // Counting every match up to 0x10FFF catches a character wrongly taken as white space; the
        // loop over the list then catches one that is missing, even if the totals agree.
        for (char32_t c = 0; c < 0x11000; ++c)
            found += is_white_space(c);
        EXPECT_EQ(found, spaces.size());
        for (char32_t c : spaces)
            EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
        for (char32_t c : { char32_t { 0x200B }, char32_t { 0x180E }, char32_t { 0xFEFF }, char32_t { 0x1F } })
            EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }

    TEST(WordCount, RangesOfLines)
    {
        rope::Rope const r("one two\nthree\n\nfour five six");
        struct Case {
            std::size_t first, end, words;
        };
        // The end is exclusive and may lie past the last line: 1 to 99 covers "three", the empty
        // line and "four five six", so 4 words. An empty range, or one that starts past the end,
        // gives 0.
        Case const cases[] = { { 0, 1, 2 }, { 1, 3, 1 }, { 2, 3, 0 }, { 3, 4, 3 }, { 1, 99, 4 }, { 3, 3, 0 },
            { 4, 9, 0 }, { 0, 4, 6 } };
        for (Case const& c : cases)
            EXPECT_EQ(words_in(r, c.first, c.end), c.words) << c.first << ".." << c.end;
    }

    TEST(WordCount, EditsRecountOnlyWhatChanged)
    {
        Editor e(Document("alpha beta\ngamma\ndelta"), 1);
        // Counts once before the first edit, so that the later answers start from a kept count.
        EXPECT_EQ(e.word_count(), 4u);
        // A space typed inside a word splits it.
        edit(e, 2, 2, " ");
        EXPECT_EQ(e.word_count(), 5u);
        // Joining two lines by taking out the break between two words.
        std::size_t const br = e.document.text().line_end(1);
        edit(e, br, br + 1, "");
        EXPECT_EQ(e.document.text().to_string(), "al pha beta\ngammadelta");
        EXPECT_EQ(e.word_count(), 4u);
        // Putting the break back splits them again.
        edit(e, br, br, "\n");
        EXPECT_EQ(e.word_count(), 5u);
    }

    TEST(WordCount, AnAnswerWithoutAnEditWalksNothing)
    {
        Editor e(Document("some words here"), 1);
        EXPECT_TRUE(counted_in_frame(e));
        EXPECT_FALSE(counted_in_frame(e));
        edit(e, 0, 0, "and ");
        EXPECT_TRUE(counted_in_frame(e));
        // Reads the kept count directly; the call just before has refreshed it to "and some words
        // here".
        EXPECT_EQ(e.words, 4u);
        EXPECT_FALSE(counted_in_frame(e));
    }

    TEST(WordCount, KeptCountMatchesAFullCountAfterRandomEdits)
    {
        // A fixed seed gives the same edits on every run, so a failing step number can be
        // reproduced.
        std::mt19937 rng(66);
        std::vector<std::string> const pieces
            = { "a", " ", "\n", "word ", "\u00A0", "\u3000x", "\r\n", "\u200B", "-", "  ", "\t", "\u00E9t\u00E9" };
        std::string start;
        for (int i = 0; i < 200; ++i)
            start += pieces[rng() % pieces.size()];
        Editor e(Document(start), 1);
        for (int step = 0; step < 400; ++step) {
            std::size_t const len = e.document.len_chars();
            std::size_t const from = len ? rng() % (len + 1) : 0;
            // Takes out at most 3 characters and never goes past the end: with 10 characters, from
            // 9 and a draw of 3, `to` is 10.
            std::size_t const to = std::min(len, from + rng() % 4);
            std::string const text = rng() % 3 == 0 ? std::string() : pieces[rng() % pieces.size()];
            edit(e, from, to, text);
            // Every third step goes unchecked, so the next count has to take in two edits at once:
            // the one at step 4 covers steps 3 and 4.
            if (step % 3 == 0)
                continue;
            rope::Rope const& now = e.document.text();
            ASSERT_EQ(e.word_count(), words_in(now, 0, now.len_lines())) << "step " << step;
        }
    }

} // namespace word_count_tests
} // namespace wendle_editor
