// The palette over a generated vault: one keystroke (the Notes rows rebuilt
// for a changed query), the rows taken from the cache, and a whole cached
// frame. The rebuild should allocate the same whatever the vault's size,
// which the "allocs" counter shows for 1,000 and 10,000 notes.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "gui/headless.hpp"
#include "wendle_core/search/corpus.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_core/vault/tree.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/palette.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

std::atomic<std::size_t> g_allocations { 0 };

} // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

namespace fs = std::filesystem;
using wendle_core::vault::Node;
namespace palette = wendle_ui::palette;

struct Vault {
    fs::path root { "/vault" };
    std::vector<Node> tree;
    wendle_core::vault::NoteIndex index;
    wendle_core::search::Corpus corpus;
    std::vector<wendle_ui::commands::PaletteCommand> commands;
    std::vector<std::string> recent_commands;
    std::vector<fs::path> recent_files;
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::widgets::Kit kit { theme, fonts };

    /// `count` notes in folders of a hundred; every tenth has a title and
    /// every note a tag. `accented` names are half non-ASCII.
    explicit Vault(std::size_t count, bool accented = false)
    {
        static char const* const PLAIN[] = { "meeting", "plan", "budget", "garden", "travel", "recipe", "review",
            "draft", "journal", "ideas", "reading", "project" };
        static char const* const ACCENTED[] = { "meeting", "plän", "budget", "jardín", "travel", "recette", "révision",
            "draft", "Ημερολόγιο", "idées", "reading", "проект" };
        char const* const* WORDS = accented ? ACCENTED : PLAIN;
        for (std::size_t f = 0; f * 100 < count; ++f) {
            fs::path folder = root / ("area " + std::to_string(f));
            std::vector<Node> notes;
            for (std::size_t i = f * 100; i < count && i < (f + 1) * 100; ++i) {
                std::string name = std::string(WORDS[i % 12]) + " " + WORDS[(i / 12) % 12] + " " + std::to_string(i);
                fs::path path = folder / (name + ".md");
                wendle_core::vault::NoteMeta meta;
                if (i % 10 == 0)
                    meta.title = "Notes on " + name;
                meta.tags = { WORDS[(i / 7) % 12] };
                index.put(path, std::move(meta));
                notes.push_back(Node { name, path, std::nullopt });
            }
            tree.push_back(Node { folder.filename().string(), folder, std::move(notes) });
        }
        recent_files = { root / "area 0" / "meeting meeting 0.md" };
    }

    palette::Sources sources() const
    {
        return { tree, index, commands, recent_commands, recent_files, corpus, kit, &root, 1, false };
    }
};

// Alternating queries, so every call is a new query and rebuilds.
void BM_PaletteKeystroke(benchmark::State& state)
{
    Vault v(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    palette::Palette p;
    std::vector<palette::Item> scratch;
    char const* const queries[] = { "meet", "meeti" };
    std::size_t n = 0;
    std::size_t allocations = 0;
    std::size_t rebuilds = 0;
    for (auto _ : state) {
        p.query = queries[n++ % 2];
        std::size_t const before = g_allocations.load(std::memory_order_relaxed);
        auto const& rows = palette::rows(p, v.sources(), scratch);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        ++rebuilds;
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(rebuilds);
}
// The first keystroke after the palette opens, which also gathers every
// note's search text.
void BM_PaletteFirstKeystroke(benchmark::State& state)
{
    Vault v(static_cast<std::size_t>(state.range(0)), false);
    std::vector<palette::Item> scratch;
    for (auto _ : state) {
        palette::Palette p;
        p.query = "meet";
        benchmark::DoNotOptimize(palette::rows(p, v.sources(), scratch).data());
    }
}
BENCHMARK(BM_PaletteFirstKeystroke)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Arguments: the number of notes, and whether half the names are non-ASCII.
BENCHMARK(BM_PaletteKeystroke)
    ->Args({ 1000, 0 })
    ->Args({ 10000, 0 })
    ->Args({ 10000, 1 })
    ->Unit(benchmark::kMicrosecond);

void BM_PaletteCachedRows(benchmark::State& state)
{
    Vault v(10000);
    palette::Palette p;
    p.query = "meet";
    std::vector<palette::Item> scratch;
    (void)palette::rows(p, v.sources(), scratch);
    for (auto _ : state)
        benchmark::DoNotOptimize(palette::rows(p, v.sources(), scratch).data());
}
BENCHMARK(BM_PaletteCachedRows)->Unit(benchmark::kMicrosecond);

// A whole frame of the open palette with its rows cached: keys, field, pills,
// rows and painting, as the window runs it while nothing is typed.
void BM_PaletteCachedFrame(benchmark::State& state)
{
    Vault v(10000);
    gui::headless::Headless h({ 1200, 800 });
    v.theme.apply(h.ctx());
    palette::Palette p;
    p.query = "meet";
    std::size_t actions = 0;
    auto frame = [&](gui::Context& ctx) { actions += palette::show(ctx, p, v.sources()).has_value(); };
    for (int i = 0; i < 5; ++i) {
        gui::input::RawInput raw;
        raw.time = 10.0 + i;
        h.run(std::move(raw), frame);
    }
    double t = 20.0;
    for (auto _ : state) {
        gui::input::RawInput raw;
        raw.time = t += 1.0 / 60.0;
        h.run(std::move(raw), frame);
    }
    benchmark::DoNotOptimize(actions);
}
BENCHMARK(BM_PaletteCachedFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
