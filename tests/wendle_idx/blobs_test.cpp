/*
 * Checks a small store of named byte strings by comparing its file form byte by byte and by
 * parsing damaged files. Entries are kept and written in name order, each as a length and name,
 * then a length and data, after a magic, a version and a count. Parsing reports no error: it
 * returns the entries read before the first thing it can't read.
 */
#include "wendle_idx/blobs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace blobs_tests {

using namespace wendle_idx;
using bytes::Bytes;

Bytes of(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

std::vector<std::string> names(blobs::Blobs const& store)
{
    std::vector<std::string> out;
    for (auto const& [name, data] : store.entries())
        out.push_back(name);
    return out;
}

TEST(Blobs, WritesEntriesInNameOrderAndReadsThemBack)
{
    blobs::Blobs store;
    // Put in out of order on purpose. Names compare by byte, so the capital A comes before the
    // small letters.
    store.put("zeta", of("1"));
    store.put("Alpha", of("22"));
    store.put("mid", of("333"));
    Bytes file = store.to_bytes();
    EXPECT_EQ(file,
        (Bytes { 'w', 'd', 'b', 1, 3, 5, 'A', 'l', 'p', 'h', 'a', 2, '2', '2', 3, 'm', 'i', 'd', 3, '3', '3', '3', 4,
            'z', 'e', 't', 'a', 1, '1' }));
    auto read = blobs::Blobs::parse(file);
    EXPECT_EQ(read.entries(), store.entries());
    ASSERT_TRUE(read.get("mid"));
    EXPECT_EQ(Bytes(read.get("mid")->begin(), read.get("mid")->end()), of("333"));
    EXPECT_EQ(read.get("nope"), std::nullopt);
}

// An entry with no data can't exist: putting empty data erases the name, and does nothing if the
// name was never there.
TEST(Blobs, EmptyDataRemovesTheName)
{
    blobs::Blobs store;
    store.put("a", of("x"));
    store.put("b", of("y"));
    store.put("a", {});
    store.put("never", {});
    EXPECT_THAT(names(store), testing::ElementsAre("b"));
}

TEST(Blobs, ParseKeepsWhatItCanRead)
{
    blobs::Blobs store;
    store.put("one", of("first"));
    store.put("two", of("second"));
    store.put("xyz", of("third"));
    store.put("", of("nameless"));
    Bytes whole = store.to_bytes();
    // The nameless entry is written first (empty sorts first) and skipped on reading.
    EXPECT_THAT(names(blobs::Blobs::parse(whole)), testing::ElementsAre("one", "two", "xyz"));

    struct Case {
        char const* name;
        Bytes file;
        std::vector<std::string> expected;
    };
    Bytes cut_in_third = whole;
    // Leaves "th" of "third" while the length still says five, so that entry is dropped whole and
    // the ones before it stay.
    cut_in_third.resize(whole.size() - 3);
    // The same name twice, first with a and then with b; the second replaces the first.
    Bytes later_wins = { 'w', 'd', 'b', 1, 2, 1, 'k', 1, 'a', 1, 'k', 1, 'b' };
    Bytes trailing = whole;
    trailing.push_back(0x99);
    // A name that isn't UTF-8 ends the reading, unlike the nameless entry above, which is passed
    // over.
    Bytes bad_name = { 'w', 'd', 'b', 1, 2, 1, 'k', 1, 'a', 1, 0xFF, 1, 'b' };
    // In a count, a byte from 0x80 up says that more follow, so a lone 0x80 is cut off. The huge
    // count is the largest 64-bit number: reading has to stop where the bytes end, and the count
    // can't be used to reserve room.
    std::vector<Case> cases = {
        { "cut in the middle of the third entry", cut_in_third, { "one", "two" } },
        { "version 2", { 'w', 'd', 'b', 2, 0 }, {} },
        { "wrong magic", { 'w', 'd', 'x', 1, 0 }, {} },
        { "too short", { 'w', 'd', 'b', 1 }, {} },
        { "truncated count", { 'w', 'd', 'b', 1, 0x80 }, {} },
        { "count of zero", { 'w', 'd', 'b', 1, 0, 1, 'k', 1, 'a' }, {} },
        { "huge count", { 'w', 'd', 'b', 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 'k', 1, 'a' },
            { "k" } },
        { "data runs past the end", { 'w', 'd', 'b', 1, 1, 1, 'k', 5, 'a' }, {} },
        { "name not UTF-8 stops reading", bad_name, { "k" } },
        { "bytes after the entries are ignored", trailing, { "one", "two", "xyz" } },
    };
    for (auto const& item : cases)
        EXPECT_EQ(names(blobs::Blobs::parse(item.file)), item.expected) << item.name;

    auto twice = blobs::Blobs::parse(later_wins);
    ASSERT_TRUE(twice.get("k"));
    EXPECT_EQ(Bytes(twice.get("k")->begin(), twice.get("k")->end()), of("b"));
}

} // namespace blobs_tests
