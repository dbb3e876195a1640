#pragma once

// The handles of the running plugins' scripts, by plugin id. Dropping one
// stops its script; the application never waits for a script thread but as
// it quits, and then only for a while.

#include "wendle_app/app/plugins.hpp"
#include "wendle_script/script.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace wendle_app::app {

/// How long quitting waits for the script threads it stopped to end; one
/// still running then is left to the process's exit.
inline constexpr std::chrono::seconds SCRIPTS_ENDING { 2 };

struct Scripts {
    std::map<std::string, wendle_script::Script, std::less<>> running;
};

} // namespace wendle_app::app
