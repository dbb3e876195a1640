// Apart from the rest of the platform layer: Xlib's macros (None, Status,
// Bool) would collide with the toolkit's own names.
#include "gui/platform/window_move.hpp"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>

namespace gui::platform::sdl {

namespace {

    // From the window manager specification's list of move and resize directions.
    constexpr long MOVERESIZE_MOVE = 8;
    constexpr long SOURCE_APPLICATION = 1;

    /// Whether the running window manager announces `atom` in _NET_SUPPORTED;
    /// false without a window manager.
    bool supported(Display* display, Window root, Atom atom)
    {
        Atom const list = XInternAtom(display, "_NET_SUPPORTED", True);
        if (list == None)
            return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, root, list, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data)
                != Success
            || !data)
            return false;
        bool found = false;
        if (type == XA_ATOM && format == 32) {
            auto const* atoms = reinterpret_cast<Atom const*>(data);
            for (unsigned long i = 0; i < count && !found; ++i)
                found = atoms[i] == atom;
        }
        XFree(data);
        return found;
    }

} // namespace

bool start_window_move(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    Window const xwindow = info.info.x11.window;
    Window const root = DefaultRootWindow(display);
    Atom const moveresize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    if (moveresize == None || !supported(display, root, moveresize))
        return false;

    Window root_back = None;
    Window child = None;
    int root_x = 0;
    int root_y = 0;
    int win_x = 0;
    int win_y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, xwindow, &root_back, &child, &root_x, &root_y, &win_x, &win_y, &mask))
        return false;

    // The press that started the drag gave this window an implicit grab; the
    // window manager can only take the pointer once it is let go.
    XUngrabPointer(display, CurrentTime);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = xwindow;
    event.xclient.message_type = moveresize;
    event.xclient.format = 32;
    event.xclient.data.l[0] = root_x;
    event.xclient.data.l[1] = root_y;
    event.xclient.data.l[2] = MOVERESIZE_MOVE;
    event.xclient.data.l[3] = Button1;
    event.xclient.data.l[4] = SOURCE_APPLICATION;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    return true;
}

} // namespace gui::platform::sdl
