/*
 * Turns a galley's rows into text runs and maps a caret index to a place among them. Both
 * functions go by the same row order, so the run number from text_position indexes what text_runs
 * returned for the same galley. Rows count characters while the text is stored in bytes, so each
 * row's slice is decoded to join the two.
 */
#include "gui/access_text.hpp"

#include <algorithm>
#include <cmath>

#include "wendle_shared/utf8.hpp"

namespace gui::accessibility {

std::vector<TextRun> text_runs(galley::Galley const& galley, math::Pos2 pos)
{
    std::vector<TextRun> runs;
    runs.reserve(galley.rows.size());
    std::string const& text = galley.job.text;
    for (galley::Row const& row : galley.rows) {
        TextRun run;
        std::size_t from = galley.byte_from_char_index(row.char_begin);
        std::size_t to = galley.byte_from_char_index(row.char_end);
        run.text = text.substr(from, to > from ? to - from : 0);
        run.bounds = row.rect.translate(pos);
        std::size_t n = row.char_end - row.char_begin;
        for (std::size_t at = 0; at < run.text.size();) {
            auto d = wendle_shared::utf8::decode(run.text, at);
            run.character_lengths.push_back(static_cast<std::uint8_t>(d.length));
            at += d.length;
        }
        // Keeps the arrays at one entry per character even when the row's count and the decoded
        // slice differ.
        n = std::min(n, run.character_lengths.size());
        run.character_lengths.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            float x = i < row.caret_x.size() ? row.caret_x[i] : row.rect.max.x;
            // In a row spanning x 10 to 25 with carets at 10 and 18, the positions are 0 and 8 and
            // the widths 8 and 7.
            float next = i + 1 < row.caret_x.size() ? row.caret_x[i + 1] : row.rect.max.x;
            // Right-to-left characters have their caret on the right: the left edge is the smaller x.
            run.character_positions.push_back(std::min(x, next) - row.rect.min.x);
            run.character_widths.push_back(std::abs(next - x));
        }
        run.word_starts = word_starts(run.text);
        runs.push_back(std::move(run));
    }
    return runs;
}

TextPosition text_position(galley::Galley const& galley, std::size_t index)
{
    if (galley.rows.empty())
        return {};
    std::size_t row = galley.row_of(index);
    galley::Row const& r = galley.rows[row];
    // An index before the row gives 0, and one past its end stops at the end.
    std::size_t in_row = index > r.char_begin ? index - r.char_begin : 0;
    return { row, std::min<std::size_t>(in_row, r.char_end - r.char_begin) };
}

} // namespace gui::accessibility
