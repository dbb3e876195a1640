#pragma once
// What the window system's libraries read from the process environment.

#include <string>

namespace gui::platform::sdl {

/// Sets the window's class (`app_id`, unless the user set one) and, with no
/// session bus to find, tells the bus library to go without one. Changing
/// the environment while another thread reads it (fontconfig does, drawing
/// the window's mark) can crash that thread: call it before any thread
/// starts. `run` calls it too, which changes nothing once it was called.
void prepare_environment(std::string const& app_id);

} // namespace gui::platform::sdl
