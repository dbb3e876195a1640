#pragma once

// What the window layer leaves to the application on this desktop: knowing
// the window is back after it was minimised, where the pointer is while files
// are dropped (the window gets no motion then), and the files the system asked
// wendle to open. The window manager draws the window's buttons and there is
// no menu bar or dock to join, so those answers are empty.

#include <SDL2/SDL.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "gui/math.hpp"
#include "gui/platform/sdl.hpp"

namespace wendle_app::glue {

/// How the glue reads the window system; tests put fakes in.
struct Desktop {
    /// The pointer on the screen, in screen units.
    std::function<std::optional<gui::math::Pos2>()> global_pointer;
    /// The window's content origin on the screen, in screen units; none without a window.
    std::function<std::optional<gui::math::Pos2>()> window_origin;
    /// Points per screen unit.
    std::function<float()> points_per_unit;
    /// Whether the window itself says it is minimized; none without a window.
    std::function<std::optional<bool>()> window_minimized;
};

class Glue {
public:
    /// Listens to the window's events and reads the window through SDL.
    /// `repaint` asks for a frame soon; it may be called outside frames.
    void set_up(gui::platform::sdl::CreationContext& creation, std::function<void()> repaint);
    /// The same with the window system given.
    void set_up(Desktop desktop, std::function<void()> repaint);

    /// Forgets the window and the application once the window has closed:
    /// what the glue reads and wakes would be freed memory from then on.
    void tear_down();

    /// Takes one window event as SDL delivered it.
    void on_event(SDL_Event const& event);

    /// Files the system asked wendle to open since the last call; empties the list.
    std::vector<std::filesystem::path> take_opened();
    /// Queues files to open (from the command line or a hand-over) and asks for a frame.
    void open(std::vector<std::filesystem::path> paths);

    /// Where the window's close button sits below its top: none, the window
    /// manager draws and places the buttons.
    std::optional<float> buttons_center() const { return std::nullopt; }

    /// The pointer relative to the window's content, in points; none
    /// without a window.
    std::optional<gui::math::Pos2> pointer() const;
    /// Whether the window itself says it is minimized, whatever events
    /// came; none without a window.
    std::optional<bool> minimized() const;
    /// Whether files are being dropped on the window right now.
    bool dropping() const;

private:
    mutable std::mutex m_lock;
    Desktop m_desktop;
    std::function<void()> m_repaint;
    std::vector<std::filesystem::path> m_opened;
    bool m_minimized = false;
    bool m_dropping = false;
};

/// The process's glue, set up by the window's creator.
Glue& the();

} // namespace wendle_app::glue
