#include "gui/ui_state.hpp"

#include <algorithm>
#include <cassert>
#include <cinttypes>
#include <cstdio>
#include <span>
#include <utility>

#include "gui/context.hpp"
#include "gui/painter.hpp"

namespace gui::ui_state {

namespace {

    bool senses(WidgetRect const& w)
    {
        return w.sense.interactive();
    }

    int button_index(input::PointerButton b)
    {
        return static_cast<int>(b);
    }

    /// Takes the key press at `index` with the text it typed: the Space that
    /// clicked a button types no space into where the click sent the focus.
    void take_press(UiState& ui, std::span<input::Event const> events, std::size_t index)
    {
        ui.consume_event(index);
        if (input::press_typed(events, index))
            ui.consume_event(index + 1);
    }

    // Keys a keyboard user moves the focus with or acts on it by: after one,
    // the focused widget shows a ring.
    bool moves_focus_by_keyboard(input::Key key)
    {
        using input::Key;
        switch (key) {
        case Key::Tab:
        case Key::ArrowDown:
        case Key::ArrowUp:
        case Key::ArrowLeft:
        case Key::ArrowRight:
        case Key::Enter:
        case Key::Space:
        case Key::Escape:
        case Key::F6:
        case Key::PageUp:
        case Key::PageDown:
        case Key::Home:
        case Key::End:
            return true;
        default:
            return false;
        }
    }

    // How far a view onto [v0, v1] must move for [a0, a1] to show in it:
    // all of it when it fits, else its start.
    float to_show(float a0, float a1, float v0, float v1)
    {
        if (a1 - a0 > v1 - v0 || a0 < v0)
            return a0 - v0;
        if (a1 > v1)
            return a1 - v1;
        return 0.0f;
    }

    // The same for a row [r0, r1] that the control [c0, c1] inside it
    // stands for: all of the row when it fits, else as much of it as shows
    // with the whole control (the control's start when it doesn't fit).
    float to_show_row(float r0, float r1, float c0, float c1, float v0, float v1)
    {
        if (c1 - c0 > v1 - v0)
            return to_show(c0, c1, v0, v1);
        return std::clamp(to_show(r0, r1, v0, v1), c1 - v1, c0 - v0);
    }

    // Room kept around a control brought into sight, for its ring.
    constexpr float REVEAL_MARGIN = 8.0f;
    // Of a page, what a page key leaves in sight of what showed before it.
    constexpr float PAGE_OVERLAP = 40.0f;

} // namespace

UiState::UiState() = default;

void UiState::pop_layer()
{
    assert(!m_layer_stack.empty() && "pop_layer without push_layer");
    if (!m_layer_stack.empty())
        m_layer_stack.pop_back();
}

void UiState::pop_clip()
{
    assert(!m_clip_stack.empty() && "pop_clip without push_clip");
    if (!m_clip_stack.empty())
        m_clip_stack.pop_back();
}

LayerInfo& UiState::layer_info(LayerId layer)
{
    for (LayerInfo& info : m_layers) {
        if (info.layer == layer)
            return info;
    }
    LayerInfo& info = m_layers.emplace_back();
    info.layer = layer;
    return info;
}

LayerInfo const* UiState::previous_layer_info(LayerId layer) const
{
    for (LayerInfo const& info : m_prev_layers) {
        if (info.layer == layer)
            return &info;
    }
    return nullptr;
}

Pos2 UiState::to_layer(Pos2 screen, LayerId layer) const
{
    LayerInfo const* info = previous_layer_info(layer);
    return info ? info->transform.inverse().apply(screen) : screen;
}

WidgetRect const* UiState::previous_widget(Id id) const
{
    auto it = std::lower_bound(
        m_prev_index.begin(), m_prev_index.end(), std::pair<std::uint64_t, std::uint32_t>(id.value, 0));
    if (it == m_prev_index.end() || it->first != id.value)
        return nullptr;
    return &m_prev_widgets[it->second];
}

bool UiState::focused_takes_keys() const
{
    std::optional<Id> const focused = m_focus.focused();
    WidgetRect const* w = focused ? previous_widget(*focused) : nullptr;
    return w && w->sense.keys;
}

std::optional<Rect> UiState::previous_rect(Id id) const
{
    WidgetRect const* w = previous_widget(id);
    return w ? std::optional<Rect>(w->rect) : std::nullopt;
}

std::optional<LayerId> UiState::previous_layer(Id id) const
{
    WidgetRect const* w = previous_widget(id);
    return w ? std::optional<LayerId>(w->layer) : std::nullopt;
}

std::optional<LayerId> UiState::layer_at(Pos2 pos) const
{
    for (auto it = m_hit_order.rbegin(); it != m_hit_order.rend(); ++it) {
        LayerInfo const* info = previous_layer_info(*it);
        Pos2 p = info ? info->transform.inverse().apply(pos) : pos;
        if (info && info->area_rect) {
            if (info->interactable && info->area_rect->contains(p))
                return *it;
            continue;
        }
        if (*it == LayerId::background())
            return *it; // the window's content covers the whole screen
        if (info && !info->interactable)
            continue;
        for (WidgetRect const& w : m_prev_widgets) {
            if (w.layer == *it && w.interact_rect.contains(p))
                return *it;
        }
    }
    return std::nullopt;
}

UiState::Hit UiState::hit_test(Pos2 pos) const
{
    Hit hit;
    hit.layer = layer_at(pos);
    if (!hit.layer)
        return hit;
    hit.local = to_layer(pos, *hit.layer);
    // The widget laid out last is on top.
    for (auto it = m_prev_widgets.rbegin(); it != m_prev_widgets.rend(); ++it) {
        if (it->layer != *hit.layer || !senses(*it) || !it->interact_rect.contains(hit.local))
            continue;
        hit.widget = it->id;
        hit.click = it->sense.click && it->enabled;
        hit.drag = it->sense.drag && it->enabled;
        hit.focusable = it->sense.focusable && it->enabled;
        break;
    }
    return hit;
}

bool UiState::layer_visible(context::Context const& ctx, LayerId layer) const
{
    auto const& order = ctx.layer_order();
    return std::find(order.begin(), order.end(), layer) != order.end()
        || std::find(m_hit_order.begin(), m_hit_order.end(), layer) != m_hit_order.end();
}

void UiState::register_scroll_area(Id id, Rect viewport)
{
    m_scroll_areas.emplace_back(id, viewport.intersect(current_clip()));
    // The scroll area is a layer member for hit-testing like a widget that senses nothing.
    m_widgets.push_back(WidgetRect {
        id, current_layer(), viewport, viewport.intersect(current_clip()), Sense::hover(), true, current_clip() });
}

void UiState::add_click(Id id, int button, std::optional<Pos2> pos, std::optional<LayerId> layer, double now)
{
    Click click { id, button, pos, layer, false };
    if (m_last_click && m_last_click->id == id && m_last_click->button == button
        && now - m_last_click_time <= m_double_click_seconds
        && (!pos || !m_last_click->pos || (*pos - *m_last_click->pos).length() <= CLICK_SLOP)) {
        click.double_click = true;
        m_last_click.reset(); // a third click starts over
    } else {
        m_last_click = click;
    }
    m_last_click_time = now;
    m_clicks.push_back(click);
}

bool UiState::in_sight(WidgetRect const& w, Rect screen) const
{
    Pos2 const middle = w.rect.center();
    if (!w.interact_rect.contains(middle))
        return false;
    LayerInfo const* info = previous_layer_info(w.layer);
    return screen.contains(info ? info->transform.apply(middle) : middle);
}

void UiState::reveal_focused(Rect rect)
{
    std::optional<Id> const focused = m_focus.focused();
    if (focused != m_watched_focus) {
        m_watched_focus = focused;
        if (focused && focused != m_pointer_focus) {
            m_reveal = focused;
            m_reveal_frames = 3;
        }
        m_pointer_focus.reset();
    }
    for (ScrollFrame& frame : m_scroll_stack)
        frame.holds_focus = true;
    if (m_sight_row && m_sight_row->contains(rect.center()))
        m_focused_row = m_sight_row;
    if (!m_reveal || m_reveal != focused)
        return;
    // A control standing for its row shows the row's label and description
    // with it, on each axis as much of the row as fits with the control.
    Rect control = rect.expand(REVEAL_MARGIN);
    Rect row = m_focused_row ? control.union_with(m_focused_row->expand(REVEAL_MARGIN)) : control;
    // The innermost area first: what it scrolls moves the widget inside
    // the areas around it.
    for (auto it = m_scroll_stack.rbegin(); it != m_scroll_stack.rend(); ++it) {
        Rect const& view = it->viewport;
        Vec2 const d { it->horizontal
                ? to_show_row(row.min.x, row.max.x, control.min.x, control.max.x, view.min.x, view.max.x)
                : 0.0f,
            it->vertical ? to_show_row(row.min.y, row.max.y, control.min.y, control.max.y, view.min.y, view.max.y)
                         : 0.0f };
        it->reveal = it->reveal + d;
        control = control.translate(Vec2 { -d.x, -d.y });
        row = row.translate(Vec2 { -d.x, -d.y });
    }
}

void UiState::look_for_focus_move(context::Context& ctx)
{
    if (m_focus.changes() == m_focus_changes_seen)
        return;
    m_focus_changes_seen = m_focus.changes();
    if (m_last_taken)
        ctx.keep_events_after_focus_move(*m_last_taken + 1);
}

void UiState::push_scroll(Id id, Rect viewport, bool vertical, bool horizontal)
{
    m_sight_row.reset();
    m_scroll_stack.push_back({ id, viewport, vertical, horizontal, {}, false });
}

UiState::Scrolled UiState::pop_scroll(context::Context& ctx, Rect viewport, Vec2 offset, Vec2 content)
{
    if (m_scroll_stack.empty())
        return {};
    ScrollFrame const frame = m_scroll_stack.back();
    m_scroll_stack.pop_back();
    m_sight_row.reset();
    Scrolled out { frame.reveal, frame.reveal.x != 0.0f || frame.reveal.y != 0.0f };
    Vec2& delta = out.delta;
    bool const keyboard = frame.holds_focus || (!m_focus.focused() && m_wheel_target == frame.id);
    if (!keyboard || !frame.vertical || m_focus.keys_locked())
        return out;
    auto const& events = ctx.input().events();
    float const end = std::max(content.y - viewport.height(), 0.0f);
    float const page = std::max(viewport.height() - PAGE_OVERLAP, PAGE_OVERLAP);
    for (std::size_t i = 0; i < events.size(); ++i) {
        auto const* k = std::get_if<input::KeyEvent>(&events[i]);
        if (!k || !k->pressed || event_consumed(i) || !k->modifiers.is_none())
            continue;
        float const now = offset.y + delta.y;
        float want = now;
        switch (k->key) {
        case input::Key::PageDown:
            want = now + page;
            break;
        case input::Key::PageUp:
            want = now - page;
            break;
        case input::Key::Home:
            want = 0.0f;
            break;
        case input::Key::End:
            want = end;
            break;
        default:
            continue;
        }
        want = std::clamp(want, 0.0f, end);
        // An area already at its end leaves the key to the area around it.
        if (want == now)
            continue;
        delta.y += want - now;
        consume_event(i);
        // The user scrolls away from what the keyboard reached.
        m_reveal.reset();
    }
    return out;
}

void UiState::paint_focus_ring(context::Context& ctx)
{
    m_shown_focus.reset();
    std::optional<Id> const focused = m_focus.focused();
    if (!focused)
        return;
    auto const w
        = std::find_if(m_widgets.rbegin(), m_widgets.rend(), [&](WidgetRect const& r) { return r.id == *focused; });
    if (w == m_widgets.rend())
        return;
    TSTransform transform;
    for (LayerInfo const& info : m_layers) {
        if (info.layer == w->layer)
            transform = info.transform;
    }
    shape::Stroke const stroke = ctx.style().visuals.focus_ring;
    Rect const clip = w->clip.intersect(transform.inverse().apply(ctx.screen_rect()));
    bool const ring = m_focus_visible && !m_focus.keys_locked() && w->enabled && stroke.width > 0.0f;
    m_shown_focus = ShownFocus { w->id, transform.apply(w->rect), transform.apply(clip), ring, std::nullopt };
    if (m_focused_row)
        m_shown_focus->row = transform.apply(*m_focused_row);
    if (ring)
        ctx.layer_painter(w->layer).with_clip_rect(clip).rect_stroke(
            w->rect.expand(1.0f), shape::CornerRadius::same(7.0f), stroke, shape::StrokeKind::Outside);
}

bool UiState::in_focus_trap(Id id) const
{
    if (!m_prev_focus_trap)
        return true;
    auto const trap = std::find(m_hit_order.begin(), m_hit_order.end(), *m_prev_focus_trap);
    WidgetRect const* widget = previous_widget(id);
    if (trap == m_hit_order.end() || !widget)
        return true;
    return std::find(trap, m_hit_order.end(), widget->layer) != m_hit_order.end();
}

std::optional<Id> UiState::first_focusable_in(Rect area) const
{
    for (Id id : m_prev_focus_order) {
        WidgetRect const* w = previous_widget(id);
        if (w && area.contains(w->rect.center()) && in_focus_trap(id))
            return id;
    }
    return std::nullopt;
}

std::optional<Id> UiState::first_field_on(LayerId layer) const
{
    for (WidgetRect const& w : m_widgets) {
        if (w.layer == layer && w.sense.focusable && w.sense.keys && w.enabled)
            return w.id;
    }
    return std::nullopt;
}

void UiState::move_focus(bool backwards)
{
    if (!m_prev_focus_trap) {
        m_focus.move(m_prev_focus_order, backwards, m_pass);
        return;
    }
    m_trapped_order.clear();
    for (Id id : m_prev_focus_order) {
        if (in_focus_trap(id))
            m_trapped_order.push_back(id);
    }
    m_focus.move(m_trapped_order, backwards, m_pass);
}

bool UiState::hold_after(context::Context& ctx, std::size_t index)
{
    std::size_t const shown = ctx.input().events().size();
    ctx.keep_events_after_focus_move(index);
    return ctx.input().events().size() < shown;
}

void UiState::process_events(context::Context& ctx)
{
    auto const& in = ctx.input();
    double now = in.time;
    m_double_click_seconds = in.double_click_seconds;
    m_consumed.assign(in.events().size(), 0);
    std::vector<Held> held;
    held.swap(m_held);
    // A modal shown over the widget holding the focus takes it away: an
    // editor beneath reads its own keys while it has the focus, so Enter
    // pressed for the modal's button would type into it too.
    if (std::optional<Id> const focused = m_focus.focused(); focused && !in_focus_trap(*focused))
        m_focus.surrender(*focused, m_pass);
    for (std::size_t event_index = 0; event_index < in.events().size(); ++event_index) {
        input::Event const& event = in.events()[event_index];
        if (auto const* b = std::get_if<input::PointerButtonEvent>(&event)) {
            int index = button_index(b->button);
            if (b->pressed) {
                Hit hit = hit_test(b->pos);
                m_press[index] = Press { hit.widget, hit.click, hit.drag, b->pos, false };
                if (b->button == input::PointerButton::Primary) {
                    // A press on something that cannot take focus takes it from whoever has it.
                    if (hit.focusable)
                        m_focus.request(hit.widget, m_pass);
                    else
                        m_focus.clear(m_pass);
                    // What the pointer pressed is in sight and marked by the press itself.
                    m_pointer_focus = m_focus.focused();
                    m_focus_visible = false;
                }
            } else if (m_press[index]) {
                Press const& press = *m_press[index];
                if (press.click && !press.moved) {
                    Hit hit = hit_test(b->pos);
                    // Released over another widget (it moved under the pointer): no click.
                    if (hit.widget == press.target)
                        add_click(press.target, index, hit.local, hit.layer, b->time.value_or(now));
                }
                if (b->button == input::PointerButton::Primary && m_drag) {
                    m_drag_stopped = m_drag->id;
                    m_drag.reset();
                }
                m_press[index].reset();
            }
        } else if (auto const* m = std::get_if<input::PointerMovedEvent>(&event)) {
            for (std::size_t i = 0; i < m_press.size(); ++i) {
                auto& press = m_press[i];
                if (!press || press->moved || (m->pos - press->origin).length() <= CLICK_SLOP)
                    continue;
                press->moved = true;
                if (i == 0 && press->drag && !m_drag) {
                    m_drag = Drag { press->target, press->origin };
                    m_drag_started = press->target;
                }
            }
        } else if (auto const* k = std::get_if<input::KeyEvent>(&event)) {
            bool const reinjected = event_index < m_reinjected;
            int const tries = reinjected && event_index < held.size() ? held[event_index].tries_left : 3;
            if (!k->pressed)
                continue;
            if (moves_focus_by_keyboard(k->key))
                m_focus_visible = true;
            if (m_focus.keys_locked() || focused_takes_keys()) {
                // The widget's own key, which may send the focus elsewhere:
                // what follows waits for where it went, unseen until then.
                if (m_focus.leaves_on(k->key) && hold_after(ctx, event_index + 1))
                    break;
                continue;
            }
            bool const tab
                = k->key == input::Key::Tab && !k->modifiers.ctrl && !k->modifiers.alt && !k->modifiers.command;
            bool clicks = false;
            if (tab) {
                move_focus(k->modifiers.shift);
                take_press(*this, in.events(), event_index);
            } else if ((k->key == input::Key::Enter || k->key == input::Key::Space) && !k->repeat
                && k->modifiers.is_none() && m_focus.focused()) {
                WidgetRect const* w = previous_widget(*m_focus.focused());
                if (w && w->sense.click && w->enabled) {
                    clicks = true;
                    take_press(*this, in.events(), event_index);
                    // A key never acts on a control the user can't see: it
                    // waits while the control scrolls into sight.
                    if (in_sight(*w, ctx.screen_rect()))
                        add_click(w->id, 0, std::nullopt, std::nullopt, now);
                    else if (tries > 0) {
                        m_held.push_back({ *k, tries - 1 });
                        m_reveal = w->id;
                        m_reveal_frames = 3;
                        ctx.request_repaint();
                    }
                }
            }
            // A control that is no field may act on any key it is given
            // and send the keyboard elsewhere as widgets draw (a row opening
            // what it names, a button giving a field the keyboard): what
            // follows waits for where it went, unseen until then, as after
            // a field's own key. Tab moved the focus here, before any widget
            // read a key, and where it went reads what follows.
            // A modifier pressed alone does nothing: the key it goes with acts.
            bool const modifier = k->key >= input::Key::ShiftLeft && k->key <= input::Key::SuperRight;
            bool const may_leave = clicks || !m_focus.tells_how_it_leaves() || m_focus.leaves_on(k->key);
            if (!tab && !modifier && m_focus.focused() && may_leave
                && hold_after(ctx, event_index + (input::press_typed(in.events(), event_index) ? 2 : 1)))
                break;
        } else if (auto const* a = std::get_if<accessibility::ActionRequest>(&event)) {
            m_access_requests.push_back(*a);
            Id target { a->target.value };
            if (a->kind == accessibility::ActionRequest::Kind::Click)
                add_click(target, 0, std::nullopt, std::nullopt, now);
            else if (a->kind == accessibility::ActionRequest::Kind::Focus) {
                m_focus.request(target, m_pass);
                m_focus_visible = true;
            }
        } else if (auto const* f = std::get_if<input::WindowFocusedEvent>(&event)) {
            if (!f->focused) {
                // Releases do not reach an unfocused window: drop what is held.
                m_press = {};
                if (m_drag) {
                    m_drag_stopped = m_drag->id;
                    m_drag.reset();
                }
            }
        } else if (std::holds_alternative<input::PointerGoneEvent>(event)) {
            // A drag continues outside the window; presses stay too.
        }
    }
    // Moved before any widget read the frame's keys: where the focus went
    // reads them in this frame, and nothing waits for the next.
    m_focus_changes_seen = m_focus.changes();
}

void UiState::begin_pass(context::Context& ctx, bool first)
{
    m_pass = ctx.cumulative_pass_nr();
    m_widgets.clear();
    m_focus_order.clear();
    m_layers.clear();
    m_scroll_areas.clear();
    m_layer_stack.clear();
    m_clip_stack.clear();
    m_ids.clear();
    m_duplicates.clear();
#ifndef NDEBUG
    m_seen_ids.clear();
#endif

    m_scroll_stack.clear();
    m_sight_row.reset();
    m_focused_row.reset();
    m_last_taken.reset();
    if (first) {
        // Keys held back from a widget out of sight come first again.
        m_reinjected = m_held.size();
        for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
            ctx.put_event_first(it->key);
        // The widget is brought into sight over as many frames as its
        // areas keep moving for it (a page whose height settles as it is
        // laid out), a few at most.
        if (m_reveal && (!m_reveal_moved || --m_reveal_frames < 0))
            m_reveal.reset();
        m_reveal_moved = false;
        m_clicks.clear();
        m_access_requests.clear();
        m_drag_started.reset();
        m_drag_stopped.reset();
        // A payload nobody took on the frame its drag ended is gone from the
        // next one on, before anything reads it.
        if (!m_drag && m_payload)
            take_payload();
        m_focus.begin_frame(m_pass);
        process_events(ctx);
        m_drag_delta = m_drag ? ctx.input().pointer.delta : Vec2 {};
        if (m_drag_stopped)
            m_drag_delta = ctx.input().pointer.delta;
    } else {
        m_consumed.clear();
        // A second pass of the frame sees no events again: its clicks were
        // answered in the first (whose app state stays; only shapes are
        // thrown away), and must not toggle a second time.
        m_clicks.clear();
        m_access_requests.clear();
        m_drag_started.reset();
        m_drag_stopped.reset();
        m_drag_delta = {};
    }
    // What moved the focus so far was the frame's own doing (Tab, a press,
    // a widget gone); what the widgets do from here on is looked at.
    m_focus_changes_seen = m_focus.changes();

    m_hover = {};
    m_wheel_target.reset();
    if (auto pos = ctx.input().pointer.latest_pos) {
        m_hover = hit_test(*pos);
        if (m_hover.layer) {
            for (auto it = m_prev_scroll_areas.rbegin(); it != m_prev_scroll_areas.rend(); ++it) {
                WidgetRect const* w = previous_widget(it->first);
                if (w && w->layer == *m_hover.layer && it->second.contains(m_hover.local)) {
                    m_wheel_target = it->first;
                    break;
                }
            }
        }
    }

    m_nodes.clear();
    m_node_layers.clear();
    m_node_index.clear();
    m_access_parents.clear();
    if (m_access_on) {
        accessibility::Node root;
        root.id = { IdStack::root().value };
        root.role = accessibility::Role::Window;
        root.bounds = ctx.screen_rect();
        m_nodes.push_back(std::move(root));
        m_node_layers.push_back(LayerId::background());
        m_node_index[IdStack::root().value] = 0;
        m_access_parents.push_back(0);
    }
}

Response UiState::interact(context::Context& ctx, Rect rect, Id id, Sense sense, bool enabled)
{
    Response r;
    r.ctx = &ctx;
    r.id = id;
    r.layer = current_layer();
    r.rect = rect;
    r.interact_rect = rect.intersect(current_clip());
    r.sense = sense;
    r.enabled = enabled;

#ifndef NDEBUG
    if (!m_seen_ids.insert(id.value).second) {
        m_duplicates.push_back(id);
        if (m_warned_ids.insert(id.value).second)
            std::fprintf(stderr, "gui: the widget id %016" PRIx64 " is used by two widgets in one frame\n", id.value);
        // Both widgets get a red frame on the debug layer, where they are on screen.
        Painter debug = ctx.debug_painter();
        for (WidgetRect const& w : m_widgets) {
            if (w.id != id)
                continue;
            LayerInfo const* info = previous_layer_info(w.layer);
            debug.rect_stroke(info ? info->transform.apply(w.rect) : w.rect, shape::CornerRadius {},
                { 2.0f, color::Color32::from_rgb(255, 0, 0) }, shape::StrokeKind::Outside);
        }
        LayerInfo const* info = previous_layer_info(r.layer);
        debug.rect_stroke(info ? info->transform.apply(rect) : rect, shape::CornerRadius {},
            { 2.0f, color::Color32::from_rgb(255, 0, 0) }, shape::StrokeKind::Outside);
    }
#endif

    m_widgets.push_back(WidgetRect { id, r.layer, rect, r.interact_rect, sense, enabled, current_clip() });
    if (sense.focusable && enabled)
        m_focus_order.push_back(id);
    m_focus.seen(id);

    auto const& pointer = ctx.input().pointer;
    if (pointer.latest_pos && m_hover.layer && *m_hover.layer == r.layer)
        r.contains_pointer = r.interact_rect.contains(m_hover.local);
    bool someone_else_dragged = m_drag && m_drag->id != id;
    r.hovered
        = r.contains_pointer && enabled && !someone_else_dragged && (!sense.interactive() || m_hover.widget == id);

    if (enabled) {
        for (Click const& click : m_clicks) {
            if (click.id != id)
                continue;
            // A click counts only where the widget is now: a control that moved
            // away under the pointer since the last frame does not get it.
            if (click.pos && (!click.layer || *click.layer != r.layer || !r.interact_rect.contains(*click.pos)))
                continue;
            r.clicked_by[static_cast<std::size_t>(click.button)] = true;
            r.double_clicked_flag |= click.double_click && click.button == 0;
            r.fake_click |= !click.pos.has_value();
        }
        if (m_drag_started == id)
            r.drag_started_flag = true;
        if ((m_drag && m_drag->id == id) || m_drag_stopped == id) {
            r.dragged_flag = true;
            r.drag_delta = m_drag_delta;
        }
        if (m_drag_stopped == id)
            r.drag_stopped_flag = true;
        for (std::size_t b = 0; b < m_press.size(); ++b) {
            if (m_press[b] && m_press[b]->target == id && pointer.latest_pos)
                r.interact_pointer_pos = to_layer(*pointer.latest_pos, r.layer);
        }
    }
    r.has_focus = m_focus.has(id);
    if (r.has_focus)
        reveal_focused(rect);
    r.gained_focus = m_focus.take_gained(id);
    r.lost_focus = m_focus.take_lost(id);

    if (m_access_on) {
        if (accessibility::Node* node = node_or_create(id)) {
            if (node->role == accessibility::Role::Unknown && sense.click)
                node->role = accessibility::Role::Button;
            node->bounds = rect;
            node->disabled = !enabled;
            node->focusable = sense.focusable && enabled;
            if (sense.click)
                node->actions |= accessibility::ACTION_CLICK;
            if (sense.focusable)
                node->actions |= accessibility::ACTION_FOCUS;
        }
    }
    return r;
}

void UiState::set_payload(std::shared_ptr<void const> payload, std::type_index type)
{
    m_payload = std::move(payload);
    m_payload_type = type;
}

std::shared_ptr<void const> UiState::payload(std::type_index type) const
{
    if (!m_payload || !m_payload_type || *m_payload_type != type)
        return nullptr;
    return m_payload;
}

void UiState::take_payload()
{
    m_payload.reset();
    m_payload_type.reset();
}

accessibility::Node* UiState::node(Id id)
{
    if (!m_access_on)
        return nullptr;
    auto it = m_node_index.find(id.value);
    return it == m_node_index.end() ? nullptr : &m_nodes[it->second];
}

accessibility::Node* UiState::node_or_create(Id id)
{
    if (!m_access_on)
        return nullptr;
    if (accessibility::Node* n = node(id))
        return n;
    std::size_t parent = m_access_parents.empty() ? 0 : m_access_parents.back();
    std::size_t index = m_nodes.size();
    accessibility::Node n;
    n.id = { id.value };
    m_nodes.push_back(std::move(n));
    m_node_layers.push_back(current_layer());
    m_node_index[id.value] = index;
    m_nodes[parent].children.push_back(m_nodes[index].id);
    return &m_nodes[index];
}

accessibility::Node* UiState::node_under(Id parent, Id id)
{
    if (!m_access_on)
        return nullptr;
    auto const at = m_node_index.find(parent.value);
    if (at == m_node_index.end())
        return nullptr;
    m_access_parents.push_back(at->second);
    accessibility::Node* made = node_or_create(id);
    m_access_parents.pop_back();
    return made;
}

void UiState::push_access_parent(Id id)
{
    if (!m_access_on)
        return;
    node_or_create(id);
    m_access_parents.push_back(m_node_index[id.value]);
}

void UiState::pop_access_parent()
{
    if (m_access_on && m_access_parents.size() > 1)
        m_access_parents.pop_back();
}

void UiState::order_layers(std::vector<LayerId> const& base, std::vector<LayerId>& out) const
{
    out.clear();
    auto in_base = [&](LayerId id) { return std::find(base.begin(), base.end(), id) != base.end(); };
    auto parent_of = [&](LayerId id) -> std::optional<LayerId> {
        for (const LayerInfo& info : m_layers) {
            if (info.layer == id && info.parent && *info.parent != id && in_base(*info.parent))
                return info.parent;
        }
        return std::nullopt;
    };
    // Depth-first: a layer, then its sublayers (in their own order), each above the last.
    auto append = [&](auto&& self, LayerId id, int depth) -> void {
        if (depth > 16 || std::find(out.begin(), out.end(), id) != out.end())
            return;
        out.push_back(id);
        for (const LayerId& child : base) {
            auto parent = parent_of(child);
            if (parent && *parent == id)
                self(self, child, depth + 1);
        }
    };
    for (int tier = 0; tier < layer::ORDER_COUNT; ++tier) {
        for (LayerId const& id : base) {
            if (static_cast<int>(id.order) == tier && !parent_of(id))
                append(append, id, 0);
        }
    }
    // Sublayers caught in a cycle of parents: keep them, in their own order.
    for (LayerId const& id : base) {
        if (std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    }
}

void UiState::apply_layer_effects(
    LayerId layer, std::vector<shape::ClippedShape>& shapes, float pixels_per_point, std::array<std::size_t, 2> atlas)
{
    LayerInfo const* info = nullptr;
    for (LayerInfo const& i : m_layers) {
        if (i.layer == layer)
            info = &i;
    }
    if (!info || shapes.empty())
        return;
    if (info->opacity < 1.0f) {
        for (shape::ClippedShape& s : shapes)
            painter::multiply_opacity(s.shape, info->opacity);
    }
    const TSTransform t = info->transform;
    if (t.is_identity())
        return;
    if (!(t.scale > 0.0f) || !std::isfinite(t.scale) || !t.translation.is_finite()) {
        shapes.clear();
        return;
    }
    // The layer is tessellated here, at the scale it will be shown at (so its
    // edges stay one pixel soft), and handed on as meshes in screen space.
    if (!m_tessellator)
        m_tessellator.emplace(pixels_per_point * t.scale);
    else
        m_tessellator->set_pixels_per_point(pixels_per_point * t.scale);
    // Glyphs carry texel coordinates: without the atlas's size they would
    // sample far outside it, and the layer's text would not show.
    m_tessellator->set_font_atlas_size(atlas);
    std::size_t count = m_tessellator->tessellate_shapes(shapes, m_primitives);
    shapes.clear();
    for (std::size_t i = 0; i < count; ++i) {
        tessellator::ClippedPrimitive& prim = m_primitives[i];
        Rect clip = t.apply(prim.clip_rect);
        if (auto* mesh = std::get_if<mesh::Mesh>(&prim.primitive)) {
            mesh::Mesh moved = std::move(*mesh);
            for (mesh::Vertex& v : moved.vertices)
                v.pos = t.apply(v.pos);
            shapes.push_back({ clip, shape::Shape::mesh(std::move(moved)) });
        } else if (auto* cb = std::get_if<shape::PaintCallback>(&prim.primitive)) {
            shape::PaintCallback moved = *cb;
            moved.rect = t.apply(moved.rect);
            shapes.push_back({ clip, std::move(moved) });
        }
    }
}

void UiState::end_pass(context::Context& ctx, output::FullOutput& out)
{
    // Remember this pass's layout for the next pass's hit-testing.
    std::swap(m_prev_widgets, m_widgets);
    m_prev_index.clear();
    for (std::uint32_t i = 0; i < m_prev_widgets.size(); ++i)
        m_prev_index.emplace_back(m_prev_widgets[i].id.value, i);
    // The last widget of an id wins when one is used twice.
    // By id, then by place: stable without the buffer stable_sort allocates.
    std::sort(m_prev_index.begin(), m_prev_index.end());
    auto kept = std::unique(
        m_prev_index.rbegin(), m_prev_index.rend(), [](auto const& a, auto const& b) { return a.first == b.first; });
    m_prev_index.erase(m_prev_index.begin(), kept.base());
    std::swap(m_prev_focus_order, m_focus_order);
    m_prev_focus_trap = std::exchange(m_focus_trap, std::nullopt);
    std::swap(m_prev_scroll_areas, m_scroll_areas);
    std::swap(m_prev_duplicates, m_duplicates);

    m_scratch_layers = ctx.layer_order();
    for (WidgetRect const& w : m_prev_widgets) {
        if (std::find(m_scratch_layers.begin(), m_scratch_layers.end(), w.layer) == m_scratch_layers.end())
            m_scratch_layers.push_back(w.layer);
    }
    for (LayerInfo const& info : m_layers) {
        if (info.area_rect
            && std::find(m_scratch_layers.begin(), m_scratch_layers.end(), info.layer) == m_scratch_layers.end())
            m_scratch_layers.push_back(info.layer);
    }
    order_layers(m_scratch_layers, m_hit_order);
    m_prev_layers = m_layers;

    if (!m_drag && !m_drag_stopped && m_payload)
        take_payload();
    m_focus.end_pass(m_pass);

    if (m_animations.any_running())
        ctx.request_repaint();
    m_animations.end_frame();

    if (m_access_on) {
        // Bounds were given in layer space; the screen is what a reader needs.
        for (std::size_t i = 0; i < m_nodes.size(); ++i) {
            for (LayerInfo const& info : m_layers) {
                if (info.layer == m_node_layers[i])
                    m_nodes[i].bounds = info.transform.apply(m_nodes[i].bounds);
            }
        }
        // Swapped, so both vectors keep their storage from frame to frame.
        if (!out.accessibility)
            out.accessibility.emplace();
        accessibility::Tree& tree = *out.accessibility;
        tree.nodes.swap(m_nodes);
        m_nodes.clear();
        tree.focus.reset();
        if (auto focused = m_focus.focused(); focused && m_node_index.count(focused->value))
            tree.focus = accessibility::NodeId { focused->value };
    } else {
        out.accessibility.reset();
    }
}

} // namespace gui::ui_state
