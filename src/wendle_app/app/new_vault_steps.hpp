#pragma once

// The new-vault dialog, its place chooser and making the vault
// (app/new_vault.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::NewVaultSteps {
    static void show_new_vault(WendleApp& app, gui::Context& ctx);
    /// The chooser answered for the new vault.
    static void vault_place_chosen(WendleApp& app, bool create, std::optional<std::filesystem::path> picked);
    /// Makes the new-vault dialog's vault at its place and closes the dialog.
    static void create_vault(WendleApp& app);
};
using NewVaultSteps = Steps::NewVaultSteps;

} // namespace wendle_app::app
