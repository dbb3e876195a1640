#pragma once

// Pictures of a vault written as PNG files, for exports that inline them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace wendle_fs {
class Fs;
} // namespace wendle_fs

namespace wendle_ui::images {

/// The picture at absolute `path` (read through `fs` inside the vault, from
/// the disk outside it) as an 8-bit RGBA PNG, always decoded and written
/// again; none when it can't be read or decoded. Raster pictures keep their
/// full size; AVIF comes at most LONGEST_SIDE a side. Keeps no state, so it
/// runs on any thread.
std::optional<std::vector<std::uint8_t>> png_bytes(wendle_fs::Fs const& fs, std::filesystem::path const& path);

} // namespace wendle_ui::images
