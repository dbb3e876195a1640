// Importing and exporting between copies of a document: what is held, cut,
// held back, refused; exports since a version; snapshots and cursors.
#include "crdt/document.hpp"
#include "crdt/log.hpp"

#include "document_fixture.hpp"
#include "python_tool.hpp"
#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"
#include "test_bytes.hpp"

#include "support/skips.hpp"
#include <gtest/gtest.h>

#include <functional>

namespace exchange_tests {

using crdt::Document;
using crdt::ID;
using crdt::VersionVector;
using crdt_test::blocks_of;
using crdt_test::deleted;
using crdt_test::send;
using crdt_test::typed;
using crdt_test::updates_up_to;
using crdt_test::version_of;
using wendle_shared::ErrorKind;
using wendle_test::FailedWith;
using wendle_test::HoldsValue;

// Everything that shows of a document, to see that nothing changed.
struct Seen {
    std::string text;
    VersionVector version;
    // Changes kept back because something they depend on hasn't arrived.
    size_t pending;
    // Shows differences in history or stored state that the text alone would hide.
    std::string snapshot;

    bool operator==(Seen const&) const = default;
};

Seen seen(Document& document)
{
    // The fields below are filled in order, text and version before the snapshot. Committing first
    // puts open edits into the version too, so that all four describe the same moment.
    document.commit();
    return { document.text(), document.version(), document.pending(), document.export_snapshot().value() };
}

// Counters 0 to 4 spell "hello". The copy first gets 0 and 1, then all five, and must take just 2
// to 4 from the second import.
TEST(Import, WhatIsHeldIsSkippedAndAStraddlingChangeIsCut)
{
    Document a(1);
    typed(a, 0, "hello");
    std::string const all = a.export_updates({});
    Document b(2);
    ASSERT_THAT(b.import(updates_up_to(all, version_of({ { 1, 2 } }))), HoldsValue(true));
    EXPECT_EQ(b.text(), "he");
    ASSERT_THAT(b.import(all), HoldsValue(true));
    EXPECT_EQ(b.text(), "hello");
    EXPECT_EQ(b.version(), a.version());

    // Importing what is already held, as updates or as a snapshot, succeeds with true and changes
    // nothing.
    Seen const before = seen(b);
    ASSERT_THAT(b.import(all), HoldsValue(true));
    ASSERT_THAT(b.import(a.export_snapshot().value()), HoldsValue(true));
    EXPECT_EQ(seen(b), before);
}

// Builds a chain of three: "ab", then "cd" after it, then peer 3's "!" after that. Delivered last
// to first, the later two have to wait.
TEST(Import, ChangesWithMissingDependenciesWaitAndAppearLater)
{
    Document a(1);
    typed(a, 0, "ab");
    std::string const first = a.export_updates({});
    typed(a, 2, "cd");
    Document c(3);
    send(a, c);
    typed(c, 4, "!");
    // Leaves out the two counters of "ab", so these bytes can't be applied without the first ones.
    std::string const second = a.export_updates(version_of({ { 1, 2 } }));
    std::string const third = c.export_updates(a.version());

    Document b(2);
    // False means that changes were kept waiting; the import itself succeeded.
    ASSERT_THAT(b.import(third), HoldsValue(false));
    ASSERT_THAT(b.import(second), HoldsValue(false));
    EXPECT_EQ(b.text(), "");
    EXPECT_EQ(b.pending(), 2u);
    EXPECT_TRUE(b.version().empty());
    // Held back again: still waiting, and kept once.
    ASSERT_THAT(b.import(third), HoldsValue(false));
    EXPECT_EQ(b.pending(), 2u);
    // One import releases the whole chain: "ab" lets "cd" in, and that lets "!" in.
    ASSERT_THAT(b.import(first), HoldsValue(true));
    EXPECT_EQ(b.text(), "abcd!");
    EXPECT_EQ(b.pending(), 0u);
    EXPECT_EQ(b.version(), c.version());
}

TEST(Import, ConcurrentEditsLandWhereTheirMakersMeantThem)
{
    // Both copies start from "abcd" and make one edit each without seeing the other's; the merged
    // text is the same whichever way it is sent.
    struct Case {
        char const* name;
        void (*on_a)(Document&);
        void (*on_b)(Document&);
        char const* merged;
    };
    // An edit belongs to characters, not to positions. "Y" is typed at 3, between c and d, and
    // stays there although deleting "ab" moves that place to 1. A deletion takes just the
    // characters its maker saw, so "Q", typed between b and c, outlives the removal of both.
    Case const cases[] = {
        { "insert before a deletion", [](Document& d) { typed(d, 1, "X"); }, [](Document& d) { deleted(d, 1, 1); },
            "aXcd" },
        { "insert after a deletion before it", [](Document& d) { deleted(d, 0, 2); },
            [](Document& d) { typed(d, 3, "Y"); }, "cYd" },
        { "both delete the same", [](Document& d) { deleted(d, 1, 2); }, [](Document& d) { deleted(d, 2, 2); }, "a" },
        { "insert inside a deleted run", [](Document& d) { deleted(d, 0, 4); }, [](Document& d) { typed(d, 2, "Z"); },
            "Z" },
        { "delete around an insertion", [](Document& d) { typed(d, 2, "Q"); }, [](Document& d) { deleted(d, 1, 2); },
            "aQd" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Document a(1);
        Document b(2);
        typed(a, 0, "abcd");
        send(a, b);
        c.on_a(a);
        c.on_b(b);
        // Sent only after both have edited; an exchange in between would make one edit follow the
        // other.
        send(a, b);
        send(b, a);
        EXPECT_EQ(a.text(), c.merged);
        EXPECT_EQ(b.text(), c.merged);
    }
}

// A line rewritten whole by writers who didn't see each other's: every copy
// that keeps the latest writer's removes the same characters, so copies doing
// it at once still agree, and a part that isn't whole (a typed key) or a
// rewrite made after seeing the other's is left as merged.
TEST(LatestWriter, RewritesMadeApartEndAsTheLatestAloneOnEveryCopy)
{
    // Decides whether one writer's part of the line counts as a full rewrite, judged by its start.
    auto const whole = [](std::string_view part) { return part.starts_with("k:"); };
    // Replaces the four characters of the line in one change. The new line must have four
    // characters too, or a second rewrite by the same copy would remove the wrong count.
    auto const rewrite = [](Document& d, std::string_view line) {
        ASSERT_TRUE(d.remove(0, 4));
        ASSERT_TRUE(d.insert(0, line));
        d.commit();
    };
    struct Case {
        char const* name;
        /// Each copy's writing, given all three copies.
        std::function<void(Document&, Document&, Document&)> writing;
        // Null when the merged text is expected to stay as it is.
        char const* settled;
        // Characters that the first copy's call has to remove: four for each rewrite that loses.
        uint64_t removed_by_a;
    };
    // The shared text takes lamport times 0 to 8, so rewrites made apart both start at 9 and the
    // peer decides. A second rewrite by the same copy comes after the eight operations of its
    // first, at 17, and so beats a higher peer still at 9. With three writers two lines of four
    // lose, which makes eight.
    std::vector<Case> const cases {
        { "two rewrites", [&](Document& a, Document& b, Document&) { rewrite(a, "k: b"), rewrite(b, "k: c"); },
            // Equal lamport times: the higher peer is the latest.
            "k: c\nrest", 4 },
        { "the later lamport time wins over the higher peer",
            [&](Document& a, Document& b, Document&) { rewrite(a, "k: x"), rewrite(a, "k: b"), rewrite(b, "k: c"); },
            "k: b\nrest", 4 },
        { "three writers",
            [&](Document& a, Document& b, Document& c) { rewrite(a, "k: b"), rewrite(b, "k: c"), rewrite(c, "k: d"); },
            "k: d\nrest", 8 },
        { "one saw the other's",
            [&](Document& a, Document& b, Document&) { rewrite(a, "k: b"), send(a, b), rewrite(b, "k: c"); },
            "k: c\nrest", 0 },
        { "a typed key is no whole value",
            [&](Document& a, Document& b, Document&) { rewrite(a, "k: b"), typed(b, 4, "x"); }, nullptr, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Document a(1);
        Document b(2);
        Document third(3);
        typed(a, 0, "k: a\nrest");
        send(a, b);
        send(a, third);
        c.writing(a, b, third);
        // Goes through all six ordered pairs, so the three copies hold the same text before the
        // rewrites are settled.
        for (Document* from : { &a, &b, &third })
            for (Document* to : { &a, &b, &third })
                if (from != to)
                    send(*from, *to);
        std::string const merged = a.text();
        // A byte offset, usable as a character position because these texts are plain ASCII.
        size_t const line = merged.find('\n');
        std::vector<crdt::TextEdit> effects;
        uint64_t const removed = a.keep_latest_writer(0, line, whole, &effects);
        EXPECT_EQ(removed, c.removed_by_a);
        uint64_t gone = 0;
        for (crdt::TextEdit const& edit : effects)
            gone += edit.removed;
        EXPECT_EQ(gone, removed) << "the effects tell each removal";
        // The others do the same at once, before they hear of a's.
        (void)b.keep_latest_writer(0, line, whole);
        (void)third.keep_latest_writer(0, line, whole);
        // The copies' removals of the same characters now cross. They must come out as one removal
        // and not eat into the kept line or the rest.
        for (Document* from : { &a, &b, &third })
            for (Document* to : { &a, &b, &third })
                if (from != to)
                    send(*from, *to);
        EXPECT_EQ(a.text(), c.settled ? std::string(c.settled) : merged);
        EXPECT_EQ(b.text(), a.text());
        EXPECT_EQ(third.text(), a.text());
        EXPECT_TRUE(a.check());
    }
}

// A block of one change by peer 9 after peer 1's first counters, whose one
// operation is given.
std::string foreign_change(crdt::Op op, int32_t lamport = 10)
{
    crdt::ChangeBlock block;
    block.peer = 9;
    block.containers = { crdt::root_text() };
    crdt::Change change;
    // The change spans exactly this one operation, so its count must equal the operation's length.
    change.counters = op.length;
    change.lamport = lamport;
    // Counter 2 of peer 1 is the "c" of "abc", so the operation is judged against a text of three
    // characters.
    change.deps = { { 1, 2 } };
    block.changes = { change };
    block.ops = { op };
    return crdt::encode_updates(std::vector<crdt::ChangeBlock> { block });
}

// Tries imports that fail for different reasons, and compares text, version, waiting changes and
// snapshot bytes before and after each one.
TEST(Import, AFailureLeavesTheDocumentExactlyAsItWas)
{
    Document a(1);
    typed(a, 0, "abc");
    Document b(2);
    send(a, b);
    // Makes this copy's text longer than "abc". Position 4 then exists here but not in the text
    // the foreign change was made in, so a check against the current text would wrongly pass.
    typed(b, 3, "de");
    ASSERT_TRUE(b.insert(0, ">"));
    crdt::Op beyond;
    beyond.position = 4;
    beyond.length = 1;
    beyond.text = "x";
    crdt::Op past;
    past.kind = crdt::ValueKind::Delete;
    past.position = 1;
    // Three characters from position 1 would need a text of four, and "abc" has three.
    past.length = 3;
    past.delete_start = { 1, 1 };
    past.delete_length = 3;
    crdt::Op fits = beyond;
    // Position 3 is the end of "abc", the last place where an insertion is valid.
    fits.position = 3;

    std::string damaged = a.export_updates({});
    // Flips a single bit, enough for the checksum to fail.
    damaged[30] ^= 1;
    // A sound change, then one beyond the text at its dependencies: neither
    // is applied.
    std::string const sound_then_beyond = [&] {
        auto blocks = blocks_of(foreign_change(fits));
        // Starts as a copy of the sound change and becomes its successor: the next counter, the
        // next lamport time, and the flag in place of listed dependencies.
        crdt::Change second = blocks[0].changes[0];
        second.counter = 1;
        second.lamport = 11;
        second.depends_on_previous = true;
        second.deps.clear();
        blocks[0].changes.push_back(second);
        blocks[0].ops.push_back(beyond);
        // After the sound "x" the text has four characters, so 5 is one past its end.
        blocks[0].ops.back().position = 5;
        return crdt::encode_updates(blocks);
    }();

    struct Case {
        char const* name;
        std::string bytes;
        char const* message;
    };
    // The messages tell the checks apart. In the last case the lamport time is 2, the same as that
    // of the "c" it follows, where it would have to be greater.
    Case const cases[] = {
        { "damaged bytes", damaged, "the page's data is damaged: its checksum doesn't match" },
        { "an insertion beyond the text", foreign_change(beyond),
            "an insertion lies past the end of the text it was made in" },
        { "a deletion past the text", foreign_change(past), "a deletion runs past the end of the text it was made in" },
        { "a sound change before a bad one", sound_then_beyond,
            "an insertion lies past the end of the text it was made in" },
        { "a lamport time behind its dependency", foreign_change(fits, 2),
            "a change's lamport time is behind a change it follows" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Seen const before = seen(b);
        EXPECT_THAT(b.import(c.bytes), FailedWith(ErrorKind::InvalidData, c.message));
        Seen const after = seen(b);
        EXPECT_EQ(after.text, before.text);
        EXPECT_EQ(after.version, before.version);
        EXPECT_EQ(after.pending, before.pending);
        // Compared as hex so that a mismatch prints readably.
        EXPECT_EQ(crdt_test::hex(after.snapshot), crdt_test::hex(before.snapshot));
        EXPECT_TRUE(b.check());
    }
    // The same change with a valid lamport time goes in, although its peer and counter were used
    // in the refused imports: nothing of those was kept. It lands after "c", where its maker put
    // it.
    ASSERT_THAT(b.import(foreign_change(fits)), HoldsValue(true));
    EXPECT_EQ(b.text(), ">abcxde");
}

// The insertion takes counters 0 to 4 and the deletion 5 to 7, so versions 2 and 7 fall inside one
// and the other.
TEST(Export, SinceAVersionCutsTheChangesThatStraddleIt)
{
    Document a(1);
    typed(a, 0, "abcde");
    deleted(a, 1, 3);
    std::string const all = a.export_updates({});

    // An insertion of five cut after two: three, two characters on.
    auto const from_two = blocks_of(a.export_updates(version_of({ { 1, 2 } })));
    ASSERT_EQ(from_two.size(), 1u);
    EXPECT_EQ(from_two[0].changes[0].counter, 2);
    EXPECT_EQ(from_two[0].changes[0].lamport, 2);
    // The rest of a cut change follows its own first part, which the receiver must already hold.
    EXPECT_TRUE(from_two[0].changes[0].depends_on_previous);
    EXPECT_EQ(from_two[0].ops[0].position, 2);
    EXPECT_EQ(from_two[0].ops[0].length, 3u);
    EXPECT_EQ(from_two[0].ops[0].text, "cde");
    // A deletion cut keeps its start.
    auto const from_seven = blocks_of(a.export_updates(version_of({ { 1, 7 } })));
    ASSERT_EQ(from_seven[0].ops.size(), 1u);
    EXPECT_EQ(from_seven[0].ops[0].kind, crdt::ValueKind::Delete);
    // The deletion removed b, c and d one by one at position 1. From counter 7 on only d is left,
    // still at position 1, with ID 3 of peer 1.
    EXPECT_EQ(from_seven[0].ops[0].position, 1);
    EXPECT_EQ(from_seven[0].ops[0].length, 1u);
    EXPECT_EQ(from_seven[0].ops[0].delete_start, (ID { 1, 3 }));

    // A copy holding exactly that version ends with the exporter's text.
    for (int32_t held : { 0, 2, 5, 7, 8 }) {
        Document b(2);
        // The versions tried are nothing, the middle of the insertion, the border between the
        // changes, the middle of the deletion, and everything.
        VersionVector const version = version_of({ { 1, held } });
        ASSERT_THAT(b.import(updates_up_to(all, version)), HoldsValue(true));
        ASSERT_THAT(b.import(a.export_updates(version)), HoldsValue(true)) << held;
        EXPECT_EQ(b.text(), a.text()) << held;
    }
    // Negative counters count as 0; a version covering everything gives
    // the empty update.
    EXPECT_EQ(a.export_updates(version_of({ { 1, -4 } })), all);
    EXPECT_EQ(a.export_updates(a.version()), crdt::seal(crdt::Mode::Updates, ""));
    // A counter beyond what the exporter holds, or a peer it doesn't know, is no error.
    EXPECT_EQ(a.export_updates(version_of({ { 1, 100 }, { 7, 3 } })).size(), 22u);
}

TEST(Export, ADeletionOverTwoPeersCharactersIsAnOperationPerRun)
{
    Document a(1);
    Document b(2);
    typed(a, 0, "abc");
    send(a, b);
    typed(b, 3, "xyz");
    send(b, a);
    // Takes "bc" from peer 1 and "xy" from peer 2. A deletion names a run of one peer's IDs, so
    // this needs two operations.
    deleted(a, 1, 4);
    EXPECT_EQ(a.text(), "az");
    auto const blocks = blocks_of(a.export_updates(b.version()));
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].ops.size(), 2u);
    EXPECT_EQ(blocks[0].ops[0].delete_start, (ID { 1, 1 }));
    EXPECT_EQ(blocks[0].ops[0].length, 2u);
    EXPECT_EQ(blocks[0].ops[1].delete_start, (ID { 2, 0 }));
    EXPECT_EQ(blocks[0].ops[1].length, 2u);
    // The first operation has already closed its gap, so the second starts at position 1 too, not
    // at 3.
    EXPECT_EQ(blocks[0].ops[1].position, 1);
    send(a, b);
    EXPECT_EQ(b.text(), "az");
}

TEST(Snapshots, ReadBackByTheIndependentReader)
{
    if (!crdt_test::python_ready())
        WENDLE_MISSING("python3-xxhash or python3-lz4", "packages python3-xxhash and python3-lz4 (scripts/setup)");
    Document a(0x11);
    Document b(0x22);
    typed(a, 0, "h\xC3\xA9llo");
    send(a, b);
    typed(b, 5, "!");
    send(b, a);
    // Removing the second character breaks the first peer's run in two, so the stored state needs
    // separate spans for "h" and "llo".
    deleted(a, 1, 1);
    wendle_test::TempDir dir;
    auto const path = dir.write("page.vexa", a.export_snapshot().value());
    // The tool is given just the file, so the expected lines check the stored bytes without using
    // this library to decode them.
    auto const printed = crdt_test::page_bytes_tool("read " + crdt_test::shell_quoted(path.string()));
    ASSERT_TRUE(printed);
    EXPECT_EQ(*printed,
        "mode 3\n"
        "oplog 000000000000001100000000\n"
        "oplog 000000000000002200000000\n"
        "oplog 6672\n"
        "oplog 7676\n"
        "state 820474657874\n"
        "text \"hllo!\"\n"
        "container 2 1 0 3 0 0\n"
        "peer 0000000000000011\n"
        "peer 0000000000000022\n"
        "span 0 0 0 1\n"
        "span 0 2 0 3\n"
        "span 1 0 5 1\n"
        "shallow 0\n");
}

TEST(Snapshots, ReplayTheirHistoryAndMergeWithWhatIsHeld)
{
    Document a(1);
    Document b(2);
    typed(a, 0, "one two");
    send(a, b);
    typed(b, 7, " three");
    typed(a, 0, ">");
    send(b, a);
    // Turns ">one two three" into ">two three".
    deleted(a, 1, 4);

    // A state of "E" is rebuilt from the op log.
    auto snapshot = crdt::decode_snapshot(crdt::open_envelope(a.export_snapshot().value())->body).value();
    snapshot.state.reset();
    Document rebuilt(3);
    ASSERT_THAT(rebuilt.import(crdt::encode_snapshot(snapshot).value()), HoldsValue(true));
    EXPECT_EQ(rebuilt.text(), a.text());
    // The state worked out from the log must equal the stored one byte for byte, not merely show
    // the same text.
    EXPECT_EQ(
        crdt_test::state_part(rebuilt.export_snapshot().value()), crdt_test::state_part(a.export_snapshot().value()));

    // Into a copy holding part of the history, with edits of its own.
    typed(b, 0, "[");
    ASSERT_THAT(b.import(a.export_snapshot().value()), HoldsValue(true));
    // Only "[" is new to the first copy; the rest came from its own snapshot.
    send(b, a);
    EXPECT_EQ(b.text(), a.text());
    EXPECT_EQ(b.text(), "[>two three");

    // A stored text that differs from the history's is reported, and the
    // history wins.
    std::vector<std::string> reports;
    // The sink refers to a local vector, so it must be taken out again before the test ends.
    crdt::set_log_sink([&](std::string_view message) { reports.emplace_back(message); });
    snapshot.state = crdt::TextState { "something else", {}, {} };
    snapshot.state->spans.clear();
    auto wrong = crdt::decode_snapshot(crdt::open_envelope(a.export_snapshot().value())->body).value();
    // The length stays the same, so the spans still fit and only the characters disagree with the
    // history.
    wrong.state->text = std::string(wrong.state->text.size(), 'q');
    Document trusting(4);
    ASSERT_THAT(trusting.import(crdt::encode_snapshot(wrong).value()), HoldsValue(true));
    crdt::set_log_sink({});
    EXPECT_EQ(trusting.text(), a.text());
    // The mismatch is reported once, and the import still counts as a success.
    EXPECT_EQ(reports.size(), 1u);
}

TEST(Cursors, FollowTheirCharacterThroughOtherCopiesEdits)
{
    Document a(1);
    Document b(2);
    // An empty text has no character to hold on to, yet a cursor can be made, encoded and
    // resolved.
    auto const empty = a.cursor_at(0, crdt::Side::Middle);
    ASSERT_TRUE(empty);
    EXPECT_EQ(crdt::encode_cursor(*empty), crdt_test::bytes({ 0, 0, 4, 't', 'e', 'x', 't', 0, 0, 0 }));
    EXPECT_THAT(a.resolve(*empty), wendle_test::IsOk());

    typed(a, 0, "abc");
    send(a, b);
    // Both cursors hold on to "c" and differ only in their side.
    auto const on_c = a.cursor_at(2, crdt::Side::Middle);
    auto const after_c = a.cursor_at(2, crdt::Side::Right);
    ASSERT_TRUE(on_c && after_c);
    // There is no character at 3, the end of the text, for a cursor to stand on.
    EXPECT_FALSE(a.cursor_at(3, crdt::Side::Middle));
    EXPECT_EQ(on_c->origin, 2u);

    // Another copy inserts before the character, and that reaches here.
    typed(b, 1, "XY");
    send(b, a);
    auto const moved = a.resolve(*on_c);
    ASSERT_TRUE(moved);
    // The text is now "aXYbc", so "c" has moved from 2 to 4.
    EXPECT_EQ(moved->position, 4u);
    EXPECT_EQ(moved->side, crdt::Side::Middle);
    EXPECT_EQ(a.resolve(*after_c)->side, crdt::Side::Right);

    // A copy that doesn't hold the character can't place it.
    Document c(3);
    // The third copy has imported nothing, so the cursor's character is unknown to it.
    EXPECT_THAT(c.resolve(*on_c), wendle_test::FailedWithKind(ErrorKind::NotFound));
    // A deleted character stands at its gap.
    deleted(a, 3, 2);
    auto const gone = a.resolve(*on_c);
    ASSERT_TRUE(gone);
    // Removing "bc" leaves "aXY", and the place where "c" stood is now the end, 3.
    EXPECT_EQ(gone->position, 3u);
    EXPECT_EQ(gone->side, crdt::Side::Middle);

    // The character is still known, but a cursor naming another container is refused before its
    // position could mislead.
    crdt::Cursor elsewhere = *on_c;
    elsewhere.container.name = "other";
    EXPECT_THAT(a.resolve(elsewhere), wendle_test::FailedWithKind(ErrorKind::InvalidInput));
}

} // namespace exchange_tests
