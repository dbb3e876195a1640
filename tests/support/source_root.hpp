#pragma once

// Where the tests find their data and the build's own programs: the source and
// build trees the test binary was configured from, fixed when it was built, so
// a test finds them from whatever folder it is started in.

#include <filesystem>

namespace wendle_test {

/// The checkout's top folder; test data lies below it ("tests/...").
std::filesystem::path const& source_root();

/// `relative` below the checkout's top folder.
inline std::filesystem::path source_path(std::filesystem::path const& relative)
{
    return source_root() / relative;
}

/// The build's top folder: its programs, and screenshots under tests/.
std::filesystem::path const& binary_root();

} // namespace wendle_test
