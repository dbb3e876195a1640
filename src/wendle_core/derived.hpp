#pragma once

// The sections of the derived index file that the vault's own code writes and
// reads: the notes section (written by the note index) and the sizes of the
// vault's pictures, so that a vault opens without reading every note again
// and pictures get their room in the layout before they are decoded.

#include "wendle_idx/container.hpp"

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace wendle_core::derived {

inline constexpr uint64_t NOTES_SECTION = 1;
inline constexpr uint64_t NOTES_VERSION = 3;
inline constexpr uint64_t PICTURES_SECTION = 2;
inline constexpr uint64_t PICTURES_VERSION = 1;

/// A picture's size in pixels.
struct Size {
    float width = 0;
    float height = 0;

    friend bool operator==(Size const&, Size const&) = default;
};

/// Pictures by absolute path, with their sizes.
using PictureSizes = std::vector<std::pair<std::filesystem::path, Size>>;

/// The section of the sizes of the pictures inside `root`, in the order
/// given; pictures outside it are left out.
wendle_idx::Section pictures(std::filesystem::path const& root, PictureSizes const& sizes);

/// The sizes saved in the container, as absolute paths under `root`. Never
/// fails: a missing section or one of another version gives none, damage the
/// records read before it; records of zero width or height, or whose path is
/// not a plain path inside the vault, are passed over.
PictureSizes read_pictures(wendle_idx::Reading const& reading, std::filesystem::path const& root);

/// A pixel count as stored: NaN and negatives give 0, what lies beyond the
/// largest unsigned 64-bit number gives that number, the rest is cut toward
/// zero.
uint64_t stored_pixels(float value);

/// The first table entry with the id, which is the one `Reading::section`
/// reads; none when the container has no such section.
std::optional<uint64_t> version_of(wendle_idx::Reading const& reading, uint64_t id);

} // namespace wendle_core::derived
