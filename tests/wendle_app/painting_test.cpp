/*
 * Checks how painted shapes are tallied into a shape count and an estimate of draw calls, and how
 * those figures reach the frame record and the line printed on standard error. The small builders
 * at the top make one shape of each kind, and a table feeds them to a fresh `Count` clip by clip.
 * The later tests go through the plugin's output hook, which fills in the frame last recorded by
 * `wendle_perf::frame`, so a frame has to be recorded before the hook has anything to write to.
 */
#include "wendle_app/painting.hpp"

#include "wendle_perf/record.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace painting_tests {

using namespace wendle_app::painting;
using gui::Shape;
using gui::math::Rect;
using gui::texture::TextureId;

const Rect SCREEN = Rect::from_min_max({ 0, 0 }, { 800, 600 });

Shape text()
{
    return gui::shape::TextShape {};
}

// The mesh carries a texture but no triangles, and the table still expects it to count as a shape.
Shape mesh_of(TextureId texture)
{
    return gui::shape::MeshShape { std::make_shared<const gui::mesh::Mesh>(texture) };
}

Shape picture(TextureId texture)
{
    return Shape::image(texture, Rect::from_min_max({ 10, 10 }, { 50, 50 }), Rect::from_min_max({ 0, 0 }, { 1, 1 }),
        gui::color::Color32::WHITE);
}

Shape callback()
{
    return gui::shape::PaintCallback { Rect::from_min_max({ 0, 0 }, { 10, 10 }), nullptr };
}

struct CountCase {
    char const* name;
    std::vector<gui::ClippedShape> shapes;
    std::uint32_t shapes_counted;
    std::uint32_t draw_calls;
};

TEST(PaintCount, CountsShapesAndEstimatesDrawCalls)
{
    const TextureId photo = TextureId::user(3);
    const Rect narrower = Rect::from_min_max({ 0, 0 }, { 799, 600 });
    const Rect no_width = Rect::from_min_max({ 5, 0 }, { 5, 600 });
    // Comparisons with NaN are false, so a test written as "skip if max <= min" would let this
    // clip through; the table expects it to count nothing.
    const Rect nan_clip = Rect::from_min_max({ NAN, 0 }, { 800, 600 });
    // A new draw call is expected where the texture or the clip differs from the shape before.
    // Text, a mesh with texture 3 and text again give 3 calls, as the last text can't join the
    // first across the mesh.
    const CountCase cases[] = {
        { "three texts under one clip", { { SCREEN, text() }, { SCREEN, text() }, { SCREEN, text() } }, 3, 1 },
        { "a mesh with its own texture between texts",
            { { SCREEN, text() }, { SCREEN, mesh_of(photo) }, { SCREEN, text() } }, 3, 3 },
        { "plain shapes share the font atlas's call",
            { { SCREEN, text() }, { SCREEN, Shape::circle_filled({ 5, 5 }, 3, gui::color::Color32::WHITE) },
                { SCREEN, Shape::rect_filled(SCREEN, {}, gui::color::Color32::WHITE) },
                { SCREEN, mesh_of(gui::texture::DEFAULT_TEXTURE) } },
            4, 1 },
        { "pictures whose clips differ in one coordinate", { { SCREEN, picture(photo) }, { narrower, picture(photo) } },
            2, 2 },
        { "pictures of one texture under one clip", { { SCREEN, picture(photo) }, { SCREEN, picture(photo) } }, 2, 1 },
        { "a paint callback between texts", { { SCREEN, text() }, { SCREEN, callback() }, { SCREEN, text() } }, 3, 3 },
        { "a group of two texts", { { SCREEN, gui::shape::ShapeGroup { { text(), text() } } } }, 2, 1 },
        { "a group under an empty clip", { { no_width, gui::shape::ShapeGroup { { text(), text() } } } }, 0, 0 },
        { "an empty shape", { { SCREEN, Shape {} } }, 0, 0 },
        { "a zero-width clip", { { no_width, text() } }, 0, 0 },
        { "a NaN clip", { { nan_clip, callback() } }, 0, 0 },
    };
    for (CountCase const& c : cases) {
        SCOPED_TRACE(c.name);
        Count tally;
        for (gui::ClippedShape const& clipped : c.shapes)
            tally.add(clipped.clip_rect, clipped.shape);
        EXPECT_EQ(tally.shapes(), c.shapes_counted);
        EXPECT_EQ(tally.draw_calls(), c.draw_calls);
    }
}

// Two shapes on two textures, so 2 draw calls. The image counts four bytes a pixel.
gui::FullOutput output_with_texture(std::size_t width, std::size_t height)
{
    gui::FullOutput output;
    output.shapes = { { SCREEN, text() }, { SCREEN, mesh_of(TextureId::user(1)) } };
    gui::texture::ImageDelta delta;
    delta.image = std::make_shared<const gui::texture::ColorImage>(width, height);
    output.textures_delta.set.emplace_back(TextureId::user(1), delta);
    // A delta without an image has to add no bytes.
    output.textures_delta.set.emplace_back(TextureId::user(2), gui::texture::ImageDelta {});
    return output;
}

TEST(PaintCount, OutputHookWritesTheFiguresIntoTheRecord)
{
    // The first hook call needs a record with no frame in it, which the test gets by running on a
    // new thread.
    std::thread([] {
        PaintCount plugin;
        EXPECT_STREQ(plugin.debug_name(), "wendle: paint count");
        gui::FullOutput output = output_with_texture(100, 50);
        plugin.output_hook(output); // before any frame: nothing to write into

        (void)wendle_perf::frame(wendle_perf::start(), 1.0, std::nullopt, {});
        plugin.output_hook(output);
        const wendle_perf::Record& record = wendle_perf::record();
        // 100 * 50 pixels * 4 bytes = 20,000; the delta without an image adds nothing.
        EXPECT_EQ(record.last->texture_bytes, 20'000u);
        EXPECT_EQ(record.last->shapes, 2u);
        EXPECT_EQ(record.last->draw_calls, 2u);
        EXPECT_EQ(record.recent.back().texture_bytes, 20'000u);
        EXPECT_EQ(record.recent.back().draw_calls, 2u);
    }).join();
}

// Each in a freshly started process, because the budget is read once.
TEST(PaintCount, ReportsEveryFrameOnlyWhenABudgetIsSet)
{
    // This style runs the test binary anew for each death test, where a plain fork would inherit a
    // budget already read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child, so the environment has to be set before the first call that may read the
    // budget.
    auto one_frame = [](char const* budget) {
        if (budget)
            setenv("WENDLE_PERF", budget, 1);
        else
            unsetenv("WENDLE_PERF");
        PaintCount plugin;
        gui::FullOutput output = output_with_texture(4, 4);
        (void)wendle_perf::frame(wendle_perf::start(), 2.5, std::nullopt, {});
        plugin.output_hook(output);
        std::exit(0);
    };
    // The regex has to match the whole of standard error, so a second line would fail it. The 64 B
    // are 4 * 4 pixels * 4 bytes.
    EXPECT_EXIT(one_frame("0"), testing::ExitedWithCode(0),
        testing::MatchesRegex("wendle: frame [0-9.]+ ms, [0-9]+ allocations, heap [0-9.]+ [KMB ]+, 2 shapes in 2 "
                              "draw calls, 64 B of textures sent:  at 2\\.50 s\n"));
    EXPECT_EXIT(one_frame(nullptr), testing::ExitedWithCode(0), testing::IsEmpty());
}

} // namespace painting_tests
