#pragma once

// Runs the independent reader and writer of page bytes
// (tests/crdt/tools/page_bytes.py, python3-xxhash and python3-lz4).

#include "support/source_root.hpp"
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>

namespace crdt_test {

inline constexpr char const* PYTHON = "/usr/bin/python3";

inline std::string shell_quoted(std::string const& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string source_path(std::string const& relative)
{
    return wendle_test::source_path(relative).string();
}

inline bool python_ready()
{
    std::string const probe = std::string(PYTHON) + " -c 'import xxhash, lz4.frame' 2>/dev/null";
    return std::system(probe.c_str()) == 0;
}

/// The standard output of a command; none when it fails.
inline std::optional<std::string> output_of(std::string const& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    int const status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

/// Runs the page-bytes script with the arguments (already quoted).
inline std::optional<std::string> page_bytes_tool(std::string const& arguments)
{
    return output_of(std::string(PYTHON) + " " + shell_quoted(source_path("tests/crdt/tools/page_bytes.py")) + " "
        + arguments + " 2>/dev/null");
}

} // namespace crdt_test
