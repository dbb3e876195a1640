#include "gui/png.hpp"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace gui::png {

using wendle_shared::ErrorKind;
using wendle_shared::fail;

namespace {

    std::vector<std::uint8_t> straight_rgba(texture::ColorImage const& image)
    {
        static_assert(sizeof(Color32) == 4, "a pixel is its four channels, red first");
        std::vector<std::uint8_t> bytes(image.pixels.size() * 4);
        // Copied whole, then only what isn't opaque unmultiplied: screenshots
        // are opaque, and recordings write a window-sized frame every frame.
        std::memcpy(bytes.data(), image.pixels.data(), bytes.size());
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            if (bytes[i * 4 + 3] != 255)
                image.pixels[i].to_unmultiplied(&bytes[i * 4]);
        return bytes;
    }

    png_image make_header(texture::ColorImage const& image)
    {
        png_image header;
        std::memset(&header, 0, sizeof header);
        header.version = PNG_IMAGE_VERSION;
        header.width = static_cast<png_uint_32>(image.width());
        header.height = static_cast<png_uint_32>(image.height());
        header.format = PNG_FORMAT_RGBA;
        // Quicker to write for a somewhat larger file: what is written here is
        // screenshots and recordings, not pictures kept in a vault.
        header.flags = PNG_IMAGE_FLAG_FAST;
        return header;
    }

    // What libpng is handed, whether it writes to memory or to a file.
    struct Prepared {
        png_image header;
        std::vector<std::uint8_t> rgba;
    };

    wendle_shared::Result<Prepared> prepare(texture::ColorImage const& image)
    {
        if (image.width() == 0 || image.height() == 0)
            return fail(ErrorKind::InvalidInput, "An empty image can't be saved as PNG");
        return Prepared { make_header(image), straight_rgba(image) };
    }

} // namespace

wendle_shared::Result<std::vector<std::uint8_t>> encode(texture::ColorImage const& image)
{
    Prepared in = WENDLE_TRY(prepare(image));
    // Room for the largest the file can be, so the image is compressed once
    // rather than once to learn the size and again to keep it.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(in.header);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&in.header, out.data(), &size, 0, in.rgba.data(), 0, nullptr))
        return fail(ErrorKind::Other, std::string("PNG encoding failed: ") + in.header.message);
    out.resize(size);
    return out;
}

wendle_shared::Result<void> write(std::filesystem::path const& path, texture::ColorImage const& image)
{
    Prepared in = WENDLE_TRY(prepare(image));
    // Straight to the file: no buffer the size of the largest PNG the image
    // could make, filled and thrown away each frame of a recording.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return fail(ErrorKind::PermissionDenied, "Couldn't open " + path.string() + " for writing");
    bool const encoded = png_image_write_to_stdio(&in.header, file, 0, in.rgba.data(), 0, nullptr) != 0;
    bool const closed = std::fclose(file) == 0;
    if (!encoded)
        return fail(ErrorKind::Other, std::string("PNG encoding failed: ") + in.header.message);
    if (!closed)
        return fail(ErrorKind::Other, "Couldn't write " + path.string());
    return wendle_shared::ok();
}

wendle_shared::Result<texture::ColorImage> read(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fail(ErrorKind::NotFound, "Couldn't open " + path.string());
    std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    png_image header;
    std::memset(&header, 0, sizeof header);
    header.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&header, data.data(), data.size()))
        return fail(ErrorKind::InvalidData, path.string() + " is not a readable PNG: " + header.message);
    header.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(header));
    if (!png_image_finish_read(&header, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&header);
        return fail(ErrorKind::InvalidData, path.string() + " is damaged: " + header.message);
    }
    return texture::ColorImage::from_rgba_unmultiplied(header.width, header.height, rgba.data());
}

} // namespace gui::png
