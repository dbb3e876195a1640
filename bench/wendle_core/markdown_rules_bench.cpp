// The four inline rules over 1 MB of mixed note lines, reported as bytes per
// second, with the heap allocations per line counted.
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/rules.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
// Atomic because the operator new below serves every thread of the program; relaxed order is
// enough for a plain count.
std::atomic<size_t> g_allocations { 0 };
}

// The replacements pair malloc with free; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size)
{
    // The default new[] and nothrow forms forward here and are counted too; over-aligned
    // allocations and direct malloc calls are not.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for a failure, so an empty request asks for
    // one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace wendle_core::markdown;

std::string mixed_note(size_t size)
{
    static char const* const lines[] = {
        "# Heading with a #tag and ==highlighted words== in it",
        "Plain paragraph text that goes on for a while, as prose does, with no markup at all in it.",
        "- a list item linking https://example.org/path/to_(thing) and http://x.y/z.",
        "Some %%hidden comment%% and a trailing %% comment that runs to the end",
        "Tags: #project/alpha #caf\xC3\xA9 #123 #L12-L40 a#b and ==x ==y",
        "> quoted text with \xC3\xA9l\xC3\xA8ves and \xE2\x80\x94 dashes, ==mark== and #quote-tag",
        "| a | b | https://example.com | #t |",
        "",
    };
    std::string text;
    for (size_t i = 0; text.size() < size; ++i) {
        text += lines[i % std::size(lines)];
        text += '\n';
    }
    return text;
}

void BM_InlineRules(benchmark::State& state)
{
    std::string text = mixed_note(1 << 20);
    auto lines = parse::line_ranges(text);
    // Both arrays hold one entry per byte of the text, so a line's range cuts the matching piece
    // from each. Made before the loop, they add nothing to the allocation count.
    std::vector<Style> styles(text.size());
    std::vector<uint8_t> taken(text.size());
    size_t allocations = 0;
    for (auto _ : state) {
        // Each pass starts from cleared arrays, not from what the last one left. The clearing is
        // timed, but comes before the allocation count is read.
        std::fill(styles.begin(), styles.end(), Style());
        std::fill(taken.begin(), taken.end(), 0);
        size_t before = g_allocations.load(std::memory_order_relaxed);
        for (ByteRange line : lines) {
            size_t length = line.end - line.start;
            if (length == 0)
                continue;
            rules::scan_all(rules::RuleLine { std::string_view(text).substr(line.start, length),
                std::span<Style>(styles).subspan(line.start, length),
                std::span<uint8_t>(taken).subspan(line.start, length) });
        }
        // Only the difference across the scan is added, which leaves out allocations made
        // elsewhere between passes.
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(styles.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    // Skipped empty lines still count in lines.size(). Four allocations over two passes of eight
    // lines would show as 4 / 16 = 0.25.
    state.counters["allocations_per_line"]
        = static_cast<double>(allocations) / static_cast<double>(state.iterations() * lines.size());
}
BENCHMARK(BM_InlineRules)->Unit(benchmark::kMillisecond);

} // namespace
