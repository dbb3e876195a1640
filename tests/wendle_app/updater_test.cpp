// The updater driven frame by frame: when automatic looks come, what its
// worker threads hand back, the notices a finished look posts, and the
// update section it gives the General page. Threads are stood in for by a
// list of closures the test runs (or drops) when it chooses.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "gui/context.hpp"
#include "support/fake_clock.hpp"
#include "wendle_app/updates.hpp"
#include "wendle_ui/notices.hpp"
#include "wendle_ui/settings.hpp"

namespace updater_tests {

namespace fs = std::filesystem;
namespace updates = wendle_app::updates;
namespace st = updates::state;
using wendle_update::manifest::Manifest;
using namespace std::chrono_literals;

wendle_update::Source sample_source(std::string channel = "stable")
{
    return wendle_update::Source { "https://dl.example.org/wendle", {}, std::move(channel) };
}

// Fills in version and channel alone, so two manifests made for one version compare equal inside
// the states the tests expect.
Manifest release(std::string version)
{
    Manifest m;
    m.version = std::move(version);
    m.channel = "stable";
    return m;
}

// A notice flattened to plain values, so a whole list can be compared with ==. An empty `life`
// means the notice carries no time limit, and a button reads "label → command".
struct Posted {
    std::string text;
    std::optional<std::string> title;
    wendle_ui::notices::Kind kind;
    std::optional<std::chrono::nanoseconds> life;
    std::vector<std::string> buttons;
    bool operator==(Posted const&) const = default;
};

// Holds the updater and everything its seams answer with. The seams capture `this`, so a Driver
// must stay where it was built, and `updates` is declared after the members they use so that those
// exist before it and outlive it.
struct Driver {
    wendle_test::FakeClock clock;
    gui::Context ctx;
    wendle_ui::settings::Settings settings;
    bool preview = false;
    std::shared_ptr<wendle_ui::notices::Channel> centre = std::make_shared<wendle_ui::notices::Channel>();
    wendle_ui::notices::Notifier notifier { centre, std::make_shared<std::atomic<wendle_ui::notices::NoticeId>>(1),
        nullptr };

    // What the stand-ins were asked and give.
    std::vector<std::pair<std::string, std::function<void()>>> threads;
    // Names stay here after their closures have been run or dropped, so tests can count starts
    // over a whole run.
    std::vector<std::string> started;
    std::vector<std::string> checked;
    int channel_reads = 0;
    int heres = 0;
    std::vector<std::string> confirmed;
    bool spawn_fails = false;
    // An empty optional stands for "no newer release" and leads to UpToDate. It is read when the
    // worker's closure runs, not when the look starts, so a test may change it in between.
    wendle_shared::Result<std::optional<Manifest>> check_gives = std::optional<Manifest>();
    wendle_shared::Result<std::vector<wendle_update::Offered>> channels_give
        = std::vector<wendle_update::Offered> { { "stable", "0.2.0" }, { "beta", "0.3.0-beta.1" } };
    wendle_shared::Result<wendle_update::install::Install> here_gives
        = wendle_update::install::Install { "/opt/wendle" };
    // Gives the state the look ends in, or throws to play a worker that dies during its download.
    std::function<updates::State(Manifest const&)> fetch_gives = [](Manifest const& m) {
        return updates::State(st::Ready { m, "/opt/.wendle-update/new/wendle", { "/opt/wendle" } });
    };

    updates::Updates updates;

    explicit Driver(std::optional<wendle_update::Source> source = sample_source())
        : updates(std::move(source), seams(), "0.2.0")
    {
    }

    // Called from the constructor's initialiser list, before `updates` exists, so the closures may
    // refer to the members above but this function mustn't touch `updates`.
    updates::Seams seams()
    {
        updates::Seams s;
        // Carries the fake clock's reading over to the updater's clock type through the time since
        // the epoch. Time stands still unless a test advances it.
        s.now = [this] { return updates::Clock::time_point(clock.now().time_since_epoch()); };
        s.check = [this](wendle_update::Source const&, std::string const& channel, std::string const& running) {
            EXPECT_EQ(running, "0.2.0");
            checked.push_back(channel);
            return check_gives;
        };
        s.channels = [this](wendle_update::Source const&) {
            ++channel_reads;
            return channels_give;
        };
        s.here = [this] {
            ++heres;
            return here_gives;
        };
        s.fetch = [this](Manifest const& m, wendle_update::install::Install const&) { return fetch_gives(m); };
        s.confirm = [this](fs::path const& folder, std::string const& version) {
            confirmed.push_back(folder.string() + " " + version);
        };
        // Queues the work instead of running it, so the updater stays in Looking until a test
        // calls finish_threads(). A refused spawn leaves no trace in `started` or `threads`.
        s.spawn = [this](char const* name, std::function<void()> work) -> wendle_shared::Result<void> {
            if (spawn_fails)
                return wendle_shared::fail(wendle_shared::ErrorKind::Other, "Resource temporarily unavailable");
            started.emplace_back(name);
            threads.emplace_back(name, std::move(work));
            return wendle_shared::ok();
        };
        return s;
    }

    /// One frame: the seconds until the repaint it asked for (none: -1).
    double frame()
    {
        // Polling is what starts due looks, takes in the workers' results and posts notices, so
        // nothing a finished closure sent shows in the state before the next frame.
        gui::output::FullOutput out
            = ctx.run(gui::input::RawInput {}, [&](gui::Context& c) { updates.poll(c, settings, preview, notifier); });
        return out.repaint_delay == gui::output::NO_REPAINT ? -1.0 : out.repaint_delay;
    }
    /// Runs the waiting threads to their end; a thread that throws dies
    /// without its last word.
    void finish_threads()
    {
        // The list is moved out first because a closure may spawn another thread, and growing the
        // vector being walked would break its iterators. Such a newcomer waits for the next call.
        // The clear() matters as well: a moved-from vector's content is unspecified.
        auto running = std::move(threads);
        threads.clear();
        for (auto& [name, work] : running) {
            // Only runtime_error counts as a killed thread; another kind of exception goes on up
            // and fails the test.
            try {
                work();
            } catch (std::runtime_error const&) {
            }
        }
    }
    // Destroys the closures unrun, which the updater takes for threads that ended without a
    // result.
    void drop_threads() { threads.clear(); }

    // Empties the queue as it reads, so a call returns what was posted since the one before.
    std::vector<Posted> posted()
    {
        std::vector<Posted> out;
        std::lock_guard lock(centre->mutex);
        for (auto const& request : centre->queue) {
            // std::get throws if the request is of another kind, so an unexpected one fails the
            // test instead of being passed over. The same holds for the action below.
            auto const& notice = std::get<wendle_ui::notices::request::Post>(request).notice;
            Posted p { notice.text, notice.title, notice.kind, notice.life, {} };
            for (auto const& [label, act] : notice.actions)
                p.buttons.push_back(label + " → " + std::get<wendle_ui::notices::act::Run>(act).command);
            out.push_back(std::move(p));
        }
        centre->queue.clear();
        return out;
    }
};

TEST(Updater, AutomaticLooksComeTenSecondsAfterStartThenEverySixHours)
{
    Driver d;
    // The first look is due 10 s after the start, so at 0 s the delay is 10, at 9 s it is 1, and
    // the frame at 10 s starts it.
    EXPECT_DOUBLE_EQ(d.frame(), 10.0) << "a repaint asked for at the due moment";
    d.clock.advance(9s);
    EXPECT_DOUBLE_EQ(d.frame(), 1.0);
    EXPECT_TRUE(d.started.empty());
    d.clock.advance(1s);
    d.frame();
    EXPECT_EQ(d.started, (std::vector<std::string> { "wendle-channels", "wendle-update" }));
    EXPECT_EQ(d.updates.state(), updates::State(st::Looking {}));
    d.finish_threads();
    // The results were sent by finish_threads() but are taken in by this frame's poll.
    d.frame();
    EXPECT_EQ(d.updates.state(), updates::State(st::UpToDate {}));
    EXPECT_EQ(d.updates.channels().size(), 2u);
    EXPECT_TRUE(d.posted().empty()) << "an automatic look that finds nothing says nothing";

    // Six hours are 21,600 s, so one second short of that the frame asks for a repaint in 1 s.
    d.clock.advance(21'599s);
    EXPECT_DOUBLE_EQ(d.frame(), 1.0);
    d.clock.advance(1s);
    d.frame();
    d.finish_threads();
    EXPECT_EQ(d.checked.size(), 2u);
    EXPECT_EQ(d.channel_reads, 1) << "the channel list is read once a run";
    EXPECT_EQ(d.started.back(), "wendle-update");
}

TEST(Updater, WhatKeepsAnAutomaticLookFromComing)
{
    struct Case {
        std::string_view name;
        std::function<void(Driver&)> set;
    };
    Case const cases[] = {
        { "check_updates off", [](Driver& d) { d.settings.check_updates = false; } },
        { "a preview", [](Driver& d) { d.preview = true; } },
        { "a staged build ready",
            [](Driver& d) {
                d.updates.set_state(st::Ready { release("0.3.0"), "/s", { "/opt/wendle" } });
            } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        // Set before the first frame, so the case already holds when the first look would come
        // due.
        c.set(d);
        for (int i = 0; i < 3; ++i) {
            // A whole interval each time, so a look would be overdue in all three frames.
            d.clock.advance(updates::LOOK_EVERY);
            // An exact comparison is fine here, as frame() returns this very value when no repaint
            // was asked for.
            EXPECT_EQ(d.frame(), -1.0) << "no frame asked for a look that won't come";
        }
        EXPECT_TRUE(d.started.empty());
        EXPECT_EQ(d.channel_reads, 0);
    }

    // Off still looks when asked, and without a source nothing ever looks.
    Driver off;
    // The setting holds back looks that poll() starts, not a direct call to look(). The direct
    // call starts the look alone and doesn't read the channel list.
    off.settings.check_updates = false;
    off.updates.look(off.ctx, "stable", true);
    EXPECT_EQ(off.started, (std::vector<std::string> { "wendle-update" }));
    // With no source, look() starts no thread and leaves the state at Idle.
    Driver none(std::nullopt);
    none.updates.look(none.ctx, "stable", true);
    none.clock.advance(updates::LOOK_EVERY);
    none.frame();
    EXPECT_TRUE(none.started.empty());
    EXPECT_EQ(none.updates.state(), updates::State(st::Idle {}));
}

TEST(Updater, ASecondLookWhileOneRunsIsDropped)
{
    Driver d;
    d.updates.look(d.ctx, "stable", true);
    d.clock.advance(5s);
    // Differs from the first look in time, channel and who asked, so if it got through it would
    // show in `started`, `checked` or last_look().
    d.updates.look(d.ctx, "beta", false);
    EXPECT_EQ(d.started.size(), 1u);
    // last_look() is the moment the running look began: the clock stands 5 s past it, and the
    // dropped call didn't move it.
    EXPECT_EQ(d.updates.last_look(), updates::Clock::time_point((d.clock.now() - 5s).time_since_epoch()));
    d.check_gives = std::optional<Manifest>(release("0.3.0"));
    d.finish_threads();
    EXPECT_EQ(d.checked, (std::vector<std::string> { "stable" }));
    d.frame();
    EXPECT_TRUE(std::holds_alternative<st::Ready>(d.updates.state()));
    // A manual look may replace a ready build.
    d.check_gives = std::optional<Manifest>();
    // An automatic look is held back while a build is ready, but one the user asks for goes ahead
    // and its result takes the place of Ready.
    d.updates.look(d.ctx, "stable", true);
    d.finish_threads();
    d.frame();
    EXPECT_EQ(d.updates.state(), updates::State(st::UpToDate {}));
}

TEST(Updater, AThreadThatEndsWithoutALastWordFails)
{
    // Two ways to die: dropped before it ran at all, or thrown out of fetch after the check had
    // found a release. Both must end in the same failure, or the updater would stay in Looking or
    // Downloading.
    for (bool downloading : { false, true }) {
        SCOPED_TRACE(downloading);
        Driver d;
        d.updates.look(d.ctx, "stable", true);
        if (downloading) {
            d.check_gives = std::optional<Manifest>(release("0.3.0"));
            d.fetch_gives = [](Manifest const&) -> updates::State { throw std::runtime_error("killed"); };
            d.finish_threads();
            // Both came: the download's start, then nothing.
        } else {
            d.drop_threads();
        }
        d.frame();
        EXPECT_EQ(d.updates.state(), updates::State(st::Failed { "the look for updates stopped" }));
        EXPECT_FALSE(d.updates.looking());
        // The look was asked for, and a failure that comes with a reason would be told; a thread
        // that just stopped shows in the status alone.
        EXPECT_TRUE(d.posted().empty());
        EXPECT_EQ(d.updates.view(d.settings).button, wendle_ui::settings_page::UpdateButton::CheckNow);
    }
    Driver d;
    // A thread that can't be started fails inside look() itself, so the state is checked without a
    // frame in between.
    d.spawn_fails = true;
    d.updates.look(d.ctx, "stable", true);
    EXPECT_EQ(d.updates.state(), updates::State(st::Failed { "Resource temporarily unavailable" }));
    EXPECT_FALSE(d.updates.looking());
}

TEST(Updater, TheLooksStatesAsTheyCome)
{
    Driver d;
    d.check_gives = std::optional<Manifest>(release("0.3.0"));
    std::function<void()> finish_fetch;
    updates::State fetched = st::Failed { "it came to 3 bytes, not the 4 its list says" };
    // Captures `fetched` by reference, so the closure gives whatever it holds when the download
    // runs.
    d.fetch_gives = [&](Manifest const&) { return fetched; };
    d.updates.look(d.ctx, "stable", true);
    // Run the thread up to its download only: the check and here are its own.
    auto work = std::move(d.threads.front().second);
    d.threads.clear();
    // The closure goes through check, here and fetch in one call, so the download's start and its
    // outcome are both waiting when the next frame polls, and the state ends at the later one.
    work();
    d.frame();
    EXPECT_EQ(d.updates.state(), updates::State(fetched)) << "the last message wins";
    EXPECT_EQ(d.heres, 1);
    EXPECT_EQ(d.posted(),
        (std::vector<Posted> { { "Couldn't look for updates: it came to 3 bytes, not the 4 its list says.",
            std::nullopt, wendle_ui::notices::Kind::Error, 5s, {} } }));

    // Fetch would still give its failure, so ending in CantInstall shows that the download isn't
    // tried once `here` refuses. The refusal's text becomes the reason, and the manifest is kept
    // for the Download button.
    d.here_gives = wendle_shared::fail(wendle_shared::ErrorKind::Other, "a package manager keeps this copy");
    d.updates.look(d.ctx, "stable", false);
    d.finish_threads();
    d.frame();
    EXPECT_EQ(
        d.updates.state(), updates::State(st::CantInstall { release("0.3.0"), "a package manager keeps this copy" }));
}

TEST(Updater, NoticesOfAFinishedLook)
{
    using Kind = wendle_ui::notices::Kind;
    struct Case {
        std::string_view name;
        updates::State state;
        bool asked;
        std::vector<Posted> posted;
    };
    std::string const ready_text
        = "wendle 0.3.0 is downloaded. It goes in when wendle restarts, and its release notes open then.";
    // Up to date and failed are told only to a user who asked, and go after 5 s. Ready and
    // can't-install are told either way, with no time limit and a button, because they want
    // something done. Idle says nothing even when asked.
    Case const cases[] = {
        { "up to date, asked", st::UpToDate {}, true,
            { { "wendle 0.2.0 is the newest.", std::nullopt, Kind::Success, 5s, {} } } },
        { "up to date, unasked", st::UpToDate {}, false, {} },
        { "ready", st::Ready { release("0.3.0"), "/s", {} }, false,
            { { ready_text, "Update ready", Kind::Success, std::nullopt, { "Restart to update → app.update" } } } },
        { "can't install", st::CantInstall { release("0.3.0"), "it is on a read-only disk" }, false,
            { { "wendle 0.3.0 is out. This copy can't install it itself: it is on a read-only disk.", "Update",
                Kind::Info, std::nullopt, { "Download → app.update" } } } },
        { "failed, asked", st::Failed { "couldn't reach it" }, true,
            { { "Couldn't look for updates: couldn't reach it.", std::nullopt, Kind::Error, 5s, {} } } },
        { "failed, unasked", st::Failed { "couldn't reach it" }, false, {} },
        { "idle", st::Idle {}, true, {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        // Called to record whether the user asked. Its queued closure isn't run; the state is set
        // by hand and tell() posts for it directly, without a frame.
        d.updates.look(d.ctx, "stable", c.asked);
        d.updates.set_state(c.state);
        d.updates.tell(d.notifier);
        EXPECT_EQ(d.posted(), c.posted);
    }

    // One version is announced once a run, however often it is found.
    Driver d;
    d.check_gives = std::optional<Manifest>(release("0.3.0"));
    // Both looks are asked for and both find 0.3.0, yet one notice is expected: the version
    // already announced is remembered between looks.
    for (int i = 0; i < 2; ++i) {
        d.updates.look(d.ctx, "stable", true);
        d.finish_threads();
        d.frame();
    }
    // This call also empties the queue, so the count at the end covers the notice for 0.3.1 alone.
    EXPECT_EQ(d.posted().size(), 1u);
    d.check_gives = std::optional<Manifest>(release("0.3.1"));
    d.updates.look(d.ctx, "stable", true);
    d.finish_threads();
    d.frame();
    EXPECT_EQ(d.posted().size(), 1u) << "a newer version is told again";
}

TEST(Updater, TheStatusRowsOfTheUpdateSection)
{
    using wendle_ui::settings_page::UpdateButton;
    struct Case {
        // Empty stands for an updater built without a source, not for a state of its own.
        std::optional<updates::State> state;
        bool check_updates;
        std::string status;
        std::optional<UpdateButton> button;
    };
    Case const cases[] = {
        { std::nullopt, true, "This build doesn't update itself: it wasn't made with a release key.", std::nullopt },
        { st::Idle {}, true, "Looks for updates a little after it starts.", UpdateButton::CheckNow },
        { st::Idle {}, false, "Doesn't look for updates on its own.", UpdateButton::CheckNow },
        { st::Looking {}, true, "Looking for updates…", std::nullopt },
        { st::UpToDate {}, true, "Up to date.", UpdateButton::CheckNow },
        { st::Downloading { "0.3.0" }, true, "Downloading wendle 0.3.0…", std::nullopt },
        { st::Ready { release("0.3.0"), "/s", {} }, true, "wendle 0.3.0 is ready. It goes in when wendle restarts.",
            UpdateButton::Restart },
        { st::CantInstall { release("0.3.0"), "it is on a read-only disk" }, true,
            "wendle 0.3.0 is out, but this copy can't install it itself: it is on a read-only disk.",
            UpdateButton::Download },
        { st::Failed { "couldn't reach it" }, true, "Couldn't look for updates: couldn't reach it.",
            UpdateButton::CheckNow },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.status);
        // The source's channel is "beta", so the view shows where its channel comes from: the
        // source when there is one, otherwise "stable".
        Driver d(c.state ? std::optional(sample_source("beta")) : std::nullopt);
        if (c.state)
            d.updates.set_state(*c.state);
        d.settings.check_updates = c.check_updates;
        wendle_ui::settings_page::UpdateView const view = d.updates.view(d.settings);
        EXPECT_EQ(view.status, c.status);
        EXPECT_EQ(view.button, c.button);
        // Having a source is what enables the section; the state and the check_updates setting
        // don't matter to it.
        EXPECT_EQ(view.enabled, c.state.has_value());
        EXPECT_EQ(view.channel, c.state ? "beta" : "stable");
        EXPECT_EQ(view.version, "0.2.0");
    }
    Driver d;
    EXPECT_EQ(d.updates.view(d.settings).host, "dl.example.org");
    EXPECT_EQ(updates::host_of("dl.example.org/x"), "dl.example.org");
    EXPECT_EQ(updates::host_of("https://h:8443"), "h:8443");
    EXPECT_EQ(updates::host_of(""), "");
}

// A setting is used when it looks like a channel's name. Lower-case letters, digits and hyphens
// pass; an empty text, a capital, a space, an underscore or 33 letters fall back to the source's
// channel, here "own".
TEST(Updater, TheChannelLookedAtIsTheSettingWhenItIsAName)
{
    struct Case {
        std::string setting;
        std::string used;
    };
    Case const cases[] = {
        { "beta", "beta" },
        { "nightly-2", "nightly-2" },
        { "", "own" },
        { "Beta", "own" },
        { "be ta", "own" },
        { "a_b", "own" },
        { std::string(33, 'a'), "own" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.setting);
        Driver d(sample_source("own"));
        d.settings.update_channel = c.setting;
        d.clock.advance(10s);
        d.frame();
        // The look has started, but its closure is still queued, so no channel has been asked for
        // yet.
        EXPECT_EQ(d.checked, (std::vector<std::string> {}));
        d.finish_threads();
        EXPECT_EQ(d.checked, (std::vector<std::string> { c.used }));
        // With no source to fall back on, a setting that isn't a name gives "stable".
        EXPECT_EQ(updates::channel(c.setting, std::nullopt), c.used == "own" ? "stable" : c.used);
    }
}

TEST(Updater, TheChannelListFailingLeavesItEmptyForTheRun)
{
    Driver d;
    d.channels_give = wendle_shared::fail(wendle_shared::ErrorKind::Other, "couldn't reach it");
    d.clock.advance(10s);
    d.frame();
    d.finish_threads();
    d.frame();
    // The failed read still counts as finished, so the updater doesn't go on waiting for a list.
    EXPECT_FALSE(d.updates.reading());
    EXPECT_TRUE(d.updates.channels().empty());
    d.clock.advance(21'600s);
    d.frame();
    EXPECT_EQ(d.channel_reads, 1);
}

TEST(Updater, ConfirmsOnceARunAndNeverWithoutAConfigurationFolder)
{
    Driver d;
    // A call without a folder starts nothing and doesn't use up the one confirmation: the next
    // call, with a folder, still starts it.
    d.updates.started_well(std::nullopt);
    EXPECT_TRUE(d.started.empty());
    d.updates.started_well(fs::path("/home/u/.config/wendle"));
    d.updates.started_well(fs::path("/home/u/.config/wendle"));
    EXPECT_EQ(d.started, (std::vector<std::string> { "wendle-upd-kept" }));
    d.finish_threads();
    // The folder and the running version reach the confirm step on the worker, once, although
    // started_well() was called twice with the folder.
    EXPECT_EQ(d.confirmed, (std::vector<std::string> { "/home/u/.config/wendle 0.2.0" }));
}

TEST(Updater, ThePreviewHoldsSampleChannelsAndAReadyBuild)
{
    // Built without a source, which would leave the section disabled; preview() has to turn it on
    // with its own samples.
    Driver d(std::nullopt);
    d.updates.preview(d.notifier);
    wendle_ui::settings_page::UpdateView const view = d.updates.view(d.settings);
    EXPECT_TRUE(view.enabled);
    // The sample build carries the running version, 0.2.0, so the text here isn't about a newer
    // release.
    EXPECT_EQ(view.status, "wendle 0.2.0 is ready. It goes in when wendle restarts.");
    // Fatal, because the third entry is read below.
    ASSERT_EQ(view.channels.size(), 3u);
    EXPECT_EQ(view.channels[2],
        (wendle_ui::settings_page::Channel { "bleeding", "0.2.1-bleeding.4", "Every change, as it lands" }));
    // The notice is in the queue without a frame or a thread having run, so preview() posts it
    // itself.
    auto const posted = d.posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].title, "Update ready");
}

} // namespace updater_tests
