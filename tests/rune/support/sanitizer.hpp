#pragma once

// RUNE_TEST_ASAN is 1 when AddressSanitizer is compiled in: gcc says so by
// defining __SANITIZE_ADDRESS__, clang only through __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define RUNE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUNE_TEST_ASAN 1
#endif
#endif
#ifndef RUNE_TEST_ASAN
#define RUNE_TEST_ASAN 0
#endif
