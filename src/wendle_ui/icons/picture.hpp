#pragma once
// Icon pictures: SVG drawings and raster pictures turned into small images
// once, when a pack loads or an icon is registered; painting only scales them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "gui/texture.hpp"

namespace wendle_ui::icons {

/// The side, in pixels, of every rasterised icon picture.
inline constexpr std::size_t PICTURE_SIDE = 64;

/// Raster pictures declaring a larger side than this are refused unread: a
/// few bytes can claim enough pixels to exhaust memory.
inline constexpr std::uint32_t MAX_DECODED_SIDE = 8192;

/// The SVG document fitted and centred, proportions kept, in a transparent
/// 64 x 64 image. None for gzip-compressed data, text that is not UTF-8, a
/// document that doesn't parse, or one without a usable size. Pictures the
/// document references by file path or URL draw nothing; embedded data URLs draw.
std::optional<gui::ColorImage> rasterize_svg(std::string_view bytes);

/// A PNG, JPEG, WebP or GIF picture (its first frame), told by its content,
/// fitted into 64 x 64 with its proportions kept, small pictures enlarged.
/// None when it can't be decoded or declares a side above MAX_DECODED_SIDE.
std::optional<gui::ColorImage> decode_png(std::string_view bytes);

/// Turns a picture into a silhouette to be painted in any colour: every pixel
/// becomes white at its own alpha.
void mask(gui::ColorImage& image);

} // namespace wendle_ui::icons
