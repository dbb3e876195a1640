// The picture cache on the UI thread's side: asking for pictures that are on
// the GPU, the memoised resolution of references, the palette of a full
// frame (on the workers), the vault's name table (built once per rescan),
// and an upload frame beside an idle one while a large picture decodes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gui/context.hpp"
#include "wendle_core/vault/resolve.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/swatches.hpp"

namespace {

using namespace wendle_ui;
namespace fs = std::filesystem;

fs::path const ROOT = "/in-memory";

std::string flat_png(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 200);
    auto png = app_mark::png_rect(rgba, width, height);
    return { png->begin(), png->end() };
}

// A thousand small pictures, all decoded and uploaded.
struct ReadyPictures {
    gui::Context ctx;
    images::Images cache { ctx };
    std::vector<std::string> names;

    explicit ReadyPictures(std::size_t count)
    {
        wendle_fs::Contents contents;
        std::string const png = flat_png(4, 4);
        for (std::size_t i = 0; i < count; ++i) {
            names.push_back("p" + std::to_string(i) + ".png");
            contents.files.emplace_back(names.back(), png);
        }
        cache.set_vault(wendle_fs::mem::MemFs::holding(ROOT, std::move(contents)));
        for (std::string const& name : names)
            (void)cache.get_with(name, ROOT, ROOT);
        while (cache.loading() > 0) {
            (void)cache.wait_for_result(std::chrono::milliseconds(50));
            cache.poll();
        }
    }
};

void BM_GetWithReady(benchmark::State& state)
{
    ReadyPictures pictures(1000);
    std::size_t i = 0;
    for (auto _ : state) {
        images::Shown shown = pictures.cache.get_with(pictures.names[i], ROOT, ROOT);
        benchmark::DoNotOptimize(shown);
        i = (i + 1) % pictures.names.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["calls_per_s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GetWithReady);

void BM_ResolveMemoHit(benchmark::State& state)
{
    ReadyPictures pictures(1000);
    std::size_t i = 0;
    for (auto _ : state) {
        images::Resolver::Key key = pictures.cache.resolve(pictures.names[i], ROOT, ROOT);
        benchmark::DoNotOptimize(key);
        i = (i + 1) % pictures.names.size();
    }
    state.counters["hits_per_s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResolveMemoHit);

void BM_PaletteOfAFullFrame(benchmark::State& state)
{
    std::mt19937 random(7);
    std::vector<gui::Color32> pixels(1600 * 1200);
    for (std::size_t y = 0; y < 1200; ++y) {
        for (std::size_t x = 0; x < 1600; ++x) {
            auto const noise = static_cast<std::uint8_t>(random() % 32);
            pixels[y * 1600 + x] = gui::Color32::from_rgb(static_cast<std::uint8_t>(x / 8),
                static_cast<std::uint8_t>(y / 6 + noise), static_cast<std::uint8_t>(128 + noise));
        }
    }
    for (auto _ : state) {
        swatches::Palette palette = swatches::palette(pixels);
        benchmark::DoNotOptimize(palette);
    }
}
BENCHMARK(BM_PaletteOfAFullFrame)->Unit(benchmark::kMillisecond);

void BM_NameTableOfALargeVault(benchmark::State& state)
{
    wendle_fs::Contents contents;
    for (int i = 0; i < 20'000; ++i)
        contents.files.emplace_back("folder" + std::to_string(i % 200) + "/file" + std::to_string(i) + ".md", "");
    auto vault = wendle_fs::mem::MemFs::holding(ROOT, std::move(contents));
    for (auto _ : state) {
        wendle_core::vault::NameMap names = wendle_core::vault::files_by_name_in(*vault);
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_NameTableOfALargeVault)->Unit(benchmark::kMillisecond);

// One frame asking for a page of pictures, while a 4000 by 3000 picture
// decodes on a worker and is uploaded when it lands, beside the same frame
// with nothing decoding.
void BM_FrameWhileDecoding(benchmark::State& state)
{
    bool const decoding = state.range(0) == 1;
    ReadyPictures pictures(50);
    std::string const big = flat_png(4000, 3000);
    int round = 0;
    for (auto _ : state) {
        if (decoding && pictures.cache.loading() == 0) {
            state.PauseTiming();
            // A new name each time, so it is decoded again.
            std::string const name = "big" + std::to_string(round++) + ".png";
            wendle_fs::Fs& fs = *pictures.cache.vault();
            (void)fs.write(*wendle_fs::VPath::parse(name), big);
            pictures.cache.rescanned();
            (void)pictures.cache.get_with(name, ROOT, ROOT);
            state.ResumeTiming();
        }
        pictures.cache.poll();
        for (std::string const& name : pictures.names) {
            images::Shown shown = pictures.cache.get_with(name, ROOT, ROOT);
            benchmark::DoNotOptimize(shown);
        }
    }
}
BENCHMARK(BM_FrameWhileDecoding)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
