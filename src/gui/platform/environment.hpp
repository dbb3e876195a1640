#pragma once
// What the window system's libraries read from the process environment.

#include <string>
#include <string_view>

namespace gui::platform::sdl {

/// Sets the window's class (`app_id`, unless the user set one) and, with no
/// session bus to find, tells the bus library to go without one. Changing
/// the environment while another thread reads it (fontconfig does, drawing
/// the window's mark) can crash that thread: call it before any thread
/// starts. `run` calls it too, which changes nothing once it was called.
void prepare_environment(std::string const& app_id);

/// What a start says when no window can be seen: there is no display.
inline constexpr std::string_view NO_DISPLAY = "there's no display to open a window on";

/// Whether the environment names a display a window could go to: an X11
/// or a Wayland display, or a video driver the user asked for by name.
/// Without one the toolkit would draw, at full speed, for nobody.
bool display_named();

} // namespace gui::platform::sdl
