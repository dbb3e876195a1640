#include "wendle_ui/svg_raster.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "wendle_shared/utf8.hpp"
#include "wendle_ui/app_mark.hpp"

namespace wendle_ui::svg_raster {

namespace {

    struct UnrefHandle {
        void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
    };
    struct DestroySurface {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    struct DestroyCairo {
        void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    };

    // The document's own size; one given in percentages is read against its
    // view box, as for a document shown on its own.
    std::optional<std::array<double, 2>> size_of(RsvgHandle* handle)
    {
        double width = 0.0;
        double height = 0.0;
        if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
            gboolean has_width = FALSE;
            gboolean has_height = FALSE;
            gboolean has_view_box = FALSE;
            RsvgLength w {};
            RsvgLength h {};
            RsvgRectangle box {};
            rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_view_box, &box);
            if (!has_view_box)
                return std::nullopt;
            width = has_width && w.unit == RSVG_UNIT_PERCENT ? w.length * box.width : box.width;
            height = has_height && h.unit == RSVG_UNIT_PERCENT ? h.length * box.height : box.height;
        }
        if (!std::isfinite(width) || !std::isfinite(height) || width <= 0.0 || height <= 0.0)
            return std::nullopt;
        return std::array<double, 2> { width, height };
    }

} // namespace

std::array<std::uint32_t, 2> pixel_size(float width, float height, float scale)
{
    float const s = std::min(LONGEST / std::max(width, height), std::max(scale, 0.01f));
    auto side = [&](float length) {
        float const pixels = std::ceil(length * s);
        return static_cast<std::uint32_t>(std::clamp(pixels, 1.0f, LONGEST));
    };
    return { side(width), side(height) };
}

std::optional<std::vector<std::uint8_t>> to_png(std::string_view svg, float scale)
{
    if (!wendle_shared::utf8::is_valid(svg) || !std::isfinite(scale))
        return std::nullopt;
    // Made from memory with no base file, the handle loads nothing the
    // document names by path or address; data addresses still draw.
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, UnrefHandle> handle(
        rsvg_handle_new_from_data(reinterpret_cast<guint8 const*>(svg.data()), svg.size(), &error));
    if (!handle) {
        if (error)
            g_error_free(error);
        return std::nullopt;
    }
    std::optional<std::array<double, 2>> const size = size_of(handle.get());
    if (!size)
        return std::nullopt;
    float const w = static_cast<float>((*size)[0]);
    float const h = static_cast<float>((*size)[1]);
    float const s = std::min(LONGEST / std::max(w, h), std::max(scale, 0.01f));
    auto const [width, height] = pixel_size(w, h, scale);
    std::unique_ptr<cairo_surface_t, DestroySurface> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    {
        std::unique_ptr<cairo_t, DestroyCairo> cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), s, s);
        RsvgRectangle const viewport { 0.0, 0.0, (*size)[0], (*size)[1] };
        if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
            if (error)
                g_error_free(error);
            return std::nullopt;
        }
    }
    cairo_surface_flush(surface.get());

    // Cairo keeps premultiplied ARGB in native-endian words; the file wants
    // straight RGBA, and a clear pixel is all zeros whatever was left in it.
    app_mark::Pixels rgba(static_cast<std::size_t>(width) * height * 4);
    unsigned char const* data = cairo_image_surface_get_data(surface.get());
    auto const stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()));
    for (std::size_t y = 0; y < height; ++y) {
        auto const* row = reinterpret_cast<std::uint32_t const*>(data + y * stride);
        for (std::size_t x = 0; x < width; ++x) {
            std::uint32_t const argb = row[x];
            std::uint32_t const a = argb >> 24;
            std::uint8_t* pixel = &rgba[(y * width + x) * 4];
            if (a == 0)
                continue;
            for (int c = 0; c < 3; ++c) {
                std::uint32_t const value = (argb >> (16 - 8 * c)) & 0xff;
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

} // namespace wendle_ui::svg_raster
