// The block-renderer registry, its cache and its worker, with fake renderers.

#include "wendle_ui/diagrams.hpp"

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

#include "gui/context.hpp"
#include "support/eventually.hpp"
#include "support/fake_renderer.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/svg_motion.hpp"

namespace diagrams_tests {

namespace dia = wendle_ui::diagrams;
using dia::DiagramState;
using wendle_test::FakeRenderer;
namespace state = dia::diagram_state;

dia::DiagramColors sample_colors()
{
    dia::DiagramColors c;
    dia::Rgb* fields[] = { &c.bg, &c.raised, &c.heading, &c.text_faint, &c.text_muted, &c.text, &c.math, &c.code_bg,
        &c.tint, &c.accent };
    for (std::uint8_t i = 0; i < 10; ++i)
        *fields[i] = { static_cast<std::uint8_t>(3 * i + 1), static_cast<std::uint8_t>(3 * i + 2),
            static_cast<std::uint8_t>(3 * i + 3) };
    return c;
}

std::string svg_of(double w, double h, std::string_view body = "")
{
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(w) + "' height='"
        + std::to_string(h) + "' viewBox='0 0 " + std::to_string(w) + " " + std::to_string(h) + "'>";
    s.append(body);
    s += "</svg>";
    return s;
}

/// A window: a headless context whose frames run at given times, its
/// "mermaid" blocks failing without a browser.
struct Window {
    static constexpr char const* NO_DRAWING = "no diagrams drawn in this test";
    gui::Context ctx;
    dia::Diagrams blocks { ctx };
    Window()
    {
        blocks.register_renderer(std::make_shared<FakeRenderer>("mermaid", tl::unexpected(std::string(NO_DRAWING))));
    }
    double time = 0.0;
    float ppp = 1.0f;

    template<typename Body> void frame(double at, Body&& body)
    {
        time = at;
        gui::RawInput raw;
        raw.time = at;
        raw.viewport.native_pixels_per_point = ppp;
        ctx.run(raw, [&](gui::Context&) { body(); });
    }
    void frame(double at)
    {
        frame(at, [] {});
    }
    /// Polls frames until `key` holds an entry other than Queued.
    dia::Entry const& settled(std::uint64_t key)
    {
        bool done = wendle_test::eventually([&] {
            frame(time, [&] { blocks.poll(); });
            auto const it = blocks.cache().find(key);
            return it != blocks.cache().end() && !std::holds_alternative<dia::entry::Queued>(it->second);
        });
        EXPECT_TRUE(done);
        return blocks.cache().at(key);
    }
};

std::optional<dia::Rendered> failure_of(std::string text)
{
    return dia::Rendered(tl::unexpected(std::move(text)));
}
std::optional<dia::Rendered> svg_answer(std::string text)
{
    return dia::Rendered(std::move(text));
}

std::uint64_t only_key(dia::Diagrams const& blocks)
{
    EXPECT_EQ(blocks.cache().size(), 1u);
    return blocks.cache().empty() ? 0 : blocks.cache().begin()->first;
}

TEST(BlockRegistry, StartsWithItsRenderersAndKeepsIdsUnique)
{
    gui::Context ctx;
    dia::Diagrams blocks(ctx);
    ASSERT_EQ(blocks.renderers().size(), 2u);
    EXPECT_EQ(blocks.renderers()[0]->id(), "mermaid");
    EXPECT_EQ(blocks.renderers()[1]->id(), "typst");
    EXPECT_EQ(blocks.generation(), 1u);
    EXPECT_TRUE(blocks.draws("MerMaid"));
    EXPECT_TRUE(blocks.draws("TYPST"));
    EXPECT_FALSE(blocks.draws("mermaid2"));
    // Blank blocks are answered without starting a helper.
    EXPECT_EQ(blocks.render_now("mermaid", " \n", 1.0f, {}), failure_of("Not a diagram mermaid can draw"));
    EXPECT_EQ(blocks.render_now("typst", "\t\n ", 1.0f, {}), failure_of("Nothing to typeset yet"));

    auto replacement = std::make_shared<FakeRenderer>("mermaid", std::string("<svg/>"));
    blocks.register_renderer(replacement);
    ASSERT_EQ(blocks.renderers().size(), 2u) << "a known id is replaced in place";
    EXPECT_EQ(blocks.renderers()[0], replacement);
    EXPECT_EQ(blocks.generation(), 2u);
    blocks.register_renderer(wendle_test::fake_renderer("math"));
    ASSERT_EQ(blocks.renderers().size(), 3u);
    EXPECT_EQ(blocks.renderers()[2]->id(), "math");
    EXPECT_EQ(blocks.generation(), 3u);

    blocks.unregister("mermaid");
    EXPECT_FALSE(blocks.registered("mermaid"));
    EXPECT_FALSE(blocks.draws("mermaid")) << "math fences show as code again";
    EXPECT_EQ(blocks.generation(), 4u);
    blocks.unregister("nothing");
    EXPECT_EQ(blocks.generation(), 5u);
    blocks.touch();
    EXPECT_EQ(blocks.generation(), 6u);
}

TEST(BlockKey, MatchesTheReferenceFeedAndSaturates)
{
    dia::DiagramColors colors = sample_colors();
    // PYTHONHASHSEED=0 python3: hash() of the same bytes (SipHash-1-3, zero keys).
    EXPECT_EQ(dia::key("math", 0, "x^2", colors, 1.5f, 2.0f, std::nullopt, false), 0xeb9e675b4ad4fa0bull);
    colors.dark = false;
    EXPECT_EQ(dia::key("typst", 7, "= Title", colors, 1.0f, 1.25f, 600.4f, true), 0xe80b7d804852de06ull);
    colors.dark = true;
    EXPECT_EQ(dia::key("mermaid", 0, "", colors, -3.0f, std::nanf(""), 1e12f, true), 0xb200fe8ef13581abull);
}

TEST(BlockKey, ChangesWithEverythingThatChangesThePicture)
{
    dia::DiagramColors const colors = sample_colors();
    auto base = [&](bool fills) { return dia::key("r", 1, "src", colors, 1.0f, 1.0f, 300.0f, fills); };
    dia::DiagramColors other = colors;
    other.accent.b ^= 1;
    dia::DiagramColors light = colors;
    light.dark = false;
    struct Case {
        char const* name;
        std::uint64_t key;
        bool differs;
    };
    Case const cases[] = {
        { "source", dia::key("r", 1, "src2", colors, 1.0f, 1.0f, 300.0f, false), true },
        { "a colour", dia::key("r", 1, "src", other, 1.0f, 1.0f, 300.0f, false), true },
        { "dark", dia::key("r", 1, "src", light, 1.0f, 1.0f, 300.0f, false), true },
        { "scale", dia::key("r", 1, "src", colors, 1.5f, 1.0f, 300.0f, false), true },
        { "pixels per point", dia::key("r", 1, "src", colors, 1.0f, 2.0f, 300.0f, false), true },
        { "revision", dia::key("r", 2, "src", colors, 1.0f, 1.0f, 300.0f, false), true },
        { "width, not filling", dia::key("r", 1, "src", colors, 1.0f, 1.0f, 500.0f, false), false },
        { "width gone, not filling", dia::key("r", 1, "src", colors, 1.0f, 1.0f, std::nullopt, false), false },
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.key != base(false), c.differs) << c.name;
    EXPECT_NE(dia::key("r", 1, "src", colors, 1.0f, 1.0f, 500.0f, true), base(true)) << "width, filling";

    std::array<float, 4> const rect { 0, 0, 10, 10 };
    EXPECT_EQ(dia::part_key(7, rect, { 0, 10000 }), dia::part_key(7, rect, { 1, 8192 }));
    EXPECT_NE(dia::part_key(7, rect, { 2, 8192 }), dia::part_key(7, rect, { 1, 8192 }));
    EXPECT_NE(dia::part_key(7, { 0, 0, 10, 11 }, { 1, 1 }), dia::part_key(7, rect, { 1, 1 }));
}

TEST(BlockCache, QueuesOnceFailsUnknownLanguagesAndUploadsResults)
{
    Window w;
    w.frame(1.0, [&] {
        EXPECT_EQ(w.blocks.get_in("Nope", "x", 1.0f, std::nullopt, {}), DiagramState(state::Failed {}));
        EXPECT_EQ(w.blocks.get_in("mermaid", "graph", 1.0f, std::nullopt, {}), DiagramState(state::Pending {}));
        EXPECT_EQ(w.blocks.get_in("mermaid", "graph", 1.0f, std::nullopt, {}), DiagramState(state::Pending {}));
    });
    std::uint64_t const key = only_key(w.blocks);
    EXPECT_TRUE(std::holds_alternative<dia::entry::Queued>(w.blocks.cache().at(key)));

    // The real worker answers the job too (the fake mermaid renderer: a
    // failure); its answer is taken first, so a late one can't undo the
    // picture below on a slow machine.
    EXPECT_TRUE(std::holds_alternative<dia::entry::Failed>(w.settled(key)));

    // A result delivered as the worker does becomes textures named by the key.
    dia::Picture picture;
    picture.frames.emplace_back(4, 2, gui::Color32::WHITE);
    picture.size = { 40.0f, 20.0f };
    ASSERT_TRUE(w.blocks.done_sender().send(dia::Done { key, picture }));
    w.frame(1.5, [&] { w.blocks.poll(); });
    auto const* drawn = std::get_if<dia::entry::Drawn>(&w.blocks.cache().at(key));
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->bytes, 4u * 2u * 4u);
    char name[64];
    std::snprintf(name, sizeof name, "diagram-%llx-0", static_cast<unsigned long long>(key));
    auto const* meta = w.ctx.tex_manager().meta(drawn->frames[0].id());
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->name, name);
    EXPECT_EQ(meta->options,
        (gui::texture::TextureOptions { gui::texture::TextureFilter::Linear, gui::texture::TextureFilter::Linear,
            gui::texture::TextureWrap::ClampToEdge }));
    w.frame(2.0, [&] {
        EXPECT_EQ(w.blocks.get_in("mermaid", "graph", 1.0f, std::nullopt, {}),
            DiagramState(state::Ready { drawn->frames[0].id(), false, 1.0 / 24.0, { 40.0f, 20.0f } }));
    });
}

TEST(BlockCache, FramesFollowTheMotionSettingAndTheClock)
{
    struct Case {
        char const* name;
        std::uint8_t motion;
        bool loops;
        double duration;
        double t;
        std::size_t frame;
    };
    double const inf = std::numeric_limits<double>::infinity();
    Case const cases[] = {
        { "motion off, loop: first", 0, true, 2.0, 1.0, 0 },
        { "motion off, once: last", 0, false, 2.0, 1.0, 3 },
        { "loop, mid-way", 1, true, 2.0, 1.0, 2 },
        { "loop wraps", 2, true, 2.0, 2.6, 1 },
        { "loop before start", 2, true, 2.0, -0.5, 3 },
        { "once, rounds", 1, false, 2.0, 0.9, 1 },
        { "once, past the end", 1, false, 2.0, 50.0, 3 },
        { "once, before start", 1, false, 2.0, -1.0, 0 },
        { "no duration", 1, true, 0.0, 1.0, 0 },
        { "negative duration", 1, false, -1.0, 1.0, 0 },
        { "infinite time", 2, true, 2.0, inf, 0 },
        { "NaN time", 2, false, 2.0, std::nan(""), 0 },
    };
    for (Case const& c : cases)
        EXPECT_EQ(dia::choose_frame(4, c.duration, c.loops, c.motion, c.t, true).first, c.frame) << c.name;
    EXPECT_FALSE(dia::choose_frame(4, 2.0, true, 0, 1.0, true).second) << "nothing animates with motion off";
    EXPECT_EQ(dia::choose_frame(1, 2.0, true, 2, 1.0, true), (std::pair<std::size_t, bool> { 0, false }));
}

TEST(BlockCache, FailuresStayWhileAskedAndGoAfterAMinuteOrATouch)
{
    Window w;
    w.frame(0.0, [&] { (void)w.blocks.get_in("mermaid", "graph ??", 1.0f, std::nullopt, {}); });
    std::uint64_t const key = only_key(w.blocks);
    dia::Entry const& entry = w.settled(key);
    auto const* failed = std::get_if<dia::entry::Failed>(&entry);
    ASSERT_NE(failed, nullptr);
    ASSERT_TRUE(failed->message);
    EXPECT_EQ(*failed->message, Window::NO_DRAWING);
    double const seen = failed->used;
    for (double t : { 30.0, 80.0, 135.0 }) {
        w.frame(seen + t, [&] {
            w.blocks.poll();
            EXPECT_TRUE(
                std::holds_alternative<state::Failed>(w.blocks.get_in("mermaid", "graph ??", 1.0f, std::nullopt, {})));
        });
    }
    EXPECT_TRUE(w.blocks.cache().contains(key)) << "asked for within each minute";
    w.frame(seen + 135.0 + 59.0, [&] { w.blocks.poll(); });
    EXPECT_TRUE(w.blocks.cache().contains(key));
    w.frame(seen + 135.0 + 60.5, [&] { w.blocks.poll(); });
    EXPECT_FALSE(w.blocks.cache().contains(key)) << "a minute after the last request";

    w.frame(300.0, [&] { (void)w.blocks.get_in("mermaid", "graph ??", 1.0f, std::nullopt, {}); });
    (void)w.settled(key);
    w.blocks.touch();
    EXPECT_FALSE(w.blocks.cache().contains(key)) << "touch forgets failures";
}

TEST(BlockCache, EvictsOnlyInFramesWithAResultAndSparesWhatWasShown)
{
    Window w;
    constexpr std::size_t SIDE = 2048;
    constexpr std::size_t BYTES = SIDE * 2048 * 4; // 16 MiB each
    auto deliver = [&](std::uint64_t key) {
        dia::Picture picture;
        picture.frames.emplace_back(SIDE, 2048);
        picture.size = { 1.0f, 1.0f };
        ASSERT_TRUE(w.blocks.done_sender().send(dia::Done { key, std::move(picture) }));
    };
    for (std::uint64_t key = 1; key <= 6; ++key)
        deliver(key);
    w.frame(1.0, [&] { w.blocks.poll(); });
    EXPECT_EQ(w.blocks.cache().size(), 6u) << "96 MiB fit";
    deliver(7);
    w.frame(2.5, [&] { w.blocks.poll(); });
    EXPECT_EQ(w.blocks.cache().size(), 7u) << "all were shown within 2 seconds";
    w.frame(10.0, [&] { w.blocks.poll(); });
    EXPECT_EQ(w.blocks.cache().size(), 7u) << "no result came this frame";
    deliver(8);
    w.frame(11.0, [&] { w.blocks.poll(); });
    std::size_t total = 0;
    for (auto const& [key, e] : w.blocks.cache())
        total += std::get<dia::entry::Drawn>(e).bytes;
    EXPECT_LE(total, dia::BUDGET_BYTES);
    EXPECT_EQ(w.blocks.cache().size(), 6u);
    EXPECT_FALSE(w.blocks.cache().contains(1)) << "oldest first";
    EXPECT_FALSE(w.blocks.cache().contains(2));
    EXPECT_TRUE(w.blocks.cache().contains(8)) << "new ones are spared";
    EXPECT_EQ(BYTES * 6, dia::BUDGET_BYTES);
}

TEST(BlockCache, RenderNowGivesTheFullWidthAndFlagsTheThread)
{
    gui::Context ctx;
    dia::Diagrams blocks(ctx);
    auto wide = std::make_shared<FakeRenderer>("wide", std::string("<svg/>"), true);
    auto narrow = std::make_shared<FakeRenderer>("narrow", std::string("<svg/>"), false);
    auto throwing = std::make_shared<FakeRenderer>("throws");
    throwing->on_render
        = [](std::string_view, dia::RenderArgs const&) -> dia::Rendered { throw std::runtime_error("x"); };
    blocks.register_renderer(wide);
    blocks.register_renderer(narrow);
    blocks.register_renderer(throwing);
    EXPECT_EQ(blocks.render_now("wide", "a", 1.0f, {}), svg_answer("<svg/>"));
    EXPECT_EQ(wide->last_width.load(), 720.0f);
    EXPECT_TRUE(wide->last_in_renderer.load());
    EXPECT_FALSE(dia::IN_RENDERER);
    (void)blocks.render_now("narrow", "a", 1.0f, {});
    EXPECT_EQ(narrow->last_width.load(), -1.0f) << "no width for a renderer that doesn't fill it";
    EXPECT_EQ(blocks.render_now("throws", "a", 1.0f, {}), failure_of(""));
    EXPECT_FALSE(dia::IN_RENDERER) << "cleared on the way out of a throw";
    EXPECT_EQ(blocks.render_now("none", "a", 1.0f, {}), std::nullopt);
    EXPECT_TRUE(blocks.cache().empty());
}

// --- The worker's rasterising, driven directly.

dia::Job job_for(std::shared_ptr<FakeRenderer> renderer, float scale, float ppp)
{
    dia::Job job;
    job.source = "block";
    job.renderer = std::move(renderer);
    job.scale = scale;
    job.pixels_per_point = ppp;
    return job;
}

TEST(BlockWorker, SizesAreCappedAndNeverEmpty)
{
    struct Case {
        double w, h;
        float scale, ppp;
        std::size_t pw, ph;
        float points_w, points_h;
    };
    Case const cases[] = {
        { 4000, 1000, 1.0f, 2.0f, 2048, 512, 4000, 1000 },
        { 1, 1, 1.0f, 1.0f, 1, 1, 1, 1 },
        { 0.2, 0.2, 1.0f, 1.0f, 1, 1, 0.2f, 0.2f },
        { 100, 50, 2.0f, 1.5f, 300, 150, 200, 100 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        dia::Rasterizer r;
        dia::JobResult const result
            = r.run(job_for(std::make_shared<FakeRenderer>("x", svg_of(c.w, c.h)), c.scale, c.ppp));
        auto const* picture = std::get_if<dia::Picture>(&result);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->frames.size(), 1u);
        EXPECT_EQ(picture->frames[0].width(), c.pw);
        EXPECT_EQ(picture->frames[0].height(), c.ph);
        EXPECT_FLOAT_EQ(picture->size.x, c.points_w);
        EXPECT_FLOAT_EQ(picture->size.y, c.points_h);
        EXPECT_EQ(picture->duration, 0.0);
    }
}

TEST(BlockWorker, FailuresAreTheRenderersTextOrNone)
{
    struct Case {
        char const* name;
        dia::Rendered answer;
        std::optional<std::string> failure;
    };
    Case const cases[] = {
        { "renderer's text", tl::unexpected(std::string("Can't typeset this")), "Can't typeset this" },
        { "unparsable", std::string("<svg"), std::nullopt },
        { "not SVG", std::string("hello"), std::nullopt },
        { "too large", svg_of(10, 10, std::string(dia::MAX_SVG_BYTES, ' ')), std::nullopt },
    };
    for (Case const& c : cases) {
        dia::Rasterizer r;
        dia::JobResult const result = r.run(job_for(std::make_shared<FakeRenderer>("x", c.answer), 1.0f, 1.0f));
        auto const* failure = std::get_if<std::optional<std::string>>(&result);
        ASSERT_NE(failure, nullptr) << c.name;
        EXPECT_EQ(*failure, c.failure) << c.name;
    }
    dia::Rasterizer r;
    auto throwing = std::make_shared<FakeRenderer>("x");
    throwing->on_render = [](std::string_view, dia::RenderArgs const&) -> dia::Rendered { throw std::bad_alloc(); };
    EXPECT_EQ(std::get<std::optional<std::string>>(r.run(job_for(throwing, 1.0f, 1.0f))), std::nullopt);
    EXPECT_FALSE(dia::IN_RENDERER);
}

TEST(BlockWorker, ADensityChangeOrAPartReusesTheRender)
{
    auto renderer = std::make_shared<FakeRenderer>("x", svg_of(100, 100));
    dia::Rasterizer r;
    (void)r.run(job_for(renderer, 1.0f, 1.0f));
    (void)r.run(job_for(renderer, 1.0f, 2.0f));
    dia::Job part = job_for(renderer, 1.0f, 2.0f);
    part.part = dia::Part { { 0, 0, 50, 50 }, { 64, 64 } };
    (void)r.run(part);
    EXPECT_EQ(renderer->renders.load(), 1);
    (void)r.run(job_for(renderer, 2.0f, 1.0f));
    EXPECT_EQ(renderer->renders.load(), 2) << "a new scale renders again";
}

TEST(BlockWorker, APartShowsExactlyItsRegion)
{
    // Four quadrants of 200 x 100 units; the part (100,50)-(300,150) at scale
    // 2 is the unit rectangle (50,25)-(150,75), across all four.
    std::string const quadrants = "<rect x='0' y='0' width='100' height='50' fill='#ff0000'/>"
                                  "<rect x='100' y='0' width='100' height='50' fill='#00ff00'/>"
                                  "<rect x='0' y='50' width='100' height='50' fill='#0000ff'/>"
                                  "<rect x='100' y='50' width='100' height='50' fill='#ffffff'/>";
    dia::Job job = job_for(std::make_shared<FakeRenderer>("x", svg_of(200, 100, quadrants)), 2.0f, 1.0f);
    job.part = dia::Part { { 100, 50, 300, 150 }, { 400, 200 } };
    dia::Rasterizer r;
    dia::JobResult const result = r.run(job);
    auto const& picture = std::get<dia::Picture>(result);
    ASSERT_EQ(picture.frames.size(), 1u);
    auto const& f = picture.frames[0];
    ASSERT_EQ(f.width(), 400u);
    ASSERT_EQ(f.height(), 200u);
    EXPECT_EQ(picture.size, (gui::Vec2 { 200, 100 }));
    EXPECT_EQ(f.at(2, 2), gui::Color32::from_rgb(255, 0, 0));
    EXPECT_EQ(f.at(397, 2), gui::Color32::from_rgb(0, 255, 0));
    EXPECT_EQ(f.at(2, 197), gui::Color32::from_rgb(0, 0, 255));
    EXPECT_EQ(f.at(397, 197), gui::Color32::from_rgb(255, 255, 255));
    EXPECT_EQ(f.at(198, 98), gui::Color32::from_rgb(255, 0, 0)) << "the centre of the part is the quadrants' corner";
    EXPECT_EQ(f.at(202, 102), gui::Color32::from_rgb(255, 255, 255));
}

TEST(BlockWorker, PixelsArePremultipliedRgba)
{
    dia::Rasterizer r;
    dia::JobResult const result
        = r.run(job_for(std::make_shared<FakeRenderer>(
                            "x", svg_of(4, 4, "<rect width='4' height='4' fill='#ff8000' fill-opacity='0.5'/>")),
            1.0f, 1.0f));
    gui::Color32 const p = std::get<dia::Picture>(result).frames[0].at(1, 1);
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_NEAR(p.g, 64, 1);
    EXPECT_EQ(p.b, 0);
    EXPECT_NEAR(p.a, 128, 1);
}

TEST(BlockWorker, LinkedPicturesLoadNothing)
{
    std::string const path = ::testing::TempDir() + "/m137-red.svg";
    std::ofstream(path) << svg_of(10, 10, "<rect width='10' height='10' fill='#ff0000'/>");
    for (std::string href : { "file://" + path, std::string("http://127.0.0.1:9/x.png") }) {
        dia::Rasterizer r;
        dia::JobResult const result = r.run(job_for(
            std::make_shared<FakeRenderer>("x", svg_of(10, 10, "<image width='10' height='10' href='" + href + "'/>")),
            1.0f, 1.0f));
        auto const* picture = std::get_if<dia::Picture>(&result);
        ASSERT_NE(picture, nullptr) << href;
        EXPECT_EQ(picture->frames[0].at(5, 5).a, 0) << href;
    }
}

TEST(BlockWorker, AnimationsKeepAsManyFramesAsFit)
{
    // The fill's red channel counts frames: it runs from 0 to `count` over
    // one cycle, so frame k of the animation is red k.
    struct Case {
        char const* name;
        std::size_t count;
        double side;
        bool loops;
        double seconds;
        std::vector<std::size_t> texts;
    };
    Case const cases[] = {
        { "16 MiB frames, looping", 96, 2048, true, 4.0, { 0, 48 } },
        { "16 MiB frames, once", 95, 2048, false, 4.0, { 0, 95 } },
        { "small frames", 24, 100, true, 1.0,
            { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        char last[16];
        std::snprintf(last, sizeof last, "#%02x0000", static_cast<unsigned>(c.count));
        std::string const side = std::to_string(static_cast<int>(c.side));
        std::string const body = "<rect width='" + side + "' height='" + side
            + "' fill='#000000'><animate attributeName='fill' values='#000000;" + last + "' dur='"
            + std::to_string(static_cast<int>(c.seconds)) + "s' "
            + (c.loops ? "repeatCount='indefinite'" : "fill='freeze'") + "/></rect>";
        dia::Rasterizer r;
        dia::JobResult const result
            = r.run(job_for(std::make_shared<FakeRenderer>("x", svg_of(c.side, c.side, body)), 1.0f, 1.0f));
        auto const& picture = std::get<dia::Picture>(result);
        ASSERT_EQ(picture.frames.size(), c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(picture.frames[i].at(0, 0).r, c.texts[i]) << "frame " << i;
        EXPECT_EQ(picture.duration, c.seconds);
        EXPECT_EQ(picture.loops, c.loops);
    }
}

// --- The worker thread.

bool worker_running()
{
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return false;
    bool found = false;
    while (dirent* e = ::readdir(dir)) {
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "wendle-diagrams")
            found = true;
    }
    ::closedir(dir);
    return found;
}

TEST(BlockWorkerThread, StartsOnceRendersAndEndsWithTheRegistry)
{
    // A registry another test dropped ends its worker on the worker's own
    // time: none is left once they have.
    ASSERT_TRUE(wendle_test::eventually([] { return !worker_running(); }));
    {
        Window w;
        auto renderer = std::make_shared<FakeRenderer>("pic", svg_of(30, 20));
        w.blocks.register_renderer(renderer);
        w.blocks.start_worker();
        w.blocks.start_worker();
        ASSERT_TRUE(wendle_test::eventually([] { return worker_running(); }));
        w.frame(1.0, [&] { (void)w.blocks.get_in("pic", "a", 1.0f, std::nullopt, {}); });
        std::uint64_t const key = only_key(w.blocks);
        auto const* drawn = std::get_if<dia::entry::Drawn>(&w.settled(key));
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->size, (gui::Vec2 { 30, 20 }));
        EXPECT_FALSE(w.blocks.wanted(key));
    }
    EXPECT_TRUE(wendle_test::eventually([] { return !worker_running(); })) << "dropping the registry ends it";
}

TEST(BlockWorkerThread, AJobNoLongerWantedGivesNoResult)
{
    Window w;
    std::mutex gate;
    std::unique_lock hold(gate);
    auto slow = std::make_shared<FakeRenderer>("slow", svg_of(10, 10));
    slow->on_render = [&](std::string_view source, dia::RenderArgs const&) -> dia::Rendered {
        if (source == "first")
            std::lock_guard wait(gate);
        return svg_of(10, 10);
    };
    w.blocks.register_renderer(slow);
    w.frame(1.0, [&] {
        (void)w.blocks.get_in("slow", "first", 1.0f, std::nullopt, {});
        (void)w.blocks.get_in("slow", "second", 1.0f, std::nullopt, {});
    });
    // The worker holds "first"; "second" goes unseen for over a second.
    w.frame(1.2, [&] { (void)w.blocks.get_in("slow", "first", 1.0f, std::nullopt, {}); });
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    for (auto const& [key, e] : w.blocks.cache())
        (key == dia::key("slow", 0, "first", {}, 1.0f, 1.0f, std::nullopt, false) ? first : second) = key;
    w.frame(2.5, [&] {
        (void)w.blocks.get_in("slow", "first", 1.0f, std::nullopt, {});
        w.blocks.poll();
    });
    EXPECT_FALSE(w.blocks.cache().contains(second));
    EXPECT_FALSE(w.blocks.wanted(second));
    hold.unlock();
    (void)w.settled(first);
    // Both jobs have been through the worker now (one channel, in order).
    w.frame(2.6, [&] { (void)w.blocks.get_in("slow", "third", 1.0f, std::nullopt, {}); });
    std::uint64_t const third = dia::key("slow", 0, "third", {}, 1.0f, 1.0f, std::nullopt, false);
    (void)w.settled(third);
    EXPECT_FALSE(w.blocks.cache().contains(second)) << "the withdrawn job sent nothing";
    EXPECT_EQ(slow->renders.load(), 2);
}

} // namespace diagrams_tests
