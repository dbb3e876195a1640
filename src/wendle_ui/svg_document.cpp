/*
 * Turns SVG text into a librsvg handle with a settled pixel size and paints it through cairo.
 * Opening decides the size once, and rendering uses that size as its viewport, so any enlargement
 * has to come from the cairo transform; drawing to a surface sets up such a transform and then
 * renders. Failures come back as an empty optional or false, and the GError is freed here rather
 * than passed on.
 */
#include "wendle_ui/svg_document.hpp"

#include <cmath>

#include "wendle_shared/utf8.hpp"

namespace wendle_ui::svg_document {

namespace {

    // A percentage arrives as a fraction, so 50% of a view box 200 wide is 0.5 * 200 = 100.
    double against_view_box(gboolean has, RsvgLength const& length, double view_box_side)
    {
        // An absent width or height means 100%; a percentage is of the view box.
        if (has && length.unit == RSVG_UNIT_PERCENT)
            return length.length * view_box_side;
        return view_box_side;
    }

} // namespace

std::optional<Document> open(std::string_view svg)
{
    if (!wendle_shared::utf8::is_valid(svg))
        return std::nullopt;
    // GLib expects the error pointer to be null before the call that may fill it.
    GError* error = nullptr;
    Document document;
    document.handle.reset(rsvg_handle_new_from_data(reinterpret_cast<guint8 const*>(svg.data()), svg.size(), &error));
    if (!document.handle) {
        if (error)
            g_error_free(error);
        return std::nullopt;
    }
    RsvgHandle* handle = document.handle.get();
    // Fails when the size can't be told in pixels alone, as with percentages; the view box then
    // has to supply it.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &document.width, &document.height)) {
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
        document.width = against_view_box(has_width, width, view_box.width);
        document.height = against_view_box(has_height, height, view_box.height);
    }
    // The finite check turns away infinities and NaN, which would otherwise spoil the viewport and
    // any size worked out from it.
    auto usable = [](double side) { return std::isfinite(side) && side > 0.0; };
    if (!usable(document.width) || !usable(document.height))
        return std::nullopt;
    return document;
}

bool render(Document const& document, cairo_t* cr)
{
    GError* error = nullptr;
    RsvgRectangle const viewport { 0.0, 0.0, document.width, document.height };
    if (rsvg_handle_render_document(document.handle.get(), cr, &viewport, &error))
        return true;
    if (error)
        g_error_free(error);
    return false;
}

std::optional<Surface> draw(Document const& document, std::uint32_t width, std::uint32_t height, double scale)
{
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    // Cairo reports a failed creation through the status of a surface that isn't null, so a null
    // check would miss it.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    {
        // The inner scope destroys the context before the surface is flushed and handed over.
        std::unique_ptr<cairo_t, DestroyCairo> cr(cairo_create(surface.get()));
        // Scales the drawing only, not the surface: a document 24 wide at scale 2 covers 48
        // pixels, and the caller picks a width to match.
        cairo_scale(cr.get(), scale, scale);
        if (!render(document, cr.get()))
            return std::nullopt;
    }
    // Finishes pending drawing so that the pixels can be read directly from the surface's memory.
    cairo_surface_flush(surface.get());
    return surface;
}

} // namespace wendle_ui::svg_document
