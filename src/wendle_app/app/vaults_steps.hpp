#pragma once

// Opening encrypted vaults, posting notices and the vault code's clock
// (vaults.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::VaultsSteps {
    /// Says "notice {title}: {text}" to the trace and posts the notice.
    static void post_notice(WendleApp& app, wendle_ui::notices::Kind kind, std::string title, std::string text);
    static void open_encrypted(WendleApp& app, std::filesystem::path const& path);
    static uint64_t unix_now(WendleApp const& app);
};
using VaultsSteps = Steps::VaultsSteps;

} // namespace wendle_app::app
