// The standard library: a normal case and an error or `None` case per
// function, the sort that survives a broken comparator, and callbacks under
// the caller's budget and allowance.
#include "support/script.hpp"
#include "support/table.hpp"

#include "rune/memory.hpp"

namespace std_tests {

using rune::testkit::check_rows;
using rune::testkit::outcome;
using rune::testkit::Row;

// Bare literals are `i64` and the `u64` ones carry a suffix, which results print as well, so a row
// also checks the kind of its result. Argument numbers in errors count the receiver as #0, so the
// first value in the parentheses of a method call is #1.
TEST(RuneStd, Integers)
{
    // The edges come from the ranges. 2 to the 63rd is one more than the largest `i64`, and so is
    // the magnitude of `i64::MIN`, which is why `pow` and `abs` fail there. The same result makes
    // `checked_div` by -1 give `None`, while `wrapping_mul` by -1 comes back to `i64::MIN`.
    // Saturating stops at the nearer bound: -2 times `i64::MAX` lies below the range and gives the
    // minimum. Bad text makes `parse` return an `Err` value and does not end the script. An
    // unknown method is a run-time error, an unknown path a compile error.
    Row const rows[] = {
        { "to_float", "(3.to_float(), 3u64.to_float())", "(3.0, 3.0)" },
        { "min and max", "(1.min(2), 1.max(2), 5u64.min(3u64))", "(1, 2, 3u64)" },
        { "min wants the same kind", "1.min(2.0)", "type mismatch: expected `i64`, found `f64` (argument #1)" },
        { "by path", "(std::i64::min(1, 2), i64::max(1, 2), u64::max(1u64, 2u64))", "(1, 2, 2u64)" },
        { "pow", "(2.pow(10), 3u64.pow(0))", "(1024, 1u64)" },
        { "pow overflows", "2.pow(63)", "numeric: integer overflow in `pow`" },
        { "abs and signum", "((-5).abs(), (-5).signum(), 0.signum(), 7.signum())", "(5, -1, 0, 1)" },
        { "abs of the least i64", "i64::MIN.abs()", "numeric: integer overflow in `abs`" },
        { "checked",
            "(1.checked_add(2), i64::MAX.checked_add(1), 1.checked_div(0), i64::MIN.checked_div(-1), 7.checked_rem(2), "
            "0u64.checked_sub(1u64), 3.checked_mul(4))",
            "(Some(3), None, None, None, Some(1), None, Some(12))" },
        { "wrapping", "(i64::MAX.wrapping_add(1), 0u64.wrapping_sub(1u64), i64::MIN.wrapping_mul(-1))",
            "(-9223372036854775808, 18446744073709551615u64, -9223372036854775808)" },
        { "saturating",
            "(i64::MAX.saturating_add(1), i64::MIN.saturating_sub(1), (-2).saturating_mul(i64::MAX), "
            "0u64.saturating_sub(1u64), 5.saturating_add(1))",
            "(9223372036854775807, -9223372036854775808, -9223372036854775808, 0u64, 6)" },
        { "to_string", "((-12).to_string(), 7u64.to_string())", "(\"-12\", \"7\")" },
        { "parse", "(std::i64::parse(\"-42\"), i64::parse(\"+7\"), u64::parse(\"5\"))", "(Ok(-42), Ok(7), Ok(5u64))" },
        { "parse refuses", "(i64::parse(\"4x\"), i64::parse(\"\"), i64::parse(\"99999999999999999999\"))",
            "(Err(\"invalid digit found in string\"), Err(\"cannot parse integer from empty string\"), Err(\"number "
            "too large to fit in target type\"))" },
        { "cmp",
            "(1.cmp(2), 2.cmp(2), 3u64.cmp(2u64)) == (std::cmp::Ordering::Less, std::cmp::Ordering::Equal, "
            "std::cmp::Ordering::Greater)",
            "true" },
        { "an Ordering is a pattern", "match 1.cmp(2) { std::cmp::Ordering::Less => 1, _ => 2 }", "1" },
        { "partial_cmp", "1.partial_cmp(2) == Some(std::cmp::Ordering::Less)", "true" },
        { "cmp of Strings, Vecs and Tuples",
            "use std::cmp::Ordering; (\"ab\".cmp(\"b\") == Ordering::Less, [1, 2].cmp([1, 2]) == Ordering::Equal, "
            "(2, \"a\").cmp((1, \"b\")) == Ordering::Greater, [1.0].partial_cmp([f64::NAN]), "
            "().cmp(()) == Ordering::Equal)",
            "(true, true, true, None, true)" },
        { "cmp of different kinds", "\"a\".cmp(1)", "unsupported: `<` cannot compare `String` and `i64`" },
        { "a method that is not there", "1.nope()", "missing: no method `nope` on `i64`" },
        { "a path that is not there", "std::i64::nope(1)", "compile: no item named `std::i64::nope`" },
    };
    check_rows(rows);
}

// NaN splits the functions into two groups: some give an ordinary value for it and others end the
// script, and the rows hold that difference in place.
TEST(RuneStd, FloatsAndChars)
{
    // `round` takes halves away from zero, so 2.5 gives 3.0 and -2.5 gives -3.0. `max` passes over
    // a NaN argument. `to_integer` never fails here: -2.9 loses its fraction, 1e30 stops at the
    // largest `i64` and NaN becomes 0. `cmp` has no answer for NaN and raises an error, where
    // `partial_cmp` returns `None`. A character that is no digit in the radix gives `None`, but a
    // radix outside 2 to 36 is an error. 55296 is the first surrogate code point, which is not a
    // character, so `from_i64` refuses it as it does -1.
    Row const rows[] = {
        { "tests",
            "(f64::NAN.is_nan(), 1.0.is_nan(), f64::INFINITY.is_infinite(), 1.0.is_finite(), f64::NAN.is_finite())",
            "(true, false, true, true, false)" },
        { "sqrt, abs, powf, powi", "(9.0.sqrt(), (-1.5).abs(), 2.0.powf(0.5) > 1.41, 2.0.powi(3))",
            "(3.0, 1.5, true, 8.0)" },
        { "rounding", "(1.5.floor(), 1.2.ceil(), 2.5.round(), (-2.5).round())", "(1.0, 2.0, 3.0, -3.0)" },
        { "min and max", "(1.0.min(2.0), 1.0.max(f64::NAN))", "(1.0, 1.0)" },
        { "to_integer truncates and saturates",
            "(2.9.to_integer(), (-2.9).to_integer(), 1e30.to_integer(), f64::NAN.to_integer())",
            "(2, -2, 9223372036854775807, 0)" },
        { "a float method on an integer", "1.sqrt()", "missing: no method `sqrt` on `i64`" },
        { "parse", "(std::f64::parse(\"2.5\"), f64::parse(\"x\"))", "(Ok(2.5), Err(\"invalid float literal\"))" },
        { "cmp with NaN", "1.0.cmp(f64::NAN)", "unsupported: illegal float comparison" },
        { "partial_cmp with NaN", "(1.0.partial_cmp(f64::NAN), 1.0.partial_cmp(2.0) == Some(std::cmp::Ordering::Less))",
            "(None, true)" },
        { "char classes",
            "('a'.is_alphabetic(), '1'.is_alphabetic(), '7'.is_numeric(), 'é'.is_alphanumeric(), ' '.is_whitespace(), "
            "'a'.is_whitespace())",
            "(true, false, true, true, true, false)" },
        { "char case and control",
            "('a'.is_lowercase(), 'A'.is_lowercase(), 'Ä'.is_uppercase(), '\\n'.is_control(), 'a'.is_control())",
            "(true, false, true, true, false)" },
        { "char classes beyond ASCII",
            "('ж'.is_alphabetic(), 'Ж'.is_uppercase(), 'ж'.is_uppercase(), '٣'.is_numeric(), '½'.is_numeric(), "
            "'_'.is_alphanumeric(), '\\u{3000}'.is_whitespace())",
            "(true, true, false, true, true, false, true)" },
        { "to_digit", "('7'.to_digit(10), 'f'.to_digit(16), 'g'.to_digit(16), '7'.to_digit(8))",
            "(Some(7u64), Some(15u64), None, Some(7u64))" },
        { "to_digit refuses a radix", "'1'.to_digit(40)",
            "out of range: 40 is out of range for `radix 2..=36` (argument #1)" },
        { "to_i64 and from_i64", "('a'.to_i64(), char::from_i64(97), char::from_i64(55296), char::from_i64(-1))",
            "(97, Some('a'), None, None)" },
    };
    check_rows(rows);
}

// Lengths and positions are in bytes of UTF-8, not in characters. Doubled backslashes in the C++
// literals leave the escape for the script to read.
TEST(RuneStd, Strings)
{
    // In "aé" the `é` fills bytes 1 and 2, so `char_at(1)` finds it and `char_at(2)`, in its
    // middle, gives `None`; `get` also refuses a range that cuts a character or passes the end. `t
    // = s` shares one string: it grows to "abc", doubles when pushed onto itself, and `clear`
    // shows through `t`, while the template had already copied the text. `replace` scans left to
    // right without overlap, so "aaa" becomes "ba", and an empty pattern matches at every
    // boundary. A capital sigma lowers to its final form only at the end of a word that has
    // letters before it.
    Row const rows[] = {
        { "makers", "(String::new(), String::from(\"a\"), String::from_utf8(b\"hi\"), String::from_utf8(b\"\\xff\"))",
            "(\"\", \"a\", Ok(\"hi\"), Err(\"invalid utf-8 sequence at byte 0\"))" },
        { "String::from wants a String", "String::from(1)",
            "type mismatch: expected `String`, found `i64` (argument #0)" },
        { "len counts bytes", "(\"é\".len(), \"\".is_empty(), String::len(\"abc\"))", "(2u64, true, 3u64)" },
        { "contains, starts_with, ends_with",
            "(\"hello\".contains(\"ell\"), \"hello\".contains('z'), \"hello\".starts_with(\"he\"), "
            "\"hello\".ends_with(\"lo\"))",
            "(true, false, true, true)" },
        { "contains wants text", "\"a\".contains(1)", "type mismatch: expected `String`, found `i64` (argument #1)" },
        { "char_at", "(\"aé\".char_at(1) == Some('é'), \"aé\".char_at(2), \"a\".char_at(5))", "(true, None, None)" },
        { "get", "(\"hello\".get(1..3), \"hello\".get(..=1), \"hello\".get(3..), \"é\".get(0..1), \"ab\".get(1..9))",
            "(Some(\"el\"), Some(\"he\"), Some(\"lo\"), None, None)" },
        { "push, push_str, clear in place",
            "let s = String::new(); let t = s; s.push('a'); s.push_str(\"bc\"); s.push_str(s); let before = `${t}`; "
            "s.clear(); (before, t)",
            "(\"abcabc\", \"\")" },
        { "push wants a char", "let s = \"\"; s.push(\"a\")",
            "type mismatch: expected `char`, found `String` (argument #1)" },
        { "trim and trim_end", "(\"  a b \\n\".trim(), \"  a \".trim_end(), \"   \".trim())",
            "(\"a b\", \"  a\", \"\")" },
        { "replace", "(\"a-b-c\".replace(\"-\", \"+\"), \"ab\".replace(\"\", \".\"), \"aaa\".replace(\"aa\", \"b\"))",
            "(\"a+b+c\", \".a.b.\", \"ba\")" },
        { "case", "(\"Hello Ä\".to_lowercase(), \"straße\".to_uppercase(), \"Привет\".to_uppercase() == \"ПРИВЕТ\")",
            "(\"hello ä\", \"STRASSE\", true)" },
        { "final sigma",
            "(\"ΟΔΟΣ\".to_lowercase() == \"οδο\\u{3c2}\", \"ΟΔΟΣ Σ\".to_lowercase() == \"οδο\\u{3c2} \\u{3c3}\", "
            "\"ΣΑ\".to_lowercase() == \"\\u{3c3}α\")",
            "(true, true, true)" },
        { "split_once", "(\"a,b\".split_once(\",\"), \"a,b,c\".split_once(\",\"), \"ab\".split_once(\",\"))",
            "(Some((\"a\", \"b\")), Some((\"a\", \"b,c\")), None)" },
        { "split and chars iterate",
            "let out = []; for p in \"a,,b\".split(\",\") { out.push(p); } for c in \"hé\".chars() { "
            "out.push(c.to_i64()); } out",
            "[\"a\", \"\", \"b\", 104, 233]" },
        { "split by a char", "\"a b\".split(' ')", "[\"a\", \"b\"]" },
        { "parse_int and parse_float", "(\"12\".parse_int(), \"x\".parse_int(), \"1.5\".parse_float())",
            "(Ok(12), Err(\"invalid digit found in string\"), Ok(1.5))" },
        { "as_bytes and into_bytes", "(\"hi\".as_bytes(), \"\".into_bytes())", "(b\"hi\", b\"\")" },
    };
    check_rows(rows);
}

// Items may be written as `i64` or `u64` but are read back as `u64`, and must lie between 0 and
// 255.
TEST(RuneStd, Bytes)
{
    // 256 is the smallest value too large for a byte. Popping takes from the end, so 2 comes out
    // before 1, and an empty sequence gives `None` for `pop` and `first`. In the last row the
    // contents go from a to ab, then abc through the number 99, and then double as `b` is added to
    // itself, which must read the old three bytes and stop. `into_vec` copies: `b` can still be
    // cleared afterwards and `v` keeps its six numbers.
    Row const rows[] = {
        { "makers", "(Bytes::new(), Bytes::from_vec([104, 105u64]))", "(b\"\", b\"hi\")" },
        { "from_vec refuses a non-byte", "Bytes::from_vec([256])",
            "type mismatch: every item must be a byte (argument #0)" },
        { "push, pop, first, last",
            "let b = Bytes::new(); b.push(1); b.push(2u64); (b.first(), b.last(), b.pop(), b.pop(), b.pop(), "
            "b.first())",
            "(Some(1u64), Some(2u64), Some(2u64), Some(1u64), None, None)" },
        { "push refuses a large number", "Bytes::new().push(300)",
            "out of range: 300 is out of range for `u8` (argument #1)" },
        { "extend, clear, into_vec",
            "let b = b\"a\"; b.extend(b\"b\"); b.extend([99]); b.extend(b); let v = b.into_vec(); b.clear(); (v, "
            "b.len(), Bytes::len(b))",
            "([97u64, 98u64, 99u64, 97u64, 98u64, 99u64], 0u64, 0u64)" },
    };
    check_rows(rows);
}

// Reading outside the vector with `get` gives `None`, even for -1, while `insert` and `remove`
// outside it end the script. The sorting rows cover comparators that lie, fail, return the wrong
// kind or reach back into the vector being sorted.
TEST(RuneStd, Vecs)
{
    // `insert` accepts an index equal to the length: [1, 3] becomes [1, 2, 3], and inserting at 3
    // then appends the 4. Extending a vector with itself adds the items it had at the start, or it
    // would never end. The stable sort keeps b before d and a before c. A comparator that always
    // says `Less` has no right order, so that row checks the length alone: the sort must finish
    // and lose nothing. During `sort_by` the vector is borrowed for writing, so a push from the
    // comparator is refused. `contains` compares integers by value across `i64` and `u64`, and
    // takes unlike kinds as unequal.
    Row const rows[] = {
        { "makers", "(Vec::new(), Vec::with_capacity(4), Vec::with_capacity(4).len())", "([], [], 0u64)" },
        { "get", "([1, 2].get(1), [1, 2].get(2), [1].get(-1))", "(Some(2), None, None)" },
        { "push and pop by path",
            "let v = []; Vec::push(v, 1); Vec::push(v, 2); (Vec::pop(v), v, Vec::len(v), Vec::is_empty([]))",
            "(Some(2), [1], 1u64, true)" },
        { "insert and remove", "let v = [1, 3]; v.insert(1, 2); v.insert(3, 4); let r = v.remove(0); (r, v)",
            "(1, [2, 3, 4])" },
        { "insert past the end", "[1].insert(2, 0)", "missing: index out of bounds" },
        { "remove past the end", "[1].remove(1)", "missing: index out of bounds" },
        { "clear and extend",
            "let v = [1]; v.extend([2, 3]); v.extend((4,)); v.extend(5..7); let w = v.clone(); v.clear(); (v, w)",
            "([], [1, 2, 3, 4, 5, 6])" },
        { "extend with itself", "let v = [1, 2]; v.extend(v); v", "[1, 2, 1, 2]" },
        { "extend with something else", "[].extend(1)", "unsupported: `i64` cannot be iterated (argument #1)" },
        { "resize", "let v = [1, 2, 3]; v.resize(1, 0); let w = [1]; w.resize(3, \"x\"); (v, w)",
            "([1], [1, \"x\", \"x\"])" },
        { "sort", "let v = [3, 1, 2]; v.sort(); let s = [\"b\", \"a\"]; Vec::sort(s); (v, s)",
            "([1, 2, 3], [\"a\", \"b\"])" },
        { "sort with NaN", "let v = [1.0, f64::NAN]; v.sort()", "unsupported: illegal float comparison" },
        { "sort of mixed kinds", "[1, \"a\"].sort()", "unsupported: `<` cannot compare `i64` and `String`" },
        { "sort_by", "let v = [1, 3, 2]; v.sort_by(|a, b| b.cmp(a)); v", "[3, 2, 1]" },
        { "sort_by is stable",
            "let v = [(1, \"a\"), (0, \"b\"), (1, \"c\"), (0, \"d\")]; v.sort_by(|a, b| a.0.cmp(b.0)); v",
            "[(0, \"b\"), (0, \"d\"), (1, \"a\"), (1, \"c\")]" },
        { "a comparator always saying Less",
            "let v = [5, 1, 4, 2, 3, 9, 0]; v.sort_by(|a, b| std::cmp::Ordering::Less); v.len()", "7u64" },
        { "a comparator that fails", "let v = [2, 1]; v.sort_by(|a, b| panic!(\"no\")); v", "panic: Panicked: no" },
        { "a comparator that gives no Ordering", "[2, 1].sort_by(|a, b| 1)",
            "type mismatch: expected `Ordering`, found `i64`" },
        { "a comparator that touches the vector", "let v = [2, 1, 3]; v.sort_by(|a, b| { v.push(0); a.cmp(b) }); v",
            "access: `Vec` is borrowed for writing" },
        { "contains", "([1, \"a\"].contains(\"a\"), [1, 2].contains(3), [1u64].contains(1), [-1].contains(1u64))",
            "(true, false, true, false)" },
        { "join", "([\"a\", \"b\"].join(\", \"), [].join(\"-\"))", "(\"a, b\", \"\")" },
        { "join wants Strings", "[1].join(\",\")", "type mismatch: expected `String`, found `i64` (argument #0)" },
    };
    check_rows(rows);
}

// Tuples in the scripts are evaluated left to right, so one expression can change an object and
// then show its new state in a later slot.
TEST(RuneStd, ObjectsTuplesRanges)
{
    // `insert` hands back the value it replaced, `None` the first time and `Some(1)` the second.
    // `keys` and `values` share one order, so `m`, assigned last, comes last in both and the
    // sequences line up. For ranges, 3 lies outside `1..3` but inside `1..=3`, and a missing bound
    // is not checked: `..` contains even a String because there is nothing to compare it with.
    // With a start bound the comparison does take place, and `1 < "a"` fails.
    Row const rows[] = {
        { "insert gives the old value", "let o = Object::new(); (o.insert(\"a\", 1), o.insert(\"a\", 2), o)",
            "(None, Some(1), #{\"a\": 2})" },
        { "remove, contains_key, get",
            "let o = #{ a: 1 }; (o.contains_key(\"a\"), o.get(\"a\"), o.get(\"b\"), o.remove(\"a\"), o.remove(\"a\"), "
            "o)",
            "(true, Some(1), None, Some(1), None, #{})" },
        { "a key must be a String", "#{}.get(1)", "type mismatch: expected `String`, found `i64` (argument #1)" },
        { "keys and values follow insertion order",
            "let o = #{ z: 1, a: 2 }; o.m = 3; (o.keys(), o.values(), Object::len(o))",
            "([\"z\", \"a\", \"m\"], [1, 2, 3], 3u64)" },
        { "clear", "let o = #{ a: 1 }; o.clear(); (o, o.is_empty())", "(#{}, true)" },
        { "tuple get", "((1, 2).get(1), (1,).get(1), ().get(0), Tuple::len((1, 2)))", "(Some(2), None, None, 2u64)" },
        { "range contains",
            "((1..3).contains(2), (1..3).contains(3), (1..=3).contains(3), (..5).contains(-9), (2..).contains(1), "
            "(..).contains(\"x\"))",
            "(true, false, true, true, false, true)" },
        { "range contains compares", "(1..3).contains(\"a\")", "unsupported: `<` cannot compare `i64` and `String`" },
    };
    check_rows(rows);
}

// Option and Result share many method names, so rows often try both. A callback's failure is not
// turned into `None` or `Err`; it ends the outer call.
TEST(RuneStd, OptionsAndResults)
{
    // `unwrap_or_else` passes the error to its callback for `Err(2)`, giving 20, but passes
    // nothing for `None`. `and_then` returns the callback's result as it is, without a second
    // wrapping. The `is_writable` row relies on two items needing one comparison: two entries are
    // made before the sort and two during it, while `v` is borrowed. `take` as a method writes
    // `None` back to the variable, field, index or slot it was called on; a temporary has no such
    // place. Called by path it leaves the variable itself moved. A user type's own `take` must win
    // over this.
    Row const rows[] = {
        { "is_some and is_none", "(Some(1).is_some(), None.is_some(), None.is_none())", "(true, false, true)" },
        { "unwrap", "Some(1).unwrap()", "1" },
        { "unwrap of None", "None.unwrap()", "panic: Panicked: `unwrap` found `None`" },
        { "expect", "(Some(1).expect(\"x\"), Ok(2).expect(\"y\"))", "(1, 2)" },
        { "expect of None", "None.expect(\"no budget here\")", "panic: Panicked: no budget here" },
        { "unwrap_or", "(Some(1).unwrap_or(2), None.unwrap_or(2), Err(1).unwrap_or(3))", "(1, 2, 3)" },
        { "unwrap_or_else",
            "(None.unwrap_or_else(|| 5), Err(2).unwrap_or_else(|e| e * 10), Ok(1).unwrap_or_else(|e| 0))",
            "(5, 20, 1)" },
        { "map", "(Some(1).map(|x| x + 1), None.map(|x| x + 1), Ok(1).map(|x| x * 3), Err(1).map(|x| x * 3))",
            "(Some(2), None, Ok(3), Err(1))" },
        { "and_then", "(Some(1).and_then(|x| Some(x + 1)), Some(1).and_then(|x| None), Ok(1).and_then(|x| Err(x)))",
            "(Some(2), None, Err(1))" },
        { "ok_or and ok", "(Some(1).ok_or(0), None.ok_or(0), Ok(1).ok(), Err(1).ok())",
            "(Ok(1), Err(0), Some(1), None)" },
        { "is_ok and is_err", "(Ok(1).is_ok(), Err(1).is_err(), Ok(1).is_err())", "(true, true, false)" },
        { "unwrap of Err", "Err(1).unwrap()", "panic: Panicked: `unwrap` found `Err`" },
        { "a callback's error ends the call", "Some(1).map(|x| x / 0)", "numeric: division by zero" },
        { "is_readable and is_writable",
            "let v = [2, 1]; let seen = [is_writable(v), is_readable(1)]; v.sort_by(|a, b| { "
            "seen.push(is_writable(v)); seen.push(is_readable(v)); a.cmp(b) }); seen",
            "[true, true, false, false]" },
        { "take leaves None behind", "let a = Some(1); let b = a.take(); (a, b)", "(None, Some(1))" },
        { "take of None", "let a = None; let b = a.take(); (a, b)", "(None, None)" },
        { "take from a field, an index and a tuple slot",
            "let o = #{ k: Some(2) }; let v = [Some(3)]; let t = (Some(4),); "
            "(o.k.take(), o.k, v[0].take(), v, t.0.take(), t.0)",
            "(Some(2), None, Some(3), [None], Some(4), None)" },
        { "take of a result or a path call", "(Some(5).take(), Option::take(None), [Some(6)].pop().unwrap().take())",
            "(Some(5), None, Some(6))" },
        // Another holder cannot be given `None` in this value model: it
        // meets "was moved", never the value that was taken.
        { "another holder of the taken Option", "let a = Some(1); let c = a; let b = a.take(); (b, a, c.is_some())",
            "access: `Option` was moved (argument #0)" },
        { "another holder of an Option taken by path", "let a = Some(1); let b = Option::take(a); (b, a == None)",
            "access: `Option` was moved" },
        { "a type's own take is called", "struct S; impl S { fn take(self) { 7 } } fn main() { let s = S; s.take() }",
            "7" },
        { "an Option method on something else", "Option::unwrap(1)",
            "type mismatch: expected `Option`, found `i64` (argument #0)" },
    };
    check_rows(rows);
}

// Callbacks must draw on the budget of the script that called the library. If they ran under one
// of their own or none, the endless loops here would hang the test instead of failing it.
TEST(RuneStd, CallbacksRunUnderTheCallersBudget)
{
    // A comparator that never returns halts with the budget error, as the
    // script's own loops do.
    EXPECT_EQ(outcome("let v = [2, 1]; v.sort_by(|a, b| loop {}); v", 100'000),
        "budget: Halted: the instruction budget ran out (limited)");
    // `map` calls its callback once, so the budget has to be enforced inside the callback and not
    // merely between calls.
    EXPECT_EQ(
        outcome("Some(1).map(|x| { loop {} })", 100'000), "budget: Halted: the instruction budget ran out (limited)");
    // So does sorting itself: each comparison is a step.
    EXPECT_EQ(outcome("let v = []; for i in 0..2000 { v.push(2000 - i); } v.sort(); v[0]", 10'000),
        "budget: Halted: the instruction budget ran out (limited)");
}

// Checks both that an oversized request is refused before it allocates, by comparing the
// allocation counter, and that memory taken inside library functions and callbacks counts against
// the script's allowance.
TEST(RuneStd, AllocationsAreCharged)
{
    // A capacity past any allowance is refused and makes nothing.
    std::size_t const before = rune::memory::allocations();
    // The count of 2 to the 62nd items, times the size of an item, does not fit in 64 bits. The
    // reported size is 2 to the 64th minus 1, so the product is capped at the largest value; if it
    // wrapped, a small number could slip under the allowance.
    EXPECT_EQ(outcome("Vec::with_capacity(1 << 62)"),
        "memory: out of memory: 18446744073709551615 bytes could not be allocated");
    // Only the frame and the script's own values were allocated.
    EXPECT_LT(rune::memory::allocations() - before, 16u);
    // Results of std functions count against the allowance.
    auto r = rune::testkit::run(
        "fn main() { let s = \"x\"; let v = []; loop { v.push(s.to_uppercase()); } }", "main", 10'000'000, 4096);
    // The vector keeps each new string alive, so memory use grows until the 4096 bytes are gone.
    // The large instruction budget makes sure that memory is the limit met first.
    ASSERT_TRUE(r.error);
    // Compares the kind alone, as the size of the refused request depends on how strings and
    // vectors grow.
    EXPECT_EQ(r.error->kind(), rune::VmErrorKind::Memory);
    // A callback's allocations too.
    auto m = rune::testkit::run(
        "fn main() { let v = [1, 2]; v.sort_by(|a, b| { let big = Vec::with_capacity(100000); a.cmp(b) }); }", "main",
        10'000'000, 65536);
    // One comparison is enough: 100000 slots take at least as many bytes, more than the allowance
    // of 65536, while the script's own two-item vector fits easily.
    ASSERT_TRUE(m.error);
    // A memory error raised in the comparator must come out of `sort_by` with its kind unchanged,
    // so the host still sees a limit and not an ordinary failure.
    EXPECT_EQ(m.error->kind(), rune::VmErrorKind::Memory);
}

} // namespace std_tests
