/*
 * Measures the frames of a thread and keeps their figures. A frame runs from start to frame; spans
 * closed in between sum their time and allocations by name into a thread-local list, which frame
 * sorts and hands to Record::keep. That folds the frame into the totals, the slowest list and the
 * recent window, then stores it as the last one. These lists belong to one thread and take no
 * lock, whereas the watch state is changed under its mutex.
 */
#include "wendle_perf/record.hpp"

#include "wendle_perf/heap.hpp"
#include "wendle_perf/watchdog.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <utility>

namespace wendle_perf {

namespace {

    // Parts recorded since this thread's last frame ended.
    thread_local std::vector<Part> PARTS;

    thread_local Record RECORD;

    // Larger ms first under the total order of doubles, so a NaN cannot break the sort.
    template<typename T> bool slower(const T& a, const T& b)
    {
        return std::strong_order(a.ms, b.ms) > 0;
    }

    // A stable sort that asks for no buffer (std::stable_sort does): the
    // lists sorted every frame hold a few dozen entries at most.
    template<typename T> void sort_slowest_first(std::vector<T>& list)
    {
        for (std::size_t i = 1; i < list.size(); ++i) {
            for (std::size_t j = i; j > 0 && slower(list[j], list[j - 1]); --j)
                std::swap(list[j], list[j - 1]);
        }
    }

    // Gives the first four causes their 1-based places in the table, adding new ones at the end; 0
    // marks a free slot or a place too large for 16 bits. With two entries in the table, an
    // unknown cause becomes the third and gets id 3.
    std::array<std::uint16_t, 4> cause_ids(std::vector<Cause>& table, std::vector<Cause> const& causes)
    {
        std::array<std::uint16_t, 4> ids {};
        std::size_t count = std::min<std::size_t>(causes.size(), ids.size());
        for (std::size_t i = 0; i < count; ++i) {
            auto found = std::find(table.begin(), table.end(), causes[i]);
            // Worked out before push_back, which may move the table and leave the iterator
            // dangling.
            std::size_t position = static_cast<std::size_t>(found - table.begin()) + 1;
            if (found == table.end())
                table.push_back(causes[i]);
            ids[i] = position > UINT16_MAX ? 0 : static_cast<std::uint16_t>(position);
        }
        return ids;
    }

} // namespace

double elapsed_ms(Instant from, Instant to)
{
    if (to <= from)
        return 0;
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    // Whole seconds and the rest are converted apart: 1'500'000'000 ns is 1 + 0.5 s, so 1500 ms.
    double seconds = static_cast<double>(nanos / 1'000'000'000) + static_cast<double>(nanos % 1'000'000'000) / 1e9;
    return seconds * 1000;
}

std::string Cause::text() const
{
    return std::string(file) + ":" + std::to_string(line);
}

Record& record()
{
    return RECORD;
}

Span::Span(Name name)
    : count_at_open(ALLOCATED.count)
    , bytes_at_open(ALLOCATED.bytes)
    , name(name)
{
    if (WATCHED) {
        WatchLock& lock = watch_lock();
        std::lock_guard guard(lock.mutex);
        lock.watch.stack.push_back(name.text());
    }
    // Read last, so the span's own bookkeeping is not counted in it.
    count_at_open = ALLOCATED.count;
    bytes_at_open = ALLOCATED.bytes;
    opened = Clock::now();
}

Span::~Span()
{
    if (WATCHED) {
        WatchLock& lock = watch_lock();
        std::lock_guard guard(lock.mutex);
        auto& stack = lock.watch.stack;
        // Searched from the top, so of nested spans with one name the innermost goes. Everything
        // above it goes too: closing b in a, b, c leaves a. start may have cleared the stack
        // meanwhile, so finding nothing is allowed.
        auto found = std::find(stack.rbegin(), stack.rend(), name.text());
        if (found != stack.rend())
            stack.erase(std::prev(found.base()), stack.end());
    }
    double ms = elapsed_ms(opened, Clock::now());
    // Read before PARTS can grow, so that growth is not charged to this span.
    std::uint64_t allocations = ALLOCATED.count - count_at_open;
    std::uint64_t bytes = ALLOCATED.bytes - bytes_at_open;
    auto same = std::find_if(PARTS.begin(), PARTS.end(), [&](Part const& part) { return part.name == name; });
    if (same == PARTS.end()) {
        PARTS.push_back({ name, ms, allocations, bytes });
        return;
    }
    same->ms += ms;
    same->allocations += allocations;
    same->bytes += bytes;
}

Usage this_thread_usage()
{
    rusage used {};
    if (getrusage(RUSAGE_THREAD, &used) != 0)
        return {};
    auto seconds
        = [](timeval const& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return { seconds(used.ru_utime), seconds(used.ru_stime), static_cast<std::uint64_t>(used.ru_majflt) };
}

FrameStart start()
{
    Instant now = Clock::now();
    // A stall's cause is told from what the thread used over it; taken
    // before the lock, since asking the system is a call of its own.
    Usage const usage = WATCHED ? this_thread_usage() : Usage {};
    if (WATCHED) {
        WatchLock& lock = watch_lock();
        std::lock_guard guard(lock.mutex);
        lock.watch.frame_started = now;
        lock.watch.stack.clear();
        lock.watch.reported = false;
        lock.watch.usage_at_start = usage;
    }
    // The clock is read again here so that waiting for the lock isn't charged to the frame.
    return { ALLOCATED.count, Clock::now(), usage };
}

FrameFigures frame(FrameStart started, double at, std::optional<double> before_ms, std::span<const Cause> causes)
{
    Usage const used = WATCHED ? this_thread_usage() - started.usage : Usage {};
    if (WATCHED) {
        WatchLock& lock = watch_lock();
        std::lock_guard guard(lock.mutex);
        lock.watch.frame_started.reset();
        lock.watch.stack.clear();
    }
    double ms = elapsed_ms(started.started, Clock::now());
    std::uint64_t allocations = ALLOCATED.count - started.count_at_start;

    Record& record = RECORD;
    // The previous frame's lists are reused, so a steady frame allocates nothing here.
    Frame done;
    if (record.last) {
        done.parts = std::move(record.last->parts);
        done.causes = std::move(record.last->causes);
        record.last.reset();
        done.parts.clear();
        done.causes.clear();
    }
    done.causes.assign(causes.begin(), causes.end());
    // Drops only neighbouring repeats: A, A, B, A becomes A, B, A.
    done.causes.erase(std::unique(done.causes.begin(), done.causes.end()), done.causes.end());
    // PARTS takes the emptied old list with its capacity for the next frame; without the clear
    // above, old parts would turn up in it again.
    std::swap(PARTS, done.parts);
    sort_slowest_first(done.parts);
    done.at = at;
    done.before_ms = before_ms;
    done.ms = ms;
    done.allocations = allocations;
    done.heap = heap_in_use();
    record.keep(std::move(done));
    return { ms, allocations, used };
}

void Record::keep(Frame frame)
{
    frames += 1;

    for (Part const& part : frame.parts) {
        auto total = std::find_if(totals.begin(), totals.end(), [&](Total const& t) { return t.name == part.name; });
        if (total == totals.end()) {
            // Starts at one frame, so the averages that divide by this count never divide by zero.
            totals.push_back({ part.name, part.ms, part.allocations, part.bytes, 1 });
            continue;
        }
        total->ms += part.ms;
        total->allocations += part.allocations;
        total->bytes += part.bytes;
        total->frames += 1;
    }

    // Once the list is full, a frame only as slow as its last entry doesn't displace it, as slower
    // is strict.
    if (slowest.size() < SLOWEST_LIMIT) {
        slowest.push_back(frame);
        sort_slowest_first(slowest);
    } else if (slower(frame, slowest.back())) {
        // Copied over the frame it pushes out, whose lists are big enough
        // more often than not: a new slowest frame then allocates nothing.
        slowest.back() = frame;
        sort_slowest_first(slowest);
    }

    recent.push_back({ frame.before_ms, frame.at, frame.ms, frame.allocations, frame.heap, frame.texture_bytes,
        cause_ids(cause_table, frame.causes), frame.draw_calls });
    // The frame just pushed has age 0, which ends the loop before the window can run empty.
    while (recent.size() > RECENT_LIMIT || frame.at - recent.front().at > RECENT_SECONDS)
        recent.pop_front();

    // Moved last, since the slowest list and the window copy from it above.
    last = std::move(frame);
}

void Since::starting(Name label) const
{
    RECORD.steps.push_back({ label, elapsed_ms(at, Clock::now()) });
}

Since since()
{
    // Initialised once, even with several threads calling; later calls return the same instant.
    static const Since launched { Clock::now() };
    return launched;
}

void ScriptTime::part(std::string_view name, double ms)
{
    auto found = std::find_if(parts.begin(), parts.end(), [&](ScriptPart const& p) { return p.name == name; });
    if (found != parts.end()) {
        found->count += 1;
        found->total_ms += ms;
        // fmax gives the other value when one side is NaN.
        found->max_ms = std::fmax(found->max_ms, ms);
        return;
    }
    // A full list turns away only new names; those already in it were counted above.
    if (parts.size() >= SCRIPT_PART_LIMIT)
        return;
    parts.push_back({ std::string(name), 1, ms, ms });
}

} // namespace wendle_perf
