#include "gui/platform/environment.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace gui::platform::sdl {

namespace {

    // With no session bus to find, the bus library would fork a launcher
    // from this already threaded process when video starts; that child can
    // hang before it runs, and the window never opens. A bus started that way
    // carries no input method or screensaver anyway, so go without one.
    void skip_bus_autolaunch()
    {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            return;
        if (char const* runtime = std::getenv("XDG_RUNTIME_DIR")) {
            std::error_code error;
            if (std::filesystem::exists(std::filesystem::path(runtime) / "bus", error))
                return;
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    }

    bool set(char const* name)
    {
        char const* value = std::getenv(name);
        return value && *value;
    }

} // namespace

bool display_named()
{
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

void prepare_environment(std::string const& app_id)
{
    // The X11 layer reads the window's class from the environment when it
    // makes the window; a class the user set there stays.
    if (!app_id.empty() && !std::getenv("SDL_VIDEO_X11_WMCLASS"))
        setenv("SDL_VIDEO_X11_WMCLASS", app_id.c_str(), 0);
    skip_bus_autolaunch();
}

} // namespace gui::platform::sdl
