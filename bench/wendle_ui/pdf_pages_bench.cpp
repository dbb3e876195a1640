// PDF pages and the full-window viewer: looking up pages already on the GPU,
// drawing one page beside pdftoppm drawing the same page at the same pixel
// size, and one frame of the viewer over a picture that is uploaded.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "gui/context.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/images/pdf_document.hpp"
#include "wendle_ui/lightbox.hpp"
#include "wendle_ui/theme/theme.hpp"

#ifndef WENDLE_SOURCE_DIR
// Used when the build defines no source directory: fixtures are then looked for from the working
// directory.
#define WENDLE_SOURCE_DIR "."
#endif

namespace {

using namespace wendle_ui;
namespace fs = std::filesystem;
namespace pdf = images::pdf;

fs::path const ROOT = "/in-memory";

// The environment variable wins over the compiled-in directory, so a built benchmark can be
// pointed at another source tree without compiling it again.
fs::path fixture_path(std::string const& name)
{
    char const* root = std::getenv("WENDLE_SOURCE_DIR");
    return fs::path(root ? root : WENDLE_SOURCE_DIR) / "tests/wendle_ui/images/fixtures/pdf" / name;
}

// Reads the bytes unchanged. A file that can't be opened gives an empty string, not an error, so
// callers find out only when they use the contents.
std::string fixture(std::string const& name)
{
    std::ifstream in(fixture_path(name), std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Loads the three pages of the fixture before timing, so the loop measures only lookups that find
// a finished page.
void BM_ReadyPageLookup(benchmark::State& state)
{
    gui::Context ctx;
    images::Images cache(ctx);
    cache.set_vault(wendle_fs::mem::MemFs::holding(ROOT, { { { "book.pdf", fixture("three.pdf") } }, {} }));
    // Counts the pages that hold the Ready alternative; entries in any other state don't count, so
    // a page that is merely present isn't enough.
    auto all_ready = [&] {
        std::size_t n = 0;
        for (auto const& [key, page] : cache.pdfs().pages())
            n += std::holds_alternative<pdf::page::Ready>(page) ? 1 : 0;
        return n == 3;
    };
    // Bounds the wait, so that a page that never becomes ready ends the benchmark with an error
    // instead of hanging it.
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!all_ready()) {
        if (std::chrono::steady_clock::now() > until) {
            state.SkipWithError("the pages never arrived");
            return;
        }
        // Each round asks for all three pages, waits up to 20 ms for a result and then polls,
        // before readiness is checked again.
        for (std::size_t page = 0; page < 3; ++page)
            (void)cache.pdf_page("book.pdf", page, 600.0f, ROOT, ROOT);
        (void)cache.pdfs().wait_for_result(std::chrono::milliseconds(20));
        cache.poll();
    }
    std::size_t i = 0;
    for (auto _ : state) {
        // The arguments match those of the warm-up, width 600 included, and the index cycles
        // through 0, 1 and 2.
        pdf::PageShown shown = cache.pdf_page("book.pdf", i % 3, 600.0f, ROOT, ROOT);
        benchmark::DoNotOptimize(shown);
        ++i;
    }
    state.counters["lookups_per_s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadyPageLookup);

// A letter page at the 1280 bucket: 1280 x 1656 pixels.
constexpr std::uint32_t BUCKET = 1280;

void BM_RenderPage(benchmark::State& state)
{
    // Parsed once outside the loop, so the timing covers drawing the page but not opening the
    // document.
    auto document = pdf::Document::parse(fixture("letter.pdf"));
    if (!document) {
        state.SkipWithError("no fixture");
        return;
    }
    for (auto _ : state) {
        auto image = document->render(0, BUCKET, 8192);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_RenderPage)->Unit(benchmark::kMillisecond);

// pdftoppm drawing the same page at the same size into a file, as a
// process of its own: its start and its writing are counted with it.
void BM_PdftoppmSamePage(benchmark::State& state)
{
    // The document is parsed here only for its page size. The trial run of `pdftoppm -v` skips the
    // benchmark where the tool can't be started.
    auto document = pdf::Document::parse(fixture("letter.pdf"));
    if (!document || std::system("pdftoppm -v > /dev/null 2>&1") != 0) {
        state.SkipWithError("no fixture or no pdftoppm");
        return;
    }
    // Takes the same bucket and limit as the `render` call in BM_RenderPage, so change them
    // together or the two benchmarks stop comparing equal sizes.
    pdf::Raster const raster = pdf::raster_of(document->sizes()[0], BUCKET, 8192);
    fs::path const out = fs::temp_directory_path() / "wendle_pdf_bench";
    // pdftoppm counts pages from 1, so its page 1 is page 0 of the document. With `-singlefile` it
    // adds no page number to the output name, and every iteration writes over the same file.
    std::string const command = fmt::format("pdftoppm -f 1 -l 1 -scale-to-x {} -scale-to-y {} -singlefile '{}' '{}'",
        raster.width, raster.height, fixture_path("letter.pdf").string(), out.string());
    for (auto _ : state) {
        int const status = std::system(command.c_str());
        benchmark::DoNotOptimize(status);
    }
    // pdftoppm appends the extension itself, so the file to remove is `out` with ".ppm" added.
    fs::remove(out.string() + ".ppm");
}
BENCHMARK(BM_PdftoppmSamePage)->Unit(benchmark::kMillisecond);

// The viewer over a picture on the GPU, one frame of the window each.
void BM_LightboxFrame(benchmark::State& state)
{
    gui::Context ctx;
    images::Images cache(ctx);
    // Four bytes a pixel, all 180, alpha included: a plain, partly transparent grey of 1,228,800
    // bytes.
    std::vector<std::uint8_t> rgba(640 * 480 * 4, 180);
    auto png = app_mark::png_rect(rgba, 640, 480);
    cache.set_vault(
        wendle_fs::mem::MemFs::holding(ROOT, { { { "photo.png", std::string(png->begin(), png->end()) } }, {} }));
    diagrams::Diagrams blocks(ctx);
    theme::Theme const look = theme::Theme::dark();
    fonts::FontSet fonts;
    lightbox::Lightbox box = lightbox::Lightbox::of_pictures({ "photo.png" }, 0, ROOT);
    lightbox::Surroundings const around { cache, blocks, look, fonts, ROOT };
    double time = 0.0;
    auto frame = [&] {
        gui::RawInput raw;
        // Moves time on by 16 ms a frame, in the warm-up and the timed loop alike, so the viewer
        // never sees the same time twice.
        raw.time = time += 0.016;
        raw.screen_rect = gui::Rect::from_min_size({ 0.0f, 0.0f }, { 1280.0f, 800.0f });
        (void)ctx.run(raw, [&](gui::Context& c) {
            // Polling comes before the viewer is drawn, so a picture that has just arrived can
            // show in this same frame.
            cache.poll();
            benchmark::DoNotOptimize(box.show(c, around));
        });
    };
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Runs frames until the viewer reports a drawn rectangle or 30 seconds have passed, waiting up
    // to 20 ms for a result before each.
    while (!box.drawn_rect() && std::chrono::steady_clock::now() < until) {
        (void)cache.wait_for_result(std::chrono::milliseconds(20));
        frame();
    }
    // One more untimed frame, so the one that first drew the picture isn't directly followed by
    // the measurement.
    frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_LightboxFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
