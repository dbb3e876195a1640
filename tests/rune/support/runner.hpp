#pragma once

// The script test runner: compiles each `.rn` file with the standard
// context, runs every `#[test]` function (at any depth of inline modules) in
// a fresh Vm with a budget of 10,000,000 steps and an allowance of 64 MiB,
// and reports one line per test and a total. A test passes when its call
// returns without a VM error and its value is neither `Err` nor `None`; a
// file that does not compile is one failure, shown with its diagnostics.
//
// A file whose first line is `// expect: compile-error {text}` must fail to
// compile with {text} as its first error; `// expect: vm-error {kind} {text}`
// must compile and its `main` end with that kind of error (kinds written
// with dashes: `type-mismatch`) described as {text}. Either is one test.
//
// The outside check runs the files a list names from a folder of scripts
// that are not ours: each row is `{name} pass` (the file compiles and all its
// tests pass) or `{name} compile-error {fragment}` (it fails to compile, its
// first error holding {fragment}); `#` starts a comment.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace rune::testkit {

struct RunnerTotals {
    std::size_t passed = 0;
    std::size_t failed = 0;
};

/// Runs the `.rn` files named, and those under the folders named (sorted by
/// path); the report goes to `out`, ending with "N passed, N failed".
RunnerTotals run_script_tests(std::vector<std::filesystem::path> const& inputs, std::string& out);

/// The outside check: the rows of `list` against the files of `dir`.
RunnerTotals run_outside_tests(std::filesystem::path const& list, std::filesystem::path const& dir, std::string& out);

} // namespace rune::testkit
