#pragma once

// The only two ways a test may end without running. Everything a test
// compares against that scripts/setup installs or fetches (a tool, a font, a
// reference text) is WENDLE_MISSING: a skip on a developer's machine, a
// failure under CI=true, where a missing one means the set-up is broken and a
// green run would hide it. What no set-up step can bring is WENDLE_CANNOT,
// with one of the reasons below; scripts/check_skips.py keeps GTEST_SKIP out
// of every other file.

#include <gtest/gtest.h>

#include "support/missing.hpp"

namespace wendle_test {

/// What depends on the machine or on how the test was started, never on
/// what is installed: the only reasons a test skips under CI.
enum class Cannot {
    /// No Secret Service answers, not even the keyring daemon started on a
    /// private bus (a container whose kernel or policy stops it).
    SecretService,
    /// The temporary folder's file system can't keep a time before 1970.
    TimesBefore1970,
    /// No second writable file system beside the temporary folder.
    SecondFileSystem,
    /// The kernel lets no process trace another (ptrace restricted).
    Tracing,
    /// The test is the inside half of another test, which starts a copy of
    /// the binary for it.
    OnlyInsideAnother,
    /// WENDLE_REBASELINE asked the test to write its reference, not compare.
    Rebaselined,
    /// Not started as root, so it can't act as two users of the computer.
    NotRoot,
};

inline char const* reason(Cannot why)
{
    switch (why) {
    case Cannot::SecretService:
        return "no Secret Service answers on this machine";
    case Cannot::TimesBefore1970:
        return "this file system can't keep times before 1970";
    case Cannot::SecondFileSystem:
        return "no second writable file system here";
    case Cannot::Tracing:
        return "this machine doesn't let a process be traced";
    case Cannot::OnlyInsideAnother:
        return "runs only as the inside half of another test";
    case Cannot::Rebaselined:
        return "rebaselined";
    case Cannot::NotRoot:
        return "needs root, to act as two users of this computer";
    }
    return "";
}

} // namespace wendle_test

/// Ends the test for one of the reasons of wendle_test::Cannot.
#define WENDLE_CANNOT(why) GTEST_SKIP() << ::wendle_test::reason(::wendle_test::Cannot::why)

/// Ends the test because `what` (a tool, a font, reference data) is missing,
/// naming the set-up `step` that brings it: skipped, or failed under CI=true.
#define WENDLE_MISSING(what, step)                                                                                     \
    return ::testing::internal::AssertHelper(                                                                          \
               ::wendle_test::in_ci() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip,   \
               __FILE__, __LINE__, ::wendle_test::missing_text(what, step).c_str())                                    \
        = ::testing::Message()
