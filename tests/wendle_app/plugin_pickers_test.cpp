// A script's file pickers as the user meets them: the in-window picker put
// up by the question, driven by keys and clicks, its answer reaching the
// script by the question's id while the window and the other plugins' questions
// go on.

#include <gtest/gtest.h>

#include "fake_scripts.hpp"
#include "installed_plugin.hpp"
#include "screen.hpp"
#include "support/skips.hpp"
#include "wendle_app/app/scripts.hpp"
#include "wendle_script/question.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace plugin_pickers_tests {

namespace fs = std::filesystem;
namespace from = wendle_script::from_script;
using wendle_script::Answer;
using wendle_script::Answered;
using wendle_script::Question;
using wendle_test::Files;
using wendle_test::painted;

constexpr char const* LOGOS = "acme.logos";
constexpr char const* TASKS = "acme.tasks";

gui::input::Event key(gui::input::Key k, bool command = false)
{
    gui::input::Modifiers m;
    m.ctrl = command;
    m.command = command;
    return gui::input::KeyEvent { k, true, false, m };
}

/// A vault with "Logos", which may pick and save files, and "Tasks", which
/// may read notes, each with a script on no thread; a folder "Elsewhere"
/// beside the vault holds two sheets.
struct Pickers : wendle_test::Screen {
    wendle_test::FakeScripts scripts;
    fs::path elsewhere = home.path() / "Elsewhere";
    std::vector<std::string> logged;

    Pickers()
        : Screen(Files { { "a.md", "# A\n" } })
    {
        wendle_test::write_file(elsewhere / "plan.TSV", "a\tb\n");
        wendle_test::write_file(elsewhere / "plan.txt", "a b\n");
        (void)wendle_test::install_plugin(*this, LOGOS, "Logos", "", "\"files.pick\", \"files.save\"");
        (void)wendle_test::install_plugin(*this, TASKS, "Tasks", "", "\"notes.read\"");
        scripts.run(app->plugins_mut(), LOGOS);
        scripts.run(app->plugins_mut(), TASKS);
        app->plugins_mut().log_sink = [this](std::string_view plugin, std::int64_t, std::string_view text) {
            if (plugin == LOGOS)
                logged.emplace_back(text);
        };
    }

    /// The plugin's script asks; the frame takes it and the picker fades in.
    void ask(char const* plugin, Question question, std::uint64_t id)
    {
        scripts.say(plugin, from::Ask { std::move(question), id });
        settled();
    }
    /// Replaces what the picker's path line holds with `path` and enters it.
    void enter_path(fs::path const& path)
    {
        if (!gui::has_focus(headless.ctx(), gui::id::make("folder-picker-line"))) {
            ASSERT_TRUE(click("folder-picker-line"));
        }
        frame({ key(gui::input::Key::A, true), gui::input::TextEvent { path.string() }, key(gui::input::Key::Enter) });
        frame();
    }
    /// Clicks the picker's button, then the frame after hands the answer over.
    void press(char const* button)
    {
        ASSERT_TRUE(click(button)) << button;
        frame();
        frame();
    }
};

TEST(PluginPickers, EachIsAnsweredByTheQuestionsIdWithWhatTheUserDid)
{
    std::string const twelve = "id;total\n1;2";
    ASSERT_EQ(twelve.size(), 12u);
    struct Case {
        char const* what;
        std::function<Question()> question;
        /// What the user does with the picker.
        std::function<void(Pickers&)> act;
        std::function<Answer(Pickers&)> expected;
    };
    Case const cases[] = {
        { "a file of one of two kinds, typed whole",
            [] {
                return Question::pick_file(std::string("Choose a sheet"), { "csv", "TSV" }, false);
            },
            [](Pickers& w) {
                EXPECT_EQ(w.app->asking()->filter, "Files") << "one filter for both kinds";
                EXPECT_EQ(w.app->asking()->also_extensions, std::vector<std::string> { "tsv" });
                EXPECT_TRUE(painted(w.frame(), "Files (csv, tsv)"));
                w.enter_path(w.elsewhere / "plan.TSV");
            },
            [](Pickers& w) { return Answer::value((w.elsewhere / "plan.TSV").string()); } },
        { "a folder outside the vault", [] { return Question::pick_file(std::nullopt, {}, true); },
            [](Pickers& w) {
                w.enter_path(w.elsewhere);
                EXPECT_EQ(w.app->asking()->folder, w.elsewhere);
                w.press("folder-picker-open");
            },
            [](Pickers& w) { return Answer::value(w.elsewhere.string()); } },
        { "cancelled", [] { return Question::pick_file(std::nullopt, { "csv" }, false); },
            [](Pickers& w) { w.press("folder-picker-cancel"); }, [](Pickers&) { return Answer::done(); } },
        { "saved where chosen", [&] { return Question::save_file(twelve, std::nullopt, "x.csv", { "csv" }); },
            [](Pickers& w) {
                EXPECT_TRUE(gui::has_focus(w.headless.ctx(), gui::id::make("folder-picker-name")))
                    << "the name takes the keys first";
                w.enter_path(w.elsewhere);
                w.press("folder-picker-open");
            },
            [](Pickers&) { return Answer::value("x.csv"); } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Pickers w;
        w.ask(LOGOS, c.question(), 7);
        ASSERT_TRUE(w.app->asking());
        EXPECT_EQ(w.app->asking()->purpose, wendle_app::app::FolderAsk::For::PluginScript);
        c.act(w);
        EXPECT_FALSE(w.app->asking());
        std::vector<Answered> const answered = w.scripts.answered(LOGOS);
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_EQ(answered[0].first, 7u);
        EXPECT_EQ(answered[0].second, c.expected(w));
    }

    // The user names it anew over a file that is there: the save writes
    // exactly its bytes in its place, nothing left beside them, and answers
    // the name chosen while the log names the one suggested.
    Pickers w;
    std::ofstream(w.elsewhere / "totals.csv") << "what was there";
    w.ask(LOGOS, Question::save_file(twelve, std::nullopt, "x.csv", { "csv" }), 9);
    w.frame({ key(gui::input::Key::A, true), gui::input::TextEvent { "totals.csv" } });
    w.enter_path(w.elsewhere);
    EXPECT_EQ(w.app->asking()->name, "totals.csv");
    w.press("folder-picker-open");
    EXPECT_EQ(w.scripts.answered(LOGOS), (std::vector<Answered> { { 9, Answer::value("totals.csv") } }));
    EXPECT_EQ(wendle_test::read_file(w.elsewhere / "totals.csv"), twelve);
    std::vector<fs::path> beside;
    for (fs::directory_entry const& entry : fs::directory_iterator(w.elsewhere))
        beside.push_back(entry.path().filename());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<fs::path> { "plan.TSV", "plan.txt", "totals.csv" }));
    EXPECT_EQ(w.logged, std::vector<std::string> { "Asked where to save x.csv (12 bytes)" });
}

// A plugin that stops takes its picker with it: what its script handed to
// be saved is never written, however the plugin was stopped.
TEST(PluginPickers, APickerGoesWithItsPluginAndWritesNothing)
{
    struct Case {
        char const* how;
        std::function<void(Pickers&)> stop;
    };
    Case const cases[] = {
        { "switched off", [](Pickers& w) { w.app->stop_plugin(LOGOS); } },
        { "stopped by its own failures",
            [](Pickers& w) {
                w.scripts.say(LOGOS, from::Stopped { "it failed 3 times in a minute" });
                w.frame();
            } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.how);
        Pickers w;
        w.ask(LOGOS, Question::save_file("the plugin's bytes", std::nullopt, "x.csv", { "csv" }), 3);
        w.enter_path(w.elsewhere);
        ASSERT_TRUE(w.app->asking());
        c.stop(w);
        w.frame();
        EXPECT_FALSE(w.app->asking()) << "its picker went with it";
        EXPECT_FALSE(w.click("folder-picker-open")) << "and isn't drawn";
        w.frame();
        EXPECT_FALSE(fs::exists(w.elsewhere / "x.csv"));
        EXPECT_TRUE(w.scripts.answered(LOGOS).empty());
    }

    // Another plugin's stop leaves the picker up.
    Pickers w;
    w.ask(LOGOS, Question::pick_file(std::nullopt, { "csv" }, false), 4);
    w.app->stop_plugin(TASKS);
    EXPECT_TRUE(w.app->asking());
}

TEST(PluginPickers, AFolderThatCantBeWrittenToIsTheSavesFailureAndNoActivity)
{
    Pickers w;
    fs::path place = w.home.path() / "ro";
    fs::create_directories(place);
    fs::permissions(place, fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() == 0) {
        // Root writes into any folder of its own; sysfs refuses everyone a
        // new file.
        place = "/sys";
        if (std::ofstream(place / ".wendle-probe"))
            WENDLE_CANNOT(NotRoot);
    }
    w.ask(LOGOS, Question::save_file("id;total\n1;2", std::nullopt, "x.csv", { "csv" }), 4);
    w.enter_path(place);
    w.press("folder-picker-open");
    EXPECT_EQ(w.scripts.answered(LOGOS),
        (std::vector<Answered> {
            { 4, Answer::failed("couldn't save " + (place / "x.csv").string() + ": Permission denied") } }));
    EXPECT_FALSE(fs::exists(place / "x.csv"));
    EXPECT_TRUE(w.logged.empty()) << w.logged.front();
    fs::permissions(w.home.path() / "ro", fs::perms::owner_all);
}

TEST(PluginPickers, WhileOneIsOpenTheWindowDrawsAndOtherQuestionsAreAnswered)
{
    Pickers w;
    w.ask(LOGOS, Question::pick_file(std::string("Choose a sheet"), { "csv" }, false), 7);
    ASSERT_TRUE(w.app->asking());

    // Tasks' question is answered in the frame that takes it, the picker
    // drawn over the window all the while.
    w.scripts.say(TASKS, from::Ask { Question(wendle_script::question::ReadNote { "a.md" }), 3 });
    EXPECT_TRUE(painted(w.frame(), "Choose a sheet"));
    EXPECT_EQ(w.scripts.answered(TASKS), (std::vector<Answered> { { 3, Answer::value("# A\n") } }));
    EXPECT_TRUE(w.scripts.answered(LOGOS).empty());

    // A script that gave up waiting asks again: refused while the first is
    // open, by its own id, and the first's answer still goes by 7, for the
    // script to pass over as one it no longer waits for.
    w.ask(LOGOS, Question::pick_file(std::string("Choose again"), { "csv" }, false), 8);
    EXPECT_EQ(w.scripts.answered(LOGOS),
        (std::vector<Answered> {
            { 8, Answer::failed("another file dialog is open: it asks once that one is closed") } }));
    EXPECT_TRUE(painted(w.frame(), "Choose a sheet"));
    w.press("folder-picker-cancel");
    EXPECT_EQ(w.scripts.answered(LOGOS), (std::vector<Answered> { { 7, Answer::done() } }));
    EXPECT_FALSE(w.app->asking());
}

} // namespace plugin_pickers_tests
