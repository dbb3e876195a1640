#pragma once

// Runs a piece of a test as an ordinary user. The superuser may write any
// file whatever its mode, so a run as root hands the piece to a forked child
// that has become the "nobody" user first; other users run it in a child
// too, so both ways see the same process state.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>

#include <gtest/gtest.h>

namespace wendle_test {

/// The user and group a root run becomes.
inline constexpr uid_t PLAIN_USER = 65534;
inline constexpr gid_t PLAIN_GROUP = 65534;

/// Lets every user read, write and enter `folder` (a test's own temporary
/// folder), so a plain user's piece may work in it.
inline void open_to_everyone(std::filesystem::path const& folder)
{
    std::filesystem::permissions(folder, std::filesystem::perms::all);
}

/// Runs `body` in a child as an ordinary user. The child's failed
/// expectations are printed where the runner prints them and make it exit
/// with 1; the answer is whether it ended with 0.
template<typename F> bool as_plain_user(F&& body)
{
    std::fflush(nullptr);
    pid_t const pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(PLAIN_GROUP) != 0 || ::setuid(PLAIN_USER) != 0)) {
            std::fputs("couldn't become an ordinary user\n", stderr);
            ::_exit(2);
        }
        int code = 0;
        try {
            body();
            code = ::testing::Test::HasFailure() ? 1 : 0;
        } catch (std::exception const& e) {
            std::fprintf(stderr, "threw: %s\n", e.what());
            code = 1;
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace wendle_test
