// Values: kinds, integers, floats and their display, strings, containers,
// options and results, ranges, equality and ordering.
#include "support/table.hpp"

namespace values_tests {

using rune::testkit::check_rows;
using rune::testkit::Row;

// The expected text is either the value as the script language displays it or an error as "kind:
// message". The display tells integer kinds apart, since a u64 carries its suffix and an i64 is
// bare: `42u8` must show as `42u64`, while `-3i32` must show as `-3`. A script that needs a named
// function spells out its own `fn main`; the others are bare expressions or statements.
TEST(RuneValues, Kinds)
{
    Row const rows[] = {
        { "unit", "()", "()" },
        { "an empty block is unit", "{}", "()" },
        { "a block ending in a semicolon is unit", "{ 1; }", "()" },
        { "booleans", "(true, false)", "(true, false)" },
        { "characters", "('a', '\\n' == '\\u{a}')", "('a', true)" },
        { "an unsuffixed integer is i64", "42", "42" },
        { "unsigned suffixes give u64", "(42u8, 7u64, 65535u16)", "(42u64, 7u64, 65535u64)" },
        { "signed suffixes give i64", "(-3i32, 5i64)", "(-3, 5)" },
        { "a byte is a u64", "b'a'", "97u64" },
        { "f32 still gives f64", "3.0f32", "3.0" },
        { "strings and bytes", "(\"hi\\n\", b\"GET\")", "(\"hi\\n\", b\"GET\")" },
        { "vectors, tuples and objects", "([1, 2], (1,), #{ a: 1, \"b c\": 2 })",
            "([1, 2], (1,), #{\"a\": 1, \"b c\": 2})" },
        { "a one-tuple and a parenthesized value", "((1,) is Tuple, (1) is i64)", "(true, true)" },
        { "options and results", "(Some(1), None, Ok(2), Err(\"x\"))", "(Some(1), None, Ok(2), Err(\"x\"))" },
        { "a function name is a function value", "fn f() { 1 } fn main() { let g = f; g() }", "1" },
        { "types as values", "String", "<Type>" },
        { "shared values change for every reference",
            "let a = [1]; let b = a; b.push(2); let s = \"x\"; let t = s; t += \"y\"; (a, s)", "([1, 2], \"xy\")" },
        { "tuples are mutable in place", "let t = (1, 2); let u = t; u.0 = 5; t", "(5, 2)" },
        { "copy kinds are copied", "let a = 1; let b = a; b += 1; a", "1" },
        { "clone copies the container, not its elements",
            "let inner = [1]; let a = [inner]; let b = a.clone(); b.push(2); b[0].push(3); (a, b)",
            "([[1, 3]], [[1, 3], 2])" },
        { "clone as a function", "let a = #{ k: 1 }; let b = clone(a); b.k = 2; (a.k, b.k)", "(1, 2)" },
        { "drop empties the value for every reference", "let v = [1]; let w = v; drop(v); w.len()",
            "access: `Vec` was moved" },
    };
    // Scripts bind their own variables, so no row relies on another having run before it.
    check_rows(rows);
}

// In mixed integer arithmetic the right operand is brought to the left one's kind before the
// operator applies, and a value that doesn't fit is an error there. So `1u64 + -1` fails although
// the sum, 0, would fit in a u64, and `-1 + 3u64` gives the i64 2.
TEST(RuneValues, Integers)
{
    // `i64::MIN / -1` would be 2^63, one past the i64 maximum, and is expected to report division
    // by zero, while negating `i64::MIN` reports overflow. Shifts fail on the count, not on lost
    // bits: `1 << 63` lands in the sign bit and gives the minimum, and only a count outside 0 to
    // 63 is an error. Quotient and remainder must agree: -7 is -3 * 2 + -1. With `as`,
    // 9007199254740993 is 2^53 + 1, which a double can't hold, so it rounds to the even neighbour
    // 2^53; NaN becomes 0.
    Row const rows[] = {
        { "the left kind decides, u64", "1u64 + 2", "3u64" },
        { "the left kind decides, i64", "-1 + 3u64", "2" },
        { "a right operand that does not fit", "1u64 + -1", "out of range: `-1` does not fit in `u64`" },
        { "a u64 too big for i64", "1 + 18446744073709551615u64",
            "out of range: `18446744073709551615` does not fit in `i64`" },
        { "u64 underflow", "0u64 - 1", "numeric: integer underflow in `-`" },
        { "i64 overflow", "i64::MAX + 1", "numeric: integer overflow in `+`" },
        { "i64 underflow", "i64::MIN - 1", "numeric: integer underflow in `-`" },
        { "multiplication overflow", "i64::MAX * 2", "numeric: integer overflow in `*`" },
        { "division by zero", "5 / 0", "numeric: division by zero" },
        { "remainder by zero", "5u64 % 0", "numeric: division by zero" },
        { "i64::MIN / -1 is division by zero too", "i64::MIN / -1", "numeric: division by zero" },
        { "division truncates toward zero", "(-7 / 2, 7 / -2)", "(-3, -3)" },
        { "the remainder takes the dividend's sign", "(-7 % 2, 7 % -2)", "(-1, 1)" },
        { "shifts", "(1 << 63, -8 >> 1, 1u64 << 63)", "(-9223372036854775808, -4, 9223372036854775808u64)" },
        { "a shift of 64 overflows", "1 << 64", "numeric: integer overflow in `<<`" },
        { "a right shift of 64 underflows", "1 >> 64", "numeric: integer underflow in `>>`" },
        { "a negative shift count", "1 << -1", "numeric: integer overflow in `<<`" },
        { "bit operators on integers and booleans", "(6 & 3, 6 | 3, 6 ^ 3, true & false, true | false, true ^ true)",
            "(2, 7, 5, false, true, false)" },
        { "negation is checked", "-i64::MIN", "numeric: integer overflow in `-`" },
        { "a u64 cannot be negated", "let x = 1u64; -x", "unsupported: `-` cannot apply to `u64`" },
        { "not on integers is bitwise", "(!0, !0u64)", "(-1, 18446744073709551615u64)" },
        { "integers are not floats", "1 + 1.0", "unsupported: `+` cannot combine `i64` and `f64`" },
        { "as between integer kinds keeps the bits", "(-1 as u64, 18446744073709551615u64 as i64)",
            "(18446744073709551615u64, -1)" },
        { "as from float truncates and saturates",
            "(1.9 as i64, -1.9 as i64, 1e300 as i64, -5.0 as u64, f64::NAN as i64)",
            "(1, -1, 9223372036854775807, 0u64, 0)" },
        { "as to float rounds", "(9007199254740993 as f64, 3u64 as f64)", "(9007199254740992.0, 3.0)" },
        { "as takes only numbers", "\"1\" as i64", "unsupported: `String` cannot be converted with `as`" },
        { "i64 and u64 are distinct kinds", "(1 is i64, 1u64 is u64, 1 is u64, 1u64 is i64)",
            "(true, true, false, false)" },
    };
    check_rows(rows);
}

// Rows with a backtick template expect a string, hence the quotes inside the expected text; the
// later ones display the float itself. The form depends on magnitude: `1e15` is still written out
// with its 16 digits and `.0`, `1e16` switches to an exponent, and on the small side 0.00001 stays
// plain where `1e-7` doesn't.
TEST(RuneValues, FloatsAndTheirDisplay)
{
    // The `.0` keeps a whole float from reading like an i64; the exponent form goes without it.
    // For `0.1 + 0.2` the long text is the shortest that reads back as the same double, as `0.3`
    // names a different one. With NaN both `n < 1.0` and `n >= 1.0` are false, so neither
    // comparison may be computed as the negation of the other.
    Row const rows[] = {
        { "zero", "`${0.0}`", "\"0.0\"" },
        { "negative zero", "`${-0.0}`", "\"-0.0\"" },
        { "whole numbers up to 16 digits", "`${1.0} ${120.0} ${1234000.0} ${1e15}`",
            "\"1.0 120.0 1234000.0 1000000000000000.0\"" },
        { "a point inside the digits", "`${12.5} ${3.25}`", "\"12.5 3.25\"" },
        { "small numbers with leading zeros", "`${0.5} ${0.001234} ${0.00001}`", "\"0.5 0.001234 0.00001\"" },
        { "one digit in exponent form", "`${1e16} ${1e-7}`", "\"1e16 1e-7\"" },
        { "several digits in exponent form", "`${1.5e20} ${1.234e-9}`", "\"1.5e20 1.234e-9\"" },
        { "the shortest digits", "`${0.1 + 0.2}`", "\"0.30000000000000004\"" },
        { "NaN and the infinities", "`${f64::NAN} ${f64::INFINITY} ${f64::NEG_INFINITY}`", "\"NaN inf -inf\"" },
        { "IEEE division", "(1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0 == 0.0 / 0.0)", "(inf, -inf, false)" },
        { "NaN is not equal to itself", "let n = f64::NAN; (n == n, n != n)", "(false, true)" },
        { "comparisons with NaN are false", "let n = f64::NAN; (n < 1.0, n >= 1.0, 1.0 > n)", "(false, false, false)" },
        { "float remainder", "7.5 % 2.0", "1.5" },
    };
    check_rows(rows);
}

// String lengths and ranges count UTF-8 bytes: each of the two characters in the `len` row takes
// three, giving 6. In `héllo` the `é` fills bytes 1 and 2, so `[1..3]` takes it whole, and
// `[1..2]` would cut it in half and must fail.
TEST(RuneValues, StringsVecsTuplesObjects)
{
    // `s += s` appends a string to itself, so the right side has to be the text from before the
    // append: `ab` becomes `abab`. A vector index may be i64 or u64, and -1 is out of bounds
    // rather than a count from the end. Popping an empty vector gives `None`, not an error.
    // Assigning to an absent object key adds it at the end, while assigning to a present one
    // leaves its position alone; reading an absent key is an error.
    Row const rows[] = {
        { "+ joins strings into a new one", "let a = \"a\"; let b = a + \"b\"; (a, b)", "(\"a\", \"ab\")" },
        { "+= appends in place", "let s = \"a\"; s += \"b\"; s += s; s", "\"abab\"" },
        { "a string and a number do not join", "\"a\" + 1", "unsupported: `+` cannot combine `String` and `i64`" },
        { "len counts bytes", "\"世界\".len()", "6u64" },
        { "a string slice by byte range", "\"héllo\"[1..3]", "\"é\"" },
        { "a slice off a character boundary", "\"héllo\"[1..2]",
            "out of range: the range is not on a character boundary of the String" },
        { "vector index", "let v = [1, 2, 3]; (v[0], v[2u64])", "(1, 3)" },
        { "index out of bounds", "[1, 2][2]", "missing: index out of bounds" },
        { "a negative index", "[1, 2][-1]", "missing: index out of bounds" },
        { "a string index into a vector", "[1][\"a\"]", "type mismatch: expected `i64`, found `String`" },
        { "push and pop", "let v = []; v.push(1); v.push(2); (v.pop(), v, [].pop())", "(Some(2), [1], None)" },
        { "tuples index and fields", "let t = (1, \"a\"); (t.0, t[1], t.1)", "(1, \"a\", \"a\")" },
        { "a tuple field past the end", "(1, 2).2", "missing: missing field `2` on `Tuple`" },
        { "object keys read and written", "let o = #{ a: 1 }; o.b = 2; o[\"c d\"] = 3; (o.a, o[\"b\"], o[\"c d\"])",
            "(1, 2, 3)" },
        { "a missing object key", "#{ a: 1 }.b", "missing: missing field `b`" },
        { "a missing key by index", "#{ a: 1 }[\"b\"]", "missing: missing field `b`" },
        { "object literal shorthand", "let name = \"x\"; #{ name }", "#{\"name\": \"x\"}" },
        { "objects keep insertion order", "let o = #{}; o.z = 1; o.a = 2; o.m = 3; o",
            "#{\"z\": 1, \"a\": 2, \"m\": 3}" },
        { "replacing a key keeps its place", "let o = #{ a: 1, b: 2 }; o.a = 3; o", "#{\"a\": 3, \"b\": 2}" },
        { "many keys", "let o = #{}; for i in 0..100 { o[`k${i}`] = i; } (o.len(), o.k0, o.k57, o.k99)",
            "(100u64, 0, 57, 99)" },
        { "lengths", "([1, 2].len(), (1, 2, 3).len(), ().len(), #{a: 1}.len(), [].is_empty())",
            "(2u64, 3u64, 0u64, 1u64, true)" },
    };
    check_rows(rows);
}

// A range displays only its type, so the bounds are checked through `start` and `end`. A range has
// just the fields its syntax gives it: reading `end` of `1..` is a missing field, not `None` or
// unit.
TEST(RuneValues, OptionsResultsRanges)
{
    // Building a range doesn't compare its bounds: `#{}..=10` is accepted although objects have no
    // order.
    Row const rows[] = {
        { "variants through their types", "(Option::Some(1), Option::None, Result::Ok(1), Result::Err(2))",
            "(Some(1), None, Ok(1), Err(2))" },
        { "prelude None is Option::None", "None == Option::None", "true" },
        { "None and unit differ", "(None is Option, () is Option, () == ())", "(true, false, true)" },
        { "the six ranges", "(1..2, 1..=2, 1.., ..2, ..=2, ..)",
            "(<Range>, <RangeInclusive>, <RangeFrom>, <RangeTo>, <RangeToInclusive>, <RangeFull>)" },
        { "range fields", "let r = 2..5; (r.start, r.end, (..=3).end)", "(2, 5, 3)" },
        { "a missing range field", "(1..).end", "missing: missing field `end` on `RangeFrom`" },
        { "any values may be bounds", "let r = #{}..=10; r.end", "10" },
        { "is a range type",
            "((1..2) is std::ops::Range, (1..=2) is std::ops::Range, (1..=2) is std::ops::RangeInclusive)",
            "(true, false, true)" },
    };
    check_rows(rows);
}

// Comparing unrelated kinds is an error rather than false; i64 with u64 is the exception. There
// `==` and `<` part ways when the right value doesn't fit the left kind: `-1 ==
// 18446744073709551615u64` is plainly false, but `1u64 < -1` is an out of range error. A failing
// `!=` is reported under the name `==`.
TEST(RuneValues, EqualityAndOrdering)
{
    // Vectors are ordered by the first pair of elements that differs, and a vector that is a
    // prefix of the other comes first: `[1] < [1, 0]`. In the NaN row the first elements are
    // equal, so the NaN decides, and the result is false instead of an error. `f` and `g` have the
    // same empty body and still differ. The last row wraps two separate vectors 200 times each, so
    // equality has to descend through every level without hitting a depth limit.
    Row const rows[] = {
        { "structural equality",
            "([1, [2]] == [1, [2]], (1, \"a\") == (1, \"a\"), Some(1) == Some(1), Ok(1) != Err(1))",
            "(true, true, true, true)" },
        { "objects compare regardless of order", "#{ a: 1, b: 2 } == #{ b: 2, a: 1 }", "true" },
        { "objects with other keys differ", "(#{ a: 1 } == #{ a: 1, b: 2 }, #{ a: 1 } == #{ b: 1 })",
            "(false, false)" },
        { "an i64 and a u64 compare as the left kind", "(1 == 1u64, 1u64 == 1, -1 == 18446744073709551615u64)",
            "(true, true, false)" },
        { "different kinds do not compare", "1 == 1.0", "unsupported: `==` cannot compare `i64` and `f64`" },
        { "a string and None", "\"a\" == None", "unsupported: `==` cannot compare `String` and `Option`" },
        { "a number and a string", "1 != \"1\"", "unsupported: `==` cannot compare `i64` and `String`" },
        { "functions compare by identity", "fn f() {} fn g() {} fn main() { (f == f, f == g) }", "(true, false)" },
        { "ordering numbers, chars and strings", "(1 < 2, 2u64 >= 2, 'a' < 'b', \"ab\" < \"b\", 1.5 <= 1.5)",
            "(true, true, true, true, true)" },
        { "vectors and tuples order lexicographically", "([1, 2] < [1, 3], [1] < [1, 0], (2, 0) > (1, 9))",
            "(true, true, true)" },
        { "a NaN inside makes the order false", "[1.0, f64::NAN] < [1.0, 2.0]", "false" },
        { "other values do not order", "#{} < #{}", "unsupported: `<` cannot compare `Object` and `Object`" },
        { "a u64 that does not fit to compare", "1u64 < -1", "out of range: `-1` does not fit in `u64`" },
        { "deep but bounded nesting compares", "let a = []; let b = []; for i in 0..200 { a = [a]; b = [b]; } a == b",
            "true" },
    };
    check_rows(rows);
}

} // namespace values_tests
