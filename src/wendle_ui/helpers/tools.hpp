#pragma once
// Where the renderer helpers and their modules are: fixed when the build is
// configured, never taken from a note or the environment.

#include <optional>
#include <string>

#include "wendle_ui/helpers/helper.hpp"

namespace wendle_ui::helpers {

/// The folder of the helper scripts (tools/renderers of the source tree).
std::string const& tools_folder();
/// The folder of their installed modules (the set-up's node_modules).
std::string const& modules_folder();

/// The oldest Node.js major version with the permission model the helpers
/// are started under.
inline constexpr int NODE_MAJOR = 20;

/// Why `program` (Node.js) can't run the helpers: it isn't installed, or its
/// `--version` names a release older than NODE_MAJOR. None when it can, or
/// when its version can't be read (starting it then says more).
std::optional<std::string> node_unavailable(std::string const& program);

/// How a helper script of the tools folder is started: Node with its
/// permission model, reading only the two folders, with no child processes,
/// workers or add-ons. Its check is `node_unavailable("node")`.
Launch node_launch(std::string const& script);

/// The process's math helper (started on first use), with a time-out of two
/// seconds a formula.
Helper& math_helper();

} // namespace wendle_ui::helpers
