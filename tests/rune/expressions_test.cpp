// Expressions and statements: blocks, operators, conditionals, match,
// loops and labels, calls and methods, closures, `?`, fields and indexes,
// templates, `is`, macros; and items behind them (structs, enums, impl).
#include "support/table.hpp"

namespace expressions_tests {

using rune::testkit::check_rows;
using rune::testkit::Row;

// The third string in a row is the outcome as text: the final value in a form that keeps quotes on
// strings and suffixes such as `u64`, or the error for a script that fails. Both kinds can share a
// table, so an expected error is just another row.
TEST(RuneExpressions, BlocksAndStatements)
{
    // In `let y = (x = 2)` the assignment changes `x` but yields unit, hence `(2, ())`. In `if
    // true { } (a)` the statement ends at the brace, so `(a)` is a new expression and the block's
    // tail, not a call on what the `if` gave. Parameters can be assigned like locals: `f(3)` sets
    // `p` to 6 and returns it.
    Row const rows[] = {
        { "a block's value is its tail", "let x = { let a = 1; a + 1 }; x", "2" },
        { "let shadows", "let x = 1; let x = x + 1; x", "2" },
        { "every variable can be assigned", "fn f(p) { p = p * 2; p } fn main() { let x = 1; x = 5; (x, f(3)) }",
            "(5, 6)" },
        { "assignment is unit", "let x = 1; let y = (x = 2); (x, y)", "(2, ())" },
        { "items inside a block", "fn main() { fn inner() { 40 } struct P(a); inner() + P(2).0 }", "42" },
        { "items may be used before their definition", "fn main() { later() } fn later() { 7 }", "7" },
        { "a block-like statement ends at its brace", "let a = 5; if true { } (a)", "5" },
        // Rune 0.14 loses this value; we keep it.
        { "a match arm's block keeps its tail", "let r = match 1 { 1 => { let v = 5; v } _ => 0 }; r", "5" },
        { "a function returns its tail", "fn f() { let v = \"x\"; v } fn main() { f() }", "\"x\"" },
        { "return leaves early", "fn f(x) { if x { return 1; } 2 } fn main() { (f(true), f(false)) }", "(1, 2)" },
        { "return without a value is unit", "fn f() { return; } fn main() { f() }", "()" },
    };
    check_rows(rows);
}

// Operand kinds are checked strictly: there is no truthiness for `&&` or `!`, and overflow is an
// error instead of wrapping.
TEST(RuneExpressions, Operators)
{
    // Shift binds looser than `+`, so `1 << 2 + 1` is 1 << 3 = 8, and subtraction groups from the
    // left: 10 - 4 - 3 = 3. `boom` would panic if called, so a plain result proves the right side
    // was skipped. The compound chain runs 10, 7, 14, 2, 2, 32.
    Row const rows[] = {
        { "precedence", "(1 + 2 * 3, (1 + 2) * 3, 10 - 4 - 3, 2 * 3 % 4, 1 << 2 + 1)", "(7, 9, 3, 2, 8)" },
        { "as binds tighter than *", "2.0 * 3 as f64", "6.0" },
        { "comparison binds tighter than &&", "1 < 2 && 3 > 2 || false", "true" },
        { "&& and || short-circuit", "fn boom() { panic!(\"no\") } fn main() { (false && boom(), true || boom()) }",
            "(false, true)" },
        { "&& takes booleans only", "1 && true", "type mismatch: expected `bool`, found `i64`" },
        { "the right of && too", "true && 1", "type mismatch: expected `bool`, found `i64`" },
        { "! on a bool", "(!true, !false)", "(false, true)" },
        { "! on other values", "!\"a\"", "unsupported: `!` cannot apply to `String`" },
        { "compound assignment reads, operates, writes", "let x = 10; x -= 3; x *= 2; x /= 7; x %= 3; x <<= 4; x",
            "32" },
        { "compound assignment on fields and indexes",
            "let o = #{ n: 1 }; o.n += 1; let v = [1]; v[0] *= 5; let t = (1,); t.0 -= 3; (o.n, v[0], t.0)",
            "(2, 5, -2)" },
        { "compound assignment errors like the operator", "let x = i64::MAX; x += 1",
            "numeric: integer overflow in `+`" },
    };
    check_rows(rows);
}

// `return` is an expression here, so it may stand where a boolean is wanted and leaves the
// function before that boolean is needed.
TEST(RuneExpressions, Conditionals)
{
    // `if return 5 {} 0` gives 5 because the function is left while the condition is evaluated;
    // neither the empty block nor the tail 0 runs. In `a || return 9; 1`, a true `a` skips the
    // right side and goes on to 1, while a false one returns 9.
    Row const rows[] = {
        { "if else if else",
            "fn f(x) { if x < 0 { -1 } else if x == 0 { 0 } else { 1 } } fn main() { (f(-5), f(0), f(5)) }",
            "(-1, 0, 1)" },
        { "if without else is unit when false", "if false { 1 }", "()" },
        { "conditions take booleans only", "if 1 {}", "type mismatch: expected `bool`, found `i64`" },
        { "while conditions too", "while \"x\" {}", "type mismatch: expected `bool`, found `String`" },
        { "if let binds in its block", "let o = Some(3); if let Some(x) = o { x * 2 } else { 0 }", "6" },
        { "if let falls through", "if let Some(x) = None { x } else { 7 }", "7" },
        { "a struct literal in parentheses in a condition",
            "struct P { a } fn main() { if (P { a: 1 }).a == 1 { 1 } else { 2 } }", "1" },
        { "return inside a condition", "fn f() { if return 5 {} 0 } fn main() { f() }", "5" },
        { "return as an operand", "fn f(a) { a || return 9; 1 } fn main() { (f(true), f(false)) }", "(1, 9)" },
    };
    check_rows(rows);
}

// Arms are tried from the top, and running out of them gives unit, not a panic.
TEST(RuneExpressions, Match)
{
    // `Some(2)` fits the first arm, but its guard 2 > 3 is false, so the next arm binds its own
    // `x` and gives 2 * 10 = 20. A literal pattern of another kind just fails to match, so `1u64`
    // passes over `1` and reaches `_`; comparing `i64` with `f64` by `==` is an error instead, as
    // the last `assert_eq!` row shows.
    Row const rows[] = {
        { "arms in order",
            "fn f(x) { match x { 0 => \"zero\", 1 => \"one\", _ => \"many\" } } fn main() { (f(0), f(1), f(9)) }",
            "(\"zero\", \"one\", \"many\")" },
        { "a guard", "match 5 { x if x > 3 => \"big\", _ => \"small\" }", "\"big\"" },
        { "guard bindings are the arm's", "match Some(2) { Some(x) if x > 3 => x, Some(x) => x * 10, None => 0 }",
            "20" },
        { "no arm taken is unit", "match 5 { 1 => \"one\" }", "()" },
        { "a guard takes a boolean", "match 1 { _ if 1 => 0 }", "type mismatch: expected `bool`, found `i64`" },
        { "a literal of another kind does not match", "match 1u64 { 1 => \"i64\", _ => \"other\" }", "\"other\"" },
    };
    check_rows(rows);
}

// Several sources would never end, or would overflow, if the loop's stepping or its stop check
// changed, so a fault may show as a hang or an error and not as a wrong value.
TEST(RuneExpressions, Loops)
{
    // Over `[1, 2]` the body pushes 11 and 12; both are visited too but fail `x < 3`, so the loop
    // ends with four items. The range up to `i64::MAX` must stop after its last value without
    // stepping past it. In the labels row, i = 0, 1 and 2 each count j = 0 and 1, giving 6, and i
    // = 3 breaks out before counting. In the `continue` row `i` grows before the test, or the loop
    // would stick at the first even number.
    Row const rows[] = {
        { "loop gives its break value", "let i = 0; let r = loop { i += 1; if i == 4 { break i * 10; } }; r", "40" },
        { "loop without a break value", "loop { break; }", "()" },
        { "while", "let i = 0; while i < 5 { i += 1; } i", "5" },
        { "while gives its break value", "let r = while true { break 3; }; r", "3" },
        { "while let", "let v = [1, 2, 3]; let sum = 0; while let Some(x) = v.pop() { sum += x; } sum", "6" },
        { "for over a vector", "let sum = 0; for x in [1, 2, 3] { sum += x; } sum", "6" },
        { "for reads the length afresh", "let v = [1, 2]; for x in v { if x < 3 { v.push(x + 10); } } v",
            "[1, 2, 11, 12]" },
        { "for over a tuple", "let n = 0; for x in (1, \"a\", 2.0) { n += 1; } n", "3" },
        { "for over an object gives key and value",
            "let out = []; for (k, v) in #{ a: 1, b: 2 } { out.push(`${k}=${v}`); } out", "[\"a=1\", \"b=2\"]" },
        { "for over integer ranges", "let a = []; for i in 0..3 { a.push(i); } for i in 5u64..=6 { a.push(i); } a",
            "[0, 1, 2, 5u64, 6u64]" },
        { "for over an open range ends with break", "let n = 0; for i in 10.. { if i == 13 { break; } n += 1; } n",
            "3" },
        { "for over an inclusive range to the maximum", "let n = 0; for i in (i64::MAX - 2)..=i64::MAX { n += 1; } n",
            "3" },
        { "for over chars", "let s = \"\"; for c in 'a'..='c' { s += `${c}`; } s", "\"abc\"" },
        { "for over a mixed-kind range", "let n = 0; for i in 0..3u64 { n += i; } n", "3" },
        { "a for loop's value is unit", "for x in [1] { }", "()" },
        { "a string is not iterable", "for c in \"ab\" { }", "unsupported: `String` cannot be iterated" },
        { "labels",
            "let n = 0; 'outer: for i in 0..5 { for j in 0..5 { if j == 2 { continue 'outer; } if i == 3 { break "
            "'outer; } n += 1; } } n",
            "6" },
        { "break with a label and a value", "'a: loop { loop { break 'a 7; } }", "7" },
        { "a labelled block", "let x = 'b: { if true { break 'b 1; } 2 }; x", "1" },
        { "continue in while", "let i = 0; let n = 0; while i < 6 { i += 1; if i % 2 == 0 { continue; } n += 1; } n",
            "3" },
    };
    check_rows(rows);
}

// Argument counts, callability, fields and methods are checked when the script runs, so these
// mistakes appear as run errors, not compile errors.
TEST(RuneExpressions, CallsStructsEnumsImpl)
{
    // `add` ends in `self`, so calls chain on one object: 0 + 2 + 3 = 5. The `v.push(1),
    // v.push(2), v` row proves the order by 1 standing before 2, since the vector is shared and
    // would show both pushes either way. Assigning `u.age` does not add a field: a struct keeps
    // the fields it was declared with. `p[1]` and `p.1` name the same slot of a tuple struct. A
    // parameter pattern that fails gives the `let` message.
    Row const rows[] = {
        { "function values", "fn twice(f, x) { f(f(x)) } fn inc(x) { x + 1 } fn main() { twice(inc, 1) }", "3" },
        { "the argument count is checked at the call", "fn f(a) { a } fn main() { f(1, 2) }",
            "argument count: 2 arguments given where 1 were expected" },
        { "through a function value too", "fn f(a, b) { a } fn main() { let g = f; g(1) }",
            "argument count: 1 arguments given where 2 were expected" },
        { "calling a non-function", "let x = 1; x()", "unsupported: `i64` cannot be called" },
        { "parameters are patterns", "fn area((w, h)) { w * h } fn main() { area((3, 4)) }", "12" },
        { "a parameter pattern that does not match", "fn f([a]) { a } fn main() { f([1, 2]) }",
            "panic: Panicked: the `let` pattern did not match" },
        { "structs: unit, tuple, named",
            "struct U; struct P(a, b); struct User { name, age } fn main() { let u = User { name: \"a\", age: 3 }; (U "
            "is U, P(1, 2).1, u.name, u.age) }",
            "(true, 2, \"a\", 3)" },
        { "struct literal shorthand",
            "struct User { name, age } fn main() { let age = 4; let u = User { name: \"x\", age }; u.age }", "4" },
        { "tuple struct index", "struct P(a, b); fn main() { let p = P(1, 2); p[1] = 5; p.1 }", "5" },
        { "field assignment", "struct User { name } fn main() { let u = User { name: \"a\" }; u.name = \"b\"; u.name }",
            "\"b\"" },
        { "assigning a field the type lacks",
            "struct User { name } fn main() { let u = User { name: \"a\" }; u.age = 1; }",
            "missing: missing field `age` on `User`" },
        { "reading a field the type lacks", "struct User { name } fn main() { User { name: 1 }.age }",
            "missing: missing field `age` on `User`" },
        { "enums",
            "enum Shape { Dot, Circle(r), Rect { w, h } } fn main() { (Shape::Dot is Shape, Shape::Circle(2).0, "
            "Shape::Rect { w: 1, h: 2 }.h) }",
            "(true, 2, 2)" },
        { "a tuple variant as a function", "enum E { A(x) } fn main() { let f = E::A; f(5).0 }", "5" },
        { "methods and associated functions",
            "struct C { n } impl C { fn new() { C { n: 0 } } fn add(self, k) { self.n += k; self } } fn main() { "
            "C::new().add(2).add(3).n }",
            "5" },
        { "a method through its path takes the receiver first",
            "struct C { n } impl C { fn get(self) { self.n } } fn main() { let c = C { n: 9 }; C::get(c) }", "9" },
        { "methods on enums",
            "enum E { A, B(x) } impl E { fn v(self) { match self { E::A => 0, E::B(x) => x } } } fn main() { "
            "(E::A.v(), E::B(4).v()) }",
            "(0, 4)" },
        { "Self in an impl",
            "struct S { a } impl S { fn new(a) { Self { a } } fn make() { Self::new(2) } } fn main() { S::make().a }",
            "2" },
        { "impl in another block than its type",
            "struct S { a } fn main() { impl S { fn one(self) { 1 } } S { a: 0 }.one() }", "1" },
        { "a missing method", "struct S; fn main() { S.nope() }", "missing: no method `nope` on `S`" },
        { "a method on a builtin value", "[1].nope()", "missing: no method `nope` on `Vec`" },
        { "arguments run left to right",
            "fn f(a, b, c) { [a, b, c] } fn main() { let v = []; f(v.push(1), v.push(2), v) }", "[(), (), [1, 2]]" },
        { "recursion", "fn fib(n) { if n < 2 { n } else { fib(n - 1) + fib(n - 2) } } fn main() { fib(15) }", "610" },
    };
    check_rows(rows);
}

// A capture is taken when the closure is made, and each call starts again from that stored value.
// Vectors are shared, so the stored value still leads to the same vector.
TEST(RuneExpressions, Closures)
{
    // With `n` captured as 1, both calls add to their own copy and give 2, and the outer `n` stays
    // 1. For `f(5)`, the outer closure must capture `a` although only the inner one reads it: 10 +
    // 5 + 1 = 16. The `move` row never names `x` again after the closure, because that would be
    // the compile error checked in compile_test.cpp.
    Row const rows[] = {
        { "a closure", "let add = |a, b| a + b; add(2, 3)", "5" },
        { "a closure keeps the value a local had when it was made", "let x = 1; let f = || x; x = 2; (f(), x)",
            "(1, 2)" },
        { "assigning a capture changes only that call's copy", "let n = 1; let f = || { n += 1; n }; (f(), f(), n)",
            "(2, 2, 1)" },
        { "a captured shared value is the same value", "let v = []; let f = || v.push(1); f(); f(); v", "[1, 1]" },
        { "closures in closures capture through", "let a = 10; let f = |x| { let g = |y| a + x + y; g(1) }; f(5)",
            "16" },
        { "a closure that captures nothing is a function value", "let f = |x| x * 2; f(4)", "8" },
        { "move closures capture the same way", "let x = 3; let f = move || x + 1; f()", "4" },
        { "return leaves the closure only", "fn f() { let g = || { return 1; 2 }; g() + 10 } fn main() { f() }", "11" },
        { "? inside a closure returns from it", "let g = |o| { let v = o?; Some(v + 1) }; (g(Some(1)), g(None))",
            "(Some(2), None)" },
        { "closure parameters are patterns", "let f = |(a, b)| a * b; f((6, 7))", "42" },
        { "closures made in a loop keep each value", "let fs = []; for i in 0..3 { fs.push(|| i); } [fs[0](), fs[2]()]",
            "[0, 2]" },
    };
    check_rows(rows);
}

// Displaying and showing differ: a template writes a string without quotes and `1u64` without its
// suffix, while the result as a whole is shown quoted.
TEST(RuneExpressions, TryFieldsTemplatesIsMacros)
{
    // `?` on None or Err leaves `f` at once, so the tail 5 is not reached. `assert!` quotes the
    // condition from the source, double spaces included. A custom text in `assert_ne!` replaces
    // only the `assertion failed` part; the left and right values still follow it. `panic!` puts
    // no arguments into its text, so `{}` stays as written. Comparing 1 with 1.0 in `assert_eq!`
    // ends in the `==` error, not in a failed assertion.
    Row const rows[] = {
        { "? on Some and Ok unwraps", "fn f() { Some(1)? + Ok(2)? } fn main() { f() }", "3" },
        { "? on None returns None", "fn f() { let _x = None?; 5 } fn main() { f() }", "None" },
        { "? on Err returns the same Err", "fn f() { let _x = Err(\"bad\")?; 5 } fn main() { f() }", "Err(\"bad\")" },
        { "? on anything else", "fn f() { 1? } fn main() { f() }",
            "unsupported: `?` needs an Option or a Result, found `i64`" },
        { "templates display each part", "let n = 3; `a ${n} b ${\"s\"} ${'c'} ${true} ${1u64} ${2.5}`",
            "\"a 3 b s c true 1 2.5\"" },
        { "nested templates", "let x = 2; `<${`[${x}]`}>`", "\"<[2]>\"" },
        { "template escapes", "`\\` \\$ ${1}`", "\"` $ 1\"" },
        { "a value without display", "`${[1]}`", "unsupported: `Vec` cannot be displayed" },
        { "unit cannot be displayed", "`${()}`", "unsupported: `()` cannot be displayed" },
        { "the plugin template's shape", "let event = #{ path: \"notes/a.md\" }; `saved ${event.path}`",
            "\"saved notes/a.md\"" },
        { "is and is not",
            "struct S; enum E { A } fn main() { (S is S, E::A is E, 1 is not String, [] is Vec, #{} is Object, None is "
            "Option, Ok(1) is Result, b\"\" is Bytes, 'c' is char, true is bool, 1.0 is f64) }",
            "(true, true, true, true, true, true, true, true, true, true, true)" },
        { "is tells kinds apart", "(\"a\" is char, 1 is f64, Some(1) is Result)", "(false, false, false)" },
        { "panic!", "panic!(\"stop here\")", "panic: Panicked: stop here" },
        { "panic! takes the text as written", "panic!(\"a {} b\", 1)", "panic: Panicked: a {} b" },
        { "panic! without a text", "panic!()", "panic: Panicked: explicit panic" },
        { "panic as a function", "panic(\"x\")", "panic: Panicked: x" },
        { "assert! quotes its condition", "let a = 1; assert!(a  ==  2)",
            "panic: Panicked: assertion failed: a  ==  2" },
        { "assert! with a text", "assert!(false, \"custom\")", "panic: Panicked: custom" },
        { "assert! passes", "assert!(true); 1", "1" },
        { "assert! takes a boolean", "assert!(1)", "type mismatch: expected `bool`, found `i64`" },
        { "assert_eq! shows both values", "assert_eq!([1, \"a\"], [1, \"b\"])",
            "panic: Panicked: assertion failed: `left == right` (left: [1, \"a\"], right: [1, \"b\"])" },
        { "assert_ne! with a text", "assert_ne!(1, 1, \"same\")", "panic: Panicked: same (left: 1, right: 1)" },
        { "assert_eq! passes", "assert_eq!(Some(1), Some(1)); assert_ne!(1, 2); 0", "0" },
        { "assert_eq! across kinds is the compare error", "assert_eq!(1, 1.0)",
            "unsupported: `==` cannot compare `i64` and `f64`" },
    };
    check_rows(rows);
}

} // namespace expressions_tests
