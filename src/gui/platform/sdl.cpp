/*
 * Opens an SDL window with an OpenGL context and runs an application in it, frame after frame,
 * until it closes. `run` prepares the environment before SDL starts, then makes a Window, which
 * owns the SDL objects, and a Runner, which owns the loop. In a frame, SDL's events pass through
 * the EventTranslator into one raw input, the toolkit's context runs the app on it, and the output
 * goes to the screen reader bridge, the window and the renderer. What a frame produces as input,
 * such as a screenshot, is delivered with the next one. Scale converts between points, window
 * units and drawable pixels.
 */
#include "gui/platform/sdl.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "gui/output.hpp"
#include "gui/platform/atspi.hpp"
#include "gui/platform/compositor.hpp"
#include "gui/platform/desktop.hpp"
#include "gui/platform/environment.hpp"
#include "gui/platform/window_move.hpp"
#include "gui/render/gl.hpp"
#include "gui/tessellator.hpp"

namespace gui::platform::sdl {

using input::Key;
using wendle_shared::ErrorKind;
using wendle_shared::fail;

namespace {

    // SDL counts a wheel in notches, and a notch moves three lines, as on
    // the rest of the desktop.
    constexpr float LINES_PER_NOTCH = 3.0f;
    // A device that scrolls smoothly (a touchpad) comes in fractions of a
    // notch: SDL divides the pixels it was given by ten.
    constexpr float PIXELS_PER_SMOOTH_UNIT = 10.0f;

} // namespace

// Maps whole runs of keys by their distance from the first: SDLK_c is 2 past SDLK_a and gives the
// key 2 past Key::A. This holds only while Key lists these letters, digits and function keys in
// order without gaps. A key with no counterpart gives none, and the translator then sends no key
// event for it.
std::optional<Key> key_from_sdl(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (key - SDLK_0));
    // SDL numbers the keypad from 1 to 9 and puts 0 after the 9, so the keypad's 0 can't be part
    // of this run and has its own case in the switch.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (key - SDLK_KP_1));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (key - SDLK_F1));
    if (key >= SDLK_F13 && key <= SDLK_F20)
        return static_cast<Key>(static_cast<int>(Key::F13) + (key - SDLK_F13));
    if (key >= SDLK_F21 && key <= SDLK_F24)
        return static_cast<Key>(static_cast<int>(Key::F21) + (key - SDLK_F21));
    switch (key) {
    case SDLK_EXCLAIM:
        return Key::Exclamationmark;
    case SDLK_AC_BACK:
        return Key::BrowserBack;
    case SDLK_DOWN:
        return Key::ArrowDown;
    case SDLK_LEFT:
        return Key::ArrowLeft;
    case SDLK_RIGHT:
        return Key::ArrowRight;
    case SDLK_UP:
        return Key::ArrowUp;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_INSERT:
        return Key::Insert;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    case SDLK_PAGEUP:
        return Key::PageUp;
    case SDLK_PAGEDOWN:
        return Key::PageDown;
    case SDLK_COPY:
        return Key::Copy;
    case SDLK_CUT:
        return Key::Cut;
    case SDLK_PASTE:
        return Key::Paste;
    case SDLK_COLON:
        return Key::Colon;
    case SDLK_COMMA:
        return Key::Comma;
    case SDLK_BACKSLASH:
        return Key::Backslash;
    case SDLK_SLASH:
    case SDLK_KP_DIVIDE:
        return Key::Slash;
    case SDLK_QUESTION:
        return Key::Questionmark;
    case SDLK_LEFTBRACKET:
        return Key::OpenBracket;
    case SDLK_RIGHTBRACKET:
        return Key::CloseBracket;
    case SDLK_BACKQUOTE:
        return Key::Backtick;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        return Key::Minus;
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD:
        return Key::Period;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
        return Key::Plus;
    case SDLK_EQUALS:
    case SDLK_KP_EQUALS:
        return Key::Equals;
    case SDLK_SEMICOLON:
        return Key::Semicolon;
    case SDLK_QUOTE:
        return Key::Quote;
    case SDLK_KP_0:
        return Key::Num0;
    default:
        return std::nullopt;
    }
}

// Works out the frame's outer rectangle and the display's size, both in points. The borders are
// added in whole window units before scaling: a client at x 100, 800 wide, with borders of 5 spans
// 95 to 905, and at 0.5 points per unit 47.5 to 452.5.
Placement placement(SDL_Rect const& client, Borders const& borders, std::optional<SDL_Rect> const& display,
    float points_per_window_unit)
{
    float const k = points_per_window_unit;
    int const left = client.x - borders.left;
    int const top = client.y - borders.top;
    int const right = client.x + client.w + borders.right;
    int const bottom = client.y + client.h + borders.bottom;
    Placement placed;
    placed.outer = math::Rect::from_min_max({ static_cast<float>(left) * k, static_cast<float>(top) * k },
        { static_cast<float>(right) * k, static_cast<float>(bottom) * k });
    if (display && display->w > 0 && display->h > 0) {
        // The comparisons are strict, so a window that only touches the display isn't on it: with
        // a display from 0 to 1920, a window starting at 1920 leaves the monitor unset.
        bool const overlaps = left < display->x + display->w && display->x < right && top < display->y + display->h
            && display->y < bottom;
        if (overlaps)
            placed.monitor = math::Vec2 { static_cast<float>(display->w) * k, static_cast<float>(display->h) * k };
    }
    return placed;
}

// Chooses a client rectangle for a new window that leaves room for the frame the window manager
// adds. The size is settled first, since both centring and clamping depend on it.
SDL_Rect fit_window(
    math::Vec2 size, std::optional<math::Pos2> position, SDL_Rect const& usable, std::optional<math::Vec2> min_size)
{
    // Rounding an infinity or NaN to an integer has no defined result, so these become 0; for a
    // size, the minimum below then raises it to at least 1.
    auto const whole = [](float v) { return std::isfinite(v) ? static_cast<int>(std::lround(v)) : 0; };
    int const least_w = min_size ? std::max(whole(min_size->x), 1) : 1;
    int const least_h = min_size ? std::max(whole(min_size->y), 1) : 1;
    int const room_w = usable.w - FRAME_ROOM_WIDTH;
    int const room_h = usable.h - FRAME_ROOM_HEIGHT;
    SDL_Rect out {};
    // The minimum is applied last and so wins over the room: with 600 units of room and a minimum
    // of 800, the window is 800 wide and runs past the area.
    out.w = std::max(std::min(whole(size.x), room_w), least_w);
    out.h = std::max(std::min(whole(size.y), room_h), least_h);
    // Example: a window of 300 asked for at 900, in an area from 0 to 1000 with 20 kept for the
    // frame, moves to 1000 - 300 - 20 = 680. One of 1200 would get -220 and starts at 0 instead.
    auto const inside = [&](int at, int length, int from, int span, int frame) {
        // Kept off the far edge first, so a window larger than the area
        // still starts at its near edge.
        return std::max(std::min(at, from + span - length - frame), from);
    };
    // Without a position the window is centred together with its frame room. When there is no
    // space left over, the half would be negative, and the window starts at the area's near edge.
    if (!position) {
        out.x = usable.x + std::max((usable.w - out.w - FRAME_ROOM_WIDTH) / 2, 0);
        out.y = usable.y + std::max((usable.h - out.h - FRAME_ROOM_HEIGHT) / 2, 0);
        return out;
    }
    out.x = whole(position->x);
    out.y = whole(position->y);
    // Only a window that at least partly shows on the area is pulled inside it. One wholly outside
    // keeps the position it was asked for.
    bool const on_area = out.x < usable.x + usable.w && out.x + out.w > usable.x && out.y < usable.y + usable.h
        && out.y + out.h > usable.y;
    if (on_area) {
        out.x = inside(out.x, out.w, usable.x, usable.w, FRAME_ROOM_WIDTH);
        out.y = inside(out.y, out.h, usable.y, usable.h, FRAME_ROOM_HEIGHT);
    }
    return out;
}

// The way back from `placement`: takes the outer corner in points and gives the client's corner in
// window units, which is what SDL positions. At 0.5 points per unit and a left border of 5, a
// corner at 50 points gives 100 + 5 = 105. A factor that isn't positive counts as 1, which avoids
// dividing by zero.
SDL_Point client_position(math::Pos2 corner, Borders const& borders, float points_per_window_unit)
{
    float const units = points_per_window_unit > 0.0f ? 1.0f / points_per_window_unit : 1.0f;
    return { static_cast<int>(std::lround(corner.x * units)) + borders.left,
        static_cast<int>(std::lround(corner.y * units)) + borders.top };
}

// KMOD_ALT, KMOD_CTRL and KMOD_SHIFT each cover the left and the right key, so either one sets the
// flag.
input::Modifiers modifiers_from_sdl(std::uint16_t mod)
{
    input::Modifiers m;
    m.alt = (mod & KMOD_ALT) != 0;
    m.ctrl = (mod & KMOD_CTRL) != 0;
    m.shift = (mod & KMOD_SHIFT) != 0;
#ifdef __APPLE__
    m.mac_cmd = (mod & KMOD_GUI) != 0;
    m.command = m.mac_cmd;
#else
    // `command` is the modifier shortcuts are tested with: Ctrl here, the Command key on macOS.
    // Code that tests `command` therefore needs no platform check of its own.
    m.command = m.ctrl;
#endif
    return m;
}

namespace {

    std::optional<input::PointerButton> button_from_sdl(std::uint8_t button)
    {
        switch (button) {
        case SDL_BUTTON_LEFT:
            return input::PointerButton::Primary;
        case SDL_BUTTON_RIGHT:
            return input::PointerButton::Secondary;
        case SDL_BUTTON_MIDDLE:
            return input::PointerButton::Middle;
        case SDL_BUTTON_X1:
            return input::PointerButton::Extra1;
        case SDL_BUTTON_X2:
            return input::PointerButton::Extra2;
        default:
            return std::nullopt;
        }
    }

    // The clipboard shortcuts become clipboard events, which text fields act on;
    // a keymap that binds them to commands turns them back into key presses.
    std::optional<input::Event> clipboard_event(
        Key key, input::Modifiers const& m, bool repeat, EventTranslator const& t)
    {
        input::KeyEvent press { key, true, repeat, m };
        auto paste = [&]() -> input::Event {
            return input::PasteEvent { t.clipboard ? t.clipboard() : std::string(), press };
        };
        // Insert and Delete depend on exactly one of Ctrl and Shift: Ctrl+Insert copies,
        // Shift+Insert pastes and Shift+Delete cuts. With both held none of them matches, and
        // neither does Ctrl+Shift+C; those stay ordinary key presses. The clipboard is read only
        // once a paste has matched.
        if (key == Key::Copy || (m.command && !m.shift && !m.alt && key == Key::C)
            || (m.ctrl && !m.shift && key == Key::Insert))
            return input::CopyEvent { press };
        if (key == Key::Cut || (m.command && !m.shift && !m.alt && key == Key::X)
            || (m.shift && !m.ctrl && key == Key::Delete))
            return input::CutEvent { press };
        if (key == Key::Paste || (m.command && !m.shift && !m.alt && key == Key::V)
            || (m.shift && !m.ctrl && key == Key::Insert))
            return paste();
        return std::nullopt;
    }

} // namespace

// Records that text input was turned on or off and reports it only when it changed. A composition
// under way is forgotten, so that text arriving later isn't taken for its commit. Runner calls
// this after the context has run, which leaves the event in the raw input for the next frame.
void EventTranslator::ime_switched(bool enabled, input::RawInput& raw)
{
    if (enabled == m_ime_enabled)
        return;
    m_ime_enabled = enabled;
    m_composing = false;
    raw.events.push_back(input::ImeEvent { enabled ? input::ImeKind::Enabled : input::ImeKind::Disabled, {} });
}

// Handles a composition's changing text. "ni" starts one, an empty text then ends it and is passed
// on so the field can clear what it shows, and a second empty text is dropped because nothing is
// being composed.
void EventTranslator::preedit(std::string text, input::RawInput& raw)
{
    if (text.empty() && !m_composing)
        return;
    // Has to come before the next line, which moves the text away.
    m_composing = !text.empty();
    raw.events.push_back(input::ImeEvent { input::ImeKind::Preedit, std::move(text) });
}

// Turns SDL's millisecond stamp into the toolkit's seconds, so that clicks are timed by when they
// happened and not by when a frame got to them. At tick 5000, a stamp of 4900 gives clock_now -
// 0.1. A stamp of 105 read at tick 100 wraps to a huge age and counts as now.
double EventTranslator::event_time(std::uint32_t timestamp) const
{
    // Unsigned, so a tick count that wrapped between the two still gives the age.
    std::uint32_t const age = ticks_now - timestamp;
    // An event stamped after the moment (a clock read out of order) or long
    // before it (a stamp from elsewhere) happened now, as far as we can tell.
    if (age > 60'000u)
        return clock_now;
    return clock_now - static_cast<double>(age) / 1000.0;
}

// Appends to `raw` what one SDL event means to the toolkit; one event may give none, one or two.
// points_per_window_unit, clock_now and ticks_now have to be set for the frame beforehand.
// Composition, the minimized and maximized state and the two flags about the last press carry over
// between calls, so events must come in SDL's order. The text of a drop or an extended edit is
// freed here, so the event's pointers can't be used afterwards.
void EventTranslator::translate(SDL_Event const& event, input::RawInput& raw)
{
    auto to_points = [this](float x, float y) { return math::Pos2 { x, y } * points_per_window_unit; };
    // SDL sends a key's text right after its press: text that follows any
    // other event (a key SDL names but we don't, a composition) is no press's.
    bool const after_press = std::exchange(m_after_press, false);
    // Both flags are cleared as they are read, so they hold for the very next event only; a key
    // press further down sets them again.
    bool const after_command_press = std::exchange(m_after_command_press, false);
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        auto key = key_from_sdl(event.key.keysym.sym);
        input::Modifiers mods = modifiers_from_sdl(event.key.keysym.mod);
        // Set even for a key without a counterpart, because SDL's button and wheel events carry no
        // modifiers and take theirs from here.
        raw.modifiers = mods;
        // Ctrl (Command on macOS) makes no text: X11 still gives Ctrl+= and
        // Ctrl+Shift+= their "=" and "+". With Alt it may be AltGr, which does.
        m_after_command_press = event.type == SDL_KEYDOWN && (mods.ctrl || mods.mac_cmd) && !mods.alt;
        if (!key)
            break;
        bool pressed = event.type == SDL_KEYDOWN;
        if (pressed) {
            // Only the press is replaced. The release still goes out as a plain KeyEvent, so a
            // release can arrive without a press before it.
            if (auto clip = clipboard_event(*key, mods, event.key.repeat != 0, *this)) {
                raw.events.push_back(std::move(*clip));
                break;
            }
        }
        raw.events.push_back(input::KeyEvent { *key, pressed, event.key.repeat != 0, mods });
        m_after_press = pressed;
        break;
    }
    case SDL_TEXTINPUT: {
        std::string text = event.text.text;
        if (text.empty())
            break;
        // While a composition is open, the text is its result and goes out as a commit, even if a
        // command press came just before. Otherwise the text after a command press is dropped, so
        // Ctrl+= types no "=".
        if (m_composing) {
            m_composing = false;
            raw.events.push_back(input::ImeEvent { input::ImeKind::Commit, std::move(text) });
        } else if (!after_command_press) {
            // The text is tied to a press only if that press is also the last event in the list.
            // m_after_press alone can't tell, since it outlives the frame whose list held the
            // press.
            bool const pressed_last = !raw.events.empty() && std::holds_alternative<input::KeyEvent>(raw.events.back());
            raw.events.push_back(input::TextEvent { std::move(text), after_press && pressed_last });
        }
        break;
    }
    case SDL_TEXTEDITING:
        preedit(event.edit.text, raw);
        break;
    case SDL_TEXTEDITING_EXT: {
        // A composition longer than the short event's 32 bytes comes whole in
        // this one, its text ours to free.
        std::string text = event.editExt.text ? event.editExt.text : "";
        SDL_free(event.editExt.text);
        preedit(std::move(text), raw);
        break;
    }
    case SDL_MOUSEMOTION:
        // The position is scaled to points, while the relative motion is passed on in the units
        // SDL reports.
        raw.events.push_back(input::PointerMovedEvent {
            to_points(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)) });
        raw.events.push_back(input::MouseMovedEvent {
            math::Vec2 { static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel) } });
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        auto button = button_from_sdl(event.button.button);
        if (!button)
            break;
        raw.events.push_back(input::PointerButtonEvent {
            to_points(static_cast<float>(event.button.x), static_cast<float>(event.button.y)), *button,
            event.type == SDL_MOUSEBUTTONDOWN, raw.modifiers, event_time(event.button.timestamp) });
        break;
    }
    case SDL_MOUSEWHEEL: {
        float dx = event.wheel.preciseX;
        float dy = event.wheel.preciseY;
        // SDL marks a device set to scroll the other way and reports its values with the sign
        // turned; negating them makes both kinds read alike below.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            dx = -dx;
            dy = -dy;
        }
        // Wheel right moves the content left. Whole notches come from a
        // wheel; anything else is a smooth device's pixels, kept as such.
        input::MouseWheelEvent wheel;
        // One notch up (0, 1) becomes 3 lines. A smooth step of 0.25 becomes 2.5 window units,
        // which at 0.8 points per unit is 2 points.
        if (dx == std::trunc(dx) && dy == std::trunc(dy)) {
            wheel = input::MouseWheelEvent { input::MouseWheelUnit::Line, math::Vec2 { -dx, dy } * LINES_PER_NOTCH,
                raw.modifiers };
        } else {
            float const points = PIXELS_PER_SMOOTH_UNIT * points_per_window_unit;
            wheel = input::MouseWheelEvent { input::MouseWheelUnit::Point, math::Vec2 { -dx, dy } * points,
                raw.modifiers };
        }
        // The zoom takes the place of the scrolling, or the content would do both at once. The
        // factor is a power, so turning up and back down by the same amount cancels out: two
        // notches up give 1.21, one down about 0.91.
        if (raw.modifiers.ctrl || raw.modifiers.mac_cmd) {
            // Ctrl with the wheel zooms: 10% a notch. The wheel's motion
            // goes along for canvases that zoom in steps of their own.
            raw.events.push_back(input::ZoomEvent { std::pow(1.1f, dy), wheel });
            break;
        }
        raw.events.push_back(wheel);
        break;
    }
    case SDL_MULTIGESTURE:
        // A gesture without a change of distance, such as a pure rotation, zooms nothing. The
        // exponential makes small steps multiply to the same factor as one large step: a dDist of
        // 0.1 gives about 1.49, and -0.1 undoes it.
        if (std::abs(event.mgesture.dDist) > 0.0f)
            raw.events.push_back(input::ZoomEvent { std::exp(event.mgesture.dDist * 4.0f) });
        break;
    case SDL_DROPFILE:
        if (event.drop.file) {
            raw.dropped_files.push_back({ std::filesystem::path(event.drop.file), {} });
            // SDL leaves this string to whoever receives the event, and the path above already
            // holds its own copy.
            SDL_free(event.drop.file);
        }
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            raw.focused = true;
            raw.events.push_back(input::WindowFocusedEvent { true });
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            raw.focused = false;
            raw.events.push_back(input::WindowFocusedEvent { false });
            break;
        case SDL_WINDOWEVENT_LEAVE:
            raw.events.push_back(input::PointerGoneEvent {});
            break;
        case SDL_WINDOWEVENT_CLOSE:
            // Only noted here. The frame may still cancel it, and Runner decides once the app has
            // run.
            raw.viewport.close_requested = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // m_maximized stays as it was, so a maximized window that is minimized reports both
            // until it is restored or maximized again.
            m_minimized = true;
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            m_maximized = true;
            m_minimized = false;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            m_minimized = false;
            m_maximized = false;
            break;
        default:
            break; // size and scale are read afresh every frame
        }
        break;
    case SDL_QUIT:
        raw.viewport.close_requested = true;
        break;
    default:
        break;
    }
}

namespace {

    // SDL has no zoom or closed-hand system cursor, so those two are drawn
    // here: a magnifier with a plus, and a fist, black on white.
    constexpr char const* FIST[16] = {
        "                ",
        "                ",
        "                ",
        "    XX XX XX    ",
        "   X..X..X..XX  ",
        "   X..X..X..X.X ",
        "  XX........X.X ",
        " X.X..........X ",
        " X............X ",
        "  X...........X ",
        "  X..........X  ",
        "   X.........X  ",
        "   X........X   ",
        "    X.......X   ",
        "    X.......X   ",
        "    XXXXXXXXX   ",
    };

    // Draws a 16 by 16 cursor, the fist for Grabbing and the magnifier for any other icon. SDL
    // hands out the surface zeroed, so pixels that aren't put stay transparent. Returns null on
    // failure, and show_cursor then uses a system cursor. The caller owns the result.
    SDL_Cursor* drawn_cursor(output::CursorIcon icon)
    {
        constexpr int N = 16;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, N, N, 32, SDL_PIXELFORMAT_RGBA32);
        if (!surface)
            return nullptr;
        auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
        // RGBA32 means the bytes lie in the order R, G, B, A on any machine, so they can be
        // written one by one. Rows are stepped by the pitch, which may be more than 16 * 4.
        auto put = [&](int x, int y, std::uint8_t v) {
            std::uint8_t* p = pixels + y * surface->pitch + x * 4;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        };
        for (int y = 0; y < N; ++y) {
            for (int x = 0; x < N; ++x) {
                if (icon == output::CursorIcon::Grabbing) {
                    char const c = FIST[y][x];
                    if (c != ' ')
                        put(x, y, c == 'X' ? 0 : 255);
                    continue;
                }
                // The lens is centred on (6, 6): up to 4.5 away it is white with a black plus, and
                // from there to 6.3 is its black rim. So (8, 6) is part of the plus, (12, 6) lies
                // on the rim, and (13, 13), 9.9 away, is black only as part of the diagonal
                // handle.
                float const dx = static_cast<float>(x) - 6.0f, dy = static_cast<float>(y) - 6.0f;
                float const r = std::sqrt(dx * dx + dy * dy);
                bool const handle = x >= 10 && y >= 10 && std::abs(x - y) <= 1;
                bool const plus
                    = (std::abs(dx) < 0.5f && std::abs(dy) <= 2.5f) || (std::abs(dy) < 0.5f && std::abs(dx) <= 2.5f);
                if (r <= 4.5f)
                    put(x, y, plus ? 0 : 255);
                else if (r <= 6.3f || handle)
                    put(x, y, 0);
            }
        }
        // The point that clicks is the centre of the lens or the middle of the fist, and has to
        // move along if the drawing does.
        int const hot = icon == output::CursorIcon::Grabbing ? 8 : 6;
        SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hot, hot);
        SDL_FreeSurface(surface);
        return cursor;
    }

    // Grabbing gets here only if its own cursor couldn't be made. ZoomIn has no case, so it falls
    // back to the arrow, as does an icon this switch doesn't name.
    SDL_SystemCursor system_cursor(output::CursorIcon icon)
    {
        using output::CursorIcon;
        switch (icon) {
        case CursorIcon::PointingHand:
            return SDL_SYSTEM_CURSOR_HAND;
        case CursorIcon::Text:
            return SDL_SYSTEM_CURSOR_IBEAM;
        case CursorIcon::Crosshair:
            return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case CursorIcon::Move:
        case CursorIcon::Grab:
        case CursorIcon::Grabbing:
        case CursorIcon::AllScroll:
            return SDL_SYSTEM_CURSOR_SIZEALL;
        case CursorIcon::NotAllowed:
            return SDL_SYSTEM_CURSOR_NO;
        case CursorIcon::Wait:
            return SDL_SYSTEM_CURSOR_WAIT;
        case CursorIcon::Progress:
            return SDL_SYSTEM_CURSOR_WAITARROW;
        case CursorIcon::ResizeHorizontal:
            return SDL_SYSTEM_CURSOR_SIZEWE;
        case CursorIcon::ResizeVertical:
            return SDL_SYSTEM_CURSOR_SIZENS;
        case CursorIcon::ResizeNeSw:
            return SDL_SYSTEM_CURSOR_SIZENESW;
        case CursorIcon::ResizeNwSe:
            return SDL_SYSTEM_CURSOR_SIZENWSE;
        default:
            return SDL_SYSTEM_CURSOR_ARROW;
        }
    }

    void set_icon(SDL_Window* window, std::optional<NativeOptions::Icon> const& icon)
    {
        // SDL reads height rows of width * 4 bytes from this buffer, so a size that doesn't match
        // exactly could make it read past the end; such an icon is ignored. The product is taken
        // in size_t because it could overflow an int.
        if (!icon || icon->width <= 0 || icon->height <= 0
            || icon->rgba.size() != static_cast<std::size_t>(icon->width) * static_cast<std::size_t>(icon->height) * 4)
            return;
        // SDL only reads the pixels while it sets the icon, so the const_cast never leads to a write.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon->rgba.data()),
            icon->width, icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_RGBA32);
        if (!surface)
            return;
        SDL_SetWindowIcon(window, surface);
        // The window keeps its own copy of the picture, and this surface only borrowed the pixels,
        // so freeing it leaves the icon's data alone.
        SDL_FreeSurface(surface);
    }

    // Owns the SDL objects of one window and shuts SDL down at the end. Everything may still be
    // null, because open_window can fail halfway and leaves the cleaning up to the destructor. It
    // must outlive the Runner, which holds a reference to it.
    class Window {
    public:
        ~Window()
        {
            for (SDL_Cursor* c : cursors) {
                if (c)
                    SDL_FreeCursor(c);
            }
            for (SDL_Cursor* c : { zoom_in, grabbing }) {
                if (c)
                    SDL_FreeCursor(c);
            }
            // The renderer deletes its OpenGL objects and needs the context for that, and the
            // context belongs to the window. So the order is renderer, context, window, and SDL
            // itself last.
            renderer.reset();
            if (gl)
                SDL_GL_DeleteContext(gl);
            if (window)
                SDL_DestroyWindow(window);
            SDL_Quit(); // also shuts SDL's D-Bus connection, which SDL_QuitSubSystem keeps
        }

        SDL_Window* window = nullptr;
        SDL_GLContext gl = nullptr;
        std::unique_ptr<render::gl::Renderer> renderer;
        // Indexed by SDL_SystemCursor and filled on first use, so each shape is made once and kept
        // until the window goes.
        std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> cursors {};
        SDL_Cursor* zoom_in = nullptr;
        SDL_Cursor* grabbing = nullptr;
        // Empty until the first frame, so that frame's icon is applied whichever it is.
        std::optional<output::CursorIcon> shown_cursor;
        std::shared_ptr<NativeOptions::IconSource> late_icon;

        // The late icon goes on once it is there; `wait` waits for it.
        void take_late_icon(bool wait)
        {
            if (!late_icon || (!wait && !late_icon->ready()))
                return;
            // The exchange empties late_icon, so a later call finds nothing to do and the icon is
            // set only once.
            set_icon(window, std::exchange(late_icon, nullptr)->take());
        }

        void show_cursor(output::CursorIcon icon)
        {
            // Called every frame, so an unchanged icon returns here without calling SDL.
            if (shown_cursor == icon)
                return;
            shown_cursor = icon;
            if (icon == output::CursorIcon::None) {
                SDL_ShowCursor(SDL_DISABLE);
                return;
            }
            SDL_ShowCursor(SDL_ENABLE);
            if (icon == output::CursorIcon::ZoomIn || icon == output::CursorIcon::Grabbing) {
                // A reference to the member, so the cursor made below is kept for the next time.
                // If it can't be made, the pointer stays null and the code goes on to the system
                // cursor.
                SDL_Cursor*& drawn = icon == output::CursorIcon::ZoomIn ? zoom_in : grabbing;
                if (!drawn)
                    drawn = drawn_cursor(icon);
                if (drawn) {
                    SDL_SetCursor(drawn);
                    return;
                }
            }
            SDL_SystemCursor which = system_cursor(icon);
            if (!cursors[which])
                cursors[which] = SDL_CreateSystemCursor(which);
            if (cursors[which])
                SDL_SetCursor(cursors[which]);
        }
    };

} // namespace

namespace {

    // Window units and pixels per point of the coming frame.
    struct Scale {
        int drawable_w = 0, drawable_h = 0;
        // Before the toolkit's zoom: the value from the options, or else window_pixels.
        float native_ppp = 1.0f;
        // With the zoom; this is what turns points into drawable pixels.
        float ppp = 1.0f;
        float window_pixels = 1.0f; ///< drawable pixels per window unit
    };

    // One window's frames: everything that lives from the first frame to the last.
    class Runner {
    public:
        // The window has to be open already, since the double-click time is read from its display.
        Runner(NativeOptions const& options, Window& window)
            : m_options(options)
            , m_w(window)
            , m_double_click(double_click_seconds(window.window))
        {
            // Frames asked for from other threads wake the event wait.
            static Uint32 const wake_event = SDL_RegisterEvents(1);
            // The waker can be called on another thread, so it touches nothing but SDL's event
            // queue, which accepts that. The event means nothing to the translator and serves only
            // to end the wait. When SDL has no event number left it returns the largest one, and
            // no thread can then wake the loop.
            m_ctx.repaint_signal()->set_waker([] {
                if (wake_event == static_cast<Uint32>(-1))
                    return;
                SDL_Event event {};
                event.type = wake_event;
                SDL_PushEvent(&event);
            });
            m_translator.clipboard = [] {
                char* text = SDL_GetClipboardText();
                std::string s = text ? text : "";
                SDL_free(text);
                return s;
            };
        }

        ~Runner()
        {
            // The bridge's callback asks for frames through the signal, so the bridge goes before
            // the waker is removed. The signal is shared and may outlive this Runner; a waker left
            // on it could push events after Window has shut SDL down.
            m_bridge.reset();
            m_ctx.repaint_signal()->set_waker({});
        }

        /// Puts the window on the desktop's accessibility bus, for screen
        /// readers; without one the window runs as before.
        void start_bridge(std::string name)
        {
            // The callback holds the signal itself and not the Runner, so it stays valid however
            // long the bridge keeps it.
            std::shared_ptr<RepaintSignal> signal = m_ctx.repaint_signal();
            auto started = atspi::Bridge::start(std::move(name), [signal] { signal->request(); });
            if (started)
                m_bridge = std::move(*started);
        }

        Context& ctx() { return m_ctx; }

        // Borrows the app, which must live until this returns. on_exit is called after the last
        // frame, while the window and its OpenGL context still exist.
        void run(App& app, std::function<void(SDL_Event const&)> on_event)
        {
            m_app = &app;
            m_on_event = std::move(on_event);
            while (m_running)
                frame();
            m_app->on_exit();
        }

    private:
        double seconds_since_start() const
        {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        }

        void frame();
        std::optional<SDL_Event> wait_for_event() const;
        Scale read_scale() const;
        void gather_input(std::optional<SDL_Event> const& first, Scale const& scale);
        void apply_platform_output();
        void apply_viewport_commands(bool close_requested);
        void paint(Scale const& scale);
        void translate(SDL_Event const& event);
        void hand_tree_over(Scale const& scale);

        NativeOptions const& m_options;
        App* m_app = nullptr;
        std::function<void(SDL_Event const&)> m_on_event;
        Window& m_w;
        Context m_ctx;
        Tessellator m_tessellator { 1.0f };
        output::FullOutput m_out;
        input::RawInput m_raw;
        std::vector<tessellator::ClippedPrimitive> m_primitives;
        std::vector<std::uint64_t> m_screenshot_requests;
        std::vector<input::Event> m_next_events; // screenshots and pastes, delivered with the next frame
        EventTranslator m_translator;
        std::chrono::steady_clock::time_point const m_start = std::chrono::steady_clock::now();
        double m_next_repaint = 0.0; // run the first frame at once
        bool m_running = true;
        std::optional<double> const m_double_click;
        std::unique_ptr<atspi::Bridge> m_bridge;
    };

    // What screen readers read: the frame's tree, when it built one.
    void Runner::hand_tree_over(Scale const& scale)
    {
        // Publishes a tree when the frame built one. When it didn't although a reader was
        // listening as the frame began, the bridge is told that there is nothing; without a
        // listener it is told nothing at all.
        if (!m_bridge)
            return;
        if (!m_out.accessibility) {
            // As the frame began: a question asked since is for the next frame.
            if (m_raw.viewport.screen_reader)
                m_bridge->publish_nothing();
            return;
        }
        // The window is named as its title bar names it.
        std::vector<accessibility::Node>& nodes = m_out.accessibility->nodes;
        if (!nodes.empty() && nodes.front().label.empty())
            if (char const* title = SDL_GetWindowTitle(m_w.window))
                nodes.front().label = title;
        int x = 0, y = 0;
        SDL_GetWindowPosition(m_w.window, &x, &y);
        // The inverse of points_per_window_unit: with 2 pixels per window unit and 3 per point, a
        // point is 1.5 window units.
        float const units_per_point = scale.window_pixels > 0.0f ? scale.ppp / scale.window_pixels : 1.0f;
        m_bridge->publish(*m_out.accessibility, { { static_cast<float>(x), static_cast<float>(y) }, units_per_point });
    }

    // Sleeps until an event arrives or a repaint is due; a screenshot waiting
    // to be delivered doesn't wait.
    std::optional<SDL_Event> Runner::wait_for_event() const
    {
        double wait = m_next_repaint - seconds_since_start();
        // Written as a negation so that a NaN also returns at once and doesn't reach the
        // conversion to an integer below.
        if (!(wait > 0.0) || !m_next_events.empty())
            return std::nullopt;
        SDL_Event event;
        // Rounded up, because waking a fraction of a millisecond early would run a frame before
        // its time: 0.2501 s waits 251 ms. An infinite wait becomes -1, which means to wait for an
        // event without a limit.
        int ms = std::isfinite(wait) ? static_cast<int>(std::ceil(wait * 1000.0)) : -1;
        bool got = ms < 0 ? SDL_WaitEvent(&event) != 0 : SDL_WaitEventTimeout(&event, ms) != 0;
        // No event, because the time ran out or the wait failed, still leads to a frame.
        return got ? std::optional<SDL_Event>(event) : std::nullopt;
    }

    // What the window manager drew around the window; nothing where SDL can't tell.
    Borders borders_of(SDL_Window* window)
    {
        Borders b;
        // Returns fresh zeros on failure, not whatever b holds by then.
        if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0)
            return {};
        return b;
    }

    Placement placement_of(SDL_Window* window, float points_per_window_unit)
    {
        SDL_Rect client {};
        SDL_GetWindowPosition(window, &client.x, &client.y);
        SDL_GetWindowSize(window, &client.w, &client.h);
        std::optional<SDL_Rect> display;
        int const index = SDL_GetWindowDisplayIndex(window);
        // If the display or its bounds can't be found, `display` stays empty and the placement has
        // no monitor size.
        if (SDL_Rect bounds {}; index >= 0 && SDL_GetDisplayBounds(index, &bounds) == 0)
            display = bounds;
        return placement(client, borders_of(window), display, points_per_window_unit);
    }

    Scale Runner::read_scale() const
    {
        Scale scale;
        int window_w = 0, window_h = 0;
        SDL_GL_GetDrawableSize(m_w.window, &scale.drawable_w, &scale.drawable_h);
        SDL_GetWindowSize(m_w.window, &window_w, &window_h);
        // Example: a drawable 2880 wide in a window 1440 wide gives 2 pixels per unit, and with a
        // zoom of 1.25 the ppp is 2.5. A fixed pixels_per_point replaces native_ppp but not this
        // ratio, which mouse positions still depend on. A width of zero counts as a ratio of 1.
        scale.window_pixels = window_w > 0 ? static_cast<float>(scale.drawable_w) / static_cast<float>(window_w) : 1.0f;
        scale.native_ppp = m_options.pixels_per_point ? *m_options.pixels_per_point : scale.window_pixels;
        scale.ppp = scale.native_ppp * m_ctx.zoom_factor();
        return scale;
    }

    // The SDL events since the last frame, the screenshots taken then, and
    // the window's state, as the toolkit's raw input.
    void Runner::gather_input(std::optional<SDL_Event> const& first, Scale const& scale)
    {
        // The translator's three values are set before any event goes through it. With 2 pixels
        // per unit and 2.5 per point the factor is 0.8, so a pointer at 100 units is at 80 points.
        // The clock and the ticks are read together because event_time takes them for the same
        // moment.
        m_translator.points_per_window_unit = scale.window_pixels / scale.ppp;
        m_translator.clock_now = seconds_since_start();
        m_translator.ticks_now = SDL_GetTicks();
        // The wait has already taken this event off SDL's queue, so it would be lost if it weren't
        // translated here, and it comes before those still queued.
        if (first)
            translate(*first);
        SDL_Event event;
        while (SDL_PollEvent(&event))
            translate(event);

        for (auto& shot : m_next_events)
            m_raw.events.push_back(std::move(shot));
        m_next_events.clear();
        m_raw.screen_rect = math::Rect::from_min_size(
            {}, { static_cast<float>(scale.drawable_w) / scale.ppp, static_cast<float>(scale.drawable_h) / scale.ppp });
        m_raw.viewport.native_pixels_per_point = scale.native_ppp;
        m_raw.viewport.inner_rect = m_raw.screen_rect;
        Placement const placed = placement_of(m_w.window, m_translator.points_per_window_unit);
        m_raw.viewport.outer_rect = placed.outer;
        m_raw.viewport.monitor_size = placed.monitor;
        m_raw.viewport.minimized = m_translator.minimized();
        m_raw.viewport.maximized = m_translator.maximized();
        m_raw.viewport.fullscreen = (SDL_GetWindowFlags(m_w.window) & SDL_WINDOW_FULLSCREEN) != 0;
        // m_raw lives on between frames, so `focused` keeps the last focus event's value until
        // another one comes.
        m_raw.viewport.focused = m_raw.focused;
        m_raw.max_texture_side = m_w.renderer->max_texture_side();
        // Read again after the events, so the frame's time is never earlier than a time event_time
        // gave one of them.
        m_raw.time = seconds_since_start();
        m_raw.double_click_seconds = m_double_click;
        if (m_bridge) {
            // Kept for the whole frame: hand_tree_over goes by this value and not by a fresh
            // answer.
            m_raw.viewport.screen_reader = m_bridge->reading();
            m_bridge->take_requests(m_raw.events);
        }
        // Replaces what the last key event left with SDL's present state, so the frame doesn't
        // depend on having seen a key event.
        m_raw.modifiers = modifiers_from_sdl(static_cast<std::uint16_t>(SDL_GetModState()));
    }

    void Runner::translate(SDL_Event const& event)
    {
        // The app's handler has to come first: the translator frees the strings of drop and
        // extended edit events, and their pointers would dangle afterwards.
        if (m_on_event)
            m_on_event(event);
        m_translator.translate(event, m_raw);
    }

    // The cursor, the clipboard and the input method, as the frame asked.
    void Runner::apply_platform_output()
    {
        output::PlatformOutput const& platform = m_out.platform_output;
        m_w.show_cursor(platform.cursor_icon);
        if (platform.copied_text)
            SDL_SetClipboardText(platform.copied_text->c_str());
        // Text input is switched only when the wish differs from the state the translator
        // remembers, not on every frame a field is active.
        if (platform.ime && !m_translator.ime_enabled()) {
            SDL_StartTextInput();
            m_translator.ime_switched(true, m_raw);
        } else if (!platform.ime && m_translator.ime_enabled()) {
            SDL_StopTextInput();
            m_translator.ime_switched(false, m_raw);
        }
        if (platform.ime) {
            // Back from points to window units, which SDL expects: at 0.8 points per unit, x 80
            // becomes 100. It is set each frame while a field is active, because the text cursor
            // moves and the input method places its list of candidates by it.
            float k = 1.0f / m_translator.points_per_window_unit;
            SDL_Rect r { static_cast<int>(platform.ime->cursor_rect.min.x * k),
                static_cast<int>(platform.ime->cursor_rect.min.y * k),
                static_cast<int>(platform.ime->cursor_rect.width() * k),
                static_cast<int>(platform.ime->cursor_rect.height() * k) };
            SDL_SetTextInputRect(&r);
        }
    }

    // What the frame asked of the window; a close the user asked for goes
    // ahead unless the frame cancelled it.
    void Runner::apply_viewport_commands(bool close_requested)
    {
        // Only noted while the commands run, so a CancelClose works wherever it stands in the
        // list. It holds back the user's request only; a Close command from the app ends the loop
        // regardless.
        bool cancel_close = false;
        SDL_Window* window = m_w.window;
        for (output::ViewportCommand const& command : m_out.viewport_commands) {
            std::visit(
                [&](auto const& c) {
                    using T = std::decay_t<decltype(c)>;
                    if constexpr (std::is_same_v<T, output::command::Close>) {
                        m_running = false;
                    } else if constexpr (std::is_same_v<T, output::command::CancelClose>) {
                        cancel_close = true;
                    } else if constexpr (std::is_same_v<T, output::command::Title>) {
                        SDL_SetWindowTitle(window, c.title.c_str());
                    } else if constexpr (std::is_same_v<T, output::command::Minimized>) {
                        if (c.minimized)
                            SDL_MinimizeWindow(window);
                        else
                            SDL_RestoreWindow(window);
                    } else if constexpr (std::is_same_v<T, output::command::Maximized>) {
                        if (c.maximized)
                            SDL_MaximizeWindow(window);
                        else
                            SDL_RestoreWindow(window);
                    } else if constexpr (std::is_same_v<T, output::command::Fullscreen>) {
                        // The desktop kind of fullscreen covers the display without changing its
                        // resolution; 0 goes back to a window.
                        SDL_SetWindowFullscreen(window, c.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                    } else if constexpr (std::is_same_v<T, output::command::Focus>) {
                        SDL_RaiseWindow(window);
                    } else if constexpr (std::is_same_v<T, output::command::InnerSize>) {
                        SDL_SetWindowSize(window, static_cast<int>(c.size.x), static_cast<int>(c.size.y));
                    } else if constexpr (std::is_same_v<T, output::command::OuterPosition>) {
                        // The command names the frame's corner while SDL places the client, so the
                        // borders are read now and added.
                        SDL_Point const at
                            = client_position(c.position, borders_of(window), m_translator.points_per_window_unit);
                        SDL_SetWindowPosition(window, at.x, at.y);
                    } else if constexpr (std::is_same_v<T, output::command::StartMove>) {
                        start_window_move(window);
                    } else if constexpr (std::is_same_v<T, output::command::Attention>) {
                        SDL_FlashWindow(window, SDL_FLASH_BRIEFLY);
                    } else if constexpr (std::is_same_v<T, output::command::RequestPaste>) {
                        // Delivered as input with the next frame, and without a key press, since
                        // none caused it. wait_for_event sees the list isn't empty and doesn't
                        // sleep.
                        m_next_events.push_back(input::PasteEvent {
                            m_translator.clipboard ? m_translator.clipboard() : std::string(), std::nullopt });
                    } else {
                        // The last branch takes whatever is left, so a command type added without
                        // a branch of its own stops the build here.
                        static_assert(std::is_same_v<T, output::command::Screenshot>);
                        // Kept for `paint`, which runs after the commands, so the picture shows
                        // the same frame that asked for it.
                        m_screenshot_requests.push_back(c.user_data);
                    }
                },
                command);
        }
        if (close_requested && !cancel_close)
            m_running = false;
    }

    // Draws the frame's shapes, reads the screen back for screenshots asked
    // for, and shows the frame.
    void Runner::paint(Scale const& scale)
    {
        auto [r, g, b, a] = m_app->clear_color();
        // Expects channels from 0 to 1: 0.5 gives 127.5, which rounds to 128.
        auto channel = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
        auto clear = color::Color32::from_rgba_unmultiplied(channel(r), channel(g), channel(b), channel(a));
        std::array<std::uint32_t, 2> size_px { static_cast<std::uint32_t>(std::max(scale.drawable_w, 1)),
            static_cast<std::uint32_t>(std::max(scale.drawable_h, 1)) };
        // New texture data has to be in place before the shapes that use it are drawn.
        m_w.renderer->set_textures(m_out.textures_delta);
        m_tessellator.set_pixels_per_point(m_out.pixels_per_point);
        m_tessellator.set_font_atlas_size(m_out.font_atlas_size);
        // `count` says how many primitives belong to this frame, and only those at the front of
        // the vector are painted.
        std::size_t count = m_tessellator.tessellate_shapes(m_out.shapes, m_primitives);
        m_w.renderer->paint(size_px, m_out.pixels_per_point, std::span(m_primitives.data(), count), clear);
        // Read before the swap, after which the back buffer's content is no longer defined. One
        // picture answers all requests and is shared between their events.
        if (!m_screenshot_requests.empty()) {
            auto image = std::make_shared<const texture::ColorImage>(m_w.renderer->read_screen(size_px));
            for (std::uint64_t user_data : m_screenshot_requests)
                m_next_events.push_back(input::ScreenshotEvent { image, user_data });
            m_screenshot_requests.clear();
        }
        // Only after painting, because this frame's shapes may still use a texture it gives up.
        m_w.renderer->free_textures(m_out.textures_delta);
        SDL_GL_SwapWindow(m_w.window);
    }

    void Runner::frame()
    {
        std::optional<SDL_Event> const first = wait_for_event();
        Scale const scale = read_scale();
        gather_input(first, scale);
        // Copied before the app gets hold of the raw input, and needed after the flag there has
        // been cleared.
        bool const close_requested = m_raw.viewport.close_requested;

        m_app->logic(m_ctx);
        m_app->raw_input_hook(m_ctx, m_raw);
        m_ctx.run(
            m_raw, [this](Context& c) { m_app->update(c); }, m_out);
        // The translator only ever sets this flag, so without clearing it one click on the close
        // button would ask again every frame.
        m_raw.viewport.close_requested = false;
        hand_tree_over(scale);

        apply_platform_output();
        apply_viewport_commands(close_requested);
        // Comes after the commands, which fill the list of screenshots it answers.
        paint(scale);
        // Counted from after the swap, so the time spent drawing or waiting for the screen doesn't
        // shorten the delay.
        m_next_repaint = seconds_since_start() + m_out.repaint_delay; // infinity: wait for input
    }

    std::string gl_string(GLenum name)
    {
        // glGetString gives null on an error, which a std::string can't be made from.
        auto const* text = reinterpret_cast<char const*>(glGetString(name));
        return text ? text : "";
    }

    // The usable area of the display holding `position`, or of the first
    // display; none when SDL can't tell.
    std::optional<SDL_Rect> usable_area(std::optional<math::Pos2> position)
    {
        int index = 0;
        if (position) {
            SDL_Point const at { static_cast<int>(position->x), static_cast<int>(position->y) };
            for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
                SDL_Rect bounds {};
                // The far edges don't count as inside, so with two displays side by side, x 1920
                // belongs only to the one that starts there. The search uses the full bounds, so a
                // position under a panel still finds its display.
                if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&at, &bounds)) {
                    index = i;
                    break;
                }
            }
        }
        SDL_Rect usable {};
        if (SDL_GetDisplayUsableBounds(index, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
            return std::nullopt;
        return usable;
    }

    // A window with an OpenGL 3.3 core context and the renderer on it.
    wendle_shared::Result<void> open_window(NativeOptions const& options, Window& w)
    {
        // SDL uses these attributes when it makes the window and the context, so they have to be
        // set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, options.transparent ? 8 : 0);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (options.resizable ? SDL_WINDOW_RESIZABLE : 0)
            | (options.maximized ? SDL_WINDOW_MAXIMIZED : 0);
        int x = options.position ? static_cast<int>(options.position->x) : SDL_WINDOWPOS_CENTERED;
        int y = options.position ? static_cast<int>(options.position->y) : SDL_WINDOWPOS_CENTERED;
        int width = static_cast<int>(options.inner_size.x);
        int height = static_cast<int>(options.inner_size.y);
        // A window larger than the screen (the default on a small one, or a
        // size kept from a larger screen) would run off its bottom, under
        // the panels: it is made to fit the display it opens on.
        if (std::optional<SDL_Rect> const usable = options.fit_screen ? usable_area(options.position) : std::nullopt) {
            // Without a usable area the position and size asked for above stay as they are.
            SDL_Rect const fitted = fit_window(options.inner_size, options.position, *usable, options.min_inner_size);
            x = fitted.x;
            y = fitted.y;
            width = fitted.w;
            height = fitted.h;
        }
        w.window = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
        if (!w.window)
            return fail(ErrorKind::Unsupported, std::string("Couldn't open the window: ") + SDL_GetError());
        if (options.min_inner_size)
            SDL_SetWindowMinimumSize(
                w.window, static_cast<int>(options.min_inner_size->x), static_cast<int>(options.min_inner_size->y));
        set_icon(w.window, options.icon);
        w.late_icon = options.late_icon;
        // Doesn't wait: if the icon isn't ready it is tried again once the renderer is up, and
        // `run` finally waits for it.
        w.take_late_icon(false);
        w.gl = SDL_GL_CreateContext(w.window);
        // Returning here leaves the window open; Window's destructor closes it.
        if (!w.gl)
            return fail(ErrorKind::Unsupported, std::string("Couldn't start OpenGL 3.3: ") + SDL_GetError());
        SDL_GL_MakeCurrent(w.window, w.gl);
        // Applies to the current context, so it has to follow SDL_GL_MakeCurrent; 1 makes the swap
        // wait for the screen's refresh.
        SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
        w.renderer = WENDLE_TRY(render::gl::Renderer::create());
        w.take_late_icon(false);
        SDL_StopTextInput(); // on until a text field asks for it
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
        SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
        SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
        return wendle_shared::ok();
    }

} // namespace

// Runs an app that stays the caller's. It is held by reference, so it must live until this
// returns.
wendle_shared::Result<void> run(NativeOptions const& options, App& app)
{
    return run(options, [&app](CreationContext&) {
        // The caller owns the app: hand the loop a stand-in that forwards to it.
        struct Borrowed final : App {
            explicit Borrowed(App& a)
                : app(a)
            {
            }
            // A virtual method added to App has to be forwarded here as well, or the caller's app
            // never gets the call.
            void logic(Context& c) override { app.logic(c); }
            void update(Context& c) override { app.update(c); }
            void save() override { app.save(); }
            void on_exit() override { app.on_exit(); }
            double auto_save_interval_seconds() const override { return app.auto_save_interval_seconds(); }
            std::array<float, 4> clear_color() const override { return app.clear_color(); }
            bool persist_toolkit_memory() const override { return app.persist_toolkit_memory(); }
            void raw_input_hook(Context& c, input::RawInput& raw) override { app.raw_input_hook(c, raw); }
            App& app;
        };
        return std::make_unique<Borrowed>(app);
    });
}

// Calls `create` only once the window, the context and the renderer are up, so the app may use
// them while it is being made. Failures on the way come back as an error and no frame runs.
wendle_shared::Result<void> run(NativeOptions const& options, Creator const& create)
{
    // The hints are read as SDL's video part starts, so they have to be set before it.
    if (!options.app_id.empty())
        SDL_SetHint(SDL_HINT_APP_NAME, options.app_id.c_str());
    // Long compositions (a sentence of CJK text) would otherwise arrive cut at 32 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    prepare_environment(options.app_id);
    // SDL hasn't been started yet, so there is nothing to undo on this way out.
    if (!display_named())
        return fail(ErrorKind::NotConnected, std::string(NO_DISPLAY));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(ErrorKind::Unsupported, std::string("Couldn't open the display: ") + SDL_GetError());
    // When the display named doesn't answer, SDL falls back to a driver
    // whose windows nobody sees, and its loop spins without events; only a
    // driver asked for by name may be one of those.
    std::string_view const driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    char const* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && *asked)) {
        // The Window whose destructor quits SDL doesn't exist yet, so the video part is shut down
        // by hand. An SDL_VIDEODRIVER that is set but empty counts as not asked for.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(ErrorKind::NotConnected, std::string(NO_DISPLAY));
    }
    // Declared before the runner and the app, and so destroyed after them: the app goes first,
    // while its context and window still exist, and SDL is shut down last.
    Window w;
    WENDLE_TRY(open_window(options, w));
    Runner runner(options, w);
    runner.start_bridge(options.app_id.empty() ? options.title : options.app_id);
    int alpha = 0;
    // Asks what the context really got, which can differ from the number of bits open_window
    // requested.
    if (SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha) != 0)
        alpha = 0;
    CreationContext creation { runner.ctx(), w.window,
        { gl_string(GL_RENDERER), gl_string(GL_VERSION), gl_string(GL_VENDOR) }, alpha, composited(w.window), {} };
    std::unique_ptr<App> app = create(creation);
    if (!app)
        return fail(ErrorKind::Unsupported, "The application could not be made");
    // The last chance for the late icon, now waiting for it if need be; the app has been made by
    // then, and the first frame comes after.
    w.take_late_icon(true);
    // Moved out only now, because `create` is where the app can put its event handler into the
    // context.
    runner.run(*app, std::move(creation.on_event));
    return wendle_shared::ok();
}

} // namespace gui::platform::sdl
