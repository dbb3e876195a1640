// The allowance itself and the charged containers: a refused charge changes
// nothing.
#include "rune/heap.hpp"
#include "rune/memory.hpp"

#include <gtest/gtest.h>

namespace memory_tests {

using namespace rune;

TEST(RuneAllowance, ScopesNestAndRestore)
{
    EXPECT_EQ(memory::left(), memory::UNLIMITED);
    {
        memory::Scope outer(1000);
        EXPECT_TRUE(memory::charge(400));
        EXPECT_EQ(memory::left(), 600u);
        {
            // An inner scope sets an allowance of its own and does not draw on the outer one, so
            // the 10 bytes charged inside leave the outer 600 as they were.
            memory::Scope inner(10);
            // A charge is taken whole or not at all: 11 against 10 leaves 10, and exactly 10 is
            // still granted.
            EXPECT_FALSE(memory::charge(11));
            EXPECT_EQ(memory::left(), 10u);
            EXPECT_TRUE(memory::charge(10));
            EXPECT_EQ(memory::left(), 0u);
        }
        EXPECT_EQ(memory::left(), 600u);
        memory::refund(400);
        EXPECT_EQ(memory::left(), 1000u);
    }
    EXPECT_EQ(memory::left(), memory::UNLIMITED);
}

TEST(RuneAllowance, RefundsSaturate)
{
    memory::Scope scope(memory::UNLIMITED - 5);
    // UNLIMITED - 5 plus 100 would go past UNLIMITED, so the refund stops there and does not wrap
    // round to a small number.
    memory::refund(100);
    EXPECT_EQ(memory::left(), memory::UNLIMITED);
}

TEST(RuneAllowance, AllocationsAreChargedAndCounted)
{
    memory::Scope scope(100);
    uint64_t const before = memory::allocations();
    void* p = memory::allocate(60);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(memory::left(), 40u);
    EXPECT_EQ(memory::allocations(), before + 1);
    // One byte more than the 40 left. The refusal neither charges nor counts.
    EXPECT_EQ(memory::allocate(41), nullptr);
    EXPECT_EQ(memory::left(), 40u);
    EXPECT_EQ(memory::allocations(), before + 1);
    memory::release(p, 60);
    EXPECT_EQ(memory::left(), 100u);
}

TEST(RuneAllowance, ARefusedGrowthLeavesTheContainerAsItWas)
{
    memory::Scope scope(4096);
    std::size_t failed = 0;
    heap::Vec* v = heap::new_vec(0, failed);
    ASSERT_NE(v, nullptr);
    // Declared after the scope and so destroyed before it, while this allowance is still in force.
    Value holder = Value::adopt(v);
    // Item i holds the number i, which lets the loop at the end prove that the refused growth lost
    // or reordered nothing.
    while (heap::try_push(*v, Value::integer(static_cast<int64_t>(v->size)), failed)) { }
    std::size_t const size = v->size;
    std::size_t const left = memory::left();
    EXPECT_FALSE(heap::try_push(*v, Value::integer(-1), failed));
    EXPECT_EQ(v->size, size);
    EXPECT_EQ(memory::left(), left);
    // The capacity doubles, and the size reported is that of the whole new buffer, not of the
    // added half.
    EXPECT_EQ(failed, v->capacity * 2 * sizeof(Value));
    for (std::size_t i = 0; i < size; ++i)
        EXPECT_EQ(v->items[i].as_i64(), static_cast<int64_t>(i));
}

TEST(RuneAllowance, SizesThatOverflowAreRefusedWithoutAllocating)
{
    memory::Scope scope(1 << 20);
    std::size_t failed = 0;
    uint64_t const before = memory::allocations();
    EXPECT_EQ(heap::new_vec(SIZE_MAX / 8, failed), nullptr);
    EXPECT_EQ(failed, SIZE_MAX);
    EXPECT_EQ(heap::new_inline(Tag::Tuple, nullptr, SIZE_MAX / 4, failed), nullptr);
    EXPECT_EQ(memory::allocations(), before);
    EXPECT_EQ(memory::left(), std::size_t { 1 } << 20);
}

TEST(RuneAllowance, AnObjectRefusingAKeyKeepsItsEntries)
{
    memory::Scope scope(2048);
    std::size_t failed = 0;
    heap::Map* m = heap::new_map(failed);
    ASSERT_NE(m, nullptr);
    Value holder = Value::adopt(m);
    bool replaced = false;
    std::string key;
    int added = 0;
    // The break skips the increment, so `added` counts the keys that went in and `key` still names
    // the refused one.
    for (;; ++added) {
        key = "key" + std::to_string(added);
        if (!heap::try_insert(*m, key, Value::integer(added), nullptr, replaced, failed))
            break;
    }
    EXPECT_EQ(m->size, static_cast<uint32_t>(added));
    for (int i = 0; i < added; ++i) {
        heap::Entry const* e = heap::find(*m, "key" + std::to_string(i));
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->value.as_i64(), i);
    }
    EXPECT_EQ(heap::find(*m, key), nullptr);
    Value removed;
    EXPECT_TRUE(heap::remove(*m, "key0", removed));
    EXPECT_EQ(removed.as_i64(), 0);
    EXPECT_EQ(heap::find(*m, "key0"), nullptr);
    // Without a second key there would be no "key1" left to find after the removal.
    ASSERT_GT(added, 1);
    EXPECT_NE(heap::find(*m, "key1"), nullptr);
}

} // namespace memory_tests
