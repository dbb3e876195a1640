/*
 * Joins styled spans and keeps line records in a gap buffer. A splice first moves the gap to the
 * edit, then writes the new records over the old ones and into the gap.
 */
#include "wendle_core/markdown/line.hpp"

#include <algorithm>
#include <cassert>

namespace wendle_core::markdown {

void push_span(std::vector<Span>& spans, size_t start, size_t end, Style style)
{
    if (start >= end)
        return;
    if (!spans.empty() && spans.back().end == start && spans.back().style.bits() == style.bits()) {
        spans.back().end = end;
        return;
    }
    spans.push_back(Span { start, end, style });
}

RecordsView RecordsView::first(size_t count) const
{
    if (count <= m_head.size())
        return RecordsView(m_head.first(count));
    // The count exceeds the head here, so the subtraction cannot wrap.
    return { m_head, m_tail.first(std::min(count, size()) - m_head.size()) };
}

void LineRecords::move_gap(size_t line)
{
    auto const slots = m_slots.begin();
    auto const at = [&](size_t i) { return slots + static_cast<std::ptrdiff_t>(i); };
    // Source and target can overlap, so records moving up are copied from the back and those
    // moving down from the front. With the gap at 10, 3 long, and `line` 7, slots 7 to 9 move to
    // 10 to 12.
    if (m_gap != 0 && line < m_gap_at)
        std::move_backward(at(line), at(m_gap_at), at(m_gap_at + m_gap));
    else if (m_gap != 0 && line > m_gap_at)
        std::move(at(m_gap_at + m_gap), at(line + m_gap), at(m_gap_at));
    m_gap_at = line;
}

void LineRecords::splice(size_t start, size_t stop, std::vector<LineInfo> records, std::vector<LineInfo>* taken)
{
    assert(start <= stop && stop <= size());
    // Now the replaced records and the gap are adjacent and form one room.
    move_gap(stop);
    auto const at = [&](size_t i) { return m_slots.begin() + static_cast<std::ptrdiff_t>(i); };
    if (taken)
        taken->assign(std::make_move_iterator(at(start)), std::make_move_iterator(at(stop)));
    size_t const room = stop - start + m_gap;
    if (records.size() > room) {
        // Room for more lines to come than this edit brought, so that a run
        // of new lines grows the storage now and then, not at every one.
        size_t const more = records.size() - room + std::max<size_t>(16, size() / 32);
        m_slots.insert(at(stop + m_gap), more, LineInfo {});
        m_gap += more;
    }
    std::move(records.begin(), records.end(), at(start));
    // Slots left over keep no record's storage.
    for (size_t i = start + records.size(); i < stop; ++i)
        m_slots[i] = LineInfo {};
    // Replacing lines [5, 7) by 4 records with a gap of 3 leaves a gap of 1 at 9.
    m_gap = stop + m_gap - start - records.size();
    m_gap_at = start + records.size();
}

} // namespace wendle_core::markdown
