/*
 * Saves picture sizes as one section of the index file and reads them back. `pictures` writes a
 * count, then a relative path, width and height for each picture; `read_pictures` must read the
 * same fields in the same order, so a change of layout needs a new PICTURES_VERSION. Paths are
 * relative in the file and absolute in memory.
 */
#include "wendle_core/derived.hpp"

#include "wendle_fs/path.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wendle_core::derived {

uint64_t stored_pixels(float value)
{
    // Converting a NaN, a negative or anything from 2^64 up to an unsigned
    // integer is undefined, so those are settled before the cast.
    if (std::isnan(value) || value <= 0)
        return 0;
    constexpr double LIMIT = 18446744073709551616.0; // 2^64
    // Compared as double, which holds both 2^64 and every float exactly.
    if (static_cast<double>(value) >= LIMIT)
        return std::numeric_limits<uint64_t>::max();
    // 640.9 is stored as 640; 0.5 becomes 0, and `read_pictures` later skips that record.
    return static_cast<uint64_t>(value);
}

std::optional<uint64_t> version_of(wendle_idx::Reading const& reading, uint64_t id)
{
    auto const& table = reading.table();
    auto found = std::ranges::find_if(table, [&](wendle_idx::Where const& where) { return where.id == id; });
    if (found == table.end())
        return std::nullopt;
    return found->version;
}

wendle_idx::Section pictures(std::filesystem::path const& root, PictureSizes const& sizes)
{
    wendle_idx::Section section;
    section.id = PICTURES_SECTION;
    section.version = PICTURES_VERSION;
    // Collected first, because the count precedes the records and must leave out pictures outside
    // `root`.
    std::vector<std::pair<wendle_fs::path::VPath, Size>> inside;
    for (auto const& [path, size] : sizes) {
        if (auto relative = wendle_fs::path::VPath::from_abs(root, path))
            inside.emplace_back(std::move(*relative), size);
    }
    wendle_idx::bytes::put_uint(section.bytes, inside.size());
    for (auto const& [relative, size] : inside) {
        wendle_idx::bytes::put_str(section.bytes, relative.text());
        wendle_idx::bytes::put_uint(section.bytes, stored_pixels(size.width));
        wendle_idx::bytes::put_uint(section.bytes, stored_pixels(size.height));
    }
    return section;
}

PictureSizes read_pictures(wendle_idx::Reading const& reading, std::filesystem::path const& root)
{
    auto found = reading.section(PICTURES_SECTION);
    if (!found || version_of(reading, PICTURES_SECTION) != PICTURES_VERSION)
        return {};
    // A reference, since each read moves the reader on to the next value.
    auto& reader = found->reader;
    auto count = reader.uint();
    if (!count)
        return {};
    PictureSizes sizes;
    // The stored count is only an upper bound: a count too large ends at the first failed read.
    for (uint64_t record = 0; record < *count; ++record) {
        auto path = reader.str();
        // Each read runs only if the one before succeeded, so testing `height` covers all three.
        auto width = path ? reader.uint() : std::nullopt;
        auto height = width ? reader.uint() : std::nullopt;
        if (!height)
            break;
        // Skipped only after all three fields are read, which leaves the reader at the next
        // record.
        if (*width == 0 || *height == 0)
            continue;
        // The file may have been written by anyone who can write the vault:
        // a path that climbs out of it or is absolute names no picture here.
        auto relative = wendle_fs::path::VPath::parse(*path);
        // The parsed path must also equal the stored text, so a path that parsing would alter is
        // skipped.
        if (!relative || relative->text() != *path)
            continue;
        sizes.emplace_back(relative->to_abs(root), Size { static_cast<float>(*width), static_cast<float>(*height) });
    }
    return sizes;
}

} // namespace wendle_core::derived
