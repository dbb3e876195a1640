// What the compiler reports: errors that stop the build and the warnings
// that do not.
#include "support/script.hpp"

#include <gtest/gtest.h>

namespace compile_tests {

using rune::testkit::run;

// Every row must fail to compile, and its message is compared whole, so any rewording breaks the
// row. Sources such as `nope` are bare statements; those that need top-level items write `fn
// main()` themselves. The use-after-move row fails at compile time because `move || x` takes `x`,
// and the tail then names it again.
TEST(RuneCompile, Errors)
{
    struct Row {
        char const* name;
        char const* source;
        // The message alone, without the `error:` prefix and position line that emit_plain writes.
        char const* error;
    };
    Row const rows[] = {
        { "an unknown name", "nope", "no item named `nope`" },
        { "an unknown path", "a::b()", "no item named `a::b`" },
        { "an unknown variant", "enum E { A } fn main() { E::B }", "no item named `E::B`" },
        { "a use after move", "let x = 1; let f = move || x; x", "`x` was moved into a closure" },
        { "a missing field in a literal", "struct U { a, b } fn main() { U { a: 1 } }",
            "`U { .. }` is missing the field `b`" },
        { "an unknown field in a literal", "struct U { a } fn main() { U { a: 1, c: 2 } }", "`U` has no field `c`" },
        { "a literal for a tuple struct", "struct P(a); fn main() { P { a: 1 } }",
            "`P` is not a struct or variant with named fields" },
        { "a named struct used as a value", "struct U { a } fn main() { U }",
            "`U` has named fields: write `U { .. }`" },
        { "break outside a loop", "break", "`break` outside of a loop" },
        { "continue to a block", "'b: { loop { continue 'b; } }", "`continue` cannot go to a labelled block" },
        { "an unknown label", "loop { break 'x; }", "no loop or block labelled `'x` encloses this" },
        { "Self outside impl", "Self::new()", "`Self` names a type only inside an `impl` block" },
        { "an item defined twice", "fn f() {} fn f() {} fn main() {}", "`f` is defined twice in this scope" },
        { "a function defined twice on a type", "struct S; impl S { fn a() {} } impl S { fn a() {} } fn main() {}",
            "`S` already has a function `a`" },
        { "impl of something else", "fn f() {} impl f { } fn main() {}", "`f` is not a type" },
        { "as to another type", "1 as String", "`as` converts only to `i64`, `u64` or `f64`, not `String`" },
        { "a tuple pattern of the wrong size", "struct P(a, b); fn main() { let P(x) = P(1, 2); }",
            "`P` has 2 fields, the pattern gives 1" },
        { "a struct pattern leaving out a field", "struct U { a, b } fn main() { let U { a } = U { a: 1, b: 2 }; }",
            "the pattern does not name the field `b`: name it or end with `..`" },
        { "assigning to something else", "1 = 2", "only a local variable, a field or an index can be assigned to" },
        { "self outside a method", "fn f() { self } fn main() {}", "`self` is only a value inside a method" },
        { "a syntax error", "let = 1;", "expected a pattern, found `=`" },
        { "a use naming nothing", "use a::b; fn main() {}", "no item named `a::b`" },
        { "a const of more than literals", "fn f() {} const X = f(); fn main() {}",
            "a `const` item's value is made of literals only" },
    };
    for (Row const& row : rows) {
        // All rows share one EXPECT_EQ, so the trace is what tells a failure's row; EXPECT rather
        // than ASSERT lets the later rows still run.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(run(row.source).compile_errors, row.error);
    }
}

TEST(RuneCompile, WarningsDoNotStopTheBuild)
{
    // The newlines and indentation count, since the expected text below quotes lines and columns
    // such as 2:9.
    auto r = run("fn main() {\n    let [a, b] = [1, 2];\n    let unused = 3;\n    let _quiet = 4;\n    return a + b;\n "
                 "   5\n}\n");
    EXPECT_TRUE(r.compile_errors.empty());
    // ASSERT, because the next line dereferences the value.
    ASSERT_TRUE(r.value);
    EXPECT_EQ(r.value->as_i64(), 3);
    EXPECT_EQ(r.diagnostics,
        "warning: this pattern might not match\n"
        "  --> test.rn:2:9\n"
        " 2 |     let [a, b] = [1, 2];\n"
        "   |         ^^^^^^\n"
        "\n"
        "warning: unreachable code\n"
        "  --> test.rn:6:5\n"
        " 6 |     5\n"
        "   |     ^\n"
        "\n"
        "warning: unused variable `unused`\n"
        "  --> test.rn:3:9\n"
        " 3 |     let unused = 3;\n"
        "   |         ^^^^^^\n");
}

// Tuple and struct patterns that name every part draw no warning here, unlike the `[a, b]` pattern
// in the test above. Each variable is also used, `a` through `let _ = a` and `b` as the tail, so
// no unused warning can fill the string expected to be empty.
TEST(RuneCompile, IrrefutableLetsDoNotWarn)
{
    auto r
        = run("struct P { a, b } fn main() { let (x, y) = (1, 2); let P { a, b } = P { a: x, b: y }; let _ = a; b }");
    EXPECT_TRUE(r.compile_errors.empty());
    EXPECT_EQ(r.diagnostics, "");
}

} // namespace compile_tests
