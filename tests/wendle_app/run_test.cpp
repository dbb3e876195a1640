#include "wendle_app/run.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "gui/headless.hpp"
#include "gui/platform/environment.hpp"
#include "home.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/glue.hpp"
#include "wendle_app/log.hpp"

namespace run_tests {

using namespace wendle_app;
using gui::platform::sdl::CreationContext;
using gui::platform::sdl::NativeOptions;
using wendle_test::Home;

// Notes every step start-up takes, in order, as one line each; the window
// runs headless, one frame.
class Recording : public Outside {
public:
    std::vector<std::string> steps;
    // The answers below describe an ordinary start, with no update to undo and no other window
    // running. A test changes only what its case is about.
    wendle_update::install::Start update = wendle_update::install::Plain {};
    Claim answer = Claim::Primary;
    std::optional<std::string> window_fails;
    // The renderer named here is a software one, which is why the expected log line says kind=cpu.
    gui::platform::sdl::GlInfo gl { "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa 22.3.6", "Mesa" };
    int alpha_bits = 0;
    bool composited = false;
    NativeOptions options;
    std::optional<bool> see_through_in_first_frame;
    // Starts at a value no colour has, so a run that never built the application can't pass for
    // one that clears to 0.
    float clear_alpha = -1.0f;
    // The mark: drawn as the real start-up draws it unless a test gives a
    // drawing, on a thread unless none may start; what the window got.
    std::function<std::optional<NativeOptions::Icon>()> drawing;
    std::function<void()> readying;
    bool threads_fail = false;
    std::optional<NativeOptions::Icon> icon;
    // Atomic because the thread drawing the mark watches it while the main thread sets it.
    std::atomic<bool> window_opening { false };
    // The environment as the first thread start-up starts saw it, and as
    // the window saw it once it had set what it sets there.
    std::optional<std::vector<std::string>> environment_at_thread;
    std::vector<std::string> environment_at_window;

    void install_crash_hook(std::filesystem::path const& config, std::string_view) override
    {
        note("crash hook " + config.string());
    }
    void wait_until_free(std::filesystem::path const&, std::uint32_t pid, std::chrono::seconds limit) override
    {
        note("wait " + std::to_string(pid) + " " + std::to_string(limit.count()) + "s");
    }
    wendle_update::install::Start look_at_update(std::filesystem::path const&, std::string_view version) override
    {
        note("update check " + std::string(version));
        return update;
    }
    wendle_shared::Result<void> start_after(std::filesystem::path const& exe, std::uint32_t pid) override
    {
        // A version started in place of this one is told which process to wait for. The step
        // records whether that was this very process, as the number itself differs from run to
        // run.
        note("start " + exe.string() + (pid == static_cast<std::uint32_t>(getpid()) ? " with this pid" : " other pid"));
        return wendle_shared::ok();
    }
    Claim claim(std::filesystem::path const&, Launch const&) override
    {
        note("claim");
        return answer;
    }
    bool shown = true;
    bool display() override { return shown; }
    void read_ahead(std::filesystem::path const& vault) override { note("read ahead " + vault.string()); }
    std::shared_ptr<void> set_up_logging(std::optional<std::filesystem::path> const& logs) override
    {
        note("logging " + (logs ? logs->string() : "without files"));
        // The guard points at nothing, yet its deleter still runs when the last owner lets go, so
        // the moment logging ends becomes a step of its own. The deleter writes to this object,
        // which must therefore outlive the guard.
        return std::shared_ptr<void>(nullptr, [this](void*) { note("log guard dropped"); });
    }
    void serve(gui::Context&, app::WendleApp&) override { note("serve"); }
    std::function<std::optional<NativeOptions::Icon>()> draw_mark() override
    {
        // Runs here, while the drawing is being made ready, and not in the drawing it hands back.
        // That lets a test delay the readying apart from the drawing.
        if (readying)
            readying();
        return drawing ? drawing : Outside::draw_mark();
    }
    std::thread start_thread(std::function<void()> work) override
    {
        // Only the first thread counts, and the snapshot is taken before it starts: whatever
        // start-up sets later would be a change under a running thread.
        if (!environment_at_thread)
            environment_at_thread = environment();
        // The same exception std::thread throws when the system has no thread to give, so start-up
        // meets the failure in its real form.
        if (threads_fail)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return Outside::start_thread(std::move(work));
    }
    // Takes the mark where the real window waits for it: once the
    // application is built, before the first frame.
    wendle_shared::Result<void> open_window(
        NativeOptions const& given, gui::platform::sdl::Creator const& create) override
    {
        // Set before anything else here, since the drawings in the tests wait for it to know that
        // start-up has come this far.
        window_opening = true;
        note("window " + given.title);
        // As the real window does before it opens.
        gui::platform::sdl::prepare_environment(given.app_id);
        environment_at_window = environment();
        options = given;
        // Fails before create is called, so no application is built and nobody takes the mark.
        if (window_fails)
            return wendle_shared::fail(wendle_shared::ErrorKind::Unsupported, *window_fails);
        gui::headless::Headless headless({ 400, 300 });
        CreationContext creation { headless.ctx(), nullptr, gl, alpha_bits, composited, {} };
        // Declared after the headless window, so the application is destroyed before the context
        // it was built on.
        auto app = create(creation);
        // Looked at right after the build and before the first frame, so "ready" shows that the
        // flag was set by building the application.
        note(READY.is_set() ? "ready" : "not ready");
        if (given.late_icon)
            icon = given.late_icon->take();
        see_through_in_first_frame = SEE_THROUGH.get();
        // The cast is to a reference and throws if the creator built anything but a WendleApp.
        clear_alpha = dynamic_cast<app::WendleApp&>(*app).clear_color()[3];
        headless.run({}, [&](gui::Context& ctx) { app->update(ctx); });
        app->on_exit();
        return wendle_shared::ok();
    }

    void note(std::string step) { steps.push_back(std::move(step)); }

    static std::vector<std::string> environment()
    {
        std::vector<std::string> lines;
        for (char** line = environ; *line; ++line)
            lines.emplace_back(*line);
        // The order of the environment's lines carries no meaning, so they are sorted to let two
        // snapshots be compared as a whole.
        std::ranges::sort(lines);
        return lines;
    }
};

struct Ran {
    int status;
    std::vector<std::string> steps;
};

Ran run_with(Recording& outside, Launch launch)
{
    // Only these two messages join the steps. Others would tie the expected lists to every line
    // the application happens to log. The capture lasts until run() has returned.
    log::Capture capture([&outside](log::Line const& line) {
        if (line.message == "Started" || line.message.starts_with("Drawing with"))
            outside.note("log " + log::format(line));
    });
    int status = run(std::move(launch), "9.9.9", outside);
    return { status, outside.steps };
}

TEST(Run, TakesItsStepsInOrder)
{
    Home home;
    std::string const config = home.config().string();
    std::string const notes = (home.path() / "Notes").string();
    std::string const started = "log INFO Started version=9.9.9";
    std::string const drawing = "log INFO Drawing with llvmpipe (LLVM 15.0.6, 256 bits) adapter=llvmpipe (LLVM 15.0.6, "
                                "256 bits) backend=OpenGL kind=cpu driver=4.5 (Core Profile) Mesa 22.3.6";
    Launch after_update;
    // The process an update replaces. Start-up has to wait for it, for up to 30 s, before it looks
    // at the update, which shows as "wait 4242 30s" ahead of the check.
    after_update.after_update = 4242;
    Launch preview;
    preview.preview = Preview {};

    struct Case {
        std::string name;
        Launch launch;
        std::function<void(Recording&)> arrange;
        std::vector<std::string> steps;
    };
    // Each list is complete, so a step that is added, lost or moved fails the test. A launch
    // handed over stops at the claim. With no claim either way the window opens, but "serve" is
    // missing. A roll-back starts the older program before any claim is made. A preview leaves out
    // the crash hook, the update check, the claim and the reading ahead, and logs to no files.
    Case const cases[] = {
        { "plain", {}, {},
            { "crash hook " + config, "update check 9.9.9", "claim", "read ahead " + notes,
                "logging " + config + "/logs", started, "window wendle", drawing, "serve", "ready",
                "log guard dropped" } },
        { "after an update", after_update, {},
            { "crash hook " + config, "wait 4242 30s", "update check 9.9.9", "claim", "read ahead " + notes,
                "logging " + config + "/logs", started, "window wendle", drawing, "serve", "ready",
                "log guard dropped" } },
        { "handed over", {}, [](Recording& r) { r.answer = Claim::HandedOver; },
            { "crash hook " + config, "update check 9.9.9", "claim" } },
        { "no claim either way", {}, [](Recording& r) { r.answer = Claim::Unavailable; },
            { "crash hook " + config, "update check 9.9.9", "claim", "read ahead " + notes,
                "logging " + config + "/logs", started, "window wendle", drawing, "ready", "log guard dropped" } },
        { "rolled back", {},
            [](Recording& r) {
                r.update = wendle_update::install::Rollback { "/opt/wendle-old/wendle", "0.2.0" };
            },
            { "crash hook " + config, "update check 9.9.9", "start /opt/wendle-old/wendle with this pid" } },
        { "preview", preview, {},
            { "logging without files", started, "window wendle", drawing, "ready", "log guard dropped" } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Recording outside;
        if (c.arrange)
            c.arrange(outside);
        Ran ran = run_with(outside, c.launch);
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.steps, c.steps);
    }
    // The default vault's folder was made along the way, not merely named in the steps.
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Notes"));
}

TEST(Run, WithoutAHomeStillOpensTheWindow)
{
    Home home;
    // With no home there is no place for settings, so the crash hook, the update check, the claim
    // and the reading ahead all fall away, and logging goes without files.
    unsetenv("HOME");
    Recording outside;
    Ran ran = run_with(outside, {});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.steps,
        (std::vector<std::string> { "logging without files", "log INFO Started version=9.9.9", "window wendle",
            ran.steps.at(3), "ready", "log guard dropped" }));
}

TEST(Run, TheGlueLetsGoOfTheWindowOnceItCloses)
{
    Home home;
    Recording outside;
    ASSERT_EQ(run_with(outside, {}).status, 0);
    // A file the system asks to open now wakes no application that is gone.
    std::filesystem::path const note = home.path() / "Later.md";
    glue::the().open({ note });
    // The path is kept for whoever asks next, though the window that would have been woken is
    // gone.
    EXPECT_EQ(glue::the().take_opened(), std::vector { note });
    EXPECT_EQ(glue::the().minimized(), std::nullopt);
}

TEST(Run, AWindowThatCannotRunIsAnErrorWithStatusOne)
{
    Home home;
    Recording outside;
    outside.window_fails = "Couldn't open the display: no display";
    testing::internal::CaptureStderr();
    Ran ran = run_with(outside, {});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(err, "Error: Couldn't open the display: no display\n");
    // The logging guard is let go on the way out of a failed start too.
    EXPECT_EQ(ran.steps.back(), "log guard dropped");
}

// With no display nothing could be seen: the start says so and ends, having
// opened and remembered no vault and spent no update's one try. What ends
// before a window anyway (a launch handed on, a name refused, a roll-back)
// ends as it does with a display.
TEST(Run, WithoutADisplayItSaysSoAndEndsAtOnce)
{
    std::string const said = "wendle: there's no display to open a window on\n";
    struct Case {
        std::string name;
        Launch launch;
        std::function<void(Recording&, Home&)> arrange;
        int status;
        std::string err;
        std::vector<std::string> steps;
    };
    // Saves a record of an update as an earlier start would have left it. The last value counts
    // the starts already made with it: 0 leaves the update its one try, 1 means the try was used.
    auto pending = [](Home& home, std::string const& to, std::uint32_t starts) {
        wendle_update::install::Pending const record { "0.1.0", to, home.path() / "apps" / "wendle",
            home.path() / "apps" / ".wendle.previous", starts };
        ASSERT_TRUE(record.save(home.config()));
    };
    Launch bad_name;
    bad_name.multi = "no spaces please";
    // The waiting update's steps have no "update check", because that look is what would spend its
    // try. The update that had started before is looked at and rolled back, which needs no display
    // and ends with 0. The refused name stops even before the crash hook.
    Case const cases[] = {
        { "a vault", {}, {}, 1, said, { "crash hook", "update check 9.9.9", "claim" } },
        { "an update waiting for its first start", {}, [&](Recording&, Home& h) { pending(h, "9.9.9", 0); }, 1, said,
            { "crash hook", "claim" } },
        { "an update that started before", {},
            [&](Recording& r, Home& h) {
                pending(h, "9.9.9", 1);
                r.update = wendle_update::install::Rollback { "/opt/wendle-old/wendle", "9.9.9" };
            },
            0, "", { "crash hook", "update check 9.9.9", "start /opt/wendle-old/wendle with this pid" } },
        { "handed to the running window", {}, [](Recording& r, Home&) { r.answer = Claim::HandedOver; }, 0, "",
            { "crash hook", "update check 9.9.9", "claim" } },
        { "a refused instance name", bad_name, {}, 0,
            "wendle: --multi takes a name of letters, digits, - and _, up to 32 of them\n", {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh home, so a record or session left by one can't change the next.
        Home home;
        Recording outside;
        outside.shown = false;
        if (c.arrange)
            c.arrange(outside, home);
        // Loaded after the case is arranged and before the run, so it can be compared with what
        // the run leaves. It is empty in the cases that save no record.
        std::optional<wendle_update::install::Pending> const record_before
            = wendle_update::install::Pending::load(home.config());
        testing::internal::CaptureStderr();
        Ran ran = run_with(outside, c.launch);
        std::string const err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(err, c.err);
        std::vector<std::string> steps;
        for (std::string const& step : ran.steps)
            steps.push_back(step.starts_with("crash hook") ? "crash hook" : step);
        EXPECT_EQ(steps, c.steps);
        EXPECT_FALSE(wendle_ui::config::load().vault) << "no vault remembered";
        if (c.name == "an update waiting for its first start") {
            EXPECT_EQ(wendle_update::install::Pending::load(home.config()), record_before) << "its try not spent";
        }
    }
}

// The toolkit finding no display after all (the one named doesn't answer)
// is said the same way.
TEST(Run, ADisplayThatDoesntAnswerIsSaidAsNone)
{
    Home home;
    // Here display() still answers yes, and the failure comes only from opening the window. Its
    // kind, NotConnected, gives the message the "wendle: " start, where the failure of another
    // kind above is printed after "Error: ".
    struct Missing : Recording {
        wendle_shared::Result<void> open_window(NativeOptions const&, gui::platform::sdl::Creator const&) override
        {
            note("window");
            return wendle_shared::fail(
                wendle_shared::ErrorKind::NotConnected, "there's no display to open a window on");
        }
    } outside;
    testing::internal::CaptureStderr();
    Ran ran = run_with(outside, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "wendle: there's no display to open a window on\n");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.steps.back(), "log guard dropped");
}

TEST(Run, AVaultThatCannotBeOpenedIsSaidWithStatusOne)
{
    Home home;
    std::string const config = home.config().string();
    Launch launch;
    launch.vault = home.path() / "not here";
    Recording outside;
    testing::internal::CaptureStderr();
    Ran ran = run_with(outside, launch);
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(err, "wendle: can't open " + (home.path() / "not here").string() + ": No such file or directory\n");
    // The run ends after the claim and before anything is read ahead. The claim has to come first,
    // because a running window may take the launch over, as the second half checks.
    EXPECT_EQ(ran.steps, (std::vector<std::string> { "crash hook " + config, "update check 9.9.9", "claim" }))
        << "no window, and no other vault read ahead";

    // Handed to the running window, which tells it there.
    Recording handed;
    handed.answer = Claim::HandedOver;
    testing::internal::CaptureStderr();
    // The same missing vault is no error here: once the launch is handed over, this process ends
    // with 0 and prints nothing.
    EXPECT_EQ(run_with(handed, launch).status, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Run, RecordsItsTimingsOnTheMainThread)
{
    Home home;
    auto labels = [](Launch launch) {
        // The record is shared by the whole process, so it is emptied before each run. Otherwise
        // the labels of an earlier run would stand in front.
        wendle_perf::record().steps.clear();
        Recording outside;
        (void)run_with(outside, std::move(launch));
        std::vector<std::string> names;
        for (wendle_perf::Step const& step : wendle_perf::record().steps)
            names.emplace_back(step.label.text());
        return names;
    };
    // Building the application object times its own steps inside "build wendle";
    // the first frame's end adds its three.
    // The mark is waited for where the window takes it.
    std::vector<std::string> const usual { "look at the update", "be the one wendle", "pick what draws",
        "open the window", "set wendle up", "open the vault", "read plugins", "start plugins", "build wendle",
        "draw the window's mark", "wait to draw", "first frame", "launch to first frame" };
    EXPECT_EQ(labels({}), usual);
    Launch after_update;
    after_update.after_update = 1;
    std::vector<std::string> with_wait = usual;
    // Waiting for the old process is the first thing timed, and the rest of the list stays as it
    // is.
    with_wait.insert(with_wait.begin(), "wait for the one it replaces");
    EXPECT_EQ(labels(after_update), with_wait);
    EXPECT_FALSE(READY.is_set()) << "forgotten with the window";
}

TEST(Run, DrawsTheMarkBesideTheRestOfStartUp)
{
    Home home;
    auto const main_thread = std::this_thread::get_id();
    // Two by two pixels at four bytes each make the 16 bytes. The uniform value makes it easy to
    // tell from the real mark.
    NativeOptions::Icon const drawn { 2, 2, std::vector<std::uint8_t>(16, 200) };
    struct Case {
        std::string name;
        bool threads_fail;
        // What the drawing does once start-up has reached the window, or
        // has given up waiting for it.
        std::function<std::optional<NativeOptions::Icon>()> then;
        bool window_fails;
        bool gets_icon;
        bool drawn_beside;
    };
    auto const fine = [&drawn] { return std::optional(drawn); };
    Case const cases[] = {
        { "on its own thread", false, fine, false, true, true },
        { "no thread to draw on", true, fine, false, true, false },
        { "the drawing fails", false, [] { return std::optional<NativeOptions::Icon>(); }, false, false, true },
        { "the drawing throws", false, []() -> std::optional<NativeOptions::Icon> { throw std::bad_alloc(); }, false,
            false, true },
        // Still drawing when the window gives up: start-up waits it out.
        { "the window fails first", false,
            [&drawn] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return std::optional(drawn);
            },
            true, false, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Recording outside;
        outside.threads_fail = c.threads_fail;
        // An empty optional lets the window open; a message makes it fail before the mark is
        // taken.
        outside.window_fails = c.window_fails ? std::optional<std::string>("no display") : std::nullopt;
        std::optional<std::thread::id> drawn_on;
        std::atomic<bool> finished { false };
        outside.drawing = [&] {
            drawn_on = std::this_thread::get_id();
            // Beside start-up the drawing sees the window opening; on the
            // main thread it would wait for nothing, so the wait is bounded.
            auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(c.threads_fail ? 0 : 10);
            while (!outside.window_opening && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The destructor sets the flag after c.then() has returned or thrown, so the throwing
            // case counts as finished too.
            struct Done {
                std::atomic<bool>& finished;
                ~Done() { finished = true; }
            } const done { finished };
            return c.then();
        };
        wendle_perf::record().steps.clear();
        testing::internal::CaptureStderr();
        Ran ran = run_with(outside, {});
        (void)testing::internal::GetCapturedStderr();

        EXPECT_EQ(ran.status, c.window_fails ? 1 : 0);
        // The drawing works on this loop's locals by reference, so run() must not return while it
        // is still going. The case that sleeps 50 ms after the window has failed tests just that.
        EXPECT_TRUE(finished) << "start-up ended before the drawing did";
        ASSERT_TRUE(drawn_on);
        EXPECT_EQ(*drawn_on != main_thread, c.drawn_beside);
        EXPECT_TRUE(outside.options.late_icon) << "the window is given the mark";
        // The mark arrives through the late icon, as it may not be drawn yet when the options are
        // made, and the plain icon stays empty.
        EXPECT_FALSE(outside.options.icon);
        ASSERT_EQ(outside.icon.has_value(), c.gets_icon);
        if (c.gets_icon) {
            EXPECT_EQ(outside.icon->width, 2);
            EXPECT_EQ(outside.icon->rgba, drawn.rgba);
        }
        auto const& steps = wendle_perf::record().steps;
        auto const timed = std::count_if(steps.begin(), steps.end(),
            [](wendle_perf::Step const& step) { return step.label.text() == "draw the window's mark"; });
        // The step is recorded by whoever waits for the mark. If the window fails while a thread
        // draws, nobody takes the mark and the count is 0. Without a thread the main thread draws
        // it and records it before the window fails, so the count is 1.
        EXPECT_EQ(timed, c.window_fails && !c.threads_fail ? 0 : 1) << "timed where start-up waited for it";
    }
}

// Readying the mark changes the font configuration, which building the
// application reads: the build waits for it, however late it comes.
TEST(Run, SetsTheEnvironmentBeforeAnyThreadStarts)
{
    // The mark's thread reads the environment (fontconfig does) while the
    // window opens: a change made then can crash it.
    Home home;
    std::vector<std::pair<char const*, std::optional<std::string>>> saved;
    for (char const* name : { "SDL_VIDEO_X11_WMCLASS", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR" }) {
        char const* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        // Taken out so that start-up has to set them itself. With values inherited from the test's
        // own environment, setting them too late could go unnoticed.
        unsetenv(name);
    }
    Recording outside;
    Ran const ran = run_with(outside, {});
    EXPECT_EQ(ran.status, 0);
    ASSERT_TRUE(outside.environment_at_thread) << "the mark is drawn on a thread";
    // Equal snapshots mean that nothing was added, changed or removed between the first thread's
    // start and the window's opening.
    EXPECT_EQ(*outside.environment_at_thread, outside.environment_at_window);
    // Counting whole lines checks the value as well, and 1 rules out a variable listed twice.
    EXPECT_EQ(std::ranges::count(*outside.environment_at_thread, std::string("SDL_VIDEO_X11_WMCLASS=wendle")), 1);
    EXPECT_EQ(std::ranges::count(*outside.environment_at_thread, std::string("DBUS_SESSION_BUS_ADDRESS=disabled:")), 1);
    // Puts back each variable as it was found, and removes those that weren't set before, so that
    // later tests in this process see their usual environment.
    for (auto const& [name, value] : saved) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
}

TEST(Run, BuildsTheApplicationOnceTheMarkIsReadied)
{
    Home home;
    Recording outside;
    std::atomic<bool> readied { false };
    outside.readying = [&] {
        // Holds the readying back until the window is opening, with a limit so that a start-up in
        // another order can't hang the test.
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!outside.window_opening && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Gives a build that doesn't wait for the readying time to run ahead and be caught.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        readied = true;
    };
    // Stays empty if the line on what draws is never logged, so the check below fails in that case
    // too and not only when the order is wrong.
    std::optional<bool> readied_when_building;
    log::Capture capture([&](log::Line const& line) {
        // This line is logged while the application is being built, which makes it the moment to
        // see whether the readying was over.
        if (line.message.starts_with("Drawing with"))
            readied_when_building = readied.load();
    });
    EXPECT_EQ(run(Launch {}, "9.9.9", outside), 0);
    EXPECT_EQ(readied_when_building, std::optional(true));
    EXPECT_TRUE(outside.icon);
}

TEST(Run, TheRealMarkReachesTheWindow)
{
    Home home;
    Recording outside;
    (void)run_with(outside, {});
    ASSERT_TRUE(outside.icon);
    EXPECT_EQ(outside.icon->width, 512);
    EXPECT_EQ(outside.icon->height, 512);
    // Four bytes for each pixel: 512 x 512 x 4 is 1048576. No drawing is given here, so the mark
    // comes from the real one.
    EXPECT_EQ(outside.icon->rgba.size(), 512u * 512u * 4u);
}

TEST(Run, ChoosesTheVaultToReadAhead)
{
    Home home;
    auto given = [](std::optional<std::filesystem::path> vault, std::vector<std::filesystem::path> plugins = {}) {
        Launch launch;
        launch.vault = std::move(vault);
        launch.plugins = std::move(plugins);
        return read_ahead_vault(launch);
    };
    std::filesystem::create_directories(home.path() / "work/notes");
    std::filesystem::create_directory_symlink(home.path() / "work/notes", home.path() / "link");
    // The expected path is made canonical as well, because the temporary home may itself be
    // reached through a link.
    auto const notes = std::filesystem::canonical(home.path() / "work/notes");
    auto const fallback = home.path() / "Notes";

    EXPECT_EQ(given(home.path() / "link"), notes); // canonical
    EXPECT_EQ(given(home.path() / "work/../work/notes"), notes);
    EXPECT_EQ(given(home.path() / "missing"), fallback); // not a vault: the default, made
    EXPECT_TRUE(std::filesystem::is_directory(fallback));
    // With plugins on the command line nothing is read ahead, even though the vault given is a
    // good one.
    EXPECT_EQ(given(home.path() / "link", { home.path() / "plugin" }), std::nullopt);

    // The session's vault is taken as written, without looking at it.
    home.write(".config/wendle/session", "vault\t/nowhere/vault\n");
    EXPECT_EQ(given(std::nullopt), std::filesystem::path("/nowhere/vault"));
    EXPECT_EQ(given(home.path() / "missing"), std::filesystem::path("/nowhere/vault"));
}

TEST(Run, WindowOptions)
{
    using wendle_ui::config::WindowPlace;
    struct Case {
        std::string name;
        std::optional<std::string> multi;
        std::optional<WindowPlace> saved;
        std::string title;
        gui::math::Vec2 size;
        std::optional<gui::math::Pos2> position;
        bool maximized;
    };
    // With nothing saved the window is 1180 by 760. A saved size is raised to the smallest
    // allowed, so 300 by 200 becomes 520 by 360, while 900 by 640 is kept along with its position
    // and maximized state. An instance's name shows in the title but leaves the app id alone.
    Case const cases[] = {
        { "first start", std::nullopt, std::nullopt, "wendle", { 1180, 760 }, std::nullopt, false },
        { "named instance", "work", std::nullopt, "wendle (work)", { 1180, 760 }, std::nullopt, false },
        { "saved too small", std::nullopt, WindowPlace { 300, 200, std::nullopt, false }, "wendle", { 520, 360 },
            std::nullopt, false },
        { "saved place", std::nullopt, WindowPlace { 900, 640, WindowPlace::Position { 40, 60 }, true }, "wendle",
            { 900, 640 }, gui::math::Pos2 { 40, 60 }, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        wendle_ui::config::Session session;
        session.window = c.saved;
        NativeOptions o = window_options(c.multi, {}, session);
        EXPECT_EQ(o.title, c.title);
        EXPECT_EQ(o.app_id, "wendle");
        EXPECT_EQ(o.inner_size, c.size);
        EXPECT_EQ(o.min_inner_size, std::optional<gui::math::Vec2>(gui::math::Vec2 { 520, 360 }));
        EXPECT_EQ(o.position.has_value(), c.position.has_value());
        // The coordinates are compared only when both positions are there; the line above has
        // already failed if just one is.
        if (o.position && c.position) {
            EXPECT_EQ(o.position->x, c.position->x);
            EXPECT_EQ(o.position->y, c.position->y);
        }
        EXPECT_EQ(o.maximized, c.maximized);
        EXPECT_TRUE(o.fit_screen) << "the window is kept on a smaller screen";
        EXPECT_FALSE(o.transparent);
    }
    wendle_ui::settings::Settings see_through;
    see_through.see_through_window = true;
    EXPECT_TRUE(window_options(std::nullopt, see_through, {}).transparent);
}

TEST(Run, SaysWhatDrawsAndHowLongClosingTook)
{
    // Software renderers are told by their names and count as "cpu"; the others listed are
    // graphics cards.
    for (auto [renderer, kind] : std::initializer_list<std::pair<std::string_view, std::string_view>> {
             { "llvmpipe (LLVM 15.0.6, 256 bits)", "cpu" }, { "softpipe", "cpu" }, { "Mesa swrast", "cpu" },
             { "AMD Radeon RX 6600 (radeonsi, navi23)", "gpu" }, { "NVIDIA GeForce RTX 3060/PCIe/SSE2", "gpu" } })
        EXPECT_EQ(adapter_kind(renderer), kind) << renderer;

    std::vector<std::string> lines;
    log::Capture capture([&lines](log::Line const& line) { lines.push_back(log::format(line)); });
    auto const quit = wendle_perf::Clock::now();
    // 200 ms is quick enough to say nothing about, and with no moment of quitting there is nothing
    // to measure from, however late it closes. Both must log nothing before the 300 ms case adds
    // the only line.
    check_close_time(quit, quit + std::chrono::milliseconds(200));
    check_close_time(std::nullopt, quit + std::chrono::seconds(5));
    EXPECT_TRUE(lines.empty());
    check_close_time(quit, quit + std::chrono::milliseconds(300));
    EXPECT_EQ(lines, std::vector<std::string> { "WARN The window took 300 ms to close after wendle quit" });
}

TEST(Run, SeeThroughOnlyWhenTheFramebufferHasAlpha)
{
    Home home;
    struct Case {
        bool setting;
        int alpha_bits;
        bool composited;
        std::optional<bool> first_frame;
    };
    // The setting, alpha bits in the framebuffer and a compositor are needed together. Each of the
    // first three cases lacks one of them, and only the last is see-through.
    Case const cases[] = {
        { false, 8, true, std::nullopt },
        { true, 0, true, std::nullopt },
        { true, 8, false, std::nullopt },
        { true, 8, true, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(
            std::to_string(c.setting) + " " + std::to_string(c.alpha_bits) + " " + std::to_string(c.composited));
        // The home is shared by all the cases, so the file is written each time, empty where the
        // setting is off, to replace what the case before left.
        home.write(".config/wendle/settings", c.setting ? "see_through_window\ttrue\n" : "");
        Recording outside;
        outside.alpha_bits = c.alpha_bits;
        outside.composited = c.composited;
        (void)run_with(outside, {});
        // The window is asked to be transparent on the setting alone, since the framebuffer's
        // alpha bits are known only once it is open.
        EXPECT_EQ(outside.options.transparent, c.setting);
        EXPECT_EQ(outside.see_through_in_first_frame, c.first_frame);
        // The background is cleared to an alpha of 0 exactly when the window is see-through. In
        // the other cases any other value will do.
        EXPECT_EQ(outside.clear_alpha == 0.0f, c.first_frame.has_value()) << "the desktop shows where nothing is drawn";
        EXPECT_FALSE(SEE_THROUGH.is_set()) << "the closed window's look is not the next one's";
    }
}

} // namespace run_tests
