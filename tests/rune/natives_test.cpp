// Native types: identity and hashes, registration and its refusals, the
// native-call rules of constructors and variant tests, native objects in
// scripts (variants, patterns, fields, methods, display, equality, clone),
// the typed adapter, and what a module reads back.
#include "support/native_harness.hpp"
#include "support/script.hpp"

#include "rune/build.hpp"
#include "rune/vm.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace rune {
namespace natives_tests {

    using testkit::NativeHarness;
    using testkit::outcome_of;
    using testkit::run_crate;

    // --- The test types -----------------------------------------------------------

    /// A name type: three unit variants, one byte each.
    enum class Name : uint8_t { Alpha, Beta, Gamma };

    bool write_name(TextSink& sink)
    {
        return sink.write("::test::Name");
    }
    ItemPath const NAME_PATH { "test", "Name" };
    // The last member writes the type's full name. HANDLE passes nullptr there and still reads
    // "::test::Handle", which then comes from its path.
    TypeDesc const NAME { type_hash({ "test", "Name" }), NAME_PATH, write_name };
    // Indexed by the value of the Name enum, so the order has to stay that of the enumerators.
    // Being constexpr, the hashes can be checked by the assertions below at compile time.
    constexpr Hash NAME_VARIANTS[] = {
        variant_hash({ "test", "Name" }, "Alpha"),
        variant_hash({ "test", "Name" }, "Beta"),
        variant_hash({ "test", "Name" }, "Gamma"),
    };
    // In the same order as the hashes: name_display indexes it by enum value, and make_enum takes
    // the variants' positions from it.
    constexpr std::string_view NAME_NAMES[] = { "Alpha", "Beta", "Gamma" };

    static_assert(NAME_VARIANTS[0] != NAME_VARIANTS[1] && NAME_VARIANTS[1] != NAME_VARIANTS[2]);
    // The same words hash differently as a type path and as a variant of a type, so a type named
    // `test::Name::Beta` could not pass for the variant.
    static_assert(type_hash({ "test", "Name", "Beta" }) != variant_hash({ "test", "Name" }, "Beta"));
    static_assert(type_hash({ "Beta" }) != field_hash("Beta"));
    // The owning type is part of a variant's hash: two enums that both have a `Beta` do not share
    // it.
    static_assert(variant_hash({ "test", "Other" }, "Beta") != NAME_VARIANTS[1]);
    // Both paths join to "abc", so the hash has to take in where one component ends and the next
    // begins.
    static_assert(type_hash({ "ab", "c" }) != type_hash({ "a", "bc" }));

    /// Another native enum with a variant of the same name.
    enum class Other : uint8_t { Beta };
    bool write_other(TextSink& sink)
    {
        return sink.write("::test::Other");
    }
    TypeDesc const OTHER { type_hash({ "test", "Other" }), ItemPath { "test", "Other" }, write_other };

    /// A handle: not copyable, two getters, two documented functions.
    struct Handle {
        int64_t id = 0;
        // The unique_ptr makes the struct movable but not copyable, which is what lets a script's
        // `clone` of a handle be refused.
        std::unique_ptr<std::string> label;
    };
    TypeDesc const HANDLE { type_hash({ "test", "Handle" }), ItemPath { "test", "Handle" }, nullptr };

    /// A native iterable: `for` asks it for an iterator, then the iterator
    /// for items.
    struct Countdown {
        // Holds the start and is not changed by a loop; the running count is kept in a separate
        // Counter.
        int64_t from = 0;
    };
    struct Counter {
        int64_t left = 0;
    };
    TypeDesc const COUNTDOWN { type_hash({ "test", "Countdown" }), ItemPath { "test", "Countdown" }, nullptr };
    TypeDesc const COUNTER { type_hash({ "test", "Counter" }), ItemPath { "test", "Counter" }, nullptr };

    // Raised by the two variant tests below. Other tests call name_is_variant too, so
    // PatternsAskOnlyTheirOwnType sets both counts to zero before its script runs.
    int g_name_tests = 0;
    int g_other_tests = 0;

    // One instance per variant gives each its own plain function, which declare_name registers as
    // that variant's constructor. The object is made only after the arguments have been checked,
    // so a refused call costs nothing.
    template<Name N> Status construct(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        if (argc != 0)
            return fail(err::argument_count(argc, 0));
        // There are no arguments to read; the empty window is asked for just to have `first`
        // checked.
        if (auto w = cx.window(first, 0); !w)
            return fail(std::move(w).error());
        auto made = cx.make_native(NAME, N);
        if (!made)
            return fail(std::move(made).error());
        // A refused slot releases the object with the Value.
        return out.put(cx, std::move(*made));
    }

    // Answers whether the value in argument 0 is the variant whose hash is in argument 1. The
    // checks run in a fixed order, the count, then argument 0, then argument 1, so a call with
    // both arguments wrong reports argument #0.
    Status name_is_variant(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        if (argc != 2)
            return fail(err::argument_count(argc, 2));
        auto args = cx.take(first, 2);
        if (!args)
            return fail(std::move(args).error());
        Value const& v = (*args)[0];
        // Proof that a pattern never asks about another type.
        if (v.tag() == Tag::Native && v.native_type_hash() != NAME.hash.value)
            std::abort();
        // Counted before the borrow, so a call with an integer first is counted and then fails as
        // an ordinary type mismatch.
        ++g_name_tests;
        auto name = v.borrow_ref<Name>(NAME);
        if (!name)
            return fail(err::bad_argument(0, std::move(name).error()));
        Value const& hash = (*args)[1];
        if (hash.tag() != Tag::Hash)
            return fail(err::bad_argument(1, err::expected("Hash", hash.type_name())));
        // The payload picks its own hash from the table and the two numbers are compared. A hash
        // from another enum is therefore answered with false and is not an error.
        bool const same = NAME_VARIANTS[static_cast<std::size_t>(**name)].value == hash.raw_u64();
        return out.put(cx, Value::boolean(same));
    }

    // The text goes into the String passed as argument 1, so the output slot is left alone.
    Status name_display(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        (void)out;
        auto args = cx.window(first, argc);
        // A window that cannot be read and a wrong count both come back as an argument count
        // error.
        if (!args || argc != 2)
            return fail(err::argument_count(argc, 2));
        auto name = (*args)[0].borrow_ref<Name>(NAME);
        if (!name)
            return fail(std::move(name).error());
        // The sink is a String the interpreter reads back.
        return cx.write((*args)[1], NAME_NAMES[static_cast<std::size_t>(**name)]);
    }

    Status name_equal(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        auto args = cx.window(first, argc);
        if (!args || argc != 2)
            return fail(err::argument_count(argc, 2));
        auto a = (*args)[0].borrow_ref<Name>(NAME);
        auto b = (*args)[1].borrow_ref<Name>(NAME);
        // One error covers both sides, and the type that was found is given as "?".
        if (!a || !b)
            return fail(err::expected("::test::Name", "?"));
        // Compares the payloads and not the objects, so two values made separately are equal when
        // they are the same variant.
        return out.put(cx, Value::boolean(**a == **b));
    }

    // Says yes to whatever it is asked, so a pattern that consulted it for a foreign value would
    // take its arm: the first match in PatternsAskOnlyTheirOwnType would give 1 instead of 3.
    Status other_is_variant(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        ++g_other_tests;
        (void)first;
        (void)argc;
        return out.put(cx, Value::boolean(true));
    }

    Status other_construct(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        (void)first;
        (void)argc;
        auto made = cx.make_native(OTHER, Other::Beta);
        if (!made)
            return fail(std::move(made).error());
        return out.put(cx, std::move(*made));
    }

    // The hook that declare_type runs for Name. It stops at the first refusal and hands that error
    // on, leaving the earlier steps in place. ARefusalLeavesWhatEarlierStepsMade counts the calls
    // made here, so adding, removing or moving one shifts the step numbers used there.
    Result<void, ContextError> declare_name(Module& m)
    {
        if (auto r = m.associated_function(Protocol::IS_VARIANT, NAME, name_is_variant); !r)
            return r;
        auto meta = m.type_meta(NAME.hash);
        if (!meta)
            return fail(std::move(meta).error());
        // Fixes the number of variants and their indices. The kinds and constructors below address
        // variants by these indices, so this has to come first.
        auto variants = (*meta)->make_enum(NAME_NAMES);
        if (!variants)
            return fail(std::move(variants).error());
        for (std::size_t i = 0; i < 3; ++i) {
            if (auto r = (*variants)->set_kind(i, VariantKind::Unit); !r)
                return r;
        }
        // In the order of NAME_NAMES; a swap would make `Name::Alpha` build another variant.
        NativeFn const constructors[] = { construct<Name::Alpha>, construct<Name::Beta>, construct<Name::Gamma> };
        for (std::size_t i = 0; i < 3; ++i) {
            auto v = m.variant_meta(NAME.hash, i);
            if (!v)
                return fail(std::move(v).error());
            if (auto r = (*v)->set_constructor(constructors[i]); !r)
                return r;
        }
        return {};
    }

    // Handle functions.
    Status handle_make(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        if (argc != 1)
            return fail(err::argument_count(argc, 1));
        auto args = cx.window(first, 1);
        if (!args)
            return fail(std::move(args).error());
        Handle h;
        // A value that is not an integer becomes id 0 and raises no error.
        h.id = (*args)[0].as_i64().value_or(0);
        h.label = std::make_unique<std::string>("handle");
        // The handle is moved in, as its unique_ptr cannot be copied.
        auto made = cx.make_native(HANDLE, std::move(h));
        if (!made)
            return fail(std::move(made).error());
        return out.put(cx, std::move(*made));
    }

    // The getter behind `h.id`. A getter receives the object as argument 0.
    Status handle_id(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        auto args = cx.window(first, argc);
        if (!args)
            return fail(std::move(args).error());
        auto h = (*args)[0].borrow_ref<Handle>(HANDLE);
        if (!h)
            return fail(err::bad_argument(0, std::move(h).error()));
        return out.put(cx, Value::integer((*h)->id));
    }

    // Registered twice, as the getter for `h.label` and as the method `h.label()`. Both pass the
    // receiver as argument 0, so one body serves them.
    Status handle_label(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        auto args = cx.window(first, argc);
        if (!args)
            return fail(std::move(args).error());
        auto h = (*args)[0].borrow_ref<Handle>(HANDLE);
        if (!h)
            return fail(err::bad_argument(0, std::move(h).error()));
        auto text = cx.string(*(*h)->label);
        // Making the script's text can fail, so it is checked before anything is put in the output
        // slot.
        if (!text)
            return fail(std::move(text).error());
        return out.put(cx, std::move(*text));
    }

    Status handle_rename(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        if (argc != 2)
            return fail(err::argument_count(argc, 2));
        auto args = cx.window(first, argc);
        if (!args)
            return fail(std::move(args).error());
        // Renaming needs the exclusive borrow, which is refused while anything else has the handle
        // borrowed.
        auto h = (*args)[0].borrow_mut<Handle>(HANDLE);
        if (!h)
            return fail(err::bad_argument(0, std::move(h).error()));
        // The receiver is argument 0, so a wrong label is reported as argument #1 even in the
        // method form `h.rename(2)`.
        auto text = (*args)[1].string_view();
        if (!text)
            return fail(err::bad_argument(1, std::move(text).error()));
        *(*h)->label = **text;
        return out.put(cx, Value::unit());
    }

    Status countdown_make(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        auto args = cx.window(first, argc);
        if (!args || argc != 1)
            return fail(err::argument_count(argc, 1));
        // As in handle_make, a value that is not an integer counts as 0, and a countdown from 0
        // yields nothing.
        auto made = cx.make_native(COUNTDOWN, Countdown { (*args)[0].as_i64().value_or(0) });
        if (!made)
            return fail(std::move(made).error());
        return out.put(cx, std::move(*made));
    }

    Status countdown_iter(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        auto args = cx.window(first, argc);
        if (!args)
            return fail(std::move(args).error());
        auto from = (*args)[0].borrow_ref<Countdown>(COUNTDOWN);
        if (!from)
            return fail(std::move(from).error());
        // The loop gets a fresh Counter and the countdown is borrowed just for reading, so running
        // through it does not use it up.
        auto made = cx.make_native(COUNTER, Counter { (*from)->from });
        if (!made)
            return fail(std::move(made).error());
        return out.put(cx, std::move(*made));
    }

    Status counter_next(NativeCall& cx, StackAddr first, std::size_t argc, Output out)
    {
        auto args = cx.window(first, argc);
        if (!args)
            return fail(std::move(args).error());
        // Exclusive, because taking an item changes the count.
        auto counter = (*args)[0].borrow_mut<Counter>(COUNTER);
        if (!counter)
            return fail(std::move(counter).error());
        // Tested before the decrement, so `none` ends the loop once 0 has been handed out.
        if ((*counter)->left == 0)
            return out.put(cx, cx.none());
        // The count goes down before it is returned: starting from 3, the items are 2, 1 and 0.
        auto item = cx.some(Value::integer(--(*counter)->left));
        if (!item)
            return fail(std::move(item).error());
        return out.put(cx, std::move(*item));
    }

    // Builds the module that most tests below install. A type has to be declared before functions
    // are attached to it, or they are refused with "missing type".
    // MetaReadsBackInRegistrationOrder finds types and functions by index, so the order of the
    // calls matters there.
    Module test_module()
    {
        Module m({ "test" });
        EXPECT_TRUE(m.declare_type(NAME, declare_name));
        EXPECT_TRUE(m.associated_function(Protocol::DISPLAY, NAME, name_display));
        EXPECT_TRUE(m.associated_function(Protocol::PARTIAL_EQ, NAME, name_equal));
        EXPECT_TRUE(m.declare_type(OTHER, [](Module& mod) -> Result<void, ContextError> {
            if (auto r = mod.associated_function(Protocol::IS_VARIANT, OTHER, other_is_variant); !r)
                return r;
            // `Other` has a single variant, sharing its name with the second variant of Name, so
            // telling the two apart has to rest on the type.
            std::string_view const names[] = { "Beta" };
            auto list = (*mod.type_meta(OTHER.hash))->make_enum(names);
            if (!list)
                return fail(std::move(list).error());
            return (*mod.variant_meta(OTHER.hash, 0))->set_constructor(other_construct);
        }));
        EXPECT_TRUE(m.declare_type(HANDLE));
        // Field getters are listed with their type in the module's meta and not among its
        // functions, which is why `label` can be registered again as a method.
        EXPECT_TRUE(m.field_function(Protocol::GET, HANDLE, "id", handle_id));
        EXPECT_TRUE(m.field_function(Protocol::GET, HANDLE, "label", handle_label));
        EXPECT_TRUE(m.instance_function(
            HANDLE, "label", handle_label, ArgNames { "self" }, DocLines { " The handle's label.", " Never empty." }));
        EXPECT_TRUE(m.instance_function(HANDLE, "rename", handle_rename, ArgNames { "self", "label" },
            DocLines { " Gives the handle a new label." }));
        EXPECT_TRUE(m.function("handle", handle_make));
        EXPECT_TRUE(m.declare_type(COUNTDOWN));
        // `for` calls this once to get the Counter and then calls the Counter's NEXT until it
        // answers none.
        EXPECT_TRUE(m.associated_function(Protocol::INTO_ITER, COUNTDOWN, countdown_iter));
        EXPECT_TRUE(m.declare_type(COUNTER));
        EXPECT_TRUE(m.associated_function(Protocol::NEXT, COUNTER, counter_next));
        EXPECT_TRUE(m.function("countdown", countdown_make));
        return m;
    }

    Context test_context()
    {
        Context c = Context::with_std();
        EXPECT_TRUE(c.install(test_module()));
        return c;
    }

    // --- Identity --------------------------------------------------------------------

    TEST(RuneNatives, ItemPathsAndFullNames)
    {
        EXPECT_EQ((ItemPath { "wendle", "Command" }).full_name(), "::wendle::Command");
        EXPECT_EQ(NAME.full_name(), "::test::Name");
        EXPECT_EQ(HANDLE.full_name(), "::test::Handle");
        // Hashing a path at run time has to give the constant computed at compile time, or lookups
        // by type would miss. The next line checks the same for a variant.
        EXPECT_EQ(hash_of(HashDomain::Type, NAME_PATH), NAME.hash);
        EXPECT_EQ(variant_hash_of(NAME_PATH, "Gamma"), NAME_VARIANTS[2]);
    }

    // --- The native-call rules -------------------------------------------------------

    TEST(RuneNatives, ConstructorAndVariantTestFollowTheCallRules)
    {
        // A constructor with one argument.
        {
            memory::Scope const allowance(1000);
            NativeHarness h({ Value::integer(7), Value::integer(9) });
            // After the handler come the first argument's slot, the number of arguments and the
            // output slot: here one argument at slot 0 and the output at slot 1.
            Status s = h.call(construct<Name::Beta>, 0, 1, 1);
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error().describe(), "1 arguments given where 0 were expected");
            // The refusal left the output slot as it was.
            EXPECT_EQ(h.slot(1).as_i64(), 9);
            EXPECT_EQ(NativeHarness::allowance(), 1000u);
        }
        // 31 bytes left, then 32.
        {
            // One object costs 32 bytes. With 31 the charge is refused whole and the 31 remain;
            // the next block has exactly enough and ends at 0.
            memory::Scope const allowance(31);
            NativeHarness h({ Value() });
            Status s = h.call(construct<Name::Beta>, 0, 0, 0);
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error().kind(), VmErrorKind::Memory);
            EXPECT_EQ(s.error().describe(), "out of memory: 32 bytes (aligned to 8) could not be allocated");
            EXPECT_EQ(NativeHarness::allowance(), 31u);
        }
        {
            memory::Scope const allowance(32);
            NativeHarness h({ Value() });
            ASSERT_TRUE(h.call(construct<Name::Beta>, 0, 0, 0));
            EXPECT_EQ(NativeHarness::allowance(), 0u);
            {
                // Borrowed inside braces of its own, so the borrow is over before the slot is
                // overwritten.
                auto name = h.slot(0).borrow_ref<Name>(NAME);
                ASSERT_TRUE(name);
                EXPECT_EQ(**name, Name::Beta);
            }
            // Overwriting the slot drops the last reference to the object, and its 32 bytes come
            // back.
            h.stack()[0] = Value();
            EXPECT_EQ(NativeHarness::allowance(), 32u);
        }
        // Discarded: one allocation made and given back.
        {
            memory::Scope const allowance(100);
            NativeHarness h;
            uint64_t const before = NativeHarness::allocations();
            // With no output slot the result is dropped, yet the object is still made: the count
            // rises by one while the allowance ends where it began.
            ASSERT_TRUE(h.call(construct<Name::Alpha>, 0, 0, std::nullopt));
            EXPECT_EQ(NativeHarness::allowance(), 100u);
            EXPECT_EQ(NativeHarness::allocations() - before, 1u);
        }
        // The output slot outside the stack.
        {
            memory::Scope const allowance(100);
            NativeHarness h({ Value() });
            // The stack has one slot, so slot 5 does not exist. The object has already been made
            // when the output is refused, and its release brings the allowance back to 100.
            Status s = h.call(construct<Name::Alpha>, 0, 0, 5);
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error().describe(), "stack slot 5 is outside the stack");
            EXPECT_EQ(NativeHarness::allowance(), 100u);
        }
        // Variant tests.
        NativeCall maker(std::span<Value> {});
        // Made through a call over an empty stack, which is enough for creating values, and with
        // none of the allowances above still in force.
        Value const beta = *maker.make_native(NAME, Name::Beta);
        Value const text = *Value::string("x");
        Value const hash = Value::hash(NAME_VARIANTS[1].value);
        struct Row {
            char const* name;
            std::vector<Value> args;
            char const* error;
        };
        Row const rows[] = {
            { "integer first", { Value::integer(1), hash }, "expected `::test::Name`, found `i64` (argument #0)" },
            { "text second", { beta, text }, "expected `Hash`, found `String` (argument #1)" },
            { "three arguments", { beta, hash, hash }, "3 arguments given where 2 were expected" },
            { "both wrong", { Value::integer(1), text }, "expected `::test::Name`, found `i64` (argument #0)" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            NativeHarness h(row.args);
            // One more slot for the output. It lands at index args.size(), which is why that
            // number is passed below both as the count and as the output slot.
            h.stack().push_back(Value());
            Status s = h.call(name_is_variant, 0, row.args.size(), row.args.size());
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error().describe(), row.error);
        }
        // The borrow taken for the first argument ends with the call.
        EXPECT_TRUE(beta.borrow_mut<Name>(NAME));
        // An exclusively borrowed value.
        {
            // The harness's copy of `beta` refers to the same object, so the exclusive borrow held
            // here stands in the way of the handler's shared one.
            auto held = beta.borrow_mut<Name>(NAME);
            ASSERT_TRUE(held);
            NativeHarness h({ beta, hash, Value() });
            Status s = h.call(name_is_variant, 0, 2, 2);
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error().kind(), VmErrorKind::Access);
            EXPECT_EQ(s.error().describe(), "`::test::Name` is borrowed for writing (argument #0)");
        }
        // The answer.
        for (std::size_t i = 0; i < 3; ++i) {
            // The value is Beta, so just the middle hash is answered with true.
            NativeHarness h({ beta, Value::hash(NAME_VARIANTS[i].value), Value() });
            ASSERT_TRUE(h.call(name_is_variant, 0, 2, 2));
            EXPECT_EQ(h.slot(2).as_bool(), i == 1);
        }
        // The right variant name under the wrong type: the answer is false, not an error.
        NativeHarness h({ beta, Value::hash(variant_hash({ "test", "Other" }, "Beta").value), Value() });
        ASSERT_TRUE(h.call(name_is_variant, 0, 2, 2));
        EXPECT_EQ(h.slot(2).as_bool(), false);
        // Taking the payload out marks the object; a later borrow says so.
        Value const taken = *maker.make_native(NAME, Name::Gamma);
        EXPECT_EQ(taken.take_native<Name>(NAME).value(), Name::Gamma);
        EXPECT_EQ(taken.borrow_ref<Name>(NAME).error().describe(), "`::test::Name` was moved");
    }

    // --- Registration ------------------------------------------------------------------

    TEST(RuneNatives, RegistrationRefusals)
    {
        Module m({ "test" });
        // Counts how often the hook runs, to show that a refused declaration is turned down before
        // its hook is called.
        int hooks = 0;
        auto counting = [&hooks](Module& mod) {
            ++hooks;
            return declare_name(mod);
        };
        ASSERT_TRUE(m.declare_type(NAME, counting));
        auto again = m.declare_type(NAME, counting);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().message, "conflicting type `::test::Name`");
        EXPECT_EQ(hooks, 1);
        // A different hash with the path already taken. It is refused as well, so the path counts
        // as a conflict by itself.
        TypeDesc const same_path { Hash { 1 }, NAME_PATH, write_name };
        EXPECT_FALSE(m.declare_type(same_path, counting));
        EXPECT_EQ(hooks, 1);

        struct Row {
            char const* name;
            Result<void, ContextError> result;
            char const* message;
        };
        std::string_view const names[] = { "A" };
        // The calls run while the table is being built, on the module declared above, and the loop
        // then reads the stored results. make_enum, type_meta and variant_meta return something
        // other than void on success, so those rows make the call a second time to get the error
        // into the common type. Name has variants 0 to 2, so index 3 is the first one past the
        // end.
        Row const rows[] = {
            { "a second is-variant function", m.associated_function(Protocol::IS_VARIANT, NAME, name_is_variant),
                "`IS_VARIANT` of ::test::Name already exists" },
            { "a type declared elsewhere", m.associated_function(Protocol::DISPLAY, HANDLE, name_display),
                "missing type `::test::Handle`" },
            { "a second specification",
                (*m.type_meta(NAME.hash))->make_enum(names).has_value()
                    ? Result<void, ContextError> {}
                    : Result<void, ContextError>(fail((*m.type_meta(NAME.hash))->make_enum(names).error())),
                "type ::test::Name is already specified" },
            { "a kind set twice", (*m.type_meta(NAME.hash))->variants().set_kind(1, VariantKind::Unit),
                "variant `Beta` of ::test::Name is already described" },
            { "a kind past the end", (*m.type_meta(NAME.hash))->variants().set_kind(3, VariantKind::Unit),
                "missing variant 3 of ::test::Name" },
            { "a second constructor", (*m.variant_meta(NAME.hash, 2))->set_constructor(construct<Name::Gamma>),
                "constructor of `Gamma` of ::test::Name already exists" },
            { "variant meta past the end",
                m.variant_meta(NAME.hash, 3) ? Result<void, ContextError> {}
                                             : Result<void, ContextError>(fail(m.variant_meta(NAME.hash, 3).error())),
                "missing variant 3 of ::test::Name" },
            { "type meta of an unknown hash",
                m.type_meta(Hash { 42 }) ? Result<void, ContextError> {}
                                         : Result<void, ContextError>(fail(m.type_meta(Hash { 42 }).error())),
                "missing type" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            ASSERT_FALSE(row.result);
            EXPECT_EQ(row.result.error().message, row.message);
        }
    }

    TEST(RuneNatives, ARefusalLeavesWhatEarlierStepsMade)
    {
        // Steps: declare 1, is-variant 2, type meta 3, enum 4, kinds 5-7,
        // then per variant its meta and its constructor (8-13).
        {
            Module m({ "test" });
            testing::refuse_building_at(4);
            auto r = m.declare_type(NAME, declare_name);
            // Passing 0 turns the refusal off again. It is done before the assertions, which may
            // leave the test early and would otherwise leave it set for later tests.
            testing::refuse_building_at(0);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message, "out of memory while building the module");
            ModuleMeta const meta = m.meta();
            // Steps 1 to 3 went through, so the type and its IS_VARIANT function are there; step 4
            // was to add the variants, so there are none.
            ASSERT_EQ(meta.types.size(), 1u);
            EXPECT_EQ(meta.types[0].protocols, std::vector<std::string> { "IS_VARIANT" });
            EXPECT_TRUE(meta.types[0].variants.empty());
        }
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            Module m({ "test" });
            // The constructors are steps 9, 11 and 13. For i = 1, step 11 is refused: Alpha has
            // its constructor, and Beta and Gamma have none.
            testing::refuse_building_at(9 + 2 * i);
            auto r = m.declare_type(NAME, declare_name);
            testing::refuse_building_at(0);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message, "out of memory while building the module");
            std::vector<bool> expected(3, false);
            for (std::size_t k = 0; k < i; ++k)
                expected[k] = true;
            EXPECT_EQ(m.meta().types[0].constructors, expected);
        }
    }

    TEST(RuneNatives, MetaReadsBackInRegistrationOrder)
    {
        Module const m = test_module();
        ModuleMeta const meta = m.meta();
        // In order Name, Other, Handle, Countdown and Counter, so index 2 below is Handle.
        ASSERT_EQ(meta.types.size(), 5u);
        EXPECT_EQ(meta.types[0].full_name, "::test::Name");
        EXPECT_EQ(meta.types[0].variants, (std::vector<std::string> { "Alpha", "Beta", "Gamma" }));
        EXPECT_EQ(meta.types[0].constructors, std::vector<bool>(3, true));
        EXPECT_EQ(meta.types[2].getters, (std::vector<std::string> { "id", "label" }));
        // The two methods of Handle and the two free functions. Protocol functions and field
        // getters are not counted here.
        ASSERT_EQ(meta.functions.size(), 4u);
        EXPECT_EQ(meta.functions[0].full_name, "::test::Handle::label");
        EXPECT_EQ(meta.functions[0].args, ArgNames { "self" });
        EXPECT_EQ(meta.functions[0].docs, (DocLines { " The handle's label.", " Never empty." }));
        EXPECT_EQ(meta.functions[1].full_name, "::test::Handle::rename");
        EXPECT_EQ(meta.functions[1].args, (ArgNames { "self", "label" }));
        EXPECT_EQ(meta.functions[1].docs, DocLines { " Gives the handle a new label." });
        EXPECT_EQ(meta.functions[2].full_name, "::test::handle");
        // A copy of the module calls the same handlers.
        Module const copy = m;
        Context a;
        Context b;
        ASSERT_TRUE(a.install(m));
        ASSERT_TRUE(b.install(copy));
        EXPECT_EQ(a.find("test::handle")->handler, b.find("test::handle")->handler);
        // The context already has these items from `m`, so the copy is refused even though its
        // handlers are the same.
        EXPECT_FALSE(a.install(copy));

        // A structure of named fields, as the note type is.
        Module notes({ "test" });
        TypeDesc const note { type_hash({ "test", "Note" }), ItemPath { "test", "Note" }, nullptr };
        std::string_view const fields[] = { "path", "title" };
        ASSERT_TRUE(notes.declare_type(note));
        ASSERT_TRUE(notes.struct_fields(note, fields));
        EXPECT_EQ(notes.meta().types[0].fields, (std::vector<std::string> { "path", "title" }));
        // Like an enum's variants, the fields of a type can be given once; a second call is
        // refused even with the same names.
        EXPECT_EQ(notes.struct_fields(note, fields).error().message, "type ::test::Note is already specified");
    }

    // --- Scripts ------------------------------------------------------------------------

    TEST(RuneNatives, FromScripts)
    {
        Context const context = test_context();
        struct Row {
            char const* name;
            char const* source;
            char const* expected;
        };
        // The words before the colon in an expected error give its kind: "compile" for names that
        // do not resolve, "missing" for an absent method or field, "unsupported" for an operation
        // the type has no function for. A method can also be called by its path with the receiver
        // first, and a receiver of the wrong type is then reported as argument #0.
        Row const rows[] = {
            { "a variant takes its own arm",
                "fn main() { match test::Name::Beta { test::Name::Alpha => 1, test::Name::Beta => 2, _ => 3 } }", "2" },
            { "through use", "use test::Name; fn main() { match Name::Gamma { Name::Gamma => 1, _ => 2 } }", "1" },
            { "is",
                "fn main() { (test::Name::Alpha is test::Name, test::Name::Alpha is test::Other, 1 is test::Name) }",
                "(true, false, false)" },
            { "a getter", "fn main() { let h = test::handle(7); (h.id, h.label) }", "(7, \"handle\")" },
            { "instance functions", "fn main() { let h = test::handle(1); h.rename(\"new\"); h.label() }", "\"new\"" },
            { "an instance function by its path, the receiver first",
                "fn main() { let h = test::handle(1); test::Handle::rename(h, \"new\"); test::Handle::label(h) }",
                "\"new\"" },
            { "an instance function by its path given another type",
                "fn main() { test::Handle::label(test::Name::Beta) }",
                "type mismatch: expected `::test::Handle`, found `::test::Name` (argument #0)" },
            { "an instance function's own errors", "fn main() { test::handle(1).rename(2) }",
                "type mismatch: expected `String`, found `i64` (argument #1)" },
            { "a missing method", "fn main() { test::handle(1).nope() }",
                "missing: no method `nope` on `::test::Handle`" },
            { "a getter-only field cannot be assigned", "fn main() { let h = test::handle(1); h.id = 2; }",
                "unsupported: field `id` of `::test::Handle` cannot be assigned" },
            { "a missing field", "fn main() { test::handle(1).size }",
                "missing: missing field `size` on `::test::Handle`" },
            { "display", "fn main() { `${test::Name::Beta}!` }", "\"Beta!\"" },
            { "no display", "fn main() { `${test::handle(1)}` }", "unsupported: `::test::Handle` cannot be displayed" },
            { "equality", "fn main() { (test::Name::Beta == test::Name::Beta, test::Name::Beta == test::Name::Alpha) }",
                "(true, false)" },
            { "no equality", "fn main() { test::handle(1) == test::handle(1) }",
                "unsupported: `::test::Handle` cannot be compared with `==`" },
            { "two native types", "fn main() { test::Name::Beta == test::Other::Beta }",
                "unsupported: `==` cannot compare `::test::Name` and `::test::Other`" },
            { "clone", "fn main() { let a = test::Name::Beta; let b = clone(a); (b == a, `${b}`) }",
                "(true, \"Beta\")" },
            { "no clone", "fn main() { clone(test::handle(1)) }", "unsupported: `::test::Handle` cannot be cloned" },
            { "for over a native iterable", "fn main() { let v = []; for i in test::countdown(3) { v.push(i); } v }",
                "[2, 1, 0]" },
            { "for over a native value without iteration", "fn main() { for i in test::handle(1) {} }",
                "unsupported: `::test::Handle` cannot be iterated" },
            { "a variant that does not exist", "fn main() { test::Name::Delta }",
                "compile: no item named `test::Name::Delta`" },
            { "two native globs", "use test::*; use test::inner::*; fn main() { handle(1) }",
                "compile: `handle` is ambiguous: `test::handle` or `test::inner::handle`" },
        };
        // A second `handle` under `test::inner`, needed by the last row, where two globs bring in
        // both. The other rows do not import `test::inner`, so it does not affect them.
        Module inner({ "test", "inner" });
        ASSERT_TRUE(inner.function("handle", handle_make));
        Context with_inner = test_context();
        ASSERT_TRUE(with_inner.install(inner));
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(outcome_of(run_crate({ { "main.rn", row.source } }, with_inner)), row.expected);
        }
    }

    TEST(RuneNatives, PatternsAskOnlyTheirOwnType)
    {
        Context const context = test_context();
        g_name_tests = 0;
        g_other_tests = 0;
        // Only the third arm of the first match may ask name_is_variant: the value is a Name
        // there, and the arms before it belong to other types. In `b` the value is a script enum
        // and in `d` an integer, so no native test is asked. In `c`, asking Name about an Other
        // would abort the process. That makes one call in all, and the results 3, 3, 2 and 2.
        auto r
            = run_crate({ { "main.rn",
                            "enum Local { Beta }\n"
                            "fn main() {\n"
                            "    let a = match test::Name::Beta { test::Other::Beta => 1, Local::Beta => 2, "
                            "test::Name::Beta => 3, _ => 4 };\n"
                            "    let b = match Local::Beta { test::Name::Beta => 1, test::Other::Beta => 2, _ => 3 };\n"
                            "    let c = match test::Other::Beta { test::Name::Beta => 1, _ => 2 };\n"
                            "    let d = match 5 { test::Name::Beta => 1, _ => 2 };\n"
                            "    (a, b, c, d)\n"
                            "}\n" } },
                context);
        EXPECT_EQ(outcome_of(r), "(3, 3, 2, 2)");
        EXPECT_EQ(g_name_tests, 1);
        EXPECT_EQ(g_other_tests, 0);
    }

    TEST(RuneNatives, EachEvaluationMakesANewObject)
    {
        Context const context = test_context();
        auto r = run_crate(
            { { "main.rn",
                "fn arm(v) { match v { test::Name::Gamma => 1, _ => 0 } }\n"
                "fn main() { let a = test::Name::Gamma; let b = test::Name::Gamma; (a, b, arm(a), arm(b)) }\n" } },
            context);
        ASSERT_TRUE(r.value) << outcome_of(r);
        auto items = r.value->tuple_items();
        ASSERT_TRUE(items);
        std::span<Value const> const list = **items;
        ASSERT_EQ(list.size(), 4u);
        // The same path evaluated twice gives two objects. The arm still matches both, since it
        // goes by variant and not by identity.
        EXPECT_NE(list[0].raw_object(), list[1].raw_object());
        EXPECT_EQ(list[2].as_i64(), 1);
        EXPECT_EQ(list[3].as_i64(), 1);
    }

    TEST(RuneNatives, CloneIsChargedLikeMaking)
    {
        Context const context = test_context();
        Sources sources;
        sources.insert({ "main.rn", "fn copy(v) { clone(v) }", {} });
        Diagnostics diagnostics;
        auto unit = build(sources, context, diagnostics);
        ASSERT_TRUE(unit);
        Vm vm(*context.runtime(), *unit);
        Value const fn = *vm.lookup_function("copy");
        NativeCall maker(std::span<Value> {});
        Value const v = *maker.make_native(NAME, Name::Alpha);
        // Runs the copy under a given allowance. What is left has to be read before the lambda
        // returns, because the end of the scope restores the allowance that was in force before.
        auto call = [&](std::size_t allowance, std::size_t& left) {
            memory::Scope const scope(allowance);
            Value args[] = { v };
            auto result = vm.call(fn, args);
            left = memory::left();
            return result;
        };
        std::size_t left = 0;
        // The first call grows the interpreter's stack; later ones do not.
        ASSERT_TRUE(call(1 << 20, left));
        // The limit seen for the constructor applies to a clone: 31 bytes are refused and stay
        // untouched, and 32 are just enough.
        auto refused = call(31, left);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), VmErrorKind::Memory);
        EXPECT_EQ(left, 31u);
        auto copied = call(32, left);
        ASSERT_TRUE(copied);
        EXPECT_EQ(left, 0u);
        // A new object with the same payload, not a second reference to the first.
        EXPECT_NE(copied->raw_object(), v.raw_object());
        EXPECT_EQ(**copied->borrow_ref<Name>(NAME), Name::Alpha);
    }

    // --- The typed adapter ------------------------------------------------------------

    TEST(RuneNatives, TypedAdapter)
    {
        // Each function is registered with a kind per argument and a plain lambda. The adapter
        // checks and converts the arguments before the lambda runs and turns what it returns into
        // a script value.
        Module m({ "t" });
        ASSERT_TRUE(
            m.function("read", Arg::Text, [](NativeCall&, std::string_view path) -> Result<std::string, std::string> {
                // A failure in the outer Result is not a value the script can match on: it ends
                // the run as a panic with this text.
                if (path.empty())
                    return fail(std::string("the path is empty"));
                return std::string(path) + "!";
            }));
        // An unsigned argument is accepted as long as it fits an i64: `2u64` does, while
        // 9223372036854775808 is one too many and is reported as out of range.
        ASSERT_TRUE(m.function("add", Arg::Integer, Arg::Integer,
            [](NativeCall&, int64_t a, int64_t b) -> Result<int64_t, std::string> { return a + b; }));
        // `Any` hands the value over unchecked, and an optional result reaches the script as Some
        // or None.
        ASSERT_TRUE(m.function("either", Arg::Boolean, Arg::Any,
            [](NativeCall&, bool b, Value v) -> Result<std::optional<Value>, std::string> {
                return b ? std::optional<Value>(std::move(v)) : std::nullopt;
            }));
        // Of the two Results, the inner one is the script's own Ok or Err. The outer one would
        // panic, as in `read`.
        ASSERT_TRUE(m.function("parse", Arg::Text,
            [](NativeCall&, std::string_view s) -> Result<Result<int64_t, std::string>, std::string> {
                if (s == "1")
                    return Result<int64_t, std::string>(1);
                return Result<int64_t, std::string>(fail(std::string("not one")));
            }));
        // Calls back into the script. An error in there is turned into text and so becomes this
        // function's own failure.
        ASSERT_TRUE(m.function("call", Arg::Function, [](NativeCall& cx, Value f) -> Result<Value, std::string> {
            auto r = cx.call(f, {});
            if (!r)
                return fail(r.error().describe());
            return *r;
        }));
        // The kind says integer and the lambda takes text. The mismatch is found when the function
        // is registered, before any script could call it.
        auto wrong = m.function(
            "bad", Arg::Integer, [](NativeCall&, std::string_view) -> Result<void, std::string> { return {}; });
        ASSERT_FALSE(wrong);
        EXPECT_EQ(wrong.error().message, "`t::bad`: argument #0 is not taken as its kind says");
        Context context = Context::with_std();
        ASSERT_TRUE(context.install(m));

        struct Row {
            char const* name;
            char const* source;
            char const* expected;
        };
        Row const rows[] = {
            { "text", "t::read(\"a\")", "\"a!\"" },
            { "a failure text panics", "t::read(\"\")", "panic: Panicked: the path is empty" },
            { "no argument", "t::read()", "argument count: 0 arguments given where 1 were expected" },
            { "text wants a String", "t::read(1)", "type mismatch: expected `String`, found `i64` (argument #0)" },
            { "integers", "(t::add(1, 2u64), t::add(-1, 9223372036854775807u64))", "(3, 9223372036854775806)" },
            { "a float at position 0", "t::add(1.0, 2)", "type mismatch: expected `i64`, found `f64` (argument #0)" },
            { "a u64 past i64", "t::add(1, 9223372036854775808u64)",
                "out of range: 9223372036854775808 is out of range for `i64` (argument #1)" },
            { "boolean and any", "(t::either(true, [1]), t::either(false, 1))", "(Some([1]), None)" },
            { "boolean wants a bool", "t::either(1, 1)", "type mismatch: expected `bool`, found `i64` (argument #0)" },
            { "a parse outcome", "(t::parse(\"1\"), t::parse(\"2\"))", "(Ok(1), Err(\"not one\"))" },
            { "a function", "t::call(|| 5)", "5" },
            { "function wants a function", "t::call(5)",
                "type mismatch: expected `Function`, found `i64` (argument #0)" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            // The source is a bare expression, which is wrapped in a `main` here so that its value
            // is the outcome.
            EXPECT_EQ(
                outcome_of(run_crate({ { "main.rn", std::string("fn main() { ") + row.source + " }" } }, context)),
                row.expected);
        }

        // A Text argument borrowed exclusively elsewhere.
        Value const text = *Value::string("a");
        // Held until the end of the test. The harness has its own Value for the same String, so
        // the adapter cannot borrow the text for reading and fails with an access error.
        heap::WriteBorrow const held(text.raw_object());
        NativeHarness h({ text, Value() });
        // Calls the handler as the context stores it, with no script in between, so that the slots
        // can be set up by hand.
        Status s = h.call(*context.find("t::read")->handler, 0, 1, 1);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().kind(), VmErrorKind::Access);
        EXPECT_EQ(s.error().describe(), "`String` is borrowed for writing (argument #0)");
        // A result that cannot be made fails the call.
        NativeHarness tight({ *Value::string("a"), Value() });
        // The argument was made before this scope began, so with an allowance of 0 it is the
        // returned text that cannot be made.
        memory::Scope const none(0);
        Status refused = tight.call(*context.find("t::read")->handler, 0, 1, 1);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), VmErrorKind::Memory);
    }

} // namespace natives_tests
} // namespace rune
