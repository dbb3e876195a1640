#pragma once

// Runs a piece of a test in a forked child, for behaviour that ends the
// process or changes what is process-wide for good.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace wendle_test {

struct ChildResult {
    int status = 0;
    std::string err;

    bool exited_with(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

/// Runs `body` in a child whose standard error goes to `err_file`; the child
/// exits 0 when the body returns.
template<typename F> ChildResult in_child(std::filesystem::path const& err_file, F&& body)
{
    std::fflush(nullptr);
    pid_t const pid = ::fork();
    if (pid == 0) {
        int const fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
        body();
        std::fflush(nullptr);
        ::_exit(0);
    }
    ChildResult result;
    ::waitpid(pid, &result.status, 0);
    std::ifstream in(err_file);
    std::ostringstream text;
    text << in.rdbuf();
    result.err = text.str();
    return result;
}

} // namespace wendle_test
