// Animated GIF and WebP: the scan that decides between holding and
// streaming, the frame sequences against an independent composer, and
// playback in the picture cache on its shared clock.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/context.hpp"
#include "gui/texture_manager.hpp"
#include "support/eventually.hpp"
#include "support/picture_cache.hpp"
#include "support/source_root.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/images/animated.hpp"
#include "wendle_ui/images/decode.hpp"
#include "wendle_ui/images/stream.hpp"
#include "wendle_ui/settings.hpp"

namespace animation_tests {

namespace images = wendle_ui::images;
using images::Animated;
using images::Scan;

std::filesystem::path const ROOT = "/in-memory";

std::string bytes_of(std::vector<int> const& values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// A GIF by hand: header, screen of w × h, an optional global table of two
// colours, then `body`.
std::string gif(int w, int h, bool table, std::string const& body)
{
    std::string out = "GIF89a";
    out += bytes_of({ w & 255, w >> 8, h & 255, h >> 8, table ? 0x80 : 0, 0, 0 });
    if (table)
        out += bytes_of({ 0, 0, 0, 255, 255, 255 });
    return out + body;
}
// A 1 × 1 image with an optional local table; LZW data of one pixel.
std::string image(bool local = false)
{
    std::string out = bytes_of({ 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, local ? 0x80 : 0 });
    if (local)
        out += bytes_of({ 9, 9, 9, 7, 7, 7 });
    return out + bytes_of({ 2, 2, 0x4C, 0x01, 0 });
}
std::string const GCE = bytes_of({ 0x21, 0xF9, 4, 0, 10, 0, 0, 0 });
std::string const COMMENT = bytes_of({ 0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0 });

std::string chunk(std::string const& code, std::string const& data)
{
    auto const n = static_cast<std::uint32_t>(data.size());
    std::string out = code
        + bytes_of({ static_cast<int>(n & 255), static_cast<int>((n >> 8) & 255), static_cast<int>((n >> 16) & 255),
            static_cast<int>(n >> 24) })
        + data;
    if (n & 1)
        out.push_back('\0');
    return out;
}
std::string riff(std::string const& chunks)
{
    auto const n = static_cast<std::uint32_t>(chunks.size() + 4);
    return "RIFF"
        + bytes_of({ static_cast<int>(n & 255), static_cast<int>((n >> 8) & 255), static_cast<int>((n >> 16) & 255),
            static_cast<int>(n >> 24) })
        + "WEBP" + chunks;
}
// A "VP8X" chunk for a canvas of w × h.
std::string vp8x(int w, int h)
{
    return chunk("VP8X",
        bytes_of({ 0x02, 0, 0, 0, (w - 1) & 255, ((w - 1) >> 8) & 255, (w - 1) >> 16, (h - 1) & 255,
            ((h - 1) >> 8) & 255, (h - 1) >> 16 }));
}

TEST(AnimationScan, GifBlocksAreWalkedAndAnythingOddGivesUp)
{
    struct Case {
        char const* name;
        std::string bytes;
        std::optional<Scan> scan;
    };
    std::string const two = GCE + image() + COMMENT + GCE + image(true);
    std::vector<Case> const cases {
        { "87a, one image", "GIF87a" + gif(3, 2, true, image() + ";").substr(6), Scan { 1, 3, 2 } },
        { "89a, tables, extensions and sub-blocks", gif(300, 2, true, two + ";"), Scan { 2, 300, 2 } },
        { "no global table", gif(1, 1, false, image(true) + image(true) + image(true) + ";"), Scan { 3, 1, 1 } },
        { "no trailer", gif(1, 1, true, two), std::nullopt },
        { "cut inside a sub-block", gif(1, 1, true, two).substr(0, 40), std::nullopt },
        { "an unknown block", gif(1, 1, true, image() + "!" + ";").replace(29, 1, "\x99"), std::nullopt },
        { "nothing after the table", gif(1, 1, true, ""), std::nullopt },
        { "short header", std::string("GIF89a\x01\x00\x01\x00\x00\x00", 12), std::nullopt },
        { "not a GIF", "GIF90a" + gif(1, 1, false, ";").substr(6), std::nullopt },
        { "a descriptor cut before its flags", gif(1, 1, false, bytes_of({ 0x2C, 0, 0, 0, 0, 1, 0, 1 })),
            std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(images::scan_gif(c.bytes), c.scan) << c.name;
}

TEST(AnimationScan, WebPChunksAreWalkedInSixtyFourBits)
{
    struct Case {
        char const* name;
        std::string bytes;
        std::optional<Scan> scan;
    };
    std::string const frame = chunk("ANMF", std::string(17, 'x')); // odd: padded
    std::vector<Case> const cases {
        { "canvas and frames", riff(vp8x(4100, 300) + chunk("ANIM", "123456") + frame + frame + frame),
            Scan { 3, 4100, 300 } },
        { "one frame", riff(vp8x(2, 2) + frame), Scan { 1, 2, 2 } },
        { "a 24-bit canvas", riff(vp8x(16'777'216, 1)), Scan { 0, 16'777'216, 1 } },
        { "no extended header", riff(chunk("VP8L", "abcdefgh") + frame + frame), std::nullopt },
        { "extended header cut short", riff(chunk("ANIM", "123456")) + "VP8X" + bytes_of({ 10, 0, 0, 0, 0 }),
            std::nullopt },
        // A size near 2^32 jumps past the end instead of wrapping round.
        { "a huge chunk", riff(vp8x(5, 6) + "ANMF" + bytes_of({ 0xFE, 0xFF, 0xFF, 0xFF }) + frame + frame),
            Scan { 1, 5, 6 } },
        { "not WebP", "RIFF" + std::string(4, '\0') + "WAVE" + vp8x(1, 1), std::nullopt },
        { "too short", "RIFF\x04\0\0\0WEBP", std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(images::scan_webp(c.bytes), c.scan) << c.name;
}

TEST(AnimationScan, ShortDelaysShowForATenthOfASecond)
{
    struct Case {
        std::uint32_t numerator;
        std::uint32_t denominator;
        double seconds;
    };
    Case const cases[] = {
        { 0, 1, 0.1 },
        { 10, 1, 0.1 },
        { 199, 10, 0.1 },
        { 20, 1, 0.02 },
        { 40, 2, 0.02 },
        { 1500, 1, 1.5 },
        { 100, 0, 0.1 },
    };
    for (Case const& c : cases)
        EXPECT_DOUBLE_EQ(images::delay_seconds(c.numerator, c.denominator), c.seconds)
            << c.numerator << "/" << c.denominator;
}

// --- Files made by independent encoders (fixtures/make.sh).

std::string fixture(std::string const& name)
{
    std::ifstream in(wendle_test::source_path("tests/wendle_ui/images/fixtures/" + name), std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

struct Kept {
    std::shared_ptr<wendle_fs::mem::MemFs> vault = wendle_fs::mem::MemFs::holding(ROOT, {});

    bool put(std::string const& file, std::string const& bytes)
    {
        return !bytes.empty() && bool(vault->write(*wendle_fs::VPath::parse(file), bytes));
    }
    bool keep(std::string const& file) { return put(file, fixture(file)); }
    wendle_fs::VPath path(std::string const& file) const { return *wendle_fs::VPath::parse(file); }
};

// "held n of w×h", "streamed w×h", "still w×h" or the message.
std::string outcome(images::Decoded const& decoded)
{
    if (!decoded)
        return std::string(decoded.error());
    if (auto const* streamed = std::get_if<images::picture::Streamed>(&*decoded))
        return "streamed " + std::to_string(streamed->first.image.width()) + "x"
            + std::to_string(streamed->first.image.height());
    auto const& frames = std::get<images::picture::Frames>(*decoded).frames;
    if (frames.size() == 1 && frames[0].delay == 0.0)
        return "still " + std::to_string(frames[0].image.width()) + "x" + std::to_string(frames[0].image.height());
    return "held " + std::to_string(frames.size()) + " of " + std::to_string(frames[0].image.width()) + "x"
        + std::to_string(frames[0].image.height());
}

TEST(AnimatedPictures, ShortOnesAreHeldLongOrLargeOnesStreamed)
{
    Kept kept;
    struct Case {
        char const* file;
        std::string outcome;
    };
    Case const cases[] = {
        { "one.gif", "still 8x8" }, { "held.gif", "held 300 of 200x200" }, // 12,000,000 pixels
        { "long.gif", "streamed 10x10" }, // 301 frames
        { "large.gif", "streamed 600x600" }, // 100 frames, 36,000,000 pixels
        { "big.gif", "held 2 of 1600x1600" }, // 3200 a side, scaled first
        { "one.webp", "still 8x8" }, { "two.webp", "held 2 of 8x6" },
        { "huge.webp", "still 1600x1600" }, // 4100 a side: no frame sequence
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(kept.keep(c.file));
        EXPECT_EQ(outcome(images::decode(*kept.vault, kept.path(c.file))), c.outcome);
    }
    EXPECT_EQ(images::frames_of(*kept.vault, kept.path("huge.webp"), Animated::WebP), nullptr);
    // Cut before its trailer the scan can't count it: decoded in memory, it
    // turns out too long after 300 frames, and its first frame streams.
    std::string const cut = fixture("long.gif");
    ASSERT_TRUE(kept.put("cut.gif", cut.substr(0, cut.size() - 1)));
    EXPECT_EQ(images::scan_gif(cut.substr(0, cut.size() - 1)), std::nullopt);
    EXPECT_EQ(outcome(images::decode(*kept.vault, kept.path("cut.gif"))), "streamed 10x10");
    // A canvas over 16,384 a side has no frame sequence and isn't decoded.
    ASSERT_TRUE(kept.put("wide.gif", gif(16385, 1, true, GCE + image() + GCE + image() + ";")));
    EXPECT_EQ(images::frames_of(*kept.vault, kept.path("wide.gif"), Animated::Gif), nullptr);
    EXPECT_EQ(outcome(images::decode(*kept.vault, kept.path("wide.gif"))), "Unsupported image format");
    // Delays of 5 hundredths and of 50 ms.
    auto const held = images::decode(*kept.vault, kept.path("held.gif"));
    EXPECT_DOUBLE_EQ(std::get<images::picture::Frames>(*held).frames[0].delay, 0.05);
    auto const webp = images::decode(*kept.vault, kept.path("two.webp"));
    EXPECT_DOUBLE_EQ(std::get<images::picture::Frames>(*webp).frames[1].delay, 0.05);
}

TEST(AnimatedPictures, GifFramesAreComposedAsAnIndependentComposerDoes)
{
    // Disposal none, background, previous and none again; frames smaller
    // than the canvas, some with transparent pixels.
    Kept kept;
    ASSERT_TRUE(kept.keep("anim.gif"));
    std::unique_ptr<images::FrameSequence> sequence
        = images::frames_of(*kept.vault, kept.path("anim.gif"), Animated::Gif);
    ASSERT_NE(sequence, nullptr);
    int count = 0;
    for (;; ++count) {
        images::Step step = sequence->next();
        if (std::holds_alternative<images::step::End>(step))
            break;
        ASSERT_TRUE(std::holds_alternative<images::step::Canvas>(step)) << "frame " << count;
        images::Raster const& ours = *std::get<images::step::Canvas>(step).raster;
        std::string const theirs = fixture("anim_" + std::to_string(count) + ".rgba");
        ASSERT_EQ(theirs.size(), ours.bytes.size()) << "frame " << count;
        std::string_view const mine(reinterpret_cast<char const*>(ours.bytes.data()), ours.bytes.size());
        for (std::size_t p = 0; p < ours.bytes.size(); p += 4) {
            auto const at = [&](std::string_view bytes) {
                auto const* u = reinterpret_cast<unsigned char const*>(bytes.data() + p);
                // A clear pixel is clear, whatever colour it keeps.
                return u[3] == 0 ? std::array<int, 4> { 0, 0, 0, 0 } : std::array<int, 4> { u[0], u[1], u[2], u[3] };
            };
            ASSERT_EQ(at(mine), at(theirs)) << "frame " << count << " pixel " << p / 4 % 20 << "," << p / 80;
        }
    }
    EXPECT_EQ(count, 5);
}

// --- Playback.

// A window whose input the test writes, and a cache whose pictures are held
// frames of the delays a file names, or real files.
struct Window {
    gui::Context ctx;
    images::Images cache { ctx };
    std::shared_ptr<wendle_fs::mem::MemFs> vault = wendle_fs::mem::MemFs::holding(ROOT, {});
    gui::RawInput raw;

    explicit Window(bool real_decoders = false)
    {
        cache.set_vault(vault);
        if (!real_decoders)
            cache.set_decoders(
                { &frames_named, [](std::span<gui::Color32 const>) { return wendle_ui::swatches::Palette {}; } });
    }
    // "0.1 0.2 0.3": one frame a delay, frame i as wide as i + 1.
    static images::Decoded frames_named(wendle_fs::Fs const& fs, wendle_fs::VPath const& path)
    {
        auto text = fs.read(path);
        images::picture::Frames frames;
        std::istringstream in(text ? *text : std::string());
        double delay = 0.0;
        while (in >> delay)
            frames.frames.push_back({ gui::ColorImage(frames.frames.size() + 1, 1, gui::Color32::RED), delay });
        return images::Picture(std::move(frames));
    }
    /// A frame at `time` that polls the cache and then runs `body`.
    void at(
        double time, std::function<void()> const& body = [] {})
    {
        raw.time = time;
        gui::RawInput input = raw;
        ctx.run(input, [&](gui::Context&) {
            cache.poll();
            body();
        });
    }
    images::Shown get(std::string_view file, bool hovered = false) { return cache.get_with(file, ROOT, ROOT, hovered); }
    // Loads `file` and answers the time of the frame it became ready in.
    double load(std::string const& file, double from = 0.0)
    {
        double t = from;
        at(t, [&] { (void)get(file); });
        EXPECT_TRUE(wendle_test::eventually([&] { return std::holds_alternative<images::shown::Ready>(get(file)); },
            [&] {
                (void)cache.wait_for_result(std::chrono::milliseconds(20));
                at(t);
            }));
        return t;
    }
    // The width of the frame shown (frame index + 1) and its next_in.
    std::pair<float, double> shown(std::string_view file, bool hovered = false)
    {
        images::shown::Ready ready = std::get<images::shown::Ready>(get(file, hovered));
        gui::texture_manager::TextureMeta const* meta = ctx.tex_manager().meta(ready.texture);
        return { meta ? static_cast<float>(meta->size[0]) : 0.0f, ready.animating ? ready.next_in : -1.0 };
    }
    // Frames every 0.05 s from `from` until the clock reaches `clock`.
    double play_until(double clock, double from)
    {
        double t = from;
        while (cache.clock() < clock - 1e-9) {
            t += std::min(0.05, clock - cache.clock());
            at(t);
        }
        return t;
    }
};

TEST(PicturePlayback, TheFrameFollowsTheSharedClock)
{
    Window w;
    ASSERT_TRUE(w.vault->write(*wendle_fs::VPath::parse("a.gif"), "0.1 0.2 0.3"));
    ASSERT_TRUE(w.vault->write(*wendle_fs::VPath::parse("still.gif"), "0"));
    double t = w.load("a.gif");
    t = w.load("still.gif", t);
    // Loading took no input time: the clock is where it began.
    ASSERT_EQ(w.cache.clock(), 0.0);
    struct Case {
        double clock;
        float frame;
        double next_in;
    };
    // 0.6 s a loop: at 0.65 the first frame with 0.05 left, at 0.85 the
    // second with 0.05 left.
    Case const cases[] = { { 0.65, 1, 0.05 }, { 0.85, 2, 0.05 }, { 1.0, 3, 0.2 }, { 1.28, 1, 0.02 } };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.clock);
        t = w.play_until(c.clock, t);
        auto const [frame, next_in] = w.shown("a.gif");
        EXPECT_EQ(frame, c.frame);
        EXPECT_NEAR(next_in, c.next_in, 1e-9);
    }
    EXPECT_EQ(w.shown("still.gif").second, -1.0) << "one frame never animates";
}

TEST(PicturePlayback, TheClockMovesAQuarterSecondAtMostAndOnlyWhileSeen)
{
    Window w;
    w.at(1.0);
    w.at(3.0);
    EXPECT_DOUBLE_EQ(w.cache.clock(), 0.25) << "a long frame";
    w.at(3.1);
    EXPECT_NEAR(w.cache.clock(), 0.35, 1e-9);

    struct Case {
        char const* name;
        std::optional<bool> minimized;
        std::optional<bool> occluded;
        std::optional<bool> focused;
        std::optional<gui::Pos2> pointer;
        bool seen;
    };
    Case const cases[] = {
        { "focused", false, false, true, std::nullopt, true },
        { "minimized", true, false, true, gui::Pos2(5, 5), false },
        { "occluded", false, true, true, gui::Pos2(5, 5), false },
        { "neither focused nor pointed at", false, false, false, std::nullopt, false },
        { "pointed at", std::nullopt, std::nullopt, false, gui::Pos2(5, 5), true },
    };
    double t = 3.1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        w.raw.viewport.minimized = c.minimized;
        w.raw.viewport.occluded = c.occluded;
        w.raw.viewport.focused = c.focused;
        w.raw.focused = c.focused.value_or(true);
        if (c.pointer)
            w.raw.events.push_back(gui::input::PointerMovedEvent { *c.pointer });
        else
            w.raw.events.push_back(gui::input::PointerGoneEvent {});
        w.at(t += 0.1);
        double const before = w.cache.clock();
        w.at(t += 0.1);
        EXPECT_EQ(images::seen(w.ctx), c.seen);
        EXPECT_NEAR(w.cache.clock() - before, c.seen ? 0.1 : 0.0, 1e-9);
        // No repaint is asked for a window nobody sees.
        w.raw.events.clear();
        w.raw.time = t += 0.01;
        gui::RawInput input = w.raw;
        double const repaint
            = w.ctx.run(input, [&](gui::Context& ctx) { images::schedule_frame(ctx, 0.2); }).repaint_delay;
        EXPECT_EQ(repaint < 1.0, c.seen);
    }
}

TEST(PicturePlayback, NeverFreezesAndHoverPlaysOnlyAfterAMark)
{
    EXPECT_EQ(
        [] {
            images::Play play = images::Play::Always;
            wendle_ui::settings::Kept<images::Play>::read(play, " hover ");
            return play;
        }(),
        images::Play::Hover);
    images::Play unchanged = images::Play::Never;
    wendle_ui::settings::Kept<images::Play>::read(unchanged, "Hover");
    EXPECT_EQ(unchanged, images::Play::Never);

    Window w;
    ASSERT_TRUE(w.vault->write(*wendle_fs::VPath::parse("a.gif"), "0.1 0.1 0.1 0.1"));
    double t = w.load("a.gif");
    w.cache.set_play(images::Play::Never);
    double const frozen = w.cache.clock();
    w.at(t += 0.05);
    w.at(t += 0.05);
    EXPECT_EQ(w.cache.clock(), frozen);
    EXPECT_EQ(w.shown("a.gif"), (std::pair<float, double>(1, -1.0)));

    w.cache.set_play(images::Play::Hover);
    EXPECT_EQ(w.shown("a.gif").second, -1.0) << "not pointed at";
    EXPECT_GT(w.shown("a.gif", true).second, 0.0) << "the caller's pointer is over it";
    // A mark during a frame plays the next frame, and the frame after the
    // pointer left stops.
    w.at(t += 0.05, [&] { w.cache.hovering("a.gif", ROOT, ROOT); });
    w.at(t += 0.05, [&] { EXPECT_GT(w.shown("a.gif").second, 0.0) << "marked in the frame before"; });
    w.at(t += 0.05, [&] { EXPECT_EQ(w.shown("a.gif").second, -1.0) << "the pointer left"; });
    w.cache.set_play(images::Play::Always);
    w.at(t += 0.05, [&] { w.cache.hovering("a.gif", ROOT, ROOT); });
    w.cache.set_play(images::Play::Hover);
    w.at(t += 0.05, [&] { EXPECT_EQ(w.shown("a.gif").second, -1.0) << "marks count only while hovering plays"; });
}

TEST(PicturePlayback, AStreamedAnimationPlaysFromItsFileAndStopsWhenItGoes)
{
    // 301 frames: too many to hold.
    Window w(true);
    ASSERT_TRUE(w.vault->write(*wendle_fs::VPath::parse("s.gif"), fixture("long.gif")));
    double t = w.load("s.gif");
    images::entry::Ready const* ready = std::get_if<images::entry::Ready>(w.cache.entry(ROOT / "s.gif"));
    ASSERT_NE(ready, nullptr);
    ASSERT_TRUE(ready->stream) << "streamed";
    EXPECT_EQ(ready->textures.size(), 1u);
    auto const first = std::get<images::shown::Ready>(w.get("s.gif"));
    EXPECT_TRUE(first.animating);
    // Frames come as the clock passes them; the texture stays the same.
    int taken = 0;
    ASSERT_TRUE(wendle_test::eventually(
        [&] {
            auto const now = std::get<images::shown::Ready>(w.get("s.gif"));
            EXPECT_EQ(now.texture, first.texture);
            return ++taken > 20 && now.animating;
        },
        [&] { w.at(t += 0.1); }));
    ASSERT_TRUE(w.vault->remove(*wendle_fs::VPath::parse("s.gif")));
    // Once the thread has read the rest and can't open the file again, the
    // last frame stays and the picture stops.
    EXPECT_TRUE(wendle_test::eventually(
        [&] { return !std::get<images::shown::Ready>(w.get("s.gif")).animating; }, [&] { w.at(t += 0.25); }));
}

// The streaming threads alive in this process, by their name: other
// threads (workers of earlier tests winding down, the decode pool) come and
// go on their own time.
std::size_t streams()
{
    std::size_t count = 0;
    for (auto const& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name == images::STREAM_THREAD_NAME;
    }
    return count;
}

TEST(FrameStreams, EachStreamedPictureHasAThreadUntilItsEntryGoes)
{
    Window w(true);
    std::string const bytes = fixture("long.gif");
    constexpr std::size_t PICTURES = 50;
    for (std::size_t i = 0; i < PICTURES; ++i)
        ASSERT_TRUE(w.vault->write(*wendle_fs::VPath::parse("s" + std::to_string(i) + ".gif"), bytes));
    // Streams of pictures an earlier test let go may still be winding down.
    ASSERT_TRUE(wendle_test::eventually([&] { return streams() == 0; })) << streams();
    double t = 0.0;
    for (std::size_t i = 0; i < PICTURES; ++i)
        t = w.load("s" + std::to_string(i) + ".gif", t);
    // A thread names itself once it runs: wait for all of them, not a moment.
    EXPECT_TRUE(wendle_test::eventually([&] { return streams() == PICTURES; })) << streams();
    w.cache.forget(ROOT / "s0.gif");
    EXPECT_TRUE(wendle_test::eventually([&] { return streams() == PICTURES - 1; })) << streams();
    w.cache.clear();
    EXPECT_TRUE(wendle_test::eventually([&] { return streams() == 0; })) << streams();
}

TEST(FrameStreams, TheThreadSkipsTheFirstFrameOnceLoopsAndEndsWithItsReceiver)
{
    Kept made;
    ASSERT_TRUE(made.keep("three.gif"));
    ASSERT_TRUE(made.keep("one.gif"));
    auto red_of = [](images::stream::Taken const& taken) {
        auto const* frame = std::get_if<images::StreamedFrame>(&taken);
        return frame ? static_cast<int>(frame->first.pixels[0].r) : -1;
    };
    {
        auto [sender, receiver] = images::stream::make();
        std::thread streamer(
            images::stream_frames, made.vault, made.path("three.gif"), Animated::Gif, std::move(sender));
        std::vector<int> reds;
        EXPECT_TRUE(wendle_test::eventually([&] { return reds.size() >= 7; },
            [&] {
                images::stream::Taken taken = receiver.try_take();
                if (int const red = red_of(taken); red >= 0) {
                    reds.push_back(red);
                    EXPECT_DOUBLE_EQ(std::get<images::StreamedFrame>(taken).second, 0.3);
                }
            }));
        EXPECT_EQ(reds, (std::vector<int> { 2, 3, 1, 2, 3, 1, 2 }));
        // Dropping the receiver ends the thread even while it waits with
        // two frames in the queue.
        {
            images::stream::Receiver gone = std::move(receiver);
        }
        streamer.join();
    }
    {
        // A pass that sends nothing ends the thread: its receiver sees the end.
        auto [sender, receiver] = images::stream::make();
        std::thread streamer(images::stream_frames, made.vault, made.path("one.gif"), Animated::Gif, std::move(sender));
        streamer.join();
        EXPECT_TRUE(std::holds_alternative<images::stream::Closed>(receiver.try_take()));
    }
}

TEST(FrameStreams, TheQueueHoldsTwoFramesAndLetsTheSenderGoWithTheReceiver)
{
    auto [sender, receiver] = images::stream::make();
    auto frame = [](double delay) { return images::StreamedFrame { gui::ColorImage(1, 1, gui::Color32::RED), delay }; };
    EXPECT_TRUE(sender.send(frame(1)));
    EXPECT_TRUE(sender.send(frame(2)));
    std::atomic<bool> third { false };
    std::thread late([&] { third = sender.send(frame(3)); });
    EXPECT_TRUE(std::holds_alternative<images::StreamedFrame>(receiver.try_take()));
    late.join();
    EXPECT_TRUE(third) << "room came with the take";
    std::thread blocked([&] { third = sender.send(frame(4)); });
    {
        images::stream::Receiver gone = std::move(receiver);
    }
    blocked.join();
    EXPECT_FALSE(third) << "the receiver went";
}

} // namespace animation_tests
