#pragma once

#include <cstdlib>

namespace wendle_test {

/// Call in a forked child before it starts a copy of this test binary. The
/// copy would otherwise read the runner's settings from the environment:
/// under a sharded run it keeps only its share of the tests named on its
/// command line (often none, so it passes having run nothing), and it writes
/// its report over the runner's.
inline void forget_test_runner_settings()
{
    for (char const* name : { "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT" })
        ::unsetenv(name);
}

} // namespace wendle_test
