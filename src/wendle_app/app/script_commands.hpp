#pragma once

// The commands plugins' scripts add to the palette and the slash menu, and
// the check in front of a script running a command.

#include <optional>
#include <string>
#include <utility>

#include "wendle_script/from_script.hpp"
#include "wendle_ui/commands.hpp"

namespace wendle_app::app {

/// Most commands one plugin may add: a script looping over fresh names would
/// otherwise flood the palette.
inline constexpr std::size_t SCRIPT_COMMANDS_MAX = 256;

/// The registry's spec for a script's command "plugin.{plugin}.{id}", and
/// why its shortcut was left out, if it was.
std::pair<wendle_ui::commands::CommandSpec, std::optional<std::string>> script_command(std::string const& plugin,
    std::string const& display_name, std::string const& id, wendle_script::CommandInfo const& info);

} // namespace wendle_app::app
