// The script name types: their tables against the owners' lists, their
// registration, their constructors and variant test by the native-call
// rules, and how scripts see them.

#include "wendle_script/names/color.hpp"
#include "wendle_script/names/command.hpp"
#include "wendle_script/names/event.hpp"
#include "wendle_script/names/icon.hpp"
#include "wendle_script/names/install.hpp"
#include "wendle_script/names/key.hpp"
#include "wendle_script/names/method.hpp"
#include "wendle_script/names/name_of.hpp"
#include "wendle_script/names/zone.hpp"

#include "support/native_harness.hpp"
#include "support/script.hpp"

#include "rune/build.hpp"
#include "rune/context.hpp"
#include "rune/heap.hpp"
#include "rune/memory.hpp"
#include "wendle_script/host/modules.hpp"
#include "wendle_script/note.hpp"
#include "wendle_script/values.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/theme/theme.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace names_tests {

// Counted on the test's own thread only: threads an earlier test left
// running (a fetch pool, a script) allocate as they please meanwhile.
thread_local bool g_counting_names = false;
// Atomic because the counter is one for the whole program, while the flag that opens it is one per
// thread. Relaxed adds are enough: the tests here raise the flag, make the calls and read the
// total on one and the same thread, so no order between threads matters.
std::atomic<std::size_t> g_name_allocations { 0 };

// The replaced new operators below all end up here, so one place counts them. A size of 0 is
// raised to 1 because malloc(0) may return null, while operator new must return a non-null pointer
// or throw. Failure is reported by throwing, which the nothrow forms turn back into null.
void* counted_new(std::size_t size)
{
    if (g_counting_names)
        g_name_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace names_tests

// This replaces the global operator for the entire test program, not just for this file's tests.
// It therefore has to stand at global scope, and it must stay cheap and free of anything that
// itself calls new, which would recurse.
void* operator new(std::size_t size)
{
    return names_tests::counted_new(size);
}
void* operator new[](std::size_t size)
{
    return names_tests::counted_new(size);
}
// Every new form is replaced, as the deletes below free with std::free.
void* operator new(std::size_t size, std::nothrow_t const&) noexcept
{
    // The function is noexcept, so a std::bad_alloc that left it would end the program. Catching
    // it here keeps the nothrow contract: null means no memory.
    try {
        return names_tests::counted_new(size);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    try {
        return names_tests::counted_new(size);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
// The size the compiler passes is ignored, since std::free finds the extent of a malloc block by
// itself.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace wendle_script::names {
namespace names_tests {

    using ::names_tests::g_counting_names;
    using ::names_tests::g_name_allocations;

    using rune::testkit::NativeHarness;
    using rune::testkit::outcome_of;
    using rune::testkit::run_crate;

    // --- The tables against their owners -----------------------------------------------

    TEST(ScriptNames, CommandIdsAreTheKeymapsInTheirOwnOrder)
    {
        namespace keymap = wendle_ui::keymap;
        // Collects the distinct commands that the ids lead to. If two ids gave the same command,
        // the set would end up smaller than COUNT, and the size check after the loop would fail.
        std::set<keymap::Command> found;
        std::size_t moved = 0;
        for (std::size_t i = 0; i < CommandName::COUNT; ++i) {
            std::string_view const id = CommandName::name(*CommandName::from_index(i));
            std::optional<keymap::Command> command = keymap::from_id(id);
            ASSERT_TRUE(command) << id;
            found.insert(*command);
            // The comparison gives 0 or 1, so this counts the places where the two tables hold
            // different commands under the same number. The total is pinned at 60 below: a command
            // moved in one table but not in the other usually shows up there, even when its id
            // still resolves.
            moved += keymap::ALL_COMMANDS[i] != *command;
        }
        EXPECT_EQ(found.size(), CommandName::COUNT);
        EXPECT_EQ(keymap::ALL_COMMANDS.size(), CommandName::COUNT);
        EXPECT_EQ(moved, 60u);
        // COUNT is one past the last number and gives an empty optional. The loops in these tests
        // dereference from_index without a check because their index stays below COUNT.
        EXPECT_FALSE(CommandName::from_index(CommandName::COUNT));

        struct Row {
            std::size_t number;
            std::string_view id;
            std::string_view keymap_id;
        };
        // Each row gives a number, the id the script type has there and the id the keymap has
        // there. Number 0 agrees in both, but 23 is note.copy_path for scripts and note.extract in
        // the keymap. A script command's number is thus no index into ALL_COMMANDS; the way from
        // one to the other is the id, through from_id.
        Row const rows[] = {
            { 0, "quick_open", "quick_open" },
            { 23, "note.copy_path", "note.extract" },
            { 46, "board.tool.select", "open_today" },
            { 126, "select_all", "table.row_above" },
            { 144, "table.sort_descending", "add_cursor_below" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.number);
            EXPECT_EQ(CommandName::name(*CommandName::from_index(row.number)), row.id);
            EXPECT_EQ(keymap::id(keymap::ALL_COMMANDS[row.number]), row.keymap_id);
        }
        // Variant names and ids are separate columns, and one can't be computed from the other:
        // ConnectServer has the id vault.connect and PickIconPack has theme.pick_icons. These
        // checks catch a row whose variant and id have drifted apart, which a test of the ids
        // alone would miss.
        EXPECT_EQ(CommandName::name(CommandName::ConnectServer), "vault.connect");
        EXPECT_EQ(CommandName::name(CommandName::FocusMode), "view.focus");
        EXPECT_EQ(CommandName::name(CommandName::PickIconPack), "theme.pick_icons");
        EXPECT_EQ(CommandName::name(CommandName::TableDelete), "table.delete");
        EXPECT_EQ(CommandName(CommandName::NewNote).index(), 18u);
    }

    TEST(ScriptNames, IconIdsAreTheIconSetsBuiltIns)
    {
        using wendle_ui::icons::Icon;
        // An assertion that stops the test, since the loop reads Icon::ALL at every number below
        // COUNT and would run past its end if the icon set were shorter. Unlike the commands,
        // icons must agree place by place, so a new built-in icon needs its row here at the same
        // position.
        ASSERT_EQ(IconName::COUNT, Icon::ALL.size());
        for (std::size_t i = 0; i < IconName::COUNT; ++i)
            EXPECT_EQ(IconName::name(*IconName::from_index(i)), Icon::ALL[i].name()) << i;
        EXPECT_EQ(IconName(IconName::Plus).index(), 0u);
        EXPECT_EQ(IconName::name(IconName::Plus), "plus");
        EXPECT_EQ(IconName::name(IconName::Type), "type");
        EXPECT_EQ(IconName::name(IconName::Strikethrough), "strikethrough");
        // Two spot checks late in the table. A row put in or taken out anywhere before them shifts
        // these numbers, even if the icon set was changed in the same way.
        EXPECT_EQ(IconName(IconName::TextColor).index(), 102u);
        EXPECT_EQ(IconName::name(IconName::TextColor), "text-color");
        EXPECT_EQ(IconName(IconName::FileArchive).index(), 108u);
        EXPECT_EQ(IconName::name(IconName::FileArchive), "file-archive");
    }

    TEST(ScriptNames, ColorKeysAreTheThemesSlotsButMath)
    {
        namespace theme = wendle_ui::theme;
        std::vector<std::string_view> expected;
        // Builds the expected list in the theme's own field order with math left out. The whole
        // vectors are compared further down, so a missing key, an extra key and a swapped pair all
        // fail. A new theme field needs a colour name at the matching place.
        for (theme::Field const& field : theme::FIELDS) {
            if (field.key != "math")
                expected.push_back(field.key);
        }
        std::vector<std::string_view> keys;
        theme::Theme const dark = theme::Theme::dark();
        for (std::size_t i = 0; i < ColorName::COUNT; ++i) {
            std::string_view const key = ColorName::name(*ColorName::from_index(i));
            keys.push_back(key);
            // Besides being listed, a key has to be one the theme answers when asked by text. The
            // dark theme stands in for the lookup; which colour comes back is not looked at.
            EXPECT_TRUE(dark.color_at(key)) << key;
        }
        EXPECT_EQ(keys, expected);
        struct Row {
            ColorName color;
            std::size_t number;
            std::string_view key;
        };
        Row const rows[] = {
            { ColorName::CalloutNote, 0, "callout_note" },
            { ColorName::Bg, 21, "bg" },
            { ColorName::Accent, 34, "accent" },
            { ColorName::TabBar, 24, "tab_bar" },
            { ColorName::OnAccent, 49, "on_accent" },
            { ColorName::LightboxButton, 54, "lightbox_button" },
        };
        // Ties three things together for one colour: the enumerator, its number and its key. The
        // vector comparison above sees only numbers and keys, so an enumerator pointing at a
        // neighbour's row would get past it.
        for (Row const& row : rows) {
            EXPECT_EQ(row.color.index(), row.number) << row.key;
            EXPECT_EQ(ColorName::name(row.color), row.key);
        }
    }

    TEST(ScriptNames, NameAllocatesNothing)
    {
        // The summed lengths give the loop a result that is used, and the last check needs it: a
        // total above COUNT means the ids average more than one character, so a table of empty
        // strings could not pass as allocating nothing.
        std::size_t length = 0;
        g_name_allocations = 0;
        g_counting_names = true;
        for (std::size_t i = 0; i < CommandName::COUNT; ++i)
            length += CommandName::name(*CommandName::from_index(i)).size();
        // The flag goes down before the first expectation, as the test library may allocate while
        // it compares and reports. Left up, it would also count whatever later tests do on this
        // thread.
        g_counting_names = false;
        EXPECT_EQ(g_name_allocations.load(), 0u);
        EXPECT_GT(length, CommandName::COUNT);
    }

    // --- Registration ------------------------------------------------------------------

    template<typename T> void expect_registered(rune::Module const& module)
    {
        // Works on a module that holds exactly one type, which is why the callers start from a
        // fresh module for each type. The ASSERT in here leaves this helper only; the calling test
        // carries on after it.
        rune::ModuleMeta const meta = module.meta();
        ASSERT_EQ(meta.types.size(), 1u);
        rune::ModuleMeta::Type const& type = meta.types[0];
        EXPECT_EQ(type.full_name, T::FULL_NAME);
        // Both sides are compared as whole lists, so the registered variants must have the names
        // and also the order of T::VARIANTS. The order matters because constructors and ids are
        // found by the variant's number.
        EXPECT_EQ(type.variants, std::vector<std::string>(std::begin(T::VARIANTS), std::end(T::VARIANTS)));
        // One entry per variant, true where a constructor was registered. The parentheses matter:
        // with braces, vector<bool> would take COUNT and true as two elements instead of as a
        // length and a fill value.
        EXPECT_EQ(type.constructors, std::vector<bool>(T::COUNT, true));
        EXPECT_EQ(type.protocols, std::vector<std::string> { "IS_VARIANT" });
        EXPECT_TRUE(type.getters.empty());
        EXPECT_TRUE(type.fields.empty());
        // No documentation and no other function of any kind.
        EXPECT_TRUE(meta.functions.empty());
        // Casting const away is well defined here because the callers pass modules that were not
        // declared const. The lookup goes by the type's hash, and value() throws if the type is
        // not there, which fails the test instead of reading a null description.
        auto const* desc = const_cast<rune::Module&>(module).type_meta(T::type().hash).value();
        for (std::size_t i = 0; i < T::COUNT; ++i)
            EXPECT_EQ(desc->variants()[i].kind(), rune::VariantKind::Unit) << i;
    }

    TEST(ScriptNames, EachTypeRegistersAsAnEnumerationOfUnitVariants)
    {
        {
            // Each type gets its own module under the same root path, so its full name comes out
            // as it does for scripts, and the single-type check in the helper holds.
            rune::Module m({ "wendle" });
            ASSERT_TRUE(m.declare_type(CommandName::type(), CommandName::declare));
            expect_registered<CommandName>(m);
        }
        {
            rune::Module m({ "wendle" });
            ASSERT_TRUE(m.declare_type(IconName::type(), IconName::declare));
            expect_registered<IconName>(m);
        }
        {
            rune::Module m({ "wendle" });
            ASSERT_TRUE(m.declare_type(ColorName::type(), ColorName::declare));
            expect_registered<ColorName>(m);
        }
    }

    TEST(ScriptNames, ASecondDeclarationIsRefusedBeforeTheHookRuns)
    {
        rune::Module m({ "wendle" });
        int runs = 0;
        // Wraps the real hook to count its runs while still registering the type. The second
        // declare_type has to fail on the name conflict before it calls the hook: runs stays at 1,
        // and the first registration is still complete when it is examined at the end.
        auto counting = [&runs](rune::Module& module) {
            ++runs;
            return CommandName::declare(module);
        };
        ASSERT_TRUE(m.declare_type(CommandName::type(), counting));
        auto again = m.declare_type(CommandName::type(), counting);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().message, "conflicting type `::wendle::Command`");
        EXPECT_EQ(runs, 1);
        expect_registered<CommandName>(m);
    }

    TEST(ScriptNames, ARefusedStepEndsTheHookAndKeepsWhatCameBefore)
    {
        // The operations in order: the declaration itself, the variant test,
        // the type's record, the enumeration, 145 kinds, then per variant its
        // record and its constructor.
        constexpr std::size_t MAKE_ENUM = 4;
        // Steps are counted from 1. The enumeration is step 4, the 145 kinds are steps 5 to 149,
        // step 150 is the first variant's record and step 151 its constructor: 4 + 145 + 2 = 151.
        // A step added to or moved within declare changes these constants.
        constexpr std::size_t FIRST_CONSTRUCTOR = MAKE_ENUM + CommandName::COUNT + 2;
        {
            rune::Module m({ "wendle" });
            rune::testing::refuse_building_at(MAKE_ENUM);
            auto r = m.declare_type(CommandName::type(), CommandName::declare);
            // Set back to 0, which is no step's number, directly after the call and before any
            // check. A failing ASSERT returns from the test at once, and a refusal still set would
            // then hit the modules that later tests build.
            rune::testing::refuse_building_at(0);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message, "out of memory while building the module");
            rune::ModuleMeta const meta = m.meta();
            ASSERT_EQ(meta.types.size(), 1u);
            // Steps 1 to 3 went through, so the type and its variant test are in the module, while
            // step 4, which would have added the variants, did not. A failed declare thus leaves a
            // half-built type behind, and its module can't be used as if nothing had happened.
            EXPECT_EQ(meta.types[0].protocols, std::vector<std::string> { "IS_VARIANT" });
            EXPECT_TRUE(meta.types[0].variants.empty());
        }
        {
            rune::Module m({ "wendle" });
            // Every variant takes two steps, so its constructor is two steps after the one before.
            // Here 151 + 2 * 46 = 243 is the constructor of variant 46, and the refusal falls
            // after the constructors of variants 0 to 45 are in.
            rune::testing::refuse_building_at(FIRST_CONSTRUCTOR + 2 * 46);
            auto r = m.declare_type(CommandName::type(), CommandName::declare);
            rune::testing::refuse_building_at(0);
            ASSERT_FALSE(r);
            rune::ModuleMeta const meta = m.meta();
            ASSERT_EQ(meta.types.size(), 1u);
            // The list has an entry for each of the 145 variants even though building stopped
            // early, since the enumeration step had already made them. The first 46 entries are
            // true; variant 46 has its record but no constructor, and those after it have neither.
            std::vector<bool> expected(CommandName::COUNT, false);
            std::fill_n(expected.begin(), 46, true);
            EXPECT_EQ(meta.types[0].constructors, expected);
        }
        // The interpreter's own refusals name the type by its full name.
        {
            rune::Module m({ "wendle" });
            ASSERT_TRUE(m.declare_type(CommandName::type(), CommandName::declare));
            // Calls the hook directly and so goes round the conflict check in declare_type. The
            // refusal comes from a step inside the hook, and only the type's full name is looked
            // for, not the whole wording.
            auto r = CommandName::declare(m);
            ASSERT_FALSE(r);
            EXPECT_NE(r.error().message.find("::wendle::Command"), std::string::npos) << r.error().message;
        }
    }

    // --- Constructors and the variant test -----------------------------------------------

    /// The number a command value on the stack holds.
    std::optional<std::size_t> number_of(rune::Value const& v)
    {
        // The borrow fails when the value is of another type, and that turns into an empty
        // optional, so a wrong result in a slot fails the comparison instead of being read as a
        // command. The number is copied out, and the borrow ends on return.
        auto name = v.borrow_ref<CommandName>(CommandName::type());
        if (!name)
            return std::nullopt;
        return (*name)->index();
    }

    TEST(ScriptNames, ConstructorsFollowTheCallRules)
    {
        // The first, a middle and the last number. The slot starts out holding the integer 5, so a
        // constructor that succeeded without writing its result would be noticed.
        for (std::size_t i : { 0, 46, 144 }) {
            NativeHarness h({ rune::Value::integer(5) });
            // The number is a template argument of construct: each variant has a native function
            // of its own, and a number known only at run time can't select it. Hence the chain of
            // conditions over the three tested cases.
            rune::NativeFn const make = i == 0 ? CommandName::construct<0>
                : i == 46                      ? CommandName::construct<46>
                                               : CommandName::construct<144>;
            ASSERT_TRUE(h.call(make, 0, 0, 0));
            EXPECT_EQ(number_of(h.slot(0)), i);
        }
        // One argument: nothing charged, the slot as it was.
        {
            rune::memory::Scope const allowance(1000);
            NativeHarness h({ rune::Value::integer(7), rune::Value::integer(9) });
            // The arguments of call are the function, the first argument's slot, the argument
            // count and the slot for the result. Here one argument starts at slot 0 and the result
            // would go to slot 1, which still holds 9 afterwards, so the count is checked before
            // anything is made or written.
            rune::Status s = h.call(CommandName::construct<4>, 0, 1, 1);
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error().describe(), "1 arguments given where 0 were expected");
            EXPECT_EQ(h.slot(1).as_i64(), 9);
            EXPECT_EQ(NativeHarness::allowance(), 1000u);
        }
        {
            // An object costs 32 bytes, and 31 is the largest allowance that must refuse it. The
            // refusal takes nothing from the allowance and leaves the 9 in the slot, so a failed
            // constructor has no effect that a script could see.
            rune::memory::Scope const allowance(31);
            NativeHarness h({ rune::Value::integer(9) });
            rune::Status s = h.call(CommandName::construct<4>, 0, 0, 0);
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error().kind(), rune::VmErrorKind::Memory);
            EXPECT_EQ(s.error().describe(), "out of memory: 32 bytes (aligned to 8) could not be allocated");
            EXPECT_EQ(NativeHarness::allowance(), 31u);
            EXPECT_EQ(h.slot(0).as_i64(), 9);
        }
        {
            // The exact fit: 32 bytes allow one object and leave 0. The scope is declared before
            // the harness, so the harness and any object on its stack are destroyed first, while
            // the scope that was charged for them still exists.
            rune::memory::Scope const allowance(32);
            NativeHarness h({ rune::Value() });
            uint64_t const before = NativeHarness::allocations();
            ASSERT_TRUE(h.call(CommandName::construct<4>, 0, 0, 0));
            EXPECT_EQ(NativeHarness::allocations() - before, 1u);
            EXPECT_EQ(NativeHarness::allowance(), 0u);
            // Overwriting the slot drops the last handle to the object, and the 32 bytes come back
            // to the allowance at that moment, not at the end of the scope.
            h.stack()[0] = rune::Value();
            EXPECT_EQ(NativeHarness::allowance(), 32u);
        }
        // Discarded, and a refused slot: the object made and given back.
        {
            // With 100 bytes, one object fits with room to spare. If the discarded object were
            // kept, the reading would be 68 instead of 100, so a leak shows as a number and is not
            // confused with a refusal for lack of memory.
            rune::memory::Scope const allowance(100);
            NativeHarness h;
            ASSERT_TRUE(h.call(CommandName::construct<4>, 0, 0, std::nullopt));
            EXPECT_EQ(NativeHarness::allowance(), 100u);
            rune::Status s = h.call(CommandName::construct<4>, 0, 0, 3);
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error().describe(), "stack slot 3 is outside the stack");
            EXPECT_EQ(NativeHarness::allowance(), 100u);
        }
    }

    TEST(ScriptNames, TheVariantTestComparesTheHashOfTheValuesOwnType)
    {
        // A native call over an empty span has no arguments to read. It serves only as a way to
        // make objects outside any running function.
        rune::NativeCall maker(std::span<rune::Value> {});
        rune::Value const settings = *maker.make_native(CommandName::type(), CommandName(CommandName::Settings));
        // Lays out the stack as the interpreter's call needs it: the value in slot 0, the hash in
        // slot 1 and an empty slot 2 for the answer. The tag is checked before the raw bool is
        // read, so an answer of another kind counts as false. EXPECT is used because ASSERT can't
        // return from a lambda that gives a value.
        auto test = [](rune::Value const& v, rune::Hash hash) {
            NativeHarness h({ v, rune::Value::hash(hash.value), rune::Value() });
            rune::Status s = h.call(CommandName::is_variant, 0, 2, 2);
            EXPECT_TRUE(s);
            return h.slot(2).tag() == rune::Tag::Bool && h.slot(2).raw_bool();
        };
        EXPECT_TRUE(test(settings, CommandName::variant_hash(CommandName::Settings)));
        // The hash computed from the path wendle::Command and the variant's name must equal the
        // one the type gives. The same variant name under another path, test::Name, must not
        // match: the type's path is part of the hash, not just the variant.
        EXPECT_TRUE(test(settings, rune::variant_hash_of(rune::ItemPath { "wendle", "Command" }, "Settings")));
        EXPECT_FALSE(test(settings, CommandName::variant_hash(CommandName::QuickOpen)));
        EXPECT_FALSE(test(settings, rune::variant_hash_of(rune::ItemPath { "test", "Name" }, "Settings")));

        // A name both types have tests false against the other's.
        rune::Value const icon_text = *maker.make_native(IconName::type(), IconName(IconName::Text));
        rune::Value const color_text = *maker.make_native(ColorName::type(), ColorName(ColorName::Text));
        // Takes the test function as a parameter because each name type has its own is_variant,
        // which accepts values of that type only. Icon::Text and Color::Text are then each held
        // against the other's hash, which must give a plain false and not an error.
        auto test_as = [](auto is_variant, rune::Value const& v, rune::Hash hash) {
            NativeHarness h({ v, rune::Value::hash(hash.value), rune::Value() });
            EXPECT_TRUE(h.call(is_variant, 0, 2, 2));
            return h.slot(2).raw_bool();
        };
        EXPECT_TRUE(test_as(IconName::is_variant, icon_text, IconName::variant_hash(IconName::Text)));
        EXPECT_FALSE(test_as(IconName::is_variant, icon_text, ColorName::variant_hash(ColorName::Text)));
        EXPECT_TRUE(test_as(ColorName::is_variant, color_text, ColorName::variant_hash(ColorName::Text)));
        EXPECT_FALSE(test_as(ColorName::is_variant, color_text, IconName::variant_hash(IconName::Text)));
        EXPECT_FALSE(test_as(ColorName::is_variant, color_text, ColorName::variant_hash(ColorName::TextMuted)));

        rune::Value const hash = rune::Value::hash(CommandName::variant_hash(CommandName::Settings).value);
        rune::Value const text = *rune::Value::string("settings");
        struct Row {
            char const* name;
            std::vector<rune::Value> args;
            char const* error;
        };
        // The last row has both arguments wrong and expects the error about argument #0, which
        // fixes the order of the checks: the value before the hash. The row with three arguments
        // holds a valid pair and still fails, so the count alone is enough to refuse.
        Row const rows[] = {
            { "integer first", { rune::Value::integer(4), hash },
                "expected `::wendle::Command`, found `i64` (argument #0)" },
            { "another name type first", { icon_text, hash },
                "expected `::wendle::Command`, found `::wendle::Icon` (argument #0)" },
            { "text second", { settings, text }, "expected `Hash`, found `String` (argument #1)" },
            { "three arguments", { settings, hash, hash }, "3 arguments given where 2 were expected" },
            { "both wrong", { rune::Value::integer(4), text },
                "expected `::wendle::Command`, found `i64` (argument #0)" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            NativeHarness h(row.args);
            // The extra integer sits right after the arguments, in the slot named for the result.
            // For the row with three arguments that is slot 3. It must still be 1 after the
            // refused call.
            h.stack().push_back(rune::Value::integer(1));
            rune::Status s = h.call(CommandName::is_variant, 0, row.args.size(), row.args.size());
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error().describe(), row.error);
            EXPECT_EQ(h.slot(row.args.size()).as_i64(), 1);
        }
        // The read borrow of the first argument ended with the call.
        EXPECT_TRUE(settings.borrow_mut<CommandName>(CommandName::type()));
        {
            // The harness receives a copy of the value, and the copy refers to the same object, so
            // holding settings for writing blocks the test's read borrow too. The answer is an
            // access error, not false: a match on a held value fails and doesn't fall through to
            // another arm.
            auto held = settings.borrow_mut<CommandName>(CommandName::type());
            NativeHarness h({ settings, hash, rune::Value() });
            rune::Status s = h.call(CommandName::is_variant, 0, 2, 2);
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error().kind(), rune::VmErrorKind::Access);
        }
        // Testing allocates nothing of the interpreter's.
        {
            // With an allowance of 0, any memory charged by the interpreter would be refused, and
            // the unchanged allocation count confirms that none was tried. The settings object was
            // made before this scope and costs nothing here.
            rune::memory::Scope const allowance(0);
            uint64_t const before = NativeHarness::allocations();
            EXPECT_TRUE(test(settings, CommandName::variant_hash(CommandName::Settings)));
            EXPECT_EQ(NativeHarness::allocations(), before);
        }
    }

    // --- From scripts --------------------------------------------------------------------

    rune::Context const& names_context()
    {
        // Built once, on first use, and shared by the tests that call this. Only the three types
        // they need are declared, in a module made by hand, so these tests don't depend on install
        // or on the host's module. A failed step is reported with EXPECT, as the lambda has to
        // return a context.
        static rune::Context const context = [] {
            rune::Context c = rune::Context::with_std();
            rune::Module m({ "wendle" });
            EXPECT_TRUE(m.declare_type(IconName::type(), IconName::declare));
            EXPECT_TRUE(m.declare_type(ColorName::type(), ColorName::declare));
            EXPECT_TRUE(m.declare_type(CommandName::type(), CommandName::declare));
            EXPECT_TRUE(c.install(m));
            return c;
        }();
        return context;
    }

    std::string run_script(std::string const& body)
    {
        std::string const source = "use wendle::{Color, Command, Icon};\n" + body;
        return outcome_of(run_crate({ { "main.rn", source } }, names_context()));
    }

    TEST(ScriptNames, ScriptsMakeAndMatchNames)
    {
        struct Row {
            char const* name;
            char const* source;
            char const* expected;
        };
        // In the row about icons and colours, the right arms give 1 + 2 + 3 + 4 + 5 = 15 and 10 +
        // 20 + 30 + 40 + 50 = 150, together 165. An icon taken for a colour or the reverse would
        // add 100 and a value matching no arm 1000, so the sum also tells which kind of mistake
        // happened.
        Row const rows[] = {
            { "its own arm",
                "fn main() { match Command::NewNote { Command::QuickOpen => 1, Command::NewNote => 2, _ => 3 } }",
                "2" },
            { "two makings, two objects, one arm",
                "fn arm(c) { match c { Command::NewNote => 1, _ => 0 } }\n"
                "fn main() { let a = Command::NewNote; let b = Command::NewNote; (arm(a), arm(b)) }",
                "(1, 1)" },
            { "a script's own enum is another type",
                "enum E { NewNote }\n"
                "fn main() { (match E::NewNote { Command::NewNote => 1, _ => 0 },"
                " match Command::NewNote { E::NewNote => 1, _ => 0 }) }",
                "(0, 0)" },
            { "icons and colours of the same names never match each other",
                "fn icon(v) { match v { Color::Sidebar => 100, Color::Text => 100, Color::Heading => 100,"
                " Color::Link => 100, Color::Tag => 100, Icon::Sidebar => 1, Icon::Text => 2, Icon::Heading => 3,"
                " Icon::Link => 4, Icon::Tag => 5, _ => 1000 } }\n"
                "fn color(v) { match v { Icon::Sidebar => 100, Icon::Text => 100, Icon::Heading => 100,"
                " Icon::Link => 100, Icon::Tag => 100, Color::Sidebar => 10, Color::Text => 20,"
                " Color::Heading => 30, Color::Link => 40, Color::Tag => 50, _ => 1000 } }\n"
                "fn main() { let n = 0;"
                " for v in [Icon::Sidebar, Icon::Text, Icon::Heading, Icon::Link, Icon::Tag] { n += icon(v); }"
                " for v in [Color::Sidebar, Color::Text, Color::Heading, Color::Link, Color::Tag] { n += color(v); }"
                " n }",
                "165" },
            { "a clone matches the same arm",
                "fn main() { let c = clone(Color::Accent); match c { Color::Bg => 1, Color::Accent => 2, _ => 3 } }",
                "2" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(run_script(row.source), row.expected);
        }
    }

    TEST(ScriptNames, ACloneIsANewObjectOfTheSameNumber)
    {
        auto r
            = run_crate({ { "main.rn", "fn main() { let a = wendle::Icon::Star; (a, clone(a)) }" } }, names_context());
        ASSERT_TRUE(r.value) << outcome_of(r);
        auto items = r.value->tuple_items();
        ASSERT_TRUE(items);
        // The span looks into the tuple owned by the run's result. The result has to stay alive,
        // unmoved, for as long as the span and the two borrows below are in use.
        std::span<rune::Value const> const pair = **items;
        ASSERT_EQ(pair.size(), 2u);
        auto a = pair[0].borrow_ref<IconName>(IconName::type());
        auto b = pair[1].borrow_ref<IconName>(IconName::type());
        ASSERT_TRUE(a && b);
        // Compares addresses of the objects behind the handles: a clone must be a second object,
        // not a second handle to the first. The two checks that follow show that the number was
        // copied with it.
        EXPECT_NE(&**a, &**b);
        EXPECT_EQ(**a, IconName(IconName::Star));
        EXPECT_EQ(**b, IconName(IconName::Star));

        // The copy is charged as a constructor's object is, and refused alike.
        rune::memory::Scope const allowance(63);
        rune::NativeCall cx(std::span<rune::Value> {});
        rune::Value const star = *cx.make_native(IconName::type(), IconName(IconName::Star));
        // The allowance of 63 is one byte short of two objects. Making the star takes 32 and
        // leaves 31, so the copy must be refused. The tuple from the script was made before this
        // scope and isn't charged to it.
        ASSERT_EQ(rune::memory::left(), 31u);
        std::size_t failed = 0;
        // A refused copy gives null and writes the size it could not get, 32, into failed. The
        // allowance is still 31 afterwards, so the attempt took nothing.
        EXPECT_EQ(rune::heap::copy_native(*star.as<rune::heap::Native>(), failed), nullptr);
        EXPECT_EQ(failed, 32u);
        EXPECT_EQ(rune::memory::left(), 31u);
    }

    TEST(ScriptNames, MistakesANewUserMakes)
    {
        struct Row {
            char const* name;
            char const* source;
            char const* expected;
            char const* at;
        };
        // Positions count the use line put in front. The misspelt command is on the second line of
        // its source after four spaces, which gives main.rn:3:5. Color::Math follows two spaces
        // and the eight characters of the let, which gives 3:11.
        Row const rows[] = {
            { "a misspelt command", "fn main() {\n    Command::Newnote\n}", "compile: no item named `Command::Newnote`",
                "main.rn:3:5" },
            { "the colour that is not a name", "fn main() {\n  let c = Color::Math;\n  c\n}",
                "compile: no item named `Color::Math`", "main.rn:3:11" },
            { "equality", "fn main() { let c = Command::NewNote; c == Command::NewNote }", "::wendle::Command", "" },
            { "display", "fn main() { `${Icon::Star}` }", "unsupported: `::wendle::Icon` cannot be displayed", "" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            std::string const source = std::string("use wendle::{Color, Command, Icon};\n") + row.source;
            rune::testkit::Run const r = run_crate({ { "main.rn", source } }, names_context());
            std::string const outcome = outcome_of(r);
            // An expectation starting with two colons is a type name to be found somewhere in the
            // outcome; anything else has to be the whole outcome. The equality row uses the first
            // form, so it fixes that the message names the type and leaves its wording open.
            if (std::string_view(row.expected).starts_with("::")) {
                EXPECT_NE(outcome.find(row.expected), std::string::npos) << outcome;
            } else {
                EXPECT_EQ(outcome, row.expected);
            }
            // An empty string here means that the row has no position to check, as for the two
            // mistakes that show up only when the script runs.
            if (*row.at) {
                EXPECT_NE(r.diagnostics.find(row.at), std::string::npos) << r.diagnostics;
            }
        }
    }

    // --- Keys, key sources, zones, tones, sides and methods ------------------------------

    TEST(KeyNames, OfFindsAKeyByItsOwnIdAndNothingElse)
    {
        // The round trip from number to id to key and back to the number holds for every key only
        // if no two ids are equal, since a lookup by text could give just one of the two.
        for (std::size_t i = 0; i < KeyName::COUNT; ++i) {
            std::optional<KeyName> const found = KeyName::of(KeyName::name(*KeyName::from_index(i)));
            ASSERT_TRUE(found) << i;
            EXPECT_EQ(found->index(), i);
        }
        struct Row {
            std::string_view text;
            std::optional<KeyName> key;
        };
        // The rows without a key are near misses: variant names in place of ids, other case,
        // underscores, stray spaces, and f36, one past the last function key. The text of a and a
        // zero byte has length 2, so it catches a lookup that compares as C strings and stops at
        // the zero.
        Row const rows[] = {
            { "0", KeyName::Num0 },
            { "9", KeyName::Num9 },
            { "a", KeyName::A },
            { "arrow-down", KeyName::ArrowDown },
            { "f35", KeyName::F35 },
            { "questionmark", KeyName::Questionmark },
            { "close-curly-bracket", KeyName::CloseCurlyBracket },
            { "intl-backslash", KeyName::IntlBackslash },
            { "Num0", std::nullopt },
            { "num0", std::nullopt },
            { "A", std::nullopt },
            { "ArrowDown", std::nullopt },
            { "arrow_down", std::nullopt },
            { "arrowdown", std::nullopt },
            { "f36", std::nullopt },
            { "", std::nullopt },
            { " a", std::nullopt },
            { "a ", std::nullopt },
            { std::string_view("a\0", 2), std::nullopt },
            { "question-mark", std::nullopt },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(std::string(row.text));
            EXPECT_EQ(KeyName::of(row.text), row.key);
        }
    }

    TEST(KeyNames, TheTablesOrderAndTheThreeTests)
    {
        struct Row {
            std::size_t number;
            std::string_view variant;
            std::string_view id;
        };
        // Most rows stand at the edges of a run: digits from 36 to 45, letters from 46 to 71,
        // function keys from 72 to 106 and modifiers from 108 to 115. A key put in within a run
        // moves its far edge and is noticed here.
        Row const rows[] = {
            { 0, "ArrowDown", "arrow-down" },
            { 4, "Escape", "escape" },
            { 13, "PageUp", "page-up" },
            { 15, "Copy", "copy" },
            { 18, "Colon", "colon" },
            { 24, "Exclamationmark", "exclamationmark" },
            { 27, "OpenCurlyBracket", "open-curly-bracket" },
            { 35, "Quote", "quote" },
            { 36, "Num0", "0" },
            { 45, "Num9", "9" },
            { 46, "A", "a" },
            { 71, "Z", "z" },
            { 72, "F1", "f1" },
            { 81, "F10", "f10" },
            { 106, "F35", "f35" },
            { 107, "BrowserBack", "browser-back" },
            { 108, "ShiftLeft", "shift-left" },
            { 115, "SuperRight", "super-right" },
            { 116, "IntlBackslash", "intl-backslash" },
        };
        for (Row const& row : rows) {
            EXPECT_EQ(KeyName::VARIANTS[row.number], row.variant) << row.number;
            EXPECT_EQ(KeyName::name(*KeyName::from_index(row.number)), row.id) << row.number;
        }
        ASSERT_EQ(KeyName::COUNT, 117u);
        std::size_t digits = 0;
        std::size_t letters = 0;
        std::size_t modifiers = 0;
        for (std::size_t i = 0; i < KeyName::COUNT; ++i) {
            KeyName const key = *KeyName::from_index(i);
            // The three tests must agree with fixed runs of numbers, both ends included. A key
            // added before or inside a run shifts it, and then these bounds have to change
            // together with the table. F1 has a digit in its id, yet at 72 it is no digit.
            EXPECT_EQ(KeyName::is_digit(key), i >= 36 && i <= 45) << i;
            EXPECT_EQ(KeyName::is_letter(key), i >= 46 && i <= 71) << i;
            EXPECT_EQ(KeyName::is_modifier(key), i >= 108 && i <= 115) << i;
            digits += KeyName::is_digit(key);
            letters += KeyName::is_letter(key);
            modifiers += KeyName::is_modifier(key);
        }
        // The totals follow from the bounds: 45 - 36 + 1 = 10 digits, 71 - 46 + 1 = 26 letters and
        // 115 - 108 + 1 = 8 modifiers.
        EXPECT_EQ(digits, 10u);
        EXPECT_EQ(letters, 26u);
        EXPECT_EQ(modifiers, 8u);
    }

    TEST(KeySourceNames, EachKindGivesTheNameAtItsOwnPlace)
    {
        namespace ev = wendle_plugin::events;
        struct Row {
            ev::KeySource source;
            KeySourceName name;
            std::string_view id;
        };
        Row const rows[] = {
            { { ev::SourceKind::Editor, "" }, KeySourceName::Editor, "editor" },
            { { ev::SourceKind::Board, "" }, KeySourceName::Board, "board" },
            { { ev::SourceKind::Palette, "" }, KeySourceName::Palette, "palette" },
            { { ev::SourceKind::Sidebar, "" }, KeySourceName::Sidebar, "sidebar" },
            { { ev::SourceKind::Field, "" }, KeySourceName::Field, "field" },
            { { ev::SourceKind::Window, "" }, KeySourceName::Window, "window" },
            { { ev::SourceKind::Plugin, "" }, KeySourceName::Plugin, "plugin" },
            { { ev::SourceKind::Plugin, "acme.tasks/x" }, KeySourceName::Plugin, "plugin" },
            // The place's text never decides, even where it is another id.
            { { ev::SourceKind::Plugin, "editor" }, KeySourceName::Plugin, "plugin" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.source.place);
            KeySourceName const got = KeySourceName::of(row.source);
            EXPECT_EQ(got, row.name) << row.id;
            // The name's number must equal the numeric value of the source kind, so the two
            // enumerations have to keep the same order. A kind added in the middle of one needs
            // its name at the same place in the other.
            EXPECT_EQ(got.index(), static_cast<std::size_t>(row.source.kind));
            EXPECT_EQ(KeySourceName::name(got), row.id);
        }
    }

    TEST(ZoneNames, EachZonesPlaceKeyAndId)
    {
        struct Row {
            ZoneName zone;
            std::string_view menu;
            std::string_view id;
        };
        // Each zone has two texts: menu, the key of its place, and the id that scripts' values
        // give. They are often equal, but the titlebar's places have a slash where the ids have a
        // hyphen, and BoardTray's place is tray while its id is board-tray. Code that takes one
        // for the other works for many zones and fails for these.
        Row const rows[] = {
            { ZoneName::NoteMenu, "note", "note" },
            { ZoneName::FileMenu, "file", "file" },
            { ZoneName::FolderMenu, "folder", "folder" },
            { ZoneName::TabMenu, "tab", "tab" },
            { ZoneName::EditorMenu, "editor", "editor" },
            { ZoneName::BoardMenu, "board", "board" },
            { ZoneName::BoardCardMenu, "board-card", "board-card" },
            { ZoneName::BoardArrowMenu, "board-arrow", "board-arrow" },
            { ZoneName::NewNoteMenu, "new-note", "new-note" },
            { ZoneName::TagMenu, "tag", "tag" },
            { ZoneName::TitlebarLeft, "titlebar/left", "titlebar-left" },
            { ZoneName::TitlebarRight, "titlebar/right", "titlebar-right" },
            { ZoneName::BoardTray, "tray", "board-tray" },
            { ZoneName::DrawingTray, "drawing-tray", "drawing-tray" },
            { ZoneName::NotesHeading, "header/notes", "notes-heading" },
            { ZoneName::TagsHeading, "header/tags", "tags-heading" },
            { ZoneName::NotesHeadingMenu, "heading/notes", "notes-heading-menu" },
            { ZoneName::TagsHeadingMenu, "heading/tags", "tags-heading-menu" },
        };
        // The loop indexes rows by zone number, so a table shorter than COUNT has to stop the test
        // before the loop. The rows must also be in number order, as each one's zone is compared
        // with its position.
        ASSERT_EQ(std::size(rows), ZoneName::COUNT);
        for (std::size_t i = 0; i < ZoneName::COUNT; ++i) {
            Row const& row = rows[i];
            SCOPED_TRACE(row.id);
            EXPECT_EQ(row.zone.index(), i);
            EXPECT_EQ(ZoneName::menu(row.zone), row.menu);
            EXPECT_EQ(ZoneName::name(row.zone), row.id);
        }
    }

    TEST(ChoiceNames, TonesSidesAndMethodsByNumber)
    {
        // Copies a table into a vector, so that lists of different lengths compare as unequal and
        // the test library can print both. The views refer to the types' own tables.
        auto ids = [](auto const& table) { return std::vector<std::string_view>(std::begin(table), std::end(table)); };
        EXPECT_EQ(ids(ToneName::IDS), (std::vector<std::string_view> { "plain", "soft", "primary", "danger", "tag" }));
        EXPECT_EQ(ids(SideName::IDS), (std::vector<std::string_view> { "left", "right", "above", "below" }));
        EXPECT_EQ(ids(MethodName::IDS),
            (std::vector<std::string_view> { "GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS" }));
        // Methods are the one type in this test whose ids are in capitals, while the variants have
        // only the first letter large: Method::Get in a script becomes GET as text.
        EXPECT_EQ(ids(MethodName::VARIANTS),
            (std::vector<std::string_view> { "Get", "Head", "Post", "Put", "Patch", "Delete", "Options" }));
        EXPECT_EQ(ToneName(ToneName::Tag).index(), 4u);
        EXPECT_EQ(SideName(SideName::Below).index(), 3u);
        EXPECT_EQ(MethodName(MethodName::Options).index(), 6u);
    }

    // --- The scripts' module ---------------------------------------------------------------

    TEST(NameTypesInstalled, TheRootModuleHoldsTheTenTypesThenTheKeyTestsThenNote)
    {
        auto built = host::modules({});
        ASSERT_TRUE(built) << built.error().message;
        rune::ModuleMeta const meta = built->front().meta();
        std::vector<std::string> names;
        std::vector<std::size_t> counts;
        for (rune::ModuleMeta::Type const& type : meta.types) {
            names.push_back(type.full_name);
            counts.push_back(type.variants.size());
        }
        // Order counts in both lists, and entry by entry they describe the same types. Event comes
        // first and Note last; the nine between them are in the order in which install declares
        // them. A new variant changes its type's entry in the counts below.
        EXPECT_EQ(names,
            (std::vector<std::string> { "::wendle::Event", "::wendle::Icon", "::wendle::Color", "::wendle::Tone",
                "::wendle::Side", "::wendle::Method", "::wendle::Command", "::wendle::Zone", "::wendle::KeySource",
                "::wendle::Key", "::wendle::Note" }));
        EXPECT_EQ(counts, (std::vector<std::size_t> { 27, 109, 55, 5, 4, 7, 145, 18, 7, 117, 0 }));
        // Stops before the last type, Note, which has no variants and has functions of its own.
        // Writing the bound as i + 1 < size also keeps an empty list from wrapping round, as size
        // - 1 would on an unsigned number.
        for (std::size_t i = 0; i + 1 < meta.types.size(); ++i) {
            rune::ModuleMeta::Type const& type = meta.types[i];
            SCOPED_TRACE(type.full_name);
            EXPECT_EQ(type.constructors, std::vector<bool>(type.variants.size(), true));
            EXPECT_EQ(type.protocols, std::vector<std::string> { "IS_VARIANT" });
            EXPECT_TRUE(type.getters.empty());
            EXPECT_TRUE(type.fields.empty());
        }
        // The loop below reads the first three functions without a check of its own, so fewer than
        // three must end the test here.
        ASSERT_GE(meta.functions.size(), 3u);
        struct Row {
            std::string_view name;
            rune::DocLines docs;
        };
        // The docs are compared line by line, with the space that begins each line. Rewording a
        // doc comment on one of the key tests means changing it here as well.
        Row const rows[] = {
            { "::wendle::Key::is_modifier",
                { " Whether it's Shift, Ctrl, Alt or Cmd itself, left or right: held for",
                    " another key. `key.is_modifier()`." } },
            { "::wendle::Key::is_letter", { " Whether it's a letter, `Key::A` to `Key::Z`. `key.is_letter()`." } },
            { "::wendle::Key::is_digit", { " Whether it's a digit, `Key::Num0` to `Key::Num9`. `key.is_digit()`." } },
        };
        // The key tests take exactly one argument, named self, which is what lets scripts write
        // them after a dot. Whatever functions come after these three must belong to Note, so any
        // other function added to the root module makes this test fail.
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            EXPECT_EQ(meta.functions[i].full_name, rows[i].name);
            EXPECT_EQ(meta.functions[i].args, rune::ArgNames { "self" }) << rows[i].name;
            EXPECT_EQ(meta.functions[i].docs, rows[i].docs) << rows[i].name;
        }
        for (std::size_t i = std::size(rows); i < meta.functions.size(); ++i)
            EXPECT_TRUE(meta.functions[i].full_name.starts_with("::wendle::Note::")) << meta.functions[i].full_name;
    }

    TEST(NameTypesInstalled, InstallStopsAtTheFirstRefusalAndUndoesNothing)
    {
        auto type_names = [](rune::Module const& m) {
            std::vector<std::string> out;
            for (auto const& type : m.meta().types)
                out.push_back(type.full_name);
            return out;
        };
        {
            rune::Module m({ "wendle" });
            ASSERT_TRUE(install(m));
            // The second install fails on Icon, the first type it declares, and so adds nothing.
            // The module keeps nine types, the ten name types without Event, and the three key
            // tests of the first install.
            auto again = install(m);
            ASSERT_FALSE(again);
            EXPECT_EQ(again.error().message, "conflicting type `::wendle::Icon`");
            EXPECT_EQ(type_names(m).size(), 9u);
            EXPECT_EQ(m.meta().functions.size(), 3u);
        }
        {
            rune::Module m({ "wendle" });
            // Tone is declared beforehand so that install meets a conflict partway. Icon and Color
            // were added before it got there and remain, after Tone in the list. The key tests
            // come after the types and are not reached, so the module has no functions.
            ASSERT_TRUE(m.declare_type(ToneName::type(), ToneName::declare));
            auto r = install(m);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message, "conflicting type `::wendle::Tone`");
            EXPECT_EQ(
                type_names(m), (std::vector<std::string> { "::wendle::Tone", "::wendle::Icon", "::wendle::Color" }));
            EXPECT_TRUE(m.meta().functions.empty());
        }
    }

    rune::Context const& root_context()
    {
        // In contrast to names_context, this installs the module that the host itself builds, with
        // all ten name types, the key tests and Note. It too is built once and shared, and reports
        // failure with EXPECT because the lambda returns a value.
        static rune::Context const context = [] {
            rune::Context c = rune::Context::with_std();
            auto root = host::root_module({});
            EXPECT_TRUE(root) << root.error().message;
            EXPECT_TRUE(c.install(*root));
            return c;
        }();
        return context;
    }

    constexpr char const* ALL_TYPES
        = "use wendle::{Color, Command, Event, Icon, Key, KeySource, Method, Side, Tone, Zone};\n";

    rune::testkit::Run run_named(std::string const& body)
    {
        // The use line is one line long however many types it names, so positions in diagnostics
        // move down by one here too.
        return run_crate({ { "main.rn", ALL_TYPES + body } }, root_context());
    }

    TEST(NameTypesInstalled, KeysTestThemselvesAndRefuseWhatIsNoKey)
    {
        struct Row {
            char const* name;
            char const* source;
            char const* expected;
        };
        // Key::A.is_digit(1) counts as two arguments, since the key before the dot is the first.
        // Method::Delete is there because Key has a Delete as well: the refusal goes by the
        // value's type, not by the variant's name.
        Row const rows[] = {
            { "a letter", "fn main() { (Key::A.is_letter(), Key::A.is_digit(), Key::A.is_modifier()) }",
                "(true, false, false)" },
            { "a digit", "fn main() { (Key::Num0.is_digit(), Key::Num9.is_letter(), Key::F1.is_digit()) }",
                "(true, false, false)" },
            { "a modifier", "fn main() { (Key::SuperRight.is_modifier(), Key::IntlBackslash.is_modifier()) }",
                "(true, false)" },
            { "by path", "fn main() { Key::is_letter(Key::Z) }", "true" },
            { "an argument too many", "fn main() { Key::A.is_digit(1) }",
                "argument count: 2 arguments given where 1 were expected" },
            { "a method's Delete", "fn main() { Key::is_digit(Method::Delete) }",
                "type mismatch: expected `::wendle::Key`, found `::wendle::Method` (argument #0)" },
            { "a text", "fn main() { Key::is_modifier(\"shift-left\") }",
                "type mismatch: expected `::wendle::Key`, found `String` (argument #0)" },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(outcome_of(run_named(row.source)), row.expected);
        }
    }

    // Holds views, not copies. They refer to the types' own tables, so they stay valid after a
    // TypeTable is gone; the map in the test below relies on this once its loop over the temporary
    // list has ended.
    struct TypeTable {
        std::string_view name;
        std::vector<std::string_view> variants;
    };

    template<typename T> TypeTable table_of()
    {
        return { T::TYPE_NAME, std::vector<std::string_view>(std::begin(T::VARIANTS), std::end(T::VARIANTS)) };
    }

    std::vector<TypeTable> all_tables()
    {
        return { table_of<IconName>(), table_of<ColorName>(), table_of<ToneName>(), table_of<SideName>(),
            table_of<MethodName>(), table_of<CommandName>(), table_of<ZoneName>(), table_of<KeySourceName>(),
            table_of<KeyName>(), table_of<EventName>() };
    }

    TEST(NameTypesInstalled, AVariantNameTwoTypesShareMatchesOnlyItsOwnTypesPattern)
    {
        // Each shared name: one function whose arms are every type's
        // pattern of it, given every type's value of it.
        std::map<std::string_view, std::vector<std::string_view>> owners;
        // Turns the tables round: from each variant name to the types that have it, in the order
        // of all_tables. That order decides the arm numbers below. The map is sorted by name, so
        // the generated script is the same on every run.
        for (TypeTable const& table : all_tables()) {
            for (std::string_view variant : table.variants)
                owners[variant].push_back(table.name);
        }
        std::string source;
        std::string calls;
        std::string expected;
        std::vector<std::string_view> shared;
        for (auto const& [variant, types] : owners) {
            if (types.size() < 2)
                continue;
            shared.push_back(variant);
            // For a name X shared by just Method and Key, this generates a function with the arms
            // Method::X => 0, Key::X => 1 and _ => 99, calls it with both values and expects 0, 1.
            // If a value matched another type's pattern, an earlier number would appear; if it
            // matched none, 99.
            std::string const fn = fmt::format("v{}", shared.size());
            source += fmt::format("fn {}(v) {{ match v {{ ", fn);
            for (std::size_t i = 0; i < types.size(); ++i)
                source += fmt::format("{}::{} => {}, ", types[i], variant, i);
            // This text is appended as it stands and not formatted, so its braces are single,
            // while the format string above doubles them.
            source += "_ => 99 } }\n";
            for (std::size_t i = 0; i < types.size(); ++i) {
                calls += fmt::format("{}({}::{}), ", fn, types[i], variant);
                expected += fmt::format("{}{}", expected.empty() ? "" : ", ", i);
            }
        }
        // The number of shared names is pinned, so adding a variant whose name another type
        // already has makes this fail and shows the full list. It also guards against a test that
        // passes because it found nothing to compare. The three names below are samples that must
        // be among them.
        EXPECT_EQ(shared.size(), 35u) << ::testing::PrintToString(shared);
        EXPECT_NE(std::ranges::find(shared, "Tag"), shared.end());
        EXPECT_NE(std::ranges::find(shared, "Quote"), shared.end());
        EXPECT_NE(std::ranges::find(shared, "Delete"), shared.end());
        // The calls end in a comma and a space, which the script's list accepts. The expected text
        // puts its separators in front instead, since the printed list has none at its end.
        source += "fn main() { [" + calls + "] }\n";
        EXPECT_EQ(outcome_of(run_named(source)), "[" + expected + "]");
    }

    TEST(NameTypesInstalled, NothingButAMethodValueMatchesAMethodPattern)
    {
        // Only the fourth call passes Method::Get itself. The others come close in one way each:
        // the method's id as text, a plain integer, a script's variant of the same name, another
        // method and another type's name value.
        std::string const source
            = "enum E { Get }\n"
              "fn arm(v) { match v { Method::Get => 1, _ => 0 } }\n"
              "fn main() { (arm(\"GET\"), arm(7), arm(E::Get), arm(Method::Get), arm(Method::Head),"
              " arm(Key::Delete)) }";
        EXPECT_EQ(outcome_of(run_named(source)), "(0, 0, 0, 1, 0, 0)");
    }

    // --- Ids of name values ------------------------------------------------------------------

    template<typename T> void expect_every_id()
    {
        rune::NativeCall const maker(std::span<rune::Value> {});
        for (std::size_t i = 0; i < T::COUNT; ++i) {
            T const name = *T::from_index(i);
            // Each value is made directly, without a script, so this covers every variant of T,
            // and a failure names the type and variant at fault.
            rune::Value const value = *maker.make_native(T::type(), name);
            EXPECT_EQ(name_of(value), T::IDS[i]) << T::TYPE_NAME << "::" << T::VARIANTS[i];
        }
    }

    TEST(NameOf, EveryRowOfTheTenTypesGivesItsId)
    {
        expect_every_id<IconName>();
        expect_every_id<ColorName>();
        expect_every_id<ToneName>();
        expect_every_id<SideName>();
        expect_every_id<MethodName>();
        expect_every_id<CommandName>();
        expect_every_id<ZoneName>();
        expect_every_id<KeySourceName>();
        expect_every_id<KeyName>();
        expect_every_id<EventName>();
        rune::NativeCall const maker(std::span<rune::Value> {});
        // Two ids that can't be guessed from the variant: TitlebarLeft has a hyphen where its
        // place key has a slash, and AnyNote stands for a pattern ending in a star. They are
        // written out because the loop compares with the same table that name_of may read.
        EXPECT_EQ(name_of(*maker.make_native(ZoneName::type(), ZoneName(ZoneName::TitlebarLeft))), "titlebar-left");
        EXPECT_EQ(name_of(*maker.make_native(EventName::type(), EventName(EventName::AnyNote))), "note.*");
    }

    TEST(NameOf, OtherValuesAndAKeyHeldForWritingGiveNothing)
    {
        rune::NativeCall const maker(std::span<rune::Value> {});
        rune::Value const key = *maker.make_native(KeyName::type(), KeyName(KeyName::A));
        // A script's own enum value can only come from running a script. Its variant Get has the
        // name of a method, so a lookup by variant name alone would wrongly give it an id.
        auto scripted = run_named("enum E { Get }\nfn main() { E::Get }");
        ASSERT_TRUE(scripted.value) << outcome_of(scripted);
        auto note = note::make("a.md", "# A");
        ASSERT_TRUE(note) << note.error();
        struct Row {
            char const* name;
            rune::Value value;
        };
        // The text GET equals a method's id and still gives nothing: an id is given for name
        // values, not for text that looks like one.
        Row const rows[] = {
            { "a text", *rune::Value::string("GET") },
            { "an integer", rune::Value::integer(7) },
            { "a boolean", rune::Value::boolean(true) },
            { "unit", rune::Value::unit() },
            { "a script's enum", *scripted.value },
            { "a note", *note },
        };
        for (Row const& row : rows)
            EXPECT_EQ(name_of(row.value), std::nullopt) << row.name;
        {
            // While the key is held for writing, it can't be read, and name_of answers with an
            // empty optional, the same as for a value that is no name. A caller can't tell the two
            // apart from the result. Once the hold ends with this block, the id is back.
            auto held = key.borrow_mut<KeyName>(KeyName::type());
            ASSERT_TRUE(held);
            EXPECT_EQ(name_of(key), std::nullopt);
        }
        EXPECT_EQ(name_of(key), "a");

        rune::Value const event = *maker.make_native(EventName::type(), EventName(EventName::AnySound));
        std::size_t length = 0;
        g_name_allocations = 0;
        g_counting_names = true;
        // Even rounds read the event's id and odd rounds the key's, and each round also tries one
        // of the six other values in turn. Both the path that finds an id and the one that finds
        // none are thus covered by the allocation count.
        for (int i = 0; i < 10'000; ++i)
            length += name_of(i % 2 ? key : event)->size() + name_of(rows[i % std::size(rows)].value).has_value();
        g_counting_names = false;
        EXPECT_EQ(g_name_allocations.load(), 0u);
        // Half of the 10,000 rounds add the 1 character of the key's id and half the 7 of the
        // event's: 5,000 * 8 = 40,000. The other values must add 0 each, so a single id given for
        // one of them would raise the sum.
        EXPECT_EQ(length, 5'000u * (1 + 7));
    }

    TEST(NameOf, PlainValuesTakeANameAsItsIdAtEveryLevel)
    {
        using wendle_plugin::store::Value;
        struct Row {
            char const* source;
            Value expected;
        };
        // Names turn into plain text inside lists, inside tables and at the top, and the type is
        // lost on the way: Key::Num7 becomes the text 7, not a number. The ids keep their own
        // spelling, tab_bar with an underscore and board-tray with a hyphen, and CheckForUpdates
        // becomes app.check_updates.
        Row const rows[] = {
            { "[Side::Above, Tone::Soft]",
                Value(Value::List { Value(std::string("above")), Value(std::string("soft")) }) },
            { "#{icon: Icon::Plus, c: [Color::Accent]}",
                Value(Value::Table { { "icon", Value(std::string("plus")) },
                    { "c", Value(Value::List { Value(std::string("accent")) }) } }) },
            { "Color::TabBar", Value(std::string("tab_bar")) },
            { "[Zone::BoardTray, KeySource::Field, Key::Num7, Method::Patch, Command::CheckForUpdates]",
                Value(Value::List { Value(std::string("board-tray")), Value(std::string("field")),
                    Value(std::string("7")), Value(std::string("PATCH")), Value(std::string("app.check_updates")) }) },
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.source);
            // The doubled braces become the body of main. The row's source goes in as an argument,
            // so the braces of a table literal in it are copied as they are and not read as format
            // fields.
            auto r = run_named(fmt::format("fn main() {{ {} }}", row.source));
            // The result must be checked before it is dereferenced below; if the script failed,
            // its outcome is printed, which shows the error instead of an empty value.
            ASSERT_TRUE(r.value) << outcome_of(r);
            auto plain = values::from_rune_at(*r.value, 0);
            ASSERT_TRUE(plain) << plain.error();
            EXPECT_EQ(*plain, row.expected);
        }
    }

} // namespace names_tests
} // namespace wendle_script::names
