// The application's side of plugins' scripts: what each message a script
// sends does, the events its bus queues going out first, stopping with the
// unloading event last, and real script threads started for installed
// plugins.

#include <gtest/gtest.h>

#include "child.hpp"
#include "fake_scripts.hpp"
#include "installed_plugin.hpp"
#include "opened.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/answer_clipboard_steps.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_app/app/system.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_core/journal.hpp"
#include "wendle_plugin/installed.hpp"
#include "wendle_script/script.hpp"
#include "wendle_ui/notices.hpp"

#include <algorithm>
#include <filesystem>
#include <string>

namespace script_bridge_tests {

/// The script threads this program's tests let go of end before the program
/// does: a straggler still compiling while the program's static data is
/// destroyed would read freed memory.
class ScriptThreadsEnd : public ::testing::Environment {
public:
    void TearDown() override
    {
        EXPECT_TRUE(wendle_script::wait_for_ended(wendle_test::HUNG)) << "a script thread still runs as the tests end";
    }
};
[[maybe_unused]] ::testing::Environment* const SCRIPT_THREADS_END
    = ::testing::AddGlobalTestEnvironment(new ScriptThreadsEnd);

namespace fs = std::filesystem;
namespace from = wendle_script::from_script;
namespace ev = wendle_plugin::events;
using wendle_test::Files;
using wendle_test::Opened;

struct Bridge : Opened {
    double clock = 0.0;

    Bridge()
        : Opened(Files { { "a.md", "# A\n" } })
    {
    }

    /// Installs and approves a plugin whose main script is `script`.
    wendle_plugin::manifest::Manifest install(
        std::string const& id, std::string const& name, std::string const& script, std::string permissions = "")
    {
        return wendle_test::install_plugin(*this, id, name, script, permissions);
    }

    void frame()
    {
        gui::input::RawInput raw;
        raw.time = (clock += 0.1);
        app->raw_input_hook(headless.ctx(), raw);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    /// Whether a notice titled `title` saying `text` comes.
    bool noticed(std::string const& title, std::string const& text)
    {
        return wendle_test::eventually(
            [&] {
                app->notices()->update(0.0);
                return std::ranges::any_of(app->notices()->kept(), [&](wendle_ui::notices::Kept const& kept) {
                    return kept.notice.title == title && kept.notice.text == text;
                });
            },
            [&] { frame(); });
    }

    bool running(std::string const& id) { return app->plugins_mut().scripts->running.contains(id); }
};

TEST(ScriptBridge, AQuestionGetsOneAnswerUnderItsId)
{
    Bridge b;
    b.install("acme.reader", "Reader", "", "\"notes.read\"");
    wendle_test::FakeScripts scripts;
    scripts.run(b.app->plugins_mut(), "acme.reader");
    scripts.say("acme.reader", from::Ask { wendle_script::question::ReadBoard { "Projects" }, 7 });
    b.frame();
    auto const answered = scripts.answered("acme.reader");
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].first, 7u);
    EXPECT_EQ(answered[0].second, wendle_script::Answer::failed("there's no board \u201cProjects\u201d"));
}

TEST(ScriptBridge, SubscriptionsFollowTheScriptWithinItsPermissionsAndQueuedEventsGoOutFirst)
{
    Bridge b;
    b.install("acme.hearer", "Hearer", "");
    wendle_test::FakeScripts scripts;
    scripts.run(b.app->plugins_mut(), "acme.hearer");
    auto const id = wendle_plugin::manifest::PluginId::parse("acme.hearer").value();
    scripts.say("acme.hearer", from::Listen { "theme.changed" });
    // Saved notes need notes.read, which this plugin wasn't given.
    scripts.say("acme.hearer", from::Listen { "note.saved" });
    b.frame();
    ev::Listener const* listener = b.app->plugins_mut().bus.listener(id);
    ASSERT_TRUE(listener);
    EXPECT_EQ(listener->patterns(), (std::set<std::string, std::less<>> { "theme.changed" }));

    b.app->publish(ev::ThemeChanged { "night", true });
    b.frame();
    ASSERT_FALSE(scripts.sent().empty());
    EXPECT_EQ(scripts.sent().back(),
        wendle_test::Sent("acme.hearer", wendle_script::to_script::Event { ev::ThemeChanged { "night", true } }));

    scripts.say("acme.hearer", from::Unlisten { "theme.changed" });
    b.frame();
    EXPECT_TRUE(b.app->plugins_mut().bus.listener(id)->patterns().empty());
}

TEST(ScriptBridge, AStoppedScriptIsDroppedAndSaysSo)
{
    Bridge b;
    b.install("acme.quits", "Quitter", "");
    wendle_test::FakeScripts scripts;
    scripts.run(b.app->plugins_mut(), "acme.quits");
    scripts.say("acme.quits", from::Stopped { "it failed 3 times in a minute" });
    // What comes after the stop is never handled: the script is gone.
    scripts.say("acme.quits", from::Ask { wendle_script::question::EditorPath {}, 1 });
    EXPECT_TRUE(
        b.noticed("Quitter", "Stopped: it failed 3 times in a minute. It stays off until you switch it on again."));
    EXPECT_FALSE(b.running("acme.quits"));
    EXPECT_TRUE(scripts.answered("acme.quits").empty());
}

TEST(ScriptBridge, StoppingAPluginSendsWhatWasQueuedThenItsUnloadingThenTheStop)
{
    Bridge b;
    b.install("acme.leaves", "Leaver", "");
    wendle_test::FakeScripts scripts;
    scripts.run(b.app->plugins_mut(), "acme.leaves");
    auto const id = wendle_plugin::manifest::PluginId::parse("acme.leaves").value();
    b.app->plugins_mut().bus.tell(id, { ev::Lifecycle::Ready {} });
    b.app->stop_plugin("acme.leaves");
    EXPECT_EQ(scripts.sent(),
        (std::vector<wendle_test::Sent> {
            { "acme.leaves", wendle_script::to_script::Event { ev::Lifecycle { ev::Lifecycle::Ready {} } } },
            { "acme.leaves", wendle_script::to_script::Event { ev::Lifecycle { ev::Lifecycle::Unloading {} } } },
            { "acme.leaves", wendle_script::to_script::Stop {} } }));
    EXPECT_FALSE(b.running("acme.leaves"));
}

TEST(ScriptBridge, APreviewOnShowIsAskedOfItsScriptRightAfterItsReadyNoticeOnceARun)
{
    Bridge b;
    b.install("acme.shows", "Shower", "");
    b.install("acme.other", "Other", "");
    wendle_test::FakeScripts scripts;
    scripts.run(b.app->plugins_mut(), "acme.shows");
    scripts.run(b.app->plugins_mut(), "acme.other");
    b.app->plugins_mut().screen = std::pair<std::string, std::string> { "acme.shows", "board" };
    auto const tell = [&](std::string const& plugin, ev::Lifecycle event) {
        b.app->plugins_mut().bus.tell(wendle_plugin::manifest::PluginId::parse(plugin).value(), { std::move(event) });
    };
    tell("acme.shows", { ev::Lifecycle::Loaded {} });
    tell("acme.other", { ev::Lifecycle::Ready {} });
    b.frame();
    // Nothing before its ready notice, which is where a script registers it.
    tell("acme.shows", { ev::Lifecycle::Ready {} });
    b.frame();
    auto const event = [](ev::Lifecycle lifecycle) { return wendle_script::to_script::Event { ev::Event(lifecycle) }; };
    wendle_script::to_script::Preview const board { "board" };
    // Each frame sends to the running scripts in the order of their ids.
    std::vector<wendle_test::Sent> const once {
        { "acme.other", event({ ev::Lifecycle::Ready {} }) },
        { "acme.shows", event({ ev::Lifecycle::Loaded {} }) },
        { "acme.shows", event({ ev::Lifecycle::Ready {} }) },
        { "acme.shows", board },
    };
    EXPECT_EQ(scripts.sent(), once);

    // A second ready notice in the same run asks nothing more.
    tell("acme.shows", { ev::Lifecycle::Ready {} });
    b.frame();
    std::vector<wendle_test::Sent> again = once;
    again.emplace_back("acme.shows", event({ ev::Lifecycle::Ready {} }));
    EXPECT_EQ(scripts.sent(), again);

    // A reloaded script starts a new run, is told it is ready again and
    // puts it up again.
    scripts.run(b.app->plugins_mut(), "acme.shows");
    b.app->plugins_mut().screen_asked = false;
    tell("acme.shows", { ev::Lifecycle::Ready {} });
    b.frame();
    std::vector<wendle_test::Sent> twice = again;
    twice.emplace_back("acme.shows", event({ ev::Lifecycle::Ready {} }));
    twice.emplace_back("acme.shows", board);
    EXPECT_EQ(scripts.sent(), twice);
}

TEST(ScriptBridge, InstalledPluginsRunTheirScriptsOnThreadsOfTheirOwn)
{
    Bridge b;
    auto const broken = b.install("acme.broken", "Broken", "pub fn load( {");
    auto const hearer = b.install("acme.saves", "Saver",
        "use wendle::events;\npub fn load() { events::on(\"note.saved\", |e| Err(e.path)); }", "\"notes.read\"");
    EXPECT_EQ(b.app->plugins_on().size(), 2u);
    b.app->start_plugin(broken);
    EXPECT_TRUE(b.noticed("Broken", "Stopped: its script doesn't compile. It stays off until you switch it on again."));
    EXPECT_FALSE(b.running("acme.broken"));

    // Loaded, it subscribes; three saves it fails on stop it.
    b.app->start_plugin(hearer);
    auto const id = wendle_plugin::manifest::PluginId::parse("acme.saves").value();
    ASSERT_TRUE(wendle_test::eventually(
        [&] {
            ev::Listener const* listener = b.app->plugins_mut().bus.listener(id);
            return listener && listener->patterns().contains("note.saved");
        },
        [&] { b.frame(); }));
    for (int i = 0; i < 3; ++i)
        b.app->publish(ev::NoteSaved { b.notes / "a.md" });
    EXPECT_TRUE(
        b.noticed("Saver", "Stopped: it failed 3 times in a minute. It stays off until you switch it on again."));
    EXPECT_FALSE(b.running("acme.saves"));
}

/// Whether the journal holds `message` in `plugin`'s log.
bool logged(std::string const& plugin, std::string const& message)
{
    return wendle_core::journal::Journal::global().count([&](wendle_core::journal::Entry const& entry) {
        return entry.plugin == plugin && entry.message == message;
    }) > 0;
}

TEST(ScriptBridge, NoticesNameTheirPluginAndACopyNeedsItsPermission)
{
    Bridge b;
    b.install("acme.says", "Sayer", "", "\"notify\", \"clipboard.write\"");
    b.install("acme.mute", "Mute", "", "\"notify\"");
    wendle_test::FakeScripts scripts;
    scripts.run(b.app->plugins_mut(), "acme.says");
    scripts.run(b.app->plugins_mut(), "acme.mute");
    for (std::uint8_t kind = 0; kind < 4; ++kind)
        scripts.say("acme.says", from::Notice { "notice " + std::to_string(kind), kind });
    b.frame();
    b.frame();
    using wendle_ui::notices::Kind;
    std::vector<wendle_ui::notices::Kept> const& kept = b.app->notices()->kept();
    ASSERT_GE(kept.size(), 4u);
    Kind const kinds[] = { Kind::Info, Kind::Success, Kind::Warning, Kind::Error };
    for (std::size_t i = 0; i < 4; ++i) {
        wendle_ui::notices::Notice const& notice = kept[kept.size() - 4 + i].notice;
        EXPECT_EQ(notice.text, "notice " + std::to_string(i));
        EXPECT_EQ(notice.title, "Sayer");
        EXPECT_EQ(notice.kind, kinds[i]);
        EXPECT_TRUE(notice.actions.empty());
    }

    // Counted in characters: "añ€" is three of them in six bytes.
    scripts.say("acme.says", from::Copy { "añ€" });
    b.frame();
    EXPECT_EQ(b.headless.output().platform_output.copied_text, "añ€");

    scripts.say("acme.mute", from::Copy { "taken" });
    b.frame();
    EXPECT_FALSE(b.headless.output().platform_output.copied_text);
}

TEST(ScriptBridge, APasteIsAnsweredLaterAndRefusedOnceThePluginNoLongerHoldsItsPermission)
{
    Bridge b;
    // Only the test serves the desk: a frame reading the headless window's
    // clipboard would answer first.
    wendle_app::app::AnswerClipboardSteps::read_with(*b.app, nullptr);
    b.install("acme.paster", "Paster", "", "\"clipboard.read\"");
    wendle_test::FakeScripts scripts;
    scripts.run(b.app->plugins_mut(), "acme.paster");
    scripts.say("acme.paster", from::Ask { wendle_script::question::ReadClipboard {}, 4 });
    b.frame();
    std::vector<wendle_script::Answered> answered;
    // The reader waits at the desk until the window's thread reads for it.
    ASSERT_TRUE(wendle_test::eventually(
        [&] {
            (void)b.app->clipboard_desk()->serve([] { return wendle_app::app::ClipboardText(std::string("pasted")); });
            for (wendle_script::Answered& got : scripts.answered("acme.paster"))
                answered.push_back(std::move(got));
            return !answered.empty();
        },
        [&] { b.frame(); }));
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].first, 4u);
    EXPECT_EQ(answered[0].second, wendle_script::Answer::value("pasted"));

    // A new version without the permission, installed while the script that
    // compiled with `paste` still runs: the gate asks on every question.
    b.install("acme.paster", "Paster", "");
    scripts.say("acme.paster", from::Ask { wendle_script::question::ReadClipboard {}, 5 });
    b.frame();
    std::string const refusal = "Paster wasn't given permission to: read what you copy";
    EXPECT_EQ(scripts.answered("acme.paster"),
        (std::vector<wendle_script::Answered> { { 5, wendle_script::Answer::failed(refusal) } }));
}

TEST(ScriptBridge, ACopyAndARefusalLeaveTheirLinesInThePluginsLog)
{
    // The log reaches the journal once the process's logging is set up,
    // which is for good: done in a child.
    wendle_test::TempDir dir;
    auto const result = wendle_test::in_child(dir / "err", [] {
        wendle_app::logging::Guard const guard = wendle_app::logging::install(std::nullopt);
        Bridge b;
        b.install("acme.says", "Sayer", "", "\"clipboard.write\"");
        b.install("acme.mute", "Mute", "", "\"clipboard.read\"");
        wendle_test::FakeScripts scripts;
        scripts.run(b.app->plugins_mut(), "acme.says");
        scripts.run(b.app->plugins_mut(), "acme.mute");
        scripts.say("acme.says", from::Copy { "añ€" });
        scripts.say("acme.mute", from::Copy { "taken" });
        b.frame();
        // Asked for a paste it holds, after an update took the permission.
        b.install("acme.mute", "Mute", "");
        scripts.say("acme.mute", from::Ask { wendle_script::question::ReadClipboard {}, 1 });
        b.frame();
        if (logged("acme.says", "Copied 3 characters"))
            std::fputs("copy logged\n", stderr);
        if (!logged("acme.mute", "Copied 5 characters"))
            std::fputs("refused copy unlogged\n", stderr);
        if (logged("acme.mute", "Refused: Mute wasn't given permission to: read what you copy"))
            std::fputs("refusal logged\n", stderr);
    });
    EXPECT_TRUE(result.exited_with(0)) << result.err;
    for (char const* line : { "copy logged", "refused copy unlogged", "refusal logged" })
        EXPECT_NE(result.err.find(line), std::string::npos) << line << " in " << result.err;
}

/// What the injected clipboard holds, as the frame reads it.
wendle_app::app::ClipboardText held_on_the_clipboard;
wendle_app::app::ClipboardText clipboard_holds()
{
    return held_on_the_clipboard;
}

TEST(ScriptBridge, EachPasteIsAnsweredByItsIdWithWhatTheClipboardHeldAndLeavesItsLine)
{
    // The line reaches the journal once the process's logging is set up,
    // which is for good: done in a child, which says what went wrong.
    wendle_test::TempDir dir;
    auto const result = wendle_test::in_child(dir / "err", [] {
        using wendle_app::app::ClipboardError;
        using wendle_app::app::ClipboardFault;
        using wendle_app::app::ClipboardText;
        wendle_app::logging::Guard const guard = wendle_app::logging::install(std::nullopt);
        Bridge b;
        wendle_app::app::AnswerClipboardSteps::read_with(*b.app, &clipboard_holds);
        b.install("acme.paster", "Paster", "", "\"clipboard.read\"");
        wendle_test::FakeScripts scripts;
        scripts.run(b.app->plugins_mut(), "acme.paster");
        struct Case {
            char const* what;
            ClipboardText held;
            wendle_script::Answer answer;
        };
        Case const cases[] = {
            { "text", ClipboardText { std::string("héllo") }, wendle_script::Answer::value("héllo") },
            { "only a picture", ClipboardError { ClipboardFault::NoContent, "there is no text" },
                wendle_script::Answer::done() },
            { "an error", ClipboardError { ClipboardFault::Other, "the owner left" },
                wendle_script::Answer::failed("the clipboard can't be read: the owner left") },
        };
        std::uint64_t id = 20;
        for (Case const& c : cases) {
            held_on_the_clipboard = c.held;
            scripts.say("acme.paster", from::Ask { wendle_script::question::ReadClipboard {}, ++id });
            std::vector<wendle_script::Answered> answered;
            // The reader waits at the desk until a frame reads for it.
            bool const came = wendle_test::eventually(
                [&] {
                    for (wendle_script::Answered& got : scripts.answered("acme.paster"))
                        answered.push_back(std::move(got));
                    return !answered.empty();
                },
                [&] { b.frame(); });
            if (!came || answered.size() != 1 || answered[0].first != id || answered[0].second != c.answer)
                std::fprintf(stderr, "%s: not answered as it should be\n", c.what);
        }
        auto const lines = wendle_core::journal::Journal::global().count([](wendle_core::journal::Entry const& entry) {
            return entry.plugin == "acme.paster" && entry.message == "Read the clipboard";
        });
        if (lines != std::size(cases))
            std::fprintf(stderr, "%zu lines \u201cRead the clipboard\u201d, not one for each read\n", lines);
    });
    EXPECT_TRUE(result.exited_with(0)) << result.err;
    EXPECT_EQ(result.err, "");
}

} // namespace script_bridge_tests
