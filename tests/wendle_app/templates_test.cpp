// Templates in the window: which notes are templates, filling one into the
// open note or a new one, waiting for the clipboard, plugins and questions,
// new notes from templates, giving a template to a folder, and the property
// that does it, set in open and closed notes.

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "fake_scripts.hpp"
#include "opened.hpp"
#include "support/eventually.hpp"
#include "wendle_app/app/pending.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_shared/utf8.hpp"

namespace templates_tests {

using namespace wendle_app;
using app::template_target::NewNote;
using app::template_target::Tab;
using wendle_plugin::store::Value;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;
namespace fs = std::filesystem;
namespace props = wendle_core::markdown::properties;

using wendle_test::Sent;

// A headless app over a set of note files, with a clock moved by hand and plugins whose scripts
// are played by a fake. Tests pass `clock` to the app themselves, so a deadline is reached by
// handing over a number and no test sleeps for it.
struct Window : Opened {
    // The time handed to the app. Only `frame` moves it; a test that wants a later moment for a
    // single call passes one, such as `clock + 10.0`, and leaves this as it is.
    double clock = 1.0;
    /// The plugins whose scripts run; a call to any other isn't sent.
    wendle_test::FakeScripts scripts;

    // Sets up three kinds of plugin: `my_plugin` has a registered function and a running script,
    // `stopped` has the function but no running script, and `other.plugin` runs but registers
    // nothing, which makes it fit to send an answer to a call that isn't its own.
    explicit Window(Files const& files)
        : Opened(files)
    {
        // The key is the name a template writes after `tp.`; the value pairs the plugin's id with
        // the functions that may be called.
        app->plugins_mut().template_spaces["my_plugin"] = { "author.my-plugin", { "greet" } };
        app->plugins_mut().template_spaces["stopped"] = { "gone.stopped", { "greet" } };
        for (char const* plugin : { "author.my-plugin", "other.plugin" })
            scripts.run(app->plugins_mut(), plugin);
    }
    std::vector<Sent> const& sent() { return scripts.sent(); }

    // Runs one frame of the app, `step` after the last. The clock moves before the frame and stays
    // moved, so later calls that pass `clock` agree with the time the app last saw.
    gui::FullOutput const& frame(double step = 0.5)
    {
        gui::input::RawInput raw;
        clock += step;
        raw.time = clock;
        return headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }

    std::string text(std::string const& name) { return tab(name)->editor->document.text().to_string(); }
    // The head of the primary selection, counted in characters, so it can be compared with
    // `char_at` and not with a byte offset from `find`.
    std::size_t caret(std::string const& name)
    {
        auto const& doc = tab(name)->editor->document;
        return doc.selections().at(doc.primary()).head;
    }
    // The text of the toast, or nothing when none shows, so a missing toast fails a comparison
    // instead of being dereferenced.
    std::optional<std::string> toast() const
    {
        return app->toast() ? std::optional(app->toast()->first) : std::nullopt;
    }
    fs::path at(std::string const& name) const { return notes / name; }
    // Opens the note and starts the template on its tab, found by id. A template with nothing to
    // wait for is already filled in when this returns; otherwise its run is left in `runs()`.
    void run_into(std::string const& note, std::string const& tpl)
    {
        std::uint64_t const id = open(note);
        app->run_template(at(tpl), Tab { id }, std::nullopt, clock);
    }
    // The runs that still wait for something. Empty means that each one has filled its text in or
    // was dropped.
    std::vector<app::TemplateRun> const& runs() const { return app->template_runs().runs; }
    // The i-th message sent to a plugin, as a template call. Both `at` and `std::get` throw, so a
    // missing message or one of another kind fails the test.
    wendle_script::to_script::Template const& call(std::size_t i)
    {
        return std::get<wendle_script::to_script::Template>(sent().at(i).message);
    }
};

// The character place of the first `marker` in `text`.
std::size_t char_at(std::string const& text, std::string_view marker)
{
    // Counts characters, not bytes: in "Été x" the marker "x" is at byte 6 but at character 4. If
    // the marker is missing, `substr` takes the whole text and the result is its full length.
    return wendle_shared::utf8::count_chars(std::string_view(text).substr(0, text.find(marker)));
}

// A subfolder comes ahead of the files beside it, so Deep/B.md is before A.md. The picture is left
// out, as are notes outside the folder.
TEST(Templates, AreTheNotesUnderTheTemplatesFolderInTreeOrder)
{
    struct Case {
        std::string setting;
        std::vector<std::string> expected;
    };
    // An empty setting falls back to "Templates", and spaces and slashes around a name are
    // dropped. The order matters: the last case leaves "Nowhere" set, and the toast checked after
    // the loop names it.
    std::vector<Case> const cases {
        { "", { "Templates/Deep/B.md", "Templates/A.md" } },
        { "  /Templates/ ", { "Templates/Deep/B.md", "Templates/A.md" } },
        { "Kit", { "Kit/C.md" } },
        { "Nowhere", {} },
    };
    Window w(Files { { "Templates/A.md", "a" }, { "Templates/Deep/B.md", "b" }, { "Templates/pic.png", "" },
        { "Kit/C.md", "c" }, { "Top.md", "" } });
    for (Case const& c : cases) {
        // One window serves all the cases, so a changed setting has to count at the very next call
        // to `templates()`.
        w.app->settings_mut().templates_folder = c.setting;
        std::vector<fs::path> expected;
        for (std::string const& name : c.expected)
            expected.push_back(w.at(name));
        EXPECT_EQ(w.app->templates(), expected) << c.setting;
    }
    // With none, the picker says where they go instead of opening.
    w.app->open_template_picker("template-insert", "Insert template");
    EXPECT_EQ(w.toast(), "No templates yet: put notes in \u201cNowhere\u201d (Settings, Daily notes, says where)");
    EXPECT_FALSE(w.app->chrome().palette);
}

// The title filled in is that of the note receiving the text, not the template's, and the cursor
// mark leaves no text behind.
TEST(Templates, FillIntoTheOpenNoteAtItsCaretOverTheSelection)
{
    Window w(Files { { "Note.md", "Hello world" }, { "Templates/Sign.md", "[{{title}} <% tp.file.cursor() %>é]" } });
    std::uint64_t const id = w.open("Note.md");
    // Characters 6 to 11 are "world", which the filled text replaces. The caret then belongs at
    // 12, just before the é: "Hello [Note " is twelve characters long.
    w.tab("Note.md")->editor->document.set_selection(wendle_core::document::Selection::range(6, 11));
    w.app->run_template(w.at("Templates/Sign.md"), Tab { id }, std::nullopt, w.clock);
    EXPECT_EQ(w.text("Note.md"), "Hello [Note é]");
    EXPECT_EQ(w.caret("Note.md"), char_at(w.text("Note.md"), "é"));
    EXPECT_TRUE(w.app->focus_editor_asked());
    EXPECT_TRUE(w.runs().empty());

    // "Insert template" wants an open note.
    w.app->close(*w.app->tabs().index_of_path(w.at("Note.md")), w.clock);
    // The tab is closed by now, so the pick has no target and must end in a toast.
    w.app->template_picked("template-insert", w.at("Templates/Sign.md").string());
    EXPECT_EQ(w.toast(), "Open a note to put a template in");
}

// A template file that starts with a byte-order mark gives its text without
// it: inside a note the mark would be a stray character, and ahead of a new
// note's front matter it would hide the block.
TEST(Templates, LeaveTheByteOrderMarkOfTheirFileBehind)
{
    Window w(Files { { "Note.md", "Hello" }, { "Templates/Sign.md", "\xEF\xBB\xBF[signed] " },
        { "Templates/Front.md", "\xEF\xBB\xBF---\ntitle: T\n---\nbody" } });
    // The note was just opened and its caret is at the start, so the text lands ahead of "Hello".
    w.run_into("Note.md", "Templates/Sign.md");
    EXPECT_EQ(w.text("Note.md"), "[signed] Hello");
    fs::path const made = w.at("Untitled.md");
    w.app->run_template(w.at("Templates/Front.md"), NewNote { made, true }, std::nullopt, w.clock);
    std::string const written = read_file(made);
    EXPECT_TRUE(written.starts_with("---\ntitle: T\n")) << written;
    // The start and the end are checked apart because the app adds a property of its own between
    // the title and the closing line.
    EXPECT_TRUE(written.ends_with("---\nbody")) << written;
}

// Covers the three shapes a template can have at its top: no front matter, a block of its own, and
// a block that is opened but never closed.
TEST(Templates, IntoANewNoteTheFrontMatterNamesTheTemplateAndTheCursorFollows)
{
    struct Case {
        char const* name;
        char const* tpl;
        /// The new-note front matter comes first.
        bool prefixed;
        // Whether the written note has a `template` property linking back to the template.
        bool named;
    };
    // A plain template gets the whole new-note block. One with its own block gets only the
    // `template` property added to it. An unclosed one gets neither, as there is no block to add
    // to. The accents ahead of the cursor mark make byte and character places differ, so mixing
    // them up would show.
    std::vector<Case> const cases {
        { "plain", "Été <% tp.file.cursor() %>x", true, true },
        { "own front matter", "---\ntitle: Café ünï\n---\nÉté <% tp.file.cursor() %>x", false, true },
        { "unclosed", "---\ntitle: Café\nÉté <% tp.file.cursor() %>x", false, false },
    };
    for (Case const& c : cases) {
        Window w(Files { { "Templates/Meeting.md", c.tpl } });
        // The property "made" is a marker: it is found in the note only if the new-note front
        // matter was put in.
        w.app->settings_mut().suggested_properties.emplace_back("made", "created");
        fs::path const made = w.at("Untitled.md");
        w.app->run_template(w.at("Templates/Meeting.md"), NewNote { made, true }, std::nullopt, w.clock);
        std::string const written = read_file(made);
        ASSERT_NE(w.tab("Untitled.md"), nullptr) << c.name;
        // The open tab and the file must hold the same text from the start.
        EXPECT_EQ(w.text("Untitled.md"), written) << c.name;
        EXPECT_EQ(written.find("made:") != std::string::npos, c.prefixed) << c.name;
        props::FrontMatter const block = props::FrontMatter::parse(written);
        auto const named = std::find_if(block.properties.begin(), block.properties.end(),
            [](props::Property const& p) { return p.key == "template"; });
        EXPECT_EQ(named != block.properties.end(), c.named) << c.name;
        // The unclosed case has no such property, so the iterator may be the end and can't be read
        // without this check.
        if (named != block.properties.end()) {
            EXPECT_EQ(named->value, props::Value(props::Text("[[Meeting]]"))) << c.name;
        }
        // The place is counted in the whole note, so the caret must have moved down by the front
        // matter put ahead of the template's text. The "x" after the mark has to be the first one
        // in the note.
        EXPECT_EQ(w.caret("Untitled.md"), char_at(written, "x")) << c.name;
        EXPECT_TRUE(w.tab("Untitled.md")->follows_heading) << c.name;
    }
}

// Walks through four cases in one note: no clipboard field, a reader that answers, one that stays
// silent, and one that can't start. Each fill adds to the same text, so each expected string
// builds on the one before.
TEST(Templates, TheClipboardIsReadOffTheFrameOnlyWhenTheTemplateSaysSo)
{
    // The reader threads the run starts, held until the test lets them go.
    std::vector<std::function<void()>> started;
    // Declared before the window, as `started` is, so both outlive the app, which keeps a callback
    // that refers to them.
    bool can_start = true;
    Window w(Files {
        { "Note.md", "" }, { "Templates/Paste.md", "[{{clipboard}}]" }, { "Templates/Loud.md", "{{Clipboard}}" } });
    auto clocks = app::Clocks {};
    // Keeps the job instead of running it and reports whether a reader could start. It refers to
    // `can_start` itself, so changing that later changes what the app is told.
    clocks.spawn = [&](std::function<void()> job) {
        if (!can_start)
            return false;
        started.push_back(std::move(job));
        return true;
    };
    w.app->set_clocks(clocks);

    // Another letter case is no mention: nothing is read, and it fills at
    // once (an unknown field stays as written).
    w.run_into("Note.md", "Templates/Loud.md");
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(w.runs().empty());

    // A reader that answers: the frame serves the clipboard, the run fills.
    w.run_into("Note.md", "Templates/Paste.md");
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(w.runs().size(), 1u);
    // The job gets a thread of its own because it waits for the clipboard, which the loop below
    // serves from this one.
    std::thread reader(started.back());
    (void)wendle_test::eventually([&] { return w.runs().empty(); },
        [&] {
            (void)w.app->clipboard_desk()->serve([] { return app::ClipboardText(std::string("pasted")); });
            // The clock hasn't moved since the run began, so it is the answer that finishes the
            // run and not the deadline.
            w.app->finish_templates(w.clock);
        });
    // A thread must be joined before it is destroyed, or the program is terminated.
    reader.join();
    // The second text follows the first because the caret was left behind "{{Clipboard}}".
    EXPECT_EQ(w.text("Note.md"), "{{Clipboard}}[pasted]");

    // A silent reader: the run waits, the frame asks to be woken at the
    // deadline, and at four seconds it fills with an empty clipboard.
    w.tab("Note.md")->editor->document.set_selection(wendle_core::document::Selection::caret(0));
    // The reader is started but its job is never run, so no answer can come.
    w.run_into("Note.md", "Templates/Paste.md");
    ASSERT_EQ(w.runs().size(), 1u);
    gui::FullOutput const& out = w.frame(0.5);
    // The delay may be shorter than the full wait, but a longer one would let the deadline pass
    // with no frame to notice it.
    EXPECT_LE(out.repaint_delay, app::TEMPLATE_WAIT);
    EXPECT_EQ(w.runs().size(), 1u);
    // Passing the run's own deadline shows that a time equal to it already counts as reached.
    w.app->finish_templates(w.runs().front().deadline);
    EXPECT_TRUE(w.runs().empty());
    EXPECT_EQ(w.text("Note.md"), "[]{{Clipboard}}[pasted]");
    started.clear();

    // A reader that can't start: the clipboard is empty at once.
    can_start = false;
    w.tab("Note.md")->editor->document.set_selection(wendle_core::document::Selection::caret(0));
    // With no reader there is nothing to wait for, so the run never reaches the list and "[]" goes
    // in at once.
    w.run_into("Note.md", "Templates/Paste.md");
    EXPECT_TRUE(w.runs().empty());
    EXPECT_EQ(w.text("Note.md"), "[][]{{Clipboard}}[pasted]");
}

// Of the four calls in the template just one can be sent. The others name an unknown plugin, a
// function that isn't registered, and a plugin that isn't running.
TEST(Templates, PluginCallsAreSentAndAnsweredByTheirOwnPluginOnly)
{
    Window w(Files { { "Work/Note.md", "" },
        { "Templates/Ask.md",
            "<% tp.my_plugin.greet(3, 2.5, 1000000000000000, 999999999999999, \"x\", [1, true]) %>|<% "
            "tp.nobody.greet() %>|"
            "<% tp.my_plugin.other() %>|<% tp.stopped.greet() %>" } });
    w.run_into("Work/Note.md", "Templates/Ask.md");
    // Only the registered function of a running plugin is called.
    ASSERT_EQ(w.sent().size(), 1u);
    EXPECT_EQ(w.sent()[0].plugin, "author.my-plugin");
    wendle_script::to_script::Template const& call = w.call(0);
    EXPECT_EQ(call.function, "greet");
    // The run took id 1, its first call 2.
    ASSERT_EQ(w.runs().size(), 1u);
    EXPECT_EQ(w.runs()[0].id, 1u);
    EXPECT_EQ(call.id, 2u);
    // A whole number stays an integer below 10^15 and becomes a float from there on:
    // 999999999999999 is sent as an integer, 1000000000000000 as 1e15. The note's path and folder
    // are relative to the notes folder, and the title has no extension.
    Value const expected(Value::Table {
        { "args",
            Value(Value::List { Value(std::int64_t { 3 }), Value(2.5), Value(1e15),
                Value(std::int64_t { 999999999999999 }), Value("x"),
                Value(Value::List { Value(std::int64_t { 1 }), Value(true) }) }) },
        { "id", Value(std::int64_t { 2 }) },
        { "note",
            Value(Value::Table {
                { "folder", Value("Work") }, { "path", Value("Work/Note.md") }, { "title", Value("Note") } }) },
    });
    EXPECT_EQ(call.argument, expected);

    // Another plugin's answer to the call is no answer; the owner's is.
    w.app->template_value("other.plugin", call.id, "wrong");
    EXPECT_EQ(w.runs().size(), 1u);
    // The call is matched by plugin and id together; the same id from the other plugin left the
    // run waiting.
    w.app->template_value("author.my-plugin", call.id, "hi");
    EXPECT_TRUE(w.runs().empty());
    // The three calls that weren't sent fill as empty text, which leaves only the bars between
    // them.
    EXPECT_EQ(w.text("Work/Note.md"), "hi|||");
}

// Here the answer comes as a message from the script, so the frame has to take it in and finish
// the run, with no direct call to `template_value`.
TEST(Templates, APluginsScriptAnswersItsCallThroughTheFrame)
{
    Window w(Files { { "Work/Note.md", "" }, { "Templates/Hi.md", "<% tp.my_plugin.greet() %>!" } });
    w.run_into("Work/Note.md", "Templates/Hi.md");
    ASSERT_EQ(w.sent().size(), 1u);
    w.scripts.say("author.my-plugin", wendle_script::from_script::TemplateText { "hello", w.call(0).id });
    // One frame moves the clock by 0.5, well short of the wait, so the text can only come from the
    // answer.
    w.frame();
    EXPECT_TRUE(w.runs().empty());
    EXPECT_EQ(w.text("Work/Note.md"), "hello!");
}

// Neither call is answered, so both runs last until their time is up and then fill with nothing in
// place of the call.
TEST(Templates, RunsOfOneFrameFinishInOrderAtTheirDeadline)
{
    Window w(Files { { "Note.md", "" }, { "Templates/A.md", "A<% tp.my_plugin.greet() %>" },
        { "Templates/B.md", "B<% tp.my_plugin.greet() %>" } });
    w.run_into("Note.md", "Templates/A.md");
    w.run_into("Note.md", "Templates/B.md");
    ASSERT_EQ(w.runs().size(), 2u);
    // Both runs began at the same clock and so are due together; the second one's deadline does
    // for both.
    double const deadline = w.runs()[1].deadline;
    w.app->finish_templates(deadline - 0.01);
    EXPECT_EQ(w.runs().size(), 2u);
    w.app->finish_templates(deadline);
    EXPECT_TRUE(w.runs().empty());
    // "AB" and not "BA": the runs finish in the order they began, each leaving the caret behind
    // its text.
    EXPECT_EQ(w.text("Note.md"), "AB");
    // A late answer finds nothing waiting and changes nothing.
    w.app->template_value("author.my-plugin", w.call(0).id, "late");
    EXPECT_EQ(w.text("Note.md"), "AB");
}

// A template with questions holds its run open until the dialog is resolved. The first part
// answers it, the second ends it in two ways.
TEST(Templates, QuestionsWaitForTheirDialog)
{
    char const* const asks
        = "<% tp.system.prompt(\"Who?\", \"Ann\") %>/<% tp.system.suggester([\"One\", \"Two\"], [\"1\", \"2\"]) %>";
    Window w(Files { { "Note.md", "" }, { "Templates/Ask.md", asks }, { "Templates/Plain.md", "plain " } });

    // Answered: the typed answers are filled in.
    w.run_into("Note.md", "Templates/Ask.md");
    ASSERT_TRUE(w.app->pending());
    // This points into the app's pending question and is used again further down, so the two
    // templates run in between must leave that question in place.
    auto* fill = std::get_if<app::pending::Fill>(&*w.app->pending_mut());
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->name, "Ask");
    // The answers start out as the defaults: the prompt's own, and the first option's value "1",
    // not its label "One".
    EXPECT_EQ(fill->answers, (std::vector<std::string> { "Ann", "1" }));
    EXPECT_EQ(w.runs().size(), 1u);
    // A template that asks nothing still runs meanwhile; one that asks is refused.
    w.run_into("Note.md", "Templates/Plain.md");
    EXPECT_EQ(w.text("Note.md"), "plain ");
    w.run_into("Note.md", "Templates/Ask.md");
    EXPECT_EQ(w.toast(), "Answer the dialog that's open first");
    EXPECT_EQ(w.runs().size(), 1u);
    fill->answers = { "Bo", "2" };
    // Choice 0 confirms the dialog and choice 1, used below, cancels it.
    w.app->resolve_pending(0, w.headless.ctx(), 0.0);
    // The answers changed in the dialog are used, and they land behind the "plain " that was put
    // in meanwhile.
    EXPECT_EQ(w.text("Note.md"), "plain Bo/2");
    EXPECT_TRUE(w.runs().empty());

    // Cancelled, or dropped for another question: the run is gone for good.
    for (bool cancel : { true, false }) {
        w.run_into("Note.md", "Templates/Ask.md");
        ASSERT_EQ(w.runs().size(), 1u);
        if (cancel)
            w.app->resolve_pending(1, w.headless.ctx(), 0.0);
        else
            w.app->set_pending(app::pending::Opening { w.at("x") });
        EXPECT_TRUE(w.runs().empty()) << cancel;
        // Takes away the question set in the second pass.
        w.app->clear_pending();
        // Ten seconds on is past any wait, so a run that had merely been hidden would fill now and
        // change the text.
        w.app->finish_templates(w.clock + 10.0);
        EXPECT_EQ(w.text("Note.md"), "plain Bo/2") << cancel;
    }
}

TEST(Templates, AChoiceShowsTheOptionWhoseValueIsTheAnswer)
{
    // The first list is what the dialog shows, the second the value each option gives.
    wendle_core::templates::Suggester const choice { "", { "One", "Two", "Three" }, { "1", "2", "3" } };
    struct Case {
        std::string answer;
        std::size_t shown;
    };
    // An answer is looked up among the values only: "3" gives place 2, while "Two" is a label and
    // falls back to the first option, as the empty answer does.
    for (Case const& c : std::vector<Case> { { "2", 1 }, { "3", 2 }, { "1", 0 }, { "Two", 0 }, { "", 0 } })
        EXPECT_EQ(app::chosen_option(choice, c.answer), c.shown) << c.answer;
}

TEST(Templates, NewNoteFromTemplateGoesWhereItsFolderLineSays)
{
    struct Case {
        std::string line;
        std::string made;
    };
    // A folder inside the notes is used, with or without slashes around it. A path that climbs out
    // of the notes, one with a drive letter, or no such line at all puts the note beside the open
    // one, in Side.
    std::vector<Case> const cases {
        { "template-for: Projects/Work", "Projects/Work/Untitled.md" },
        { "template-for: /Projects/Work/", "Projects/Work/Untitled.md" },
        { "template-for: Projects/../../Out", "Side/Untitled.md" },
        { "template-for: C:/Work", "Side/Untitled.md" },
        { "title: none", "Side/Untitled.md" },
    };
    for (Case const& c : cases) {
        // The open note in Side is what the fallback cases go by. The Untitled.md already in
        // Projects/Work must not be overwritten.
        Window w(Files { { "Side/Open.md", "" }, { "Projects/Work/Untitled.md", "taken" },
            { "Templates/T.md", "---\n" + c.line + "\n---\nbody {{title}}\n" } });
        (void)w.open("Side/Open.md");
        w.app->new_from_template(w.at("Templates/T.md"), std::nullopt);
        std::string made = c.made;
        // The name is taken there, so the new note gets the next free one.
        if (made.starts_with("Projects"))
            made = "Projects/Work/Untitled 2.md";
        ASSERT_TRUE(fs::exists(w.at(made))) << c.line;
        std::string const text = read_file(w.at(made));
        // Both "Untitled" and "Untitled 2" match, so one check does for all the cases.
        EXPECT_NE(text.find("body Untitled"), std::string::npos) << c.line;
        // The line says something about the template, so it isn't carried into notes made from it.
        EXPECT_EQ(text.find("template-for"), std::string::npos) << c.line;
    }

    // The picker's folder wins over the line; a folder that can't be made is told.
    Window w(Files { { "Blocked", "a file" }, { "Templates/T.md", "---\ntemplate-for: Projects\n---\nx" } });
    // "Blocked" is a file, so no folder can be made beneath it.
    w.app->template_runs_mut().next_folder = w.at("Blocked/Sub");
    w.app->template_picked("template-new", w.at("Templates/T.md").string());
    ASSERT_TRUE(w.toast());
    EXPECT_TRUE(w.toast()->starts_with("Couldn't make the folder: ")) << *w.toast();
    // The chosen folder is used up even when making it fails; left behind, it would send the next
    // new note there too.
    EXPECT_FALSE(w.app->template_runs().next_folder);
}

TEST(Templates, PickersDescribeTemplatesAndTheFoldersOnOffer)
{
    Window w(Files { { "Templates/Meetings/Weekly/Sync.md", "---\ntemplate-for: Projects\n---\n" },
        { "Templates/Plain.md", "" }, { "Projects/p.md", "" }, { "Areas/Home/h.md", "" } });
    w.app->open_template_picker("template-new", "New note from template");
    ASSERT_TRUE(w.app->chrome().palette && w.app->chrome().palette->picker);
    // Refers to the palette that is open now, so it is read only until the next picker replaces
    // it.
    wendle_ui::palette::Picker const& templates = *w.app->chrome().palette->picker;
    EXPECT_EQ(templates.kind, "template-new");
    ASSERT_EQ(templates.choices.size(), 2u);
    EXPECT_EQ(templates.choices[0].label, "Sync");
    // The detail gives the folders between the templates folder and the note, then the folder the
    // template is given to. A template right in the templates folder with no such line has an
    // empty detail.
    EXPECT_EQ(templates.choices[0].detail, "Meetings \u203a Weekly \u00b7 for Projects");
    EXPECT_EQ(templates.choices[1].detail, "");

    w.app->open_template_for_picker(w.at("Templates/Meetings/Weekly/Sync.md"));
    wendle_ui::palette::Picker const& folders = *w.app->chrome().palette->picker;
    EXPECT_EQ(folders.kind, "template-for");
    EXPECT_EQ(folders.title, "Start new notes with \u201cSync\u201d in");
    // Each choice is flattened to value:label, with a star on the current one, so a single
    // comparison checks order, values and mark.
    std::vector<std::string> labels;
    for (auto const& choice : folders.choices)
        labels.push_back(choice.value + ":" + choice.label + (choice.current ? "*" : ""));
    // The values are places in the list of folders, with nested ones such as Home counted too. The
    // templates folder and those inside it aren't offered.
    EXPECT_EQ(labels, (std::vector<std::string> { "none:No folder", "0:Areas", "1:Home", "2:Projects*" }));
    EXPECT_EQ(folders.choices[0].detail, "It stops starting new notes");

    // With no folder but the templates', and none given, there is nothing to offer.
    Window bare(Files { { "Templates/T.md", "" }, { "Top.md", "" } });
    bare.app->open_template_for_picker(bare.at("Templates/T.md"));
    EXPECT_EQ(bare.toast(), "Make a folder first: a template starts each new note made in one");
}

TEST(Templates, GivingAFolderTakesItFromTheTemplateThatHadIt)
{
    Window w(Files { { "Templates/Old.md", "---\ntemplate-for: Projects\n---\nold" },
        { "Templates/Meeting.md", "meeting" }, { "Projects/p.md", "" }, { "Other/o.md", "" } });
    // Opens the picker before each pick, because a value like "1" means a place among the folders
    // on offer.
    auto pick = [&](std::string const& value) {
        w.app->open_template_for_picker(w.at("Templates/Meeting.md"));
        w.app->template_picked("template-for", value);
    };
    // Folders on offer: Other (0), Projects (1).
    pick("1");
    EXPECT_EQ(w.toast(), "New notes in Projects start from \u201cMeeting\u201d now, not \u201cOld\u201d");
    // The property was the only one in Old's block, so the block goes with it and just the text is
    // left.
    EXPECT_EQ(read_file(w.at("Templates/Old.md")), "old");
    EXPECT_EQ(read_file(w.at("Templates/Meeting.md")), "---\ntemplate-for: Projects\n---\nmeeting");
    EXPECT_EQ(w.app->folder_template(w.at("Projects")), w.at("Templates/Meeting.md"));
    // Choices are "none", "0", "1": anything else is no folder.
    for (std::string const bad : { "none", "7", "x1", "" }) {
        // Gives the folder again on each pass, so there is something for the next pick to take
        // away.
        pick("1");
        pick(bad);
        EXPECT_EQ(w.toast(), "\u201cMeeting\u201d doesn't start new notes in a folder now") << bad;
        EXPECT_EQ(read_file(w.at("Templates/Meeting.md")), "meeting") << bad;
    }
    pick("0");
    EXPECT_EQ(w.toast(), "New notes in Other start from \u201cMeeting\u201d");

    // A front matter that never closes can't be changed.
    wendle_test::write_file(w.at("Templates/Meeting.md"), "---\ntitle: x\n");
    w.app->set_template_for(w.at("Templates/Meeting.md"), "Other");
    EXPECT_EQ(w.toast(), "Couldn't change \u201cMeeting\u201d: its front matter never closes");
}

TEST(Templates, ANewUserMakesTodaysNoteFromATemplate)
{
    Window w(Files { { "Templates/Day.md", "# Day {{date}}\n" } });
    gui::Context& ctx = w.headless.ctx();
    w.app->run_command(ctx, wendle_ui::keymap::Command::NewFromTemplate, w.clock);
    ASSERT_TRUE(w.app->chrome().palette && w.app->chrome().palette->picker);
    // A copy, so its kind and value stay good whatever the pick does to the palette.
    wendle_ui::palette::Picker const picker = *w.app->chrome().palette->picker;
    EXPECT_EQ(picker.title, "New note from template");
    ASSERT_EQ(picker.choices.size(), 1u);
    EXPECT_EQ(picker.choices[0].label, "Day");
    w.app->template_picked(picker.kind, picker.choices[0].value);

    wendle_core::templates::Context today;
    today.date = wendle_core::daily::today();
    // The expected heading is filled by the same template code with today's date, so the test
    // doesn't fix how a date is written.
    std::string const heading = wendle_core::templates::parse("# Day {{date}}").fill(today, {}).text;
    ASSERT_NE(w.tab("Untitled.md"), nullptr);
    std::string const made = read_file(w.at("Untitled.md"));
    EXPECT_NE(made.find(heading + "\n"), std::string::npos) << made;
    EXPECT_NE(made.find("template: \"[[Day]]\""), std::string::npos) << made;
}

TEST(NoteProperty, IsSetInTheFileOrInTheOpenTab)
{
    struct Case {
        char const* name;
        std::string before;
        std::optional<std::string> value;
        std::string after;
    };
    // Removing the last property removes the block too, and removing one that is absent changes
    // nothing and is no error.
    std::vector<Case> const cases {
        { "added before the text", "# Plan\n", "Work", "---\ntemplate-for: Work\n---\n# Plan\n" },
        { "replaced in place", "---\na: 1\ntemplate-for: Old\nb: 2\n---\nx", "Work",
            "---\na: 1\ntemplate-for: Work\nb: 2\n---\nx" },
        { "the only one removed", "---\ntemplate-for: Old\n---\nx", std::nullopt, "x" },
        { "absent, removed", "---\na: 1\n---\nx", std::nullopt, "---\na: 1\n---\nx" },
    };
    for (Case const& c : cases) {
        // Each case runs on a closed note, where the file is written, and on an open one, where
        // only the editor's text changes.
        for (bool const open : { false, true }) {
            Window w(Files { { "Plan.md", c.before } });
            if (open)
                (void)w.open("Plan.md");
            // Drops what was heard while the window was set up, so only events from the call
            // itself are checked.
            w.heard.clear();
            std::optional<props::Value> value;
            if (c.value)
                value = props::Text(*c.value);
            // Nothing returned means success; a failure returns its reason as text.
            EXPECT_EQ(w.app->set_note_property(w.at("Plan.md"), value), std::nullopt) << c.name;
            if (open) {
                EXPECT_EQ(w.text("Plan.md"), c.after) << c.name;
                // The file keeps its old text and no save is announced, since the change is still
                // an unsaved edit in the tab.
                EXPECT_EQ(read_file(w.at("Plan.md")), c.before) << c.name;
                EXPECT_TRUE(w.take("publish").empty()) << c.name;
            } else {
                EXPECT_EQ(read_file(w.at("Plan.md")), c.after) << c.name;
                EXPECT_EQ(w.take("publish"), (std::vector<std::string> { "publish note.saved" })) << c.name;
                // A closed note has no tab to keep it current, so the call itself has to bring the
                // index up to date and mark it as changed.
                ASSERT_NE(w.app->index().meta(w.at("Plan.md")), nullptr);
                EXPECT_TRUE(w.app->index().dirty());
            }
        }
    }
    // A closed note's new text is what search finds from then on.
    {
        Window w(Files { { "Plan.md", "# Plan\n" } });
        std::vector<std::function<void()>> jobs;
        app::Clocks clocks;
        // Jobs are gathered here and run by hand below, so the test decides when the reading of
        // the notes happens.
        clocks.spawn = [&](std::function<void()> job) {
            jobs.push_back(std::move(job));
            return true;
        };
        w.app->set_clocks(clocks);
        (void)w.app->refresh_corpus("/x");
        // `std::exchange` takes the list out first, so a job that starts another adds to a fresh
        // list and not to the one being walked.
        for (std::function<void()>& job : std::exchange(jobs, {}))
            job();
        // The frame takes in what the jobs read; before it the corpus could still be empty, and
        // the check after it guards against that.
        w.frame();
        ASSERT_FALSE(w.app->corpus().docs().empty());
        EXPECT_EQ(w.app->set_note_property(w.at("Plan.md"), props::Text("Work")), std::nullopt);
        std::optional<std::string> found;
        for (auto const& [path, text] : w.app->corpus().holding("template-for"))
            if (path == w.at("Plan.md"))
                found = text;
        EXPECT_EQ(found, "---\ntemplate-for: Work\n---\n# Plan\n");
    }
    // An unclosed block changes nothing, open or not.
    for (bool const open : { false, true }) {
        Window w(Files { { "Plan.md", "---\na: 1\nbody" } });
        if (open)
            (void)w.open("Plan.md");
        EXPECT_EQ(w.app->set_note_property(w.at("Plan.md"), props::Text("W")), "its front matter never closes");
        EXPECT_EQ(read_file(w.at("Plan.md")), "---\na: 1\nbody");
    }
}

TEST(NoteProperty, ScriptsGetTextsListsOrTheTrimmedRawText)
{
    // The third value is neither a plain text nor a list, so scripts get it as written, less the
    // spaces around it.
    props::FrontMatter const block = props::FrontMatter::parse("---\na: one\nb: [x, y]\nc:  {odd: 1}  \n---\n");
    ASSERT_EQ(block.properties.size(), 3u);
    EXPECT_EQ(app::property_value(block.properties[0]), Value("one"));
    EXPECT_EQ(app::property_value(block.properties[1]), Value(Value::List { Value("x"), Value("y") }));
    EXPECT_EQ(app::property_value(block.properties[2]), Value("{odd: 1}"));

    struct Case {
        char const* id;
        char const* space;
    };
    // The name used after `tp.` is the part of the id behind its last dot, with dashes turned into
    // underscores. An id without a dot is used whole, and one ending in a dot gives an empty name.
    for (Case const& c : std::vector<Case> {
             { "author.my-plugin", "my_plugin" }, { "solo", "solo" }, { "a.b.c-d-e", "c_d_e" }, { "end.", "" } })
        EXPECT_EQ(app::template_namespace(c.id), c.space) << c.id;
}

TEST(Templates, TheFrameWakesForTheSoonestDeadlineOfAnsweredRunsThatCanCome)
{
    double const never = std::numeric_limits<double>::infinity();
    struct Case {
        char const* what;
        // Each run: answered, deadline.
        std::vector<std::pair<bool, double>> runs;
        std::optional<double> soonest;
    };
    // The run due at 1.0 is passed over because its questions are still open, so 4.0 is the
    // soonest. A deadline at infinity counts as none, since there is no moment to wake for.
    std::vector<Case> const cases {
        { "no run", {}, std::nullopt },
        { "a run still asking its questions", { { false, 3.0 } }, std::nullopt },
        { "the soonest of the answered", { { true, 5.0 }, { false, 1.0 }, { true, 4.0 } }, 4.0 },
        { "a deadline that never comes", { { true, never } }, std::nullopt },
        { "beside one that does", { { true, never }, { true, 7.0 } }, 7.0 },
    };
    for (Case const& c : cases) {
        // `next_deadline` is worked out from the list of runs alone, so no window is needed here.
        wendle_app::app::Templates templates;
        for (auto const& [answered, deadline] : c.runs) {
            wendle_app::app::TemplateRun run;
            run.answered = answered;
            run.deadline = deadline;
            templates.runs.push_back(std::move(run));
        }
        EXPECT_EQ(templates.next_deadline(), c.soonest) << c.what;
    }
}

} // namespace templates_tests
