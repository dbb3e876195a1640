#include "gui/context.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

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
    next_frame(ctx);
    std::optional<TextureHandle> first = ctx.load_texture_handle("shared", gui::ColorImage(2, 2));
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

} // namespace texture_handle_tests
