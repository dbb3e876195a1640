#pragma once

// The open vault's storage for the file helpers (app/vault_files.cpp).
// Stateless steps on the application, a friend of it; the entry points
// other parts call stay on `WendleApp`.

#include "wendle_app/app.hpp"
#include "wendle_app/app/steps.hpp"

namespace wendle_app::app {

struct Steps::VaultFilesSteps {
    /// The open vault's storage for the seven: none without a vault folder.
    static std::shared_ptr<wendle_fs::Fs> vault_files(WendleApp const& app);
};
using VaultFilesSteps = Steps::VaultFilesSteps;

} // namespace wendle_app::app
