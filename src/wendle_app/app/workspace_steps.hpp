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
    /// The ids a synced vault knows the saved file tabs' items by, by path.
    static std::map<std::string, std::string> page_ids(
        WendleApp const& app, std::vector<wendle_ui::config::SavedGroup> const& groups);
    /// Where the saved tab of `path` is now: where its item went in a synced
    /// vault, by the id `pages` kept for it; `path` for anything else.
    static std::filesystem::path where_now(
        WendleApp const& app, std::filesystem::path const& path, std::map<std::string, std::string> const& pages);
    /// What the workspace file says of the tabs in front: each group's
    /// active tab and the focused group, as one number.
    static std::uint64_t fronts(WendleApp const& app);
    /// Writes the session and workspace when another tab came to the front
    /// since they were last written, so a crash brings back the tab the user
    /// was in. Small files, written behind the frame.
    static void follow_fronts(WendleApp& app);
};
using WorkspaceSteps = Steps::WorkspaceSteps;

} // namespace wendle_app::app
