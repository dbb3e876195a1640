// Every icon file a release ships, written from the rendered mark.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "wendle_shared/escape.hpp"
#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/app_mark_parts.hpp"

namespace wendle_ui::app_mark {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

    // Written byte for byte: the bundle's reader compares it as it is.
    constexpr std::string_view ICON_JSON = R"~({
  "fill-specializations" : [
    { "value" : { "solid" : "srgb:0.65490,0.54510,0.98039,1.00000" } },
    { "appearance" : "dark", "value" : { "solid" : "srgb:0.09804,0.09804,0.11373,1.00000" } }
  ],
  "groups" : [
    {
      "hidden" : false,
      "layers" : [
        {
          "name" : "w-light",
          "image-name" : "w-light.png",
          "hidden-specializations" : [
            { "value" : false },
            { "appearance" : "dark", "value" : true },
            { "appearance" : "tinted", "value" : false }
          ]
        },
        {
          "name" : "w-dark",
          "image-name" : "w-dark.png",
          "hidden-specializations" : [
            { "value" : true },
            { "appearance" : "dark", "value" : false },
            { "appearance" : "tinted", "value" : true }
          ]
        }
      ],
      "shadow" : { "kind" : "neutral", "opacity" : 0.5 },
      "translucency" : { "enabled" : false, "value" : 0.5 }
    }
  ],
  "supported-platforms" : { "squares" : [ "macOS" ] }
}
)~";

    // These sides are drawn with the shadow. Every side that `icns` lists, and the 1024 that
    // `write_all` asks for, has to be here, because `png_of` answers a missing side with the first
    // entry instead of an error.
    constexpr std::uint32_t SHADOWED_SIZES[] = { 32, 64, 128, 256, 512, 1024 };
    // One rendering feeds several outputs: sides up to 256 go into the .ico, sides up to 512
    // become hicolor files, and 1024 becomes wendle.png. The order here is also the order of the
    // images inside the .ico.
    constexpr std::uint32_t FULL_SIZES[] = { 16, 24, 32, 48, 64, 128, 256, 512, 1024 };

    // A side in pixels with its PNG already encoded, so the same bytes can go into several files
    // without drawing again.
    struct Rendered {
        std::uint32_t size;
        Bytes png;
    };

    // The reference points into `marks` and lasts only as long as that vector stays unchanged.
    // `marks` must not be empty, since the fallback takes its first entry.
    Bytes const& png_of(std::vector<Rendered> const& marks, std::uint32_t size)
    {
        for (Rendered const& mark : marks) {
            if (mark.size == size)
                return mark.png;
        }
        return marks.front().png; // every size asked for is rendered
    }

    // Appends the highest byte first, as the .icns lengths need: 264 (0x108) becomes 00 00 01 08.
    void big_endian(Bytes& out, std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(value >> shift));
    }

    // Appends the lowest `bytes` bytes of `value`, lowest first, and drops the rest: 32 in two
    // bytes becomes 20 00. `bytes` may be 4 at most, as a 32-bit value can't be shifted by 32 or
    // more.
    void little_endian(Bytes& out, std::uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    // Builds the elements first and the file header after them, because the header holds the total
    // length.
    Bytes icns(std::vector<Rendered> const& shadowed)
    {
        struct Element {
            char const* type;
            std::uint32_t size;
        };
        // 256 and 512 appear twice because ic13 and ic14 are double-density entries: ic13 is the
        // 128 point icon at twice the pixels, so it carries the same PNG as ic08.
        constexpr Element ELEMENTS[] = { { "ic07", 128 }, { "ic08", 256 }, { "ic09", 512 }, { "ic10", 1024 },
            { "ic11", 32 }, { "ic12", 64 }, { "ic13", 256 }, { "ic14", 512 } };
        Bytes body;
        for (Element const& element : ELEMENTS) {
            Bytes const& png = png_of(shadowed, element.size);
            // Copies the four letters of the type without the string's closing zero.
            body.insert(body.end(), element.type, element.type + 4);
            // An element's length includes its own 8 bytes of type and length, so a PNG of 1000
            // bytes is recorded as 1008.
            big_endian(body, static_cast<std::uint32_t>(png.size() + 8));
            body.insert(body.end(), png.begin(), png.end());
        }
        Bytes out { 'i', 'c', 'n', 's' };
        // The file's length likewise counts the 8 bytes of its own header.
        big_endian(out, static_cast<std::uint32_t>(body.size() + 8));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    // Lays out a 6-byte header, one 16-byte directory entry per image, then the PNGs themselves.
    // The entries hold absolute offsets, so these are worked out from the PNG sizes before any
    // image is appended.
    Bytes ico(std::vector<Rendered> const& full)
    {
        std::vector<Rendered const*> images;
        for (Rendered const& mark : full) {
            // The directory has a single byte per side and can describe 256 at most, so 512 and
            // 1024 stay out. Of FULL_SIZES, seven sides remain.
            if (mark.size <= 256)
                images.push_back(&mark);
        }
        Bytes out;
        // The header is three 16-bit numbers: a reserved 0, the type 1 for icons, and the image
        // count.
        little_endian(out, 0, 2);
        little_endian(out, 1, 2);
        little_endian(out, static_cast<std::uint32_t>(images.size()), 2);
        // The first image starts right after the directory: with seven images at 6 + 16 * 7 = 118.
        auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
        for (Rendered const* image : images) {
            // 256 doesn't fit in a byte; the format writes it as 0.
            auto side = static_cast<std::uint8_t>(image->size >= 256 ? 0 : image->size);
            out.push_back(side);
            out.push_back(side);
            out.push_back(0); // colours
            out.push_back(0); // reserved
            // One colour plane, then 32 bits per pixel.
            little_endian(out, 1, 2);
            little_endian(out, 32, 2);
            little_endian(out, static_cast<std::uint32_t>(image->png.size()), 4);
            little_endian(out, offset, 4);
            // The next image follows without a gap: after a first PNG of 500 bytes at 118, the
            // second is at 618.
            offset += static_cast<std::uint32_t>(image->png.size());
        }
        // Must run in the directory's order, or the recorded offsets would point at the wrong
        // images.
        for (Rendered const* image : images)
            out.insert(out.end(), image->png.begin(), image->png.end());
        return out;
    }

    // Draws and encodes each side in the order given. The first failure ends it with an error, so
    // a caller never gets a partial list and `png_of` can count on every side.
    wendle_shared::Result<std::vector<Rendered>> render_marks(std::span<std::uint32_t const> sizes, bool full)
    {
        std::vector<Rendered> out;
        for (std::uint32_t size : sizes) {
            std::optional<Pixels> pixels = icon(size, full);
            if (!pixels)
                return fail(ErrorKind::Other, "the mark couldn't be drawn");
            Bytes png = WENDLE_TRY(png_rect(*pixels, size, size));
            out.push_back({ size, std::move(png) });
        }
        return out;
    }

} // namespace

// The path joins `written` only after the file has closed without error, so the list holds
// finished files only.
wendle_shared::Result<void> put(std::vector<fs::path>& written, fs::path const& path, Bytes const& bytes)
{
    std::error_code error;
    // A bare file name has no parent, and there is then no folder to create. Folders that already
    // exist are not an error.
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), error);
        if (error)
            return fail(
                wendle_shared::Error::from_errno(error.value(), path.parent_path().string() + ": " + error.message()));
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        // Saved at once, because building the message may itself change errno.
        int code = errno;
        return fail(wendle_shared::Error::from_errno(code, path.string() + ": " + std::strerror(code)));
    }
    // An empty vector may have a null data pointer, so nothing is passed to fwrite and an empty
    // file results.
    bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Kept before fclose, which may set errno to something else.
    int code = wrote ? 0 : errno;
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write. fclose stands first in the condition so that the file is closed in either case, and
    // an earlier write error keeps its own code.
    if (std::fclose(file) != 0 && wrote) {
        wrote = false;
        code = errno;
    }
    if (!wrote)
        return fail(wendle_shared::Error::from_errno(code, path.string() + ": " + std::strerror(code)));
    written.push_back(path);
    return wendle_shared::ok();
}

std::optional<Pixels> dmg_background()
{
    std::optional<std::string> body = body_family();
    // The family name goes inside XML attributes, where a quote or an ampersand in it would break
    // the document.
    std::string family = body ? wendle_shared::escape::escaped(*body, wendle_shared::escape::Form::Xml) : "sans-serif";
    std::string paper(PAPER);
    // Later elements paint over earlier ones: the page, two glows, then the mark, texts and arrow.
    // The gradient "way" uses canvas coordinates because the line it colours is horizontal; its
    // bounding box has no height, and a gradient relative to that box would not be painted.
    std::string svg = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="660" height="420" viewBox="0 0 660 420">)~"
                      R"~(<defs>)~"
                      R"~(<linearGradient id="page" x1="0" y1="0" x2="0" y2="1">)~"
                      R"~(<stop offset="0" stop-color="#1d1d22"/><stop offset="1" stop-color="#121216"/>)~"
                      R"~(</linearGradient>)~"
                      R"~(<radialGradient id="under" cx="25%" cy="48%" r="44%">)~"
                      R"~(<stop offset="0%" stop-color=")~"
        + paper + R"~(" stop-opacity="0.34"/><stop offset="55%" stop-color=")~" + paper
        + R"~(" stop-opacity="0.09"/><stop offset="100%" stop-color=")~" + paper
        + R"~(" stop-opacity="0"/></radialGradient>)~"
          R"~(<radialGradient id="beyond" cx="75%" cy="48%" r="34%">)~"
          R"~(<stop offset="0%" stop-color="#f4f1fb" stop-opacity="0.07"/>)~"
          R"~(<stop offset="100%" stop-color="#f4f1fb" stop-opacity="0"/></radialGradient>)~"
          R"~(<linearGradient id="way" gradientUnits="userSpaceOnUse" x1="262" y1="200" x2="392" y2="200">)~"
          R"~(<stop offset="0" stop-color=")~"
        + paper + R"~(" stop-opacity="0.12"/><stop offset="1" stop-color=")~" + paper
        + R"~(" stop-opacity="0.85"/></linearGradient>)~"
          R"~(</defs>)~"
          R"~(<rect width="660" height="420" fill="url(#page)"/>)~"
          R"~(<rect width="660" height="420" fill="url(#under)"/>)~"
          R"~(<rect width="660" height="420" fill="url(#beyond)"/>)~"
          R"~(<rect x="46" y="36" width="32" height="32" rx="9" fill=")~"
        + paper + R"~("/>)~" + R"~(<text x="62" y="60" font-family=")~" + family
        + R"~(" font-size="23" font-weight="760" text-anchor="middle" fill=")~" + std::string(INK) + R"~(">w</text>)~"
        + R"~(<text x="90" y="60" font-family=")~" + family
        + R"~(" font-size="24" font-weight="620" fill="#f4f1fb">wendle</text>)~"
        + R"~(<text x="46" y="88" font-family=")~" + family
        + R"~(" font-size="13" fill="#f4f1fb" fill-opacity="0.42">Plain markdown notes, in a fast native app</text>)~"
          R"~(<path d="M262 200H390" fill="none" stroke="url(#way)" stroke-width="2.5" stroke-linecap="round"/>)~"
          R"~(<path d="M381 191L392 200L381 209" fill="none" stroke=")~"
        + paper
        + R"~(" stroke-opacity="0.85" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"/>)~"
          R"~(<text x="330" y="346" font-family=")~"
        + family
        + R"~(" font-size="13" text-anchor="middle" fill="#f4f1fb" fill-opacity="0.5">Drag wendle to Applications</text>)~"
          R"~(</svg>)~";
    // The same size as the SVG's canvas, and the size `write_all` passes to `png_rect` for these
    // pixels.
    return render(svg, 660, 420);
}

wendle_shared::Result<std::vector<fs::path>> write_all(fs::path const& folder)
{
    // Every mark first: nothing is written unless all of them can be drawn.
    std::vector<Rendered> shadowed = WENDLE_TRY(render_marks(SHADOWED_SIZES, false));
    std::vector<Rendered> full = WENDLE_TRY(render_marks(FULL_SIZES, true));

    std::vector<fs::path> written;
    WENDLE_TRY(put(written, folder / "wendle.icns", icns(shadowed)));
    WENDLE_TRY(put(written, folder / "wendle.ico", ico(full)));
    for (Rendered const& mark : full) {
        // The 1024 side is no hicolor file; it is written as wendle.png below.
        if (mark.size > 512)
            continue;
        std::string side = std::to_string(mark.size);
        WENDLE_TRY(put(written, folder / "hicolor" / (side + "x" + side) / "apps" / "wendle.png", mark.png));
    }
    WENDLE_TRY(put(written, folder / "wendle.png", png_of(full, 1024)));
    WENDLE_TRY(put(written, folder / "wendle-macos.png", png_of(shadowed, 1024)));
    fs::path bundle = folder / "wendle.icon";
    // These names must match "image-name" in ICON_JSON, which shows the dark letter by default and
    // the violet one in the dark appearance. Letters and background are drawn only from here on,
    // so a failure leaves the files above in place.
    WENDLE_TRY(put(written, bundle / "Assets" / "w-light.png", WENDLE_TRY(glyph(INK))));
    WENDLE_TRY(put(written, bundle / "Assets" / "w-dark.png", WENDLE_TRY(glyph(PAPER))));
    WENDLE_TRY(put(written, bundle / "icon.json", Bytes(ICON_JSON.begin(), ICON_JSON.end())));
    std::optional<Pixels> background = dmg_background();
    if (!background)
        return fail(ErrorKind::Other, "the disk image's window couldn't be drawn");
    WENDLE_TRY(put(written, folder / "dmg-background.png", WENDLE_TRY(png_rect(*background, 660, 420))));
    return written;
}

} // namespace wendle_ui::app_mark
