#include "wendle_ui/icons/picture.hpp"

#include "wendle_shared/utf8.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace wendle_ui::icons {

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

    struct Size {
        double width = 0.0;
        double height = 0.0;
    };

    double against_view_box(gboolean has, RsvgLength const& length, double view_box_side)
    {
        // An absent width or height means 100%; a percentage is of the view box.
        if (!has)
            return view_box_side;
        if (length.unit == RSVG_UNIT_PERCENT)
            return length.length * view_box_side;
        return view_box_side;
    }

    // The document's own size in pixels; a size given in percentages is read
    // against the view box, as for a document shown on its own.
    std::optional<Size> intrinsic_size(RsvgHandle* handle)
    {
        Size size;
        if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &size.width, &size.height)) {
            gboolean has_width = FALSE;
            gboolean has_height = FALSE;
            gboolean has_view_box = FALSE;
            RsvgLength width {};
            RsvgLength height {};
            RsvgRectangle view_box {};
            rsvg_handle_get_intrinsic_dimensions(
                handle, &has_width, &width, &has_height, &height, &has_view_box, &view_box);
            if (!has_view_box)
                return std::nullopt;
            size.width = against_view_box(has_width, width, view_box.width);
            size.height = against_view_box(has_height, height, view_box.height);
        }
        auto usable = [](double side) { return std::isfinite(side) && side > 0.0; };
        if (!usable(size.width) || !usable(size.height))
            return std::nullopt;
        return size;
    }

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
    if (is_gzip(bytes) || !wendle_shared::utf8::is_valid(bytes))
        return std::nullopt;
    // Parsed from memory with no base file: without a base, the rasteriser
    // loads nothing the document names by path or URL, only data URLs.
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, UnrefHandle> handle(
        rsvg_handle_new_from_data(reinterpret_cast<guint8 const*>(bytes.data()), bytes.size(), &error));
    if (!handle) {
        if (error)
            g_error_free(error);
        return std::nullopt;
    }
    std::optional<Size> size = intrinsic_size(handle.get());
    if (!size)
        return std::nullopt;

    constexpr int SIDE = static_cast<int>(PICTURE_SIDE);
    std::unique_ptr<cairo_surface_t, DestroySurface> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SIDE, SIDE));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    {
        std::unique_ptr<cairo_t, DestroyCairo> cr(cairo_create(surface.get()));
        double scale = PICTURE_SIDE / std::max(size->width, size->height);
        cairo_translate(
            cr.get(), (PICTURE_SIDE - scale * size->width) / 2.0, (PICTURE_SIDE - scale * size->height) / 2.0);
        cairo_scale(cr.get(), scale, scale);
        RsvgRectangle viewport { 0.0, 0.0, size->width, size->height };
        if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
            if (error)
                g_error_free(error);
            return std::nullopt;
        }
    }
    cairo_surface_flush(surface.get());

    // Cairo's pixels are premultiplied ARGB in native-endian 32-bit words.
    gui::ColorImage image(PICTURE_SIDE, PICTURE_SIDE);
    unsigned char const* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    for (std::size_t y = 0; y < PICTURE_SIDE; ++y) {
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

void mask(gui::ColorImage& image)
{
    for (gui::Color32& pixel : image.pixels)
        pixel = gui::Color32::from_rgba_premultiplied(pixel.a, pixel.a, pixel.a, pixel.a);
}

} // namespace wendle_ui::icons
