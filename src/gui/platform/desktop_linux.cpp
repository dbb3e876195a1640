// Apart from the rest of the platform layer: Xlib's macros (None, Status,
// Bool) would collide with the toolkit's own names.
#include "gui/platform/desktop.hpp"

#include <SDL2/SDL_syswm.h>

#include <string>

namespace gui::platform::sdl {

std::optional<double> double_click_seconds(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    Display* display = info.info.x11.display;
    std::string const selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    Atom const manager = XInternAtom(display, selection.c_str(), True);
    Atom const settings = XInternAtom(display, "_XSETTINGS_SETTINGS", True);
    if (manager == None || settings == None)
        return std::nullopt;
    ::Window const owner = XGetSelectionOwner(display, manager);
    if (owner == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(
            display, owner, settings, 0, 64 * 1024, False, settings, &type, &format, &count, &left, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<std::int32_t> const ms = format == 8
        ? xsettings_integer(std::span<const std::uint8_t>(data, count), "Net/DoubleClickTime")
        : std::nullopt;
    XFree(data);
    // A time no one could click twice within, or one that makes every two
    // clicks a double click, is a setting gone wrong: ours is kept.
    if (!ms || *ms < 100 || *ms > 5000)
        return std::nullopt;
    return *ms / 1000.0;
}

} // namespace gui::platform::sdl
