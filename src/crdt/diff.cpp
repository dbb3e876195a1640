/*
 * Finds the hunks between two character sequences by divide and conquer under a work limit. diff
 * runs one Differ: compare sets aside the common start and end of a pair of ranges, asks middle
 * for a point on a shortest path, and calls itself on the parts before and after that point. Since
 * the left part is done first, add receives hunks in increasing order and can join neighbours. One
 * budget is shared by the whole recursion, and when it runs out the failure passes up through
 * compare and the hunks found so far are dropped.
 */
#include "crdt/diff.hpp"

#include <algorithm>

namespace crdt {

namespace {

    // Holds spans, not copies, so both sequences must outlive it. It serves one comparison: run
    // uses up the budget and take moves the hunks out.
    class Differ {
    public:
        Differ(std::span<char32_t const> a, std::span<char32_t const> b, uint64_t budget)
            : m_a(a)
            , m_b(b)
            , m_budget(budget)
        {
        }

        bool run() { return compare(0, m_a.size(), 0, m_b.size()); }
        std::vector<Hunk> take() { return std::move(m_hunks); }

    private:
        bool spend(uint64_t work)
        {
            // Compared before subtracting, because the budget is unsigned and would wrap round to
            // a huge number.
            if (work > m_budget)
                return false;
            m_budget -= work;
            return true;
        }

        void add(size_t old_at, size_t removed, size_t new_at, size_t added)
        {
            if (removed == 0 && added == 0)
                return;
            if (!m_hunks.empty()) {
                Hunk& last = m_hunks.back();
                // A hunk that starts where the last one ended in both sequences is joined to it.
                // Removing 1 item at old 2, new 2, and then adding 1 at old 3, new 2, becomes a
                // single hunk with 1 removed and 1 added.
                if (last.old_at + last.removed == old_at && last.new_at + last.added == new_at) {
                    last.removed += removed;
                    last.added += added;
                    return;
                }
            }
            m_hunks.push_back({ old_at, removed, new_at, added });
        }

        // Compares a[a0, a1) with b[b0, b1), adding hunks in order.
        bool compare(size_t a0, size_t a1, size_t b0, size_t b1)
        {
            size_t const start = common_start(a0, a1, b0, b1);
            a0 += start;
            b0 += start;
            // Runs on the ranges already shortened at the start, so no item is counted twice. For
            // "aa" against "aaa" the start takes 2 items and the end takes 0, which leaves one
            // addition at 2.
            size_t const end = common_end(a0, a1, b0, b1);
            a1 -= end;
            b1 -= end;
            if (!spend(start + end + 1))
                return false;
            // With one side used up, what is left of the other is a pure removal or addition. If
            // both are empty, add ignores the call.
            if (a0 == a1 || b0 == b1) {
                add(a0, a1 - a0, b0, b1 - b0);
                return true;
            }
            size_t split_a = 0;
            size_t split_b = 0;
            int const found = middle(a0, a1, b0, b1, split_a, split_b);
            if (found < 0)
                return false;
            if (found == 0) {
                add(a0, a1 - a0, b0, b1 - b0);
                return true;
            }
            return compare(a0, split_a, b0, split_b) && compare(split_a, a1, split_b, b1);
        }

        size_t common_start(size_t a0, size_t a1, size_t b0, size_t b1) const
        {
            size_t n = 0;
            while (a0 + n < a1 && b0 + n < b1 && m_a[a0 + n] == m_b[b0 + n])
                ++n;
            return n;
        }

        size_t common_end(size_t a0, size_t a1, size_t b0, size_t b1) const
        {
            size_t n = 0;
            while (a1 - n > a0 && b1 - n > b0 && m_a[a1 - n - 1] == m_b[b1 - n - 1])
                ++n;
            return n;
        }

        // Finds where a shortest path through the edit graph of the two
        // ranges crosses its middle, searching from both ends at once. Gives
        // 1 with the split point, 0 when the ranges share nothing in order,
        // -1 when the budget ran out.
        int middle(size_t a0, size_t a1, size_t b0, size_t b1, size_t& split_a, size_t& split_b)
        {
            auto const n = static_cast<int64_t>(a1 - a0);
            auto const m = static_cast<int64_t>(b1 - b0);
            // Half the longest possible path, rounded up: the two searches together cover n + m
            // steps. Ranges of 5 and 3 items give 4.
            int64_t const most = (n + m + 1) / 2;
            int64_t const offset = most;
            int64_t const width = 2 * most + 2;
            std::vector<int64_t> forward(static_cast<size_t>(width), -1);
            std::vector<int64_t> backward(static_cast<size_t>(width), -1);
            // Lets the first round, d = 0, read a starting x of 0 from the diagonal above. The
            // other entries hold -1, meaning not reached yet.
            forward[static_cast<size_t>(offset + 1)] = 0;
            backward[static_cast<size_t>(offset + 1)] = 0;
            // The backward search starts on forward diagonal n - m. When that is odd the paths can
            // only meet during a forward step, otherwise during a backward one, so each loop tests
            // for a meeting in just one of the cases.
            int64_t const delta = n - m;
            bool const odd = (delta & 1) != 0;
            int64_t k1_start = 0, k1_end = 0, k2_start = 0, k2_end = 0;
            auto at = [](std::vector<int64_t>& v, int64_t index) -> int64_t& { return v[static_cast<size_t>(index)]; };

            for (int64_t d = 0; d < most; ++d) {
                if (!spend(static_cast<uint64_t>(2 * d + 2)))
                    return -1;
                for (int64_t k1 = -d + k1_start; k1 <= d - k1_end; k1 += 2) {
                    int64_t const k1_at = offset + k1;
                    // Extends whichever neighbouring path got further: from diagonal k1 + 1 by an
                    // addition, which leaves x as it is, or from k1 - 1 by a removal, which moves
                    // x on by one.
                    int64_t x1 = k1 == -d || (k1 != d && at(forward, k1_at - 1) < at(forward, k1_at + 1))
                        ? at(forward, k1_at + 1)
                        : at(forward, k1_at - 1) + 1;
                    int64_t y1 = x1 - k1;
                    int64_t const from = x1;
                    while (x1 < n && y1 < m && m_a[a0 + static_cast<size_t>(x1)] == m_b[b0 + static_cast<size_t>(y1)]) {
                        ++x1;
                        ++y1;
                    }
                    if (!spend(static_cast<uint64_t>(x1 - from)))
                        return -1;
                    at(forward, k1_at) = x1;
                    // A path that has left the grid can't come back, so later rounds skip the
                    // diagonals on that side.
                    if (x1 > n) {
                        k1_end += 2;
                    } else if (y1 > m) {
                        k1_start += 2;
                    } else if (odd) {
                        // The same diagonal in the backward search's numbering. With n = 5, m = 3
                        // and k1 = 1 it is k2 = 1, and the paths overlap once x1 reaches n minus
                        // the backward x.
                        int64_t const k2_at = offset + delta - k1;
                        if (k2_at >= 0 && k2_at < width && at(backward, k2_at) != -1 && x1 >= n - at(backward, k2_at)) {
                            split_a = a0 + static_cast<size_t>(x1);
                            split_b = b0 + static_cast<size_t>(y1);
                            return 1;
                        }
                    }
                }
                for (int64_t k2 = -d + k2_start; k2 <= d - k2_end; k2 += 2) {
                    int64_t const k2_at = offset + k2;
                    int64_t x2 = k2 == -d || (k2 != d && at(backward, k2_at - 1) < at(backward, k2_at + 1))
                        ? at(backward, k2_at + 1)
                        : at(backward, k2_at - 1) + 1;
                    int64_t y2 = x2 - k2;
                    int64_t const from = x2;
                    while (x2 < n && y2 < m
                        && m_a[a0 + static_cast<size_t>(n - x2 - 1)] == m_b[b0 + static_cast<size_t>(m - y2 - 1)]) {
                        ++x2;
                        ++y2;
                    }
                    if (!spend(static_cast<uint64_t>(x2 - from)))
                        return -1;
                    at(backward, k2_at) = x2;
                    if (x2 > n) {
                        k2_end += 2;
                    } else if (y2 > m) {
                        k2_start += 2;
                    } else if (!odd) {
                        int64_t const k1_at = offset + delta - k2;
                        if (k1_at >= 0 && k1_at < width && at(forward, k1_at) != -1) {
                            int64_t const x1 = at(forward, k1_at);
                            // The array index already holds `offset`, so this is x1 - k1 for the
                            // forward path.
                            int64_t const y1 = offset + x1 - k1_at;
                            if (x1 >= n - x2) {
                                split_a = a0 + static_cast<size_t>(x1);
                                split_b = b0 + static_cast<size_t>(y1);
                                return 1;
                            }
                        }
                    }
                }
            }
            return 0;
        }

        std::span<char32_t const> m_a;
        std::span<char32_t const> m_b;
        uint64_t m_budget;
        std::vector<Hunk> m_hunks;
    };

} // namespace

std::optional<std::vector<Hunk>> diff(
    std::span<char32_t const> old_items, std::span<char32_t const> new_items, uint64_t budget)
{
    Differ differ(old_items, new_items, budget);
    if (!differ.run())
        return std::nullopt;
    return differ.take();
}

} // namespace crdt
