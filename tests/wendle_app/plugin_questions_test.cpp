// The questions plugins and templates ask: approving a plugin, installing
// a package, removing a plugin, and filling in a template's questions,
// drawn in both looks and answered by click, Enter and Escape.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "gui/png.hpp"
#include "opened.hpp"
#include "wendle_editor/editor.hpp"

namespace plugin_questions_tests {

using namespace wendle_app;
using wendle_test::Files;
using wendle_test::Opened;
namespace fs = std::filesystem;
namespace input = gui::input;

// The id beside the approval is what an answer acts on: allowing this sample is heard as
// "approve_plugin author.calendar-sync", so the title can be reworded without touching the
// expected calls.
app::pending::Approve approve_sample()
{
    app::Approval approval;
    approval.title = "Allow \u201cCalendar sync\u201d?";
    approval.line = "Calendar sync asks for what it needs to bring your events into notes.";
    approval.heading = "It asks to";
    approval.items = {
        { "Read your notes", {}, wendle_ui::icons::Icon::File, false },
        { "Reach the web", { "api.calendar.example", "*.example.org" }, wendle_ui::icons::Icon::Link, true },
        { "Keep its own settings", {}, wendle_ui::icons::Icon::Info, false },
    };
    approval.warning = "It isn't signed: nobody vouches for who made it.";
    return { "author.calendar-sync", std::move(approval) };
}

app::pending::Install install_sample()
{
    // The manifest comes from text, as a real one would. The text has to stay a valid manifest,
    // because the next statement takes the parsed value out without asking whether there is one.
    auto manifest = wendle_plugin::manifest::Manifest::parse(
        "id = \"author.calendar-sync\"\nname = \"Calendar sync\"\nversion = "
        "\"1.0.0\"\nauthor = \"Acme\"\nlicense = \"MIT\"\nmain = \"main.rn\"\n");
    // The package is put together in memory, with one empty file, so no archive is needed. Its
    // manifest's id is the one heard in "install_package author.calendar-sync".
    wendle_plugin::package::Package package { *manifest, { { "plugin.toml", {} } } };
    package.signer = "wendle-key-1 aGVsbG8";
    return { "Install \u201cCalendar sync\u201d?", "Signed by the key its author has always used.",
        "It takes the place of the version you have.", std::move(package) };
}

// The one sample with three answers: 0 removes and keeps the data, 1 removes the data too, and 2
// cancels.
app::pending::Remove remove_sample()
{
    return { "author.calendar-sync", "Remove \u201cCalendar sync\u201d?",
        "It stops at once and its files go. What it kept for you can stay for when you install it again." };
}

app::pending::Fill fill_sample()
{
    using wendle_core::templates::Ask;
    using wendle_core::templates::Prompt;
    using wendle_core::templates::Suggester;
    // The answers pair with the asks by position: "Ann, Bo" goes with the prompt and "planning"
    // with the suggester. The second is spelled like an entry of the suggester's second list, not
    // like the "Planning" shown in the first; the third pair, "Looking back" and "retro", shows
    // how far the two may differ.
    return { "Meeting notes",
        { Ask { Prompt { "Who came?", "" } },
            Ask { Suggester { "What kind of meeting?", { "Weekly", "Planning", "Looking back" },
                { "weekly", "planning", "retro" } } } },
        { "Ann, Bo", "planning" }, 0 };
}

// Drives the application frame by frame over a vault without files, on a clock of its own, so no
// test waits for real time.
struct Window : Opened {
    double clock = 1.0;
    Window()
        : Opened(Files {})
    {
    }
    void frame(std::vector<input::Event> events = {})
    {
        input::RawInput raw;
        // The clock moves before it is read, so the first frame runs at 1.3 and each one after is
        // 0.3 later than the last.
        raw.time = clock += 0.3;
        raw.events = std::move(events);
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }
    // Four frames without input, 1.2 seconds on the window's clock, let a question that was just
    // set be drawn before a test looks at it or sends it a key.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            frame();
    }
};

// A key event brings no text. A typed space is therefore two events, this one and a TextEvent, and
// the typing test sends both.
input::Event key(input::Key k)
{
    return input::KeyEvent { k, true, false, {} };
}

// What the answers asked of plugins, in order.
std::vector<std::string> plugin_calls(std::vector<std::string> const& heard)
{
    std::vector<std::string> calls;
    // Other lines the application is heard to say are passed over. Those kept are kept whole, so a
    // test also compares the id and endings such as "keeping its data".
    for (std::string const& line : heard)
        if (line.starts_with("approve_plugin") || line.starts_with("remove_plugin")
            || line.starts_with("install_package"))
            calls.push_back(line);
    return calls;
}

TEST(PluginQuestions, DrawnInBothLooks)
{
    struct Screen {
        std::string_view name;
        app::Pending pending;
    };
    Screen const screens[] = {
        { "question_approve", approve_sample() },
        { "question_install", install_sample() },
        { "question_remove", remove_sample() },
        { "question_fill", fill_sample() },
    };
    for (bool dark : { true, false }) {
        // Each look gets a fresh window, but the four questions share it: setting the next one
        // replaces the one before, which was never answered.
        Window w;
        w.app->set_theme(dark ? wendle_ui::theme::Theme::dark() : wendle_ui::theme::Theme::light());
        for (Screen const& screen : screens) {
            SCOPED_TRACE(fmt::format("{} dark {}", screen.name, dark));
            w.app->set_pending(screen.pending);
            w.settle();
            ASSERT_TRUE(w.app->pending()) << "shown, not answered";
            // Drawing a question must not change it, so after four frames it still equals the
            // sample, filled-in answers included.
            EXPECT_EQ(*w.app->pending(), screen.pending);
            // Pictures are written only when this variable names a folder, eight in all, such as
            // question_fill_dark.png. The result of writing is dropped, so a folder that can't be
            // written to doesn't fail the test.
            if (char const* shots = std::getenv("WENDLE_SHOTS")) {
                (void)gui::png::write(fs::path(shots) / fmt::format("{}_{}.png", screen.name, dark ? "dark" : "light"),
                    w.headless.render(w.app->theme().bg));
            }
        }
    }
}

TEST(PluginQuestions, EnterNeverGrantsOrRemovesAndEscapeKeepsEverything)
{
    struct Case {
        std::string_view name;
        app::Pending pending;
        input::Key key;
        // Tells whether the question is gone after the key. It is separate from the calls because
        // closing needn't ask anything of plugins: Escape closes with none, and so does Enter on
        // the fill.
        bool answered;
        std::vector<std::string> calls;
    };
    Case const cases[] = {
        { "approve, Enter", approve_sample(), input::Key::Enter, false, {} },
        { "remove, Enter", remove_sample(), input::Key::Enter, false, {} },
        { "install, Enter", install_sample(), input::Key::Enter, true, { "install_package author.calendar-sync" } },
        { "approve, Escape", approve_sample(), input::Key::Escape, true, {} },
        { "remove, Escape", remove_sample(), input::Key::Escape, true, {} },
        { "install, Escape", install_sample(), input::Key::Escape, true, {} },
        { "fill, Enter", fill_sample(), input::Key::Enter, true, {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.app->set_pending(c.pending);
        w.settle();
        // What was heard while the question opened is dropped, so that only what the key caused is
        // compared.
        w.heard.clear();
        w.frame({ key(c.key) });
        // A frame without input follows, so an answer that takes effect one frame after its key is
        // still seen.
        w.frame();
        EXPECT_EQ(!w.app->pending(), c.answered);
        EXPECT_EQ(plugin_calls(w.heard), c.calls);
    }
}

// The approval may open by itself (a linked plugin's files changed) while
// the user types into a note: no key aimed at the note answers it, the
// spaces least of all, and once it's put away the note has the keyboard.
TEST(PluginQuestions, TheApprovalOpenedWhileTypingIsAnsweredByNoKeyOfTheNote)
{
    Window w;
    wendle_test::write_file(w.notes / "N.md", "body\n");
    w.open("N.md");
    w.settle();
    auto text = [&] { return w.tab("N.md")->editor->document.text().to_string(); };
    auto typed = [](std::string t) -> input::Event { return input::TextEvent { std::move(t) }; };
    w.frame({ typed("a"), typed(" ") });
    // The text lands before "body", so the caret began at the start of the note. Without this
    // check the later ones could pass merely because the note never had the keyboard.
    ASSERT_EQ(text(), "a body\n") << "the note has the keyboard";
    w.heard.clear();
    w.app->set_pending(approve_sample());
    // The frame it shows in, and those after, bring the keys still typed.
    w.frame({ typed("b"), key(input::Key::Space), typed(" "), key(input::Key::Enter), typed("c") });
    // The text after the first covered frame is the measure for the frames that follow. The last
    // check, "a zbody", shows that nothing typed in that first frame got in either.
    std::string const covered = text();
    for (int i = 0; i < 8; ++i)
        w.frame({ key(input::Key::Space), typed(" "), typed("d"), key(input::Key::Enter) });
    ASSERT_TRUE(w.app->pending()) << "no key answered it";
    EXPECT_TRUE(std::holds_alternative<app::pending::Approve>(*w.app->pending()));
    EXPECT_EQ(plugin_calls(w.heard), std::vector<std::string> {}) << "nothing granted";
    EXPECT_EQ(text(), covered) << "nor did the keys reach the note under it";
    w.frame({ key(input::Key::Escape) });
    w.frame();
    ASSERT_FALSE(w.app->pending());
    w.frame({ typed("z") });
    // The caret stood after "a ", at offset 2, so the new letter lands between the space and
    // "body".
    EXPECT_EQ(text(), "a zbody\n") << "the note has the keyboard again, its caret where it was";
}

TEST(PluginQuestions, ButtonsDoWhatTheySay)
{
    struct Case {
        std::string_view name;
        app::Pending pending;
        // The place of the button, counted from 0. The last place is the one that does nothing: 1
        // for an approval or an install, 2 for a removal.
        std::size_t answer;
        std::vector<std::string> heard;
    };
    Case const cases[] = {
        { "allow", approve_sample(), 0, { "approve_plugin author.calendar-sync" } },
        { "not now", approve_sample(), 1, {} },
        { "remove", remove_sample(), 0, { "remove_plugin author.calendar-sync keeping its data" } },
        { "remove with data", remove_sample(), 1, { "remove_plugin author.calendar-sync with its data" } },
        { "cancel", remove_sample(), 2, {} },
        { "install", install_sample(), 0, { "install_package author.calendar-sync" } },
        { "cancel the install", install_sample(), 1, {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.app->set_pending(c.pending);
        w.heard.clear();
        // The answer is handed over by its number, with no frame drawn and no pointer moved, so
        // this checks what each answer does and not where its button lies.
        w.app->resolve_pending(c.answer, w.headless.ctx(), 0.0);
        EXPECT_FALSE(w.app->pending()) << "every answer closes it";
        EXPECT_EQ(plugin_calls(w.heard), c.heard);
    }
}

} // namespace plugin_questions_tests
