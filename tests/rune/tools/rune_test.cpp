// rune-test <dir or files>: runs the `#[test]` functions of Rune scripts.
// Exits 0 when every test passed, 1 when one failed, 2 on bad usage.

#include "../support/runner.hpp"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: rune-test <folder or file.rn>...\n", stderr);
        return 2;
    }
    std::vector<std::filesystem::path> inputs(argv + 1, argv + argc);
    std::string out;
    rune::testkit::RunnerTotals const totals = rune::testkit::run_script_tests(inputs, out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return totals.failed == 0 ? 0 : 1;
}
