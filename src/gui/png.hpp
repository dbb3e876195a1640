#pragma once
// PNG files of toolkit images: screenshots out, pictures in.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "gui/texture.hpp"
#include "wendle_shared/result.hpp"

namespace gui::png {

/// Encodes the image as an 8-bit RGBA PNG (straight alpha, as the format
/// wants). Fails with the encoder's message.
wendle_shared::Result<std::vector<std::uint8_t>> encode(texture::ColorImage const& image);

/// Writes the image as a PNG file. Fails when the file cannot be written or
/// the image is empty.
wendle_shared::Result<void> write(std::filesystem::path const& path, texture::ColorImage const& image);

/// Reads a PNG file of any colour type into a premultiplied image. Fails with
/// InvalidData for files that are not PNG or are damaged.
wendle_shared::Result<texture::ColorImage> read(std::filesystem::path const& path);

} // namespace gui::png
