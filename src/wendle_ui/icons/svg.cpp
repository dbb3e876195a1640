/*
 * Turns SVG text into a square picture of PICTURE_SIDE pixels a side, and can reduce a picture to
 * a white silhouette for tinting. The drawing is opened, fitted and centred on a transparent Cairo
 * surface, rendered, and copied pixel by pixel into a ColorImage. A failure to open or render
 * gives no image rather than a partial one.
 */
#include "wendle_ui/icons/picture.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "wendle_ui/svg_document.hpp"

namespace wendle_ui::icons {

namespace {

    // Tests the two-byte gzip signature; the casts matter because 0x8b would be negative in a
    // signed char.
    bool is_gzip(std::string_view bytes)
    {
        return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f
            && static_cast<unsigned char>(bytes[1]) == 0x8b;
    }

} // namespace

std::optional<gui::ColorImage> rasterize_svg(std::string_view bytes)
{
    // The rasteriser would unpack gzip by itself; compressed drawings are not
    // icon pictures, and what is read must be checked as text first.
    if (is_gzip(bytes))
        return std::nullopt;
    std::optional<svg_document::Document> const document = svg_document::open(bytes);
    if (!document)
        return std::nullopt;

    constexpr int SIDE = static_cast<int>(PICTURE_SIDE);
    std::unique_ptr<cairo_surface_t, svg_document::DestroySurface> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SIDE, SIDE));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    {
        // The inner block destroys the drawing context before the surface's pixels are read.
        std::unique_ptr<cairo_t, svg_document::DestroyCairo> cr(cairo_create(surface.get()));
        // The longer side fills the square and the shorter is centred. A 200 by 100 drawing is
        // scaled by PICTURE_SIDE / 200, which leaves a quarter of the side empty above and below.
        double const scale = PICTURE_SIDE / std::max(document->width, document->height);
        cairo_translate(
            cr.get(), (PICTURE_SIDE - scale * document->width) / 2.0, (PICTURE_SIDE - scale * document->height) / 2.0);
        cairo_scale(cr.get(), scale, scale);
        if (!svg_document::render(*document, cr.get()))
            return std::nullopt;
    }
    cairo_surface_flush(surface.get());

    // Cairo's pixels are premultiplied ARGB in native-endian 32-bit words.
    gui::ColorImage image(PICTURE_SIDE, PICTURE_SIDE);
    unsigned char const* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    for (std::size_t y = 0; y < PICTURE_SIDE; ++y) {
        // Rows are stepped by the stride, which Cairo may make wider than the pixels need.
        auto const* row = reinterpret_cast<std::uint32_t const*>(data + y * static_cast<std::size_t>(stride));
        for (std::size_t x = 0; x < PICTURE_SIDE; ++x) {
            std::uint32_t argb = row[x];
            image.at(x, y) = gui::Color32::from_rgba_premultiplied(static_cast<std::uint8_t>(argb >> 16),
                static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb),
                static_cast<std::uint8_t>(argb >> 24));
        }
    }
    return image;
}

// Copies alpha into all four channels, which is white at that coverage when premultiplied:
// half-transparent red (128, 0, 0, 128) becomes (128, 128, 128, 128). The original colours are
// lost, and an opaque background turns into a solid block.
void mask(gui::ColorImage& image)
{
    for (gui::Color32& pixel : image.pixels)
        pixel = gui::Color32::from_rgba_premultiplied(pixel.a, pixel.a, pixel.a, pixel.a);
}

} // namespace wendle_ui::icons
