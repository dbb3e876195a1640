#include "wendle_core/history/diff.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/vault/files.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::history {

using wendle_shared::ErrorKind;
using wendle_shared::Result;

namespace {

    constexpr uint64_t HOUR = 3600;
    constexpr uint64_t DAY = 86400;
    constexpr uint64_t WEEK = 604800;
    /// Versions younger than this all stay.
    constexpr uint64_t KEEP_ALL = DAY;
    /// One per hour below this age, then one per day.
    constexpr uint64_t HOURLY = WEEK;
    /// One per day below this age, then one per week.
    constexpr uint64_t DAILY = 90 * DAY;

    uint64_t age(uint64_t time, uint64_t now)
    {
        return time > now ? 0 : now - time;
    }

    /// The thinning class of a time (hourly, daily, weekly) and its bucket
    /// within that class, counted in whole spans from the epoch.
    std::pair<int, uint64_t> bucket(uint64_t time, uint64_t now)
    {
        uint64_t const old = age(time, now);
        if (old < HOURLY)
            return { 0, time / HOUR };
        if (old < DAILY)
            return { 1, time / DAY };
        return { 2, time / WEEK };
    }

    /// `now` falls within the interval after `time`; sums saturate, so a time
    /// near the end of the range still counts as recent.
    bool too_soon(uint64_t now, uint64_t time)
    {
        uint64_t const until = time > FOREVER - INTERVAL ? FOREVER : time + INTERVAL;
        return now < until;
    }

} // namespace

std::vector<size_t> keep(std::vector<uint64_t> const& times, uint64_t now)
{
    std::vector<size_t> kept;
    for (size_t i = 0; i < times.size(); ++i) {
        bool const last = i + 1 == times.size();
        if (age(times[i], now) < KEEP_ALL || last || age(times[i + 1], now) < KEEP_ALL || i == 0
            || bucket(times[i + 1], now) != bucket(times[i], now))
            kept.push_back(i);
    }
    return kept;
}

Result<bool> History::record(std::string_view path, std::string_view text, uint64_t now, Force force) const
{
    return record_with(path, text, now, force, [](std::string_view a, std::string_view b) { return a == b; });
}

Result<bool> History::record_with(
    std::string_view path, std::string_view text, uint64_t now, Force force, SameText const& same) const
{
    if (text.size() > LARGEST_RECORDED)
        return false;
    auto const versions = list(path);
    if (force == Force::No && !versions.empty() && too_soon(now, versions.back().time))
        return false;

    // The newest version that still rebuilds is the base: a version whose
    // objects were lost is passed over rather than chained onto.
    TextCache cache;
    Meta const* previous = nullptr;
    std::optional<std::string> previous_text;
    for (auto it = versions.rbegin(); it != versions.rend() && !previous; ++it) {
        previous_text = this->text(*it, cache);
        if (previous_text)
            previous = &*it;
    }

    Object object = Whole { std::string(text) };
    if (previous) {
        if (same(*previous_text, text))
            return false;
        if (force == Force::No && too_soon(now, previous->time))
            return false;
        auto const base_depth = depth(previous->object);
        if (base_depth && *base_depth + 1 < MAX_DEPTH)
            object = Patch { previous->object, patch(*previous_text, text), *base_depth + 1 };
    }
    std::string const stored = WENDLE_TRY(write_object(object));

    std::string const line = std::to_string(now) + "\t" + stored + "\t" + digest(text) + "\t"
        + (previous ? previous->text : std::string("-")) + "\n";
    WENDLE_TRY(append_to(log(path), line));

    auto const own = std::ranges::count_if(versions, [&](Meta const& meta) { return meta.device == m_device; });
    if (static_cast<size_t>(own) >= THIN_FROM)
        WENDLE_TRY(thin(path, now));
    return true;
}

Result<void> History::thin(std::string_view path, uint64_t now) const
{
    auto vpath = inside(log(path));
    if (!vpath)
        return wendle_shared::fail(ErrorKind::Other, "the list isn't in the vault");
    std::string const bytes = WENDLE_TRY(m_fs->read(*vpath));
    if (!wendle_shared::utf8::is_valid(bytes))
        return wendle_shared::fail(ErrorKind::InvalidData, "not UTF-8 text");

    std::vector<std::string_view> lines;
    std::vector<uint64_t> times;
    for (auto line : list_lines(bytes)) {
        if (auto entry = parse_entry(line)) {
            lines.push_back(line);
            times.push_back(entry->time);
        }
    }
    std::string kept;
    kept.reserve(bytes.size());
    for (size_t index : keep(times, now)) {
        kept += lines[index];
        kept += '\n';
    }
    return vault::write_own_bytes_in(*m_fs, *vpath, kept);
}

} // namespace wendle_core::history
