// Pipe tables in the line layout: measuring a table, keeping its measure in
// the cache across edits, and laying out each row at the shared edges.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "wendle_editor/layout/check.hpp"
#include "wendle_editor/layout/fixture.hpp"

namespace tables_tests {

using namespace wendle_editor::layout;
using namespace wendle_editor::layout::testing;
namespace md = wendle_core::markdown;
using md::Style;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

/// A note whose text can be changed in place, as an edit inside a table
/// does, keeping its parse current.
struct Doc {
    explicit Doc(std::string text)
        : note(std::make_unique<Note>(text))
    {
    }
    void set(std::string const& text) { note = std::make_unique<Note>(text); }
    std::unique_ptr<Note> note;
};

/// Marks lines [first, end) table rows, for tables the parser would not
/// take (no separator row).
void make_table(Note& note, std::size_t first, std::size_t end)
{
    for (std::size_t i = first; i < end; ++i)
        note.lines.at(i).kind = md::LineKind::Table;
}

std::string shown(LineLayout const& l)
{
    return l.text->job.text;
}

/// The x at which shown char `at` starts.
float x_of(LineLayout const& l, std::size_t at)
{
    return l.text->pos_from_cursor(at).min.x;
}

std::shared_ptr<TableGeom const> measure_of(Layouter const& lay, Note const& note, std::size_t line)
{
    std::size_t first = 0;
    return lay.table_of(note.rope, note.lines, line, first);
}

TEST(TableMeasure, RowsAlignmentsAndWidths)
{
    for (float scale : { 1.0f, 1.5f }) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        Frame frame;
        Layouter const lay = frame.layouter(scale);
        EXPECT_FLOAT_EQ(lay.table_row_height(), (8.0f + 16.0f * 1.65f) * scale);

        Note const three("| head | b |\n| --- | --- |\n| x | yy |\n");
        auto const geom = measure_of(lay, three, 2);
        ASSERT_EQ(geom->cells.size(), 3u);
        EXPECT_EQ(geom->cells[0].size(), 2u);
        EXPECT_TRUE(geom->cells[1].empty());
        EXPECT_EQ(geom->cells[2].size(), 2u);
        EXPECT_EQ(geom->aligns, (std::vector<ColumnAlign> { ColumnAlign::Left, ColumnAlign::Left }));
        EXPECT_EQ(geom->widths.size(), 2u);
        ASSERT_EQ(geom->edges->size(), 3u);
        EXPECT_EQ(geom->edges->front(), 0.0f);
        EXPECT_FLOAT_EQ((*geom->edges)[1], geom->widths[0] + 24.0f);

        // A lone ":" is centred here, though no parser takes it for a separator cell.
        Note aligned("| a | b | c | d | e |\n| :-- | :-: | --: | --- | : |\n| 1 | 2 | 3 | 4 | 5 |\n");
        make_table(aligned, 0, 3);
        EXPECT_EQ(measure_of(lay, aligned, 0)->aligns,
            (std::vector<ColumnAlign> {
                ColumnAlign::Left, ColumnAlign::Center, ColumnAlign::Right, ColumnAlign::Left, ColumnAlign::Center }));

        // Without a separator nothing is aligned, every row is measured, and
        // the first is the header, measured bold.
        Note loose("| word |\n| word |\n");
        make_table(loose, 0, 2);
        auto const plain = lay.measure_table(loose.rope, loose.lines, 0, 2, lay.table_row_height());
        EXPECT_TRUE(plain.aligns.empty());
        ASSERT_EQ(plain.cells.size(), 2u);
        ASSERT_EQ(plain.cells[1].size(), 1u);
        EXPECT_GT(plain.cells[1][0], 0.0f);
        std::string const row = loose.rope.line_text(0);
        auto const cell = md::table::cells(row).at(0);
        float const h = lay.table_row_height();
        EXPECT_GE(lay.cell_sections(loose.lines[0], row, cell, true, h).at(0).format.weight, 680.0f);
        EXPECT_LT(lay.cell_sections(loose.lines[0], row, cell, false, h).at(0).format.weight, 680.0f);
    }
}

TEST(TableMeasure, MarkupAddsNoWidthButLineBreakTags)
{
    Frame frame;
    Layouter const lay = frame.layouter();
    Note const note("| h | h | h | h | h | h | h |\n"
                    "| - | - | - | - | - | - | - |\n"
                    "| ab | **ab** | <u>ab</u> | a<br>b | a<BR/>b | a<Br />b |  |\n");
    auto const geom = measure_of(lay, note, 2);
    std::vector<float> const& row = geom->cells.at(2);
    ASSERT_EQ(row.size(), 7u);
    float const ab = row[0];
    EXPECT_GT(ab, 0.0f);
    // Bold letters differ in width; what matters is that no asterisk counts.
    EXPECT_LT(row[1], ab * 1.3f);
    EXPECT_FLOAT_EQ(row[2], ab);
    for (std::size_t c : { 3u, 4u, 5u })
        EXPECT_GT(row[c], ab + 10.0f) << "cell " << c;
    EXPECT_EQ(row[6], 0.0f) << "an empty cell";
}

TEST(TableMeasure, CodeSitsOnTheRowsBaseline)
{
    for (float scale : { 1.0f, 2.0f }) {
        Frame frame;
        Layouter const lay = frame.layouter(scale);
        Note const note("| a `code` |\n| - |\n");
        std::string const row = note.rope.line_text(0);
        float const h = lay.table_row_height();
        auto const sections = lay.cell_sections(note.lines[0], row, md::table::cells(row).at(0), false, h);
        gui::TextFormat expected = lay.format(0, 0, Style::CODE);
        lay.onto_baseline(expected, 16.0f * scale, h);
        bool found = false;
        for (CellSection const& s : sections) {
            if (row.substr(s.start, s.end - s.start) == "code") {
                found = true;
                EXPECT_EQ(s.format.line_height, expected.line_height) << "scale " << scale;
            }
            EXPECT_NE(row.substr(s.start, s.end - s.start), "`") << "backquotes are markup";
        }
        EXPECT_TRUE(found);
    }
}

TEST(TableMeasure, ColumnWidths)
{
    struct Case {
        char const* name;
        std::vector<std::vector<float>> rows;
        std::vector<float> widths;
    };
    std::vector<Case> const cases = {
        { "no rows", {}, {} },
        { "the widest per column", { { 1, 5 }, { 3, 2 } }, { 3, 5 } },
        { "as long as the longest row", { { 1 }, {}, { 2, 4, 6 } }, { 2, 4, 6 } },
        { "a NaN never replaces a number", { { 4, NaN }, { NaN, 2 } }, { 4, 2 } },
        { "nor does it count over 0", { { NaN } }, { 0 } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(column_widths(c.rows), c.widths) << c.name;
}

/// A table whose one body cell grows or shrinks between layouts.
std::string table_with(std::string const& cell)
{
    return "| name | size |\n| --- | --- |\n| " + cell + " | 1 |\n| mid | 2 |\n| last | 3 |\n";
}

TEST(TableCache, RowsChangedOnlyForMeasuredTablesAndMerged)
{
    TableCache cache;
    cache.rows_changed(0, 2, 3);
    EXPECT_TRUE(cache.changed.empty()) << "an unmeasured table records nothing";

    cache.measured[0] = std::make_shared<TableGeom>();
    cache.rows_changed(0, 4, 5);
    cache.rows_changed(0, 2, 3);
    cache.rows_changed(0, 3, 4);
    ASSERT_EQ(cache.changed.size(), 1u);
    EXPECT_EQ(cache.changed.at(0), (std::pair<std::size_t, std::size_t> { 2, 5 }));
    cache.clear();
    EXPECT_TRUE(cache.measured.empty() && cache.changed.empty());
}

TEST(TableCache, EditedRowsAreMeasuredAgainInPlace)
{
    Frame frame;
    Layouter lay = frame.layouter();
    lay.tables = std::make_shared<TableCache>();
    Doc doc(table_with("a"));

    lay.table_row(doc.note->rope, doc.note->lines, 2);
    ASSERT_EQ(lay.tables->measured.size(), 1u);
    TableGeom const* const geom = lay.tables->measured.at(0).get();
    auto const edges = geom->edges;
    float const before = geom->cells[2][0];

    // Unchanged column widths keep the very same edges list.
    doc.set(table_with("b"));
    lay.tables->rows_changed(0, 2, 3);
    lay.table_row(doc.note->rope, doc.note->lines, 2);
    EXPECT_EQ(lay.tables->measured.at(0).get(), geom) << "measured in place";
    EXPECT_EQ(lay.tables->measured.at(0)->edges, edges);
    EXPECT_TRUE(lay.tables->changed.empty()) << "the change was consumed";

    // A cell that becomes its column's widest makes a new list.
    doc.set(table_with("a much wider cell"));
    lay.tables->rows_changed(0, 2, 3);
    LineLayout const row = lay.table_row(doc.note->rope, doc.note->lines, 4);
    auto const& now = *lay.tables->measured.at(0);
    EXPECT_GT(now.cells[2][0], before);
    EXPECT_NE(now.edges, edges);
    EXPECT_EQ(std::get<widget::TableRow>(*row.widget).edges, now.edges);

    // Two edits in different rows: every row between them is measured again.
    doc.set("| name | size |\n| --- | --- |\n| x | 1 |\n| a middle cell grown | 2 |\n| y | 3 |\n");
    lay.tables->rows_changed(0, 2, 3);
    lay.tables->rows_changed(0, 4, 5);
    lay.table_row(doc.note->rope, doc.note->lines, 0);
    float const middle = lay.tables->measured.at(0)->cells[3][0];
    Frame fresh_frame;
    Layouter const fresh = fresh_frame.layouter();
    EXPECT_FLOAT_EQ(middle, measure_of(fresh, *doc.note, 0)->cells[3][0]);
}

TEST(TableCache, MeasuredWholeWhenShapeOrReadersForbidInPlace)
{
    Frame frame;
    Layouter lay = frame.layouter();
    lay.tables = std::make_shared<TableCache>();
    Doc doc(table_with("a"));

    // A reader still holding the measure sees it unchanged.
    std::shared_ptr<TableGeom const> const held = measure_of(lay, *doc.note, 2);
    std::vector<std::vector<float>> const cells = held->cells;
    doc.set(table_with("a far wider cell than before"));
    lay.tables->rows_changed(0, 2, 3);
    auto const after = measure_of(lay, *doc.note, 2);
    EXPECT_NE(after.get(), held.get());
    EXPECT_EQ(held->cells, cells);
    EXPECT_GT(after->cells[2][0], cells[2][0]);

    // A row count that no longer matches: measured whole, every row present.
    TableGeom const* const before = after.get();
    doc.set(table_with("a") + "| added | 4 |\n");
    lay.tables->rows_changed(0, 2, 3);
    auto const grown = measure_of(lay, *doc.note, 2);
    EXPECT_NE(grown.get(), before);
    EXPECT_EQ(grown->cells.size(), 6u);

    // A scale change measures everything again, at the new scale.
    Layouter bigger = frame.layouter(2.0f);
    bigger.tables = lay.tables;
    auto const scaled = measure_of(bigger, *doc.note, 2);
    EXPECT_EQ(lay.tables->scale, 2.0f);
    EXPECT_NE(scaled.get(), grown.get());
    EXPECT_GT(scaled->widths[0], grown->widths[0] * 1.5f);

    // Unmeasured tables record no change; the first layout measures whole.
    TableCache& cache = *lay.tables;
    cache.clear();
    cache.rows_changed(0, 2, 3);
    EXPECT_TRUE(cache.changed.empty());
    EXPECT_EQ(measure_of(lay, *doc.note, 3)->cells.size(), 6u);
}

TEST(TableRows, CellsSitAtTheMeasuredEdges)
{
    Frame frame;
    Layouter lay = frame.layouter();
    lay.tables = std::make_shared<TableCache>();
    Note const note("| left | centre | right |\n"
                    "| :-- | :-: | --: |\n"
                    "| a long cell | a long cell | a long cell |\n"
                    "| x | x | x |\n"
                    "| only |\n"
                    "| e |  | f |\n");
    auto const geom = measure_of(lay, note, 0);
    std::vector<float> const& edges = *geom->edges;
    float const W = geom->widths[1];
    float const w = geom->cells[3][1];

    for (std::size_t line = 0; line < 6; ++line) {
        LineLayout const row = lay.table_row(note.rope, note.lines, line);
        if (line != 1)
            expect_sound(row, note.rope.line_text(line), "line " + std::to_string(line));
        if (line == 1) {
            EXPECT_EQ(row.text_height, 0.0f) << "the separator takes no room";
            EXPECT_FALSE(row.widget);
            continue;
        }
        EXPECT_EQ(row.kind, 8);
        EXPECT_EQ(row.role, 2);
        EXPECT_EQ(row.top, line == 0 ? 44.0f : 0.0f);
        EXPECT_NEAR(row.text_height, lay.table_row_height(), 1.0f);
        ASSERT_TRUE(row.widget);
        auto const& widget = std::get<widget::TableRow>(*row.widget);
        EXPECT_EQ(widget.header, line == 0);
        EXPECT_EQ(widget.row_height, row.text_height);
        EXPECT_EQ(widget.edges, geom->edges) << "one list for every row";
    }

    // Narrow cells: left at the edge, centred, and flush right.
    LineLayout const narrow = lay.table_row(note.rope, note.lines, 3);
    EXPECT_EQ(shown(narrow), "x x x ");
    EXPECT_NEAR(x_of(narrow, 0), edges[0] + 12.0f, 0.5f);
    EXPECT_NEAR(x_of(narrow, 2), edges[1] + 12.0f + (W - w) / 2.0f, 0.5f);
    EXPECT_NEAR(x_of(narrow, 4), edges[2] + 12.0f + geom->widths[2] - geom->cells[3][2], 0.5f);

    // A short row lays out its own cells only; an empty cell still takes a
    // caret, its space standing for the cell's end.
    EXPECT_EQ(shown(lay.table_row(note.rope, note.lines, 4)), "only ");
    LineLayout const gap = lay.table_row(note.rope, note.lines, 5);
    EXPECT_EQ(shown(gap), "e  f ");
    std::string const source = note.rope.line_text(5);
    auto const cells = md::table::cell_spans(source);
    EXPECT_EQ(gap.col_map->to_source[2], cells[1].whole.end);
    EXPECT_EQ(gap.col_map->to_source[1], cells[0].whole.end);
    EXPECT_NEAR(x_of(gap, 2), edges[1] + 12.0f + W / 2.0f, 0.5f) << "an empty centred cell sits mid-column";
}

TEST(TableRows, HeaderBoldAndCellsPastTheMeasure)
{
    Frame frame;
    Layouter lay = frame.layouter();
    lay.tables = std::make_shared<TableCache>();

    // No separator: the first row is still the header, in bold.
    Note loose("| top |\n| body |\n");
    make_table(loose, 0, 2);
    LineLayout const head = lay.table_row(loose.rope, loose.lines, 0);
    EXPECT_TRUE(std::get<widget::TableRow>(*head.widget).header);
    EXPECT_GE(head.text->job.sections.front().format.weight, 680.0f);
    EXPECT_LT(lay.table_row(loose.rope, loose.lines, 1).text->job.sections.front().format.weight, 680.0f);

    // A measure of fewer columns than the row has (its row was never
    // re-measured): the next cell starts at the last edge, later ones after
    // the running x.
    Note const wide("| a | b | c |\n| - | - | - |\n");
    std::string const text = wide.rope.line_text(0);
    std::vector<float> const real = lay.measure_row(wide.lines[0], text, md::table::cells(text), true, 0.0f);
    auto geom = std::make_shared<TableGeom>();
    geom->widths = { real[0] };
    geom->cells = { real, {} };
    geom->edges = bounds_of(geom->widths).first;
    lay.tables->scale = lay.scale;
    lay.tables->measured[0] = geom;
    LineLayout const row = lay.table_row(wide.rope, wide.lines, 0);
    EXPECT_EQ(shown(row), "a b c ");
    EXPECT_NEAR(x_of(row, 2), real[0] + 24.0f + 12.0f, 0.5f);
    gui::LayoutJob blank;
    blank.append(" ", 0.0f, lay.format(0, 0, Style::STRONG));
    float const space = frame.ctx.layout_job(std::move(blank))->rows.at(0).advance_width;
    EXPECT_GT(space, 0.0f);
    EXPECT_NEAR(x_of(row, 4), x_of(row, 3) + space + 12.0f, 0.5f);
}

TEST(TableRows, ConcealedTableLinesLayOutAsGridRows)
{
    Frame frame;
    Layouter lay = frame.layouter();
    lay.tables = std::make_shared<TableCache>();
    Note const note("intro\n| a | b |\n| --- | --- |\n| 1 | 2 |\n");
    LineLayout const grid = lay.line_hiding(note.rope, note.lines, 3, true, {});
    EXPECT_EQ(shown(grid), "1 2 ");
    EXPECT_TRUE(grid.widget && std::holds_alternative<widget::TableRow>(*grid.widget));
    LineLayout const source = lay.line_hiding(note.rope, note.lines, 3, false, {});
    EXPECT_EQ(shown(source), "| 1 | 2 |");
    EXPECT_EQ(lay.tables->measured.count(1), 1u) << "keyed by the table's first line";
}

} // namespace tables_tests
