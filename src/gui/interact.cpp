/*
 * Fills accessibility nodes, takes key presses out of a frame's input and merges responses. The
 * functions that write to a node do nothing when its lookup gives null, so callers need not ask
 * first whether the tree is on. Taken events are marked by index in the context's state, so the
 * order in which widgets ask decides who gets a press.
 */
#include "gui/interact.hpp"

namespace gui {

void describe(Response const& response, accessibility::Role role, std::optional<bool> selected, std::string_view label)
{
    if (!response.ctx)
        return;
    accessibility::Node* node = access_node(*response.ctx, response.id);
    if (!node)
        return;
    node->role = role;
    node->label = std::string(label);
    if (selected)
        node->selected = selected;
    node->disabled = !response.enabled;
}

// Needs no earlier `interact` for the id, and unlike `describe` leaves `disabled` as it is.
void describe_as(Context& ctx, Id id, accessibility::Role role, std::string_view label, std::optional<bool> selected)
{
    accessibility::Node* node = state(ctx).node_or_create(id);
    if (!node)
        return;
    node->role = role;
    node->label = std::string(label);
    if (selected)
        node->selected = selected;
}

void name(Context& ctx, Id id, std::string_view label, std::string_view description)
{
    accessibility::Node* node = access_node(ctx, id);
    if (!node)
        return;
    node->label = std::string(label);
    if (!description.empty())
        node->description = std::string(description);
}

bool consume_key(Context& ctx, Modifiers modifiers, Key key)
{
    auto const& events = ctx.input().events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        auto const* k = std::get_if<input::KeyEvent>(&events[i]);
        if (!k || !k->pressed || k->key != key || event_consumed(ctx, i))
            continue;
        Modifiers const& m = k->modifiers;
        // Alt and Shift must match exactly; Ctrl and Command are folded, so asking for Ctrl
        // matches a press with Command held.
        if (m.alt == modifiers.alt && m.shift == modifiers.shift
            && (m.ctrl || m.command) == (modifiers.ctrl || modifiers.command)) {
            consume_event(ctx, i);
            // The typed text is the event right after its press and has to be taken along with it.
            if (input::press_typed(events, i))
                consume_event(ctx, i + 1);
            return true;
        }
    }
    return false;
}

std::optional<accessibility::TextSelection> selection_request(Context& ctx, Id id)
{
    std::optional<accessibility::TextSelection> found;
    for (accessibility::ActionRequest const& r : state(ctx).access_requests()) {
        // No early exit: of several requests for the id, the last one wins.
        if (r.kind == accessibility::ActionRequest::Kind::SetSelection && r.target.value == id.value && r.selection)
            found = r.selection;
    }
    return found;
}

// Starts from a copy of this side, so fields not merged below, such as `id` and `ctx`, stay this
// side's.
Response response::Response::united(Response const& o) const
{
    Response r = *this;
    r.rect = rect.union_with(o.rect);
    r.interact_rect = interact_rect.union_with(o.interact_rect);
    r.contains_pointer |= o.contains_pointer;
    r.hovered |= o.hovered;
    for (std::size_t i = 0; i < r.clicked_by.size(); ++i)
        r.clicked_by[i] |= o.clicked_by[i];
    r.double_clicked_flag |= o.double_clicked_flag;
    r.fake_click |= o.fake_click;
    r.drag_started_flag |= o.drag_started_flag;
    r.dragged_flag |= o.dragged_flag;
    r.drag_stopped_flag |= o.drag_stopped_flag;
    // When both sides are dragged, the delta of `o` replaces this one; they are not summed.
    if (o.dragged_flag)
        r.drag_delta = o.drag_delta;
    r.has_focus |= o.has_focus;
    r.gained_focus |= o.gained_focus;
    r.lost_focus |= o.lost_focus;
    r.changed_flag |= o.changed_flag;
    if (!r.interact_pointer_pos)
        r.interact_pointer_pos = o.interact_pointer_pos;
    return r;
}

} // namespace gui
