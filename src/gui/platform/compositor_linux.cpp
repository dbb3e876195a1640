// Apart from the rest of the platform layer: Xlib's macros (None, Status,
// Bool) would collide with the toolkit's own names.
#include "gui/platform/compositor.hpp"

#include <SDL2/SDL_syswm.h>

#include <string>

namespace gui::platform::sdl {

bool composited(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info))
        return false;
    if (info.subsystem != SDL_SYSWM_X11)
        return info.subsystem == SDL_SYSWM_WAYLAND;
    Display* display = info.info.x11.display;
    std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    Atom atom = XInternAtom(display, selection.c_str(), False);
    return atom != None && XGetSelectionOwner(display, atom) != None;
}

} // namespace gui::platform::sdl
