#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "wendle_editor/editor.hpp"
#include "wendle_editor/editor_support.hpp"
#include "wendle_editor/motion.hpp"

namespace wendle_editor {
namespace motion_tests {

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

    /// A note of random blocks: wrapped paragraphs with hidden markup and
    /// colour tags, headings, items, tasks, quotes, callouts, code, a table,
    /// columns, formulas, pictures and blank lines.
    std::string random_note(std::mt19937& random)
    {
        auto words = [&](std::size_t most) {
            std::string text = paragraph(1 + random() % most);
            std::size_t const at = text.find(' ', random() % text.size());
            if (at == std::string::npos)
                return text;
            static char const* const INLINE[] = { " **bold words** ", " [[Some note|an alias]] ",
                " <span style=\"color: red\">red run</span> ", " `code` ", " $x^2$ ", " #tag ", " ==marked== " };
            return text.substr(0, at) + INLINE[random() % std::size(INLINE)] + text.substr(at + 1);
        };
        static char const* const BLOCKS[] = { "```\nlet x = 1;\n```", "| a | b |\n| - | - |\n| c | d |",
            "::: columns\n::: column\nleft side\n:::\n::: column\nright side\n:::\n:::", "![[pic.png]]", "---",
            "$$\nx = 1\n$$" };
        std::string note;
        std::size_t const blocks = 25 + random() % 25;
        for (std::size_t i = 0; i < blocks; ++i) {
            switch (random() % 10) {
            case 0:
                note += "## " + words(6);
                break;
            case 1:
                note += "- " + words(40);
                break;
            case 2:
                note += "- [ ] " + words(30);
                break;
            case 3:
                note += (random() % 2 ? "> [!note] " : "> ") + words(40);
                break;
            case 4:
                note += BLOCKS[random() % std::size(BLOCKS)];
                break;
            case 5:
                break;
            default:
                note += words(70);
                break;
            }
            note += '\n';
        }
        return note;
    }

    /// Moves the carets `carets` by `rows` rows, once as a page move and once
    /// a row at a time through `vertical_target`, and compares where they
    /// end; adds the lines each way laid out to `fast` and `slow`.
    void expect_page_move_as_steps(Editor& e, layout::Layouter const& lay, std::vector<Selection> carets, bool up,
        std::size_t rows, std::uint64_t& fast, std::uint64_t& slow, std::string const& what)
    {
        e.document.set_selections(std::move(carets));
        std::vector<Selection> const before = e.document.selections();
        std::vector<std::pair<std::size_t, std::optional<float>>> steps;
        std::uint64_t laid = e.lines_laid_out;
        for (Selection const& s : before) {
            bool keep = s.sticky_x.has_value();
            float x = s.sticky_x.value_or(0.0f);
            std::size_t at = s.head;
            for (std::size_t r = 0; r < rows; ++r) {
                std::tie(at, x) = e.vertical_target(lay, at, keep, up, x);
                keep = true;
            }
            steps.emplace_back(at, x);
        }
        slow += e.lines_laid_out - laid;
        laid = e.lines_laid_out;
        e.move_vertical(lay, up, false, rows);
        fast += e.lines_laid_out - laid;
        std::vector<Selection> const paged = e.document.selections();
        e.document.set_selections(before);
        e.document.move_heads(false, steps);
        ASSERT_EQ(paged, e.document.selections()) << what << (up ? " up " : " down ") << rows << " rows";
    }

    TEST_F(Motion, PageMovesEqualRowByRowStepsOnRandomNotes)
    {
        // A page move passes lines it has measured before by their row counts;
        // stepping one row at a time through every layout must give the same.
        std::mt19937 random(20261219);
        std::uint64_t fast = 0;
        std::uint64_t slow = 0;
        for (int trial = 0; trial < 16; ++trial) {
            std::string const note = random_note(random);
            Editor e = parsed(note);
            e.focused = trial % 4 != 3;
            if (trial % 3 == 0 && !e.folds.empty())
                e.toggle_fold(e.folds[random() % e.folds.size()].header);
            std::size_t const length = e.document.len_chars();
            for (int round = 0; round < 24; ++round) {
                std::vector<Selection> carets;
                std::size_t const count = 1 + random() % 4;
                for (std::size_t i = 0; i < count; ++i) {
                    std::size_t const at = random() % (length + 1);
                    std::optional<float> sticky;
                    if (random() % 3 == 0)
                        sticky = static_cast<float>(random() % 500);
                    carets.push_back(Selection { sticky, at, at });
                }
                bool const up = random() % 2 == 0;
                std::size_t const rows = std::vector<std::size_t> { 1, 2, 5, 17, 40 }[random() % 5];
                expect_page_move_as_steps(e, lay, std::move(carets), up, rows, fast, slow,
                    "trial " + std::to_string(trial) + " round " + std::to_string(round) + " in\n" + note);
            }
        }
        // The walks measured lines the later ones passed unread.
        EXPECT_LT(fast * 3, slow);

        // Lines measured while nothing was near them, then walked with a caret
        // elsewhere in their block or fold: a columns block shows its lines as
        // text while a caret is in it, a fold its body.
        std::string const wide = paragraph(40);
        std::string const note = wide + "\n::: columns\n::: column\n" + wide
            + "\n:::\n::: column\nright\n:::\n:::\n## Head\n" + wide + "\n" + wide + "\n## Next\n" + wide + "\n";
        Editor e = parsed(note);
        e.focused = true;
        e.toggle_fold(9);
        ASSERT_TRUE(e.folded_away(10));
        rope::Rope const& text = e.document.text();
        auto caret = [&](std::size_t line) { return Selection::caret(text.line_start(line) + 3); };
        for (bool up : { false, true }) {
            std::size_t const from = up ? 13 : 0;
            expect_page_move_as_steps(e, lay, { caret(from) }, up, 30, fast, slow, "warming");
            for (std::size_t rows : { 6, 9, 12 }) {
                expect_page_move_as_steps(e, lay, { caret(from), caret(6) }, up, rows, fast, slow, "in the columns");
                expect_page_move_as_steps(e, lay, { caret(from), caret(11) }, up, rows, fast, slow, "in the fold");
            }
        }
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

} // namespace motion_tests
} // namespace wendle_editor
