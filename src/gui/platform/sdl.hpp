#pragma once
// The window and event loop over SDL2 with an OpenGL 3.3 core context.
// Every SDL event becomes a toolkit event, in the order SDL delivered it:
// a key press and the text it typed stay in that order, however many arrive
// within one frame.

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/app.hpp"
#include "gui/input.hpp"
#include "gui/math.hpp"
#include "wendle_shared/result.hpp"

namespace gui::platform::sdl {

struct NativeOptions {
    std::string title = "wendle";
    math::Vec2 inner_size { 1024.0f, 768.0f };
    bool resizable = true;
    bool vsync = true;
    /// Clears to transparent where the window system supports it.
    bool transparent = false;
    /// Pixels per point to use instead of the screen's (for tests at 2x).
    std::optional<float> pixels_per_point;
    /// The smallest size the user can give the window, in points.
    std::optional<math::Vec2> min_inner_size;
    /// Straight-alpha RGBA rows, `width` × `height` pixels.
    struct Icon {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;
    };
    /// The picture the window system shows for the window; none keeps its own.
    std::optional<Icon> icon;
    /// A picture still being drawn elsewhere when the window opens.
    class IconSource {
    public:
        virtual ~IconSource() = default;
        /// Whether `take` would give at once.
        virtual bool ready() const = 0;
        /// The picture, waiting for it if need be; none when it couldn't be
        /// drawn. Asked once, on the window's thread.
        virtual std::optional<Icon> take() = 0;
    };
    /// Taken in place of `icon`: put on while the window opens if it is ready
    /// by then, else waited for once the application is made, before the
    /// first frame.
    std::shared_ptr<IconSource> late_icon;
    /// The name the desktop groups the window under (WM_CLASS, the app id).
    std::string app_id;
    /// Where the window's top-left corner goes, in screen units; centred when absent.
    std::optional<math::Pos2> position;
    bool maximized = false;
    /// Shrinks and moves the window to fit the usable area of the screen it
    /// opens on (see `fit_window`); a window drawn for a picture of a given
    /// size keeps the size asked for.
    bool fit_screen = false;
};

/// The OpenGL strings of the context the window got.
struct GlInfo {
    std::string renderer; ///< GL_RENDERER
    std::string version; ///< GL_VERSION
    std::string vendor; ///< GL_VENDOR
};

/// What the creator of the application gets once the window and its context exist.
struct CreationContext {
    Context& ctx;
    SDL_Window* window;
    GlInfo gl;
    /// Bits of alpha the default framebuffer got: 0 means the window can't be see-through.
    int alpha_bits = 0;
    /// Whether the desktop composites windows; without it alpha shows nothing behind.
    bool composited = false;
    /// Sees every SDL event before the toolkit translates it (window restores,
    /// the start and end of drops...); set it from the creator to listen.
    std::function<void(SDL_Event const&)> on_event;
};

using Creator = std::function<std::unique_ptr<App>(CreationContext&)>;

/// Turns SDL events into toolkit events. Kept apart from the window so tests
/// can feed it events without a display.
class EventTranslator {
public:
    /// Window coordinates per point: (drawable pixels / window units) / pixels per point.
    float points_per_window_unit = 1.0f;
    /// Reads the clipboard for paste events; none gives empty pastes.
    std::function<std::string()> clipboard;
    /// The frame clock's seconds and SDL's milliseconds at one moment of
    /// this frame: events stamped by SDL are placed on the frame clock by
    /// how long before that moment they happened.
    double clock_now = 0.0;
    std::uint32_t ticks_now = 0;

    /// Appends the toolkit events for `event` to `raw`, and notes window state
    /// (focus, close requests) in it.
    void translate(SDL_Event const& event, input::RawInput& raw);
    /// The input method was switched on or off by the platform layer.
    void ime_switched(bool enabled, input::RawInput& raw);

    bool ime_enabled() const { return m_ime_enabled; }
    bool minimized() const { return m_minimized; }
    bool maximized() const { return m_maximized; }

    /// When an event SDL stamped at `timestamp` happened, on the frame clock.
    double event_time(std::uint32_t timestamp) const;

private:
    void preedit(std::string text, input::RawInput& raw);

    bool m_composing = false;
    /// The last event translated was a key press that became a key event.
    bool m_after_press = false;
    /// The last event translated was a key press with Ctrl or Command held
    /// and no Alt, named by the toolkit or not.
    bool m_after_command_press = false;
    bool m_ime_enabled = false;
    bool m_minimized = false;
    bool m_maximized = false;
};

/// Where the window lies on the desktop, in points.
struct Placement {
    std::optional<math::Rect> outer;
    std::optional<math::Vec2> monitor;
};

/// The frame's widths around the content area, in window units.
struct Borders {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

/// From SDL's figures in window units: `client` is the content area,
/// `display` the bounds of the display SDL counts the window on. The outer
/// rectangle is the content area grown by the borders; the monitor's size is
/// given only when the outer rectangle overlaps that display, since SDL names
/// the nearest display even for a window on none.
Placement placement(SDL_Rect const& client, Borders const& borders, std::optional<SDL_Rect> const& display,
    float points_per_window_unit);

/// The content area's position, in window units, that puts the frame's
/// outer top-left corner at `corner` points.
SDL_Point client_position(math::Pos2 corner, Borders const& borders, float points_per_window_unit);

/// Room left for the frame the window manager draws around a window, whose
/// size isn't known before the window is shown, in window units.
inline constexpr int FRAME_ROOM_WIDTH = 16;
inline constexpr int FRAME_ROOM_HEIGHT = 40;

/// Where a new window's content goes and how big it is, in window units,
/// on a display whose usable area (the screen less its panels) is `usable`:
/// the size asked for, shrunk to fit the area with room for the frame but
/// never below `min_size`; centred in the area, or at `position` moved only
/// as far as it takes to keep the window in the area. A position outside the
/// area altogether (a screen since unplugged) is kept for the frame's own
/// repair.
SDL_Rect fit_window(
    math::Vec2 size, std::optional<math::Pos2> position, SDL_Rect const& usable, std::optional<math::Vec2> min_size);

/// The toolkit key for an SDL key code, if it has one.
std::optional<input::Key> key_from_sdl(SDL_Keycode key);
input::Modifiers modifiers_from_sdl(std::uint16_t mod);

/// Opens the window and runs frames until it closes, then calls the app's exit
/// step. Fails when there is no display or no OpenGL 3.3.
wendle_shared::Result<void> run(NativeOptions const& options, App& app);

/// The same, with the application made by `create` once the window, its
/// context and the renderer exist, before the first frame.
wendle_shared::Result<void> run(NativeOptions const& options, Creator const& create);

} // namespace gui::platform::sdl
