/*
 * Turns a frame's raw events into state that can be queried. begin_pass resets the per-frame sums,
 * takes over the window's values and the event list, then feeds each event in order to apply,
 * which updates held keys, pointer, scrolling and zoom. The key queries scan the visible events
 * instead, so they depend on the cutoff m_kept_from, which erase_event and put_event_first shift
 * along with the list.
 */
#include "gui/input_state.hpp"

#include <algorithm>
#include <cmath>

namespace gui::input_state {

namespace {

    // How far one line of wheel scrolling goes, in points (a notch of a
    // mouse wheel is three).
    constexpr float LINE_SCROLL_POINTS = 40.0f;

    // Joins several lambdas into one callable, so that std::visit picks the handler by event type
    // and the generic one takes the rest.
    template<typename... Ts> struct Overloaded : Ts... {
        using Ts::operator()...;
    };
    template<typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

void InputState::begin_pass(input::RawInput& raw, float pixels_per_point_, bool first_pass)
{
    pixels_per_point = pixels_per_point_;
    pointer.pressed = {};
    pointer.released = {};
    pointer.delta = {};
    smooth_scroll_delta = {};
    zoom_delta = 1.0f;
    pinch_delta = 1.0f;
    zoom_wheel_delta = {};
    m_events.clear();
    // The maximum stands for "nothing kept": events() takes the smaller of this and the list's
    // size, so the whole list shows.
    m_kept_from = std::numeric_limits<std::size_t>::max();
    m_hovered_files.clear();
    m_dropped_files.clear();
    if (!first_pass)
        return; // a second pass of the same frame sees the same state, without the events again

    if (raw.screen_rect && raw.screen_rect->is_positive_or_zero())
        screen_rect = *raw.screen_rect;
    // Without a clock, time advances by the prediction stored on the previous frame, as
    // predicted_dt is only replaced further down: 2.0 with a stored 0.5 gives 2.5.
    double new_time = raw.time ? *raw.time : time + static_cast<double>(predicted_dt);
    // The first frame has no earlier time to subtract, so it takes the prediction. A clock that
    // runs backwards gives 0, not a negative step.
    unstable_dt = m_have_time ? static_cast<float>(std::max(0.0, new_time - time)) : raw.predicted_dt;
    time = new_time;
    m_have_time = true;
    predicted_dt = raw.predicted_dt > 0.0f ? raw.predicted_dt : 1.0f / 60.0f;
    if (raw.double_click_seconds && *raw.double_click_seconds > 0.0 && std::isfinite(*raw.double_click_seconds))
        double_click_seconds = *raw.double_click_seconds;
    modifiers = raw.modifiers;
    focused = raw.focused;
    viewport = raw.viewport;
    max_texture_side = std::min<std::size_t>(raw.max_texture_side.value_or(2048), 2048);

    // Our vectors were cleared above, so the swap hands the caller empty ones that still own their
    // storage.
    std::swap(m_events, raw.events);
    std::swap(m_hovered_files, raw.hovered_files);
    std::swap(m_dropped_files, raw.dropped_files);
    // Runs after the snapshot is copied, so events override the modifiers and focus set there, and
    // page scrolling is measured with the new screen_rect.
    for (Event const& event : m_events)
        apply(event);
}

Vec2 InputState::wheel_points(input::MouseWheelEvent const& e) const
{
    switch (e.unit) {
    case input::MouseWheelUnit::Point:
        return e.delta;
    case input::MouseWheelUnit::Line:
        // A delta of 3 lines becomes 120 points.
        return e.delta * LINE_SCROLL_POINTS;
    case input::MouseWheelUnit::Page:
        return e.delta * screen_rect.height();
    }
    return e.delta;
}

void InputState::apply(Event const& event)
{
    std::visit(Overloaded {
                   [this](input::KeyEvent const& e) {
                       m_keys_down[index(e.key)] = e.pressed;
                       modifiers = e.modifiers;
                   },
                   [this](input::PointerMovedEvent const& e) {
                       // With no known position there is nothing to measure from, so a pointer
                       // that comes back into the window adds no jump. Moves from x = 10 to 14 to
                       // 11 add 4 and -3, which makes 1.
                       if (pointer.latest_pos)
                           pointer.delta += e.pos - *pointer.latest_pos;
                       pointer.latest_pos = e.pos;
                   },
                   [this](input::PointerButtonEvent const& e) {
                       auto b = static_cast<std::size_t>(e.button);
                       pointer.latest_pos = e.pos;
                       pointer.down[b] = e.pressed;
                       if (e.pressed) {
                           // pressed and released stay set for the pass, so a click that starts
                           // and ends within one frame shows both although down ends up false.
                           pointer.pressed[b] = true;
                           pointer.press_origin = e.pos;
                       } else {
                           pointer.released[b] = true;
                       }
                   },
                   [this](input::PointerGoneEvent const&) { pointer.latest_pos.reset(); },
                   [this](input::MouseWheelEvent const& e) { smooth_scroll_delta += wheel_points(e); },
                   [this](input::ZoomEvent const& e) {
                       // Added before the factor is checked, so the wheel's motion counts even if
                       // the factor is rejected.
                       if (e.wheel)
                           zoom_wheel_delta += wheel_points(*e.wheel);
                       // A zero, infinite or NaN factor would spoil the product for the rest of
                       // the frame.
                       if (!std::isfinite(e.factor) || !(e.factor > 0.0f))
                           return;
                       zoom_delta *= e.factor;
                       // A pinch of 1.5 and a wheel zoom of 2 give a zoom_delta of 3 but a
                       // pinch_delta of 1.5.
                       if (!e.wheel)
                           pinch_delta *= e.factor;
                   },
                   [this](input::WindowFocusedEvent const& e) {
                       focused = e.focused;
                       if (!e.focused)
                           m_keys_down.reset(); // releases are not delivered to an unfocused window
                   },
                   [](auto const&) {},
               },
        event);
}

void InputState::erase_event(std::size_t index)
{
    if (index >= m_events.size())
        return;
    m_events.erase(m_events.begin() + static_cast<std::ptrdiff_t>(index));
    // Removing an event ahead of the cutoff moves the kept ones down by one: with a cutoff of 4,
    // erasing index 1 makes it 3, and the same events stay kept.
    if (index < m_kept_from && m_kept_from != std::numeric_limits<std::size_t>::max())
        --m_kept_from;
}

void InputState::put_event_first(Event event)
{
    // Must come before the move below, which leaves the event's contents unspecified.
    apply(event);
    m_events.insert(m_events.begin(), std::move(event));
    // Adding one to the maximum would wrap to 0 and hold back every event.
    if (m_kept_from != std::numeric_limits<std::size_t>::max())
        ++m_kept_from;
}

bool InputState::key_pressed(Key key) const
{
    // Searches only the visible events, so a press kept for the next frame is not reported here,
    // though key_down already reflects it.
    std::span<Event const> const shown = events();
    return std::any_of(shown.begin(), shown.end(), [key](Event const& e) {
        auto* k = std::get_if<input::KeyEvent>(&e);
        return k && k->key == key && k->pressed;
    });
}

bool InputState::key_released(Key key) const
{
    // Losing focus clears the held keys without adding release events, so that alone doesn't count
    // as a release.
    std::span<Event const> const shown = events();
    return std::any_of(shown.begin(), shown.end(), [key](Event const& e) {
        auto* k = std::get_if<input::KeyEvent>(&e);
        return k && k->key == key && !k->pressed;
    });
}

bool InputState::any_button_down() const
{
    return std::any_of(pointer.down.begin(), pointer.down.end(), [](bool d) { return d; });
}

} // namespace gui::input_state
