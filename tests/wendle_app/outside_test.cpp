// Files open in tabs that something else wrote, the background writer's
// reports, and the newest change of a plugin's folder.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

#include "opened.hpp"
#include "support/picture_cache.hpp"
#include "support/temp_dir.hpp"
#include "wendle_core/board/board_doc.hpp"
#include "wendle_core/markdown/front_matter.hpp"
#include "wendle_editor/drawing/view.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_ui/theme/color.hpp"

namespace outside_tests {

namespace fs = std::filesystem;
using wendle_test::Opened;
using wendle_test::write_file;

/// Writes the file with a modification time a second later than before, so
/// even a write of the same size is seen.
void rewrite(fs::path const& path, std::string_view text)
{
    // Read before the write, which would itself move the time. The file must already exist,
    // because this form of last_write_time throws for a missing path.
    auto const before = fs::last_write_time(path);
    write_file(path, text);
    // Counted from the old time and not from the clock, so two rewrites in a row give two
    // different times: t + 1 s, then t + 2 s.
    fs::last_write_time(path, before + std::chrono::seconds(1));
}

std::string repeat(char c, std::size_t n)
{
    // Parentheses on purpose: in braces the two values would be taken as a list of characters.
    return std::string(n, c);
}

// Neither the tab nor its editor is checked, so the note must be open already. The reference
// belongs to the tab's editor and is good only while that tab stays open.
wendle_core::document::Document& doc_of(Opened& o, std::string const& name)
{
    return o.tab(name)->editor->document;
}

TEST(CheckDisk, ReadsAgainWhatOthersWroteUnlessTheTabHoldsEdits)
{
    // A colour none of the cases' texts name. Found on the tab afterwards it proves the look left
    // the colour alone, whereas nullopt proves it was taken off.
    gui::Color32 const SENTINEL = gui::Color32::from_rgb(1, 2, 3);
    // Long enough for a caret at 500, which then lies beyond the 120 characters of the text that
    // replaces it.
    std::string const long_text = repeat('a', 600);
    struct Case {
        char const* name;
        std::string before;
        std::string after;
        bool edited;
        std::string shown;
        // An upper bound, not the exact place: the check takes the least of this, the caret before
        // the look and the length of the text shown.
        std::size_t caret;
        std::optional<gui::Color32> color;
        bool toast;
    };
    Case const cases[] = {
        { "shrunk: the caret goes back to the end", long_text, repeat('b', 120), false, repeat('b', 120), 120,
            std::nullopt, true },
        { "touched with the same text: only the stamp", "# Same\n", "# Same\n", false, "# Same\n", 500, SENTINEL,
            false },
        { "a colour by name", "# C\n", "---\ncolor: teal\n---\n# C\n", false, "---\ncolor: teal\n---\n# C\n", 500,
            wendle_ui::theme::named_color("teal"), true },
        { "a colour by hex", "# C\n", "---\ncolor: \"#00ff00\"\n---\n# C\n", false,
            "---\ncolor: \"#00ff00\"\n---\n# C\n", 500, gui::Color32::from_rgb(0, 255, 0), true },
        { "no key, no colour", "---\ncolor: red\n---\n", "---\ntitle: T\n---\n", false, "---\ntitle: T\n---\n", 500,
            std::nullopt, true },
        { "unsaved edits win", "# Mine\n", "# Theirs\n", true, "x# Mine\n", 500, SENTINEL, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o(wendle_test::Files { { "N.md", c.before } });
        o.open("N.md");
        wendle_core::document::Document& doc = doc_of(o, "N.md");
        // Clamped to the text: 500 in the long note, but 4, the very end, in "# C\n".
        doc.set_selection(wendle_core::document::Selection::caret(std::min<std::size_t>(500, doc.len_chars())));
        if (c.edited) {
            ASSERT_TRUE(doc.replace_range(0, 0, "x"));
        }
        // Taken after the edit, which puts a character in front of the caret, so the case with
        // unsaved edits is held to the place the caret really had.
        std::size_t const caret = doc.selections()[doc.primary()].head;
        // Planted right before the look, so the colour found afterwards tells whether the look
        // assigned one.
        o.tab("N.md")->color = SENTINEL;
        std::uint64_t const edits = doc.edits();
        auto const stamp = o.tab("N.md")->stamp;
        rewrite(o.notes / "N.md", c.after);
        // Opening the note may have been heard too; from here on only what the look says counts.
        o.heard.clear();

        o.app->check_disk(false, 100.0);
        EXPECT_EQ(std::ranges::count(o.heard, std::string("publish note.saved")), 0) << "a reload is no save";
        EXPECT_EQ(doc.text().to_string(), c.shown);
        // The long note gives min(500, 120, 120) = 120. With a colour added, "# C\n" gives min(4,
        // 500, 24) = 4: the caret keeps its number although the text before it is new. The texts
        // are ASCII, so size() counts characters as well.
        EXPECT_EQ(doc.selections()[doc.primary()].head, std::min({ caret, c.caret, c.shown.size() }));
        EXPECT_EQ(o.tab("N.md")->color, c.color);
        EXPECT_EQ(o.take("toast").size(), c.toast ? 1u : 0u);
        // The stamp moves on a reload and on a mere touch alike, but not for a tab with unsaved
        // edits, which keeps the stamp of the file it was read from.
        EXPECT_EQ(o.tab("N.md")->stamp != stamp, !c.edited);
        if (c.toast) {
            // Indexed from the text read.
            EXPECT_EQ(
                o.app->index().title_of(o.notes / "N.md"), wendle_core::markdown::front_matter_field(c.after, "title"));
            // The old text is one undo away, and the tab counts as saved.
            EXPECT_FALSE(doc.is_unsaved());
            // Done last, since it takes back the text the checks above look at.
            ASSERT_TRUE(doc.undo());
            EXPECT_EQ(doc.text().to_string(), c.before);
        } else if (!c.edited) {
            EXPECT_EQ(doc.edits(), edits) << "no edit for a file that didn't change";
        }
    }
}

// However another program writes a note in a folder of the vault, the next
// look sees it: nothing found in one look is trusted in the next.
TEST(CheckDisk, SeesReplacesTouchesDeletesAndFoldersPutInPlace)
{
    // The change gets the folder and not the note, so that a case can move the whole folder away.
    struct Case {
        char const* name;
        std::function<void(fs::path const& folder)> change;
        char const* shown;
        bool toast;
    };
    Case const cases[] = {
        { "replaced by a rename, as editors save",
            [](fs::path const& folder) {
                // The text is complete under another name before the rename puts it in place in
                // one step. N.md is then a different file, not the old one with new contents.
                write_file(folder / ".N.md.tmp", "# Renamed into place\n");
                fs::rename(folder / ".N.md.tmp", folder / "N.md");
            },
            "# Renamed into place\n", true },
        { "written over in place, keeping its size",
            [](fs::path const& folder) { rewrite(folder / "N.md", "# Uno\n"); }, "# Uno\n", true },
        { "deleted: the tab keeps what it shows", [](fs::path const& folder) { fs::remove(folder / "N.md"); },
            "# One\n", false },
        { "its folder moved away and another put in its place",
            [](fs::path const& folder) {
                fs::rename(folder, folder.parent_path() / "Old");
                // The rename took Sub away, so this relies on write_file making the missing folder
                // again.
                write_file(folder / "N.md", "# In the new folder\n");
            },
            "# In the new folder\n", true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Other.md is never changed. It shows that a look which reads one note again leaves its
        // neighbour as it was.
        Opened o(wendle_test::Files { { "Sub/N.md", "# One\n" }, { "Other.md", "# Other\n" } });
        o.open("Sub/N.md");
        o.open("Other.md");
        // A look before the change, so that whatever it might remember of the folder or the file
        // is there to mislead the next one.
        o.app->check_disk(true, 10.0);
        c.change(o.notes / "Sub");
        o.heard.clear();
        o.app->check_disk(true, 11.0);
        EXPECT_EQ(doc_of(o, "Sub/N.md").text().to_string(), c.shown);
        EXPECT_EQ(doc_of(o, "Other.md").text().to_string(), "# Other\n");
        EXPECT_EQ(o.take("toast").size(), c.toast ? 1u : 0u);
    }
}

TEST(CheckDisk, LooksEveryHalfSecondUnlessForcedAndNotWhileWriting)
{
    Opened o(wendle_test::Files { { "N.md", "# One\n" } });
    o.open("N.md");
    // This look starts the half second that the next one is measured against.
    o.app->check_disk(false, 10.0);
    rewrite(o.notes / "N.md", "# Two\n");
    // Only 0.4 s after the last look, so the file isn't looked at although it has changed. The
    // same moment with force reads it.
    o.app->check_disk(false, 10.4);
    EXPECT_EQ(doc_of(o, "N.md").text().to_string(), "# One\n");
    o.app->check_disk(true, 10.4);
    EXPECT_EQ(doc_of(o, "N.md").text().to_string(), "# Two\n");

    // Our own write in flight is not somebody else's.
    std::size_t const at = *o.app->tabs().index_of_path(o.notes / "N.md");
    ASSERT_TRUE(doc_of(o, "N.md").replace_range(0, 0, "z"));
    (void)o.app->save_tab(at, false, 11.0);
    (void)wendle_core::later::wait();
    // The worker is done, but take_written hasn't been called, so for the tab its own write still
    // counts as under way when this foreign text lands.
    rewrite(o.notes / "N.md", "# Three\n");
    // 1.6 s after the last look, so the half-second limit isn't what holds this one back.
    o.app->check_disk(false, 12.0);
    EXPECT_EQ(doc_of(o, "N.md").text().to_string(), "z# Two\n");

    // Storage nobody else writes isn't looked at: its file is watched apart.
    fs::path const sealed = o.home.path() / "Sealed.wvault";
    // The path only names the vault: its notes live in memory, and no such file is made on the
    // disk.
    std::shared_ptr<wendle_fs::Fs> memory = wendle_fs::mem::MemFs::holding(sealed, {});
    ASSERT_TRUE(memory->write(*wendle_fs::VPath::parse("M.md"), "# Mine\n"));
    o.app->open_vault(sealed, memory);
    o.app->open_looking(sealed / "M.md", true);
    ASSERT_TRUE(o.app->front_tab());
    ASSERT_TRUE(memory->write(*wendle_fs::VPath::parse("M.md"), "# Changed under us\n"));
    o.heard.clear();
    // Forced and long after the last look, so neither the clock nor a missing force explains why
    // the tab keeps its text.
    o.app->check_disk(true, 20.0);
    EXPECT_EQ(o.app->front_tab()->editor->document.text().to_string(), "# Mine\n");
    EXPECT_TRUE(o.take("toast").empty());
}

TEST(CheckDisk, BoardsThenDrawingsThenNotesAndOnlyWhenTheyReallyChanged)
{
    std::string const board
        = R"({"nodes":[{"id":"a","type":"text","text":"hi","x":0,"y":0,"width":10,"height":10}],"edges":[]})";
    std::string const drawing = R"({"type":"excalidraw","version":2,"elements":[]})";
    Opened o(wendle_test::Files { { "N.md", "# N\n" }, { "D.excalidraw", drawing }, { "B.canvas", board } });
    o.open("N.md");
    o.open("D.excalidraw");
    o.open("B.canvas");
    ASSERT_EQ(o.app->tabs().drawings.size(), 1u);
    // This reference and the one to the board are used to the end of the test, so they are taken
    // once all three tabs are open, and no tab is opened or closed below.
    auto const& sketch = o.app->tabs().drawings.at(0);
    ASSERT_TRUE(sketch.view);
    auto const& tab = o.app->tabs().boards.at(0);
    ASSERT_TRUE(tab.doc);
    double now = 100.0;
    // One look and the toasts it caused. The clock moves a full second each time, past the
    // half-second limit, so a look that isn't forced still goes through.
    auto look = [&] {
        o.heard.clear();
        now += 1.0;
        o.app->check_disk(false, now);
        return o.take("toast");
    };

    // Other spacing and another order of keys, but the same nodes and edges: what was read
    // decides, not the bytes.
    rewrite(o.notes / "B.canvas",
        "{\n  \"edges\": [],\n  \"nodes\": [{\"id\": \"a\", \"type\": \"text\", \"text\": \"hi\", "
        "\"x\": 0, \"y\": 0, \"width\": 10, \"height\": 10}]\n}\n");
    EXPECT_TRUE(look().empty()) << "the same board in other formatting";
    // A board read again leaves an undo step, so an empty list shows that this one wasn't replaced
    // by its equal.
    EXPECT_TRUE(tab.doc->undo.empty());

    rewrite(o.notes / "B.canvas", "{ not a board");
    EXPECT_TRUE(look().empty());
    EXPECT_EQ(tab.doc->board.nodes.size(), 1u) << "a broken file leaves the shown board";
    EXPECT_TRUE(look().empty()) << "and isn't read again until it changes";

    rewrite(o.notes / "D.excalidraw", "{\n  \"elements\": [],\n  \"type\": \"excalidraw\",\n  \"version\": 2\n}\n");
    EXPECT_TRUE(look().empty()) << "the same drawing in other formatting";
    rewrite(o.notes / "D.excalidraw", "{ not a drawing");
    EXPECT_TRUE(look().empty()) << "a broken drawing keeps the shown one";

    // Pictures made of the drawing are made again once it changed.
    wendle_ui::images::Images& pictures = o.app->images_mut();
    (void)pictures.get_with("D.excalidraw", o.notes, o.notes);
    ASSERT_TRUE(wendle_test::settle(pictures));
    // The picture has to be there first, or finding none after the change would prove nothing.
    ASSERT_NE(pictures.entry(o.notes / "D.excalidraw"), nullptr);
    // Written as board, note, drawing and opened as note, drawing, board. The toasts come as
    // board, drawing, note, so the order is that of the kinds and follows neither of these.
    rewrite(o.notes / "B.canvas", R"({"nodes":[],"edges":[]})");
    rewrite(o.notes / "N.md", "# Changed\n");
    rewrite(o.notes / "D.excalidraw",
        R"({"type":"excalidraw","version":2,"elements":[{"id":"r","type":"rectangle","x":0,"y":0,"width":5,"height":5}]})");
    EXPECT_EQ(look(),
        (std::vector<std::string> { "toast “B” changed on disk, and was read again",
            "toast “D” changed on disk, and was read again", "toast “N” changed on disk, and was read again" }));
    EXPECT_EQ(sketch.view->drawing.elements.size(), 1u);
    EXPECT_EQ(pictures.entry(o.notes / "D.excalidraw"), nullptr) << "the old picture of the drawing is dropped";
    EXPECT_TRUE(tab.doc->board.nodes.empty());
    // One step for the one real change: the reformatted and the broken file before it left none.
    EXPECT_EQ(tab.doc->undo.size(), 1u);
    // The board as read counts as saved, so it won't be written back over the file it came from.
    EXPECT_EQ(tab.saved, tab.edits);
}

TEST(TakeWritten, OnlyTheLatestWriteOfAPathCounts)
{
    Opened o(wendle_test::Files { { "N.md", "# N\n" } });
    o.open("N.md");
    std::size_t const at = *o.app->tabs().index_of_path(o.notes / "N.md");
    wendle_core::document::Document& doc = doc_of(o, "N.md");
    fs::path const path = o.notes / "N.md";

    ASSERT_TRUE(doc.replace_range(0, 0, "a"));
    (void)o.app->save_tab(at, false, 1.0); // write 1
    ASSERT_TRUE(doc.replace_range(0, 0, "b"));
    (void)o.app->save_tab(at, false, 1.0); // write 2
    // Both writes must be finished before the queue is touched, or a real report could still
    // arrive among the ones made up below.
    ASSERT_TRUE(wendle_core::later::wait());
    // The queue the background writer reports into. Filling it by hand lets the test choose the
    // order and the failures. The lock ends with its block, so it isn't held while take_written
    // goes through the same queue.
    auto channel = o.app->written_channel();
    {
        std::lock_guard lock(channel->mutex);
        channel->done.clear();
        // The first write failing late, a stranger's failure, then the second.
        channel->done.push_back({ path, std::string("the disk is full"), 1 });
        // No tab shows this path, so its failure is told to nobody here.
        channel->done.push_back({ o.notes / "Other.md", std::string("no room"), 7 });
        // A report carries either the words of a failure or, as here, the stamp of the file
        // written, which the tab then takes over.
        channel->done.push_back({ path, wendle_fs::atomic::stamp(path), 2 });
    }
    o.heard.clear();
    // Report 1 is older than the tab's latest write, 2, so its failure is dropped without a toast.
    // Report 2 is the one that settles the tab as saved.
    o.app->take_written(2.0);
    EXPECT_TRUE(o.take("toast").empty());
    EXPECT_FALSE(doc.is_unsaved());
    EXPECT_EQ(o.tab("N.md")->stamp, wendle_fs::atomic::stamp(path));

    // A failure of the latest write is told and leaves the tab unsaved.
    ASSERT_TRUE(doc.replace_range(0, 0, "c"));
    (void)o.app->save_tab(at, false, 3.0); // write 3
    ASSERT_TRUE(wendle_core::later::wait());
    {
        std::lock_guard lock(channel->mutex);
        channel->done.clear();
        channel->done.push_back({ path, std::string("the disk is full"), 3 });
    }
    o.app->take_written(4.0);
    EXPECT_EQ(o.take("toast"), (std::vector<std::string> { "toast Couldn't save N: the disk is full" }));
    EXPECT_TRUE(doc.is_unsaved());
}

TEST(VaultFile, WrittenElsewhereIsToldOncePerOpening)
{
    wendle_test::Home home;
    fs::path const file = home.path() / "Sealed.wvault";
    // Small costs keep the test quick, since making the vault and unlocking it both derive the
    // key.
    wendle_fs::wvault::Kdf const tiny { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };
    auto ours = wendle_fs::wvault::VaultFs::create(file, "pass", tiny);
    ASSERT_TRUE(ours);
    wendle_app::app::WendleApp app { wendle_app::Launch {} };
    std::vector<std::string> heard;
    app.set_trace([&](std::string_view what) {
        if (what.starts_with("notice "))
            heard.emplace_back(what);
    });
    app.open_vault(file, *ours);
    // The file is as it was when opened, so there is nothing to tell. This look also starts the 2
    // s wait.
    app.look_at_vault_file(100.0);
    EXPECT_TRUE(heard.empty());

    {
        // A second handle on the same file plays the other machine. Its write reaches the file
        // with commit, and the block closes the handle before the next look.
        auto theirs = wendle_fs::wvault::VaultFs::unlock(file, "pass");
        ASSERT_TRUE(theirs);
        ASSERT_TRUE((*theirs)->write(*wendle_fs::VPath::parse("n.md"), "theirs"));
        ASSERT_TRUE((*theirs)->commit());
    }
    app.look_at_vault_file(101.0);
    EXPECT_TRUE(heard.empty()) << "looked at every 2 s";
    // The clock stays at 101.0, so it is this report alone that lifts the wait.
    app.folder_changed();
    app.look_at_vault_file(101.0);
    ASSERT_EQ(heard.size(), 1u) << "a watcher report makes it look at once";
    EXPECT_EQ(heard[0],
        "notice This vault has moved on: Something else has written this vault since it was opened here — a sync, "
        "or wendle on another machine. Nothing you do will be written over it: what you have will be saved beside "
        "it instead.");
    // 99 s later the wait is long over and the file still differs, so only the memory of having
    // told it keeps the notice from coming twice.
    app.look_at_vault_file(200.0);
    EXPECT_EQ(heard.size(), 1u) << "told once per opening";
}

TEST(WatchedNewest, WalksVisibleFoldersForScriptsOrEveryFile)
{
    wendle_test::TempDir dir;
    // Writes a file and sets its time to a whole second. The ASSERT returns from this lambda only:
    // a failure fails the test but doesn't stop it.
    auto at = [&](std::string_view name, long seconds) {
        fs::path const path = dir.write(name, "x");
        // The first is the time of access, the second that of modification; both are set alike.
        timespec const times[2] = { { seconds, 0 }, { seconds, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    // Each rule has its own number, so a wrong answer names the rule that broke: 30 means a text
    // file was taken for a script, 40 that ".rn" was, and 50 that .git was entered.
    at("main.rn", 10);
    at("notes.txt", 30);
    at(".rn", 40);
    at("lib/util.rn", 20);
    at(".git/hook.rn", 50);
    auto newest = [&](fs::path const& folder, bool scripts) -> std::optional<std::int64_t> {
        auto ns = wendle_app::app::watched_newest(folder, scripts);
        // Nanoseconds to whole seconds: 20'000'000'000 becomes 20. No value stays no value and
        // doesn't turn into 0.
        return ns ? std::optional(*ns / 1'000'000'000) : std::nullopt;
    };
    EXPECT_EQ(newest(dir.path(), true), 20) << "scripts only: \".rn\" alone is no script, .git isn't entered";
    // With every file counted, ".rn" is the newest at 40: a hidden file counts, while the hidden
    // folder with its 50 is still left out.
    EXPECT_EQ(newest(dir.path(), false), 40);
    EXPECT_EQ(newest(dir.path() / "missing", false), std::nullopt);
}

// A folder of many folders stacks at most 64 of them: the newest script is
// the newest of the first 64 folders in the order the folder lists them.
TEST(WatchedNewest, StacksAtMostSixtyFourFolders)
{
    wendle_test::TempDir dir;
    // Folders d0 to d79 hold one script each, with times from 100 to 179 s, so a folder's name
    // gives the time of its script.
    for (int i = 0; i < 80; ++i) {
        fs::path const path = dir.write("d" + std::to_string(i) + "/s.rn", "x");
        timespec const times[2] = { { 100 + i, 0 }, { 100 + i, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    std::int64_t expected = 0;
    int stacked = 0;
    // The order of a listing isn't specified, so the expected time is worked out from the same
    // listing and can't be written down as 163 or 179.
    for (fs::directory_entry const& entry : fs::directory_iterator(dir.path())) {
        // The old value is compared: entries 0 to 63 are counted, and the 65th ends the loop.
        if (stacked++ == 64)
            break;
        // "d17" without its first letter is 17, so its script is from 117.
        expected = std::max<std::int64_t>(expected, 100 + std::stoi(entry.path().filename().string().substr(1)));
    }
    auto const ns = wendle_app::app::watched_newest(dir.path(), true);
    ASSERT_TRUE(ns);
    EXPECT_EQ(*ns / 1'000'000'000, expected);
}

} // namespace outside_tests
