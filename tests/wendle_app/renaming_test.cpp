// Renaming notes, files and folders from a typed name, and the links that
// follow a note to its new name: in closed notes on storage, in open notes
// through their editors.

#include <gtest/gtest.h>

#include <algorithm>

#include "opened.hpp"
#include "screen.hpp"
#include "wendle_core/vault/index.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_ui/sidebar/tree.hpp"

namespace renaming_tests {

namespace fs = std::filesystem;
using wendle_app::app::updated_links;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;

std::string toast_of(Opened const& o)
{
    auto shown = o.app->shown_toast();
    return shown ? std::string(*shown) : std::string();
}

TEST(Rename, FormsTheNewNameOrSaysWhyNot)
{
    Opened o(Files { { "Old.md", "o" }, { "a.txt", "a" }, { "README", "r" }, { ".env", "e" }, { "Hash.md", "h" },
        { "Keep.md", "k" }, { "Taken.md", "t" }, { "Mine.md", "m" }, { "Case.md", "c" }, { "case.md", "c" },
        { "Proj/Proj.md", "p" }, { "Misc/Other.md", "x" } });
    fs::create_hard_link(o.notes / "Mine.md", o.notes / "mine.md");
    o.app->rescan_from(std::nullopt, std::nullopt);
    struct Case {
        char const* from;
        char const* typed;
        char const* to;
        char const* toast;
    };
    Case const cases[] = {
        { "Old.md", "Plan.md", "Plan.md", "" },
        { "a.txt", "notes", "notes.txt", "" },
        { "README", "x", "x.md", "" },
        { ".env", "y", "y.md", "" },
        // Checked before sanitizing would drop it.
        { "Hash.md", "a#b", "Hash.md", "Names can't contain \u201c#\u201d: links to the note would break" },
        { "Keep.md", " ... ", "Keep.md", "" },
        { "Keep.md", "Keep", "Keep.md", "" },
        { "Keep.md", "Taken", "Keep.md", "\u201cTaken.md\u201d already exists" },
        // A case-only change on a file system that ignores case: the name is
        // "taken" by the file itself. Two files told apart by case are not.
        { "Mine.md", "mine", "mine.md", "" },
        { "Case.md", "case", "Case.md", "\u201ccase.md\u201d already exists" },
        { "Proj", "Work", "Work/Work.md", "" },
        { "Misc", "Things", "Things/Other.md", "" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.typed);
        o.app->flash("", 0.0);
        o.app->rename(o.notes / c.from, c.typed, 1.0);
        EXPECT_TRUE(fs::exists(o.notes / c.to));
        EXPECT_EQ(toast_of(o), c.toast);
    }
    EXPECT_FALSE(fs::exists(o.notes / "Old.md"));
    EXPECT_FALSE(fs::exists(o.notes / "Proj"));
}

TEST(Rename, LinksFollowIntoClosedAndOpenNotes)
{
    Opened o(Files { { "B.md", "# B\n" }, { "X.md", "[[B]], [[B|x]] and [b](B.md)\n" }, { "Y.md", "See [[B]].\n" },
        { "Z.md", "Nothing yet.\n" }, { "R.md", "[[B]]\n" }, { "Lonely.md", "# L\n" }, { "F/N.md", "[[F/M]]\n" },
        { "F/M.md", "# M\n" } });
    o.open("Y.md");
    auto& y = o.tab("Y.md")->editor->document;
    ASSERT_TRUE(y.replace_range(y.len_chars(), y.len_chars(), "typed"));
    o.open("Z.md");
    auto& z = o.tab("Z.md")->editor->document;
    ASSERT_TRUE(z.replace_range(0, 0, "[[B]] "));
    o.app->open_looking(o.notes / "R.md", true, { std::nullopt, true });
    ASSERT_TRUE(o.tab("R.md")->read_only);

    o.app->rename(o.notes / "B.md", "C", 1.0);
    EXPECT_EQ(toast_of(o), "Updated 6 links in 4 notes");
    EXPECT_EQ(read_file(o.notes / "X.md"), "[[C]], [[C|x]] and [b](C.md)\n");
    wendle_core::vault::NoteMeta const* x = o.app->index().meta(o.notes / "X.md");
    ASSERT_TRUE(x);
    EXPECT_TRUE(std::ranges::count(x->links, "C")) << "the closed note is indexed again";

    // One undo step takes the links back and keeps the typing.
    auto& open = o.tab("Y.md")->editor->document;
    EXPECT_EQ(open.text().to_string(), "See [[C]].\ntyped");
    ASSERT_TRUE(open.undo());
    EXPECT_EQ(open.text().to_string(), "See [[B]].\ntyped");
    EXPECT_EQ(o.tab("Z.md")->editor->document.text().to_string(), "[[C]] Nothing yet.\n");

    // A read-only tab never saves: its file is written, and the tab shows it.
    EXPECT_EQ(read_file(o.notes / "R.md"), "[[C]]\n");
    EXPECT_EQ(o.tab("R.md")->editor->document.text().to_string(), "[[C]]\n");
    EXPECT_FALSE(o.tab("R.md")->dirty());

    o.app->flash("", 0.0);
    o.app->rename(o.notes / "Lonely.md", "Alone", 2.0);
    EXPECT_EQ(toast_of(o), "");

    // A moved folder's notes are read where they are now.
    o.app->rename(o.notes / "F", "G", 3.0);
    EXPECT_EQ(read_file(o.notes / "G/N.md"), "[[G/M]]\n");
    EXPECT_EQ(toast_of(o), "Updated 1 link in 1 note");

    EXPECT_EQ(updated_links(1, 1), "Updated 1 link in 1 note");
    EXPECT_EQ(updated_links(3, 2), "Updated 3 links in 2 notes");
}

// As a user would: the rename field in the sidebar, typed into and
// confirmed, and the link in the other note follows.
TEST(Rename, InTheSidebarTheOtherNotesLinkFollows)
{
    Opened o(Files { { "Draft.md", "# Draft\n" }, { "Index.md", "Read [[Draft]] first.\n" } });
    double clock = 1.0;
    auto frame = [&](std::vector<gui::input::Event> events) {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        clock += 0.5;
        raw.time = clock;
        o.headless.run(std::move(raw), [&](gui::Context& ctx) { o.app->update(ctx); });
    };
    frame({});
    o.app->start_rename(o.notes / "Draft.md");
    frame({});
    frame({});
    ASSERT_TRUE(o.app->sidebar().rename);
    std::vector<gui::input::Event> typing;
    typing.emplace_back(
        gui::input::KeyEvent { gui::Key::A, true, false, gui::input::Modifiers { .ctrl = true, .command = true } });
    typing.emplace_back(gui::input::TextEvent { "Plan" });
    typing.emplace_back(gui::input::KeyEvent { gui::Key::Enter, true, false, {} });
    frame(std::move(typing));
    frame({});
    EXPECT_TRUE(fs::exists(o.notes / "Plan.md"));
    EXPECT_FALSE(fs::exists(o.notes / "Draft.md"));
    EXPECT_EQ(read_file(o.notes / "Index.md"), "Read [[Plan]] first.\n");
}

TEST(Rename, TheEnterThatEndsItStaysOutOfTheNoteThatGetsTheKeysBack)
{
    Opened o(Files { { "Draft.md", "# Draft\nBeans" } });
    double clock = 1.0;
    auto frame = [&](std::vector<gui::input::Event> events) {
        gui::input::RawInput raw;
        raw.events = std::move(events);
        clock += 0.5;
        raw.time = clock;
        o.headless.run(std::move(raw), [&](gui::Context& ctx) { o.app->update(ctx); });
    };
    o.open("Draft.md");
    frame({});
    frame({});
    // As "Rename note" from the palette: the palette closing asked for the
    // note to get the keys back before the rename started.
    o.headless.run(
        gui::input::RawInput {}, [&](gui::Context& ctx) { o.app->run_palette_command(ctx, "rename_note", clock); });
    ASSERT_TRUE(o.app->focus_editor_asked());
    frame({});
    frame({});
    ASSERT_TRUE(o.app->sidebar().rename);
    std::vector<gui::input::Event> typing;
    typing.emplace_back(gui::input::TextEvent { "Plan" });
    typing.emplace_back(gui::input::KeyEvent { gui::Key::Enter, true, false, {} });
    typing.emplace_back(gui::input::KeyEvent { gui::Key::Enter, false, false, {} });
    frame(std::move(typing));
    frame({});
    frame({});
    ASSERT_TRUE(fs::exists(o.notes / "Plan.md"));
    ASSERT_TRUE(o.tab("Plan.md"));
    EXPECT_EQ(o.tab("Plan.md")->editor->document.text().to_string(), "# Draft\nBeans");
}

// Tab in the rename field finishes the rename as Enter does: the note that
// gets the keys back types no tab.
TEST(Rename, TabFinishesItAndStaysOutOfTheNote)
{
    for (bool shift : { false, true }) {
        SCOPED_TRACE(shift ? "Shift+Tab" : "Tab");
        Opened o(Files { { "Draft.md", "# Draft\nBeans" } });
        double clock = 1.0;
        auto frame = [&](std::vector<gui::input::Event> events) {
            gui::input::RawInput raw;
            raw.events = std::move(events);
            clock += 0.5;
            raw.time = clock;
            o.headless.run(std::move(raw), [&](gui::Context& ctx) { o.app->update(ctx); });
        };
        o.open("Draft.md");
        frame({});
        o.app->start_rename(o.notes / "Draft.md");
        frame({});
        frame({});
        ASSERT_TRUE(o.app->sidebar().rename);
        std::vector<gui::input::Event> typing;
        typing.emplace_back(
            gui::input::KeyEvent { gui::Key::A, true, false, gui::input::Modifiers { .ctrl = true, .command = true } });
        typing.emplace_back(gui::input::TextEvent { "Plan" });
        typing.emplace_back(
            gui::input::KeyEvent { gui::Key::Tab, true, false, gui::input::Modifiers { .shift = shift } });
        frame(std::move(typing));
        frame({});
        frame({});
        EXPECT_FALSE(o.app->sidebar().rename) << "the field is done";
        ASSERT_TRUE(fs::exists(o.notes / "Plan.md")) << "and the rename made";
        ASSERT_TRUE(o.tab("Plan.md"));
        EXPECT_EQ(o.tab("Plan.md")->editor->document.text().to_string(), "# Draft\nBeans") << "no tab typed";
    }
}

// F2 renames the row the sidebar draws as chosen: opening another note
// (here from the palette) moves the highlight, and what F2 picks with it.
TEST(Rename, F2TakesTheRowDrawnAsChosenAfterAnotherNoteOpened)
{
    wendle_test::Screen s(Files { { "Alpha.md", "# Alpha\n" }, { "Beta.md", "# Beta\nSee [[Alpha]].\n" } });
    s.frame();
    s.frame();
    ASSERT_TRUE(s.click(wendle_ui::sidebar::row_id(s.notes / "Beta.md")));
    s.frame();
    ASSERT_TRUE(s.app->front_tab());
    ASSERT_EQ(s.app->front_tab()->path, s.notes / "Beta.md");
    ASSERT_EQ(s.app->sidebar().focused, std::optional(s.notes / "Beta.md"));

    s.app->open_palette("Alpha");
    s.settled();
    s.frame({ gui::input::KeyEvent { gui::Key::Enter, true, false, {} } });
    s.frame();
    ASSERT_EQ(s.app->front_tab()->path, s.notes / "Alpha.md");
    s.frame({ gui::input::KeyEvent { gui::Key::F2, true, false, {} } });
    s.frame();
    s.frame();
    ASSERT_TRUE(s.app->sidebar().rename);
    EXPECT_EQ(s.app->sidebar().rename->path, s.notes / "Alpha.md") << "the row drawn as chosen";

    // Escape leaves the field with nothing renamed.
    s.frame({ gui::input::KeyEvent { gui::Key::Escape, true, false, {} } });
    s.frame();
    EXPECT_FALSE(s.app->sidebar().rename);
    EXPECT_TRUE(fs::exists(s.notes / "Beta.md"));
    EXPECT_EQ(read_file(s.notes / "Beta.md"), "# Beta\nSee [[Alpha]].\n");
}

} // namespace renaming_tests
