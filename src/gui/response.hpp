#pragma once
// What a widget senses, and what happened to it this frame.

#include <array>
#include <cstdint>
#include <optional>

#include "gui/input.hpp"
#include "gui/layer.hpp"
#include "gui/math.hpp"

namespace gui::context {
class Context;
} // namespace gui::context

namespace gui::response {

using layer::Id;
using layer::LayerId;
using math::Pos2;
using math::Rect;
using math::Vec2;

/// What a widget reacts to. Hover is always sensed; a widget that senses
/// clicks or drags also takes the pointer from widgets beneath it.
struct Sense {
    bool click = false;
    bool drag = false;
    /// Takes keyboard focus (Tab stops on it, a click focuses it).
    bool focusable = false;
    /// Takes Tab, Enter and Space as its own while it has the focus, from the
    /// first frame it has it (a text editor types them): they move no focus
    /// and click nothing, also before the widget has drawn that frame.
    bool keys = false;

    static constexpr Sense hover() { return {}; }
    static constexpr Sense click_only() { return { true, false, true }; }
    static constexpr Sense drag_only() { return { false, true, true }; }
    static constexpr Sense click_and_drag() { return { true, true, true }; }
    static constexpr Sense focusable_noninteractive() { return { false, false, true }; }
    static constexpr Sense typing() { return { true, true, true, true }; }
    constexpr bool interactive() const { return click || drag; }
    constexpr bool operator==(Sense const&) const = default;
};

struct Response {
    context::Context* ctx = nullptr;
    Id id;
    LayerId layer;
    /// Where the widget is, in its layer's space.
    Rect rect;
    /// The part of `rect` inside the clip rectangle: what the pointer can hit.
    Rect interact_rect;
    Sense sense;
    bool enabled = true;

    /// The pointer is over the widget, and nothing above it covers it.
    bool contains_pointer = false;
    /// The pointer is over the widget and the widget would take a click now;
    /// false for every other widget while something is dragged.
    bool hovered = false;
    /// Per button: a press and a release on this widget without a drag, or
    /// Enter or Space while it has focus, or a click asked for by
    /// assistive technology.
    std::array<bool, input::POINTER_BUTTON_COUNT> clicked_by {};
    bool double_clicked_flag = false;
    /// The click came from the keyboard or from assistive technology.
    bool fake_click = false;
    bool drag_started_flag = false;
    bool dragged_flag = false;
    bool drag_stopped_flag = false;
    /// How far the pointer moved this frame while dragging this widget.
    Vec2 drag_delta;
    bool has_focus = false;
    bool gained_focus = false;
    bool lost_focus = false;
    /// The widget changed what it edits in this pass (set by the widget).
    bool changed_flag = false;
    /// Where the pointer is while it presses or drags this widget.
    std::optional<Pos2> interact_pointer_pos;

    bool clicked() const { return clicked_by[0]; }
    bool secondary_clicked() const { return clicked_by[1]; }
    bool middle_clicked() const { return clicked_by[2]; }
    bool double_clicked() const { return double_clicked_flag; }
    bool drag_started() const { return drag_started_flag; }
    bool dragged() const { return dragged_flag; }
    bool drag_stopped() const { return drag_stopped_flag; }
    bool changed() const { return changed_flag; }
    void mark_changed() { changed_flag = true; }

    /// Both widgets' events: for a control drawn as two parts.
    Response united(Response const& other) const;
};

} // namespace gui::response

namespace gui {
using response::Response;
using response::Sense;
} // namespace gui
