#pragma once
// The interaction side of a context: ids, responses, focus, layers, memory,
// animation and accessibility, as free functions over the context.

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <typeindex>

#include "gui/accessibility.hpp"
#include "gui/context.hpp"
#include "gui/id.hpp"
#include "gui/response.hpp"
#include "gui/transform.hpp"
#include "gui/ui_state.hpp"

namespace gui {

inline ui_state::UiState& state(Context& ctx)
{
    return ctx.ui_state();
}

// --- Ids.

/// A child of the innermost id pushed with `IdScope`.
inline Id make_id(Context& ctx, std::string_view salt)
{
    return state(ctx).ids().derive(salt);
}
inline Id make_id(Context& ctx, std::uint64_t salt)
{
    return state(ctx).ids().derive(salt);
}

/// Pushes an id for the widgets made while it lives.
class IdScope {
public:
    IdScope(Context& ctx, std::string_view salt)
        : m_ctx(ctx)
    {
        state(ctx).ids().push(salt);
    }
    IdScope(Context& ctx, Id id)
        : m_ctx(ctx)
    {
        state(ctx).ids().push(id);
    }
    ~IdScope() { state(m_ctx).ids().pop(); }
    IdScope(IdScope const&) = delete;
    IdScope& operator=(IdScope const&) = delete;

private:
    Context& m_ctx;
};

// --- Responses.

/// Registers a widget at `rect` (in the current layer's space, clipped by the
/// current clip rectangle) and tells what happened to it. Hit-testing uses
/// the last frame's layout: a click reaches the widget that was under the
/// pointer at the press and is still under it at the release.
inline Response interact(Context& ctx, Rect rect, Id id, Sense sense, bool enabled = true)
{
    return state(ctx).interact(ctx, rect, id, sense, enabled);
}

// --- Focus.

inline void request_focus(Context& ctx, Id id)
{
    state(ctx).focus().request(id, ctx.cumulative_pass_nr());
    state(ctx).look_for_focus_move(ctx);
}
inline void surrender_focus(Context& ctx, Id id)
{
    state(ctx).focus().surrender(id, ctx.cumulative_pass_nr());
    state(ctx).look_for_focus_move(ctx);
}
inline std::optional<Id> focused_id(Context& ctx)
{
    return state(ctx).focus().focused();
}
inline bool has_focus(Context& ctx, Id id)
{
    return state(ctx).focus().has(id);
}
/// Moves the focus on (back with `backwards`) as Tab and Shift+Tab do: for a
/// widget that keeps Tab for itself and still lets it move on.
inline void move_focus(Context& ctx, bool backwards)
{
    state(ctx).move_focus(backwards);
    state(ctx).look_for_focus_move(ctx);
}
/// The first widget of the last pass, in Tab's order, that takes the
/// keyboard and has its middle in `area` (a region the keyboard jumps to).
inline std::optional<Id> first_focusable_in(Context& ctx, Rect area)
{
    return state(ctx).first_focusable_in(area);
}
/// Keeps the keyboard in `layer` and the layers above it (a modal card and
/// what opens over it) from the next frame on: Tab and Shift+Tab cycle
/// through their widgets and never reach one beneath. Call it every frame
/// the layer is shown; a later call in a frame wins.
inline void trap_focus(Context& ctx, LayerId layer)
{
    state(ctx).trap_focus(layer);
}
/// Where the focused widget showed in the last pass, with whether it had
/// its ring; none when nothing had the focus.
inline std::optional<ui_state::ShownFocus> shown_focus(Context& ctx)
{
    return state(ctx).shown_focus();
}
/// Keeps Tab, Enter and Space for the focused widget `id` (an editor typing
/// them) until the focus moves. Call it every frame while it has the focus.
inline void lock_keys(Context& ctx, Id id)
{
    state(ctx).focus().lock_keys(id);
}
/// Tells that the focused widget `id` gives the keyboard up on Escape and
/// Tab, and on Enter with `on_enter` (a field of one line): what is typed
/// after such a press waits for the next frame, for where the focus goes,
/// and nothing sees it in the frame of the press. A field calls it with
/// `lock_keys`. A control that is no field, whose every key might send the
/// keyboard on and so ends its frame's input, calls it alone when it reads
/// a frame's keys together (a canvas): only these then end the frame's
/// input, and Enter and Space when the toolkit turns them into clicks.
/// Call it every frame while it has the focus.
inline void leaves_by_keys(Context& ctx, Id id, bool on_enter)
{
    state(ctx).focus().leaves_by_keys(id, on_enter);
}

// --- Events taken by a widget.

/// Whether this frame's event `index` (of ctx.input().events()) was taken:
/// by focus moving on Tab, by Enter or Space clicking, or by `consume_key`.
inline bool event_consumed(Context& ctx, std::size_t index)
{
    return state(ctx).event_consumed(index);
}
inline void consume_event(Context& ctx, std::size_t index)
{
    state(ctx).consume_event(index);
}
/// Takes the first press of `key` with `modifiers` this frame not yet taken
/// (Ctrl and Command count as one), with the text it typed; false when there
/// is none.
bool consume_key(Context& ctx, Modifiers modifiers, Key key);

// --- Layers.

/// The layer widgets and painters use by default inside areas.
inline LayerId current_layer(Context& ctx)
{
    return state(ctx).current_layer();
}
/// Fades a whole layer (0..1) this frame.
inline void set_layer_opacity(Context& ctx, LayerId layer, float opacity)
{
    if (std::isfinite(opacity))
        state(ctx).layer_info(layer).opacity = std::clamp(opacity, 0.0f, 1.0f);
}
/// Shows a layer scaled and moved this frame; its widgets are hit where they show.
inline void set_layer_transform(Context& ctx, LayerId layer, TSTransform transform)
{
    state(ctx).layer_info(layer).transform = transform;
}
/// Paints `child` right above `parent` (within the parent's order) this frame,
/// and hit-tests it there.
inline void set_sublayer(Context& ctx, LayerId parent, LayerId child)
{
    state(ctx).layer_info(child).parent = parent;
}
/// The layer that would take the pointer at `pos`, as of the last frame.
inline std::optional<LayerId> layer_at(Context& ctx, Pos2 pos)
{
    return state(ctx).layer_at(pos);
}
/// Painted in the last frame or so far in this one.
inline bool layer_visible(Context& ctx, LayerId layer)
{
    return state(ctx).layer_visible(ctx, layer);
}

/// Narrows the clip rectangle of widgets made while it lives (nested clips
/// intersect). Painters clip themselves: use Painter::with_clip_rect too.
class ClipScope {
public:
    ClipScope(Context& ctx, Rect rect)
        : m_ctx(ctx)
    {
        state(ctx).push_clip(rect);
    }
    ~ClipScope() { state(m_ctx).pop_clip(); }
    ClipScope(ClipScope const&) = delete;
    ClipScope& operator=(ClipScope const&) = delete;
    Rect rect() const { return state(m_ctx).current_clip(); }

private:
    Context& m_ctx;
};

// --- Memory and animation.

inline Memory& memory_of(Context& ctx)
{
    return state(ctx).memory();
}
/// 0..1 following `value` over `duration` seconds of the frame clock.
inline float animate_bool(
    Context& ctx, Id id, bool value, float duration = 0.15f, Easing easing = Easing::EaseInOutCubic)
{
    return state(ctx).animations().animate_bool(id, value, duration, ctx.input().time, easing);
}
inline float animate_value(
    Context& ctx, Id id, float target, float duration = 0.15f, Easing easing = Easing::EaseInOutCubic)
{
    return state(ctx).animations().animate_value(id, target, duration, ctx.input().time, easing);
}

// --- Drag and drop.

/// Attaches a payload to the drag of `response` (call while it is dragged).
template<typename T> void set_drag_payload(Response const& response, T payload)
{
    if (response.ctx && (response.dragged() || response.drag_started()))
        state(*response.ctx).set_payload(std::make_shared<const T>(std::move(payload)), typeid(T));
}
/// The payload of a drag in progress while the pointer is over `response`.
template<typename T> std::shared_ptr<const T> dnd_hover_payload(Response const& response)
{
    if (!response.ctx || !response.contains_pointer)
        return nullptr;
    auto& s = state(*response.ctx);
    if (s.dragged_id() == response.id)
        return nullptr;
    return std::static_pointer_cast<const T>(s.payload(typeid(T)));
}
/// The payload dropped on `response` this frame; taken, so only one target gets it.
template<typename T> std::shared_ptr<const T> dnd_release_payload(Response const& response)
{
    if (!response.ctx || !response.contains_pointer)
        return nullptr;
    auto& s = state(*response.ctx);
    if (!s.drag_released())
        return nullptr;
    auto payload = std::static_pointer_cast<const T>(s.payload(typeid(T)));
    if (payload)
        s.take_payload();
    return payload;
}

// --- Accessibility.

/// Turns the accessibility tree on (a screen reader listens) or off.
inline void set_accessibility(Context& ctx, bool on)
{
    state(ctx).set_accessibility(on);
}
/// Whether the tree is being built this pass.
inline bool accessibility_listening(Context& ctx)
{
    return state(ctx).accessibility_on();
}
/// The node of `id` this pass (created by `interact`), or null when the tree
/// is off or nothing registered `id`.
inline accessibility::Node* access_node(Context& ctx, Id id)
{
    return state(ctx).node(id);
}
/// The node of `id` as a child of the node of `parent` (after its earlier
/// children), made now when missing; null when the tree is off or `parent`
/// has no node this pass. A node pointer from here or `access_node` holds
/// only until the next node is made.
inline accessibility::Node* access_child(Context& ctx, Id parent, Id id)
{
    return state(ctx).node_under(parent, id);
}
/// Role, label and (when given) selected state of the widget's node.
void describe(Response const& response, accessibility::Role role, std::optional<bool> selected, std::string_view label);
/// The same for an item that is no widget of a fitting kind (creates the node).
void describe_as(Context& ctx, Id id, accessibility::Role role, std::string_view label, std::optional<bool> selected);
/// Sets the label, and the description when it is not empty.
void name(Context& ctx, Id id, std::string_view label, std::string_view description);
/// Nodes made while it lives are children of the node of `id`.
class AccessParentScope {
public:
    AccessParentScope(Context& ctx, Id id)
        : m_ctx(ctx)
    {
        state(ctx).push_access_parent(id);
    }
    ~AccessParentScope() { state(m_ctx).pop_access_parent(); }
    AccessParentScope(AccessParentScope const&) = delete;
    AccessParentScope& operator=(AccessParentScope const&) = delete;

private:
    Context& m_ctx;
};
/// A selection assistive technology asked for in the text of `id` this frame.
std::optional<accessibility::TextSelection> selection_request(Context& ctx, Id id);

/// Ids used by two widgets in the last pass (tracked in debug builds only).
inline std::vector<Id> const& duplicate_ids(Context& ctx)
{
    return state(ctx).duplicate_ids();
}

} // namespace gui
