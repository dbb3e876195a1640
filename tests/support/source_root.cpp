#include "support/source_root.hpp"

// Only this file knows the folders, so the other test sources compile alike
// in every checkout and the compiler cache serves them all.
#ifndef WENDLE_TEST_SOURCE_ROOT
#error "tests/CMakeLists.txt defines WENDLE_TEST_SOURCE_ROOT"
#endif
#ifndef WENDLE_TEST_BINARY_ROOT
#error "tests/CMakeLists.txt defines WENDLE_TEST_BINARY_ROOT"
#endif

namespace wendle_test {

std::filesystem::path const& source_root()
{
    static std::filesystem::path const root = WENDLE_TEST_SOURCE_ROOT;
    return root;
}

std::filesystem::path const& binary_root()
{
    static std::filesystem::path const root = WENDLE_TEST_BINARY_ROOT;
    return root;
}

} // namespace wendle_test
