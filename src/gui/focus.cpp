/*
 * Holds which widget has the focus and records its changes as gained and lost reports. Every
 * change goes through `set`, which stamps it with the pass; `take_gained` and `take_lost` hand a
 * report out once, and `end_pass` drops stale ones.
 */
#include "gui/focus.hpp"

#include <algorithm>

namespace gui::focus {

void Focus::set(std::optional<Id> id, std::uint64_t pass)
{
    // Asking again for the widget already focused must not report a change or undo its key lock.
    if (m_focused == id)
        return;
    // One slot: moving from A to B to C before A's loss is collected leaves only B's.
    if (m_focused)
        m_lost = Change { *m_focused, pass, false };
    if (id)
        m_gained = Change { *id, pass, false };
    else
        m_gained.reset();
    m_focused = id;
    ++m_changes;
    m_keys_locked = false;
    m_leaves = Leaves::No;
    m_missed_frames = 0;
    m_seen = true; // the new widget gets a frame to appear
}

void Focus::request(Id id, std::uint64_t pass)
{
    if (id != Id::null())
        set(id, pass);
}

void Focus::surrender(Id id, std::uint64_t pass)
{
    if (has(id))
        set(std::nullopt, pass);
}

void Focus::clear(std::uint64_t pass)
{
    set(std::nullopt, pass);
}

void Focus::move(std::span<const Id> order, bool backwards, std::uint64_t pass)
{
    if (order.empty())
        return;
    auto it = m_focused ? std::find(order.begin(), order.end(), *m_focused) : order.end();
    std::size_t n = order.size();
    std::size_t next;
    if (it == order.end())
        next = backwards ? n - 1 : 0;
    else {
        auto at = static_cast<std::size_t>(it - order.begin());
        // Adding n keeps the unsigned index from going below zero: of three, back from 0 gives (0
        // + 3 - 1) % 3 = 2.
        next = backwards ? (at + n - 1) % n : (at + 1) % n;
    }
    set(order[next], pass);
}

bool Focus::take_gained(Id id)
{
    if (!m_gained || m_gained->id != id || m_gained->reported)
        return false;
    m_gained->reported = true;
    return true;
}

bool Focus::take_lost(Id id)
{
    if (!m_lost || m_lost->id != id || m_lost->reported)
        return false;
    m_lost->reported = true;
    return true;
}

void Focus::begin_frame(std::uint64_t pass)
{
    if (m_focused) {
        if (m_seen)
            m_missed_frames = 0;
        else if (++m_missed_frames >= 2)
            set(std::nullopt, pass);
    }
    m_seen = false;
}

void Focus::end_pass(std::uint64_t pass)
{
    // A change made during a pass is reported in that pass or the next one.
    if (m_gained && (m_gained->reported || m_gained->pass < pass))
        m_gained.reset();
    // A loss stamped 5 and not collected outlives `end_pass(5)` and goes at `end_pass(6)`.
    if (m_lost && (m_lost->reported || m_lost->pass < pass))
        m_lost.reset();
}

} // namespace gui::focus
