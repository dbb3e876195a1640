/*
 * Turns SVG text into the bytes of a PNG file at a given scale. The text is opened as a document,
 * the scale is limited so that the longer side stays within LONGEST, and the drawing's
 * premultiplied pixels are converted to straight RGBA before they are encoded. A step that fails
 * yields no image, and running out of memory is reported the same way.
 */
#include "wendle_ui/svg_raster.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/svg_document.hpp"

namespace wendle_ui::svg_raster {

namespace {
    std::optional<std::vector<std::uint8_t>> to_png_or_throw(std::string_view svg, float scale);
} // namespace

std::array<std::uint32_t, 2> pixel_size(float width, float height, float scale)
{
    // The longer side decides the limit for both, which keeps the proportions. The scale must not
    // be NaN: neither min nor max would remove it here.
    float const s = std::min(LONGEST / std::max(width, height), std::max(scale, 0.01f));
    auto side = [&](float length) {
        // Rounded up so that a partly covered last pixel isn't cut off: 100 by 33.3 at scale 1
        // gives 100 by 34. The clamp keeps a very thin side at one pixel.
        float const pixels = std::ceil(length * s);
        return static_cast<std::uint32_t>(std::clamp(pixels, 1.0f, LONGEST));
    };
    return { side(width), side(height) };
}

std::optional<std::vector<std::uint8_t>> to_png(std::string_view svg, float scale)
{
    // A large board asks for up to 16,384² pixels: on a machine that can't
    // hold them the export fails rather than the window.
    try {
        return to_png_or_throw(svg, scale);
    } catch (std::bad_alloc const&) {
        return std::nullopt;
    }
}

namespace {

    std::optional<std::vector<std::uint8_t>> to_png_or_throw(std::string_view svg, float scale)
    {
        if (!std::isfinite(scale))
            return std::nullopt;
        std::optional<svg_document::Document> const document = svg_document::open(svg);
        if (!document)
            return std::nullopt;
        float const w = static_cast<float>(document->width);
        float const h = static_cast<float>(document->height);
        // Must stay the same formula as in pixel_size, or the drawing would no longer fit the
        // surface made for it.
        float const s = std::min(LONGEST / std::max(w, h), std::max(scale, 0.01f));
        auto const [width, height] = pixel_size(w, h, scale);
        std::optional<svg_document::Surface> const drawn = svg_document::draw(*document, width, height, s);
        if (!drawn)
            return std::nullopt;
        cairo_surface_t* surface = drawn->get();

        // Cairo keeps premultiplied ARGB in native-endian words; the file wants
        // straight RGBA, and a clear pixel is all zeros whatever was left in it.
        app_mark::Pixels rgba(static_cast<std::size_t>(width) * height * 4);
        unsigned char const* data = cairo_image_surface_get_data(surface);
        auto const stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
        for (std::size_t y = 0; y < height; ++y) {
            // Rows are found by the stride, as cairo may pad them beyond four bytes a pixel.
            auto const* row = reinterpret_cast<std::uint32_t const*>(data + y * stride);
            for (std::size_t x = 0; x < width; ++x) {
                std::uint32_t const argb = row[x];
                std::uint32_t const a = argb >> 24;
                std::uint8_t* pixel = &rgba[(y * width + x) * 4];
                // Also keeps the division by alpha below from dividing by zero.
                if (a == 0)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    std::uint32_t const value = (argb >> (16 - 8 * c)) & 0xff;
                    // Undoes the premultiplication: 64 at alpha 128 becomes 127. The limit keeps a
                    // channel above its alpha from wrapping round in the byte.
                    pixel[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, value * 255 / a));
                }
                pixel[3] = static_cast<std::uint8_t>(a);
            }
        }
        auto png = app_mark::png_rect(rgba, width, height);
        if (!png)
            return std::nullopt;
        return std::move(*png);
    }

} // namespace

} // namespace wendle_ui::svg_raster
