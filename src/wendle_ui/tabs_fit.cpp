// How the tabs of a strip share its width, and which of them an overflowing
// strip shows.

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "wendle_ui/tabs.hpp"

namespace wendle_ui::tabs {

namespace {

    constexpr float FIT_TAB_GAP = 2.0f;
    constexpr float MAX_TAB = 220.0f;
    constexpr float MIN_TAB = 110.0f;
    /// The least a tab may shrink to before the strip overflows.
    constexpr float KEPT_TAB = 150.0f;
    /// Room the "+N" button takes from an overflowing strip.
    constexpr float MORE_ROOM = 64.0f;

    /// What the strip remembers of its window of shown tabs.
    struct WindowMemory {
        std::size_t start = 0;
        std::optional<std::uint64_t> active;
        float remainder = 0.0f;
        std::size_t shown = 0;
    };

    gui::Id window_id(std::uint64_t group)
    {
        static gui::Id const base = gui::id::make("tabs-window");
        return gui::id::child(base, group);
    }

    std::size_t equal_count(float room, float pitch, std::size_t count)
    {
        auto k = static_cast<std::size_t>(std::max(0.0f, std::floor((FIT_TAB_GAP + room) / pitch)));
        return std::clamp<std::size_t>(k, 1, std::max<std::size_t>(count, 1));
    }

    float equal_width(float room, std::size_t k)
    {
        return (room - FIT_TAB_GAP * static_cast<float>(k - 1)) / static_cast<float>(k);
    }

} // namespace

float natural_width(float title_width)
{
    return std::clamp(std::min(title_width, MAX_TAB) + 66.0f, MIN_TAB, MAX_TAB);
}

Fit fit(std::span<float const> natural, float strip_width)
{
    Fit f;
    std::size_t const n = natural.size();
    f.shown = n;
    if (n == 0)
        return f;
    float const room = std::max(0.0f, strip_width - STRIP_INSET - BUTTONS_ROOM);
    float total = FIT_TAB_GAP * static_cast<float>(n - 1);
    for (float w : natural)
        total += w;
    if (room < total && total > 0.0f)
        f.scale = room / total;
    bool const all_fit
        = std::all_of(natural.begin(), natural.end(), [&](float w) { return w * f.scale >= std::min(w, KEPT_TAB); });
    if (all_fit)
        return f;

    Fit o = overflowing(n, strip_width);
    o.scale = f.scale;
    return o;
}

bool surely_overflows(std::size_t count, float strip_width)
{
    if (count == 0)
        return false;
    float const room = std::max(0.0f, strip_width - STRIP_INSET - BUTTONS_ROOM);
    auto const n = static_cast<float>(count);
    // Every natural width is at least MIN_TAB, so the tabs must shrink; and
    // the narrowest tab's share of the room can be no more than room / n, so
    // once that share is under KEPT_TAB some tab shrinks too far whatever
    // the titles say.
    return n * MIN_TAB + FIT_TAB_GAP * (n - 1.0f) > room && n * KEPT_TAB >= room;
}

Fit overflowing(std::size_t count, float strip_width)
{
    Fit f;
    f.overflow = true;
    float const room = std::max(0.0f, strip_width - STRIP_INSET - BUTTONS_ROOM);
    float const room2 = std::max(0.0f, room - MORE_ROOM);
    std::size_t k = equal_count(room2, KEPT_TAB + FIT_TAB_GAP, count);
    float width = equal_width(room2, k);
    if (width > MAX_TAB) {
        k = std::min(k + 1, equal_count(room2, MIN_TAB + FIT_TAB_GAP, count));
        width = equal_width(room2, k);
    }
    f.shown = k;
    f.width = std::min(width, MAX_TAB);
    return f;
}

std::size_t window_start(gui::Context& ctx, std::uint64_t group, std::size_t count, std::size_t shown,
    std::optional<std::size_t> active, std::optional<std::uint64_t> active_id, bool pointer_over)
{
    gui::Memory& memory = gui::memory_of(ctx);
    WindowMemory window = memory.get_copy<WindowMemory>(window_id(group)).value_or(WindowMemory {});
    std::size_t start = window.start;

    // Only a newly activated tab pulls the window to itself, so the user can
    // scroll away from a tab that stays active; and a strip that now shows
    // fewer or more tabs (a narrower window, a larger zoom), lest the tab
    // being written in leave the strip for its list.
    if (active && (!window.active || window.active != active_id || window.shown != shown)) {
        if (*active < start)
            start = *active;
        else if (*active >= start + shown)
            start = *active - shown + 1;
    }

    if (pointer_over) {
        gui::Vec2 delta = ctx.input().smooth_scroll_delta;
        window.remainder += std::abs(delta.x) > std::abs(delta.y) ? delta.x : delta.y;
        while (window.remainder >= SCROLL_STEP) {
            window.remainder -= SCROLL_STEP;
            start = start > 0 ? start - 1 : 0;
        }
        while (window.remainder <= -SCROLL_STEP) {
            window.remainder += SCROLL_STEP;
            ++start;
        }
    }

    start = std::min(start, count > shown ? count - shown : 0);
    memory.insert_temp<WindowMemory>(window_id(group), WindowMemory { start, active_id, window.remainder, shown });
    return start;
}

} // namespace wendle_ui::tabs
