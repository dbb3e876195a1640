#pragma once
// How the kit paints an icon: through the theme's icon pack, into a square
// the control chose, with the kit's size limits.

#include <functional>

#include "gui/painter.hpp"
#include "wendle_ui/icons/icon.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_ui::widgets {

/// Largest side of a pack picture or a drawn icon, in points.
inline constexpr float ICON_LIMIT = 18.0f;
/// Largest side of an icon registered at run time.
inline constexpr float RUNTIME_ICON_LIMIT = 20.0f;

/// The square a picture of `icon` takes in `rect`: centred, as wide as the
/// rectangle's shorter side, but no more than the icon's limit.
gui::Rect icon_square(gui::Rect const& rect, icons::Icon icon);

/// Paints `icon` in `color` with the theme's pack, centred in `rect`.
void paint_icon(
    theme::Theme const& theme, gui::Painter& painter, icons::Icon icon, gui::Rect const& rect, gui::Color32 color);

namespace testing {
    struct IconCall {
        icons::Icon icon;
        gui::Rect rect;
        gui::Color32 color;
    };
    /// While it lives, every icon the kit paints is also handed to `seen`.
    class WatchIcons {
    public:
        explicit WatchIcons(std::function<void(IconCall const&)> seen);
        ~WatchIcons();
        WatchIcons(WatchIcons const&) = delete;
        WatchIcons& operator=(WatchIcons const&) = delete;
    };
} // namespace testing

} // namespace wendle_ui::widgets
