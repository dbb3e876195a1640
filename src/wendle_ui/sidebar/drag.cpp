#include "wendle_ui/sidebar/drag.hpp"

#include <typeindex>

#include "gui/interact.hpp"

namespace wendle_ui::sidebar {

namespace {

    std::optional<LinkDrag> link_in_slot(gui::context::Context& ctx)
    {
        auto& state = gui::state(ctx);
        if (auto const link = std::static_pointer_cast<LinkDrag const>(state.payload(typeid(LinkDrag))))
            return *link;
        if (auto const item = std::static_pointer_cast<ItemDrag const>(state.payload(typeid(ItemDrag))))
            return item->link;
        return std::nullopt;
    }

} // namespace

std::optional<LinkDrag> carried_link(gui::context::Context& ctx)
{
    return link_in_slot(ctx);
}

std::optional<LinkDrag> take_link(gui::context::Context& ctx)
{
    std::optional<LinkDrag> link = link_in_slot(ctx);
    if (link)
        gui::state(ctx).take_payload();
    return link;
}

} // namespace wendle_ui::sidebar
