#pragma once
// The pieces of one line's layout that are not the walk over its spans:
// fenced blocks (code colours, fence labels, rendered pictures), inline
// formulas, and the blocks that hang below a reference line. Used by
// `Layouter::line_hiding` only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/galley.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/markdown/line.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_editor/layout/records.hpp"
#include "wendle_ui/math.hpp"
#include "wendle_ui/theme/token.hpp"

namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme

namespace wendle_editor::layout {

/// Room kept in a line's text for one inline formula: an invisible "0" at
/// shown position `shown` whose run is `line_height` tall, and the picture
/// that goes over it.
struct Room {
    /// What is measured and rendered: the macros, a line break and the formula.
    std::string source;
    std::uint32_t shown = 0;
    wendle_ui::math::Metrics extent;
    /// The formula's font size.
    float size = 0.0f;
    float line_height = 0.0f;
    bool display = false;
};

/// A formula that did not measure: shown positions [start, end) of its source.
struct MathError {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::shared_ptr<std::string const> message;
};

namespace parts {

    // --- Fenced blocks.

    /// The renderer-drawn block holding `line`, if any.
    DiagramBlock const* block_at(Layouter const& lay, std::size_t line);
    bool is_math_block(DiagramBlock const& block);
    /// A math block's formula measured as display math; none without `math`.
    std::optional<wendle_ui::math::Measure> measure_block(Layouter const& lay, DiagramBlock const& block);
    /// A concealed line of `chars` characters of a renderer-drawn block:
    /// nothing, or on its first line the block's picture.
    LineLayout rendered_block(Layouter const& lay, DiagramBlock const& block,
        std::optional<wendle_ui::math::Measure> const& measure, std::size_t line, std::uint32_t chars);
    /// The formula shown below the last line of a math block being edited.
    ImageBlock formula_preview(Layouter const& lay, DiagramBlock const& block, wendle_ui::math::Measure const& measure,
        float text_height, float wrap);
    /// A concealed opening or closing fence of a code block, as a small label.
    LineLayout fence_label(
        Layouter const& lay, std::string_view text, wendle_core::markdown::LineInfo const& info, std::size_t line);

    /// The highlight tokens of a code line: the result is held so `line`
    /// stays valid; none when the line has no colours.
    struct CodeTokens {
        wendle_ui::theme::SharedLineSpans result;
        std::vector<wendle_ui::theme::TokenSpan> const* line = nullptr;
        /// The block's colouring is still being made.
        bool waiting = false;
    };
    CodeTokens code_tokens(Layouter const& lay, std::size_t line);
    /// Appends bytes [start, end) of a code line cut at its tokens; token text
    /// takes its kind's colour, comments are set italic; `leading` goes before
    /// the first piece.
    void append_code(gui::LayoutJob& job, std::string_view line_text, std::size_t start, std::size_t end,
        gui::TextFormat const& format, float leading, std::span<wendle_ui::theme::TokenSpan const> tokens,
        wendle_ui::theme::Theme const& theme);

    // --- Inline formulas.

    /// What the layout needs to reserve room for a measured formula.
    struct Reserve {
        gui::TextFormat format;
        float line_height = 0.0f;
        /// Space before the text after the formula.
        float after = 0.0f;
        bool tall = false;
    };
    /// The placeholder's format, its run height and the space after it, for
    /// a formula of `extent` in a line of nominal size `size` and height `nominal`.
    Reserve reserve(
        Layouter const& lay, gui::TextFormat base, wendle_ui::math::Metrics const& extent, float size, float nominal);
    /// The formulas' pictures over their placeholders, and the error marks.
    void place_formulas(
        Layouter const& lay, LineLayout& out, std::span<Room const> rooms, std::span<MathError const> errors);

    // --- Reference lines.

    using Reference = std::variant<wendle_core::markdown::ImageRef, wendle_core::markdown::PdfRef,
        wendle_core::markdown::EmbedRef, wendle_core::markdown::MediaRef>;
    /// The picture, PDF page, embed or media file a paragraph line holds.
    std::optional<Reference> reference_of(Layouter const& lay, std::string_view text);
    /// Hangs the reference's block below the line's text.
    void hang_reference(Layouter const& lay, Reference const& reference, LineLayout& out, float wrap, float indent);
    /// A video line's thumbnail card; none for any other line.
    std::optional<ImageBlock> video_block(Layouter const& lay, std::string_view text, float offset_y, float wrap);
    /// The address video thumbnails are fetched from.
    std::string thumbnail_address(std::string_view id);

} // namespace parts

} // namespace wendle_editor::layout
