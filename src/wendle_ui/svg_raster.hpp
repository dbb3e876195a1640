#pragma once
// SVG text drawn into a PNG file, for exports that want a picture.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace wendle_ui::svg_raster {

/// The longest side a picture is drawn at, in pixels.
inline constexpr float LONGEST = 16384.0f;

/// The pixel size a `width` by `height` document gets at `scale`: the scale is
/// at least 0.01 and small enough to keep the longer side within `LONGEST`;
/// each side is rounded up and at least 1.
std::array<std::uint32_t, 2> pixel_size(float width, float height, float scale);

/// The document's PNG (8-bit straight RGBA) at `scale`; none when it doesn't
/// parse, has no size, or can't be drawn or encoded (also when its pixels
/// can't be allocated: a large one takes up to a gigabyte, so it is best
/// made off the UI thread). Pictures it names by a path or an address are
/// never fetched; only data addresses are drawn.
std::optional<std::vector<std::uint8_t>> to_png(std::string_view svg, float scale);

} // namespace wendle_ui::svg_raster
