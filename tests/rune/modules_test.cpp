/*
 * Checks how a crate's modules are loaded and how its names resolve, by building small scripts and
 * comparing the value or the error text that comes out. The tables go through run_crate and
 * outcome_of, which reduce a run to one string; tests that need the sources, the diagnostics or
 * the loader afterwards call build themselves and render the errors with emit_plain. A few native
 * handlers stand for the host's modules. They write to a log shared by the whole process, so a
 * test that reads the log has to clear it before running its script.
 */
#include "support/loader.hpp"
#include "support/script.hpp"
#include "support/source_root.hpp"

#include "rune/budget.hpp"
#include "rune/memory.hpp"
#include "rune/vm.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace rune {
namespace modules_tests {

    using testkit::outcome_of;
    using testkit::run_crate;

    // The folder on disk behind the one test that uses FolderLoader; the other tests keep their
    // files in strings.
    std::filesystem::path fixtures()
    {
        return wendle_test::source_path("tests/rune/fixtures/modules");
    }

    // Builds the sources and calls `main` with no arguments. A failed build and a failed run both
    // come back as an error, so `built` tells them apart; the "not built" error only fills the
    // result. The source has to define `main`.
    Result<Value, VmError> run_main(Sources& sources, Diagnostics& diagnostics, SourceLoader& loader, bool& built)
    {
        Context const context;
        auto unit = build(sources, context, diagnostics, &loader);
        built = static_cast<bool>(unit);
        if (!unit)
            return fail(VmError(VmErrorKind::Missing, "not built"));
        Vm vm(*context.runtime(), *unit);
        return vm.call(*vm.lookup_function("main"), {});
    }

    TEST(RuneModules, FilesLoadByTheModRnThenRnRule)
    {
        std::filesystem::path const main = fixtures() / "main.rn";
        Sources sources;
        // The root's text is given here, while its path says where the files of its modules are
        // looked for. `util` is found beside main.rn, and the inline `lib` adds a folder of its
        // own, which makes `lib::deep` the file lib/deep.rn.
        sources.insert({ main.string(),
            "mod util;\nmod lib {\n    pub mod deep;\n}\n\nfn main() {\n    util::twice(lib::deep::value())\n}\n",
            main });
        Diagnostics diagnostics;
        testkit::FolderLoader loader;
        bool built = false;
        // lib/deep.rn holds a function naming a missing item, so the build
        // fails there: in that file, not the root.
        auto result = run_main(sources, diagnostics, loader, built);
        EXPECT_FALSE(built);
        // The loader is asked by full module path, in the order of the declarations. The inline
        // `lib` has its body in the root and is not asked for.
        EXPECT_EQ(loader.asked, (std::vector<std::string> { "util", "lib::deep" }));
        // The root and the two loaded files. Ids follow insertion, so the root is 0 and util is 1.
        ASSERT_EQ(sources.size(), 3u);
        EXPECT_EQ(sources.get(SourceId { 1 })->name, (fixtures() / "util/mod.rn").string());
        std::string plain;
        emit_plain(diagnostics, sources, plain);
        std::string const deep = (fixtures() / "lib/deep.rn").string();
        EXPECT_NE(plain.find("error: no item named `missing_item`\n  --> " + deep + ":6:5"), std::string::npos)
            << plain;
    }

    TEST(RuneModules, ModRnWinsOverRn)
    {
        // Both files for `util` exist, and they multiply by different numbers: 42 shows that
        // util/mod.rn was taken, where util.rn would have given 63.
        auto r = run_crate(
            { { "main.rn", "mod util; fn main() { util::twice(21) }" }, { "util/mod.rn", "pub fn twice(x) { x * 2 }" },
                { "util.rn", "pub fn twice(x) { x * 3 }" } },
            Context {});
        EXPECT_EQ(outcome_of(r), "42");
    }

    TEST(RuneModules, ALoadersFailureIsAnErrorAtTheDeclaration)
    {
        Sources sources;
        sources.insert(
            { "/plugins/p/main.rn", "fn main() {}\n  mod util;\n", std::filesystem::path("/plugins/p/main.rn") });
        Diagnostics diagnostics;
        // With no files in its map, the loader fails whatever it is asked for.
        testkit::MemoryLoader loader(std::map<std::string, std::string> {});
        auto unit = build(sources, Context {}, diagnostics, &loader);
        ASSERT_FALSE(unit);
        std::string plain;
        emit_plain(diagnostics, sources, plain);
        // The inner find stops at the first newline and the outer one at the second, so just the
        // message and the position are compared. 2:3 is the `mod` after two spaces: lines and
        // columns count from 1.
        EXPECT_EQ(plain.substr(0, plain.find('\n', plain.find('\n') + 1)),
            "error: there's no util.rn (or util/mod.rn) for it\n  --> /plugins/p/main.rn:2:3");
    }

    TEST(RuneModules, AModuleDeclaredTwiceIsAnErrorAndLoadsOnce)
    {
        Sources sources;
        sources.insert({ "main.rn", "mod util; mod util; fn main() {}", std::filesystem::path("main.rn") });
        Diagnostics diagnostics;
        testkit::MemoryLoader loader(std::map<std::string, std::string> { { "util.rn", "pub fn f() {}" } });
        auto unit = build(sources, Context {}, diagnostics, &loader);
        ASSERT_FALSE(unit);
        // The second declaration is refused without going back to the loader.
        EXPECT_EQ(loader.asked, std::vector<std::string> { "util" });
        // More errors may follow the first one, whose text is checked below; at least one is
        // needed before begin() may be read.
        ASSERT_GE(diagnostics.error_count(), 1u);
        EXPECT_EQ(diagnostics.begin()->message, "`util` is defined twice in this scope");
    }

    // On visibility, the rows fix that a private item can be reached from its own module and from
    // the modules inside it, but not from outside. `pub(super)` widens this to the parent's whole
    // subtree: `m::a::f` can be called from `m::b`, giving 13, but is private to `n`. A private
    // module on the way blocks a public item behind it.
    TEST(RuneModules, Resolution)
    {
        struct Row {
            char const* name;
            char const* source;
            // The text made by outcome_of: the value as it is displayed, or "compile: " and the
            // message when the build fails.
            char const* expected;
        };
        // A glob is the weakest source of a name: an item or an explicit `use` wins over it. Two
        // globs that bring different items under one name clash only when that name is used, so
        // the same imports build when `main` returns 0. Globs that import each other come to an
        // end, while explicit imports in a circle are an error. In the row with the imported unit
        // struct, 2 proves that `U` is compared with 5; a fresh binding would match anything and
        // give 1.
        Row const rows[] = {
            { "self", "fn f() { 1 } fn main() { self::f() }", "1" },
            { "crate from a module", "mod a { pub fn g() { crate::f() } } fn f() { 2 } fn main() { a::g() }", "2" },
            { "super::super",
                "fn f() { 3 } mod a { mod b { pub fn g() { super::super::f() } } pub fn h() { b::g() } } fn main() { "
                "a::h() }",
                "3" },
            { "a child does not see its parent's items",
                "fn f() { 1 } mod a { pub fn g() { f() } } fn main() { a::g() }", "compile: no item named `f`" },
            { "use with an alias", "mod a { pub fn f() { 4 } } use a::f as g; fn main() { g() }", "4" },
            { "nested groups",
                "mod a { pub mod b { pub fn f() { 5 } pub fn g() { 6 } } } use a::{b::{f, g as h}}; fn main() { f() + "
                "h() }",
                "11" },
            { "use a::{self}", "mod m { pub mod a { pub fn f() { 7 } } } use m::a::{self}; fn main() { a::f() }", "7" },
            { "a glob", "mod a { pub fn f() { 8 } pub fn g() { 1 } } use a::*; fn main() { f() + g() }", "9" },
            { "an explicit name wins over a glob",
                "mod a { pub fn f() { 1 } } mod b { pub fn f() { 2 } } use a::*; use b::f; fn main() { f() }", "2" },
            { "an item wins over a glob", "mod a { pub fn f() { 1 } } use a::*; fn f() { 3 } fn main() { f() }", "3" },
            { "a glob does not bring private items", "mod a { fn f() { 1 } } use a::*; fn main() { f() }",
                "compile: no item named `f`" },
            { "two globs of one name used",
                "mod a { pub fn f() { 1 } } mod b { pub fn f() { 2 } } use a::*; use b::*; fn main() { f() }",
                "compile: `f` is ambiguous: `a::f` or `b::f`" },
            { "two globs of one name unused",
                "mod a { pub fn f() { 1 } } mod b { pub fn f() { 2 } } use a::*; use b::*; fn main() { 0 }", "0" },
            { "two globs of the same item",
                "mod a { pub fn f() { 1 } } mod b { pub use super::a::f; } use a::*; use b::*; fn main() { f() }",
                "1" },
            { "pub use re-exports",
                "mod a { mod hidden { pub fn f() { 10 } } pub use self::hidden::f; } fn main() { a::f() }", "10" },
            { "a re-export chain",
                "mod a { pub mod b { pub struct Bar; } pub use self::b::Bar as Foo; } mod c { pub use super::a::Foo; } "
                "fn main() { c::Foo is a::b::Bar }",
                "true" },
            { "a private item", "mod a { fn f() { 1 } } fn main() { a::f() }", "compile: `a::f` is private" },
            { "a private module on the way", "mod a { mod b { pub fn f() { 1 } } } fn main() { a::b::f() }",
                "compile: `a::b` is private" },
            { "pub(super) reached from the parent", "mod a { pub(super) fn f() { 12 } } fn main() { a::f() }", "12" },
            { "pub(super) reached from a sibling",
                "mod m { pub mod a { pub(super) fn f() { 1 } } pub mod b { pub fn g() { super::a::f() } } } mod n { "
                "pub fn h() { super::m::a::f() } } fn main() { n::h() }",
                "compile: `m::a::f` is private" },
            { "pub(super) reached inside the parent's subtree",
                "mod m { pub mod a { pub(super) fn f() { 13 } } pub mod b { pub fn g() { super::a::f() } } } fn main() "
                "{ m::b::g() }",
                "13" },
            { "a private item reached from a child",
                "fn f() { 14 } mod a { pub fn g() { super::f() } } fn main() { a::g() }", "14" },
            { "an import cycle", "mod a { pub use super::b::X; } mod b { pub use super::a::X; } fn main() { a::X }",
                "compile: `super::b::X` is imported through a cycle of imports" },
            { "globs that glob back end",
                "mod a { pub use super::b::*; pub fn f() { 15 } } mod b { pub use super::a::*; } fn main() { b::f() }",
                "15" },
            { "globs that glob back, a missing name",
                "mod a { pub use super::b::*; } mod b { pub use super::a::*; } fn main() { b::g() }",
                "compile: no item named `b::g`" },
            { "a local shadows a prelude function", "fn main() { let drop = 3; drop }", "3" },
            { "an item shadows the prelude", "fn Some(x) { x + 1 } fn main() { Some(1) }", "2" },
            { "None through the prelude is Option::None", "fn main() { match Option::None { None => 1, _ => 2 } }",
                "1" },
            { "None and std::option::Option::None are one variant", "fn main() { None == std::option::Option::None }",
                "true" },
            { "an imported unit struct is a pattern, not a binding",
                "mod a { pub struct U; } use a::U; fn main() { match 5 { U => 1, _ => 2 } }", "2" },
            { "impl in another module",
                "mod a { pub struct S; } mod b { impl super::a::S { pub fn v(self) { 16 } } } fn main() { a::S.v() }",
                "16" },
            { "items in blocks", "fn main() { { fn g() { 17 } g() } }", "17" },
            { "use inside a block", "mod a { pub fn f() { 18 } } fn main() { use a::f; f() }", "18" },
            { "a native item by alias", "use std::option::Option as Opt; fn main() { Opt::Some(1) is Opt }", "true" },
            { "a leading :: starts at the native roots", "fn main() { ::std::i64::MAX }", "9223372036854775807" },
            { "a use naming a module's missing item", "mod a {} use a::nope; fn main() {}",
                "compile: no item named `a::nope`" },
            { "a const", "const LIMIT = 10; fn main() { LIMIT * 2 }", "20" },
            { "a const of literal arithmetic, a vector and an object",
                "const V = [1, 2 + 3, -4]; const O = #{ a: (1, \"x\") }; fn main() { (V, O) }",
                "([1, 5, -4], #{\"a\": (1, \"x\")})" },
            { "a const in a pattern", "const TEN = 10; fn main() { match 10 { TEN => 1, _ => 2 } }", "1" },
            { "a const in a module", "mod a { pub const N = 3u8; } fn main() { a::N }", "3u64" },
            { "a module is not a value", "mod a {} fn main() { a }", "compile: `a` is a module, not a value" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            // The standard items have to be installed for the rows that use `Option`, `drop` or
            // `std::i64::MAX`.
            EXPECT_EQ(outcome_of(run_crate({ { "main.rn", row.source } }, Context::with_std())), row.expected);
        }
    }

    TEST(RuneModules, ItemsInABlockAreNamedInThatBlockOnly)
    {
        struct Row {
            char const* name;
            // A map and not one source, because the row with a module from its file needs util.rn
            // as well.
            std::map<std::string, std::string> files;
            char const* expected;
        };
        auto main_only = [](char const* source) {
            return std::map<std::string, std::string> { { "main.rn", source } };
        };
        // A function, struct, enum, const, use or module works inside its block and is an unknown
        // name after it. For a module declared in a block, `super` sees the block's own items
        // first and then those of the enclosing module, so both `super::Foo` and `super::top`
        // resolve. From `m` inside `a::g`, the first `super` leads to `a` and the second to the
        // root, where `top` gives 9. `self::g` skips the block: it gives the module's 1 where a
        // plain `g()` gives the block's 2.
        Row const rows[] = {
            { "a function", main_only("fn main() { let v = { fn g() { 17 } g() }; v }"), "17" },
            { "a function outside its block", main_only("fn main() { { fn g() { 1 } } g() }"),
                "compile: no item named `g`" },
            { "a struct", main_only("fn main() { struct P { x } let p = P { x: 2 }; p.x }"), "2" },
            { "a struct outside its block", main_only("fn main() { { struct P; } P }"), "compile: no item named `P`" },
            { "an enum", main_only("fn main() { enum E { A, B(x) } match E::B(3) { E::A => 0, E::B(x) => x } }"), "3" },
            { "an enum outside its block", main_only("fn main() { { enum E { A } } E::A }"),
                "compile: no item named `E::A`" },
            // Methods belong to their type, wherever the `impl` stands.
            { "an impl", main_only("struct S; fn f() { impl S { fn v(self) { 4 } } } fn main() { S.v() }"), "4" },
            { "a const", main_only("fn main() { const N = 5; N * 2 }"), "10" },
            { "a const outside its block", main_only("fn main() { { const N = 5; } N }"),
                "compile: no item named `N`" },
            { "a use", main_only("mod a { pub fn f() { 6 } } fn main() { { use a::f; f() } }"), "6" },
            { "a use outside its block", main_only("mod a { pub fn f() { 1 } } fn main() { { use a::f; } f() }"),
                "compile: no item named `f`" },
            { "a module", main_only("fn main() { mod m { pub fn f() { 7 } } m::f() }"), "7" },
            { "a module outside its block", main_only("fn main() { { mod m { pub fn f() { 1 } } } m::f() }"),
                "compile: no item named `m::f`" },
            { "a module's private item", main_only("fn main() { mod m { fn f() { 1 } } m::f() }"),
                "compile: `m::f` is private" },
            { "a module using the block's struct through super",
                main_only("fn main() { struct Foo; mod lol { use super::Foo; impl Foo { fn lol(self) { 2 } } } "
                          "Foo.lol() }"),
                "2" },
            { "a module naming the block's struct in its impl",
                main_only("fn main() { struct Foo; mod lol { impl super::Foo { fn lol(self) { 3 } } } Foo.lol() }"),
                "3" },
            { "a module reaching the module's items through super",
                main_only("fn top() { 8 } fn main() { mod m { pub fn f() { super::top() } } m::f() }"), "8" },
            { "a module in a module's function, two supers up",
                main_only("fn top() { 9 } mod a { pub fn g() { mod m { pub fn f() { super::super::top() } } m::f() } "
                          "} fn main() { a::g() }"),
                "9" },
            { "a module from its file",
                { { "main.rn", "fn main() { mod util; util::f() }" }, { "util.rn", "pub fn f() { 11 }" } }, "11" },
            { "a block's item shadows the module's", main_only("fn g() { 1 } fn main() { fn g() { 2 } g() }"), "2" },
            { "self is still the module", main_only("fn g() { 1 } fn main() { fn g() { 2 } self::g() }"), "1" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(outcome_of(run_crate(row.files, Context::with_std())), row.expected);
        }
    }

    // What the host's `wendle` modules look like to a script, reduced to
    // what resolution needs.
    std::vector<std::string>& logged()
    {
        // Created on the first call and kept until the process ends, so lines from an earlier
        // script stay here until someone clears them.
        static std::vector<std::string> lines;
        return lines;
    }

    Status log_info(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        // The count is checked before the window is read, which makes index 0 valid below.
        if (argc != 1)
            return fail(err::argument_count(argc, 1));
        auto args = cx.window(first, argc);
        if (!args)
            return fail(std::move(args).error());
        auto text = (*args)[0].string_view();
        if (!text)
            return fail(err::bad_argument(0, std::move(text).error()));
        // The text belongs to the script's String, so the log keeps a copy that outlives the call.
        logged().push_back(std::string(**text));
        return out.put(cx, Value::unit());
    }

    // The script that imports `events` never calls this. It checks the count and reports success
    // without writing a result.
    Status events_on(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        (void)cx;
        (void)first;
        (void)out;
        return argc == 2 ? Status {} : Status(fail(err::argument_count(argc, 2)));
    }

    // Adds three modules to the standard context. `Event` is a module with an integer constant,
    // not an enum, so `Event::NoteSaved` is simply 1.
    Context stub_wendle()
    {
        Context context = Context::with_std();
        Module log({ "wendle", "log" });
        EXPECT_TRUE(log.function("info", log_info));
        Module events({ "wendle", "events" });
        EXPECT_TRUE(events.function("on", events_on));
        Module event({ "wendle", "Event" });
        EXPECT_TRUE(event.constant("NoteSaved", Value::integer(1)));
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        for (Module const* m : { &log, &events, &event })
            EXPECT_TRUE(context.install(*m));
        return context;
    }

    TEST(RuneModules, AStubWendleModuleResolvesAndRuns)
    {
        Context const context = stub_wendle();
        logged().clear();
        auto r = run_crate({ { "main.rn",
                               "use wendle::{events, log, Event};\n"
                               "fn main() { log::info(\"x\"); Event::NoteSaved }" } },
            context);
        EXPECT_EQ(outcome_of(r), "1");
        EXPECT_EQ(logged(), std::vector<std::string> { "x" });
        // The full path works without a `use`. The handler fails before it reaches the log, and
        // the index it passes to bad_argument becomes "(argument #0)".
        EXPECT_EQ(outcome_of(run_crate({ { "main.rn", "fn main() { wendle::log::info(1) }" } }, context)),
            "type mismatch: expected `String`, found `i64` (argument #0)");

        Sources sources;
        // The source has no path and build gets no loader; with no `mod` declaration in it,
        // neither is needed.
        sources.insert({ "main.rn", "fn main() {\n    wendle::notes::read(\"a.md\")\n}\n", {} });
        Diagnostics diagnostics;
        EXPECT_FALSE(build(sources, context, diagnostics));
        std::string plain;
        emit_plain(diagnostics, sources, plain);
        EXPECT_EQ(plain.substr(0, plain.find('\n', plain.find('\n') + 1)),
            "error: no item named `wendle::notes::read`\n  --> main.rn:2:5");
    }

    TEST(RuneModules, InstallRefusesADuplicateItemAndAddsNothing)
    {
        Context context;
        Module first({ "wendle", "log" });
        ASSERT_TRUE(first.function("info", log_info));
        ASSERT_TRUE(context.install(first));
        Module second({ "wendle", "log" });
        ASSERT_TRUE(second.function("warn", log_info));
        // The new name is registered before the duplicate on purpose: an install that stopped half
        // way would leave `warn` behind, and the lookup below would find it.
        ASSERT_TRUE(second.function("info", log_info));
        auto refused = context.install(second);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "`wendle::log::info` is already installed");
        EXPECT_EQ(context.find("wendle::log::warn"), nullptr);
        EXPECT_NE(context.find("wendle::log::info"), nullptr);
        // A module's copy calls the same handler.
        Module copy = first;
        Context other;
        ASSERT_TRUE(other.install(copy));
        // Compares the stored handlers themselves across two contexts and does not call them.
        EXPECT_EQ(other.find("wendle::log::info")->handler, context.find("wendle::log::info")->handler);
    }

} // namespace modules_tests
} // namespace rune
