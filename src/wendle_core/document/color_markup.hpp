#pragma once

#include "rope/rope.hpp"
#include "wendle_core/document/types.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_core::markdown {
struct LineInfo;
}

namespace wendle_core::document {

/// The tag that closes every colour span this document writes.
inline constexpr std::string_view COLOR_CLOSE_TAG = "</span>";

/// The opening tag written for a colour: <span style="color: COLOUR">.
std::string color_open_tag(std::string_view color);

/// True when the tag written for the colour reads back as colour markup. A
/// colour holding a quote, an angle bracket or a control char, or one the
/// tag reader does not take as a colour, would leave a "</span>" without a
/// partner, so the colour command writes nothing for it.
bool writable_color(std::string_view color);

/// How a line takes colour.
enum class ColorScope : uint8_t {
    Skip = 0,
    /// Coloured as one piece of text.
    Text = 1,
    /// A pipe-table row whose cells are coloured one by one.
    TableRow = 2,
};

/// How a line takes colour, from its parse entry (null for a line past the
/// parsed lines) and its content (its text without line breaks). Rules,
/// code, front matter, table separators, underlines, display math and
/// column or alignment fences are skipped.
ColorScope colored_as(markdown::LineInfo const* info, std::string_view content);

/// A rewritten piece of text and the byte range of its selected text inside
/// it, tags excluded.
struct ColoredPiece {
    std::string text;
    size_t start = 0;
    size_t end = 0;
};

/// Colours (or, without a colour, uncolours) the bytes from..to of a line's
/// content or of one table cell. The range is widened so it never cuts a tag
/// and narrowed so it never takes in the markdown prefix; spans reaching
/// out of it are closed before and reopened after it, and the colour tags
/// inside it go.
ColoredPiece color_part(std::string_view text, size_t from, size_t to, std::optional<std::string_view> color);

/// One colour pair as `keeping_colors` keeps it: absolute char positions in
/// the document and the texts of its two tags.
struct ColorSpan {
    std::string open_tag;
    size_t open_start = 0;
    size_t open_end = 0;
    size_t close_start = 0;
    size_t close_end = 0;
    std::string close_tag;
};

/// Whether a line of the text lies in a fenced code block; empty means
/// `in_code_block` (a document passes its own, which remembers fence states).
using CodeTest = std::function<bool(size_t line)>;

/// The colour pairs of the document's line `line`, as ColorSpans; none for a
/// line without markup or inside a fenced code block.
std::vector<ColorSpan> color_spans(rope::Rope const& text, size_t line, CodeTest const& in_code = {});

/// One replace edit made safe for colour markup: replace from..to by `text`.
/// `caret`, an offset from `from` in the new text, is where the caret goes;
/// absent when the edit is the one asked for.
struct KeptEdit {
    std::optional<size_t> caret;
    std::string text;
    size_t from = 0;
    size_t to = 0;

    /// The edit for `Document::edit_each`: a caret at `caret`, or just after
    /// the new text when there is none.
    SelectionEdit into_edit() &&;
};

/// Replacing from..to (chars) of the text by `replacement`, adjusted so that
/// colour spans stay balanced: a deletion that cuts a span re-closes or
/// re-opens what is left of it, one that takes a span's whole content takes
/// its tags too, two spans with the same opening tag that a deletion joins
/// become one, and a line break typed inside a span closes it on the first
/// line and opens it again after the new line's markdown prefix.
KeptEdit keeping_colors(
    rope::Rope const& text, size_t from, size_t to, std::string_view replacement, CodeTest const& in_code = {});

} // namespace wendle_core::document
