#pragma once

// The process's command line: what wendle understands today and what it says
// about anything else. The usage lists only commands that work, and grows as
// they land.

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace wendle::command_line {

/// The exit code for a command line wendle doesn't understand.
inline constexpr int USAGE_ERROR = 2;

/// The usage text, ending in a line break.
std::string usage();

/// Carries out the command line `args` (without the program name): the usage
/// or the version on `out` with exit code 0, or, for an option or command it
/// doesn't know, one line naming it and then the usage on `err` with exit code
/// USAGE_ERROR.
int run(std::span<char const* const> args, std::string_view version, std::ostream& out, std::ostream& err);

} // namespace wendle::command_line
