#include "support/runner.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::filesystem::path fixture(std::string const& name)
{
    char const* root = std::getenv("WENDLE_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / "tests/rune/fixtures/runner" / name;
}

TEST(RuneRunner, OneLinePerTestThenTheTotals)
{
    std::string out;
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

TEST(RuneRunner, AFileThatDoesNotCompileIsOneFailure)
{
    std::string out;
    std::string const file = fixture("broken.rn").string();
    auto totals = rune::testkit::run_script_tests({ fixture("broken.rn") }, out);
    EXPECT_EQ(totals.passed, 0u);
    EXPECT_EQ(totals.failed, 1u);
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
    EXPECT_EQ(totals.failed, 1u + 1u + 4u);
    EXPECT_LT(out.find("broken.rn"), out.find("one_failing.rn"));
    EXPECT_LT(out.find("one_failing.rn"), out.find("outcomes.rn"));
    EXPECT_TRUE(out.ends_with("3 passed, 6 failed\n")) << out;
    std::string missing;
    EXPECT_EQ(rune::testkit::run_script_tests({ fixture("nope.rn") }, missing).failed, 1u);
}

} // namespace
