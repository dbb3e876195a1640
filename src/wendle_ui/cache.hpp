#pragma once

// Byte-budget eviction shared by the caches of textures (pictures, PDF
// pages, rendered blocks): the least recently shown entries go first, and
// nothing shown within the grace goes, so what is on screen stays.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace wendle_ui::cache {

/// Removes entries of `map` until their bytes total at most `budget`,
/// oldest last use first (equal uses in the map's order). `weigh` answers an
/// entry's (bytes, last use in seconds), or none for an entry that holds no
/// memory; those and entries used within `grace` of `now` are never removed.
template<typename Map, typename Weigh> void evict(Map& map, std::size_t budget, double now, double grace, Weigh&& weigh)
{
    using Key = typename Map::key_type;
    std::size_t total = 0;
    std::vector<std::tuple<double, Key, std::size_t>> candidates;
    for (auto const& [key, entry] : map) {
        std::optional<std::pair<std::size_t, double>> const weight = weigh(entry);
        if (!weight)
            continue;
        total += weight->first;
        if (now - weight->second > grace)
            candidates.emplace_back(weight->second, key, weight->first);
    }
    if (total <= budget)
        return;
    std::stable_sort(candidates.begin(), candidates.end(),
        [](auto const& x, auto const& y) { return std::strong_order(std::get<0>(x), std::get<0>(y)) < 0; });
    for (auto const& [used, key, bytes] : candidates) {
        if (total <= budget)
            break;
        map.erase(key);
        total -= bytes;
    }
}

} // namespace wendle_ui::cache
