// Runs in a program whose global operator new and delete are the counting
// allocator's, so every heap request made here lands in the counters.
#include "wendle/counting_allocator.hpp"
#include "wendle_perf/heap.hpp"

#include <gtest/gtest.h>
#include <mimalloc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace counting_allocator_tests {

namespace alloc = wendle::counting_allocator;
using wendle_perf::ALLOCATED;
using wendle_perf::PEAK;

// This thread's held balance published first, so the figure is exact whenever
// no other thread is running.
std::uint64_t in_use()
{
    return wendle_perf::heap_in_use();
}
// IN_USE as other threads see it, without this thread's held balance.
std::uint64_t published()
{
    return wendle_perf::IN_USE.load();
}
std::uint64_t peak()
{
    return PEAK.load();
}

struct Counts {
    std::uint64_t requests;
    std::uint64_t bytes;
    std::uint64_t in_use;
};

Counts now()
{
    // The members of a braced list are evaluated left to right, so the two request counters are
    // copied before in_use() publishes the held balance.
    return { ALLOCATED.count, ALLOCATED.bytes, in_use() };
}

class CountingAllocator : public testing::Test {
protected:
    // mimalloc would otherwise print a warning for each deliberately failed request.
    void SetUp() override { mi_option_disable(mi_option_show_errors); }
};

// One way to get a block and the matching way to give it back. Both functions take the size so
// that one loop can drive sized and unsized forms; an unsized free ignores it. The alignment is
// what the test demands of the address, and it must agree with the one written inside the
// functions.
struct Form {
    char const* name;
    std::size_t size;
    std::size_t alignment;
    void* (*make)(std::size_t);
    void (*free)(void*, std::size_t);
};

// A constexpr constant can be read inside the lambdas without a capture, and only a lambda without
// captures converts to the plain function pointers in Form.
constexpr std::size_t BIG_ALIGNMENT = 256;

// Many sizes are no multiple of their alignment (7 at 16, 65 at 64, 3 at 4096), so counting a
// rounded-up size in place of the requested one would show. The allocate row asks for 0 bytes and
// still expects a block.
const Form FORMS[] = {
    { "new", 24, 16, [](std::size_t n) { return ::operator new(n); },
        [](void* p, std::size_t) { ::operator delete(p); } },
    { "new sized delete", 40, 16, [](std::size_t n) { return ::operator new(n); },
        [](void* p, std::size_t n) { ::operator delete(p, n); } },
    { "new[]", 7, 16, [](std::size_t n) { return ::operator new[](n); },
        [](void* p, std::size_t) { ::operator delete[](p); } },
    { "new[] sized delete", 9, 16, [](std::size_t n) { return ::operator new[](n); },
        [](void* p, std::size_t n) { ::operator delete[](p, n); } },
    { "nothrow new", 33, 16, [](std::size_t n) { return ::operator new(n, std::nothrow); },
        [](void* p, std::size_t) { ::operator delete(p, std::nothrow); } },
    { "nothrow new[]", 1, 16, [](std::size_t n) { return ::operator new[](n, std::nothrow); },
        [](void* p, std::size_t) { ::operator delete[](p, std::nothrow); } },
    { "aligned new", 100, BIG_ALIGNMENT,
        [](std::size_t n) { return ::operator new (n, std::align_val_t { BIG_ALIGNMENT }); },
        [](void* p, std::size_t) { ::operator delete (p, std::align_val_t { BIG_ALIGNMENT }); } },
    { "aligned new sized delete", 5000, BIG_ALIGNMENT,
        [](std::size_t n) { return ::operator new (n, std::align_val_t { BIG_ALIGNMENT }); },
        [](void* p, std::size_t n) { ::operator delete (p, n, std::align_val_t { BIG_ALIGNMENT }); } },
    { "aligned new[]", 64, 64, [](std::size_t n) { return ::operator new[](n, std::align_val_t { 64 }); },
        [](void* p, std::size_t) { ::operator delete[](p, std::align_val_t { 64 }); } },
    { "aligned new[] sized delete", 65, 64, [](std::size_t n) { return ::operator new[](n, std::align_val_t { 64 }); },
        [](void* p, std::size_t n) { ::operator delete[](p, n, std::align_val_t { 64 }); } },
    { "aligned nothrow new", 3, 4096,
        [](std::size_t n) { return ::operator new (n, std::align_val_t { 4096 }, std::nothrow); },
        [](void* p, std::size_t) { ::operator delete (p, std::align_val_t { 4096 }, std::nothrow); } },
    { "aligned nothrow new[]", 12, 32,
        [](std::size_t n) { return ::operator new[](n, std::align_val_t { 32 }, std::nothrow); },
        [](void* p, std::size_t) { ::operator delete[](p, std::align_val_t { 32 }, std::nothrow); } },
    { "allocate", 0, 8, [](std::size_t n) { return alloc::allocate(n, 8); },
        [](void* p, std::size_t) { alloc::release(p, 8); } },
    { "allocate zeroed", 77, 128, [](std::size_t n) { return alloc::allocate_zeroed(n, 128); },
        [](void* p, std::size_t) { alloc::release(p, 128); } },
};

TEST_F(CountingAllocator, EveryFormCountsOneRequestAndBalancesOnRelease)
{
    for (Form const& form : FORMS) {
        SCOPED_TRACE(form.name);
        // Read after SCOPED_TRACE and just before the request: the trace may use the heap itself,
        // and that must not fall between the readings.
        Counts before = now();
        void* block = form.make(form.size);
        Counts held = now();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % form.alignment, 0u);
        EXPECT_EQ(alloc::requested_size(block), form.size);
        // If the size were kept inside the caller's bytes, this would overwrite it, and the
        // balance after the release would be wrong.
        std::memset(block, 0xAB, form.size);
        form.free(block, form.size);
        Counts after = now();

        EXPECT_EQ(held.requests - before.requests, 1u);
        EXPECT_EQ(held.bytes - before.bytes, form.size);
        EXPECT_EQ(held.in_use - before.in_use, form.size);
        EXPECT_GE(peak(), held.in_use);
        EXPECT_EQ(after.requests, held.requests) << "a release is not a request";
        EXPECT_EQ(after.in_use, before.in_use);
    }
}

// The language asks operator new for a non-null pointer even when no bytes are wanted, so requests
// rises by one while bytes and in_use stay.
TEST_F(CountingAllocator, ZeroByteRequestCountsOneRequestOfNoBytes)
{
    Counts before = now();
    void* block = ::operator new(0);
    Counts held = now();
    ::operator delete(block);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(held.requests - before.requests, 1u);
    EXPECT_EQ(held.bytes, before.bytes);
    EXPECT_EQ(held.in_use, before.in_use);
}

TEST_F(CountingAllocator, FailedRequestCountsOnTheThreadOnly)
{
    // One request mimalloc refuses, one so large the carried size would overflow.
    for (std::size_t size : { SIZE_MAX / 2, SIZE_MAX - 3 }) {
        SCOPED_TRACE(size);
        Counts before = now();
        std::uint64_t peak_before = peak();
        void* block = alloc::allocate(size, 16);
        void* nothrow = ::operator new(size, std::nothrow);
        Counts after = now();
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(nothrow, nullptr);
        EXPECT_EQ(after.requests - before.requests, 2u);
        // The sum wraps the same way on both sides: twice SIZE_MAX - 3 is 2^65 - 8 on a 64-bit
        // system, which an unsigned 64-bit counter holds as 2^64 - 8.
        EXPECT_EQ(after.bytes - before.bytes, 2 * static_cast<std::uint64_t>(size));
        EXPECT_EQ(after.in_use, before.in_use);
        EXPECT_EQ(peak(), peak_before);
    }
    // The result is kept in a volatile so the optimiser cannot drop the unused call.
    EXPECT_THROW(
        {
            void* volatile kept = ::operator new(SIZE_MAX / 2);
            ::operator delete(kept);
        },
        std::bad_alloc);
}

// Growing 100 to 300 adds one request of 300 bytes but only 200 to in_use; shrinking back adds 100
// bytes and takes 200 off. Over the pair, bytes rises by 400 while in_use ends where it began.
TEST_F(CountingAllocator, ReallocationCountsTheNewSizeAndMovesInUseByTheDifference)
{
    auto* block = static_cast<unsigned char*>(alloc::allocate(100, 16));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100; ++i)
        block[i] = static_cast<unsigned char>(i);

    Counts before_grow = now();
    block = static_cast<unsigned char*>(alloc::reallocate(block, 16, 300));
    Counts grown = now();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(grown.requests - before_grow.requests, 1u);
    EXPECT_EQ(grown.bytes - before_grow.bytes, 300u);
    EXPECT_EQ(grown.in_use - before_grow.in_use, 200u);
    EXPECT_GE(peak(), grown.in_use);

    std::uint64_t peak_grown = peak();
    block = static_cast<unsigned char*>(alloc::reallocate(block, 16, 100));
    Counts shrunk = now();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(grown.in_use - shrunk.in_use, 200u);
    EXPECT_EQ(shrunk.bytes - grown.bytes, 100u);
    EXPECT_EQ(peak(), peak_grown);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], i);

    // A refused reallocation leaves the block as it was.
    Counts before_fail = now();
    EXPECT_EQ(alloc::reallocate(block, 16, SIZE_MAX / 2), nullptr);
    Counts failed = now();
    EXPECT_EQ(failed.requests - before_fail.requests, 1u);
    EXPECT_EQ(failed.in_use, before_fail.in_use);
    EXPECT_EQ(alloc::requested_size(block), 100u);
    EXPECT_EQ(block[99], 99);
    alloc::release(block, 16);
    // before_grow was read with the 100-byte block already held, so the balance without it is 100
    // lower.
    EXPECT_EQ(now().in_use, before_grow.in_use - 100);
}

TEST_F(CountingAllocator, ZeroedBlocksAreZero)
{
    // Memory filled with 0xFF is freed first so that the zeroed request may be given used memory;
    // fresh pages from the system would be zero even if the allocator cleared nothing.
    void* dirty = ::operator new(4000);
    std::memset(dirty, 0xFF, 4000);
    ::operator delete(dirty);
    auto* block = static_cast<unsigned char*>(alloc::allocate_zeroed(4000, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(std::all_of(block, block + 4000, [](unsigned char byte) { return byte == 0; }));
    alloc::release(block, 64);
}

TEST_F(CountingAllocator, ReleaseOnAnotherThreadKeepsInUseBalanced)
{
    // Sized before the first reading, so the vector's own buffer is on both sides of the
    // comparison. Index i holds a block of i + 1 bytes, and 1 + 2 + ... + 1000 = 500,500.
    std::vector<void*> blocks(1000);
    std::uint64_t before = in_use();
    std::thread maker([&] {
        for (std::size_t i = 0; i < blocks.size(); ++i)
            blocks[i] = ::operator new(i + 1);
    });
    maker.join();
    std::uint64_t held = in_use();
    std::thread freer([&] {
        for (std::size_t i = 0; i < blocks.size(); ++i)
            ::operator delete(blocks[i], i + 1);
    });
    freer.join();
    // The threads' own bookkeeping comes and goes; the blocks are 500,500 bytes.
    EXPECT_GE(held - before, 500'500u);
    EXPECT_EQ(in_use(), before);
}

TEST_F(CountingAllocator, AThreadsHeldBalanceReachesInUseWhenItEnds)
{
    std::uint64_t before = in_use();
    void* kept = nullptr;
    std::thread taker([&] { kept = ::operator new(100); });
    taker.join();
    // in_use() publishes the calling thread's balance only, so the 100 bytes the taker still held
    // are seen here only if the end of that thread handed them on.
    EXPECT_EQ(in_use() - before, 100u) << "taken on a thread that ended";

    std::thread giver([&] { ::operator delete(kept, 100); });
    giver.join();
    EXPECT_EQ(in_use(), before) << "given back on a thread that ended";

    // Reading the heap first must not leave the thread unable to hand on what
    // it takes afterwards.
    std::thread reader([&] {
        (void)wendle_perf::heap_in_use();
        kept = ::operator new(300);
    });
    reader.join();
    EXPECT_EQ(in_use() - before, 300u) << "taken after reading the heap";
    ::operator delete(kept, 300);
}

TEST_F(CountingAllocator, InUseLagsAThreadByLessThanItsLimit)
{
    using wendle_perf::HELD_LIMIT;
    std::vector<void*> small;
    // Without the reserve the vector would grow inside the loop, and its new buffers would make
    // exact too low.
    small.reserve(100);
    std::uint64_t before = in_use();
    for (int i = 0; i < 100; ++i) {
        small.push_back(::operator new(1000));
        // After the k-th block the true figure is before + 1000k. published() may trail it while
        // the thread holds back its balance, but must not run ahead of it or trail by HELD_LIMIT
        // or more.
        std::uint64_t exact = before + 1000 * small.size();
        ASSERT_LE(published(), exact);
        ASSERT_LT(exact - published(), static_cast<std::uint64_t>(HELD_LIMIT));
    }
    void* large = ::operator new(HELD_LIMIT);
    // The large block takes the held balance to the limit whatever the loop left in it, so the
    // earlier 100,000 bytes are published along with it and the figure is exact.
    EXPECT_EQ(published(), before + 100'000 + HELD_LIMIT) << "a block of the limit's size is published at once";
    EXPECT_GE(peak(), published());
    ::operator delete(large);
    for (void* block : small)
        ::operator delete(block);
    EXPECT_EQ(in_use(), before);
}

TEST_F(CountingAllocator, InUseBelowZeroForAMomentReadsAsZeroAndNoPeak)
{
    // Another thread's release can be published before the allocation it
    // matches; IN_USE then wraps for a while.
    std::uint64_t before = in_use();
    std::uint64_t peak_before = peak();
    // Takes ten more than is there, so the unsigned counter wraps to 2^64 - 10. Read as it stands,
    // that would be a huge total and would be taken for a new peak.
    wendle_perf::IN_USE.fetch_sub(before + 10);
    EXPECT_EQ(in_use(), 0u);
    wendle_perf::raise_peak(wendle_perf::IN_USE.load());
    EXPECT_EQ(peak(), peak_before);
    // Has to be undone before the test ends, as IN_USE is shared by the whole program.
    wendle_perf::IN_USE.fetch_add(before + 10);
    EXPECT_EQ(in_use(), before);
}

TEST_F(CountingAllocator, RacingThreadsLeaveThePeakAtLeastTheHighestTotalSeen)
{
    std::uint64_t seen[2] = {};
    // Each round adds 100 blocks and drops 50, so a thread ends the twentieth with 1,000 and holds
    // at most 1,050. That stays within the reserve of 2,000, so the vector does not move.
    auto churn = [](std::uint64_t& highest) {
        std::vector<void*> blocks;
        blocks.reserve(2000);
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 100; ++i) {
                blocks.push_back(::operator new(64 + i));
                highest = std::max(highest, in_use());
            }
            for (int i = 0; i < 50; ++i) {
                ::operator delete(blocks.back());
                blocks.pop_back();
            }
        }
        for (void* block : blocks)
            ::operator delete(block);
    };
    std::thread first(churn, std::ref(seen[0]));
    std::thread second(churn, std::ref(seen[1]));
    first.join();
    second.join();
    EXPECT_GE(peak(), std::max(seen[0], seen[1]));
    EXPECT_GE(peak(), in_use());
}

TEST_F(CountingAllocator, MillionMixedOperationsBalance)
{
    std::mt19937 random(1234);
    struct Held {
        void* block;
        std::size_t size;
        int form;
    };
    std::vector<Held> held;
    // Room for more than the 4,000 blocks the loop lets through, so the vector never regrows and
    // its buffer stays out of the balance.
    held.reserve(4096);
    std::uint64_t before = in_use();
    std::uint64_t expected = 0;
    // Removes one block from anywhere in constant time: the entry is copied out, the last one
    // fills its place, and the copy is then freed by the form that matches how it was made.
    auto drop = [&](std::size_t at) {
        Held h = held[at];
        held[at] = held.back();
        held.pop_back();
        expected -= h.size;
        switch (h.form) {
        case 0:
            ::operator delete(h.block);
            break;
        case 1:
            ::operator delete(h.block, h.size);
            break;
        case 2:
            ::operator delete[](h.block);
            break;
        case 3:
            ::operator delete (h.block, std::align_val_t { 64 });
            break;
        default:
            alloc::release(h.block, 32);
            break;
        }
    };
    for (int step = 0; step < 1'000'000; ++step) {
        unsigned pick = random();
        if (held.size() >= 4000 || (!held.empty() && pick % 3 == 0)) {
            drop(pick / 3 % held.size());
            continue;
        }
        std::size_t size = (pick >> 8) % 2048;
        // Bits 20 and up pick the form and bits 8 to 18 the size, so the two vary separately.
        // Forms 0 and 1 are made alike and differ only in whether the delete passes the size.
        int form = static_cast<int>(pick >> 20) % 6;
        void* block = nullptr;
        switch (form) {
        case 0:
        case 1:
            block = ::operator new(size);
            break;
        case 2:
            block = ::operator new[](size);
            break;
        case 3:
            block = ::operator new (size, std::align_val_t { 64 });
            break;
        case 4:
            block = alloc::allocate(size, 32);
            break;
        default:
            // reallocate takes a block that came from allocate; if the newest is of another form,
            // continue goes on to the next step of the loop, not just out of the switch.
            if (held.empty() || held.back().form != 4)
                continue;
            // Resize the newest plain block in place of a fresh request.
            block = alloc::reallocate(held.back().block, 32, size);
            expected -= held.back().size;
            held.pop_back();
            form = 4;
            break;
        }
        held.push_back({ block, size, form });
        expected += size;
    }
    EXPECT_EQ(in_use() - before, expected);
    while (!held.empty())
        drop(held.size() - 1);
    EXPECT_EQ(in_use(), before);
}

TEST_F(CountingAllocator, CollectHookIsInstalledAndRuns)
{
    EXPECT_NE(wendle_perf::COLLECT.load(), nullptr);
    EXPECT_TRUE(wendle_perf::collect());
}

} // namespace counting_allocator_tests
