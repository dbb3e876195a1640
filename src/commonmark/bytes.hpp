#pragma once

// Byte searches on the parser's hottest paths. Most lines and text runs are
// short, so a library call per search costs more than the search; these
// look at 16 bytes at a time in line and fall back to plain loops for the
// tail. They never read outside [from, to).

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace commonmark::detail {

/// The first line feed or carriage return in [from, to), or `to`.
inline uint32_t find_line_break(char const* data, uint32_t from, uint32_t to)
{
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i ret = _mm_set1_epi8('\r');
    while (to - from >= 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<__m128i const*>(data + from));
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(chunk, feed), _mm_cmpeq_epi8(chunk, ret));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0)
            return from + static_cast<uint32_t>(std::countr_zero(mask));
        from += 16;
    }
#endif
    for (; from < to; ++from)
        if (data[from] == '\n' || data[from] == '\r')
            return from;
    return to;
}

/// The first byte in [from, to) that is not a space (U+0020), or `to`.
inline uint32_t find_not_space(char const* data, uint32_t from, uint32_t to)
{
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    while (to - from >= 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<__m128i const*>(data + from));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, space))) ^ 0xffffu;
        if (mask != 0)
            return from + static_cast<uint32_t>(std::countr_zero(mask));
        from += 16;
    }
#endif
    for (; from < to; ++from)
        if (data[from] != ' ')
            return from;
    return to;
}

/// The first byte in [from, to) that `table` marks, or `to`. The table may
/// mark only bytes that can ever start an inline construct (the ones compared
/// below), so a 16-byte block without any of them is skipped whole.
inline uint32_t find_marked(char const* data, uint32_t from, uint32_t to, bool const* table)
{
#if defined(__SSE2__)
    while (to - from >= 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<__m128i const*>(data + from));
        auto is = [&](char c) { return _mm_cmpeq_epi8(chunk, _mm_set1_epi8(c)); };
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_or_si128(is('\n'), is('\\')), _mm_or_si128(is('`'), is('&'))),
            _mm_or_si128(_mm_or_si128(is('<'), is('*')), _mm_or_si128(is('_'), is('['))));
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_or_si128(is(']'), is('!')), _mm_or_si128(is('~'), is('$'))));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        while (mask != 0) {
            uint32_t at = from + static_cast<uint32_t>(std::countr_zero(mask));
            if (table[static_cast<unsigned char>(data[at])])
                return at;
            mask &= mask - 1;
        }
        from += 16;
    }
#endif
    for (; from < to; ++from)
        if (table[static_cast<unsigned char>(data[from])])
            return from;
    return to;
}

/// The first i in [from, to) where bytes `a` and `b` stand at i and i + 1
/// (both before `to`), or `to`.
inline uint32_t find_pair(char const* data, uint32_t from, uint32_t to, char a, char b)
{
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    while (to - from >= 17) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<__m128i const*>(data + from));
        __m128i next = _mm_loadu_si128(reinterpret_cast<__m128i const*>(data + from + 1));
        __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0)
            return from + static_cast<uint32_t>(std::countr_zero(mask));
        from += 16;
    }
#endif
    for (; from + 1 < to; ++from)
        if (data[from] == a && data[from + 1] == b)
            return from;
    return to;
}

/// How many bytes equal to `c` follow from `from` on, stopping at `to`.
inline uint32_t count_run(char const* data, uint32_t from, uint32_t to, char c)
{
    uint32_t start = from;
    const uint64_t pattern = 0x0101010101010101ULL * static_cast<unsigned char>(c);
    while (to - from >= 8) {
        uint64_t word;
        std::memcpy(&word, data + from, 8);
        uint64_t diff = word ^ pattern;
        if (diff != 0) {
            // The lowest differing byte in memory order ends the run.
            if constexpr (std::endian::native == std::endian::little)
                return from + static_cast<uint32_t>(std::countr_zero(diff) / 8) - start;
            break;
        }
        from += 8;
    }
    while (from < to && data[from] == c)
        ++from;
    return from - start;
}

} // namespace commonmark::detail
