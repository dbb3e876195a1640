// The tab set: one id counter for every kind of tab, kept across vaults;
// the active note tab derived from the focused group; the recent and closed
// lists; the strip entry of each kind; drawings opening and coming back.

#include <gtest/gtest.h>

#include <future>
#include <random>
#include <set>

#include "opened.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_ui/config.hpp"
#include "wrapped_fs.hpp"

namespace tab_set_tests {

using wendle_test::Files;
using wendle_test::Opened;
namespace fs = std::filesystem;

// One text node and no edges. The node's "text" key doubles as a marker: once the node is cleared
// and the board saved, the key must be gone from the file.
std::string const BOARD
    = R"({"nodes":[{"id":"n1","type":"text","text":"hi","x":10,"y":20,"width":100,"height":60}],"edges":[]})";
std::string const DRAWING = R"({"type":"excalidraw","version":2,"elements":[]})";

// Fourteen notes are more than the twelve the recent list holds, so it can be made to overflow.
// Empty.excalidraw has only white space in it and must still open as a drawing.
Files some_files()
{
    Files files;
    for (int i = 0; i < 14; ++i)
        files.emplace_back("Note " + std::to_string(i) + ".md", "# " + std::to_string(i) + "\n");
    files.emplace_back("Plan.canvas", BOARD);
    files.emplace_back("Sketch.excalidraw", DRAWING);
    files.emplace_back("Empty.excalidraw", "  \n");
    return files;
}

// Gathers the ids of the four kinds of tab into one set, since they share one counter. The set is
// sorted, so picking its n-th element gives the same tab for the same sequence of random numbers.
std::set<std::uint64_t> open_ids(wendle_app::app::Tabs const& tabs)
{
    std::set<std::uint64_t> out;
    for (auto const& t : tabs.notes)
        out.insert(t.id);
    for (auto const& t : tabs.boards)
        out.insert(t.id);
    for (auto const& t : tabs.drawings)
        out.insert(t.id);
    for (auto const& t : tabs.views)
        out.insert(t.id);
    return out;
}

// A long random walk of opens and closes, with a change of vault halfway. After each step the ids
// that weren't open before it are entered into a set that is never emptied, so an id handed out
// twice fails at the step where it happens.
TEST(TabSet, IdsAreNeverGivenTwiceAcrossOpensClosesAndVaults)
{
    Opened o(some_files());
    o.app->set_keeps_files(false);
    fs::path const second = o.home.path() / "Second";
    // The second vault gets the same file names, so one list of names serves both folders.
    for (auto const& [name, text] : some_files())
        wendle_test::write_file(second / name, text);

    std::vector<std::string> names;
    for (auto const& [name, text] : some_files())
        names.push_back(name);
    // A fixed seed: the walk is the same on each run, and the step named in a failure can be
    // reached again.
    std::mt19937 rng(97);
    std::set<std::uint64_t> ever;
    std::set<std::uint64_t> open = open_ids(o.app->tabs());
    fs::path folder = o.notes;
    for (int step = 0; step < 10000; ++step) {
        // Opening the other vault closes the tabs, so the open set is emptied with them. The set
        // of ids ever seen is kept: a counter that began again with the new vault would be caught
        // by its first repeated id.
        if (step == 5000) {
            folder = second;
            o.app->open_vault(second, std::make_shared<wendle_fs::disk::DiskFs>(second));
            ASSERT_TRUE(o.app->tabs().empty());
            open.clear();
        }
        // With nothing open the step has to be an opening; otherwise closing and opening are about
        // equally likely.
        bool const closing = !open.empty() && rng() % 2 == 0;
        if (closing) {
            // A set has no access by index, so the iterator is walked to the chosen place.
            auto it = open.begin();
            std::advance(it, static_cast<long>(rng() % open.size()));
            o.app->close_id(*it, 1.0);
        } else {
            // The flag is random too, which mixes both ways of opening a file into the walk.
            o.app->open_looking(folder / names[rng() % names.size()], rng() % 2 == 0);
        }
        std::set<std::uint64_t> const now = open_ids(o.app->tabs());
        // An id that was already open before this step is the same tab still standing, not a new
        // one, and is passed over. The others must go into the set for the first time.
        for (std::uint64_t id : now) {
            if (open.contains(id))
                continue;
            ASSERT_TRUE(ever.insert(id).second) << "id " << id << " given again at step " << step;
        }
        open = now;
    }
    // Guards against a walk that passes because hardly any tabs were opened.
    EXPECT_GT(ever.size(), 1000u);
}

TEST(TabSet, TheActiveNoteFollowsTheFocusedGroup)
{
    Opened o(some_files());
    std::uint64_t const note = o.open("Note 1.md");
    ASSERT_TRUE(o.app->tabs().active);
    // The active note is an index into the list of notes, not an id, and is empty when the focused
    // group shows something else.
    EXPECT_EQ(o.app->tabs().notes[*o.app->tabs().active].id, note);

    std::uint64_t const board = o.open("Plan.canvas");
    ASSERT_NE(board, 0u);
    EXPECT_EQ(o.app->tabs().active, std::nullopt) << "a board in front leaves no note active";
    EXPECT_EQ(o.app->shown_path(), o.notes / "Plan.canvas");

    o.app->open_looking(o.notes / "Sketch.excalidraw", true);
    ASSERT_EQ(o.app->tabs().drawings.size(), 1u);
    // This refers to the element in the list itself and is read again further down, so the steps
    // in between must not remove the tab or add another drawing. The second opening of the same
    // sketch checks that the count stays at one.
    auto const& drawing = o.app->tabs().drawings.front();
    EXPECT_EQ(o.app->tabs().active, std::nullopt);
    EXPECT_EQ(o.app->tabs().groups.focused().active, drawing.id);
    o.app->open_looking(o.notes / "Sketch.excalidraw", true);
    EXPECT_EQ(o.app->tabs().drawings.size(), 1u) << "an open drawing is brought forward";

    o.app->activate_id(note);
    ASSERT_TRUE(o.app->tabs().active);
    EXPECT_EQ(o.app->tabs().notes[*o.app->tabs().active].id, note);
    o.app->activate_id(999999);
    EXPECT_EQ(o.app->tabs().groups.focused().active, note) << "an id no tab has changes nothing";

    // Each kind's strip entry; an id without a tab gives none.
    struct Case {
        std::uint64_t id;
        std::string_view title;
        wendle_ui::icons::Icon icon;
    };
    Case const cases[] = {
        { note, "Note 1", wendle_ui::icons::Icon::File },
        { board, "Plan", wendle_ui::icons::Icon::Canvas },
        { drawing.id, "Sketch", wendle_ui::icons::Icon::Pen },
    };
    // Titles are the file names without their extensions, and a tab that was only opened isn't
    // dirty.
    for (auto const& c : cases) {
        auto data = o.app->tabs().data(c.id);
        ASSERT_TRUE(data) << c.title;
        EXPECT_EQ(data->id, c.id);
        EXPECT_EQ(data->title, c.title);
        EXPECT_EQ(data->icon, c.icon);
        EXPECT_FALSE(data->dirty);
    }
    EXPECT_FALSE(o.app->tabs().data(999999));

    // An unreadable board or drawing opens no tab and says why.
    wendle_test::write_file(o.notes / "Broken.canvas", "{ not json");
    // Counted before the attempt, because the good board opened above is still there. Only the
    // beginning of the message is compared; what follows it is the reason for the failure.
    std::size_t const boards = o.app->tabs().boards.size();
    o.app->open_looking(o.notes / "Broken.canvas", true);
    EXPECT_EQ(o.app->tabs().boards.size(), boards);
    ASSERT_TRUE(o.app->toast());
    EXPECT_TRUE(o.app->toast()->first.starts_with("Couldn't open Broken: ")) << o.app->toast()->first;
}

TEST(TabSet, RecentAndClosedKeepTheNewest)
{
    Opened o(some_files());
    // Opens notes 0 to 12, one more than the list holds: note 0 falls out, note 12 is at the front
    // and note 1 at the back.
    for (int i = 0; i < 13; ++i)
        o.open("Note " + std::to_string(i) + ".md");
    // A reference to the live list, so the later openings show up in it without asking again.
    auto const& recent = o.app->tabs().recent;
    ASSERT_EQ(recent.size(), 12u);
    EXPECT_EQ(recent.front(), o.notes / "Note 12.md");
    EXPECT_EQ(recent.back(), o.notes / "Note 1.md") << "the oldest dropped";
    // Note 5 is in the list already. Opening it again moves it to the front instead of adding it a
    // second time, so the size stays at 12.
    o.open("Note 5.md");
    EXPECT_EQ(recent.front(), o.notes / "Note 5.md");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), o.notes / "Note 5.md"), 1);
    EXPECT_EQ(recent.size(), 12u);

    // A file outside the vault folder is never recent.
    wendle_test::write_file(o.home.path() / "Outside.md", "x");
    o.app->open_looking(o.home.path() / "Outside.md", true);
    EXPECT_EQ(recent.front(), o.notes / "Note 5.md");

    // 21 closings keep the 20 newest; a note shown only to read is not kept.
    for (int i = 0; i < 14; ++i)
        o.open("Note " + std::to_string(i) + ".md");
    // Closes notes 0 to 13 and then 0 to 6. The first closing drops out, which leaves closings 1
    // to 20: the oldest is note 1 and the newest is 20 % 14 = 6. Notes 1 to 6 are in the list
    // twice, so repeats are kept here, unlike in the recent list.
    for (int k = 0; k < 21; ++k) {
        std::uint64_t const id = o.open("Note " + std::to_string(k % 14) + ".md");
        o.app->close_id(id, 1.0);
    }
    // This list runs the other way from the recent one: the newest is at the back.
    auto const& closed = o.app->tabs().closed;
    ASSERT_EQ(closed.size(), 20u);
    EXPECT_EQ(closed.back(), o.notes / "Note 6.md");
    EXPECT_EQ(closed.front(), o.notes / "Note 1.md");

    std::uint64_t const shown = o.open("Note 9.md");
    // Made read-only while it is open, so closing it must leave the newest entry as it was, note
    // 6.
    o.tab("Note 9.md")->set_read_only("Only to read");
    o.app->close_id(shown, 1.0);
    EXPECT_EQ(closed.back(), o.notes / "Note 6.md");
}

TEST(TabSet, LeavingATabSavesItAndClosingRemembersWhatTheVaultKeeps)
{
    Opened o(Files { { "Garden/Deep/A.md", "# A\n" }, { "Garden/B.md", "# B\n" }, { "Plan.canvas", BOARD } });
    fs::path const a = o.notes / "Garden/Deep/A.md";
    o.open("Garden/Deep/A.md");
    // An empty range at 0 inserts at the very start. The edit makes the tab dirty, so that leaving
    // it has something to write.
    ASSERT_TRUE(o.tab("Garden/Deep/A.md")->editor->document.replace_range(0, 0, "left "));
    o.open("Garden/B.md");
    EXPECT_EQ(wendle_test::read_file(a), "left # A\n") << "the tab left is saved at once";
    EXPECT_FALSE(o.tab("Garden/Deep/A.md")->dirty());

    // The tab in front again: nothing saved, yet it is recent and its folders
    // open up to the vault, which isn't one of them.
    ASSERT_TRUE(o.tab("Garden/B.md")->editor->document.replace_range(0, 0, "still "));
    // Both lists are emptied first, so whatever is in them afterwards was put there by activating
    // the tab that was already in front.
    o.app->sidebar_state().open_folders.clear();
    o.app->tabs_mut().recent.clear();
    o.app->activate(*o.app->tabs().index_of_path(o.notes / "Garden/B.md"));
    EXPECT_TRUE(o.tab("Garden/B.md")->dirty());
    EXPECT_EQ(o.app->tabs().recent, (std::vector<fs::path> { o.notes / "Garden/B.md" }));
    EXPECT_EQ(o.app->sidebar().open_folders, (wendle_core::vault::PathSet { o.notes / "Garden" }));
    // Going to A adds Garden/Deep to Garden, which is still open from the step before.
    o.app->activate(*o.app->tabs().index_of_path(a));
    EXPECT_EQ(
        o.app->sidebar().open_folders, (wendle_core::vault::PathSet { o.notes / "Garden", o.notes / "Garden/Deep" }));

    // A board that can't be written stays open, without a word from closing.
    std::uint64_t const plan = o.open("Plan.canvas");
    // Wraps the real disk so that writes can be made to fail on demand and allowed again later.
    auto storage = std::make_shared<wendle_test::WrappedFs>(std::make_shared<wendle_fs::disk::DiskFs>(o.notes));
    o.app->open_vault(o.notes, storage);
    std::uint64_t const board = o.open("Plan.canvas");
    // Opening the vault anew gives the board a new id, so the one taken before no longer names a
    // tab.
    ASSERT_NE(board, plan);
    auto& tab = *o.app->tabs_mut().board(board);
    // The nodes are cleared directly in the document, past the board's own editing, so the edit
    // counter is raised by hand next to it.
    tab.doc->change(wendle_core::board::Merge::No, wendle_core::board::Touched::all()).nodes.clear();
    ++tab.edits;
    storage->fill_up();
    o.heard.clear();
    o.app->close_id(board, 1.0);
    // The failed write keeps the tab, and with it the only copy of the change. Closing shows no
    // toast; the reason is returned by save_all.
    EXPECT_TRUE(o.app->tabs_mut().board(board));
    EXPECT_TRUE(o.take("toast").empty());
    EXPECT_EQ(o.app->save_all(1.0), (std::vector<std::string> { "Couldn't save Plan: No space left on device" }));
    // Lets writes through again, so the same close now succeeds and the tab goes.
    storage->fail_writes({});
    o.app->close_id(board, 1.0);
    EXPECT_FALSE(o.app->tabs_mut().board(board));
    EXPECT_EQ(wendle_test::read_file(o.notes / "Plan.canvas").find("\"text\""), std::string::npos) << "written";

    // Only the vault's own notes are announced closed.
    wendle_test::write_file(o.home.path() / "Outside.md", "x");
    o.app->open_looking(o.home.path() / "Outside.md", true);
    o.open("Garden/B.md");
    // Emptied after the openings, so only the two closings are heard: one for a note of the vault,
    // which is announced, and one for a file outside it, which isn't.
    o.heard.clear();
    o.app->close_id(o.tab("Garden/B.md")->id, 1.0);
    // Looked up after B was closed, since removing a tab can shift the indexes of those behind it.
    std::uint64_t const outside = o.app->tabs().notes[*o.app->tabs().index_of_path(o.home.path() / "Outside.md")].id;
    o.app->close_id(outside, 1.0);
    EXPECT_EQ(o.take("publish note.closed"), (std::vector<std::string> { "publish note.closed" }));

    o.app->open_view("nothing-like-it");
    ASSERT_TRUE(o.app->toast());
    EXPECT_EQ(o.app->toast()->first, "There's no view “nothing-like-it”");
}

// The counterpart to the read-only note that closing forgets: here the storage as a whole is the
// synced one, so its read-only tab is saved in the workspace and remembered when closed.
TEST(TabSet, ReadOnlyTabsOfAReadOnlySyncedVaultAreTheVaultsOwn)
{
    Opened o(Files { { "Shared.md", "# S\n" } });
    auto storage = std::make_shared<wendle_test::WrappedFs>(std::make_shared<wendle_fs::disk::DiskFs>(o.notes));
    // Set before the vault is opened on this storage, so the vault finds it that way from the
    // start.
    storage->pretend_synced(true);
    o.app->open_vault(o.notes, storage);
    std::uint64_t const id = o.open("Shared.md");
    o.tab("Shared.md")->set_read_only("Only to read");
    o.app->save_session();
    (void)wendle_core::later::wait();
    // Read back only after the queued work has been waited for; any earlier, the session just
    // saved might not be there yet.
    auto workspace = wendle_ui::config::load_workspace_in(o.app->storage());
    ASSERT_TRUE(workspace);
    ASSERT_EQ(workspace->groups.size(), 1u);
    EXPECT_EQ(workspace->groups[0].tabs,
        (std::vector<wendle_ui::config::SavedTab> {
            wendle_ui::config::SavedTab::file((o.notes / "Shared.md").string()) }));
    o.app->close_id(id, 1.0);
    EXPECT_EQ(o.app->tabs().closed, (std::vector<fs::path> { o.notes / "Shared.md" }));
}

TEST(TabSet, AVaultInOneFileRemembersNoRecentFiles)
{
    Opened o(Files {});
    fs::path const file = o.home.path() / "Sealed.wvault";
    // The vault is a single file whose content lives in memory. A path such as
    // Sealed.wvault/In/Note.md names a note inside it and is no file on the disk.
    std::shared_ptr<wendle_fs::Fs> memory = wendle_fs::mem::MemFs::holding(file, {});
    ASSERT_TRUE(memory->write(*wendle_fs::VPath::parse("In/Note.md"), "# N\n"));
    o.app->open_vault(file, memory);
    o.app->open_looking(file / "In/Note.md", true);
    ASSERT_TRUE(o.app->front_tab());
    // Only the folders are cleared. The recent list isn't, so finding it empty below covers the
    // opening as well as the activation.
    o.app->sidebar_state().open_folders.clear();
    o.app->activate(0);
    EXPECT_TRUE(o.app->tabs().recent.empty());
    EXPECT_TRUE(o.app->sidebar().open_folders.empty());
}

TEST(TabSet, DrawingTabsComeBackWithTheWorkspace)
{
    Opened o(some_files());
    o.open("Note 2.md");
    // The blank drawing is used on purpose: a file with nothing to show must come back as a tab
    // too, and as the one in front.
    o.app->open_looking(o.notes / "Empty.excalidraw", true);
    ASSERT_EQ(o.app->tabs().drawings.size(), 1u);
    o.start();
    ASSERT_EQ(o.app->tabs().drawings.size(), 1u);
    EXPECT_EQ(o.app->tabs().drawings.front().path, o.notes / "Empty.excalidraw");
    EXPECT_EQ(o.app->tabs().notes.size(), 1u);
    EXPECT_EQ(o.app->tabs().groups.focused().active, o.app->tabs().drawings.front().id);
}

TEST(AppClipboard, AWorkerIsAnsweredByTheNextFrame)
{
    Opened o(some_files());
    // The worker's lambda copies this handle and asks through it, so it needs nothing from the
    // application object on its own thread.
    auto desk = o.app->clipboard_desk();
    auto answer = std::async(
        std::launch::async, [desk] { return desk->ask(std::chrono::steady_clock::now() + std::chrono::seconds(20)); });
    // The question may come after a frame has run: frames go on until it is
    // answered, the way the repaint it asks for brings one.
    double clock = 1.0;
    // Each turn waits up to 10 ms for the answer and then runs a frame. The loop can't go on for
    // good, as the question itself gives up after 20 seconds.
    while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        gui::input::RawInput raw;
        raw.time = clock += 0.5;
        o.headless.run(std::move(raw), [&](gui::Context& ctx) { o.app->update(ctx); });
    }
    // A window without a video system has no clipboard to read; what matters
    // is that the frame answered rather than the deadline.
    auto const read = answer.get();
    ASSERT_TRUE(std::holds_alternative<wendle_app::app::ClipboardError>(read));
    EXPECT_EQ(std::get<wendle_app::app::ClipboardError>(read).fault, wendle_app::app::ClipboardFault::NotSupported);
}

} // namespace tab_set_tests
