/*
 * Runs fixture scripts through the script test runner and compares the totals it returns and the
 * report it appends to a caller's string. The first tests give it single files and a whole folder,
 * and the later ones give it scripts that carry an expected error and a list file with outcomes
 * per script. Many checks pin the report text exactly, so a change to the runner's wording, to its
 * order or to a fixture has to be matched here.
 */
#include "support/runner.hpp"
#include "support/source_root.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace runner_tests {

// Joins a name to the runner fixture folder. An empty name yields the folder itself, which the
// folder test relies on.
std::filesystem::path fixture(std::string const& name)
{
    return wendle_test::source_path("tests/rune/fixtures/runner") / name;
}

// Returning unit or `Ok` counts as a pass and returning `Err` as a failure, which gives the 3 and
// 1 below. A test in nested modules is reported by its full path, `inner::deeper::found_at_depth`.
TEST(RuneRunner, OneLinePerTestThenTheTotals)
{
    std::string out;
    // The report names a script by the path it was given, so the expected text is built from the
    // same path and holds in any checkout.
    std::string const file = fixture("one_failing.rn").string();
    auto totals = rune::testkit::run_script_tests({ fixture("one_failing.rn") }, out);
    EXPECT_EQ(totals.passed, 3u);
    EXPECT_EQ(totals.failed, 1u);
    EXPECT_EQ(out,
        "ok   " + file
            + " gives_unit\n"
              "ok   "
            + file
            + " gives_ok\n"
              "FAIL "
            + file
            + " gives_err: it returned `Err`\n"
              "ok   "
            + file
            + " inner::deeper::found_at_depth\n"
              "3 passed, 1 failed\n");
}

// No test in the file can run, so the file as a whole adds one to the failures and nothing to the
// passes.
TEST(RuneRunner, AFileThatDoesNotCompileIsOneFailure)
{
    std::string out;
    std::string const file = fixture("broken.rn").string();
    auto totals = rune::testkit::run_script_tests({ fixture("broken.rn") }, out);
    EXPECT_EQ(totals.passed, 0u);
    EXPECT_EQ(totals.failed, 1u);
    // The nested finds locate the first, second and third newline, and the final + 1 keeps the
    // third in the substring. Only those three lines are compared exactly; whatever the diagnostic
    // prints between them and the totals is left open.
    EXPECT_EQ(out.substr(0, out.find('\n', out.find('\n', out.find('\n') + 1) + 1) + 1),
        "FAIL " + file
            + ": it does not compile\n"
              "error: no item named `missing`\n"
              "  --> "
            + file + ":3:5\n");
    EXPECT_TRUE(out.ends_with("\n0 passed, 1 failed\n")) << out;
}

TEST(RuneRunner, EachWayOfFailing)
{
    std::string out;
    std::string const file = fixture("outcomes.rn").string();
    auto totals = rune::testkit::run_script_tests({ fixture("outcomes.rn") }, out);
    EXPECT_EQ(totals.passed, 0u);
    EXPECT_EQ(totals.failed, 4u);
    // Four failures in one report also show that a panic, a spent budget or a failed allocation
    // does not stop the tests after it. The size in the last one is 128 * 1024 * 1024 bytes.
    EXPECT_EQ(out,
        "FAIL " + file
            + " gives_none: it returned `None`\n"
              "FAIL "
            + file
            + " panics: Panicked: on purpose\n"
              "FAIL "
            + file
            + " runs_out_of_budget: Halted: the instruction budget ran out (limited)\n"
              "FAIL "
            + file
            + " runs_out_of_memory: out of memory: 134217728 bytes could not be allocated\n"
              "0 passed, 4 failed\n");
}

TEST(RuneRunner, AFolderRunsEveryFileInPathOrder)
{
    std::string out;
    auto totals = rune::testkit::run_script_tests({ fixture("") }, out);
    EXPECT_EQ(totals.passed, 3u);
    // One from broken.rn, one from one_failing.rn and four from outcomes.rn. Another script in
    // that folder would change these totals.
    EXPECT_EQ(totals.failed, 1u + 1u + 4u);
    EXPECT_LT(out.find("broken.rn"), out.find("one_failing.rn"));
    EXPECT_LT(out.find("one_failing.rn"), out.find("outcomes.rn"));
    EXPECT_TRUE(out.ends_with("3 passed, 6 failed\n")) << out;
    std::string missing;
    // A path that does not exist counts as a failure, so a mistyped name cannot look like a run
    // with nothing wrong.
    EXPECT_EQ(rune::testkit::run_script_tests({ fixture("nope.rn") }, missing).failed, 1u);
}

} // namespace runner_tests

namespace runner_tests {

// Starts one level above `fixture`, so that tests can reach the sibling folders.
std::filesystem::path fixtures(std::string const& folder)
{
    return wendle_test::source_path("tests/rune/fixtures") / folder;
}

TEST(RuneRunner, NegativeScriptsHoldTheirFirstLine)
{
    std::string out;
    auto totals = rune::testkit::run_script_tests({ fixtures("expect") }, out);
    std::string const dir = fixtures("expect").string() + "/";
    EXPECT_EQ(out,
        "ok   " + dir
            + "a_compile_error.rn (expect compile-error no item named `missing`)\n"
              "FAIL "
            + dir
            + "b_other_compile_error.rn (expect compile-error no item named `other`): its first error is: no item "
              "named `missing`\n"
              "ok   "
            + dir
            + "c_vm_error.rn (expect vm-error numeric division by zero)\n"
              "FAIL "
            + dir
            + "d_other_kind.rn (expect vm-error panic division by zero): it ended with numeric division by zero\n"
              "FAIL "
            + dir
            + "e_no_error.rn (expect vm-error numeric division by zero): it ended without an error\n"
              "FAIL "
            + dir
            + "f_compiles.rn (expect compile-error no item named `missing`): it compiled\n"
              "FAIL "
            + dir
            + "g_no_main.rn (expect vm-error numeric division by zero): it has no `main`\n"
              "2 passed, 5 failed\n");
    // Only the scripts prefixed a and c meet their expectation; b, d, e, f and g each miss it in a
    // different way.
    EXPECT_EQ(totals.passed, 2u);
    EXPECT_EQ(totals.failed, 5u);
}

TEST(RuneRunner, TheOutsideCheckFollowsItsList)
{
    std::string out;
    // The first argument is the list of expected outcomes and the second the folder its scripts
    // are found in.
    auto good = rune::testkit::run_outside_tests(fixtures("outside") / "list.txt", fixtures("outside"), out);
    EXPECT_EQ(good.passed, 3u);
    EXPECT_EQ(good.failed, 0u) << out;
    // A script that is expected not to compile passes when its error names the listed feature, and
    // the reason is kept in the `ok` line.
    EXPECT_NE(out.find("ok   uses_async (does not compile: `async` is not supported by this interpreter)\n"),
        std::string::npos)
        << out;

    // Each way a row can fail: a file that compiles where an error was
    // expected, one that does not compile where a pass was, one missing,
    // and an error that names another feature.
    std::string wrong;
    // The scripts folder is the same as above and only the list differs, so these failures come
    // from the expectations, not from other scripts.
    auto bad = rune::testkit::run_outside_tests(fixtures("outside") / "wrong.txt", fixtures("outside"), wrong);
    EXPECT_EQ(bad.passed, 0u);
    EXPECT_EQ(bad.failed, 4u) << wrong;
    std::string const dir = fixtures("outside").string();
    EXPECT_NE(wrong.find("FAIL passing: it compiled, where an error naming `async` was expected\n"), std::string::npos);
    EXPECT_NE(wrong.find("FAIL uses_async: it does not compile\n"), std::string::npos);
    EXPECT_NE(wrong.find("FAIL absent: there is no " + dir + "/absent.rn\n"), std::string::npos);
    // uses_async fails twice in this report, so the text after the name tells the rows apart: the
    // earlier one expected it to compile, this one expected an error about something else.
    EXPECT_NE(wrong.find("FAIL uses_async: its first error is: `async` is not supported by this interpreter\n"),
        std::string::npos);
    EXPECT_TRUE(wrong.ends_with("0 passed, 4 failed\n")) << wrong;
}

} // namespace runner_tests
