// The document's character store against a plain string: many edits at
// random places, a failed import undone in a large document, and the tree's
// own invariants checked throughout.
#include "crdt/document.hpp"

#include "document_fixture.hpp"
#include "support/result_matchers.hpp"

#include "wendle_shared/utf8.hpp"

#include <gtest/gtest.h>

#include <random>

namespace sequence_tests {

// Splits UTF-8 text into code points, so that the model's indexes count characters as the
// document's positions do. The step is the decoded length in bytes: for "aé" the loop stops at
// bytes 0 and 1 and ends at 3.
std::u32string points_of(std::string const& text)
{
    std::u32string points;
    for (size_t at = 0; at < text.size();) {
        auto const decoded = wendle_shared::utf8::decode(text, at);
        points.push_back(decoded.code_point);
        at += decoded.length;
    }
    return points;
}

TEST(Sequence, ManyEditsAtRandomPlacesMatchAPlainString)
{
    // The fixed seed makes a failing edit number come back on the next run.
    std::mt19937 random(77);
    // These pieces take 1, 2, 3 and 4 bytes but hold 1, 1, 3 and 1 characters, so a mix-up of byte
    // offsets and positions would part the document from the model.
    char const* const pieces[] = { "a", "\xC3\xA9", "xyz", "\xF0\x9F\x98\x80" };
    std::string const long_piece(300, 'L');
    crdt::Document document(1);
    std::u32string model;
    for (int edit = 0; edit < 8000; ++edit) {
        if (!model.empty() && random() % 3 == 0) {
            uint64_t const at = random() % model.size();
            // Stays inside the text: with 50 characters and at 45, five remain and count is 1 to
            // 5.
            uint64_t const count = 1 + random() % std::min<uint64_t>(model.size() - at, 20);
            ASSERT_TRUE(document.remove(at, count));
            model.erase(at, count);
        } else {
            // One more than the length, so that appending at the end is drawn too.
            uint64_t const at = random() % (model.size() + 1);
            size_t const which = random() % 5;
            std::string const piece = which == 4 ? long_piece : pieces[which];
            ASSERT_TRUE(document.insert(at, piece));
            model.insert(at, points_of(piece));
        }
        if (random() % 3 == 0)
            document.commit();
        if (edit % 500 == 0) {
            ASSERT_TRUE(document.check()) << "edit " << edit;
            ASSERT_EQ(points_of(document.text()), model) << "edit " << edit;
        }
    }
    // The last check in the loop runs at edit 7500; this one covers the final 499.
    ASSERT_TRUE(document.check());
    EXPECT_EQ(points_of(document.text()), model);
    EXPECT_EQ(document.length(), model.size());

    // Every character's cursor finds it at its index.
    for (uint64_t index = 0; index < model.size(); index += 97) {
        auto const cursor = document.cursor_at(index, crdt::Side::Middle);
        ASSERT_TRUE(cursor);
        EXPECT_EQ(document.resolve(*cursor).value().position, index);
    }

    // A copy gets the same text; a failed import into it is undone whole.
    crdt::Document copy(2);
    crdt_test::send(document, copy);
    ASSERT_EQ(copy.text(), document.text());
    crdt::Document other(3);
    crdt_test::send(document, other);
    for (int edit = 0; edit < 300; ++edit)
        crdt_test::typed(other, random() % (other.length() + 1), long_piece);
    auto blocks = crdt_test::blocks_of(other.export_updates(copy.version()));
    ASSERT_EQ(blocks.size(), 1u);
    crdt::Change last = blocks[0].changes.back();
    // Follows straight on from the valid changes: if the last one covered counters 10 to 12, this
    // starts at 13. Its op lies far beyond the text, so the import meets good changes before the
    // bad one.
    last.counter += static_cast<int32_t>(last.counters);
    last.counters = 1;
    last.lamport += 1000;
    blocks[0].changes.push_back(last);
    crdt::Op beyond;
    beyond.position = 1 << 30;
    beyond.length = 1;
    beyond.text = "x";
    blocks[0].ops.push_back(beyond);
    std::string const before = copy.export_snapshot().value();
    EXPECT_FALSE(copy.import(crdt::encode_updates(blocks)));
    EXPECT_TRUE(copy.check());
    // Equal snapshot bytes show that the history went back too, not just the text.
    EXPECT_EQ(copy.export_snapshot().value(), before);
    EXPECT_EQ(points_of(copy.text()), model);
}

} // namespace sequence_tests
