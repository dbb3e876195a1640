// Saving note tabs: the text helpers the save leans on, then saves in both
// modes against real and failing storage.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "commonmark/parser.hpp"
#include "counting_fs.hpp"
#include "opened.hpp"
#include "rope/rope.hpp"
#include "screen.hpp"
#include "wendle_app/app/note_text.hpp"
#include "wendle_app/app/outside.hpp"
#include "wendle_app/app/panels.hpp"
#include "wendle_app/app/pending.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/history/history.hpp"
#include "wendle_core/kept_undo.hpp"
#include "wendle_core/later.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_fs/disk.hpp"
#include "wendle_fs/mem/mem_fs.hpp"
#include "wendle_fs/wvault/vault_fs.hpp"
#include "wendle_ui/schema.hpp"
#include "wrapped_fs.hpp"

namespace saving_tests {

namespace fs = std::filesystem;
using namespace wendle_app;
using namespace std::chrono_literals;
using wendle_test::Files;
using wendle_test::Opened;
using wendle_test::read_file;
using wendle_test::write_file;

TEST(FrontMatterHead, StopsAtTheBlocksEndOrAfterTheFirstLine)
{
    std::string long_block = "---\n";
    for (int i = 0; i < 450; ++i)
        long_block += "k" + std::to_string(i) + ": v\n";
    long_block += "---\nbody\n";
    // Built by walking line endings rather than by a fixed size, since the key lines differ in
    // length. The 400 lines are the opening delimiter and k0 to k398, so the expected cut falls
    // inside the block, well before its closing line.
    std::string first_400;
    for (std::size_t at = 0, line = 0; line < 400; ++line) {
        // One past the line ending, so the slice keeps its newline. The block has 453 lines, so
        // 400 searches never run out of endings.
        std::size_t const next = long_block.find('\n', at) + 1;
        first_400 += long_block.substr(at, next - at);
        at = next;
    }
    struct Case {
        char const* name;
        std::string text;
        std::string head;
    };
    for (Case const& c : std::vector<Case> {
             { "heading first", "# Title\r\nbody\n", "# Title\r\n" },
             { "closed by ---", "---\ntags: a\n---\nbody\n", "---\ntags: a\n---\n" },
             { "closed by ...", "---  \ntags: a\n...\t\nbody\n", "---  \ntags: a\n...\t\n" },
             { "unclosed", "---\ntags: a\n", "---\ntags: a\n" },
             { "one line without an ending", "just text", "just text" },
             { "empty", "", "" },
             { "a block over 400 lines", long_block, first_400 },
         }) {
        EXPECT_EQ(app::front_matter_head(rope::Rope(c.text)), c.head) << c.name;
    }
}

// The keys are given in lower case and matched against whole key names: "UPDATED" and "Made " with
// a space before the colon both count, while "updated_by" doesn't. Past the closing delimiter
// nothing is touched, so a body line that looks like a key stays.
TEST(WithoutKeys, DropsOnlyTheKeysOwnFrontMatterLines)
{
    std::vector<std::string> const keys { "updated", "made" };
    struct Case {
        char const* name;
        std::string text;
        std::vector<std::string> keys;
        std::string expected;
    };
    // The delimiters go only when dropping keys has emptied the block: "updated" and "MADE" alone
    // leave just "# T\n". A block that was empty to begin with, or that keeps even a blank line,
    // stays with its delimiters. The dropping works line by line, so the list items under "made"
    // stay after the key's own line has gone.
    for (Case const& c : std::vector<Case> {
             { "any ASCII case, delimiters and other lines kept",
                 "---\nUPDATED: 2024\ntitle: x\nMade : then\n---\nupdated: body line\n", keys,
                 "---\ntitle: x\n---\nupdated: body line\n" },
             { "indented continuation stays", "---\nmade:\n  - a\n  - b\n...\nbody", keys,
                 "---\n  - a\n  - b\n...\nbody" },
             { "crlf endings", "---\r\nupdated: 1\r\ntitle: t\r\n---\r\n", keys, "---\r\ntitle: t\r\n---\r\n" },
             { "no keys", "---\nupdated: 1\n---\n", {}, "---\nupdated: 1\n---\n" },
             { "no front matter", "updated: 1\n", keys, "updated: 1\n" },
             { "too short", "---", keys, "---" },
             { "unclosed drops to the end", "---\nupdated: 1\nrest: 2\n", keys, "---\nrest: 2\n" },
             { "a key only as a prefix stays", "---\nupdated_by: me\n---\n", keys, "---\nupdated_by: me\n---\n" },
             { "a block of only such keys goes whole", "---\nupdated: 1\nMADE: 2\n---\n# T\n", keys, "# T\n" },
             { "a block keeping a blank line stays", "---\nupdated: 1\n\n---\n# T\n", keys, "---\n\n---\n# T\n" },
             { "an empty block of its own stays", "---\n---\n# T\n", keys, "---\n---\n# T\n" },
         }) {
        EXPECT_EQ(app::without_keys(c.text, c.keys), c.expected) << c.name;
    }
}

TEST(HeadingLine, AFirstLevelHeadingAmongTheFirstFiveBodyLines)
{
    struct Case {
        char const* text;
        std::optional<std::pair<std::size_t, std::string>> heading;
    };
    Case const cases[] = {
        { "# What: now/then?\nbody", std::pair<std::size_t, std::string> { 0, "What: now/then?" } },
        { "---\na: b\n---\n\n# Later\r\n", std::pair<std::size_t, std::string> { 4, "Later" } },
        { "\n\n\n\n# Fifth\n", std::pair<std::size_t, std::string> { 4, "Fifth" } },
        { "\n\n\n\n\n# Sixth\n", std::nullopt },
        { "## Second level\n", std::nullopt },
        { "#No space\n", std::nullopt },
        { "#\n", std::nullopt },
        { "# \n", std::pair<std::size_t, std::string> { 0, "" } },
        { "", std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(app::heading_line(c.text), c.heading) << c.text;
}

TEST(NoteTitle, TheStemLossily)
{
    EXPECT_EQ(app::note_title("/v/Plan.md"), "Plan");
    // Only the last extension goes, and a leading dot doesn't start one, so ".hidden" stays whole.
    EXPECT_EQ(app::note_title("/v/archive.tar.gz"), "archive.tar");
    EXPECT_EQ(app::note_title("/v/.hidden"), ".hidden");
    // A path may hold bytes that are no UTF-8. The lone 0xff comes out as U+FFFD, the three bytes
    // ef bf bd, so the title can still be shown as text.
    EXPECT_EQ(app::note_title(fs::path("/v/a\xff.md")), "a\xef\xbf\xbd");
    EXPECT_EQ(app::note_title("/v/"), "");
}

// --- Saving in the application.

wendle_core::document::Document& doc_of(Opened& o, std::string const& name)
{
    // The note must be open under this name: the tab is used without a check. The reference
    // belongs to the tab's editor, so it may be kept across saves but not past the closing of the
    // tab.
    return o.tab(name)->editor->document;
}

// Looks the index up by the tab's present path and takes the optional unchecked, so it fits a note
// that is open under `o.notes`. After a save that may rename the note, tests go by the tab's id
// instead.
std::size_t index_of(Opened& o, std::string const& name)
{
    return *o.app->tabs().index_of_path(o.notes / name);
}

/// Types `text` at the start of the note.
void type(Opened& o, std::string const& name, std::string_view text)
{
    // Later calls go in front of earlier ones: "a" and then "b" on "# N\n" gives "ba# N\n". A
    // failed assertion here leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(doc_of(o, name).replace_range(0, 0, text));
}

// Opens a history anew on the application's present storage at each call, so it counts what has
// been stored there, not what some longer-lived object remembers. `relative` is the note's path
// within the vault.
std::size_t versions(Opened& o, std::string_view relative)
{
    return wendle_core::history::History::new_in(o.app->storage(), o.app->device_id()).list(relative).size();
}

/// Keeps the background writer inside a job of its own until released, so
/// whatever is queued meanwhile waits its turn.
class HeldWriter {
public:
    // Returns only once the job is running. Were it merely queued, a job added next might be taken
    // first and the test would see an order of its own luck. `share()` makes the future copyable,
    // and with it the lambda that holds it.
    explicit HeldWriter(fs::path const& key)
    {
        std::promise<void> started;
        std::future<void> running = started.get_future();
        wendle_core::later::write(key, [&started, go = m_go.get_future().share()] {
            started.set_value();
            go.wait();
        });
        running.wait();
    }
    // The release has to come before the wait, or the wait would be for a job that itself waits
    // for the release. Because the queue is drained here, a test may look at the results of all it
    // queued as soon as the holder's scope ends.
    ~HeldWriter()
    {
        release();
        (void)wendle_core::later::wait();
    }
    HeldWriter(HeldWriter const&) = delete;
    HeldWriter& operator=(HeldWriter const&) = delete;
    void release()
    {
        // A promise can be fulfilled once; a second `set_value` throws. The flag lets a test
        // release early and the destructor call this again. It is a plain bool, so a test that
        // releases from another thread must join that thread before the holder is destroyed.
        if (!std::exchange(m_released, true))
            m_go.set_value();
    }

private:
    std::promise<void> m_go;
    bool m_released = false;
};

/// The numbers of the background writer's reports waiting to be taken.
std::vector<std::uint64_t> waiting_reports(Opened& o)
{
    // Copies the numbers under the channel's lock and removes nothing, so a following
    // `take_written` still finds the same reports.
    std::vector<std::uint64_t> numbers;
    auto channel = o.app->written_channel();
    std::lock_guard lock(channel->mutex);
    for (auto const& w : channel->done)
        numbers.push_back(w.write_number);
    return numbers;
}

// `save_tab` gives nullopt both when it saved and when there was nothing to save, so the return
// value proves little here. The file's text, its time, the count of versions and the waiting
// reports tell whether anything was written.
TEST(SaveTab, WhatIsNotWritten)
{
    Opened o(Files { { "N.md", "# N\n" } });
    o.open("N.md");
    fs::path const file = o.notes / "N.md";
    std::size_t const at = index_of(o, "N.md");
    auto const written = fs::last_write_time(file);
    EXPECT_EQ(o.app->save_tab(at, true, 1.0), std::nullopt);
    EXPECT_EQ(versions(o, "N.md"), 0u) << "no unsaved edits, nothing written or recorded";
    EXPECT_EQ(fs::last_write_time(file), written);

    type(o, "N.md", "mine ");
    // Set after the typing, so the tab does have unsaved edits and being read-only is the one
    // thing that can hold the save back.
    o.tab("N.md")->set_read_only("Only to read");
    EXPECT_EQ(o.app->save_tab(at, true, 1.0), std::nullopt);
    (void)o.app->save_tab(at, false, 1.0);
    // Lets the writer finish before looking: a background write that was wrongly queued would
    // otherwise land after the checks and go unseen.
    ASSERT_TRUE(wendle_core::later::wait());
    EXPECT_EQ(read_file(file), "# N\n") << "a read-only tab";
    EXPECT_TRUE(waiting_reports(o).empty());

    // A recording shows the application; it never writes the user's notes.
    o.app->on_exit();
    // The first application must be gone before a second one opens the same vault. Its edit was
    // never written, so the file still reads "# N\n" and the checks below start from the same
    // text.
    o.app.reset();
    Launch launch;
    launch.vault = o.notes;
    launch.record = o.home.path() / "frames";
    o.app = app::WendleApp::new_in(o.headless.ctx(), launch, false, true);
    o.open("N.md");
    type(o, "N.md", "recorded ");
    EXPECT_EQ(o.app->save_tab(index_of(o, "N.md"), true, 1.0), std::nullopt);
    // Leaving is one more occasion to save, so the file is read only after it: the recorded edit
    // must not have been written then either.
    o.app->on_exit();
    EXPECT_EQ(read_file(file), "# N\n");
}

// Follows one note through four background jobs. The job fixes the text and the edit count when it
// is queued, the writer puts the text on disk, and the document counts as saved only when
// `take_written` handles the report on this thread.
TEST(SaveTab, TheAutosaveCountsWhatItsJobCarriedWhenTheReportComes)
{
    Opened o(Files { { "N.md", "# N\n" } });
    o.open("N.md");
    fs::path const file = o.notes / "N.md";
    std::size_t const at = index_of(o, "N.md");
    wendle_core::document::Document& doc = doc_of(o, "N.md");
    // A first immediate save gives the note its first versions, so the
    // background saves below read nothing first.
    type(o, "N.md", "a");
    ASSERT_EQ(o.app->save_tab(at, true, 1.0), std::nullopt);

    // Numbered from 1; the same count again while in flight queues nothing.
    type(o, "N.md", "b");
    (void)o.app->save_tab(at, false, 2.0);
    (void)o.app->save_tab(at, false, 2.0);
    ASSERT_TRUE(wendle_core::later::wait());
    // One report for two calls, and it is number 1: the immediate save before it used up no number
    // of the background jobs.
    EXPECT_EQ(waiting_reports(o), (std::vector<std::uint64_t> { 1 }));
    EXPECT_TRUE(doc.is_unsaved()) << "saved only when the report is taken";
    o.app->take_written(3.0);
    EXPECT_FALSE(doc.is_unsaved());
    EXPECT_EQ(read_file(file), "ba# N\n");

    fs::path const other = o.notes / "Other.txt";
    fs::path const undo = wendle_core::kept_undo::file_for(*wendle_fs::VPath::parse("N.md"))->to_abs(o.notes);
    // Taken while the writer is idle, after the first two saves, so that any difference later
    // comes from the jobs queued below.
    std::string const undo_before = read_file(undo);
    std::string note_seen;
    std::string undo_seen;
    {
        // From here to the end of the block nothing queued can run. The holder's own path is
        // neither the note nor its kept undo, so its job isn't mistaken for a write of either.
        HeldWriter held(o.home.path() / "hold");
        // An ordinary job queued first: the note's write goes ahead of it,
        // the kept undo steps behind it.
        wendle_core::later::write(other, [&] {
            // Both files are read from within the queue, between the note's write and the undo's.
            // The job writes to locals of this test, which is sound because the holder's
            // destructor waits for it before they are read.
            note_seen = read_file(file);
            undo_seen = read_file(undo);
        });
        type(o, "N.md", "c");
        (void)o.app->save_tab(at, false, 4.0); // 2, replaced while it waits
        type(o, "N.md", "d");
        (void)o.app->save_tab(at, false, 4.0); // 3
        type(o, "N.md", "typed meanwhile ");
    }
    // "c" and "d" were each put in front of "ba# N\n", and job 3 carried both. "typed meanwhile "
    // came after it was queued and so is missing.
    EXPECT_EQ(note_seen, "dcba# N\n");
    EXPECT_EQ(undo_seen, undo_before);
    EXPECT_NE(read_file(undo), undo_before);
    EXPECT_EQ(waiting_reports(o), (std::vector<std::uint64_t> { 3 })) << "the waiting job took the newer text";
    o.app->take_written(5.0);
    EXPECT_TRUE(doc.is_unsaved()) << "text typed after the job was queued isn't saved by it";
    // Exactly one edit is left over, the one typed after job 3. Had the report marked the
    // document's present count as saved, that edit would look saved and never reach the disk.
    EXPECT_EQ(doc.saved_edits() + 1, doc.edits());

    // An immediate save waits for the write in flight, takes its report,
    // then writes.
    HeldWriter held(o.home.path() / "hold");
    (void)o.app->save_tab(at, false, 6.0); // 4
    type(o, "N.md", "now ");
    // The release has to come from another thread, since `save_tab` blocks this one until the held
    // writer gets to job 4. The pause gives the call time to start waiting.
    auto releasing = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        held.release();
    });
    o.heard.clear();
    EXPECT_EQ(o.app->save_tab(at, true, 7.0), std::nullopt);
    // Joined before the holder's destructor runs, which calls `release` too and reads the same
    // flag.
    releasing.get();
    EXPECT_EQ(read_file(file), "now typed meanwhile dcba# N\n");
    EXPECT_FALSE(doc.is_unsaved());
    EXPECT_TRUE(waiting_reports(o).empty()) << "the earlier report was taken on the way";
    // No message: nothing failed, and the file as job 4 left it wasn't taken for a text from
    // another program.
    EXPECT_TRUE(o.take("toast").empty());
}

// The three ways of saving run one after another on the same tab. Each has to leave the note open,
// unsaved and with its full text, which is also what the next case needs to have something to
// save.
TEST(SaveTab, AFullDiskKeepsEveryCharacterAndTellsWhy)
{
    Opened o(Files { { "N.md", "# N\n" }, { "M.md", "# M\n" } });
    // The vault is opened again through a wrapper whose writes can be made to fail at will. The
    // disk is filled only after the notes are opened and typed in, so only the saves meet the
    // failure.
    auto storage = std::make_shared<wendle_test::WrappedFs>(std::make_shared<wendle_fs::disk::DiskFs>(o.notes));
    o.app->open_vault(o.notes, storage);
    o.open("N.md");
    o.open("M.md");
    type(o, "N.md", "kept ");
    type(o, "M.md", "also ");
    std::string const typed = doc_of(o, "N.md").text().to_string();
    std::uint64_t const id = o.tab("N.md")->id;
    storage->fill_up();
    std::string const failure = "Couldn't save N: No space left on device";

    struct Case {
        char const* name;
        std::function<void()> save;
    };
    Case const cases[] = {
        { "immediate: shown and returned",
            [&] { EXPECT_EQ(o.app->save_tab(index_of(o, "N.md"), true, 1.0), failure); } },
        { "background: shown when the report comes",
            [&] {
                // The call can't know the outcome yet, so it returns nothing. The failure travels
                // in the job's report and is shown when `take_written` handles it.
                EXPECT_EQ(o.app->save_tab(index_of(o, "N.md"), false, 1.0), std::nullopt);
                ASSERT_TRUE(wendle_core::later::wait());
                o.app->take_written(2.0);
            } },
        { "closing: the tab stays and the question is asked",
            [&] {
                o.app->close(index_of(o, "N.md"), 3.0);
                ASSERT_TRUE(o.app->pending());
                auto const* asked = std::get_if<app::pending::CloseUnsaved>(&*o.app->pending());
                ASSERT_TRUE(asked);
                // The question carries the reason and the tab's id rather than its index, so it
                // still names the right tab if others move.
                EXPECT_EQ(*asked, (app::pending::CloseUnsaved { failure, id }));
                // Taken back so that the question doesn't stand in the way of the steps that
                // follow.
                o.app->clear_pending();
            } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        o.heard.clear();
        c.save();
        EXPECT_EQ(o.take("toast"), (std::vector<std::string> { "toast " + failure }));
        ASSERT_TRUE(o.tab("N.md"));
        EXPECT_EQ(doc_of(o, "N.md").text().to_string(), typed);
        EXPECT_TRUE(doc_of(o, "N.md").is_unsaved());
        EXPECT_EQ(read_file(o.notes / "N.md"), "# N\n");
    }
    // One failing note doesn't stop the others from being tried: there is one message for each, in
    // the order of the tabs.
    std::vector<std::string> const all = o.app->save_all(4.0);
    EXPECT_EQ(all, (std::vector<std::string> { failure, "Couldn't save M: No space left on device" }));

    // Room again: the next autosave writes it.
    storage->fail_writes({});
    (void)o.app->save_tab(index_of(o, "N.md"), false, 5.0);
    ASSERT_TRUE(wendle_core::later::wait());
    o.app->take_written(6.0);
    // The failed saves left the edits counted as unsaved, so this save has something to write
    // without any new typing.
    EXPECT_FALSE(doc_of(o, "N.md").is_unsaved());
    EXPECT_EQ(read_file(o.notes / "N.md"), typed);
}

TEST(SaveTab, SaveAllStillSealsAnEncryptedVaultWhenSomeNotesFail)
{
    wendle_test::Home home;
    fs::path const file = home.path() / "Sealed.wvault";
    // One pass over little memory keeps making and unlocking the vault quick; nothing in the test
    // depends on the strength of the key.
    wendle_fs::wvault::Kdf const tiny { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };
    auto made = wendle_fs::wvault::VaultFs::create(file, "pass", tiny);
    ASSERT_TRUE(made);
    std::shared_ptr<wendle_fs::Fs> sealed = std::move(*made);
    ASSERT_TRUE(sealed->write(*wendle_fs::VPath::parse("Ok.md"), "# Ok\n"));
    ASSERT_TRUE(sealed->write(*wendle_fs::VPath::parse("Stuck.md"), "# Stuck\n"));
    // Puts both starting texts into the file, so that the last check can tell a note left at its
    // old text from one that was never sealed at all.
    ASSERT_TRUE(sealed->commit());
    auto storage = std::make_shared<wendle_test::WrappedFs>(sealed);
    // The wrapper sits above the vault, so the refusal comes when the note is written into the
    // vault's memory. Sealing the file afterwards isn't hindered.
    storage->fail_writes([](wendle_fs::VPath const& path) -> std::optional<wendle_shared::Error> {
        if (path.text() == "Stuck.md")
            return wendle_shared::Error(wendle_shared::ErrorKind::StorageFull, "No space left on device");
        return std::nullopt;
    });
    app::WendleApp app { Launch {} };
    wendle_test::unfilled(app);
    app.open_vault(file, storage);
    for (char const* name : { "Ok.md", "Stuck.md" }) {
        app.open_looking(file / name, true);
        ASSERT_TRUE(app.front_tab_mut()->editor->document.replace_range(0, 0, "new "));
    }
    EXPECT_EQ(app.save_all(1.0), (std::vector<std::string> { "Couldn't save Stuck: No space left on device" }));

    // Unlocked afresh from the file on disk. Reading through the application's own storage would
    // show the new text even if the vault had never been sealed.
    auto again = wendle_fs::wvault::VaultFs::unlock(file, "pass");
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->read(*wendle_fs::VPath::parse("Ok.md")).value_or(""), "new # Ok\n") << "sealed into the file";
    EXPECT_EQ((*again)->read(*wendle_fs::VPath::parse("Stuck.md")).value_or(""), "# Stuck\n");
}

// An encrypted vault's notes are saved into its memory and reach the disk
// only when the vault is sealed: a seal that fails has saved nothing, and
// leaving the vault then would lose every note written since the last one.
TEST(SaveTab, ASealThatFailsIsAProblemOfSaveAllAndKeepsTheVaultOpen)
{
    wendle_test::Home home;
    fs::path const folder = home.path() / "Away";
    // The vault file gets a folder of its own, so that removing the folder makes sealing fail and
    // making it again lets sealing succeed, with the rest of the home left alone.
    fs::path const file = folder / "Sealed.wvault";
    fs::create_directories(folder);
    wendle_fs::wvault::Kdf const tiny { .memory = 32, .passes = 1, .lanes = 4, .kind = 1 };
    auto made = wendle_fs::wvault::VaultFs::create(file, "pass", tiny);
    ASSERT_TRUE(made);
    std::shared_ptr<wendle_fs::Fs> sealed = std::move(*made);
    ASSERT_TRUE(sealed->write(*wendle_fs::VPath::parse("N.md"), "# N\n"));
    ASSERT_TRUE(sealed->commit());
    fs::create_directories(home.path() / "Other");
    app::WendleApp app { Launch {} };
    wendle_test::unfilled(app);
    app.open_vault(file, sealed);
    app.open_looking(file / "N.md", true);
    ASSERT_TRUE(app.front_tab_mut()->editor->document.replace_range(0, 0, "new "));

    // The vault's folder went away: the file can't be written.
    fs::remove_all(folder);
    std::vector<std::string> const problems = app.save_all(1.0);
    // One problem only, and it isn't the note's: writing the note into the vault's memory went
    // well, and the seal alone failed.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].starts_with("This vault couldn't be written: ")) << problems[0];
    app.set_vault(home.path() / "Other");
    EXPECT_EQ(app.vault_path(), file) << "not left with its notes unsealed";
    ASSERT_TRUE(app.pending());
    EXPECT_TRUE(std::holds_alternative<app::pending::SwitchUnsaved>(*app.pending()));

    // Back again: the seal writes what was typed, and the switch goes ahead.
    fs::create_directories(folder);
    app.set_vault(home.path() / "Other");
    // The note itself was already saved into memory before this call, so leaving the vault must
    // try the seal again even when no tab has unsaved edits. The unlock below shows that the whole
    // file was written anew, as the folder had come back empty.
    EXPECT_EQ(app.vault_path(), home.path() / "Other");
    auto again = wendle_fs::wvault::VaultFs::unlock(file, "pass");
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->read(*wendle_fs::VPath::parse("N.md")).value_or(""), "new # N\n");
}

// Every case ends with the user's text in the note. What differs is where the other text goes:
// into the history when that takes it, else into a file beside the note with its bytes unchanged,
// or nowhere when it equals the text being saved.
TEST(SaveTab, AnotherProgramsTextIsKeptBeforeOursGoesOverIt)
{
    std::string const yours = "yours ";
    // One byte over the largest text the history records, the smallest size that has to go beside
    // the note.
    std::string const theirs_big(wendle_core::history::LARGEST_RECORDED + 1, 't');
    struct Case {
        char const* name;
        std::string theirs; // written by another program between our saves
        bool failing_history;
        bool now;
        std::optional<std::string> notice;
        // Expected bytes of the file beside the note; nullopt also asserts that no such file was
        // made.
        std::optional<std::string> kept_as; // beside the note, when history can't take it
    };
    std::string const in_history
        = "“N” was changed outside wendle too: yours is saved, and the other is in its History";
    std::string const beside = "“N” was changed outside wendle too: yours is saved, and the other is kept as "
                               "“N (changed outside).md”";
    Case const cases[] = {
        { "changed: a forced version", "# Theirs\n", false, true, in_history, std::nullopt },
        { "changed, in the background too", "# Theirs\n", false, false, in_history, std::nullopt },
        { "our own text: nothing to keep", yours + "# N\n", false, true, std::nullopt, std::nullopt },
        { "too big for the history", theirs_big, false, true, beside, theirs_big },
        { "not UTF-8", "caf\xe9\n", false, true, beside, "caf\xe9\n" },
        { "a history that can't be written", "# Theirs\n", true, true, beside, "# Theirs\n" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o(Files { { "N.md", "# N\n" } });
        auto storage = std::make_shared<wendle_test::WrappedFs>(std::make_shared<wendle_fs::disk::DiskFs>(o.notes));
        o.app->open_vault(o.notes, storage);
        o.open("N.md");
        type(o, "N.md", "x");
        ASSERT_EQ(o.app->save_tab(index_of(o, "N.md"), true, 1.0), std::nullopt);
        // The first save left "x# N\n" on the disk. Replacing the "x" makes the document "yours #
        // N\n", unsaved, with a known earlier save to compare the file against.
        ASSERT_TRUE(doc_of(o, "N.md").replace_range(0, 1, yours));
        std::size_t const kept_versions = versions(o, "N.md");

        auto const before = fs::last_write_time(o.notes / "N.md");
        write_file(o.notes / "N.md", c.theirs);
        // The outside write could fall within the same tick of the file system's clock as our
        // save. Moving its time a second on makes the change plain however coarse that clock is.
        fs::last_write_time(o.notes / "N.md", before + 1s);
        if (c.failing_history) {
            // Refuses the history's files alone. The note and the copy beside it can still be
            // written, so this case tests the fallback and not a full failure.
            storage->fail_writes([](wendle_fs::VPath const& path) -> std::optional<wendle_shared::Error> {
                if (path.text().starts_with(".wendle/history"))
                    return wendle_shared::Error(wendle_shared::ErrorKind::PermissionDenied, "Permission denied");
                return std::nullopt;
            });
        }
        o.heard.clear();
        // Nullopt even where the history fails: the other text was kept in another way, so the
        // save as a whole went well and the toast only informs.
        EXPECT_EQ(o.app->save_tab(index_of(o, "N.md"), c.now, 2.0), std::nullopt);
        ASSERT_TRUE(wendle_core::later::wait());
        o.app->take_written(3.0);
        std::vector<std::string> const toasts = o.take("toast");
        if (c.notice) {
            EXPECT_EQ(toasts, (std::vector<std::string> { "toast " + *c.notice }));
        } else {
            EXPECT_TRUE(toasts.empty());
        }
        EXPECT_EQ(read_file(o.notes / "N.md"), yours + "# N\n") << "the user's text wins";
        EXPECT_FALSE(doc_of(o, "N.md").is_unsaved());
        fs::path const kept = o.notes / "N (changed outside).md";
        EXPECT_EQ(fs::exists(kept), c.kept_as.has_value());
        if (c.kept_as) {
            EXPECT_EQ(read_file(kept), *c.kept_as) << "their bytes as they were";
        }
        if (c.notice == in_history) {
            wendle_core::history::History const history
                = wendle_core::history::History::new_in(o.app->storage(), o.app->device_id());
            auto const list = history.list("N.md");
            // At least one more version, for the other text; the save may add one for the user's
            // own text as well, so the exact count isn't fixed. The search below looks for the
            // text itself.
            ASSERT_GE(list.size(), kept_versions + 1);
            wendle_core::history::TextCache cache;
            bool found = false;
            for (auto const& meta : list)
                found = found || history.text(meta, cache) == c.theirs;
            EXPECT_TRUE(found) << "their text is a version";
        } else if (!c.failing_history && !c.kept_as) {
            // Reached by the case of equal texts alone. The save may record its own text once; a
            // second new version would be the same text kept again as somebody else's.
            EXPECT_LE(versions(o, "N.md"), kept_versions + 1) << "no version of their text, which is ours";
        }
    }
}

TEST(SaveTab, TheFirstSaveKeepsTheTextBeforeItAndFilledKeysAloneMakeNoVersion)
{
    Opened o(Files { { "N.md", "Before\n" }, { "Open.md", "---\ntitle: x\n" } });
    // The time is written in the timestamp pattern, which here names each save.
    o.app->settings_mut().suggested_properties = { wendle_ui::schema::PropertySpec("updated", "updated") };
    o.app->settings_mut().timestamp_format = "t1";
    o.open("N.md");
    type(o, "N.md", "After ");
    wendle_core::document::Document& doc = doc_of(o, "N.md");
    ASSERT_EQ(o.app->save_tab(index_of(o, "N.md"), true, 1.0), std::nullopt);

    // A block is made at the start, beside the undo history: undo takes
    // back the typing, and the block stays.
    EXPECT_EQ(read_file(o.notes / "N.md"), "---\nupdated: t1\n---\nAfter Before\n");
    wendle_core::history::History const history
        = wendle_core::history::History::new_in(o.app->storage(), o.app->device_id());
    auto list = history.list("N.md");
    ASSERT_EQ(list.size(), 2u) << "the text on disk before the first save, then the saved one";
    wendle_core::history::TextCache cache;
    EXPECT_EQ(history.text(list[0], cache), "Before\n");
    EXPECT_EQ(history.text(list[1], cache), "---\nupdated: t1\n---\nAfter Before\n");
    // The undo step recorded the typing at the start of the text, before the block was put in
    // front of it. That it still removes just "After " shows that recorded places move along with
    // the block; the redo checks the other direction.
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.text().to_string(), "---\nupdated: t1\n---\nBefore\n");
    EXPECT_FALSE(doc.undo());
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(doc.text().to_string(), "---\nupdated: t1\n---\nAfter Before\n");

    // An edit of the filled line alone: saved, but no new version.
    std::size_t const at = doc.text().to_string().find("t1");
    // Puts a hand-written value in the filled line and changes nothing else, so with the filled
    // key left out the note equals its last version.
    ASSERT_TRUE(doc.replace_range(at, at + 2, "by hand"));
    o.app->settings_mut().timestamp_format = "t2";
    ASSERT_EQ(o.app->save_tab(index_of(o, "N.md"), true, 2.0), std::nullopt);
    // The save replaces "by hand" with the new stamp. The file therefore does change, while the
    // history stays at two versions.
    EXPECT_EQ(read_file(o.notes / "N.md"), "---\nupdated: t2\n---\nAfter Before\n");
    EXPECT_EQ(history.list("N.md").size(), 2u);
    ASSERT_TRUE(doc.replace_range(doc.len_chars(), doc.len_chars(), "x"));
    o.app->settings_mut().timestamp_format = "t3";
    ASSERT_EQ(o.app->save_tab(index_of(o, "N.md"), true, 3.0), std::nullopt);
    EXPECT_EQ(history.list("N.md").size(), 3u) << "a change of the body is a version";

    // A block opened and never closed gets nothing filled.
    o.open("Open.md");
    wendle_core::document::Document& open = doc_of(o, "Open.md");
    ASSERT_TRUE(open.replace_range(open.len_chars(), open.len_chars(), "x"));
    ASSERT_EQ(o.app->save_tab(index_of(o, "Open.md"), true, 4.0), std::nullopt);
    // With no closing line there is no block to put a stamp in, so the appended "x" is the only
    // difference.
    EXPECT_EQ(read_file(o.notes / "Open.md"), "---\ntitle: x\nx");
}

// The stamp tells of this computer's own edits: another writer's edit that
// came in is saved as it is, and an own edit's stamp replaces its line
// alone, whole, so that another writer's edit elsewhere in the block stays
// and two stamps never merge character by character.
TEST(SaveTab, OnlyEditsMadeHereAreStampedAndTheStampReplacesItsLineWhole)
{
    std::string const start = "---\ntitle: x\nupdated: t0\ntags: a\n---\nBody\n";
    Opened o(Files { { "N.md", start } });
    o.app->settings_mut().suggested_properties = { wendle_ui::schema::PropertySpec("updated", "updated") };
    o.app->settings_mut().timestamp_format = "t1";
    o.open("N.md");
    wendle_core::document::Document& doc = doc_of(o, "N.md");

    // An edit from another writer makes the document unsaved just as typing does, so the save has
    // to tell whose edits they are and not merely that there are some.
    ASSERT_TRUE(doc.apply_remote({ { doc.len_chars(), doc.len_chars(), "Theirs\n" } }));
    ASSERT_TRUE(doc.is_unsaved());
    ASSERT_EQ(o.app->save_tab(index_of(o, "N.md"), true, 1.0), std::nullopt);
    EXPECT_EQ(read_file(o.notes / "N.md"), start + "Theirs\n") << "no stamp for their edit";

    // Starts gathering the document's changes only now, so the other writer's insertion isn't
    // among those taken below.
    doc.keep_changes();
    ASSERT_TRUE(doc.replace_range(doc.len_chars(), doc.len_chars(), "Mine\n"));
    o.app->settings_mut().timestamp_format = "t2";
    ASSERT_EQ(o.app->save_tab(index_of(o, "N.md"), true, 2.0), std::nullopt);
    EXPECT_EQ(read_file(o.notes / "N.md"), "---\ntitle: x\nupdated: t2\ntags: a\n---\nBody\nTheirs\nMine\n");
    auto const made = doc.take_changes();
    ASSERT_TRUE(made);
    // The typing, then the stamp that the save made: the stamp goes through the document as a
    // change of its own.
    ASSERT_EQ(made->size(), 2u);
    std::size_t const line = start.find("updated");
    // The replaced range is the line without its ending. "---\n" and "title: x\n" put its start at
    // 13, and "updated: t0" is 11 long, so characters 13 to 24 are replaced, though only the last
    // digit differs.
    EXPECT_EQ(made->back(),
        (std::vector {
            wendle_core::document::Change { "updated: t2", line, line + std::string("updated: t0").size() } }));
}

// The first save of a tab that follows its heading also renames the file. The tab is found again
// by its id, since its path and name may have changed during the save.
TEST(SaveTab, ANewNoteTakesItsHeadingsName)
{
    struct Case {
        char const* name;
        std::string text;
        std::optional<std::string> renamed; // the file name afterwards
    };
    Case const cases[] = {
        { "a colon, a slash and a question mark dropped", "# What: now/then?\nbody\n", "What nowthen.md" },
        { "after front matter", "---\ntags: a\n---\n# Plans\n", "Plans.md" },
        { "a second-level heading", "## x\n", std::nullopt },
        { "no space after #", "#x\n", std::nullopt },
        { "on the sixth body line", "\n\n\n\n\n# Late\n", std::nullopt },
        { "nothing left of the name", "# ???\n", std::nullopt },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o(Files { { "Untitled.md", "" } });
        o.open("Untitled.md");
        o.tab("Untitled.md")->follows_heading = true;
        ASSERT_TRUE(doc_of(o, "Untitled.md").replace_range(0, 0, c.text));
        std::uint64_t const id = o.tab("Untitled.md")->id;
        ASSERT_EQ(o.app->save_tab(index_of(o, "Untitled.md"), true, 1.0), std::nullopt);
        app::Tab const* tab = o.app->tabs_mut().note(id);
        ASSERT_TRUE(tab);
        fs::path const now = o.notes / c.renamed.value_or("Untitled.md");
        EXPECT_EQ(tab->path, now);
        EXPECT_EQ(read_file(now), c.text);
        // Following ends with the rename, so later changes of the heading leave the file's name
        // alone. A note that got no usable name goes on following and can take one at a later
        // save.
        EXPECT_EQ(tab->follows_heading, !c.renamed);
        if (!c.renamed)
            continue;
        EXPECT_FALSE(fs::exists(o.notes / "Untitled.md"));
        EXPECT_EQ(tab->name, now.stem().string());
        std::string const relative = now.filename().string();
        EXPECT_TRUE(wendle_core::history::History::new_in(o.app->storage(), o.app->device_id()).exists(relative))
            << "the history went along";
    }

    // A name that is taken gets a number; the autosave waits while the caret
    // is on the heading, and renames once the user left it.
    Opened o(Files { { "What nowthen.md", "old\n" }, { "Untitled.md", "" } });
    o.open("Untitled.md");
    o.tab("Untitled.md")->follows_heading = true;
    wendle_core::document::Document& doc = doc_of(o, "Untitled.md");
    ASSERT_TRUE(doc.replace_range(0, 0, "# What: now/then?"));
    // Character 3 lies within "# What: now/then?", so the heading may still be half typed. The
    // text is saved under the old name and the rename is put off.
    doc.set_selection(wendle_core::document::Selection::caret(3));
    std::uint64_t const id = o.tab("Untitled.md")->id;
    (void)o.app->save_tab(index_of(o, "Untitled.md"), false, 1.0);
    EXPECT_EQ(read_file(o.notes / "Untitled.md"), "# What: now/then?") << "written at once all the same";
    EXPECT_TRUE(o.tab("Untitled.md"));
    ASSERT_TRUE(doc.replace_range(doc.len_chars(), doc.len_chars(), "\nbody"));
    doc.set_selection(wendle_core::document::Selection::caret(doc.len_chars()));
    (void)o.app->save_tab(*o.app->tabs().note_index(id), false, 2.0);
    // The caret is now on the body line, so the rename goes ahead. "What nowthen.md" belongs to
    // another note, whose text must survive, hence the 2.
    EXPECT_EQ(o.app->tabs_mut().note(id)->path, o.notes / "What nowthen 2.md");
    EXPECT_EQ(read_file(o.notes / "What nowthen 2.md"), "# What: now/then?\nbody");
    EXPECT_EQ(read_file(o.notes / "What nowthen.md"), "old\n");
}

/// The bytes the window's thread parsed while `step` ran.
template<class Step> std::uint64_t parsed_by(Step const& step)
{
    // The count only grows, so the difference belongs to the step. It is kept per thread, which
    // leaves out parsing done by background threads during the same time.
    std::uint64_t const before = commonmark::bytes_parsed_on_thread();
    step();
    return commonmark::bytes_parsed_on_thread() - before;
}

// A save of a long note reads it whole nowhere on the window's thread: the
// stamp is re-parsed with the front matter alone, as any edit there, and the
// index takes the tags and links the editor's lines hold, those of the
// front matter among them.
TEST(SaveTab, ASaveParsesNoNoteWholeAndIndexesTheTagsAndLinksTheEditorRead)
{
    // One tag and one link stand in the front matter and one of each in the body, so losing either
    // source shows in the index. The 3000 plain paragraphs make the block a tiny part of the text,
    // which is what gives the parse limits below their meaning.
    std::string text = "---\ntags: [front]\nsee: \"[[Other]]\"\n---\n# N\n\nSee [[First]] and #body.\n";
    for (int i = 0; i < 3000; ++i)
        text += "\nParagraph " + std::to_string(i) + " of a long note, in words that hold no mark.\n";
    wendle_test::Screen w(Files { { "N.md", text } });
    w.app->settings_mut().suggested_properties = { wendle_ui::schema::PropertySpec("updated", "updated") };
    w.app->settings_mut().timestamp_format = "t1";
    w.open("N.md");
    w.frame();
    w.frame();
    fs::path const path = w.notes / "N.md";
    wendle_editor::Editor const& editor = *w.tab("N.md")->editor;
    wendle_core::document::Document& doc = doc_of(w, "N.md");
    // Looked up again at every use rather than kept, so the checks see the index's entry as it is
    // after each save.
    auto meta = [&] { return w.app->index().meta(path); };
    ASSERT_NE(meta(), nullptr);
    auto const ctrl_s = [&] {
        gui::input::Modifiers m;
        m.ctrl = true;
        m.command = true;
        w.frame({ gui::input::KeyEvent { gui::input::Key::S, true, false, m } });
        w.frame();
    };
    auto const append = [&](std::string_view typed) {
        ASSERT_TRUE(doc.replace_range(doc.len_chars(), doc.len_chars(), typed));
        w.frame();
    };

    // The save command: the stamp's first line goes into the block.
    append("Typed at the end.");
    // Half the text is a loose limit: a single whole parse would count about all of it, while the
    // block and the edited lines come to far less.
    EXPECT_LT(parsed_by(ctrl_s), text.size() / 2);
    std::string const head = "---\ntags: [front]\nsee: \"[[Other]]\"\nupdated: t1\n---\n";
    EXPECT_TRUE(read_file(path).starts_with(head));
    EXPECT_EQ(doc.text().to_string(), read_file(path));
    EXPECT_EQ(editor.parsed_edit, doc.edits());
    // The two delimiters, tags, see and the new updated line. The editor's count has to follow the
    // stamp, or the body would be taken to start a line too early.
    EXPECT_EQ(editor.front_matter_lines, 5u);
    EXPECT_FALSE(editor.last_refresh.whole_parse);
    EXPECT_EQ(meta()->tags, (std::vector<std::string> { "front", "body" }));
    // Links come in alphabetical order, so "First" from the body precedes "Other" from the front
    // matter; the tags above keep the order of the text.
    EXPECT_EQ(meta()->links, (std::vector<std::string> { "First", "Other" }));

    // The autosave after a pause, with a tag typed.
    append(" Then #late");
    w.app->settings_mut().timestamp_format = "t2";
    EXPECT_LT(parsed_by([&] {
        w.frame({}, 4.0);
        w.frame();
    }),
        text.size() / 2);
    (void)wendle_core::later::wait();
    w.frame();
    EXPECT_EQ(read_file(path), doc.text().to_string());
    EXPECT_TRUE(read_file(path).starts_with("---\ntags: [front]\nsee: \"[[Other]]\"\nupdated: t2\n---\n"));
    EXPECT_EQ(meta()->tags, (std::vector<std::string> { "front", "body", "late" }));
    EXPECT_EQ(meta()->links, (std::vector<std::string> { "First", "Other" }));

    // A property put in the front matter.
    std::size_t const block_end = doc.text().to_string().find("updated:");
    // The stamp is the block's last property, so inserting at its start puts the new line inside
    // the block and leaves the stamp last.
    ASSERT_TRUE(doc.replace_range(block_end, block_end, "mood: calm\n"));
    w.frame();
    w.app->settings_mut().timestamp_format = "t3";
    EXPECT_LT(parsed_by(ctrl_s), text.size() / 2);
    EXPECT_EQ(meta()->links, (std::vector<std::string> { "First", "Other" }));

    // Links typed, in the body and in the front matter, are read again.
    append(" See [[Third]]");
    // The first "Other" in the text is the link in the front matter, so this edit tests that side
    // and the appended "[[Third]]" the body.
    std::size_t const other = doc.text().to_string().find("Other");
    ASSERT_TRUE(doc.replace_range(other, other + 5, "Another"));
    w.frame();
    w.app->settings_mut().timestamp_format = "t4";
    ctrl_s();
    EXPECT_EQ(meta()->links, (std::vector<std::string> { "Another", "First", "Third" }));
    EXPECT_EQ(meta()->tags, (std::vector<std::string> { "front", "body", "late" }));
    // And the note saved after is read no more.
    std::size_t const middle = doc.text().to_string().find("Paragraph 1500 ");
    ASSERT_TRUE(doc.replace_range(middle, middle, "A "));
    w.frame();
    w.app->settings_mut().timestamp_format = "t5";
    EXPECT_LT(parsed_by(ctrl_s), text.size() / 2);
    EXPECT_EQ(read_file(path), doc.text().to_string());
}

// The text before a note's first save is read back for the history only
// when the history takes a text of its size: a note of megabytes isn't read
// whole at every save for a version never kept.
TEST(SaveTab, TheTextBeforeTheFirstSaveIsReadBackOnlyWhenTheHistoryTakesIt)
{
    std::string large = "# Large\n";
    // Goes past the largest recorded size with some room to spare, so the text on disk before the
    // first save is surely too big for the history.
    while (large.size() <= wendle_core::history::LARGEST_RECORDED + 64)
        large += "A line of a note kept over many years, in plain words.\n";
    wendle_test::Screen w(Files { { "Small.md", "# Small\n" }, { "Large.md", large } });
    auto storage = std::make_shared<wendle_test::Counting>(w.notes);
    w.app->open_vault(w.notes, storage);
    for (std::string const name : { "Small.md", "Large.md" }) {
        SCOPED_TRACE(name);
        w.open(name);
        w.frame();
        type(w, name, "typed ");
        wendle_fs::VPath const file = *wendle_fs::VPath::parse(name);
        for (bool const now : { false, true }) {
            (void)wendle_core::later::wait();
            // Counted only after the writer is idle, so reads left over from opening or from the
            // save before aren't charged to this one.
            int const before = storage->reads(file);
            type(w, name, "more ");
            ASSERT_FALSE(w.app->save_tab(index_of(w, name), now, 1.0));
            (void)wendle_core::later::wait();
            // Only the small note's first save reads it, for its history.
            EXPECT_EQ(storage->reads(file) - before, name == "Small.md" && !now ? 1 : 0);
        }
        EXPECT_EQ(read_file(w.notes / name), doc_of(w, name).text().to_string());
    }
    EXPECT_GE(versions(w, "Small.md"), 1u);
}

// What was typed in the last moments isn't on the disk yet: a copy or an
// export of the note has it all the same.
TEST(SaveACopy, CopiesAndExportsHaveWhatTheTabShows)
{
    struct Case {
        char const* name;
        std::function<void(wendle_app::app::WendleApp&, fs::path const&)> ask;
    };
    Case const cases[] = {
        { "a copy", [](auto& app, fs::path const& note) { app.save_a_copy(note, 1.0); } },
        { "plain markdown", [](auto& app, fs::path const& note) { app.export_markdown(note); } },
        { "a web page", [](auto& app, fs::path const& note) { app.export_page(note, false); } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o(Files { { "N.md", "# N\n" } });
        fs::path const away = o.home.path() / "Away";
        fs::create_directories(away);
        o.open("N.md");
        // Character 4 is just past "# N\n", so the typed line follows the heading. No save is
        // made: the file on disk still lacks it when the copy is asked for.
        ASSERT_TRUE(o.tab("N.md")->editor->document.replace_range(4, 4, "just typed\n"));
        c.ask(*o.app, o.notes / "N.md");
        ASSERT_TRUE(o.app->asking());
        o.app->answer_folder(away / "Out");
        // Searches for the typed words instead of comparing whole files, as the web page wraps
        // them in markup and the other two don't.
        EXPECT_NE(read_file(away / "Out").find("just typed"), std::string::npos) << read_file(away / "Out");
    }
}

TEST(SaveACopy, ThePickedPlaceGetsTheBytes)
{
    // The note holds a byte that is no UTF-8 and is open in no tab. Decoding it on the way would
    // change the copy, so equal bytes at the end show that it went through untouched.
    Opened o(Files { { "N.md", "caf\xe9 bytes\n" } });
    fs::path const away = o.home.path() / "Away";
    fs::create_directories(away);

    o.app->save_a_copy(o.notes / "N.md", 1.0);
    ASSERT_TRUE(o.app->asking());
    EXPECT_EQ(o.app->asking()->title, "Save a copy");
    EXPECT_EQ(o.app->asking()->name, "N.md");
    EXPECT_EQ(o.app->asking()->folder, o.notes);
    o.heard.clear();
    o.app->answer_folder(away / "Copy.md");
    EXPECT_EQ(read_file(away / "Copy.md"), "caf\xe9 bytes\n") << "the bytes as they are";
    EXPECT_EQ(o.take("notice "), (std::vector<std::string> { "notice Copy saved: " + (away / "Copy.md").string() }));

    // Cancelled: nothing is written.
    o.app->save_a_copy(o.notes / "N.md", 2.0);
    o.app->answer_folder(std::nullopt);
    // The one entry is Copy.md from the first round: a cancelled question leaves neither a new
    // file nor an empty one.
    EXPECT_EQ(std::distance(fs::directory_iterator(away), fs::directory_iterator()), 1);

    // What fails is told in its own words.
    o.app->save_a_copy(o.notes / "Missing.md", 3.0);
    // A note that can't be read is told at once, without an answer from the picker.
    ASSERT_TRUE(o.app->toast());
    EXPECT_TRUE(o.app->toast()->first.starts_with("Couldn't read " + (o.notes / "Missing.md").string() + ": "))
        << o.app->toast()->first;
    o.app->save_a_copy(o.notes / "N.md", 4.0);
    // The parent folder doesn't exist and isn't made for the copy; the write fails and the message
    // names the full path that was picked.
    o.app->answer_folder(away / "no such folder" / "Copy.md");
    ASSERT_TRUE(o.app->toast());
    EXPECT_TRUE(
        o.app->toast()->first.starts_with("Couldn't write " + (away / "no such folder/Copy.md").string() + ": "))
        << o.app->toast()->first;

    // A vault kept in one file: the picker starts beside it.
    fs::path const sealed = o.home.path() / "Sealed.wvault";
    write_file(sealed, "sealed bytes");
    // The note lives in the storage's memory, while the file on disk holds other bytes. A copy
    // that reads "inside" must therefore have come through the vault's storage.
    std::shared_ptr<wendle_fs::Fs> memory = wendle_fs::mem::MemFs::holding(sealed, {});
    ASSERT_TRUE(memory->write(*wendle_fs::VPath::parse("In.md"), "inside"));
    o.app->open_vault(sealed, memory);
    o.app->save_a_copy(sealed / "In.md", 6.0);
    ASSERT_TRUE(o.app->asking());
    // The note's parent path is the vault file itself, which is no folder a picker could open, so
    // the folder holding that file is offered.
    EXPECT_EQ(o.app->asking()->folder, o.home.path());
    o.app->answer_folder(away / "In.md");
    EXPECT_EQ(read_file(away / "In.md"), "inside");
}

} // namespace saving_tests
