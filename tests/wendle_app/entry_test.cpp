// The toolkit's entry points: the raw-input hook's edits, the clear colour,
// the minimized window's repair, the shutdown's stages and its log line, and
// the end-of-frame reports.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui/headless.hpp"
#include "gui/interact.hpp"
#include "home.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/autosave.hpp"
#include "wendle_app/app/entry.hpp"
#include "wendle_app/app/timings.hpp"
#include "wendle_app/glue.hpp"
#include "wendle_app/run.hpp"
#include "wendle_core/later.hpp"
#include "wendle_perf/summary.hpp"

namespace entry_tests {

using namespace wendle_app;
using app::WendleApp;
using gui::input::Event;
using wendle_test::Home;
namespace input = gui::input;

// An application on a headless context, with the lines it traces collected in heard. The context
// has to be declared before the application, since members are built in order and the application
// is made from it.
struct Bare {
    Home home;
    gui::headless::Headless headless { { 1000, 640 } };
    std::unique_ptr<WendleApp> app = WendleApp::new_in(headless.ctx(), Launch {}, false, false);
    std::vector<std::string> heard;

    Bare()
    {
        // The callback holds a pointer to this object, so a Bare has to stay where it was built.
        app->set_trace([this](std::string_view what) { heard.emplace_back(what); });
    }
};

// Events as short words, so whole frames compare at a glance.
std::string word(Event const& event)
{
    // Just the whole part of x is kept, and y and the button are dropped, so tests have to tell
    // events apart by whole x positions.
    if (auto const* b = std::get_if<input::PointerButtonEvent>(&event))
        return std::string(b->pressed ? "press" : "release") + "@" + std::to_string(static_cast<int>(b->pos.x));
    if (auto const* m = std::get_if<input::PointerMovedEvent>(&event))
        return "move@" + std::to_string(static_cast<int>(m->pos.x));
    if (auto const* t = std::get_if<input::TextEvent>(&event))
        return "text " + t->text;
    // Any key but C becomes "?", and command is the one modifier shown.
    if (auto const* k = std::get_if<input::KeyEvent>(&event))
        return std::string("key ") + (k->key == input::Key::C ? "C" : "?") + (k->modifiers.command ? " cmd" : "");
    if (std::holds_alternative<input::CopyEvent>(event))
        return "copy";
    return "other";
}

std::vector<std::string> words(std::vector<Event> const& events)
{
    std::vector<std::string> out;
    for (Event const& e : events)
        out.push_back(word(e));
    return out;
}

Event press(float x)
{
    return input::PointerButtonEvent { { x, 10 }, input::PointerButton::Primary, true, {} };
}
Event release(float x)
{
    return input::PointerButtonEvent { { x, 10 }, input::PointerButton::Primary, false, {} };
}
Event move(float x)
{
    return input::PointerMovedEvent { { x, 10 } };
}

TEST(InputHook, KeepsAPressAndItsReleaseInDifferentFrames)
{
    using Frames = std::vector<std::vector<Event>>;
    using Seen = std::vector<std::vector<std::string>>;
    // Frames and seen run in step: the first entry of seen is what the first frame's events were
    // cut down to.
    struct Case {
        char const* name;
        Frames frames;
        Seen seen;
    };
    // The frame ends at its first press, and what follows is held for the next one, ahead of that
    // frame's own events. In the first case press@1 passes alone, then move@2 and release@3 come
    // before the new text. Held events are cut by the same rule, so two presses and a release take
    // three frames, the later ones bringing nothing of their own.
    Case const cases[] = {
        { "a click in one frame", { { press(1), move(2), release(3) }, { input::TextEvent { "a" } } },
            { { "press@1" }, { "move@2", "release@3", "text a" } } },
        { "two presses: each is the cut of its frame", { { press(1), press(2), release(3) }, {}, {} },
            { { "press@1" }, { "press@2" }, { "release@3" } } },
        { "no press, no cut", { { move(1), release(2), move(3) } }, { { "move@1", "release@2", "move@3" } } },
        { "a release alone stays", { { release(1) }, { press(2) } }, { { "release@1" }, { "press@2" } } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // What is held back lives in the application between calls, so each case starts with a new
        // one.
        Bare b;
        Seen seen;
        for (std::vector<Event> const& events : c.frames) {
            input::RawInput raw;
            raw.events = events;
            // The hook edits the input in place, so the events are turned into words after the
            // call.
            b.app->raw_input_hook(b.headless.ctx(), raw);
            seen.push_back(words(raw.events));
        }
        EXPECT_EQ(seen, c.seen);
    }
}

TEST(InputHook, SetsTheTextureSideAndAddsWhatTheSystemSwallowed)
{
    Bare b;
    gui::Context& ctx = b.headless.ctx();
    struct Side {
        std::optional<std::size_t> device;
        std::size_t side;
    };
    // The side is the smaller of the device's limit and 2048: 4096 gives 2048, 1024 stays, and no
    // known limit gives 2048.
    for (Side const& s : { Side { 4096, 2048 }, Side { 1024, 1024 }, Side { std::nullopt, 2048 } }) {
        input::RawInput raw;
        raw.max_texture_side = s.device;
        b.app->raw_input_hook(ctx, raw);
        EXPECT_EQ(raw.max_texture_side, s.side);
    }

    // Files dropped: the pointer comes from the desktop, the window had no motion.
    glue::the().set_up(glue::Desktop { [] {
                                          return std::optional<gui::Pos2>(gui::Pos2 { 300, 200 });
                                      },
                           [] {
                               return std::optional<gui::Pos2>(gui::Pos2 { 100, 100 });
                           },
                           [] { return 1.0f; }, {} },
        {});
    input::RawInput dropped;
    dropped.dropped_files.push_back({ "/tmp/a.md", "" });
    b.app->raw_input_hook(ctx, dropped);
    // The desktop's pointer is at x 300 and the second position at 100, so the move lands at 200
    // in the window.
    EXPECT_EQ(words(dropped.events), (std::vector<std::string> { "move@200" }));
    input::RawInput quiet;
    b.app->raw_input_hook(ctx, quiet);
    // With the same desktop but no files dropped, no move is added.
    EXPECT_TRUE(quiet.events.empty());
    // The glue is one object for the whole process, so it is emptied again before the steps and
    // tests that follow.
    glue::the().set_up(glue::Desktop {}, {});

    // A window drag handed to the system: its release never comes back.
    input::RawInput moved;
    moved.events = { move(40) };
    // The move goes through a real frame first, so that the context knows the pointer at x 40. The
    // release added below has no position of its own and takes it from there.
    b.headless.run(std::move(moved), [](gui::Context&) {});
    gui::memory_of(ctx).insert_temp<bool>(gui::id::make("pointer-handed-off"), true);
    input::RawInput after_drag;
    after_drag.events = { input::TextEvent { "x" } };
    b.app->raw_input_hook(ctx, after_drag);
    // The release goes after the frame's own events, at the last known position.
    EXPECT_EQ(words(after_drag.events), (std::vector<std::string> { "text x", "release@40" }));
    input::RawInput next;
    // The hook clears the mark when it adds the release. If the mark stayed, another release would
    // follow in this frame.
    b.app->raw_input_hook(ctx, next);
    EXPECT_TRUE(next.events.empty()) << "one release only";

    // A copy becomes the key again when a command holds the shortcut.
    input::RawInput copy;
    copy.modifiers = { .ctrl = true, .command = true };
    copy.events = { input::CopyEvent {} };
    b.app->raw_input_hook(ctx, copy);
    // No command holds the shortcut yet, so the copy passes unchanged, and the same input can be
    // handed to the hook again once one does.
    EXPECT_EQ(words(copy.events), (std::vector<std::string> { "copy" }));
    b.app->registries_mut().commands.register_spec(
        wendle_ui::commands::CommandSpec("my.copy", "Mine", "Copy").with_shortcut(*wendle_ui::keymap::parse("Cmd+C")));
    b.app->raw_input_hook(ctx, copy);
    // Ctrl+C, and so the command's shortcut, taken before any widget sees it.
    EXPECT_EQ(words(copy.events), (std::vector<std::string> {}));
    EXPECT_EQ(b.app->chrome().taken.ids, (std::vector<std::string> { "my.copy" }));
}

TEST(ClearColour, IsTheLooksFillUnlessTheWindowIsSeeThrough)
{
    Bare b;
    b.app->set_theme(wendle_ui::theme::Theme::light());
    gui::Color32 const fill = wendle_ui::theme::Theme::light().bg;
    // The fill's channels go from 0 to 255 and the clear colour's from 0 to 1, hence the division.
    std::array<float, 4> const expected { fill.r / 255.0f, fill.g / 255.0f, fill.b / 255.0f, fill.a / 255.0f };
    // The switch belongs to the process, so it may already be set when this test runs, and then
    // the fill isn't what is cleared to.
    if (!SEE_THROUGH.is_set()) {
        EXPECT_EQ(b.app->clear_color(), expected);
    }
    EXPECT_EQ(b.app->persist_toolkit_memory(), true);
    EXPECT_EQ(b.app->auto_save_interval_seconds(), 30.0);
    // The flag is set once for the process: tried in a child of its own,
    // started afresh, since a child forked beside the application's threads
    // can inherit a lock one of them held and hang in its first allocation.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child, whose exit code is the one thing the parent sees, so the result of both
    // themes is folded into it. In this style the child starts the test binary again and repeats
    // this test up to here, with an application of its own. Leaving through _Exit skips the
    // destructors and exit handlers.
    auto see_through = [&] {
        (void)SEE_THROUGH.set(true);
        bool clear = true;
        for (auto theme : { wendle_ui::theme::Theme::light(), wendle_ui::theme::Theme::dark() }) {
            b.app->set_theme(theme);
            clear = clear && b.app->clear_color() == std::array<float, 4> { 0, 0, 0, 0 };
        }
        std::_Exit(clear ? 0 : 1);
    };
    EXPECT_EXIT(see_through(), testing::ExitedWithCode(0), "");
}

TEST(WindowRepair, TellsAWindowTakenForMinimizedThatItsBackOnceASecond)
{
    Bare b;
    // Stands for what the system says of the window: false for not minimized, true for minimized,
    // nothing for no window. The glue's function refers to this local variable, so the glue has to
    // be emptied before the test returns.
    std::optional<bool> native = false;
    glue::the().set_up(glue::Desktop { {}, {}, {}, [&native] { return native; } }, {});
    gui::Context& ctx = b.headless.ctx();
    // Returns how many times the line was traced since the start, not in this frame, so an
    // unchanged number means that nothing was told. The frame is run first, to bring the time and
    // the minimized flag into the context before logic is called on it.
    auto frame = [&](double at, bool minimized) {
        input::RawInput raw;
        raw.time = at;
        raw.viewport.minimized = minimized;
        b.headless.run(std::move(raw), [](gui::Context&) {});
        b.app->logic(ctx);
        return std::ranges::count(b.heard, "The window was taken for minimized while it isn't: told that it's back");
    };
    EXPECT_EQ(frame(1.0, false), 0);
    EXPECT_EQ(frame(1.1, true), 1);
    EXPECT_EQ(frame(1.9, true), 1) << "under a second later";
    // The last telling was at 1.1, so 1.9 is 0.8 s later and too soon, while 2.2 is 1.1 s later
    // and tells again.
    EXPECT_EQ(frame(2.2, true), 2);
    native = true;
    // More than a second has passed here and at 6.0, so it is the system's answer, not the wait,
    // that keeps the count at 2.
    EXPECT_EQ(frame(4.0, true), 2) << "really minimized";
    native = std::nullopt;
    EXPECT_EQ(frame(6.0, true), 2) << "no window";
    glue::the().set_up(glue::Desktop {}, {});
}

TEST(Shutdown, LogsItsStagesAndWarnsWhenSlow)
{
    // The first five stages add up to 63 ms, so the last one sets the total: 120 gives 183 and 187
    // gives 250.
    auto stages = [](double last) {
        return std::vector<app::Stage> { { "tell plugins", 3 }, { "stop plugins", 0 }, { "save notes", 41 },
            { "save the session", 2 }, { "save the index", 17 }, { "finish writing", last } };
    };
    struct Case {
        double last;
        bool slow;
        std::string text;
    };
    // Exactly 250 ms isn't slow yet. With 187.4 the total is 250.4, which is slow though it prints
    // as 250, so the limit is compared before rounding.
    Case const cases[] = {
        { 120, false,
            "Quit in 183 ms: tell plugins 3 ms, stop plugins 0 ms, save notes 41 ms, save the session 2 ms, save the "
            "index 17 ms, finish writing 120 ms" },
        { 187, false, "Quit in 250 ms: " },
        { 187.4, true, "Quitting took 250 ms: " },
    };
    for (Case const& c : cases) {
        app::QuitLine const line = app::quit_line(stages(c.last));
        EXPECT_EQ(line.slow, c.slow) << line.text;
        // Compared as a beginning, so the later cases need to give just the words and the total.
        EXPECT_TRUE(line.text.starts_with(c.text)) << line.text;
    }
}

TEST(Shutdown, WaitsForTheWriterAndRunsOnce)
{
    Bare b;
    std::atomic<bool> written = false;
    // The write takes 300 ms, far longer than reaching the check, so the flag is set there just if
    // on_exit waited. The task refers to a local variable, which makes that wait necessary for the
    // test itself too.
    wendle_core::later::write_first("/nowhere/slow", [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        written = true;
    });
    b.app->on_exit();
    EXPECT_TRUE(written) << "the exit step returned before the writer was done";
    ASSERT_TRUE(QUIT.is_set());
    // Kept to compare with after the second call, as the value is set once for the process.
    auto const quit = QUIT.get();
    std::vector<std::string> stages;
    for (std::string const& line : b.heard) {
        // Matches both beginnings, "Quit in" and "Quitting took", since the slow write can bring
        // either.
        if (line.starts_with("Quit"))
            stages.push_back(line);
    }
    ASSERT_EQ(stages.size(), 1u);
    std::size_t from = 0;
    for (char const* stage : { ": tell plugins ", ", stop plugins ", ", save notes ", ", save the session ",
             ", save the index ", ", finish writing " }) {
        // The search goes on from the last match, so the stages must appear in this order. Once
        // one is missing, the position is npos and the later ones fail as well.
        from = stages[0].find(stage, from);
        EXPECT_NE(from, std::string::npos) << stage << " in " << stages[0];
    }
    // A second exit must neither trace another line nor change the recorded value.
    b.app->on_exit();
    EXPECT_EQ(std::ranges::count_if(b.heard, [](std::string const& l) { return l.starts_with("Quit"); }), 1);
    EXPECT_EQ(QUIT.get(), quit);
}

TEST(EndOfFrame, ReportsStuckAndSlowFrames)
{
    EXPECT_EQ(app::cause_file("/work/src/gui/context.cpp"), "context.cpp");
    EXPECT_EQ(app::cause_file("frame.cpp"), "frame.cpp");
    EXPECT_EQ(app::stuck_line(10'000), "The window was stuck for 10.0 s and is answering again");
    EXPECT_EQ(app::stuck_line(12'345), "The window was stuck for 12.3 s and is answering again");
    // One millisecond short of ten seconds gives no line, though it would round to 10.0.
    EXPECT_EQ(app::stuck_line(9'999), std::nullopt);

    // The field told is when a slow frame was last reported, against a present time of 10.0. A
    // frame has to take more than 50 ms, in developer mode, with at least a second since that
    // report: 9.0 is just long enough ago, 9.5 isn't.
    struct Due {
        double ms;
        bool developer;
        double told;
        bool due;
    };
    // Minus infinity makes the time since the last report endless, so a first report isn't held
    // back.
    double const never = -std::numeric_limits<double>::infinity();
    for (Due const& d : { Due { 50.1, true, never, true }, Due { 50.0, true, never, false },
             Due { 50.1, false, never, false }, Due { 80, true, 9.5, false }, Due { 80, true, 9.0, true } })
        EXPECT_EQ(app::slow_frame_due(d.ms, d.developer, d.told, 10.0), d.due) << d.ms << " " << d.told;

    // Times are rounded to one decimal, so 50.06 becomes 50.1 and 9.96 becomes 10.0. Four parts
    // are named, and the fifth, workers with 0.5 ms, is left out.
    wendle_perf::Frame frame;
    frame.ms = 50.06;
    frame.allocations = 12;
    frame.parts = { { "show_editors", 30.04, 0, 0 }, { "autosave", 9.96, 0, 0 }, { "show_sidebar", 5, 0, 0 },
        { "hear_keys", 1, 0, 0 }, { "workers", 0.5, 0, 0 } };
    EXPECT_EQ(app::slow_frame_line(frame),
        "Slow frame: 50.1 ms, 12 allocations (show_editors 30.0 ms, autosave 10.0 ms, show_sidebar 5.0 ms, "
        "hear_keys 1.0 ms)");
}

TEST(FrameTimings, ShowsOnlyInDeveloperModeWithTheSwitchOn)
{
    Bare b;
    // Draws one frame at the given time and looks for the card's layer in its output. Drawing is
    // part of the question: the application notices a changed developer setting while it updates.
    auto card_shown = [&](double at) {
        input::RawInput raw;
        raw.time = at;
        b.headless.run(std::move(raw), [&](gui::Context& ctx) { b.app->update(ctx); });
        auto const& layers = b.headless.output().layers;
        return std::ranges::any_of(
            layers, [](gui::output::LayerSpan const& l) { return l.layer.id == gui::id::make("frame-timings"); });
    };
    EXPECT_FALSE(card_shown(1.0));
    b.app->toggle_frame_timings();
    EXPECT_FALSE(card_shown(1.5)) << "developer mode is off";
    // The frame follows the developer setting.
    b.app->settings_mut().developer = true;
    // This toggle shows the card, so the earlier one, made with developer mode off, didn't stay
    // on; otherwise this would have switched it off.
    b.app->toggle_frame_timings();
    EXPECT_TRUE(card_shown(2.0));
    // The card asks for another frame within a second, so its numbers move on in an idle window.
    EXPECT_LE(b.headless.output().repaint_delay, 1.0);
    // The setting has to be off during a drawn frame to hide the card for good, which is why a
    // frame is run before it is turned on again.
    b.app->settings_mut().developer = false;
    (void)card_shown(2.2);
    b.app->settings_mut().developer = true;
    EXPECT_FALSE(card_shown(2.5)) << "turning developer mode off hides it until asked again";

    EXPECT_EQ(app::frame_timings_place(gui::Rect::from_min_size({}, { 1000, 640 })), (gui::Pos2 { 684, 52 }));
    std::vector<wendle_perf::Part> parts { { "show_editors", 1.234, 0, 0 }, { "autosave", 0.5, 0, 0 } };
    EXPECT_EQ(app::timing_parts(parts), "show_editors 1.23, autosave 0.50");
    // The unit changes at 1024 and a whole amount has no decimal, so 1024 is "1 KB". The last
    // amount is 1.5 times 1024 times 1024.
    for (auto const& [bytes, text] : std::vector<std::pair<std::uint64_t, std::string>> {
             { 1023, "1023 B" }, { 1024, "1 KB" }, { 1'572'864, "1.5 MB" } })
        EXPECT_EQ(wendle_perf::byte_amount(bytes), text);
}

} // namespace entry_tests
