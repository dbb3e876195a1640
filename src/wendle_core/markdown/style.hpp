#pragma once

#include <cstddef>
#include <cstdint>

namespace wendle_core::markdown {

/// The style flags of a run of bytes in a line. Readers test the bit values
/// directly, so they are fixed: bits 18 to 31 are never set.
class Style {
public:
    static constexpr uint32_t STRONG = 0x1;
    static constexpr uint32_t EMPHASIS = 0x2;
    static constexpr uint32_t STRIKE = 0x4;
    static constexpr uint32_t CODE = 0x8;
    static constexpr uint32_t HIGHLIGHT = 0x10;
    static constexpr uint32_t LINK = 0x20;
    static constexpr uint32_t URL = 0x40;
    static constexpr uint32_t WIKI = 0x80;
    static constexpr uint32_t TAG = 0x100;
    static constexpr uint32_t MARKUP = 0x200;
    static constexpr uint32_t MARKER = 0x400;
    static constexpr uint32_t DONE = 0x800;
    static constexpr uint32_t INFO = 0x1000;
    static constexpr uint32_t KEY = 0x2000;
    static constexpr uint32_t UNDERLINE = 0x4000;
    static constexpr uint32_t LOOK = 0x8000;
    static constexpr uint32_t MATH = 0x10000;
    static constexpr uint32_t FOOTNOTE = 0x20000;
    static constexpr uint32_t ALL = 0x3FFFF;

    constexpr Style(uint32_t bits = 0)
        : m_bits(bits)
    {
    }
    constexpr operator uint32_t() const { return m_bits; }
    constexpr uint32_t bits() const { return m_bits; }
    constexpr bool has(uint32_t bits) const { return (m_bits & bits) != 0; }
    constexpr Style& operator|=(uint32_t bits)
    {
        m_bits |= bits;
        return *this;
    }

private:
    uint32_t m_bits;
};

static_assert(sizeof(Style) == 4);

/// A half-open byte range [start, end).
struct ByteRange {
    size_t start = 0;
    size_t end = 0;

    bool operator==(ByteRange const&) const = default;
};

} // namespace wendle_core::markdown
