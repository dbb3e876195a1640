// Run-time errors: one description per kind, and only the budget and the
// allowance of the limits' kinds, whatever the names the user chose: a host
// tells them by their kind, and a name stands in a description as written.
#include "support/table.hpp"

#include <algorithm>
#include <set>

namespace runtime_errors_tests {

using namespace rune;
using rune::testkit::check_rows;
using rune::testkit::Row;

// Pins the full text of each description, so a change of wording in the runtime shows up here.
// Some rows bring their own `main`; the others are bare statements.
TEST(RuneRuntimeErrors, OneDescriptionPerKind)
{
    // The memory row depends on doubling: `s` starts at 10 bytes and `s += s` doubles it, so the
    // refused request is 10 * 2^23 = 83886080 bytes. Another literal length, growth rule or
    // default allowance would change that number. In the out of range row the left operand sets
    // the kind, so -5 has to fit in `u64` and cannot.
    Row const rows[] = {
        { "panic", "panic!(\"reason\")", "panic: Panicked: reason" },
        { "budget", "loop {}", "budget: Halted: the instruction budget ran out (limited)" },
        { "memory", "let s = \"0123456789\"; loop { s += s; }",
            "memory: out of memory: 83886080 bytes could not be allocated" },
        { "argument count", "fn f() {} fn main() { f(1, 2, 3) }",
            "argument count: 3 arguments given where 0 were expected" },
        { "type mismatch", "if \"x\" {}", "type mismatch: expected `bool`, found `String`" },
        { "out of range", "5u64 + -5", "out of range: `-5` does not fit in `u64`" },
        { "access", "let v = [1]; drop(v); v.push(2)", "access: `Vec` was moved" },
        { "numeric", "1 / 0", "numeric: division by zero" },
        { "missing", "1.go()", "missing: no method `go` on `i64`" },
        { "unsupported", "`${#{}}`", "unsupported: `Object` cannot be displayed" },
        { "depth", "fn f() { f() } fn main() { f() }", "depth: call depth limit of 1024 reached" },
    };
    check_rows(rows);
}

// Takes the text by value because it lowercases its own copy before searching it. A plain
// substring match is enough, so `alloc` is also found inside `allocated`.
bool reads_as_limits(std::string text)
{
    // The lambda takes unsigned char because `std::tolower` is undefined for negative values,
    // which a plain char can hold for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    // The budget description holds `limited` and `budget`, the memory one `memory` and `alloc`; a
    // single hit decides. The words must stay lowercase to match the lowered text.
    for (char const* word : { "limited", "budget", "memory", "alloc" }) {
        if (text.find(word) != std::string::npos)
            return true;
    }
    return false;
}

// Compares kinds and not wording, since a panic may quote any text the script gives it, such as
// "out of memory: budget limited".
TEST(RuneRuntimeErrors, OnlyTheLimitsReadAsLimits)
{
    // Every other kind, with user names chosen to trip the search.
    std::string const types = "struct Memory; struct Budget { alloc } struct Limited(x); enum Allocation { A } ";
    char const* const bodies[] = {
        "panic!(\"out of memory: budget limited, alloc failed\")",
        "panic(\"Memory\")",
        "let memory_budget = 1; assert!(memory_budget == 2)",
        "assert!(false, \"alloc\")",
        "assert_eq!(\"memory\", \"budget\")",
        "assert_ne!(Memory, Memory, \"unlimited\")",
        "[1].allocate()",
        "Memory.budget()",
        "Budget { alloc: 1 }.limited",
        "let o = #{}; o.memory",
        "#{}[\"alloc\"]",
        "if Memory {}",
        "Limited(1) && true",
        "Memory + 1",
        "-Budget { alloc: 1 }",
        "!Limited(1)",
        "Memory == 1",
        "Allocation::A < Allocation::A",
        "`${Memory}`",
        "Budget { alloc: 1 }()",
        "fn f() { Limited(2)? } fn main() { f() }",
        "Memory as i64",
        "for x in Memory {}",
        "let b = Budget { alloc: 1 }; drop(b); b.alloc",
        "let v = [Memory]; v[\"budget\"]",
        "Memory[0]",
        "fn budget(a) { a } fn main() { budget() }",
        "1 / 0",
        "5u64 + -5",
        "fn alloc() { alloc() } fn main() { alloc() }",
        "Limited(1).5",
        "let [memory] = [1, 2]; memory",
    };
    // Collects the distinct kinds met by the loop; several bodies may end in the same one.
    std::set<VmErrorKind> seen;
    for (char const* body : bodies) {
        // A body that starts with `fn` defines its own `main`; any other is wrapped in one. Both
        // letters are tested because `for x in Memory {}` also starts with `f` and needs the
        // wrapper. The type declarations go in front either way.
        std::string const source
            = body[0] == 'f' && body[1] == 'n' ? types + body : types + "fn main() { " + body + " }";
        testkit::Run const r = testkit::run(source);
        // A body that does not compile would never reach the run-time error it is meant to cause,
        // so the test stops here and prints the source.
        ASSERT_TRUE(r.compile_errors.empty()) << source << ": " << r.compile_errors;
        // Must hold before the lines below look inside `r.error`.
        ASSERT_TRUE(r.error) << source;
        seen.insert(r.error->kind());
        EXPECT_NE(r.error->kind(), VmErrorKind::Budget) << source;
        EXPECT_NE(r.error->kind(), VmErrorKind::Memory) << source;
        // Looks for a literal backslash, `u` and brace: a description must not carry names or text
        // in escaped form.
        EXPECT_EQ(r.error->describe().find("\\u{"), std::string::npos) << source << ": " << r.error->describe();
    }
    // The table reaches every kind a script alone can meet but the two
    // limits (the stack kinds belong to native calls).
    std::set<VmErrorKind> const every = { VmErrorKind::Panic, VmErrorKind::ArgumentCount, VmErrorKind::TypeMismatch,
        VmErrorKind::OutOfRange, VmErrorKind::Access, VmErrorKind::Numeric, VmErrorKind::Missing,
        VmErrorKind::Unsupported, VmErrorKind::Depth };
    // Equality works both ways: it fails when a kind is no longer reached and when an unlisted one
    // turns up. Removing the recursive `alloc` body, for example, would lose `Depth`.
    EXPECT_EQ(seen, every);
}

TEST(RuneRuntimeErrors, TheLimitsReadAsThemselves)
{
    // The third argument is the instruction budget, kept small so the endless loop halts soon.
    testkit::Run const budget = testkit::run("loop {}", "main", 1000);
    ASSERT_TRUE(budget.error);
    EXPECT_TRUE(reads_as_limits(budget.error->describe()));
    // The budget is huge and the allowance only 4096 bytes, so the growing vector runs out of
    // memory long before it runs out of instructions.
    testkit::Run const memory = testkit::run("let v = []; loop { v.push(1); }", "main", 100'000'000, 4096);
    ASSERT_TRUE(memory.error);
    EXPECT_EQ(memory.error->kind(), VmErrorKind::Memory);
    EXPECT_TRUE(reads_as_limits(memory.error->describe()));
}

TEST(RuneRuntimeErrors, SpansAndBacktrace)
{
    std::string const source
        = "fn inner(x) {\n    x + 1\n}\nfn outer() {\n    inner(\"a\")\n}\nfn main() {\n    outer()\n}\n";
    testkit::Run const r = testkit::run(source);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->describe(), "`+` cannot combine `String` and `i64`");
    ASSERT_TRUE(r.error->has_span());
    // The outer span also names the source; the inner one holds the byte range. Here `+` starts at
    // offset 20 (14 bytes of first line, then four spaces, `x` and a space) and has size 1.
    Span const at = r.error->span().span;
    EXPECT_EQ(source.substr(at.start, at.size()), "+");
    auto const& trace = r.error->backtrace();
    // Guards the two index reads below, while leaving room for further frames.
    ASSERT_GE(trace.size(), 2u);
    // Frames run from the innermost call outwards: first the call of `inner` inside `outer`, then
    // the call of `outer` inside `main`. The failing `+` itself is the error's span, not a frame.
    EXPECT_EQ(source.substr(trace[0].span.start, trace[0].span.size()), "inner(\"a\")");
    EXPECT_EQ(source.substr(trace[1].span.start, trace[1].span.size()), "outer()");
}

TEST(RuneRuntimeErrors, ACopiedErrorIsWholeAndItsOwn)
{
    // An error keeps its parts behind a pointer: a copy must take them all,
    // and a frame added to one must not show in the other.
    testkit::Run const r = testkit::run("fn inner() { 1 + \"a\" }\nfn main() { inner() }\n");
    ASSERT_TRUE(r.error);
    VmError const& original = *r.error;
    ASSERT_TRUE(original.has_span());
    ASSERT_FALSE(original.backtrace().empty());
    VmError copy = original;
    // Starts with a different kind and text, so anything the assignment failed to replace would
    // show in the comparisons.
    VmError assigned(VmErrorKind::Panic, "replaced");
    assigned = copy;
    for (VmError const* e : { &copy, &assigned }) {
        EXPECT_EQ(e->kind(), original.kind());
        EXPECT_EQ(e->describe(), original.describe());
        EXPECT_EQ(e->has_span(), original.has_span());
        EXPECT_EQ(e->span(), original.span());
        EXPECT_EQ(e->backtrace(), original.backtrace());
    }
    // The added frame must appear in `copy` alone; shared parts would make `assigned` or
    // `original` grow too.
    copy.add_frame({ SourceId { 7 }, Span { 1, 2 } });
    EXPECT_EQ(copy.backtrace().size(), original.backtrace().size() + 1);
    EXPECT_EQ(assigned.backtrace(), original.backtrace());
    VmError moved = std::move(copy);
    EXPECT_EQ(moved.backtrace().size(), original.backtrace().size() + 1);
    // Assigning to the moved-from `copy` must make it whole again.
    copy = original;
    EXPECT_EQ(copy.describe(), original.describe());
}

TEST(RuneRuntimeErrors, AnOperatorFailingAmongIntegerLocalsNamesItself)
{
    // Operators over locals and constants are computed together when they
    // can be: a failure or a value of another kind among them must still be
    // reported by the operator that meets it.
    struct Case {
        char const* source;
        char const* description;
        // The source text expected under the error's span, which tells the failing operator from
        // its neighbours.
        char const* at;
    };
    // In the first case `a * b` overflows before `c` is added, so `*` is blamed. In the second the
    // sum is 12 and the zero divisor is met by `%`. In the third `a * 3` succeeds and `+` is the
    // first to see the float.
    Case const cases[] = {
        { "fn main() { let a = i64::MAX; let b = 2; let c = 1; c + a * b - c }", "integer overflow in `*`", "*" },
        { "fn main() { let a = 4; let z = 0; let s = 0; s = (s + a * 3) % z; s }", "division by zero", "%" },
        { "fn main() { let a = 1; let f = 2.5; a * 3 + f }", "`+` cannot combine `i64` and `f64`", "+" },
        { "fn main() { let a = i64::MAX; let b = 1; while a + b > 0 { } }", "integer overflow in `+`", "+" },
        { "fn main() { let a = 3; let s = \"x\"; if a < s { 1 } else { 2 } }", "`<` cannot compare `i64` and `String`",
            "<" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.source);
        std::string const source = c.source;
        testkit::Run const r = testkit::run(source);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->describe(), c.description);
        ASSERT_TRUE(r.error->has_span());
        Span const at = r.error->span().span;
        EXPECT_EQ(source.substr(at.start, at.size()), c.at);
    }
}

} // namespace runtime_errors_tests
