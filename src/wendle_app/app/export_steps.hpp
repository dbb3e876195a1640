#pragma once

// Handing a note to another program or saving its bytes where the user picks
// (app/export.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::ExportSteps {
    /// Opens the file with this computer's program for its kind; `told` is
    /// said once that program has it, else that none could open it.
    static void open_outside(WendleApp& app, std::filesystem::path const& path, std::string told = {});
    /// Asks where `bytes` go, offering `name`; once written the notice says `told`.
    static void save_as(WendleApp& app, std::string title, std::string name, std::string bytes, std::string told,
        std::optional<std::filesystem::path> source = std::nullopt);
    /// Where the save dialog of an export of `source` named `name` starts.
    static std::optional<std::filesystem::path> export_start(
        WendleApp const& app, std::string const& name, std::filesystem::path const& source);
    /// The user's documents folder, by the desktop's own name where it has one.
    static std::optional<std::filesystem::path> documents_folder();
};
using ExportSteps = Steps::ExportSteps;

} // namespace wendle_app::app
