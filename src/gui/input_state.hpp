#pragma once
// The input as a frame reads it: the events of this frame, in order, plus
// what they add up to (keys held, pointer position, scrolling, zoom).

#include <array>
#include <bitset>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "gui/input.hpp"

namespace gui::input_state {

using input::Event;
using input::Key;
using input::Modifiers;
using input::PointerButton;
using math::Pos2;
using math::Rect;
using math::Vec2;

inline constexpr std::size_t KEY_COUNT = static_cast<std::size_t>(input::LAST_KEY) + 1;

struct PointerState {
    /// Where the pointer was last seen over the window; none after it left.
    std::optional<Pos2> latest_pos;
    /// Where the last press happened.
    std::optional<Pos2> press_origin;
    std::array<bool, input::POINTER_BUTTON_COUNT> down {};
    std::array<bool, input::POINTER_BUTTON_COUNT> pressed {};
    std::array<bool, input::POINTER_BUTTON_COUNT> released {};
    Vec2 delta;
};

class InputState {
public:
    /// Takes a new frame's input: the events move in (the raw input gets back
    /// the previous frame's emptied storage, so steady frames do not allocate).
    void begin_pass(input::RawInput& raw, float pixels_per_point, bool first_pass);

    double time = 0.0;
    /// Seconds since the last frame, as measured.
    float unstable_dt = 1.0f / 60.0f;
    float predicted_dt = 1.0f / 60.0f;
    /// Two clicks of one button on one widget closer than this make a double click.
    double double_click_seconds = input::DEFAULT_DOUBLE_CLICK_SECONDS;
    Rect screen_rect { { 0.0f, 0.0f }, { 10000.0f, 10000.0f } };
    float pixels_per_point = 1.0f;
    Modifiers modifiers;
    bool focused = true;
    std::size_t max_texture_side = 2048;
    input::ViewportInfo viewport;
    PointerState pointer;
    /// Scrolled this frame, in points.
    Vec2 smooth_scroll_delta;
    /// Product of this frame's zoom events (1 for none).
    float zoom_delta = 1.0f;
    /// Product of this frame's zoom events that came from a pinch, not the wheel.
    float pinch_delta = 1.0f;
    /// What the wheel scrolled this frame while Ctrl turned it into zoom
    /// events, in points (not part of `smooth_scroll_delta`).
    Vec2 zoom_wheel_delta;

    /// This frame's events, as far as they are the frame's: what came after
    /// the focus moved may be kept for the next frame (`keep_from`).
    std::span<Event const> events() const { return { m_events.data(), std::min(m_kept_from, m_events.size()) }; }
    /// The events kept for the next frame, in order.
    std::span<Event const> kept() const { return std::span<Event const>(m_events).subspan(events().size()); }
    /// Keeps the events from `index` on out of the rest of this pass.
    void keep_from(std::size_t index) { m_kept_from = std::min(m_kept_from, index); }
    std::vector<input::HoveredFile> const& hovered_files() const { return m_hovered_files; }
    std::vector<input::DroppedFile> const& dropped_files() const { return m_dropped_files; }

    /// Takes the event at `index` out of this pass; for a step that claims
    /// events before any widget reads them (`Context::erase_event`).
    void erase_event(std::size_t index);
    /// Puts `event` before every other event of this pass.
    void put_event_first(Event event);

    bool key_down(Key key) const { return m_keys_down[index(key)]; }
    /// Pressed this frame (auto-repeats included).
    bool key_pressed(Key key) const;
    bool key_released(Key key) const;
    bool button_down(PointerButton b) const { return pointer.down[static_cast<std::size_t>(b)]; }
    bool button_pressed(PointerButton b) const { return pointer.pressed[static_cast<std::size_t>(b)]; }
    bool button_released(PointerButton b) const { return pointer.released[static_cast<std::size_t>(b)]; }
    bool any_button_down() const;
    /// Whether anything happened that a frame should react to.
    bool has_events() const { return !m_events.empty() || !m_dropped_files.empty() || !m_hovered_files.empty(); }

private:
    static std::size_t index(Key key) { return static_cast<std::size_t>(key); }
    void apply(Event const& event);
    Vec2 wheel_points(input::MouseWheelEvent const& e) const;

    std::vector<Event> m_events;
    std::size_t m_kept_from = std::numeric_limits<std::size_t>::max();
    std::vector<input::HoveredFile> m_hovered_files;
    std::vector<input::DroppedFile> m_dropped_files;
    std::bitset<KEY_COUNT> m_keys_down;
    bool m_have_time = false;
};

} // namespace gui::input_state

namespace gui {
using input_state::InputState;
} // namespace gui
