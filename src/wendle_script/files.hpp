#pragma once

// The plugin's own files folder as its script thread keeps it; the files
// module enforces its room limits.

#include <cstdint>
#include <filesystem>

namespace wendle_script::files {

/// All the files of one plugin together: 100 MiB.
inline constexpr std::uint64_t ROOM_LIMIT = 104'857'600;
inline constexpr std::uint64_t ENTRY_LIMIT = 10'000;
/// One file: 20 MiB.
inline constexpr std::uint64_t FILE_LIMIT = 20'971'520;

struct Sandbox {
    /// Beside the plugin's store: its data folder's `files`.
    std::filesystem::path root;
    std::uint64_t room = ROOM_LIMIT;
    std::uint64_t entries = ENTRY_LIMIT;
    std::uint64_t file = FILE_LIMIT;
};

} // namespace wendle_script::files
