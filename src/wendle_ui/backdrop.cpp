#include "wendle_ui/backdrop.hpp"

#include "gui/interact.hpp"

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

} // namespace wendle_ui::backdrop
