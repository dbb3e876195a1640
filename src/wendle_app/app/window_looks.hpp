#pragma once

// What the window's upkeep and looks carry from frame to frame: the look
// last shown see-through, the fonts last installed, the backdrop's outcome,
// the window's place, the size last logged and the search for a monitor
// (app/upkeep.cpp, app/backdrop.cpp, app/looks.cpp).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/input.hpp"
#include "gui/math.hpp"
#include "wendle_app/app/looks.hpp"
#include "wendle_ui/config.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace wendle_app::app {

struct WindowLooks {
    /// The strengths the look was last shown with see-through; none: opaque.
    std::optional<Strengths> look_shown;
    /// The font choice last installed, and whether the system's fonts may be used.
    std::pair<wendle_ui::fonts::Picked, wendle_ui::fonts::SystemFonts> fonts_installed { {},
        wendle_ui::fonts::SystemFonts::Unused };
    /// The background picture was painted; last frame's value until the
    /// backdrop step paints again.
    bool backdrop_painted = false;
    /// The `backdrop` value whose failure was last logged.
    std::optional<std::string> backdrop_failed;
    /// The inner size last logged in developer mode and the time it changed.
    struct SizeLogged {
        gui::Vec2 size { 0.0f, 0.0f };
        double at = -std::numeric_limits<double>::infinity();
    } size_logged;
    /// Frames looked at for a monitor; SCREEN_CHECKS once done.
    static constexpr std::uint32_t SCREEN_CHECKS = 120;
    std::uint32_t screen_checks = 0;
    /// The window's place as the frame keeps it for the session; none until
    /// a frame knew the window's size.
    std::optional<wendle_ui::config::WindowPlace> place;

    /// One frame's look for the monitor the window is on: true once, when
    /// the window turned out to be on none and is to be brought back.
    bool on_no_screen(gui::input::ViewportInfo const& viewport);
    /// Keeps the window's inner `size`, and where its outer frame starts, as
    /// its place; while `full` (zoomed or full screen) the ordinary frame
    /// stays, for the session to bring the window back unzoomed.
    void keep_place(gui::Vec2 size, bool full, std::optional<gui::Rect> const& outer);
    /// Notes the inner `size` at `now` when it differs from the one last
    /// noted, and says so for the log; none when it is the same.
    std::optional<std::string> size_changed(gui::Vec2 size, double now);
    /// Taken for see-through (or not) in place of how the window was opened.
    std::optional<bool> see_through;
    /// Opens folders in place of the system's file manager; for tests.
    std::function<void(std::filesystem::path const&)> open_folder;
    std::optional<wendle_ui::icons::Icon> picking_icon;
    /// The pieces of the page left to paint, storage kept between frames.
    std::vector<gui::Rect> page_left;
    std::vector<gui::Rect> page_spare;
};

} // namespace wendle_app::app
