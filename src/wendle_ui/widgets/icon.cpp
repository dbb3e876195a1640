/*
 * Fits an icon into a centred square and paints it through the theme's pack, first handing the
 * call to a test's watcher when one is set.
 */
#include "wendle_ui/widgets/icon.hpp"

#include <algorithm>

#include "wendle_ui/icons/pack.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::widgets {

namespace {
    std::function<void(testing::IconCall const&)>* g_watch = nullptr;
} // namespace

gui::Rect icon_square(gui::Rect const& rect, icons::Icon icon)
{
    float limit = icon.is_builtin() ? ICON_LIMIT : RUNTIME_ICON_LIMIT;
    // The lower bound turns an inverted rectangle into an empty square. A 30 by 12 rectangle gives
    // a side of 12.
    float side = std::clamp(std::min(rect.width(), rect.height()), 0.0f, limit);
    return gui::Rect::from_center_size(rect.center(), { side, side });
}

void paint_icon(
    theme::Theme const& theme, gui::Painter& painter, icons::Icon icon, gui::Rect const& rect, gui::Color32 color)
{
    // The watcher gets the caller's whole rectangle, not the square from icon_square.
    if (g_watch)
        (*g_watch)({ icon, rect, color });
    theme.icon_pack.paint_up_to(painter, icon, rect, color, ICON_LIMIT, RUNTIME_ICON_LIMIT);
}

namespace testing {

    WatchIcons::WatchIcons(std::function<void(IconCall const&)> seen)
    {
        g_watch = new std::function<void(IconCall const&)>(std::move(seen));
    }

    WatchIcons::~WatchIcons()
    {
        delete g_watch;
        // paint_icon tests this pointer, so it must not outlive the function it pointed to.
        g_watch = nullptr;
    }

} // namespace testing

} // namespace wendle_ui::widgets
