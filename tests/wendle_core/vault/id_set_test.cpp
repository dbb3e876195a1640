#include "wendle_core/vault/id_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace id_set_tests {

using wendle_core::vault::IdSet;
using wendle_core::vault::NoteId;

std::vector<NoteId> listed(IdSet const& set)
{
    std::vector<NoteId> ids(set.begin(), set.end());
    std::ranges::sort(ids);
    return ids;
}

// Erasing moves later ids back into the hole; a wrong move leaves an id
// that lookups no longer reach. Every step is checked against a plain set,
// with ids that crowd the same slots: runs that wrap round the table's end,
// ids a power of two apart, and random ones.
TEST(IdSet, AgreesWithAPlainSetThroughInsertsAndErases)
{
    struct Case {
        std::string what;
        std::vector<NoteId> ids;
    };
    std::vector<Case> cases;
    {
        Case counted { "counted up", {} };
        for (NoteId id = 0; id < 3000; ++id)
            counted.ids.push_back(id);
        cases.push_back(std::move(counted));
    }
    for (NoteId stride : { 8u, 64u, 1024u, 65536u }) {
        Case apart { "every " + std::to_string(stride) + "th", {} };
        for (NoteId n = 0; n < 2000; ++n)
            apart.ids.push_back(n * stride);
        cases.push_back(std::move(apart));
    }
    {
        std::mt19937_64 random(11);
        Case scattered { "random", {} };
        for (int n = 0; n < 3000; ++n)
            scattered.ids.push_back(random() % 5000);
        cases.push_back(std::move(scattered));
    }
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        IdSet set;
        std::set<NoteId> plain;
        std::mt19937 random(3);
        for (NoteId id : c.ids) {
            EXPECT_EQ(set.insert(id), plain.insert(id).second) << id;
            // Now and then an id filed earlier goes, so holes open among
            // crowded slots as the table fills.
            if (random() % 3 == 0) {
                auto gone = c.ids[random() % c.ids.size()];
                EXPECT_EQ(set.erase(gone), plain.erase(gone) == 1) << gone;
            }
        }
        ASSERT_EQ(set.size(), plain.size());
        EXPECT_EQ(listed(set), std::vector<NoteId>(plain.begin(), plain.end()));
        for (NoteId id : c.ids)
            EXPECT_EQ(set.contains(id), plain.contains(id)) << id;
        // Emptied in another order than filled, down to nothing.
        std::vector<NoteId> left(plain.begin(), plain.end());
        std::ranges::shuffle(left, random);
        for (NoteId id : left) {
            ASSERT_TRUE(set.erase(id)) << id;
            EXPECT_FALSE(set.contains(id)) << id;
        }
        EXPECT_TRUE(set.empty());
        EXPECT_EQ(set.begin(), set.end());
        EXPECT_FALSE(set.erase(c.ids.front()));
    }
}

TEST(IdSet, AnEmptySetHoldsNothing)
{
    IdSet set;
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.contains(0));
    EXPECT_FALSE(set.erase(0));
    EXPECT_EQ(set.begin(), set.end());
    EXPECT_TRUE(set.insert(0));
    EXPECT_FALSE(set.insert(0));
    EXPECT_EQ(listed(set), std::vector<NoteId> { 0 });
}

} // namespace id_set_tests
