#pragma once

// AVIF stills and image sequences: the container and the AV1 pictures are
// read by libavif (dav1d underneath, one thread each); turning the decoded
// planes into RGBA is ours, so range, rounding and matrix rules are the
// same whatever the library would pick.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "wendle_ui/images/decode.hpp"

namespace wendle_ui::images::avif {

/// A sequence longer than this shows its first frame as a still picture.
inline constexpr std::size_t MOST_SAMPLES = 300;
/// The decoder refuses larger pictures.
inline constexpr std::uint32_t DECODER_PIXELS = 67'108'864;
/// One picture's RGBA of a sequence kept as frames at most this large.
inline constexpr std::uint64_t FRAME_BYTES = 67'108'864;
/// All frames of a sequence held, after fitting, at most this many pixels.
inline constexpr std::uint64_t HELD_PIXELS = 16'777'216;

/// AV1 pictures decoded by this process so far, so tests can tell how much
/// of a sequence was decoded.
inline std::atomic<std::uint64_t> PICTURES_DECODED { 0 };

enum class Chroma { Mono, Yuv420, Yuv422, Yuv444 };

/// A decoded picture's planes, not owned. Samples of 10 and 12 bits are
/// 16-bit numbers; strides are in bytes.
struct Planes {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned depth = 8;
    Chroma chroma = Chroma::Yuv444;
    bool full_range = true;
    /// The matrix coefficients code of the colour description.
    unsigned matrix = 1;
    std::array<std::uint8_t const*, 3> planes {};
    std::array<std::size_t, 3> strides {};
};

/// The planes as straight 8-bit RGBA; `alpha` gives the A channel from its
/// first plane, and `premultiplied` says the colour was multiplied by it.
tl::expected<Raster, std::string_view> rgba(
    Planes const& colour, std::optional<Planes> const& alpha, bool premultiplied);

/// The file's frames: a still is one frame of delay 0; a sequence its frames
/// with their delays, unless too long or too large to hold, then its first
/// frame alone.
tl::expected<std::vector<Frame>, std::string_view> decode(std::span<char const> bytes);

} // namespace wendle_ui::images::avif
