// What the host sees: calling by name, outcomes it sorts itself, value
// kinds, views under borrows and charged makers.
#include "rune/budget.hpp"
#include "rune/build.hpp"
#include "rune/heap.hpp"
#include "rune/memory.hpp"
#include "rune/unit.hpp"
#include "rune/vm.hpp"
#include "support/script.hpp"

#include <gtest/gtest.h>

namespace host_tests {

using namespace rune;

// Compiles small scripts, calls their functions from C++ and checks the values and errors that
// come back. Script keeps the sources and diagnostics beside the Vm, so a failed build can be
// printed; its Vm exists only after a successful build, so call() and vm() need a text that
// compiles. Tests go through call() when they only want an outcome by name, and through vm() when
// they need the lookup itself or the argument vector. Some checks use Value alone, without a
// script.
class Script {
public:
    explicit Script(std::string text)
    {
        m_id = m_sources.insert({ "host.rn", std::move(text), {} });
        auto unit = build_single(m_sources, m_id, m_diagnostics);
        EXPECT_TRUE(unit) << diagnostics();
        if (unit)
            m_vm = std::make_unique<Vm>(std::make_shared<RuntimeContext const>(), *unit);
    }
    std::string diagnostics() const
    {
        std::string out;
        emit_plain(m_diagnostics, m_sources, out);
        return out;
    }
    Vm& vm() { return *m_vm; }
    Result<Value, VmError> call(std::string_view name, std::vector<Value> args = {})
    {
        std::optional<Value> fn = m_vm->lookup_function(name);
        EXPECT_TRUE(fn) << name;
        return m_vm->call(*fn, args);
    }

private:
    Sources m_sources;
    SourceId m_id;
    Diagnostics m_diagnostics;
    std::unique_ptr<Vm> m_vm;
};

TEST(RuneHost, OutcomesAreToldApart)
{
    Script s("fn ok() { Ok(1) } fn err() { Err(\"x\") } fn unit() { } fn none() { None } fn big() { "
             "18446744073709551615u64 }");
    auto ok = s.call("ok");
    auto err = s.call("err");
    auto unit = s.call("unit");
    auto none = s.call("none");
    auto big = s.call("big");
    // Stops the test here on any failed call, since the lines below dereference all five results.
    ASSERT_TRUE(ok && err && unit && none && big);

    EXPECT_FALSE(ok->is_err_variant());
    EXPECT_EQ(ok->kind(), Kind::Result);
    EXPECT_EQ(testkit::show(*ok->inner()), "1");

    EXPECT_TRUE(err->is_err_variant());
    ASSERT_TRUE(err->err_payload());
    // One star takes the view out of its result, the other reads the text through the view.
    EXPECT_EQ(**err->err_payload()->string_view(), "x");

    // A function with an empty body yields unit, while None is an Option: a host must be able to
    // tell the two apart.
    EXPECT_TRUE(unit->is_unit());
    EXPECT_FALSE(unit->is_none());
    EXPECT_TRUE(none->is_none());
    EXPECT_FALSE(none->is_unit());
    EXPECT_EQ(unit->kind(), Kind::Unit);
    EXPECT_EQ(none->kind(), Kind::Option);

    EXPECT_EQ(big->kind(), Kind::U64);
    EXPECT_EQ(big->as_u64(), 18446744073709551615u);
    // The value is 2^64 - 1, above the largest i64 of 2^63 - 1, so the signed accessor gives
    // nothing instead of wrapping to -1.
    EXPECT_FALSE(big->as_i64());
}

TEST(RuneHost, LookupFindsTopLevelFunctionsOnly)
{
    // The source does contain `hidden`, `m` and `S`, but as a nested function, a method and a
    // type, so a bare name reaches only `load`.
    Script s("fn load() { fn hidden() {} 1 } struct S; impl S { fn m(self) {} }");
    EXPECT_TRUE(s.vm().lookup_function("load"));
    EXPECT_FALSE(s.vm().lookup_function("hidden"));
    EXPECT_FALSE(s.vm().lookup_function("m"));
    EXPECT_FALSE(s.vm().lookup_function("S"));
    EXPECT_FALSE(s.vm().lookup_function("missing"));
}

TEST(RuneHost, ArgumentsAreMovedInAndCounted)
{
    Script s("fn join(a, b) { a.push(b); a }");
    auto v = Value::vec();
    ASSERT_TRUE(v);
    // Copying `*v` copies a reference to the Vec and not its items, which is why the push of 5
    // shows through both `r` and `v` below.
    std::vector<Value> args { *v, Value::integer(5) };
    auto r = s.vm().call(*s.vm().lookup_function("join"), args);
    ASSERT_TRUE(r);
    EXPECT_EQ(testkit::show(*r), "[5]");
    // The host's own reference sees the change: the same shared value.
    EXPECT_EQ(testkit::show(*v), "[5]");

    std::vector<Value> one { Value::integer(1) };
    auto wrong = s.vm().call(*s.vm().lookup_function("join"), one);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind(), VmErrorKind::ArgumentCount);
    EXPECT_EQ(wrong.error().describe(), "1 arguments given where 2 were expected");

    // A callee of the wrong kind is an ordinary error result that names the kind, like the wrong
    // argument count above.
    auto not_callable = s.vm().call(Value::integer(3), {});
    ASSERT_FALSE(not_callable);
    EXPECT_EQ(not_callable.error().describe(), "`i64` cannot be called");
}

TEST(RuneHost, ClosuresComeBackAsFunctionValues)
{
    // The closure must carry `n` = 10 beyond the end of `make`, so calling it later with 5 gives
    // 15.
    Script s("fn make(n) { |x| x + n }");
    std::vector<Value> args { Value::integer(10) };
    auto f = s.vm().call(*s.vm().lookup_function("make"), args);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind(), Kind::Function);
    std::vector<Value> x { Value::integer(5) };
    auto r = s.vm().call(*f, x);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->as_i64(), 15);
}

TEST(RuneHost, ViewsHoldABorrow)
{
    auto v = Value::vec();
    ASSERT_TRUE(v);
    auto s = Value::string("text");
    ASSERT_TRUE(s);
    {
        // `items` keeps the Vec borrowed until this block ends, so the push, which reaches the
        // same Vec through `args`, is refused.
        auto items = v->vec_items();
        ASSERT_TRUE(items);
        // While the host reads it, a script cannot write it.
        Script script("fn push(v) { v.push(1) }");
        std::vector<Value> args { *v };
        auto r = script.vm().call(*script.vm().lookup_function("push"), args);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().describe(), "`Vec` is borrowed for writing");
    }
    auto wrong = s->vec_items();
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().describe(), "expected `Vec`, found `String`");
    EXPECT_EQ(**s->string_view(), "text");
    // A default Value is unit, which reads as a tuple of no items and not as a kind mismatch.
    auto unit_items = Value().tuple_items();
    ASSERT_TRUE(unit_items);
    EXPECT_TRUE((**unit_items).empty());
}

TEST(RuneHost, MakersAreChargedAndFallible)
{
    std::pair<std::string_view, Value> const entries[] = { { "a", Value::integer(1) }, { "b", Value::real(2.5) } };
    auto o = Value::object(entries);
    ASSERT_TRUE(o);
    EXPECT_EQ(testkit::show(*o), "#{\"a\": 1, \"b\": 2.5}");
    auto some = Value::some(Value::character('c'));
    ASSERT_TRUE(some);
    EXPECT_EQ(testkit::show(*some), "Some('c')");

    // Opened after `o` and `some` were made, so the 100 bytes are still whole when the next string
    // is tried.
    memory::Scope scope(100);
    auto refused = Value::string(std::string(200, 'x'));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), VmErrorKind::Memory);
    EXPECT_EQ(refused.error().describe(), "out of memory: 200 bytes could not be allocated");
    // The refused 200 bytes took nothing from the allowance.
    EXPECT_EQ(memory::left(), 100u);
    {
        // The short string is charged while it lives; the end of the block drops it and brings the
        // allowance back to 100.
        auto made = Value::string("abc");
        ASSERT_TRUE(made);
        EXPECT_LT(memory::left(), 100u);
    }
    EXPECT_EQ(memory::left(), 100u);
}

} // namespace host_tests
