#include "runner.hpp"

#include "loader.hpp"

#include "rune/budget.hpp"
#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/memory.hpp"
#include "rune/unit.hpp"
#include "rune/vm.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace rune::testkit {

namespace {

    constexpr uint64_t TEST_BUDGET = 10'000'000;
    constexpr std::size_t TEST_ALLOWANCE = std::size_t { 64 } << 20;

    std::vector<std::filesystem::path> files_of(
        std::vector<std::filesystem::path> const& inputs, std::string& out, RunnerTotals& totals)
    {
        std::vector<std::filesystem::path> files;
        for (std::filesystem::path const& input : inputs) {
            std::error_code ec;
            if (std::filesystem::is_directory(input, ec)) {
                std::vector<std::filesystem::path> found;
                for (auto it = std::filesystem::recursive_directory_iterator(input, ec);
                     !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                    if (it->is_regular_file() && it->path().extension() == ".rn")
                        found.push_back(it->path());
                }
                std::sort(found.begin(), found.end());
                files.insert(files.end(), found.begin(), found.end());
            } else if (std::filesystem::is_regular_file(input, ec)) {
                files.push_back(input);
            } else {
                out += "FAIL " + input.string() + ": there is no such file or folder\n";
                ++totals.failed;
            }
        }
        return files;
    }

    std::string failure_of(Result<Value, VmError> const& result)
    {
        if (!result)
            return result.error().describe();
        if (result->is_err_variant())
            return "it returned `Err`";
        if (result->is_none())
            return "it returned `None`";
        return {};
    }

    void run_file(std::filesystem::path const& file, Context const& context, std::string& out, RunnerTotals& totals)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            out += "FAIL " + file.string() + ": it could not be read\n";
            ++totals.failed;
            return;
        }
        Sources sources;
        sources.insert({ file.string(), text.str(), file });
        Diagnostics diagnostics;
        FolderLoader loader;
        auto unit = build(sources, context, diagnostics, &loader);
        if (!unit) {
            out += "FAIL " + file.string() + ": it does not compile\n";
            std::string shown;
            emit_plain(diagnostics, sources, shown);
            out += shown;
            if (!shown.empty() && shown.back() != '\n')
                out += '\n';
            ++totals.failed;
            return;
        }
        auto runtime = context.runtime();
        if (!runtime) {
            out += "FAIL " + file.string() + ": " + runtime.error().message + "\n";
            ++totals.failed;
            return;
        }
        for (auto const& [name, fn] : (*unit)->tests()) {
            std::string failure;
            {
                Vm vm(*runtime, *unit);
                budget::Scope const steps(TEST_BUDGET);
                memory::Scope const allowance(TEST_ALLOWANCE);
                auto result = vm.call(Value::function(fn), {});
                failure = failure_of(result);
            }
            if (failure.empty()) {
                out += "ok   " + file.string() + " " + name + "\n";
                ++totals.passed;
            } else {
                out += "FAIL " + file.string() + " " + name + ": " + failure + "\n";
                ++totals.failed;
            }
        }
    }

} // namespace

RunnerTotals run_script_tests(std::vector<std::filesystem::path> const& inputs, std::string& out)
{
    RunnerTotals totals;
    Context const context = Context::with_std();
    for (std::filesystem::path const& file : files_of(inputs, out, totals))
        run_file(file, context, out, totals);
    out += std::to_string(totals.passed) + " passed, " + std::to_string(totals.failed) + " failed\n";
    return totals;
}

} // namespace rune::testkit
