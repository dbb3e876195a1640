#pragma once

// Merging tab groups and remembering the note shown (app/tabs.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::TabsSteps {
    /// Merges every tab group into one.
    static void merge_groups(WendleApp& app);
    /// A note inside the vault folder was made active: it goes to the front
    /// of the recent files and the folders above it open in the sidebar.
    static void remember_shown(WendleApp& app, std::filesystem::path const& path);
};
using TabsSteps = Steps::TabsSteps;

} // namespace wendle_app::app
