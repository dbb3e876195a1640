/*
 * Builds pictures in memory and returns the bytes of a complete file in a std::string, with
 * nothing written to disk. PNG, JPEG, GIF and WebP come from encoders, while BMP is put together
 * byte by byte. The functions share no state, so they can be called in any order. Pixels are plain
 * filler, since width, height and header layout are what a caller chooses.
 */
#pragma once
// Real picture files of a chosen size, made by each format's own encoder,
// for reading their headers back.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <webp/encode.h>

#include "gui/png.hpp"

namespace picture_files {

inline std::string png(int width, int height)
{
    gui::ColorImage image(
        static_cast<std::size_t>(width), static_cast<std::size_t>(height), gui::Color32::from_rgb(200, 80, 40));
    // A failed encode gives an empty string rather than an error.
    auto bytes = gui::png::encode(image);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

/// With `padding` bytes of comment before the frame header, so it lies past
/// the first buffer's worth of the file.
inline std::string jpeg(int width, int height, std::size_t padding = 0)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr jerr {};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The library allocates and grows this buffer; out and size are final only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Markers of at most 65,533 bytes each.
    for (std::size_t left = padding; left > 0;) {
        // Comment markers must come after jpeg_start_compress and before the first scanline. A
        // padding of 130000 becomes markers of 60000, 60000 and 10000 bytes; 0 writes none.
        std::size_t const n = std::min<std::size_t>(left, 60000);
        std::vector<JOCTET> comment(n, 'x');
        jpeg_write_marker(&cinfo, JPEG_COM, comment.data(), static_cast<unsigned>(n));
        left -= n;
    }
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3, 128);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied before the free below, because destroying the compressor does not release the memory
    // destination's buffer.
    std::string bytes(reinterpret_cast<char const*>(out), size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

inline std::string gif(int width, int height)
{
    std::string bytes;
    auto write = [](GifFileType* file, GifByteType const* data, int length) {
        // UserData is the pointer given to EGifOpen, so the string must outlive the file handle.
        // Returning the full length reports success to the library.
        static_cast<std::string*>(file->UserData)->append(reinterpret_cast<char const*>(data), length);
        return length;
    };
    int error = 0;
    GifFileType* file = EGifOpen(&bytes, write, &error);
    if (!file)
        return {};
    GifColorType colours[2] = { { 0, 0, 0 }, { 255, 255, 255 } };
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifSetGifVersion(file, true);
    EGifPutScreenDesc(file, width, height, 1, 0, map);
    EGifPutImageDesc(file, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(width), 1);
    for (int y = 0; y < height; ++y)
        EGifPutLine(file, line.data(), width);
    // Closing writes the GIF trailer, so the bytes are complete only after this call.
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return bytes;
}

inline std::string webp(int width, int height, bool lossless)
{
    // The filler of 150 goes into alpha too, so the picture is not opaque.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height) * 4, 150);
    std::uint8_t* out = nullptr;
    std::size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out)
                                : WebPEncodeRGBA(rgba.data(), width, height, width * 4, 80.0f, &out);
    std::string bytes(reinterpret_cast<char const*>(out), size);
    WebPFree(out);
    return bytes;
}

/// A 24-bit picture stored bottom up, or top down (a negative height).
inline std::string bmp(int width, int height, bool top_down = false)
{
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
    std::size_t const stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::size_t const pixels = stride * static_cast<std::size_t>(height);
    std::string b;
    auto u16 = [&](std::uint32_t v) {
        b += static_cast<char>(v & 0xff);
        b += static_cast<char>((v >> 8) & 0xff);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    b += "BM";
    // File size: the 14-byte file header, the 40-byte info header and the pixels. A 5 by 2 picture
    // has 54 + 32 = 86.
    u32(static_cast<std::uint32_t>(54 + pixels));
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<std::uint32_t>(width));
    // Height is passed in positive and negated only here: 2 becomes -2, stored as FE FF FF FF.
    u32(static_cast<std::uint32_t>(top_down ? -height : height));
    u16(1);
    u16(24);
    // The last six info fields, 24 bytes that complete the 40; zero compression means plain RGB.
    for (int i = 0; i < 6; ++i)
        u32(0);
    b.append(pixels, '\x7f');
    return b;
}

} // namespace picture_files
