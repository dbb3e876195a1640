// The picture decoders against the libraries they stand on: a large JPEG
// into its fitted frame beside libjpeg's plain decode, the box filter's
// throughput, and an AVIF still beside libavif's own decode and conversion.
#include <benchmark/benchmark.h>

#include <avif/avif.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_fs/path.hpp"
#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/images/avif.hpp"
#include "wendle_ui/images/decode.hpp"

namespace {

using namespace wendle_ui::images;

// Builds the same JPEG on each run, since the noise seed is fixed: ramps in red and blue, and
// random values from 0 to 63 in green that leave the entropy decoder real work. The caller gets
// its own copy of the bytes.
std::string photo_jpeg(std::uint32_t width, std::uint32_t height)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Starting from null and zero makes libjpeg allocate the output itself and grow it as needed.
    // The final buffer then belongs to this function, and jpeg_destroy_compress does not release
    // it, hence the free after the copy.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also reset the quality
    // tables, so the quality of 85 has to come after them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::mt19937 random(1);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < height) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Each value wraps at 256: at x = 700 in row 500, red is 100 + 100 = 200. The largest
            // blue product, 5999 * 3999 = 23,990,001, fits 32 bits, and its shifted value 23,427
            // is stored as 131.
            row[x * 3] = static_cast<JSAMPLE>((x / 7 + info.next_scanline / 5) & 0xff);
            row[x * 3 + 1] = static_cast<JSAMPLE>(random() & 0x3f);
            row[x * 3 + 2] = static_cast<JSAMPLE>((x * info.next_scanline) >> 10);
        }
        JSAMPROW pointer = row.data();
        // This call advances next_scanline, which both ends the loop and feeds the next row's
        // pattern.
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    // Finishing flushes the last bytes and stores the final address and length in out and size, so
    // neither may be read before this.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char const*>(out), size);
    std::free(out);
    return bytes;
}

std::string const& big_jpeg()
{
    // Encoded on the first call and kept, so both JPEG benchmarks decode identical bytes and the
    // encoding stays outside their timed loops.
    static std::string const bytes = photo_jpeg(6000, 4000);
    return bytes;
}

void BM_JpegIntoFittedFrame(benchmark::State& state)
{
    // The picture is held in memory, so no disk read enters the timing, but each iteration still
    // goes through the file system interface that decode takes.
    auto fs = wendle_fs::mem::MemFs::holding("/in-memory", { { { "photo.jpg", big_jpeg() } }, {} });
    wendle_fs::VPath const path = *wendle_fs::VPath::parse("photo.jpg");
    for (auto _ : state) {
        Decoded decoded = decode(*fs, path);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_JpegIntoFittedFrame)->Unit(benchmark::kMillisecond);

void BM_LibjpegPlainFullDecode(benchmark::State& state)
{
    std::string const& bytes = big_jpeg();
    // 72,000,000 bytes, allocated once and overwritten by each iteration. The size must follow the
    // dimensions given in big_jpeg, because the rows below are written without a bounds check.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(6000) * 4000 * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info {};
        jpeg_error_mgr errors {};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
        jpeg_read_header(&info, TRUE);
        // Reading the header picks a default output colour space, so this choice must come after
        // it and before decompression starts.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            // Rows are packed without padding: row 2 starts at byte 2 * 6000 * 3 = 36,000. Reading
            // a row advances output_scanline.
            JSAMPROW row = pixels.data() + static_cast<std::size_t>(info.output_scanline) * info.output_width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        // libjpeg treats finishing before all rows are read as an error, so the loop above has to
        // reach output_height.
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_LibjpegPlainFullDecode)->Unit(benchmark::kMillisecond);

void BM_BoxDown(benchmark::State& state)
{
    std::uint32_t const w = 6000;
    std::uint32_t const h = 4000;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    std::mt19937 random(2);
    for (auto& v : pixels)
        v = static_cast<std::uint8_t>(random());
    auto const [tw, th] = fitted_size(w, h);
    for (auto _ : state) {
        std::vector<std::uint8_t> out = box_down(pixels, w, h, tw, th);
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput counts source bytes, 96,000,000 per iteration, and not the smaller output.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pixels.size()));
}
BENCHMARK(BM_BoxDown)->Unit(benchmark::kMillisecond);

// A 1920 × 1080 8-bit 4:2:0 still, made once with the reference encoder.
std::string const& hd_avif()
{
    // The result is kept even when encoding fails. An empty string then stands for failure, and
    // each AVIF benchmark checks for it and skips instead of trying again.
    static std::string const bytes = [] {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(1920) * 1080 * 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            std::size_t const x = (i / 4) % 1920;
            std::size_t const y = (i / 4) / 1920;
            // Integer scaling that reaches both ends of the range: x = 0 gives 0, 960 gives 127
            // and 1919 gives 255.
            rgba[i] = static_cast<std::uint8_t>(x * 255 / 1919);
            rgba[i + 1] = static_cast<std::uint8_t>(y * 255 / 1079);
            rgba[i + 2] = static_cast<std::uint8_t>((x ^ y) & 0xff);
            rgba[i + 3] = 255;
        }
        auto png = wendle_ui::app_mark::png_rect(rgba, 1920, 1080);
        std::filesystem::path const dir = std::filesystem::temp_directory_path();
        // The process id keeps two benchmark processes running at once from overwriting each
        // other's files.
        std::filesystem::path const in = dir / ("wendle-bench-" + std::to_string(getpid()) + ".png");
        std::filesystem::path const out = dir / ("wendle-bench-" + std::to_string(getpid()) + ".avif");
        {
            // The inner scope closes the stream, so the whole PNG is flushed before the encoder
            // opens it.
            std::ofstream file(in, std::ios::binary);
            file.write(reinterpret_cast<char const*>(png->data()), static_cast<std::streamsize>(png->size()));
        }
        std::string const command
            = "avifenc --jobs 1 -s 8 -d 8 --yuv 420 " + in.string() + " " + out.string() + " > /dev/null 2>&1";
        std::string bytes;
        if (std::system(command.c_str()) == 0) {
            std::ifstream file(out, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        // Both files go whether or not the encoder succeeded; removing one that was never written
        // is not an error.
        std::filesystem::remove(in);
        std::filesystem::remove(out);
        return bytes;
    }();
    return bytes;
}

void BM_AvifDecode(benchmark::State& state)
{
    std::string const& bytes = hd_avif();
    if (bytes.empty()) {
        state.SkipWithError("avifenc is missing");
        return;
    }
    for (auto _ : state) {
        auto frames = avif::decode(bytes);
        benchmark::DoNotOptimize(frames);
    }
}
BENCHMARK(BM_AvifDecode)->Unit(benchmark::kMillisecond);

// libavif's own decode and conversion at full size, the yardstick.
void libavif_decode_and_convert(std::string const& bytes, std::vector<std::uint8_t>& pixels)
{
    avifDecoder* decoder = avifDecoderCreate();
    // One thread, so the yardstick measures decoding work and not the number of cores.
    decoder->maxThreads = 1;
    avifImage* image = avifImageCreateEmpty();
    avifDecoderReadMemory(decoder, image, reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size());
    avifRGBImage rgb;
    // The defaults take width, height and depth from the decoded image, so this follows the read,
    // and the overrides follow this.
    avifRGBImageSetDefaults(&rgb, image);
    rgb.depth = 8;
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.pixels = pixels.data();
    // 7,680 bytes per row; pixels must therefore hold 1080 such rows, 8,294,400 bytes, as both
    // callers allocate.
    rgb.rowBytes = 1920 * 4;
    avifImageYUVToRGB(image, &rgb);
    avifImageDestroy(image);
    avifDecoderDestroy(decoder);
    benchmark::DoNotOptimize(pixels.data());
}

void BM_LibavifDecodeAndConvert(benchmark::State& state)
{
    std::string const& bytes = hd_avif();
    if (bytes.empty()) {
        state.SkipWithError("avifenc is missing");
        return;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(1920) * 1080 * 4);
    for (auto _ : state)
        libavif_decode_and_convert(bytes, pixels);
}
BENCHMARK(BM_LibavifDecodeAndConvert)->Unit(benchmark::kMillisecond);

// The two in turn, each iteration one of each, so a machine whose speed
// drifts moves both alike: "ratio" is ours over libavif's.
void BM_AvifDecodeOverLibavif(benchmark::State& state)
{
    std::string const& bytes = hd_avif();
    if (bytes.empty()) {
        state.SkipWithError("avifenc is missing");
        return;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(1920) * 1080 * 4);
    std::chrono::duration<double> ours {};
    std::chrono::duration<double> theirs {};
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        auto frames = avif::decode(bytes);
        benchmark::DoNotOptimize(frames);
        // One reading ends our span and starts libavif's. The frames are destroyed at the end of
        // the iteration, after both spans close, so freeing them counts for neither.
        auto const middle = std::chrono::steady_clock::now();
        libavif_decode_and_convert(bytes, pixels);
        theirs += std::chrono::steady_clock::now() - middle;
        ours += middle - start;
    }
    // A ratio of summed times, not a mean of ratios: 3 s against 2 s gives 1.5, and below 1 ours
    // is faster. The floor avoids dividing by zero.
    state.counters["ratio"] = ours.count() / std::max(theirs.count(), 1e-12);
}
BENCHMARK(BM_AvifDecodeOverLibavif)->Unit(benchmark::kMillisecond);

} // namespace
