// What the window tells the user of a plugin in trouble: a notice naming the
// plugin and why, each stop its own even when several come in one frame, a
// halt or a limit once a run, and a plugin that stopped by itself shown off
// until it is switched on again.

#include <gtest/gtest.h>

#include "installed_plugin.hpp"
#include "opened.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/plugin_troubles.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/settings_actions_steps.hpp"
#include "wendle_ui/notices.hpp"

#include <map>
#include <string>
#include <vector>

namespace plugin_troubles_tests {

namespace from = wendle_script::from_script;
using wendle_test::Files;
using wendle_test::Opened;

/// Plugins whose scripts run on no thread: each start is counted and the
/// test speaks for the newest script of each plugin.
struct Troubles : Opened {
    double clock = 0.0;
    std::map<std::string, int> starts;
    // Holds the sending end of each plugin's newest run, through which the test speaks as the
    // script.
    std::map<std::string, wendle_shared::channel::Sender<wendle_script::FromScript>> says;
    // The receiving ends are kept so that they live as long as the window; the tests don't read
    // what the application sends.
    std::vector<wendle_shared::channel::Receiver<wendle_script::ToScript>> queues;

    Troubles()
        : Opened(Files { { "a.md", "# A\n" } })
    {
        // Takes the place of what starts a script: it makes the channels and hands back a script
        // with nothing running behind it. It captures this object, so a Troubles has to stay where
        // it was built while its application lives.
        app->plugins_mut().scripts->starter = [this](wendle_script::Setup setup, std::function<void()>) {
            auto [to_sender, to_receiver] = wendle_shared::channel::make<wendle_script::ToScript>();
            auto [from_sender, from_receiver] = wendle_shared::channel::make<wendle_script::FromScript>();
            auto [answer_sender, answer_receiver] = wendle_shared::channel::make<wendle_script::Answered>();
            std::string const id = setup.manifest.id.text();
            ++starts[id];
            // A second start of the same plugin replaces the sender of the first, so what the test
            // says next reaches the new run.
            says.insert_or_assign(id, std::move(from_sender));
            queues.push_back(std::move(to_receiver));
            return wendle_script::Script(setup.manifest.id, std::move(to_sender), std::move(from_receiver),
                std::move(answer_sender), std::nullopt, std::make_shared<wendle_script::SharedTime>());
        };
    }

    void run(std::string const& id, std::string const& name, std::string const& permissions = "")
    {
        app->start_plugin(wendle_test::install_plugin(*this, id, name, "pub fn load() {}\n", permissions));
    }
    // The message waits in the channel until a frame takes it, so several sent in a row arrive in
    // the same frame. An id that was never started throws.
    void say(std::string const& id, wendle_script::FromScript message) { (void)says.at(id).send(std::move(message)); }
    bool running(std::string const& id) { return app->plugins_mut().scripts->running.contains(id); }

    void frame()
    {
        gui::input::RawInput raw;
        raw.time = (clock += 0.1);
        // The hook gets the input before the frame does, because the next line moves it away.
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    /// The notices posted so far, as "title: text", with " [label → page]"
    /// for a button to a page.
    std::vector<std::string> notices()
    {
        std::vector<std::string> out;
        app->notices()->update(clock);
        for (wendle_ui::notices::Kept const& kept : app->notices()->kept()) {
            std::string line = kept.notice.title.value_or("") + ": " + kept.notice.text;
            for (auto const& [label, act] : kept.notice.actions) {
                if (auto const* page = std::get_if<wendle_ui::notices::act::Page>(&act))
                    line += " [" + label + " → " + page->page + "]";
            }
            // A notice posted again may be kept once with a count, so it is written out as many
            // times as it was posted. With a count of 3 the loop adds two copies and the line
            // after it the third; a notice told twice can't hide behind one entry.
            for (std::uint32_t i = 1; i < kept.count; ++i)
                out.push_back(line);
            out.push_back(std::move(line));
        }
        return out;
    }
};

constexpr char const* STAYS_OFF = ". It stays off until you switch it on again.";

TEST(PluginTroubles, EachPluginStoppingInOneFrameGetsItsNoticeAndShowsOff)
{
    Troubles t;
    t.run("acme.one", "One");
    t.run("acme.two", "Two");
    t.run("acme.three", "Three");
    t.frame();
    // All three stops are sent before the next frame, so the application has to deal with them
    // together.
    t.say("acme.one", from::Stopped { "it failed 3 times in a minute" });
    t.say("acme.two", from::Stopped { "its script doesn't compile" });
    t.say("acme.three", from::Stopped { "it failed 3 times in a minute" });
    t.frame();
    t.frame();
    // The notices come in the order of the ids, one, three, two, and not in the order the stops
    // were sent.
    EXPECT_EQ(t.notices(),
        (std::vector<std::string> {
            std::string("One: Stopped: it failed 3 times in a minute") + STAYS_OFF
                + " [Open its page → plugins/acme.one]",
            std::string("Three: Stopped: it failed 3 times in a minute") + STAYS_OFF
                + " [Open its page → plugins/acme.three]",
            std::string("Two: Stopped: its script doesn't compile") + STAYS_OFF + " [Open its page → plugins/acme.two]",
        }));
    for (std::string const id : { "acme.one", "acme.two", "acme.three" }) {
        // Both are checked because they are separate: the run has ended, and the stored grant is
        // off, which keeps the plugin from starting again by itself.
        EXPECT_FALSE(t.running(id)) << id;
        EXPECT_FALSE(t.app->plugins().grants.is_enabled(id)) << id << " shows off on its page";
    }
    EXPECT_EQ(t.app->toast(), std::nullopt) << "no flash that the next stop would write over";

    // Switched on again, it tries again; and stays on while it runs.
    wendle_app::app::SettingsActionsSteps::set_plugin_enabled(*t.app, "acme.two", true);
    EXPECT_TRUE(t.running("acme.two"));
    // One start came from the first run and one from switching it on, so enabling it starts it
    // without a further call.
    EXPECT_EQ(t.starts["acme.two"], 2);
    EXPECT_TRUE(t.app->plugins().grants.is_enabled("acme.two"));
}

TEST(PluginTroubles, AHaltOrALimitIsToldOnceARunAndAFailureOfItsOwnOnlyInItsLog)
{
    Troubles t;
    t.run("acme.busy", "Busy", "\"commands\"");
    t.frame();
    std::string const halted = "command count: it ran too long and was halted (its instruction budget ran out)";
    std::string const memory = "a timer: it used too much memory: out of memory: 64 bytes could not be allocated";
    std::string const full = "command fill: Panicked: its files would take more than their room (100 MB, 10000 files "
                             "and folders)";
    t.say("acme.busy", from::Failed { halted, from::Cause::RanTooLong });
    t.say("acme.busy", from::Failed { halted, from::Cause::RanTooLong });
    // The words say it ran too long, but the cause is a plain failure. The cause alone decides, so
    // this one makes no notice.
    t.say("acme.busy", from::Failed { "load: Panicked: it ran too long, it said", from::Cause::Failed });
    t.say("acme.busy", from::Failed { memory, from::Cause::TooMuchMemory });
    t.say("acme.busy", from::Failed { full, from::Cause::FilesFull });
    t.say("acme.busy", from::Failed { full, from::Cause::FilesFull });
    // More commands than a plugin may add: the first one too many is told.
    for (int i = 0; i < 260; ++i)
        t.say("acme.busy", from::AddCommand { "c" + std::to_string(i), {} });
    // Six failures and 260 added commands are taken in together and give four notices: one for the
    // halt, one for memory, one for full files, and one for the four commands past 256. The
    // repeats of the halt and of the full files add none.
    t.frame();
    t.frame();
    std::string const page = " [Open its page → plugins/acme.busy]";
    EXPECT_EQ(t.notices(),
        (std::vector<std::string> {
            "Busy: " + halted + page,
            "Busy: " + memory + page,
            "Busy: Its files are full, so what it writes is refused: " + full + page,
            "Busy: It adds at most 256 commands: those past the first 256 aren't in the palette" + page,
        }));
    EXPECT_TRUE(t.running("acme.busy")) << "a halt or a limit stops nothing";

    // A run anew may be told again.
    t.app->start_plugin(*t.app->plugins().find("acme.busy")->manifest);
    t.frame();
    t.say("acme.busy", from::Failed { halted, from::Cause::RanTooLong });
    t.frame();
    t.frame();
    // The four from the first run are still kept, and the same halt, told once more for the new
    // run, makes the fifth.
    EXPECT_EQ(t.notices().size(), 5u);
}

} // namespace plugin_troubles_tests
