#pragma once
// A picture's size in pixels from the start of its file, without decoding
// it: PNG, JPEG, GIF, WebP, BMP and AVIF say it in their headers. The bytes
// are anyone's: every length read is bounded by what is there.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "wendle_fs/fs.hpp"

namespace wendle_fs::picture_header {

/// How much of a picture is read from the file at a time.
inline constexpr std::size_t HEADER_BUFFER = 8192;

/// Width and height in pixels.
using Dimensions = std::pair<std::uint32_t, std::uint32_t>;

/// The size the header of the picture in `file` gives, read from where the
/// file stands through a buffer of HEADER_BUFFER bytes, only as far as the
/// format needs. None for another format, a header cut short or damaged, a
/// zero side, or a failed read.
std::optional<Dimensions> dimensions(wendle_fs::FsFile& file);
/// The same of a picture held whole in memory.
std::optional<Dimensions> dimensions(std::string_view bytes);

} // namespace wendle_fs::picture_header
