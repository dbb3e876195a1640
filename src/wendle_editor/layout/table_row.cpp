// One table row line laid out as a grid row: its cells placed at the
// column edges measured for the whole table, so columns line up although
// every row is laid out alone.

#include <algorithm>
#include <cmath>

#include "gui/context.hpp"
#include "gui/fonts.hpp"
#include "rope/rope.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_editor/layout/layouter.hpp"

namespace wendle_editor::layout {

namespace md = wendle_core::markdown;
namespace tbl = wendle_core::markdown::table;
using md::Style;

namespace {

    constexpr float ROW_CELL_PADDING = 12.0f;

    /// The char index of every byte offset of a UTF-8 text, one past the end included.
    std::vector<std::uint32_t> chars_before(std::string_view text)
    {
        std::vector<std::uint32_t> out(text.size() + 1);
        std::uint32_t n = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            out[i] = n;
            // Counts the bytes that are not UTF-8 continuations. For "aéb" the list is 0, 1, 2, 2,
            // 3: the second byte of "é" already has the index of the char after it.
            n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        }
        out[text.size()] = n;
        return out;
    }

    // For a cell 40 wide in a column of 100: 30 when centred, 60 when right, 0 when left.
    float offset_in_column(ColumnAlign align, float column, float cell)
    {
        switch (align) {
        case ColumnAlign::Center:
            return (column - cell) / 2.0f;
        case ColumnAlign::Right:
            return column - cell;
        case ColumnAlign::Left:
            break;
        }
        return 0.0f;
    }

} // namespace

LineLayout Layouter::table_row(rope::Rope const& rope, md::RecordsView lines, std::size_t line) const
{
    static md::LineInfo const PAST_THE_PARSE;
    md::LineInfo const& info = line < lines.size() ? lines[line] : PAST_THE_PARSE;
    std::string const text = line < rope.len_lines() ? wendle_core::motion::line_text(rope, line) : std::string();
    // Tested before table_of, so a separator line costs no measuring and shows nothing.
    if (tbl::is_separator(text))
        return hidden();

    std::size_t first = line;
    std::shared_ptr<TableGeom const> const geom = table_of(rope, lines, line, first);
    std::size_t const r = line - first;
    static std::vector<float> const NO_WIDTHS;
    // Static for the sake of the reference. With no measured widths the cells below count as 0
    // wide.
    std::vector<float> const& widths = r < geom->cells.size() ? geom->cells[r] : NO_WIDTHS;
    std::vector<float> const& edges = *geom->edges;
    bool const header = line == first;
    float const h = table_row_height();

    gui::TextFormat const base = format(0, 0, header ? Style::STRONG : 0);
    gui::LayoutJob space;
    space.append(" ", 0.0f, base);
    std::shared_ptr<gui::Galley const> const space_galley = ctx.layout_job(std::move(space));
    // Measured in the row's base format, as `running` has to advance by the space appended after
    // each cell.
    float const space_width = space_galley->rows.empty() ? 0.0f : space_galley->rows.front().advance_width;

    std::vector<std::uint32_t> const char_of = chars_before(text);
    gui::LayoutJob job;
    job.first_row_min_height = h;
    job.halign = gui::galley::Align::Left;
    std::vector<std::uint32_t> to_source;
    to_source.reserve(char_of.back() + 1);
    float running = 0.0f;
    std::vector<tbl::CellSpan> const cells = tbl::cell_spans(text);
    std::vector<md::Span> const spans = shown_spans(info);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        tbl::CellSpan const& cell = cells[c];
        float const wc = c < widths.size() && std::isfinite(widths[c]) ? widths[c] : 0.0f;
        // The fallback for a cell beyond the measured columns and edges: it follows straight after
        // the one before.
        float x = running + ROW_CELL_PADDING;
        if (c < geom->widths.size()) {
            ColumnAlign const align = c < geom->aligns.size() ? geom->aligns[c] : ColumnAlign::Left;
            x = edges[c] + ROW_CELL_PADDING + offset_in_column(align, geom->widths[c], wc);
        } else if (c < edges.size()) {
            x = edges[c] + ROW_CELL_PADDING;
        }
        // The job takes gaps, not positions. With cell 0 at x = 12, 40 wide and a space of 4,
        // `running` is 56; if the next cell starts at 116, its gap is 60. Text already past the
        // start gets a gap of 0, never a negative one.
        float leading = std::max(0.0f, x - running);
        for (CellSection const& s : cell_sections(spans, text, cell.content, header, h)) {
            job.append(std::string_view(text).substr(s.start, s.end - s.start), leading, s.format);
            // The gap belongs to the cell's first section; repeating it would pull the cell's
            // pieces apart.
            leading = 0.0f;
            // One entry per shown char, holding its source index. Dropped markup gets no entry,
            // which is how the two maps come to differ.
            for (std::uint32_t i = char_of[s.start]; i < char_of[s.end]; ++i)
                to_source.push_back(i);
        }
        // Every cell ends in a space standing for the cell's end, so the
        // caret has a place after its content, even in an empty cell.
        job.append(" ", leading, base);
        to_source.push_back(char_of[std::min(cell.whole.end, text.size())]);
        running = x + wc + space_width;
    }
    // A row without cells still gets one section, so the layout has a format to work with.
    if (job.sections.empty())
        job.append("", 0.0f, base);

    std::uint32_t const shown = static_cast<std::uint32_t>(to_source.size());
    std::uint32_t const length = char_of.back();
    std::vector<std::uint32_t> to_shown;
    to_shown.reserve(length + 1);
    std::uint32_t k = 0;
    // Maps each source char to the first shown one at or after it; k just moves forward, so
    // `to_source` must ascend. With `to_source` {1, 2, 4} and length 5, `to_shown` is {0, 0, 1, 2,
    // 2}, and the pushes below add 3 to it and 5 to `to_source`, pairing the two ends.
    for (std::uint32_t p = 0; p < length; ++p) {
        while (k < shown && to_source[k] < p)
            ++k;
        to_shown.push_back(k);
    }
    to_shown.push_back(shown);
    to_source.push_back(length);

    LineLayout out;
    out.text = ctx.layout_job(std::move(job));
    out.kind = static_cast<std::uint8_t>(md::LineKind::Table);
    out.role = static_cast<std::uint16_t>(md::RoleTag::Body);
    // The inset goes above the note's first line alone.
    out.top = line == 0 ? top_inset : 0.0f;
    // The toolkit centres the row's text in its minimum height already.
    out.shift_y = 0.0f;
    out.row_height = ctx.fonts().row_height(base.font_id);
    out.text_height = out.text->size().y;
    out.col_map = ColMap { std::move(to_shown), std::move(to_source) };
    // The widget shares the table's edges list, which is why table_of swaps in a new list when a
    // width changes.
    out.widget = widget::TableRow { geom->edges, header, out.text_height };
    return out;
}

} // namespace wendle_editor::layout
