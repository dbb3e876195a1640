/*
 * Checks that the index follows the files of a vault, and that spreading the work over threads
 * does not change the outcome. A refresh walks the vault, stamps the notes, reads those whose
 * stamp differs and stores them; a rescan does the reading against an earlier snapshot of stamps,
 * and apply merges its result later, giving way to facts that became newer meanwhile. A scripted
 * in-memory store counts reads and fails on demand, and thread starters can refuse threads.
 * Further tests take the layers below one by one: chunking, helper threads, ordered delivery and
 * stamping.
 */
#include "wendle_core/vault/rescan.hpp"

#include "wendle_core/journal.hpp"

#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"
#include "wendle_core/vault/fixture.hpp"
#include "wendle_core/vault/read.hpp"
#include "wendle_fs/disk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

namespace rescan_tests {

namespace fs = std::filesystem;
namespace journal = wendle_core::journal;
using namespace wendle_core::vault;
using wendle_fs::VPath;
using wendle_test::vault::mem_vault;
using wendle_test::vault::ROOT;
using wendle_test::vault::ScriptedFs;
using Listed = std::vector<std::pair<std::string, size_t>>;
using Paths = std::vector<fs::path>;
using Tags = std::vector<std::string>;

// The parse result is taken without a check, so the text must be a valid path inside the vault.
VPath vpath(std::string_view text)
{
    return *VPath::parse(text);
}

/// Lets the system start threads, but refuses the starts whose number (from
/// 1, counted over every use) leaves a remainder in `refused` when divided
/// by `cycle`.
ThreadStarter refusing(std::set<size_t> refused, size_t cycle = 1000)
{
    // The counter is held by a shared pointer, so copies of the starter go on counting together; a
    // plain member would start again in each copy.
    auto count = std::make_shared<std::atomic<size_t>>(0);
    return [count, refused = std::move(refused), cycle](
               std::function<void()> const& body, size_t stack) -> std::optional<Join> {
        // With refused { 2, 5 } and a cycle of 7, starts 2, 5, 9, 12 and so on are refused. An
        // empty result is how a starter says that no thread was started.
        if (refused.contains(++*count % cycle))
            return std::nullopt;
        return start_system_thread(body, stack);
    };
}

std::optional<Join> refuse_all(std::function<void()> const&, size_t)
{
    return std::nullopt;
}

// A failure is reported with its message and an empty value is returned, so the calling test goes
// on and fails at its own checks instead of reading a missing value.
template<typename T> T value_of(wendle_shared::Result<T> result)
{
    EXPECT_TRUE(result) << result.error().message();
    return result ? std::move(*result) : T {};
}

class VaultRescan : public testing::Test {
protected:
    // The assertion leaves this helper only, not the test that called it, because a fatal check
    // returns from the function it stands in.
    void write(std::string_view path, std::string_view text) { ASSERT_TRUE(vault->write(vpath(path), text)); }

    // Walks the vault anew each time, so that files written or removed since are noticed, and
    // gives the number of notes stored. A failed refresh is reported and counts as 0.
    size_t refresh()
    {
        auto stored = index.refresh_in(*vault, scan_in(*vault).tree);
        EXPECT_TRUE(stored) << stored.error().message();
        return stored.value_or(0);
    }

    std::shared_ptr<ScriptedFs> vault = std::make_shared<ScriptedFs>(
        mem_vault({ { "a.md", "#x" }, { "b.md", "#y #shared" }, { "sub/c.md", "#shared" }, { "pic.png", "" } }));
    NoteIndex index;
};

TEST_F(VaultRescan, RefreshReadsOnlyWhatChanged)
{
    // Three of the four files are notes; the picture is not stored.
    EXPECT_EQ(refresh(), 3U);
    EXPECT_TRUE(index.dirty());
    EXPECT_EQ(index.all(), (Listed { { "shared", 2 }, { "x", 1 }, { "y", 1 } }));

    // The flag is cleared by hand so that the next refresh has to set it itself, if at all.
    index.set_dirty(false);
    auto changes = index.changes();
    // An unchanged read count shows that equal stamps were enough and no note was opened.
    auto reads = vault->reads.load();
    EXPECT_EQ(refresh(), 0U);
    EXPECT_EQ(index.changes(), changes);
    EXPECT_FALSE(index.dirty());
    EXPECT_EQ(vault->reads.load(), reads);

    write("b.md", "#z and more");
    EXPECT_EQ(refresh(), 1U);
    EXPECT_TRUE(index.dirty());
    // One note changed on disk, so the counter moves by one, not by the number of notes walked.
    EXPECT_EQ(index.changes(), changes + 1);
    EXPECT_EQ(index.meta(ROOT / "b.md")->tags, (Tags { "z" }));

    ASSERT_TRUE(vault->remove(vpath("a.md")));
    index.set_dirty(false);
    changes = index.changes();
    // The result counts notes stored, not notes dropped. A deletion therefore gives 0 and has to
    // be seen through the dirty flag and the change counter.
    EXPECT_EQ(refresh(), 0U);
    EXPECT_TRUE(index.dirty());
    EXPECT_EQ(index.changes(), changes + 1);
    EXPECT_EQ(index.meta(ROOT / "a.md"), nullptr);
    // The interned path goes along with the note, so no id is left behind for a deleted file.
    EXPECT_FALSE(index.ids().contains(ROOT / "a.md"));
    EXPECT_EQ(index.notes_with("x"), Paths {});
    EXPECT_EQ(index.all(), (Listed { { "shared", 1 }, { "z", 1 } }));
}

TEST_F(VaultRescan, RefreshKeepsUnreadableNotesAndRereadsUnstampedOnes)
{
    refresh();
    // Changed but no longer readable: the walk still lists it, so it stays.
    vault->read_fails = [](VPath const& path) { return path.text() == "sub/c.md"; };
    // The new stamp makes the refresh try to read the note. The read fails, so nothing is stored
    // and the earlier tags remain.
    write("sub/c.md", "#other tags");
    EXPECT_EQ(refresh(), 0U);
    EXPECT_EQ(index.meta(ROOT / "sub/c.md")->tags, (Tags { "shared" }));

    // The byte 0xff cannot occur in UTF-8. Reading is allowed again, yet the content is no usable
    // text, and the outcome is the same as for a failed read.
    write("sub/c.md", "\xff invalid");
    vault->read_fails = nullptr;
    EXPECT_EQ(refresh(), 0U);
    EXPECT_EQ(index.meta(ROOT / "sub/c.md")->tags, (Tags { "shared" }));

    // Without a stamp a note is read every time.
    vault->metadata_fails = [](VPath const& path) { return path.text() == "a.md"; };
    // Without a stamp there is nothing to compare, so a.md is stored by both refreshes although
    // its text is the same.
    EXPECT_EQ(refresh(), 1U);
    EXPECT_EQ(refresh(), 1U);
    EXPECT_EQ(index.meta(ROOT / "a.md")->stamp, std::nullopt);
}

TEST_F(VaultRescan, StampingThatThrowsIsAnErrorAndChangesNothing)
{
    refresh();
    write("b.md", "#changed");
    auto const tags = index.meta(ROOT / "b.md")->tags;
    // Throwing differs from answering true: failed metadata merely leaves a note without a stamp,
    // while an exception ends the whole operation with an error.
    vault->metadata_fails = [](VPath const& path) -> bool {
        if (path.text() == "b.md")
            throw std::bad_alloc();
        return false;
    };
    EXPECT_THAT(Rescan::run_in(*vault, index.stamps()),
        wendle_test::FailedWith(wendle_shared::ErrorKind::OutOfMemory, "out of memory"));
    // The first refresh left the flag set, so it is cleared to show that the failing one does not
    // mark the index dirty.
    index.set_dirty(false);
    EXPECT_THAT(index.refresh_in(*vault, scan_in(*vault).tree),
        wendle_test::FailedWith(wendle_shared::ErrorKind::OutOfMemory, "out of memory"));
    EXPECT_FALSE(index.dirty());
    EXPECT_EQ(index.meta(ROOT / "b.md")->tags, tags);
}

TEST(VaultRefresh, ManyNotesStampedOnManyThreads)
{
    // Enough notes that stamping is shared out in blocks, also when threads
    // are refused; the outcome must not depend on which thread took what.
    constexpr size_t NOTES = 300;
    // Spreads the notes over three folders: number 77 becomes "f2/n77.md", since 77 leaves 2 when
    // divided by 3.
    auto const path_of
        = [](size_t number) { return "f" + std::to_string(number % 3) + "/n" + std::to_string(number) + ".md"; };
    struct Case {
        char const* name;
        Workers workers;
    };
    // The starter's counter runs on through the refreshes of a case. The short cycle of 7 lets
    // refusals come up again if later refreshes start more threads.
    Case const cases[] = {
        { "all threads", Workers { 8, nullptr } },
        { "every thread refused", Workers { 8, refuse_all } },
        { "some threads refused", Workers { 8, refusing({ 2, 5 }, 7) } },
        { "processors unknown", Workers { std::nullopt, nullptr } },
    };
    for (auto const& c : cases) {
        std::vector<std::pair<std::string, std::string>> files;
        for (size_t number = 0; number < NOTES; ++number)
            files.emplace_back(path_of(number), "#t" + std::to_string(number % 5));
        auto vault = std::make_shared<ScriptedFs>(mem_vault(files));
        NoteIndex index;
        auto refresh = [&] { return value_of(index.refresh_in(*vault, scan_in(*vault).tree, c.workers)); };

        EXPECT_EQ(refresh(), NOTES) << c.name;
        EXPECT_EQ(index.notes().size(), NOTES) << c.name;
        // The tags t0 to t4 are dealt out in turn, which gives 60 of the 300 notes to each.
        EXPECT_EQ(index.notes_with("t3").size(), NOTES / 5) << c.name;
        auto reads = vault->reads.load();
        EXPECT_EQ(refresh(), 0U) << c.name;
        EXPECT_EQ(vault->reads.load(), reads) << c.name;

        // Changed notes at both ends and in the middle; one that can no
        // longer be stamped; one deleted.
        for (size_t number : { 0, 151, 299 })
            ASSERT_TRUE(vault->write(vpath(path_of(number)), "#changed")) << c.name;
        // A note that loses its stamp differs from what the index holds, so it is read again
        // although its text did not change.
        vault->metadata_fails = [&](VPath const& path) { return path.text() == path_of(77); };
        ASSERT_TRUE(vault->remove(vpath(path_of(200)))) << c.name;
        // Four are the three rewritten notes and number 77. The deleted number 200 is dropped but
        // not counted.
        EXPECT_EQ(refresh(), 4U) << c.name;
        // Results come in path order, which here is also the order of the folders: f0, f1, f2.
        EXPECT_EQ(index.notes_with("changed"), (Paths { ROOT / path_of(0), ROOT / path_of(151), ROOT / path_of(299) }))
            << c.name;
        EXPECT_EQ(index.meta(ROOT / path_of(77))->stamp, std::nullopt) << c.name;
        EXPECT_EQ(index.meta(ROOT / path_of(200)), nullptr) << c.name;
        EXPECT_EQ(index.notes().size(), NOTES - 1) << c.name;
    }
}

/// Every note's id and facts, and every tag's spelling and notes in the
/// order the tag table holds them.
struct Indexed {
    // Ids are part of the comparison, so two indexes are equal only if they also numbered their
    // notes alike.
    std::map<fs::path, std::pair<NoteId, NoteMeta>> notes;
    std::map<std::string, std::pair<std::string, std::vector<NoteId>>> tags;
    friend bool operator==(Indexed const&, Indexed const&) = default;
};

// Copies everything out, so the result can outlive the index. Each interned path is looked up
// among the notes by its id, so an id without a note has no place in an index compared this way.
Indexed indexed(NoteIndex const& index)
{
    Indexed held;
    for (auto const& [path, id] : index.ids())
        held.notes[*path] = { id, index.notes().at(id).meta };
    // The ids go into a vector in the order the table gives them, so a table holding the same
    // notes in another order would not compare equal.
    for (auto const& [key, entry] : index.tags().entries())
        held.tags[key] = { entry.spelling, std::vector<NoteId>(entry.ids.begin(), entry.ids.end()) };
    return held;
}

TEST(VaultRefresh, AFirstRefreshOnManyThreadsIsTheRefreshOfOne)
{
    // The ids follow the walk's order and the facts are the same whichever
    // thread stamped or read a note, with the walk's facts or without.
    constexpr size_t NOTES = 300;
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t number = 0; number < NOTES; ++number) {
        // Folders, tags and links follow different cycles, so neighbouring notes differ in their
        // facts. Number 30, for example, lies in f2, has the tags t2 and Case0 and links to n90,
        // since 390 leaves 90 when divided by 300.
        files.emplace_back("f" + std::to_string(number % 4) + "/n" + std::to_string(number) + ".md",
            "---\ntitle: N" + std::to_string(number) + "\n---\n#t" + std::to_string(number % 7) + " #Case"
                + std::to_string(number % 2) + " [[n" + std::to_string((number * 13) % NOTES) + "]]\n");
    }
    auto vault = std::make_shared<ScriptedFs>(mem_vault(files));
    // One walk serves all the refreshes below, because ids follow its order and are compared
    // between indexes.
    auto const tree = scan_in(*vault).tree;
    // The facts stand in the same order as the notes of the tree: entry n belongs to the note n,
    // and a refresh given them relies on that pairing.
    auto const facts = metadata_in(*vault, vault->root(), notes(tree));
    NoteIndex one;
    // A single worker sets the outcome that the runs on many threads are measured against.
    ASSERT_EQ(value_of(one.refresh_in(*vault, tree, Workers { 1, nullptr })), NOTES);
    auto const expected = indexed(one);
    ASSERT_EQ(expected.notes.size(), NOTES);
    // One thread's refresh is each note's facts put in the walk's order.
    NoteIndex put_one_by_one;
    auto const listed = notes(tree);
    for (size_t at = 0; at < listed.size(); ++at) {
        // The tree holds full paths while the store is asked by paths inside the vault, so the
        // root is taken off first.
        auto const text = value_of(vault->read(vpath(listed[at]->path.lexically_relative(ROOT).string())));
        auto meta = NoteMeta::from_text_with(text, std::nullopt);
        // Parsing a text gives no stamp, so it is set here from the listed facts. Without it these
        // notes could not equal those of the refresh.
        meta.stamp = stamp_of(*facts[at]);
        put_one_by_one.put(listed[at]->path, std::move(meta));
    }
    EXPECT_TRUE(indexed(put_one_by_one) == expected);
    struct Case {
        char const* name;
        Workers workers;
        bool with_facts;
    };
    Case const cases[] = {
        { "eight threads", Workers { 8, nullptr }, false },
        { "eight threads, the walk's facts", Workers { 8, nullptr }, true },
        { "one thread, the walk's facts", Workers { 1, nullptr }, true },
        { "every thread refused", Workers { 8, refuse_all }, false },
        { "some threads refused", Workers { 8, refusing({ 2, 5 }, 7) }, false },
    };
    for (auto const& c : cases) {
        NoteIndex index;
        // An empty span stands for a walk without facts, which leaves the stamping to the refresh.
        auto const listed = c.with_facts ? std::span(facts) : std::span<std::optional<wendle_fs::Metadata> const> {};
        EXPECT_EQ(value_of(index.refresh_in(*vault, tree, c.workers, listed)), NOTES) << c.name;
        EXPECT_TRUE(index.dirty()) << c.name;
        // Ids 0 to 299 and no more: a worker that interned a path twice or out of turn would leave
        // gaps.
        EXPECT_EQ(index.next_id(), NOTES) << c.name;
        EXPECT_TRUE(indexed(index) == expected) << c.name;
    }
}

TEST(VaultRefresh, AFirstRefreshWhoseStampingThrowsStoresNothing)
{
    constexpr size_t NOTES = 300;
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t number = 0; number < NOTES; ++number)
        files.emplace_back("n" + std::to_string(number) + ".md", "#t");
    // Tries the plain path on one worker and the shared one on eight, since both must hold back
    // their results until the stamping is done.
    for (auto const& workers : { Workers { 1, nullptr }, Workers { 8, nullptr } }) {
        auto vault = std::make_shared<ScriptedFs>(mem_vault(files));
        // The failing note lies in the middle, so there are notes before it that could have been
        // stored by the time the exception comes.
        vault->metadata_fails = [](VPath const& path) -> bool {
            if (path.text() == "n151.md")
                throw std::bad_alloc();
            return false;
        };
        NoteIndex index;
        EXPECT_THAT(index.refresh_in(*vault, scan_in(*vault).tree, workers),
            wendle_test::FailedWith(wendle_shared::ErrorKind::OutOfMemory, "out of memory"));
        // Not even the notes before the failing one remain, neither as notes nor as interned
        // paths.
        EXPECT_TRUE(index.notes().empty());
        EXPECT_TRUE(index.ids().empty());
        EXPECT_FALSE(index.dirty());
    }
}

TEST(VaultRefresh, AWalkOnManyThreadsIsTheWalkOfOne)
{
    // Folders are handed out to whichever thread is free: the tree, the
    // unusable names and each note's listed facts must not show it. Nested
    // and empty folders, names a vault can't hold, dot entries, a link.
    wendle_test::TempDir dir;
    auto const root = dir / "vault";
    // Twelve numbered folders are spread over F0 to F4: number 7 becomes vault/F2/7. The upper
    // folders thus hold two or three each.
    for (size_t folder = 0; folder < 12; ++folder) {
        std::string const base = "vault/F" + std::to_string(folder % 5) + "/" + std::to_string(folder);
        // A note's length is the sum of both numbers, so folder 7 and note 3 give 10 bytes. Facts
        // attached to a wrong note are then likely to show by their size.
        for (size_t note = 0; note < 9; ++note)
            dir.write(base + "/n" + std::to_string(note) + ".md", std::string(note + folder, 'x'));
        dir.write(base + "/deep/er/z.md", "z");
        dir.write(base + "/pic.png", "p");
        // The colon makes a name that a vault can't hold; it belongs among the unusable names and
        // not in the tree's notes.
        dir.write(base + "/bad:" + std::to_string(folder) + ".md", "b");
        dir.write(base + "/.hidden/h.md", "h");
        // Cuts the six characters "vault/" off the base, because root already ends in that folder.
        fs::create_directories(root / base.substr(6) / "empty");
    }
    dir.write("vault/top.md", "t");
    fs::create_symlink(root / "top.md", root / "F1" / "link.md");
    wendle_fs::disk::DiskFs disk(root);
    auto const one = scan_in(disk);
    // Each of the twelve folders gives nine numbered notes and deep/er/z.md. The two others are
    // top.md and the link to it, so a linked note counts, while dot folders and unusable names do
    // not.
    ASSERT_EQ(notes(one.tree).size(), 12U * 10 + 2);
    // There is one entry of facts for each note, which is what lets a refresh pair them by
    // position.
    ASSERT_EQ(one.note_facts.size(), notes(one.tree).size());
    struct Case {
        char const* name;
        Workers workers;
    };
    Case const cases[] = {
        { "eight threads", Workers { 8, nullptr } },
        { "two threads", Workers { 2, nullptr } },
        { "every thread refused", Workers { 8, refuse_all } },
        { "some threads refused", Workers { 8, refusing({ 2, 5 }, 7) } },
        { "one processor", Workers { 1, nullptr } },
    };
    for (auto const& c : cases) {
        // Which thread takes which folder varies from run to run, so each case is repeated to give
        // an ordering mistake more chances to show.
        for (int round = 0; round < 5; ++round) {
            auto const many = scan_in(disk, c.workers);
            EXPECT_EQ(many.tree, one.tree) << c.name;
            EXPECT_EQ(many.unusable, one.unusable) << c.name;
            EXPECT_EQ(many.note_facts, one.note_facts) << c.name;
        }
    }
    // A store that lists no facts gives none on many threads either.
    auto const store = mem_vault({ { "a/x.md", "" }, { "b/y.md", "" }, { "b/c/z.md", "" } });
    auto const listed = scan_in(*store, Workers { 8, nullptr });
    EXPECT_EQ(listed.tree, scan_in(*store).tree);
    EXPECT_EQ(listed.unusable, scan_in(*store).unusable);
    EXPECT_TRUE(listed.note_facts.empty());
}

TEST_F(VaultRescan, ApplyLetsNewerFactsWin)
{
    refresh();
    // Taken before the changes below: the rescan compares the disk with it, and apply uses it to
    // tell what the index learned afterwards.
    auto snapshot = index.stamps();

    // While the rescan runs: a.md is saved by the application, b.md is
    // changed on disk, sub/c.md gets tags in memory and is deleted on disk,
    // and d.md appears.
    write("a.md", "#saved on disk");
    write("b.md", "#outside change");
    ASSERT_TRUE(vault->remove(vpath("sub/c.md")));
    write("d.md", "#new [[a]]");
    // The rescan has read "#saved on disk" by now, so its facts for a.md are out of date after the
    // next save.
    auto rescan = value_of(Rescan::run_in(*vault, snapshot));

    write("a.md", "#saved again");
    index.update_with_tags(ROOT / "a.md", "#saved again", { "saved" });
    // The stamp is taken from the in-memory store and set by hand, so the index holds the stamp of
    // the text saved last, which differs from the snapshot's.
    auto a_stamp = stamp_in(*vault, ROOT, ROOT / "a.md");
    index.meta_mut(ROOT / "a.md").stamp = a_stamp;
    EXPECT_TRUE(index.set_tags(ROOT / "sub/c.md", { "kept" }));

    // To be stored are a.md, b.md and d.md, which were changed or are new. The same three were
    // seen; sub/c.md was already gone when the walk ran.
    EXPECT_EQ(rescan.metas.size(), 3U);
    EXPECT_EQ(rescan.seen.size(), 3U);
    EXPECT_TRUE(rescan.unusable.empty());
    // The rescan brings a resolver of its own over the new walk, so d.md can be found before the
    // index has heard of it.
    ASSERT_NE(rescan.resolver.resolve_in(ROOT, "d"), nullptr);
    EXPECT_EQ(*rescan.resolver.resolve_in(ROOT, "d"), ROOT / "d.md");

    index.set_dirty(false);
    EXPECT_TRUE(index.apply(rescan));
    // apply moves the facts out of the rescan, so a rescan can be applied once.
    EXPECT_TRUE(rescan.metas.empty());
    EXPECT_TRUE(index.dirty());
    // The index's stamp for a.md is no longer the snapshot's, so the facts from the rescan are
    // passed over.
    EXPECT_EQ(index.meta(ROOT / "a.md")->tags, (Tags { "saved" }));
    EXPECT_EQ(index.meta(ROOT / "b.md")->tags, (Tags { "outside" }));
    // The walk missed this note, but it carries tags set in memory that dropping it would lose.
    EXPECT_EQ(index.meta(ROOT / "sub/c.md")->tags, (Tags { "kept" }));
    EXPECT_EQ(index.meta(ROOT / "d.md")->links, (Tags { "a" }));

    // A second rescan with nothing new changes nothing, and now drops the
    // deleted note once it is read from text again.
    auto changes = index.changes();
    // The snapshot is now the index as it stands, and its stamps agree with the disk, so there is
    // nothing to read.
    auto again = value_of(Rescan::run_in(*vault, index.stamps()));
    EXPECT_EQ(again.metas.size(), 0U);
    index.set_dirty(false);
    EXPECT_FALSE(index.apply(again));
    EXPECT_EQ(index.changes(), changes);
    EXPECT_FALSE(index.dirty());
    // Putting plain facts takes away the edited mark that spared the note, so the next apply may
    // drop it.
    index.put(ROOT / "sub/c.md", NoteMeta {});
    auto last = value_of(Rescan::run_in(*vault, index.stamps()));
    EXPECT_TRUE(index.apply(last));
    EXPECT_EQ(index.meta(ROOT / "sub/c.md"), nullptr);
}

TEST_F(VaultRescan, ApplyDropsWhatTheWalkMissedHoweverTheSnapshotIsTagged)
{
    struct Case {
        std::string_view what;
        bool tagged;
        bool note_added_after;
    };
    // The tag is the notes generation at the time of the snapshot. Dropping must come out the same
    // whether apply is told it or not.
    for (Case const c : { Case { "tagged, notes as in the snapshot", true, false },
             Case { "tagged, a note added since", true, true }, Case { "untagged", false, false } }) {
        // The index starts empty for each case, but the vault is shared, so the notes deleted by
        // the case before are written back first.
        NoteIndex fresh;
        index = std::move(fresh);
        write("b.md", "#b");
        write("sub/c.md", "#c");
        refresh();
        auto snapshot = index.stamps();
        auto const generation = index.notes_generation();
        ASSERT_TRUE(vault->remove(vpath("b.md")));
        ASSERT_TRUE(vault->remove(vpath("sub/c.md")));
        // Edited after the snapshot, so the note must survive although its file is gone.
        EXPECT_TRUE(index.set_tags(ROOT / "sub/c.md", { "edited" })) << c.what;
        if (c.note_added_after)
            index.put(ROOT / "x.md", NoteMeta {});
        auto rescan = value_of(Rescan::run_in(*vault, snapshot));
        // In the second case x.md was put after this generation was taken. The snapshot's list of
        // notes is then out of date, and relying on it would overlook x.md, which has no file and
        // must go too.
        if (c.tagged)
            rescan.known_notes = generation;
        EXPECT_TRUE(index.apply(rescan)) << c.what;
        EXPECT_NE(index.meta(ROOT / "a.md"), nullptr) << c.what;
        EXPECT_EQ(index.meta(ROOT / "b.md"), nullptr) << c.what;
        EXPECT_EQ(index.ids().count(ROOT / "b.md"), 0U) << c.what;
        EXPECT_NE(index.meta(ROOT / "sub/c.md"), nullptr) << c.what << ": edited notes are spared";
        EXPECT_EQ(index.meta(ROOT / "x.md"), nullptr) << c.what;
    }
}

TEST_F(VaultRescan, MovesCarryIds)
{
    NoteIndex moved;
    auto put = [&](char const* path, Tags tags) {
        NoteMeta meta;
        meta.tags = std::move(tags);
        moved.put(ROOT / path, std::move(meta));
        return moved.name(ROOT / path).first;
    };
    auto x = put("a/x.md", { "x" });
    auto y = put("a/sub/y.md", { "y" });
    // The folder "ab" begins with the same letter as "a" but does not lie in it, so a move matched
    // by text alone would wrongly take this note along.
    auto z = put("ab/z.md", { "z" });
    auto c = put("c.md", { "c" });
    auto old = put("old.md", { "gone" });
    auto target = put("target.md", { "target" });

    moved.set_dirty(false);
    auto changes = moved.changes();
    // Moving a folder is one change, however many notes are in it; here two move.
    moved.moved(ROOT / "a", ROOT / "b");
    EXPECT_EQ(moved.changes(), changes + 1);
    EXPECT_TRUE(moved.dirty());
    // The keys are shared pointers but are compared by the path they point to, so a fresh pointer
    // to an equal path finds the entry.
    EXPECT_EQ(moved.ids().at(std::make_shared<fs::path const>(ROOT / "b/x.md")), x);
    // name would give an unknown path a new id, so getting the old one back shows that the entry
    // itself was moved.
    EXPECT_EQ(moved.name(ROOT / "b/sub/y.md").first, y);
    EXPECT_EQ(moved.name(ROOT / "ab/z.md").first, z);
    EXPECT_EQ(moved.meta(ROOT / "a/x.md"), nullptr);
    EXPECT_EQ(moved.notes_with("y"), (Paths { ROOT / "b/sub/y.md" }));
    // The note's own path has to change with the interned one, since queries such as notes_with
    // answer from the index's paths.
    EXPECT_EQ(*moved.notes().at(x).path, ROOT / "b/x.md");

    moved.moved(ROOT / "c.md", ROOT / "d.md");
    EXPECT_EQ(moved.name(ROOT / "d.md").first, c);

    // Renamed onto an indexed note: the former note at the target goes.
    moved.moved(ROOT / "old.md", ROOT / "target.md");
    // The moved note keeps its id, and the id of the note it replaced is gone. The tag table
    // follows: "target" has no notes left and "gone" leads to the new path.
    EXPECT_EQ(moved.name(ROOT / "target.md").first, old);
    EXPECT_FALSE(moved.notes().contains(target));
    EXPECT_EQ(moved.notes_with("target"), Paths {});
    EXPECT_EQ(moved.notes_with("gone"), (Paths { ROOT / "target.md" }));

    changes = moved.changes();
    moved.set_dirty(false);
    // No indexed note lies at or below the source, so neither the counter nor the flag may move.
    moved.moved(ROOT / "nothing", ROOT / "else");
    EXPECT_EQ(moved.changes(), changes);
    EXPECT_FALSE(moved.dirty());
}

TEST(VaultReading, ChunkSizes)
{
    struct Case {
        size_t count;
        std::optional<unsigned> processors;
        std::vector<size_t> expected;
    };
    // Below 64 items there is one chunk, and none for no items. Above that the items are divided
    // among at most eight workers, rounding up: 100 over 8 gives chunks of 13, seven of them
    // holding 91 and the last the remaining 9. Zero or unknown processors count as one.
    Case const cases[] = {
        { 0, 8, {} },
        { 63, 8, { 63 } },
        { 64, 8, { 8, 8, 8, 8, 8, 8, 8, 8 } },
        { 100, 8, { 13, 13, 13, 13, 13, 13, 13, 9 } },
        { 100, 32, { 13, 13, 13, 13, 13, 13, 13, 9 } },
        { 65, 3, { 22, 22, 21 } },
        { 100, 1, { 100 } },
        { 100, 0, { 100 } },
        { 100, std::nullopt, { 100 } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(chunk_sizes(c.count, c.processors), c.expected) << c.count;
}

// Each item carries its number as the modified time of its stamp. That is how readers and order_of
// recognise it again, so the stamp must be passed on unchanged.
std::vector<WorkItem> items(size_t count)
{
    std::vector<WorkItem> work;
    for (size_t index = 0; index < count; ++index)
        work.push_back({ ROOT / (std::to_string(index) + ".md"), wendle_fs::atomic::Stamp { index, 0 } });
    return work;
}

/// Reads every item (but those `skip` names), noting the thread that read
/// it; later items are read faster so that workers finish out of order.
struct RecordingReader {
    // Guards the list of threads, which several workers write to.
    std::mutex lock;
    std::vector<std::thread::id> threads;
    std::function<bool(size_t)> skip = [](size_t) { return false; };
    // Runs before the thread is noted, so an item for which it throws keeps the empty thread id.
    std::function<void(size_t)> before = [](size_t) {};

    Reader reader(size_t count)
    {
        // Empties the record: an item that nobody reads keeps a default thread id. The reader
        // returned below holds a pointer to this object, which must therefore outlive it and stay
        // in place.
        threads.assign(count, {});
        return [this, count](WorkItem const& item) -> std::optional<ResultItem> {
            auto index = static_cast<size_t>(item.stamp->modified);
            before(index);
            // With 100 items the first sleeps at least 500 microseconds and the last 5. Results
            // gathered in order of completion would thus come out of order.
            std::this_thread::sleep_for(std::chrono::microseconds((count - index) * 5));
            {
                // The lock is taken after the sleep, so that workers do not wait for one another
                // while they pretend to read.
                std::lock_guard guard(lock);
                threads[index] = std::this_thread::get_id();
            }
            if (skip(index))
                return std::nullopt;
            NoteMeta meta;
            meta.stamp = item.stamp;
            return ResultItem { item.path, meta };
        };
    }
};

// Reads the item numbers back from the stamps, so each result must have one.
std::vector<size_t> order_of(std::vector<ResultItem> const& results)
{
    std::vector<size_t> order;
    for (auto const& result : results)
        order.push_back(static_cast<size_t>(result.meta.stamp->modified));
    return order;
}

std::vector<size_t> iota_without(size_t count, std::set<size_t> const& left_out)
{
    std::vector<size_t> order;
    for (size_t index = 0; index < count; ++index) {
        if (!left_out.contains(index))
            order.push_back(index);
    }
    return order;
}

TEST(VaultReading, ThreadsChunksAndOrder)
{
    auto const caller = std::this_thread::get_id();
    {
        RecordingReader recording;
        // With 63 items there is a single chunk, so not even one helper is used.
        auto results = read_metas_with(items(63), recording.reader(63), Workers { 8, nullptr });
        EXPECT_EQ(order_of(results), iota_without(63, {}));
        EXPECT_TRUE(std::ranges::all_of(recording.threads, [&](auto id) { return id == caller; }));
    }
    {
        RecordingReader recording;
        // Number 5 lies in the first chunk and 70 in the sixth. The items around them must close
        // up without losing their order.
        recording.skip = [](size_t index) { return index == 5 || index == 70; };
        auto results = read_metas_with(items(100), recording.reader(100), Workers { 8, nullptr });
        EXPECT_EQ(order_of(results), iota_without(100, { 5, 70 }));
        std::vector<std::thread::id> per_chunk;
        for (size_t index = 0; index < 100; ++index) {
            // Chunks of 13 begin at 0, 13, 26 and so on up to 91, eight in all. The thread of each
            // first item is kept, and the items after it must have the same one.
            if (index % 13 == 0)
                per_chunk.push_back(recording.threads[index]);
            EXPECT_EQ(recording.threads[index], per_chunk.back()) << index;
        }
        // The caller works too and takes the first chunk, so eight chunks need seven helpers.
        EXPECT_EQ(per_chunk.front(), caller);
        EXPECT_EQ(std::set(per_chunk.begin(), per_chunk.end()).size(), 8U);
    }
}

/// Runs seven helpers beside the calling thread, each held until all have
/// started so that none can be handed out twice, and gives each helper's
/// thread with the rounds that thread has run helpers in.
std::map<std::thread::id, int> helpers_of_one_round()
{
    // Each thread has its own count, which lasts between calls of this function. A thread that is
    // used again comes back with a higher number, a new one with 1.
    thread_local int rounds = 0;
    std::mutex lock;
    std::map<std::thread::id, int> threads;
    std::atomic<bool> started { false };
    std::atomic<int> runs { 0 };
    // The first function runs on the helpers and the second on the calling thread. Both refer to
    // the locals above, so with_helpers must not return before the last helper is done.
    with_helpers(
        7, Workers { 8, nullptr },
        [&] {
            // Sleeps while the flag is still false and returns at once if it is already true, so a
            // helper that arrives late does not hang.
            started.wait(false);
            std::lock_guard held(lock);
            threads[std::this_thread::get_id()] = ++rounds;
            ++runs;
        },
        [&] {
            started = true;
            started.notify_all();
            ++runs;
        });
    // Seven helpers and the caller make eight runs, already complete when with_helpers has
    // returned.
    EXPECT_EQ(runs, 8);
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
    return threads;
}

TEST(VaultReading, HelpersAreTheThreadsOfTheWorkBefore)
{
    auto const first = helpers_of_one_round();
    EXPECT_EQ(first.size(), 7U);
    // The expected result is built from the first call instead of fixed numbers, since another
    // test in the same process may have put rounds on these threads before.
    auto again = first;
    for (auto& [thread, rounds] : again)
        ++rounds;
    EXPECT_EQ(helpers_of_one_round(), again);
}

TEST(VaultReading, AForkedChildHasHelpersOfItsOwn)
{
    // The parent keeps idle helpers that a child forked from it has not.
    EXPECT_EQ(helpers_of_one_round().size(), 7U);
    // The "fast" style forks without starting the program again, so the child inherits the
    // parent's memory, including any record of helpers, but only the thread that forked. The
    // former style is put back afterwards.
    auto const style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    // The child reports through its exit code whether it got seven helpers. _Exit ends it without
    // running the destructors and exit handlers copied from the parent.
    EXPECT_EXIT(std::_Exit(helpers_of_one_round().size() == 7 ? 0 : 1), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(VaultReading, FailingWorkersAndRefusedThreads)
{
    auto const caller = std::this_thread::get_id();
    // A reader that throws, on a worker or on the calling thread, loses
    // that note only, and the log journal says which note and why.
    for (size_t broken : { 20, 0 }) {
        RecordingReader recording;
        // With 64 items in chunks of 8, number 20 falls into the third chunk, read by a helper,
        // and number 0 into the first, read by the caller.
        recording.before = [broken](size_t index) {
            if (index == broken)
                throw std::runtime_error("broken note " + std::to_string(index));
        };
        // The journal is shared by the whole process. Its counter is noted first, so that entries
        // of earlier work can be left out below.
        auto const logged = journal::Journal::global().changes();
        auto results = read_metas_with(items(64), recording.reader(64), Workers { 8, nullptr });
        EXPECT_EQ(order_of(results), iota_without(64, { broken }));
        auto const lines = journal::Journal::global().lines([&](journal::Entry const& entry) {
            return entry.seq >= logged && entry.source == "wendle_core::vault::read";
        });
        // Exactly one entry: the other items of the chunk are still read and nothing more is
        // logged.
        ASSERT_EQ(lines.size(), 1U) << broken;
        EXPECT_EQ(lines[0].level, 0);
        EXPECT_EQ(lines[0].message, "reading a note failed: broken note " + std::to_string(broken));
        using Fields = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(lines[0].fields, (Fields { { "path", (ROOT / (std::to_string(broken) + ".md")).string() } }));
    }
    {
        RecordingReader recording;
        // Start n is for chunk n, the caller having chunk 0. Refusing starts 3 and 7 leaves items
        // 24 to 31 and 56 to 63 to the caller, while items 8 to 15 still go to a thread of their
        // own.
        auto results = read_metas_with(items(64), recording.reader(64), Workers { 8, refusing({ 3, 7 }) });
        EXPECT_EQ(order_of(results), iota_without(64, {}));
        for (size_t index = 24; index < 32; ++index)
            EXPECT_EQ(recording.threads[index], caller);
        EXPECT_EQ(recording.threads[63], caller);
        EXPECT_NE(recording.threads[8], caller);
    }
}

TEST(VaultReading, ReadingIntoHandsResultsOnInOrder)
{
    auto const caller = std::this_thread::get_id();
    struct Case {
        char const* name;
        size_t count;
        Workers workers;
        std::optional<size_t> throws_at;
        std::vector<size_t> expected;
        // Whether some item is expected to be read away from the calling thread.
        bool spread;
    };
    Case const cases[] = {
        { "few items stay on the caller", 40, Workers { 8, nullptr }, std::nullopt, iota_without(40, {}), false },
        { "many items spread", 160, Workers { 8, nullptr }, std::nullopt, iota_without(160, {}), true },
        { "refused threads leave it to the caller", 160, Workers { 8, refuse_all }, std::nullopt, iota_without(160, {}),
            false },
        { "a throwing reader loses its note only", 160, Workers { 8, nullptr }, 40, iota_without(160, { 40 }), true },
    };
    for (auto const& c : cases) {
        RecordingReader recording;
        if (c.throws_at) {
            recording.before = [at = *c.throws_at](size_t index) {
                if (index == at)
                    throw std::runtime_error("broken note");
            };
        }
        std::vector<size_t> order;
        bool on_caller = true;
        // Results are handed on from the calling thread and in item order, so the receiver needs
        // no lock even while helpers are still reading.
        read_metas_into(items(c.count), recording.reader(c.count), c.workers, [&](ResultItem&& result) {
            on_caller = on_caller && std::this_thread::get_id() == caller;
            order.push_back(static_cast<size_t>(result.meta.stamp->modified));
        });
        EXPECT_EQ(order, c.expected) << c.name;
        EXPECT_TRUE(on_caller) << c.name;
        auto const elsewhere = std::ranges::any_of(recording.threads, [&](auto id) { return id != caller; });
        EXPECT_EQ(elsewhere, c.spread) << c.name;
    }
}

TEST(VaultReading, StampingAndReadingInOneGo)
{
    // Stamps are made on the caller, every one before `stamped` runs there,
    // or each by the thread that reads its entries, `stamped` asked before
    // each block is handed on; a false from it stops the reading; results
    // come in item order.
    auto const caller = std::this_thread::get_id();
    struct Case {
        char const* name;
        size_t count;
        Stamping stamping;
        Workers workers;
        bool go_on;
        std::vector<size_t> expected;
        /// None where helpers may or may not have read before the stop.
        std::optional<bool> spread;
    };
    // Gives 0, 3, 6 and so on below the count: 134 items for 400, ending at 399, and 50 for 150,
    // ending at 147.
    auto const every_third = [](size_t count) {
        std::vector<size_t> kept;
        for (size_t index = 0; index < count; index += 3)
            kept.push_back(index);
        return kept;
    };
    auto const here = Stamping::Here;
    auto const with_read = Stamping::WithRead;
    // What counts as few depends on where stamps are made. When stamped on the caller, 400 entries
    // with 50 left to read stay there; when stamped with the read, the number of entries decides.
    Case const cases[] = {
        { "on many threads", 400, with_read, Workers { 8, nullptr }, true, every_third(400), true },
        { "stamped here, read on many", 400, here, Workers { 8, nullptr }, true, every_third(400), true },
        { "few to read stay on the caller", 400, here, Workers { 8, nullptr }, true, every_third(150), false },
        { "few items stay on the caller", 40, with_read, Workers { 8, nullptr }, true, every_third(40), false },
        { "refused threads leave it to the caller", 400, with_read, Workers { 8, refuse_all }, true, every_third(400),
            false },
        { "some threads refused", 400, with_read, Workers { 8, refusing({ 2, 5 }, 7) }, true, every_third(400), true },
        { "stopped at the first block", 400, with_read, Workers { 8, nullptr }, false, {}, std::nullopt },
        { "stopped once stamped here", 400, here, Workers { 8, nullptr }, false, {}, false },
    };
    for (auto const& c : cases) {
        auto const all = items(c.count);
        // Only every third entry is to be read; the last case keeps few.
        size_t const readable = c.expected.empty() ? c.count : (c.expected.back() + 1);
        std::mutex lock;
        std::set<std::thread::id> stamping;
        std::vector<std::thread::id> stamped_by(c.count);
        size_t stamped_entries = 0;
        // Stamps the entries from first up to but not including last and gives back those worth
        // reading. It may run on several threads at once, so the records are kept under the lock.
        auto const stamp = [&](size_t first, size_t last) {
            std::vector<WorkItem> picked;
            for (size_t at = first; at < last; ++at) {
                if (at % 3 == 0 && at < readable)
                    picked.push_back(all[at]);
            }
            std::lock_guard guard(lock);
            stamping.insert(std::this_thread::get_id());
            // The whole range is noted, not just the picked entries, so that the total can be
            // compared with the count.
            for (size_t at = first; at < last; ++at)
                stamped_by[at] = std::this_thread::get_id();
            stamped_entries += last - first;
            return picked;
        };
        RecordingReader recording;
        std::optional<size_t> entries_when_stamped;
        size_t asked = 0;
        bool on_caller = true;
        std::vector<size_t> order;
        stamp_and_read_into(
            c.count, stamp, c.stamping, recording.reader(c.count), c.workers,
            [&] {
                // Asked on the calling thread, yet the lock is needed because helpers may still be
                // stamping later blocks.
                on_caller = on_caller && std::this_thread::get_id() == caller;
                ++asked;
                std::lock_guard guard(lock);
                // Overwritten each time, so after the run it tells how many entries were stamped
                // when the question was last asked.
                entries_when_stamped = stamped_entries;
                return c.go_on;
            },
            [&](ResultItem&& result) {
                on_caller = on_caller && std::this_thread::get_id() == caller;
                order.push_back(static_cast<size_t>(result.meta.stamp->modified));
            });
        EXPECT_EQ(order, c.expected) << c.name;
        EXPECT_TRUE(on_caller) << c.name;
        // Left out for a stop while stamping goes with reading: how many blocks the helpers had
        // stamped by then depends on timing.
        if (c.stamping != with_read || c.go_on) {
            EXPECT_EQ(entries_when_stamped, c.count) << c.name;
        }
        // Once for all the stamps, or once for each block handed on.
        size_t const blocks = (c.count + 31) / 32;
        // Blocks hold 32 entries, so 400 entries make 13 questions and 40 make 2. A false answer
        // ends it after the first.
        EXPECT_EQ(asked, c.stamping != with_read ? 1 : c.go_on ? blocks : 1) << c.name;
        if (c.stamping == here) {
            EXPECT_EQ(stamping, std::set { caller }) << c.name;
        }
        if (c.stamping == with_read) {
            // Each entry read was stamped by the thread that read it.
            for (size_t at = 0; at < c.count; ++at) {
                // An entry with the default id was not picked or not reached, so there is no
                // reader to compare.
                if (recording.threads[at] != std::thread::id {}) {
                    EXPECT_EQ(recording.threads[at], stamped_by[at]) << c.name << " at " << at;
                }
            }
        }
        // Default ids are passed over here, since they would otherwise look like other threads.
        auto const elsewhere
            = std::ranges::any_of(recording.threads, [&](auto id) { return id != std::thread::id {} && id != caller; });
        if (c.spread) {
            EXPECT_EQ(elsewhere, *c.spread) << c.name;
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Only AddressSanitizer's allocator counts the bytes held, and the suite
// always runs under it.
} // namespace rescan_tests

// Declared here: the compiler ships no header of it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

namespace rescan_tests {

// A walk's worker that read a long note keeps nothing of its parse once the
// note is read: a thread that lives on would otherwise hold many times the
// note's text after the note is closed.
TEST(Rescan, AWorkerThatReadALongNoteHoldsNoneOfItsParse)
{
    // Half a million bytes of lines, each with a link, so anything kept from the parse would be
    // large against the limit below.
    std::string text;
    for (int line = 0; text.size() < 500'000; ++line)
        text += "Line " + std::to_string(line) + " of a note with a [[link]] and words to parse.\n";
    auto vault = mem_vault({ { "Long.md", text } });
    // Made on the main thread before the worker measures, so its own memory is not counted.
    Reader const read = note_reader(*vault);
    // Two promises pass control back and forth: held brings the number to the test, and measured
    // lets the worker end.
    std::promise<void> measured;
    std::promise<std::size_t> held;
    std::thread worker([&] {
        std::size_t const before = __sanitizer_get_current_allocated_bytes();
        {
            // The item lives in an inner block and is freed before the second count, so the result
            // itself is not taken for something the worker kept.
            std::optional<ResultItem> const item = read(WorkItem { fs::path(ROOT) / "Long.md", std::nullopt });
            EXPECT_TRUE(item);
        }
        std::size_t const after = __sanitizer_get_current_allocated_bytes();
        // Other memory may have been freed meanwhile; the subtraction is unsigned and would wrap
        // to a huge number if the second count were lower.
        held.set_value(after > before ? after - before : 0);
        // Alive while the bytes are counted, as a walk's worker is.
        measured.get_future().wait();
    });
    // The number is fetched first, then the worker is released and joined. Joining before the
    // release would wait forever.
    std::size_t const kept = held.get_future().get();
    measured.set_value();
    worker.join();
    // The limit is 1 MiB, about twice the note's text.
    EXPECT_LT(kept, std::size_t { 1 } << 20u) << kept / 1024 << " KiB kept by the worker";
}
#endif

} // namespace rescan_tests
