#pragma once

// Saved tabs of a workspace, and opening them again (app/workspace.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::WorkspaceSteps {
    /// The saved form of an open tab, or none when it isn't kept.
    static std::optional<wendle_ui::config::SavedTab> saved_tab(WendleApp const& app, std::uint64_t id);
    /// Opens a saved file tab again; the id of the tab showing it.
    static std::optional<std::uint64_t> restored_file(WendleApp& app, std::filesystem::path const& path);
};
using WorkspaceSteps = Steps::WorkspaceSteps;

} // namespace wendle_app::app
