// The frame recorder over a headless viewport: the clock it sets, the
// captures it asks for and keeps, the files, the end and the stall.

#include "wendle_app/record.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "gui/headless.hpp"
#include "gui/output.hpp"
#include "gui/png.hpp"
#include "support/skips.hpp"
#include "support/temp_dir.hpp"

namespace record_tests {

using namespace wendle_app;
using wendle_test::TempDir;
namespace fs = std::filesystem;

std::shared_ptr<gui::texture::ColorImage const> blank_image(std::size_t w, std::size_t h)
{
    return std::make_shared<gui::texture::ColorImage const>(w, h, gui::Color32::WHITE);
}

// Frames through the recorder as the window's loop drives it: the raw input
// first, then the frame; `capture` answers a screenshot asked for in one
// frame in a later one, or never.
struct RecordedRun {
    gui::headless::Headless headless;
    record::Recorder recorder;
    std::ostringstream out, errors;
    std::vector<double> clock;
    int screenshots = 0;
    int closes = 0;
    int frames_drawn = 0;
    std::shared_ptr<gui::texture::ColorImage const> waiting;

    RecordedRun(
        gui::math::Vec2 size, fs::path dir, std::uint32_t limit = record::FRAMES, std::uint32_t warmup = record::WARMUP)
        : headless(size)
        , recorder(std::move(dir), limit, warmup)
    {
    }

    /// One frame; `answer` decides whether the capture waiting is handed in
    /// now, and `scene` paints.
    template<typename Scene>
    void frame(bool answer, Scene&& scene, std::shared_ptr<gui::texture::ColorImage const> instead = nullptr)
    {
        gui::input::RawInput raw;
        if (answer && waiting) {
            raw.events.push_back(gui::input::ScreenshotEvent { instead ? instead : waiting, 0 });
            waiting.reset();
        }
        recorder.before_frame(raw, errors);
        clock.push_back(*raw.time);
        auto const& output = headless.run(raw, [&](gui::Context& ctx) {
            scene(ctx);
            recorder.during_frame(ctx, out, errors);
        });
        ++frames_drawn;
        for (auto const& command : output.viewport_commands) {
            if (std::holds_alternative<gui::output::command::Screenshot>(command)) {
                ++screenshots;
                EXPECT_FALSE(waiting) << "a second capture asked for while one is outstanding";
                waiting = std::make_shared<gui::texture::ColorImage const>(headless.render());
            }
            closes += std::holds_alternative<gui::output::command::Close>(command);
        }
    }
    void frame(bool answer = true)
    {
        frame(answer, [](gui::Context&) {});
    }
};

TEST(Recorder, WarmsUpKeepsOneCaptureOutstandingAndCloses)
{
    TempDir dir;
    RecordedRun run({ 40, 30 }, dir.path(), 3, 2);
    // Captures answered every other frame; one comes in of another size and
    // is neither written nor counted.
    for (int frame = 0; frame < 14; ++frame)
        run.frame(
            frame % 2 == 1 || frame == 6, [](gui::Context&) {}, frame == 6 ? blank_image(10, 30) : nullptr);
    // Two warm-up frames at 0, then the clock moves only as captures count.
    ASSERT_EQ(run.clock.size(), 14u);
    EXPECT_EQ(std::vector<double>(run.clock.begin(), run.clock.begin() + 5),
        (std::vector<double> { 0, 0, 0, 1 / 60.0, 1 / 60.0 }));
    EXPECT_EQ(run.clock.back(), 3 / 60.0);
    EXPECT_EQ(run.closes, 1);
    EXPECT_EQ(run.screenshots, 4); // one of them answered with another size
    EXPECT_TRUE(run.recorder.done());
    EXPECT_EQ(run.recorder.frames(), 3u);
    for (std::string_view name : { "frame_00000.png", "frame_00001.png", "frame_00002.png" })
        EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
    EXPECT_FALSE(fs::exists(dir / "frame_00003.png"));
    EXPECT_EQ(gui::png::read(dir / "frame_00002.png")->size, (std::array<std::size_t, 2> { 40, 30 }));
    EXPECT_EQ(run.out.str(), "wendle: recorded 3 frames at 60 fps to " + dir.path().string() + "\n");
    EXPECT_EQ(run.errors.str(), "");
    EXPECT_FALSE(run.recorder.stopped());
    EXPECT_EQ(record::frame_name(0), "frame_00000.png");
    EXPECT_EQ(record::frame_name(123456), "frame_123456.png");
}

// The first column, from the left, of the scene's bar in a saved frame.
std::optional<std::size_t> bar_at(fs::path const& file)
{
    auto image = gui::png::read(file);
    if (!image)
        return std::nullopt;
    for (std::size_t x = 0; x < image->width(); ++x) {
        if (image->at(x, 2).r > 128 && image->at(x, 2).g < 64)
            return x;
    }
    return std::nullopt;
}

TEST(Recorder, ARecordingIsItsFramesAtSixtyToASecondOfTheClockItSets)
{
    TempDir dir;
    RecordedRun run({ 720, 4 }, dir.path());
    // A bar moving 100 points a second by the input's clock, on a white ground.
    auto scene = [](gui::Context& ctx) {
        float const x = static_cast<float>(ctx.input().time * 100.0);
        gui::Painter painter = ctx.layer_painter(gui::layer::LayerId::background());
        painter.rect_filled(ctx.screen_rect(), {}, gui::Color32::WHITE);
        painter.rect_filled({ { x, 0 }, { x + 6, 4 } }, {}, gui::Color32::from_rgb(220, 20, 20));
    };
    while (run.closes == 0 && run.frames_drawn < 1000)
        run.frame(true, scene);

    // 20 warm-up frames and the first request at 0; then one frame a frame.
    ASSERT_EQ(run.frames_drawn, 20 + 1 + 367);
    for (std::size_t i = 0; i <= 20; ++i)
        EXPECT_EQ(run.clock[i], 0.0) << i;
    EXPECT_EQ(run.clock[21], 1 / 60.0);
    EXPECT_EQ(run.clock.back(), 367 / 60.0);
    EXPECT_EQ(run.screenshots, 367);
    EXPECT_EQ(run.closes, 1);
    EXPECT_EQ(run.out.str(), "wendle: recorded 367 frames at 60 fps to " + dir.path().string() + "\n");
    EXPECT_EQ(run.errors.str(), "");

    std::size_t files = 0;
    for (auto const& entry : fs::directory_iterator(dir.path()))
        files += entry.path().extension() == ".png";
    EXPECT_EQ(files, 367u);
    EXPECT_TRUE(fs::exists(dir / "frame_00366.png"));
    EXPECT_FALSE(fs::exists(dir / "frame_00367.png"));

    // A second of the application's time is 60 frames, whatever the capture took.
    EXPECT_EQ(bar_at(dir / "frame_00000.png"), 0u);
    EXPECT_EQ(bar_at(dir / "frame_00060.png"), 100u);
    for (std::uint32_t first : { 0u, 7u, 150u, 306u }) {
        auto const a = bar_at(dir / record::frame_name(first));
        auto const b = bar_at(dir / record::frame_name(first + 60));
        ASSERT_TRUE(a && b) << first;
        EXPECT_EQ(*b - *a, 100u) << first;
    }

    // Each frame as an independent reader sees it: 8-bit RGBA.
    std::string const command
        = "pngcheck '" + (dir / "frame_00000.png").string() + "' '" + (dir / "frame_00366.png").string() + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string said;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        said.append(buffer, n);
    int const status = pclose(pipe);
    if (WEXITSTATUS(status) == 127) {
        WENDLE_MISSING("pngcheck", "package pngcheck (scripts/setup)");
    }
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find("frame_00000.png (720x4, 32-bit RGB+alpha, non-interlaced"), std::string::npos) << said;
    EXPECT_NE(said.find("frame_00366.png (720x4, 32-bit RGB+alpha, non-interlaced"), std::string::npos) << said;
}

TEST(Recorder, AFrameThatCantBeSavedLeavesAGapAndStillCounts)
{
    TempDir dir;
    // A folder where the second frame's file would go.
    fs::create_directories(dir / "frame_00001.png");
    RecordedRun run({ 20, 10 }, dir.path(), 3, 0);
    while (run.closes == 0 && run.frames_drawn < 20)
        run.frame();
    EXPECT_EQ(run.recorder.frames(), 3u);
    EXPECT_TRUE(fs::is_regular_file(dir / "frame_00000.png"));
    EXPECT_TRUE(fs::is_directory(dir / "frame_00001.png"));
    EXPECT_TRUE(fs::is_regular_file(dir / "frame_00002.png"));
    std::string const file = (dir / "frame_00001.png").string();
    std::string const said = "wendle: couldn't save " + file + ": ";
    std::string const errors = run.errors.str();
    EXPECT_EQ(errors.substr(0, said.size()), said);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(run.out.str(), "wendle: recorded 3 frames at 60 fps to " + dir.path().string() + "\n");
}

TEST(Recorder, GivesUpAfterAStallOfFramesWithoutACountedCapture)
{
    struct Case {
        char const* what;
        bool first_counts; ///< one capture of the first size, then only others
        std::string said;
    };
    Case const cases[] = {
        { "a hidden window", false,
            "wendle: recording stopped at 0 frames: no capture came back in 600 frames (a hidden window draws "
            "nothing)\n" },
        { "a window that kept a new size", true,
            "wendle: recording stopped at 1 frames: the window kept another size than 20x10 for 600 frames\n" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        record::STOPPED.store(false);
        TempDir dir;
        RecordedRun run({ 20, 10 }, dir.path(), 5, 1);
        run.frame(); // the warm-up
        if (c.first_counts) {
            run.frame(); // asks
            run.frame(); // counts the first, asks again
        }
        std::uint32_t idle = 0;
        for (; run.closes == 0 && idle < 2 * record::STALL; ++idle) {
            gui::input::RawInput raw;
            if (c.first_counts && run.waiting) {
                raw.events.push_back(gui::input::ScreenshotEvent { blank_image(30, 10), 0 });
                run.waiting.reset();
            }
            run.recorder.before_frame(raw, run.errors);
            auto const& output = run.headless.run(
                raw, [&](gui::Context& ctx) { run.recorder.during_frame(ctx, run.out, run.errors); });
            for (auto const& command : output.viewport_commands) {
                if (std::holds_alternative<gui::output::command::Screenshot>(command))
                    run.waiting = blank_image(20, 10);
                run.closes += std::holds_alternative<gui::output::command::Close>(command);
            }
        }
        // The frame that made the count of frames without a counted capture 600 closed the window.
        EXPECT_EQ(idle, c.first_counts ? record::STALL - 1 : record::STALL);
        EXPECT_EQ(run.closes, 1);
        EXPECT_EQ(run.errors.str(), c.said);
        EXPECT_EQ(run.out.str(), "");
        EXPECT_TRUE(run.recorder.done());
        EXPECT_TRUE(run.recorder.stopped());
        EXPECT_TRUE(record::STOPPED.load());
        // Nothing more happens after it: no repaint asked, nothing said.
        auto const& after
            = run.headless.run({}, [&](gui::Context& ctx) { run.recorder.during_frame(ctx, run.out, run.errors); });
        EXPECT_TRUE(after.viewport_commands.empty());
        EXPECT_EQ(run.errors.str(), c.said);
    }
    record::STOPPED.store(false);
}

} // namespace record_tests
