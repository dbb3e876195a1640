#pragma once

// The script modules the host offers under `wendle`, in the order they are
// installed. What a module offers depends on the plugin's permissions: a
// function the plugin may not use is not there at all, so a script calling
// it fails to compile instead of failing at run time.

#include "rune/context.hpp"
#include "rune/result.hpp"
#include "wendle_plugin/permission.hpp"

#include <vector>

namespace wendle_script::host {

/// The modules for `permissions`, or the interpreter's error when one
/// cannot be made.
rune::Result<std::vector<rune::Module>, rune::ContextError> modules(wendle_plugin::permission::Set permissions);

} // namespace wendle_script::host
