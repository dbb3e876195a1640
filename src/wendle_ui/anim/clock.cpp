/*
 * Keeps two process-wide maps by id, each behind its own mutex: one of clocks that add up
 * animation time, one of first-shown times. clock_in moves a clock on at most once per pass and
 * requests a frame while it animates; clock drives it from the pointer, and frame turns the
 * seconds into a frame index through frame_at. since_shown reads the second map and requests
 * nothing. Both maps are stamped with the context's input time and pass number, which tell a real
 * absence from a slow frame. A SETTING of 0 returns before either map is touched.
 */
#include "wendle_ui/anim/clock.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "gui/context.hpp"
#include "gui/painter.hpp"
#include "wendle_ui/images.hpp"

namespace wendle_ui::anim {

namespace {

    // `running` carries one decision from pass to pass: whether the time up to the next tick
    // counts towards `value`. `woke` is when the current burst began.
    struct Clock {
        double value = 0.0;
        double last_tick = 0.0;
        double woke = 0.0;
        double seen = 0.0;
        std::uint64_t seen_pass = 0;
        std::uint64_t ticked_pass = 0;
        bool running = false;
    };

    struct Clocks {
        std::mutex mutex;
        std::unordered_map<std::uint64_t, Clock> map;
        // Where the last frame request was made: one request serves every
        // clock running in that pass. Known by the context, its pass and
        // the repaint causes it had then (a list that starts empty in every
        // pass), so a new context at an old one's address is never mistaken
        // for it.
        gui::context::Context const* asked_in = nullptr;
        std::uint64_t asked_pass = 0;
        std::size_t asked_causes = 0;
        std::uint_least32_t asked_line = 0;
    };

    // With no causes listed this is false, so a new pass asks again. A cause added since the last
    // request changes the size and also leads to another request.
    bool asked_already(Clocks const& clocks, gui::context::Context const& ctx, std::uint64_t pass)
    {
        auto const& causes = ctx.repaint_causes();
        return clocks.asked_in == &ctx && clocks.asked_pass == pass && !causes.empty()
            && causes.size() == clocks.asked_causes && causes.back().line() == clocks.asked_line;
    }

    Clocks& clocks_map()
    {
        static Clocks clocks;
        return clocks;
    }

    struct Shown {
        double first = 0.0;
        double seen = 0.0;
        std::uint64_t seen_pass = 0;
    };

    struct ShownTimers {
        std::mutex mutex;
        std::unordered_map<std::uint64_t, Shown> map;
    };

    ShownTimers& shown_map()
    {
        static ShownTimers timers;
        return timers;
    }

    constexpr std::size_t SHOWN_HOUSEKEEPING_ABOVE = 2048;

    constexpr std::size_t HOUSEKEEPING_ABOVE = 512;
    constexpr double FORGET_AFTER = 60.0;
    constexpr double BURST = 4.0;
    // A long gap between two passes moves a clock by this much at most: after 0.5 s without a
    // frame, `value` grows by 0.1.
    constexpr double LARGEST_STEP = 0.1;
    constexpr double REPAINT_DELAY = 1.0 / 30.0;

    // Converting a double outside the range of size_t is undefined, so the ends are handled first.
    // NaN fails the first test and gives 0. The second test needs >= because a 64-bit SIZE_MAX
    // rounds up to 2^64 as a double, one more than fits.
    std::size_t saturate(double value)
    {
        if (!(value > 0.0))
            return 0;
        if (value >= static_cast<double>(SIZE_MAX))
            return SIZE_MAX;
        return static_cast<std::size_t>(value);
    }

} // namespace

std::pair<bool, double> clock_in(gui::context::Context& ctx, std::uint64_t id, bool run)
{
    std::uint8_t setting = SETTING.load(std::memory_order_relaxed);
    if (setting == 0)
        return { false, 0.0 };
    if (setting == 2)
        run = true;
    double now = ctx.input().time;
    std::uint64_t pass = ctx.cumulative_pass_nr();

    bool animate = false;
    double value = 0.0;
    Clocks& clocks = clocks_map();
    std::lock_guard lock(clocks.mutex);
    {
        if (clocks.map.size() > HOUSEKEEPING_ABOVE) {
            // A comparison that fails (NaN) forgets the clock too.
            std::erase_if(clocks.map, [&](auto const& entry) { return !(now - entry.second.seen < FORGET_AFTER); });
        }
        // A new clock counts as already ticked in this pass, so its first reading is 0 and its
        // burst starts now.
        auto [it, created] = clocks.map.try_emplace(id, Clock { 0.0, now, now, now, pass, pass, false });
        Clock& clock = it->second;
        // Restart only after a real absence: a second or more of input time
        // and at least one whole frame without a call.
        if (now - clock.seen > 1.0 && pass > clock.seen_pass + 1) {
            clock.value = 0.0;
            clock.woke = now;
            clock.last_tick = now;
            // Cleared before the tick below, which would otherwise add a step for the time away.
            clock.running = false;
        }
        clock.seen = now;
        clock.seen_pass = pass;
        // The first call of a pass adds the time since the last tick, if the clock was left
        // running then; later calls in the pass read the same value. `running` is cleared here so
        // that this pass's calls decide anew whether the next gap counts.
        if (clock.ticked_pass != pass) {
            if (clock.running)
                clock.value += std::min(LARGEST_STEP, std::max(0.0, now - clock.last_tick));
            clock.last_tick = now;
            clock.ticked_pass = pass;
            clock.running = false;
        }
        if (run) {
            clock.running = true;
            animate = true;
        } else {
            // A clock woken at 10.0 animates until just before 14.0 without being asked. A call
            // that doesn't ask leaves `running` set if another call in this pass has set it.
            animate = now - clock.woke < BURST;
            clock.running = clock.running || animate;
        }
        value = clock.value;
    }
    // Asked for with the map's lock held: the context never calls back into
    // the clocks, so the two locks are only ever taken in this order.
    if (animate && !asked_already(clocks, ctx, pass)) {
        images::schedule_frame(ctx, REPAINT_DELAY);
        auto const& causes = ctx.repaint_causes();
        // Recorded after the request, so a cause the request itself added is part of what
        // asked_already compares for the next clock.
        clocks.asked_in = &ctx;
        clocks.asked_pass = pass;
        clocks.asked_causes = causes.size();
        clocks.asked_line = causes.empty() ? 0 : causes.back().line();
    }
    return { animate, value };
}

bool pointer_near(gui::context::Context const& ctx, gui::math::Rect const& rect)
{
    auto const& pos = ctx.input().pointer.latest_pos;
    if (!pos)
        return false;
    gui::math::Rect near = rect.expand(4.0f);
    return pos->x >= near.min.x && pos->x <= near.max.x && pos->y >= near.min.y && pos->y <= near.max.y;
}

double clock(gui::context::Context& ctx, std::uint64_t id, gui::math::Rect const& rect)
{
    return clock_in(ctx, id, pointer_near(ctx, rect)).second;
}

// A still picture, a duration that is zero, negative or NaN, and a time that isn't finite all give
// frame 0.
std::size_t frame_at(double seconds, std::size_t count, bool looped, double duration)
{
    if (count < 2 || !(duration > 0.0) || !std::isfinite(seconds))
        return 0;
    double frames = static_cast<double>(count);
    std::size_t index = 0;
    if (looped) {
        double phase = std::fmod(seconds, duration);
        // fmod keeps the sign of its first argument: -0.5 s in a 2 s loop becomes 1.5 s.
        if (phase < 0.0)
            phase += std::abs(duration);
        // Each frame gets an equal share of the loop: with 10 frames in 2 s, 4.5 s leaves a phase
        // of 0.5 and 2.5 floors to frame 2.
        index = saturate(std::floor(frames * phase / duration));
    } else {
        // Spread over count - 1 steps so that the last frame is reached by the end and then stays:
        // with 10 frames in 2 s, 1 s gives 4.5, rounded to frame 5.
        index = saturate(std::round((frames - 1.0) * std::max(seconds, 0.0) / duration));
    }
    // Catches a one-shot past its end and a phase that rounding brought up to the full duration.
    return std::min(index, count - 1);
}

std::size_t frame(gui::painter::Painter const& painter, std::uint64_t id, gui::math::Rect const& rect,
    std::size_t count, bool looped, double duration)
{
    if (SETTING.load(std::memory_order_relaxed) == 0)
        return looped || count == 0 ? 0 : count - 1;
    gui::context::Context& ctx = painter.ctx();
    double seconds = clock(ctx, id, rect);
    return frame_at(seconds, count, looped, duration);
}

double since_shown(gui::context::Context& ctx, std::uint64_t id)
{
    if (SETTING.load(std::memory_order_relaxed) == 0)
        return std::numeric_limits<double>::infinity();
    double const now = ctx.input().time;
    std::uint64_t const pass = ctx.cumulative_pass_nr();
    ShownTimers& timers = shown_map();
    std::lock_guard lock(timers.mutex);
    if (timers.map.size() > SHOWN_HOUSEKEEPING_ABOVE)
        std::erase_if(timers.map, [&](auto const& entry) { return !(now - entry.second.seen < FORGET_AFTER); });
    auto [it, created] = timers.map.try_emplace(id, Shown { now, now, pass });
    Shown& shown = it->second;
    // The same absence rule as in clock_in: over a second of input time and at least one pass
    // missed.
    if (now - shown.seen > 1.0 && pass > shown.seen_pass + 1)
        shown.first = now;
    shown.seen = now;
    shown.seen_pass = pass;
    return now - shown.first;
}

namespace clocks {
    std::size_t count()
    {
        Clocks& clocks = clocks_map();
        std::lock_guard lock(clocks.mutex);
        return clocks.map.size();
    }

    // The two locks are taken one after the other, never together. Clearing `asked_in` makes the
    // next running clock request a frame of its own.
    void forget()
    {
        {
            Clocks& clocks = clocks_map();
            std::lock_guard lock(clocks.mutex);
            clocks.map.clear();
            clocks.asked_in = nullptr;
        }
        ShownTimers& timers = shown_map();
        std::lock_guard lock(timers.mutex);
        timers.map.clear();
    }
} // namespace clocks

} // namespace wendle_ui::anim
