/*
 * Adds up a laid-out line's height, looks up positions in its column maps, and computes links,
 * table edges and cut spans for the line layout. The LineLayout methods only read fields, so those
 * must be filled first. The free functions work from their arguments alone and keep no state.
 */
#include "wendle_editor/layout/records.hpp"

#include <algorithm>

namespace wendle_editor::layout {

namespace md = wendle_core::markdown;

namespace {
    // Blocks start 8 below the text in hang_reference, so 16 leaves another 8 beneath them.
    constexpr float RECORD_BLOCK_GAP = 16.0f;
    constexpr float CELL_PADDING = 12.0f;
} // namespace

float LineLayout::height() const
{
    float h = top + text_height;
    if (image)
        h += image->size.y + RECORD_BLOCK_GAP;
    if (pdf)
        h += pdf->height + RECORD_BLOCK_GAP;
    if (media)
        h += media->height + RECORD_BLOCK_GAP;
    if (embed)
        h += embed->height + RECORD_BLOCK_GAP;
    if (columns)
        h += columns->height + RECORD_BLOCK_GAP;
    return h;
}

std::size_t LineLayout::shown_of(std::size_t column) const
{
    if (!col_map || col_map->to_shown.empty())
        return column;
    // Columns past the end land on the last entry; the empty check above keeps `size() - 1` from
    // wrapping.
    return col_map->to_shown[std::min(column, col_map->to_shown.size() - 1)];
}

std::size_t LineLayout::source_of(std::size_t shown) const
{
    if (!col_map || col_map->to_source.empty())
        return shown;
    return col_map->to_source[std::min(shown, col_map->to_source.size() - 1)];
}

std::optional<md::Target> link_at(std::string_view line, md::LineInfo const& info, std::size_t offset)
{
    // Link spans go first, so a link's target wins over address styling on the same bytes.
    for (md::LinkSpan const& link : info.links)
        if (link.start <= offset && offset < link.end)
            return link.target;
    for (md::Span const& span : info.spans) {
        if (span.start <= offset && offset < span.end) {
            if (!span.style.has(md::Style::URL) || span.end > line.size())
                return std::nullopt;
            return md::Target::url(std::string(line.substr(span.start, span.end - span.start)));
        }
    }
    return std::nullopt;
}

// Widths 50 and 30 give edges 0, 74 and 128.
std::pair<std::shared_ptr<std::vector<float> const>, std::size_t> bounds_of(std::span<float const> widths)
{
    auto edges = std::make_shared<std::vector<float>>();
    edges->reserve(widths.size() + 1);
    float x = 0.0f;
    edges->push_back(x);
    for (float w : widths) {
        x += w + 2.0f * CELL_PADDING;
        edges->push_back(x);
    }
    // Read before the move, which leaves `edges` null.
    std::size_t const count = edges->size();
    return { std::move(edges), count };
}

std::vector<md::Span> cut_spans(std::span<md::Span const> spans, std::span<md::ByteRange const> hidden)
{
    std::vector<md::Span> out;
    out.reserve(spans.size() + 2 * hidden.size());
    std::vector<std::size_t> cuts;
    for (md::Span const& span : spans) {
        cuts.clear();
        for (md::ByteRange const& range : hidden) {
            // Strict comparisons avoid empty pieces: span [0, 10) with [3, 5) hidden becomes [0,
            // 3), [3, 5), [5, 10).
            for (std::size_t edge : { range.start, range.end })
                if (span.start < edge && edge < span.end)
                    cuts.push_back(edge);
        }
        if (cuts.empty()) {
            out.push_back(span);
            continue;
        }
        std::sort(cuts.begin(), cuts.end());
        // Touching hidden ranges share an edge, which would otherwise yield an empty span.
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        std::size_t start = span.start;
        for (std::size_t cut : cuts) {
            out.push_back({ start, cut, span.style });
            start = cut;
        }
        out.push_back({ start, span.end, span.style });
    }
    return out;
}

} // namespace wendle_editor::layout
