/*
 * Reads a picture file and returns it as PNG bytes, or nothing if reading, decoding or encoding
 * fails. AVIF, told by its first bytes or by its name, goes through its own decoder and has its
 * premultiplied colours made straight again; other formats are decoded to RGBA and encoded as they
 * come.
 */
#include "wendle_ui/images/png.hpp"

#include <algorithm>
#include <cctype>
#include <new>
#include <string>

#include "wendle_core/vault/files.hpp"
#include "wendle_ui/app_mark.hpp"
#include "wendle_ui/images/avif.hpp"
#include "wendle_ui/images/decode.hpp"
#include "wendle_ui/images/encode.hpp"

namespace wendle_ui::images {

namespace {

    bool named_avif(std::filesystem::path const& path)
    {
        // A name that begins with its only dot has no extension here.
        std::string extension = path.extension().string();
        // Covers no extension as well as a name that ends in a dot, whose extension is the dot
        // alone.
        if (extension.size() < 2)
            return false;
        // Lowers ASCII letters only, whatever the locale, so "a.AVIF" matches too.
        std::transform(extension.begin(), extension.end(), extension.begin(),
            [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
        return extension == ".avif";
    }

    std::optional<std::vector<std::uint8_t>> encoded(
        app_mark::Pixels const& rgba, std::uint32_t width, std::uint32_t height)
    {
        auto png = app_mark::png_rect(rgba, width, height);
        if (!png)
            return std::nullopt;
        return std::move(*png);
    }

    std::optional<std::vector<std::uint8_t>> avif_png(std::string const& bytes)
    {
        auto frames = avif::decode(bytes);
        if (!frames || frames->empty())
            return std::nullopt;
        // An animated picture gives its first frame only.
        gui::ColorImage const& image = frames->front().image;
        auto const width = static_cast<std::uint32_t>(image.width());
        auto const height = static_cast<std::uint32_t>(image.height());
        // Widened before multiplying, so that the byte count isn't computed in 32 bits.
        app_mark::Pixels rgba(static_cast<std::size_t>(width) * height * 4);
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            gui::Color32 const c = image.pixels[i];
            std::uint8_t const a = c.a;
            std::uint8_t* to = &rgba[i * 4];
            std::uint8_t const channels[3] = { c.r, c.g, c.b };
            for (int k = 0; k < 3; ++k) {
                // Alpha 0 would divide by zero, and at 255 premultiplied and straight values are
                // the same.
                if (a == 0 || a == 255) {
                    to[k] = channels[k];
                    continue;
                }
                // Undoes the premultiplication and rounds to nearest: a channel of 64 at alpha 128
                // gives 127.5 + 0.5, so 128.
                float const straight = static_cast<float>(channels[k]) * (255.0f / static_cast<float>(a)) + 0.5f;
                // A channel greater than its alpha would pass 255, as 200 at alpha 100 does, and
                // is held there.
                to[k] = static_cast<std::uint8_t>(std::clamp(straight, 0.0f, 255.0f));
            }
            to[3] = a;
        }
        return encoded(rgba, width, height);
    }

} // namespace

std::optional<std::vector<std::uint8_t>> png_bytes(wendle_fs::Fs const& fs, std::filesystem::path const& path)
{
    // Large pictures can exhaust memory while being decoded or encoded; that counts as no result,
    // while other exceptions pass on to the caller.
    try {
        std::optional<std::string> const bytes = wendle_core::vault::bytes_at(fs, path);
        if (!bytes)
            return std::nullopt;
        if (is_avif_head(std::span<char const>(bytes->data(), bytes->size())) || named_avif(path))
            return avif_png(*bytes);
        std::optional<Rgba> const pixels = rgba_of(*bytes);
        if (!pixels)
            return std::nullopt;
        return encoded(pixels->bytes, pixels->width, pixels->height);
    } catch (std::bad_alloc const&) {
        return std::nullopt;
    }
}

} // namespace wendle_ui::images
