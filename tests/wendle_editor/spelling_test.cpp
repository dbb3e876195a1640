// Which words of a note's lines are marked misspelt, and when a line is
// checked again, with a fake speller that counts what it is asked.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rope/rope.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_editor/spelling.hpp"

namespace spelling_tests {

using namespace wendle_editor;
using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
namespace md = wendle_core::markdown;

// Stands in for a dictionary: `verdict` answers from the two word sets and logs each question in
// `asked`, so a test can check both what is marked and which words were looked up, in order. With
// both sets empty every word is correct.
class FakeSpeller : public spelling::Speller {
public:
    // The transparent `std::less<>` lets `contains` take the `string_view` given to `verdict`
    // without building a `std::string`.
    std::set<std::string, std::less<>> wrong;
    std::set<std::string, std::less<>> waiting;
    // A test raises this between two updates to play a changed dictionary; marks made under the
    // old number must then be dropped.
    std::uint64_t rev = 1;
    std::vector<std::string> asked;

    spelling::Verdict verdict(std::string_view word) override
    {
        // Logged before the answer is chosen, so words still waiting are counted too.
        asked.emplace_back(word);
        // Waiting wins over wrong: a word in both sets stays `Pending` until the test takes it out
        // of `waiting`.
        if (waiting.contains(word))
            return spelling::Verdict::Pending;
        return wrong.contains(word) ? spelling::Verdict::Misspelt : spelling::Verdict::Correct;
    }
    std::uint64_t revision() const override { return rev; }
    spelling::State state() const override { return spelling::State::Other; }
};

/// A note parsed as the editor parses it, with every line to check.
struct Note {
    explicit Note(std::string_view text)
        : rope(text)
        , lines(md::parse::parse_with(text, md::syntax::SyntaxRegistry {}))
    {
        // The indices include the empty line after a final newline, so a note of "a\n" gives two
        // lines to check.
        for (std::size_t i = 0; i < lines.size(); ++i)
            all.push_back(i);
    }
    // The marks live outside the note, so updating the same `Marks` from a second `Note` plays an
    // edit of the first.
    void update(spelling::Marks& marks, spelling::Speller& speller) const { marks.update(speller, rope, lines, all); }
    rope::Rope rope;
    std::vector<md::LineInfo> lines;
    std::vector<std::size_t> all;
};

TEST(SpellingMarks, WhatIsMarkedOnALine)
{
    struct Case {
        char const* name;
        char const* note;
        std::size_t line;
        // Half-open ranges in chars. In "naïve café recieve" the last word starts at char 11,
        // though at byte 13. In "dont' x" the closing apostrophe is left out, so the range ends at
        // 16 and not 17.
        Ranges marked;
    };
    Case const cases[] = {
        { "a misspelt word", "Thsi is wrong\n", 0, { { 0, 4 } } },
        { "a capital first letter is checked", "Hello there\n", 0, { { 0, 5 } } },
        { "inline code", "a `recieve` b\n", 0, {} },
        { "a link's text", "see [recieve](https://example.org) now\n", 0, { { 5, 12 } } },
        { "a wiki link", "see [[recieve]] now\n", 0, {} },
        { "a tag", "see #recieve now\n", 0, {} },
        { "a web address", "see https://recieve.org/x now\n", 0, {} },
        { "math", "see $recieve$ now\n", 0, {} },
        { "coloured text", "see <span style=\"color:red\">recieve</span> now\n", 0, {} },
        { "digits, inner capitals, one letter", "h2o iPhone NASA a\n", 0, {} },
        { "machine-made chunks", "e.g. one.two a/recieve b@recieve c_recieve\n", 0, {} },
        { "apostrophes inside keep a word whole", "don't don\u2019t dont' x\n", 0,
            { { 0, 5 }, { 6, 11 }, { 12, 16 } } },
        { "chars, not bytes", "naïve café recieve\n", 0, { { 11, 18 } } },
        { "a table row", "| a | b |\n|---|---|\n| recieve | x |\n", 2, { { 2, 9 } } },
        { "a heading", "# recieve\n", 0, { { 2, 9 } } },
        { "a setext heading's text", "recieve\n===\n", 0, { { 0, 7 } } },
        { "a list item", "- recieve\n", 0, { { 2, 9 } } },
        { "a quote", "> recieve\n", 0, { { 2, 9 } } },
        { "a fence line", "```recieve\nrecieve\n```\n", 0, {} },
        { "a line in a fence", "```\nrecieve\n```\n", 1, {} },
        { "indented code", "para\n\n    recieve\n", 2, {} },
        { "front matter", "---\ntitle: recieve\n---\n", 1, {} },
        { "display math", "$$\nrecieve\n$$\n", 1, {} },
        { "a setext underline", "Title\n---\n", 1, {} },
        { "a thematic break", "***\n", 0, {} },
    };
    for (Case const& c : cases) {
        FakeSpeller speller;
        // Words that must be skipped, such as "NASA", "h2o" and "one", are listed as wrong on
        // purpose: an empty result then shows they were passed over, not that they were found
        // correct.
        speller.wrong = { "Thsi", "Hello", "recieve", "iPhone", "NASA", "h2o", "one", "two", "don't", "don\u2019t",
            "dont", "dont'" };
        Note const note(c.note);
        spelling::Marks marks;
        note.update(marks, speller);
        spelling::LineMarks const* found = marks.find(c.line);
        ASSERT_NE(found, nullptr) << c.name << ": settled lines keep an entry, empty or not";
        EXPECT_EQ(found->ranges, c.marked) << c.name;
    }
}

TEST(SpellingMarks, ProseLinesByKindAndBlock)
{
    for (std::uint8_t kind = 0; kind <= 9; ++kind) {
        for (std::uint8_t block : { 0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 15, 17, 18, 30 }) {
            md::LineInfo info;
            info.kind = static_cast<md::LineKind>(kind);
            info.role.tag = static_cast<md::RoleTag>(block);
            // Both conditions must hold. Of the values tried, kinds 0, 1, 2, 3 and 8 and blocks 2,
            // 8, 18 and 30 pass, so kind 0 in block 18 is prose while kind 0 in block 17 and kind
            // 4 in block 18 are not.
            bool const kind_ok = kind != 4 && kind != 5 && kind != 6 && kind != 7 && kind != 9;
            bool const block_ok = block == 2 || block == 8 || block >= 18;
            // The kind and block are widened to `int` because a `uint8_t` would be printed as a
            // character.
            EXPECT_EQ(spelling::is_prose(info), kind_ok && block_ok) << int { kind } << "/" << int { block };
        }
    }
}

TEST(SpellingMarks, WordsNeverJoinAcrossSpans)
{
    FakeSpeller speller;
    speller.wrong = { "recieve", "ieve" };
    Note const note("**rec**ieve and `co`de\n");
    spelling::Marks marks;
    note.update(marks, speller);
    // The bold markers split "recieve" into "rec" and "ieve", so the whole word is not asked
    // although it is listed as wrong. "co" is code and is skipped, but the "de" touching it is
    // asked.
    EXPECT_EQ(speller.asked, (std::vector<std::string> { "rec", "ieve", "and", "de" }));
    EXPECT_EQ(marks.find(0)->ranges, (Ranges { { 7, 11 } }));
}

TEST(SpellingMarks, AWordNotKnownYetLeavesItsLineUnmarkedUntilAnswered)
{
    FakeSpeller speller;
    speller.wrong = { "teh" };
    speller.waiting = { "maybe" };
    Note const before("teh maybe\nteh\n");
    spelling::Marks marks;
    before.update(marks, speller);
    EXPECT_EQ(marks.find(0), nullptr);
    ASSERT_NE(marks.find(1), nullptr);

    // The line is asked again every time until every word is answered.
    speller.asked.clear();
    before.update(marks, speller);
    EXPECT_EQ(speller.asked, (std::vector<std::string> { "teh", "maybe" }));
    speller.waiting.clear();
    before.update(marks, speller);
    ASSERT_NE(marks.find(0), nullptr);
    EXPECT_EQ(marks.find(0)->ranges, (Ranges { { 0, 3 } }));

    // A line that was settled and now waits loses its marks.
    speller.waiting = { "maybe" };
    // The text has to differ here, since a settled line with the same text would be kept and not
    // asked about "maybe".
    Note const edited("teh maybe so\nteh\n");
    edited.update(marks, speller);
    EXPECT_EQ(marks.find(0), nullptr);
}

TEST(SpellingMarks, LinesAreCheckedAgainOnlyWhenTheirTextOrTheRevisionChanges)
{
    FakeSpeller speller;
    speller.wrong = { "teh" };
    Note const note("one teh\ntwo words\nthree more words\n");
    spelling::Marks marks;
    note.update(marks, speller);
    EXPECT_EQ(speller.asked.size(), 7u);

    speller.asked.clear();
    note.update(marks, speller);
    EXPECT_TRUE(speller.asked.empty()) << "unchanged lines are kept";

    // An edit checks its own line only.
    Note const edited("one teh\ntwo wrods\nthree more words\n");
    edited.update(marks, speller);
    EXPECT_EQ(speller.asked, (std::vector<std::string> { "two", "wrods" }));

    // Only the lines given are checked; the others keep their marks.
    speller.asked.clear();
    // Index 99 lies past the note's end and must be skipped without harm.
    std::vector<std::size_t> const first { 0, 99 };
    Note const changed("teh one\ntwo words again\nthree\n");
    marks.update(speller, changed.rope, changed.lines, first);
    EXPECT_EQ(speller.asked, (std::vector<std::string> { "teh", "one" }));
    EXPECT_EQ(marks.find(0)->ranges, (Ranges { { 0, 3 } }));
    ASSERT_NE(marks.find(2), nullptr);
    // Those come into view later and are checked then, their new text at last.
    speller.asked.clear();
    changed.update(marks, speller);
    EXPECT_EQ(speller.asked, (std::vector<std::string> { "two", "words", "again", "three" }));

    // A new revision forgets every line, the ones not given too.
    speller.rev = 2;
    marks.update(speller, changed.rope, changed.lines, first);
    EXPECT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks.find(2), nullptr);
}

TEST(SpellingMarks, MoreThan4096LinesStartOver)
{
    std::string text;
    for (std::size_t i = 0; i <= spelling::Marks::MOST_LINES; ++i)
        text += "line\n";
    Note const note(text);
    FakeSpeller speller;
    spelling::Marks marks;
    note.update(marks, speller);
    // The loop writes `MOST_LINES` + 1 lines and the final newline adds an empty one. A single
    // update may go over the limit; the entries are dropped by the next one, which then keeps the
    // one line it was given.
    EXPECT_EQ(marks.size(), spelling::Marks::MOST_LINES + 2);
    std::vector<std::size_t> const one { 3 };
    marks.update(speller, note.rope, note.lines, one);
    EXPECT_EQ(marks.size(), 1u);
}

} // namespace spelling_tests
