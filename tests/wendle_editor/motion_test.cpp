#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"
#include "wendle_editor/motion.hpp"

namespace wendle_editor {
namespace {

    using testing::editor_on;
    using wendle_core::document::Selection;

    std::string paragraph(std::size_t words)
    {
        std::string text;
        char const* const pool[] = { "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta" };
        for (std::size_t i = 0; i < words; ++i)
            text += std::string(i ? " " : "") + pool[i % 8];
        return text;
    }

    struct Motion : ::testing::Test {
        layout::testing::Frame frame;
        layout::Layouter lay = frame.layouter(1.0f, 600.0f);

        Editor parsed(std::string_view text, std::size_t caret = 0)
        {
            Editor e = editor_on(text, caret);
            e.refresh_blocks(nullptr);
            return e;
        }
        static std::size_t head(Editor const& e) { return e.document.selections()[e.document.primary()].head; }
        /// The row of line `line`'s layout holding the primary head.
        std::size_t row_of_head(Editor const& e, std::size_t line)
        {
            layout::LineLayout const l = e.line_layout(lay, line);
            std::size_t const start = e.document.text().line_start(line);
            return motion::row_holding(*l.text, l.shown_of(head(e) - start));
        }
    };

    TEST_F(Motion, VerticalStepsVisitEveryRowAndStopAtTheTextsEnds)
    {
        std::string const long_line = paragraph(60);
        Editor e = parsed("top\n" + long_line + "\nend", 0);
        layout::LineLayout const l = e.line_layout(lay, 1);
        std::size_t const rows = l.text->rows.size();
        ASSERT_GE(rows, 3u) << "the paragraph must wrap";

        // From the first line, each Down visits the next row of the paragraph.
        for (std::size_t r = 0; r < rows; ++r) {
            e.move_vertical(lay, false, false, 1);
            ASSERT_EQ(e.document.text().line_of(head(e)), 1u) << "row " << r;
            EXPECT_EQ(row_of_head(e, 1), r);
        }
        e.move_vertical(lay, false, false, 1);
        EXPECT_EQ(e.document.text().line_of(head(e)), 2u);
        // And back up through them all.
        for (std::size_t r = rows; r-- > 0;) {
            e.move_vertical(lay, true, false, 1);
            EXPECT_EQ(row_of_head(e, 1), r);
        }

        // Up from the first row of line 0 goes to 0; Down from the last row to the end.
        e.document.set_selection(Selection::caret(2));
        e.move_vertical(lay, true, false, 1);
        EXPECT_EQ(head(e), 0u);
        e.document.set_selection(Selection::caret(e.document.len_chars() - 2));
        e.move_vertical(lay, false, true, 1);
        EXPECT_EQ(e.document.selections()[0],
            (Selection { e.document.selections()[0].sticky_x, e.document.len_chars() - 2, e.document.len_chars() }));
    }

    TEST_F(Motion, ACaretAtAWrapPointIsOnTheNextRow)
    {
        Editor e = parsed(paragraph(60));
        layout::LineLayout const l = e.line_layout(lay, 0);
        ASSERT_GE(l.text->rows.size(), 2u);
        gui::galley::Row const& first = l.text->rows[0];
        std::size_t const wrap = first.char_end;
        ASSERT_EQ(l.text->rows[1].char_begin, wrap);
        EXPECT_EQ(motion::row_holding(*l.text, wrap), 1u);
        EXPECT_EQ(motion::row_holding(*l.text, wrap - 1), 0u);
        EXPECT_EQ(motion::row_holding(*l.text, 1'000'000), l.text->rows.size() - 1);

        // Home there stays; End goes to the end of that second row, before
        // the space it wraps at, and End on the first row stops before its space.
        EXPECT_EQ(e.row_edge(lay, wrap, false), wrap);
        gui::galley::Row const& second = l.text->rows[1];
        std::string const text = e.document.text().to_string();
        ASSERT_EQ(text[second.char_end - 1], ' ');
        EXPECT_EQ(e.row_edge(lay, wrap, true), second.char_end - 1);
        ASSERT_EQ(text[wrap - 1], ' ');
        EXPECT_EQ(e.row_edge(lay, 3, true), wrap - 1);
        EXPECT_EQ(e.row_edge(lay, 3, false), 0u);
        // The last row's end is the line's end, trailing spaces and all.
        Editor spaced = parsed("short   ");
        EXPECT_EQ(spaced.row_edge(lay, 0, true), 8u);

        // Down from the end of a row lands on the next row, not two down.
        e.document.set_selection(Selection::caret(wrap - 1));
        e.move_vertical(lay, false, false, 1);
        EXPECT_EQ(row_of_head(e, 0), 1u);
    }

    TEST_F(Motion, VerticalMovesKeepTheirColumnUntilAHorizontalMove)
    {
        Editor e = parsed("a long first line\nab\n\na long first line too", 12);
        std::size_t const column = 12;
        for (int i = 0; i < 3; ++i)
            e.move_vertical(lay, false, false, 1);
        rope::Rope const& text = e.document.text();
        EXPECT_EQ(text.line_of(head(e)), 3u);
        EXPECT_EQ(head(e) - text.line_start(3), column);
        ASSERT_TRUE(e.document.selections()[0].sticky_x);

        e.move_vertical(lay, true, false, 2);
        EXPECT_EQ(head(e), text.line_start(1) + 2);
        e.document.move_horizontal(wendle_core::document::MotionUnit::Grapheme, false, false);
        EXPECT_FALSE(e.document.selections()[0].sticky_x);
        e.move_vertical(lay, false, false, 2);
        EXPECT_EQ(head(e) - text.line_start(3), 1u);

        // A page move of several rows keeps the first row's x through empty lines.
        Editor paged = parsed("abcdef\n\n\nabcdef", 4);
        paged.move_vertical(lay, false, false, 3);
        EXPECT_EQ(head(paged), paged.document.text().line_start(3) + 4);
    }

    TEST_F(Motion, HiddenMarkupMapsBackToTheSource)
    {
        // Off the caret, "**" is hidden: the shown "bold" starts at column 0.
        Editor e = parsed("**bold** text\nxx", 15);
        layout::LineLayout const l = e.line_layout(lay, 0);
        ASSERT_TRUE(l.col_map) << "the markup must be hidden for this test";
        e.move_vertical(lay, true, false, 1);
        // Column 1 shown is "o", source column 3.
        EXPECT_EQ(head(e), 3u);
        // Home on that row goes to the first shown character's source column.
        e.document.set_selection(Selection::caret(15));
        e.move_to_row_edge(lay, false, false);
        EXPECT_EQ(head(e), 14u);
    }

    TEST_F(Motion, WordStepsPassHiddenColourTags)
    {
        std::string const note = "say <span style=\"color:red\">red</span> word";
        std::size_t const open = 4;
        std::size_t const inner = note.find("red<");
        std::size_t const after_close = note.find(" word");
        Editor e = parsed(note, open);
        // Forward from before the tag: after "red", past the closing tag's start.
        EXPECT_EQ(e.word_target(open, true), inner + 3);
        EXPECT_EQ(e.word_target(after_close, false), inner);
        EXPECT_EQ(e.word_target(note.size(), true), std::nullopt);
        EXPECT_EQ(e.word_target(0, false), std::nullopt);
        e.move_word(true, false);
        EXPECT_EQ(head(e), inner + 3);

        // No tags, or live preview off: the ordinary word step.
        Editor plain = parsed("one two", 0);
        EXPECT_EQ(plain.word_target(0, true), std::nullopt);
        e.live_preview = false;
        EXPECT_EQ(e.word_target(open, true), std::nullopt);

        // The hop puts a caret standing at a tag past it.
        Editor hop = parsed(note, open);
        hop.hop_color_tags(true);
        EXPECT_EQ(head(hop), inner);
        hop.document.set_selection(Selection::caret(after_close));
        hop.hop_color_tags(false);
        EXPECT_EQ(head(hop), inner + 3);
    }

    TEST_F(Motion, WordDeletionAtTwoCaretsIsOneUndoStep)
    {
        std::string const note = "x <span style=\"color:red\">red</span> y\nplain words";
        Editor e = parsed(note, 2);
        std::size_t const second = note.find("words");
        e.document.add_selection(Selection::caret(second));
        std::size_t const steps = e.document.undo_entries().size();
        e.delete_word(true);
        // The emptied colour span goes with the word.
        EXPECT_EQ(e.document.text().to_string(), "x  y\nplain ");
        EXPECT_EQ(e.document.undo_entries().size(), steps + 1);
        ASSERT_TRUE(e.document.undo());
        EXPECT_EQ(e.document.text().to_string(), note);
    }

    TEST_F(Motion, SelectionsPlacedWholeLinesAndPositions)
    {
        Editor e = parsed("one\ntwo\nthree");
        e.place_selection(2, 99);
        EXPECT_EQ(e.document.selections(), (std::vector { Selection::range(2, 13) }));
        EXPECT_TRUE(e.reveal_caret);

        e.document.set_selection(Selection::caret(0));
        EXPECT_EQ(e.caret_position(), (std::pair<std::size_t, std::size_t> { 1, 1 }));
        e.document.set_selection(Selection::caret(6));
        EXPECT_EQ(e.caret_position(), (std::pair<std::size_t, std::size_t> { 2, 3 }));

        // Whole lines: a caret takes its line; again on the last line stays.
        e.document.set_selections({ Selection::caret(1), Selection::caret(2), Selection::caret(9) });
        e.select_full_lines();
        EXPECT_EQ(e.document.selections(), (std::vector { Selection::range(0, 4), Selection::range(8, 13) }));
        e.document.set_selection(Selection::caret(10));
        e.select_full_lines();
        e.select_full_lines();
        EXPECT_EQ(e.document.selections(), (std::vector { Selection::range(8, 13) }));

        // Added carets: one row below the primary, merged when they meet.
        e.document.set_selection(Selection::caret(1));
        e.add_cursor_vertical(lay, false);
        EXPECT_EQ(e.document.selections().size(), 2u);
        EXPECT_EQ(head(e), 5u);
        e.add_cursor_vertical(lay, true);
        EXPECT_EQ(e.document.selections().size(), 2u);
    }

    TEST_F(Motion, PositionsUnderAPoint)
    {
        Editor e = parsed("first line\nsecond line");
        std::vector<layout::Visible> const placed = e.visible_lines(lay, 0.0f, 400.0f);
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_EQ(e.pos_at({}, 0.0f, { 10, 10 }), 0u);
        // Below the last line: a position on it.
        std::size_t const below = e.pos_at(placed, 0.0f, { 5000, 2000 });
        EXPECT_EQ(below, e.document.len_chars());
        // The lowest pixel row of the first line's text stays on that line,
        // and the top of the second line's text is on the second.
        layout::Visible const& one = placed[0];
        gui::galley::Row const& row = one.layout.text->rows[0];
        float const bottom = one.y + one.layout.top + one.layout.shift_y + row.rect.max.y - 0.5f;
        EXPECT_EQ(e.document.text().line_of(e.pos_at(placed, 0.0f, { 1, bottom })), 0u);
        layout::Visible const& two = placed[1];
        float const top = two.y + two.layout.top + two.layout.shift_y + 0.5f;
        EXPECT_EQ(e.pos_at(placed, 0.0f, { 1, top }), 11u);
    }

} // namespace
} // namespace wendle_editor
