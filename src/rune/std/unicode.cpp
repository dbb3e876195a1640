/*
 * Looks up character properties and case mappings for single code points by binary search in the
 * tables included from char_tables.inc, so those tables must stay sorted, and the ranges must not
 * overlap.
 */
#include "rune/std/unicode.hpp"

#include "rune/utf8.hpp"

#include <algorithm>
#include <span>

namespace rune::stdlib::unicode {

namespace {

    struct CodeRange {
        char32_t low;
        char32_t high;
    };

    struct CaseMapping {
        char32_t from;
        char32_t to[3];
    };

#include "rune/std/char_tables.inc"

    bool in(std::span<CodeRange const> ranges, char32_t c)
    {
        // Finds the first range that starts above `v`, so the one before it is the sole candidate.
        // With ranges 10-20 and 30-40, 25 picks 10-20 and fails `25 <= 20`; 5 has no range before
        // it.
        auto const* it = std::upper_bound(
            ranges.data(), ranges.data() + ranges.size(), c, [](char32_t v, CodeRange const& r) { return v < r.low; });
        return it != ranges.data() && c <= (it - 1)->high;
    }

    void append_mapped(std::span<CaseMapping const> table, std::string& out, char32_t c)
    {
        auto const* it = std::lower_bound(
            table.data(), table.data() + table.size(), c, [](CaseMapping const& m, char32_t v) { return m.from < v; });
        // `lower_bound` can stop at a larger `from`, hence the equality test. A character without
        // a mapping is appended unchanged.
        if (it == table.data() + table.size() || it->from != c) {
            utf8::append(out, c);
            return;
        }
        // One character may map to up to three; zero marks an unused slot.
        for (char32_t to : it->to) {
            if (to != 0)
                utf8::append(out, to);
        }
    }

} // namespace

bool alphabetic(char32_t c)
{
    return in(ALPHABETIC, c);
}

bool lowercase(char32_t c)
{
    return in(LOWERCASE, c);
}

bool uppercase(char32_t c)
{
    return in(UPPERCASE, c);
}

bool numeric(char32_t c)
{
    return in(NUMERIC, c);
}

void append_lower(std::string& out, char32_t c)
{
    append_mapped(TO_LOWER, out, c);
}

void append_upper(std::string& out, char32_t c)
{
    append_mapped(TO_UPPER, out, c);
}

} // namespace rune::stdlib::unicode
