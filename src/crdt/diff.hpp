#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace crdt {

/// One difference between two sequences: `removed` items of the old one at
/// `old_at` give way to `added` items of the new one from `new_at`.
struct Hunk {
    size_t old_at = 0;
    size_t removed = 0;
    size_t new_at = 0;
    size_t added = 0;

    bool operator==(Hunk const&) const = default;
};

/// How much work a diff may do before it gives up: roughly the number of
/// item comparisons and path steps it may take.
inline constexpr uint64_t DIFF_BUDGET = 40'000'000;

/// The fewest removals and additions that turn `old_items` into `new_items`
/// (Myers' algorithm in linear space, after the common start and end are
/// set aside), as hunks in increasing order. None when that takes more than
/// `budget` work: a caller holding a lock can then fall back to something
/// coarser instead of running for quadratic time.
std::optional<std::vector<Hunk>> diff(
    std::span<char32_t const> old_items, std::span<char32_t const> new_items, uint64_t budget = DIFF_BUDGET);

} // namespace crdt
