#pragma once

// The working dialog of making and unlocking encrypted vaults, and the
// notices it posts (app/sealing.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::SealingSteps {
    /// Asks for the passphrase of a new encrypted vault at `path`.
    static void new_encrypted_vault(WendleApp& app, std::filesystem::path const& path);
    /// Shows the working dialog and starts `work` on a worker, whose
    /// outcome `finish_opening` takes.
    static void start_opening(
        WendleApp& app, std::filesystem::path const& path, std::function<Opening::second_type()> work);
    /// The same without the working dialog; false when no worker started.
    static bool run_opening(
        WendleApp& app, std::filesystem::path const& path, std::function<Opening::second_type()> work);
    /// Posts a notice and gives its id (none without a notice centre).
    static std::optional<std::uint64_t> post_notice_id(
        WendleApp& app, wendle_ui::notices::Kind kind, std::string title, std::string text);
};
using SealingSteps = Steps::SealingSteps;

} // namespace wendle_app::app
