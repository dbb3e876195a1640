#pragma once
// The per-frame layout context of a note editor: borrowed services, the
// frame's measures, and the calls that turn one note line into a LineLayout.
// Nothing is cached here; the toolkit's galley cache and the services' own
// caches make laying out the lines in view every frame cheap.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/galley.hpp"
#include "wendle_core/markdown/line.hpp"
#include "wendle_core/markdown/table.hpp"
#include "wendle_editor/layout/records.hpp"
#include "wendle_editor/layout/tables.hpp"
#include "wendle_ui/images.hpp"

namespace gui::context {
class Context;
} // namespace gui::context
namespace rope {
class Rope;
} // namespace rope
namespace wendle_fs {
class Fs;
} // namespace wendle_fs
namespace wendle_core::vault {
class Resolver;
} // namespace wendle_core::vault
namespace wendle_core::markdown::syntax {
class SyntaxRegistry;
} // namespace wendle_core::markdown::syntax
namespace wendle_ui::theme {
struct Theme;
} // namespace wendle_ui::theme
namespace wendle_ui::fonts {
class FontSet;
} // namespace wendle_ui::fonts
namespace wendle_ui::diagrams {
class Diagrams;
} // namespace wendle_ui::diagrams
namespace wendle_ui::math {
class Measures;
struct Metrics;
} // namespace wendle_ui::math
namespace wendle_core::markdown {
struct EmbedRef;
} // namespace wendle_core::markdown
namespace wendle_editor::highlight {
class Highlighter;
struct CodeBlock;
} // namespace wendle_editor::highlight
namespace wendle_editor::embed {
class Embeds;
class Doc;
struct Range;
} // namespace wendle_editor::embed
namespace wendle_core::markdown::columns {
struct Columns;
} // namespace wendle_core::markdown::columns
namespace wendle_core::markdown::properties {
struct Property;
} // namespace wendle_core::markdown::properties

namespace wendle_editor::layout {

/// A styled piece of one table cell: a byte range of the row line.
struct CellSection {
    std::size_t start = 0;
    std::size_t end = 0;
    gui::TextFormat format;
};

/// The spans of a line that its text is shown by: in order, each non-empty
/// and starting where or after the one before it ends (a span overlapping
/// the one kept before it is left out).
std::vector<wendle_core::markdown::Span> shown_spans(wendle_core::markdown::LineInfo const& info);

/// What a card shows of a parsed document: lines [start, end) of `doc`, whose
/// own links and pictures resolve from `folder`.
struct CardContent {
    std::shared_ptr<embed::Doc const> doc;
    std::size_t start = 0;
    std::size_t end = 0;
    wendle_ui::images::Folder folder;
};

/// Built once per frame and handed by reference to every layout call of it.
/// Copies with another width (columns) or folder (embed cards) lay out the
/// lines of a part of the note or of another document.
struct Layouter {
    gui::context::Context& ctx;
    wendle_ui::theme::Theme const& theme;
    wendle_ui::fonts::FontSet const& fonts;
    wendle_ui::images::Images& images;
    wendle_fs::Fs* fs = nullptr;
    /// The note's fenced code blocks with their highlight keys, sorted by
    /// first line; none colours no code.
    std::shared_ptr<std::vector<highlight::CodeBlock> const> code = {};
    /// The note's blocks a renderer draws, sorted by first line. Never held
    /// across a nested line layout.
    std::shared_ptr<std::vector<DiagramBlock>> blocks = {};
    /// Measured tables; none measures each table afresh for every row.
    std::shared_ptr<TableCache> tables = {};
    /// Math macro definitions: the application's, a line break, the note's.
    std::shared_ptr<std::string const> macros = {};
    wendle_core::markdown::syntax::SyntaxRegistry const* syntaxes = nullptr;
    /// Where relative references resolve from, and a second folder pictures
    /// are looked up in.
    wendle_ui::images::Folder folder = {};
    wendle_ui::images::Folder picture_base = {};
    highlight::Highlighter* highlighter = nullptr;
    wendle_core::vault::Resolver const* resolver = nullptr;
    embed::Embeds* embeds = nullptr;
    wendle_ui::diagrams::Diagrams* diagrams = nullptr;
    wendle_ui::math::Measures* math = nullptr;
    /// The wrap width of note text.
    float width = 600.0f;
    /// The body font size over 16.
    float scale = 1.0f;
    /// Empty space above the note's first line.
    float top_inset = 44.0f;
    bool live_preview = true;

    /// A line that takes no room: folded away, swallowed by a block drawn
    /// elsewhere, or a table's separator row.
    LineLayout hidden() const;

    /// One note line, shown rendered when `concealed`, else as styled source
    /// with the byte ranges `hidden_ranges` (sorted by start) left out.
    LineLayout line_hiding(rope::Rope const& text, wendle_core::markdown::RecordsView lines, std::size_t line,
        bool concealed, std::span<wendle_core::markdown::ByteRange const> hidden_ranges) const;

    /// The picture of a math block whose formula measured `extent` (ems),
    /// centred in the width and shrunk to fit it.
    ImageBlock math_picture(
        std::shared_ptr<std::string const> const& source, wendle_ui::math::Metrics const& extent, float offset_y) const;
    /// The card of an embed line: the note, section, code file or board card
    /// the reference names, or a missing card saying what was looked for.
    EmbedBlock embed(wendle_core::markdown::EmbedRef const& ref, float offset_y, float indent) const;
    /// A card with a one-row title and, with `content`, the document's lines
    /// laid out below it up to a height limit. The lines are laid out without
    /// this note's caches, embeds or rendered blocks.
    EmbedBlock card(std::string title, std::string target, std::string icon, float offset_y, float indent,
        std::optional<CardContent> const& content, std::optional<std::string> message = std::nullopt) const;
    /// A card showing a picture, board or drawing.
    EmbedBlock picture_card(std::string const& path, float offset_y, float indent) const;
    /// The one-line summary that stands for folded front matter `properties`,
    /// on a line of `chars` characters.
    LineLayout folded(std::span<wendle_core::markdown::properties::Property const> properties, std::size_t chars) const;
    /// A columns block laid out on one line: its columns side by side when each
    /// gets enough room, else stacked. `line_of` lays out one of its lines at
    /// the column's width; none lays them out with their markup hidden.
    /// Lines for which `folded_away` holds (a closed fold's body) are left out.
    LineLayout columns(rope::Rope const& text, wendle_core::markdown::RecordsView lines,
        wendle_core::markdown::columns::Columns const& block,
        std::function<LineLayout(Layouter const&, std::size_t)> const& line_of = {},
        std::function<bool(std::size_t)> const& folded_away = {}) const;

    /// A table row line laid out at its table's measured column edges.
    LineLayout table_row(rope::Rope const& text, wendle_core::markdown::RecordsView lines, std::size_t line) const;
    /// The measure of the table holding `line`, from the cache when it is
    /// current; `first` gets the table's first line.
    std::shared_ptr<TableGeom const> table_of(
        rope::Rope const& text, wendle_core::markdown::RecordsView lines, std::size_t line, std::size_t& first) const;
    /// Rows [first, end) of a table, measured whole, with rows `row_height` tall.
    TableGeom measure_table(rope::Rope const& text, wendle_core::markdown::RecordsView lines, std::size_t first,
        std::size_t end, float row_height) const;
    /// The content width of each of a row's `cells` (content byte ranges).
    std::vector<float> measure_row(wendle_core::markdown::LineInfo const& info, std::string_view text,
        std::span<wendle_core::markdown::table::Range const> cells, bool header, float row_height) const;
    /// The styled pieces one cell shows: its spans clipped to the cell, markup
    /// left out but for line-break tags.
    std::vector<CellSection> cell_sections(wendle_core::markdown::LineInfo const& info, std::string_view text,
        wendle_core::markdown::table::Range cell, bool header, float row_height) const;
    /// The same from the row's `shown_spans`, for callers that walk every cell
    /// of a row and so take those once.
    std::vector<CellSection> cell_sections(std::span<wendle_core::markdown::Span const> shown, std::string_view text,
        wendle_core::markdown::table::Range cell, bool header, float row_height) const;
    /// The height of a table row line.
    float table_row_height() const;

    /// The text format of a run with style `flags` in a line of `kind` and `level`.
    gui::TextFormat format(std::uint8_t kind, std::uint8_t level, std::uint32_t flags) const;
    /// The same for a run a syntax styles with a look of its own.
    gui::TextFormat format_look(std::uint8_t kind, std::uint8_t level, std::uint32_t flags,
        wendle_core::markdown::syntax::Look const& look) const;
    /// Sets a smaller font's line height so that, centred in a row of nominal
    /// height `h` for size `u`, it sits on the body text's baseline.
    void onto_baseline(gui::TextFormat& format, float u, float h) const;

    /// The nominal font size and line height of a line of `kind` and `level`.
    float nominal_size(std::uint8_t kind, std::uint8_t level) const;
    static float line_factor(std::uint8_t kind);
};

} // namespace wendle_editor::layout
