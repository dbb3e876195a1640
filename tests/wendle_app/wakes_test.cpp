// The window's loop as it runs on screen: a frame comes for input, when a
// frame asked for another (at once or after a while), or when a worker's
// hand-off wakes it; otherwise the window sleeps. Whatever a sleeping window
// shows must be true: a frame drawn a minute later with nothing happening
// draws the same picture. Each case below ends in a change no input follows
// (an answer carried out late in a frame, a worker's result, a message that
// runs out), and the window must show it without a pointer move.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "gui/png.hpp"
#include "screen.hpp"
#include "support/eventually.hpp"
#include "wendle_ui/palette.hpp"

namespace wakes_tests {

namespace fs = std::filesystem;
using wendle_test::Screen;

// The frames a window at rest draws before it sleeps; more means it never does.
constexpr int MOST_FRAMES = 4000;

struct Loop : Screen {
    explicit Loop(wendle_test::Files const& files, std::function<void(wendle_test::Opened&)> const& prepare = {})
        : Screen(files, prepare)
    {
        // Rescans are spaced by the clock the frames are drawn at, as on
        // screen: a window waiting out the gap between two must sleep that
        // long, not draw frames for as long as this machine takes to pass it.
        wendle_app::app::Clocks clocks;
        clocks.now = [this] {
            return wendle_perf::Instant {}
            + std::chrono::duration_cast<wendle_perf::Instant::duration>(std::chrono::duration<double>(clock));
        };
        app->set_clocks(std::move(clocks));
    }

    int frames = 0;

    gui::FullOutput const& step(std::vector<gui::input::Event> events = {}, double after = 1.0 / 60.0)
    {
        ++frames;
        return frame(std::move(events), after);
    }

    /// Draws the frames the window asks for, the clock going to each, until
    /// it would sleep until input or a wake comes; false when it never does.
    bool settle()
    {
        // The window's first frame comes with the window.
        if (frames == 0)
            step();
        for (int i = 0; i < MOST_FRAMES; ++i) {
            double const delay = headless.output().repaint_delay;
            if (delay == gui::output::NO_REPAINT)
                return true;
            step({}, std::max(delay, 1.0 / 60.0));
        }
        return false;
    }

    /// Waits for a worker's wake, as the sleeping window does, and draws
    /// the frame it asks for; false when none comes.
    bool woken()
    {
        std::shared_ptr<gui::RepaintSignal> const signal = headless.ctx().repaint_signal();
        if (!wendle_test::eventually([&] { return signal->pending(); }))
            return false;
        step();
        return true;
    }

    /// Settles and follows the wakes until `shown` holds of a frame, as a
    /// window no input reaches; false when the window falls asleep showing
    /// something else.
    bool until(std::function<bool(gui::FullOutput const&)> const& shown)
    {
        for (;;) {
            if (!settle())
                return false;
            if (shown(headless.output()))
                return true;
            if (!woken())
                return false;
        }
    }

    /// Whether the sleeping window shows what a frame drawn a minute later
    /// draws: nothing changed unseen. Keeps both pictures in WENDLE_SHOTS
    /// when they differ.
    bool rested_true(std::string_view name)
    {
        gui::ColorImage const before = headless.render(app->theme().bg);
        step({}, 60.0);
        gui::ColorImage const after = headless.render(app->theme().bg);
        bool const same = before.width() == after.width() && before.height() == after.height()
            && std::memcmp(before.pixels.data(), after.pixels.data(), before.pixels.size() * sizeof(before.pixels[0]))
                == 0;
        if (char const* folder = std::getenv("WENDLE_SHOTS"); folder && !same) {
            (void)gui::png::write(fs::path(folder) / fmt::format("{}_asleep.png", name), before);
            (void)gui::png::write(fs::path(folder) / fmt::format("{}_later.png", name), after);
        }
        return same;
    }
};

// Whether the palette's own layer painted a text holding `words`.
bool in_palette(gui::FullOutput const& out, std::string_view words)
{
    gui::LayerId const palette { gui::Order::Foreground, gui::id::make("palette") };
    for (gui::output::LayerSpan const& span : out.layers) {
        if (!(span.layer == palette))
            continue;
        for (std::uint32_t i = span.begin; i < span.end; ++i) {
            auto const* text = std::get_if<gui::shape::TextShape>(&out.shapes[i].shape.value);
            if (text && text->galley->job.text.find(words) != std::string::npos)
                return true;
        }
    }
    return false;
}

TEST(Wakes, AnOpenedWindowFallsAsleepShowingWhatIsTrue)
{
    Loop w(wendle_test::Files { { "Welcome.md", "# Welcome\n\nHello.\n" } });
    w.open("Welcome.md");
    ASSERT_TRUE(w.settle()) << "a window at rest stops drawing";
    EXPECT_TRUE(w.rested_true("opened"));
}

TEST(Wakes, TheFolderDialogsOpenShowsTheNewVaultWithNoMoreInput)
{
    Loop w(wendle_test::Files { { "Alpha.md", "alpha\n" } },
        [](wendle_test::Opened& o) { wendle_test::write_file(o.home.path() / "Other" / "Beta.md", "beta\n"); });
    ASSERT_TRUE(w.settle());
    w.app->change_vault();
    (void)w.settled();
    // Up to the home, whose "Other" folder is picked, and Open.
    ASSERT_TRUE(w.click("folder-picker-up"));
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(w.click("folder-picker-open"));
    fs::path const home = w.home.path();
    EXPECT_TRUE(w.until([&](gui::FullOutput const& out) {
        return !w.app->asking() && w.app->vault_path() == home && wendle_test::painted(out, "Other");
    })) << "the window fell asleep showing the dialog or the old vault";
    EXPECT_TRUE(w.rested_true("folder_dialog"));
}

TEST(Wakes, TheVaultMenuIsGoneOnceItsFolderDialogIsUp)
{
    Loop w(wendle_test::Files { { "Alpha.md", "alpha\n" } });
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(w.click("sb-vault"));
    ASSERT_TRUE(w.settle());
    std::vector<gui::shape::TextShape> const row = wendle_test::texts(w.headless.output(), "Folder of notes\u2026");
    ASSERT_EQ(row.size(), 1u) << "the vault menu is up";
    w.click(row.front().pos + gui::Vec2 { 4.0f, 4.0f });
    EXPECT_TRUE(w.until([&](gui::FullOutput const& out) {
        return w.app->asking() && wendle_test::painted(out, "Open a folder of notes")
            && !wendle_test::painted(out, "Folder of notes\u2026");
    })) << "the vault menu stayed drawn behind the folder dialog";
    EXPECT_TRUE(w.rested_true("vault_menu"));
}

TEST(Wakes, KeysTypedIntoThePaletteInOneFrameListTheirRows)
{
    Loop w(wendle_test::Files { { "Tarragon.md", "a\n" }, { "Tea.md", "b\n" }, { "Toast.md", "c\n" } });
    ASSERT_TRUE(w.settle());
    w.app->open_palette("");
    (void)w.settled();
    ASSERT_TRUE(w.settle());
    // Three keys that came while a slow frame was drawn, taken in one.
    w.step({ gui::input::TextEvent { "t" }, gui::input::TextEvent { "a" }, gui::input::TextEvent { "r" } });
    EXPECT_TRUE(w.until([&](gui::FullOutput const& out) {
        return in_palette(out, "Tarragon") && !in_palette(out, "Toast") && !in_palette(out, "Tea");
    })) << "the rows stayed those of a shorter query";
    EXPECT_TRUE(w.rested_true("palette_keys"));
}

TEST(Wakes, AMessageGoesOnceItsTimeIsOver)
{
    Loop w(wendle_test::Files { { "Welcome.md", "hello\n" } });
    w.open("Welcome.md");
    ASSERT_TRUE(w.settle());
    w.app->flash("Reloaded the vault", w.clock);
    w.step();
    ASSERT_TRUE(wendle_test::painted(w.headless.output(), "Reloaded the vault"));
    ASSERT_TRUE(w.settle());
    EXPECT_FALSE(wendle_test::painted(w.headless.output(), "Reloaded the vault"))
        << "the window fell asleep with the message up";
    EXPECT_TRUE(w.rested_true("message"));
}

} // namespace wakes_tests
