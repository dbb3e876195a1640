/*
 * Checks texture lifetime at two levels: through handles, whose last copy frees the texture, and
 * directly in a TextureManager, whose count and byte total must follow allocations, replacements
 * and frees. The handle tests run empty frames between steps and read the delta each one yields,
 * so the order of frames and resets matters. The manager test needs no context or frames.
 */
#include "gui/context.hpp"
#include "gui/texture_manager.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace texture_handle_tests {

using gui::Context;
using gui::TextureHandle;

gui::TexturesDelta next_frame(Context& ctx)
{
    return ctx.run(gui::input::RawInput {}, [](Context&) {}).textures_delta;
}

TEST(TextureHandles, TheLastCopyFreesTheTextureOnce)
{
    Context ctx;
    // Discards the first frame's delta, so that textures the context sets up itself don't add to
    // the single set expected below.
    next_frame(ctx);
    std::optional<TextureHandle> first = ctx.load_texture_handle("shared", gui::ColorImage(2, 2));
    // Kept apart from the handles, because the last checks need the id after both are reset.
    gui::TextureId id = first->id();
    ASSERT_NE(ctx.tex_manager().meta(id), nullptr);
    EXPECT_EQ(ctx.tex_manager().meta(id)->name, "shared");
    std::optional<TextureHandle> copy = first;
    EXPECT_EQ(copy->use_count(), 2);
    EXPECT_EQ(next_frame(ctx).set.size(), 1u);

    first.reset();
    EXPECT_NE(ctx.tex_manager().meta(id), nullptr) << "a copy still holds it";
    EXPECT_TRUE(next_frame(ctx).free.empty());

    copy.reset();
    EXPECT_EQ(ctx.tex_manager().meta(id), nullptr);
    gui::TexturesDelta delta = next_frame(ctx);
    ASSERT_EQ(delta.free.size(), 1u);
    EXPECT_EQ(delta.free[0], id);
}

TEST(TextureHandles, OutlivingTheContextIsHarmless)
{
    auto ctx = std::make_unique<Context>();
    TextureHandle handle = ctx->load_texture_handle("kept", gui::ColorImage(1, 1));
    ctx.reset();
    EXPECT_EQ(handle.use_count(), 1); // dropped at the end of the test, with no context to tell
}

TEST(TextureManager, KeepsTheBytesOfTheTexturesItHolds)
{
    gui::TextureManager textures;
    textures.set_max_texture_side(64);
    gui::TextureId const a = textures.alloc("a", gui::ColorImage(2, 2));
    gui::TextureId const b = textures.alloc("b", gui::ColorImage(3, 1));
    gui::TextureId const atlas = gui::texture::DEFAULT_TEXTURE;
    struct Step {
        char const* what;
        std::function<void()> change;
        std::size_t count;
        std::size_t bytes;
    };
    // The steps share one manager and build on each other, so their order is fixed. Sizes are
    // pixels times 4 bytes: 2x2 and 3x1 give 4 * 7 = 28. With sides limited to 64, 256x128 counts
    // as 64x32, or 2048 pixels.
    std::vector<Step> const steps {
        { "two allocated", [] {}, 2, 4 * (4 + 3) },
        { "a patch changes no size",
            [&] {
                textures.set_part(a, { 0, 0 }, gui::ColorImage(1, 1));
            },
            2, 28 },
        { "a whole image replaced", [&] { textures.set_whole(a, "a", gui::ColorImage(5, 4)); }, 2, 4 * (20 + 3) },
        { "a new id set whole", [&] { textures.set_whole(atlas, "atlas", gui::ColorImage(8, 8)); }, 3, 4 * 87 },
        { "counted as scaled down", [&] { textures.alloc("big", gui::ColorImage(256, 128)); }, 4, 4 * (87 + 64 * 32) },
        { "one freed", [&] { textures.free(b); }, 3, 4 * (84 + 2048) },
        { "freed twice", [&] { textures.free(b); }, 3, 4 * (84 + 2048) },
        { "a user texture isn't ours", [&] { textures.free(gui::TextureId::user(a.number)); }, 3, 4 * (84 + 2048) },
    };
    for (Step const& step : steps) {
        step.change();
        EXPECT_EQ(textures.count(), step.count) << step.what;
        EXPECT_EQ(textures.bytes(), step.bytes) << step.what;
    }
    textures.free(a);
    textures.free(atlas);
    // The "big" texture's id was not kept; it is the number after b, since set_whole on the atlas
    // used a given id.
    textures.free(gui::TextureId::managed(b.number + 1));
    EXPECT_EQ(textures.count(), 0u);
    EXPECT_EQ(textures.bytes(), 0u);
}

} // namespace texture_handle_tests
