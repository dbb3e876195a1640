// Every construct of the language's syntax parses to the tree its dump shows.
// Bodies are parsed inside `fn f() { .. }`, patterns as the first arm of a
// `match`, items as whole sources.
#include "rune/syntax/dump.hpp"
#include "rune/syntax/parser.hpp"

#include <gtest/gtest.h>

#include <string>

namespace parse_tests {

using namespace rune;
using namespace rune::syntax;

// Parses small pieces of source and compares the dumped tree with the expected text. A table goes
// through `check`, which hands each row to `parsed`; that function wraps the piece as its `Wrap`
// value says, parses the result and dumps the part the row is about. A parse error comes back as
// text too, so it shows up as a mismatch in the same comparison. Positions do not appear in these
// dumps, and so the last test works on spans directly.
struct Case {
    // Identifies the row in a failure, through `SCOPED_TRACE`.
    char const* name;
    // For bodies and patterns this is a fragment that is no valid file by itself. The table a row
    // stands in decides what is put around it.
    char const* source;
    // The exact dump, blanks and parentheses included. Nested parentheses show the grouping, which
    // is how precedence is tested without evaluating anything.
    char const* dump;
};

// `tail` marks a last expression without a semicolon, whose value the block gives, and `semi` an
// expression ended by one. Thus `f(); g()` dumps as `(semi (call f)) (tail (call g))`. A
// block-like statement such as `{ 1 }` ends at its brace and gets neither mark. Numbers show their
// resulting type: `42u8` becomes `42u64`, `-3i32` becomes `-3`, and floats end in `f`. Grouping
// reads from the inside out: `a + b * c - d / e % f` gives `(- (+ a (* b c)) (% (/ d e) f))`, so
// operators of equal rank group to the left.
constexpr Case BODIES[] = {
    { "line comment", R"rn(// one
1 // two)rn",
        R"rn((block (tail 1)))rn" },
    { "block comment does not nest", R"rn(/* a /* b */ 1)rn", R"rn((block (tail 1)))rn" },
    { "doc comment inside a body is dropped", R"rn(/// not an item
1)rn",
        R"rn((block (tail 1)))rn" },
    { "four slashes are a plain comment", R"rn(//// plain
1)rn",
        R"rn((block (tail 1)))rn" },
    { "non-ascii identifier", R"rn(let 世界 = 1; 世界)rn", R"rn((block (let 世界 1) (tail 世界)))rn" },
    { "underscore pattern", R"rn(let _ = f();)rn", R"rn((block (let _ (call f))))rn" },
    { "unit literal", R"rn(())rn", R"rn((block (tail ())))rn" },
    { "booleans", R"rn((true, false))rn", R"rn((block (tail (tuple true false))))rn" },
    { "integer bases and underscores", R"rn([42, 0x2a, 0o52, 0b101010, 1_000_000, 0xFF_FF])rn",
        R"rn((block (tail (vec 42 42 42 42 1000000 65535))))rn" },
    { "integer suffixes give i64 or u64", R"rn([42u8, 7u64, -3i32, 5i64, 255u8, -128i8, 65535u16, 4294967295u32])rn",
        R"rn((block (tail (vec 42u64 7u64 -3 5 255u64 -128 65535u64 4294967295u64))))rn" },
    { "i64 minimum folds its minus", R"rn([-9223372036854775808, - 9223372036854775808, 9223372036854775807])rn",
        R"rn((block (tail (vec -9223372036854775808 -9223372036854775808 9223372036854775807))))rn" },
    { "u64 maximum", R"rn(18446744073709551615u64)rn", R"rn((block (tail 18446744073709551615u64)))rn" },
    { "floats", R"rn([1.5, 0.25e3, 2e-3, 1f64, 3.0f32, 1e3, 2e+3, 1., 1_000.5, -1.5])rn",
        R"rn((block (tail (vec 1.5f 250.0f 0.002f 1.0f 3.0f 1000.0f 2000.0f 1.0f 1000.5f -1.5f))))rn" },
    { "hex e is a digit", R"rn(0x1e)rn", R"rn((block (tail 30)))rn" },
    { "dot after digits", R"rn((1.min(2), 1..5, 1.5))rn",
        R"rn((block (tail (tuple (method 1 min 2) (.. 1 5) 1.5f))))rn" },
    { "tuple field chain needs parentheses", R"rn((t.0).1)rn", R"rn((block (tail (. (. t 0) 1))))rn" },
    { "bytes", R"rn([b'a', b'\x7f', b'\n', b'\xff'])rn", R"rn((block (tail (vec b'97' b'127' b'10' b'255'))))rn" },
    { "characters", R"rn(['a', '今', '\u{1F600}', '\'', '"', '\\'])rn",
        R"rn((block (tail (vec 'a' '今' '😀' '\'' '"' '\\'))))rn" },
    { "strings and escapes", R"rn("hello\n\r\t\\\0\'\"\x41\u{48}\u{1F600}")rn",
        R"rn((block (tail "hello\n\r\t\\\u{0}'\"AH😀")))rn" },
    { "line continuation", R"rn("a\
    b")rn",
        R"rn((block (tail "ab")))rn" },
    { "byte string", R"rn(b"GET\r\n\xff")rn", R"rn((block (tail b"GET\r\n\xff")))rn" },
    { "template with nested template", R"rn(`saved ${event.path} in ${`${a}` + b} \` \$ x`)rn",
        R"rn((block (tail (template "saved " (. event path) " in " (+ (template a) b) " ` $ x"))))rn" },
    { "template braces balance", R"rn(`${ #{a: 1}.a }`)rn", R"rn((block (tail (template (. (object (a 1)) a)))))rn" },
    { "template line continuation", R"rn(`a\
  b`)rn",
        R"rn((block (tail (template "ab"))))rn" },
    { "labels", R"rn('outer: loop { 'l2: while x { break 'outer 7; continue 'l2; } })rn",
        R"rn((block (tail (loop 'outer (block (tail (while 'l2 x (block (semi (break 'outer 7)) (semi (continue 'l2))))))))))rn" },
    { "labelled block", R"rn('b: { break 'b 1; })rn",
        R"rn((block (tail (labelled 'b (block (semi (break 'b 1)))))))rn" },
    { "object literal and hash", R"rn(#{ a: 1, "b c": 2, name })rn",
        R"rn((block (tail (object (a 1) ("b c" 2) name))))rn" },
    { "empty object", R"rn(#{})rn", R"rn((block (tail (object))))rn" },
    { "prefix operators", R"rn((-x, !x, --x, !!x))rn",
        R"rn((block (tail (tuple (neg x) (not x) (neg (neg x)) (not (not x))))))rn" },
    { "multiplicative binds tighter than additive", R"rn(a + b * c - d / e % f)rn",
        R"rn((block (tail (- (+ a (* b c)) (% (/ d e) f)))))rn" },
    { "shift, bit and, xor, or", R"rn(a << 1 | b >> 2 & c ^ d)rn",
        R"rn((block (tail (| (<< a 1) (^ (& (>> b 2) c) d)))))rn" },
    { "comparisons", R"rn((a == b, a != b, a < b, a <= b, a > b, a >= b))rn",
        R"rn((block (tail (tuple (== a b) (!= a b) (< a b) (<= a b) (> a b) (>= a b)))))rn" },
    { "logical operators short-circuit precedence", R"rn(a || b && c || d)rn",
        R"rn((block (tail (|| (|| a (&& b c)) d))))rn" },
    { "comparison binds tighter than logical", R"rn(a < b && c >= d)rn",
        R"rn((block (tail (&& (< a b) (>= c d)))))rn" },
    { "is and as bind tighter than mul", R"rn(a * b as f64)rn", R"rn((block (tail (* a (as b f64)))))rn" },
    { "is not", R"rn(x is not String)rn", R"rn((block (tail (is-not x String))))rn" },
    { "is with path", R"rn(x is std::ops::Range)rn", R"rn((block (tail (is x std::ops::Range))))rn" },
    { "as after prefix", R"rn(-x as u64)rn", R"rn((block (tail (as (neg x) u64))))rn" },
    { "ranges", R"rn((a..b, a..=b, a.., ..b, ..=b, ..))rn",
        R"rn((block (tail (tuple (.. a b) (..= a b) (.. a _) (.. _ b) (..= _ b) (.. _ _)))))rn" },
    { "range ends bind looser than or", R"rn(a || b..c)rn", R"rn((block (tail (.. (|| a b) c))))rn" },
    { "assignment forms",
        R"rn(x = 1; x += 1; x -= 1; x *= 2; x /= 2; x %= 2; x &= 1; x |= 1; x ^= 1; x <<= 1; x >>= 1;)rn",
        R"rn((block (semi (= x 1)) (semi (+= x 1)) (semi (-= x 1)) (semi (*= x 2)) (semi (/= x 2)) (semi (%= x 2)) (semi (&= x 1)) (semi (|= x 1)) (semi (^= x 1)) (semi (<<= x 1)) (semi (>>= x 1))))rn" },
    { "assignment targets", R"rn(a.b.c = 1; (t.0).1 = 2; v[i] = 3; o["k"] = 4;)rn",
        R"rn((block (semi (= (. (. a b) c) 1)) (semi (= (. (. t 0) 1) 2)) (semi (= (index v i) 3)) (semi (= (index o "k") 4))))rn" },
    { "assignment takes a range", R"rn(r = 0..10;)rn", R"rn((block (semi (= r (.. 0 10)))))rn" },
    { "let shadows", R"rn(let x = 1; let x = x + 1; x)rn", R"rn((block (let x 1) (let x (+ x 1)) (tail x)))rn" },
    { "statement then tail", R"rn(f(); g())rn", R"rn((block (semi (call f)) (tail (call g))))rn" },
    { "empty statements", R"rn(;; 1)rn", R"rn((block (tail 1)))rn" },
    { "block ends in semicolon", R"rn(1;)rn", R"rn((block (semi 1)))rn" },
    { "items inside a block", R"rn(fn inner() { 1 } struct Local; inner())rn",
        R"rn((block (fn inner (params) (block (tail 1))) (struct Local) (tail (call inner))))rn" },
    { "use inside a block", R"rn(use std::i64; i64::max(1, 2))rn",
        R"rn((block (use std::i64) (tail (call i64::max 1 2))))rn" },
    { "block-like statement ends at its brace", R"rn(if c { } (a))rn", R"rn((block (if (c (block))) (tail a)))rn" },
    { "match statement then unary minus", R"rn(match x {} - 1)rn", R"rn((block (match x) (tail -1)))rn" },
    { "block then tail", R"rn({ 1 } 2)rn", R"rn((block (block (tail 1)) (tail 2)))rn" },
    { "block-like with a method continues", R"rn(match x {}.len() + 1)rn",
        R"rn((block (tail (+ (method (match x) len) 1))))rn" },
    { "if as tail", R"rn(if c { 1 } else { 2 })rn",
        R"rn((block (tail (if (c (block (tail 1))) (else (block (tail 2)))))))rn" },
    { "if else if chain", R"rn(if a { 1 } else if b { 2 } else if c { 3 } else { 4 })rn",
        R"rn((block (tail (if (a (block (tail 1))) (b (block (tail 2))) (c (block (tail 3))) (else (block (tail 4)))))))rn" },
    { "if without else", R"rn(if a { 1 })rn", R"rn((block (tail (if (a (block (tail 1)))))))rn" },
    { "if let", R"rn(if let Some(x) = y { x } else { 0 })rn",
        R"rn((block (tail (if ((let (pcall Some x) y) (block (tail x))) (else (block (tail 0)))))))rn" },
    { "else if let", R"rn(if let Some(x) = a { x } else if let Ok(y) = b { y })rn",
        R"rn((block (tail (if ((let (pcall Some x) a) (block (tail x))) ((let (pcall Ok y) b) (block (tail y)))))))rn" },
    { "struct literal not allowed in condition", R"rn(if x == y { })rn",
        R"rn((block (tail (if ((== x y) (block))))))rn" },
    { "struct literal in parentheses in condition", R"rn(if x == (Foo { a: 1 }) { })rn",
        R"rn((block (tail (if ((== x (new Foo (a 1))) (block))))))rn" },
    { "struct literal", R"rn(Foo { a: 1, b })rn", R"rn((block (tail (new Foo (a 1) b))))rn" },
    { "struct literal with path", R"rn(Shape::Rect { w: 1, h: 2 })rn",
        R"rn((block (tail (new Shape::Rect (w 1) (h 2)))))rn" },
    { "match with guards", R"rn(match x { 1 => "one", Some(y) if y > 0 => y, _ => () })rn",
        R"rn((block (tail (match x (arm 1 "one") (arm (pcall Some y) (if (> y 0)) y) (arm _ ())))))rn" },
    { "match comma optional after block", R"rn(match x { 1 => { a } 2 => if b { c } else { d } _ => e })rn",
        R"rn((block (tail (match x (arm 1 (block (tail a))) (arm 2 (if (b (block (tail c))) (else (block (tail d))))) (arm _ e)))))rn" },
    { "match head bans struct literal", R"rn(match x { })rn", R"rn((block (tail (match x))))rn" },
    { "match on parenthesized struct literal", R"rn(match (Shape::Rect { w: 1, h: 2 }) { _ => 1 })rn",
        R"rn((block (tail (match (new Shape::Rect (w 1) (h 2)) (arm _ 1)))))rn" },
    { "loop value", R"rn(loop { break 1; })rn", R"rn((block (tail (loop (block (semi (break 1)))))))rn" },
    { "while", R"rn(while i < 10 { i += 1; })rn", R"rn((block (tail (while (< i 10) (block (semi (+= i 1)))))))rn" },
    { "while let", R"rn(while let Some(x) = it.next() { x; })rn",
        R"rn((block (tail (while (let (pcall Some x) (method it next)) (block (semi x))))))rn" },
    { "for over a vector", R"rn(for (i, v) in list { v })rn",
        R"rn((block (tail (for (ptuple i v) list (block (tail v))))))rn" },
    { "for over an open range", R"rn(for i in 0.. { break; })rn",
        R"rn((block (tail (for i (.. 0 _) (block (semi (break)))))))rn" },
    { "break and return as operands", R"rn((a || return false, if return true {}, break))rn",
        R"rn((block (tail (tuple (|| a (return false)) (if ((return true) (block))) (break)))))rn" },
    { "return without value", R"rn(return)rn", R"rn((block (tail (return))))rn" },
    { "continue", R"rn(loop { continue; })rn", R"rn((block (tail (loop (block (semi (continue)))))))rn" },
    { "calls", R"rn(f(a, b)(c))rn", R"rn((block (tail (call (call f a b) c))))rn" },
    { "method calls", R"rn(v.push(1).len())rn", R"rn((block (tail (method (method v push 1) len))))rn" },
    { "fields and tuple index", R"rn((u.name, p.0, x.1.y))rn",
        R"rn((block (tail (tuple (. u name) (. p 0) (. (. x 1) y)))))rn" },
    { "index", R"rn(v[0][i])rn", R"rn((block (tail (index (index v 0) i))))rn" },
    { "try", R"rn(f()?.g()?)rn", R"rn((block (tail (try (method (try (call f)) g)))))rn" },
    { "call a path", R"rn(Vec::new())rn", R"rn((block (tail (call Vec::new))))rn" },
    { "global path", R"rn(::std::f64::max(1.0, 2.0))rn", R"rn((block (tail (call ::std::f64::max 1.0f 2.0f))))rn" },
    { "self super crate paths", R"rn((self::a, super::super::b, crate::c, Self::new()))rn",
        R"rn((block (tail (tuple self::a super::super::b crate::c (call Self::new)))))rn" },
    { "closures", R"rn((|a, b| a + b, || 1, |(x, y)| x * y, move |a| a, |_| { 1 }))rn",
        R"rn((block (tail (tuple (closure (a b) (+ a b)) (closure () 1) (closure ((ptuple x y)) (* x y)) (closure move (a) a) (closure (_) (block (tail 1)))))))rn" },
    { "closure body is a full expression", R"rn(f(|x| x = 1, 2))rn",
        R"rn((block (tail (call f (closure (x) (= x 1)) 2))))rn" },
    { "panic macro", R"rn(panic!("text"))rn", R"rn((block (tail (panic! "text"))))rn" },
    { "assert macro keeps its source text", R"rn(assert!(a  ==  (b + 1)))rn",
        R"rn((block (tail (assert! "a  ==  (b + 1)" (== a (+ b 1))))))rn" },
    { "assert with a message", R"rn(assert!(ok, "text"))rn", R"rn((block (tail (assert! "ok" ok "text"))))rn" },
    { "assert_eq and assert_ne", R"rn({ assert_eq!(a, b); assert_ne!(a, b, "text"); })rn",
        R"rn((block (tail (block (semi (assert_eq! a b)) (semi (assert_ne! a b "text"))))))rn" },
    { "macro with brackets", R"rn(assert!{ x })rn", R"rn((block (tail (assert! "x" x))))rn" },
    { "format text is not interpreted", R"rn(panic!("a {} b", 1))rn", R"rn((block (tail (panic! "a {} b" 1))))rn" },
    { "vector and tuple literals", R"rn(([], [1, 2,], (1,), (1, 2), (1)))rn",
        R"rn((block (tail (tuple (vec) (vec 1 2) (tuple 1) (tuple 1 2) 1))))rn" },
};

// The dump holds the pattern alone, without the function and `match` around it. Parentheses around
// one pattern vanish, so `(p1)` gives `p1`, while the comma in `(p1,)` makes it a `ptuple`. `..`
// is kept as the last element because it separates an open pattern from an exact one: `[p1, ..]`
// and `[p1]` must not dump alike. No source here may end in a line comment, since the rest of the
// match arm follows on the same line.
constexpr Case PATTERNS[] = {
    { "ignore", R"rn(_)rn", R"rn(_)rn" },
    { "binding", R"rn(name)rn", R"rn(name)rn" },
    { "literals", R"rn((true, 42, -42, 3u8, 'c', b'c', "text", b"raw", (), -1.5))rn",
        R"rn((ptuple true 42 -42 3u64 'c' b'99' "text" b"raw" () -1.5f))rn" },
    { "paths", R"rn((Empty, None, Shape::Dot, Key::A))rn", R"rn((ptuple Empty None Shape::Dot Key::A))rn" },
    { "vector exact", R"rn([p1, p2])rn", R"rn((pvec p1 p2))rn" },
    { "vector with rest", R"rn([p1, ..])rn", R"rn((pvec p1 ..))rn" },
    { "tuple", R"rn((p1, p2))rn", R"rn((ptuple p1 p2))rn" },
    { "one-tuple", R"rn((p1,))rn", R"rn((ptuple p1))rn" },
    { "tuple with rest", R"rn((p1, ..))rn", R"rn((ptuple p1 ..))rn" },
    { "parenthesized pattern", R"rn((p1))rn", R"rn(p1)rn" },
    { "tuple struct and variants", R"rn((Pair(a, b), Some(p), Ok(p), Err(p), Shape::Circle(r)))rn",
        R"rn((ptuple (pcall Pair a b) (pcall Some p) (pcall Ok p) (pcall Err p) (pcall Shape::Circle r)))rn" },
    { "object pattern", R"rn(#{ a, "b c": p, .. })rn", R"rn((pobject a ("b c" p) ..))rn" },
    { "object pattern exact", R"rn(#{ a: 1 })rn", R"rn((pobject (a 1)))rn" },
    { "struct pattern", R"rn(User { name, age: 3 })rn", R"rn((pstruct User name (age 3)))rn" },
    { "struct pattern with rest", R"rn(User { name, .. })rn", R"rn((pstruct User name ..))rn" },
    { "variant struct pattern", R"rn(Shape::Rect { w, .. })rn", R"rn((pstruct Shape::Rect w ..))rn" },
    { "nested", R"rn(Some([a, (b, _), #{ c }]))rn", R"rn((pcall Some (pvec a (ptuple b _) (pobject c))))rn" },
};

// Dumps start with `(file`, as these sources are parsed with nothing around them. Some things are
// accepted but leave no trace: the return type `Option<Vec<i64>>`, the type in `age: i64`, and a
// doc comment on a struct field, whereas one on an enum variant is shown. Tuple structs and
// variants record just how many fields they have, so `struct Pair(a, b);` gives `(tuple 2)`, while
// named fields are listed by name.
constexpr Case ITEMS[] = {
    { "function", R"rn(fn name(a, b) { a })rn", R"rn((file (fn name (params a b) (block (tail a)))))rn" },
    { "public function with ignored return type", R"rn(pub fn f() -> Option<Vec<i64>> { 1 })rn",
        R"rn((file (fn f pub (params) (block (tail 1)))))rn" },
    { "parameters are patterns", R"rn(fn area((w, h), [a, ..], _) { w * h })rn",
        R"rn((file (fn area (params (ptuple w h) (pvec a ..) _) (block (tail (* w h))))))rn" },
    { "method and associated function",
        R"rn(impl User { fn greet(self) { self.name } fn new(name) { User { name, age: 0 } } })rn",
        R"rn((file (impl User (fn greet (params self) (block (tail (. self name)))) (fn new (params name) (block (tail (new User name (age 0))))))))rn" },
    { "impl of a path", R"rn(impl super::Foo { })rn", R"rn((file (impl super::Foo)))rn" },
    { "unit struct", R"rn(struct Unit;)rn", R"rn((file (struct Unit)))rn" },
    { "tuple struct", R"rn(struct Pair(a, b);)rn", R"rn((file (struct Pair (tuple 2))))rn" },
    { "named struct with ignored types", R"rn(struct User { name, age: i64, })rn",
        R"rn((file (struct User (fields name age))))rn" },
    { "enum", R"rn(enum Shape { Dot, Circle(r), Rect { w, h } })rn",
        R"rn((file (enum Shape (Dot) (Circle (tuple 1)) (Rect (fields w h)))))rn" },
    { "empty enum", R"rn(enum Never { })rn", R"rn((file (enum Never)))rn" },
    { "file module", R"rn(mod util;)rn", R"rn((file (mod util)))rn" },
    { "inline module", R"rn(mod util { pub fn f() { } })rn",
        R"rn((file (mod util (items (fn f pub (params) (block))))))rn" },
    { "visibility", R"rn(pub(crate) fn a() {} pub(super) fn b() {} pub(self) fn c() {} pub struct D;)rn",
        R"rn((file (fn a pub(crate) (params) (block)) (fn b pub(super) (params) (block)) (fn c pub(self) (params) (block)) (struct D pub)))rn" },
    { "use forms",
        R"rn(use a::b; use a::b as c; use a::{b, c::d as e, f::*}; pub use self::b::Bar as Foo; use ::std::i64; use a::{self, b::{c, d}};)rn",
        R"rn((file (use a::b) (use (as a::b c)) (use (group a b (as c::d e) (glob f))) (use pub (as self::b::Bar Foo)) (use ::std::i64) (use (group a self (group b c d)))))rn" },
    { "constant", R"rn(const LIMIT = 10; const T = (1, [2, 3], #{ a: -1 });)rn",
        R"rn((file (const LIMIT 10) (const T (tuple 1 (vec 2 3) (object (a -1))))))rn" },
    { "outer doc comments keep their leading blank", R"rn(/// First line.
///Second
/** Block */
fn f() {})rn",
        R"rn((file (fn f (doc " First line.") (doc "Second") (doc " Block ") (params) (block))))rn" },
    { "inner doc comments", R"rn(//! Module.
/*! Block. */
fn f() {})rn",
        R"rn((file (inner-doc " Module.") (inner-doc " Block. ") (fn f (params) (block))))rn" },
    { "doc attribute", R"rn(#[doc = " x"] fn f() {})rn", R"rn((file (fn f (doc " x") (params) (block))))rn" },
    { "test attribute", R"rn(#[test]
fn check() { })rn",
        R"rn((file (fn check #[test] (params) (block))))rn" },
    { "doc on fields and variants", R"rn(enum E { /// a
A, B } struct S { /// f
f })rn",
        R"rn((file (enum E (A (doc " a")) (B)) (struct S (fields f))))rn" },
    { "shebang is skipped at the start", R"rn(#!/usr/bin/env rune
fn main() {})rn",
        R"rn((file (fn main (params) (block))))rn" },
    { "items in any order", R"rn(fn a() { b() } fn b() { 1 })rn",
        R"rn((file (fn a (params) (block (tail (call b)))) (fn b (params) (block (tail 1)))))rn" },
};

// Selects both what is put around a source and which part of the tree is dumped. The two must stay
// in step, since `parsed` reaches into the tree by the shape its own wrapping has produced.
enum class Wrap { Body, Pattern, File };

// Gives the dump of `source` under the chosen wrapping, or `error: ` and the first message if it
// does not parse. Since no expected dump starts that way, the reason for a parse failure is
// printed right beside the tree that was wanted.
std::string parsed(Wrap wrap, std::string const& source)
{
    // The line break before the closing brace matters: a body such as `1 // two` ends in a line
    // comment, which would otherwise swallow the brace. A pattern becomes the first arm of a
    // match, so `[p1, ..]` is parsed as `match x { [p1, ..] => 0 }`. A whole file is passed on
    // unchanged, because byte order marks, shebangs and inner doc comments depend on standing at
    // the very start.
    std::string const text = wrap == Wrap::File ? source
        : wrap == Wrap::Body                    ? "fn f() {\n" + source + "\n}"
                                                : "fn f() {\nmatch x { " + source + " => 0 }\n}";
    Diagnostics diagnostics;
    auto tree = parse(text, SourceId {}, diagnostics);
    // Returning here also keeps the code below from following a missing tree. The inner test
    // covers a parse that fails without saying why, where index 0 would not exist; it then gives
    // `error: ?`.
    if (!tree)
        return "error: " + (diagnostics.empty() ? std::string("?") : diagnostics[0].message);
    // A tree alone is not enough: valid source must not leave any diagnostic behind, whatever its
    // severity.
    EXPECT_TRUE(diagnostics.empty());
    // Has to come before the casts below. A file may start with a struct, a `use` or any other
    // item, and the function cast would then be wrong.
    if (wrap == Wrap::File)
        return dump(*tree->root);
    // The cast is unchecked. It holds for bodies and patterns because the wrapping above makes `fn
    // f()` the first item of the module.
    auto const& fn = static_cast<FnItem const&>(*tree->root->module.items[0]);
    // Starts at the body, which spares the rows from repeating `(file (fn f (params) ..))` in each
    // dump.
    if (wrap == Wrap::Body)
        return dump(*fn.body);
    // The wrapped match has no semicolon and nothing after it, so it is the block's `tail` and not
    // one of its statements. Adding a semicolon to the wrapping would break this line.
    auto const& match = static_cast<MatchExpr const&>(*fn.body->tail);
    // Index 0 is valid because the wrapping writes exactly one arm around the pattern. The arm's
    // value `0` is there to complete the syntax and is never looked at.
    return dump(*match.arms[0].pattern);
}

// Takes the table by reference to an array, so its length is deduced and rows can be added without
// updating a count. One `Wrap` holds for the whole table, which is why the three kinds of source
// are kept in separate tables.
template<std::size_t N> void check(Case const (&cases)[N], Wrap wrap)
{
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares contents, not pointers, because `parsed` returns a `std::string`. The check is
        // not fatal, so one run lists the rows that differ, each with its source, which is useful
        // after a change to the dump format.
        EXPECT_EQ(parsed(wrap, c.source), c.dump) << c.source;
    }
}

// Covers expressions, statements and items local to a block. A new operator needs a row that mixes
// it with its neighbours in precedence, since a row using it alone says nothing about grouping.
TEST(RuneParse, ExpressionsAndStatements)
{
    check(BODIES, Wrap::Body);
}

// Patterns are tried in a match arm, though `let`, `for`, closures and parameters take them too;
// some rows of the other two tables cover those places.
TEST(RuneParse, Patterns)
{
    check(PATTERNS, Wrap::Pattern);
}

// Here the order of the dumped items is checked as well: it follows the source, even when one
// function calls another that comes later.
TEST(RuneParse, Items)
{
    check(ITEMS, Wrap::File);
}

TEST(RuneParse, ByteOrderMarkIsSkipped)
{
    // The literal is split after the mark on purpose. A C++ hex escape takes in as many hex digits
    // as follow, so in `\xBFfn` the `f` would become part of the escape. The expected dump equals
    // that of the same source without the mark.
    EXPECT_EQ(parsed(Wrap::File,
                  "\xEF\xBB\xBF"
                  "fn main() {}"),
        "(file (fn main (params) (block)))");
}

// Checks spans by cutting them out of the source and comparing the text, which is easier to read
// and to change than pairs of offsets. Wrong spans would otherwise show up just indirectly, as
// misplaced error positions.
TEST(RuneParse, SpansCoverTheSourceOfEachNode)
{
    // Chosen so that the operands of `*` begin or end with a bracket, where a span is most easily
    // cut short.
    std::string const text = "fn f() { let v = (a + b).len() * c[1]; }";
    Diagnostics diagnostics;
    auto tree = parse(text, SourceId {}, diagnostics);
    // The nodes are read from here on, so the test has to stop if there is no tree.
    ASSERT_TRUE(tree);
    // The casts here and below are unchecked and fit this one text: its first item is a function,
    // the first statement a `let`, and the value a binary expression. Changing the text means
    // checking them again.
    auto const& fn = static_cast<FnItem const&>(*tree->root->module.items[0]);
    auto const& let = static_cast<LetStmt const&>(*fn.body->stmts[0]);
    // Takes the start offset and the size of the span. For the `let` these are 9 and 29, from the
    // `l` up to and including the semicolon.
    auto slice = [&](Span s) { return text.substr(s.start, s.size()); };
    // A function runs from its `fn` to its closing brace, which here is the entire text.
    EXPECT_EQ(slice(fn.span), text);
    // The semicolon belongs to the statement, but not to the expression checked next.
    EXPECT_EQ(slice(let.span), "let v = (a + b).len() * c[1];");
    // `*` is the outermost node because method calls and indexing bind tighter than it does. Its
    // span reaches from the start of the left operand to the end of the right one.
    auto const& mul = static_cast<BinaryExpr const&>(*let.value);
    EXPECT_EQ(slice(mul.span), "(a + b).len() * c[1]");
    // Must begin at the opening parenthesis. Parentheses give no node of their own, so a span
    // taken from the inner `a + b` would start one character late and drop the bracket.
    EXPECT_EQ(slice(mul.lhs->span), "(a + b).len()");
    // The operator has its own span, without the blanks around it, so an error about it can point
    // at the sign itself: offset 31 here, while the whole expression starts at 17.
    EXPECT_EQ(slice(mul.op_span), "*");
    // Includes the closing bracket, so an index expression does not end with the index inside it.
    EXPECT_EQ(slice(mul.rhs->span), "c[1]");
}

} // namespace parse_tests
