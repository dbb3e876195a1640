/*
 * Keeps the newest log entries in a bounded deque and answers queries about them under one mutex.
 * A change counter rises alongside, and `changes` reads it without taking the lock. An entry's
 * `seq` is the counter's value just before its own push, taken under the lock, so the deque stays
 * in ascending `seq` order. Formatting an entry's time works on that entry alone.
 */
#include "wendle_core/journal.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace wendle_core::journal {

namespace {

    // Casting a NaN or an out-of-range double to an integer is undefined, so those cases are
    // settled first. Flooring sends -0.5 to -1, where a plain cast would give 0.
    time_t whole_seconds(double time)
    {
        if (std::isnan(time))
            return 0;
        double const seconds = std::floor(time);
        // 2^63 is exactly representable; anything at or beyond it saturates.
        constexpr double LIMIT = 9223372036854775808.0;
        if (seconds >= LIMIT)
            return std::numeric_limits<int64_t>::max();
        if (seconds < -LIMIT)
            return std::numeric_limits<int64_t>::min();
        return static_cast<time_t>(static_cast<int64_t>(seconds));
    }

} // namespace

std::string Entry::local(std::string_view pattern) const
{
    time_t const seconds = whole_seconds(time);
    std::tm parts {};
    if (localtime_r(&seconds, &parts) == nullptr)
        return {};
    if (pattern.empty())
        return {};
    // strftime gives 0 both for a too small buffer and for an empty result, so
    // a marker character is appended and removed again.
    std::string const format = std::string(pattern) + "|";
    std::string out(format.size() * 4 + 64, '\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        // For "%H:%M" the format has 6 characters and the buffer 88; strftime writes 6, and
        // cutting the marker leaves 5.
        size_t const written = std::strftime(out.data(), out.size(), format.c_str(), &parts);
        if (written > 0) {
            out.resize(written - 1);
            return out;
        }
        out.resize(out.size() * 4);
    }
    return {};
}

Journal& Journal::global()
{
    static Journal* const journal = new Journal;
    return *journal;
}

void Journal::push(Entry entry)
{
    std::lock_guard lock(m_mutex);
    if (m_entries.size() >= CAPACITY)
        m_entries.pop_front();
    entry.seq = m_changes.fetch_add(1, std::memory_order_acq_rel);
    m_entries.push_back(std::move(entry));
}

void Journal::forget(std::string_view plugin)
{
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_entries, [plugin](Entry const& entry) { return entry.plugin && *entry.plugin == plugin; });
    }
    // Raised after the removal, so a reader that sees the new count no longer finds the old
    // entries.
    m_changes.fetch_add(1, std::memory_order_acq_rel);
}

std::vector<std::string> Journal::plugins() const
{
    std::vector<std::string> ids;
    {
        std::lock_guard lock(m_mutex);
        for (Entry const& entry : m_entries) {
            if (entry.plugin)
                ids.push_back(*entry.plugin);
        }
    }
    // unique drops only neighbouring repeats, so the sort must come first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

size_t Journal::count(Filter const& filter) const
{
    // The mutex is not recursive, so the filter must not call back into this journal.
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(), filter));
}

std::vector<Entry> Journal::lines(Filter const& filter, size_t limit) const
{
    std::vector<Entry> copies;
    std::lock_guard lock(m_mutex);
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend() && copies.size() < limit; ++entry) {
        if (filter(*entry))
            copies.push_back(*entry);
    }
    return copies;
}

} // namespace wendle_core::journal
