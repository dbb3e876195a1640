/*
 * Runs script files and writes a text report, adding to one RunnerTotals that the helpers share by
 * reference. A file is built into a Built and then goes one of two ways: its tests are run one by
 * one, or its outcome is compared with an expected error. For run_script_tests the expectation
 * stands in the script's first line, for run_outside_tests in a row of the list. A failure is
 * reported and counted, and the run goes on with the next file.
 */
#include "runner.hpp"

#include "loader.hpp"
#include "script.hpp"
#include "stub_wendle.hpp"

#include "rune/budget.hpp"
#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/memory.hpp"
#include "rune/unit.hpp"
#include "rune/vm.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

namespace rune::testkit {

namespace {

    constexpr uint64_t TEST_BUDGET = 10'000'000;
    // 64 shifted left by 20 is 67,108,864 bytes.
    constexpr std::size_t TEST_ALLOWANCE = std::size_t { 64 } << 20;

    // Expands the inputs in the order given; a path named twice is listed twice. An input that is
    // neither a folder nor a regular file is counted as a failure here, before any script runs.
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
                // Directory iteration has no set order, so the finds are sorted to keep the report
                // the same from run to run. Sorting is per input: files of a later folder stay
                // after those of an earlier one.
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

    // Gives the reason a test failed, or empty text for a pass, which is what run_tests checks.
    // The error case comes first because there is a value to look at only without one.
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

    // What one build leaves behind. The sources are kept beside the diagnostics because emit_plain
    // takes both to print them.
    struct Built {
        Sources sources;
        Diagnostics diagnostics;
        // Starts as a failure so that a Built can exist before build_file puts the real result
        // here.
        Result<std::shared_ptr<Unit const>, BuildFailed> unit = fail(BuildFailed {});
    };

    /// Reads and builds `file`; false (with the failure line) when it cannot
    /// be read.
    bool build_file(std::filesystem::path const& file, Context const& context, Built& built, std::string& text,
        std::string& out, RunnerTotals& totals)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        // The check is on `in`, not on `read`: a file that didn't open leaves `in` failed, while
        // an empty file sets only the fail bit of `read` and goes on as empty text.
        if (!in) {
            out += "FAIL " + file.string() + ": it could not be read\n";
            ++totals.failed;
            return false;
        }
        text = read.str();
        // The text is copied in, not moved, since run_file still reads the first line from it.
        built.sources.insert({ file.string(), text, file });
        FolderLoader loader;
        built.unit = build(built.sources, context, built.diagnostics, &loader);
        return true;
    }

    // Passes over warnings, and gives empty text when no entry is an error.
    std::string first_error(Diagnostics const& diagnostics)
    {
        for (Diagnostic const& d : diagnostics) {
            if (d.severity == Severity::Error)
                return d.message;
        }
        return {};
    }

    void show_diagnostics(Built const& built, std::string& out)
    {
        std::string shown;
        emit_plain(built.diagnostics, built.sources, shown);
        out += shown;
        // Ends the last line so that the next report line starts on its own; with no diagnostics
        // nothing is added.
        if (!shown.empty() && shown.back() != '\n')
            out += '\n';
    }

    // Callers must have checked that the unit built, since it is dereferenced here. A file with
    // two tests adds two to the totals, and one without tests adds nothing.
    void run_tests(std::filesystem::path const& file, Built const& built, Context const& context, std::string& out,
        RunnerTotals& totals)
    {
        auto runtime = context.runtime();
        // No test can run without a runtime, so the whole file counts as one failure however many
        // tests it has.
        if (!runtime) {
            out += "FAIL " + file.string() + ": " + runtime.error().message + "\n";
            ++totals.failed;
            return;
        }
        for (auto const& [name, fn] : (*built.unit)->tests()) {
            std::string failure;
            {
                // The block ends the Vm, both scopes and the result with each test, so the next
                // test gets its own; only the failure text leaves it.
                Vm vm(*runtime, *built.unit);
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

    // A space ends the kind in an expectation line, so a kind of two words needs a form without
    // one: "argument count" becomes "argument-count".
    std::string dashed(std::string text)
    {
        std::replace(text.begin(), text.end(), ' ', '-');
        return text;
    }

    /// A negative script: what its first line expects, checked.
    void run_expectation(std::filesystem::path const& file, std::string_view expect, Built const& built,
        Context const& context, std::string& out, RunnerTotals& totals)
    {
        std::string const label = file.string() + " (expect " + std::string(expect) + ")";
        std::string got;
        // Stays false unless the exact error turns up, so every other path is a failure explained
        // by `got`.
        bool good = false;
        constexpr std::string_view COMPILE = "compile-error ";
        constexpr std::string_view VM = "vm-error ";
        if (expect.starts_with(COMPILE)) {
            std::string_view const want = expect.substr(COMPILE.size());
            if (built.unit) {
                got = "it compiled";
            } else {
                got = "its first error is: " + first_error(built.diagnostics);
                // The whole message has to match, unlike in the outside check, which looks for a
                // fragment.
                good = first_error(built.diagnostics) == want;
            }
        } else if (expect.starts_with(VM)) {
            // For `vm-error type-mismatch some text`, kind is `type-mismatch` and want is `some
            // text`. Without a space, find gives npos, so kind is the whole rest and want is
            // empty.
            std::string_view const rest = expect.substr(VM.size());
            std::string_view const kind = rest.substr(0, rest.find(' '));
            std::string_view const want = rest.size() > kind.size() ? rest.substr(kind.size() + 1) : "";
            auto runtime = context.runtime();
            if (!built.unit) {
                got = "it does not compile: " + first_error(built.diagnostics);
            } else if (!runtime) {
                got = runtime.error().message;
            } else {
                Vm vm(*runtime, *built.unit);
                std::optional<Value> main = vm.lookup_function("main");
                if (!main) {
                    got = "it has no `main`";
                } else {
                    // The limits are opened after the build and the lookup, so they are there for
                    // the call alone.
                    budget::Scope const steps(TEST_BUDGET);
                    memory::Scope const allowance(TEST_ALLOWANCE);
                    auto result = vm.call(*main, {});
                    if (result) {
                        got = "it ended without an error";
                    } else {
                        std::string const k = dashed(kind_name(result.error().kind()));
                        got = "it ended with " + k + " " + result.error().describe();
                        good = k == kind && result.error().describe() == want;
                    }
                }
            }
        } else {
            got = "the expectation is neither `compile-error` nor `vm-error`";
        }
        if (good) {
            out += "ok   " + label + "\n";
            ++totals.passed;
        } else {
            out += "FAIL " + label + ": " + got + "\n";
            ++totals.failed;
        }
    }

    void run_file(std::filesystem::path const& file, Context const& context, std::string& out, RunnerTotals& totals)
    {
        Built built;
        std::string text;
        if (!build_file(file, context, built, text, out, totals))
            return;
        constexpr std::string_view EXPECT = "// expect: ";
        // In a file without a newline find gives npos, and the first line is then the whole text.
        std::string_view const first = std::string_view(text).substr(0, text.find('\n'));
        // Looked at before the unit is checked, because a script that expects a compile error is
        // meant not to build.
        if (first.starts_with(EXPECT)) {
            std::string_view expect = first.substr(EXPECT.size());
            // The file is read in binary, so a CRLF line still has its carriage return, which
            // would spoil the exact comparison.
            if (expect.ends_with('\r'))
                expect.remove_suffix(1);
            run_expectation(file, expect, built, context, out, totals);
            return;
        }
        if (!built.unit) {
            out += "FAIL " + file.string() + ": it does not compile\n";
            show_diagnostics(built, out);
            ++totals.failed;
            return;
        }
        run_tests(file, built, context, out, totals);
    }

    // Strips spaces and tabs at both ends and carriage returns at the back, so a list with CRLF
    // line ends reads the same.
    std::string trimmed(std::string_view s)
    {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return std::string(s);
    }

} // namespace

RunnerTotals run_script_tests(std::vector<std::filesystem::path> const& inputs, std::string& out)
{
    RunnerTotals totals;
    Context const context = stub::script_context();
    // files_of finishes before the first file runs, so inputs that were not found lead the report.
    for (std::filesystem::path const& file : files_of(inputs, out, totals))
        run_file(file, context, out, totals);
    out += std::to_string(totals.passed) + " passed, " + std::to_string(totals.failed) + " failed\n";
    return totals;
}

RunnerTotals run_outside_tests(std::filesystem::path const& list, std::filesystem::path const& dir, std::string& out)
{
    RunnerTotals totals;
    std::ifstream in(list);
    // An unreadable list is one failure; the loop below then reads nothing, and the report still
    // ends with its totals.
    if (!in) {
        out += "FAIL " + list.string() + ": the list could not be read\n";
        ++totals.failed;
    }
    // Only the standard context is used here, without the stub modules that script_context adds.
    Context const context = Context::with_std();
    std::string line;
    while (std::getline(in, line)) {
        // Cutting at the first `#` leaves a comment-only line empty, so it is skipped; it also
        // means that an expectation can't contain that sign.
        std::string const row = trimmed(line.substr(0, line.find('#')));
        if (row.empty())
            continue;
        // The row `foo compile-error bar` gives the name `foo` and the expectation `compile-error
        // bar`. A row with just a name has an empty expectation and, once its file is read, ends
        // in the last branch below.
        std::string const name = row.substr(0, row.find(' '));
        std::string const expect = row.size() > name.size() ? trimmed(row.substr(name.size())) : "";
        std::filesystem::path const file = dir / (name + ".rn");
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            out += "FAIL " + name + ": there is no " + file.string() + "\n";
            ++totals.failed;
            continue;
        }
        Built built;
        std::string text;
        if (!build_file(file, context, built, text, out, totals))
            continue;
        constexpr std::string_view COMPILE = "compile-error ";
        if (expect == "pass") {
            if (!built.unit) {
                out += "FAIL " + name + ": it does not compile\n";
                show_diagnostics(built, out);
                ++totals.failed;
            } else {
                run_tests(file, built, context, out, totals);
            }
        } else if (expect.starts_with(COMPILE)) {
            std::string const fragment = expect.substr(COMPILE.size());
            std::string const error = first_error(built.diagnostics);
            if (built.unit) {
                out += "FAIL " + name + ": it compiled, where an error naming " + fragment + " was expected\n";
                ++totals.failed;
            } else if (error.find(fragment) == std::string::npos) {
                out += "FAIL " + name + ": its first error is: " + error + "\n";
                ++totals.failed;
            } else {
                out += "ok   " + name + " (does not compile: " + error + ")\n";
                ++totals.passed;
            }
        } else {
            out += "FAIL " + name + ": the row expects neither `pass` nor `compile-error`\n";
            ++totals.failed;
        }
    }
    out += std::to_string(totals.passed) + " passed, " + std::to_string(totals.failed) + " failed\n";
    return totals;
}

} // namespace rune::testkit
