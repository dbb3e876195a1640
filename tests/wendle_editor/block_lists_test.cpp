// The block lists an editor keeps beside its note: carried across edits,
// diagram blocks and the lightbox list, folds, footnotes, headings, code
// mode, peers, the front-matter summary and note macros; and the columns
// block laid out from them.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "editor_support.hpp"
#include "support/fake_renderer.hpp"
#include "wendle_editor/blocks.hpp"
#include "wendle_editor/carry.hpp"
#include "wendle_editor/layout/diagram_blocks.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/math.hpp"

namespace wendle_editor {
namespace block_lists_tests {

    namespace md = wendle_core::markdown;
    using md::partial::EditedLines;
    using testing::editor_on;

    // --- Carrying lists across an edit ---------------------------------------------

    /// One entry of every list: a columns block on lines 10 to 20 with
    /// columns [11, 14) and [15, 19); a code block whose fences are lines 30
    /// and 33; a footnote on 40; a diagram on 50 to 53; a fold headed by 60
    /// hiding [61, 70).
    struct Lists {
        // The defaulted members are filled in declaration order and the constructor body adds the
        // remaining entries, so a plain `Lists l;` gives a fresh set at known lines.
        std::vector<md::columns::Columns> columns;
        std::vector<highlight::CodeBlock> code;
        std::vector<std::pair<std::string, std::size_t>> footnotes { { "a", 40 } };
        std::vector<layout::DiagramBlock> diagrams;
        FoldSpans folds;
        Lists()
        {
            md::columns::Columns block;
            block.start = 10;
            block.end = 20;
            block.columns.resize(2);
            block.columns[0].start = 11;
            block.columns[0].end = 14;
            block.columns[1].start = 15;
            block.columns[1].end = 19;
            columns.push_back(block);
            code.emplace_back();
            // first_line is the first line inside the fences, not the opening fence. The fences
            // are therefore first_line - 1 = 30 and first_line + line_count = 31 + 2 = 33, and an
            // edit on either one must fail the carry although neither is stored.
            code[0].first_line = 31;
            code[0].line_count = 2;
            diagrams.push_back(diagram(50, 53));
            FoldSpan fold;
            // The hidden range starts just below the header and ends before 70, so the header is
            // kept apart from the lines it hides.
            fold.start = 61;
            fold.end = 70;
            fold.header = 60;
            // Key and kind have nothing to do with line numbers. They are set to non-zero values
            // so that the carry test can tell if a shift drops or resets them.
            fold.key = 7;
            fold.kind = 1;
            folds = std::vector<FoldSpan> { fold };
        }
        // Sets only the two line numbers and leaves the other fields as constructed, which is
        // enough for carrying. It is static so that the overflow test can build a block without a
        // whole Lists.
        static layout::DiagramBlock diagram(std::size_t first, std::size_t last)
        {
            layout::DiagramBlock b;
            b.first = first;
            b.last = last;
            return b;
        }
    };

    using Cols = std::tuple<std::size_t, std::size_t, std::size_t, std::size_t, std::size_t, std::size_t>;
    using Fold = std::tuple<std::size_t, std::size_t, std::size_t>;

    // Runs five carrying passes over the same edit, each on its own list. One pass may fail while
    // the others succeed: an edit on the footnote's line loses the footnotes but leaves the
    // diagram at 50 to 53.
    TEST(Carry, EveryListAcrossOneEdit)
    {
        struct Case {
            char const* name;
            EditedLines edit;
            /// None where the pass fails: (start, end, column ranges).
            std::optional<Cols> columns;
            // The expected first line inside the fences, so an unmoved block reads 31 rather than
            // 30.
            std::optional<std::size_t> code;
            std::optional<std::size_t> footnote;
            // First and last line, both inclusive.
            std::optional<std::pair<std::size_t, std::size_t>> diagram;
            // Header, first hidden line and exclusive end, in that order, which differs from the
            // order of the fields set in Lists.
            std::optional<Fold> fold;
        };
        using P = std::pair<std::size_t, std::size_t>;
        // Lines at or past the edit's old end move by new end minus old end. For { 12, 13, 14 }
        // that is +1: the first column's end goes from 14 to 15, the second column from [15, 19)
        // to [16, 20) and the block's end from 20 to 21, while the starts at 10 and 11 lie above
        // the edit and stay.
        Case const cases[] = {
            { "below all", { 100, 101, 103 }, Cols { 10, 20, 11, 14, 15, 19 }, 31, 40, P { 50, 53 },
                Fold { 60, 61, 70 } },
            { "two lines above the code block", { 25, 25, 27 }, Cols { 10, 20, 11, 14, 15, 19 }, 33, 42, P { 52, 55 },
                Fold { 62, 63, 72 } },
            { "three lines removed above all", { 2, 5, 2 }, Cols { 7, 17, 8, 11, 12, 16 }, 28, 37, P { 47, 50 },
                Fold { 57, 58, 67 } },
            { "on the opening fence", { 30, 31, 31 }, Cols { 10, 20, 11, 14, 15, 19 }, std::nullopt, 40, P { 50, 53 },
                Fold { 60, 61, 70 } },
            { "on the closing fence", { 33, 34, 34 }, Cols { 10, 20, 11, 14, 15, 19 }, std::nullopt, 40, P { 50, 53 },
                Fold { 60, 61, 70 } },
            { "on the columns' opening fence", { 10, 11, 11 }, std::nullopt, 31, 40, P { 50, 53 },
                Fold { 60, 61, 70 } },
            { "a line typed inside a column", { 12, 13, 14 }, Cols { 10, 21, 11, 15, 16, 20 }, 32, 41, P { 51, 54 },
                Fold { 61, 62, 71 } },
            { "over a column's edge", { 13, 16, 16 }, std::nullopt, 31, 40, P { 50, 53 }, Fold { 60, 61, 70 } },
            { "on the footnote", { 40, 41, 41 }, Cols { 10, 20, 11, 14, 15, 19 }, 31, std::nullopt, P { 50, 53 },
                Fold { 60, 61, 70 } },
            { "on a diagram's last line", { 53, 54, 54 }, Cols { 10, 20, 11, 14, 15, 19 }, 31, 40, std::nullopt,
                Fold { 60, 61, 70 } },
            { "just after a diagram", { 54, 55, 56 }, Cols { 10, 20, 11, 14, 15, 19 }, 31, 40, P { 50, 53 },
                Fold { 61, 62, 71 } },
            { "inside a fold's hidden range", { 65, 66, 67 }, Cols { 10, 20, 11, 14, 15, 19 }, 31, 40, P { 50, 53 },
                Fold { 60, 61, 71 } },
            { "on a fold's header", { 60, 61, 61 }, Cols { 10, 20, 11, 14, 15, 19 }, 31, 40, P { 50, 53 },
                std::nullopt },
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            // Built anew for each case because the passes change their lists in place; a shared
            // one would carry the shifts of earlier cases along.
            Lists l;
            // The positions are read only when the pass reports success. After a failure the test
            // checks just that failure was expected, not what the list then holds.
            if (carry::columns(l.columns, c.edit)) {
                md::columns::Columns const& b = l.columns[0];
                EXPECT_EQ(c.columns,
                    (Cols {
                        b.start, b.end, b.columns[0].start, b.columns[0].end, b.columns[1].start, b.columns[1].end }));
            } else {
                EXPECT_EQ(c.columns, std::nullopt);
            }
            // The condition of ?: is evaluated before the chosen branch, so first_line is read
            // after the pass has moved it. The next two checks rely on the same order.
            EXPECT_EQ(carry::code_blocks(l.code, c.edit) ? std::optional(l.code[0].first_line) : std::nullopt, c.code);
            EXPECT_EQ(carry::footnotes(l.footnotes, c.edit) ? std::optional(l.footnotes[0].second) : std::nullopt,
                c.footnote);
            EXPECT_EQ(carry::diagrams(l.diagrams, c.edit) ? std::optional(P { l.diagrams[0].first, l.diagrams[0].last })
                                                          : std::nullopt,
                c.diagram);
            // An edit inside the hidden range stretches it: { 65, 66, 67 } moves the end from 70
            // to 71 and leaves the header at 60. An edit on the header itself fails the pass.
            if (folds_moved(l.folds, c.edit)) {
                EXPECT_EQ(c.fold, (Fold { l.folds[0].header, l.folds[0].start, l.folds[0].end }));
                // A moved fold must still be the same fold, so its key and kind have to survive
                // the shift.
                EXPECT_EQ(l.folds[0].key, 7u);
                EXPECT_EQ(l.folds[0].kind, 1u);
            } else {
                EXPECT_EQ(c.fold, std::nullopt);
            }
        }
    }

    // Line numbers are unsigned, so an unchecked addition would wrap round to a small, plausible
    // line. These checks pin that each pass reports failure instead.
    TEST(Carry, AShiftPastTheRangeOfLinesFails)
    {
        std::size_t const top = std::numeric_limits<std::size_t>::max();
        // The edit adds 3 - 1 = 2 lines. top - 2 lands exactly on the largest value and is still
        // valid; top - 1 would need one more and gives no value.
        EXPECT_EQ(carry::shifted(top - 2, { 0, 1, 3 }), top);
        EXPECT_EQ(carry::shifted(top - 1, { 0, 1, 3 }), std::nullopt);
        EXPECT_EQ(carry::line(top - 1, { 0, 1, 3 }), std::nullopt);
        // The first definition could move from 5 to 7, but one entry that cannot be shifted fails
        // the whole list.
        std::vector<std::pair<std::string, std::size_t>> defs { { "a", 5 }, { "b", top } };
        EXPECT_FALSE(carry::footnotes(defs, { 1, 2, 4 }));
        // With two lines added the first line still fits, at top - 1, but the last would pass the
        // limit. Checking only the start of a block would miss this.
        std::vector<layout::DiagramBlock> blocks { Lists::diagram(top - 3, top - 1) };
        EXPECT_FALSE(carry::diagrams(blocks, { 1, 2, 4 }));
        std::size_t a = 3;
        std::size_t b = top;
        // The edit lies inside the range, so the start stays and only the end would move, past the
        // limit. On failure both arguments must keep their old values, which the next check
        // confirms.
        EXPECT_FALSE(carry::range(a, b, { 5, 6, 8 }));
        EXPECT_EQ(std::pair(a, b), std::pair(std::size_t { 3 }, top));
    }

    // --- Columns ----------------------------------------------------------------------

    TEST(Columns, SharesBlankColumnsAndClosedFolds)
    {
        using layout::Layouter;
        using layout::LineLayout;
        layout::testing::Note const note("::: columns\n::: column\na\n:::\n::: column\n\n   \n:::\n::: column\n"
                                         "\n# c\nd\n\n:::\n:::\n");
        auto const blocks = md::columns::columns(note.lines);
        // An assertion rather than an expectation, since blocks[0] is read below and must exist.
        ASSERT_EQ(blocks.size(), 1u);
        layout::testing::Frame frame;
        struct Case {
            float scale;
            float width;
            bool stacked;
        };
        // Three equal shares stand side by side from 3 x 140 s + 2 x 48 s.
        Case const cases[]
            = { { 1.0f, 515.9f, true }, { 1.0f, 516.1f, false }, { 1.5f, 773.9f, true }, { 1.5f, 774.1f, false } };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.width);
            Layouter lay = frame.layouter(c.scale, c.width);
            // The block starts on the note's first line, so this inset has to come back as the
            // laid-out line's top.
            lay.top_inset = 30.0f;
            LineLayout const line = lay.columns(note.rope, note.lines, blocks[0]);
            ASSERT_TRUE(line.columns);
            layout::ColumnsBlock const& block = *line.columns;
            EXPECT_EQ(line.top, 30.0f) << "space above on the note's first line only";
            // The offset is 8 at scale 1.0 and at scale 1.5 alike, so it does not grow with the
            // scale as the gaps between columns do.
            EXPECT_EQ(block.offset_y, 8.0f);
            EXPECT_EQ(block.stacked, c.stacked);
            ASSERT_EQ(block.columns.size(), 3u);
            layout::Column const& blank = block.columns[1];
            // A column of blank lines lays out nothing and has no height, yet it still counts as
            // one of the three and keeps its share of the width.
            EXPECT_TRUE(blank.lines.empty());
            EXPECT_EQ(blank.rect.height(), 0.0f);
            // Stacked columns take the full width. Side by side, the two gaps come off first: at
            // width 516.1 and scale 1.0 each column gets (516.1 - 96) / 3, about 140.03, just over
            // the least width.
            float const share = c.stacked ? c.width : (c.width - 2.0f * 48.0f * c.scale) / 3.0f;
            EXPECT_FLOAT_EQ(blank.rect.width(), share);
            // Blank lines at a column's ends take no room; its first line has no space above.
            layout::Column const& third = block.columns[2];
            ASSERT_EQ(third.lines.size(), 2u);
            EXPECT_EQ(third.lines[0].line, 10u);
            EXPECT_EQ(third.lines[0].layout.top, 0.0f);
            EXPECT_EQ(third.lines[0].y, 0.0f);
            // The height is exactly the two lines' heights added up, so neither the trimmed blank
            // lines nor any extra gap may count towards it.
            EXPECT_FLOAT_EQ(third.rect.height(), third.lines[0].layout.height() + third.lines[1].layout.height());
        }

        // A block further down has no space above of its own.
        layout::testing::Note const later("intro\n::: columns\n::: column\na\n:::\n:::\n");
        EXPECT_EQ(frame.layouter().columns(later.rope, later.lines, md::columns::columns(later.lines)[0]).top, 0.0f);
    }

    // Walks one fold through its states in order: open, closed, closed with the caret inside but
    // no focus, and shown again once focused. Each step builds on the state the last one left in
    // the editor.
    TEST(Columns, AClosedFoldsLinesWaitForTheCaret)
    {
        Editor e = editor_on("::: columns\n::: column\n# Head\nbody\nmore\n:::\n::: column\nright\n:::\n:::\n");
        // The columns and folds read below come from this refresh, so it has to run before either
        // is looked up.
        e.refresh_blocks(nullptr);
        ASSERT_EQ(e.columns.size(), 1u);
        auto const fold = std::find_if(e.folds.begin(), e.folds.end(), [](FoldSpan const& f) { return f.header == 2; });
        ASSERT_NE(fold, e.folds.end());
        layout::testing::Frame frame;
        layout::Layouter const lay = frame.layouter(1.0f, 700.0f);
        // Lays the block out afresh on each call and asks the editor, line by line, what is folded
        // away. The reference captures make it see the current folds, selection and focus.
        auto first_column = [&] {
            layout::LineLayout const line = lay.columns(
                e.document.text(), e.lines, e.columns[0], {}, [&](std::size_t at) { return e.folded_away(at); });
            std::vector<std::size_t> out;
            for (layout::Visible const& v : line.columns->columns[0].lines)
                out.push_back(v.line);
            return out;
        };
        EXPECT_EQ(first_column(), (std::vector<std::size_t> { 2, 3, 4 }));
        e.toggle_fold(2);
        EXPECT_EQ(first_column(), (std::vector<std::size_t> { 2 }));
        // The focused editor's caret in the fold shows it again; unfocused it stays shut.
        e.document.set_selection(wendle_core::document::Selection::caret(e.document.text().line_start(3) + 1));
        EXPECT_EQ(first_column(), (std::vector<std::size_t> { 2 }));
        e.focused = true;
        EXPECT_EQ(first_column(), (std::vector<std::size_t> { 2, 3, 4 }));
    }

    // --- Diagram blocks --------------------------------------------------------------

    std::vector<std::tuple<std::string, std::string, std::size_t, std::size_t>> found(
        std::string_view text, std::vector<std::string> drawn)
    {
        layout::testing::Note note(text);
        // A run of dollar signs alone is no formula to the parser; the block
        // finder still has to read one it is handed.
        if (text == "$$$\n")
            note.lines[0].role.tag = md::RoleTag::MathBlock;
        // The finder learns which languages can be drawn only through this callback. The names in
        // drawn thus stand in for a registry of renderers, and a block in another language is
        // passed over.
        auto const blocks = layout::diagram_blocks(note.lines, note.lines.size(), note.rope,
            [&](std::string_view lang) { return std::find(drawn.begin(), drawn.end(), lang) != drawn.end(); });
        std::vector<std::tuple<std::string, std::string, std::size_t, std::size_t>> out;
        // The language and the source are held through pointers. Copying the strings out lets the
        // cases compare text instead of addresses, and the result no longer depends on the blocks.
        for (layout::DiagramBlock const& b : blocks)
            out.emplace_back(*b.lang, *b.source, b.first, b.last);
        return out;
    }

    TEST(Diagrams, BlocksFoundInANote)
    {
        using Block = std::tuple<std::string, std::string, std::size_t, std::size_t>;
        // Formulas are found as blocks of the language "math", so they need a renderer of that
        // name just as a fence needs one for its own language.
        std::vector<std::string> const both = { "mermaid", "math" };
        struct Case {
            char const* name;
            char const* text;
            std::vector<std::string> drawn;
            std::vector<Block> blocks;
        };
        Case const cases[] = {
            { "a closed fence", "a\n```mermaid\ngraph\nA-->B\n```\nb", both, { { "mermaid", "graph\nA-->B", 1, 4 } } },
            { "no closing fence", "```mermaid\ngraph\n", both, {} },
            { "no language", "```\ngraph\n```\n", both, {} },
            { "a language no renderer draws", "```python\nx\n```\n", both, {} },
            { "tildes, a language and a title", "~~~ mermaid Title\ngraph\n~~~\n", both,
                { { "mermaid", "graph", 0, 2 } } },
            { "an empty block", "x\n```mermaid\n```\n", both, { { "mermaid", "", 1, 2 } } },
            { "a one-line formula", "$$x$$\n", both, { { "math", "x", 0, 0 } } },
            { "a run of three dollar signs", "$$$\n", both, { { "math", "", 0, 0 } } },
            { "a formula between mark lines", "$$\nx^2\n$$\n", both, { { "math", "x^2", 0, 2 } } },
            { "no math renderer", "$$\nx^2\n$$\n```mermaid\ng\n```", { "mermaid" }, { { "mermaid", "g", 3, 5 } } },
            { "scanning goes on after a block", "```mermaid\na\n```\n```mermaid\nb\n```", both,
                { { "mermaid", "a", 0, 2 }, { "mermaid", "b", 3, 5 } } },
        };
        for (Case const& c : cases)
            EXPECT_EQ(found(c.text, c.drawn), c.blocks) << c.name;
    }

    TEST(Diagrams, TheLightboxPagesThroughDiagramsNotFormulas)
    {
        wendle_ui::diagrams::Diagrams registry;
        registry.register_renderer(wendle_test::fake_renderer("mermaid"));
        // The math renderer is needed so that the formula really becomes a block. Without it the
        // list would hold diagrams only, and leaving formulas out would go untested.
        registry.register_renderer(wendle_test::fake_renderer("math"));
        md::syntax::SyntaxRegistry const syntaxes;
        Editor e = editor_on("```mermaid\na\n```\n$$\nx\n$$\n```mermaid\nb\n```\n");
        e.refresh_blocks(&syntaxes, nullptr, &registry);
        ASSERT_EQ(e.diagrams->size(), 3u);
        // Matches the second diagram in language and source. Its width and scale are unusual
        // values, so that their copies in the list can be recognised.
        wendle_ui::lightbox::DiagramShown const clicked { .width = 321.0f,
            .lang = std::make_shared<std::string const>("mermaid"),
            .source = std::make_shared<std::string const>("b"),
            .scale = 2.0f };

        auto const [list, index] = e.diagrams_shown(clicked, 6);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(index, 1u);
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(*list[i].lang, "mermaid");
            EXPECT_EQ(*list[i].source, i == 0 ? "a" : "b");
            // The entry that was not clicked takes its width and scale from the clicked one too,
            // so paging keeps the size on show.
            EXPECT_EQ(list[i].width, clicked.width);
            EXPECT_EQ(list[i].scale, clicked.scale);
        }
        // A line no diagram starts on: the list changed since the click.
        for (std::size_t line : { 3u, 7u, 40u }) {
            auto const [alone, at] = e.diagrams_shown(clicked, line);
            EXPECT_EQ(alone, std::vector { clicked }) << line;
            EXPECT_EQ(at, 0u);
        }
    }

    // --- Folds, footnotes, headings, code mode and peers -------------------------------

    TEST(Folds, ClosedIsTheToggleAgainstTheDefault)
    {
        // The callout marked with a minus starts closed, the one marked with a plus starts open,
        // and the details block, having no open attribute, starts closed.
        Editor e = editor_on("> [!note]- Closed\n> a\n\n> [!note]+ Open\n> b\n\n<details>\n<summary>S</summary>\nc\n"
                             "</details>\n");
        e.refresh_blocks(nullptr);
        std::vector<std::uint64_t> keys;
        for (FoldSpan const& f : e.folds)
            keys.push_back(f.key);
        ASSERT_GE(e.folds.size(), 3u);
        // The result holds indices into the list of folds, not line numbers: the minus callout is
        // 0 and the details block is 2.
        EXPECT_EQ(e.find_closed(), (std::vector<std::size_t> { 0, 2 }));
        // A key in this set flips its fold's default instead of meaning closed. Fold 0 therefore
        // opens, fold 1 closes, and fold 2, not listed, keeps its default.
        e.folded_keys = { e.folds[0].key, e.folds[1].key };
        EXPECT_EQ(e.find_closed(), (std::vector<std::size_t> { 1, 2 }));
        // The details block's header is not line 0: the line above it opens it.
        EXPECT_EQ(details_openers(e.folds, e.line_count()), (std::vector<std::size_t> { 6 }));
        EXPECT_EQ(details_openers(e.folds, 7), (std::vector<std::size_t> {}));

        Editor first = editor_on("<details><summary>S</summary>\nc\n</details>\n");
        first.refresh_blocks(nullptr);
        ASSERT_FALSE(first.folds.empty());
        EXPECT_EQ(first.folds[0].header, 0u);
        EXPECT_TRUE(details_openers(first.folds, first.line_count()).empty());
    }

    TEST(Footnotes, DefinitionsHeadingsCodeModeAndPeers)
    {
        // A reference and a definition on one line give the definition's label.
        Editor notes = editor_on("Text[^r].\n\n[^d]: says [^r] too\n[^e]: more\n");
        notes.refresh_blocks(nullptr);
        EXPECT_EQ(notes.footnote_defs, (std::vector<std::pair<std::string, std::size_t>> { { "d", 2 }, { "e", 3 } }));

        // Rows of a table never count as headings.
        Editor heads = editor_on("# One\n| a |\n| - |\n| # b |\n## Two\n");
        heads.refresh_blocks(nullptr);
        EXPECT_EQ(heads.headings(), (std::vector<std::pair<std::size_t, std::uint8_t>> { { 0, 1 }, { 4, 2 } }));

        // The same language keeps the parse; another makes the next refresh start over.
        Editor code = editor_on("x = 1\n");
        code.set_code("python");
        code.refresh_blocks(nullptr);
        // The refresh must have left a parse behind, or the check after the repeated language
        // would prove nothing.
        ASSERT_TRUE(code.parsed_edit);
        // A separate string with the same text: the languages are compared by content. Going from
        // a language to none further down counts as a change and drops the parse.
        code.set_code(std::string("python"));
        EXPECT_TRUE(code.parsed_edit);
        code.set_code(std::nullopt);
        EXPECT_FALSE(code.parsed_edit);

        // An equal list keeps the one in place; a moved caret replaces it.
        Editor e = editor_on("shared");
        std::vector<Peer> const peers { { "Ann", 1, 3, 10.5, gui::Color32::from_rgb(200, 0, 0) },
            { "Bo", 0, 0, 11.0, gui::Color32::from_rgb(0, 0, 200) } };
        e.set_peers(peers);
        Peer const* kept = e.peers.data();
        e.set_peers(peers);
        // The same storage address shows that the equal list was not put in place of the one
        // already held.
        EXPECT_EQ(e.peers.data(), kept);
        std::vector<Peer> moved = peers;
        // Only head differs from the list in place, so the comparison in set_peers has to take it
        // in; otherwise a peer's caret would stay where it was.
        moved[1].head = 2;
        e.set_peers(moved);
        EXPECT_EQ(e.peers, moved);
    }

    // --- Front matter and macros ---------------------------------------------------------

    TEST(FrontMatter, LinesEntriesAndMacros)
    {
        struct Case {
            char const* name;
            char const* text;
            // The number of lines from the opening to the closing fence, both included; 0 means
            // the note counts as having no front matter.
            std::size_t lines;
            std::vector<std::string> keys;
            char const* macros;
        };
        // Two properties between two fences make 4 lines, and bare fences with text after them
        // make 2. Fences with nothing after them count as 0 lines and give no properties.
        Case const cases[] = {
            { "none", "Just text\n", 0, {}, "" },
            { "nothing but front matter", "---\na: 1\n---", 0, {}, "" },
            { "no properties", "---\n---\nText\n", 2, {}, "" },
            { "properties", "---\ntitle: T\ntags: [a, b]\n---\nText\n", 4, { "title", "tags" }, "" },
            { "macros", "---\nmath-macros: \\RR = \\mathbb{R}\n---\nx\n", 3, { "math-macros" },
                "\\def\\RR{\\mathbb{R}}" },
            { "a macro list", "---\nmath-macros:\n  - pair = (#1, #2)\n  - x = y\n---\nx\n", 5, { "math-macros" },
                "\\def\\pair#1#2{(#1, #2)}\n\\def\\x{y}" },
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            Editor e = editor_on(c.text);
            e.refresh_blocks(nullptr);
            EXPECT_EQ(e.front_matter_lines, c.lines);
            std::vector<std::string> keys;
            // Just the names are compared, in the order they were written; the values are checked
            // only through the macros made from them.
            for (auto const& entry : e.properties)
                keys.push_back(entry.first);
            EXPECT_EQ(keys, c.keys);
            // Each item of the math-macros list becomes one definition. They are joined by line
            // breaks, with none after the last.
            EXPECT_EQ(e.note_macros, c.macros);
        }
        // A property without a name is left out.
        layout::testing::Note const note("---\n: lost\nkept: yes\n---\nText\n");
        FrontMatterSummary const summary = front_matter_summary(note.rope, note.lines);
        // The nameless entry must not take a place in the list, so "kept" is both the first and
        // the only one.
        ASSERT_EQ(summary.entries.size(), 1u);
        EXPECT_EQ(summary.entries[0].first, "kept");
    }

    TEST(FrontMatter, MacroDefinitions)
    {
        struct Case {
            std::vector<std::string> texts;
            char const* written;
        };
        // The name is the text before the first equals sign, so later ones stay in the body, and
        // its leading backslash is optional. The parameter count is the highest number used: "#3"
        // alone still declares #1#2#3, since TeX wants parameters numbered in sequence. A name
        // with a digit, an empty name, a name of backslashes or a text without a sign is skipped,
        // and the rest still count.
        Case const cases[] = {
            { { "\\RR = \\mathbb{R}" }, "\\def\\RR{\\mathbb{R}}" },
            { { "RR=\\mathbb{R}" }, "\\def\\RR{\\mathbb{R}}" },
            { { "pair = (#1, #2)", "x = y" }, "\\def\\pair#1#2{(#1, #2)}\n\\def\\x{y}" },
            { { "third = #3" }, "\\def\\third#1#2#3{#3}" },
            { { "R2 = x", "no sign", " = x", "\\\\ = x", "ok = fine" }, "\\def\\ok{fine}" },
            { { "  spaced  =   body with = sign  " }, "\\def\\spaced{body with = sign}" },
            { {}, "" },
        };
        // The message guards against the empty case, where texts[0] would not exist.
        for (Case const& c : cases)
            EXPECT_EQ(wendle_ui::math::macros(c.texts), c.written) << (c.texts.empty() ? "" : c.texts[0]);
        // A value that holds no text defines nothing.
        EXPECT_EQ(note_macros("---\nmath-macros:\n---\n"), "");
        EXPECT_EQ(note_macros("no front matter"), "");
    }

} // namespace block_lists_tests
} // namespace wendle_editor
