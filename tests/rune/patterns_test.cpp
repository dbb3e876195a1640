// Patterns in match, let, if let, parameters and for.
#include "support/table.hpp"

namespace patterns_tests {

using rune::testkit::check_rows;
using rune::testkit::Row;

// Each row holds a label, a script and the expected outcome as text. Some scripts are a bare
// expression and others define `main` beside their helpers. A row with a fallback arm such as `_
// => -1` shows that a pattern which does not fit is passed over without raising, so the next arm
// gets its turn. The last two rows have no fallback, and there the mismatch ends the script in a
// panic.
TEST(RunePatterns, EachForm)
{
    // Arms are tried in order and the first fit wins, so a row's result shows which arm took the
    // value. In the tuple row `(2, 3)` gives 2 * 3 = 6, `(4,)` gives 4, and `(1, 2, 3)` fits
    // neither length and gives 0. In the literal row the unsigned suffix does not matter, only the
    // value: `3u64` is taken by `3u8`, and `100u64` by `b'd'`, whose byte value is 100. Without
    // `..` a vector, tuple or object pattern must account for the whole value, which is why `#{ a
    // }` refuses `#{ a: 1, b: 2 }`.
    Row const rows[] = {
        { "_ matches anything", "match [1] { _ => 1 }", "1" },
        { "a name binds", "match 5 { n => n + 1 }", "6" },
        { "literals of their own kind",
            "fn f(x) { match x { true => \"t\", 42 => \"i\", -42 => \"neg\", 3u8 => \"u\", 'c' => \"c\", b'd' => "
            "\"b\", \"text\" => \"s\", b\"raw\" => \"bytes\", () => \"unit\", 1.5 => \"f\", _ => \"none\" } } fn "
            "main() { [f(true), f(42), f(-42), f(3u64), f('c'), f(100u64), f(\"text\"), f(b\"raw\"), f(()), f(1.5), "
            "f(\"other\")] }",
            "[\"t\", \"i\", \"neg\", \"u\", \"c\", \"b\", \"s\", \"bytes\", \"unit\", \"f\", \"none\"]" },
        { "a literal of another kind does not match or raise", "match \"1\" { 1 => 1, 1.0 => 2, _ => 3 }", "3" },
        { "unit structs and variants",
            "struct Empty; enum Key { A, B } fn f(x) { match x { Empty => 0, Key::A => 1, Key::B => 2, None => 3, _ => "
            "4 } } fn main() { [f(Empty), f(Key::A), f(Key::B), f(None), f(5)] }",
            "[0, 1, 2, 3, 4]" },
        { "a vector of exactly two",
            "fn f(v) { match v { [a, b] => a + b, _ => -1 } } fn main() { (f([1, 2]), f([1]), f([1, 2, 3])) }",
            "(3, -1, -1)" },
        { "a vector of at least one", "fn f(v) { match v { [a, ..] => a, _ => -1 } } fn main() { (f([7, 8]), f([])) }",
            "(7, -1)" },
        { "tuples",
            "fn f(t) { match t { (a, b) => a * b, (a,) => a, _ => 0 } } fn main() { (f((2, 3)), f((4,)), f((1, 2, 3))) "
            "}",
            "(6, 4, 0)" },
        { "a tuple with rest", "match (1, 2, 3) { (a, ..) => a }", "1" },
        { "the empty tuple is unit", "match () { () => 1 }", "1" },
        { "tuple structs and variants",
            "struct Pair(a, b); enum Shape { Circle(r) } fn main() { let Pair(x, y) = Pair(1, 2); let c = match "
            "Shape::Circle(5) { Shape::Circle(r) => r }; (x, y, c) }",
            "(1, 2, 5)" },
        { "Some, Ok, Err",
            "fn f(x) { match x { Some(v) => v, Ok(v) => v * 10, Err(e) => e * 100, None => 0 } } fn main() { "
            "[f(Some(1)), f(Ok(1)), f(Err(1)), f(None)] }",
            "[1, 10, 100, 0]" },
        { "Option::Some in a pattern", "match Some(2) { Option::Some(x) => x, _ => 0 }", "2" },
        { "an object with these keys and no others",
            "fn f(o) { match o { #{ a } => a, _ => -1 } } fn main() { (f(#{ a: 1 }), f(#{ a: 1, b: 2 })) }",
            "(1, -1)" },
        { "an object with rest and a quoted key",
            "match #{ a: 1, \"b c\": 2, z: 0 } { #{ a, \"b c\": p, .. } => a + p, _ => 0 }", "3" },
        { "an object missing a key", "match #{ b: 1 } { #{ a, .. } => a, _ => 0 }", "0" },
        { "a struct naming every field",
            "struct User { name, age } fn main() { match (User { name: \"a\", age: 3 }) { User { name, age: 3 } => "
            "name, _ => \"no\" } }",
            "\"a\"" },
        { "a struct with rest",
            "struct User { name, age } fn main() { let User { name, .. } = User { name: \"x\", age: 1 }; name }",
            "\"x\"" },
        { "a variant with fields",
            "enum Shape { Rect { w, h } } fn main() { match (Shape::Rect { w: 2, h: 5 }) { Shape::Rect { w, .. } => w "
            "} }",
            "2" },
        { "a pattern naming a script type checks the type",
            "struct A { x } struct B { x } fn main() { match (B { x: 1 }) { A { x } => x, _ => 0 } }", "0" },
        { "nested", "match Some([1, (2, 3)]) { Some([a, (b, c)]) => a + b + c, _ => 0 }", "6" },
        { "bindings are visible in the guard and the arm", "match (1, 2) { (a, b) if a < b => b - a, _ => 0 }", "1" },
        { "if let with a refutable pattern", "if let [x, ..] = [9] { x } else { 0 }", "9" },
        { "for with a tuple pattern", "let s = 0; for (a, b) in [(1, 2), (3, 4)] { s += a * b; } s", "14" },
        { "a refutable let that fails", "let [a, b] = [1]; a", "panic: Panicked: the `let` pattern did not match" },
        { "a for pattern that fails", "for (a, b) in [1] { }", "panic: Panicked: the `for` pattern did not match" },
    };
    // Nothing in the table runs before this call, so a new row belongs in the array above.
    // Expected text is in the form the interpreter prints: a string result keeps its quotes, as in
    // `"\"a\""`, a tuple keeps its parentheses, and a panic is written as `panic: ` followed by
    // its message.
    check_rows(rows);
}

} // namespace patterns_tests
