#pragma once

// ripgrep over a folder, for the search benchmarks' ratio against it.

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace wendle_bench {

/// Runs ripgrep for the word over `root`, its output discarded; a run that
/// can't start ends the benchmark.
inline void ripgrep(std::string const& word, std::filesystem::path const& root)
{
    std::string const program = "rg";
    std::vector<std::string> arguments = { program, "-i", "-F", "-l", "--no-ignore", "--", word, root };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        std::fprintf(stderr, "ripgrep could not be started\n");
        std::abort();
    }
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(child, &status, 0);
}

} // namespace wendle_bench
