/*
 * Checks one document alone and groups of copies: character counting, transactions, the metadata
 * of changes, concurrent typing and replay. The later tests draw their edits from seeded
 * generators and compare copies by text and version. The largest lets copies edit, queue messages
 * and import them out of order, while a plain string beside each copy follows its edits and the
 * effects its imports report. A full exchange then has to bring the copies to the same text,
 * version and stored state.
 */
#include "crdt/document.hpp"
#include "crdt/log.hpp"

#include "document_fixture.hpp"
#include "python_tool.hpp"
#include "support/result_matchers.hpp"
#include "support/temp_dir.hpp"
#include "test_bytes.hpp"
#include "wendle_shared/utf8.hpp"

#include <gtest/gtest.h>

#include <random>

namespace document_tests {

using crdt::Document;
using crdt::ID;
using crdt::VersionVector;
using crdt_test::blocks_of;
using crdt_test::deleted;
using crdt_test::send;
using crdt_test::typed;
using crdt_test::version_of;
using wendle_shared::ErrorKind;
using wendle_test::FailedWithKind;
using wendle_test::HoldsValue;

TEST(Document, CountsCharactersAndStartsEmpty)
{
    Document const fresh;
    Document const other;
    EXPECT_NE(fresh.peer(), other.peer());
    EXPECT_EQ(fresh.text(), "");
    EXPECT_EQ(fresh.length(), 0u);
    EXPECT_TRUE(fresh.version().empty());

    Document document(1);
    // Six bytes but two characters, of two and four bytes; positions and lengths count characters,
    // so inserting at 1 lands between them.
    ASSERT_TRUE(document.insert(0, "\xC3\xA9\xF0\x9F\x98\x80"));
    EXPECT_EQ(document.length(), 2u);
    ASSERT_TRUE(document.insert(1, "x"));
    EXPECT_EQ(document.text(), "\xC3\xA9x\xF0\x9F\x98\x80");
    ASSERT_TRUE(document.remove(2, 1));
    EXPECT_EQ(document.text(), "\xC3\xA9x");

    // The text now has two characters: 3 is past its end, a lone lead byte isn't valid UTF-8, and
    // removing two from position 1 would overrun by one. None of the three may change the text.
    EXPECT_THAT(document.insert(3, "y"), FailedWithKind(ErrorKind::InvalidInput));
    EXPECT_THAT(document.insert(0, "\xC3"), FailedWithKind(ErrorKind::InvalidInput));
    EXPECT_THAT(document.remove(1, 2), FailedWithKind(ErrorKind::InvalidInput));
    EXPECT_EQ(document.text(), "\xC3\xA9x");
    EXPECT_TRUE(document.check());
}

TEST(Document, ACommitMakesOneChangeOnTheFrontier)
{
    Document document(1);
    ASSERT_TRUE(document.insert(0, "ab"));
    ASSERT_TRUE(document.insert(2, "c"));
    EXPECT_TRUE(document.version().empty()) << "edits wait in the open transaction";
    document.commit();
    EXPECT_EQ(document.version(), version_of({ { 1, 3 } }));
    EXPECT_EQ(crdt::encode_version(document.version()), crdt_test::bytes({ 1, 1, 6 }));
    // The version holds the next free counter, 3, while the frontier names the last operation
    // itself, counter 2.
    EXPECT_EQ(document.frontiers(), (crdt::Frontiers { { 1, 2 } }));

    Document other(2);
    send(document, other);
    typed(other, 3, "d");
    // Typed before peer 2's "d" arrives, so the two are concurrent, and both get lamport 3 after
    // the 0 to 2 of "abc".
    typed(document, 0, "z");
    send(other, document);
    // Exports commit first: the open edit is part of them.
    ASSERT_TRUE(document.insert(0, "y"));
    auto const blocks = blocks_of(document.export_updates({}));
    ASSERT_EQ(blocks.size(), 2u);
    crdt::ChangeBlock const& mine = blocks[0];
    ASSERT_EQ(mine.changes.size(), 3u);
    EXPECT_EQ(mine.changes[0].lamport, 0);
    // The two inserts "ab" and "c" touch and share a transaction, so they come out as one op.
    EXPECT_EQ(mine.ops[0].text, "abc");
    // "z" followed only its own earlier change; "y" follows it and peer 2's "d".
    EXPECT_EQ(mine.changes[1].lamport, 3);
    EXPECT_TRUE(mine.changes[1].depends_on_previous);
    EXPECT_TRUE(mine.changes[1].deps.empty());
    // One more than the highest lamport seen, which is 3 for both "z" and "d".
    EXPECT_EQ(mine.changes[2].lamport, 4);
    EXPECT_TRUE(mine.changes[2].depends_on_previous);
    // A change's own predecessor is told by the flag alone, so the list names just the other
    // peer's change.
    EXPECT_EQ(mine.changes[2].deps, (std::vector<ID> { { 2, 0 } }));
    EXPECT_EQ(blocks[1].changes[0].lamport, 3);
    EXPECT_EQ(document.text(), "yzabcd");
}

TEST(Document, WordsTypedAtOnePlaceConcurrentlyStayWhole)
{
    // One peer number below 5 and one above, so that an order decided by peer is tried both ways
    // round.
    for (uint64_t first_peer : { 1, 9 }) {
        Document a(first_peer);
        Document b(5);
        typed(a, 0, "[]");
        send(a, b);
        std::string const left = "hello";
        std::string const right = "world";
        // Each types after their own last letter, wherever it has moved.
        auto after_last = [](Document const& document, std::optional<crdt::Cursor> const& last) -> uint64_t {
            // Without a letter typed yet, 1 is the place just after the opening bracket.
            return last ? document.resolve(*last).value().position + 1 : 1;
        };
        std::optional<crdt::Cursor> a_last;
        std::optional<crdt::Cursor> b_last;
        for (size_t index = 0; index < left.size(); ++index) {
            uint64_t const a_at = after_last(a, a_last);
            typed(a, a_at, left.substr(index, 1));
            // The letter just typed sits at a_at, so the cursor is tied to that letter and keeps
            // finding it after the other's letters push it along.
            a_last = a.cursor_at(a_at, crdt::Side::Middle);
            uint64_t const b_at = after_last(b, b_last);
            typed(b, b_at, right.substr(index, 1));
            b_last = b.cursor_at(b_at, crdt::Side::Middle);
            // Half way, they see each other's first letters.
            if (index == 2) {
                send(a, b);
                send(b, a);
            }
        }
        send(a, b);
        send(b, a);
        EXPECT_EQ(a.text(), b.text());
        // Which word comes first is left open; what fails is a mixture of their letters.
        EXPECT_TRUE(a.text() == "[helloworld]" || a.text() == "[worldhello]") << a.text();
    }
}

TEST(Document, SequentialEditsReplayOnAFreshCopy)
{
    // The fixed seed repeats the same edits on each run of a build, so a failure can be
    // reproduced.
    std::mt19937 random(160);
    char const* const pieces[] = { "a", "bc", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE4\xB8\xAD\xE6\x96\x87", " " };
    Document editor(1);
    Document whole(2);
    Document step_by_step(3);
    // Older texts, read back at their versions once all is done.
    std::vector<std::pair<VersionVector, std::string>> older;
    for (int edit = 0; edit < 400; ++edit) {
        // Taken before the edit, at 0, 37 and so on up to 370: eleven versions, the first of them
        // empty.
        if (edit % 37 == 0)
            older.emplace_back(editor.version(), editor.text());
        uint64_t const length = editor.length();
        // The length test must come first, because a remainder by zero is undefined.
        if (length > 0 && random() % 3 == 0) {
            uint64_t const at = random() % length;
            // Kept inside the text: with length 10 and at 8, the smaller of 2 and 5 is 2, so one
            // or two characters go.
            deleted(editor, at, 1 + random() % std::min<uint64_t>(length - at, 5));
        } else {
            typed(editor, random() % (length + 1), pieces[random() % 6]);
        }
        if (edit % 7 == 0)
            send(editor, step_by_step);
    }
    send(editor, step_by_step);
    // This copy gets the whole history in a single import, where the other got it in batches of up
    // to seven edits.
    ASSERT_THAT(whole.import(editor.export_updates({})), HoldsValue(true));
    EXPECT_EQ(whole.text(), editor.text());
    EXPECT_EQ(step_by_step.text(), editor.text());
    EXPECT_EQ(whole.version(), editor.version());
    EXPECT_TRUE(whole.check());
    // The second copy was never at these versions itself, so its older texts have to come out of
    // the imported history.
    for (auto const& [version, text] : older) {
        EXPECT_EQ(editor.text_at(version), text);
        EXPECT_EQ(whole.text_at(version), text);
    }
    EXPECT_EQ(editor.text_at(editor.version()), editor.text());
}

// ----- the randomized exchange between several copies -----

struct Message {
    // Index into the list of copies.
    size_t to;
    // Either updates or a snapshot; import takes both.
    std::string bytes;
};

// For each seed, three to five copies take 300 random steps of editing, sending and receiving, and
// are then brought together. Messages can be late, repeated, lost or out of order, so imports meet
// held changes and missing dependencies alike.
TEST(Document, RandomExchangesBetweenCopiesConverge)
{
    char const* const pieces[] = { "a", "xy", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE4\xB8\xAD", "\n" };
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937_64 random(seed);
        size_t const count = 3 + random() % 3;
        std::vector<std::unique_ptr<Document>> copies;
        // About one peer in four gets the small number index + 1, which differs between copies;
        // the others get random 64-bit numbers.
        for (size_t index = 0; index < count; ++index)
            copies.push_back(std::make_unique<Document>(random() % 4 == 0 ? index + 1 : random()));
        // The version last noted for each copy, shared by all senders. It starts empty, so the
        // first updates for a copy carry the sender's full history, unless a third copy's version
        // is used.
        std::vector<VersionVector> seen(count);
        std::vector<Message> queue;
        // Each copy's text as something following it by edits alone would
        // hold it: its own edits, and the effects of what it imports.
        std::vector<std::u32string> follows(count);
        // Effects give positions in characters, so the mirror holds one code point per element and
        // not UTF-8 bytes.
        auto chars = [](std::string_view text) {
            std::u32string out;
            for (size_t at = 0; at < text.size();) {
                auto const one = wendle_shared::utf8::decode(text, at);
                out.push_back(one.code_point);
                at += one.length;
            }
            return out;
        };

        for (int step = 0; step < 300; ++step) {
            size_t const at = random() % count;
            Document& copy = *copies[at];
            // Two of six draws edit, one sends updates, one sends a snapshot, and the remaining
            // two deliver a queued message.
            switch (random() % 6) {
            case 0:
            case 1: {
                uint64_t const length = copy.length();
                if (length > 0 && random() % 3 == 0) {
                    uint64_t const from = random() % length;
                    uint64_t const n = 1 + random() % std::min<uint64_t>(length - from, 8);
                    ASSERT_TRUE(copy.remove(from, n));
                    follows[at].erase(from, n);
                } else {
                    uint64_t const where = random() % (length + 1);
                    char const* piece = pieces[random() % 6];
                    ASSERT_TRUE(copy.insert(where, piece));
                    follows[at].insert(where, chars(piece));
                }
                // Half the edits stay in an open transaction, so later edits join it and imports
                // can arrive while it is open.
                if (random() % 2 == 0)
                    copy.commit();
                break;
            }
            case 2: {
                // Changes since the target's version as last seen here, which may
                // be stale, or since a third copy's, which may leave gaps.
                size_t const to = random() % count;
                VersionVector since = random() % 3 == 0 ? copies[random() % count]->version() : seen[to];
                queue.push_back({ to, copy.export_updates(since) });
                // Noted before the queued message is delivered, so it tells what the target really
                // holds and not what it may get.
                seen[to] = copies[to]->version();
                break;
            }
            case 3: {
                auto snapshot = copy.export_snapshot();
                ASSERT_TRUE(snapshot);
                queue.push_back({ random() % count, *snapshot });
                break;
            }
            default: {
                if (queue.empty())
                    break;
                // Picking anywhere in the queue delivers messages out of order.
                size_t const pick = random() % queue.size();
                size_t const to = queue[pick].to;
                std::vector<crdt::TextEdit> effects;
                auto imported = copies[to]->import(queue[pick].bytes, &effects);
                ASSERT_TRUE(imported) << imported.error().message();
                // Applied one after the other: each position refers to the text as the effects
                // before it left it.
                for (crdt::TextEdit const& effect : effects) {
                    // Checked first, because replace throws for a start past the end and silently
                    // shortens a count that is too long.
                    ASSERT_LE(effect.position + effect.removed, follows[to].size());
                    follows[to].replace(effect.position, effect.removed, chars(effect.inserted));
                }
                ASSERT_EQ(follows[to], chars(copies[to]->text())) << "the effects lead where the import did";
                // Some messages arrive twice, some never.
                if (random() % 4 != 0) {
                    // The last message fills the gap, which is cheap and harmless since order
                    // doesn't matter here.
                    queue[pick] = std::move(queue.back());
                    queue.pop_back();
                }
                break;
            }
            }
        }
        for (auto& copy : copies)
            ASSERT_TRUE(copy->check());
        // A final full exchange, round after round until nothing waits.
        for (int round = 0; round < 3; ++round) {
            for (size_t from = 0; from < count; ++from) {
                for (size_t to = 0; to < count; ++to) {
                    if (from != to)
                        send(*copies[from], *copies[to]);
                }
            }
        }
        std::string const text = copies[0]->text();
        std::string const version = crdt::encode_version(copies[0]->version());
        std::string const state = crdt_test::state_part(copies[0]->export_snapshot().value());
        for (size_t index = 0; index < count; ++index) {
            // With everything exchanged, no change may still wait for a dependency.
            EXPECT_EQ(copies[index]->pending(), 0u);
            EXPECT_EQ(copies[index]->text(), text) << "copy " << index;
            EXPECT_EQ(crdt::encode_version(copies[index]->version()), version) << "copy " << index;
            // Only the state part is compared, byte for byte; it may not depend on the order in
            // which a copy got its changes.
            EXPECT_EQ(crdt_test::state_part(copies[index]->export_snapshot().value()), state) << "copy " << index;
            EXPECT_TRUE(copies[index]->check());
        }
        // Stops at the first failing seed, also when the failure came from an assertion inside a
        // helper, which doesn't end this test.
        if (HasFailure())
            return;
    }
}

} // namespace document_tests
