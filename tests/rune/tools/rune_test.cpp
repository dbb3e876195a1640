// rune-test <dir or files>: runs the `#[test]` functions of Rune scripts.
// rune-test --list LIST --dir DIR: the outside check of the files LIST names
// in DIR; an empty DIR means they were not given (exit 77, a skip).
// Exits 0 when every test passed, 1 when one failed, 2 on bad usage.

#include "../support/runner.hpp"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string_view(argv[1]) == "--list") {
        if (argc != 5 || std::string_view(argv[3]) != "--dir") {
            std::fputs("usage: rune-test --list <list> --dir <folder>\n", stderr);
            return 2;
        }
        if (std::string_view(argv[4]).empty()) {
            std::puts("outside Rune tests not given");
            return 77;
        }
        std::string out;
        auto const totals = rune::testkit::run_outside_tests(argv[2], argv[4], out);
        std::fwrite(out.data(), 1, out.size(), stdout);
        return totals.failed == 0 ? 0 : 1;
    }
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
