/*
 * Builds layout jobs, hashes them for the cache, and answers caret questions about a finished
 * galley. Jobs grow through append(), which ties each format to a byte range of the text. Caret
 * movement goes through row_of() to find a row and nearest_in_row() to find a place in it, so both
 * need rows in char order with filled caret_x. Byte conversions rest on the table given to
 * set_char_bytes().
 */
#include "gui/galley.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace gui::galley {

namespace {

    /// Keys the galley cache: a word at a time, since every frame hashes
    /// the job of each line in view and a byte-at-a-time hash was most of a
    /// cached layout's cost. Collisions cost only a miss: the cache compares
    /// the jobs themselves.
    class Hasher {
    public:
        // Whole words are mixed first, then the 0 to 7 bytes left over, with their count in the
        // top byte. Eleven bytes give one word and a tail of three marked 3, so trailing zero
        // bytes still change the hash. An empty input also mixes one word.
        void bytes(void const* data, std::size_t n)
        {
            auto const* p = static_cast<unsigned char const*>(data);
            std::size_t i = 0;
            for (; i + 8 <= n; i += 8) {
                std::uint64_t word;
                std::memcpy(&word, p + i, sizeof word);
                mix(word);
            }
            std::uint64_t tail = 0;
            if (i < n)
                std::memcpy(&tail, p + i, n - i);
            mix(tail ^ (std::uint64_t { n - i } << 56));
        }
        void f32(float v) { mix(std::bit_cast<std::uint32_t>(v)); }
        void u64(std::uint64_t v) { mix(v); }
        void color(Color32 c) { mix((std::uint64_t(c.r) << 24) | (c.g << 16) | (c.b << 8) | c.a); }
        // Multiplication carries bits only upward, so the shifts fold the high half back into the
        // low bits. m_h itself stays as it was.
        std::uint64_t value() const
        {
            std::uint64_t h = m_h;
            h ^= h >> 33;
            h *= 0xff51afd7ed558ccdull;
            h ^= h >> 33;
            return h;
        }

    private:
        void mix(std::uint64_t v)
        {
            m_h = (m_h ^ (v * 0x9e3779b97f4a7c15ull)) * 0x100000001b3ull;
            m_h ^= m_h >> 29;
        }

        std::uint64_t m_h = 0xcbf29ce484222325ull;
    };

} // namespace

// The range is read from the text's size before and after the append: "ab" then "cde" gives [0, 2)
// and [2, 5). Changing text directly would leave the sections out of step with it.
void LayoutJob::append(std::string_view more, float leading_space, TextFormat const& format)
{
    LayoutSection section;
    section.leading_space = leading_space;
    section.byte_begin = text.size();
    text.append(more);
    section.byte_end = text.size();
    section.format = format;
    sections.push_back(std::move(section));
}

LayoutJob LayoutJob::simple(std::string text, FontId font, Color32 color, float wrap_width)
{
    LayoutJob job;
    TextFormat format;
    format.font_id = std::move(font);
    format.color = color;
    job.append(text, 0.0f, format);
    job.wrap.max_width = wrap_width;
    return job;
}

// Infinite width stops wrapping and the flag stops line breaks, so neither can start a second row.
LayoutJob LayoutJob::single_line(std::string text, FontId font, Color32 color)
{
    LayoutJob job = simple(std::move(text), std::move(font), color, std::numeric_limits<float>::infinity());
    job.break_on_newline = false;
    return job;
}

// Whatever changes the layout must be fed here, or jobs that differ in it share a hash. An unset
// optional goes in as -1, which keeps it apart from one set to 0.
std::uint64_t LayoutJob::hash() const
{
    Hasher h;
    h.u64(text.size());
    h.bytes(text.data(), text.size());
    for (LayoutSection const& s : sections) {
        h.f32(s.leading_space);
        h.u64(s.byte_begin);
        h.u64(s.byte_end);
        TextFormat const& f = s.format;
        h.f32(f.font_id.size);
        h.u64(static_cast<std::uint64_t>(f.font_id.family.kind));
        h.bytes(f.font_id.family.name.data(), f.font_id.family.name.size());
        h.u64(0xff);
        h.color(f.color);
        h.f32(f.weight);
        h.f32(f.optical_size.value_or(-1.0f));
        h.u64(f.italic);
        h.f32(f.extra_letter_spacing);
        h.f32(f.line_height.value_or(-1.0f));
        h.color(f.background);
        h.f32(f.background_expansion.value_or(-1.0f));
        h.f32(f.underline.width);
        h.color(f.underline.color);
        h.f32(f.strikethrough.width);
        h.color(f.strikethrough.color);
        h.f32(f.baseline_shift);
        h.bytes(f.language.data(), f.language.size());
        h.u64(0xff);
    }
    h.f32(wrap.max_width);
    h.u64(wrap.max_rows);
    h.u64(wrap.break_anywhere);
    // 0xFFFFFFFF lies outside Unicode, so no real overflow character hashes like none.
    h.u64(wrap.overflow_character.value_or(0xFFFFFFFF));
    h.u64(break_on_newline);
    h.u64(static_cast<std::uint64_t>(halign));
    h.f32(tab_width.value_or(-1.0f));
    h.f32(first_row_min_height);
    return h.value();
}

std::size_t Galley::row_of(std::size_t index) const
{
    if (rows.empty())
        return 0;
    // Finds the first row starting after index and steps back one. With rows starting at 0, 5 and
    // 9, index 5 gives row 1, and a line break at 4 stays in row 0. An index past the text gives
    // the last row.
    auto it = std::upper_bound(
        rows.begin(), rows.end(), index, [](std::size_t i, Row const& row) { return i < row.char_begin; });
    return it == rows.begin() ? 0 : static_cast<std::size_t>(it - rows.begin()) - 1;
}

static_assert(sizeof(Glyph) == 20, "a long line holds a glyph for nearly every char");

Rect Glyph::rect(float pixels_per_point) const
{
    return Rect::from_min_size(
        min, { static_cast<float>(width) / pixels_per_point, static_cast<float>(height) / pixels_per_point });
}

Rect Glyph::uv() const
{
    return Rect::from_min_size({ static_cast<float>(atlas_x), static_cast<float>(atlas_y) },
        { static_cast<float>(width), static_cast<float>(height) });
}

Rect Galley::pos_from_cursor(std::size_t index) const
{
    if (rows.empty())
        return { { 0, 0 }, { 0, 0 } };
    index = std::min(index, char_count());
    Row const& row = rows[row_of(index)];
    // The row's last caret is the fallback for an index beyond char_end, such as a char cut by
    // elision. back() needs caret_x to hold at least one entry.
    float x = row.caret_x.back();
    if (index >= row.char_begin && index <= row.char_end)
        x = row.caret_x[index - row.char_begin];
    return { { x, row.rect.min.y }, { x, row.rect.max.y } };
}

// Looks at every caret instead of searching by halves, since x need not rise with the index in
// right-to-left text. On a tie the lower index wins.
std::size_t Galley::nearest_in_row(std::size_t r, float x) const
{
    Row const& row = rows[r];
    std::size_t best = 0;
    float best_distance = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < row.caret_x.size(); ++i) {
        float d = std::abs(row.caret_x[i] - x);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return row.char_begin + best;
}

std::size_t Galley::cursor_from_pos(Vec2 pos) const
{
    if (rows.empty())
        return 0;
    std::size_t r = 0;
    // Only row bottoms are compared, so a point above the text lands in the first row, one below
    // it in the last, and one in a gap in the row under the gap.
    while (r + 1 < rows.size() && pos.y >= rows[r].rect.max.y)
        ++r;
    return nearest_in_row(r, pos.x);
}

// A caller that passes the same x for several steps keeps its column across a short row; without
// x, each step starts from the caret's current place.
std::size_t Galley::cursor_up(std::size_t index, std::optional<float> x) const
{
    std::size_t r = row_of(index);
    if (r == 0)
        return 0;
    return nearest_in_row(r - 1, x.value_or(pos_from_cursor(index).min.x));
}

std::size_t Galley::cursor_down(std::size_t index, std::optional<float> x) const
{
    std::size_t r = row_of(index);
    if (r + 1 >= rows.size())
        return char_count();
    return nearest_in_row(r + 1, x.value_or(pos_from_cursor(index).min.x));
}

std::size_t Galley::char_index_from_byte(std::size_t byte) const
{
    if (m_byte_of_char.empty())
        return 0;
    // A byte inside a multi-byte char gives that char: for "aé" the table is 0, 1, 3, and byte 2
    // gives index 1.
    auto it = std::upper_bound(m_byte_of_char.begin(), m_byte_of_char.end(), byte);
    std::size_t index = it == m_byte_of_char.begin() ? 0 : static_cast<std::size_t>(it - m_byte_of_char.begin()) - 1;
    return std::min(index, char_count());
}

std::size_t Galley::byte_from_char_index(std::size_t index) const
{
    if (m_byte_of_char.empty())
        return 0;
    return m_byte_of_char[std::min(index, m_byte_of_char.size() - 1)];
}

} // namespace gui::galley
