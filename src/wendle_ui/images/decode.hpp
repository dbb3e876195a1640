#pragma once

// One vault file turned into pixels the picture cache can upload: raster
// pictures recognised by their content, AVIF, and boards and drawings drawn
// as pictures. Runs on the decode workers, never on the UI thread; every
// call stands alone.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "gui/texture.hpp"
#include "wendle_shared/set_once.hpp"

namespace wendle_fs {
class Fs;
namespace path {
    class VPath;
} // namespace path
using path::VPath;
} // namespace wendle_fs

namespace wendle_ui::images {

/// No side of a decoded picture is longer than this, in pixels.
inline constexpr std::uint32_t LONGEST_SIDE = 1600;
/// Raster pictures wider or taller than this are refused.
inline constexpr std::uint32_t MAX_RASTER_SIDE = 16384;
/// What one raster decode may allocate.
inline constexpr std::uint64_t MAX_RASTER_BYTES = 536'870'912;
/// Drawings and boards larger than this are not read.
inline constexpr std::uint64_t MAX_DRAWN_FILE = 33'554'432;
/// AVIF files are read whole, so larger ones are refused.
inline constexpr std::uint64_t MAX_AVIF_FILE = 268'435'456;

/// One picture of a decoded file: premultiplied pixels, and how long it shows
/// before the next one (0 for a still picture).
struct Frame {
    gui::ColorImage image;
    double delay = 0.0;
};

/// The animated formats whose frames can be read again while they play.
enum class Animated { Gif, WebP };

namespace picture {
    /// Every frame in memory; a still picture is one frame of delay 0.
    struct Frames {
        std::vector<Frame> frames;
    };
    /// An animation too long or too large to hold: its first frame; the rest
    /// is read from the file again while it plays.
    struct Streamed {
        Frame first;
        Animated format = Animated::Gif;
    };
} // namespace picture

using Picture = std::variant<picture::Frames, picture::Streamed>;

/// A decoded picture, or the short message shown in its place.
using Decoded = tl::expected<Picture, std::string_view>;

/// Draws the board at `path` as SVG text in the dark or light look; none when
/// it can't be read or has no card.
using BoardPainter = std::optional<std::string> (*)(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, bool dark);

/// How boards become pictures; set once, by the application, before any
/// picture is asked for.
inline wendle_shared::SetOnce<BoardPainter> BOARD_SVG;

/// Boards and drawings are drawn in dark colours; read once per decode.
inline std::atomic<bool> DARK { false };

/// What a file is drawn as, by its extension.
enum class Kind { Drawing, Board, Other };
/// The extension of the path's last part (text after its last dot), in
/// lower case; none without a dot.
std::optional<std::string> extension_of(std::string_view path);
Kind kind_of(std::string_view path);

/// The layouts raster decoders hand over; 16-bit and float channels are in
/// the machine's own byte order.
enum class Layout { Gray8, GrayAlpha8, Rgb8, Rgba8, Gray16, GrayAlpha16, Rgb16, Rgba16, RgbF32, RgbaF32 };

/// Straight (not premultiplied) pixels as a raster decoder gives them.
struct Raster {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Layout layout = Layout::Rgba8;
    std::vector<std::uint8_t> bytes;
};

/// The raster's pixels as straight 8-bit RGBA at full size.
std::vector<std::uint8_t> straight_rgba(Raster const& raster);

/// The size a `width` by `height` picture is reduced to so that its longer
/// side is at most LONGEST_SIDE.
std::array<std::uint32_t, 2> fitted_size(std::uint32_t width, std::uint32_t height);

/// The raster as the toolkit's image, reduced to at most LONGEST_SIDE a side.
gui::ColorImage color_image(Raster const& raster);
/// The same, reduced to exactly `width` by `height` (no larger than the
/// raster); for decoders that already shrank the picture while reading it.
gui::ColorImage color_image_at(Raster const& raster, std::uint32_t width, std::uint32_t height);

/// Box filter: each target pixel is the floor of the mean of the source
/// pixels it covers, every channel on its own. Answers exactly
/// target_width × target_height × channels bytes.
std::vector<std::uint8_t> box_down(std::span<std::uint8_t const> pixels, std::uint32_t width, std::uint32_t height,
    std::uint32_t target_width, std::uint32_t target_height, unsigned channels = 4);

/// Where one target pixel's box begins and ends along one side.
struct BoxSpan {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

/// The box filter of a picture less than twice its target size each way
/// (every box one or two pixels a side), fed a band of source rows at a
/// time, so that a decoder making its rows in bands never holds the whole
/// picture. The same means as `box_down`.
class SmallBoxes {
public:
    /// None when some box would be larger, or the target larger than the source.
    static std::optional<SmallBoxes> of(
        std::uint32_t width, std::uint32_t height, std::uint32_t target_width, std::uint32_t target_height);
    /// The source rows [first, last) that target rows [from, to) cover.
    std::array<std::uint32_t, 2> source_rows(std::uint32_t from, std::uint32_t to) const;
    /// Target rows [from, to), one after another at `out`, from opaque 8-bit
    /// RGBA rows, the first of which, at `band`, is source row `top`.
    void opaque_rows(
        std::uint8_t const* band, std::uint32_t top, std::uint32_t from, std::uint32_t to, gui::Color32* out) const;

private:
    SmallBoxes() = default;
    std::uint32_t m_width = 0;
    std::vector<BoxSpan> m_columns;
    std::vector<BoxSpan> m_rows;
};

/// SVG text drawn as a picture of at most LONGEST_SIDE a side, never enlarged
/// more than twice; none when it can't be drawn. Nothing it names by a path
/// or an address is loaded.
std::optional<Picture> drawn_svg(std::string_view svg);

/// The file at `path` of `fs` decoded.
Decoded decode(wendle_fs::Fs const& fs, wendle_fs::VPath const& path);

/// A raster picture's size in pixels from its header alone; none for
/// drawings, boards, AVIF and what can't be read.
std::optional<std::pair<float, float>> dimensions(wendle_fs::Fs const& fs, wendle_fs::VPath const& path);

/// An animated GIF or WebP as its frames; none when the file is no animation
/// (it then decodes as a still picture of its first frame).
std::optional<Picture> animation(wendle_fs::Fs const& fs, wendle_fs::VPath const& path, Animated format);

/// True when `head` begins a file-type box naming an AVIF brand.
bool is_avif_head(std::span<char const> head);

} // namespace wendle_ui::images
