#pragma once
// An SVG document read from memory and drawn through cairo, shared by the
// icon pictures and the exported PNGs.

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace wendle_ui::svg_document {

struct UnrefHandle {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};

struct DestroySurface {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct DestroyCairo {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

struct Document {
    std::unique_ptr<RsvgHandle, UnrefHandle> handle;
    /// The document's own size in pixels; one given in percentages is read
    /// against its view box, as for a document shown on its own.
    double width = 0.0;
    double height = 0.0;
};

/// Parses `svg` with no base file, so the document loads nothing it names by
/// a path or an address, only data addresses; none when it isn't UTF-8,
/// doesn't parse or has no usable size.
std::optional<Document> open(std::string_view svg);

/// Draws the whole document into `cr` at its current transform, over the
/// box of the document's own size; false when drawing failed.
bool render(Document const& document, cairo_t* cr);

using Surface = std::unique_ptr<cairo_surface_t, DestroySurface>;

/// The document drawn at `scale` onto a new clear ARGB surface of `width` by
/// `height` pixels, flushed; none when the surface can't be made or drawing
/// failed.
std::optional<Surface> draw(Document const& document, std::uint32_t width, std::uint32_t height, double scale);

} // namespace wendle_ui::svg_document
