// The interpreter's speed against Lua 5.4 and a plain C++ loop, each
// workload three ways in one run: recursive fib(27), a sieve to 1,000,000
// over a Vec, 200,000 template strings appended with `+=`, 200,000 Object
// inserts and lookups by String key, 1,000,000 closure calls, 10,000,000
// turns of an integer arithmetic loop and 1,000,000 method calls on a
// struct (a table with a metatable in Lua); plus
// `loop {}` steps per second under a budget. Scripts run as plugins do,
// inside a budget and a memory allowance. Each script benchmark reports
// `x_lua`, its time over Lua's for the same work: the two run in turn, a
// Lua run before each script run, and the ratio is of the best of each in
// this thread's CPU time, so that other work on a busy machine, and its
// drift over the run, does not decide it. The time reported is the
// script's alone. Goal: every script at most twice Lua's time.
#include "../goal.hpp"
#include "rune/budget.hpp"
#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/memory.hpp"
#include "rune/unit.hpp"
#include "rune/vm.hpp"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

/// This thread's CPU time, in seconds.
double cpu_seconds()
{
    // Time the thread spends waiting or descheduled doesn't count on this clock. Only the
    // difference of two readings taken on the same thread means anything.
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// High enough for the workloads to finish, yet set, so that a script's time includes the cost of
// running under limits. A run that did use up the budget would return an error, and run_rune would
// abort.
constexpr uint64_t BUDGET = uint64_t { 1 } << 40;
constexpr std::size_t ALLOWANCE = std::size_t { 1 } << 30;

// --- The workloads, as scripts ------------------------------------------------------

struct Workload {
    // Both texts must define a main that takes no arguments and returns an integer, since the
    // runners look it up by that name.
    char const* rune;
    char const* lua;
    // The one answer that the script, the Lua and the C++ version are all held to; a change to a
    // workload's size has to reach all three and this number.
    int64_t expected;
};

Workload const FIB { R"(
fn fib(n) { if n < 2 { n } else { fib(n - 1) + fib(n - 2) } }
pub fn main() { fib(27) }
)",
    R"(
local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end
function main() return fib(27) end
)",
    196418 };

// The answer is the number of primes up to 1,000,000. Flags run from 0 to n, so an index is the
// number itself. Striking starts at p * p because smaller multiples have a smaller prime factor
// and are gone already: for 7 it starts at 49, as 14 to 42 fell to 2, 3 and 5.
Workload const SIEVE { R"(
pub fn main() {
    let n = 1000000;
    let flags = [];
    for i in 0..=n { flags.push(true); }
    let count = 0;
    for p in 2..=n {
        if flags[p] {
            count += 1;
            let m = p * p;
            while m <= n { flags[m] = false; m += p; }
        }
    }
    count
}
)",
    R"(
function main()
    local n = 1000000
    local flags = {}
    for i = 0, n do flags[i] = true end
    local count = 0
    for p = 2, n do
        if flags[p] then
            count = count + 1
            local m = p * p
            while m <= n do flags[m] = false; m = m + p end
        end
    end
    return count
end
)",
    78498 };

// Lua's strings are immutable, so its `+=` is a buffer table joined once:
// the idiom a Lua author writes, and the fast one.
Workload const STRINGS { R"(
pub fn main() {
    let s = "";
    for i in 0..200000 { s += `item ${i};`; }
    s.len() as i64
}
)",
    R"(
function main()
    local parts = {}
    for i = 0, 199999 do parts[#parts + 1] = "item " .. i .. ";" end
    return #table.concat(parts)
end
)",
    2288890 };

// Keys are built afresh in both loops, so making and hashing strings is part of the work. The sum
// is 199999 * 200000 / 2, which needs more than 32 bits.
Workload const TABLE { R"(
pub fn main() {
    let o = #{};
    for i in 0..200000 { o[`k${i}`] = i; }
    let sum = 0;
    for i in 0..200000 { sum += o[`k${i}`]; }
    sum
}
)",
    R"(
function main()
    local o = {}
    for i = 0, 199999 do o["k" .. i] = i end
    local sum = 0
    for i = 0, 199999 do sum = sum + o["k" .. i] end
    return sum
end
)",
    19999900000 };

Workload const CLOSURES { R"(
pub fn main() {
    let step = 3;
    let f = |x| x + step;
    let acc = 0;
    for i in 0..1000000 { acc = f(acc); }
    acc
}
)",
    R"(
function main()
    local step = 3
    local f = function(x) return x + step end
    local acc = 0
    for i = 1, 1000000 do acc = f(acc) end
    return acc
end
)",
    3000000 };

// The remainder taken each turn keeps s below 1000003, so the sum before it stays near 31 million
// at most. The answer is the plain total of i * 3 + 1, 149999995000000, modulo 1000003.
Workload const ARITHMETIC { R"(
pub fn main() {
    let s = 0;
    for i in 0..10000000 { s = (s + i * 3 + 1) % 1000003; }
    s
}
)",
    R"(
function main()
    local s = 0
    for i = 0, 9999999 do s = (s + i * 3 + 1) % 1000003 end
    return s
end
)",
    1365 };

// Each seven turns add 0 to 6, which is 21. There are 142857 full sevens, giving 2999997, and the
// one turn left over adds 0.
Workload const METHODS { R"(
struct Counter { n }
impl Counter {
    fn add(self, k) { self.n += k; }
}
pub fn main() {
    let c = Counter { n: 0 };
    for i in 0..1000000 { c.add(i % 7); }
    c.n
}
)",
    R"(
local Counter = {}
Counter.__index = Counter
function Counter:add(k) self.n = self.n + k end
function main()
    local c = setmetatable({ n = 0 }, Counter)
    for i = 0, 999999 do c:add(i % 7) end
    return c.n
end
)",
    2999997 };

// --- Running them -------------------------------------------------------------------

struct Compiled {
    std::shared_ptr<rune::RuntimeContext const> runtime;
    std::shared_ptr<rune::Unit const> unit;
};

// Aborts with the diagnostics when the script doesn't build, so callers can use both pointers
// without a test.
Compiled compile(char const* text)
{
    rune::Context const context = rune::Context::with_std();
    rune::Sources sources;
    sources.insert({ "bench.rn", text, {} });
    rune::Diagnostics diagnostics;
    auto unit = rune::build(sources, context, diagnostics);
    auto runtime = context.runtime();
    if (!unit || !runtime) {
        std::string shown;
        rune::emit_plain(diagnostics, sources, shown);
        std::fprintf(stderr, "the benchmark script does not compile:\n%s\n", shown.c_str());
        std::abort();
    }
    return { *runtime, *unit };
}

// The scopes are made anew in each call and end with it, so every run starts on a full budget and
// allowance. They are entered inside the time that rune_workload measures.
int64_t run_rune(rune::Vm& vm, rune::Value const& main)
{
    rune::budget::Scope const steps(BUDGET);
    rune::memory::Scope const allowance(ALLOWANCE);
    auto result = vm.call(main, {});
    // An error and a result that isn't an integer both end here; the message tests result again
    // because error() applies only to the first.
    if (!result || !result->as_i64()) {
        std::fprintf(
            stderr, "the benchmark script failed: %s\n", result ? "not an integer" : result.error().describe().c_str());
        std::abort();
    }
    return *result->as_i64();
}

struct Lua {
    // The initialiser runs before the constructor's body, so the state exists by the time the
    // libraries are opened.
    lua_State* state = luaL_newstate();
    explicit Lua(char const* text)
    {
        luaL_openlibs(state);
        // This runs the chunk's top level, which defines main but doesn't call it, so the workload
        // itself waits for run.
        if (luaL_dostring(state, text) != 0) {
            std::fprintf(stderr, "the Lua script fails: %s\n", lua_tostring(state, -1));
            std::abort();
        }
    }
    ~Lua() { lua_close(state); }
    // The destructor closes the state, and a copy would close it a second time.
    Lua(Lua const&) = delete;
    Lua& operator=(Lua const&) = delete;
    int64_t run()
    {
        lua_getglobal(state, "main");
        // No arguments, one result and no message handler. The call takes the function off the
        // stack and leaves the result, which the pop below removes, so repeated runs don't grow
        // the stack.
        if (lua_pcall(state, 0, 1, 0) != 0) {
            std::fprintf(stderr, "the Lua script failed: %s\n", lua_tostring(state, -1));
            std::abort();
        }
        // Gives 0 for a value that can't be read as an integer; no workload expects 0, so check
        // reports that as a wrong answer.
        int64_t const v = lua_tointeger(state, -1);
        lua_pop(state, 1);
        return v;
    }
};

void check(int64_t got, int64_t expected, benchmark::State& state)
{
    if (got != expected)
        state.SkipWithError(("gave " + std::to_string(got) + ", not " + std::to_string(expected)).c_str());
}

// Loading, compiling and the lookup of main happen before the loop and stay out of both times. The
// Lua state and the Vm are then reused for all the rounds.
void rune_workload(benchmark::State& state, Workload const& w)
{
    Lua lua(w.lua);
    Compiled const c = compile(w.rune);
    rune::Vm vm(c.runtime, c.unit);
    rune::Value const main = *vm.lookup_function("main");
    // Larger than any real round, so the first one replaces it.
    double best = 1e30;
    double best_lua = 1e30;
    // The goal waits for a run long enough to tell (see goal.hpp).
    bench_goal::Fastest rounds;
    for (auto _ : state) {
        double const start = cpu_seconds();
        benchmark::DoNotOptimize(lua.run());
        // One reading ends Lua's time and starts the script's, so the two spans meet without a
        // gap.
        double const middle = cpu_seconds();
        int64_t const got = run_rune(vm, main);
        double const end = cpu_seconds();
        best_lua = std::min(best_lua, middle - start);
        best = std::min(best, end - middle);
        // Takes effect through UseManualTime in the registrations below; without that, the Lua run
        // would count in the reported time.
        state.SetIterationTime(end - middle);
        // Only the script's time goes in. Three rounds of 15 ms make 45 ms, enough for the goal to
        // be checked, while a single round of 60 ms is not.
        rounds.add(end - middle);
        check(got, w.expected, state);
    }
    // The two bests may come from different rounds: 30 ms against 20 ms gives 1.5.
    state.counters["x_lua"] = best / best_lua;
    // Must come while rounds is alive, as the goal check finds it through the thread's current
    // timing.
    bench_goal::at_most(state, "the script's time against Lua's", best / best_lua, 2.0, "x");
}

void lua_workload(benchmark::State& state, Workload const& w)
{
    Lua lua(w.lua);
    for (auto _ : state)
        check(lua.run(), w.expected, state);
}

// --- The same work in C++ -----------------------------------------------------------

int64_t fib(int64_t n)
{
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

// Hiding n from the optimiser keeps the recursion from being worked out at compile time.
int64_t cpp_fib()
{
    int64_t n = 27;
    benchmark::DoNotOptimize(n);
    return fib(n);
}

int64_t cpp_sieve()
{
    int64_t const n = 1000000;
    // One entry more than n, so that flags[n] exists. This vector packs its flags into bits.
    std::vector<bool> flags(n + 1, true);
    int64_t count = 0;
    for (int64_t p = 2; p <= n; ++p) {
        if (flags[p]) {
            ++count;
            for (int64_t m = p * p; m <= n; m += p)
                flags[m] = false;
        }
    }
    return count;
}

// Each piece is 6 characters and its digits: 1,200,000 and 1,088,890 make the 2,288,890 expected.
int64_t cpp_strings()
{
    std::string s;
    for (int i = 0; i < 200000; ++i)
        s += "item " + std::to_string(i) + ";";
    return static_cast<int64_t>(s.size());
}

int64_t cpp_table()
{
    std::unordered_map<std::string, int64_t> o;
    for (int64_t i = 0; i < 200000; ++i)
        o["k" + std::to_string(i)] = i;
    int64_t sum = 0;
    for (int64_t i = 0; i < 200000; ++i)
        sum += o["k" + std::to_string(i)];
    return sum;
}

// Both step and acc are hidden from the optimiser, which could otherwise fold the million calls
// into a single multiplication.
int64_t cpp_closures()
{
    int64_t step = 3;
    benchmark::DoNotOptimize(step);
    auto f = [&](int64_t x) { return x + step; };
    int64_t acc = 0;
    for (int i = 0; i < 1000000; ++i) {
        acc = f(acc);
        benchmark::DoNotOptimize(acc);
    }
    return acc;
}

int64_t cpp_arithmetic()
{
    int64_t s = 0;
    for (int64_t i = 0; i < 10000000; ++i) {
        s = (s + i * 3 + 1) % 1000003;
        benchmark::DoNotOptimize(s);
    }
    return s;
}

struct Counter {
    int64_t n = 0;
    // Kept out of line so that each turn makes a real call, as the method calls in the scripts do.
    [[gnu::noinline]] void add(int64_t k) { n += k; }
};

int64_t cpp_methods()
{
    Counter c;
    for (int64_t i = 0; i < 1000000; ++i)
        c.add(i % 7);
    return c.n;
}

// The comparison in check uses the result, so the work can't be dropped as unused; its small cost
// is inside the timed loop.
void cpp_workload(benchmark::State& state, int64_t (*f)(), int64_t expected)
{
    for (auto _ : state)
        check(f(), expected, state);
}

/// `loop {}` until a budget of 100,000,000 steps runs out.
void rune_loop_steps(benchmark::State& state)
{
    Compiled const c = compile("pub fn main() { loop {} }");
    rune::Vm vm(c.runtime, c.unit);
    rune::Value const main = *vm.lookup_function("main");
    constexpr uint64_t STEPS = 100'000'000;
    for (auto _ : state) {
        // Set anew for each iteration, since the call before ended by using its budget up.
        rune::budget::Scope const steps(STEPS);
        rune::memory::Scope const allowance(ALLOWANCE);
        auto result = vm.call(main, {});
        // Running out of budget is the only right ending here; a normal return or another kind of
        // error fails the run.
        if (result || result.error().kind() != rune::VmErrorKind::Budget)
            state.SkipWithError("the loop did not end with the budget error");
    }
    // Every iteration is taken to use all its steps, so two iterations in one second would show
    // 200,000,000 per second.
    state.counters["steps_per_s"] = benchmark::Counter(
        static_cast<double>(STEPS) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// The second argument only names the case. MinTime asks for two seconds of the script's own time,
// as manual time is what counts, so the best is drawn from many rounds.
BENCHMARK_CAPTURE(rune_workload, fib, FIB)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lua_workload, fib, FIB)->Unit(benchmark::kMillisecond);
// The expected value is read from the same Workload, defined earlier in this file and so already
// initialised when the registration runs.
BENCHMARK_CAPTURE(cpp_workload, fib, cpp_fib, FIB.expected)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rune_workload, sieve, SIEVE)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lua_workload, sieve, SIEVE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cpp_workload, sieve, cpp_sieve, SIEVE.expected)->Unit(benchmark::kMillisecond);
BENCHMARK(rune_loop_steps)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rune_workload, string, STRINGS)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lua_workload, string, STRINGS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cpp_workload, string, cpp_strings, STRINGS.expected)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rune_workload, table, TABLE)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lua_workload, table, TABLE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cpp_workload, table, cpp_table, TABLE.expected)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rune_workload, closures, CLOSURES)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lua_workload, closures, CLOSURES)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cpp_workload, closures, cpp_closures, CLOSURES.expected)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rune_workload, arithmetic, ARITHMETIC)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lua_workload, arithmetic, ARITHMETIC)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cpp_workload, arithmetic, cpp_arithmetic, ARITHMETIC.expected)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rune_workload, methods, METHODS)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lua_workload, methods, METHODS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cpp_workload, methods, cpp_methods, METHODS.expected)->Unit(benchmark::kMillisecond);
