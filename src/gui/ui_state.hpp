#pragma once
// The interaction state a context keeps between frames: the widgets and
// layers laid out in the last pass (what hit-testing looks at), presses,
// clicks and drags in flight, keyboard focus, the id, layer and clip stacks
// of the current pass, memory, animations and the accessibility tree being
// built. The context runs it at the start and end of every pass; widgets
// reach it through the functions of gui/interact.hpp.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gui/accessibility.hpp"
#include "gui/animation.hpp"
#include "gui/focus.hpp"
#include "gui/id.hpp"
#include "gui/memory.hpp"
#include "gui/output.hpp"
#include "gui/response.hpp"
#include "gui/tessellator.hpp"
#include "gui/transform.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

namespace gui::ui_state {

using layer::Id;
using layer::LayerId;
using math::Pos2;
using math::Rect;
using math::Vec2;
using response::Response;
using response::Sense;
using transform::TSTransform;

/// A pointer travelling less than this between press and release still clicks.
inline constexpr float CLICK_SLOP = 6.0f;

struct WidgetRect {
    Id id;
    LayerId layer;
    Rect rect;
    Rect interact_rect;
    Sense sense;
    bool enabled = true;
    /// The clip rectangle it was laid out in (what of it can show).
    Rect clip = Rect::everything();
};

/// Where the focused widget showed in a pass.
struct ShownFocus {
    Id id;
    /// The widget's rectangle on screen.
    Rect rect;
    /// The part of the screen it can show in: its clip rectangle on screen.
    Rect visible;
    /// Whether the toolkit drew its focus ring around it.
    bool ring = false;
    /// The row it stands for (`UiState::sight_row`) on screen, when it
    /// stands for one.
    std::optional<Rect> row;
};

/// How a layer is shown and hit this pass.
struct LayerInfo {
    LayerId layer;
    float opacity = 1.0f;
    TSTransform transform;
    /// Painted directly above this layer, within its order.
    std::optional<LayerId> parent;
    /// Set for areas: the area's rectangle, which covers what is beneath it.
    std::optional<Rect> area_rect;
    bool interactable = true;
};

class UiState {
public:
    UiState();

    // --- Run by the context.
    void begin_pass(context::Context& ctx, bool first);
    void end_pass(context::Context& ctx, output::FullOutput& out);
    /// `base` (layers bottom first within their order) in painting order:
    /// by order, with every sublayer right above its parent.
    void order_layers(std::vector<LayerId> const& base, std::vector<LayerId>& out) const;
    /// Fades and moves the shapes of `layer` as set for this pass; a scaled
    /// layer's text is tessellated against the font atlas of `atlas` pixels.
    void apply_layer_effects(LayerId layer, std::vector<shape::ClippedShape>& shapes, float pixels_per_point,
        std::array<std::size_t, 2> atlas);

    // --- Used by widgets.
    Response interact(context::Context& ctx, Rect rect, Id id, Sense sense, bool enabled);

    IdStack& ids() { return m_ids; }
    Memory& memory() { return m_memory; }
    AnimationManager& animations() { return m_animations; }
    focus::Focus& focus() { return m_focus; }
    /// Moves the focus as Tab does, through the focusable widgets of the last pass.
    void move_focus(bool backwards);
    /// Keeps the keyboard in `layer` and the layers painted above it from
    /// the next pass on, while it is asked for in every pass: Tab and
    /// Shift+Tab cycle through their widgets only, and a widget beneath that
    /// holds the focus loses it.
    void trap_focus(LayerId layer) { m_focus_trap = layer; }
    /// Whether widget `id` of the last pass lies where the keyboard is kept.
    bool in_focus_trap(Id id) const;
    /// The first widget of the last pass, in Tab's order, that takes the
    /// keyboard and has its middle in `area`; none when there is none.
    std::optional<Id> first_focusable_in(Rect area) const;
    /// The first widget laid out on `layer` so far in this pass, in Tab's
    /// order, that takes typing (a text field); none when there is none.
    std::optional<Id> first_field_on(LayerId layer) const;

    // --- The focus shown and kept in sight.
    /// A key moved the focus or acted on it since the last pointer press:
    /// the focused widget shows a ring (a widget that keeps the keys for
    /// itself, a text field showing its caret, draws none).
    bool focus_visible() const { return m_focus_visible; }
    /// Draws the ring around the focused widget of this pass, on its layer
    /// above everything drawn there; run by the context before it gathers
    /// the layers' shapes.
    void paint_focus_ring(context::Context& ctx);
    /// Where the focused widget showed in the last finished pass.
    std::optional<ShownFocus> const& shown_focus() const { return m_shown_focus; }
    /// A scroll area opens: widgets laid out until `pop_scroll` are inside it.
    void push_scroll(Id id, Rect viewport, bool vertical, bool horizontal);
    struct Scrolled {
        /// How far the area's offset is to move.
        Vec2 delta;
        /// Part of it brings the widget that took the focus into sight.
        bool reveals = false;
    };
    /// The innermost open scroll area closes with its final viewport, offset
    /// and content size; gives how far its offset is to move: to bring the
    /// widget that just took the focus into sight, or for a page key
    /// (Page Up and Down, Home, End) no widget took while the area holds the
    /// focused widget (or, with the focus nowhere, the pointer).
    Scrolled pop_scroll(context::Context& ctx, Rect viewport, Vec2 offset, Vec2 content);
    /// A row of a list whose controls stand for the whole row (a label and
    /// its description beside a switch): a widget inside `row` that takes
    /// the focus brings the whole row into sight, not only itself. Holds
    /// until the next row, or until a scroll area opens or closes.
    void sight_row(Rect row) { m_sight_row = row; }
    /// The area just closed moved to bring the focused widget into sight:
    /// the next frame looks again whether it shows.
    void revealing() { m_reveal_moved = true; }
    std::uint64_t pass() const { return m_pass; }

    LayerId current_layer() const { return m_layer_stack.empty() ? LayerId::background() : m_layer_stack.back(); }
    void push_layer(LayerId layer) { m_layer_stack.push_back(layer); }
    void pop_layer();
    Rect current_clip() const { return m_clip_stack.empty() ? Rect::everything() : m_clip_stack.back(); }
    /// Narrows the clip rectangle of the widgets that follow (nests: the new
    /// clip is the old one intersected with `rect`).
    void push_clip(Rect rect) { m_clip_stack.push_back(current_clip().intersect(rect)); }
    void pop_clip();

    LayerInfo& layer_info(LayerId layer);
    /// The layer settings of the last finished pass (identity when unknown).
    LayerInfo const* previous_layer_info(LayerId layer) const;
    /// The topmost layer that would take the pointer at `pos` (screen points),
    /// as laid out in the last pass.
    std::optional<LayerId> layer_at(Pos2 pos) const;
    /// Whether `layer` was painted in the last finished pass or so far in this one.
    bool layer_visible(context::Context const& ctx, LayerId layer) const;
    /// The rectangle of a widget in the last finished pass.
    std::optional<Rect> previous_rect(Id id) const;
    /// The layer widget `id` was in last pass.
    std::optional<LayerId> previous_layer(Id id) const;

    /// The scroll area that takes this frame's wheel movement, if any.
    std::optional<Id> wheel_target() const { return m_wheel_target; }
    void register_scroll_area(Id id, Rect viewport);

    // --- Drag and drop.
    bool dragging() const { return m_drag.has_value(); }
    std::optional<Id> dragged_id() const { return m_drag ? std::optional<Id>(m_drag->id) : std::nullopt; }
    void set_payload(std::shared_ptr<void const> payload, std::type_index type);
    std::shared_ptr<void const> payload(std::type_index type) const;
    /// The drag ended this frame (the payload can be dropped now).
    bool drag_released() const { return m_drag_stopped.has_value(); }
    void take_payload();

    // --- Accessibility.
    void set_accessibility(bool on) { m_access_on = on; }
    bool accessibility_on() const { return m_access_on; }
    /// The node under construction for `id` this pass, or null.
    accessibility::Node* node(Id id);
    /// Creates the node of `id` under the current parent, or finds it.
    accessibility::Node* node_or_create(Id id);
    /// Creates the node of `id` under the node of `parent`, or finds it;
    /// null without a node for `parent`.
    accessibility::Node* node_under(Id parent, Id id);
    void push_access_parent(Id id);
    void pop_access_parent();
    /// Actions asked for by assistive technology this frame.
    std::vector<accessibility::ActionRequest> const& access_requests() const { return m_access_requests; }

    bool event_consumed(std::size_t index) const { return index < m_consumed.size() && m_consumed[index]; }
    /// Keeps the consumed marks beside their events when an event is taken
    /// out of the pass or put first in it.
    void erase_consumed(std::size_t index)
    {
        if (index < m_consumed.size())
            m_consumed.erase(m_consumed.begin() + static_cast<std::ptrdiff_t>(index));
        if (m_last_taken && *m_last_taken > index)
            --*m_last_taken;
    }
    void put_consumed_first()
    {
        m_consumed.insert(m_consumed.begin(), 0);
        if (m_last_taken)
            ++*m_last_taken;
    }
    void consume_event(std::size_t index)
    {
        if (index >= m_consumed.size())
            return;
        m_consumed[index] = 1;
        m_last_taken = index;
    }
    /// Where a widget may have moved the focus (it asked for it, gave it
    /// up or moved it on): when the focus moved since the last look, what
    /// came after the event taken last is kept for the next frame
    /// (`Context::keep_events_after_focus_move`). A field that Enter leaves
    /// and takes back gets what was typed after the Enter.
    void look_for_focus_move(context::Context& ctx);

    /// Ids used by two widgets in the last finished pass.
    std::vector<Id> const& duplicate_ids() const { return m_prev_duplicates; }

private:
    struct Hit {
        std::optional<LayerId> layer;
        Pos2 local; // in the layer's space
        Id widget; // the topmost widget that senses clicks or drags
        bool click = false;
        bool drag = false;
        bool focusable = false;
    };
    struct Press {
        Id target; // null when it landed on nothing that clicks or drags
        bool click = false;
        bool drag = false;
        Pos2 origin;
        bool moved = false;
    };
    struct Click {
        Id id;
        int button = 0;
        std::optional<Pos2> pos; // none for keyboard and accessibility clicks
        std::optional<LayerId> layer;
        bool double_click = false;
    };
    struct Drag {
        Id id;
        Pos2 origin;
    };

    struct ScrollFrame {
        Id id;
        Rect viewport;
        bool vertical = true;
        bool horizontal = false;
        /// What bringing the focused widget into sight asks of its offset.
        Vec2 reveal;
        /// The focused widget was laid out inside it.
        bool holds_focus = false;
    };
    /// A key press held back from a widget out of sight, tried again in
    /// the next frames while the widget scrolls into sight.
    struct Held {
        input::KeyEvent key;
        int tries_left = 0;
    };

    Hit hit_test(Pos2 pos) const;
    WidgetRect const* previous_widget(Id id) const;
    /// Whether the focused widget takes Tab, Enter and Space as its own
    /// (`Sense::keys`), as it was laid out last.
    bool focused_takes_keys() const;
    /// Whether the middle of widget `w` of the last pass showed on screen.
    bool in_sight(WidgetRect const& w, Rect screen) const;
    void reveal_focused(Rect rect);
    void process_events(context::Context& ctx);
    /// Keeps the events from `index` on for the next frame, before any
    /// widget reads them, when only the keyboard's follow; whether it did.
    bool hold_after(context::Context& ctx, std::size_t index);
    void add_click(Id id, int button, std::optional<Pos2> pos, std::optional<LayerId> layer, double now);
    Pos2 to_layer(Pos2 screen, LayerId layer) const;

    IdStack m_ids;
    Memory m_memory;
    AnimationManager m_animations;
    focus::Focus m_focus;
    std::uint64_t m_pass = 0;

    std::vector<LayerId> m_layer_stack;
    std::vector<Rect> m_clip_stack;

    std::vector<WidgetRect> m_widgets;
    std::vector<WidgetRect> m_prev_widgets;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_prev_index; // sorted by id
    std::vector<Id> m_focus_order;
    std::vector<Id> m_prev_focus_order;
    std::optional<LayerId> m_focus_trap;
    std::optional<LayerId> m_prev_focus_trap;
    std::vector<Id> m_trapped_order;
    std::vector<LayerInfo> m_layers;
    std::vector<LayerInfo> m_prev_layers;
    std::vector<LayerId> m_hit_order; // last pass, bottom first
    std::vector<LayerId> m_scratch_layers;
    std::vector<std::pair<Id, Rect>> m_scroll_areas;
    std::vector<std::pair<Id, Rect>> m_prev_scroll_areas;
    std::optional<Id> m_wheel_target;

    Hit m_hover;
    std::array<std::optional<Press>, input::POINTER_BUTTON_COUNT> m_press;
    std::vector<Click> m_clicks;
    std::optional<Click> m_last_click;
    double m_last_click_time = -1e9;
    double m_double_click_seconds = input::DEFAULT_DOUBLE_CLICK_SECONDS;
    std::optional<Drag> m_drag;
    std::optional<Id> m_drag_started;
    std::optional<Id> m_drag_stopped;
    Vec2 m_drag_delta;
    std::shared_ptr<void const> m_payload;
    std::optional<std::type_index> m_payload_type;

    bool m_focus_visible = false;
    /// The focus as widgets last saw it, the widget a pointer press gave it
    /// to, and the one to bring into sight (for a few frames at most).
    std::optional<Id> m_watched_focus;
    std::optional<Id> m_pointer_focus;
    std::optional<Id> m_reveal;
    std::optional<Rect> m_sight_row;
    std::optional<Rect> m_focused_row; // the sight row of the focused widget, this pass
    int m_reveal_frames = 0;
    bool m_reveal_moved = false;
    std::vector<ScrollFrame> m_scroll_stack;
    std::vector<Held> m_held;
    std::size_t m_reinjected = 0;
    std::optional<ShownFocus> m_shown_focus;

    bool m_access_on = false;
    std::vector<accessibility::Node> m_nodes;
    std::vector<LayerId> m_node_layers;
    std::unordered_map<std::uint64_t, std::size_t> m_node_index;
    std::vector<std::size_t> m_access_parents;
    std::vector<accessibility::ActionRequest> m_access_requests;
    std::vector<std::uint8_t> m_consumed; // per event of this frame
    std::optional<std::size_t> m_last_taken; // the event taken last in this pass
    std::uint64_t m_focus_changes_seen = 0; // `Focus::changes` at the last look

    std::vector<Id> m_duplicates;
    std::vector<Id> m_prev_duplicates;
#ifndef NDEBUG
    std::unordered_set<std::uint64_t> m_seen_ids;
    std::unordered_set<std::uint64_t> m_warned_ids;
#endif

    std::optional<tessellator::Tessellator> m_tessellator;
    std::vector<tessellator::ClippedPrimitive> m_primitives;
};

} // namespace gui::ui_state
