#pragma once

// A test of what a process does once (a list loaded once, a painter set once)
// sees that only in a process that hasn't done it yet: a whole run of its
// binary, or a second run of the same test, has done it long before.

#include <gtest/gtest.h>

#include <cstdlib>

namespace wendle_test {

/// Runs `body` in a process of its own, started afresh for this test: the
/// test binary again, this test alone. A failure inside fails the test.
template<typename Body> void in_own_process(Body&& body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace wendle_test
