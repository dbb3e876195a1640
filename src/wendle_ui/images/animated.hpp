#pragma once

// Animated GIF and WebP: a scan of the bytes that counts frames without
// decoding any, and the file opened as a sequence of whole canvases, which
// both the in-memory decoding and the streaming of long animations read.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "wendle_ui/images/decode.hpp"

namespace wendle_ui::images {

/// Frames held in memory at most, and their pixels all together.
inline constexpr std::size_t MOST_HELD_FRAMES = 300;
inline constexpr std::uint64_t MOST_HELD_PIXELS = 16'777'216;
/// No canvas of a frame sequence is larger.
inline constexpr std::uint64_t MOST_CANVAS_PIXELS = 16'777'216;

/// What a scan of the bytes found: the frames and the canvas size.
struct Scan {
    std::uint64_t frames = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(Scan const&) const = default;
};
/// None when the bytes aren't a whole GIF (a truncated one, or one holding
/// a block of an unknown kind).
std::optional<Scan> scan_gif(std::span<char const> bytes);
/// None for a WebP without an extended ("VP8X") header.
std::optional<Scan> scan_webp(std::span<char const> bytes);

/// How long a frame shows, from its delay in milliseconds as a fraction: a
/// delay below 20 ms (or a denominator of 0) shows for 0.1 s.
double delay_seconds(std::uint32_t numerator, std::uint32_t denominator);

namespace step {
    /// The whole canvas after the next frame, straight RGBA; valid until the
    /// next step.
    struct Canvas {
        Raster const* raster = nullptr;
        std::uint32_t numerator = 0;
        std::uint32_t denominator = 1;
    };
    struct End { };
    struct Broken { };
} // namespace step
using Step = std::variant<step::Canvas, step::End, step::Broken>;

/// An opened animation, frame by frame, composed and disposed as its format
/// says.
class FrameSequence {
public:
    virtual ~FrameSequence() = default;
    virtual Step next() = 0;
};

/// The GIF or animated WebP at `path` as a frame sequence; none when it can't
/// be opened, isn't animated (WebP), or its canvas is over the limits.
/// WebP files are read whole (at most MAX_RASTER_BYTES): their decoder wants
/// the whole file in memory.
std::unique_ptr<FrameSequence> frames_of(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, Animated format);

} // namespace wendle_ui::images
