#pragma once
// Laid-out text. A LayoutJob (sections of text, each with a format, and how
// to wrap) goes in; a shared Galley comes out, which can be painted many
// times and asked for geometry. Positions inside a galley are char indices
// (Unicode scalar values); the byte-offset conversions bridge to UTF-8 text.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/color.hpp"
#include "gui/math.hpp"
#include "gui/shape.hpp"

namespace gui::galley {

using color::Color32;
using math::Pos2;
using math::Rect;
using math::Vec2;

enum class FamilyKind : std::uint8_t { Proportional, Monospace, Named };

/// A list of fonts tried in order for every character.
struct FontFamily {
    FamilyKind kind = FamilyKind::Proportional;
    std::string name; ///< for Named only

    static FontFamily proportional() { return {}; }
    static FontFamily monospace() { return { FamilyKind::Monospace, {} }; }
    static FontFamily named(std::string name) { return { FamilyKind::Named, std::move(name) }; }
    bool operator==(FontFamily const&) const = default;
    auto operator<=>(FontFamily const&) const = default;
};

struct FontId {
    float size = 14.0f; ///< in points
    FontFamily family;
    bool operator==(FontId const&) const = default;
};

/// The placeholder colour: text laid out in it is painted in the colour given
/// when the galley is painted.
inline constexpr Color32 PLACEHOLDER_COLOR = Color32::from_rgba_premultiplied(64, 254, 0, 128);

struct TextFormat {
    FontId font_id;
    Color32 color = Color32::from_gray(160);
    /// 100..900; drawn through a "wght" axis where the font has one, else 600
    /// and more embolden a face lighter than that.
    float weight = 400.0f;
    /// Set the "opsz" axis to this (points) where the font has one.
    std::optional<float> optical_size;
    /// Slanted: the font's own italic where the family's face is italic, sheared otherwise.
    bool italic = false;
    float extra_letter_spacing = 0.0f;
    /// Row height in points; none uses the font's own.
    std::optional<float> line_height;
    Color32 background = Color32::TRANSPARENT;
    /// None paints the background over the whole row. A value paints a box
    /// only as high as the run's font (its ascent above the baseline, its
    /// descent below), grown by this many points on every side, so a marked
    /// word in a tall row is not a slab.
    std::optional<float> background_expansion;
    shape::Stroke underline;
    shape::Stroke strikethrough;
    /// Raises the text above the baseline (points; negative lowers it).
    float baseline_shift = 0.0f;
    /// The text's language as a BCP 47 tag ("ja", "zh-TW"), empty when unknown:
    /// picks the forms of CJK chars and language-specific shaping.
    std::string language;

    bool operator==(TextFormat const&) const = default;
};

struct LayoutSection {
    /// Horizontal space before the section, in points (first row only).
    float leading_space = 0.0f;
    /// Bytes of the job's text this section covers.
    std::size_t byte_begin = 0;
    std::size_t byte_end = 0;
    TextFormat format;
    bool operator==(LayoutSection const&) const = default;
};

/// How rows sit in the width. Natural follows each paragraph's direction (set
/// by its first strong char): left for left-to-right text, right for
/// right-to-left text.
enum class Align : std::uint8_t { Natural, Left, Center, Right };

struct TextWrapping {
    /// Wrap rows wider than this (points); infinity never wraps.
    float max_width = std::numeric_limits<float>::infinity();
    /// Rows beyond this are cut, and the last row ends in the overflow character.
    std::uint32_t max_rows = std::numeric_limits<std::uint32_t>::max();
    /// Break anywhere (between any two graphemes) instead of between words.
    bool break_anywhere = false;
    /// Ends a cut text; none cuts without a mark.
    std::optional<char32_t> overflow_character = U'\u2026';
    bool operator==(TextWrapping const&) const = default;
};

struct LayoutJob {
    std::string text;
    std::vector<LayoutSection> sections;
    TextWrapping wrap;
    /// Keep line breaks as row breaks; false turns them into spaces.
    bool break_on_newline = true;
    Align halign = Align::Natural;
    /// Distance between tab stops, in points; none puts a stop every four space
    /// widths of the tab's own font. Stops count from the row's start.
    std::optional<float> tab_width;
    /// The first row is at least this tall (points), its text centred in it;
    /// a line of small or absent text keeps the height of its nominal line.
    float first_row_min_height = 0.0f;

    /// Appends text in a format.
    void append(std::string_view text, float leading_space, TextFormat const& format);
    static LayoutJob simple(std::string text, FontId font, Color32 color, float wrap_width);
    static LayoutJob single_line(std::string text, FontId font, Color32 color);
    /// A 64-bit hash of everything that affects the layout.
    std::uint64_t hash() const;
    bool operator==(LayoutJob const&) const = default;
};

/// A long line holds one of these for nearly every char it shows, so it is
/// kept small: the quad is the bitmap's size at the galley's scale, and the
/// bitmap is kept by its place and size in the font atlas.
struct Glyph {
    Pos2 min; ///< the quad's top-left, in points relative to the galley
    Color32 color;
    /// The bitmap's top-left in the font atlas, in texels.
    std::uint32_t atlas_x : 15 = 0;
    std::uint32_t atlas_y : 15 = 0;
    /// Colour bitmaps (emoji) are drawn as they are, only faded.
    std::uint32_t colored : 1 = 0;
    /// The bitmap's size, in texels.
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    /// The quad, in points relative to the galley, for a galley laid out at
    /// `pixels_per_point` (its own `pixels_per_point`).
    Rect rect(float pixels_per_point) const;
    /// The bitmap in font-atlas texels; the tessellator normalises them.
    Rect uv() const;
};

/// A filled rectangle of a row: a background, an underline or a strike-through.
struct Decoration {
    Rect rect;
    Color32 color;
    bool behind_text = false;
};

struct Row {
    Rect rect; ///< relative to the galley
    /// Char indices [char_begin, char_end) shown in this row (the line break excluded).
    std::uint32_t char_begin = 0;
    std::uint32_t char_end = 0;
    /// The row ends in a line break (which belongs to it but has no glyph).
    bool ends_with_newline = false;
    std::vector<Glyph> glyphs;
    std::vector<Decoration> decorations;
    /// X (points, relative to the galley) of the caret before each char
    /// [char_begin, char_end], plus one entry for the end of the row.
    std::vector<float> caret_x;
    /// Sum of the advances of the row's glyphs, in points.
    float advance_width = 0.0f;
    /// Y of the baseline every glyph of the row sits on, relative to the galley.
    float baseline = 0.0f;
    /// The top and bottom of what the row paints (its glyphs and decorations,
    /// which can reach past its rect), relative to the galley; a row made
    /// elsewhere may paint anywhere.
    float ink_top = -std::numeric_limits<float>::infinity();
    float ink_bottom = std::numeric_limits<float>::infinity();
};

class Galley {
public:
    LayoutJob job;
    std::vector<Row> rows;
    /// The area the text covers, relative to its top-left corner.
    Rect rect;
    /// Text was cut by max_rows or a width limit on the last row.
    bool elided = false;
    float pixels_per_point = 1.0f;

    Vec2 size() const { return rect.size(); }
    /// Chars of the job's text.
    std::size_t char_count() const { return m_byte_of_char.empty() ? 0 : m_byte_of_char.size() - 1; }
    bool is_empty() const { return job.text.empty(); }

    /// The caret before char `index` (clamped to the text): a zero-width
    /// rectangle as tall as its row. Chars cut by elision sit at the row's end.
    Rect pos_from_cursor(std::size_t index) const;
    /// The char index nearest to `pos` (relative to the galley).
    std::size_t cursor_from_pos(Vec2 pos) const;
    /// The row holding char `index` (a line break belongs to the row it ends).
    std::size_t row_of(std::size_t index) const;
    /// The index one row up or down, nearest to `x`; at the first (last) row,
    /// up (down) goes to the start (end) of the text.
    std::size_t cursor_up(std::size_t index, std::optional<float> x = std::nullopt) const;
    std::size_t cursor_down(std::size_t index, std::optional<float> x = std::nullopt) const;

    /// Char index of the char holding byte `byte` of the job's text (clamped).
    std::size_t char_index_from_byte(std::size_t byte) const;
    /// Byte offset where char `index` starts (the text's size past the end).
    std::size_t byte_from_char_index(std::size_t index) const;

    /// Set by the layout.
    void set_char_bytes(std::vector<std::uint32_t> byte_of_char) { m_byte_of_char = std::move(byte_of_char); }

private:
    std::size_t nearest_in_row(std::size_t row, float x) const;
    std::vector<std::uint32_t> m_byte_of_char; ///< one per char, plus the text's size
};

} // namespace gui::galley

namespace gui {
using galley::FontFamily;
using galley::FontId;
using galley::Galley;
using galley::LayoutJob;
using galley::TextFormat;
} // namespace gui
