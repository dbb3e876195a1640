#pragma once
// What a frame is given: the platform's events since the last frame, in the
// order they happened, and the state of the window.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "gui/accessibility.hpp"
#include "gui/math.hpp"
#include "gui/style.hpp"
#include "gui/texture.hpp"
#include "wendle_shared/keys.hpp"

namespace gui::input {

using math::Pos2;
using math::Rect;
using math::Vec2;

/// Logical keys, defined below the toolkit so that the keymap, which is
/// settings' data, names them without it.
using wendle_shared::keys::Key;
using wendle_shared::keys::LAST_KEY;

/// The key's name as shortcuts show it ("A", "Enter", "F5").
char const* key_name(Key key);

struct Modifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    /// The Command key on macOS (never set elsewhere).
    bool mac_cmd = false;
    /// The platform's shortcut modifier: Command on macOS, Ctrl elsewhere.
    bool command = false;

    constexpr bool is_none() const { return !alt && !ctrl && !shift && !mac_cmd && !command; }
    constexpr bool operator==(Modifiers const&) const = default;
};

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Extra1, Extra2 };
inline constexpr int POINTER_BUTTON_COUNT = 5;

enum class MouseWheelUnit : std::uint8_t { Point, Line, Page };

struct KeyEvent {
    Key key;
    bool pressed = true;
    /// Set for auto-repeated presses while the key is held.
    bool repeat = false;
    Modifiers modifiers;
};

/// Typed text (not control characters); arrives after the key press that made it.
struct TextEvent {
    std::string text;
    /// The platform delivered it with the key press right before it among
    /// the events, as that press's own text (not an input method's commit):
    /// whatever takes the press for a shortcut takes this text with it.
    bool from_press = false;
};

// A clipboard event made from a key press carries that press, so that a
// shortcut on the same keys (Shift+Delete, say) can still be given it back.
struct CopyEvent {
    std::optional<KeyEvent> press = std::nullopt;
};
struct CutEvent {
    std::optional<KeyEvent> press = std::nullopt;
};
struct PasteEvent {
    std::string text;
    std::optional<KeyEvent> press = std::nullopt;
};

struct PointerMovedEvent {
    Pos2 pos;
};

/// Raw relative motion, unaffected by acceleration or the window's edge.
struct MouseMovedEvent {
    Vec2 delta;
};

struct PointerButtonEvent {
    Pos2 pos;
    PointerButton button = PointerButton::Primary;
    bool pressed = true;
    Modifiers modifiers;
    /// When it happened, in seconds on the frame clock (`RawInput::time`),
    /// as the window system stamped it; none takes the frame's time. Double
    /// clicks are timed by it, so a slow frame between the two clicks
    /// doesn't split them.
    std::optional<double> time = std::nullopt;
};

/// The pointer left the window.
struct PointerGoneEvent { };

struct MouseWheelEvent {
    MouseWheelUnit unit = MouseWheelUnit::Line;
    Vec2 delta;
    Modifiers modifiers;
};

/// Multiply the zoom by `factor`: a pinch, or Ctrl with the scroll wheel.
struct ZoomEvent {
    float factor = 1.0f;
    /// The wheel's own motion when Ctrl with the wheel made this zoom; none
    /// for a pinch. A canvas that zooms in its own steps reads this instead.
    std::optional<MouseWheelEvent> wheel = {};
};

enum class ImeKind : std::uint8_t { Enabled, Preedit, Commit, Disabled };

/// Input-method composition: enabled, then preedit texts while composing, a
/// commit of the final text, and disabled.
struct ImeEvent {
    ImeKind kind = ImeKind::Enabled;
    std::string text;
};

struct WindowFocusedEvent {
    bool focused = true;
};

/// The answer to a screenshot command: the rendered frame, premultiplied RGBA.
struct ScreenshotEvent {
    std::shared_ptr<const texture::ColorImage> image;
    /// The `user_data` of the command that asked for it.
    std::uint64_t user_data = 0;
};

using Event = std::variant<KeyEvent, TextEvent, CopyEvent, CutEvent, PasteEvent, PointerMovedEvent, MouseMovedEvent,
    PointerButtonEvent, PointerGoneEvent, MouseWheelEvent, ZoomEvent, ImeEvent, WindowFocusedEvent, ScreenshotEvent,
    accessibility::ActionRequest>;

/// Whether the keyboard made the event: a key, text, a composition, or an
/// edit of the clipboard.
bool from_keyboard(Event const& event);

/// Whether the event after the key press at `press` is the text that press
/// typed, which must go wherever the press goes: a shortcut that takes the
/// press (Ctrl+= zooming) would otherwise still type its "=".
bool press_typed(std::span<Event const> events, std::size_t press);

/// Two clicks closer than this in time make a double click where the
/// desktop doesn't say.
inline constexpr double DEFAULT_DOUBLE_CLICK_SECONDS = 0.4;

struct HoveredFile {
    std::filesystem::path path;
    std::string mime;
};

struct DroppedFile {
    std::filesystem::path path;
    std::string mime;
};

/// What the platform knows of the window this frame.
struct ViewportInfo {
    /// Physical pixels per point of the screen the window is on.
    std::optional<float> native_pixels_per_point;
    /// The window's content area, in points.
    std::optional<Rect> inner_rect;
    /// The whole window with the frame the window manager drew around it, in
    /// points on the desktop; none where the platform can't tell.
    std::optional<Rect> outer_rect;
    /// The size in points of the monitor the window is on; none when the
    /// window lies on no monitor (or the platform can't tell).
    std::optional<Vec2> monitor_size;
    std::optional<bool> minimized;
    std::optional<bool> maximized;
    std::optional<bool> fullscreen;
    std::optional<bool> focused;
    std::optional<bool> occluded;
    /// Whether the system shows dark or light windows; none where the platform
    /// can't tell (SDL2 has no such query).
    std::optional<style::Theme> system_theme;
    /// The user asked to close the window (a close command may cancel it later).
    bool close_requested = false;
    /// An assistive technology (a screen reader) is reading the window's
    /// accessibility tree now; never set where the platform has no bridge to
    /// one.
    bool screen_reader = false;
};

struct RawInput {
    /// The drawable area in points; none keeps the last one.
    std::optional<Rect> screen_rect;
    ViewportInfo viewport;
    /// The largest texture side the GPU accepts; the toolkit never asks more than 2048.
    std::optional<std::size_t> max_texture_side;
    /// Seconds on the application's clock; none lets the toolkit keep its own.
    std::optional<double> time;
    /// The expected duration of the next frame, in seconds.
    float predicted_dt = 1.0f / 60.0f;
    /// The desktop's double-click time in seconds; none keeps the last one
    /// (`DEFAULT_DOUBLE_CLICK_SECONDS` at first).
    std::optional<double> double_click_seconds;
    /// The modifiers held at the end of this input.
    Modifiers modifiers;
    std::vector<Event> events;
    std::vector<HoveredFile> hovered_files;
    std::vector<DroppedFile> dropped_files;
    /// Whether the window has keyboard focus.
    bool focused = true;

    /// Keeps the vectors' storage for reuse, dropping their contents.
    void clear_events()
    {
        events.clear();
        hovered_files.clear();
        dropped_files.clear();
    }
};

} // namespace gui::input

namespace gui {
using input::Event;
using input::Key;
using input::Modifiers;
using input::PointerButton;
using input::RawInput;
} // namespace gui
