// The frame's script pump: events out to each running script as far as its
// gate lets them, its messages in (only what waited as the frame began),
// restored view tabs opened once their kind comes, commands run by id, and
// what each kind of message does with and without its permission.

#include <gtest/gtest.h>

#include "fake_scripts.hpp"
#include "installed_plugin.hpp"
#include "opened.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugin_cards.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_ui/graph.hpp"
#include "wendle_ui/notices.hpp"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace script_pump_tests {

namespace fs = std::filesystem;
namespace from = wendle_script::from_script;
namespace ev = wendle_plugin::events;
using wendle_test::Files;
using wendle_test::Opened;

/// Every permission there is.
wendle_plugin::permission::Set every_permission()
{
    // Filled from Permission::ALL, so a permission added to that list is in the set without a
    // change here.
    wendle_plugin::permission::Set every;
    for (wendle_plugin::permission::Permission const permission : wendle_plugin::permission::Permission::ALL)
        every.insert(permission);
    return every;
}

/// One line a plugin's log was given.
struct Line {
    std::string plugin;
    // The log's own scale, where 0 is an error and 3 is debug. A script's from::Log counts the
    // other way, so its 3 arrives here as 0.
    std::int64_t level = 0;
    std::string text;
    friend bool operator==(Line const&, Line const&) = default;
    // Lets gtest print a Line as its three fields when a comparison fails.
    friend std::ostream& operator<<(std::ostream& out, Line const& line)
    {
        return out << line.plugin << " " << line.level << " " << line.text;
    }
};

// An opened app with two notes, fake scripts, and a plugin log and link opener that write into the
// vectors here. A test gives a plugin a script with run, queues messages with scripts.say or
// events on the bus, and calls frame to let the app deal with them. It then looks at lines,
// opened, sent_to or the app's own state. Nothing queued takes effect before a frame.
struct Pump : Opened {
    // Seconds given to the app as the time of its input. Separate from log_now, so running frames
    // doesn't make room under the log's rate limit.
    double clock = 0.0;
    std::vector<Line> lines;
    std::vector<std::string> opened;
    /// The plugins' log clock, moved by the test alone.
    std::chrono::steady_clock::time_point log_now {};
    wendle_test::FakeScripts scripts;

    Pump()
        : Opened(Files { { "a.md", "# A\n" }, { "b.md", "# B\n" } })
    {
        wendle_app::app::Plugins& plugins = app->plugins_mut();
        // The views are copied into strings, because the text behind them need not outlive the
        // call.
        plugins.log_sink = [this](std::string_view plugin, std::int64_t level, std::string_view text) {
            lines.push_back({ std::string(plugin), level, std::string(text) });
        };
        // Reads log_now anew at each call, so a test moves the log's time by assigning to it. Left
        // alone, all lines fall in the same instant and count against one burst of the rate limit.
        plugins.log_clock = [this] { return log_now; };
        // Only records the address, so a test run opens nothing on the machine.
        plugins.open_link = [this](std::string_view address) { opened.emplace_back(address); };
    }

    /// A "net" among `permissions` is asked the manifest's way, by naming a
    /// host in [net].
    void install(std::string const& id, std::string const& name, std::string const& permissions = "")
    {
        std::string listed = permissions;
        // The quotes are part of the search, which makes 5 the length to cut: three letters and
        // two quotes. A comma beside it would stay in the list; the tests here name "net" alone.
        std::size_t const net = listed.find("\"net\"");
        if (net != std::string::npos)
            listed.erase(net, 5);
        (void)wendle_test::install_plugin(*this, id, name, "", listed);
        // A plugin that doesn't ask for "net" is complete at this point. The rest adds a table to
        // its manifest and then has to bring the app up to date with it.
        if (net == std::string::npos)
            return;
        // The stream is a temporary, closed at the end of this statement, so the table is on disk
        // before the folder is read again below. Opening it with app keeps what the manifest
        // already holds.
        std::ofstream(home.config() / "plugins" / id / "plugin.toml", std::ios::app)
            << "\n[net]\nhosts = [\"example.org\"]\n";
        wendle_app::app::Plugins& plugins = app->plugins_mut();
        // Reads the plugins from disk again, so that the manifest approved below is the one with
        // the [net] table. The find comes after this, since a pointer taken earlier could point
        // into the list being replaced.
        plugins.installed = wendle_plugin::installed::installed(home.config());
        wendle_plugin::installed::Installed const* installed = plugins.find(id);
        // A failed ASSERT returns from install only; the test that called it carries on with the
        // failure recorded.
        ASSERT_TRUE(installed && installed->manifest) << id;
        plugins.grants.approve(*installed->manifest);
    }
    /// Installs it and gives it a script that runs on no thread.
    void run(std::string const& id, std::string const& name, std::string const& permissions = "")
    {
        // A script can be run for an id that was never installed, but then it may do nothing
        // guarded; the acme.ghost test does just that.
        install(id, name, permissions);
        scripts.run(app->plugins_mut(), id);
    }

    void frame()
    {
        gui::input::RawInput raw;
        // Time moves before it is used, so the first frame is at 0.1 and no two frames share a
        // time.
        raw.time = (clock += 0.1);
        // The hook has to see raw before the next line moves it into the headless run.
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    // Keeps the order of the log and leaves out other plugins' lines, so a test can compare one
    // plugin's whole log.
    std::vector<Line> lines_of(std::string const& plugin) const
    {
        std::vector<Line> out;
        for (Line const& line : lines) {
            if (line.plugin == plugin)
                out.push_back(line);
        }
        return out;
    }
    // Empty both when there is no toast and when its text is empty, which is how the commands test
    // clears it between runs.
    std::string toast() const { return app->toast() ? app->toast()->first : std::string(); }
    /// The newest notice, as "title: text".
    std::string last_notice() const
    {
        if (!app->notices())
            return {};
        app->notices()->update(0.0);
        auto const& kept = app->notices()->kept();
        // The last one kept counts as the newest. A notice without a title gives ": text", and an
        // empty list gives an empty string.
        return kept.empty() ? std::string() : kept.back().notice.title.value_or("") + ": " + kept.back().notice.text;
    }

    // Asks the app's own table and not the fake, so it tells whether the app has taken a script
    // down.
    bool running(std::string const& id) { return app->plugins_mut().scripts->running.contains(id); }
    /// What was sent to the plugin's script since the last look, events
    /// and commands alike.
    std::vector<wendle_script::ToScript> sent_to(std::string const& plugin)
    {
        std::vector<wendle_script::ToScript> out;
        std::vector<wendle_test::Sent> const& all = scripts.sent();
        // Starts where the look before ended. The fake's record is never cut, so messages are
        // copied out of it and the index alone says what is new.
        for (std::size_t i = seen; i < all.size(); ++i) {
            if (all[i].plugin == plugin)
                out.push_back(wendle_test::Sent::copy(all[i].message));
        }
        // Goes past other plugins' messages too. A look at one plugin gives up whatever was sent
        // to the others until then, so two plugins can't be checked one after the other for the
        // same frame.
        seen = all.size();
        return out;
    }

private:
    // Index into scripts.sent() of the first message no look has passed yet, shared by all
    // plugins.
    std::size_t seen = 0;
};

// Each row publishes one event to a new app and looks for it among what the script was sent. The
// pairs differ in the permission alone: note.saved arrives with "notes.read" and not with "ui",
// key.down with "keys" and not with "ui", while app.ready arrives with none at all.
TEST(ScriptPump, AnEventGoesOutOnlyWhenTheGateGrantsWhatItNeeds)
{
    struct Case {
        char const* name;
        ev::Event event;
        std::string permissions;
        bool sent;
    };
    fs::path const note = fs::path("/somewhere") / "a.md";
    ev::KeySource const editor {};
    Case const cases[] = {
        { "note.saved", ev::NoteSaved { note }, "\"notes.read\"", true },
        { "note.saved", ev::NoteSaved { note }, "\"ui\"", false },
        { "key.down", ev::KeyDown { std::nullopt, editor, false }, "\"keys\"", true },
        { "key.down", ev::KeyDown { std::nullopt, editor, false }, "\"ui\"", false },
        { "app.ready", ev::AppReady {}, "", true },
    };
    for (Case const& c : cases) {
        // A new app for each row, so no subscription or grant carries over from the row before.
        Pump p;
        p.run("acme.hears", "Hears", c.permissions);
        auto const id = wendle_plugin::manifest::PluginId::parse("acme.hears").value();
        // Subscribed as if it had every permission: the gate as it stands at
        // delivery decides.
        ASSERT_TRUE(p.app->plugins_mut().bus.subscribe(id, c.name, every_permission())) << c.name;
        // The event waits on the bus until the pump runs in the frame below.
        p.app->plugins_mut().bus.publish(c.event);
        p.frame();
        std::vector<wendle_script::ToScript> const sent = p.sent_to("acme.hears");
        // Searches by name and doesn't compare the whole list, since a frame may send the script
        // other events as well.
        bool const went = std::ranges::any_of(sent, [&](wendle_script::ToScript const& message) {
            auto const* event = std::get_if<wendle_script::to_script::Event>(&message);
            return event && event->event.name() == c.name;
        });
        EXPECT_EQ(went, c.sent) << c.name << " with " << c.permissions;
    }
}

// The lost count is set by hand and two frames follow. One line in the log after both means the
// pump settles the count when it reports it; otherwise the second frame would warn about the same
// 7 again.
TEST(ScriptPump, EventsADeafScriptLostAreCountedOnceAsAWarning)
{
    Pump p;
    p.run("acme.slow", "Slow");
    auto const id = wendle_plugin::manifest::PluginId::parse("acme.slow").value();
    // The next line writes through the pointer that listener returns, so the bus has to have an
    // entry for this plugin by then.
    p.app->plugins_mut().bus.tell(id, { ev::Lifecycle::Ready {} });
    p.app->plugins_mut().bus.listener(id)->dropped = 7;
    p.frame();
    p.frame();
    EXPECT_EQ(p.lines_of("acme.slow"),
        (std::vector<Line> { { "acme.slow", 1, "7 events were dropped: it wasn't keeping up" } }));
}

// Queues 300 messages more than one frame takes and counts the lines after each of two frames. The
// second count holds only while 300 is itself no more than MESSAGES_A_FRAME.
TEST(ScriptPump, AFrameTakesOnlyWhatWaitedAndTheRestFollowsInOrder)
{
    Pump p;
    p.run("acme.talks", "Talks");
    std::size_t const sent = wendle_app::app::MESSAGES_A_FRAME + 300;
    for (std::size_t i = 0; i < sent; ++i) {
        // Every line within the log's rate: the clock moves a second a line.
        p.scripts.say("acme.talks", from::Log { std::to_string(i), 1 });
    }
    // Replaces the fixture's clock with one that moves on by itself at each reading. With a clock
    // that stands still the log would keep 40 lines and hold the rest back, as the flood test
    // shows, and the counts below would measure the rate limit and not the pump.
    p.app->plugins_mut().log_clock = [&p] { return p.log_now += std::chrono::seconds(1); };
    p.frame();
    EXPECT_EQ(p.lines.size(), wendle_app::app::MESSAGES_A_FRAME);
    p.frame();
    // Has to stop the test on a mismatch, because the loop below indexes lines up to sent.
    ASSERT_EQ(p.lines.size(), sent);
    for (std::size_t i = 0; i < sent; ++i)
        ASSERT_EQ(p.lines[i].text, std::to_string(i)) << "in the order sent";
}

// Steps a waiting preview through four pumps: with no ready yet, after another plugin's ready,
// after its own, and after its own a second time. Only the third sends it.
TEST(ScriptPump, APreviewWaitingForAPluginIsSentOnceAfterItsReady)
{
    Pump p;
    p.run("acme.shown", "Shown");
    p.run("acme.other", "Other");
    auto const id = wendle_plugin::manifest::PluginId::parse("acme.shown").value();
    // What the preview harness leaves for the pump.
    wendle_app::app::Plugins& plugins = p.app->plugins_mut();
    // The plugin's id and the name of the screen to ask it for. It stays set throughout the test;
    // screen_asked is what keeps the request from going out again.
    plugins.screen = std::pair { std::string("acme.shown"), std::string("board") };
    // Runs the pump by itself inside a headless frame, without app->update, so the messages
    // counted below come from serve_scripts and the events told to the bus here.
    auto const serve
        = [&] { p.headless.run({}, [&](gui::Context& ctx) { wendle_app::app::serve_scripts(*p.app, ctx); }); };
    serve();
    EXPECT_TRUE(p.sent_to("acme.shown").empty()) << "nothing before plugin.ready";
    plugins.bus.tell(wendle_plugin::manifest::PluginId::parse("acme.other").value(), { ev::Lifecycle::Ready {} });
    serve();
    EXPECT_TRUE(p.sent_to("acme.shown").empty()) << "another plugin's ready";
    // Set only once the request has gone out, so a ready from acme.other must leave it false.
    EXPECT_FALSE(plugins.screen_asked);
    plugins.bus.tell(id, { ev::Lifecycle::Ready {} });
    serve();
    std::vector<wendle_script::ToScript> const sent = p.sent_to("acme.shown");
    // The ready event is message 0 and the preview message 1: both go out in the same pump, the
    // event first.
    ASSERT_EQ(sent.size(), 2u);
    auto const* asked = std::get_if<wendle_script::to_script::Preview>(&sent[1]);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->name, "board");
    EXPECT_TRUE(plugins.screen_asked);
    // By now screen_asked is true, so this ready is passed on alone and the count below is 1, not
    // 2.
    plugins.bus.tell(id, { ev::Lifecycle::Ready {} });
    serve();
    EXPECT_EQ(p.sent_to("acme.shown").size(), 1u) << "the preview is asked for once a run";
}

// Three saved tabs wait in pending_views. A frame before their kind exists must leave all three,
// and the frame after it is registered must open the two of that kind at their saved group and
// place and keep the third.
TEST(ScriptPump, RestoredViewTabsOpenInTheirPlacesOnceTheirKindIsRegistered)
{
    Pump p;
    wendle_app::app::Tabs& tabs = p.app->tabs_mut();
    // Two groups, the first showing a.md.
    p.app->open_looking(p.notes / "a.md");
    p.app->open_looking(p.notes / "b.md");
    p.frame();
    // Notes are listed in the order opened, so index 1 is b.md.
    std::uint64_t const note = tabs.notes.at(1).id;
    // Gives b.md's tab to a new group on the right, which leaves a.md in the left one.
    std::optional<wendle_app::groups::GroupId> const second
        = tabs.groups.split(tabs.groups.focus(), wendle_app::groups::Side::Right, note);
    ASSERT_TRUE(second);
    // Left group first. The saved tabs name their group by its index in this order.
    std::vector<wendle_app::groups::GroupId> const order = tabs.groups.ids();
    ASSERT_EQ(order.size(), 2u);
    // Focus starts on the left, so the last check can only pass if opening the tabs moved it to
    // the right.
    tabs.groups.set_focus(order[0]);
    // A row holds the kind, the saved state, the group's index, the place among its tabs and
    // whether it was in front. So "first" belongs at the start of the right group and in front,
    // "second" at place 5 of the left group and behind, and "kept" has a kind this test never
    // registers.
    tabs.pending_views = {
        { "acme.kanban", "first", 1, 0, true },
        { "acme.never", "kept", 0, 0, false },
        { "acme.kanban", "second", 0, 5, false },
    };
    p.frame();
    EXPECT_EQ(tabs.pending_views.size(), 3u) << "nothing opens before its kind is there";

    // The test looks at ids and places only, so any view will do for the factory; it returns a
    // GraphView made from the saved state.
    p.app->registries_mut().views.register_kind("acme.kanban", "Kanban",
        [](std::string_view state) { return std::make_unique<wendle_ui::graph::GraphView>(state); });
    p.frame();
    // The row that couldn't be opened stays as it was, and so remains ready for a frame in which
    // its kind is there.
    EXPECT_EQ(
        tabs.pending_views, (std::vector<wendle_app::app::PendingView> { { "acme.never", "kept", 0, 0, false } }));
    ASSERT_EQ(tabs.views.size(), 2u);
    auto const tab_of = [&](std::size_t made) { return tabs.views[made].id; };
    // Made from the last down: "second" first.
    std::uint64_t const made_second = tab_of(0);
    std::uint64_t const made_first = tab_of(1);
    wendle_app::groups::Group const* left = tabs.groups.find(order[0]);
    wendle_app::groups::Group const* right = tabs.groups.find(order[1]);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->tabs.back(), made_second) << "a place past the end is the end";
    EXPECT_NE(left->active, std::optional(made_second)) << "it wasn't in front";
    EXPECT_EQ(right->tabs.front(), made_first);
    EXPECT_EQ(right->active, std::optional(made_first));
    EXPECT_EQ(tabs.groups.focus(), order[1]) << "the group of a tab that was in front is focused";
}

// Runs ids of several sorts through run_id and checks what each leaves: a command sent to the
// script, the command.ran event, a toast, a panel or a tab. The cases build on one app, so their
// order matters, above all for panels and for which note is open.
TEST(ScriptPump, CommandsRunByIdFirstMatchWins)
{
    Pump p;
    p.run("acme.tasks", "Tasks", "\"commands\"");
    // Installed but given no script, so its command below has an owner that isn't running.
    p.install("acme.gone", "Gone", "\"commands\"");
    wendle_app::app::Registries& registries = p.app->registries_mut();
    using wendle_ui::commands::CommandSpec;
    // This id begins with "plugin.acme.tasks.", which is cut before the script hears it as "go".
    // The next id has no such prefix and reaches the script whole, as "tasks-sort".
    registries.commands.register_spec(CommandSpec("plugin.acme.tasks.go", "Tasks", "Go").from_plugin("acme.tasks"));
    registries.commands.register_spec(CommandSpec("tasks-sort", "Tasks", "Sort").from_plugin("acme.tasks"));
    registries.commands.register_spec(CommandSpec("plugin.acme.gone.go", "Gone", "Go").from_plugin("acme.gone"));
    // Types a text and names no owner, so it goes to the note's editor and not to the script.
    registries.commands.register_spec(CommandSpec("plugin.acme.tasks.date", "Tasks", "Date").types("{date}", false));
    // A listener hears every command that ran, from wherever.
    auto const id = wendle_plugin::manifest::PluginId::parse("acme.tasks").value();
    ASSERT_TRUE(p.app->plugins_mut().bus.subscribe(id, "command.ran", every_permission()));
    // Turns what the script was sent since the last call into short strings: "script x" for a
    // command it was handed and "ran x" for the event. Calling it uses those messages up, so
    // events of runs that weren't checked pile up until the next call. Other messages and events
    // are left out.
    auto const ran = [&] {
        std::vector<std::string> out;
        for (wendle_script::ToScript const& message : p.sent_to("acme.tasks")) {
            if (auto const* event = std::get_if<wendle_script::to_script::Event>(&message)) {
                if (auto const* command = event->event.as<ev::CommandRan>())
                    out.push_back("ran " + command->id);
            } else if (auto const* command = std::get_if<wendle_script::to_script::Command>(&message)) {
                out.push_back("script " + command->id);
            }
        }
        return out;
    };
    // What the command left, looked at before a frame does its own upkeep.
    std::optional<std::string> shown;
    bool timings = false;
    // Runs the id the given number of times inside one headless frame, notes the panel and the
    // timings flag, then runs a full frame so that the command.ran event reaches the listener.
    auto const run = [&](std::string const& command, int times = 1) {
        // Clears the toast of the run before, so an empty toast afterwards means this command said
        // nothing.
        p.app->flash("", 0.0);
        p.headless.run({}, [&](gui::Context& ctx) {
            for (int i = 0; i < times; ++i)
                (void)p.app->run_id(ctx, command, p.clock);
        });
        shown = p.app->shown_panel();
        timings = p.app->harness().frame_timings;
        p.frame();
    };
    run("plugin.acme.tasks.go");
    // The script hears its command at once, the event with the next frame's.
    EXPECT_EQ(ran(), (std::vector<std::string> { "script go", "ran plugin.acme.tasks.go" }))
        << "its own prefix taken off";
    run("tasks-sort");
    EXPECT_EQ(ran(), (std::vector<std::string> { "script tasks-sort", "ran tasks-sort" }));
    // No "script" entry is expected: nobody is there to take the command, and acme.tasks hears
    // only that it ran.
    run("plugin.acme.gone.go");
    EXPECT_EQ(ran(), (std::vector<std::string> { "ran plugin.acme.gone.go" }));
    EXPECT_EQ(p.toast(), "") << "a stopped owner's command does nothing";

    run("no.such");
    EXPECT_EQ(p.toast(), "Unknown command “no.such”");
    // The event goes out even for an id that matched nothing.
    EXPECT_EQ(ran(), (std::vector<std::string> { "ran no.such" }));
    run("dev.frame-timings");
    EXPECT_EQ(p.toast(), "Unknown command “dev.frame-timings”") << "only in developer mode";
    // The same id is unknown before this switch and works after it, so the lookup depends on
    // developer mode at the time of the run.
    p.app->set_developer(true);
    run("dev.frame-timings");
    EXPECT_TRUE(timings);
    (void)ran();

    run("panel.toggle.acme.tasks/list");
    EXPECT_EQ(shown, std::optional<std::string>("acme.tasks/list"));
    // Two toggles end closed only if the panel was closed to begin with. It was: no panel is
    // registered as acme.tasks/list, and the full frame that ended the run before put it away. The
    // same upkeep is why shown is read before that frame.
    run("panel.toggle.acme.tasks/list", 2);
    EXPECT_EQ(shown, std::nullopt) << "a second toggle closes it";
    run("view.open.wendle.graph");
    EXPECT_EQ(p.app->tabs().views.size(), 1u);
    // Four entries for three runs: one from the first toggle, two from the doubled one and one
    // from the view.
    EXPECT_EQ(ran(),
        (std::vector<std::string> { "ran panel.toggle.acme.tasks/list", "ran panel.toggle.acme.tasks/list",
            "ran panel.toggle.acme.tasks/list", "ran view.open.wendle.graph" }));
    run("toggle_sidebar");
    EXPECT_EQ(ran(), (std::vector<std::string> { "ran toggle_sidebar" })) << "a built-in one says it once";

    // A snippet goes to the note in front's editor, or asks for one.
    run("plugin.acme.tasks.date");
    // No note has been opened so far. The toast begins with the command's title, "Date".
    EXPECT_EQ(p.toast(), "Date: Open a note first");
    p.app->open_looking(p.notes / "a.md");
    p.frame();
    // Kept only to see that the text changes. What "{date}" turns into depends on the day, so the
    // typed text itself isn't compared.
    std::string const before = p.app->note_text_now(p.notes / "a.md").value();
    run("plugin.acme.tasks.date");
    p.frame();
    EXPECT_EQ(p.toast(), "");
    EXPECT_NE(p.app->note_text_now(p.notes / "a.md").value(), before) << "the snippet was typed";
}

/// A message needing a permission, the permission(s) that let it act, and
/// what it leaves when it acts.
struct Gated {
    char const* name;
    // A function and not a value, because each app the row is tried on needs a message of its own,
    // and one more is made to read its kind.
    std::function<wendle_script::FromScript()> message;
    std::string permissions;
    // Must be false as long as the message hasn't acted, since the runs without permission check
    // exactly that.
    std::function<bool(Pump&)> acted;
    /// What the plugin has up before its message comes.
    std::function<void(Pump&)> prepare = [](Pump&) {};
};

// Tries each row with no permission, with all but the last one, and with the full list, on a new
// app each time. A refused message must leave neither its effect nor a line in the plugin's log;
// only the full list lets it act.
TEST(ScriptRequests, AMessageWithoutItsPermissionIsDroppedWithoutAWord)
{
    using wendle_script::Surface;
    Gated const cases[] = {
        { "zones.open",
            [] {
                return from::OpenZone { "side", "Side" };
            },
            "\"ui\"", [](Pump& p) { return !p.app->plugins().zones.empty(); } },
        { "commands.add",
            [] {
                wendle_script::CommandInfo info;
                info.title = "Go";
                return from::AddCommand { "go", info };
            },
            "\"commands\"",
            [](Pump& p) { return p.app->registries().commands.get("plugin.acme.asks.go") != nullptr; } },
        { "commands.add with a snippet",
            [] {
                wendle_script::CommandInfo info;
                info.title = "Date";
                // The snippet is what makes "editor" needed on top of "commands". The row before,
                // without one, acts with "commands" alone.
                info.snippet = "{date}";
                return from::AddCommand { "date", info };
            },
            "\"commands\", \"editor\"",
            [](Pump& p) { return p.app->registries().commands.get("plugin.acme.asks.date") != nullptr; } },
        { "views.panel",
            [] {
                return from::AddSurface { "list", "List", std::nullopt, false, Surface::Panel };
            },
            "\"ui\"", [](Pump& p) { return p.app->registries().panels.get("acme.asks/list") != nullptr; } },
        { "open of a tab", [] { return from::OpenTab { "board" }; }, "\"ui\"",
            [](Pump& p) {
                // Counts to exactly one. Registering the kind in the step below opens no tab, so
                // the one found comes from the message.
                return std::ranges::count(p.app->tabs().views, "plugin.acme.asks.board", &wendle_app::app::ViewTab::key)
                    == 1;
            },
            [](Pump& p) {
                // The kind has to be there before OpenTab can act. Otherwise a missing tab in the
                // runs without "ui" could come from the missing kind and would say nothing about
                // the permission.
                p.app->registries_mut().views.register_kind("plugin.acme.asks.board", "Board",
                    [](std::string_view state) { return std::make_unique<wendle_ui::graph::GraphView>(state); });
            } },
        { "show of a panel", [] { return from::ShowPanel { "list" }; }, "\"ui\"",
            [](Pump& p) { return p.app->shown_panel() == "acme.asks/list"; },
            [](Pump& p) {
                (void)p.app->registries_mut().panels.register_panel(
                    "acme.asks/list", "List", "acme.asks", wendle_ui::icons::Icon::Plugin, nullptr);
            } },
        { "clipboard.copy", [] { return from::Copy { "taken" }; }, "\"clipboard.write\"",
            [](Pump& p) { return !p.lines_of("acme.asks").empty(); } },
        { "links.open", [] { return from::OpenLink { "https://example.org" }; }, "\"links.open\"",
            [](Pump& p) { return !p.opened.empty(); } },
        { "zones.add",
            [] {
                wendle_script::MenuInfo info;
                info.title = "Go";
                return from::AddMenuItem { "titlebar/left", "go", info };
            },
            "\"ui\"", [](Pump& p) { return !p.app->plugins().script_items.empty(); } },
        { "cards.add",
            [] {
                // Needs both permissions: with "ui" alone, which is what the short run holds, no
                // hook may appear.
                return from::AddCard { "peek", { "note" } };
            },
            "\"ui\", \"notes.read\"", [](Pump& p) { return !p.app->plugins().card_hooks.empty(); } },
        { "dialogs.open",
            [] {
                wendle_script::DialogSpec spec;
                spec.title = "Hello";
                return from::ShowDialog { spec, 1 };
            },
            "\"ui\"", [](Pump& p) { return !p.app->modals().plugin_dialogs.empty(); } },
        { "templates.add", [] { return from::AddTemplate { "today" }; }, "\"templates\"",
            [](Pump& p) { return !p.app->plugins().template_spaces.empty(); } },
        { "boards.card",
            [] {
                wendle_script::BoardCardInfo info;
                info.title = "Tasks";
                return from::AddBoardCard { "tasks", info };
            },
            "\"ui\", \"notes.read\"",
            [](Pump& p) { return p.app->plugin_cards_mut().find("acme.asks/tasks") != nullptr; } },
        { "links.on_title", [] { return from::ProvideTitles {}; }, "\"net\"",
            [](Pump& p) { return !p.app->titles().providers.empty(); } },
        { "emit of a share",
            [] {
                // What a share leaves is a line in the log, so for this row and the clipboard one
                // the two checks of a refused run come to the same thing.
                return from::Share { "count", wendle_plugin::store::Value {} };
            },
            "\"plugins.share\"", [](Pump& p) { return !p.lines_of("acme.asks").empty(); } },
        { "sound.tone",
            [] {
                // sound_record() is null until a sound call gets through, so a tone of ten
                // milliseconds is enough to leave a trace.
                wendle_script::sound::SoundCall call { wendle_script::sound::call::Play {
                    wendle_script::sound::Note { .ms = 10 } } };
                return from::Sound { call };
            },
            "\"sound\"", [](Pump& p) { return p.app->sound_record() != nullptr; } },
    };
    // Every kind that needs a permission has its row, and no other kind.
    std::set<std::size_t> kinds;
    // index() is the message's position in the FromScript variant. The two commands.add rows share
    // a kind, so 16 rows give 15 numbers.
    for (Gated const& c : cases)
        kinds.insert(c.message().index());
    // These numbers are positions in the variant: adding, removing or moving a kind there shifts
    // them, and this set has to follow. A new guarded kind needs a row above and its number here.
    EXPECT_EQ(kinds, (std::set<std::size_t> { 1, 16, 24, 26, 28, 29, 34, 35, 38, 39, 41, 43, 45, 47, 49 }));
    for (Gated const& c : cases) {
        // Asked for but one short, or nothing at all.
        std::string const short_of = std::string(c.permissions).substr(0, std::string(c.permissions).rfind(", "));
        // For "ui", "notes.read" the short list is "ui". With a single permission there is no ", "
        // to cut at and short_of would be the full list, so the empty list is used instead and
        // such a row runs empty twice.
        for (std::string const& held :
            { std::string(), c.permissions.find(", ") == std::string::npos ? std::string() : short_of }) {
            Pump p;
            p.run("acme.asks", "Asks", held);
            c.prepare(p);
            p.scripts.say("acme.asks", c.message());
            p.frame();
            // Silence is part of the rule: the plugin's log must not mention the refusal.
            EXPECT_TRUE(p.lines_of("acme.asks").empty()) << c.name << " with [" << held << "]";
            EXPECT_FALSE(c.acted(p)) << c.name << " with [" << held << "]";
        }
        // Another new app, so the effect can't be left over from a refused run.
        Pump p;
        p.run("acme.asks", "Asks", c.permissions);
        c.prepare(p);
        p.scripts.say("acme.asks", c.message());
        p.frame();
        EXPECT_TRUE(c.acted(p)) << c.name << " with its permission";
    }
}

// The script is run without an install, so there is no manifest to grant anything or to give a
// name. The zone and the link are refused, while the stop needs no permission, and its notice
// shows the id where a name would be.
TEST(ScriptRequests, AnUninstalledPluginMayDoNothingGuardedAndGoesByItsId)
{
    Pump p;
    p.scripts.run(p.app->plugins_mut(), "acme.ghost");
    p.scripts.say("acme.ghost", from::OpenZone { "side", "Side" });
    p.scripts.say("acme.ghost", from::OpenLink { "https://example.org" });
    p.scripts.say("acme.ghost", from::Stopped { "it failed 3 times in a minute" });
    p.frame();
    EXPECT_TRUE(p.app->plugins().zones.empty());
    EXPECT_TRUE(p.opened.empty());
    EXPECT_EQ(p.last_notice(),
        "acme.ghost: Stopped: it failed 3 times in a minute. It stays off until you switch it on again.");
}

// Within 0 to 3 the logged level is 3 minus the sent one, so 1 becomes 2. Anything above, such as
// 4 or 255, is logged as 0 and so can't pass unnoticed as a quiet line.
TEST(ScriptRequests, LogLinesTakeTheScriptsLevelAndAnUnknownOneIsAnError)
{
    Pump p;
    p.run("acme.logs", "Logs");
    // log.debug sends 0 .. log.error 3; the log counts 0 error .. 3 debug.
    std::tuple<std::uint8_t, std::int64_t> const levels[]
        = { { 3, 0 }, { 2, 1 }, { 1, 2 }, { 0, 3 }, { 4, 0 }, { 255, 0 } };
    // The text is the sent level itself, so a wrong mapping can be read off the failed comparison.
    for (auto const& [sent, logged] : levels)
        p.scripts.say("acme.logs", from::Log { std::to_string(sent), sent });
    // A failure carries no level of its own; it is logged as an error with its text unchanged.
    p.scripts.say("acme.logs", from::Failed { "main.rn:3: no such function" });
    // Seven lines in one instant stay under the 40 the log lets through while its clock stands
    // still.
    p.frame();
    std::vector<Line> expected;
    for (auto const& [sent, logged] : levels)
        expected.push_back({ "acme.logs", logged, std::to_string(sent) });
    expected.push_back({ "acme.logs", 0, "main.rn:3: no such function" });
    EXPECT_EQ(p.lines_of("acme.logs"), expected);
}

// The first frame lets the plugin gain a zone and the keys, the second brings the stop. After it
// the script, the zone and the hold on the keys must all be gone, with one log line and one notice
// giving the reason.
TEST(ScriptRequests, AStoppedScriptIsTakenDownWithItsLineAndANotice)
{
    Pump p;
    // "ui" is for the zone; the other three are all needed before TakeKeys is granted.
    p.run("acme.tasks", "Tasks", "\"ui\", \"keys\", \"keys.which\", \"keys.take\"");
    p.scripts.say("acme.tasks", from::OpenZone { "side", "Side" });
    p.scripts.say("acme.tasks", from::TakeKeys { true });
    p.frame();
    // Both are checked before the stop, so that finding them gone later means they were taken down
    // and not that they never came.
    ASSERT_FALSE(p.app->plugins().zones.empty());
    ASSERT_EQ(p.app->plugins().key_taker, std::optional<std::string>("acme.tasks"));
    p.scripts.say("acme.tasks", from::Stopped { "its script doesn't compile" });
    // Queued behind the stop in the same frame. It must not reach the log, which the single line
    // expected below proves: messages after a stop are dropped.
    p.scripts.say("acme.tasks", from::Log { "after", 1 });
    p.frame();
    EXPECT_FALSE(p.running("acme.tasks"));
    EXPECT_TRUE(p.app->plugins().zones.empty());
    EXPECT_EQ(p.app->plugins().key_taker, std::nullopt);
    EXPECT_EQ(
        p.lines_of("acme.tasks"), (std::vector<Line> { { "acme.tasks", 0, "Stopped: its script doesn't compile" } }));
    EXPECT_EQ(
        p.last_notice(), "Tasks: Stopped: its script doesn't compile. It stays off until you switch it on again.");
}

// The log's clock never moves here, so all 100 lines fall in one burst. The stop has to be logged
// in spite of the full limit, and the count of lines held back is written just before it.
TEST(ScriptRequests, AStopIsLoggedPastTheRateThatHeldItsOwnLinesBack)
{
    Pump p;
    p.run("acme.flood", "Flood");
    for (int i = 0; i < 100; ++i)
        p.scripts.say("acme.flood", from::Log { "again", 1 });
    p.scripts.say("acme.flood", from::Stopped { "it failed 3 times in a minute" });
    p.frame();
    std::vector<Line> const lines = p.lines_of("acme.flood");
    // 40 lines that fit, one that tells of the other 60, and the stop itself: 40 + 1 + 1. The two
    // looked at below are therefore at 40 and 41.
    ASSERT_EQ(lines.size(), 42u);
    EXPECT_EQ(
        lines[40], (Line { "acme.flood", 1, "60 of its lines were left out: it logged faster than 10 a second" }));
    EXPECT_EQ(lines[41], (Line { "acme.flood", 0, "Stopped: it failed 3 times in a minute" }));
}

// The plugin has no permissions. note.saved needs one and is refused with a line at level 0, while
// theme.changed is accepted without, so a refusal doesn't hold up the request after it.
TEST(ScriptRequests, ListeningBeyondItsPermissionsIsOneErrorLine)
{
    Pump p;
    p.run("acme.hears", "Hears");
    p.scripts.say("acme.hears", from::Listen { "note.saved" });
    p.scripts.say("acme.hears", from::Listen { "theme.changed" });
    p.frame();
    std::vector<Line> const lines = p.lines_of("acme.hears");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 0);
    auto const id = wendle_plugin::manifest::PluginId::parse("acme.hears").value();
    // The refused pattern must not be kept, or it would start to count once the permission is
    // given.
    EXPECT_EQ(
        p.app->plugins_mut().bus.listener(id)->patterns(), (std::set<std::string, std::less<>> { "theme.changed" }));
}

// Each row gives the permissions, whether the message takes or releases, whether the plugin held
// the keys before, and whether it holds them after.
TEST(ScriptRequests, OnlyAPluginHoldingAllThreeKeyPermissionsTakesTheKeys)
{
    struct Case {
        char const* permissions;
        bool take;
        bool held_before;
        bool holds;
    };
    // The third row is the least obvious: a plugin that already holds the keys and asks for them
    // again without "keys.which" loses them. A request that isn't granted ends the hold and
    // doesn't just leave things as they were.
    Case const cases[] = {
        { "\"keys.take\", \"keys\", \"keys.which\"", true, false, true },
        { "\"keys.take\", \"keys\"", true, false, false },
        { "\"keys.take\", \"keys\"", true, true, false },
        { "\"keys.take\", \"keys\", \"keys.which\"", false, true, false },
        { "\"keys\"", false, false, false },
    };
    for (Case const& c : cases) {
        Pump p;
        p.run("acme.keys", "Keys", c.permissions);
        // Set directly, because a plugin short of one of the three permissions couldn't get the
        // keys by asking.
        if (c.held_before)
            p.app->plugins_mut().key_taker = "acme.keys";
        p.scripts.say("acme.keys", from::TakeKeys { c.take });
        p.frame();
        EXPECT_EQ(p.app->plugins().key_taker == std::optional<std::string>("acme.keys"), c.holds)
            << c.permissions << " take " << c.take << " held " << c.held_before;
    }
    // Another's release leaves the taker be.
    Pump p;
    p.run("acme.keys", "Keys");
    p.app->plugins_mut().key_taker = "acme.other";
    p.scripts.say("acme.keys", from::TakeKeys { false });
    p.frame();
    EXPECT_EQ(p.app->plugins().key_taker, std::optional<std::string>("acme.other"));
}

TEST(ScriptRequests, OnlyWebAndMailAddressesAreHandedToTheSystem)
{
    struct Case {
        char const* address;
        char const* line;
        bool opens;
    };
    Case const cases[] = {
        { "https://example.org/a?b#c", "Opened example.org", true },
        { "http://example.org?q", "Opened example.org", true },
        { "HTTPS://Example.org#top", "Opened Example.org", true },
        { "mailto:x@y", "Opened a mail address", true },
        { "file:///etc/passwd", "Didn't open “file:///etc/passwd”: only http, https and mailto addresses are opened",
            false },
        { "javascript:alert(1)", "Didn't open “javascript:alert(1)”: only http, https and mailto addresses are opened",
            false },
        { "steam://run/1", "Didn't open “steam://run/1”: only http, https and mailto addresses are opened", false },
        { "example.org", "Didn't open “example.org”: only http, https and mailto addresses are opened", false },
    };
    for (Case const& c : cases) {
        Pump p;
        p.run("acme.links", "Links", "\"links.open\"");
        p.scripts.say("acme.links", from::OpenLink { c.address });
        p.frame();
        EXPECT_EQ(p.lines_of("acme.links"), (std::vector<Line> { { "acme.links", c.opens ? 2 : 1, c.line } }))
            << c.address;
        // The opener gets the address exactly as the script sent it, path, query and fragment
        // included; only the log line is shortened.
        EXPECT_EQ(p.opened, c.opens ? std::vector<std::string> { c.address } : std::vector<std::string> {})
            << c.address;
    }
}

// The plugin holds no permission, so a sign-in doesn't need "links.open". It is stricter about the
// address in return: a mailto address, which OpenLink accepts, is refused here along with the file
// one.
TEST(ScriptRequests, ASignInOpensItsAddressAndSaysWhereToFinish)
{
    Pump p;
    p.run("acme.tasks", "Tasks");
    p.scripts.say("acme.tasks", from::SignIn { "Hub", "https://accounts.example.org/auth?x=1" });
    p.scripts.say("acme.tasks", from::SignIn { "Hub", "file:///home/you/.ssh/id_ed25519" });
    p.scripts.say("acme.tasks", from::SignIn { "Hub", "mailto:someone@example.org" });
    p.frame();
    p.frame();
    p.frame();
    // Three messages and three frames leave one opened address, so a refused one isn't tried and
    // the good one isn't opened again.
    EXPECT_EQ(p.opened, std::vector<std::string> { "https://accounts.example.org/auth?x=1" });
    ASSERT_TRUE(p.app->notices());
    std::vector<std::string> posted;
    for (wendle_ui::notices::Kept const& kept : p.app->notices()->kept()) {
        // Picks this plugin's notices out of all that were kept. A notice without a title doesn't
        // match, so the title is read only where there is one.
        if (kept.notice.title == "Tasks")
            posted.push_back(*kept.notice.title + ": " + kept.notice.text);
    }
    // The account's own name, not the plugin's.
    EXPECT_EQ(posted, std::vector<std::string> { "Tasks: Finish signing in to Hub in your browser." });
    EXPECT_EQ(p.lines_of("acme.tasks").size(), 2u) << "each refused address is a warning";
}

} // namespace script_pump_tests
