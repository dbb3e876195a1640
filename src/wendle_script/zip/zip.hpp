#pragma once

// Zip archives a plugin's script packs in memory: every entry stored as it
// is, names in UTF-8, one fixed date, no extra fields, comments or 64-bit
// records, which every reader takes.

#include "rune/result.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace wendle_script::zip {

inline constexpr std::size_t ENTRY_LIMIT = 10'000;
/// All the entries' data together: 200 MiB.
inline constexpr std::uint64_t DATA_LIMIT = 209'715'200;
inline constexpr std::size_t NAME_LIMIT = 65'535;

struct Entry {
    std::string name;
    std::vector<std::uint8_t> data;
};

/// The zip CRC-32 of `bytes` (0 for none), continuing from `crc`.
std::uint32_t crc32(std::span<std::uint8_t const> bytes, std::uint32_t crc = 0);

/// The archive of `entries` in their order, or the first refusal: "a zip
/// holds at most 10000 entries" and "a zip holds at most 200 MB" before any
/// name is looked at, then per entry "“{name}” isn't a name in a zip" (empty,
/// from /, with a :, a \, a NUL or a .. part), "a name in a zip is at most
/// 65535 bytes long" and "“{name}” is in the zip twice".
rune::Result<std::vector<std::uint8_t>, std::string> zip(std::span<Entry const> entries);

} // namespace wendle_script::zip
