/*
 * Keeps fold spans in gap buffers, each with parallel arrays of spans and headers and a tree of
 * maximum ends over the slots before the gap. An edit first moves the gap to its place, adding or
 * removing the pending shift on the spans it crosses, and then writes beside it. FoldSpans joins
 * two such runs, callouts and the rest, and keeps counts by kind and header text and a log of
 * changes by overall index. Replacements and new keys go through FoldSpans, because a run updates
 * neither counts nor log.
 */
#include "wendle_editor/fold_spans.hpp"

#include <algorithm>
#include <bit>

namespace wendle_editor {

namespace {

    FoldSpan shifted_by(FoldSpan span, std::size_t lines)
    {
        span.header += lines;
        span.start += lines;
        span.end += lines;
        return span;
    }

} // namespace

FoldSpan FoldRun::operator[](std::size_t i) const
{
    if (i < m_gap)
        return m_spans[i];
    return shifted_by(m_spans[i + (m_gap_end - m_gap)], m_shift);
}

// Binary search, so headers must be in ascending order; gives size() when none is at `line` or
// below.
std::size_t FoldRun::first_headed_from(std::size_t line) const
{
    std::size_t low = 0;
    std::size_t high = size();
    while (low < high) {
        std::size_t const middle = low + (high - low) / 2;
        if ((*this)[middle].header < line)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Refreshes each ancestor of the leaf: with 4 leaves, slot 2 is node 6, then nodes 3 and 1 are
// recomputed.
void FoldRun::set_leaf(std::size_t slot, std::size_t end)
{
    std::size_t node = m_leaves + slot;
    m_tree[node] = end;
    for (node /= 2; node > 0; node /= 2)
        m_tree[node] = std::max(m_tree[node * 2], m_tree[node * 2 + 1]);
}

void FoldRun::build_tree()
{
    // Rounded up to a power of two so children sit at 2n and 2n + 1: 5 slots give 8 leaves. An
    // empty run has no tree.
    m_leaves = m_spans.empty() ? 0 : std::bit_ceil(m_spans.size());
    m_tree.assign(m_leaves * 2, 0);
    for (std::size_t slot = 0; slot < m_gap; ++slot)
        m_tree[m_leaves + slot] = m_spans[slot].end;
    // Goes downwards so that children are ready before their parent.
    for (std::size_t node = m_leaves; node-- > 1;)
        m_tree[node] = std::max(m_tree[node * 2], m_tree[node * 2 + 1]);
}

// Costs one step per span crossed; `to` must not exceed size().
void FoldRun::move_gap(std::size_t to)
{
    // The spans crossing the gap change sides, and so whether their lines
    // carry the shift.
    while (m_gap > to) {
        --m_gap;
        --m_gap_end;
        m_spans[m_gap_end] = shifted_by(m_spans[m_gap], 0 - m_shift);
        m_headers[m_gap_end] = m_headers[m_gap];
        // The slot now lies in or past the gap, and a leaf other than 0 would make `reach` report
        // it.
        set_leaf(m_gap, 0);
    }
    while (m_gap < to) {
        m_spans[m_gap] = shifted_by(m_spans[m_gap_end], m_shift);
        m_headers[m_gap] = m_headers[m_gap_end];
        set_leaf(m_gap, m_spans[m_gap].end);
        ++m_gap;
        ++m_gap_end;
    }
}

void FoldRun::make_room(std::size_t n)
{
    if (m_gap_end - m_gap >= n)
        return;
    std::size_t const count = size();
    // Grows by half the count or more, so repeated insertions seldom copy: 100 spans needing 3
    // slots get 50.
    std::size_t const room = std::max<std::size_t>({ n, count / 2, 16 });
    std::size_t const after = m_spans.size() - m_gap_end;
    std::vector<FoldSpan> spans(count + room);
    std::vector<FoldHeader> headers(count + room);
    std::copy_n(m_spans.begin(), m_gap, spans.begin());
    std::copy_n(m_headers.begin(), m_gap, headers.begin());
    std::copy_n(m_spans.begin() + static_cast<std::ptrdiff_t>(m_gap_end), after,
        spans.end() - static_cast<std::ptrdiff_t>(after));
    std::copy_n(m_headers.begin() + static_cast<std::ptrdiff_t>(m_gap_end), after,
        headers.end() - static_cast<std::ptrdiff_t>(after));
    m_spans = std::move(spans);
    m_headers = std::move(headers);
    m_gap_end = m_spans.size() - after;
    // The number of leaves may have changed with the slots.
    build_tree();
}

void FoldRun::replace(
    std::size_t low, std::size_t high, std::span<FoldSpan const> spans, std::span<FoldHeader const> headers)
{
    // With the gap at `high`, stepping its start back to `low` swallows the old spans, whose slots
    // are then reused. New spans land before the gap and so need no shift.
    move_gap(high);
    while (m_gap > low) {
        --m_gap;
        set_leaf(m_gap, 0);
    }
    make_room(spans.size());
    for (std::size_t k = 0; k < spans.size(); ++k) {
        m_spans[m_gap] = spans[k];
        m_headers[m_gap] = k < headers.size() ? headers[k] : FoldHeader {};
        set_leaf(m_gap, spans[k].end);
        ++m_gap;
    }
}

// Once the gap stands at `from`, a single addition moves all later spans.
void FoldRun::shift_from(std::size_t from, std::size_t lines)
{
    move_gap(from);
    m_shift += lines;
}

void FoldRun::set_end(std::size_t i, std::size_t end)
{
    if (i < m_gap) {
        m_spans[i].end = end;
        set_leaf(i, end);
        return;
    }
    // Past the gap the end is stored without the shift, and its leaf stays 0.
    m_spans[physical(i)].end = end - m_shift;
}

void FoldRun::set_key(std::size_t i, std::uint64_t key, FoldHeader header)
{
    m_spans[physical(i)].key = key;
    m_headers[physical(i)] = header;
}

std::size_t FoldSpans::alike(std::uint8_t kind, std::uint64_t text_hash) const
{
    auto const found = m_alike.find({ kind, text_hash });
    return found == m_alike.end() ? 0 : found->second;
}

void FoldSpans::count_in(FoldSpan const& span, FoldHeader const& header)
{
    if (span.kind >= m_kinds.size())
        m_kinds.resize(span.kind + 1u, 0);
    ++m_kinds[span.kind];
    ++m_alike[{ span.kind, header.text_hash }];
}

// Needs the kind and hash the span was counted in with. Entries that reach 0 are erased, so texts
// no longer present don't pile up.
void FoldSpans::count_out(FoldSpan const& span, FoldHeader const& header)
{
    --m_kinds[span.kind];
    auto const found = m_alike.find({ span.kind, header.text_hash });
    if (--found->second == 0)
        m_alike.erase(found);
}

void FoldSpans::assign(std::vector<FoldSpan> spans, std::vector<FoldHeader> headers)
{
    headers.resize(spans.size());
    m_kinds.assign(4, 0);
    m_alike.clear();
    m_alike.reserve(spans.size());
    for (std::size_t k = 0; k < spans.size(); ++k)
        count_in(spans[k], headers[k]);
    // The first span that isn't a callout splits the runs: kinds 0, 0, 1, 2 give two callouts.
    std::size_t const callouts = static_cast<std::size_t>(
        std::find_if(spans.begin(), spans.end(), [](FoldSpan const& s) { return s.kind != 0; }) - spans.begin());
    auto const fill = [&](FoldRun& run, std::size_t from, std::size_t to) {
        run = FoldRun {};
        run.m_spans.assign(
            spans.begin() + static_cast<std::ptrdiff_t>(from), spans.begin() + static_cast<std::ptrdiff_t>(to));
        run.m_headers.assign(
            headers.begin() + static_cast<std::ptrdiff_t>(from), headers.begin() + static_cast<std::ptrdiff_t>(to));
        // An empty gap at the end puts every span into the tree, with no shift.
        run.m_gap = run.m_gap_end = to - from;
        run.build_tree();
    };
    fill(m_callouts, 0, callouts);
    fill(m_others, callouts, spans.size());
    m_changes = Changes::everything();
}

void FoldSpans::replace(FoldRun& run, std::size_t low, std::size_t high, std::span<FoldSpan const> spans,
    std::span<FoldHeader const> headers)
{
    // Counted out first, while the run still holds the old spans.
    for (std::size_t k = low; k < high; ++k)
        count_out(run[k], run.header(k));
    for (std::size_t k = 0; k < spans.size(); ++k)
        count_in(spans[k], k < headers.size() ? headers[k] : FoldHeader {});
    run.replace(low, high, spans, headers);
    if (m_changes.whole)
        return;
    std::size_t const at = low + (&run == &m_others ? m_callouts.size() : 0);
    std::size_t const removed = high - low;
    // Removed spans leave the rekeyed list and later ones move along: replacing 2 spans at 4 with
    // 3 turns index 9 into 10.
    std::erase_if(m_changes.rekeyed, [&](std::size_t i) { return i >= at && i < at + removed; });
    for (std::size_t& i : m_changes.rekeyed) {
        if (i >= at + removed)
            i = i - removed + spans.size();
    }
    m_changes.replaced.push_back({ at, removed, spans.size() });
}

void FoldSpans::set_key(std::size_t i, std::uint64_t key, FoldHeader header)
{
    bool const callout = i < m_callouts.size();
    FoldRun& run = callout ? m_callouts : m_others;
    std::size_t const at = callout ? i : i - m_callouts.size();
    FoldSpan const span = run[at];
    // Uses the old header, so it must come before the run overwrites it.
    count_out(span, run.header(at));
    count_in(span, header);
    run.set_key(at, key, header);
    if (!m_changes.whole)
        m_changes.rekeyed.push_back(i);
}

std::vector<FoldHeader> FoldSpans::headers() const
{
    std::vector<FoldHeader> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        out.push_back(header(i));
    return out;
}

} // namespace wendle_editor
