#pragma once
// What one laid-out note line is: its shown text, the maps between source and
// shown characters, what is drawn at its start and the blocks hanging below
// it. A LineLayout is a plain value holding only shared handles, so lines are
// cheap to copy into cards and columns and never borrow the frame's layouter.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "gui/color.hpp"
#include "gui/galley.hpp"
#include "gui/id.hpp"
#include "gui/math.hpp"
#include "gui/texture.hpp"
#include "wendle_core/markdown/line.hpp"
#include "wendle_ui/lightbox.hpp"

namespace wendle_editor::layout {

/// Character positions of a line, source to shown and back. Both lists are
/// monotonic and cover one past the end of their side.
struct ColMap {
    std::vector<std::uint32_t> to_shown;
    std::vector<std::uint32_t> to_source;
    bool operator==(ColMap const&) const = default;
};

namespace widget {
    /// Positions are relative to the line's text origin.
    struct Fold {
        gui::Pos2 center;
        bool operator==(Fold const&) const = default;
    };
    struct Bullet {
        gui::Pos2 center;
        bool operator==(Bullet const&) const = default;
    };
    struct Task {
        gui::Rect rect;
        bool checked = false;
        bool operator==(Task const&) const = default;
    };
    struct Callout {
        /// 0 to 12, in the order of the theme's callout slots.
        std::uint8_t kind = 0;
        gui::Pos2 icon;
        /// The callout has no title of its own: the painter writes the kind's name.
        bool title = false;
        bool foldable = false;
        gui::Pos2 chevron;
        bool operator==(Callout const&) const = default;
    };
    struct TableRow {
        /// Column edges, one list shared by every row of the table.
        std::shared_ptr<std::vector<float> const> edges;
        bool header = false;
        float row_height = 0.0f;
        bool operator==(TableRow const&) const = default;
    };
} // namespace widget

/// What is drawn at a line's start or across it.
using Widget = std::variant<widget::Fold, widget::Bullet, widget::Task, widget::Callout, widget::TableRow>;

/// A picture below a line: a picture, a video thumbnail, a rendered block or
/// a placeholder card.
struct ImageBlock {
    std::optional<double> next_frame;
    std::optional<gui::TextureId> texture;
    /// The video's address, for a thumbnail with a play badge.
    std::optional<std::string> play;
    /// Drawn while there is no texture: a loading note or a failure message.
    std::optional<std::string> label;
    std::optional<wendle_ui::lightbox::DiagramShown> enlarge;
    gui::Vec2 size;
    float offset_y = 0.0f;
    float shift_x = 0.0f;
    /// A rendered block's picture, which picture hit tests pass over.
    bool formula = false;
};

/// One inline formula of a line, relative to the line's text origin.
struct Formula {
    std::optional<gui::TextureId> texture;
    gui::Rect rect;
    /// Why the formula is not drawn; the painter underlines its place.
    std::shared_ptr<std::string const> error;
};

/// A PDF page below a line.
struct PdfBlock {
    std::string path;
    /// From 0.
    std::size_t page = 0;
    std::size_t pages = 0;
    /// Where the page bar keeps the page the reader turned to.
    gui::id::Id page_id;
    std::optional<gui::TextureId> texture;
    std::optional<std::string> label;
    float width = 0.0f;
    float page_height = 0.0f;
    /// `page_height`, plus the page bar's 36 when there is one.
    float height = 0.0f;
    float offset_y = 0.0f;
    /// A header band above the page (its height; 0 for none), which takes
    /// presses of its own without being part of the page bar.
    float band = 0.0f;
    bool page_bar = false;

    static constexpr float PAGE_BAR_HEIGHT = 36.0f;
    /// Sets the page's height and the block's, which holds the page bar too.
    void set_page_height(float page, bool with_bar)
    {
        page_height = page;
        page_bar = with_bar;
        height = page + (with_bar ? PAGE_BAR_HEIGHT : 0.0f);
    }
};

/// An audio or video file's player card.
struct MediaBlock {
    std::optional<std::uint64_t> size;
    std::string name;
    std::optional<std::string> path;
    float width = 0.0f;
    float height = 64.0f;
    float offset_y = 0.0f;
    bool video = false;
};

struct LineLayout;
struct Visible;

/// One line of an embedded document, `y` below the top of the card's body.
struct EmbedLine;

/// An embed card below a line.
struct EmbedBlock {
    std::optional<ImageBlock> image;
    std::string target;
    std::vector<EmbedLine> lines;
    std::optional<std::string> message;
    /// The header icon's name in the icon set.
    std::string icon;
    std::shared_ptr<gui::Galley const> title;
    float width = 0.0f;
    float height = 0.0f;
    float offset_y = 0.0f;
    bool faded = false;
    bool missing = false;
};

/// One column of a columns block: its rectangle relative to the block's
/// top-left corner and its lines.
struct Column {
    gui::Rect rect;
    std::vector<Visible> lines;
};

/// A whole columns block, laid out on its first line.
struct ColumnsBlock {
    std::vector<Column> columns;
    std::size_t first = 0;
    std::size_t last = 0;
    float width = 0.0f;
    float height = 0.0f;
    float offset_y = 8.0f;
    bool stacked = false;

    /// The line under `point` (relative to the block's top-left corner) in
    /// the nearest column, the earlier on ties, and that line's text origin;
    /// none when no column holds lines.
    std::optional<std::pair<Visible const*, gui::Pos2>> line_at(gui::Pos2 point) const;
};

/// A fenced block that a block renderer draws, with its source joined by "\n".
struct DiagramBlock {
    std::shared_ptr<std::string const> lang;
    std::shared_ptr<std::string const> source;
    /// Inclusive.
    std::size_t first = 0;
    std::size_t last = 0;
};

/// One laid-out line.
struct LineLayout {
    /// The line as shown; present even when it shows nothing.
    std::shared_ptr<gui::Galley const> text;
    /// A faint label drawn after the text, or before it on an alignment fence line.
    std::shared_ptr<gui::Galley const> side_text;
    /// None when the shown text is the source character for character.
    std::optional<ColMap> col_map;
    std::optional<Widget> widget;
    /// A background colour for a section of `text` set in the code face.
    std::vector<std::pair<gui::Color32, std::size_t>> code_fills;
    /// Laid out before its code's colouring was done: laid out again until
    /// it is.
    bool colours_waiting = false;
    std::vector<Formula> formulas;
    std::optional<ImageBlock> image;
    std::optional<PdfBlock> pdf;
    std::optional<MediaBlock> media;
    std::optional<EmbedBlock> embed;
    std::optional<ColumnsBlock> columns;
    float top = 0.0f;
    /// Downward shift of the text and widget from the text origin. The text
    /// layout centres the first row in the nominal line height itself, so the
    /// line layout leaves it 0.
    float shift_y = 0.0f;
    float row_height = 0.0f;
    float text_height = 0.0f;
    float indent = 0.0f;
    std::uint8_t kind = 0;
    std::uint8_t level = 0;
    /// The role byte, and the role's data byte above it.
    std::uint16_t role = 0;

    /// `top` and the text, plus each block below with a gap of 16.
    float height() const;
    /// The shown position of source char `column` (itself without a map).
    std::size_t shown_of(std::size_t column) const;
    /// The source position of shown char `shown` (itself without a map).
    std::size_t source_of(std::size_t shown) const;
};

struct EmbedLine {
    float y = 0.0f;
    LineLayout layout;
};

/// A line in view: its text origin is (column left + indent, y + top).
struct Visible {
    LineLayout layout;
    std::size_t line = 0;
    float y = 0.0f;
};

/// A role as a LineLayout keeps it: the tag in the low byte, its data above.
constexpr std::uint16_t role_code(wendle_core::markdown::LineRole role)
{
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(role.tag) | (role.payload << 8));
}

/// The link at byte `offset` of a line: a link span holding it (ranges are
/// half-open), else a bare address's own text as an address.
std::optional<wendle_core::markdown::Target> link_at(
    std::string_view line, wendle_core::markdown::LineInfo const& info, std::size_t offset);

/// Table column edges from content widths: 0, then each width plus 12 of
/// padding on both sides, summed. One more edge than widths, shared by rows.
std::pair<std::shared_ptr<std::vector<float> const>, std::size_t> bounds_of(std::span<float const> widths);

/// The spans cut at every hidden range's edge that falls strictly inside one,
/// so no span straddles an edge; both halves keep the flags.
std::vector<wendle_core::markdown::Span> cut_spans(
    std::span<wendle_core::markdown::Span const> spans, std::span<wendle_core::markdown::ByteRange const> hidden);

} // namespace wendle_editor::layout
