// Keeping the history bounded and current: tidying away objects no list
// reaches (and not one a version recorded meanwhile names again), and
// converting single-file histories of the earlier form.
#include "wendle_core/history/history.hpp"

#include "wendle_shared/hash.hpp"

#include "support/result_matchers.hpp"
#include "wendle_core/history/fixture.hpp"
#include "wendle_core/vault/fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace upkeep_tests {

using namespace wendle_core::history;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using wendle_test::FailedWithKind;
using wendle_test::HoldsValue;
using wendle_test::IsOk;
using wendle_test::history::each_vault;
using wendle_test::history::Vault;
using wendle_test::history::vpath;

// The clock is passed in as plain seconds, so a test can stand exactly on a time limit without
// waiting. T is the usual "now".
constexpr uint64_t T = 1700000000;
// 30 * 86400 s, the age at which an object no list reaches is removed: at MONTH - 1 it stays, at
// MONTH it goes.
constexpr uint64_t MONTH = 2592000;

// Objects are spread over folders named by the first two characters of their digest, so a digest
// "ab12..." lies at objects/ab/ab12... under its full name.
std::string object_file(std::string_view digest)
{
    return ".wendle/history/objects/" + std::string(digest.substr(0, 2)) + "/" + std::string(digest);
}

// Builds one line of a history list: time, digest of the stored object, digest of the version's
// text, and a last column that is a dash here. For a patch the two digests differ, as the object
// holds the change and not the text.
std::string list_line(uint64_t time, std::string_view object, std::string_view text)
{
    return std::to_string(time) + "\t" + std::string(object) + "\t" + std::string(text) + "\t-\n";
}

/// Objects of every kind of reach: a whole base reached only through the
/// patch a list names, one named only by another computer's list, one no
/// list names, and a file whose name is no digest.
struct Objects {
    std::string base;
    std::string patch;
    std::string other;
    std::string orphan;
};

// Writes the objects first, then the two lists that reach them. The d1 list names `patch` and the
// d2 list names `other`; `base` is in no list, so it survives only if tidying follows a patch to
// what it builds on. `orphan` is left out of both.
Objects store_objects(Vault const& vault, History const& history)
{
    Objects objects;
    objects.base = *history.write_object(Whole { "a\n" });
    // Keeps the one line of "a\n" and adds "b\n", which gives "a\nb\n", the text whose digest the
    // list line carries.
    objects.patch = *history.write_object(Patch { objects.base, { Keep { 1 }, Insert { "b\n" } }, 1 });
    objects.other = *history.write_object(Whole { "other\n" });
    objects.orphan = *history.write_object(Whole { "orphan\n" });
    vault.put(".wendle/history/notes/n.md.d1.log", list_line(T, objects.patch, digest("a\nb\n")));
    vault.put(".wendle/history/notes/sub/m.md.d2.log", list_line(T, objects.other, digest("other\n")));
    vault.put(".wendle/history/objects/zz/not-a-digest", "x");
    // The letter g is no hex digit, so this name can't be a digest even though it has no other odd
    // character. Tidying has to leave such files alone.
    vault.put(".wendle/history/objects/ab/" + std::string(32, 'g'), "x");
    return objects;
}

TEST(HistoryTidy, UnreachedObjectsGoAfterThirtyDays)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history("d1");
        auto const objects = store_objects(vault, history);
        std::string const record_path = ".wendle/history/unused.d1";

        // The result is the number of objects removed. This first run removes nothing: it just
        // notes when the orphan was first seen unused, and the thirty days count from that note.
        EXPECT_THAT(history.tidy(T), HoldsValue(0u));
        std::string const first
            = "tidied\t" + std::to_string(T) + "\n" + objects.orphan + "\t" + std::to_string(T) + "\n";
        EXPECT_EQ(vault.get(record_path), first);

        // Within a day nothing is done, not even the record rewritten.
        EXPECT_THAT(history.tidy(T + 86399), HoldsValue(0u));
        EXPECT_EQ(vault.get(record_path), first);
        // Another computer keeps its own day count.
        EXPECT_THAT(vault.history("d2").tidy(T + 10), HoldsValue(0u));
        EXPECT_TRUE(vault.has(".wendle/history/unused.d2"));

        // 2591999 s after it was first seen unused the object stays.
        EXPECT_THAT(history.tidy(T + MONTH - 1), HoldsValue(0u));
        EXPECT_EQ(vault.get(record_path),
            "tidied\t" + std::to_string(T + MONTH - 1) + "\n" + objects.orphan + "\t" + std::to_string(T) + "\n");
        // collect does the work without the once-a-day check: the last run was one second ago, so
        // tidy would have returned at once. The orphan is now exactly MONTH old and goes, although
        // d2 saw it 10 s later and its own count isn't over yet.
        EXPECT_THAT(history.collect(T + MONTH), HoldsValue(1u));
        EXPECT_EQ(vault.get(record_path), "tidied\t" + std::to_string(T + MONTH) + "\n");
        EXPECT_FALSE(vault.has(object_file(objects.orphan)));
        // Reached in three ways: `base` through the patch, `patch` by this computer's list,
        // `other` by the list of d2. Looking at d1's lists alone would lose the last one.
        for (auto const& kept : { objects.base, objects.patch, objects.other })
            EXPECT_TRUE(vault.has(object_file(kept))) << kept;
        EXPECT_TRUE(vault.has(".wendle/history/objects/zz/not-a-digest"));
        EXPECT_TRUE(vault.has(".wendle/history/objects/ab/" + std::string(32, 'g')));
    });
}

TEST(HistoryTidy, RecordsThatDoNotHoldTheLastTime)
{
    struct Case {
        char const* record;
        bool runs;
    };
    // The first line decides. A plus sign, a carriage return, stray lines after it and a missing
    // last line feed are all accepted, while a missing or malformed number or another keyword
    // counts as never tidied. The largest uint64_t is a time in the future and must hold tidying
    // back. Wrapping arithmetic would get that wrong: T + 100 minus that value wraps to T + 101,
    // which looks like far more than a day.
    std::vector<Case> const cases {
        { "tidied\t1700000000\n", false },
        { "tidied\t+1700000000\r\nstray line\n", false },
        { "tidied\t1700000000", false },
        { "tidied\t\n", true },
        { "tidied\t17x\n", true },
        { "tidied 1700000000\n", true },
        { "unused\t1700000000\n", true },
        { "", true },
        { "tidied\t18446744073709551615\n", false },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.record);
        auto vault = wendle_test::history::mem_vault();
        vault.put(".wendle/history/unused.d1", test.record);
        EXPECT_THAT(vault.history().tidy(T + 100), HoldsValue(0u));
        // The vault has no objects, so the count is 0 whether or not tidying ran. The rewritten
        // record is the sign: a run replaces it with the time T + 100, which none of the cases
        // holds.
        EXPECT_EQ(vault.get(".wendle/history/unused.d1") == test.record, !test.runs);
    }
}

TEST(HistoryTidy, OldTimesAreKeptAndStrayLinesDropped)
{
    auto vault = wendle_test::history::mem_vault();
    auto history = vault.history();
    auto const orphan = *history.write_object(Whole { "orphan\n" });
    auto const again = *history.write_object(Whole { "again\n" });
    // The orphan has a good line and a later one whose time doesn't read; the bad one must not
    // replace T - 5 or restart the count at T. `again` is exactly MONTH old, so it would be
    // removed now if no list named it.
    vault.put(".wendle/history/unused.d1",
        "tidied\t1\n" + orphan + "\t" + std::to_string(T - 5) + "\nnot a line\n" + orphan + "\tx\n" + again + "\t"
            + std::to_string(T - MONTH) + "\n");
    // A version names `again` once more: it drops out of the record.
    vault.put(".wendle/history/notes/n.md.d1.log", list_line(T, again, digest("again\n")));
    EXPECT_THAT(history.collect(T), HoldsValue(0u));
    EXPECT_EQ(vault.get(".wendle/history/unused.d1"),
        "tidied\t" + std::to_string(T) + "\n" + orphan + "\t" + std::to_string(T - 5) + "\n");
}

TEST(HistoryTidy, FailuresRemoveNothing)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history();
        auto const orphan = *history.write_object(Whole { "orphan\n" });
        vault.put(".wendle/history/notes/n.md.d1.log", "");
        // First seen unused at second 1, so the orphan is long overdue at T. Nothing but the
        // failure can keep it in the checks below.
        vault.put(".wendle/history/unused.d1", "tidied\t1\n" + orphan + "\t1\n");

        auto scripted = std::make_shared<wendle_test::vault::ScriptedFs>(vault.fs);
        // An unreadable list must stop the whole run. Taken as empty, it would make objects that
        // it names look unused, and they would be deleted.
        scripted->read_fails = [](wendle_fs::VPath const& path) { return path.extension() == "log"; };
        EXPECT_THAT(History::new_in(scripted, "d1").collect(T), FailedWith(ErrorKind::PermissionDenied, "refused"));
        EXPECT_TRUE(vault.has(object_file(orphan)));

        // The same failure from a real file system. It needs a vault on disk, and root is left out
        // because permission bits don't stop root from reading.
        if (vault.dir && ::geteuid() != 0) {
            auto const list = vault.fs->root() / ".wendle/history/notes/n.md.d1.log";
            ASSERT_EQ(::chmod(list.c_str(), 0), 0);
            // Here the message comes from the system, so just the kind is compared.
            EXPECT_THAT(history.collect(T), FailedWithKind(ErrorKind::PermissionDenied));
            EXPECT_TRUE(vault.has(object_file(orphan)));
            // Made readable again, so that the next failure can't come from this list.
            ASSERT_EQ(::chmod(list.c_str(), 0644), 0);
        }

        // The device name becomes part of the record's file name, as in unused.d1. One with
        // slashes and dots leads to no path in the vault, and that must be noticed before an
        // object is removed.
        EXPECT_THAT(
            vault.history("/../../../x").collect(T), FailedWith(ErrorKind::Other, "the list isn't in the vault"));
        EXPECT_TRUE(vault.has(object_file(orphan)));
    });
    auto rootless = History::new_in(wendle_fs::mem::MemFs::holding("", {}), "d1");
    EXPECT_THAT(rootless.collect(T), FailedWith(ErrorKind::Other, "the lists aren't in the vault"));
}

TEST(HistoryTidy, AVersionRecordedMeanwhileKeepsItsObject)
{
    // Tidying reads the lists, then lists the objects and removes. A version
    // that names an old unused object again in between must keep it.
    struct Case {
        char const* name;
        std::function<void(Vault const&, History const&, std::string const&)> meanwhile;
    };
    // The two cases need different care. The first adds a list that didn't exist when the lists
    // were read, so reading the known ones again would miss it. The second lengthens a list that
    // was empty when read, so looking just for new files would miss that.
    std::vector<Case> const cases {
        { "recorded in a new list",
            [](Vault const&, History const& history, std::string const&) {
                ASSERT_THAT(history.record("new.md", "orphan\n", T + MONTH, Force::No), HoldsValue(true));
            } },
        { "synced into a list read before",
            [](Vault const& vault, History const&, std::string const& orphan) {
                ASSERT_THAT(vault.fs->append(vpath(".wendle/history/notes/n.md.d2.log"),
                                list_line(T + MONTH, orphan, digest("orphan\n"))),
                    IsOk());
            } },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        auto vault = wendle_test::history::mem_vault();
        auto const history = vault.history();
        auto const orphan = *history.write_object(Whole { "orphan\n" });
        vault.put(".wendle/history/notes/n.md.d2.log", "");
        // Overdue at T + MONTH, so without the new version the orphan would be removed in this
        // run.
        vault.put(".wendle/history/unused.d1", "tidied\t1\n" + orphan + "\t1\n");

        auto scripted = std::make_shared<wendle_test::vault::ScriptedFs>(vault.fs);
        // Lets the change happen once, at the first listing of the objects folder, even if the
        // folder is listed again.
        bool done = false;
        scripted->on_read_dir = [&](std::optional<wendle_fs::VPath> const& folder) {
            if (!done && folder && folder->text() == ".wendle/history/objects") {
                done = true;
                // Works through the plain vault and not the scripted one, so the hook isn't
                // entered again from inside. Both share the same files, so the running collect can
                // see the change.
                test.meanwhile(vault, history, orphan);
            }
        };
        EXPECT_THAT(History::new_in(scripted, "d1").collect(T + MONTH), HoldsValue(0u));
        // Shows that the hook really ran, so the change fell inside the collect and not nowhere.
        EXPECT_TRUE(done);
        EXPECT_TRUE(vault.has(object_file(orphan)));
        // The orphan is in use again, so its line leaves the record too. If it falls out of use
        // later, its thirty days start afresh.
        EXPECT_EQ(vault.get(".wendle/history/unused.d1"), "tidied\t" + std::to_string(T + MONTH) + "\n");
    }
}

// --- single-file histories ---

std::string check_of(std::string_view text, bool upper = false)
{
    // 16 hex digits for 64 bits and the closing zero. The number isn't padded, so a check with
    // leading zeros is shorter.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, upper ? "%" PRIX64 : "%" PRIx64, wendle_shared::hash::fnv1a_64(text));
    return buffer;
}

// One record holding a full text: a head of kind, time, check and length in bytes, then the body
// and a line feed that the length doesn't count. For "a\n" at time 10 the head ends in 2 and the
// record ends in two line feeds. Passing `check` puts in a wrong or differently written one.
std::string whole(uint64_t time, std::string_view text, std::string check = "")
{
    return "W\t" + std::to_string(time) + "\t" + (check.empty() ? check_of(text) : check) + "\t"
        + std::to_string(text.size()) + "\n" + std::string(text) + "\n";
}

// One record holding a change to the text before it. The length counts the bytes of the steps, but
// the check is taken over the text they produce, so a change applied to the wrong text is noticed.
std::string changed(uint64_t time, std::string_view ops, std::string_view result)
{
    return "P\t" + std::to_string(time) + "\t" + check_of(result) + "\t" + std::to_string(ops.size()) + "\n"
        + std::string(ops) + "\n";
}

constexpr std::string_view HEADER = "wendle history 1\n";
// The earlier form keeps one file for a note, shared by all computers, where the new form has a
// list for each, here notes/Notes/n.md.d1.log.
constexpr std::string_view SINGLE = ".wendle/history/Notes/n.md.history";

TEST(HistoryMigrate, ConvertsWhatReads)
{
    std::string const w1 = whole(10, "a\n");
    std::string const p2 = changed(20, "=1\n+2:b\n", "a\nb\n");
    // Steps run over the lines of the previous text: "-1" drops "a", "=1" keeps "b", "+2:" inserts
    // the next 2 bytes, "c\n". So "a\nb\n" becomes "b\nc\n".
    std::string const p3 = changed(30, "-1\n=1\n+2:c\n", "b\nc\n");
    // What becomes of the single file: removed when all of it was read, or kept under another name
    // when some of it wasn't.
    enum class Left { Removed, SetAside };
    struct Case {
        char const* name;
        std::string file;
        std::vector<std::string> texts;
        Left left;
    };
    // Reading stops at the first record that doesn't hold, and the versions before it are kept.
    // After the bad check, the good record that follows isn't taken, as a later change would have
    // no sure text to build on. A change in first place has nothing to build on either. A missing
    // last separator loses nothing, so that file still counts as fully read.
    std::vector<Case> const cases {
        { "one whole record", std::string(HEADER) + w1, { "a\n" }, Left::Removed },
        { "whole then two changes", std::string(HEADER) + w1 + p2 + p3, { "a\n", "a\nb\n", "b\nc\n" }, Left::Removed },
        { "check in upper case", std::string(HEADER) + whole(10, "caf\xc3\xa9", check_of("caf\xc3\xa9", true)),
            { "caf\xc3\xa9" }, Left::Removed },
        { "last separator missing", std::string(HEADER) + w1 + p2.substr(0, p2.size() - 1), { "a\n", "a\nb\n" },
            Left::Removed },
        { "header only", std::string(HEADER), {}, Left::Removed },
        { "change first", std::string(HEADER) + p2 + w1, {}, Left::SetAside },
        { "bad check in the third record", std::string(HEADER) + w1 + p2 + whole(30, "x\n", "123") + w1,
            { "a\n", "a\nb\n" }, Left::SetAside },
        { "change that doesn't fit", std::string(HEADER) + w1 + changed(20, "=5\n", "a\n"), { "a\n" }, Left::SetAside },
        { "length past the end", std::string(HEADER) + "W\t10\t0\t99\nabc", {}, Left::SetAside },
        { "body ending inside a character", std::string(HEADER) + "W\t10\t0\t1\n\xc3\xa9\n", {}, Left::SetAside },
        { "three fields", std::string(HEADER) + "W\t10\t0\n", {}, Left::SetAside },
        { "other kind", std::string(HEADER) + "X\t10\t0\t0\n\n", {}, Left::SetAside },
        { "no header", w1, {}, Left::SetAside },
        { "head without line feed", std::string(HEADER) + w1 + "W\t10", { "a\n" }, Left::SetAside },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        auto vault = wendle_test::history::mem_vault();
        auto history = vault.history();
        vault.put(SINGLE, test.file);
        EXPECT_TRUE(history.exists("Notes/n.md")) << "before conversion";
        EXPECT_NE(history.stamp("Notes/n.md"), 0u) << "the single file counts";

        // Asking for the list is what converts the file; no separate call is needed.
        auto const listed = history.list("Notes/n.md");
        ASSERT_EQ(listed.size(), test.texts.size());
        TextCache cache;
        for (size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(history.text(listed[i], cache), test.texts[i]);
            // The first version is stored whole at depth 0, and each later one is a patch on the
            // version before, one deeper. The parent is the digest of the previous text.
            EXPECT_EQ(history.depth(listed[i].object), i);
            EXPECT_EQ(listed[i].parent, i == 0 ? std::nullopt : std::optional(listed[i - 1].text));
            EXPECT_EQ(listed[i].device, "d1");
        }
        EXPECT_FALSE(vault.has(SINGLE));
        // The file is set aside byte for byte, with the records that were converted as well, so
        // nothing that couldn't be read is lost.
        EXPECT_EQ(vault.get(std::string(SINGLE) + ".unread"),
            test.left == Left::SetAside ? std::optional(test.file) : std::nullopt);
        // Read again, nothing converts twice.
        EXPECT_EQ(history.list("Notes/n.md"), listed);
    }
}

TEST(HistoryMigrate, LongHistoriesAndRepeats)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history();
        std::string file(HEADER);
        std::string text;
        for (int i = 0; i < 22; ++i) {
            std::string const line = "line " + std::to_string(i) + "\n";
            file += i == 0 ? whole(100, line)
                           : changed(100 + i,
                               "=" + std::to_string(i) + "\n+" + std::to_string(line.size()) + ":" + line, text + line);
            text += line;
        }
        // Equal texts recorded twice keep a line each.
        file += whole(200, text);
        vault.put(SINGLE, file);
        std::vector<uint64_t> depths;
        for (auto const& meta : history.list("Notes/n.md"))
            depths.push_back(*history.depth(meta.object));
        std::vector<uint64_t> expected;
        for (uint64_t depth = 0; depth < 20; ++depth)
            expected.push_back(depth);
        // 23 records in all. After depths 0 to 19 the 21st version is stored whole again, so
        // reading a version never goes through more than 19 patches. The last record was whole in
        // the file but is stored at depth 2, as a patch like its neighbours.
        expected.insert(expected.end(), { 0, 1, 2 });
        EXPECT_EQ(depths, expected);
        EXPECT_FALSE(vault.has(SINGLE));
        // A second set-aside file takes the next name.
        vault.put(SINGLE, "damaged");
        vault.put(std::string(SINGLE) + ".unread", "earlier");
        history.migrate("Notes/n.md");
        EXPECT_EQ(vault.get(std::string(SINGLE) + ".unread"), "earlier");
        EXPECT_EQ(vault.get(std::string(SINGLE) + ".unread.2"), "damaged");
    });
}

TEST(HistoryMigrate, FailuresKeepTheFile)
{
    each_vault([](Vault const& vault) {
        // No object can be stored: a file blocks the folder on disk, and the
        // in-memory vault refuses the writes.
        auto scripted = std::make_shared<wendle_test::vault::ScriptedFs>(vault.fs);
        bool blocked = true;
        scripted->write_fails = [&](wendle_fs::VPath const& path) {
            return blocked && path.text().starts_with(".wendle/history/objects/");
        };
        auto history = History::new_in(scripted, "d1");
        std::string const file = std::string(HEADER) + whole(10, "a\n");
        vault.put(SINGLE, file);
        vault.put(".wendle/history/objects", "blocking");
        EXPECT_TRUE(history.list("Notes/n.md").empty());
        EXPECT_EQ(vault.get(SINGLE), file);
        // Objects are stored before the list gets its lines, so a failed write leaves no line that
        // names an absent object.
        EXPECT_FALSE(vault.has(".wendle/history/notes/Notes/n.md.d1.log"));
        // Renaming and deleting go on without it.
        EXPECT_THAT(history.rename("Notes/n.md", "Notes/m.md", 50), IsOk());
        EXPECT_EQ(vault.get(SINGLE), file);
        ASSERT_THAT(vault.fs->remove(vpath(".wendle/history/objects")), IsOk());
        // The script holds this flag by reference, so the same history can write from here on.
        blocked = false;

        // Renaming converts under the old path first, so the versions follow.
        vault.put(".wendle/history/A.md.history", std::string(HEADER) + whole(10, "a\n"));
        ASSERT_THAT(history.rename("A.md", "B.md", 60), IsOk());
        EXPECT_FALSE(vault.has(".wendle/history/A.md.history"));
        EXPECT_EQ(history.list("B.md").size(), 1u);
        vault.put(".wendle/history/C.md.history", std::string(HEADER) + whole(10, "c\n"));
        ASSERT_THAT(history.forget("C.md", 70), IsOk());
        // Forgetting moves the versions under .trash and the time given, here 70. The single file
        // is converted first, otherwise its version would stay behind at the old path.
        EXPECT_EQ(history.list(".trash/70/C.md").size(), 1u);
        EXPECT_TRUE(history.list("C.md").empty());
        EXPECT_FALSE(history.exists("C.md"));
    });
    // An append that fails (a folder where the list goes) leaves the file to
    // convert next time.
    auto vault = wendle_test::history::disk_vault();
    vault.put(SINGLE, std::string(HEADER) + whole(10, "a\n"));
    // Puts a file below the list's own path, which makes that path a folder. The object can be
    // stored this time and just the append fails, so the single file may go only once the list is
    // written.
    vault.put(".wendle/history/notes/Notes/n.md.d1.log/blocked", "");
    vault.history().migrate("Notes/n.md");
    EXPECT_TRUE(vault.has(SINGLE));
}

} // namespace upkeep_tests
