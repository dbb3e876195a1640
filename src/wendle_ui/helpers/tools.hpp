#pragma once
// Where the renderer helpers and their modules are: fixed when the build is
// configured, never taken from a note or the environment.

#include <optional>
#include <string>
#include <vector>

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

/// What a helper may do beyond reading the tools and modules folders.
struct Rights {
    /// Load native add-ons (the Typst compiler is one).
    bool addons = false;
    /// Start programs (the browser).
    bool child_processes = false;
    /// Further files or folders (a folder's path ends with "/") it may read
    /// and write.
    std::vector<std::string> reads;
    std::vector<std::string> writes;
    /// Arguments after the modules folder.
    std::vector<std::string> args;
};

/// How a helper script of the tools folder is started: Node with its
/// permission model, reading only the two folders, with no child processes,
/// workers or add-ons unless `rights` says so. Its check is
/// `node_unavailable("node")`.
Launch node_launch(std::string const& script, Rights const& rights = {});

/// A new folder of this user's only (mode 0700) in the temporary folder,
/// named `prefix` and a random tail; none when it can't be made.
std::optional<std::string> private_folder(std::string const& prefix);

/// The process's math helper (started on first use), with a time-out of two
/// seconds a formula.
Helper& math_helper();

} // namespace wendle_ui::helpers
