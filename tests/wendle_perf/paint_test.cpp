/*
 * Checks what painting adds to a frame's figures. Tally counts shapes and the draw calls they
 * need, and record_pass then writes such figures into the frame recorded last on this thread and
 * reports it if it reached its budget. A frame must therefore be recorded before its paint pass;
 * without one nothing is reported.
 */
#include "wendle_perf/paint.hpp"
#include "wendle_perf/record.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace paint_tests {

using namespace wendle_perf;
using namespace wendle_perf::paint;

// A ClipRect gives left, top, right and bottom, not a width and height; the empty clips below
// depend on that.
constexpr ClipRect SCREEN { 0, 0, 800, 600 };
constexpr TextureId PICTURE { TextureId::Kind::User, 7 };

// One thing handed to the Tally. The texture is not used for a Callback, which goes to
// add_callback with its clip alone.
struct Item {
    enum class Kind { Text, Textured, Callback } kind;
    ClipRect clip = SCREEN;
    TextureId texture = DEFAULT_TEXTURE;
};

struct TallyCase {
    char const* name;
    std::vector<Item> items;
    std::uint32_t shapes;
    std::uint32_t draw_calls;
};

// A shape joins the current draw call only if clip and texture both equal those of the shape
// before it. Text, picture, text therefore takes three calls although the texts match. A callback
// takes a call of its own and ends the run, while a shape with an empty or NaN clip is neither
// counted nor ends it.
TEST(PaintTally, ShapesSharingClipAndTextureShareADrawCall)
{
    using K = Item::Kind;
    const Item text { K::Text };
    const TallyCase cases[] = {
        { "three texts under one clip", { text, text, text }, 3, 1 },
        { "a picture between texts", { text, { K::Textured, SCREEN, PICTURE }, text }, 3, 3 },
        { "two pictures of one texture", { { K::Textured, SCREEN, PICTURE }, { K::Textured, SCREEN, PICTURE } }, 2, 1 },
        { "clips differing in one coordinate",
            { { K::Textured, SCREEN, PICTURE }, { K::Textured, { 0, 0, 800, 599.5f }, PICTURE } }, 2, 2 },
        { "a paint callback between texts", { text, { K::Callback }, text }, 3, 3 },
        { "two paint callbacks", { { K::Callback }, { K::Callback } }, 2, 2 },
        { "user texture number 0 is not the default", { text, { K::Textured, SCREEN, { TextureId::Kind::User, 0 } } },
            2, 2 },
        { "zero-width clip", { { K::Text, { 10, 0, 10, 600 } } }, 0, 0 },
        { "inverted clip", { { K::Callback, { 0, 50, 800, 40 } } }, 0, 0 },
        { "NaN clip", { { K::Text, { NAN, 0, 800, 600 } } }, 0, 0 },
        { "an empty clip between texts leaves the call going", { text, { K::Text, { 0, 0, 0, 0 } }, text }, 2, 1 },
    };
    for (TallyCase const& c : cases) {
        SCOPED_TRACE(c.name);
        Tally tally;
        for (Item const& item : c.items) {
            if (item.kind == Item::Kind::Callback)
                tally.add_callback(item.clip);
            else
                tally.add_textured(item.clip, item.texture);
        }
        EXPECT_EQ(tally.shapes(), c.shapes);
        EXPECT_EQ(tally.draw_calls(), c.draw_calls);
    }
    // Four bytes per pixel: 100 * 50 * 4.
    EXPECT_EQ(image_bytes(100, 50), 20'000u);
}

std::string run_pass(std::optional<Budget> budget, Painted const& painted)
{
    wendle_test::TempDir dir;
    std::string path = (dir.path() / "stderr").string();
    std::FILE* out = std::fopen(path.c_str(), "w");
    record_pass(painted, budget, out);
    // Closing flushes the buffered text, which must reach the file before it is read back below.
    std::fclose(out);
    std::ifstream in(path);
    std::stringstream text;
    // If nothing was written, this insertion sets the stream's fail bit, but str() still returns
    // an empty string, which is what the silent cases expect.
    text << in.rdbuf();
    return text.str();
}

TEST(PaintTally, FiguresLandInTheLastFrameAndTheNewestRecentEntry)
{
    std::thread([] {
        const Painted painted { 20'000, 12, 4 };
        EXPECT_EQ(run_pass(Budget { 0 }, painted), "") << "no frame, nothing to report";

        (void)frame(start(), 1.0, std::nullopt, {});
        (void)frame(start(), 2.0, std::nullopt, {});
        // 20'000 bytes are 19.5 KB and print as 20 KB.
        std::string written = run_pass(Budget { 0 }, painted);
        EXPECT_EQ(written.rfind("wendle: frame ", 0), 0u) << written;
        EXPECT_NE(written.find(", 12 shapes in 4 draw calls, 20 KB of textures sent: "), std::string::npos) << written;
        EXPECT_EQ(written.find('\n'), written.size() - 1) << "one line";

        const Record& record = wendle_perf::record();
        EXPECT_EQ(record.last->shapes, 12u);
        EXPECT_EQ(record.last->draw_calls, 4u);
        EXPECT_EQ(record.last->texture_bytes, 20'000u);
        // The newest frame is stored twice, as last and at the back of recent, so the figures have
        // to arrive in both.
        EXPECT_EQ(record.recent.back().draw_calls, 4u);
        EXPECT_EQ(record.recent.back().texture_bytes, 20'000u);
        EXPECT_EQ(record.recent.front().draw_calls, 0u) << "only the newest entry";

        EXPECT_EQ(run_pass(std::nullopt, painted), "") << "no budget, no report";
        EXPECT_EQ(run_pass(Budget { UINT64_MAX }, painted), "") << "within budget";
        // WENDLE_PERF=0 gives a budget of 0, which every frame reaches.
        EXPECT_EQ(parse_budget("0"), Budget { 0 });
    }).join();
}

} // namespace paint_tests
