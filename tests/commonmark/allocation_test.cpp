// Re-parsing a note with a parser that has parsed it before must not touch
// the heap: every buffer, the event list and the text arena are reused.

#include "commonmark/parser.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocation_tests {

// On only around the measured parse, so that building the note and the test framework's own work
// don't count.
std::atomic<bool> g_counting { false };
std::atomic<size_t> g_allocations { 0 };

// `malloc(0)` may return null, which would be taken for exhausted memory, so an empty request asks
// for one byte.
void* counted(size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace allocation_tests

// Replacing the global operators counts allocations made through them anywhere in the test
// program, the parser's included.
void* operator new(size_t size)
{
    return allocation_tests::counted(size);
}
void* operator new[](size_t size)
{
    return allocation_tests::counted(size);
}
// Blocks come from `malloc` in `counted`, so each replaced form of delete has to hand them to
// `free`.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}

namespace allocation_tests {

TEST(Allocation, ReparseOfANoteAllocatesNothing)
{
    std::string note;
    for (int i = 0; i < 50; ++i) {
        note += "# Heading " + std::to_string(i) + "\n\n";
        note += "Text with *emphasis*, **strong**, `code`, [a link](https://example.com/a\\_b \"T&amp;t\"), "
                "[[Wiki|shown]], ![[pic.png]], $x^2$, &copy; &#x263A; \\* and ~~gone~~.\n"
                "A second line with <span>html</span> and <https://auto.link>.\n\n";
        note += "- [ ] task\n- [x] done\n  1. nested\n\n> quote\nlazy\n\n";
        note += "| a | b |\n|:-|-:|\n| 1 | `2` |\n\n```js\ncode();\n```\n\n    indented\n\n<div>\nblock\n</div>\n\n";
    }
    commonmark::Parser parser(commonmark::Options::all());
    // The first parse grows the buffers to fit this note. Only the event count is kept, because
    // the second parse reuses the event list.
    size_t first = parser.parse(note).events.size();
    g_allocations = 0;
    g_counting = true;
    size_t second = parser.parse(note).events.size();
    g_counting = false;
    EXPECT_EQ(first, second);
    // Guards against a trivial pass: 50 rounds must give over 1000 events, more than 20 a round.
    EXPECT_GT(second, 1000u);
    EXPECT_EQ(g_allocations.load(), 0u);
}

} // namespace allocation_tests
