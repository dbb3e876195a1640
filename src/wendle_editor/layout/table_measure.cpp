// Measuring pipe tables once for all their rows, and keeping the measures
// current across edits inside a table by re-measuring only the edited rows.

#include <algorithm>
#include <cmath>

#include "gui/context.hpp"
#include "rope/rope.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_perf/record.hpp"

namespace wendle_editor::layout {

namespace md = wendle_core::markdown;
namespace tbl = wendle_core::markdown::table;
using md::Style;

namespace {

    // At scale 1 these make a row of 8 + 16 * 1.65 = 34.4 points; table_row_height multiplies the
    // whole sum by the scale, padding included.
    constexpr float ROW_PADDING = 8.0f;
    constexpr float BODY_SIZE = 16.0f;
    constexpr float LINE_FACTOR = 1.65f;

    // The range test is also what ends the downward walk in table_of, which has no bound of its
    // own.
    bool is_table_line(md::RecordsView lines, std::size_t line)
    {
        return line < lines.size() && lines[line].kind == md::LineKind::Table;
    }

    md::LineInfo const& info_of(md::RecordsView lines, std::size_t line)
    {
        // Handed out by reference, so it has to outlive the call. It serves a line that the
        // records don't reach.
        static md::LineInfo const PAST_THE_PARSE;
        return line < lines.size() ? lines[line] : PAST_THE_PARSE;
    }

    std::string row_text(rope::Rope const& text, std::size_t line)
    {
        return line < text.len_lines() ? wendle_core::motion::line_text(text, line) : std::string();
    }

    /// "<br>", "<br/>" or "<br />" in any case, white space around allowed:
    /// the one piece of markup a cell shows, as a cell cannot hold a break.
    bool is_break_tag(std::string_view s)
    {
        std::size_t const a = s.find_first_not_of(" \t");
        if (a == std::string_view::npos)
            return false;
        // The first search found a non-blank, so the last one exists too and the length can't wrap
        // around.
        s = s.substr(a, s.find_last_not_of(" \t") - a + 1);
        // Folds ASCII letters alone, and just on the text's side, as the tags above are spelled in
        // lower case.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        for (std::string_view tag : { "<br>", "<br/>", "<br />" }) {
            if (s.size() == tag.size()
                && std::equal(s.begin(), s.end(), tag.begin(), [&](char x, char y) { return lower(x) == y; }))
                return true;
        }
        return false;
    }

    ColumnAlign align_of(std::string_view cell)
    {
        // A lone ":" both starts and ends with one: centred.
        bool const left = !cell.empty() && cell.front() == ':';
        // "---:" is right and ":---:" centred; ":---", "---" and an empty cell all come out left.
        bool const right = !cell.empty() && cell.back() == ':';
        if (left && right)
            return ColumnAlign::Center;
        return right ? ColumnAlign::Right : ColumnAlign::Left;
    }

    // A separator gives an empty list. It still takes its slot among the table's rows, so row r
    // stays line first + r, and it adds no column in column_widths.
    std::vector<float> measure_line(
        Layouter const& lay, md::RecordsView lines, std::string_view text, std::size_t line, bool header, float h)
    {
        if (tbl::is_separator(text))
            return {};
        std::vector<tbl::Range> const cells = tbl::cells(text);
        return lay.measure_row(info_of(lines, line), text, cells, header, h);
    }

} // namespace

void TableCache::rows_changed(std::size_t table, std::size_t start, std::size_t end)
{
    if (!measured.contains(table))
        return;
    auto [it, fresh] = changed.try_emplace(table, start, end);
    if (!fresh)
        it->second = { std::min(it->second.first, start), std::max(it->second.second, end) };
}

void TableCache::clear()
{
    // The scale is left alone here; table_of sets the new one itself after this call.
    measured.clear();
    changed.clear();
}

std::vector<float> column_widths(std::span<std::vector<float> const> rows)
{
    // Rows may differ in length: {10, 20}, {15} and {5, 8, 30} give {15, 20, 30}. No rows give no
    // columns, and a column without a usable number stays 0.
    std::size_t columns = 0;
    for (std::vector<float> const& row : rows)
        columns = std::max(columns, row.size());
    std::vector<float> out(columns, 0.0f);
    for (std::vector<float> const& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            float const w = row[c];
            // A NaN let through would also upset the comparison in table_of: it differs from
            // itself, so the widths would look changed after each edit.
            if (!std::isnan(w) && (std::isnan(out[c]) || w > out[c]))
                out[c] = w;
        }
    }
    return out;
}

float Layouter::table_row_height() const
{
    return (ROW_PADDING + BODY_SIZE * LINE_FACTOR) * scale;
}

// The earlier of two overlapping spans wins and empty ones go: [0, 5), [3, 8), [5, 9) leave [0, 5)
// and [5, 9). The result ascends without overlap, which the binary search in cell_sections depends
// on.
std::vector<md::Span> shown_spans(md::LineInfo const& info)
{
    std::vector<md::Span> out;
    std::size_t pos = 0;
    for (md::Span const& span : info.spans) {
        if (span.start < pos || span.start >= span.end)
            continue;
        out.push_back(span);
        pos = span.end;
    }
    return out;
}

std::vector<CellSection> Layouter::cell_sections(
    md::LineInfo const& info, std::string_view text, tbl::Range cell, bool header, float row_height) const
{
    // Filters the line's spans anew on each call. measure_row and table_row, which loop over
    // cells, filter once and use the other overload.
    return cell_sections(shown_spans(info), text, cell, header, row_height);
}

std::vector<CellSection> Layouter::cell_sections(
    std::span<md::Span const> shown, std::string_view text, tbl::Range cell, bool header, float row_height) const
{
    std::vector<CellSection> out;
    // Clamped so that a cell range reaching past the text gives fewer sections, or none, instead
    // of a substr out of range.
    std::size_t const lo = std::min(cell.start, text.size());
    std::size_t const hi = std::min(cell.end, text.size());
    auto take = [&](std::size_t start, std::size_t end, Style style) {
        // Each piece is cut to the cell here, so the code below may pass ranges that begin before
        // the cell or run past its end.
        start = std::max(start, lo);
        end = std::min(end, hi);
        if (start >= end)
            return;
        // Dropped markup leaves no section, so its bytes count neither in the measured width nor
        // in the laid-out row. A break tag stays, as its literal text.
        if (style.has(Style::MARKUP) && !is_break_tag(text.substr(start, end - start)))
            return;
        gui::TextFormat f = format(0, 0, style.bits() | (header ? Style::STRONG : 0));
        if (style.has(Style::CODE))
            onto_baseline(f, BODY_SIZE * scale, row_height);
        out.push_back({ start, end, std::move(f) });
    };
    // The shown spans ascend, so the cell's first one is found by halving: a
    // row of thousands of cells must not walk all its spans for each cell.
    auto it = std::partition_point(shown.begin(), shown.end(), [&](md::Span const& s) { return s.end <= lo; });
    // Text the parse left uncovered still shows, as plain text.
    std::size_t pos = it == shown.begin() ? 0 : std::prev(it)->end;
    // Takes the gap before a span, then the span. For a cell [2, 14) with markup at [4, 6), strong
    // at [6, 10) and markup at [10, 12), the sections are [2, 4) plain, [6, 10) strong and, from
    // the call after the loop, [12, 14) plain.
    for (; it != shown.end() && pos < hi; ++it) {
        take(pos, it->start, Style());
        take(it->start, it->end, it->style);
        pos = it->end;
    }
    take(pos, text.size(), Style());
    return out;
}

std::vector<float> Layouter::measure_row(
    md::LineInfo const& info, std::string_view text, std::span<tbl::Range const> cells, bool header, float h) const
{
    std::vector<float> out;
    out.reserve(cells.size());
    std::vector<md::Span> const shown = shown_spans(info);
    for (tbl::Range const& cell : cells) {
        // table_row appends the sections of this same function, so measured and drawn text agree.
        // The space it adds after each cell is not part of this width.
        std::vector<CellSection> const sections = cell_sections(shown, text, cell, header, h);
        if (sections.empty()) {
            // The 0 keeps the widths in step with the cells by index, without laying out an empty
            // job.
            out.push_back(0.0f);
            continue;
        }
        gui::LayoutJob job;
        job.halign = gui::galley::Align::Left;
        for (CellSection const& s : sections)
            job.append(text.substr(s.start, s.end - s.start), 0.0f, s.format);
        out.push_back(ctx.layout_job(std::move(job))->size().x);
    }
    return out;
}

TableGeom Layouter::measure_table(
    rope::Rope const& text, md::RecordsView lines, std::size_t first, std::size_t end, float h) const
{
    auto timed = wendle_perf::span("editor: table measured");
    TableGeom geom;
    // The test keeps the unsigned difference from wrapping when the range is empty.
    geom.cells.reserve(end > first ? end - first : 0);
    bool aligned = false;
    for (std::size_t line = first; line < end; ++line) {
        std::string const row = row_text(text, line);
        // The first separator alone sets the alignments; a later row that looks like one still
        // measures as empty.
        if (!aligned && tbl::is_separator(row)) {
            aligned = true;
            for (tbl::CellSpan const& cell : tbl::cell_spans(row))
                geom.aligns.push_back(
                    align_of(std::string_view(row).substr(cell.content.start, cell.content.end - cell.content.start)));
        }
        geom.cells.push_back(measure_line(*this, lines, row, line, line == first, h));
    }
    geom.widths = column_widths(geom.cells);
    geom.edges = bounds_of(geom.widths).first;
    return geom;
}

std::shared_ptr<TableGeom const> Layouter::table_of(
    rope::Rope const& text, md::RecordsView lines, std::size_t line, std::size_t& first) const
{
    // The line asked about is taken as a row untested, so the range holds at least one line.
    std::size_t start = line;
    while (start > 0 && is_table_line(lines, start - 1))
        --start;
    std::size_t end = line + 1;
    while (is_table_line(lines, end))
        ++end;
    // Set before any return, as table_row needs it to find its own row with or without a cache.
    first = start;
    float const h = table_row_height();
    if (!tables)
        return std::make_shared<TableGeom const>(measure_table(text, lines, start, end, h));

    TableCache& cache = *tables;
    if (cache.scale != scale) {
        // Widths are the toolkit's at one scale; none carries over.
        cache.clear();
        cache.scale = scale;
    }
    std::optional<std::pair<std::size_t, std::size_t>> edited;
    if (auto it = cache.changed.find(start); it != cache.changed.end()) {
        // Taken out whichever way the table is measured below, since either way covers these
        // lines.
        edited = it->second;
        cache.changed.erase(it);
    }
    std::shared_ptr<TableGeom> geom;
    if (auto it = cache.measured.find(start); it != cache.measured.end()) {
        if (edited) {
            // Moved and then erased from the map: a reference left there would keep the use count
            // above 1, and the in-place path below would never run.
            geom = std::move(it->second);
            cache.measured.erase(it);
        } else {
            return it->second;
        }
    }
    // Re-measuring in place is only safe while nobody else reads the measure,
    // and only means anything while the rows are the ones measured.
    if (geom && geom.use_count() == 1 && geom->cells.size() == end - start) {
        auto timed = wendle_perf::span("editor: table measured");
        // A measure taken out of the cache implies an edited range, so the dereference holds.
        // Clamping to the table keeps r - start a valid row index.
        for (std::size_t r = std::max(edited->first, start); r < edited->second && r < end; ++r) {
            std::string const row = row_text(text, r);
            geom->cells[r - start] = measure_line(*this, lines, row, r, r == start, h);
        }
        std::vector<float> widths = column_widths(geom->cells);
        // Equal widths keep the same edges object. In a column with cells 80 and 40 wide, growing
        // the 40 to 45 leaves the width at 80 and the edges untouched.
        if (widths != geom->widths) {
            geom->widths = std::move(widths);
            geom->edges = bounds_of(geom->widths).first;
        }
    } else {
        // Reached by a table not yet measured, one whose line count changed, or one whose old
        // measure somebody still holds; that holder keeps the old values.
        geom = std::make_shared<TableGeom>(measure_table(text, lines, start, end, h));
    }
    // Restores the entry erased above. The caller shares this object, so holding on to it forces a
    // full measure at the next edit.
    cache.measured[start] = geom;
    return geom;
}

} // namespace wendle_editor::layout
