// The instruction budget, the memory allowance, the call depth limit, and
// hostile shapes of values (deep chains, values holding themselves).
#include "rune/budget.hpp"
#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/memory.hpp"
#include "rune/unit.hpp"
#include "rune/vm.hpp"
#include "rune/vm/interpreter.hpp"
#include "support/sanitizer.hpp"
#include "support/script.hpp"

#include <gtest/gtest.h>

#include <future>
#include <pthread.h>

#if RUNE_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace limits_tests {

using namespace rune;

struct Loaded {
    Sources sources;
    std::shared_ptr<Unit const> unit;
    std::unique_ptr<Vm> vm;

    explicit Loaded(std::string text)
    {
        SourceId const id = sources.insert({ "limits.rn", std::move(text), {} });
        Diagnostics diagnostics;
        auto built = build_single(sources, id, diagnostics);
        EXPECT_TRUE(built);
        unit = *built;
        vm = std::make_unique<Vm>(std::make_shared<RuntimeContext const>(), unit);
    }
    Result<Value, VmError> call(std::string_view name, std::vector<Value> args = {})
    {
        return vm->call(*vm->lookup_function(name), args);
    }
};

TEST(RuneBudget, AnEndlessLoopHaltsAndTheNextCallRunsInFull)
{
    Loaded s("fn spin() { loop {} } fn count() { let n = 0; for i in 0..1000 { n += i; } n }");
    {
        budget::Scope steps(1'000'000);
        auto r = s.call("spin");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind(), VmErrorKind::Budget);
        EXPECT_NE(r.error().describe().find("limited"), std::string::npos);
        EXPECT_EQ(budget::left(), 0u);
    }
    budget::Scope steps(1'000'000);
    auto r = s.call("count");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->as_i64(), 499500);
    EXPECT_GT(budget::left(), 900'000u);
}

TEST(RuneBudget, EveryLoopShapeHalts)
{
    for (char const* body : { "loop {}", "while true {}", "for i in 0.. {}", "'a: loop { continue 'a; }",
             "fn f() { f() } fn main() { loop { f(); } }" }) {
        std::string const source
            = std::string(body).starts_with("fn") ? body : std::string("fn main() { ") + body + " }";
        testkit::Run const r = testkit::run(source, "main", 100'000);
        ASSERT_TRUE(r.error) << body;
        // The recursive one meets the depth limit first; then its loop goes on.
        EXPECT_EQ(r.error->kind(), source.find("f()") != std::string::npos ? VmErrorKind::Depth : VmErrorKind::Budget)
            << body;
    }
}

TEST(RuneBudget, NoScopeIsUnlimited)
{
    EXPECT_EQ(budget::left(), budget::UNLIMITED);
    {
        budget::Scope outer(50);
        {
            budget::Scope inner(7);
            EXPECT_EQ(budget::left(), 7u);
        }
        EXPECT_EQ(budget::left(), 50u);
    }
    EXPECT_EQ(budget::left(), budget::UNLIMITED);
}

/// A script built with the standard modules, its Vm made outside any
/// budget or allowance (so that its first frames are nobody's charge), and
/// called with one host Vec that the script may fill: what it pushed stays
/// there when a call is halted.
struct Exact {
    Sources sources;
    std::shared_ptr<Unit const> unit;
    std::unique_ptr<Vm> vm;

    explicit Exact(std::string text)
    {
        static Context const context = Context::with_std();
        sources.insert({ "exact.rn", std::move(text), {} });
        Diagnostics diagnostics;
        auto built = build(sources, context, diagnostics);
        EXPECT_TRUE(built);
        unit = *built;
        vm = std::make_unique<Vm>(*context.runtime(), unit);
    }
    /// Calls `main(v)`; the error's kind, or nothing when it returned.
    std::optional<VmErrorKind> call(Value const& v)
    {
        std::vector<Value> args { v };
        auto r = vm->call(*vm->lookup_function("main"), args);
        return r ? std::nullopt : std::optional<VmErrorKind>(r.error().kind());
    }
    /// The steps a whole call takes.
    uint64_t steps()
    {
        Value const v = *Value::vec();
        budget::Scope const scope(budget::UNLIMITED - 1);
        EXPECT_EQ(call(v), std::nullopt);
        return budget::UNLIMITED - 1 - budget::left();
    }
};

/// Scripts covering every kind of node and call, each with the exact steps
/// a call takes: one for each expression evaluated, loop turn and call,
/// where an operand that is a local or a constant read in place takes none.
struct Counted {
    char const* name;
    char const* source;
    uint64_t steps;
};

Counted const COUNTED[] = {
    { "arithmetic in a loop", "fn main(v) { let s = 0; for i in 0..100 { s = (s + i * 3 + 1) % 1000003; } v.push(s); }",
        610 },
    // Operators over locals are computed together only when every value is
    // an i64: over floats they run one by one, and take the same steps.
    { "arithmetic over integer locals",
        "fn main(v) { let k = 3; let one = 1; let m = 1000003; let s = 0; for i in 0..50 { s = (s + k * k + one) % m; "
        "} "
        "v.push(s); }",
        316 },
    { "the same arithmetic over float locals",
        "fn main(v) { let k = 3.0; let one = 1.0; let m = 1000003.0; let s = 0.0; for i in 0..50 { "
        "s = (s + k * k + one) % m; } v.push(s); }",
        316 },
    { "while, compound assignment and index writes",
        "fn main(v) { let f = [true, true, true, true, true, true]; let m = 0; while m < 6 { f[m] = false; m += 2; } "
        "v.push(f); }",
        29 },
    { "calls of functions, closures, constructors and natives",
        "struct P(a, b); fn add(a, b) { a + b } fn main(v) { let k = 2; let c = |x| x * k; let g = add; "
        "v.push(add(1, 2) + c(3) + g(4, 5) + P(1, 2).1 + i64::max(3, 4) + std::i64::abs(-2)); }",
        37 },
    { "methods of a script type, of the interpreter and of the std",
        "struct C { n } impl C { fn add(self, k) { self.n += k; } fn get(self) { self.n } } "
        "fn main(v) { let c = C { n: 0 }; for i in 0..10 { c.add(i % 3); } let w = [3, 1, 2]; w.sort(); "
        "v.push(c.get() + w.len() as i64 + w[0] + \"abc\".len() as i64); let o = Some(1); v.push(o.take()); "
        "v.push(o); }",
        125 },
    { "fields, tuples and objects read and written",
        "struct S { a, b } fn main(v) { let s = S { a: 1, b: (2, 3) }; s.a += 4; s.b.0 = 7; let o = #{ x: 1 }; "
        "o.x *= 5; o[\"y\"] = s.a; v.push(s.a + s.b.0 + (s.b).1 + o.x + o[\"y\"] + [1, 2][1]); }",
        49 },
    { "if, match and patterns",
        "enum E { A, B(x), C { y } } fn f(e) { match e { E::A => 1, E::B(x) if x > 2 => x, E::B(x) => -x, "
        "E::C { y } => y * 2 } } fn main(v) { let [a, b] = [1, 2]; let (c, _) = (3, 4); "
        "if let Some(d) = Some(a + b) { v.push(d); } else if c > 0 { v.push(0); } else { v.push(1); } "
        "for e in [E::A, E::B(5), E::B(1), E::C { y: 4 }] { v.push(f(e)); } }",
        65 },
    { "loops left by break, continue and return",
        "fn find(w) { for x in w { if x > 2 { return x; } } 0 } fn main(v) { let n = 0; 'outer: loop { n += 1; "
        "if n % 2 == 0 { continue 'outer; } if n > 7 { break 'outer; } } let w = while n > 0 { n -= 3; "
        "if n < 2 { break; } }; let b = 'blk: { if n < 5 { break 'blk 9; } 1 }; v.push(find([1, 2, 3, 4]) + b); "
        "v.push(w); }",
        123 },
    { "for over each kind of iterable",
        "fn main(v) { let t = 0; for x in [1, 2] { t += x; } for x in (3, 4) { t += x; } for (k, x) in #{ a: 5 } { "
        "t += x; } for c in 'a'..='c' { t += 1; } for c in \"xy\".chars() { t += 1; } while let Some(x) = v.pop() "
        "{ t += 1; } v.push(t); }",
        49 },
    { "templates, texts, ranges, is, as, logic and macros",
        "fn main(v) { let s = `a${1 + 2}b${\"c\"}`; let r = 1..4; let ok = s is String && !(r is Vec) || false; "
        "assert!(ok); assert_eq!(r.start, 1); let x = -(7 as f64); let b = b\"xy\"; v.push(`${x}`); "
        "v.push(b.len()); v.push(r.contains(2)); }",
        43 },
    { "the ? operator",
        "fn half(n) { if n % 2 == 0 { Ok(n / 2) } else { Err(n) } } "
        "fn main(v) { let f = |n| { let h = half(n)?; Ok(h + 1) }; v.push(f(4)); v.push(f(3)); }",
        40 },
    { "recursion", "fn fib(n) { if n < 2 { n } else { fib(n - 1) + fib(n - 2) } } fn main(v) { v.push(fib(12)); }",
        2793 },
    { "callbacks from the std",
        "fn main(v) { let w = [5, 3, 9, 1]; w.sort_by(|a, b| b.cmp(a)); "
        "v.push(Some(2).map(|x| x * 10).unwrap_or(0)); v.push(w); }",
        45 },
};

TEST(RuneBudget, EveryKindOfNodeTakesItsExactSteps)
{
    for (Counted const& c : COUNTED) {
        SCOPED_TRACE(c.name);
        Exact s(c.source);
        uint64_t const steps = s.steps();
        EXPECT_EQ(steps, c.steps);
        // The last step is the call's last: with one fewer it halts.
        Value const v = *Value::vec();
        {
            budget::Scope const scope(steps);
            EXPECT_EQ(s.call(v), std::nullopt);
            EXPECT_EQ(budget::left(), 0u);
        }
        budget::Scope const scope(steps - 1);
        EXPECT_EQ(s.call(v), VmErrorKind::Budget);
        EXPECT_EQ(budget::left(), 0u);
    }
}

TEST(RuneBudget, AHaltComesAtTheSameStepWhateverTheBudget)
{
    // For every budget from none to enough, how much of its work a call had
    // done when it halted: the length of the Vec it fills, one digit per
    // budget.
    Exact s("fn main(v) { let total = 0; for i in 0..4 { v.push(i); if i % 2 == 0 { total += i * 3; } "
            "else { v.push(`${total}`); } } v.push(total); }");
    uint64_t const steps = s.steps();
    std::string lengths;
    for (uint64_t b = 0; b <= steps; ++b) {
        Value const v = *Value::vec();
        budget::Scope const scope(b);
        std::optional<VmErrorKind> const outcome = s.call(v);
        EXPECT_EQ(outcome, b < steps ? std::optional(VmErrorKind::Budget) : std::nullopt) << b;
        lengths += std::to_string(v.vec_items().value()->size());
    }
    EXPECT_EQ(lengths, "000000000001111111112222222233344444444455555555667");
}

/// Scripts that allocate, each with the least allowance its call runs in:
/// what it charges at its peak, to the byte, frames grown past the first
/// chunk included.
struct Charged {
    char const* name;
    char const* source;
    std::size_t peak;
};

Charged const CHARGED[] = {
    { "strings made and dropped in a loop",
        "fn main(v) { let s = \"\"; for i in 0..20 { let t = `item ${i}` + \"!\"; s += t; } v.push(s.len()); }", 560 },
    { "containers and closures",
        "fn main(v) { let o = #{}; for i in 0..10 { o[`k${i}`] = [i, (i, i), Some(i)]; } let k = 3; "
        "let f = |x| x + k; v.push(f(o.len())); }",
        2612 },
    { "recursion past the first chunk of frames",
        "fn down(n, acc) { if n == 0 { acc.len() } else { let x = [n]; down(n - 1, acc) } } "
        "fn main(v) { v.push(down(500, [1, 2])); }",
        93672 },
};

TEST(RuneMemory, APeakTakesExactlyItsBytes)
{
    for (Charged const& c : CHARGED) {
        SCOPED_TRACE(c.name);
        Exact s(c.source);
        auto runs_in = [&](std::size_t allowance) {
            memory::Scope const scope(allowance);
            std::optional<VmErrorKind> outcome = VmErrorKind::Memory;
            if (auto v = Value::vec()) {
                outcome = s.call(*v);
                EXPECT_TRUE(outcome == std::nullopt || outcome == VmErrorKind::Memory) << allowance;
            }
            // Nothing is kept once the values are gone, whatever the outcome.
            EXPECT_EQ(memory::left(), allowance);
            return outcome == std::nullopt;
        };
        // The least allowance that runs it, found by halving.
        std::size_t low = 0;
        std::size_t high = std::size_t { 1 } << 24;
        ASSERT_TRUE(runs_in(high));
        while (low + 1 < high) {
            std::size_t const mid = low + (high - low) / 2;
            (runs_in(mid) ? high : low) = mid;
        }
        EXPECT_EQ(high, c.peak);
        EXPECT_FALSE(runs_in(high - 1));
    }
}

TEST(RuneMemory, AVectorPastTheAllowanceEndsWithTheAllocationError)
{
    Loaded s("fn grow() { let v = []; loop { v.push(1); } }");
    std::size_t const allowance = std::size_t { 64 } << 20;
    memory::Scope scope(allowance);
    auto r = s.call("grow");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), VmErrorKind::Memory);
    EXPECT_NE(r.error().describe().find("memory"), std::string::npos);
    // The call's values are gone: so is their charge.
    EXPECT_EQ(memory::left(), allowance);
}

TEST(RuneMemory, ADiscardedResultLeavesTheAllowanceAsItWas)
{
    Loaded s("fn make() { let o = #{ a: [1, 2, 3], b: \"text\" }; o.c = (1, 2); [o, `${1}`] }");
    memory::Scope scope(1 << 20);
    std::size_t const before = memory::left();
    uint64_t const counted = memory::allocations();
    {
        auto r = s.call("make");
        ASSERT_TRUE(r);
        EXPECT_LT(memory::left(), before);
    }
    EXPECT_EQ(memory::left(), before);
    EXPECT_GT(memory::allocations(), counted);
}

TEST(RuneMemory, AValueKeptAcrossCallsStillCountsUntilDropped)
{
    Loaded s("fn fill(v) { for i in 0..1000 { v.push(`item ${i}`); } } fn other() { 1 }");
    std::size_t const limit = 8 << 20;
    std::optional<Value> kept;
    std::size_t after_fill = 0;
    {
        memory::Scope first(limit);
        auto v = Value::vec();
        ASSERT_TRUE(v);
        kept = *v;
        std::vector<Value> args { *kept };
        ASSERT_TRUE(s.vm->call(*s.vm->lookup_function("fill"), args));
        after_fill = memory::left();
        EXPECT_LT(after_fill, limit - 1000 * 16);
    }
    {
        // The next call starts from what was left, as the runtime carries it.
        memory::Scope second(std::min(limit, after_fill));
        ASSERT_TRUE(s.call("other"));
        EXPECT_EQ(memory::left(), after_fill);
        kept.reset();
        EXPECT_GT(memory::left(), after_fill);
    }
}

TEST(RuneMemory, AVmMadeUnderATinyAllowanceStillRuns)
{
    // Its first frames cannot be had then; they are made at the first call.
    std::optional<Loaded> s;
    {
        memory::Scope tiny(8);
        s.emplace("fn main() { 1 }");
    }
    memory::Scope scope(1 << 20);
    auto r = s->call("main");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->as_i64(), 1);
    EXPECT_EQ(memory::left(), std::size_t { 1 } << 20);
}

TEST(RuneMemory, ACopyOfAStringBeyondTheAllowanceFailsCleanly)
{
    testkit::Run const r = testkit::run("let s = \"x\"; loop { s += s; }", "main", 10'000'000, 1 << 20);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind(), VmErrorKind::Memory);
}

/// Runs `work` on a thread with a stack of `bytes`.
template<typename Work> void on_thread(std::size_t bytes, Work work)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    auto* job = new Work(std::move(work));
    auto run = [](void* p) -> void* {
        auto* w = static_cast<Work*>(p);
        (*w)();
        delete w;
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(RuneDepth, TheLimitHoldsOnAnEightMebibyteThread)
{
    std::string const source = "fn down(n) { if n == 0 { 0 } else { down(n - 1) + 1 } }";
    std::string outcome_1024;
    std::string outcome_1025;
    on_thread(8 << 20, [&] {
        Loaded s(source);
        std::vector<Value> args { Value::integer(1023) };
        auto ok = s.vm->call(*s.vm->lookup_function("down"), args);
        outcome_1024 = ok ? testkit::show(*ok) : ok.error().describe();
        std::vector<Value> deeper { Value::integer(1024) };
        auto too_deep = s.vm->call(*s.vm->lookup_function("down"), deeper);
        outcome_1025 = too_deep ? testkit::show(*too_deep) : too_deep.error().describe();
    });
    // The host's call is the first level.
    EXPECT_EQ(outcome_1024, "1023");
    EXPECT_EQ(outcome_1025, "call depth limit of 1024 reached");
}

TEST(RuneDepth, StackUsedPerCallLevel)
{
    // Measured, for the comment beside the limit: the deepest stack address
    // a call reached, over the levels it took.
    std::size_t per_level = 0;
    on_thread(8 << 20, [&] {
        Loaded s("fn down(n) { if n == 0 { 0 } else { down(n - 1) + 1 } }");
        Interpreter interpreter(s.unit);
        std::vector<Value> args { Value::integer(1000) };
        auto const* here = static_cast<char const*>(__builtin_frame_address(0));
        ASSERT_TRUE(interpreter.call(*s.vm->lookup_function("down"), args));
        per_level = static_cast<std::size_t>(here - interpreter.m_lowest_stack) / 1000;
    });
    RecordProperty("stack_bytes_per_call_level", static_cast<int>(per_level));
    // 8 MiB over 1,024 levels, with room for the expressions between calls.
    EXPECT_LT(per_level, 6u * 1024);
}

TEST(RuneDepth, DeepRecursionOnASmallStackStopsBeforeTheStackEnds)
{
    std::string described;
    on_thread(512 << 10, [&] {
        Loaded s("fn down(n) { if n == 0 { 0 } else { down(n - 1) + 1 } }");
        s.vm->set_depth_limit(1'000'000);
        std::vector<Value> args { Value::integer(100'000) };
        auto r = s.vm->call(*s.vm->lookup_function("down"), args);
        described = r ? "finished" : r.error().describe();
    });
    EXPECT_EQ(described, "calls nest too deeply for this thread's stack");
}

TEST(RuneHostile, AMillionDeepChainIsReleasedWithoutRecursion)
{
    testkit::Run const r = testkit::run("let head = None; for i in 0..1000000 { head = Some(head); } 1", "main",
        100'000'000, std::size_t { 256 } << 20);
    ASSERT_TRUE(r.value) << (r.error ? r.error->describe() : r.compile_errors);
    EXPECT_EQ(testkit::show(*r.value), "1");
}

TEST(RuneHostile, AValueHoldingItselfComparesWithAnErrorAndLeaks)
{
    // The one test that makes reference cycles: they leak by design and keep
    // their charge (there is no cycle collector), so the leak check is off
    // while it runs.
#if RUNE_TEST_ASAN
    __lsan::ScopedDisabler cycles_leak;
#endif
    memory::Scope scope(1 << 20);
    for (char const* body : { "let v = []; v.push(v); v == v", "let v = []; v.push(v); assert_eq!(v, v)",
             "let o = #{}; o.me = o; o == o" }) {
        testkit::Run const r = testkit::run(body, "main", 10'000'000, memory::left());
        ASSERT_TRUE(r.error) << body;
        EXPECT_EQ(r.error->describe(), "values nested too deeply to compare") << body;
    }
    Loaded s("fn cycle() { let v = []; v.push(v); 1 }");
    std::size_t const before = memory::left();
    ASSERT_TRUE(s.call("cycle"));
    EXPECT_LT(memory::left(), before);
}

TEST(RuneHostile, NamedHostileScriptsEndWithTheirErrorAndGiveEverythingBack)
{
    // 256 templates, each inside the one before.
    std::string nested = "1";
    for (int i = 0; i < 255; ++i)
        nested = "`${" + nested + "}`";
    struct Case {
        char const* name;
        std::string body;
        char const* outcome;
        std::size_t allowance = std::size_t { 8 } << 20;
    };
    Case const cases[] = {
        { "a million-deep linked list dropped",
            "let head = None; for i in 0..1000000 { head = Some(#{ value: i, next: head }); } drop(head); 1", "1",
            std::size_t { 512 } << 20 },
        { "a comparator that always says Less",
            "let v = [5, 3, 9, 1, 7, 2]; v.sort_by(|a, b| std::cmp::Ordering::Less); v.len()", "6u64" },
        { "recursion to the depth limit in a sort_by callback",
            "fn down(n) { down(n + 1) + 1 } fn main() { let v = [2, 1]; v.sort_by(|a, b| down(0)); v }",
            "depth: call depth limit of 1024 reached" },
        { "a String doubled until the allowance refuses", "let s = \"x\"; loop { s += s; }",
            "memory: out of memory: 8388608 bytes could not be allocated" },
        { "Vec::with_capacity of a huge count", "Vec::with_capacity(1 << 62)",
            "memory: out of memory: 18446744073709551615 bytes could not be allocated" },
        { "resize to a huge count", "let v = [1]; v.resize(1 << 40, 0); v.len()",
            "memory: out of memory: 17592186044416 bytes could not be allocated" },
        // Templates nest through their expressions, so 256 of them pass the
        // nesting limit: refused when compiled, never a deep recursion.
        { "256-deep nested templates", "fn main() { " + nested + " }", "compile: nesting limit of 256 reached" },
        { "an endless range under the budget", "for i in 0.. {}",
            "budget: Halted: the instruction budget ran out (limited)" },
    };
    Context const context = Context::with_std();
    auto runtime = context.runtime();
    ASSERT_TRUE(runtime);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t const allowance = c.allowance;
        memory::Scope const scope(allowance);
        {
            Sources sources;
            std::string const text = c.body.find("fn ") == std::string::npos ? "fn main() { " + c.body + " }" : c.body;
            sources.insert({ "hostile.rn", text, {} });
            Diagnostics diagnostics;
            auto unit = build(sources, context, diagnostics);
            if (!unit) {
                ASSERT_FALSE(diagnostics.empty());
                EXPECT_EQ("compile: " + diagnostics.begin()->message, c.outcome);
                continue;
            }
            Vm vm(*runtime, *unit);
            budget::Scope const steps(20'000'000);
            auto result = vm.call(*vm.lookup_function("main"), {});
            EXPECT_EQ(result ? testkit::show(*result)
                             : testkit::kind_name(result.error().kind()) + ": " + result.error().describe(),
                c.outcome);
        }
        // Nothing is kept once the Vm is gone: no leak, no charge left.
        EXPECT_EQ(memory::left(), allowance);
    }
}

} // namespace limits_tests
