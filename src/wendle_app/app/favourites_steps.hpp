#pragma once

// Keeping the favourites in the vault's store (app/favourites.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::FavouritesSteps {
    /// Stores the favourites in the vault's store and builds the section again.
    static void store_favourites(WendleApp& app);
};
using FavouritesSteps = Steps::FavouritesSteps;

} // namespace wendle_app::app
