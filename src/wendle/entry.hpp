#pragma once

// The process entry, apart from `main` so that tests can call it.

#include <span>
#include <string_view>

namespace wendle {

/// Stores `collect` as the allocator's forced collect, then reads the command
/// line `args` (without the program path) and either gives the status it
/// asks to exit with, or runs wendle and gives its exit status.
int main(std::span<char const* const> args, void (*collect)(), std::string_view version);

} // namespace wendle
