#pragma once

// A fuzz target's own checks: what failed, and where, goes to the standard
// error before the abort, which the fuzzer (or the random-edit runner) takes
// as a failing input.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__);                                \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)
