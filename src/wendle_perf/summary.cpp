/*
 * Turns the calling thread's record into summary figures and a one-line report. summary walks the
 * recent window for medians, repaint causes and time points, while its averages come from the
 * running totals, which reach back past the window. over_budget looks at the last frame only and
 * returns text when it took at least the budget. The record is only read here, and times passed as
 * now must be on the same clock as the frames' at.
 */
#include "wendle_perf/summary.hpp"

#include "wendle_perf/heap.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdarg>
#include <cstdio>

namespace wendle_perf {

namespace {

    // Formats onto the end of out. Text of up to 255 characters goes through the stack buffer; a
    // longer one is formatted a second time straight into the string. On a formatting error out
    // stays as it was.
    [[gnu::format(printf, 2, 3)]] void append(std::string& out, char const* format, ...)
    {
        char buffer[256];
        std::va_list args;
        va_start(args, format);
        int length = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        if (length < 0)
            return;
        if (static_cast<std::size_t>(length) < sizeof buffer) {
            out.append(buffer, static_cast<std::size_t>(length));
            return;
        }
        std::size_t old_size = out.size();
        // One extra place holds the terminator that vsnprintf writes and is cut off afterwards: 10
        // characters plus 300 grow to 311, then shrink to 310.
        out.resize(old_size + static_cast<std::size_t>(length) + 1);
        // The first vsnprintf used up args, so it has to be started again.
        va_start(args, format);
        std::vsnprintf(out.data() + old_size, static_cast<std::size_t>(length) + 1, format, args);
        va_end(args);
        out.resize(old_size + static_cast<std::size_t>(length));
    }

    // Sorts ascending under the total order of doubles (NaN above infinity, -0
    // below +0) through integer keys of the same order: much quicker than
    // comparing through std::strong_order.
    void sort_total_order(std::vector<double>& values)
    {
        constexpr std::uint64_t SIGN = std::uint64_t { 1 } << 63;
        auto key = [](double value) {
            auto bits = std::bit_cast<std::uint64_t>(value);
            // Negative values have all bits flipped, so a larger magnitude sorts lower; the others
            // get the top bit and land above them. -0 thus gets the key just below that of +0.
            return (bits & SIGN) != 0 ? ~bits : bits | SIGN;
        };
        auto value_of = [](std::uint64_t key) { return std::bit_cast<double>((key & SIGN) != 0 ? key & ~SIGN : ~key); };
        std::vector<std::uint64_t> keys(values.size());
        std::transform(values.begin(), values.end(), keys.begin(), key);
        std::sort(keys.begin(), keys.end());
        std::transform(keys.begin(), keys.end(), values.begin(), value_of);
    }

    // The element at the position nearest to (n - 1) * fraction, halves away from zero.
    double nearest_rank(std::vector<double> const& sorted, double fraction)
    {
        // Needs a non-empty list, as size() - 1 would wrap round. With 10 values, 0.95 gives 8.55
        // and so index 9; with 4 values, 0.5 gives 1.5 and so index 2.
        auto position = static_cast<std::size_t>(std::round(static_cast<double>(sorted.size() - 1) * fraction));
        return sorted[std::min(position, sorted.size() - 1)];
    }

    // Takes its own copy because nth_element reorders it. An even count gives the upper of the two
    // middle values: 15 for 4, 8, 15, 16. An empty list gives 0.
    template<typename T> T lower_median(std::vector<T> values)
    {
        if (values.empty())
            return 0;
        auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    }

} // namespace

std::string byte_amount(std::uint64_t bytes)
{
    std::string out;
    auto amount = static_cast<double>(bytes);
    // The unit is chosen before rounding, so 1'048'575 bytes read 1024 KB, not 1.0 MB.
    if (bytes >= 1'048'576)
        append(out, "%.1f MB", amount / 1'048'576);
    else if (bytes >= 1024)
        append(out, "%.0f KB", amount / 1024);
    else
        append(out, "%.0f B", amount);
    return out;
}

Summary summary(double now)
{
    Record const& record = wendle_perf::record();
    Summary result;

    std::vector<double> times;
    times.reserve(record.recent.size());
    for (Kept const& kept : record.recent)
        times.push_back(kept.ms);
    sort_total_order(times);
    if (!times.empty()) {
        result.median_ms = nearest_rank(times, 0.5);
        result.p95_ms = nearest_rank(times, 0.95);
        result.max_ms = times.back();
    }

    std::vector<double> befores;
    for (Kept const& kept : record.recent) {
        if (kept.before_ms)
            befores.push_back(*kept.before_ms);
    }
    sort_total_order(befores);
    if (!befores.empty())
        result.median_before_ms = befores[befores.size() / 2];

    std::vector<std::uint64_t> allocations;
    std::vector<std::uint32_t> draw_calls;
    allocations.reserve(record.recent.size());
    draw_calls.reserve(record.recent.size());
    for (Kept const& kept : record.recent) {
        allocations.push_back(kept.allocations);
        draw_calls.push_back(kept.draw_calls);
    }
    result.median_allocations = lower_median(std::move(allocations));
    result.median_draw_calls = lower_median(std::move(draw_calls));

    std::vector<std::uint64_t> counts(record.cause_table.size());
    std::uint64_t lately = 0;
    for (Kept const& kept : record.recent) {
        // Written as a negation so that a NaN age is skipped as well.
        if (!(now - kept.at <= 10.0))
            continue;
        ++lately;
        for (std::uint16_t id : kept.cause_ids) {
            if (id != 0)
                ++counts[id - 1];
        }
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] != 0)
            result.causes.push_back({ record.cause_table[i], counts[i] });
    }
    std::stable_sort(result.causes.begin(), result.causes.end(),
        [](CauseCount const& a, CauseCount const& b) { return a.count > b.count; });

    result.averages.reserve(record.totals.size());
    for (Total const& total : record.totals) {
        // Averages over the frames the part ran in, not all frames: 30 ms in 3 of 100 frames gives
        // 10 ms.
        auto frames = static_cast<double>(total.frames);
        result.averages.push_back({ total.name, total.ms / frames, static_cast<double>(total.allocations) / frames,
            static_cast<double>(total.bytes) / frames });
    }
    std::stable_sort(result.averages.begin(), result.averages.end(),
        [](Average const& a, Average const& b) { return std::strong_order(a.ms, b.ms) > 0; });

    result.points.reserve(record.recent.size());
    result.heap_series.reserve(record.recent.size());
    for (Kept const& kept : record.recent) {
        result.texture_bytes += kept.texture_bytes;
        result.points.push_back({ kept.at, kept.ms });
        result.heap_series.push_back(static_cast<double>(kept.heap));
    }
    result.slowest = record.slowest;
    result.steps = record.steps;
    result.frames = record.frames;
    result.heap = heap_in_use();
    result.peak = PEAK.load(std::memory_order_relaxed);
    // Between 1 and 10 seconds the divisor is now itself: 80 recent frames at 4 s give 20 per
    // second. The lower bound keeps a zero or tiny time from blowing up the rate.
    result.per_second = static_cast<double>(lately) / std::clamp(now, 1.0, 10.0);
    return result;
}

std::optional<Frame> last()
{
    return record().last;
}

std::vector<Point> recent_times(double now, double span_seconds)
{
    std::vector<Point> points;
    for (Kept const& kept : record().recent) {
        if (now - kept.at <= span_seconds)
            points.push_back({ kept.at, kept.ms });
    }
    return points;
}

std::optional<std::string> over_budget(Budget budget)
{
    std::optional<Frame> const& frame = record().last;
    // A frame exactly at the budget is reported too.
    if (!frame || frame->ms < budget_ms(budget))
        return std::nullopt;

    std::string parts;
    for (Part const& part : frame->parts) {
        if (!parts.empty())
            parts += ", ";
        parts += part.name.text();
        append(parts, " %.2f ms %llu (", part.ms, static_cast<unsigned long long>(part.allocations));
        parts += byte_amount(part.bytes);
        parts += ')';
    }

    // A short report reads: frame 21.50 ms, 120 allocations, heap 3.0 MB, 40 shapes in 6 draw
    // calls: layout 12.00 ms 80 (2 KB) at 5.00 s.
    std::string report;
    append(report, "frame %.2f ms, %llu allocations, heap ", frame->ms,
        static_cast<unsigned long long>(frame->allocations));
    report += byte_amount(frame->heap);
    append(report, ", %u shapes in %u draw calls", frame->shapes, frame->draw_calls);
    if (frame->texture_bytes != 0) {
        report += ", ";
        report += byte_amount(frame->texture_bytes);
        report += " of textures sent";
    }
    report += ": ";
    report += parts;
    if (frame->before_ms)
        append(report, " (the frame before, drawn: %.2f ms)", *frame->before_ms);
    if (!frame->causes.empty()) {
        report += " [asked by ";
        for (std::size_t i = 0; i < frame->causes.size(); ++i) {
            if (i != 0)
                report += ", ";
            report += frame->causes[i].text();
        }
        report += ']';
    }
    append(report, " at %.2f s", frame->at);
    return report;
}

} // namespace wendle_perf
