// The script lint's scanner over a generated Rune file of 1 MiB and 8 MiB:
// functions with matches on texts and numbers (some of them the shape it
// warns about), strings, templates, character literals and comments.
// `bytes_per_second` should stay at 20 MB/s or more, and the 8 MiB run at
// most ten times the 1 MiB run (`x_1mib`, this thread's CPU time).
#include "../goal.hpp"
#include "wendle_script/lint/lint.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

namespace {

double cpu_seconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string generated(std::size_t bytes)
{
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) {
        text += "// Picks a value for case " + std::to_string(i) + " => not an arm.\n";
        text += "fn pick_" + std::to_string(i) + "(x, name) {\n";
        text += "    let label = `case ${name} => {}`; /* a block\n       comment */\n";
        text += "    let quote = '\"'; let arrow = '=';\n";
        text += "    match x {\n";
        text += "        \"one\" => { let v = 1; v }\n";
        text += "        -2 => { let w = [1, 2, 3]; w.len() }\n";
        text += "        3_000u32 if name == \"x\" => { call(x) }\n";
        text += "        Some(y) => { let z = y; z }\n";
        text += "        _ => { let s = \"=> { let t = 1; t }\"; s.len() }\n";
        text += "    }\n}\n\n";
    }
    return text;
}

double scan_seconds(std::string const& text, benchmark::State& state)
{
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        double const start = cpu_seconds();
        auto warnings = wendle_script::lint::scan("main.rn", text);
        best = std::min(best, cpu_seconds() - start);
        if (warnings.empty())
            state.SkipWithError("the generated file gave no warning");
        benchmark::DoNotOptimize(warnings);
    }
    return best;
}

void BM_LintScan(benchmark::State& state)
{
    std::string const one = generated(std::size_t { 1 } << 20);
    std::string const eight = generated(std::size_t { 8 } << 20);
    double small = 1e30;
    double large = 1e30;
    for (auto _ : state) {
        small = std::min(small, scan_seconds(one, state));
        large = std::min(large, scan_seconds(eight, state));
    }
    state.counters["bytes_per_second"] = static_cast<double>(one.size()) / small;
    state.counters["x_1mib"] = large / small;
    if (bench_goal::at_least(state, "the scan at", static_cast<double>(one.size()) / 1e6 / small, 20.0, " MB/s"))
        bench_goal::at_most(state, "8 MiB against 1 MiB:", large / small, 10.0, "x");
}
BENCHMARK(BM_LintScan)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
