/*
 * Checks which entries evict() removes from a map when their total size passes a budget. The weigh
 * callback gives each entry's size and last use, or nothing for an entry that must be neither
 * counted nor removed. Each test fills a map, evicts at time 100 with a grace of 2 seconds, and
 * looks at what is left.
 */
#include "wendle_ui/cache.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace cache_tests {

// An entry that holds `bytes` last used at `used`; none: nothing held (a
// picture still loading or failed).
struct Entry {
    std::optional<std::size_t> bytes;
    double used = 0.0;
};

std::optional<std::pair<std::size_t, double>> weigh(Entry const& entry)
{
    if (!entry.bytes)
        return std::nullopt;
    return std::pair { *entry.bytes, entry.used };
}

// Joins the remaining keys in the map's sorted order, which says nothing about the order of
// removal.
std::string kept(std::map<std::string, Entry> const& map)
{
    std::string out;
    for (auto const& [key, entry] : map)
        out += key;
    return out;
}

TEST(CacheEvict, OldestGoFirstUntilWithinTheBudget)
{
    struct Case {
        char const* name;
        std::map<std::string, Entry> entries;
        std::size_t budget;
        std::string kept;
    };
    // With 30 held and a budget of 15, removing a leaves 20, still too much, and removing b leaves
    // 10, so only c stays. Uses at 99 and 98.5 fall within the grace, so both stay although 20 is
    // over 5. The NaN entry still counts toward the total, which is why b has to go.
    Case const cases[] = {
        { "within the budget", { { "a", { 10, 0.0 } }, { "b", { 10, 1.0 } } }, 20, "ab" },
        { "oldest first", { { "a", { 10, 5.0 } }, { "b", { 10, 1.0 } }, { "c", { 10, 3.0 } } }, 20, "ac" },
        { "stops once within", { { "a", { 10, 1.0 } }, { "b", { 10, 2.0 } }, { "c", { 10, 3.0 } } }, 15, "c" },
        { "equal uses in map order", { { "a", { 10, 1.0 } }, { "b", { 10, 1.0 } }, { "c", { 10, 1.0 } } }, 25, "bc" },
        { "used within the grace stay over budget", { { "a", { 10, 99.0 } }, { "b", { 10, 98.5 } } }, 5, "ab" },
        { "loading and failed never count",
            { { "a", { std::nullopt, 0.0 } }, { "b", { 10, 1.0 } }, { "c", { std::nullopt, 0.0 } } }, 10, "abc" },
        { "loading and failed are never removed",
            { { "a", { std::nullopt, 0.0 } }, { "b", { 10, 1.0 } }, { "c", { 10, 2.0 } } }, 0, "a" },
        { "a time that is not a number is never old enough", { { "a", { 10, NAN } }, { "b", { 10, 1.0 } } }, 10, "a" },
    };
    for (Case const& c : cases) {
        // evict() changes the map in place, so it works on a copy of the constant case.
        std::map<std::string, Entry> map = c.entries;
        wendle_ui::cache::evict(map, c.budget, 100.0, 2.0, weigh);
        EXPECT_EQ(kept(map), c.kept) << c.name;
    }
}

TEST(CacheEvict, ThePictureBudgetKeepsAsMuchAsFits)
{
    // 30 pictures of 7.7 MB shown one a second apart: removal stops at the
    // first total within 192 MiB.
    std::size_t const frame = 1600 * 1200 * 4;
    std::size_t const budget = 201'326'592;
    std::map<std::string, Entry> map;
    for (int i = 0; i < 30; ++i)
        map.emplace(std::string(1, static_cast<char>('A' + i)), Entry { frame, static_cast<double>(i) });
    wendle_ui::cache::evict(map, budget, 100.0, 2.0, weigh);
    // 201326592 / 7680000 is 26.2, so 26 pictures fit and the four oldest, A to D, go.
    EXPECT_EQ(map.size(), budget / frame);
    EXPECT_TRUE(map.contains(std::string(1, static_cast<char>('A' + 29))));
    EXPECT_FALSE(map.contains("A"));
}

} // namespace cache_tests
