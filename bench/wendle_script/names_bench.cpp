// Making and matching a command name against the same loop over an
// interpreter value of its own: 1,000,000 `Command::TableSortDescending`
// made and matched, then as many `Some(1)` made and matched by `Some(_)`.
// Both run in one process; `x_some` is the names loop's best time over the
// `Some` loop's, in this thread's CPU time, and should stay at 2 or less.
#include "../goal.hpp"
#include "wendle_script/names/command.hpp"

#include "rune/budget.hpp"
#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/diagnostics.hpp"
#include "rune/memory.hpp"
#include "rune/vm.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

double cpu_seconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr char const* NAMES = R"(
pub fn main() {
    let n = 0;
    for i in 0..1000000 {
        match wendle::Command::TableSortDescending {
            wendle::Command::TableSortDescending => { n += 1; }
            _ => {}
        }
    }
    n
}
)";

constexpr char const* SOME = R"(
pub fn main() {
    let n = 0;
    for i in 0..1000000 {
        match Some(1) {
            Some(_) => { n += 1; }
            _ => {}
        }
    }
    n
}
)";

struct Script {
    std::shared_ptr<rune::RuntimeContext const> runtime;
    std::shared_ptr<rune::Unit const> unit;
};

Script compile(char const* text)
{
    using wendle_script::names::CommandName;
    rune::Context context = rune::Context::with_std();
    rune::Module wendle({ "wendle" });
    if (!wendle.declare_type(CommandName::type(), CommandName::declare) || !context.install(wendle)) {
        std::fprintf(stderr, "the names module could not be built\n");
        std::abort();
    }
    rune::Sources sources;
    sources.insert({ "bench.rn", text, {} });
    rune::Diagnostics diagnostics;
    auto unit = rune::build(sources, context, diagnostics, nullptr);
    if (!unit) {
        std::string out;
        rune::emit_plain(diagnostics, sources, out);
        std::fprintf(stderr, "the benchmark script does not compile:\n%s\n", out.c_str());
        std::abort();
    }
    return { *context.runtime(), *unit };
}

/// The best CPU time of `text`'s main over `runs`, which must count
/// 1,000,000 matches.
double best_seconds(char const* text, int runs, benchmark::State& state)
{
    Script const script = compile(text);
    rune::Vm vm(script.runtime, script.unit);
    rune::Value const main = *vm.lookup_function("main");
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        rune::budget::Scope const steps(uint64_t { 1 } << 40);
        rune::memory::Scope const allowance(std::size_t { 1 } << 30);
        double const start = cpu_seconds();
        auto result = vm.call(main, {});
        best = std::min(best, cpu_seconds() - start);
        if (!result || result->as_i64() != 1000000)
            state.SkipWithError("the loop did not count 1,000,000 matches");
    }
    return best;
}

void BM_CommandNameAgainstSome(benchmark::State& state)
{
    double names = 1e30;
    double some = 1e30;
    for (auto _ : state) {
        names = std::min(names, best_seconds(NAMES, 3, state));
        some = std::min(some, best_seconds(SOME, 3, state));
    }
    state.counters["names_s"] = names;
    state.counters["some_s"] = some;
    state.counters["x_some"] = names / some;
    bench_goal::at_most(state, "x_some", names / some, 2.0);
}
BENCHMARK(BM_CommandNameAgainstSome)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
