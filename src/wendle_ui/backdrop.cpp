#include "wendle_ui/backdrop.hpp"

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "wendle_ui/theme/color.hpp"

namespace wendle_ui::backdrop {

namespace {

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
    return 1.0f;
}

float factor(gui::Context& ctx, Surface surface)
{
    std::optional<Solid> solid = get(ctx);
    if (!solid)
        return 1.0f;
    float const f = factor_of(*solid, surface);
    return std::isnan(f) ? 1.0f : std::clamp(f, 0.0f, 1.0f);
}

gui::Color32 fill(gui::Context& ctx, Surface surface, gui::Color32 fill)
{
    float const f = factor(ctx, surface);
    return f < 1.0f ? theme::scaled(fill, f) : fill;
}

} // namespace wendle_ui::backdrop
