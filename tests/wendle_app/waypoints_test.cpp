// Waypoints in folder notes: made, inserted, and kept in line with the
// vault's tree after each walk, writing only what really changed.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "counting_fs.hpp"
#include "gui/headless.hpp"
#include "home.hpp"
#include "wendle_app/app.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_editor/editor.hpp"

namespace waypoints_tests {

using namespace wendle_app;
using app::WendleApp;
namespace fs = std::filesystem;

// The tree lists a folder's subfolders before its files.
constexpr std::string_view SUB_LIST = "%% Begin Waypoint %%\n- **[[Deeper]]**\n\t- [[c]]\n- [[a]]\n%% End Waypoint %%";
constexpr std::string_view LISTS = "# Lists\n\n%% Begin Waypoint %%\n- [[x]]\n%% End Waypoint %%\n";

// Each test builds its own fixture, so write counts, toasts and open tabs don't carry over.
// Members go in reverse order: the app is destroyed before the headless context it was made with
// and before the home folder that holds its files.
struct Waypoints {
    wendle_test::Home home;
    gui::headless::Headless headless { { 900, 600 } };
    std::unique_ptr<WendleApp> app;
    std::shared_ptr<wendle_test::Counting> storage;
    fs::path vault;
    double clock = 1.0;

    // The files are on disk before the vault is opened, so the first walk finds them. Sub starts
    // without a folder note, while Deeper and Lists have theirs, and pic.png is there to be left
    // out of the lists.
    Waypoints()
    {
        vault = home.path() / "Notes";
        put("Sub/a.md", "a\n");
        put("Sub/pic.png", "png");
        put("Sub/Deeper/Deeper.md", "deeper\n");
        put("Sub/Deeper/c.md", "c\n");
        put("Lists/Lists.md", LISTS);
        put("Lists/x.md", "x\n");
        app = WendleApp::new_in(headless.ctx(), Launch {}, false, false);
        storage = std::make_shared<wendle_test::Counting>(vault);
        app->open_vault(vault, storage);
        frame();
    }
    // Writes straight to disk, past the counting storage, so these files are neither counted nor
    // refused; walk() is what makes the app take them in. The temporary stream closes at the end
    // of its statement, so the text is there on return.
    void put(fs::path const& name, std::string_view text)
    {
        fs::create_directories((vault / name).parent_path());
        std::ofstream(vault / name, std::ios::binary) << text;
    }
    std::string read(fs::path const& name)
    {
        std::ifstream in(vault / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Runs one update half a second after the last; the first, in the constructor, is at 1.5.
    // Tests hand the same clock to save_tab and menu_action, which keeps those times in line with
    // the frames.
    void frame()
    {
        gui::input::RawInput raw;
        clock += 0.5;
        raw.time = clock;
        headless.run(std::move(raw), [&](gui::Context& ctx) { app->update(ctx); });
    }
    void walk() { app->rescan_from(std::nullopt, std::nullopt); }
    // An empty string stands for no toast at all, which lets a test expect silence by comparing
    // with "".
    std::string toast() const { return app->toast() ? app->toast()->first : std::string(); }
    std::string front_text() { return app->front_tab()->editor->document.text().to_string(); }
};

TEST(Waypoints, AddingOneToAFolder)
{
    Waypoints w;
    // Sub.md doesn't exist yet, so it is made with a heading and written to disk. Neither pic.png
    // nor Sub.md itself is listed, and Deeper's own folder note isn't repeated under it: only c is
    // nested there.
    w.app->add_waypoint(w.vault / "Sub");
    EXPECT_EQ(w.read("Sub/Sub.md"), "# Sub\n\n" + std::string(SUB_LIST) + "\n") << "made, then filled by the walk";
    EXPECT_TRUE(w.app->sidebar().open_folders.contains(w.vault / "Sub"));
    EXPECT_TRUE(w.app->index().meta(w.vault / "Sub" / "Sub.md")->waypoint);

    w.app->add_waypoint(w.vault / "Sub");
    EXPECT_EQ(w.toast(), "\u201cSub\u201d has a waypoint already");
    ASSERT_TRUE(w.app->front_tab());
    EXPECT_EQ(w.app->front_tab()->path, w.vault / "Sub" / "Sub.md") << "opened all the same";

    struct Case {
        std::string_view name;
        std::string text;
        std::string after;
    };
    // The block goes at the end of the text, with no newline after its end marker. In the second
    // case the begin marker has no end, so it isn't taken for a block: the old lines stay and a
    // whole new block follows them.
    Case const cases[] = {
        { "a folder note without one", "Plain\n", "Plain\n%% Begin Waypoint %%\n- [[p]]\n%% End Waypoint %%" },
        { "a begin marker alone is none", "%% Begin Waypoint %%\n- [[old]]\n",
            "%% Begin Waypoint %%\n- [[old]]\n%% Begin Waypoint %%\n- [[p]]\n%% End Waypoint %%" },
    };
    int folder = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const name = "F" + std::to_string(++folder);
        w.put(name + "/" + name + ".md", c.text);
        w.put(name + "/p.md", "p\n");
        w.walk();
        // A folder note that exists is edited in its tab, so the file still has the old text
        // below, unlike Sub.md above, which was made on disk.
        w.app->add_waypoint(w.vault / name);
        ASSERT_TRUE(w.app->front_tab());
        EXPECT_EQ(w.app->front_tab()->path, w.vault / name / (name + ".md"));
        EXPECT_EQ(w.front_text(), c.after);
        EXPECT_EQ(w.read(name + "/" + name + ".md"), c.text) << "the autosave writes it";
    }
}

TEST(Waypoints, InsertingOneIntoTheActiveNote)
{
    Waypoints w;
    w.app->insert_waypoint();
    EXPECT_EQ(w.toast(), "Open a note first");

    w.app->open_looking(w.vault / "Lists" / "Lists.md", true);
    w.app->insert_waypoint();
    EXPECT_EQ(w.toast(), "This note has a waypoint already");

    w.app->open_looking(w.vault / "Sub" / "a.md", true);
    auto& doc = w.app->front_tab_mut()->editor->document;
    // The caret decides where the block goes: at 0 it lands before the note's own text, with a
    // newline between the end marker and "a".
    doc.set_selection(wendle_core::document::Selection::caret(0));
    w.app->insert_waypoint();
    EXPECT_EQ(w.front_text(), "%% Begin Waypoint %%\n- **[[Deeper]]**\n\t- [[c]]\n%% End Waypoint %%\na\n")
        << "its own folder listed, itself left out";
    EXPECT_TRUE(w.app->focus_editor_asked());

    // A note shown only to read takes no list, and says why.
    w.app->open_looking(w.vault / "Sub" / "Deeper" / "c.md", true);
    // Passing nullopt doesn't lift the read-only state but sets it, as the refusal below shows.
    w.app->front_tab_mut()->set_read_only(std::nullopt);
    w.app->insert_waypoint();
    EXPECT_EQ(w.front_text(), "c\n");
    EXPECT_EQ(w.toast(), "This is only to read");
}

TEST(Waypoints, ARefreshChangesOnlyWhatChanged)
{
    Waypoints w;
    int const before = w.storage->writes();
    w.app->refresh_waypoints();
    EXPECT_EQ(w.storage->writes(), before) << "an unchanged list writes nothing";

    // Closed: written, and the index learns the new text.
    w.put("Lists/y.md", "y\n");
    w.walk();
    std::string const with_y = "# Lists\n\n%% Begin Waypoint %%\n- [[x]]\n- [[y]]\n%% End Waypoint %%\n";
    EXPECT_EQ(w.read("Lists/Lists.md"), with_y);
    auto const* meta = w.app->index().meta(w.vault / "Lists" / "Lists.md");
    ASSERT_TRUE(meta);
    EXPECT_TRUE(meta->stamp.has_value());
    EXPECT_TRUE(w.app->index().dirty() || w.storage->writes() > before);

    // A write that fails leaves the note as it was, without a word.
    w.put("Lists/z.md", "z\n");
    w.storage->refuse_writes(true);
    w.walk();
    // Lifted before the next part, which starts with the file one entry behind: z exists, but the
    // list still ends at y.
    w.storage->refuse_writes(false);
    EXPECT_EQ(w.read("Lists/Lists.md"), with_y);
    EXPECT_EQ(w.toast(), "");

    // Open: one undoable edit of the tab, nothing written.
    w.app->open_looking(w.vault / "Lists" / "Lists.md", true);
    int const open_writes = w.storage->writes();
    w.app->refresh_waypoints(w.vault / "Lists" / "Lists.md");
    std::string const with_z = "# Lists\n\n%% Begin Waypoint %%\n- [[x]]\n- [[y]]\n- [[z]]\n%% End Waypoint %%\n";
    EXPECT_EQ(w.front_text(), with_z);
    EXPECT_EQ(w.storage->writes(), open_writes);
    EXPECT_EQ(w.read("Lists/Lists.md"), with_y);
    auto& doc = w.app->front_tab_mut()->editor->document;
    // A single undo has to take back the whole new list; had the refresh edited in several steps,
    // part of it would remain. The redo puts z back for the save below.
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(w.front_text(), with_y);
    ASSERT_TRUE(doc.redo());

    // Shown only to read: counted as closed, so its file is written.
    w.app->front_tab_mut()->editor->document.close_undo_step();
    (void)w.app->save_tab(0, true, w.clock);
    // Lists.md is the one note this test opened, so it has place 0 here and in the save above.
    // That save brought z into the file, which leaves the walk only w to add, and w sorts before
    // x.
    w.app->tabs_mut().notes[0].set_read_only(std::nullopt);
    w.put("Lists/w.md", "w\n");
    w.walk();
    // The save above filled the note's properties before its heading.
    EXPECT_TRUE(
        w.read("Lists/Lists.md")
            .ends_with("\n# Lists\n\n%% Begin Waypoint %%\n- [[w]]\n- [[x]]\n- [[y]]\n- [[z]]\n%% End Waypoint %%\n"))
        << w.read("Lists/Lists.md");
}

TEST(Waypoints, PlaceholdersAreFilledInPlaceButNotInFences)
{
    Waypoints w;
    w.put("P/P.md", "Top\n%% Waypoint %%\nBottom\n");
    w.put("P/q.md", "q\n");
    // r would be listed if this placeholder were filled, but inside a code fence it is ordinary
    // text and the file stays as written.
    w.put("Q/Q.md", "```\n%% Waypoint %%\n```\n");
    w.put("Q/r.md", "r\n");
    w.walk();
    EXPECT_EQ(w.read("P/P.md"), "Top\n%% Begin Waypoint %%\n- [[q]]\n%% End Waypoint %%\nBottom\n");
    EXPECT_EQ(w.read("Q/Q.md"), "```\n%% Waypoint %%\n```\n");
    // Open, with letters of several bytes before it: the block found in
    // bytes is replaced at the same place in the document's characters.
    w.put("Ü/Ü.md", "# Größe — 日本\n%% Waypoint %%\nnach\n");
    w.put("Ü/ß.md", "s\n");
    w.walk();
    // The heading line takes 21 bytes but 13 characters, newline included, so the block starts at
    // byte 21 and at character 13. Taking the byte place for a character place would replace text
    // 8 characters too late.
    w.app->open_looking(w.vault / "Ü" / "Ü.md", true);
    w.put("Ü/ä.md", "a\n");
    w.walk();
    // ß stands before ä, as their code points U+00DF and U+00E4 do, not as a dictionary would
    // order them.
    EXPECT_EQ(w.front_text(), "# Größe — 日本\n%% Begin Waypoint %%\n- [[ß]]\n- [[ä]]\n%% End Waypoint %%\nnach\n");
    w.put("E/E.md", "%% Waypoint %%\n");
    w.put("E/e.png", "png");
    w.walk();
    EXPECT_EQ(w.read("E/E.md"), "%% Begin Waypoint %%\n%% End Waypoint %%\n") << "only non-notes: an empty list";
}

// The list follows the sidebar's order once the user has dragged one there,
// and the folder menu's entry and the command reach the operations.
TEST(Waypoints, TheMenuTheCommandAndADraggedOrder)
{
    Waypoints w;
    // Finds the entry by its label and gives its action; nullopt means that the menu doesn't offer
    // it, as for a folder that has a waypoint.
    auto offers = [&](fs::path const& folder) {
        std::vector<app::MenuEntry> const entries = w.app->item_menu(folder, true);
        auto const at = std::ranges::find(entries, std::string("Add waypoint"), &app::MenuEntry::label);
        return at == entries.end() ? std::optional<app::MenuAction>() : at->action;
    };
    std::optional<app::MenuAction> const add = offers(w.vault / "Sub");
    ASSERT_TRUE(add);
    EXPECT_FALSE(offers(w.vault / "Lists")) << "its folder note holds one already";
    w.headless.run(gui::input::RawInput {}, [&](gui::Context& ctx) { w.app->menu_action(ctx, *add, w.clock); });
    EXPECT_EQ(w.read("Sub/Sub.md"), "# Sub\n\n" + std::string(SUB_LIST) + "\n");
    EXPECT_FALSE(offers(w.vault / "Sub"));

    // "a" dragged above the folder "Deeper".
    w.app->reorder(w.vault / "Sub" / "a.md", w.vault / "Sub" / "Deeper", false);
    std::string const golden
        = "# Sub\n\n%% Begin Waypoint %%\n- [[a]]\n- **[[Deeper]]**\n\t- [[c]]\n%% End Waypoint %%\n";
    // Sub.md may or may not be open in a tab at this point. An open note gets the new order in its
    // document and a closed one in its file, so the check looks in the place that applies.
    auto const open = std::ranges::find(w.app->tabs().notes, w.vault / "Sub" / "Sub.md", &app::Tab::path);
    EXPECT_EQ(
        open == w.app->tabs().notes.end() ? w.read("Sub/Sub.md") : open->editor->document.text().to_string(), golden);

    // A list leaves out the note that holds it, here x. The folder note Lists, absent from the
    // list in its own text, therefore shows up in this one.
    w.app->open_looking(w.vault / "Lists" / "x.md", true);
    w.headless.run(gui::input::RawInput {},
        [&](gui::Context& ctx) { w.app->run_command(ctx, wendle_ui::keymap::Command::InsertWaypoint, w.clock); });
    EXPECT_TRUE(w.front_text().starts_with("%% Begin Waypoint %%\n- [[Lists]]\n%% End Waypoint %%")) << w.front_text();
}

// A saved note's new title shows in the lists of the notes around it, and a
// saved holder's own list is brought in line.
TEST(Waypoints, SavingANoteRefreshesTheListsItShowsIn)
{
    Waypoints w;
    w.app->open_looking(w.vault / "Lists" / "x.md", true);
    auto& doc = w.app->front_tab_mut()->editor->document;
    // The title property becomes the shown text while the link still points to the file: x with
    // the title Ex turns into [[x|Ex]]. Lists.md isn't open, so its new list is looked for on
    // disk.
    ASSERT_TRUE(doc.replace_range(0, doc.text().len_chars(), "---\ntitle: Ex\n---\nx\n"));
    (void)w.app->save_tab(0, true, w.clock);
    EXPECT_EQ(w.read("Lists/Lists.md"), "# Lists\n\n%% Begin Waypoint %%\n- [[x|Ex]]\n%% End Waypoint %%\n");

    // A placeholder typed into a note is filled once the note is saved.
    w.app->open_looking(w.vault / "Sub" / "a.md", true);
    auto& typed = w.app->front_tab_mut()->editor->document;
    ASSERT_TRUE(typed.replace_range(0, typed.text().len_chars(), "a\n%% Waypoint %%\n"));
    auto const& notes = w.app->tabs().notes;
    // x.md was opened earlier, so the place of a.md is looked up: save_tab takes a place among the
    // tabs, not a path.
    auto const at = std::ranges::find(notes, w.vault / "Sub" / "a.md", &app::Tab::path);
    ASSERT_NE(at, notes.end());
    (void)w.app->save_tab(static_cast<std::size_t>(at - notes.begin()), true, w.clock);
    // The save may fill the note's properties above its text.
    EXPECT_TRUE(w.front_text().ends_with("a\n%% Begin Waypoint %%\n- **[[Deeper]]**\n\t- [[c]]\n%% End Waypoint %%\n"))
        << w.front_text();
}

} // namespace waypoints_tests
