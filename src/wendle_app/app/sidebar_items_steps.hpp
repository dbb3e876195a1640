#pragma once

// Rebuilding the favourites' items when a favourite folder opens or closes
// (app/sidebar_items.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::SidebarItemsSteps {
    /// Builds the favourites' items again when a favourite folder opened or closed.
    static void favourites_upkeep(WendleApp& app);
};
using SidebarItemsSteps = Steps::SidebarItemsSteps;

} // namespace wendle_app::app
