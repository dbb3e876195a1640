// Switching a font's ligatures off by renaming the features that make them:
// shapers apply "calt", "clig" and "liga" by default and never "cal_", so the
// glyphs stay one per char while everything else in the font works as before.

#include "wendle_ui/fonts.hpp"

#include <cstring>

namespace wendle_ui::fonts {

namespace {

    // Big-endian reads that refuse to go past the end; every offset is a
    // size_t sum of values below 2^32, so nothing wraps.
    class Reader {
    public:
        explicit Reader(gui::fonts::FontBytes const& bytes)
            : m_data(bytes.data())
            , m_size(bytes.size())
        {
        }

        bool fits(std::size_t at, std::size_t length) const { return at <= m_size && length <= m_size - at; }

        std::optional<std::uint16_t> u16(std::size_t at) const
        {
            if (!fits(at, 2))
                return std::nullopt;
            return static_cast<std::uint16_t>((m_data[at] << 8) | m_data[at + 1]);
        }

        std::optional<std::uint32_t> u32(std::size_t at) const
        {
            if (!fits(at, 4))
                return std::nullopt;
            return (std::uint32_t(m_data[at]) << 24) | (std::uint32_t(m_data[at + 1]) << 16)
                | (std::uint32_t(m_data[at + 2]) << 8) | std::uint32_t(m_data[at + 3]);
        }

        bool tag_at(std::size_t at, char const (&tag)[5]) const
        {
            return fits(at, 4) && std::memcmp(m_data + at, tag, 4) == 0;
        }

    private:
        std::uint8_t const* m_data;
        std::size_t m_size;
    };

    // Where the face's table directory starts: in a collection, at the offset
    // its header lists for the face (the low 16 bits of the index; the high
    // ones name a variable font's instance).
    std::optional<std::size_t> directory_of(Reader const& read, unsigned index)
    {
        if (!read.tag_at(0, "ttcf"))
            return 0;
        std::size_t const face = index & 0xFFFFu;
        auto count = read.u32(8);
        if (!count || face >= *count)
            return std::nullopt;
        auto at = read.u32(12 + 4 * face);
        if (!at)
            return std::nullopt;
        return *at;
    }

    // The offsets of the feature tags to rename, or none when the font can't
    // be read that far.
    std::optional<std::vector<std::size_t>> ligature_tags(Reader const& read, unsigned index)
    {
        auto directory = directory_of(read, index);
        if (!directory)
            return std::nullopt;
        auto tables = read.u16(*directory + 4);
        if (!tables)
            return std::nullopt;
        std::optional<std::size_t> gsub;
        for (std::size_t i = 0; i < *tables && !gsub; ++i) {
            std::size_t const record = *directory + 12 + 16 * i;
            if (!read.fits(record, 16))
                return std::nullopt;
            if (read.tag_at(record, "GSUB"))
                gsub = read.u32(record + 8);
        }
        if (!gsub)
            return std::vector<std::size_t> {};
        auto list_offset = read.u16(*gsub + 6);
        if (!list_offset)
            return std::nullopt;
        std::size_t const list = *gsub + *list_offset;
        auto count = read.u16(list);
        if (!count || !read.fits(list + 2, std::size_t(6) * *count))
            return std::nullopt;
        std::vector<std::size_t> tags;
        for (std::size_t i = 0; i < *count; ++i) {
            std::size_t const record = list + 2 + 6 * i;
            if (read.tag_at(record, "calt") || read.tag_at(record, "clig") || read.tag_at(record, "liga"))
                tags.push_back(record);
        }
        return tags;
    }

} // namespace

FontData unligatured(FontData const& font)
{
    if (!font.bytes)
        return font;
    auto tags = ligature_tags(Reader(*font.bytes), font.index);
    if (!tags || tags->empty())
        return font;
    std::vector<std::uint8_t> copy(font.bytes->data(), font.bytes->data() + font.bytes->size());
    for (std::size_t at : *tags)
        copy[at + 3] = '_';
    return FontData { gui::fonts::FontBytes::owned(std::move(copy)), font.index, font.path };
}

} // namespace wendle_ui::fonts
