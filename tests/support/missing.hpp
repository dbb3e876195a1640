#pragma once

// What a test or a check program says when something it needs is missing.
// scripts/setup installs and fetches everything the tests compare against, so
// under CI=true a missing one is a broken set-up: a failure, never a skip.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace wendle_test {

/// True under CI=true.
inline bool in_ci()
{
    char const* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

/// "WHAT is missing: STEP brings it".
inline std::string missing_text(std::string_view what, std::string_view step)
{
    return std::string(what) + " is missing: " + std::string(step) + " brings it";
}

/// The exit status CTest counts as a skip (SKIP_RETURN_CODE).
inline constexpr int SKIP_STATUS = 77;

/// For a check program that can't run because `what` is missing: says so
/// and gives the skip status, or 1 under CI=true.
inline int missing_exit(std::string_view what, std::string_view step)
{
    bool const ci = in_ci();
    std::fprintf(stderr, "%s%s\n", missing_text(what, step).c_str(), ci ? "" : ": skipped");
    return ci ? 1 : SKIP_STATUS;
}

} // namespace wendle_test
