#pragma once

// What a shell command prints, for tests that hold wendle's output to a
// program of another make.

#include <cstdio>
#include <string>

namespace wendle_test {

/// The command's standard output; empty when it couldn't start or ended
/// with a failure.
inline std::string command_output(std::string const& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    while (std::size_t const n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    if (pclose(pipe) != 0)
        out.clear();
    return out;
}

} // namespace wendle_test
