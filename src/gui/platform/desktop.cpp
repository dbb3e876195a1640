/*
 * Finds one integer setting by name in the bytes of an XSETTINGS property. A bounds-checked cursor
 * reads the header, then walks the records in order, because where a record ends is known only
 * from its own fields. A read that would pass the end stops the search with no value.
 */
#include "gui/platform/desktop.hpp"

namespace gui::platform::sdl {

namespace {

    // Reads the property's numbers in the byte order its first byte names.
    class Reader {
    public:
        Reader(std::span<const std::uint8_t> data, bool big_endian)
            : m_data(data)
            , m_big(big_endian)
        {
        }
        bool skip(std::size_t n)
        {
            // m_at never passes the size, so this subtraction can't wrap, while a sum of m_at and
            // a huge n could.
            if (m_data.size() - m_at < n)
                return false;
            m_at += n;
            return true;
        }
        std::optional<std::uint32_t> number(std::size_t bytes)
        {
            if (m_data.size() - m_at < bytes)
                return std::nullopt;
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < bytes; ++i) {
                // Takes the most significant byte first in either order: the bytes 01 02 give
                // 0x0102 (258) as big-endian and 0x0201 (513) as little-endian.
                std::uint32_t const byte = m_data[m_at + (m_big ? i : bytes - 1 - i)];
                v = (v << 8) | byte;
            }
            m_at += bytes;
            return v;
        }
        std::optional<std::string_view> text(std::size_t length)
        {
            if (m_data.size() - m_at < length)
                return std::nullopt;
            // The view points into the caller's bytes and is valid only as long as they are.
            std::string_view t(reinterpret_cast<char const*>(m_data.data() + m_at), length);
            m_at += length;
            return t;
        }
        // Names and strings are padded to a multiple of four bytes.
        bool pad(std::size_t length) { return skip((4 - length % 4) % 4); }

    private:
        std::span<const std::uint8_t> m_data;
        std::size_t m_at = 0;
        bool m_big = false;
    };

    enum : std::uint8_t { INTEGER = 0, STRING = 1, COLOR = 2 };

} // namespace

std::optional<std::int32_t> xsettings_integer(std::span<const std::uint8_t> data, std::string_view name)
{
    if (data.empty() || data[0] > 1)
        return std::nullopt;
    Reader in(data, data[0] == 1);
    std::optional<std::uint32_t> count;
    if (!in.skip(4) || !in.number(4) || !(count = in.number(4)))
        return std::nullopt;
    // The count comes from the data, but a record can't be read without bytes, so one that is too
    // large ends at the end of the data.
    for (std::uint32_t i = 0; i < *count; ++i) {
        std::optional<std::uint32_t> type = in.number(1);
        std::optional<std::uint32_t> length;
        if (!type || !in.skip(1) || !(length = in.number(2)))
            return std::nullopt;
        std::optional<std::string_view> const setting = in.text(*length);
        // A name of 5 bytes is followed by 3 of padding, one of 8 by none. The number after it is
        // read only to get past it.
        if (!setting || !in.pad(*length) || !in.number(4))
            return std::nullopt;
        switch (*type) {
        case INTEGER: {
            std::optional<std::uint32_t> const value = in.number(4);
            if (!value)
                return std::nullopt;
            if (*setting == name)
                return static_cast<std::int32_t>(*value);
            break;
        }
        case STRING: {
            std::optional<std::uint32_t> const size = in.number(4);
            if (!size || !in.skip(*size) || !in.pad(*size))
                return std::nullopt;
            // The name was found with another type, so there is no integer to give and no reason
            // to read on.
            if (*setting == name)
                return std::nullopt;
            break;
        }
        case COLOR:
            if (!in.skip(8))
                return std::nullopt;
            if (*setting == name)
                return std::nullopt;
            break;
        default:
            return std::nullopt; // a kind of value whose length we can't know
        }
    }
    return std::nullopt;
}

} // namespace gui::platform::sdl
