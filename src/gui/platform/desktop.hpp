#pragma once
// What the desktop says of how the user wants its windows to behave, read
// once as the window opens.

#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gui::platform::sdl {

/// The desktop's double-click time in seconds where it can be read: on X11
/// the "Net/DoubleClickTime" of the settings manager (GNOME's, KDE's,
/// xsettingsd); none elsewhere and on a desktop that runs none.
std::optional<double> double_click_seconds(SDL_Window* window);

/// The integer setting `name` in the bytes of an XSETTINGS property; none
/// when it isn't there, isn't an integer or the bytes end before it.
std::optional<std::int32_t> xsettings_integer(std::span<const std::uint8_t> data, std::string_view name);

} // namespace gui::platform::sdl
