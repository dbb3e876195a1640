#pragma once
// Whether the desktop blends windows together, so that a window's alpha shows
// what is behind it.

#include <SDL2/SDL.h>

namespace gui::platform::sdl {

/// True on a compositing desktop: on X11 when a compositing manager owns the
/// screen's _NET_WM_CM selection; Wayland always composites.
bool composited(SDL_Window* window);

} // namespace gui::platform::sdl
