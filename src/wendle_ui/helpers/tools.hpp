#pragma once
// Where the renderer helpers and their modules are: fixed when the build is
// configured, never taken from a note or the environment.

#include <string>

#include "wendle_ui/helpers/helper.hpp"

namespace wendle_ui::helpers {

/// The folder of the helper scripts (tools/renderers of the source tree).
std::string const& tools_folder();
/// The folder of their installed modules (the set-up's node_modules).
std::string const& modules_folder();

/// How a helper script of the tools folder is started: Node with its
/// permission model, reading only the two folders, with no child processes,
/// workers or add-ons.
Launch node_launch(std::string const& script);

/// The process's math helper (started on first use), with a time-out of two
/// seconds a formula.
Helper& math_helper();

} // namespace wendle_ui::helpers
