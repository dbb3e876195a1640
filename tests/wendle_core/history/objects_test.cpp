// Stored objects and line comparison: the byte form that digests are taken
// over, the parser's refusals, patch and apply as inverses on random edits,
// and the shown comparison against diff(1).
#include "wendle_core/history/diff.hpp"
#include "wendle_core/history/history.hpp"

#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"
#include "wendle_core/history/fixture.hpp"
#include "wendle_core/vault/fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace objects_tests {

using namespace wendle_core::history;
namespace history = wendle_core::history;
using wendle_test::IsOk;
using wendle_test::history::each_vault;
using wendle_test::history::Vault;

// The digest of "W\n", the stored form of an empty text, and not of zero bytes.
constexpr std::string_view EMPTY_DIGEST = "7062c0dcd502ab26e450e2881a89cae3";

// Digests are taken over these bytes, so any change to the form would give the same content
// another name.
TEST(HistoryObjects, ByteFormIsExact)
{
    EXPECT_EQ(encode_object(Whole { "" }), "W\n");
    EXPECT_EQ(encode_object(Whole { "a\r\nb" }), "W\na\r\nb");
    Patch const patch { "0123", { Keep { 2 }, Delete { 1 }, Insert { "x:\n" }, Insert { "+=-" }, Keep { 0 } }, 3 };
    // After the head come the ops. Keep and delete end in a line feed; an insert carries its
    // length in bytes instead, so its text may hold colons, line feeds or op signs. That is why
    // "+=-" is followed directly by "=0".
    EXPECT_EQ(encode_object(patch), "P\t0123\t3\n=2\n-1\n+3:x:\n+3:+=-=0\n");
    EXPECT_EQ(decode_object(encode_object(patch)), Object(patch));
    EXPECT_EQ(digest("W\n"), EMPTY_DIGEST);
    // The SHA-256 of "abc" is ba7816bf8f01cfea414140de5dae2223b00361a3...
    EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223");
}

TEST(HistoryObjects, WrittenOnceWhereTheirDigestSays)
{
    each_vault([](Vault const& vault) {
        auto history = vault.history();
        auto written = history.write_object(Whole { "" });
        ASSERT_THAT(written, IsOk());
        EXPECT_EQ(*written, EMPTY_DIGEST);
        // The folder is named by the digest's first two characters, here 70.
        std::string const path = ".wendle/history/objects/70/" + std::string(EMPTY_DIGEST);
        EXPECT_EQ(vault.get(path), "W\n");
        EXPECT_EQ(history.object_path(*written), vault.fs->root() / ".wendle/history/objects/70" / *written);
        EXPECT_EQ(history.read_object(*written), Object(Whole { "" }));

        // A stored object is never written again: a file already at its name
        // stays as it is, even one damaged since.
        vault.put(path, "W\ndamaged");
        ASSERT_THAT(history.write_object(Whole { "" }), IsOk());
        EXPECT_EQ(vault.get(path), "W\ndamaged");
    });
}

TEST(HistoryObjects, ObjectFolderForOddDigests)
{
    auto history = wendle_test::history::mem_vault().history();
    // The folder is the digest's first two bytes, if they exist and end on a character boundary,
    // and "00" otherwise. In "a\xc3\xa9z" the cut would split the two-byte character; in
    // "\xc3\xa9z" it falls right after it.
    auto folder_of = [&](std::string_view digest) { return history.object_path(digest).parent_path().filename(); };
    EXPECT_EQ(folder_of("a"), "00");
    EXPECT_EQ(folder_of(""), "00");
    EXPECT_EQ(folder_of("a\xc3\xa9z"), "00");
    EXPECT_EQ(folder_of("\xc3\xa9z"), "\xc3\xa9");
    EXPECT_EQ(folder_of("abcd"), "ab");
}

TEST(HistoryObjects, DamagedObjectsReadAsNothing)
{
    struct Case {
        char const* name;
        std::string bytes;
        bool reads;
    };
    // Damage anywhere makes the whole object unreadable, not just the part after it. A depth
    // follows the rule for times in lists: a plus is allowed, a minus is not, and 2^64 is one too
    // large. An insert's length counts bytes, so it may neither pass the end nor stop inside a
    // character. Extra pieces in the head are ignored.
    std::vector<Case> const cases {
        { "no line feed", "W", false },
        { "more after W", "Wx\nabc", false },
        { "empty depth", "P\tb\t\n", false },
        { "lone plus depth", "P\tb\t+\n", false },
        { "negative depth", "P\tb\t-1\n", false },
        { "letter in depth", "P\tb\t1x\n", false },
        { "depth of 2^64", "P\tb\t18446744073709551616\n", false },
        { "two pieces", "P\tb\n", false },
        { "other kind", "Q\tb\t1\n", false },
        { "insert past the end", "P\tb\t1\n+5:abc", false },
        { "insert ending inside a character", "P\tb\t1\n+1:\xc3\xa9", false },
        { "insert without colon", "P\tb\t1\n+1", false },
        { "unknown op", "P\tb\t1\n*1\n", false },
        { "keep without line feed", "P\tb\t1\n=1", false },
        { "keep of a letter", "P\tb\t1\n=a\n", false },
        { "not UTF-8", "W\n\xff", false },
        { "plus depth", "P\tb\t+7\n", true },
        { "largest depth", "P\tb\t18446744073709551615\n", true },
        { "extra head pieces", "P\tb\t1\tmore\n=1\n", true },
        { "empty base", "P\t\t1\n", true },
    };
    each_vault([&](Vault const& vault) {
        auto history = vault.history();
        for (auto const& test : cases) {
            SCOPED_TRACE(test.name);
            // The name is no digest of the bytes, so the cases that read also show that reading
            // doesn't compare the two. Its leading zeros put the files in the folder 00.
            std::string const name = "0000" + std::string(test.name);
            auto path = history.object_path(name);
            vault.put(wendle_fs::VPath::from_abs(vault.fs->root(), path)->text(), test.bytes);
            EXPECT_EQ(history.read_object(name).has_value(), test.reads);
            // The depth stands in the head, yet it is given only if the ops after it are sound
            // too, so both calls agree on what is readable.
            EXPECT_EQ(history.depth(name).has_value(), test.reads);
        }
        EXPECT_EQ(history.depth("0000plus depth"), 7u);
        EXPECT_EQ(history.depth("0000largest depth"), 18446744073709551615u);
    });
}

TEST(HistoryObjects, DigestsFromListsNameOnlyObjects)
{
    // Digests come from list lines other computers write: none may reach a
    // file other than objects/<2>/<digest>, whatever the path rules fold.
    each_vault([](Vault const& vault) {
        auto history = vault.history();
        // A readable object waits where a careless join would lead: for "/x" the pieces objects,
        // /x and /x fold to objects/x/x. Getting nothing back must therefore come from refusing
        // the digest, not from a missing file.
        vault.put(".wendle/history/objects/x/x", "W\nplanted");
        vault.put(".wendle/history/y", "W\nplanted");
        vault.put("secret.md", "W\nplanted");
        for (std::string_view digest : { "/x", "x/", "..", "ab/../../y", "../../../secret.md", "/etc/passwd", "" }) {
            SCOPED_TRACE(digest);
            EXPECT_EQ(history.read_object(digest), std::nullopt);
            wendle_core::history::TextCache cache;
            EXPECT_EQ(history.text_of(digest, cache), std::nullopt);
        }
    });
}

TEST(HistoryObjects, ChainsThatCannotEnd)
{
    // Two patches naming each other: rebuilding gives up after 81 objects
    // instead of running for ever.
    auto inner = wendle_test::history::mem_vault().fs;
    // Wraps the file system to count its reads. The two objects are written through the inner one.
    auto counting = std::make_shared<wendle_test::vault::ScriptedFs>(inner);
    auto history = History::new_in(counting, "d1");
    ASSERT_TRUE(inner->write(*wendle_fs::VPath::parse(".wendle/history/objects/aa/aa"), "P\tbb\t1\n").has_value());
    ASSERT_TRUE(inner->write(*wendle_fs::VPath::parse(".wendle/history/objects/bb/bb"), "P\taa\t1\n").has_value());
    TextCache cache;
    EXPECT_EQ(history.text_of("aa", cache), std::nullopt);
    // Each object claims depth 1, so the stated depth can't end the walk; the number of objects
    // read does.
    EXPECT_EQ(counting->reads.load(), 81u);
    // A walk that fails leaves nothing behind in the cache.
    EXPECT_TRUE(cache.empty());
}

// --- patch and apply ---

TEST(HistoryPatch, FixedCases)
{
    EXPECT_EQ(patch("", ""), std::vector<Op> {});
    EXPECT_EQ(patch("a\nb", "a\nb"), std::vector<Op> { Keep { 2 } });
    // Insertions are one op per line, while kept and deleted lines are counted together in one.
    EXPECT_EQ(patch("", "a\nb"), (std::vector<Op> { Insert { "a\n" }, Insert { "b" } }));
    EXPECT_EQ(patch("a\nb\n", ""), std::vector<Op> { Delete { 2 } });
    // A carriage return is part of its line.
    EXPECT_EQ(patch("x\na\r\ny\n", "x\na\ny\n"),
        (std::vector<Op> { Keep { 1 }, Delete { 1 }, Insert { "a\n" }, Keep { 1 } }));
    // So is the last line's missing line feed.
    EXPECT_EQ(patch("a\nb", "a\nb\n"), (std::vector<Op> { Keep { 1 }, Delete { 1 }, Insert { "b\n" } }));
    // A replaced stretch is all its deletions, then all its insertions.
    EXPECT_EQ(patch("k\na\nb\nk\n", "k\nc\nd\nk\n"),
        (std::vector<Op> { Keep { 1 }, Delete { 2 }, Insert { "c\n" }, Insert { "d\n" }, Keep { 1 } }));

    EXPECT_EQ(history::apply("", {}), "");
    // The ops must use up the old text exactly. Lines left over mean the patch belongs to another
    // text, so the result is nothing rather than a shortened text.
    EXPECT_EQ(history::apply("a", {}), std::nullopt);
    EXPECT_EQ(history::apply("a\nb\n", { Keep { 1 } }), std::nullopt);
    EXPECT_EQ(history::apply("a\n", { Keep { 2 } }), std::nullopt);
    EXPECT_EQ(history::apply("a\n", { Delete { 1 }, Delete { 1 } }), std::nullopt);
    // The two counts add up to 2^64, which wraps to 0 in 64 bits. A check on the plain sum would
    // let this pass on a one-line text.
    EXPECT_EQ(history::apply("a\n", { Keep { 1 }, Keep { 18446744073709551615u } }), std::nullopt);
    // Inserted bytes go in as they are: "c" has no line feed, so it runs into the kept "b".
    EXPECT_EQ(history::apply("a\nb", { Keep { 1 }, Insert { "c" }, Keep { 1 } }), "a\ncb");
}

std::string random_text(std::mt19937& random, size_t most_lines)
{
    // Several lines look like stored ops, such as "+3:ab" and "=1", so a parser that searched for
    // signs instead of counting bytes would trip over them. Others hold a carriage return before
    // the line feed or in the middle of a line.
    static std::vector<std::string> const pool { "a\n", "b\n", "a\r\n", "\r\n", "\n", ":\n", "+\n", "=\n", "-\n",
        "+3:ab\n", "=1\n", "-1\n", "caf\xc3\xa9\n", "x\ry\n", "long line with words\n" };
    std::string text;
    size_t const lines = random() % (most_lines + 1);
    for (size_t i = 0; i < lines; ++i)
        text += pool[random() % pool.size()];
    // A last line without its line feed, a third of the time.
    if (!text.empty() && random() % 3 == 0)
        text.pop_back();
    return text;
}

/// `text` with a few lines deleted, inserted or replaced.
std::string edited(std::mt19937& random, std::string const& text)
{
    auto lines = cut_lines(text);
    std::vector<std::string> out(lines.begin(), lines.end());
    size_t const edits = 1 + random() % 4;
    for (size_t i = 0; i < edits; ++i) {
        // The position may be one past the last line. An insertion then appends, while a deletion
        // or replacement does nothing, so the text can come back unchanged.
        size_t const at = out.empty() ? 0 : random() % (out.size() + 1);
        switch (random() % 3) {
        case 0:
            if (at < out.size())
                out.erase(out.begin() + static_cast<ptrdiff_t>(at));
            break;
        case 1:
            // May add several lines as one element, which later edits then treat as a single line.
            out.insert(out.begin() + static_cast<ptrdiff_t>(at), random_text(random, 3) + "\n");
            break;
        default:
            if (at < out.size())
                out[at] = random_text(random, 1);
        }
    }
    std::string joined;
    for (auto const& line : out)
        joined += line;
    return joined;
}

TEST(HistoryPatch, ApplyUndoesPatchOnRandomEdits)
{
    // The fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 random(20240531);
    for (int round = 0; round < 2000; ++round) {
        std::string const before = random_text(random, 12);
        // Every fifth round compares two unrelated texts; the others differ by at most four edits.
        std::string const after = round % 5 == 0 ? random_text(random, 12) : edited(random, before);
        auto const ops = patch(before, after);
        ASSERT_EQ(history::apply(before, ops), after) << "before: " << before << "\nafter: " << after;
        // The stored form reads back to the same ops.
        std::string bytes;
        encode_ops(ops, bytes);
        ASSERT_EQ(decode_ops(bytes), ops);
    }
}

// --- shown comparison ---

std::vector<Change> changes_of(std::initializer_list<std::pair<ChangeKind, char const*>> list)
{
    std::vector<Change> out;
    for (auto const& [kind, line] : list)
        out.push_back({ kind, line });
    return out;
}

TEST(HistoryChanges, FixedCases)
{
    using enum ChangeKind;
    struct Case {
        char const* name;
        char const* old_text;
        char const* new_text;
        std::vector<Change> expected;
    };
    // Unlike patch, this comparison leaves line ends out: CRLF equals LF, a missing last line feed
    // makes no difference, and the lines come back without their ends. In a replaced stretch all
    // removed lines come before the added ones.
    std::vector<Case> const cases {
        { "both empty", "", "", {} },
        { "equal", "a\nb\n", "a\nb\n", changes_of({ { Same, "a" }, { Same, "b" } }) },
        { "CRLF equals LF", "a\r\nb\r\n", "a\nb\n", changes_of({ { Same, "a" }, { Same, "b" } }) },
        { "last line with or without LF", "a\nb", "a\nb\n", changes_of({ { Same, "a" }, { Same, "b" } }) },
        { "all added", "", "a\nb", changes_of({ { Added, "a" }, { Added, "b" } }) },
        { "all removed", "a\r\nb\n", "", changes_of({ { Removed, "a" }, { Removed, "b" } }) },
        { "changed middle line", "a\nb\nc\n", "a\nB\nc\n",
            changes_of({ { Same, "a" }, { Removed, "b" }, { Added, "B" }, { Same, "c" } }) },
        { "replaced stretch", "k\na\nb\n", "k\nc\nd\n",
            changes_of({ { Same, "k" }, { Removed, "a" }, { Removed, "b" }, { Added, "c" }, { Added, "d" } }) },
    };
    for (auto const& test : cases)
        EXPECT_EQ(changes(test.old_text, test.new_text), test.expected) << test.name;
    // The numbers themselves are fixed, so reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(Same), 0);
    EXPECT_EQ(static_cast<int>(Added), 1);
    EXPECT_EQ(static_cast<int>(Removed), 2);
}

/// The number of "<" and ">" lines `diff --minimal` prints for two files.
std::pair<size_t, size_t> diff_counts(std::filesystem::path const& a, std::filesystem::path const& b)
{
    // Without --minimal, diff may settle for a longer script than necessary, and its counts would
    // not be comparable.
    std::string const command = "diff --minimal '" + a.string() + "' '" + b.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return { SIZE_MAX, SIZE_MAX };
    std::pair<size_t, size_t> counts { 0, 0 };
    char buffer[4096];
    // A line longer than the buffer arrives in several pieces. Only a piece that starts a line is
    // looked at, so a "<" or ">" further along is not counted.
    bool line_start = true;
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::string_view chunk(buffer);
        if (line_start && chunk.starts_with('<'))
            ++counts.first;
        if (line_start && chunk.starts_with('>'))
            ++counts.second;
        line_start = chunk.ends_with('\n');
    }
    ::pclose(pipe);
    return counts;
}

// Counts are compared instead of scripts, since several shortest scripts can exist but all have
// the same counts. For 5 and 4 lines with 3 in common, each removes 2 and adds 1.
TEST(HistoryChanges, CountsMatchMinimalDiff)
{
    wendle_test::TempDir dir;
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        // Few distinct lines, so many edit scripts of one length exist.
        std::string texts[2];
        for (auto& text : texts) {
            size_t const lines = random() % 60;
            // Each line ends in a line feed, so the two comparisons can't differ over a missing
            // one, which diff counts as a change.
            for (size_t i = 0; i < lines; ++i)
                text += std::string(1, static_cast<char>('a' + random() % 4)) + "\n";
        }
        auto a = dir.write("a.txt", texts[0]);
        auto b = dir.write("b.txt", texts[1]);
        auto const expected = diff_counts(a, b);
        size_t removed = 0;
        size_t added = 0;
        for (auto const& change : changes(texts[0], texts[1])) {
            removed += change.kind == ChangeKind::Removed;
            added += change.kind == ChangeKind::Added;
        }
        ASSERT_EQ(std::make_pair(removed, added), expected) << texts[0] << "\n---\n" << texts[1];
    }
}

} // namespace objects_tests
