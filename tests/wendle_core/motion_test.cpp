/*
 * Checks cursor movement over text by grapheme, word, line and whole document. Grapheme boundaries
 * are compared with Unicode's own test data, and the step functions are then run on small ropes
 * where each expected position is written out. The last test goes through the single entry point
 * that picks a movement from a unit and a direction, and so ties the separate functions together.
 * Positions in a rope count chars, while the boundaries taken from a plain string count bytes.
 */
#include "wendle_core/motion.hpp"

#include "wendle_core/document/target.hpp"
#include "wendle_shared/utf8.hpp"

#include <gtest/gtest.h>

#include "support/skips.hpp"
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace motion_tests {

using namespace wendle_core;
using document::MotionUnit;

// Each data line lists hex code points with a sign before, between and after them. The test builds
// the text from the code points and notes its length at each ÷, so "÷ 000D × 000A ÷" gives the
// boundaries 0 and 2.
TEST(Motion, GraphemeBoundariesMatchUnicodeConformanceFile)
{
    std::ifstream file("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
    if (!file)
        WENDLE_MISSING("GraphemeBreakTest.txt", "package unicode-data (scripts/setup)");
    std::string line;
    size_t checked = 0;
    while (std::getline(file, line)) {
        // Drops the trailing comment. Without a '#', `find` returns npos and the whole line is
        // kept.
        std::string const body = line.substr(0, line.find('#'));
        if (body.find_first_not_of(" \t") == std::string::npos)
            continue;
        std::istringstream words(body);
        std::string word;
        std::string text;
        std::vector<size_t> expected;
        bool surrogate = false;
        while (words >> word) {
            if (word == "\xC3\xB7") { // ÷: a boundary here
                // The length so far is a byte offset, so the start of the text and its end are
                // both expected as boundaries.
                expected.push_back(text.size());
            } else if (word != "\xC3\x97") { // ×: no boundary
                auto const code = static_cast<char32_t>(std::stoul(word, nullptr, 16));
                // One surrogate marks the whole line, because dropping just that code point would
                // leave boundaries that belong to another text.
                surrogate = surrogate || (code >= 0xD800 && code <= 0xDFFF);
                wendle_shared::utf8::append(text, code);
            }
        }
        if (surrogate) // not representable in UTF-8
            continue;
        EXPECT_EQ(motion::grapheme_boundaries(text), expected) << line;
        ++checked;
    }
    // Keeps the test from passing when the file is empty or its lines are no longer understood.
    EXPECT_GT(checked, 500u);
}

// A step never stops inside a cluster, and at either end of the text it stays put: from 2 in "ab"
// the next position is 2. Flags pair up from the start of their run, so with four regional
// indicators the stops are 0, 2 and 4.
TEST(Motion, GraphemeStepsKeepClustersAndBreaksWhole)
{
    struct Case {
        char const* name;
        char const* text;
        size_t at;
        size_t next;
        size_t prev;
    };
    // Positions in chars.
    Case const cases[] = {
        { "letter with two combining marks", "e\u0301\u0323x", 0, 3, 0 },
        { "back over combining marks", "e\u0301\u0323x", 3, 4, 0 },
        { "emoji with skin tone", "a\U0001F44D\U0001F3FDb", 1, 3, 0 },
        { "flag pair steps at once", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 0, 2, 0 },
        { "second flag from its start", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2, 4, 0 },
        { "zwj family", "\U0001F468\u200D\U0001F469\u200D\U0001F467!", 0, 5, 0 },
        { "crlf moves two", "ab\r\ncd", 2, 4, 1 },
        { "after crlf back two", "ab\r\ncd", 4, 5, 2 },
        { "lone return", "ab\rcd", 2, 3, 1 },
        { "after leading line feed", "\nab", 1, 2, 0 },
        { "at end", "ab", 2, 2, 1 },
        { "at start", "ab", 0, 1, 0 },
    };
    for (auto const& c : cases) {
        rope::Rope const text(c.text);
        EXPECT_EQ(motion::next_grapheme(text, c.at), c.next) << c.name;
        EXPECT_EQ(motion::prev_grapheme(text, c.at), c.prev) << c.name;
    }
}

// One letter with 100 combining marks is a single cluster of 101 chars, so "b" stands at 101. A
// step that looked at a short, fixed stretch of text would stop somewhere among the marks.
TEST(Motion, GraphemeStepOverLongClusterWidensItsWindow)
{
    std::string text = "a";
    for (int i = 0; i < 100; ++i)
        text += "\u0301";
    text += "b";
    rope::Rope const rope(text);
    EXPECT_EQ(motion::next_grapheme(rope, 0), 101u);
    EXPECT_EQ(motion::prev_grapheme(rope, 101), 0u);
}

TEST(Motion, CharClasses)
{
    struct Case {
        char32_t c;
        motion::CharClass expected;
    };
    // Digits of other scripts and fractions such as U+00BD count as word characters, while a
    // combining mark on its own does not. U+0085 and U+2028 are classed as space; among these
    // cases only the line feed and the carriage return are line breaks.
    Case const cases[] = {
        { U' ', motion::CharClass::Space },
        { U'\t', motion::CharClass::Space },
        { U'\u0085', motion::CharClass::Space },
        { U'\u2028', motion::CharClass::Space },
        { U'\u3000', motion::CharClass::Space },
        { U'\n', motion::CharClass::LineBreak },
        { U'\r', motion::CharClass::LineBreak },
        { U'a', motion::CharClass::Word },
        { U'_', motion::CharClass::Word },
        { U'\u00E9', motion::CharClass::Word },
        { U'\u0663', motion::CharClass::Word },
        { U'\u00BD', motion::CharClass::Word },
        { U'.', motion::CharClass::Other },
        { U'\u0301', motion::CharClass::Other },
        { U'\U0001F600', motion::CharClass::Other },
    };
    for (auto const& c : cases)
        EXPECT_EQ(motion::class_of(c.c), c.expected) << static_cast<uint32_t>(c.c);
}

TEST(Motion, LineEnds)
{
    struct Case {
        char const* text;
        size_t line;
        size_t end;
    };
    Case const cases[] = {
        { "abc\r\ndef", 0, 3 },
        { "abc\r\n\r\nx", 1, 5 },
        { "a\r\rb", 1, 2 },
        { "x\nabc", 1, 5 },
        { "abc\n", 1, 4 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(motion::line_end(rope::Rope(c.text), c.line), c.end) << c.text;
}

TEST(Motion, SmartLineStartTogglesBetweenIndentAndStart)
{
    struct Case {
        char const* text;
        size_t at;
        size_t expected;
    };
    // The move goes to the end of the indent, or to the line start if it is already there. In
    // "x\n\t ab" the line starts at 2 and its indent ends at 4, so 5 gives 4 and 4 gives 2. On a
    // line of blanks the indent reaches the line's end.
    Case const cases[] = {
        { "  ab", 3, 2 }, { "  ab", 2, 0 }, { "  ab", 0, 2 }, { "x\n\t ab", 5, 4 }, { "x\n\t ab", 4, 2 },
        { "   ", 1, 3 }, { "   ", 3, 0 }, { "ab", 1, 0 }, { "\u3000ab", 2, 0 }, // only spaces and tabs count as indent
    };
    for (auto const& c : cases)
        EXPECT_EQ(motion::smart_line_start(rope::Rope(c.text), c.at), c.expected) << c.text << " at " << c.at;
}

TEST(Motion, WordRange)
{
    struct Case {
        char const* name;
        char const* text;
        size_t at;
        size_t start;
        size_t end;
    };
    // A word that ends at the position is preferred to a space or punctuation after it, so 3 in
    // "one two" gives 0 to 3. Between two line breaks the range is empty, and a position past the
    // end comes back unchanged as an empty range.
    Case const cases[] = {
        { "inside a word", "one two", 5, 4, 7 },
        { "just after a word before a space", "one two", 3, 0, 3 },
        { "at end of text after a word", "one two", 7, 4, 7 },
        { "run of spaces", "a   b", 2, 1, 4 },
        { "punctuation run", "a,,b", 2, 1, 3 },
        { "word wins over punctuation after it", "ab.", 2, 0, 2 },
        { "start of empty line", "ab\n\ncd", 3, 3, 3 },
        { "empty text", "", 0, 0, 0 },
        { "line break never joins", "ab\ncd", 3, 3, 5 },
        { "unicode letters", "na\u00EFve x", 2, 0, 5 },
        { "past the end", "ab", 5, 5, 5 },
    };
    for (auto const& c : cases) {
        auto const [start, end] = motion::word_range(rope::Rope(c.text), c.at);
        EXPECT_EQ(start, c.start) << c.name;
        EXPECT_EQ(end, c.end) << c.name;
    }
}

TEST(Motion, WordSteps)
{
    struct Case {
        char const* name;
        char const* text;
        size_t at;
        size_t next;
        size_t prev;
    };
    // Spaces are crossed together with the word beyond them, so 2 in "ab   cd" goes to 7. A line
    // break stops the step on its near side unless the step starts right at it, in which case the
    // break is crossed whole.
    Case const cases[] = {
        { "word then full stop", "abc.def", 0, 3, 0 },
        { "from the full stop", "abc.def", 3, 4, 0 },
        { "across spaces", "ab   cd", 2, 7, 0 },
        { "back over spaces to word start", "ab   cd", 5, 7, 0 },
        { "before crlf steps over it", "ab\r\ncd", 2, 4, 0 },
        { "after crlf steps back over it", "ab\r\ncd", 4, 6, 2 },
        { "spaces before break stop at it", "ab  \ncd", 2, 4, 0 },
        { "spaces after break stop after it", "ab\n  cd", 5, 7, 3 },
        { "at end", "ab", 2, 2, 0 },
        { "trailing spaces to end", "ab  ", 2, 4, 0 },
    };
    for (auto const& c : cases) {
        rope::Rope const text(c.text);
        EXPECT_EQ(motion::next_word(text, c.at), c.next) << c.name;
        EXPECT_EQ(motion::prev_word(text, c.at), c.prev) << c.name;
    }
}

TEST(Motion, TargetPicksTheUnit)
{
    // The text has 12 chars: "one" at 2 to 5, "two" at 6 to 9, CR LF at 9 to 11 and "x" at 11.
    rope::Rope const text("  one two\r\nx");
    struct Case {
        size_t at;
        MotionUnit unit;
        bool forward;
        size_t expected;
    };
    // Unit byte 7 moves from 3 to 4, as a grapheme step does; from there a word step would reach 5
    // and a line step 9.
    Case const cases[] = {
        { 5, MotionUnit::Line, true, 9 },
        { 5, MotionUnit::Line, false, 2 },
        { 2, MotionUnit::Line, false, 0 },
        { 5, MotionUnit::Whole, true, 12 },
        { 5, MotionUnit::Whole, false, 0 },
        { 2, MotionUnit::Word, true, 5 },
        { 5, MotionUnit::Word, false, 2 },
        { 9, MotionUnit::Grapheme, true, 11 },
        { 11, MotionUnit::Grapheme, false, 9 },
        { 3, document::motion_unit_from_byte(7), true, 4 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(document::target(text, c.at, c.unit, c.forward), c.expected) << c.at;
}

} // namespace motion_tests
