#pragma once

// Settings that name folders or templates following a move, and a rename
// that gives back why it was refused (app/relocate.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_app::app {

struct Steps::RelocateSteps {
    /// The settings that name folders or templates follow a move; true when
    /// one changed.
    static bool settings_follow_all(WendleApp& app, WendleApp::Mapping const& map);
    /// Every tab of a moved item follows it: path, title and breadcrumb.
    /// Gives back the note tabs that moved, as (from, to).
    static std::vector<std::pair<std::filesystem::path, std::filesystem::path>> tabs_follow(
        WendleApp& app, WendleApp::Mapping const& map);
    /// `WendleApp::rename`, giving back the refusal it showed; none when it
    /// moved the item or there was nothing to do.
    static std::optional<std::string> rename(
        WendleApp& app, std::filesystem::path const& path, std::string_view typed, double now);
};
using RelocateSteps = Steps::RelocateSteps;

} // namespace wendle_app::app
