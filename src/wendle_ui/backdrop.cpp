/*
 * Keeps one `Solid` record in the context's temporary memory and turns it into opacities and fill
 * colours for the window's surfaces. `set` stores the record, `factor` reads it back through `get`
 * and brings it into range, and `fill` scales a colour by the result. The remaining functions keep
 * no state: they compute the geometry and the tints for painting behind everything else.
 */
#include "wendle_ui/backdrop.hpp"

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_ui::backdrop {

namespace {

    // `set` and `get` must use the same id to find the same record; it is made once, on first use.
    gui::Id solid_id()
    {
        static gui::Id const id = gui::id::make("wendle-backdrop-solid");
        return id;
    }

} // namespace

void set(gui::Context& ctx, Solid const& solid)
{
    gui::memory_of(ctx).insert_temp<Solid>(solid_id(), solid);
}

std::optional<Solid> get(gui::Context& ctx)
{
    return gui::memory_of(ctx).get_copy<Solid>(solid_id());
}

float factor_of(Solid const& solid, Surface surface)
{
    switch (surface) {
    case Surface::Page:
        return solid.page;
    case Surface::Sidebar:
        return solid.sidebar;
    case Surface::Bars:
        return solid.bars;
    case Surface::Panel:
        return solid.panel;
    case Surface::Cards:
        return solid.cards;
    }
    // Reached only by a value outside the enumeration, which counts as opaque.
    return 1.0f;
}

float factor(gui::Context& ctx, Surface surface)
{
    std::optional<Solid> solid = get(ctx);
    if (!solid)
        return 1.0f;
    float const f = factor_of(*solid, surface);
    // NaN is tested first because std::clamp would hand it through: all its comparisons are false.
    return std::isnan(f) ? 1.0f : std::clamp(f, 0.0f, 1.0f);
}

gui::Color32 fill(gui::Context& ctx, Surface surface, gui::Color32 fill)
{
    float const f = factor(ctx, surface);
    return f < 1.0f ? theme::scaled(fill, f) : fill;
}

void without(gui::Rect const& a, gui::Rect const& b, std::vector<gui::Rect>& out)
{
    // Written out rather than std::max/min so that a NaN of `b` plainly loses.
    auto larger = [](float mine, float theirs) { return theirs > mine ? theirs : mine; };
    auto smaller = [](float mine, float theirs) { return theirs < mine ? theirs : mine; };
    gui::Rect const overlap = gui::Rect::from_min_max({ larger(a.min.x, b.min.x), larger(a.min.y, b.min.y) },
        { smaller(a.max.x, b.max.x), smaller(a.max.y, b.max.y) });
    // Written as a negation so that rectangles that only touch, with an overlap of width 0, also
    // leave `a` whole.
    if (!(overlap.width() > 0.0f && overlap.height() > 0.0f)) {
        out.push_back(a);
        return;
    }
    auto keep = [&](gui::Rect const& strip) {
        if (strip.width() > 0.0f && strip.height() > 0.0f)
            out.push_back(strip);
    };
    // The strips above and below take the full width, the side ones only the overlap's height, so
    // no area is covered twice. Taking (4,4)-(6,6) out of (0,0)-(10,10) leaves 40 + 40 + 8 + 8 =
    // 96 of 100.
    keep(gui::Rect::from_min_max(a.min, { a.max.x, overlap.min.y }));
    keep(gui::Rect::from_min_max({ a.min.x, overlap.max.y }, a.max));
    keep(gui::Rect::from_min_max({ a.min.x, overlap.min.y }, { overlap.min.x, overlap.max.y }));
    keep(gui::Rect::from_min_max({ overlap.max.x, overlap.min.y }, { a.max.x, overlap.max.y }));
}

gui::Rect cover(gui::Vec2 picture, gui::Vec2 area)
{
    gui::Rect const whole = gui::Rect::from_min_max({ 0.0f, 0.0f }, { 1.0f, 1.0f });
    if (!(picture.x > 0.0f && picture.y > 0.0f && area.x > 0.0f && area.y > 0.0f))
        return whole;
    float const p = picture.x / picture.y;
    float const q = area.x / area.y;
    // A 200 by 100 picture on a square area has p = 2 and q = 1, so half its width is kept, from
    // 0.25 to 0.75.
    if (p > q) {
        float const kept = q / p;
        return gui::Rect::from_min_max({ (1.0f - kept) / 2.0f, 0.0f }, { (1.0f + kept) / 2.0f, 1.0f });
    }
    float const kept = p / q;
    return gui::Rect::from_min_max({ 0.0f, (1.0f - kept) / 2.0f }, { 1.0f, (1.0f + kept) / 2.0f });
}

std::uint8_t tint_alpha(float opacity)
{
    float const alpha = std::floor(opacity * 255.0f + 0.5f);
    // Catches NaN too, before the cast, which is undefined for values a byte can't hold. An
    // opacity of 0.5 gives 127.5 and so 128.
    if (!(alpha > 0.0f))
        return 0;
    return alpha >= 255.0f ? std::uint8_t { 255 } : static_cast<std::uint8_t>(alpha);
}

gui::Color32 page_fill(gui::Color32 bg, float opacity)
{
    return opacity < 1.0f ? theme::scaled(bg, std::max(0.0f, opacity)) : bg;
}

} // namespace wendle_ui::backdrop
