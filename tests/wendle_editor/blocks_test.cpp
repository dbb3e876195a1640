// The block refresh after edits, folds, footnotes and the queries over
// positions and blocks.

#include <gtest/gtest.h>

#include <future>
#include <random>
#include <string>
#include <vector>

#include "editor_support.hpp"
#include "support/eventually.hpp"
#include "support/fake_renderer.hpp"
#include "wendle_editor/blocks.hpp"
#include "wendle_editor/paint.hpp"
#include "wendle_ui/diagrams.hpp"

namespace wendle_editor {
namespace blocks_tests {

    namespace md = wendle_core::markdown;
    using testing::editor_on;
    using wendle_core::document::Selection;

    /// A note holding every kind of block, whose edits may be re-parsed in part.
    constexpr char const* NOTE = "---\n"
                                 "title: Plan\n"
                                 "math-macros: \\RR = \\mathbb{R}\n"
                                 "---\n"
                                 "# Plan\n"
                                 "\n"
                                 "A paragraph with words here.\n"
                                 "\n"
                                 "> [!note]- Folded\n"
                                 "> inside[^1]\n"
                                 "\n"
                                 "- item\n"
                                 "    child\n"
                                 "\n"
                                 "| a | b |\n"
                                 "| - | - |\n"
                                 "| 1 | 2 |\n"
                                 "| 3 | 4 |\n"
                                 "\n"
                                 "::: columns\n"
                                 "::: column\n"
                                 "Left\n"
                                 ":::\n"
                                 "::: column\n"
                                 "Right\n"
                                 ":::\n"
                                 ":::\n"
                                 "\n"
                                 "```python\n"
                                 "print(1)\n"
                                 "```\n"
                                 "\n"
                                 "```mermaid\n"
                                 "graph\n"
                                 "```\n"
                                 "\n"
                                 "$$\n"
                                 "x^2\n"
                                 "$$\n"
                                 "\n"
                                 "Setext title\n"
                                 "===\n"
                                 "\n"
                                 "***\n"
                                 "\n"
                                 "Last paragraph.";

    // Gives the highlighter a null repaint signal, so a test has to refresh or poll to see its
    // results. The check is an EXPECT because gtest's ASSERT returns without a value and compiles
    // only in functions returning void.
    highlight::Highlighter make_highlighter()
    {
        auto made = highlight::Highlighter::create(std::shared_ptr<gui::RepaintSignal>());
        EXPECT_TRUE(made);
        return std::move(*made);
    }

    /// The services a refresh reads: plug-in syntaxes, a highlighter and
    /// renderers for "mermaid" and "math".
    struct Services {
        // Handed to refreshes by pointer, so a syntax registered here after a first refresh is
        // seen by the next one; one test does this and raises `revision` with it.
        md::syntax::SyntaxRegistry syntaxes;
        highlight::Highlighter highlighter = make_highlighter();
        wendle_ui::diagrams::Diagrams diagrams;
        Services()
        {
            // These two names match the `lang` that the mermaid fence and the `$$` block of NOTE
            // end up with. Python has no renderer here, so its fence stays a code block.
            diagrams.register_renderer(wendle_test::fake_renderer("mermaid"));
            diagrams.register_renderer(wendle_test::fake_renderer("math"));
        }
        // The edited editor and the fresh one it is compared with are refreshed through the same
        // three objects, so a difference between them comes from the editors and not from what
        // they were given.
        void refresh(Editor& e) { e.refresh_blocks(&syntaxes, &highlighter, &diagrams); }
    };

    // Offset of a line and column in the current text. The column isn't held to the line's length:
    // one past the end reaches into the next line. Work it out again after an edit, since offsets
    // taken before it may have moved.
    std::size_t at(Editor const& e, std::size_t line, std::size_t column)
    {
        return e.document.text().line_start(line) + column;
    }

    // Changes the text and leaves the derived lists as they were, so a refresh must follow before
    // they are read. A failed ASSERT in here ends this helper alone; the calling test is marked
    // failed but goes on.
    void replace(Editor& e, std::size_t from, std::size_t to, std::string_view text)
    {
        ASSERT_TRUE(e.document.replace_range(from, to, text));
    }

    // Compares field by field. A field added to `LineInfo` has to be added here as well, or the
    // tests against a fresh editor won't notice when a partial re-parse gets it wrong.
    bool same_line(md::LineInfo const& a, md::LineInfo const& b)
    {
        return a.spans == b.spans && a.links == b.links && a.math == b.math && a.kind == b.kind && a.level == b.level
            && a.role == b.role && a.quote == b.quote && a.align == b.align;
    }

    /// Every derived list of `e` equals the one a fresh editor makes from the
    /// same text; the first difference is named.
    std::string differs_from_fresh(Editor const& e, Services& services)
    {
        // A new editor has no earlier parse to reuse, so its lists come from the text alone. The
        // folds toggled by the user aren't in the text: their keys are copied before the refresh,
        // which works out `closed` from them. Nothing else is carried over, `set_code` included,
        // so this comparison is meant for notes.
        Editor fresh = editor_on(e.document.text().to_string());
        fresh.folded_keys = e.folded_keys;
        services.refresh(fresh);
        // Has to come first: the loop below indexes both lists by the size of one of them.
        if (e.lines.size() != fresh.lines.size())
            return "line count";
        for (std::size_t i = 0; i < e.lines.size(); ++i) {
            if (!same_line(e.lines[i], fresh.lines[i]))
                return "line " + std::to_string(i);
        }
        if (e.front_matter_lines != fresh.front_matter_lines || e.properties != fresh.properties)
            return "front matter";
        if (e.note_macros != fresh.note_macros)
            return "macros";
        // Labels and lines are both written out, since the usual slip is a definition that kept
        // its label but not its place.
        if (e.footnote_defs != fresh.footnote_defs) {
            std::string out = "footnotes:";
            for (auto const& [label, line] : e.footnote_defs)
                out += " " + label + "@" + std::to_string(line);
            out += "\n fresh:";
            for (auto const& [label, line] : fresh.footnote_defs)
                out += " " + label + "@" + std::to_string(line);
            return out;
        }
        // Equality of spans takes in their keys and default state, which the dump doesn't print.
        // Two dumps that read the same therefore mean a difference in one of those.
        if (e.folds.spans() != fresh.folds.spans()) {
            auto dump = [](std::vector<FoldSpan> const& folds) {
                std::string out;
                for (FoldSpan const& f : folds)
                    out += " " + std::to_string(f.kind) + ":" + std::to_string(f.header) + "/" + std::to_string(f.start)
                        + "-" + std::to_string(f.end);
                return out;
            };
            return "folds:" + dump(e.folds.spans()) + "\n fresh:" + dump(fresh.folds.spans());
        }
        if (e.folds.headers() != fresh.folds.headers())
            return "fold headers";
        // `closed` holds indexes into the spans, so it can be compared only once the spans are
        // known to be equal.
        if (e.closed != fresh.closed || e.concealable != fresh.concealable)
            return "closed or concealable";
        if (e.tables != fresh.tables)
            return "tables";
        if (e.columns != fresh.columns)
            return "columns";
        // Leaves out the text of a block and relies on its key, which changes when the listing
        // does. The list is dereferenced so that contents are compared and not the pointers to
        // them.
        auto code = [](Editor const& x) {
            std::vector<std::tuple<std::size_t, std::size_t, std::uint64_t>> out;
            for (highlight::CodeBlock const& b : *x.code_blocks)
                out.emplace_back(b.first_line, b.line_count, b.key);
            return out;
        };
        if (code(e) != code(fresh))
            return "code blocks";
        // The language and source are held through pointers, and two editors needn't share them.
        // Dereferencing compares the strings themselves.
        auto drawn = [](Editor const& x) {
            std::vector<std::tuple<std::size_t, std::size_t, std::string, std::string>> out;
            for (layout::DiagramBlock const& b : *x.diagrams)
                out.emplace_back(b.first, b.last, *b.lang, *b.source);
            return out;
        };
        if (drawn(e) != drawn(fresh))
            return "diagram blocks";
        // An empty answer means no difference. Callers compare it with "" so that gtest prints the
        // name of the list that went wrong.
        return {};
    }

    // Fixes the line numbers of NOTE that the edit cases below use. After a change to NOTE,
    // correct the numbers here first and then those cases.
    TEST(Refresh, TheFixtureNoteHasEveryList)
    {
        Services s;
        Editor e = editor_on(NOTE);
        s.refresh(e);
        // NOTE refers to `[^1]` but never defines it. A definition would keep edits from being
        // re-parsed in part, and nearly all the cases below expect that they are.
        EXPECT_TRUE(e.partial_ok);
        EXPECT_EQ(e.front_matter_lines, 4u);
        ASSERT_EQ(e.properties.size(), 2u);
        EXPECT_EQ(e.properties[0].first, "title");
        // The property `\RR = \mathbb{R}` is turned into a TeX definition. It also stays in the
        // list of properties, which is why that list has two entries.
        EXPECT_EQ(e.note_macros, "\\def\\RR{\\mathbb{R}}");
        EXPECT_EQ(e.tables, (std::vector<LineRange> { { 14, 17 } }));
        ASSERT_EQ(e.columns.size(), 1u);
        EXPECT_EQ(e.columns[0].start, 19u);
        ASSERT_EQ(e.code_blocks->size(), 1u);
        EXPECT_EQ(e.code_blocks->front().first_line, 29u);
        // A fence with a renderer goes into this list and not into the code blocks, hence one code
        // block and two diagrams.
        ASSERT_EQ(e.diagrams->size(), 2u);
        EXPECT_EQ(*e.diagrams->at(0).lang, "mermaid");
        EXPECT_EQ(e.diagrams->at(0).first, 32u);
        EXPECT_EQ(e.diagrams->at(0).last, 34u);
        EXPECT_EQ(*e.diagrams->at(0).source, "graph");
        // A `$$` block is a diagram whose language is "math". Its source is the text between the
        // marks, without the closing line break.
        EXPECT_EQ(*e.diagrams->at(1).lang, "math");
        EXPECT_EQ(e.diagrams->at(1).first, 36u);
        EXPECT_EQ(*e.diagrams->at(1).source, "x^2");
        // A callout, the heading and the list item.
        std::vector<std::pair<std::uint8_t, std::size_t>> kinds;
        for (FoldSpan const& f : e.folds)
            kinds.emplace_back(f.kind, f.header);
        EXPECT_EQ(kinds, (std::vector<std::pair<std::uint8_t, std::size_t>> { { 0, 8 }, { 1, 4 }, { 2, 11 } }));
    }

    // Checks two things for one edit: the report, which shows how much work was redone, and the
    // lists, which must equal a fresh editor's. Rebuilding everything would pass the second check
    // and fail the first; moving too much would do the opposite.
    TEST(Refresh, MovesWhatAnEditCannotChangeAndRebuildsTheRest)
    {
        struct Case {
            char const* name;
            std::size_t line;
            std::size_t column;
            std::size_t removed;
            char const* typed;
            std::optional<md::partial::EditedLines> edit;
            // The report's `whole_parse` is expected to be the exact opposite.
            bool in_part;
            bool footnotes;
            bool folds;
            bool columns;
            bool code;
            // Expected in every case but the cell edit. An edit outside the table clears it too,
            // and so does one in the delimiter row.
            bool table_cleared;
            std::optional<std::tuple<std::size_t, std::size_t, std::size_t>> rows_changed;
            bool fold_keys_kept = false;
            /// Whether the diagrams are found again, when it isn't `code`.
            std::optional<bool> diagrams = std::nullopt;
        };
        using E = md::partial::EditedLines;
        using R = std::tuple<std::size_t, std::size_t, std::size_t>;
        Case const cases[] = {
            { "a letter in a paragraph", 6, 2, 0, "x", E { 6, 7, 7 }, true, false, false, false, false, true, {} },
            // A note that reads in part holds no footnote definition.
            { "a footnote mark", 6, 2, 0, "[^", E { 6, 7, 7 }, true, false, false, false, false, true, {} },
            { "a blank line after the section's last line", 45, 15, 0, "\n", E { 45, 46, 47 }, true, false, true, false,
                false, true, {} },
            { "a cell edit", 16, 2, 1, "7", E { 16, 17, 17 }, true, false, false, false, false, false,
                R { 14, 16, 17 } },
            { "the delimiter row", 15, 2, 0, "-", E { 15, 16, 16 }, true, false, false, false, false, true, {} },
            { "a new fence line", 39, 0, 0, "```\n", E { 39, 40, 41 }, false, true, true, true, true, true, {} },
            // "#A" is no heading: the folds keep their lines.
            { "a heading mark at a line start", 6, 0, 0, "#", E { 6, 7, 7 }, true, false, false, false, false, true, {},
                true },
            // The columns come from the lines' roles: a re-parse in part
            // whose lines have none of theirs only moves them.
            { "a heading made", 6, 0, 0, "# ", E { 6, 7, 7 }, true, false, true, false, false, true, {} },
            { "a letter in a heading", 4, 3, 0, "x", E { 4, 5, 5 }, true, false, false, false, false, true, {}, true },
            { "a letter in a callout title", 8, 12, 0, "x", E { 8, 9, 9 }, true, false, false, false, false, true, {},
                true },
            { "a letter in a list item", 11, 3, 0, "x", E { 11, 12, 12 }, true, false, false, false, false, true, {},
                true },
            { "a heading level", 4, 0, 0, "#", E { 4, 5, 5 }, true, false, true, false, false, true, {} },
            { "an item's child outdented", 12, 0, 2, "", E { 12, 13, 13 }, true, false, true, false, false, true, {} },
            // Inside a listing the listing alone is parsed and its code block
            // made again; the others stay or move.
            { "a letter in a listing", 29, 5, 0, "x", E { 29, 30, 30 }, true, false, false, false, false, true, {},
                true },
            { "a line broken in a listing", 29, 6, 0, "\n", E { 29, 30, 31 }, true, false, true, false, false, true,
                {} },
            // Taking the last line out reads as an edit of the closing fence
            // too; the listing, empty now, is still parsed alone.
            { "a listing's last line taken out", 29, 0, 9, "", E { 29, 31, 30 }, true, false, true, false, false, true,
                {} },
        };
        for (Case const& c : cases) {
            // New services and a new editor for each case, so no edit builds on another and the
            // line numbers of NOTE hold for all of them.
            Services s;
            Editor e = editor_on(NOTE);
            // The first refresh gives the second something to reuse. Without it the edit would be
            // met by a first, whole parse.
            s.refresh(e);
            // With nothing removed both offsets are the same and the call inserts.
            replace(e, at(e, c.line, c.column), at(e, c.line, c.column) + c.removed, c.typed);
            s.refresh(e);
            // The report describes the latest refresh alone, so it is read after the second one.
            RefreshReport const& r = e.last_refresh;
            EXPECT_EQ(r.edit, c.edit) << c.name;
            EXPECT_EQ(r.in_part, c.in_part) << c.name;
            EXPECT_EQ(r.whole_parse, !c.in_part) << c.name;
            EXPECT_EQ(r.footnotes_rebuilt, c.footnotes) << c.name;
            EXPECT_EQ(r.folds_rebuilt, c.folds) << c.name;
            EXPECT_EQ(r.fold_keys_kept, c.fold_keys_kept) << c.name;
            EXPECT_EQ(r.columns_rebuilt, c.columns) << c.name;
            EXPECT_EQ(r.code_rebuilt, c.code) << c.name;
            EXPECT_EQ(r.diagrams_rebuilt, c.diagrams.value_or(c.code)) << c.name;
            EXPECT_EQ(r.table_cache_cleared, c.table_cleared) << c.name;
            EXPECT_EQ(r.table_rows_changed, c.rows_changed) << c.name;
            EXPECT_EQ(differs_from_fresh(e, s), "") << c.name;
        }
    }

    // Edits inside a fenced block must leave the lists in place and renew the one block. The
    // edited Rust listing has a code block on either side, so a refresh that touched a neighbour,
    // or failed to move the one below, would show.
    TEST(Refresh, AnEditInOneListingRemakesThatListingAlone)
    {
        constexpr char const* LISTINGS = "Intro\n"
                                         "\n"
                                         "```python\n"
                                         "a = 1\n"
                                         "```\n"
                                         "Between\n"
                                         "```rust\n"
                                         "let b = 2;\n"
                                         "let c = 3;\n"
                                         "```\n"
                                         "\n"
                                         "~~~python\n"
                                         "d = 4\n"
                                         "~~~\n"
                                         "\n"
                                         "```mermaid\n"
                                         "graph\n"
                                         "```\n";
        struct Case {
            char const* name;
            std::size_t line;
            std::size_t column;
            std::size_t removed;
            char const* typed;
            /// In the Rust listing, the second code block; else in the diagram.
            bool rust = true;
        };
        Case const cases[] = {
            { "a letter", 7, 5, 0, "x" },
            { "a line broken", 7, 4, 0, "\n" },
            { "a line joined", 7, 10, 1, "" },
            { "a line that closes nothing", 8, 0, 0, "``\n~~~\n" },
            { "a letter in the diagram", 16, 5, 0, "x", false },
            { "a line added to the diagram", 16, 5, 0, "\n-->b", false },
        };
        for (Case const& c : cases) {
            Services s;
            Editor e = editor_on(LISTINGS);
            s.refresh(e);
            // The checks below index blocks 0 to 2, so the test must stop here if there are fewer.
            ASSERT_GE(e.code_blocks->size(), 3u);
            ASSERT_EQ(e.diagrams->size(), 1u);
            // A copy, because the next refresh changes the list and the blocks from before the
            // edit are needed for comparison.
            std::vector<highlight::CodeBlock> const before = *e.code_blocks;
            replace(e, at(e, c.line, c.column), at(e, c.line, c.column) + c.removed, c.typed);
            s.refresh(e);
            EXPECT_TRUE(e.last_refresh.in_part) << c.name;
            EXPECT_FALSE(e.last_refresh.code_rebuilt) << c.name;
            // The flag is about finding the whole list again. It stays false even where the edited
            // block is the diagram itself, which is renewed in its place.
            EXPECT_FALSE(e.last_refresh.diagrams_rebuilt) << c.name;
            EXPECT_EQ(differs_from_fresh(e, s), "") << c.name;
            ASSERT_EQ(e.code_blocks->size(), before.size()) << c.name;
            ASSERT_EQ(e.diagrams->size(), 1u) << c.name;
            // The diagram cases change no code block, while the last check below expects the
            // second one to have changed.
            if (!c.rust)
                continue;
            // The listings around the edited one keep their texts.
            EXPECT_EQ(e.code_blocks->at(0).text, before[0].text) << c.name;
            EXPECT_EQ(e.code_blocks->at(2).text, before[2].text) << c.name;
            // The key has to follow the text, or colours worked out for the old text could be
            // taken for the new.
            EXPECT_NE(e.code_blocks->at(1).key, before[1].key) << c.name;
        }
    }

    TEST(Refresh, WholeParsesAndCodeFiles)
    {
        Services s;
        // Nothing but front matter is no front matter.
        Editor only = editor_on("---\na: 1\n---");
        s.refresh(only);
        EXPECT_EQ(only.front_matter_lines, 0u);
        EXPECT_TRUE(only.properties.empty());

        // Unchanged text: nothing is parsed again, until a plug-in syntax comes.
        Editor e = editor_on(NOTE);
        s.refresh(e);
        // Clears what the first refresh reported, so that a true flag below can only come from the
        // refresh under test.
        e.last_refresh = {};
        s.refresh(e);
        EXPECT_FALSE(e.last_refresh.whole_parse);
        s.syntaxes.register_syntax(std::make_shared<md::syntax::Delimited>("x", "%%", "%%", md::syntax::Look {}));
        // The text hasn't changed, so the registry's revision is what tells the refresh that its
        // parse is out of date.
        ++s.syntaxes.revision;
        s.refresh(e);
        EXPECT_TRUE(e.last_refresh.whole_parse);
        // The whole parse came from the new syntax. With no change in the text there is no edit to
        // report.
        EXPECT_FALSE(e.last_refresh.edit.has_value());

        // A footnote definition keeps edits from being re-parsed in part, yet
        // the edit is known and the lists still move.
        Editor noted = editor_on("Intro\n\nText[^a].\n\n[^a]: The text.\n");
        s.refresh(noted);
        replace(noted, 0, 0, "x");
        s.refresh(noted);
        EXPECT_FALSE(noted.last_refresh.in_part);
        EXPECT_TRUE(noted.last_refresh.whole_parse);
        EXPECT_FALSE(noted.last_refresh.footnotes_rebuilt);
        EXPECT_TRUE(noted.last_refresh.code_rebuilt);
        EXPECT_EQ(noted.footnote_defs, (std::vector<std::pair<std::string, std::size_t>> { { "a", 4 } }));

        // A code file has no folds, footnotes or front matter.
        Editor code = editor_on("---\na: 1\n---\n# Not a heading\n[^a]: no\n");
        // Set before the first refresh. The text holds what would be front matter, a heading and a
        // footnote definition in a note, so each empty list below shows that the mode was heeded.
        code.set_code("python");
        s.refresh(code);
        EXPECT_EQ(code.front_matter_lines, 0u);
        EXPECT_TRUE(code.folds.empty());
        EXPECT_TRUE(code.footnote_defs.empty());
        ASSERT_EQ(code.code_blocks->size(), 1u);
        // The whole file is one code block, with no fences around it to leave out.
        EXPECT_EQ(code.code_blocks->front().line_count, code.line_count());
    }

    // Laid out while the highlighting thread still works on them, a code
    // file's lines are laid out again once their colours are done, with no
    // edit or scroll to prompt it.
    TEST(Refresh, ACodeFileShowsItsColoursOnceTheyAreDone)
    {
        // Holds the highlighting back until the test releases it, so the first layout is sure to
        // come before the colours. Without it the outcome would depend on which thread was faster.
        // The future is shared because the callback that captures it has to be copyable.
        auto released = std::make_shared<std::promise<void>>();
        std::shared_future<void> const release = released->get_future().share();
        // Puts a function of the test's own in place of the usual highlighting: it waits for the
        // release, then marks the first "def" as a keyword. For `def f():` that is the span from 0
        // to 3, the end not included.
        auto made = highlight::Highlighter::create(
            std::shared_ptr<gui::RepaintSignal>(), [release](highlight::Lang, std::string_view text) {
                release.wait();
                std::vector<highlight::Span> out;
                if (std::size_t const at = text.find("def"); at != std::string_view::npos)
                    out.push_back({ at, at + 3, wendle_ui::theme::Token::Keyword });
                return std::optional(out);
            });
        ASSERT_TRUE(made);
        Editor e = editor_on("def f():\n    return 1\n");
        e.set_code("python");
        testing::Screen s;
        s.highlighter = &*made;
        // Looks for the theme's keyword colour in the laid-out text of the first visible line.
        // Before anything is laid out it answers false and doesn't fail, since it is also asked
        // again and again while waiting.
        auto keyword = [&] {
            if (e.visible.empty() || !e.visible[0].layout.text)
                return false;
            for (gui::galley::LayoutSection const& section : e.visible[0].layout.text->job.sections)
                if (section.format.color == s.frame.theme.syntax_keyword)
                    return true;
            return false;
        };
        double clock = 1.0;
        made->poll();
        // Lays the file out while the callback still waits. The lines drawn here are the ones that
        // must later be replaced.
        s.run(e, {}, clock);
        ASSERT_FALSE(e.visible.empty());
        EXPECT_FALSE(keyword()) << "laid out before its colours";
        released->set_value();
        // Each try collects finished highlighting and then runs a frame with the clock moved on by
        // 0.1. The input stays empty and the text unchanged, so new colours are all that can cause
        // a new layout.
        EXPECT_TRUE(wendle_test::eventually(keyword, [&] {
            made->poll();
            s.run(e, {}, clock += 0.1);
        }));
    }

    // Makes 150 edits on one editor for each seed, with a refresh after every one. Each refresh
    // builds on lists that earlier partial refreshes left behind, so errors that need several
    // edits to appear are reached too.
    TEST(Refresh, AgreesWithAFreshEditorOverRandomEdits)
    {
        // Mostly marks that open, close or break a block when they land at a line's start. The
        // line break is listed twice, which makes it twice as likely as any other piece. `[^1]: `
        // can make a definition and so turns partial parsing off for a while.
        std::vector<std::string_view> const pieces
            = { "a", "b", " ", "\n", "\n", "#", "- ", "> ", "```", "[^1]", "|", "<details>", "[^1]: ", "$$" };
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            // Seeded with a fixed number, so a failing seed and step can be run again with the
            // same standard library.
            std::mt19937 random(seed);
            Services s;
            Editor e = editor_on(NOTE);
            s.refresh(e);
            for (int step = 0; step < 150; ++step) {
                std::string const before = e.document.text().to_string();
                std::size_t const length = e.document.len_chars();
                std::size_t const from = std::uniform_int_distribution<std::size_t>(0, length)(random);
                // About one step in four deletes one to six characters, cut short at the end of
                // the text. At the very end nothing is left to delete, and the refresh then has to
                // cope with text that didn't change.
                if (random() % 4 == 0 && length > 0) {
                    std::size_t const to = std::min(length, from + 1 + random() % 6);
                    replace(e, from, to, "");
                } else {
                    replace(e, from, from, pieces[random() % pieces.size()]);
                }
                s.refresh(e);
                std::string const wrong = differs_from_fresh(e, s);
                // Stops at the first difference, as later steps would only carry it on. The text
                // before and after the edit is printed so that the step can be repeated by itself.
                ASSERT_EQ(wrong, "") << "seed " << seed << " step " << step << "\nbefore:\n"
                                     << before << "\nafter:\n"
                                     << e.document.text().to_string();
            }
        }
    }

    // A rebuild takes the keys of headers the edit left alone from the spans
    // before it: in a note where headings, items and callouts repeat their
    // texts (so a key counts its like before it), whole lines put in, taken
    // out and retitled must leave every key and header as a fresh editor
    // finds them.
    TEST(Refresh, FoldKeysAgreeWithAFreshEditorWhereHeadersRepeat)
    {
        // "# Plan" and "## Plan" differ in level, and the callout shares the word too, so keys
        // must tell kinds and whole header lines apart as well as count repeats.
        std::vector<std::string_view> const lines = { "# Plan\n", "## Plan\n", "- item\n", "    - item\n", "text\n",
            "\n", "> [!note] Plan\n", "> body\n", "<details>\n", "</details>\n", "# Other\n" };
        std::string note;
        // 7 and 11 share no factor, so eleven steps in a row use each line once in a mixed order.
        // Sixty steps give each line five or six times, enough for a count to go wrong when one is
        // removed.
        for (int i = 0; i < 60; ++i)
            note += std::string(lines[static_cast<std::size_t>(i * 7 % 11)]);
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            std::mt19937 random(seed);
            Services s;
            Editor e = editor_on(note);
            s.refresh(e);
            for (int step = 0; step < 120; ++step) {
                rope::Rope const& text = e.document.text();
                std::size_t const line = random() % text.len_lines();
                // Offsets are read before the edit. `text` refers to the document's own rope, so
                // the same line may start elsewhere afterwards.
                std::size_t const start = text.line_start(line);
                switch (random() % 3) {
                case 0:
                    replace(e, start, start, lines[random() % lines.size()]);
                    break;
                case 1:
                    // Takes the line together with its break. The last line has no next one to
                    // measure to, so there the deletion ends with the text.
                    replace(e, start, line + 1 < text.len_lines() ? text.line_start(line + 1) : text.len_chars(), "");
                    break;
                default:
                    // Retitles the line in place: "x" in front of `# Plan` makes it plain text and
                    // drops its span, while "#" makes it `## Plan`, one level deeper and with
                    // another key.
                    replace(e, start, start, random() % 2 == 0 ? "x" : "#");
                }
                s.refresh(e);
                std::string const wrong = differs_from_fresh(e, s);
                ASSERT_EQ(wrong, "") << "seed " << seed << " step " << step << "\n" << e.document.text().to_string();
            }
        }
    }

    // Lines put in, taken out and broken in a long note of sections, nested
    // items, callouts and quotes: the spans found around the edit alone, the
    // rest kept or moved, are those a fresh editor finds, keys included.
    TEST(Refresh, FoldsFoundAroundAnEditAgreeWithAFreshEditor)
    {
        std::vector<std::string_view> const lines = { "## Section\n", "Some text of a paragraph.\n", "- item\n",
            "    - inner item\n", "  continued\n", "\n", "> [!note]- Callout\n", "> body\n", "> a quote\n",
            "1. ordered\n", "### Deeper\n", "- item\n", "text\n", "# Top\n", "\n" };
        std::string note;
        // Fifteen lines in a mixed order, each used twenty times in the 300. The note is long so
        // that spans far from an edit exist and can be kept or moved.
        for (int i = 0; i < 300; ++i)
            note += std::string(lines[static_cast<std::size_t>(i * 7 % 15)]);
        // Counts the refreshes that found spans around the edit alone. A comparison with a fresh
        // editor can't tell those from full rebuilds.
        std::size_t spliced = 0;
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            std::mt19937 random(seed);
            Services s;
            Editor e = editor_on(note);
            s.refresh(e);
            for (int step = 0; step < 80; ++step) {
                rope::Rope const& text = e.document.text();
                std::size_t const line = random() % text.len_lines();
                std::size_t const start = text.line_start(line);
                // Unlike `line_end` in later tests, this end lies after the line break, except on
                // the last line.
                std::size_t const end = line + 1 < text.len_lines() ? text.line_start(line + 1) : text.len_chars();
                switch (random() % 5) {
                case 0:
                    replace(e, start, start, lines[random() % lines.size()]);
                    break;
                case 1:
                    replace(e, start, end, "");
                    break;
                case 2:
                    // Enter at the line's end, and in its middle.
                    replace(e, end > start ? end - 1 : end, end > start ? end - 1 : end, "\n");
                    break;
                case 3:
                    // Half the length, break included: `- item` has seven characters with its
                    // break, so the new break goes in after `- i`.
                    replace(e, start + (end - start) / 2, start + (end - start) / 2, "\n");
                    break;
                default:
                    // Writes over the first two characters, which can indent a line, make it an
                    // item or strip a heading of its mark. On a blank line the limit stops at its
                    // break, which is overwritten, so the next line is pulled up.
                    replace(e, start, std::min(end, start + 2), random() % 2 == 0 ? "  " : "- ");
                }
                s.refresh(e);
                spliced += e.last_refresh.folds_spliced ? 1 : 0;
                std::string const wrong = differs_from_fresh(e, s);
                ASSERT_EQ(wrong, "") << "seed " << seed << " step " << step << "\n" << e.document.text().to_string();
            }
        }
        // Out of 640 edits. Without this floor the test would still pass if every refresh rebuilt
        // all the spans, and the code it is written for would go untested.
        EXPECT_GT(spliced, 100u) << "most edits find the spans around them alone";
    }

    // Runs of keystrokes in one place (typing, Enter, Backspace at a line's
    // start), then a jump far up or down the note, in a note of headings,
    // nested lists and fenced listings: the records and spans kept around
    // the last edit's place and moved below it read as a fresh editor's
    // after every edit, and most edits are re-parsed and walked in part.
    TEST(Refresh, RunsOfEditsInOnePlaceAgreeWithAFreshEditor)
    {
        std::vector<std::string_view> const lines
            = { "## Section\n", "Text of a paragraph.\n", "- item\n", "    - inner item\n", "\n", "```\n",
                  "code line\n", "```\n", "# Top\n", "1. ordered\n", "\n", "more text\n" };
        std::string note;
        // In this order the second line of every twelve is a fence and the twelfth closes it, so
        // at first the `## Section` lines alone lie outside a listing. A fence added or removed
        // swaps inside and outside for what follows, which brings headings and items to life or
        // hides them.
        for (int i = 0; i < 240; ++i)
            note += std::string(lines[static_cast<std::size_t>(i * 5 % 12)]);
        std::size_t in_part = 0;
        std::size_t spliced = 0;
        std::size_t edits = 0;
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            std::mt19937 random(seed);
            Services s;
            Editor e = editor_on(note);
            s.refresh(e);
            std::size_t line = 0;
            for (int step = 0; step < 90; ++step) {
                rope::Rope const& text = e.document.text();
                // A jump every few edits, else the line next to the last edit.
                if (step % 6 == 0)
                    line = random() % text.len_lines();
                else
                    line = std::min(text.len_lines() - 1, line + random() % 2);
                std::size_t const start = text.line_start(line);
                // Lies before the line break. Text put in here lands on the line itself, and
                // taking the whole line out needs one character more.
                std::size_t const end = text.line_end(line);
                switch (random() % 6) {
                case 0:
                    replace(e, end, end, "\n");
                    break;
                case 1:
                    // On the first line there is nothing to join to. The step still refreshes and
                    // counts as an edit, this time with unchanged text.
                    if (start > 0)
                        replace(e, start - 1, start, "");
                    break;
                case 2:
                    replace(e, end, end, "x");
                    break;
                case 3:
                    replace(e, start, start, lines[random() % lines.size()]);
                    break;
                case 4:
                    // One past the line's end takes its break as well; the limit matters on the
                    // last line, which has none.
                    replace(e, start, std::min(text.len_chars(), end + 1), "");
                    break;
                default:
                    replace(e, start, start, random() % 2 == 0 ? "# " : "```\n");
                }
                s.refresh(e);
                ++edits;
                in_part += e.last_refresh.in_part ? 1 : 0;
                spliced += e.last_refresh.folds_spliced ? 1 : 0;
                std::string const wrong = differs_from_fresh(e, s);
                ASSERT_EQ(wrong, "") << "seed " << seed << " step " << step << "\n" << e.document.text().to_string();
            }
        }
        // Six seeds of 90 steps make 540 edits, so more than 180 have to be re-parsed in part and
        // more than 135 have to find their spans locally. These floors keep the test from passing
        // on full rebuilds alone.
        EXPECT_GT(in_part, edits / 3) << "many edits re-parse in part";
        EXPECT_GT(spliced, edits / 4) << "many find the spans around them alone";
    }

    // Folds closed and opened among runs of line breaks, joins, typing and
    // new headings, items, callouts and fences in one place: the spans, their
    // keys, the closed folds and the concealed lines match a fresh editor's
    // with the same folds toggled, after every edit. The edits move many
    // spans below them at once, and each run of edits leaves the spans
    // split somewhere else.
    TEST(Refresh, EditsAroundClosedFoldsAgreeWithAFreshEditor)
    {
        std::vector<std::string_view> const lines = { "# Top\n", "## Section\n", "### Deeper\n", "Text here.\n",
            "- item\n", "    - inner item\n", "      body of inner\n", "\n", "> [!note]- Folded callout\n",
            "> callout body\n", "1. ordered\n", "   its body\n", "more text\n", "```\n", "code line\n" };
        std::string note;
        // The remainder is taken by 13 although the list has 15 entries, so the starting note has
        // no fence and no `code line`. Those two come in only when a random insertion picks them.
        for (int i = 0; i < 300; ++i)
            note += std::string(lines[static_cast<std::size_t>(i * 7 % 13)]);
        std::string const details = "<details>\n<summary>S</summary>\ninside\n</details>\n";
        std::size_t closed_seen = 0;
        std::size_t moved = 0;
        std::size_t spliced = 0;
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            std::mt19937 random(seed);
            Services s;
            // Half the notes hold a details block, which conceals a line.
            Editor e = editor_on(seed % 2 == 0 ? note + details : note);
            s.refresh(e);
            std::size_t line = 0;
            for (int step = 0; step < 120; ++step) {
                rope::Rope const& text = e.document.text();
                if (step % 8 == 0)
                    line = random() % text.len_lines();
                else
                    line = std::min(text.len_lines() - 1, line + random() % 3);
                // Toggled before this step's edit, while the spans still fit the text. The toggle
                // reaches the fresh editor through the copied keys.
                if (step % 5 == 0 && !e.folds.empty()) {
                    // A fold near the edits, so the edits run around it.
                    std::size_t const near = e.folds.others().first_headed_from(line);
                    // The position found counts among the spans other than callouts. The full list
                    // has the callouts first, so their number is added. When no header follows the
                    // line, the limit falls back to the last span.
                    std::size_t const index = std::min(e.folds.size() - 1, e.folds.callouts().size() + near);
                    e.toggle_fold(e.folds[index].header);
                }
                std::size_t const start = text.line_start(line);
                std::size_t const end = text.line_end(line);
                switch (random() % 7) {
                case 0:
                    replace(e, end, end, "\n");
                    break;
                case 1:
                    // Puts in two lines at once, so the spans below move by more than one.
                    replace(e, start, start, "Plain words\nand more\n");
                    break;
                case 2:
                    if (start > 0)
                        replace(e, start - 1, start, "");
                    break;
                case 3:
                    replace(e, end, end, "x");
                    break;
                case 4:
                    replace(e, start, start, lines[random() % lines.size()]);
                    break;
                case 5:
                    replace(e, start, std::min(text.len_chars(), end + 1), "");
                    break;
                default:
                    replace(e, start, start, random() % 2 == 0 ? "## " : "- ");
                }
                s.refresh(e);
                // Counts refreshes that end with a fold closed. If all folds were open, the closed
                // and concealed lists would be empty on both sides and agree without proving
                // anything.
                closed_seen += e.closed.empty() ? 0 : 1;
                RefreshReport const& r = e.last_refresh;
                // Neither rebuilt nor left in place: these refreshes kept the spans and shifted
                // their lines.
                moved += !r.folds_rebuilt && !r.fold_keys_kept ? 1 : 0;
                spliced += r.folds_spliced ? 1 : 0;
                std::string const wrong = differs_from_fresh(e, s);
                ASSERT_EQ(wrong, "") << "seed " << seed << " step " << step << "\n" << e.document.text().to_string();
            }
        }
        std::size_t const edits = 8 * 120;
        // Floors over 960 edits: more than 480 with a fold closed, more than 192 spliced and more
        // than 9 moved whole. The last is low because most of these edits touch a header or an
        // indent.
        EXPECT_GT(closed_seen, edits / 2) << "most edits run with folds closed";
        EXPECT_GT(spliced, edits / 5) << "many find the spans around them alone";
        EXPECT_GT(moved, edits / 100) << "some move every span as it was";
    }

    // --- Folds ---------------------------------------------------------------------

    TEST(Folds, SpansOfEveryKind)
    {
        struct Case {
            char const* name;
            char const* text;
            std::vector<FoldSpan> spans;
        };
        auto span = [](std::size_t header, std::size_t start, std::size_t end, std::uint8_t kind, bool folded) {
            return FoldSpan { .start = start, .end = end, .header = header, .kind = kind, .folded_by_default = folded };
        };
        std::vector<Case> const cases = {
            { "a callout with -", "> [!tip]- T\n> body\n> more\n\nafter", { span(0, 1, 3, 0, true) } },
            { "a callout with +", "> [!tip]+ T\n> body", { span(0, 1, 2, 0, false) } },
            { "a callout without a marker", "> [!tip] T\n> body", {} },
            { "sections stop at a heading of their level or higher, blanks dropped",
                "# A\none\n## B\ntwo\n\n\n# C\nthree\n\n",
                { span(0, 1, 4, 1, false), span(2, 3, 4, 1, false), span(6, 7, 8, 1, false) } },
            { "a section of blanks only", "# A\n\n\n# B\nx", { span(3, 4, 5, 1, false) } },
            { "list bodies by indent, a tab counting 4", "- a\n\tin\n\n    deeper\n- b\n  c\nout",
                { span(0, 1, 4, 2, false), span(4, 5, 6, 2, false) } },
            { "a list item without a body", "- a\n- b", {} },
            { "details folded", "<details>\n<summary>S</summary>\nbody\n</details>", { span(1, 2, 4, 3, true) } },
            { "details open", "<details open>\n<summary>S</summary>\nbody\n</details>", { span(1, 2, 4, 3, false) } },
            { "details opened", "<details opened>\n<summary>S</summary>\nbody\n</details>",
                { span(1, 2, 4, 3, true) } },
            { "details with the summary on its line", "<details><summary>S</summary>\nbody\n</details>",
                { span(0, 1, 3, 3, true) } },
            { "details never closed", "<details>\n<summary>S</summary>\nbody", {} },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(c.text);
            e.refresh_blocks(nullptr);
            std::vector<FoldSpan> found = e.folds.spans();
            // Keys depend on the header texts and aren't part of these expectations, so they are
            // cleared. They have a test of their own.
            for (FoldSpan& f : found)
                f.key = 0;
            EXPECT_EQ(found, c.spans) << c.name;
        }
    }

    // Follows one closed fold through three edits. What the user folded is remembered by key,
    // while `closed` and the header lines are worked out again for each text.
    TEST(Folds, KeysHoldAcrossEdits)
    {
        Editor e = editor_on("Intro\n\n# Plan\nbody\n# Plan\nsecond\n");
        e.refresh_blocks(nullptr);
        ASSERT_EQ(e.folds.size(), 2u);
        // Written out as numbers, because comparing two results of the same code wouldn't notice
        // that the way keys are computed had changed. The two headers have the same text and
        // level, so it is their count that sets the keys apart; the first counts as 1.
        EXPECT_EQ(e.folds[0].key, 0xf9797b4f96dce043ull);
        EXPECT_EQ(e.folds[1].key, 0x2c237a5c222f4899ull);
        EXPECT_EQ(fold_key(1, "# Plan", 1), 0xf9797b4f96dce043ull);

        // Fold the second; typing above keeps it folded and moves it.
        e.toggle_fold(4);
        EXPECT_EQ(e.closed, (std::vector<std::size_t> { 1 }));
        // Taken after the toggle. The check further down expects it unchanged after two edits, one
        // of which finds the spans again.
        std::uint64_t const version = e.folds_version;
        // A whole line above both sections moves the second header from 4 to 5. Its place among
        // the spans stays 1, so `closed` reads the same.
        replace(e, 0, 0, "More\n");
        e.refresh_blocks(nullptr);
        EXPECT_FALSE(e.last_refresh.folds_rebuilt);
        EXPECT_EQ(e.closed, (std::vector<std::size_t> { 1 }));
        EXPECT_EQ(e.folds[1].header, 5u);
        // A "#" at a line start finds the spans again; the fold holds by its key.
        replace(e, 0, 0, "# ");
        e.refresh_blocks(nullptr);
        EXPECT_TRUE(e.last_refresh.folds_rebuilt);
        ASSERT_EQ(e.folds.size(), 3u);
        EXPECT_EQ(e.closed, (std::vector<std::size_t> { 2 }));
        EXPECT_EQ(e.folds[2].header, 5u);
        EXPECT_EQ(e.folds_version, version);
        // Deleting the first "# Plan" hands its key to the second, which the
        // user never folded: it opens.
        replace(e, at(e, 3, 0), at(e, 5, 0), "");
        e.refresh_blocks(nullptr);
        ASSERT_EQ(e.folds.size(), 2u);
        EXPECT_EQ(e.folds[1].key, 0xf9797b4f96dce043ull);
        EXPECT_TRUE(e.closed.empty());
    }

    // A caret left inside a closed fold would sit on a line that isn't shown, so closing a fold
    // puts it on the nearest place that is.
    TEST(Folds, TogglingMovesAHiddenCaretOut)
    {
        struct Case {
            char const* name;
            char const* text;
            std::size_t header;
            std::size_t caret_line;
            std::size_t to_line;
            std::size_t to_column;
        };
        // The second case has no line after the section, so the caret goes to the end of `# A`,
        // column 3. In the third the caret is in another section and must not move.
        Case const cases[] = {
            { "to the line after the section", "# A\nbody\nmore\n# B\n", 0, 2, 3, 0 },
            { "to the header's end at the note's end", "# A\nbody\nmore", 0, 1, 0, 3 },
            { "a caret outside stays", "# A\nbody\n# B\nx", 0, 3, 3, 0 },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(c.text);
            e.refresh_blocks(nullptr);
            e.document.set_selection(Selection::caret(at(e, c.caret_line, 0)));
            e.toggle_fold(c.header);
            ASSERT_EQ(e.document.selections().size(), 1u) << c.name;
            EXPECT_EQ(e.document.selections()[0], Selection::caret(at(e, c.to_line, c.to_column))) << c.name;
        }
        // The innermost fold at the caret: the greatest header.
        Editor e = editor_on("# A\n- item\n    inner\ntext");
        e.refresh_blocks(nullptr);
        e.document.set_selection(Selection::caret(at(e, 2, 2)));
        EXPECT_EQ(e.fold_at_caret(), 1u);
        e.document.set_selection(Selection::caret(at(e, 3, 0)));
        EXPECT_EQ(e.fold_at_caret(), 0u);
    }

    TEST(Folds, TogglesUnderThePointer)
    {
        auto visible = [](std::size_t line, layout::Widget widget) {
            layout::Visible v;
            v.line = line;
            v.y = 100.0f * static_cast<float>(line + 1);
            v.layout.top = 4.0f;
            v.layout.indent = 30.0f;
            v.layout.row_height = 20.0f;
            v.layout.widget = std::move(widget);
            return v;
        };
        float const left = 200.0f;
        // Line n's text origin is (230, 100 (n + 1) + 4).
        std::vector<layout::Visible> const shown = {
            visible(0, layout::widget::Fold { { -10.0f, 10.0f } }),
            visible(
                1, layout::widget::Callout { .icon = { 5.0f, 10.0f }, .foldable = true, .chevron = { 80.0f, 10.0f } }),
        };
        struct Case {
            gui::Pos2 pointer;
            std::size_t index;
            std::optional<std::size_t> line;
        };
        Case const cases[] = {
            { { 220.0f + 11.0f, 114.0f }, 0, 0 },
            { { 220.0f + 11.5f, 114.0f }, 0, std::nullopt },
            { { 235.0f, 214.0f - 11.0f }, 1, 1 },
            { { 310.0f, 220.0f }, 1, 1 },
            { { 270.0f, 214.0f }, 1, std::nullopt },
        };
        for (Case const& c : cases)
            EXPECT_EQ(fold_toggle_at(std::span(&shown[c.index], 1), left, c.pointer), c.line);

        // Gutter toggles: left of a bullet, left of a checkbox, else left of the text.
        Editor e = editor_on("- a\n  b\n- [ ] c\n  d\n# e\nf");
        e.refresh_blocks(nullptr);
        std::vector<layout::Visible> const gutter = {
            visible(0, layout::widget::Bullet { { -8.0f, 10.0f } }),
            visible(2, layout::widget::Task { gui::Rect::from_min_size({ -20.0f, 2.0f }, { 16.0f, 16.0f }), false }),
            visible(4, layout::widget::Fold { { -16.0f, 10.0f } }),
        };
        // The bullet is centred 8 left of the text, and its toggle is found 16 further left. The
        // box starts 20 left of the text, and its toggle is tried 11 from a point 12 left of that.
        // Twenty to the right of the text origin there is no toggle at all.
        EXPECT_EQ(e.gutter_fold_at(gutter, left, { 230.0f - 24.0f, 114.0f }), 0u);
        EXPECT_EQ(e.gutter_fold_at(gutter, left, { 230.0f - 32.0f + 11.0f, 314.0f }), 2u);
        EXPECT_EQ(e.gutter_fold_at(gutter, left, { 230.0f - 16.0f, 514.0f }), 4u);
        EXPECT_EQ(e.gutter_fold_at(gutter, left, { 230.0f + 20.0f, 114.0f }), std::nullopt);
    }

    // --- Footnotes -----------------------------------------------------------------

    TEST(Footnotes, LabelsMatchWithoutCase)
    {
        struct Case {
            char const* a;
            char const* b;
            bool same;
        };
        // The pair with "Ä" needs more than ASCII lower-casing to match. The last pair makes sure
        // that a label which merely begins like another is a different one.
        Case const cases[] = {
            { "Note", "note", true },
            { "NOTE", "note", true },
            { "Ärger", "ärger", true },
            { "note", "notes", false },
        };
        for (Case const& c : cases)
            EXPECT_EQ(same_footnote(c.a, c.b), c.same) << c.a << " " << c.b;
    }

    TEST(Footnotes, JumpsBetweenReferencesAndDefinitions)
    {
        Editor e = editor_on("See[^Note] and[^x].\n\n[^NOTE]:   text\n[^note]: second\n[^lone]: unused\n");
        e.refresh_blocks(nullptr);
        // A label defined twice, here in different case, is listed twice. The jump below takes the
        // first.
        ASSERT_EQ(e.footnote_defs.size(), 3u);
        struct Case {
            char const* name;
            std::size_t from;
            std::optional<std::size_t> to;
        };
        Case const cases[] = {
            { "a reference leads to its first definition's text", at(e, 0, 6), at(e, 2, 11) },
            { "an undefined label goes nowhere", at(e, 0, 17), std::nullopt },
            { "a label leads one past its first reference's end", at(e, 2, 3), at(e, 0, 10) },
            { "an unreferenced label goes nowhere", at(e, 4, 3), std::nullopt },
            { "plain text is no footnote", at(e, 0, 1), std::nullopt },
        };
        for (Case const& c : cases)
            EXPECT_EQ(e.footnote_jump(c.from), c.to) << c.name;
    }

    // --- Queries ---------------------------------------------------------------------

    TEST(Queries, BareAddressesAndTheFrontMatter)
    {
        Editor e = editor_on("---\nmath-macros: \\A\n---\nGo https://a.example/x or [s](https://b.example) now");
        e.refresh_blocks(nullptr);
        std::vector<std::pair<std::size_t, std::string>> const urls = e.bare_urls_on(3);
        // The address inside `[s](...)` belongs to a link, so it isn't listed as a bare one.
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(urls[0], (std::pair<std::size_t, std::string> { at(e, 3, 3), "https://a.example/x" }));
        // The address begins at column 3 and is 19 characters long. The offset just past its last
        // character still counts as on it, so a caret at its end finds it; the space before it
        // doesn't.
        EXPECT_EQ(e.bare_url_at(at(e, 3, 3 + 19)), urls[0]);
        EXPECT_EQ(e.bare_url_at(at(e, 3, 2)), std::nullopt);
        // The text comes with both `---` lines and the last line break.
        EXPECT_EQ(e.front_matter(), "---\nmath-macros: \\A\n---\n");
        // A definition without "=" defines nothing.
        EXPECT_EQ(e.note_macros, "");
        // A stale parse answers nothing.
        replace(e, e.document.len_chars(), e.document.len_chars(), "!");
        EXPECT_TRUE(e.bare_urls_on(3).empty());
        EXPECT_EQ(e.front_matter(), std::nullopt);
    }

    TEST(Queries, ColumnsDrawnAndPicturesListed)
    {
        Editor e = editor_on("x\n::: columns\n::: column\nL\n:::\n:::\n![[a.png]]\n![[b.excalidraw.md]]\n![[c.png]]");
        e.refresh_blocks(nullptr);
        // Puts the caret inside the columns. Whether they are drawn or shown as source then
        // depends on the focus alone.
        e.document.set_selection(Selection::caret(at(e, 3, 0)));
        e.focused = false;
        EXPECT_EQ(e.drawn_columns(3), (LineRange { 1, 5 }));
        e.focused = true;
        EXPECT_EQ(e.drawn_columns(3), std::nullopt);
        e.document.set_selection(Selection::caret(0));
        EXPECT_EQ(e.drawn_columns(3), (LineRange { 1, 5 }));
        EXPECT_EQ(e.drawn_columns(6), std::nullopt);

        auto const [pictures, index] = e.image_list(8);
        EXPECT_EQ(pictures, (std::vector<std::string> { "a.png", "c.png" }));
        EXPECT_EQ(index, 1u);
    }

    TEST(Queries, HoppingOverColourTags)
    {
        std::string const line = "a<span style=\"color:red\"></span><span style=\"color:blue\">b</span>";
        std::size_t const open = 1;
        // The offset of the "b" itself, one past the ">" found. Three tags lie between it and
        // `open`: one opening, one closing and one opening again.
        std::size_t const b = line.find(">b<") + 1;
        struct Case {
            char const* name;
            bool live;
            Selection before;
            bool forward;
            Selection after;
        };
        // The hop passes all three touching tags, since stopping between them would leave the
        // caret in places that look the same on screen. With a selection only the head moves and
        // the anchor stays at 0.
        Case const cases[] = {
            { "touching tags pass in one press", true, Selection::caret(open), true, Selection::caret(b) },
            { "a selection keeps its anchor", true, Selection::range(0, open), true, Selection::range(0, b) },
            { "backward from after the tags", true, Selection::caret(b), false, Selection::caret(open) },
            { "nothing in source mode", false, Selection::caret(open), true, Selection::caret(open) },
        };
        for (Case const& c : cases) {
            Editor e = editor_on(line);
            e.refresh_blocks(nullptr);
            // With the live preview off the tags are plain visible text, so the caret has to be
            // able to walk through them.
            e.live_preview = c.live;
            e.document.set_selection(c.before);
            e.hop_color_tags(c.forward);
            EXPECT_TRUE(e.document.selections()[0].same_ends(c.after)) << c.name;
        }
    }

    TEST(Queries, PointerOverPicturesPagesAndCards)
    {
        auto line = [](std::size_t n) {
            layout::Visible v;
            v.line = n;
            v.y = 0.0f;
            return v;
        };
        // Three blocks of one size, 50 high, at y 0, 100 and 200. Pointers 10 below each top
        // differ only in which kind of block they meet.
        layout::ImageBlock picture;
        picture.size = { 100.0f, 50.0f };
        picture.texture = gui::TextureId {};
        layout::ImageBlock loading = picture;
        loading.texture.reset();
        layout::ImageBlock video = picture;
        video.play = "clip.mp4";
        std::vector<layout::Visible> shown(3, line(0));
        shown[0].layout.image = loading;
        shown[1].line = 1;
        shown[1].layout.image = video;
        shown[1].y = 100.0f;
        shown[2].line = 2;
        shown[2].y = 200.0f;
        shown[2].layout.image = picture;
        // A picture without a texture isn't drawn yet and can't be hit. A video's still has a
        // texture but answers to `video_at` instead, with the file to play.
        EXPECT_EQ(image_at(shown, 0.0f, { 10.0f, 10.0f }), std::nullopt);
        EXPECT_EQ(image_at(shown, 0.0f, { 10.0f, 110.0f }), std::nullopt);
        EXPECT_EQ(video_at(shown, 0.0f, { 10.0f, 110.0f }), "clip.mp4");
        EXPECT_EQ(image_at(shown, 0.0f, { 10.0f, 210.0f }), 2u);

        layout::PdfBlock pdf;
        pdf.width = 200.0f;
        pdf.pages = 3;
        pdf.page = 1;
        pdf.texture = gui::TextureId {};
        // The page is 100 high, so the bar beneath it starts at y 100, where the bar built below
        // is placed.
        pdf.set_page_height(100.0f, true);
        std::vector<layout::Visible> page(1, line(0));
        page[0].layout.pdf = pdf;
        auto const over_page = pdf_at(page, 0.0f, { 50.0f, 50.0f });
        ASSERT_TRUE(over_page);
        // Over the page itself the block is found but no part of its bar.
        EXPECT_EQ(over_page->second, std::nullopt);
        wendle_ui::widgets::PageBar const bar {
            .navigation = true, .pages = 3, .rect = gui::Rect { { 0.0f, 100.0f }, { 200.0f, 136.0f } }, .page = 1
        };
        // Searches for a spot where the bar has a part, so the test doesn't depend on where its
        // buttons are. The page and the bar must then name the same part at that spot, which holds
        // while the block lays its bar out as the widget does.
        for (float x = 1.0f; x < 200.0f; x += 3.0f) {
            if (auto const part = bar.part_at(x, 118.0f)) {
                auto const over_bar = pdf_at(page, 0.0f, { x, 118.0f });
                ASSERT_TRUE(over_bar);
                EXPECT_EQ(over_bar->second, part);
                break;
            }
        }
        // Past the width of 200, so the block isn't hit although the height is right.
        EXPECT_EQ(pdf_at(page, 0.0f, { 250.0f, 50.0f }), std::nullopt);
    }

} // namespace blocks_tests
} // namespace wendle_editor
