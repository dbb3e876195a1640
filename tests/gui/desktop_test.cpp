/*
 * Builds XSETTINGS property bytes by hand and checks that xsettings_integer finds an integer
 * setting in them by name. Property writes a 12-byte header, then appends one setting per call and
 * keeps the header's count in step, so calls can be chained. The test reads the result in both
 * byte orders, and also with a text setting, a missing name, a cut value, empty input and an
 * unknown order byte.
 */
#include "gui/platform/desktop.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace desktop_tests {

using gui::platform::sdl::xsettings_integer;

// An XSETTINGS property's bytes, as a settings manager writes them.
class Property {
public:
    explicit Property(bool big)
        : m_big(big)
    {
        // The order byte is followed by three bytes of padding. With the two numbers below, the
        // header is 12 bytes long and the count sits at offset 8, where counted() rewrites it.
        m_bytes = { static_cast<std::uint8_t>(big ? 1 : 0), 0, 0, 0 };
        number(7, 4); // serial
        number(0, 4); // settings, counted as they are added
    }
    Property& integer(std::string const& name, std::int32_t value)
    {
        head(0, name);
        number(static_cast<std::uint32_t>(value), 4);
        return counted();
    }
    Property& text(std::string const& name, std::string const& value)
    {
        head(1, name);
        number(static_cast<std::uint32_t>(value.size()), 4);
        padded(value);
        return counted();
    }
    Property& color(std::string const& name)
    {
        head(2, name);
        for (int i = 0; i < 4; ++i)
            number(0xffff, 2);
        return counted();
    }
    std::vector<std::uint8_t> bytes(std::size_t cut = 0) const
    {
        return { m_bytes.begin(), m_bytes.end() - static_cast<std::ptrdiff_t>(cut) };
    }

private:
    void number(std::uint32_t v, std::size_t size, std::size_t at = SIZE_MAX)
    {
        for (std::size_t i = 0; i < size; ++i) {
            // Brings the byte due at position i to the bottom. For size 4 the big-endian shifts
            // are 24, 16, 8, 0 and the little-endian ones 0, 8, 16, 24.
            std::size_t const shift = 8 * (m_big ? size - 1 - i : i);
            auto const byte = static_cast<std::uint8_t>((v >> shift) & 0xff);
            if (at == SIZE_MAX)
                m_bytes.push_back(byte);
            else
                m_bytes[at + i] = byte;
        }
    }
    void padded(std::string const& s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        // Pads by the size of the whole buffer, which works because each setting starts on a
        // multiple of 4: the 13 letters of "Net/ThemeName" get three zeros, the 12 of
        // "Adwaita-dark" none.
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    void head(std::uint8_t type, std::string const& name)
    {
        m_bytes.push_back(type);
        m_bytes.push_back(0);
        // The length is that of the name alone, without the zeros padded() adds after it.
        number(static_cast<std::uint32_t>(name.size()), 2);
        padded(name);
        number(1, 4); // last change's serial
    }
    Property& counted()
    {
        number(++m_count, 4, 8);
        return *this;
    }

    bool m_big;
    std::uint32_t m_count = 0;
    std::vector<std::uint8_t> m_bytes;
};

TEST(XSettings, TheDoubleClickTimeIsFoundAmongOtherSettingsInEitherByteOrder)
{
    for (bool big : { false, true }) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        Property p(big);
        p.text("Net/ThemeName", "Adwaita-dark").color("Gtk/Color").integer("Net/DoubleClickTime", 550);
        p.integer("Net/CursorBlinkTime", 1200);
        EXPECT_EQ(xsettings_integer(p.bytes(), "Net/DoubleClickTime"), 550);
        EXPECT_EQ(xsettings_integer(p.bytes(), "Net/CursorBlinkTime"), 1200);
        EXPECT_EQ(xsettings_integer(p.bytes(), "Net/DndDragThreshold"), std::nullopt) << "not there";
        EXPECT_EQ(xsettings_integer(p.bytes(), "Net/ThemeName"), std::nullopt) << "a text, not a number";
        // Cut inside the blink time's value: what comes before still reads.
        EXPECT_EQ(xsettings_integer(p.bytes(2), "Net/DoubleClickTime"), 550);
        EXPECT_EQ(xsettings_integer(p.bytes(2), "Net/CursorBlinkTime"), std::nullopt);
    }
    EXPECT_EQ(xsettings_integer({}, "Net/DoubleClickTime"), std::nullopt);
    std::vector<std::uint8_t> odd = Property(false).integer("Net/DoubleClickTime", 400).bytes();
    odd[0] = 9;
    EXPECT_EQ(xsettings_integer(odd, "Net/DoubleClickTime"), std::nullopt) << "no such byte order";
}

} // namespace desktop_tests
