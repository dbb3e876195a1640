/*
 * Covers the document's core: line breaks, selections, caret motion, change lists and the undo
 * history. Positions count chars, and the ranges in one change list all refer to the text before
 * any of its changes. Tests that depend on time use a fixture with a clock they advance
 * themselves, as the time between two commits helps decide whether they share an undo step.
 * Refused input is checked against the full state before the call, since a failed edit has to
 * leave text, selections and history as they were.
 */
#include "wendle_core/document/document.hpp"

#include "support/document_fixture.hpp"
#include "support/result_matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace document_tests {

using namespace wendle_core::document;
using namespace std::chrono_literals;
using wendle_shared::ErrorKind;
using namespace wendle_test;

using Fixture = wendle_test::DocumentFixture;

TEST(Document, NewlineFollowsTheOpeningText)
{
    struct Case {
        char const* text;
        char const* newline;
    };
    // One CRLF anywhere is enough, even after a plain LF. A lone CR never counts, nor does LF
    // followed by CR.
    Case const cases[] = {
        { "a\r\nb", "\r\n" },
        { "a\nb\r\nc", "\r\n" },
        { "a\nb", "\n" },
        { "a\rb", "\n" },
        { "a\n\rb", "\n" },
        { "", "\n" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(Document(c.text).newline(), c.newline) << c.text;

    Document const crlf("x\r\n");
    // LF and CRLF both become the document's break, while a lone CR is kept as it is.
    EXPECT_EQ(crlf.normalize_newlines("a\nb\r\nc\rd"), "a\r\nb\r\nc\rd");
    Document const lf("x\n");
    EXPECT_EQ(lf.normalize_newlines("a\nb\r\nc\rd"), "a\nb\nc\rd");
}

TEST(Document, PositionMapping)
{
    struct Case {
        char const* name;
        // A position in the text before the changes.
        size_t at;
        std::vector<Change> changes;
        size_t expected;
    };
    // After a change a position moves by the difference in length: with three chars put in at 1
    // and 5..9 removed, 20 becomes 20 + 3 - 4 = 19. The last row replaces one char by two, so 3
    // becomes 4, although the new text is five bytes long.
    std::vector<Case> const cases = {
        { "insertion at the caret goes before it", 5, { { "ab", 5, 5 } }, 7 },
        { "inside a replaced range lands at its start", 6, { { "ab", 4, 8 } }, 4 },
        { "at the end of a replaced range lands after the new text", 8, { { "ab", 4, 8 } }, 6 },
        { "before every change", 2, { { "ab", 4, 8 } }, 2 },
        { "after two changes", 20, { { "xyz", 1, 1 }, { "", 5, 9 } }, 19 },
        { "multi-byte text counts chars", 3, { { "\u00e9\u20ac", 0, 1 } }, 4 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(map_position(c.at, c.changes), c.expected) << c.name;
}

TEST(Document, NormalizeMergesAndCarriesThePrimary)
{
    // A fresh document has primary 0, so the first selection given is the
    // primary one going in.
    struct Case {
        char const* name;
        std::vector<Selection> input;
        // Anchor first, then head, so a backward range has the larger number in front.
        std::vector<std::pair<size_t, size_t>> output;
        size_t primary;
    };
    // Ranges merge when they overlap; merely touching is enough only if one of them is a caret.
    // The union of 4..9 and the backward range from 6 to 2 is 2..9 and stays backward. In the row
    // with 7..12 and 5..8 the primary range becomes part of 5..12, which is entry 1 after sorting.
    std::vector<Case> const cases = {
        { "touching ranges stay two", { Selection::range(3, 5), Selection::range(0, 3) }, { { 0, 3 }, { 3, 5 } }, 1 },
        { "caret touching a range merges", { Selection::caret(3), Selection::range(3, 5) }, { { 3, 5 } }, 0 },
        { "two equal carets", { Selection::caret(4), Selection::caret(4) }, { { 4, 4 } }, 0 },
        { "backward range keeps its direction", { Selection::range(4, 9), Selection::range(6, 2) }, { { 9, 2 } }, 0 },
        { "sorted by start", { Selection::caret(9), Selection::caret(1), Selection::caret(5) },
            { { 1, 1 }, { 5, 5 }, { 9, 9 } }, 2 },
        { "primary follows the merged entry", { Selection::range(7, 12), Selection::caret(1), Selection::range(5, 8) },
            { { 1, 1 }, { 5, 12 } }, 1 },
        { "overlap inside a larger range", { Selection::range(2, 3), Selection::range(0, 10) }, { { 0, 10 } }, 0 },
    };
    for (auto const& c : cases) {
        // Long enough that none of the positions above is clamped.
        Document doc(std::string(20, 'x'));
        doc.set_selections(c.input);
        EXPECT_EQ(ends(doc.selections()), c.output) << c.name;
        EXPECT_EQ(doc.primary(), c.primary) << c.name;
    }
}

TEST(Document, NormalizeWithNoMatchingHeadFallsBackToFirst)
{
    Document doc("abcdefghij");
    doc.set_selections({ Selection::caret(8), Selection::range(2, 4) });
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 2, 4 }, { 8, 8 } }));
    EXPECT_EQ(doc.primary(), 1u); // the caret at 8 was primary and kept its head
    doc.set_selections({ Selection::range(1, 3), Selection::range(2, 6) });
    EXPECT_EQ(doc.primary(), 0u);
    // Both ranges overlap and leave a single entry, so 0 is the only valid index.
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 1, 6 } }));
}

TEST(Document, CallerSelectionsAreClampedAndKeepStickyX)
{
    Document doc("abc");
    // The fields are the sticky x, the anchor and the head. Only the head of 99 lies outside the
    // three chars and is pulled back.
    doc.set_selections({ Selection { 12.5f, 1, 99 } });
    ASSERT_EQ(doc.selections().size(), 1u);
    EXPECT_EQ(doc.selections()[0].head, 3u);
    EXPECT_EQ(doc.selections()[0].sticky_x, 12.5f);
    doc.select_all();
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 0, 3 } }));
}

TEST(Document, EditEachDropsOverlappingEditAndMapsItsCaret)
{
    // Two carets both deleting the char before them, the second's edit
    // reaching into the first's.
    Document doc("abcdef");
    doc.set_selections({ Selection::caret(3), Selection::caret(3) });
    doc.set_selections({ Selection::caret(2), Selection::caret(4) });
    // Both callbacks see the text before any edit. Their ranges 1..3 and 2..4 overlap, so only the
    // first is applied; a list with both would be refused. The caret at 4 is then mapped through
    // the kept deletion and ends at 2, just as if it had asked for no edit.
    auto result
        = doc.edit_each(EditKind::Delete, [](Document const&, Selection const& s) -> std::optional<SelectionEdit> {
              if (s.head == 2)
                  return SelectionEdit { 1, 3, "", std::nullopt };
              return SelectionEdit { 2, 4, "", std::nullopt };
          });
    ASSERT_THAT(result, IsOk());
    EXPECT_EQ(doc.text().to_string(), "adef");
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 1, 1 }, { 2, 2 } }));
    ASSERT_EQ(doc.undo_entries().size(), 1u);
    EXPECT_EQ(doc.undo_entries()[0].txns[0].changes.size(), 1u);
}

TEST(Document, EditEachPlacesCaretsAndShifts)
{
    Document doc("ab cd ef");
    doc.set_selections({ Selection::caret(0), Selection::caret(3), Selection::caret(6) });
    auto result
        = doc.edit_each(EditKind::Other, [](Document const&, Selection const& s) -> std::optional<SelectionEdit> {
              // Returning nothing leaves the text here alone, yet the caret still moves from 3 to
              // 5 because of the two chars put in before it.
              if (s.head == 3)
                  return std::nullopt;
              // The pair is counted from the start of the inserted text. The stars land at 8, so 1
              // puts the caret at 9, between them. Without a pair, as for the first caret, it goes
              // behind the new text.
              if (s.head == 6)
                  return SelectionEdit { 6, 6, "**", std::pair<size_t, size_t> { 1, 1 } };
              return SelectionEdit { 0, 0, "> ", std::nullopt };
          });
    ASSERT_THAT(result, IsOk());
    EXPECT_EQ(doc.text().to_string(), "> ab cd **ef");
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 2, 2 }, { 5, 5 }, { 9, 9 } }));
}

TEST(Document, SelectedLinesLeaveOutALineTheSelectionOnlyTouches)
{
    // Three chars to a line with its break, so line n starts at 3 * n.
    Document doc("l0\nl1\nl2\nl3\nl4\nl5");
    struct Case {
        std::vector<Selection> selections;
        std::vector<size_t> lines;
    };
    std::vector<Case> const cases = {
        { { Selection::range(6, 12) }, { 2, 3 } },
        { { Selection::caret(12) }, { 4 } },
        { { Selection::range(1, 4), Selection::caret(4), Selection::range(16, 17) }, { 0, 1, 5 } },
        { { Selection::range(12, 6) }, { 2, 3 } },
    };
    for (auto const& c : cases) {
        doc.set_selections(c.selections);
        EXPECT_EQ(doc.selected_lines(), c.lines);
    }
}

TEST(Document, SelectedTextJoinsWithTheDocumentsNewline)
{
    Document doc("one two\r\nthree");
    // CR and LF are two chars, so the last word fills 9..14. The caret adds neither text nor a
    // break, and the backward range is copied in reading order.
    doc.set_selections({ Selection::range(0, 3), Selection::caret(5), Selection::range(14, 9) });
    EXPECT_EQ(doc.selected_text(), "one\r\nthree");
    doc.set_selection(Selection::caret(2));
    EXPECT_EQ(doc.selected_text(), "");
}

TEST(Document, SelectNextOccurrence)
{
    Document doc("foo bar foo  foo");
    // From a caret the first call only selects the word around it; the search for another one
    // starts with the second call.
    doc.set_selection(Selection::caret(1));
    doc.select_next_occurrence();
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 0, 3 } }));
    doc.select_next_occurrence();
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 0, 3 }, { 8, 11 } }));
    // The newly added occurrence becomes the primary one.
    EXPECT_EQ(doc.primary(), 1u);
    doc.select_next_occurrence();
    doc.select_next_occurrence(); // all selected: nothing changes
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 0, 3 }, { 8, 11 }, { 13, 16 } }));

    // The last one selected first: wraps to the start.
    doc.set_selection(Selection::range(13, 16));
    // The primary is the match found last, and that one sorts first here, hence index 0.
    doc.select_next_occurrence();
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 0, 3 }, { 13, 16 } }));
    EXPECT_EQ(doc.primary(), 0u);

    // Just after a word selects it; between spaces selects the spaces.
    doc.set_selection(Selection::caret(7));
    // Position 7 lies between the r and a space, and the word wins over the space.
    doc.select_next_occurrence();
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 4, 7 } }));
    doc.set_selection(Selection::caret(12));
    doc.select_next_occurrence();
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 11, 13 } }));
}

TEST(Document, MoveHorizontal)
{
    Document doc("ab cd\nef");
    doc.set_selections({ Selection::range(1, 4) });
    // The arguments after the unit are forward and extend. Without extend a range collapses to the
    // end it moves towards: 1..4 becomes a caret at 4 and does not go on to 5.
    doc.move_horizontal(MotionUnit::Grapheme, true, false);
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 4, 4 } }));
    doc.move_horizontal(MotionUnit::Grapheme, true, false);
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 5, 5 } }));
    // Extending leaves the anchor at 5 and moves only the head, to the start of the word at 3.
    doc.move_horizontal(MotionUnit::Word, false, true);
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 5, 3 } }));
    doc.move_horizontal(MotionUnit::Grapheme, false, false);
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 3, 3 } }));
    // A horizontal move drops the remembered x, since the column it stood for no longer holds.
    doc.set_selections({ Selection { 3.0f, 0, 0 }, Selection::caret(7) });
    doc.move_horizontal(MotionUnit::Line, true, false);
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 5, 5 }, { 8, 8 } }));
    EXPECT_FALSE(doc.selections()[0].sticky_x);
}

TEST(Document, JoinRules)
{
    struct Case {
        char const* name;
        // Time between the two commits.
        std::chrono::milliseconds gap;
        EditKind first;
        EditKind second;
        bool move_caret;
        bool join_next;
        size_t entries;
    };
    // To join, both commits need the same kind, Insert or Delete, a short gap, and selections
    // still where the first one left them. The limit lies between 500 and 950 ms. join_next lifts
    // the conditions on kind and time but not the one on selections. The kind is whatever label
    // the caller passes: in the last row text is inserted under Delete and still joins.
    std::vector<Case> const cases = {
        { "inserts 500 ms apart join", 500ms, EditKind::Insert, EditKind::Insert, false, false, 1 },
        { "inserts 950 ms apart do not", 950ms, EditKind::Insert, EditKind::Insert, false, false, 2 },
        { "a moved caret breaks the run", 100ms, EditKind::Insert, EditKind::Insert, true, false, 2 },
        { "insert then delete", 100ms, EditKind::Insert, EditKind::Delete, false, false, 2 },
        { "two other commits", 100ms, EditKind::Other, EditKind::Other, false, false, 2 },
        { "join_next skips kind and time", 5000ms, EditKind::Other, EditKind::Other, false, true, 1 },
        { "join_next still needs lined-up selections", 100ms, EditKind::Insert, EditKind::Insert, true, true, 2 },
        { "deletes join too", 300ms, EditKind::Delete, EditKind::Delete, false, false, 1 },
    };
    for (auto const& c : cases) {
        Fixture f("hello world");
        f.doc.set_selection(Selection::caret(5));
        ASSERT_THAT(f.doc.commit({ Change { "x", 5, 5 } }, { Selection::caret(6) }, c.first), IsOk());
        f.clock.advance(c.gap);
        if (c.move_caret)
            f.doc.set_selection(Selection::caret(2));
        f.doc.set_join_next(c.join_next);
        size_t const at = f.doc.selections()[0].head;
        ASSERT_THAT(f.doc.commit({ Change { "y", at, at } }, { Selection::caret(at + 1) }, c.second), IsOk());
        EXPECT_EQ(f.doc.undo_entries().size(), c.entries) << c.name;
        // The flag is good for one commit and is used up even if that commit did not join.
        EXPECT_FALSE(f.doc.join_next()) << c.name;
        if (c.entries == 1) {
            EXPECT_EQ(f.doc.undo_entries()[0].kind, c.first) << c.name;
            // A joined entry takes the time of the later commit, but keeps the kind of the first.
            EXPECT_EQ(f.doc.undo_entries()[0].at, f.clock.now().time_since_epoch()) << c.name;
            std::string const edited = f.doc.text().to_string();
            ASSERT_TRUE(f.doc.undo()) << c.name;
            // One undo takes back both letters, as they share an entry.
            EXPECT_EQ(f.doc.text().to_string(), "hello world") << c.name;
            ASSERT_TRUE(f.doc.redo()) << c.name;
            EXPECT_EQ(f.doc.text().to_string(), edited) << c.name;
        }
    }
}

TEST(Document, TypingAlongALineIsKeptAsOneChange)
{
    struct Case {
        char const* name;
        Selection start;
        char const* typed;
        char const* result;
    };
    // Each key is its own commit; a run typed at the caret costs one change
    // in the undo step, not a transaction per key.
    std::vector<Case> const cases = {
        { "at a caret", Selection::caret(5), "abc", "helloabc world" },
        { "over a selection", Selection::range(0, 5), "h\u00e9y", "h\u00e9y world" },
    };
    for (Case const& c : cases) {
        Fixture f("hello world");
        f.doc.set_selection(c.start);
        std::string_view const typed = c.typed;
        for (size_t at = 0; at < typed.size();) {
            // Takes one whole UTF-8 char at a time: bytes of the form 10xxxxxx continue the char
            // before them, so the two bytes of é go in with a single insert and never as broken
            // halves.
            size_t length = 1;
            while (at + length < typed.size() && (static_cast<unsigned char>(typed[at + length]) & 0xC0) == 0x80)
                ++length;
            f.doc.insert(typed.substr(at, length));
            f.clock.advance(100ms);
            at += length;
        }
        ASSERT_EQ(f.doc.text().to_string(), c.result) << c.name;
        ASSERT_EQ(f.doc.undo_entries().size(), 1u) << c.name;
        // In the second case the first key replaces the selection and the later ones only insert,
        // and they still end up in the one change.
        ASSERT_EQ(f.doc.undo_entries()[0].txns.size(), 1u) << c.name;
        EXPECT_EQ(f.doc.undo_entries()[0].txns[0].changes.size(), 1u) << c.name;
        // The running total must agree with a fresh count after changes were merged, or trimming
        // by size would work from a wrong figure.
        EXPECT_EQ(f.doc.undo_bytes(), text_bytes(f.doc.undo_entries()[0].txns)) << c.name;
        ASSERT_TRUE(f.doc.undo()) << c.name;
        EXPECT_EQ(f.doc.text().to_string(), "hello world") << c.name;
        // Undo brings back the selection from before the first key, not the one before the last.
        EXPECT_EQ(f.doc.selections(), (std::vector<Selection> { c.start })) << c.name;
        ASSERT_TRUE(f.doc.redo()) << c.name;
        EXPECT_EQ(f.doc.text().to_string(), c.result) << c.name;
    }
}

TEST(Document, EmptyCommitOnlyClearsJoinNext)
{
    // Typing and undoing first gives the document a redo entry that a careless commit could throw
    // away.
    Fixture f("abc");
    f.type(1, "x");
    ASSERT_TRUE(f.doc.undo());
    f.doc.set_join_next(true);
    uint64_t const edits = f.doc.edits();
    ASSERT_THAT(f.doc.commit({}, { Selection::caret(3) }, EditKind::Insert), IsOk());
    EXPECT_FALSE(f.doc.join_next());
    // The caret at 3 passed with the empty commit is not taken over; the one restored by the undo
    // stays.
    EXPECT_EQ(ends(f.doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 0, 0 } }));
    EXPECT_EQ(f.doc.edits(), edits);
    EXPECT_EQ(f.doc.redo_entries().size(), 1u);
}

TEST(Document, BadChangeListsAreRefusedAndChangeNothing)
{
    struct Case {
        char const* name;
        std::vector<Change> changes;
        char const* message;
    };
    // Numbers in the messages count from 1. In the first row the insertion at 2 would be fine
    // alone, but the list is refused as a whole. Its second range is measured against the original
    // 10 chars, not against the text with x already in it.
    std::vector<Case> const cases = {
        { "past the end", { { "x", 2, 2 }, { "", 8, 12 } },
            "change 2 of 2 (8..12) reaches past the end of the text (10 chars)" },
        { "from after to", { { "x", 4, 3 } }, "change 1 of 1 (4..3) ends before it starts" },
        { "descending", { { "x", 5, 6 }, { "y", 1, 2 } },
            "change 2 of 2 (1..2) overlaps or comes before change 1 of 2 (5..6)" },
        { "overlapping", { { "x", 1, 4 }, { "y", 3, 5 } },
            "change 2 of 2 (3..5) overlaps or comes before change 1 of 2 (1..4)" },
    };
    for (auto const& c : cases) {
        Fixture f("0123456789");
        // The two pieces join into one step, so a single undo leaves no undo entries and one redo
        // entry, which a refused call must not touch.
        f.type(2, "ab");
        f.type(4, "c");
        ASSERT_TRUE(f.doc.undo());
        f.doc.set_join_next(true);
        auto const text = f.doc.text().to_string();
        auto const selections = f.doc.selections();
        auto const edits = f.doc.edits();
        auto const bytes = f.doc.undo_bytes();
        f.clock.advance(10ms);

        // All three ways in are tried on the same document, so a change made by an earlier one
        // would show up in the checks below.
        EXPECT_THAT(f.doc.apply(c.changes), FailedWith(ErrorKind::InvalidInput, c.message)) << c.name;
        EXPECT_THAT(f.doc.commit(c.changes, { Selection::caret(0) }, EditKind::Insert),
            FailedWith(ErrorKind::InvalidInput, c.message))
            << c.name;
        EXPECT_THAT(f.doc.commit_mapped(c.changes, EditKind::Other), FailedWithKind(ErrorKind::InvalidInput));

        EXPECT_EQ(f.doc.text().to_string(), text) << c.name;
        EXPECT_EQ(f.doc.selections(), selections) << c.name;
        EXPECT_EQ(f.doc.edits(), edits) << c.name;
        EXPECT_EQ(f.doc.undo_bytes(), bytes) << c.name;
        EXPECT_EQ(f.doc.undo_entries().size(), 0u) << c.name;
        EXPECT_EQ(f.doc.redo_entries().size(), 1u) << c.name;
        // A refused commit keeps the flag, unlike an empty one, which clears it.
        EXPECT_TRUE(f.doc.join_next()) << c.name;
    }
}

TEST(Document, ApplyGivesTheInverseAndCountsEdits)
{
    Document doc("h\u00e9llo w\u00f6rld");
    auto inverse = doc.apply({ { "J", 0, 1 }, { "", 5, 6 }, { "\u20ac\u20ac", 11, 11 } });
    ASSERT_THAT(inverse, IsOk());
    EXPECT_EQ(doc.text().to_string(), "J\u00e9llow\u00f6rld\u20ac\u20ac");
    // The inverse is written in positions of the new text. Removing the space moves the insertion
    // at 11 to 10, so its two chars are undone as 10..12, and the space goes back in at 5.
    EXPECT_EQ(*inverse, (std::vector<Change> { { "h", 0, 1 }, { " ", 5, 5 }, { "", 10, 12 } }));
    EXPECT_EQ(doc.edits(), 1u);
    ASSERT_THAT(doc.apply(*inverse), IsOk());
    EXPECT_EQ(doc.text().to_string(), "h\u00e9llo w\u00f6rld");
    // An empty list still counts as an edit in apply, whereas an empty commit leaves the count
    // alone.
    ASSERT_THAT(doc.apply({}), IsOk());
    EXPECT_EQ(doc.edits(), 3u);
}

TEST(Document, TakeOutDeletesRangesAsOneStep)
{
    Document doc("a-b-c-d");
    doc.set_selection(Selection::caret(7));
    // The ranges all refer to the text as it is now, so they need no adjusting for the dashes
    // removed before them. Three chars disappear in front of the caret at 7, which leaves it at 4.
    ASSERT_THAT(doc.take_out({ { 1, 2 }, { 3, 4 }, { 5, 6 } }), IsOk());
    EXPECT_EQ(doc.text().to_string(), "abcd");
    EXPECT_EQ(ends(doc.selections()), (std::vector<std::pair<size_t, size_t>> { { 4, 4 } }));
    ASSERT_EQ(doc.undo_entries().size(), 1u);
    EXPECT_EQ(doc.undo_entries()[0].kind, EditKind::Other);
}

TEST(Document, TrimUndoKeepsTheNewestThousandEntries)
{
    {
        Fixture f("");
        for (size_t i = 0; i < 1001; ++i) {
            // A full second is too long a gap for joining, so each letter becomes an entry of its
            // own.
            f.clock.advance(1s);
            f.type(i, "a");
        }
        EXPECT_EQ(f.doc.undo_entries().size(), 1000u);
        // The oldest entry, the letter put in at 0, was dropped, and its byte was taken off the
        // total as well.
        EXPECT_EQ(f.doc.undo_entries().front().txns[0].changes[0].from, 1u);
        EXPECT_EQ(f.doc.undo_bytes(), 1000u);
    }
}

TEST(Document, TrimUndoDropsOlderEntriesBeyondSixteenMebibytes)
{
    Fixture f("");
    f.type(0, std::string(20 * 1024 * 1024, 'a'));
    EXPECT_EQ(f.doc.undo_entries().size(), 1u); // the newest stays however large
    EXPECT_EQ(f.doc.undo_bytes(), 20u * 1024 * 1024);
    // The pause keeps the next text out of the large entry; joined, the two would be one newest
    // entry and nothing could be dropped.
    f.clock.advance(1s);
    f.doc.set_selection(Selection::caret(0));
    f.type(0, "bc");
    // Once it is no longer the newest, the 20 MiB entry counts against the limit and goes, which
    // leaves only the two bytes of bc.
    ASSERT_EQ(f.doc.undo_entries().size(), 1u);
    EXPECT_EQ(f.doc.undo_entries()[0].txns[0].changes[0].text, "bc");
    EXPECT_EQ(f.doc.undo_bytes(), 2u);
}

} // namespace document_tests
