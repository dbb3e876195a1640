#pragma once
// Moving the window the way its title bar would, for windows that draw their
// own title bar.

#include <SDL2/SDL.h>

namespace gui::platform::sdl {

/// Asks the window manager to move `window` with the pointer until the
/// primary button goes up. On X11 through _NET_WM_MOVERESIZE; nothing happens
/// where no window manager supports it, or on another video system. True when
/// the request was sent.
bool start_window_move(SDL_Window* window);

} // namespace gui::platform::sdl
