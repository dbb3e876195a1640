// A columns block laid out on its first line, and the hit test that finds
// the line under a point inside it. Notes and embed cards share this one
// rule, so a block looks the same in both.

#include <algorithm>
#include <cmath>
#include <limits>

#include "rope/rope.hpp"
#include "wendle_core/markdown/columns.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor::layout {

namespace md = wendle_core::markdown;

namespace {
    // Stands between columns side by side, and between one column and the next below it when they
    // are stacked.
    constexpr float GAP = 48.0f;
    /// Narrower columns stack instead of standing side by side.
    constexpr float NARROWEST = 140.0f;

    bool blank(rope::Rope const& text, std::size_t line)
    {
        // A line past the end of the text counts as blank, so it is trimmed away and never read.
        return line >= text.len_lines() || wendle_shared::utf8::trim(text.line_text(line)).empty();
    }
} // namespace

// Lays out the whole block into one layout for its first line. A caller may pass line_of to lay
// out the lines itself and folded_away to leave some out; either may be empty.
LineLayout Layouter::columns(rope::Rope const& text, md::RecordsView lines, md::columns::Columns const& block,
    std::function<LineLayout(Layouter const&, std::size_t)> const& line_of,
    std::function<bool(std::size_t)> const& folded_away) const
{
    std::size_t const n = block.columns.size();
    float const g = GAP * scale;
    float const whole = width;
    // The gaps come off before the shares are applied: 3 columns in 1000 at scale 1 share 904.
    // With no columns, n - 1 would wrap.
    float const room = n == 0 ? whole : whole - static_cast<float>(n - 1) * g;
    std::vector<float> const shares = block.shares();
    bool stacked = false;
    for (std::size_t i = 0; i < n; ++i) {
        float const share = i < shares.size() ? shares[i] : 0.0f;
        // One narrow column stacks them all: a share of 0.15 of 904 is 135.6, under 140. A column
        // without a share counts as zero and does the same.
        if (share * room < NARROWEST * scale)
            stacked = true;
    }

    ColumnsBlock out;
    out.first = block.start;
    out.last = block.end;
    out.width = whole;
    out.stacked = stacked;
    out.offset_y = 8.0f;
    float x = 0.0f;
    float y = 0.0f;
    float tallest = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        md::columns::Column const& source = block.columns[i];
        float const w = stacked ? whole : (i < shares.size() ? shares[i] : 0.0f) * room;
        Layouter inner = *this;
        inner.width = w;
        std::size_t first = source.start;
        // An end before the start is treated as an empty column.
        std::size_t end = std::max(source.start, source.end);
        // Blank lines go only at the column's two ends; those between its lines keep their height.
        while (first < end && blank(text, first))
            ++first;
        while (end > first && blank(text, end - 1))
            --end;
        Column column;
        float h = 0.0f;
        for (std::size_t line = first; line < end; ++line) {
            if (folded_away && folded_away(line))
                continue;
            LineLayout laid = line_of ? line_of(inner, line) : inner.line_hiding(text, lines, line, true, {});
            // The column's own top edge is its space above.
            if (column.lines.empty())
                laid.top = 0.0f;
            float const lh = laid.height();
            // The height so far is the line's top, measured from the column's top and not from the
            // block's.
            column.lines.push_back(Visible { std::move(laid), line, h });
            h += lh;
        }
        column.rect = gui::Rect::from_min_size({ x, y }, { w, h });
        out.columns.push_back(std::move(column));
        if (stacked) {
            y += h + g;
        } else {
            x += w + g;
            tallest = std::max(tallest, h);
        }
    }
    // Each stacked column adds a gap, so the last one is taken off: heights 100 and 60 give 256 -
    // 48 = 208. Without columns this would be negative, hence the floor.
    out.height = stacked ? std::max(y - g, 0.0f) : tallest;

    LineLayout carrier = hidden();
    // Only a block on the very first line takes the inset.
    carrier.top = block.start == 0 ? top_inset : 0.0f;
    carrier.columns = std::move(out);
    return carrier;
}

// The pointer leads into this block's own lines, so it must not outlive them.
std::optional<std::pair<Visible const*, gui::Pos2>> ColumnsBlock::line_at(gui::Pos2 point) const
{
    Column const* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (Column const& column : columns) {
        if (column.lines.empty())
            continue;
        float const centre = stacked ? column.rect.center().y : column.rect.center().x;
        float const half = (stacked ? column.rect.height() : column.rect.width()) / 2.0f;
        // Negative inside the column. With columns at 0 to 300 and 348 to 648, a point at 320 is
        // 20 from the first and 28 from the second, so the first is taken.
        float const distance = std::abs((stacked ? point.y : point.x) - centre) - half;
        if (distance < best) {
            best = distance;
            nearest = &column;
        }
    }
    if (!nearest)
        return std::nullopt;
    float const top = nearest->rect.min.y;
    // A point below the last line keeps this one; a point above the first line gets the first.
    Visible const* hit = &nearest->lines.back();
    for (Visible const& v : nearest->lines) {
        if (top + v.y + v.layout.height() > point.y) {
            hit = &v;
            break;
        }
    }
    return std::pair { hit, gui::Pos2 { nearest->rect.min.x + hit->layout.indent, top + hit->y + hit->layout.top } };
}

} // namespace wendle_editor::layout
