#pragma once

// The built program run as a person would run it, with a home folder of the
// test's own, for checks of what it prints and leaves behind.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/source_root.hpp"
#include "support/temp_dir.hpp"

namespace wendle_test {

struct Exit {
    int code;
    std::string out;
    std::string err;
};

// Runs the built program with HOME in `home` and nothing else of this
// environment that could lead it to a real configuration folder.
// `in` is the working folder, the home folder when none is given; `env`
// more variables, as NAME=VALUE words.
inline Exit run_wendle(wendle_test::TempDir const& home, std::string const& args,
    std::optional<std::filesystem::path> const& in = std::nullopt, std::string const& env = "")
{
    std::string program = (wendle_test::binary_root() / "wendle").string();
    auto out = home / "out.txt";
    auto err = home / "err.txt";
    std::string command = "cd '" + in.value_or(home.path()).string() + "' && env -i HOME='" + home.path().string()
        + "' PATH=/usr/bin:/bin " + env + " '" + program + "' " + args + " >'" + out.string() + "' 2>'" + err.string()
        + "'";
    int status = std::system(command.c_str());
    auto slurp = [](std::filesystem::path const& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    std::string o = slurp(out), e = slurp(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, o, e };
}

} // namespace wendle_test
