// Version lists, the lineage of renamed and deleted notes, recording and
// thinning, on an in-memory vault and on disk.
#include "wendle_core/history/diff.hpp"
#include "wendle_core/history/history.hpp"

#include "wendle_shared/ascii.hpp"

#include "support/result_matchers.hpp"
#include "wendle_core/history/fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace history_history_tests {

using namespace wendle_core::history;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using wendle_test::HoldsValue;
using wendle_test::IsOk;
using wendle_test::history::each_vault;
using wendle_test::history::Vault;

// Times in these tests are whole seconds, so a day is added to a time or taken from it directly.
constexpr uint64_t DAY = 86400;

// Builds one list line in stored form: time, object, text digest and parent, split by tabs and
// ended by a line feed. The default "-" stands for no parent, so line_of(30, "o3", "t3") gives
// "30\to3\tt3\t-\n", which parse_entry reads with an empty optional as the parent.
std::string line_of(uint64_t time, std::string_view object, std::string_view text, std::string_view parent = "-")
{
    return std::to_string(time) + "\t" + std::string(object) + "\t" + std::string(text) + "\t" + std::string(parent)
        + "\n";
}

/// (time, device) of each listed version.
std::vector<std::pair<uint64_t, std::string>> times_of(std::vector<Meta> const& metas)
{
    // The device goes with the time because two devices may list a version of the same second, and
    // only the pair shows how such ties are ordered.
    std::vector<std::pair<uint64_t, std::string>> out;
    for (auto const& meta : metas)
        out.emplace_back(meta.time, meta.device);
    return out;
}

/// The depth of each listed version's object (-1 when unreadable).
std::vector<int> depths_of(History const& history, std::string_view path)
{
    std::vector<int> out;
    for (auto const& meta : history.list(path)) {
        auto depth = history.depth(meta.object);
        // An unreadable object keeps its place as -1 instead of being left out, so the result
        // lines up with the list index by index. Depth 0 means the version is stored whole; a
        // patch is one deeper than its base.
        out.push_back(depth ? static_cast<int>(*depth) : -1);
    }
    return out;
}

// --- lists ---

TEST(HistoryLists, ParseEntry)
{
    struct Case {
        char const* line;
        std::optional<Entry> expected;
    };
    // A line needs at least four tab-separated pieces, and a fifth is ignored. A parent of "-"
    // means none, while an empty parent is a present but empty string. The time may start with a
    // plus but needs a digit, takes no minus and must fit 64 bits: 18446744073709551616 is 2^64,
    // one too many.
    std::vector<Case> const cases {
        { "12\tobj\ttext\t-", Entry { 12, "obj", "text", std::nullopt } },
        { "12\tobj\ttext\tparent", Entry { 12, "obj", "text", "parent" } },
        { "12\tobj\ttext\t", Entry { 12, "obj", "text", "" } },
        { "+12\t\t\t-", Entry { 12, "", "", std::nullopt } },
        { "12\tobj\ttext\tparent\tfifth", Entry { 12, "obj", "text", "parent" } },
        { "12\tobj\ttext", std::nullopt },
        { "1a\tobj\ttext\t-", std::nullopt },
        { "\tobj\ttext\t-", std::nullopt },
        { "+\tobj\ttext\t-", std::nullopt },
        { "-1\tobj\ttext\t-", std::nullopt },
        { "18446744073709551616\tobj\ttext\t-", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& test : cases)
        EXPECT_EQ(parse_entry(test.line), test.expected) << test.line;
}

// Pins how a list file's name is taken apart: note name, dot, device, ".log". The note name
// matches in any letter case, but the ".log" ending doesn't.
TEST(HistoryLists, ListFilesAndTheirNames)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history("d1");
        EXPECT_EQ(history.log("Projects/Plan.md"), vault.fs->root() / ".wendle/history/notes/Projects/Plan.md.d1.log");
        // Only the first three belong to Plan.md. The others have a dot inside the device, an
        // empty device, an upper-case ending, a longer note name, or more text after ".log".
        for (auto name : { "Plan.md.d1.log", "plan.md.d2.log", "PLAN.MD.d3.log", "Plan.md.a.b.log", "Plan.md..log",
                 "Plan.md.d4.LOG", "Plan.mdx.d5.log", "Plan.md.d6.log.bak" })
            vault.put(std::string(".wendle/history/notes/Projects/") + name, "");
        std::vector<std::string> devices;
        for (auto const& [device, path] : history.logs("Projects/Plan.md")) {
            devices.push_back(device);
            EXPECT_EQ(path.parent_path(), vault.fs->root() / ".wendle/history/notes/Projects");
        }
        EXPECT_EQ(devices, (std::vector<std::string> { "d1", "d2", "d3" }));
        // A folder that doesn't exist means no lists and no versions; it is not an error.
        EXPECT_TRUE(history.logs("Elsewhere/Plan.md").empty());
        EXPECT_TRUE(history.list("Elsewhere/Plan.md").empty());
        EXPECT_TRUE(history.logs("").empty());
    });
}

TEST(HistoryLists, MergedAcrossDevices)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history("d1");
        std::string const folder = ".wendle/history/notes/";
        // The lines are out of order on purpose, with one line repeated and one that doesn't
        // parse, so the order of the result must come from sorting. Four lines here parse, three
        // in d2's list and one in a0's; dropping the repeat leaves the seven expected below.
        vault.put(folder + "n.md.d1.log",
            line_of(30, "o3", "t3") + line_of(20, "o2", "t2") + line_of(20, "o2", "t2") + "garbage\n"
                + line_of(10, "o1", "t1"));
        vault.put(folder + "n.md.d2.log", line_of(20, "o2", "t2") + line_of(5, "o0", "t0") + line_of(30, "o3", "t3b"));
        // The note name differs in case and the line ends in CRLF. The device a0 sorts before d1
        // among the versions at 20, which puts this entry at index 2, the one whose parent is
        // checked below.
        vault.put(folder + "N.md.a0.log", "20\to2\tt2\t-\r\n");
        auto const listed = history.list("n.md");
        // By time, then device; the adjacent repeat in d1's list dropped, the
        // same version on two devices kept twice.
        EXPECT_EQ(times_of(listed),
            (std::vector<std::pair<uint64_t, std::string>> {
                { 5, "d2" }, { 10, "d1" }, { 20, "a0" }, { 20, "d1" }, { 20, "d2" }, { 30, "d1" }, { 30, "d2" } }));
        EXPECT_EQ(listed[2].parent, std::nullopt) << "a carriage return before the line feed is not part of the line";
        EXPECT_TRUE(history.exists("n.md"));
        EXPECT_FALSE(history.exists("other.md"));
    });
}

// A stamp is 0 while the note has no list file. It must change with each write to a list and hold
// still otherwise, so that comparing two stamps tells whether the list has to be read again.
TEST(HistoryLists, StampFollowsTheListFiles)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history("d1");
        EXPECT_EQ(history.stamp("n.md"), 0u);
        ASSERT_THAT(history.record("n.md", "one\n", 1000, Force::No), HoldsValue(true));
        auto const first = history.stamp("n.md");
        EXPECT_NE(first, 0u);
        EXPECT_EQ(history.stamp("n.md"), first) << "nothing written, nothing changed";
        ASSERT_THAT(history.record("n.md", "two\n", 2000, Force::No), HoldsValue(true));
        auto const second = history.stamp("n.md");
        EXPECT_NE(second, first);
        // Thinning a day later drops the middle of three versions in one hour.
        ASSERT_THAT(history.record("n.md", "three\n", 2400, Force::No), HoldsValue(true));
        auto const third = history.stamp("n.md");
        // The times 1000, 2000 and 2400 all fall in the first hour. At two days old only the
        // newest of an hour is kept, besides the very first version, so 2000 goes and two remain.
        ASSERT_THAT(history.thin("n.md", 2400 + 2 * DAY), IsOk());
        auto const thinned = history.stamp("n.md");
        EXPECT_NE(thinned, third);
        EXPECT_EQ(history.list("n.md").size(), 2u);

        // A list rewritten to the same length, as when thinning drops one
        // line while recording adds another of the same length, still
        // counts as changed: its lines are all alike in length.
        std::string const own = ".wendle/history/notes/n.md.d1.log";
        std::optional<std::string> const lines = vault.get(own);
        ASSERT_TRUE(lines && !lines->empty());
        std::string same_length = *lines;
        // Flips the lowest bit of the last digit of the first line's time. A digit stays a digit
        // this way: the 0 ending 1000 becomes 1, giving 1001. The content changes while the length
        // stays the same, so a stamp taken from the length alone would miss it.
        same_length[same_length.find('\t') - 1] ^= 1;
        vault.put(own, same_length);
        if (vault.dir) {
            // The disk's clock ticks coarser than these steps; a save comes
            // seconds after the version before it.
            std::filesystem::path const file = vault.fs->root() / own;
            // Moves the file's time forward from what it already is, so the difference doesn't
            // depend on how fast the test runs.
            std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
        }
        EXPECT_NE(history.stamp("n.md"), thinned);
    });
}

// Runs on disk only, since it needs a real symbolic link.
TEST(HistoryLists, StampFollowsEveryComputersListAndALinkedListByItsTarget)
{
    auto const vault = wendle_test::history::disk_vault();
    auto history = vault.history("d1");
    ASSERT_THAT(history.record("n.md", "one\n", 1000, Force::No), HoldsValue(true));
    auto const alone = history.stamp("n.md");
    // Written past the History object, as a list arriving from another computer would be. The
    // stamp has to cover the lists of all devices, not just d1's own.
    vault.put(".wendle/history/notes/n.md.d2.log", "2000\tobject\ttext\t-\n");
    auto const two = history.stamp("n.md");
    EXPECT_NE(two, alone);
    // A list that is a link counts as the file it leads to, as reading it would.
    vault.put("elsewhere.txt", "seven b");
    std::filesystem::path const notes = vault.fs->root() / ".wendle/history/notes";
    std::filesystem::create_symlink(vault.fs->root() / "elsewhere.txt", notes / "n.md.d3.log");
    auto const linked = history.stamp("n.md");
    EXPECT_NE(linked, two);
    // The link itself is untouched; only its target grows, from 7 bytes to 10. A stamp taken from
    // the link would stay equal here.
    vault.put("elsewhere.txt", "now longer");
    EXPECT_NE(history.stamp("n.md"), linked);
}

// --- lineage ---

TEST(HistoryLineage, FollowsMovesBackwards)
{
    struct Move {
        char const* device;
        uint64_t time;
        char const* from;
        char const* to;
    };
    struct Case {
        char const* name;
        std::vector<Move> moves;
        char const* path;
        std::vector<Window> expected;
    };
    // A window is a path with the time span in which its versions belong to the note, and the
    // current path comes first. Moving A.md to B.md at 100 ends A.md's part in B.md's past at 100,
    // and a later note at A.md starts from 100. A folder's move carries the notes below it, but
    // only by whole path segments: Notes does not cover Notes2. In "renamed away and back", A.md
    // appears twice, once from 100 on and once up to 100, with B.md between.
    std::vector<Case> const cases {
        { "renamed note", { { "d1", 100, "A.md", "B.md" } }, "B.md", { { "B.md", 0, FOREVER }, { "A.md", 0, 100 } } },
        { "new note at the old name", { { "d1", 100, "A.md", "B.md" } }, "A.md", { { "A.md", 100, FOREVER } } },
        { "moved folder", { { "d1", 50, "F", "G" } }, "G/n.md", { { "G/n.md", 0, FOREVER }, { "F/n.md", 0, 50 } } },
        { "deleted note", { { "d1", 300, "n.md", ".trash/300/n.md" } }, ".trash/300/n.md",
            { { ".trash/300/n.md", 0, FOREVER }, { "n.md", 0, 300 } } },
        { "new note after a deletion", { { "d1", 300, "n.md", ".trash/300/n.md" } }, "n.md",
            { { "n.md", 300, FOREVER } } },
        { "another device's rename", { { "d2", 100, "A.md", "B.md" } }, "B.md",
            { { "B.md", 0, FOREVER }, { "A.md", 0, 100 } } },
        { "chain over two devices", { { "d1", 100, "A.md", "B.md" }, { "d2", 200, "B.md", "C.md" } }, "C.md",
            { { "C.md", 0, FOREVER }, { "B.md", 0, 200 }, { "A.md", 0, 100 } } },
        { "folder of a similar name", { { "d1", 50, "Notes", "Archive" } }, "Notes2/a.md",
            { { "Notes2/a.md", 0, FOREVER } } },
        { "move into a folder of a similar name", { { "d1", 50, "x.md", "Notes2/a.md" } }, "Notes/a.md",
            { { "Notes/a.md", 0, FOREVER } } },
        { "note moved out of a moved folder", { { "d1", 50, "F", "G" }, { "d1", 80, "G/n.md", "n.md" } }, "n.md",
            { { "n.md", 0, FOREVER }, { "G/n.md", 0, 80 }, { "F/n.md", 0, 50 } } },
        { "renamed away and back", { { "d1", 100, "A.md", "B.md" }, { "d1", 200, "B.md", "A.md" } }, "A.md",
            { { "A.md", 100, FOREVER }, { "B.md", 0, 200 }, { "A.md", 0, 100 } } },
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case needs its own vault, or the moves of earlier cases would add to its lineage.
        auto vault = wendle_test::history::mem_vault();
        // Each move goes into the list of the device that made it, while the lineage is asked of
        // d1. The cases with d2 therefore pass only if the move lists of all devices are read
        // together.
        for (auto const& move : test.moves)
            ASSERT_THAT(vault.history(move.device).moved(move.from, move.to, move.time), IsOk());
        EXPECT_EQ(vault.history("d1").lineage(test.path), test.expected);
    }
}

TEST(HistoryLineage, MovesListsAndTheirLines)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history("d1");
        ASSERT_THAT(history.rename("A.md", "B.md", 100), IsOk());
        // Forgetting is recorded as a move into .trash/<time>/, so a deleted note keeps its
        // lineage under its trash path.
        ASSERT_THAT(history.forget("B.md", 300), IsOk());
        // The backslash is written as a slash, and the byte e9, which is not valid UTF-8 here, as
        // the three-byte replacement character.
        ASSERT_THAT(history.moved("x\\y.md", "caf\xe9.md", 400), IsOk());
        EXPECT_EQ(vault.get(".wendle/history/moves/d1.log"),
            "100\tA.md\tB.md\n300\tB.md\t.trash/300/B.md\n400\tx/y.md\tcaf\xef\xbf\xbd.md\n");
        // Lines that don't parse are skipped.
        vault.put(".wendle/history/moves/d2.log", "x\tB.md\tC.md\n150\tB.md\n150\tB.md\tC.md\textra\n");
        // C.md came from B.md at 150, and B.md from A.md at 100. B.md's deletion at 300 lies after
        // its window has ended at 150, so it doesn't cut that window.
        EXPECT_EQ(history.lineage("C.md"),
            (std::vector<Window> { { "C.md", 0, FOREVER }, { "B.md", 0, 150 }, { "A.md", 0, 100 } }));
    });
    EXPECT_EQ(slashed("a\\b\\c.md"), "a/b/c.md");
    // Each invalid byte gets its own replacement character, so two bad bytes become two.
    EXPECT_EQ(slashed("bad\xff\xfe.md"), "bad\xef\xbf\xbd\xef\xbf\xbd.md");
}

TEST(HistoryLineage, WalksEndAfterSixtyFourPaths)
{
    auto vault = wendle_test::history::mem_vault();
    auto history = vault.history();
    // Renames back and forth, each an earlier path of the one before.
    for (uint64_t time = 1; time <= 300; ++time)
        ASSERT_THAT(history.moved(time % 2 ? "A.md" : "B.md", time % 2 ? "B.md" : "A.md", time), IsOk());
    auto const windows = history.lineage("A.md");
    EXPECT_EQ(windows.size(), 64u);
    // B.md was left for A.md at 300, which ends its window. The move away from B.md before that
    // was at 298, and versions up to then belong to an earlier stay, so the window starts there.
    EXPECT_EQ(windows[1], (Window { "B.md", 298, 300 }));

    // Hundreds of notes moved onto one path, all earlier paths of the last.
    for (uint64_t time = 1; time <= 500; ++time)
        ASSERT_THAT(history.moved("N" + std::to_string(time) + ".md", "C.md", time), IsOk());
    auto const fanned = history.lineage("C.md");
    // C.md itself takes one of the 64 places, which leaves 63 for the 500 names. The limit
    // therefore holds for a wide lineage as well as for a long one.
    EXPECT_EQ(fanned.size(), 64u);
    EXPECT_EQ(fanned[0], (Window { "C.md", 0, FOREVER }));
    // Of the moves onto one path the earliest comes first, here the one at time 1.
    EXPECT_EQ(fanned[1], (Window { "N1.md", 0, 1 }));
}

TEST(HistoryLineage, VersionsFollowTheNote)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history();
        ASSERT_THAT(history.record("A.md", "first\n", 100, Force::No), HoldsValue(true));
        // The move has the same time as the version before it. That version must go with the note
        // to B.md and no longer show under A.md, so a window includes its end and leaves out its
        // start.
        ASSERT_THAT(history.rename("A.md", "B.md", 100), IsOk());
        ASSERT_THAT(history.record("B.md", "second\n", 500, Force::No), HoldsValue(true));
        EXPECT_EQ(history.list("B.md").size(), 2u);
        EXPECT_TRUE(history.list("A.md").empty());
        // Recording at the new path compared with the version under the old one.
        EXPECT_EQ(depths_of(history, "B.md"), (std::vector<int> { 0, 1 }));

        ASSERT_THAT(history.forget("B.md", 900), IsOk());
        // The deletion at 900 starts a new window for B.md, so both older versions now belong to
        // the trash path alone.
        EXPECT_TRUE(history.list("B.md").empty());
        EXPECT_EQ(history.list(".trash/900/B.md").size(), 2u);
        ASSERT_THAT(history.record("B.md", "new note\n", 1000, Force::No), HoldsValue(true));
        // The new note must not be stored as a patch on the deleted one, though both had the same
        // path; depth 0 shows it was stored whole.
        EXPECT_EQ(depths_of(history, "B.md"), (std::vector<int> { 0 }));
    });
}

// --- recording ---

TEST(HistoryRecord, WhatGetsRecorded)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history();
        std::string const largest(LARGEST_RECORDED, 'x');
        // One byte over the limit is declined with false rather than an error, and nothing is
        // created on the way, not even the history folder. A text of exactly the limit is
        // recorded.
        EXPECT_THAT(history.record("big.md", largest + "y", 0, Force::No), HoldsValue(false));
        EXPECT_FALSE(vault.has(".wendle/history"));
        EXPECT_THAT(history.record("big.md", largest, 0, Force::No), HoldsValue(true));

        EXPECT_THAT(history.record("n.md", "one\n", 1000, Force::No), HoldsValue(true));
        // Without force a version must come at least 300 seconds after the newest one. 1299 is 299
        // seconds after 1000, so it is declined here and recorded only when forced.
        EXPECT_THAT(history.record("n.md", "two\n", 1299, Force::No), HoldsValue(false));
        EXPECT_THAT(history.record("n.md", "two\n", 1299, Force::Yes), HoldsValue(true));
        EXPECT_THAT(history.record("n.md", "two\n", 5000, Force::No), HoldsValue(false));
        // Force lifts the wait, not the comparison: a text equal to the newest version is never
        // stored twice in a row.
        EXPECT_THAT(history.record("n.md", "two\n", 5000, Force::Yes), HoldsValue(false));
        // Exactly 300 seconds after 1299, which is enough. The declined attempts at 5000 left no
        // trace, or this earlier time would not be measured from 1299.
        EXPECT_THAT(history.record("n.md", "three\n", 1599, Force::No), HoldsValue(true));

        auto const listed = history.list("n.md");
        ASSERT_EQ(listed.size(), 3u);
        EXPECT_EQ(listed[0].parent, std::nullopt);
        // A parent is the digest of the text before, not the name of the object that stores it.
        EXPECT_EQ(listed[1].parent, digest("one\n"));
        EXPECT_EQ(listed[2].parent, digest("two\n"));
        EXPECT_EQ(history.read_object(listed[0].object), Object(Whole { "one\n" }));
        // The file starts with the oldest version, so new ones are added below it.
        EXPECT_EQ(vault.get(".wendle/history/notes/n.md.d1.log")->substr(0, 5), "1000\t");
        TextCache cache;
        for (auto const& [meta, text] :
            { std::pair { listed[0], "one\n" }, { listed[1], "two\n" }, { listed[2], "three\n" } })
            EXPECT_EQ(history.text(meta, cache), text);

        // The caller's test of "the same" replaces byte equality.
        auto same_ignoring_case
            = [](std::string_view a, std::string_view b) { return wendle_shared::ascii::equals_ignoring_case(a, b); };
        // The caller's test decides even under force: "THREE\n" counts as the same as "three\n".
        // The next line differs under that test and comes long after 1599, so it is recorded
        // without force.
        EXPECT_THAT(history.record_unless("n.md", "THREE\n", 9000, Force::Yes, same_ignoring_case), HoldsValue(false));
        EXPECT_THAT(history.record_unless("n.md", "four\n", 9000, Force::No, same_ignoring_case), HoldsValue(true));
    });
}

// Rebuilding a patch means reading its base, the base of that and so on, so a chain is cut by
// storing a version whole.
TEST(HistoryRecord, ChainsStayShort)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history();
        std::string text = "title\n";
        for (int version = 1; version <= 22; ++version) {
            text += "line " + std::to_string(version) + "\n";
            ASSERT_THAT(history.record("n.md", text, 1000u * version, Force::No), HoldsValue(true));
        }
        // The 22 versions give depths 0 to 19, then 0 and 1: the 21st would have reached depth 20
        // and is stored whole, and the 22nd is a patch on it.
        std::vector<int> expected { 0 };
        for (int depth = 1; depth <= 19; ++depth)
            expected.push_back(depth);
        expected.push_back(0);
        expected.push_back(1);
        EXPECT_EQ(depths_of(history, "n.md"), expected);
        TextCache cache;
        EXPECT_EQ(history.text(history.list("n.md").back(), cache), text);
    });
}

TEST(HistoryRecord, LostObjectsAreSteppedOver)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history();
        ASSERT_THAT(history.record("n.md", "a\n", 1000, Force::No), HoldsValue(true));
        ASSERT_THAT(history.record("n.md", "a\nb\n", 2000, Force::No), HoldsValue(true));
        ASSERT_THAT(history.record("n.md", "a\nb\nc\n", 3000, Force::No), HoldsValue(true));
        auto listed = history.list("n.md");
        // Removes the middle of a chain of three. The file system takes paths relative to the
        // vault, while object_path gives an absolute one, hence the conversion.
        ASSERT_THAT(
            vault.fs->remove(*wendle_fs::VPath::from_abs(vault.fs->root(), history.object_path(listed[1].object))),
            IsOk());
        auto const before = vault.get(".wendle/history/notes/n.md.d1.log");

        // Damage loses nothing: every version stays listed, the lost one and
        // the one above it just don't rebuild, and no file changes.
        TextCache cache;
        EXPECT_EQ(history.list("n.md"), listed);
        EXPECT_EQ(history.text(listed[0], cache), "a\n");
        EXPECT_EQ(history.text(listed[1], cache), std::nullopt);
        EXPECT_EQ(history.text(listed[2], cache), std::nullopt);
        EXPECT_EQ(vault.get(".wendle/history/notes/n.md.d1.log"), before);
        EXPECT_TRUE(vault.has(".wendle/history/objects/" + listed[2].object.substr(0, 2) + "/" + listed[2].object));

        // The next version is a change of the newest one that rebuilds.
        ASSERT_THAT(history.record("n.md", "a\nd\n", 4000, Force::No), HoldsValue(true));
        listed = history.list("n.md");
        // The parent holds the base's text digest, while the patch below names the base's object.
        EXPECT_EQ(listed[3].parent, listed[0].text);
        // From "a\n" to "a\nd\n" one line is kept and one inserted. The base is stored whole at
        // depth 0, so this patch has depth 1.
        EXPECT_EQ(history.read_object(listed[3].object),
            Object(Patch { listed[0].object, { Keep { 1 }, Insert { "d\n" } }, 1 }));

        // With nothing left to rebuild it is stored whole.
        ASSERT_THAT(vault.fs->remove(*wendle_fs::VPath::parse(".wendle/history/objects")), IsOk());
        ASSERT_THAT(history.record("n.md", "e\n", 5000, Force::No), HoldsValue(true));
        listed = history.list("n.md");
        EXPECT_EQ(listed.back().parent, std::nullopt);
        EXPECT_EQ(history.read_object(listed.back().object), Object(Whole { "e\n" }));
    });
}

// Checks the names against the sha256sum program instead of the project's own digest, which needs
// real files on disk.
TEST(HistoryRecord, ObjectsAreNamedBySha256OfTheirFile)
{
    auto vault = wendle_test::history::disk_vault();
    auto history = vault.history();
    std::string text;
    for (int version = 0; version < 5; ++version) {
        // Two-byte characters and CRLF would give other digests if the bytes were converted
        // anywhere on the way to the file.
        text += "caf\xc3\xa9 " + std::to_string(version) + "\r\n";
        ASSERT_THAT(history.record("n.md", text, 1000u * (version + 1), Force::No), HoldsValue(true));
    }
    size_t checked = 0;
    for (auto const& entry :
        std::filesystem::recursive_directory_iterator(vault.fs->root() / ".wendle/history/objects")) {
        if (!entry.is_regular_file())
            continue;
        // A name is the first 32 of the 64 hex digits that sha256sum prints.
        std::string const command = "sha256sum '" + entry.path().string() + "' | cut -c1-32";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[64] = {};
        ASSERT_NE(fgets(buffer, sizeof buffer, pipe), nullptr);
        ::pclose(pipe);
        EXPECT_EQ(std::string_view(buffer).substr(0, 32), entry.path().filename().string());
        EXPECT_EQ(entry.path().parent_path().filename().string(), entry.path().filename().string().substr(0, 2));
        ++checked;
    }
    // Five different texts make five objects. The count also keeps the test from passing on an
    // empty folder.
    EXPECT_EQ(checked, 5u);
}

TEST(HistoryRecord, PathsOutsideTheVaultAreRefused)
{
    auto vault = wendle_test::history::mem_vault();
    auto history = vault.history();
    // With its dots resolved this path would still lie inside the vault, in .wendle/history, yet
    // it is refused: a ".." is not folded away first.
    EXPECT_THAT(history.record("../n.md", "text\n", 1000, Force::No),
        FailedWith(ErrorKind::Other, "/vault/.wendle/history/notes/../n.md.d1.log isn't in the vault"));
    EXPECT_THAT(history.thin("../n.md", 1000), FailedWith(ErrorKind::Other, "the list isn't in the vault"));
    // The device name is part of the file name too, so it can lead astray just as a note's path
    // can. Resolved, this one would be x.log at the top of the vault, the file whose absence is
    // checked below.
    EXPECT_THAT(vault.history("../../../x").moved("a.md", "b.md", 1),
        FailedWith(ErrorKind::Other, "/vault/.wendle/history/moves/../../../x.log isn't in the vault"));
    EXPECT_FALSE(vault.has("x.log"));

    // A vault with no root has no place for objects.
    auto rootless = History::new_in(wendle_fs::mem::MemFs::holding("", {}), "d1");
    EXPECT_THAT(rootless.write_object(Whole { "" }), FailedWith(ErrorKind::Other, "the object isn't in the vault"));
}

// --- thinning ---

TEST(HistoryThin, KeepSchedule)
{
    // 91 days after the start of a week: a 91-day-old and an 89-day-old
    // time share one week bucket.
    uint64_t const now = 200 * 604800 + 91 * DAY;
    ASSERT_EQ((now - 91 * DAY) / 604800, (now - 89 * DAY) / 604800);
    // Falls on a full hour, because now is a whole number of days. The times 60 and 120 seconds
    // later therefore share its hour.
    uint64_t const two_days_ago = now - 2 * DAY - 3600;
    struct Case {
        char const* name;
        std::vector<uint64_t> times;
        std::vector<size_t> kept;
    };
    // The first version is always kept, and so is everything younger than a day. Older times keep
    // the newest of each hour, then of each day, then, past 90 days, of each week. In { 0, t, t +
    // 60, t + 120 } with t two days ago, index 0 stays as the first and 3 as the newest of its
    // hour. The 91- and 89-day-old times share a week but fall under different rules, so neither
    // displaces the other.
    std::vector<Case> const cases {
        { "nothing", {}, {} },
        { "one old version", { 5 }, { 0 } },
        { "three in one hour heading the list", { two_days_ago, two_days_ago + 60, two_days_ago + 120 }, { 0, 2 } },
        { "three in one hour after older ones", { 0, two_days_ago, two_days_ago + 60, two_days_ago + 120 }, { 0, 3 } },
        { "three in one hour before today's", { 0, two_days_ago, two_days_ago + 60, two_days_ago + 120, now - 10 },
            { 0, 3, 4 } },
        { "91 and 89 days old in one week", { 0, now - 91 * DAY, now - 89 * DAY, now }, { 0, 1, 2, 3 } },
        { "older than 90 days in one week", { 0, now - 91 * DAY, now - 91 * DAY + 3600, now }, { 0, 2, 3 } },
        { "two days, one per day", { 0, now - 40 * DAY, now - 40 * DAY + 10, now - 39 * DAY }, { 0, 2, 3 } },
        { "one per week when older", { 0, 10 * 604800 + 1, 10 * 604800 + 2, 11 * 604800 }, { 0, 2, 3 } },
        { "future times are age 0", { 0, now + 100, now + 200 }, { 0, 1, 2 } },
        { "the newest old version before a recent one", { 0, now - 3 * DAY, now - 3 * DAY + 1, now - 5 }, { 0, 2, 3 } },
    };
    for (auto const& test : cases)
        EXPECT_EQ(keep(test.times, now), test.kept) << test.name;

    std::vector<uint64_t> recent;
    // The oldest of these is one second short of a day old, so the rule for the last day covers
    // them all, however many there are.
    for (uint64_t i = 0; i < 101; ++i)
        recent.push_back(now - DAY + 1 + i);
    EXPECT_EQ(keep(recent, now).size(), 101u);
}

TEST(HistoryThin, RecordingThinsLongLists)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history();
        uint64_t const start = 100 * DAY;
        // 101 versions 10 minutes apart, all within the last day.
        for (uint64_t i = 0; i < 101; ++i)
            ASSERT_THAT(
                history.record("n.md", "v" + std::to_string(i) + "\n", start + i * 600, Force::No), HoldsValue(true));
        EXPECT_EQ(history.list("n.md").size(), 101u);
        // A day later the same 101 versions thin to one per hour.
        ASSERT_THAT(history.record("n.md", "later\n", start + 2 * DAY, Force::No), HoldsValue(true));
        auto const listed = history.list("n.md");
        // Versions 600 seconds apart make six an hour, so 0 to 100 touch 17 hours. Each keeps its
        // newest, the first version stays as well, and the one just recorded makes 19.
        EXPECT_EQ(listed.size(), 19u);
        EXPECT_EQ(listed.front().time, start);
        EXPECT_EQ(listed.back().time, start + 2 * DAY);
    });
}

TEST(HistoryThin, BadListsAndLines)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history();
        std::string const path = ".wendle/history/notes/n.md.d1.log";
        // Both valid lines are under a day old at time 30, so thinning drops neither for its age.
        // Only the lines that don't parse disappear when the list is rewritten.
        vault.put(path, line_of(10, "o", "t") + "not a line\r\n" + line_of(20, "o", "t") + "20\to\n");
        ASSERT_THAT(history.thin("n.md", 30), IsOk());
        EXPECT_EQ(vault.get(path), line_of(10, "o", "t") + line_of(20, "o", "t"));

        // Carriage returns ending a line, or a list cut off inside its last
        // line end, are no part of a field: thinning again changes nothing.
        vault.put(path, "10\to\tt\t-\r\r\n20\to\tt\tp\r");
        ASSERT_EQ(history.list("n.md").size(), 2u);
        EXPECT_EQ(history.list("n.md").front().parent, std::nullopt);
        EXPECT_EQ(history.list("n.md").back().parent, "p");
        ASSERT_THAT(history.thin("n.md", 30), IsOk());
        // The second run works on what the first one wrote, which must already be in its final
        // form.
        ASSERT_THAT(history.thin("n.md", 30), IsOk());
        EXPECT_EQ(vault.get(path), line_of(10, "o", "t") + "20\to\tt\tp\n");

        std::string const bad = line_of(10, "o", "t") + "\xff\n";
        vault.put(path, bad);
        // A list that isn't UTF-8 is refused as a whole instead of losing the bad line, and the
        // file stays byte for byte as it was.
        EXPECT_THAT(history.thin("n.md", 30), FailedWith(ErrorKind::InvalidData, "not UTF-8 text"));
        EXPECT_EQ(vault.get(path), bad);
        EXPECT_THAT(history.thin("gone.md", 30), wendle_test::FailedWithKind(ErrorKind::NotFound));
    });
}

} // namespace history_history_tests
