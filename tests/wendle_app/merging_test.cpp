// Extracting a selection into a note of its own and duplicating a note; the
// texts of titles and merges on their own.

#include <gtest/gtest.h>

#include "screen.hpp"
#include "wendle_app/app/merging.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"

namespace merging_tests {

namespace fs = std::filesystem;
using wendle_app::app::extracted_title;
using wendle_app::app::merged_text;
using wendle_core::document::Selection;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;
using wendle_test::Screen;

// An empty optional gives an empty string, so a check made while no toast is up fails with a
// readable mismatch instead of dereferencing nothing.
std::string toast(Opened& o)
{
    return o.app->toast() ? o.app->toast()->first : std::string();
}

// Each row pairs the selected text with the title it must give, from markdown prefixes and tags
// down to the length limit.
TEST(ExtractedTitle, CleansTheFirstLineInOrder)
{
    std::string const long_line = "Caf\u00e9s cr\u00e8me br\u00fbl\u00e9e na\u00efve r\u00e9sum\u00e9 "
                                  "fa\u00e7ade \u00e9l\u00e8ve \u00e0 la carte d\u00e9j\u00e0 vu encore";
    // Blank lines are skipped until one has text, then heading marks, quote and list marks, any
    // run of checkboxes and HTML tags go. Punctuation is stripped at the end but kept inside, as
    // the comma after "go" shows. A line with nothing left, such as "###", falls back to
    // "Untitled". Seventy x's have no space to fall back to and are cut hard at 60.
    std::pair<std::string, std::string> const cases[] = {
        { "### [ ] <b>Plan</b> the launch:,;.", "Plan the launch" },
        { "\n  \r\n> - [x] Done thing\nsecond", "Done thing" },
        { "[ ] [ ] [x] [x] twice", "twice" },
        { "[x] [ ] boxes go, brackets too", "boxes go, brackets too" },
        { "x <span class=\"k\">y</span> z", "x y z" },
        { "###", "Untitled" },
        { "   \n\t", "Untitled" },
        { long_line,
            "Caf\u00e9s cr\u00e8me br\u00fbl\u00e9e na\u00efve r\u00e9sum\u00e9 fa\u00e7ade \u00e9l\u00e8ve \u00e0 la "
            "carte" },
        { std::string(70, 'x'), std::string(60, 'x') },
    };
    for (auto const& [selected, title] : cases)
        EXPECT_EQ(extracted_title(selected), title) << selected;
}

// The function returns just the text to append, not the whole merged note, so the expected strings
// leave out the target.
TEST(MergedText, ABlankLineBetweenUnlessTheTargetEndsALine)
{
    struct Case {
        char const* into;
        char const* body;
        char const* appended;
    };
    // Newlines around the body are dropped first, then the separator and one closing newline are
    // added. "B" needs two newlines to get a blank line, while "B\n" has ended its line and needs
    // one. An empty target doesn't end a line, so it gets two as well. Spaces within the body's
    // own line stay, as in "  body  ".
    Case const cases[] = {
        { "B", "\n\nbody\n\n", "\n\nbody\n" },
        { "B\n", "body", "\nbody\n" },
        { "", "body", "\n\nbody\n" },
        { "B", "\n  body  \n", "\n\n  body  \n" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(merged_text(c.into, c.body), c.appended) << c.into << "|" << c.body;
}

TEST(ExtractToNote, MovesTheSelectionsIntoANoteAndLeavesALink)
{
    // The heading cleans to "Plan the launch", a name already taken in the same folder, so the new
    // note has to be numbered.
    Opened o(Files { { "Projects/Plan.md", "intro\n### Plan the launch.\nkeep\nsecond part\n" },
        { "Projects/Plan the launch.md", "taken\n" } });
    fs::path const& v = o.notes;
    o.open("Projects/Plan.md");
    wendle_core::document::Document& doc = o.tab("Projects/Plan.md")->editor->document;
    // Kept to compare with after the undo. The offsets below count from 0 with the end left out:
    // "intro" and its newline fill 0 to 5, the heading's 20 characters run from 6 to 26, and
    // "second part" runs from 32 to 43.
    std::string const before = doc.text().to_string();
    // "### Plan the launch." and "second part", chosen together.
    doc.set_selections({ Selection::range(6, 26), Selection::range(32, 43) });
    auto& heard = o.hear({ "note.created" });
    o.app->extract_to_note(1.0);

    fs::path const made = v / "Projects/Plan the launch 2.md";
    // The pieces are joined by one newline and keep their own markdown: the "###" and the full
    // stop go from the title, not from the text.
    EXPECT_EQ(read_file(made), "### Plan the launch.\nsecond part");
    // Each selection gets its own link, and the link carries the numbered name, since the plain
    // one would lead to the older note.
    EXPECT_EQ(doc.text().to_string(), "intro\n[[Plan the launch 2]]\nkeep\n[[Plan the launch 2]]\n");
    // Two selections make one note, so exactly one event is expected.
    EXPECT_EQ(Opened::taken(heard),
        (std::vector<wendle_plugin::events::Event> { wendle_plugin::events::NoteCreated { made } }));
    EXPECT_TRUE(wendle_core::vault::node_at(o.app->tree(), made)) << "walked again";
    o.app->notices()->update(0.0);
    // This has to stop the test, because back() on an empty list is undefined.
    ASSERT_FALSE(o.app->notices()->kept().empty());
    wendle_ui::notices::Notice const& notice = o.app->notices()->kept().back().notice;
    EXPECT_EQ(notice.text, "Moved it to \u201cPlan the launch 2\u201d");
    ASSERT_EQ(notice.actions.size(), 1u);
    EXPECT_EQ(notice.actions[0].first, "Open");
    // The action holds the path of the numbered note, so Open can't lead to the note that had the
    // name before.
    EXPECT_EQ(notice.actions[0].second, wendle_ui::notices::Act(wendle_ui::notices::act::Open { made }));

    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.text().to_string(), before) << "one undo step puts both back";

    struct Refused {
        char const* name;
        std::function<void()> arrange;
        char const* told;
    };
    // The rows run in order on the same app and keep each other's state. The second selects
    // everything first, so that a blank selection can't be the reason for its refusal. Closing the
    // tab comes last because the rows before it use the document and the tab.
    Refused const refused[] = {
        { "a blank selection", [&] { doc.set_selection(Selection::caret(0)); }, "Select what to move to a new note" },
        { "a read-only note",
            [&] {
                doc.select_all();
                o.tab("Projects/Plan.md")->read_only = true;
            },
            "This is only to read" },
        { "no note", [&] { o.app->close(0, 2.0); }, "Open a note first" },
    };
    for (Refused const& r : refused) {
        SCOPED_TRACE(r.name);
        r.arrange();
        o.app->extract_to_note(2.0);
        EXPECT_EQ(toast(o), r.told);
    }
}

TEST(Duplicate, CopiesToAFreeNoteNameAndOpensIt)
{
    Opened o(Files { { "Notes/a.txt", "plain text\n" }, { "Notes/n.md", "# N\n" } });
    fs::path const& v = o.notes;
    // The same source is copied twice: the first copy takes "a copy", so the second must move on
    // to "a copy 2". Both end in .md although the source is a .txt file.
    o.app->duplicate(v / "Notes/a.txt", 1.0);
    o.app->duplicate(v / "Notes/a.txt", 1.0);
    EXPECT_EQ(read_file(v / "Notes/a copy.md"), "plain text\n");
    EXPECT_EQ(read_file(v / "Notes/a copy 2.md"), "plain text\n");
    ASSERT_TRUE(o.app->front_tab());
    EXPECT_EQ(o.app->front_tab()->path, v / "Notes/a copy 2.md");

    // An open note is saved first, so the copy has what the tab shows.
    o.open("Notes/n.md");
    ASSERT_TRUE(o.tab("Notes/n.md")->editor->document.replace_range(0, 0, "typed "));
    o.app->duplicate(v / "Notes/n.md", 2.0);
    EXPECT_EQ(read_file(v / "Notes/n copy.md"), "typed # N\n");

    // The refusal must come before a file is made. "n copy.md" exists by now, so a copy made by
    // mistake would be "n copy 2.md".
    o.tab("Notes/n.md")->read_only = true;
    o.app->duplicate(v / "Notes/n.md", 3.0);
    EXPECT_EQ(toast(o), "This is only to read");
    EXPECT_FALSE(fs::exists(v / "Notes/n copy 2.md"));

    // The prefix alone is compared, as the rest of the toast is the reason for the failure.
    o.app->duplicate(v / "Notes/missing.md", 4.0);
    EXPECT_TRUE(toast(o).starts_with("Couldn't duplicate: ")) << toast(o);
    EXPECT_FALSE(fs::exists(v / "Notes/missing copy.md"));

    // The save of a new note names it after its heading: the copy is made
    // of the note under that name.
    o.app->new_note(v / "Notes", 5.0);
    ASSERT_TRUE(o.tab("Notes/Untitled.md"));
    ASSERT_TRUE(o.tab("Notes/Untitled.md")->editor->document.replace_range(0, 0, "# Idea\n"));
    // The path passed in is the old one, which the save replaces. Naming the copy from that
    // argument would give "Untitled copy.md" instead of "Idea copy.md".
    o.app->duplicate(v / "Notes/Untitled.md", 5.0);
    EXPECT_EQ(read_file(v / "Notes/Idea copy.md"), read_file(v / "Notes/Idea.md"));
    EXPECT_TRUE(read_file(v / "Notes/Idea copy.md").ends_with("# Idea\n"));
}

TEST(NewUser, ExtractsAParagraphAndUndoesItThenDeletesANoteAndUndoesThat)
{
    using gui::input::Key;
    // Both ctrl and command are set, so a shortcut is recognised whichever of the two it is
    // matched against.
    auto press = [](Key key, bool command = false, bool shift = false) {
        gui::input::Modifiers m;
        m.ctrl = command;
        m.command = command;
        m.shift = shift;
        return gui::input::Event { gui::input::KeyEvent { key, true, false, m } };
    };
    Screen w(Files { { "Projects/Plan.md", "Ship the beta to testers first\nthen the rest.\n\nKeep this.\n" },
        { "Inbox.md", "# Inbox\n" } });
    fs::path const& v = w.notes;
    w.open("Projects/Plan.md");
    for (int i = 0; i < 3; ++i)
        w.frame();
    std::string const before = read_file(v / "Projects/Plan.md");
    // The caret starts the note: two lines down with Shift take the paragraph.
    w.frame({ press(Key::ArrowDown, false, true) });
    // The second step ends at the start of the blank line, so the selection takes in the newline
    // after "then the rest.". That is why the new note ends in a newline, and why the blank line's
    // own newline ends the line of the link.
    w.frame({ press(Key::ArrowDown, false, true) });
    // The command is reached as a user would reach it: the shortcut, a typed word to find it, a
    // frame in between, then Enter.
    w.frame({ press(Key::P, true, true) });
    w.frame({ gui::input::TextEvent { "Extract" } });
    w.frame();
    w.frame({ press(Key::Enter) });
    for (int i = 0; i < 3; ++i)
        w.frame();
    fs::path const made = v / "Projects/Ship the beta to testers first.md";
    EXPECT_EQ(read_file(made), "Ship the beta to testers first\nthen the rest.\n");
    wendle_core::document::Document const& doc = w.tab("Projects/Plan.md")->editor->document;
    EXPECT_EQ(doc.text().to_string(), "[[Ship the beta to testers first]]\nKeep this.\n");
    w.frame({ press(Key::Z, true) });
    w.frame();
    EXPECT_EQ(doc.text().to_string(), before) << "the paragraph is back";

    // Deleting a note posts a notice whose Undo puts it back in its folder.
    w.app->trash(v / "Projects/Plan.md", w.clock);
    EXPECT_FALSE(fs::exists(v / "Projects/Plan.md"));
    w.frame();
    gui::FullOutput const& shown = w.frame({}, 0.5);
    std::vector<gui::shape::TextShape> const undo = wendle_test::texts(shown, "Undo");
    // Exactly one "Undo" may be on screen, or the click below could land on another one.
    ASSERT_EQ(undo.size(), 1u);
    // The position is the text's corner, so half its size is added to click in the middle.
    w.click(undo[0].pos + undo[0].galley->size() * 0.5f);
    w.frame();
    EXPECT_TRUE(fs::exists(v / "Projects/Plan.md"));
    EXPECT_EQ(w.toast(), "Put back \u201cPlan.md\u201d");
}

} // namespace merging_tests
