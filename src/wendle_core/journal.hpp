#pragma once

// The process's recent log lines, kept in memory for the logs page and the
// plugin pages so that they never read log files.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_core::journal {

/// One log event.
struct Entry {
    /// The logging component's path (the event's target).
    std::string source;
    std::string message;
    /// The event's other fields, in the order recorded.
    std::vector<std::pair<std::string, std::string>> fields;
    /// The plugin whose script logged the line; absent for the application's own lines.
    std::optional<std::string> plugin;
    /// The journal's change count when the entry was pushed (set by `push`).
    uint64_t seq = 0;
    /// Seconds since the Unix epoch, with fraction.
    double time = 0;
    /// 0 error, 1 warning, 2 info, 3 debug, 4 trace.
    uint8_t level = 2;

    /// The entry's time, rounded down to the second, as local wall-clock text
    /// in a strftime pattern. Empty when the instant is beyond what the system
    /// can convert. In the hour repeated when daylight saving ends the text is
    /// the wall-clock time of that instant (the offset-aware "%Z" or "%z" tell
    /// the two apart).
    std::string local(std::string_view pattern) const;
};

using Filter = std::function<bool(Entry const&)>;

/// The newest entries, oldest first, at most CAPACITY of them. Safe to use
/// from any thread; no call runs outside code while holding the lock, except
/// the filter given to `count` and `lines`.
class Journal {
public:
    static constexpr size_t CAPACITY = 5000;

    Journal() = default;
    Journal(Journal const&) = delete;
    Journal& operator=(Journal const&) = delete;

    /// The process's journal; made on first use and never destroyed, so that
    /// threads still logging during exit find it.
    static Journal& global();

    /// Adds the entry as the newest (dropping the oldest when full) and stamps its `seq`.
    void push(Entry entry);

    /// Drops every entry of the plugin. Raises `changes` even when none was there.
    void forget(std::string_view plugin);

    /// The plugins that have entries, ascending by bytes, without repeats.
    std::vector<std::string> plugins() const;

    /// How many entries pass the filter.
    size_t count(Filter const& filter) const;

    /// Copies of the newest `limit` entries that pass the filter, newest
    /// first; the walk stops once it has them, so a small limit stays cheap.
    std::vector<Entry> lines(Filter const& filter, size_t limit = SIZE_MAX) const;

    /// Rises by one with every push and every forget; a reader that remembers
    /// it can tell whether the journal changed.
    uint64_t changes() const { return m_changes.load(std::memory_order_acquire); }

private:
    mutable std::mutex m_mutex;
    std::deque<Entry> m_entries;
    std::atomic<uint64_t> m_changes { 0 };
};

} // namespace wendle_core::journal
