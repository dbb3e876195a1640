// What a malformed source gives: the first error only, its exact text and
// where it points.
#include "rune/syntax/parser.hpp"

#include <gtest/gtest.h>

#include <string>

namespace errors_tests {

using namespace rune;
using namespace rune::syntax;

// Parses malformed sources and checks what is reported about them. The table test and most others
// go through `failure`, which runs one parse with its own `Diagnostics` and boils the result down
// to an error count, the first message and its place. `repeated` and `nested` build the very deep
// or very long sources that would be unreadable as literals, and the last two tests use them to
// show that depth is limited while length is not. Cases share no state, so rows can be added or
// reordered freely.
struct BadCase {
    // Shown through `SCOPED_TRACE` when the row fails, so it should tell the row apart from its
    // neighbours.
    char const* name;
    // The complete source handed to the parser. Nothing is wrapped around it, so a row about a
    // function body has to spell out `fn f() { .. }` itself, and that prefix counts towards the
    // column.
    char const* source;
    // Compared as a whole string, not as a substring: rewording a message in the lexer or parser
    // means changing its row here.
    char const* message;
    uint32_t line;
    // Counted from 1, in characters. After the prefix `fn f() { `, which takes nine columns, the
    // body starts at column 10.
    uint32_t column;
};

// The raw strings use the delimiter `rn`, so quotes, backslashes and `)"` can stand in a source as
// they are. The invalid UTF-8 row is an ordinary literal because it needs the real byte 0xFF, not
// the four characters `\xff`. The place is the offending part, not the start of the expression: in
// `1.5u8` the digits take columns 10 to 12 and the error points at the suffix in 13, and in `a < b
// < c` it points at the second `<` in 16. The number `256u8` is wrong as a whole, so there it is
// column 10.
constexpr BadCase BAD[] = {
    { "unterminated block comment", R"rn(/* open)rn", R"rn(unterminated block comment)rn", 1, 1 },
    { "block comments do not nest", R"rn(fn f() { /* a /* b */ */ })rn",
        R"rn(`*/` closes no comment: block comments do not nest)rn", 1, 23 },
    { "unknown escape", R"rn(fn f() { "\q" })rn", R"rn(unknown escape `\q`)rn", 1, 11 },
    { "unknown escape in a template", R"rn(fn f() { `\q` })rn", R"rn(unknown escape `\q`)rn", 1, 11 },
    { "hex escape above 7f in text", R"rn(fn f() { "\x80" })rn",
        R"rn(`\x80` is out of range: at most `\x7f` in text)rn", 1, 11 },
    { "unicode escape in a byte string", R"rn(fn f() { b"\u{41}" })rn",
        R"rn(`\u{...}` escapes are not allowed in byte literals)rn", 1, 12 },
    { "unicode escape past the last scalar", R"rn(fn f() { '\u{110000}' })rn",
        R"rn(`\u{110000}` is not a Unicode scalar value)rn", 1, 11 },
    { "surrogate escape", R"rn(fn f() { "\u{D800}" })rn", R"rn(`\u{D800}` is not a Unicode scalar value)rn", 1, 11 },
    { "unterminated string", R"rn(fn f() { "abc)rn", R"rn(unterminated string)rn", 1, 10 },
    { "unterminated character", R"rn(fn f() { 'a)rn", R"rn(label `'a` is not followed by `:`)rn", 1, 10 },
    { "empty character", R"rn(fn f() { '' })rn", R"rn(empty character literal)rn", 1, 10 },
    { "two characters in quotes", R"rn(fn f() { 'ab' })rn", R"rn(a character literal holds exactly one character)rn", 1,
        10 },
    { "label without a colon", R"rn(fn f() { 'ab })rn", R"rn(label `'ab` is not followed by `:`)rn", 1, 10 },
    { "label with capitals", R"rn(fn f() { 'Outer: loop {} })rn",
        R"rn(a label may hold only lowercase ASCII letters and digits)rn", 1, 10 },
    { "byte string holds ascii only", R"rn(fn f() { b"é" })rn",
        R"rn(a byte literal holds only ASCII characters: write `\x..` for other bytes)rn", 1, 12 },
    { "u8 out of range", R"rn(fn f() { 256u8 })rn", R"rn(out of range for `u8`: `256u8`)rn", 1, 10 },
    { "i8 out of range", R"rn(fn f() { -129i8 })rn", R"rn(out of range for `i8`: `-129i8`)rn", 1, 10 },
    { "i64 out of range", R"rn(fn f() { 9223372036854775808 })rn",
        R"rn(out of range for `i64`: `9223372036854775808`)rn", 1, 10 },
    { "parenthesized i64 minimum", R"rn(fn f() { -(9223372036854775808) })rn",
        R"rn(out of range for `i64`: `9223372036854775808`)rn", 1, 12 },
    { "negative u64", R"rn(fn f() { -1u64 })rn", R"rn(out of range for `u64`: `-1u64`)rn", 1, 10 },
    { "integer past 64 bits", R"rn(fn f() { 99999999999999999999 })rn",
        R"rn(out of range for `i64`: `99999999999999999999`)rn", 1, 10 },
    { "unknown suffix", R"rn(fn f() { 1u7 })rn", R"rn(unknown number suffix `u7`)rn", 1, 11 },
    { "uppercase exponent", R"rn(fn f() { 1E3 })rn", R"rn(unknown number suffix `E3`)rn", 1, 11 },
    { "float with an integer suffix", R"rn(fn f() { 1.5u8 })rn", R"rn(a float cannot take the suffix `u8`)rn", 1, 13 },
    { "hex float", R"rn(fn f() { 0x1f32 + 0b1f64 })rn", R"rn(a base 2 number cannot be a float)rn", 1, 19 },
    { "digit outside its base", R"rn(fn f() { 0o78 })rn", R"rn(invalid digit `8` in a base 8 number)rn", 1, 13 },
    { "prefix without digits", R"rn(fn f() { 0x })rn", R"rn(this number has no digits after its `0x`)rn", 1, 10 },
    { "float out of range", R"rn(fn f() { 1e400 })rn", R"rn(out of range for `f64`: `1e400`)rn", 1, 10 },
    { "chained comparison", R"rn(fn f() { a < b < c })rn", R"rn(add parentheses: `<` cannot be chained)rn", 1, 16 },
    { "chained equality", R"rn(fn f() { a == b != c })rn", R"rn(add parentheses: `!=` cannot be chained)rn", 1, 17 },
    { "chained assignment", R"rn(fn f() { a = b = c; })rn", R"rn(add parentheses: `=` cannot be chained)rn", 1, 16 },
    { "chained is", R"rn(fn f() { x is A is B })rn", R"rn(add parentheses: `is` cannot be chained)rn", 1, 17 },
    { "chained as", R"rn(fn f() { x as i64 as f64 })rn", R"rn(add parentheses: `as` cannot be chained)rn", 1, 19 },
    { "chained range", R"rn(fn f() { a..b..c })rn", R"rn(add parentheses: `..` cannot be chained)rn", 1, 14 },
    { "inclusive range without end", R"rn(fn f() { a..= })rn", R"rn(`..=` needs an end)rn", 1, 11 },
    { "let mut", R"rn(fn f() { let mut x = 1; })rn", R"rn(`mut` is a reserved word and cannot be used)rn", 1, 14 },
    { "reserved word as a name", R"rn(fn f() { let static = 1; })rn",
        R"rn(`static` is a reserved word and cannot be used)rn", 1, 14 },
    { "keyword as a name", R"rn(fn f() { let fn = 1; })rn", R"rn(expected a pattern, found `fn`)rn", 1, 14 },
    { "dollar without brace", R"rn(fn f() { `a $b` })rn",
        R"rn(a `$` without `{` in a template string: write `\$` for a dollar sign)rn", 1, 13 },
    { "unclosed template expression", R"rn(fn f() { `a ${b` })rn",
        R"rn(unclosed `${` in a template string: expected `}` before the closing backtick)rn", 1, 13 },
    { "unclosed template", R"rn(fn f() { `abc)rn", R"rn(unclosed template string)rn", 1, 10 },
    { "async function", R"rn(async fn f() {})rn", R"rn(`async` is not supported by this interpreter)rn", 1, 1 },
    { "async block", R"rn(fn f() { async { } })rn", R"rn(`async` is not supported by this interpreter)rn", 1, 10 },
    { "await", R"rn(fn f() { x.await })rn", R"rn(`await` is not supported by this interpreter)rn", 1, 12 },
    { "yield", R"rn(fn f() { yield 1 })rn", R"rn(`yield` is not supported by this interpreter)rn", 1, 10 },
    { "select", R"rn(fn f() { select { } })rn", R"rn(`select` is not supported by this interpreter)rn", 1, 10 },
    { "const fn", R"rn(const fn f() {})rn", R"rn(`const fn` is not supported by this interpreter)rn", 1, 1 },
    { "const block", R"rn(fn f() { const { 1 } })rn", R"rn(`const { }` is not supported by this interpreter)rn", 1,
        10 },
    { "turbofish", R"rn(fn f() { f::<i64>() })rn", R"rn(`::<>` (turbofish) is not supported by this interpreter)rn", 1,
        11 },
    { "method turbofish", R"rn(fn f() { x.m::<i64>() })rn",
        R"rn(`::<>` (turbofish) is not supported by this interpreter)rn", 1, 13 },
    { "reference", R"rn(fn f() { &x })rn", R"rn(references are not supported)rn", 1, 10 },
    { "double reference", R"rn(fn f() { &&x })rn", R"rn(references are not supported)rn", 1, 10 },
    { "dereference", R"rn(fn f() { *x })rn", R"rn(references are not supported)rn", 1, 10 },
    { "other macro", R"rn(fn f() { println!("x") })rn", R"rn(macro `println!` is not supported)rn", 1, 10 },
    { "macro at item level", R"rn(println!("x");)rn", R"rn(macro `println!` is not supported)rn", 1, 1 },
    { "bench attribute", R"rn(#[bench] fn f() {})rn", R"rn(attribute `bench` is not supported)rn", 1, 3 },
    { "other attribute", R"rn(#[allow(unused)] fn f() {})rn", R"rn(attribute `allow` is not supported)rn", 1, 3 },
    { "test on a struct", R"rn(#[test] struct S;)rn", R"rn(`#[test]` applies only to functions)rn", 1, 1 },
    { "test with arguments", R"rn(#[test(x)] fn f() {})rn", R"rn(attribute `test` takes no arguments)rn", 1, 3 },
    { "trait", R"rn(trait T {})rn", R"rn(traits are not supported by this interpreter)rn", 1, 1 },
    { "impl for", R"rn(impl T for S {})rn", R"rn(traits are not supported by this interpreter)rn", 1, 8 },
    { "generic function", R"rn(fn f<T>() {})rn", R"rn(generic parameters are not supported by this interpreter)rn", 1,
        5 },
    { "statement at top level", R"rn(let x = 1;)rn",
        R"rn(expected an item (statements belong in a function), found `let`)rn", 1, 1 },
    { "missing semicolon", R"rn(fn f() { a b })rn", R"rn(expected `;` or `}`, found `b`)rn", 1, 12 },
    { "tuple index chain", R"rn(fn f() { t.0.0 })rn",
        R"rn(`0.0` reads as one number here: write `(x.0).0` to reach a field of a field)rn", 1, 12 },
    { "struct literal in a condition", R"rn(fn f() { if x == Foo { a: 1 } {} })rn",
        R"rn(expected `;` or `}`, found `:`)rn", 1, 25 },
    { "duplicate field in a literal", R"rn(fn f() { #{ a: 1, a: 2 } })rn", R"rn(field `a` is given twice)rn", 1, 19 },
    { "quoted key in a struct literal", R"rn(fn f() { Foo { "a": 1 } })rn",
        R"rn(expected a field name, found a string)rn", 1, 16 },
    { "duplicate variant", R"rn(enum E { A, A })rn", R"rn(variant `A` is declared twice)rn", 1, 13 },
    { "duplicate method", R"rn(impl S { fn f() {} fn f() {} })rn", R"rn(function `f` is declared twice here)rn", 1,
        23 },
    { "rest not last", R"rn(fn f() { let [.., a] = v; })rn", R"rn(`..` must come last in a pattern)rn", 1, 19 },
    { "range pattern", R"rn(fn f() { match x { 1..=2 => 0 } })rn", R"rn(range patterns are not supported)rn", 1, 21 },
    { "let with a type", R"rn(fn f() { let x: i64 = 1; })rn", R"rn(a `let` takes no type: write `let name = value;`)rn",
        1, 15 },
    { "parameter with a type", R"rn(fn f(x: i64) {})rn", R"rn(parameters take no types: write the name alone)rn", 1,
        7 },
    { "self not first", R"rn(fn f(a, self) {})rn", R"rn(`self` may only be the first parameter)rn", 1, 9 },
    { "pub in path", R"rn(pub(in crate::a) fn f() {})rn", R"rn(`pub(in ...)` is not supported by this interpreter)rn",
        1, 4 },
    { "at sign", R"rn(fn f() { @ })rn", R"rn(expected an expression, found `@`)rn", 1, 10 },
    { "tilde", R"rn(fn f() { ~x })rn", R"rn(expected an expression, found `~`)rn", 1, 10 },
    { "stray character", R"rn(fn f() { \ })rn", R"rn(unexpected character `\`)rn", 1, 10 },
    { "invalid utf-8", "fn f() { \"\xff\" }", R"rn(this source is not valid UTF-8 (byte 0xFF))rn", 1, 11 },
    { "assert without condition", R"rn(fn f() { assert!() })rn", R"rn(`assert!` needs a condition)rn", 1, 10 },
    { "assert_eq with one value", R"rn(fn f() { assert_eq!(a) })rn", R"rn(`assert_eq!` needs two values)rn", 1, 10 },
    { "inner attribute", R"rn(
#![allow(x)] fn f() {})rn",
        R"rn(attribute `allow` is not supported)rn", 2, 4 },
    { "shebang only at byte zero", R"rn(
#!/bin/rune
)rn",
        R"rn(expected an item (statements belong in a function), found `#`)rn", 2, 1 },
};

// What is left of a failed parse once the tree and the diagnostics are gone. It holds copies, so
// it can outlive both.
struct Outcome {
    // Counts all errors of the parse, while the two fields below describe just the first
    // diagnostic.
    std::size_t errors = 0;
    // Stays empty when nothing was reported, which matches no expected message and so fails the
    // comparison.
    std::string message;
    // Keeps its default value when there is no diagnostic to locate.
    Location at;
};

// Parses `text` expecting it to fail. If it parses after all, the check inside records a failure
// but does not stop, so the caller still gets an `Outcome` and its own comparisons run as well.
Outcome failure(std::string const& text)
{
    // A new collection for each call keeps the count and the index 0 below tied to this one
    // source.
    Diagnostics diagnostics;
    auto tree = parse(text, SourceId {}, diagnostics);
    Outcome out;
    out.errors = diagnostics.error_count();
    // A malformed source must give no tree at all, even if the error comes after parts that parsed
    // well. The source is printed on failure because callers build some of theirs at run time.
    EXPECT_FALSE(tree) << text;
    // Guards the index 0. The list is empty when a source expected to fail parses cleanly, and
    // that must end as a failed check rather than a read past the end.
    if (!diagnostics.empty()) {
        out.message = diagnostics[0].message;
        // A span holds an offset into the source, so `locate` needs the very same text that was
        // parsed to turn it into a line and a column.
        out.at = locate(text, diagnostics[0].span.start);
    }
    return out;
}

// Runs the whole table. The checks are of the `EXPECT` kind, so one wrong row does not hide the
// rows after it.
TEST(RuneParseErrors, EachGivesOneErrorWithItsTextAndPlace)
{
    for (BadCase const& c : BAD) {
        SCOPED_TRACE(c.name);
        Outcome const got = failure(c.source);
        // Exactly one: a parser that went on after the first error and reported its consequences
        // too would pass the message check below but fail here.
        EXPECT_EQ(got.errors, 1u);
        EXPECT_EQ(got.message, c.message);
        // The parentheses around the `Location` are needed because the preprocessor does not treat
        // braces as grouping. Without them the comma would split it into two macro arguments.
        EXPECT_EQ(got.at, (Location { c.line, c.column }));
    }
}

// The table has the same source with its message and place, but has no column for notes, so the
// extra advice is checked here.
TEST(RuneParseErrors, MutGetsANote)
{
    Diagnostics diagnostics;
    EXPECT_FALSE(parse("fn f() { let mut x = 1; }", SourceId {}, diagnostics));
    // `ASSERT` rather than `EXPECT`, here and on the next line: the lines after them index element
    // 0, so the test has to end if it is absent.
    ASSERT_EQ(diagnostics.size(), 1u);
    ASSERT_EQ(diagnostics[0].notes.size(), 1u);
    EXPECT_EQ(diagnostics[0].notes[0], "every variable can be assigned to: write `let x` without `mut`");
}

// Two sources with the same bad escape, differing in whether the code before it is well formed.
// What counts is the position in the source, not which stage noticed its error first.
TEST(RuneParseErrors, TheEarlierOfALexerAndAParserErrorWins)
{
    // The lexer stops at the bad escape, but the parser fails before it.
    EXPECT_EQ(failure("fn f() { a b; \"\\q\" }").message, "expected `;` or `}`, found `b`");
    // With `a;` complete, the parser gets as far as the bad escape, and the lexer's message is the
    // one reported. The doubled backslashes are C++ escapes: the source itself contains `\q`.
    EXPECT_EQ(failure("fn f() { a; \"\\q\" }").message, "unknown escape `\\q`");
}

// Joins `times` copies of `piece` without a separator, so `repeated(" + 1", 3)` gives ` + 1 + 1 +
// 1`. Separators and trailing blanks must be part of the piece.
std::string repeated(std::string_view piece, int times)
{
    std::string out;
    // A count of zero or less never enters the loop and gives an empty string.
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

/// `open` N times, `middle`, `close` N times, inside a function body.
std::string nested(std::string_view open, std::string_view middle, std::string_view close, int times)
{
    // For example `nested("(", "1", ")", 2)` gives `fn f() { ((1)) }`. With empty `open` and
    // `close` and a count of 1 it merely puts `middle` in a body, which the flat chains use. The
    // conversion of `middle` is needed because `std::string` has no `+` with a `std::string_view`
    // here.
    return "fn f() { " + repeated(open, times) + std::string(middle) + repeated(close, times) + " }";
}

// Goes over the limit through many different constructs, because a recursive path that did not
// count its depth would not be noticed through the others. A new nesting construct in the grammar
// deserves a row here.
TEST(RuneParseErrors, NestingStopsAtTheLimitOnEveryRecursivePath)
{
    // Like `BadCase` but with an owned string, since these sources are built at run time, and with
    // no place, since that is not compared.
    struct Deep {
        char const* name;
        std::string source;
    };
    // The same text is expected from each construct, so they must draw on one limit and one
    // message.
    std::string const limit = "nesting limit of 256 reached";
    // The 257 parentheses are one more than the limit, the rest go clearly past it. Patterns,
    // return types, use trees and modules are put together by hand because `nested` places its
    // text where an expression stands. Chains count as well, though they open no bracket: `1 + 1 +
    // 1` groups to the left, so 300 additions make a tree 300 deep. In the mixed case neither part
    // is deep alone, but 40 rounds of one parenthesis and eight fields add up to 360 levels.
    Deep const cases[] = {
        { "parentheses", nested("(", "1", ")", 257) },
        { "vectors", nested("[", "1", "]", 300) },
        { "blocks", nested("{", "1", "}", 300) },
        { "prefix operators", nested("-", "x", "", 300) },
        { "calls", nested("f(", "1", ")", 300) },
        { "closures", nested("|x| ", "1", "", 300) },
        { "templates", nested("`${", "1", "}`", 300) },
        { "patterns", "fn f() { let " + repeated("[", 300) + "x" + repeated("]", 300) + " = 1; }" },
        { "return types", "fn f() -> " + repeated("(", 300) + "T" + repeated(")", 300) + " {}" },
        { "use trees", "use " + repeated("a::{", 300) + "b" + repeated("}", 300) + ";" },
        { "modules", repeated("mod a { ", 300) + repeated("}", 300) },
        { "items in blocks", repeated("fn f() { ", 300) + repeated("}", 300) },
        { "a chain of additions", nested("", "1" + repeated(" + 1", 300), "", 1) },
        { "a chain of method calls", nested("", "x" + repeated(".m()", 300), "", 1) },
        { "chains inside parentheses", nested("(", "x", ").a.b.c.d.e.f.g.h", 40) },
        // Far past the limit: the parse stops early instead of running out
        // of stack.
        { "a hundred thousand parentheses", nested("(", "1", ")", 100000) },
        { "a hundred thousand templates", nested("`${", "1", "}`", 100000) },
    };
    for (Deep const& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the message alone. `failure` has already checked that no tree came back.
        EXPECT_EQ(failure(c.source).message, limit);
    }
}

// The other side of the limit. 200 levels stay under 256 and must parse, while 5000 `else if`
// branches and 20000 statements are far beyond 256 in number and must parse too, because they
// follow one another instead of nesting.
TEST(RuneParseErrors, ShallowNestingAndLongFlatListsParse)
{
    std::string const sources[] = {
        nested("(", "1", ")", 200),
        nested("", "1" + repeated(" + 1", 200), "", 1),
        // Neither an `else if` chain nor a statement list nests.
        nested("", "if a { 1 }" + repeated(" else if a { 1 }", 5000), "", 1),
        nested("", repeated("x = x + 1;", 20000), "", 1),
    };
    for (std::string const& text : sources) {
        // Collected but not examined: getting a tree is the whole check here.
        Diagnostics diagnostics;
        // Prints the first 60 characters, which are enough to recognise the source. The statement
        // list alone is 200,000 characters long.
        EXPECT_TRUE(parse(text, SourceId {}, diagnostics)) << text.substr(0, 60);
    }
}

} // namespace errors_tests
