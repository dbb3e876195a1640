#pragma once

// Runs a piece of a test as an ordinary user. The superuser may write any
// file whatever its mode, so a run as root takes the "nobody" user's ids as
// its effective ones for the piece and its own back after it. The piece runs
// in this process: a forked child of a test process whose other threads held
// a lock at the fork could wait on that lock for ever.

#include <grp.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <vector>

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

/// Runs `body` as an ordinary user, its failed expectations recorded as the
/// test's own; the answer is whether it ran as one and nothing failed in it.
template<typename F> bool as_plain_user(F&& body)
{
    // Gives root's ids back however the piece ends (an ASSERT returns early).
    struct Become {
        bool root = ::geteuid() == 0;
        std::vector<gid_t> groups;
        bool became = !root;

        Become()
        {
            if (!root)
                return;
            int const count = ::getgroups(0, nullptr);
            groups.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
            if (count > 0 && ::getgroups(count, groups.data()) != count)
                groups.clear();
            became = ::setgroups(0, nullptr) == 0 && ::setegid(PLAIN_GROUP) == 0 && ::seteuid(PLAIN_USER) == 0;
        }
        ~Become()
        {
            if (!root)
                return;
            // Each step may fail only when the one before did; all are tried.
            (void)::seteuid(0);
            (void)::setegid(0);
            (void)::setgroups(groups.size(), groups.data());
        }
    };
    bool const failed_before = ::testing::Test::HasFailure();
    {
        Become const as;
        if (!as.became) {
            ADD_FAILURE() << "couldn't become an ordinary user";
            return false;
        }
        try {
            body();
        } catch (std::exception const& e) {
            ADD_FAILURE() << "threw: " << e.what();
        }
    }
    return failed_before || !::testing::Test::HasFailure();
}

} // namespace wendle_test
