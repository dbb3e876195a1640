// Starting, stopping and reloading plugins' scripts in the application:
// what a started script is handed, what it hears first, its store's version,
// and restarts when its files change.

#include <gtest/gtest.h>

#include "fake_keychain.hpp"
#include "installed_plugin.hpp"
#include "opened.hpp"
#include "support/eventually.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugins_steps.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/keychain.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_plugin/package.hpp"
#include "wendle_plugin/secrets.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/notices.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace plugin_lifecycle_tests {

namespace fs = std::filesystem;
namespace ev = wendle_plugin::events;
using wendle_app::app::PluginsSteps;
using wendle_test::Files;
using wendle_test::Opened;

/// Scripts that run on no thread: each start's setup is kept, and what the
/// application sends each script waits for the test.
struct Starts {
    // All five lists grow together, one entry per start and none removed, so index `n` means the
    // same start in each. A restart gets a new index: a plugin started twice is 0 and 1.
    std::vector<wendle_script::Setup> setups;
    // A test calls these itself, in place of the script's thread.
    std::vector<std::function<void()>> wakes;
    std::vector<wendle_shared::channel::Receiver<wendle_script::ToScript>> queues;
    // The script's own end of its channel to the application: a test sends here to speak as the
    // script.
    std::vector<wendle_shared::channel::Sender<wendle_script::FromScript>> says;
    // Holds the receiving end for as long as this object lives, instead of letting it go when the
    // starter returns.
    std::vector<wendle_shared::channel::Receiver<wendle_script::Answered>> answers;

    // Swaps the application's starter for one that makes the three channels, keeps the script's
    // ends here and gives the application's ends to the returned `Script`. The lambda holds
    // `this`, so the object must stay where it is and must not be gone when a start comes.
    void attach(wendle_app::app::WendleApp& app)
    {
        app.plugins_mut().scripts->starter = [this](wendle_script::Setup setup, std::function<void()> wake) {
            auto [to_sender, to_receiver] = wendle_shared::channel::make<wendle_script::ToScript>();
            auto [from_sender, from_receiver] = wendle_shared::channel::make<wendle_script::FromScript>();
            auto [answer_sender, answer_receiver] = wendle_shared::channel::make<wendle_script::Answered>();
            // Copied out before the next line moves the setup away, as the returned `Script` needs
            // it too.
            wendle_plugin::manifest::PluginId id = setup.manifest.id;
            setups.push_back(std::move(setup));
            wakes.push_back(std::move(wake));
            queues.push_back(std::move(to_receiver));
            says.push_back(std::move(from_sender));
            answers.push_back(std::move(answer_receiver));
            return wendle_script::Script(std::move(id), std::move(to_sender), std::move(from_receiver),
                std::move(answer_sender), std::nullopt, std::make_shared<wendle_script::SharedTime>());
        };
    }

    /// What start `n`'s script was sent since the last look.
    std::vector<wendle_script::ToScript> sent(std::size_t n)
    {
        // Drains the queue until nothing is waiting, so a second call gives only what came after
        // the first. `at` throws for a start that never happened, which fails the test instead of
        // reading past the end.
        std::vector<wendle_script::ToScript> out;
        while (auto message = queues.at(n).try_receive())
            out.push_back(std::move(*message));
        return out;
    }
};

// The opened application with one note, `a.md`, and the recording starter in place of the real
// one. Tests drive it directly or by `frame`, then look at `starts` for what a script was sent and
// at `told` for what still waits on the bus.
struct Lifecycle : Opened {
    Starts starts;

    Lifecycle()
        : Opened(Files { { "a.md", "# A\n" } })
    {
        // The base has built `app` by now, and no test body has run yet, so the starts a test
        // causes are recorded from index 0.
        starts.attach(*app);
    }

    // `permissions` goes in as TOML list items, quotes included: `"\"ui\""` asks for one
    // permission, and the default asks for none.
    wendle_plugin::manifest::Manifest install(std::string const& id, std::string const& permissions = "")
    {
        return wendle_test::install_plugin(*this, id, "Tasks", "pub fn load() {}\n", permissions);
    }

    // Goes up by 0.1 a frame, so the first frame is at 0.1 and no two frames share a time. It has
    // nothing to do with the times given to `reload_changed_scripts`.
    double clock = 0.0;
    void frame()
    {
        gui::input::RawInput raw;
        raw.time = (clock += 0.1);
        // The hook has to come before the run, since the next line moves the input away.
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    fs::path store(std::string const& id) const
    {
        return wendle_plugin::installed::store_path(
            home.config(), wendle_plugin::manifest::PluginId::parse(id).value());
    }

    /// The lifecycle events waiting in the plugin's queue, taken.
    std::vector<std::string> told(std::string const& id)
    {
        std::vector<std::string> out;
        // A plugin with no listener on the bus gives an empty list, not a failure. That is how a
        // test can show that a plugin which never started was told nothing.
        ev::Listener* listener = app->plugins_mut().bus.listener(wendle_plugin::manifest::PluginId::parse(id).value());
        if (!listener)
            return out;
        for (ev::Event const& event : listener->queue) {
            // An event becomes its name and then its details, parted by spaces: an update from
            // 0.9.0 to 1.0.0 reads "plugin.updated 0.9.0 1.0.0". A bare "plugin.held_back"
            // therefore means that the list of permissions held back is empty.
            std::string line(event.name());
            if (auto const* lifecycle = std::get_if<ev::Lifecycle>(&event.value)) {
                if (auto const* updated = std::get_if<ev::Lifecycle::Updated>(&lifecycle->value))
                    line += " " + updated->previous + " " + updated->current;
                if (auto const* held = std::get_if<ev::Lifecycle::HeldBack>(&lifecycle->value))
                    for (std::string const& name : held->permissions)
                        line += " " + name;
            }
            out.push_back(std::move(line));
        }
        // Emptied here, so the next call shows only later events, and these are no longer there
        // for a stop to deliver.
        listener->queue.clear();
        return out;
    }
};

TEST(PluginLifecycle, ReadingPluginsForgetsTheSecretsCachedForChangedOnesAndRebuildsTheOpenPages)
{
    // Each secret is set through the cache as "cached" and then changed to "new" in the store
    // beneath it. Whichever value a read gives tells whether the plugin's cached secrets were kept
    // or forgotten.
    Lifecycle l;
    auto store = std::make_shared<wendle_test::FakeKeychain>();
    // The opener shares the fake store with the test, which is what lets the test change entries
    // without going through the cache.
    auto lazy = std::make_shared<wendle_app::keychain::Lazy>([store] {
        return wendle_app::keychain::Opened { store, std::nullopt };
    });
    l.app->set_keychain(lazy);
    l.install("acme.tasks", "\"ui\"");
    l.install("acme.other", "\"ui\"");
    l.app->load_plugins();
    for (std::string const id : { "acme.tasks", "acme.other" })
        ASSERT_TRUE(lazy->set(id + "/token", "cached"));
    // Changed behind the cache's back: only a forgotten plugin reads it.
    store->entries["acme.tasks/token"] = "new";
    store->entries["acme.other/token"] = "new";
    l.app->load_plugins();
    EXPECT_EQ(lazy->get("acme.tasks/token").value(), "cached") << "nothing changed on disk";
    fs::path const folder = l.home.config() / "plugins" / "acme.tasks";
    // Moved on from its present time, not set to the current one, so the change shows however soon
    // after the install this runs. Only this plugin's folder is touched, so the other one must
    // keep its cached value.
    fs::last_write_time(folder, fs::last_write_time(folder) + std::chrono::seconds(5));
    (void)l.take("");
    l.app->load_plugins();
    EXPECT_EQ(lazy->get("acme.tasks/token").value(), "new");
    EXPECT_EQ(lazy->get("acme.other/token").value(), "cached");
    EXPECT_TRUE(l.take("plugin_setting_pages").empty()) << "no settings open";

    // The record is emptied after the settings open, so the one rebuild counted below comes from
    // the load alone.
    l.app->open_settings();
    (void)l.take("");
    l.app->load_plugins();
    EXPECT_EQ(l.take("plugin_setting_pages").size(), 1u);
}

TEST(PluginLifecycle, SettingsPagesAreForPluginsWhoseGrantExistsAndIsOn)
{
    // Unlike the plugins that run, one never approved gets no page.
    Lifecycle l;
    std::string const setting = "\n[[settings]]\nkey = \"size\"\ntype = \"number\"\nlabel = \"Size\"\n";
    // Each id stands for one case: approved and on, approved but switched off, never approved, and
    // approved with no settings at all. Only the first should get a page to begin with.
    for (std::string const id : { "acme.a-on", "acme.b-off", "acme.c-new", "acme.d-bare" }) {
        wendle_test::write_file(l.home.config() / "plugins" / id / "main.rn", "pub fn load() {}\n");
        // The settings table is added last because in TOML any key after `[[settings]]` would
        // belong to that table and not to the manifest.
        wendle_test::write_file(l.home.config() / "plugins" / id / "plugin.toml",
            "id = \"" + id + "\"\nname = \"" + id + "\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n"
                + "main = \"main.rn\"\n" + (id == "acme.d-bare" ? "" : setting));
    }
    wendle_app::app::Plugins& plugins = l.app->plugins_mut();
    plugins.installed = wendle_plugin::installed::installed(l.home.config());
    for (std::string const id : { "acme.a-on", "acme.b-off", "acme.d-bare" }) {
        ASSERT_TRUE(plugins.find(id)) << id;
        plugins.grants.approve(*plugins.find(id)->manifest);
    }
    plugins.grants.set_enabled("acme.b-off", false);
    // Works the pages out anew at each call, so the same lambda serves before and after a grant is
    // switched on.
    auto pages = [&] {
        std::vector<std::string> ids;
        for (auto const& page : PluginsSteps::plugin_settings_pages(*l.app))
            ids.emplace_back(page->id());
        return ids;
    };
    std::vector<std::string> on;
    // The list of plugins that run differs from the list of pages over `acme.c-new`: with no grant
    // it still counts as on here, but it gets no page.
    for (auto const& manifest : plugins.plugins_on())
        on.push_back(manifest.id.text());
    EXPECT_NE(std::ranges::find(on, "acme.c-new"), on.end()) << "never approved, yet it would run";
    EXPECT_NE(std::ranges::find(on, "acme.a-on"), on.end());
    EXPECT_EQ(std::ranges::find(on, "acme.b-off"), on.end());
    EXPECT_EQ(pages(), (std::vector<std::string> { "plugin:acme.a-on" }));
    // Switching the grant on is enough to bring the page, and it comes after `acme.a-on`. The
    // other two stay out, one for want of a grant and one for want of settings.
    plugins.grants.set_enabled("acme.b-off", true);
    EXPECT_EQ(pages(), (std::vector<std::string> { "plugin:acme.a-on", "plugin:acme.b-off" })) << "in installed order";
}

TEST(PluginLifecycle, ASettingsPageKeepingSecretsSaysWhyTheKeychainDidntOpen)
{
    Lifecycle l;
    auto store = std::make_shared<wendle_test::FakeKeychain>();
    // Opening gives both a store and a message, so there is a keychain to use as well as something
    // to tell the user.
    auto lazy = std::make_shared<wendle_app::keychain::Lazy>([store] {
        return wendle_app::keychain::Opened { store, "The keychain file was set aside" };
    });
    // The read that follows asks for a key that was never stored. It is made for its effect on the
    // lazy keychain, and its result is dropped.
    l.app->set_keychain(lazy);
    (void)lazy->get("acme.tasks/opening");
    fs::path const folder = l.home.config() / "plugins" / "acme.tasks";
    wendle_test::write_file(folder / "main.rn", "pub fn load() {}\n");
    wendle_test::write_file(folder / "plugin.toml",
        "id = \"acme.tasks\"\nname = \"Tasks\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\n"
        "main = \"main.rn\"\n[[settings]]\nkey = \"token\"\ntype = \"text\"\nlabel = \"Token\"\nsecret = true\n");
    wendle_app::app::Plugins& plugins = l.app->plugins_mut();
    plugins.installed = wendle_plugin::installed::installed(l.home.config());
    ASSERT_TRUE(plugins.find("acme.tasks"));
    plugins.grants.approve(*plugins.find("acme.tasks")->manifest);
    // The page is still built. The message comes beside it as a toast and doesn't replace it.
    EXPECT_EQ(PluginsSteps::plugin_settings_pages(*l.app).size(), 1u);
    ASSERT_TRUE(l.app->toast());
    EXPECT_EQ(l.app->toast()->first, "The keychain file was set aside");
}

TEST(PluginLifecycle, AStartedScriptIsHandedItsManifestFolderGateStoreVaultAndLimits)
{
    Lifecycle l;
    auto const manifest = l.install("acme.tasks", "\"ui\"");
    l.app->start_plugin(manifest);
    ASSERT_EQ(l.starts.setups.size(), 1u);
    wendle_script::Setup const& setup = l.starts.setups[0];
    EXPECT_EQ(setup.manifest, manifest);
    EXPECT_EQ(setup.root, l.home.config() / "plugins" / "acme.tasks");
    EXPECT_EQ(setup.gate, l.app->plugins().gate_of(manifest).value());
    EXPECT_EQ(setup.store, l.store("acme.tasks"));
    EXPECT_EQ(setup.vault, l.notes.string());
    EXPECT_EQ(setup.call_budget, 1'000'000u);
    EXPECT_EQ(setup.render_budget, 5'000'000u);
    // 67,108,864 is 64 × 1024 × 1024.
    EXPECT_EQ(setup.memory_limit, 67'108'864u);
    EXPECT_EQ(setup.per_minute, 3u);
    EXPECT_TRUE(setup.keychain);
    EXPECT_FALSE(dynamic_cast<wendle_plugin::secrets::MemoryKeychain*>(setup.keychain.get()))
        << "the shared keychain, outside a preview";
    EXPECT_TRUE(l.app->plugins().scripts->running.contains("acme.tasks"));
    // No "plugin.updated" among them: this plugin had no store before, so there is no earlier
    // version to name.
    EXPECT_EQ(l.told("acme.tasks"), (std::vector<std::string> { "plugin.loaded", "plugin.ready", "plugin.held_back" }));
    EXPECT_EQ(l.take("plugin_log acme.tasks"), std::vector<std::string> {}) << "\"Script started\" is a debug line";

    // The wake may come from the script's thread.
    l.headless.ctx().repaint_signal()->take();
    // The signal was taken just before, so a pending repaint can only come from this wake. Joining
    // the thread makes sure the wake has run before the check.
    std::thread([wake = l.starts.wakes[0]] { wake(); }).join();
    EXPECT_TRUE(l.headless.ctx().repaint_signal()->pending());
}

TEST(PluginLifecycle, APluginThatMayNotRunIsToldNothingAndItsStoreIsLeftAlone)
{
    Lifecycle l;
    auto const manifest = l.install("acme.tasks", "\"ui\"");
    // An older version than the manifest's 1.0.0. If a refused start wrote the new version here,
    // the later start would find nothing changed and the plugin would never hear of its update.
    wendle_test::write_file(l.store("acme.tasks"), "version = \"0.9.0\"\n");
    l.app->plugins_mut().grants.set_enabled("acme.tasks", false);
    l.app->start_plugin(manifest);
    EXPECT_TRUE(l.starts.setups.empty());
    EXPECT_TRUE(l.told("acme.tasks").empty());
    EXPECT_EQ(wendle_test::read_file(l.store("acme.tasks")), "version = \"0.9.0\"\n");

    // Approved later, it hears its update once.
    l.app->plugins_mut().grants.set_enabled("acme.tasks", true);
    l.app->start_plugin(manifest);
    EXPECT_EQ(l.told("acme.tasks"),
        (std::vector<std::string> {
            "plugin.loaded", "plugin.updated 0.9.0 1.0.0", "plugin.ready", "plugin.held_back" }));
}

TEST(PluginLifecycle, TheStoresVersionFollowsTheManifestAndAnUpdateIsTold)
{
    // `Rewritten` means the store now holds the manifest's version and keeps its other data,
    // `Untouched` that neither its text nor its file time changed, and `Absent` that there is no
    // file.
    enum class After { Rewritten, Untouched, Absent };
    struct Case {
        char const* what;
        // Without a value, no store is written before the start.
        std::optional<std::string> before;
        bool folder_blocked;
        After after;
        // The previous version the update event should name, or nothing where no such event should
        // come.
        std::optional<std::string> updated_from;
    };
    // The manifest is at 1.0.0 throughout. Any other version counts as an update, a newer one too:
    // 2.0.0 is reported as "2.0.0 1.0.0". An empty version is filled in but not reported, as it
    // names nothing to update from. A store that can't be parsed is left as it is, so its contents
    // aren't lost.
    Case const cases[] = {
        { "an older version", "version = \"0.9.0\"\n", false, After::Rewritten, "0.9.0" },
        { "a newer version", "version = \"2.0.0\"\n[data]\nkept = 1\n", false, After::Rewritten, "2.0.0" },
        { "no store yet", std::nullopt, false, After::Rewritten, std::nullopt },
        { "an empty version", "version = \"\"\n", false, After::Rewritten, std::nullopt },
        { "the same version", "version = \"1.0.0\"\n", false, After::Untouched, std::nullopt },
        { "a store that isn't TOML", "version = [\n", false, After::Untouched, std::nullopt },
        { "a store that can't be written", std::nullopt, true, After::Absent, std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new application and home for each case, so no store, queue or recorded start carries
        // over from the one before.
        Lifecycle l;
        auto const manifest = l.install("acme.tasks", "\"ui\"");
        fs::path const store = l.store("acme.tasks");
        std::optional<fs::file_time_type> old_time;
        if (c.before) {
            wendle_test::write_file(store, *c.before);
            // Set an hour back, because a rewrite right after the test's own write could otherwise
            // land on the same file time and go unnoticed.
            old_time = fs::last_write_time(store) - std::chrono::hours(1);
            fs::last_write_time(store, *old_time);
        }
        // With a plain file at the folder's path the folder can't be made, and so neither can the
        // store inside it.
        if (c.folder_blocked)
            wendle_test::write_file(store.parent_path(), "a file where the folder goes");
        l.app->start_plugin(manifest);
        EXPECT_EQ(l.starts.setups.size(), 1u) << "it starts whatever its store";
        std::vector<std::string> expected { "plugin.loaded" };
        if (c.updated_from)
            expected.push_back("plugin.updated " + *c.updated_from + " 1.0.0");
        expected.insert(expected.end(), { "plugin.ready", "plugin.held_back" });
        EXPECT_EQ(l.told("acme.tasks"), expected);
        switch (c.after) {
        case After::Rewritten: {
            // Another TOML reader sees the version, and what else it held.
            std::string const command
                = "python3 -c 'import sys, tomllib; d = tomllib.load(open(sys.argv[1], \"rb\")); "
                  "sys.exit(0 if d[\"version\"] == \"1.0.0\" and d.get(\"data\", {}).get(\"kept\", 1) == 1 else 1)' "
                + store.string();
            // The command ends with 0 only if the version is 1.0.0 and `kept` is 1. `kept` counts
            // as 1 when absent, so the cases without a `[data]` table pass, while the 2.0.0 case
            // would fail if its data were dropped or altered. It needs a `python3` that has
            // `tomllib`.
            EXPECT_EQ(std::system(command.c_str()), 0) << wendle_test::read_file(store);
            break;
        }
        case After::Untouched:
            EXPECT_EQ(wendle_test::read_file(store), *c.before);
            EXPECT_EQ(fs::last_write_time(store), *old_time) << "not written again";
            break;
        case After::Absent:
            EXPECT_FALSE(fs::exists(store));
            break;
        }
    }
}

TEST(PluginLifecycle, StartingTwiceLeavesOneScriptAndTheFirstIsStopped)
{
    Lifecycle l;
    auto const manifest = l.install("acme.tasks", "\"ui\"");
    l.app->start_plugin(manifest);
    l.app->start_plugin(manifest);
    ASSERT_EQ(l.starts.setups.size(), 2u);
    EXPECT_EQ(l.app->plugins().scripts->running.size(), 1u);
    std::vector<wendle_script::ToScript> const first = l.starts.sent(0);
    // Has to stop the test when it fails, since `back` on an empty vector is undefined.
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(std::holds_alternative<wendle_script::to_script::Stop>(first.back()));
    EXPECT_TRUE(l.starts.sent(1).empty());
}

TEST(PluginLifecycle, AStopDeliversWhatThePluginMayStillHearThenUnloadingThenTheStop)
{
    Lifecycle l;
    l.install("acme.reader", "\"notes.read\"");
    l.install("acme.blind", "\"notes.read\"");
    for (std::string const id : { "acme.reader", "acme.blind" }) {
        // Its start events are taken straight after this, so that they don't come before
        // "note.saved" in what the stop delivers.
        l.app->start_plugin(*l.app->plugins().find(id)->manifest);
        (void)l.told(id);
        auto const plugin = wendle_plugin::manifest::PluginId::parse(id).value();
        ASSERT_TRUE(l.app->plugins_mut().bus.subscribe(
            plugin, "note.saved", { wendle_plugin::permission::Permission::NotesRead }));
    }
    l.app->publish(ev::NoteSaved { l.notes / "a.md" });
    // Taken away after the event was queued: it counts at once.
    l.app->plugins_mut().grants.hold_back("acme.blind", { wendle_plugin::permission::Permission::NotesRead });
    // Lists events by name and the stop as "stop", in the order sent. Other kinds of message are
    // passed over, so the comparisons below say nothing about them.
    auto const names = [](std::vector<wendle_script::ToScript> const& sent) {
        std::vector<std::string> out;
        for (wendle_script::ToScript const& message : sent) {
            if (auto const* event = std::get_if<wendle_script::to_script::Event>(&message))
                out.emplace_back(event->event.name());
            else if (std::holds_alternative<wendle_script::to_script::Stop>(message))
                out.emplace_back("stop");
        }
        return out;
    };
    l.app->stop_plugin("acme.reader");
    l.app->stop_plugin("acme.blind");
    // Start 0 is `acme.reader`, the first in the loop above. What was waiting goes ahead of the
    // unloading, and the stop comes last, so the script can still handle both.
    EXPECT_EQ(names(l.starts.sent(0)), (std::vector<std::string> { "note.saved", "plugin.unloading", "stop" }));
    // Permission is checked at delivery and not only when the event is queued: the note event is
    // dropped, yet the unloading still arrives, as it doesn't hang on reading notes.
    EXPECT_EQ(names(l.starts.sent(1)), (std::vector<std::string> { "plugin.unloading", "stop" }));
    EXPECT_TRUE(l.app->plugins().scripts->running.empty());
}

TEST(PluginLifecycle, AStoppedPluginsCommandsAndTemplatesGoAndAnothersStay)
{
    Lifecycle l;
    for (std::string const id : { "acme.gone", "acme.stays" }) {
        l.app->start_plugin(l.install(id, "\"ui\""));
        // Put straight into the registry and not sent as a script's message, so no frame has to
        // run before the stop.
        l.app->registries_mut().commands.register_spec(
            wendle_ui::commands::CommandSpec("plugin." + id + ".run", "Tasks", "Run").from_plugin(id));
        l.app->plugins_mut().template_spaces.insert_or_assign(id, wendle_app::app::TemplateSpace { id, { "today" } });
    }
    l.app->stop_plugin("acme.gone");
    auto const& commands = l.app->registries().commands;
    EXPECT_FALSE(commands.get("plugin.acme.gone.run"));
    EXPECT_TRUE(commands.get("plugin.acme.stays.run"));
    EXPECT_FALSE(l.app->plugins().template_spaces.contains("acme.gone"));
    EXPECT_TRUE(l.app->plugins().template_spaces.contains("acme.stays"));
    EXPECT_TRUE(l.app->plugins().menus_changed);
}

TEST(PluginLifecycle, AChangedScriptRestartsOnceItWasLeftAloneForASecond)
{
    Lifecycle l;
    auto const manifest = l.install("acme.tasks", "\"ui\"");
    fs::path const script = l.home.config() / "plugins" / "acme.tasks" / "main.rn";
    fs::path const toml = l.home.config() / "plugins" / "acme.tasks" / "plugin.toml";
    // Two clocks are at work. This one, in nanoseconds, is what a file's age is measured against,
    // while the seconds passed to `reload_changed_scripts` set how often it looks. The test moves
    // them separately to tell the two waits apart.
    std::int64_t clock = 0;
    l.app->plugins_mut().scripts->file_now = [&] { return clock; };
    l.app->plugins_mut().scripts->looked.reset();
    // Takes nanoseconds since the Unix epoch, as `clock` does, and converts them, since the file
    // clock may count from another epoch.
    auto const stamp = [&](fs::path const& file, std::int64_t ns) {
        fs::last_write_time(file,
            fs::file_time_type::clock::from_sys(
                std::chrono::sys_time<std::chrono::nanoseconds>(std::chrono::nanoseconds(ns))));
    };
    constexpr std::int64_t S = 1'000'000'000;
    // The clock stands at 1000 s and both files at 900 s, so they are long settled when the script
    // starts.
    clock = 1000 * S;
    stamp(script, 900 * S);
    stamp(toml, 900 * S);
    l.app->start_plugin(manifest);
    PluginsSteps::reload_changed_scripts(*l.app, 10.0);
    EXPECT_EQ(l.starts.setups.size(), 1u) << "nothing changed since it started";

    // Only its scripts count for an installed plugin.
    stamp(toml, clock - 10 * S);
    // The manifest is now stamped 990 s, ten seconds old and well past the wait, so its age can't
    // be why nothing restarts.
    PluginsSteps::reload_changed_scripts(*l.app, 11.0);
    EXPECT_EQ(l.starts.setups.size(), 1u) << "its manifest alone changed";

    // Stamped 999.5 s with the clock at 1000 s, so it is half a second old and may still be being
    // written.
    stamp(script, clock - S / 2);
    PluginsSteps::reload_changed_scripts(*l.app, 12.0);
    EXPECT_EQ(l.starts.setups.size(), 1u) << "saved half a second ago";
    // The script is now 1.5 s old and due for a restart. The look at 12.5 comes only half a second
    // after the one at 12.0 and is skipped, so the restart waits for 13.0.
    clock += S;
    PluginsSteps::reload_changed_scripts(*l.app, 12.5);
    EXPECT_EQ(l.starts.setups.size(), 1u) << "looked at no more than once a second";
    (void)l.take("");
    PluginsSteps::reload_changed_scripts(*l.app, 13.0);
    ASSERT_EQ(l.starts.setups.size(), 2u);
    EXPECT_EQ(
        l.take("plugin_log"), (std::vector<std::string> { "plugin_log acme.tasks Reloaded: its script changed" }));
    EXPECT_TRUE(std::holds_alternative<wendle_script::to_script::Stop>(l.starts.sent(0).back()));

    PluginsSteps::reload_changed_scripts(*l.app, 14.0);
    EXPECT_EQ(l.starts.setups.size(), 2u) << "an unchanged look does nothing";

    // Stamped an hour ahead of the clock, it still counts.
    stamp(script, clock + 3600 * S);
    // By plain subtraction the file's age is minus 3600 s, which would hold the restart back for
    // an hour if a time ahead of the clock weren't accepted.
    PluginsSteps::reload_changed_scripts(*l.app, 15.0);
    EXPECT_EQ(l.starts.setups.size(), 3u);
}

// A plugin removed from a terminal while the window runs: its folder's
// watch wakes the window, which stops it at once, between its once-a-second
// looks, without running its unloading (that would write its store back),
// takes down what it showed and says it was removed.
TEST(PluginLifecycle, APluginRemovedFromATerminalIsSeenAtOnceAndNothingOfItIsWritten)
{
    Lifecycle l;
    auto const manifest = l.install("acme.tasks", "\"commands\"");
    l.app->start_plugin(manifest);
    l.starts.says.at(0).send(wendle_script::from_script::AddCommand { "count", {} });
    // The script's message is only waiting in its channel until a frame has the application read
    // it and register the command.
    l.frame();
    ASSERT_TRUE(l.app->registries().commands.get("plugin.acme.tasks.count"));
    // A look at 100.0 makes the next one due at 101.0. What the script has been sent is then
    // cleared, so that only what the removal causes is left to count.
    PluginsSteps::reload_changed_scripts(*l.app, 100.0);
    (void)l.starts.sent(0);
    ASSERT_TRUE(wendle_plugin::package::uninstall(l.home.config(), "acme.tasks", false));

    // Repeated because word of a folder change arrives in its own time. The time given stays at
    // 100.5, so no amount of repeating makes the once-a-second look due, and only the watch can
    // bring the stop.
    ASSERT_TRUE(wendle_test::eventually([&] {
        PluginsSteps::reload_changed_scripts(*l.app, 100.5);
        return !l.app->plugins_mut().scripts->running.contains("acme.tasks");
    })) << "seen before the next look, a second on";
    std::vector<wendle_script::ToScript> const told = l.starts.sent(0);
    // An ordinary stop would send "plugin.unloading" first. Here the script could answer it by
    // saving its store again after the folder was deleted.
    ASSERT_EQ(told.size(), 1u) << "no unloading callback, only the stop";
    EXPECT_TRUE(std::holds_alternative<wendle_script::to_script::Stop>(told.front()));
    EXPECT_FALSE(l.app->registries().commands.get("plugin.acme.tasks.count"));
    EXPECT_EQ(l.app->plugins().find("acme.tasks"), nullptr);
    EXPECT_FALSE(fs::exists(l.store("acme.tasks").parent_path()));
    // Updated by hand, as no frame runs after the removal to do it.
    l.app->notices()->update(0.0);
    auto const& kept = l.app->notices()->kept();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back().notice.text, "Tasks was removed");
}

TEST(PluginLifecycle, ALinkedPluginIsReadAgainAndReviewedWhenItChanges)
{
    Lifecycle l;
    // The plugin's real folder lies outside the plugins folder, which holds only a symlink to it.
    fs::path const dev = l.home.path() / "dev" / "acme.linked";
    wendle_test::write_file(dev / "plugin.toml",
        "id = \"acme.linked\"\nname = \"Linked\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = "
        "\"main.rn\"\npermissions = [\"ui\"]\n");
    wendle_test::write_file(dev / "main.rn", "pub fn load() {}\n");
    fs::create_directories(l.home.config() / "plugins");
    fs::create_directory_symlink(dev, l.home.config() / "plugins" / "acme.linked");
    l.app->load_plugins();
    ASSERT_TRUE(l.app->plugins().find("acme.linked"));
    std::int64_t clock = 5000LL * 1'000'000'000;
    l.app->plugins_mut().scripts->file_now = [&] { return clock; };
    l.app->plugins_mut().scripts->looked.reset();
    PluginsSteps::reload_changed_scripts(*l.app, 1.0);
    EXPECT_TRUE(l.starts.setups.empty()) << "the first look only records";

    // It now asks for more: it is asked about before it runs. Its manifest
    // isn't a script, but a linked folder is watched whole.
    wendle_test::write_file(dev / "plugin.toml",
        "id = \"acme.linked\"\nname = \"Linked\"\nversion = \"1.0.1\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = "
        "\"main.rn\"\npermissions = [\"ui\", \"notes.read\"]\n");
    // Stamped a second on: two writes this close may share a time.
    fs::last_write_time(dev / "plugin.toml", fs::last_write_time(dev / "main.rn") + std::chrono::seconds(1));
    // The manifest is stamped one second after `main.rn`, so with `main.rn` written at T it stands
    // at T + 1. The clock is set to at least T + 3, which makes the change two seconds old, past
    // the one-second wait.
    clock = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count()
        + 3LL * 1'000'000'000;
    (void)l.take("");
    // A full second after the look at 1.0, so this one isn't skipped.
    PluginsSteps::reload_changed_scripts(*l.app, 2.0);
    EXPECT_EQ(l.take("plugin_log"), (std::vector<std::string> { "plugin_log acme.linked Reloaded" }));
    EXPECT_TRUE(l.starts.setups.empty()) << "not started while what it asks for isn't approved";
    // The new manifest is taken up even though the script doesn't start, so a request for approval
    // can show what this version asks for.
    EXPECT_EQ(l.app->plugins().find("acme.linked")->manifest->version.text(), "1.0.1");
}

TEST(PluginLifecycle, ApprovingAPluginStopsThoseHearingItUntilTheyAreReviewed)
{
    Lifecycle l;
    l.install("acme.heard", "\"ui\"");
    fs::path const folder = l.home.config() / "plugins" / "acme.hearer";
    wendle_test::write_file(folder / "plugin.toml",
        "id = \"acme.hearer\"\nname = \"Hearer\"\nversion = \"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = "
        "\"main.rn\"\npermissions = [\"ui\"]\n[plugins]\nhears = [\"acme.heard\"]\n");
    wendle_test::write_file(folder / "main.rn", "pub fn load() {}\n");
    auto& plugins = l.app->plugins_mut();
    plugins.installed = wendle_plugin::installed::installed(l.home.config());
    plugins.grants.approve(*plugins.find("acme.hearer")->manifest);
    l.app->start_plugin(*plugins.find("acme.hearer")->manifest);
    ASSERT_TRUE(plugins.scripts->running.contains("acme.hearer"));

    // The plugin it hears now reads notes too.
    wendle_test::write_file(l.home.config() / "plugins" / "acme.heard" / "plugin.toml",
        "id = \"acme.heard\"\nname = \"Heard\"\nversion = \"1.1.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = "
        "\"main.rn\"\npermissions = [\"ui\", \"notes.read\"]\n");
    // This replaces the whole list, so a manifest pointer got from `find` earlier must not be used
    // afterwards.
    plugins.installed = wendle_plugin::installed::installed(l.home.config());
    (void)l.take("");
    // The hearer was approved while the plugin it hears asked only for "ui". That plugin now reads
    // notes as well, so the earlier approval no longer covers what the hearer may come to hear.
    l.app->approve_plugin("acme.heard");
    EXPECT_FALSE(plugins.scripts->running.contains("acme.hearer"));
    // The test never starts this one itself: approving it does.
    EXPECT_TRUE(plugins.scripts->running.contains("acme.heard"));
}

TEST(PluginLifecycle, SavingGrantsMakesTheFolderAndAFailureKeepsThemInMemory)
{
    Lifecycle l;
    auto const manifest = l.install("acme.tasks", "\"ui\"");
    // Takes the plugin's files away too, but the grants to be saved are in memory and don't depend
    // on them.
    fs::remove_all(l.home.config() / "plugins");
    l.app->save_grants();
    fs::path const path = wendle_plugin::installed::grants_path(l.home.config());
    EXPECT_EQ(wendle_plugin::grants::Grants::load(path), l.app->plugins().grants);

    fs::remove(path);
    // A folder with something in it stands at the file's path, so the file can be neither opened
    // for writing nor renamed into place.
    fs::create_directories(path / "in the way");
    (void)l.take("");
    l.app->save_grants();
    EXPECT_TRUE(l.app->plugins().grants.plugins.contains("acme.tasks"));
    // Matched only up to the colon, since the reason after it can differ between systems.
    std::vector<std::string> const noticed = l.take("notice Couldn't save what plugins may do: ");
    EXPECT_EQ(noticed.size(), 1u);
}

} // namespace plugin_lifecycle_tests
