// Animated pictures: a long GIF read frame by frame as its streaming thread
// reads it, on one core, beside the 25 frames a second it has to keep up
// with; the frame choice of an animated picture beside a still one in
// `get_with`; and the frames of a large animated SVG beside copying its text
// as many times.
#include <benchmark/benchmark.h>

#include <gif_lib.h>

#include <chrono>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/images/animated.hpp"
#include "wendle_ui/svg_motion.hpp"

namespace {

using namespace wendle_ui;
namespace fs = std::filesystem;

fs::path const ROOT = "/in-memory";

int write_to(GifFileType* gif, GifByteType const* data, int length)
{
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<char const*>(data), static_cast<std::size_t>(length));
    return length;
}

// A GIF of `frames` full frames of `width` × `height`, each a pattern of
// bands that moves, so no two frames are alike and LZW has real work.
std::string moving_gif(int width, int height, int frames)
{
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &write_to, &error);
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[static_cast<std::size_t>(i)]
            = { static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i), static_cast<GifByteType>(i * 7) };
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int f = 0; f < frames; ++f) {
        GraphicsControlBlock control { DISPOSE_DO_NOT, false, 4, NO_TRANSPARENT_COLOR };
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(((x + f * 7) / 24 + y / 32) * 37);
            EGifPutLine(gif, line.data(), width);
        }
    }
    GifFreeMapObject(map);
    EGifCloseFile(gif, &error);
    return out;
}

void BM_StreamLongGif(benchmark::State& state)
{
    constexpr int FRAMES = 100;
    auto vault = wendle_fs::mem::MemFs::holding(ROOT, { { { "long.gif", moving_gif(1600, 900, FRAMES) } }, {} });
    wendle_fs::VPath const path = *wendle_fs::VPath::parse("long.gif");
    std::size_t decoded = 0;
    for (auto _ : state) {
        std::unique_ptr<images::FrameSequence> sequence = images::frames_of(*vault, path, images::Animated::Gif);
        for (;;) {
            images::Step step = sequence->next();
            auto const* canvas = std::get_if<images::step::Canvas>(&step);
            if (!canvas)
                break;
            // What the streaming thread sends: the frame as the texture takes it.
            gui::ColorImage image = images::color_image(*canvas->raster);
            benchmark::DoNotOptimize(image);
            ++decoded;
        }
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
    state.counters["times_25_fps"]
        = benchmark::Counter(static_cast<double>(decoded) / 25.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamLongGif)->Unit(benchmark::kMillisecond)->UseRealTime();

// A still picture and a held animation of 24 frames, both on the GPU.
struct ShownPictures {
    gui::Context ctx;
    images::Images cache { ctx };

    ShownPictures()
    {
        cache.set_vault(wendle_fs::mem::MemFs::holding(ROOT, { { { "still", "" }, { "moving", "" } }, {} }));
        cache.set_decoders(
            { [](wendle_fs::Fs const&, wendle_fs::VPath const& path) -> images::Decoded {
                 images::picture::Frames frames;
                 std::size_t const count = path.text() == "moving" ? 24 : 1;
                 for (std::size_t i = 0; i < count; ++i)
                     frames.frames.push_back({ gui::ColorImage(4, 4, gui::Color32::RED), count == 1 ? 0.0 : 0.04 });
                 return images::Picture(std::move(frames));
             },
                [](std::span<gui::Color32 const>) { return swatches::Palette {}; } });
        gui::RawInput raw;
        raw.time = 0.0;
        (void)ctx.run(raw, [&](gui::Context&) {
            (void)cache.get_with("still", ROOT, ROOT);
            (void)cache.get_with("moving", ROOT, ROOT);
            while (cache.loading() > 0) {
                (void)cache.wait_for_result(std::chrono::milliseconds(50));
                cache.poll();
            }
        });
        // Somewhere in the middle of the loop.
        raw.time = 0.5;
        (void)ctx.run(raw, [&](gui::Context&) { cache.poll(); });
    }
};

void BM_GetWith(benchmark::State& state)
{
    ShownPictures pictures;
    char const* name = state.range(0) == 0 ? "still" : "moving";
    for (auto _ : state) {
        images::Shown shown = pictures.cache.get_with(name, ROOT, ROOT);
        benchmark::DoNotOptimize(shown);
    }
    state.SetLabel(name);
}
BENCHMARK(BM_GetWith)->Arg(0)->Arg(1);

// About 200 KB of drawing with ten animations among its shapes.
std::string large_svg()
{
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600">)";
    int animated = 0;
    for (int i = 0; svg.size() < 200'000; ++i) {
        std::string const x = std::to_string(i % 780);
        std::string const y = std::to_string((i * 13) % 580);
        if (i % 300 == 0 && animated < 10) {
            ++animated;
            svg += R"(<rect x=")" + x + R"(" y=")" + y + R"(" width="20" height="20" fill="#d9822b">)"
                + R"(<animate attributeName="x" values=")" + x + ";" + std::to_string(i % 780 + 40) + ";" + x
                + R"(" dur="2s" repeatCount="indefinite"/></rect>)";
            continue;
        }
        svg += R"(<circle cx=")" + x + R"(" cy=")" + y + R"(" r="3" fill="#2b6cd9" stroke="#101010"/>)";
    }
    return svg + "</svg>";
}

void BM_FramesOfALargeSvg(benchmark::State& state)
{
    std::string const svg = large_svg();
    for (auto _ : state) {
        std::optional<svg_motion::Frames> frames = svg_motion::frames(svg, 96, 48.0);
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * svg.size() * 96));
}
BENCHMARK(BM_FramesOfALargeSvg)->Unit(benchmark::kMillisecond);

// Where the time of the frames goes: reading the document once.
void BM_ReadTheAnimationsOfALargeSvg(benchmark::State& state)
{
    std::string const svg = large_svg();
    for (auto _ : state) {
        std::optional<svg_motion::Motion> motion = svg_motion::motion(svg, 96, 48.0);
        benchmark::DoNotOptimize(motion);
    }
}
BENCHMARK(BM_ReadTheAnimationsOfALargeSvg)->Unit(benchmark::kMillisecond);

// What the frames are held against: the text copied once a frame.
void BM_CopyTheSvg96Times(benchmark::State& state)
{
    std::string const svg = large_svg();
    for (auto _ : state) {
        std::vector<std::string> copies;
        copies.reserve(96);
        for (int i = 0; i < 96; ++i)
            copies.push_back(svg);
        benchmark::DoNotOptimize(copies);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * svg.size() * 96));
}
BENCHMARK(BM_CopyTheSvg96Times)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
