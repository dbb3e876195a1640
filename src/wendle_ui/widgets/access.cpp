/*
 * Passes a settings row's words to the control drawn in it through a single slot in the context's
 * temporary memory. The row has to make its offer before the control is described, within the same
 * pass; `describe` then ends by claiming it. An offer is used once at most.
 */
#include "wendle_ui/widgets/access.hpp"

namespace wendle_ui::widgets {

namespace {

    gui::Id row_name_id()
    {
        static gui::Id const id = gui::id::make("row-name");
        return id;
    }

    using Offer = std::shared_ptr<const RowName>;

    // Touching edges meet; a NaN coordinate never does (every comparison fails).
    bool meets(gui::Rect const& w, gui::Rect const& area)
    {
        return w.min.x <= area.max.x && area.min.x <= w.max.x && area.min.y <= w.max.y && w.min.y <= area.max.y;
    }

} // namespace

bool listening(gui::Context& ctx)
{
    return ctx.input().viewport.screen_reader && gui::access_node(ctx, gui::IdStack::root()) != nullptr;
}

void offer_row_name(gui::Context& ctx, gui::Rect area, std::string_view name, std::string_view detail)
{
    // Whoever builds the tree gets the rows' names in it, a reader or a test.
    if (!gui::access_node(ctx, gui::IdStack::root()))
        return;
    // The strings are copied, so the caller's views need not outlive the call.
    auto offer
        = std::make_shared<RowName>(RowName { std::string(name), std::string(detail), ctx.cumulative_pass_nr(), area });
    gui::memory_of(ctx).insert_temp<Offer>(row_name_id(), std::move(offer));
}

std::shared_ptr<const RowName> offered_row_name(gui::Context& ctx)
{
    // The pass isn't checked here, so an offer from an earlier pass can still come back.
    Offer const* offer = gui::memory_of(ctx).get<Offer>(row_name_id());
    return offer ? *offer : nullptr;
}

void named_by_row(gui::Response const& response)
{
    if (!response.ctx)
        return;
    gui::Context& ctx = *response.ctx;
    gui::Memory& memory = gui::memory_of(ctx);
    Offer const* stored = memory.get<Offer>(row_name_id());
    if (!stored || !*stored)
        return;
    // Holds its own reference, because removing the entry below ends the life of what `stored`
    // points to.
    Offer offer = *stored;
    if (offer->pass != ctx.cumulative_pass_nr()) {
        memory.remove<Offer>(row_name_id());
        return;
    }
    if (!meets(response.rect, offer->area))
        return;
    // The offer is used up even if the widget turns out to have no node.
    memory.remove<Offer>(row_name_id());
    gui::accessibility::Node* node = gui::access_node(ctx, response.id);
    if (!node)
        return;
    if (!node->label.empty() && node->label != offer->name) {
        if (node->role == gui::accessibility::Role::ComboBox) {
            node->value = std::move(node->label);
            node->label = offer->name;
            return;
        }
        // A row "Theme" with the detail "Light or dark" gives "Theme. Light or dark".
        node->description = offer->detail.empty() ? offer->name : offer->name + ". " + offer->detail;
        return;
    }
    node->label = offer->name;
    if (!offer->detail.empty())
        node->description = offer->detail;
}

void describe(
    gui::Response const& response, gui::accessibility::Role role, std::optional<bool> selected, std::string_view label)
{
    // Comes first, since the claim below depends on the role and label already in the node.
    gui::describe(response, role, selected, label);
    named_by_row(response);
}

} // namespace wendle_ui::widgets
