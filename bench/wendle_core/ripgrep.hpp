#pragma once

// ripgrep over a folder, for the search benchmarks' ratio against it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace wendle_bench {

/// How ripgrep takes what it looks for.
enum class Taken { Fixed, Pattern };

/// Runs ripgrep for the word (or pattern) over `root`, its output discarded;
/// a run that can't start ends the benchmark.
inline void ripgrep(std::string const& word, std::filesystem::path const& root, Taken taken = Taken::Fixed)
{
    std::string const program = "rg";
    std::vector<std::string> arguments = { program, "-i", "-l", "--no-ignore" };
    if (taken == Taken::Fixed)
        arguments.push_back("-F");
    arguments.insert(arguments.end(), { "--", word, root });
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

/// ripgrep's best time for the word over `root`, in seconds, over a few
/// runs; measured once per word and folder.
inline double ripgrep_best(std::string const& word, std::filesystem::path const& root, Taken taken = Taken::Fixed)
{
    static std::map<std::tuple<std::string, std::filesystem::path, Taken>, double> best;
    auto const key = std::tuple { word, root, taken };
    if (auto found = best.find(key); found != best.end())
        return found->second;
    double fastest = 1e9;
    for (int run = 0; run < 7; ++run) {
        auto const start = std::chrono::steady_clock::now();
        ripgrep(word, root, taken);
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best[key] = fastest;
}

} // namespace wendle_bench
