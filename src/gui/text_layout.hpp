#pragma once
// The passes of the text layout (Fonts::layout_uncached), named so each can be
// read and tested on its own. Positions are char indices into the job's text;
// widths are pixels.

#include <unicode/utypes.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/fonts.hpp"

namespace gui::fonts::text_layout {

/// The text as ICU reads it, with the maps between chars and UTF-16 units.
struct Utf16 {
    explicit Utf16(std::u32string const& chars);
    /// Made anew for `chars`, in the room already held.
    void assign(std::u32string const& chars);
    std::vector<UChar> units;
    std::vector<std::size_t> unit_of_char; ///< one per char, plus the end
    std::vector<std::size_t> char_of_unit; ///< one per unit, plus the end
};

/// Where a row may start (`line`) or a grapheme starts, by char index:
/// `out` gets one flag per char of `chars` and one for its end.
void find_breaks(Utf16 const& text, std::u32string const& chars, bool line, std::vector<char>& out);

/// The job's text as chars.
struct Chars {
    /// As shaped: line breaks are spaces when the job doesn't keep them.
    std::u32string text;
    std::vector<std::uint32_t> byte_of; ///< one per char, plus the text's size
    std::vector<std::uint32_t> section_of; ///< one per char
};

/// Decodes the job's text (damaged UTF-8 gives replacement chars).
Chars decode(galley::LayoutJob const& job);
/// The same into `chars`, in the room its text and sections hold already
/// (the byte offsets are made anew: they go to the galley).
void decode(galley::LayoutJob const& job, Chars& chars);

/// Chars [begin, end) of one section, face and bidi level, shaped together;
/// or a tab, which is never shaped: its width depends on where it falls.
struct Run {
    std::size_t begin, end;
    std::uint32_t section;
    int face;
    std::uint8_t level;
    std::vector<ShapedGlyph> glyphs;
    bool tab = false;
};

/// A row to place: chars [begin, end), and whether a line break ends it.
struct Plan {
    std::size_t begin, end;
    bool newline;
};

/// Where a tab at `x` ends: the next stop past it, stops every `interval`.
float next_tab_stop(float x, float interval);

/// What row breaking needs, per char (all as long as `text`, the flags one longer).
struct BreakInput {
    std::u32string const& text;
    std::vector<float> const& advance;
    std::vector<float> const& leading;
    /// The distance between tab stops at a tab, 0 at any other char.
    std::vector<float> const& tab_interval;
    std::vector<char> const& graphemes; ///< a grapheme starts at the index
    std::vector<char> const& breaks; ///< a row may start at the index
    float max_width;

    /// The width of char `i` when it starts `x` from the row's start: a tab
    /// reaches the next stop, anything else its advance.
    float width_at(std::size_t i, float x) const;
};

/// Rows of at most `max_width`, breaking at the last opportunity that fits and
/// inside a word only when no opportunity does; spaces may hang past the edge.
/// Every line break ends a row.
std::vector<Plan> break_rows(BreakInput const& in);

} // namespace gui::fonts::text_layout
