#pragma once

// Pictures turned into files: raster bytes decoded to plain pixels and
// written again as PNG or lossless WebP, for pictures that come into the
// vault from outside. Keeps no state, so it runs on any thread.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "wendle_shared/result.hpp"

namespace wendle_ui::images {

/// Straight (not premultiplied) 8-bit RGBA pixels, row after row.
struct Rgba {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;
};

/// The raster file's first picture at full size (PNG, JPEG, GIF, WebP, BMP
/// and TIFF, told apart by their first bytes); none when it can't be decoded
/// within the decoders' limits.
std::optional<Rgba> rgba_of(std::string_view file);

/// Whether the GIF holds a second frame; none when it can't be opened as a
/// GIF at all. A file damaged after its first frame counts as still.
std::optional<bool> gif_animated(std::string_view file);

/// The pixels as lossless WebP. Fails with the encoder's message, or when
/// fewer than width × height × 4 bytes are given.
wendle_shared::Result<std::vector<std::uint8_t>> webp_lossless(Rgba const& picture);

/// The pixels as an 8-bit RGBA PNG; fails as `webp_lossless` does.
wendle_shared::Result<std::vector<std::uint8_t>> png_of(Rgba const& picture);

} // namespace wendle_ui::images
