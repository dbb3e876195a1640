#pragma once

// The board export dialog and the file it writes once a place is chosen
// (app/board_export.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::BoardExportSteps {
    static void show_board_export(WendleApp& app, gui::Context& ctx);
    /// The chooser answered for a board export: writes the file.
    static void export_chosen(WendleApp& app, std::optional<std::filesystem::path> picked);
};
using BoardExportSteps = Steps::BoardExportSteps;

} // namespace wendle_app::app
