#pragma once

// How a destination folder is named in messages (app/folders.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::FoldersSteps {
    /// A destination folder in messages: "the top of the vault" or its
    /// shown name in quotes.
    static std::string folder_label(WendleApp const& app, std::filesystem::path const& folder);
};
using FoldersSteps = Steps::FoldersSteps;

} // namespace wendle_app::app
