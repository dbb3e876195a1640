/*
 * Builds the application's mark as SVG text, rasterises it and encodes it as PNG. mark writes the
 * letter, document sets it on a rounded square, and render draws any SVG through librsvg into a
 * cairo surface whose pixels straight converts to plain RGBA. icon and glyph both look up the font
 * through body_family, which also registers it with fontconfig, so this has to come before
 * rendering. Without a family the letter is a stroked path that needs no font.
 */
#include "wendle_ui/app_mark.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "wendle_shared/escape.hpp"
#include "wendle_ui/app_mark_parts.hpp"
#include "wendle_ui/fonts.hpp"

namespace wendle_ui::app_mark {

using wendle_shared::ErrorKind;
using wendle_shared::fail;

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

    // Ends inside the open `fill` attribute: whoever uses it appends the colour and the closing
    // quote.
    std::string const SQUARE_SHAPE = R"~(x="100" y="100" width="824" height="824" rx="185" fill=")~";

    // Cairo's premultiplied native-endian ARGB words to straight RGBA bytes.
    Pixels straight(cairo_surface_t* surface, std::uint32_t width, std::uint32_t height)
    {
        Pixels out(static_cast<std::size_t>(width) * height * 4);
        unsigned char const* data = cairo_image_surface_get_data(surface);
        // Rows are stepped by cairo's stride in bytes, which may be larger than width times 4.
        auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
        for (std::size_t y = 0; y < height; ++y) {
            auto const* row = reinterpret_cast<std::uint32_t const*>(data + y * stride);
            for (std::size_t x = 0; x < width; ++x) {
                // Channels are taken by shifting the whole word, so the result is the same on
                // either byte order.
                std::uint32_t argb = row[x];
                auto alpha = static_cast<std::uint8_t>(argb >> 24);
                std::uint8_t rgb[3] = { static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                    static_cast<std::uint8_t>(argb) };
                std::uint8_t* pixel = &out[(y * width + x) * 4];
                for (int c = 0; c < 3; ++c) {
                    // Full alpha needs no division and zero alpha can't have one; a fully
                    // transparent pixel becomes all zeros.
                    if (alpha == 255) {
                        pixel[c] = rgb[c];
                    } else if (alpha == 0) {
                        pixel[c] = 0;
                    } else {
                        // The added 0.5 turns the cutting cast into rounding: a channel of 60 at
                        // alpha 128 gives 119.53, then 120.03, stored as 120. The clamp keeps a
                        // channel larger than its alpha within a byte.
                        double value = rgb[c] / (alpha / 255.0) + 0.5;
                        pixel[c] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
                    }
                }
                pixel[3] = alpha;
            }
        }
        return out;
    }

} // namespace

std::optional<Pixels> render(std::string_view svg, std::uint32_t width, std::uint32_t height)
{
    // Checked before anything is allocated, and before the sides are cast to int for cairo.
    if (width == 0 || height == 0 || width > LARGEST_SIDE || height > LARGEST_SIDE)
        return std::nullopt;
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, UnrefHandle> handle(
        rsvg_handle_new_from_data(reinterpret_cast<guint8 const*>(svg.data()), svg.size(), &error));
    if (!handle) {
        if (error)
            g_error_free(error);
        return std::nullopt;
    }
    std::unique_ptr<cairo_surface_t, DestroySurface> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    // Cairo reports a failed creation through the surface's status and not by a null pointer, so
    // the status has to be asked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    {
        // The inner scope destroys the drawing context before the surface's pixels are read.
        std::unique_ptr<cairo_t, DestroyCairo> cr(cairo_create(surface.get()));
        RsvgRectangle viewport { 0.0, 0.0, static_cast<double>(width), static_cast<double>(height) };
        if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
            if (error)
                g_error_free(error);
            return std::nullopt;
        }
    }
    // Cairo requires a flush before its pixel memory is read directly.
    cairo_surface_flush(surface.get());
    return straight(surface.get(), width, height);
}

std::optional<std::filesystem::path> body_font_file()
{
    // The letter is set in the interface's own body font; without one the
    // mark draws it as a path.
    return fonts::body_font_path();
}

// Gives the family name of the font file's first face, or nothing when a step fails, in which case
// mark falls back to its path.
std::optional<std::string> body_family()
{
    std::optional<std::filesystem::path> path = body_font_file();
    if (!path)
        return std::nullopt;
    std::string file = path->string();
    // Points into `file`, which therefore has to live until the last fontconfig call below.
    auto const* name = reinterpret_cast<FcChar8 const*>(file.c_str());
    int faces = 0;
    FcPattern* face = FcFreeTypeQuery(name, 0, nullptr, &faces);
    if (!face)
        return std::nullopt;
    std::optional<std::string> family;
    FcChar8* text = nullptr;
    // The string belongs to the pattern, so it is copied before the pattern is destroyed.
    if (FcPatternGetString(face, FC_FAMILY, 0, &text) == FcResultMatch && text)
        family = reinterpret_cast<char const*>(text);
    FcPatternDestroy(face);
    // The SVG renderer finds fonts through fontconfig: the file joins the
    // fonts it offers for as long as the process runs.
    if (family && !FcConfigAppFontAddFile(nullptr, name))
        return std::nullopt;
    return family;
}

// Returns a fragment without an `svg` element around it, placed for a canvas of 1024 units. The
// family name is escaped because it goes into an attribute.
std::string mark(std::optional<std::string_view> family, std::string_view ink)
{
    std::string fill(ink);
    if (family) {
        return R"~(<text x="512" y="655" font-family=")~"
            + wendle_shared::escape::escaped(*family, wendle_shared::escape::Form::Xml)
            + R"~(" font-size="549" font-weight="760" font-variation-settings="'wght' 760, 'opsz' 16")~"
              R"~( text-anchor="middle" fill=")~"
            + fill + R"~(">w</text>)~";
    }
    // Five points make the strokes of a w, symmetric about x = 512, the middle of the canvas.
    return R"~(<path d="M306 396 L409 611 L512 428 L615 611 L718 396" fill="none" stroke=")~" + fill
        + R"~(" stroke-width="88" stroke-linejoin="round" stroke-linecap="round"/>)~";
}

std::string document(std::optional<std::string_view> family, bool full)
{
    std::string out
        = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024">)~";
    std::string letter = mark(family, INK);
    if (full) {
        // Scales about the canvas centre: the 824-unit square grows to about 1000 of the 1024
        // units, so its margin shrinks from 100 to about 12.
        out += R"~(<g transform="translate(512 512) scale(1.21359) translate(-512 -512)">)~";
        out += "<rect " + SQUARE_SHAPE + std::string(PAPER) + R"~("/>)~" + letter + "</g>";
    } else {
        // A drop shadow spelled out in basic steps: the rasteriser drops an
        // element whose filter uses the one-step shadow.
        out += R"~(<defs><filter id="lift" x="-10%" y="-10%" width="120%" height="125%">)~"
               R"~(<feGaussianBlur in="SourceAlpha" stdDeviation="14"/><feOffset dx="0" dy="12" result="drop"/>)~"
               R"~(<feFlood flood-color="#000" flood-opacity="0.28"/><feComposite in2="drop" operator="in"/>)~"
               R"~(<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>)~"
               R"~(</filter></defs>)~";
        // The filter is on the square alone, and the letter follows it, so the letter lies on top
        // and casts no shadow.
        out += "<rect " + SQUARE_SHAPE + std::string(PAPER) + R"~(" filter="url(#lift)"/>)~" + letter;
    }
    return out + "</svg>";
}

std::optional<Pixels> draw(std::string_view svg, std::uint32_t size)
{
    return render(svg, size, size);
}

std::optional<Pixels> icon(std::uint32_t size, bool full)
{
    // render would refuse these sizes too; testing here spares the font lookup.
    if (size == 0 || size > LARGEST_SIDE)
        return std::nullopt;
    return icon(size, full, body_family());
}

std::optional<Pixels> icon(std::uint32_t size, bool full, std::optional<std::string> const& family)
{
    return draw(document(family, full), size);
}

// The letter alone in the colour `ink`, with no square behind it, so the rest of the picture stays
// transparent.
wendle_shared::Result<std::vector<std::uint8_t>> glyph(std::string_view ink)
{
    std::optional<std::string> family = body_family();
    std::string svg = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024">)~"
        + mark(family, ink) + "</svg>";
    std::optional<Pixels> pixels = draw(svg, 1024);
    if (!pixels)
        return fail(ErrorKind::Other, "the mark couldn't be drawn");
    return png_rect(*pixels, 1024, 1024);
}

wendle_shared::Result<std::vector<std::uint8_t>> png_rect(Pixels const& rgba, std::uint32_t width, std::uint32_t height)
{
    // The encoder reads width x height x 4 bytes from the buffer, so a shorter one would be read
    // past its end. The product is formed in size_t.
    if (rgba.size() != static_cast<std::size_t>(width) * height * 4)
        return fail(ErrorKind::InvalidInput, "the picture's size doesn't match its pixels");
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer given, this call only works out the size needed; the second one writes. The
    // row stride of 0 tells libpng that the rows are packed without gaps.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return fail(ErrorKind::Other, std::string("the PNG couldn't be written: ") + image.message);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        return fail(ErrorKind::Other, std::string("the PNG couldn't be written: ") + image.message);
    // The second call sets `size` to the bytes really written, and the buffer is cut to match.
    out.resize(size);
    return out;
}

} // namespace wendle_ui::app_mark
