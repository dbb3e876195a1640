#pragma once
// The live-preview editor of one note: it owns the note's document and all
// that is derived from it, and `show` is its whole life in a frame. Scroll
// positions are a line and an offset into it, so no frame ever needs the
// height of the whole note: only the lines in view are laid out.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "gui/color.hpp"
#include "gui/id.hpp"
#include "gui/input.hpp"
#include "gui/math.hpp"
#include "gui/repaint_signal.hpp"
#include "gui/response.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/markdown/columns.hpp"
#include "wendle_core/markdown/line.hpp"
#include "wendle_core/markdown/partial.hpp"
#include "wendle_core/markdown/properties.hpp"
#include "wendle_editor/actions.hpp"
#include "wendle_editor/find_bar.hpp"
#include "wendle_editor/fold_spans.hpp"
#include "wendle_editor/frame.hpp"
#include "wendle_editor/highlight/blocks.hpp"
#include "wendle_editor/layout/layouter.hpp"
#include "wendle_editor/layout/records.hpp"
#include "wendle_editor/link_menu.hpp"
#include "wendle_editor/marks.hpp"
#include "wendle_editor/media.hpp"
#include "wendle_editor/minimap.hpp"
#include "wendle_editor/peek.hpp"
#include "wendle_editor/pointer.hpp"
#include "wendle_editor/slash.hpp"
#include "wendle_editor/spelling.hpp"
#include "wendle_editor/table/editing.hpp"
#include "wendle_editor/table/grips.hpp"
#include "wendle_editor/table/ops.hpp"
#include "wendle_ui/commands.hpp"
#include "wendle_ui/images.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/lightbox.hpp"

namespace gui::ui {
class Ui;
} // namespace gui::ui

namespace wendle_core::vault {
struct Node;
class NoteIndex;
} // namespace wendle_core::vault

namespace wendle_ui::diagrams {
class Diagrams;
} // namespace wendle_ui::diagrams

namespace wendle_editor {

/// Another writer in a shared note.
struct Peer {
    std::string name;
    std::size_t anchor = 0;
    std::size_t head = 0;
    /// The writer's last activity, on the GUI clock.
    double seen = 0.0;
    /// Premultiplied.
    gui::Color32 colour = {};
    bool operator==(Peer const&) const = default;
};

/// Lines `first` to `last`, both included.
struct LineRange {
    std::size_t first = 0;
    std::size_t last = 0;
    bool holds(std::size_t line) const { return first <= line && line <= last; }
    bool operator==(LineRange const&) const = default;
};

/// A scroll position: the line at the view's top and how far the view's top
/// lies below that line's top.
struct ScrollPos {
    std::size_t line = 0;
    float offset = 0.0f;
    bool operator==(ScrollPos const&) const = default;
};

/// What the application hands an editor for one frame.
struct EditorEnv {
    wendle_ui::theme::Theme const& theme;
    wendle_ui::fonts::FontSet const& fonts;
    wendle_ui::images::Images& images;
    wendle_fs::Fs* fs = nullptr;
    wendle_core::vault::Resolver const* resolver = nullptr;
    wendle_core::markdown::syntax::SyntaxRegistry const* syntaxes = nullptr;
    /// The vault folder links and pictures resolve from, and a second folder
    /// pictures are looked up in.
    wendle_ui::images::Folder folder = {};
    wendle_ui::images::Folder picture_base = {};
    /// Math macros in force for every note.
    std::string global_macros = {};
    float font_size = 16.0f;
    float line_width = 740.0f;
    float rule_width = 1.0f;
    float scroll_speed = 1.0f;
    bool indent_spaces = false;
    /// 1 to 8.
    std::uint8_t indent_width = 4;
    bool minimap = false;
    bool live_preview = true;
    bool caret_blink = true;
    bool wheel = true;
    bool show_front_matter = false;
    /// Nothing else (a dialog, the palette, a menu, a rename field) holds the keyboard.
    bool keys_free = true;
    /// The editor is a board card's body.
    bool card = false;
    /// The tab only shows the note.
    bool read_only = false;
    /// The spell checker, while spell checking is on and ready for this tab.
    spelling::Speller* speller = nullptr;
    /// The user's shortcuts and the registered commands the editor's keys
    /// are matched against; none uses the defaults of the built-in commands.
    wendle_ui::keymap::Keymap const* keymap = nullptr;
    wendle_ui::commands::CommandRegistry const* commands = nullptr;
    /// The window's code highlighter and block renderers; without them the
    /// note has no code or diagram blocks.
    highlight::Highlighter* highlighter = nullptr;
    wendle_ui::diagrams::Diagrams* diagrams = nullptr;
    /// Formula sizes; without them formulas show as source.
    wendle_ui::math::Measures* math = nullptr;
    /// The window's embed cache; without it embed and media lines show as text.
    embed::Embeds* embeds = nullptr;
    /// What link completion offers: the vault's tree and index, and its
    /// root folder; without them it offers only new notes.
    std::vector<wendle_core::vault::Node> const* tree = nullptr;
    wendle_core::vault::NoteIndex const* index = nullptr;
    std::filesystem::path const* vault_root = nullptr;
    /// Raised whenever `tree` changes; with it link completion reads the
    /// vault's names once per tree and index change, without it every frame.
    std::uint64_t tree_generation = 0;
    /// The media player's state while it holds a file.
    media::PlayerState const* player = nullptr;
};

/// What the last block refresh did, for tests and benchmarks to read.
struct RefreshReport {
    /// The edited lines when they were found.
    std::optional<wendle_core::markdown::partial::EditedLines> edit;
    bool whole_parse = false;
    bool in_part = false;
    /// The parse the records were brought up from, when it was compared.
    std::optional<std::uint64_t> from_edit;
    /// The lines whose records were made again (the edited lines among
    /// them), before and after; those outside are `from_edit`'s, moved by
    /// the change in line count. None after a whole parse.
    std::optional<wendle_core::markdown::partial::EditedLines> records;
    bool footnotes_rebuilt = false;
    bool folds_rebuilt = false;
    /// The spans were found again only around the edit, the rest kept or moved.
    bool folds_spliced = false;
    /// The folds kept their lines; only keys of retitled headers changed.
    bool fold_keys_kept = false;
    bool columns_rebuilt = false;
    bool code_rebuilt = false;
    bool diagrams_rebuilt = false;
    bool table_cache_cleared = false;
    /// The table (its first line) and the edited lines handed to the table
    /// cache, which kept its other rows.
    std::optional<std::tuple<std::size_t, std::size_t, std::size_t>> table_rows_changed;
};

/// What one frame asks of the application; every field is empty unless the
/// frame produced it.
struct EditorOutput {
    /// Kind 0: a web address or video file opened outside; kind 1: an internal link target.
    std::optional<std::pair<std::uint8_t, std::string>> link;
    /// Command ids to run, in order.
    std::vector<std::string> commands;
    /// Commands queued for the editor that found nothing to change (an undo
    /// with nothing done, a table's command away from a table), for the
    /// application to say why.
    std::vector<wendle_ui::keymap::Command> unchanged;
    std::optional<std::pair<std::vector<std::string>, std::size_t>> pictures;
    std::optional<std::pair<std::vector<wendle_ui::lightbox::DiagramShown>, std::size_t>> enlarged;
    /// A PDF file and a page, from 0.
    std::optional<std::pair<std::string, std::size_t>> pdf_page;
    std::optional<std::string> open_file;
    /// The misspelt word under a context press: start, end (chars) and text.
    std::optional<std::tuple<std::size_t, std::size_t, std::string>> misspelt;
    std::optional<gui::Pos2> context_menu;
    /// A row or column grip was pressed: where, and what the menu acts on.
    std::optional<std::pair<gui::Pos2, table::TableMenu>> table_menu;
    /// The folded front matter was clicked.
    bool properties_clicked = false;
    /// What an audio strip or video card asked for.
    std::optional<media::MediaAsk> media;
};

/// Where the note's text column sits in the editor's rectangle.
struct TextColumn {
    float left = 0.0f;
    float width = 0.0f;
    /// The margin on either side and the scrollbar strip at the right.
    float margin = 40.0f;
    float strip = 12.0f;
    /// How far code backgrounds and quote bars reach left of the column.
    float pad = 16.0f;
    float scale = 1.0f;
    float top_inset = 44.0f;
};

/// The text column for a rectangle: centred at most `line_width` wide, or,
/// with `code_lines` (a code file's line count), right of a line-number gutter.
/// With `minimap`, the column stays left of the minimap's strip, moved left
/// and then narrowed as far as it must, so the minimap never covers text.
TextColumn text_column(gui::Rect rect, float font_size, float line_width, bool card,
    std::optional<std::size_t> code_lines, bool minimap = false);

/// The math macros in force: the one that is not empty, or both joined by a line break.
std::string joined_macros(std::string const& global, std::string const& note);

/// The widget id whose memory keeps the rectangle last drawn for the menu
/// `name` ("slash-menu", "link-menu") of the editor `editor`.
gui::Id menu_id(std::uint64_t editor, std::string_view name);

/// Whether a frame's events may leave a stale table waiting: only text,
/// Backspace, Delete, Shift+Enter and key releases, and pointer or wheel events.
bool continued_typing(std::span<gui::Event const> events);

/// Whether an event counts as input for `last_event`: everything but
/// accessibility requests and screenshot results.
bool counts_as_input(gui::Event const& event);

/// The char ranges of the empty colour runs on line `text` (starting at char
/// `line_start`) whose inside, the end of the opening tag, is the byte
/// `caret`; runs holding nothing but such a run go with it, nested ones merged.
std::vector<std::pair<std::size_t, std::size_t>> empty_colour_spans(
    std::string_view text, std::size_t line_start, std::size_t caret);

/// Moves a table row left by the table's horizontal scroll, never past its
/// last column: min(overflow, max(scroll, 0)).
void shift_table_row(layout::LineLayout& row, float width, float scroll);

/// The horizontal scroll `x` of a wide table after the caret moved to
/// [left, right] in a row's text: kept `min(0.25 width, 32)` inside the
/// column, within [0, overflow].
float table_scroll_for_caret(float x, float left, float right, float width, float overflow);

struct BehindParse;

class Editor {
public:
    /// A new editor on `document`; every cache is empty, so the first `show`
    /// parses the whole note.
    Editor(wendle_core::document::Document document, std::uint64_t id);

    /// One frame in `rect` of the region `ui`.
    EditorOutput show(gui::ui::Ui& ui, gui::Rect rect, EditorEnv const& env);

    /// Brings a table left stale by typing back to its canonical form.
    void finish_edits();
    /// Whether the editor holds the keyboard focus of the window: false while
    /// nothing or another widget (the find bar's field) holds it.
    bool has_focus(gui::context::Context& ctx) const;
    /// Gives the editor the keyboard focus.
    void focus(gui::context::Context& ctx) const;
    /// Moves the view by `delta` points over the shown lines (positive goes
    /// down the note), never above the start nor, when `limited`, past
    /// `max_scroll` (going down from past it, the view stays where it stood).
    void scroll_by(layout::Layouter const& lay, float delta, bool limited = true);
    /// Replaces the peers, unless the list is the one shown already.
    void set_peers(std::vector<Peer> peers);
    /// Shows the note as code of `lang`, with line numbers, or as a note.
    void set_code(std::optional<std::string> lang);

    // Lines in view and scroll geometry.

    /// The first line at or after `line` that is drawn; the line count when none is.
    std::size_t next_shown(std::size_t line) const;
    /// One line laid out for this frame.
    layout::LineLayout line_layout(layout::Layouter const& lay, std::size_t line) const;
    /// A line laid out as text, whatever block it sits in.
    layout::LineLayout text_line(layout::Layouter const& lay, std::size_t line) const;
    /// The byte ranges of the line `source`, starting at char `first_char`,
    /// whose colour tags stay hidden, sorted by start: the tags of coloured
    /// runs and, off code and front matter, empty runs whole; a tag comes back
    /// while a selection overlaps it or a caret stands strictly inside it.
    std::vector<wendle_core::markdown::ByteRange> color_tags_hidden(
        std::string_view source, std::size_t first_char, wendle_core::markdown::LineInfo const& info) const;
    /// The lines between the view's `top` and `bottom`, each with its top y.
    std::vector<layout::Visible> visible_lines(layout::Layouter const& lay, float top, float bottom) const;
    /// The furthest scroll position: the note's end in the middle of the view.
    ScrollPos max_scroll(layout::Layouter const& lay) const;
    /// The scrollbar thumb inside `track`; `now` is the frame time.
    gui::Rect thumb_rect(layout::Layouter const& lay, gui::Rect track, double now);

    // Block state the layout reads.

    bool front_matter_folded() const;
    /// Whether a selection reaches into lines `lines`.
    bool selection_on_lines(LineRange lines) const;
    /// Whether line's markup is hidden entirely.
    bool conceal(std::size_t line) const;
    /// Whether the body of a span folded by its stored state is hidden now:
    /// while unfocused, or with no caret head in it.
    bool fold_hides(FoldSpan const& span) const;
    /// Whether `line` lies in the body of a closed fold that hides it now.
    bool folded_away(std::size_t line) const;
    /// The columns block drawn on its first line that holds `line`.
    std::optional<LineRange> drawn_columns(std::size_t line) const;
    std::size_t line_count() const { return document.text().len_lines(); }

    // The frame's steps that later work fills.

    /// Keeps `lines` and the lists derived from them in step with the text,
    /// at a cost that follows the edited lines.
    void refresh_blocks(wendle_core::markdown::syntax::SyntaxRegistry const* syntaxes,
        highlight::Highlighter* highlighter = nullptr,
        wendle_ui::diagrams::Diagrams const* diagrams_registry = nullptr);
    /// The same between frames (a save's stamp in the front matter), so the
    /// application reads the lines of the text it holds; the next frame
    /// still keeps the line looked at where it was across the change.
    void catch_up(wendle_core::markdown::syntax::SyntaxRegistry const* syntaxes,
        highlight::Highlighter* highlighter = nullptr,
        wendle_ui::diagrams::Diagrams const* diagrams_registry = nullptr);

    // Folds.

    /// Toggles the fold headed by `header`; a caret left inside a body that
    /// is now hidden moves out of it.
    void toggle_fold(std::size_t header);
    /// The indices of the folds that are closed now.
    std::vector<std::size_t> find_closed() const;
    /// The header of the innermost fold at the primary caret.
    std::optional<std::size_t> fold_at_caret() const;
    /// The header whose gutter toggle lies under `pointer`.
    std::optional<std::size_t> gutter_fold_at(
        std::span<layout::Visible const> shown, float left, gui::Pos2 pointer) const;

    // Footnotes.

    /// The footnote span at char `position`: its label and whether it is a reference.
    std::optional<std::pair<std::string, bool>> footnote_at(std::size_t position) const;
    /// Where the definition of `label` starts its text.
    std::optional<std::size_t> footnote_said_at(std::string_view label) const;
    /// The note's headings as (line, level), in line order.
    std::vector<std::pair<std::size_t, std::uint8_t>> headings() const;
    /// Where a jump from the footnote at `position` leads.
    std::optional<std::size_t> footnote_jump(std::size_t position) const;

    // Queries at a position and over blocks.

    std::optional<wendle_core::markdown::Target> link_at_pos(std::size_t position) const;
    /// The bare web addresses on `line` outside links, as (first char, text);
    /// none while the parse is stale.
    std::vector<std::pair<std::size_t, std::string>> bare_urls_on(std::size_t line) const;
    /// Every line's bare addresses, line by line; none while the parse is stale.
    std::vector<std::pair<std::size_t, std::string>> bare_urls() const;
    /// The note's tags from the kept parse, front matter first, each once
    /// whatever its case; line texts come from the document one at a time.
    std::vector<std::string> tags() const;
    std::optional<std::pair<std::size_t, std::string>> bare_url_at(std::size_t position) const;
    /// The front matter's text, fences included; none while the parse is stale.
    std::optional<std::string> front_matter() const;
    /// The lines whose parse records changed since the parse at edit count
    /// `edits`, when the present parse is current and was brought up from
    /// that one (an empty range when it is that one); none when unknown.
    std::optional<wendle_core::markdown::partial::EditedLines> records_since(std::uint64_t edits) const;
    /// The pictures the lightbox steps through, and the index of `line`'s own.
    std::pair<std::vector<std::string>, std::size_t> image_list(std::size_t line) const;
    /// The diagrams the lightbox steps through, and the index of the one on `line`.
    std::pair<std::vector<wendle_ui::lightbox::DiagramShown>, std::size_t> diagrams_shown(
        wendle_ui::lightbox::DiagramShown const& shown, std::size_t line) const;
    /// One keyboard, clipboard or input-method event, at frame time `now`;
    /// clipboard text leaves through `ctx`. True when a menu, a table or a
    /// command took it, a key press.
    bool handle_event(layout::Layouter const& lay, gui::context::Context& ctx, gui::Event const& event, double now,
        EditorEnv const& env);
    /// Removes, in one undo step, the empty colour runs that the carets of
    /// `before` (the selections before the frame's input, with the edit count
    /// `edits`) stood in and left without typing.
    void drop_color_left_empty(std::span<wendle_core::document::Selection const> before, std::uint64_t edits);
    /// Brings the primary caret into view: near the top with `reveal_top`,
    /// else inside a margin.
    void keep_caret_in_view(layout::Layouter const& lay);
    /// Keeps the line the user looks at where it stood on screen when the
    /// text changed above it between frames (from `before` to the text now):
    /// the properties a save fills in, another writer's lines.
    void hold_view(layout::Layouter const& lay, rope::Rope const& before);
    /// Remembers that line for the next frame: the caret's when it is in
    /// view, else the one under the pointer, else the top one.
    void note_view(gui::context::Context& ctx, gui::Rect rect);
    /// Puts the caret at the start of the first line in view when it lies
    /// out of view or in the folded front matter, so that keys handed to the
    /// editor from elsewhere land where the user looks.
    void caret_into_view();

    // Painting.

    /// Paints what spans several lines (code backgrounds, rules, quote bars,
    /// callout boxes) for `shown` in the text column [`left`, `left` +
    /// `width`]; `top` is added to every line's y.
    void paint_blocks(gui::Painter& painter, std::span<layout::Visible const> shown,
        wendle_ui::theme::Theme const& theme, float left, float width, float top) const;
    /// The fold state `paint_line` gets for `line`: folded, open, or none
    /// when no fold starts there.
    std::optional<bool> fold_state(std::size_t line) const;

    // Caret motion over laid-out rows.

    /// The position one laid-out row above or below `position` and the x
    /// used: `x` when `keep_x`, else the caret's own.
    std::pair<std::size_t, float> vertical_target(
        layout::Layouter const& lay, std::size_t position, bool keep_x, bool up, float x) const;
    /// Every caret `rows` rows up or down, keeping the column it started in.
    void move_vertical(layout::Layouter const& lay, bool up, bool extend, std::size_t rows);
    /// The start or end of the laid-out row holding `position`.
    std::size_t row_edge(layout::Layouter const& lay, std::size_t position, bool end) const;
    void move_to_row_edge(layout::Layouter const& lay, bool end, bool extend);
    /// A caret one row above or below the primary one.
    void add_cursor_vertical(layout::Layouter const& lay, bool up);
    /// Widens every selection to whole lines, line breaks included.
    void select_full_lines();
    /// Where a word step lands when hidden colour markup lies on the way;
    /// none where the ordinary word step applies.
    std::optional<std::size_t> word_target(std::size_t position, bool forward) const;
    /// A word step at every caret as the reader sees the line.
    void move_word(bool forward, bool extend);
    /// Deletes to the next or previous word boundary at every caret, one undo step.
    void delete_word(bool forward);
    /// In live preview, moves every head standing at the edge of a hidden
    /// colour tag past the tag, in the direction of the coming step.
    void hop_color_tags(bool forward);
    /// One selection from a script, clamped to the text.
    void place_selection(std::size_t anchor, std::size_t head);
    /// The primary caret's line and column, both from 1.
    std::pair<std::size_t, std::size_t> caret_position() const;
    /// The text position under `point` among the frame's laid-out lines.
    std::size_t pos_at(std::span<layout::Visible const> visible, float origin_x, gui::Pos2 point) const;

    // Commands and menus the keys reach.

    /// Runs a command by id: an editor command it carries out, else the id
    /// goes to the application in the frame's output.
    void run_id(
        layout::Layouter const& lay, std::string_view id, std::vector<wendle_ui::commands::CommandSpec> const& specs);
    /// Opens the slash-command menu for the "/" just typed at the caret.
    void open_slash();
    /// Opens the link menu when the one caret follows "[[" but not "[[[".
    void open_links();
    /// A key for the open slash or link menu; false when the menu left it.
    bool slash_key(layout::Layouter const& lay, gui::input::KeyEvent const& key,
        wendle_ui::commands::CommandRegistry const& registry);
    bool link_key(gui::input::KeyEvent const& key, EditorEnv const& env);
    /// The text typed after the slash while the menu still stands.
    std::optional<std::string> slash_query() const;
    /// Takes out the slash and its query, then runs the command or types its snippet.
    void apply_slash(layout::Layouter const& lay, wendle_ui::commands::CommandSpec const& spec,
        std::vector<wendle_ui::commands::CommandSpec> const& specs);
    /// The link menu's candidates and new-note name; none once the menu no longer stands.
    std::optional<std::pair<std::vector<link_menu::Candidate>, std::optional<std::string>>> link_items(
        EditorEnv const& env) const;
    /// Replaces the brackets and query by a whole link to `text`.
    void apply_link(std::string_view text);

    // Table cells. Nothing here edits with live preview off.

    /// The table block holding `line`: at least two lines, inside the note,
    /// its second line a separator.
    std::optional<LineRange> table_at(std::size_t line) const;
    /// The table holding `line`, parsed from the note's text.
    std::optional<table::TableRead> read_table(std::size_t line) const;
    /// The cell under the char `position`; none on the separator line.
    std::optional<table::CellAt> cell_at(std::size_t position) const;
    /// The trimmed cell texts of a row of the table starting at `first`.
    std::vector<std::string> row_cells(std::size_t first, std::size_t row) const;
    /// Writes `table` over its lines with the caret at `offset` in the cell
    /// (row and column clamped to the table).
    void write_cell(LineRange lines, wendle_core::markdown::table::Table const& table, std::size_t row,
        std::size_t column, std::size_t offset, wendle_core::document::EditKind kind);
    /// Writes `table` and `suffix` over the table's lines as a step of its own.
    void write_table(LineRange lines, wendle_core::markdown::table::Table const& table, std::string_view suffix,
        wendle_core::document::Document::Placer const& place);
    /// Writes `table` and puts the caret on the line after it, adding a
    /// blank line first when the table ends the note.
    void leave_table(LineRange lines, wendle_core::markdown::table::Table const& table);
    /// Types `text` (empty deletes) into the cells the single selection
    /// covers; false when no table cell takes it.
    bool table_type(std::string_view text);
    /// Replaces chars a..b of a cell by `text` rewriting only the row's
    /// line; false when the row is not as the editor last wrote it.
    bool edit_cell_in_row(
        table::CellPos cell, std::size_t a, std::size_t b, std::string_view text, wendle_core::document::EditKind kind);
    /// A pressed key with the single caret in a table cell; false when the
    /// general key handling is to have it.
    bool table_key(gui::input::KeyEvent const& key);
    /// Cut with the single selection's head in a cell: false when the
    /// general cut is to run; `copied` gets what goes to the clipboard.
    bool table_cut(std::string& copied);
    /// A paste that is no web address: spread over cells, typed into one,
    /// or pasted as it came.
    void table_paste(std::string_view pasted);

    // Actions from outside, and insertions on behalf of templates, snippets and scripts.

    /// Queues an action for the next frame.
    void queue(EditorAction action);
    /// Carries out a keymap command; false for one that is no editor's to
    /// run (the application's, a board's, "insert_image").
    bool run(layout::Layouter const& lay, wendle_ui::keymap::Command command);
    /// An operation on the table whose first line `cell` names, as one undo
    /// step; nothing when it cannot apply.
    void table_op(table::CellPos cell, table::TableOp op);
    /// The menu record of the single selection's cell; none without exactly
    /// one selection in a readable table.
    std::optional<table::TableMenu> table_menu_at_caret() const;

    // Controls beside the tables in `lines`, a text column `width` wide at `left`.

    /// The scroll bars of the tables wider than the column, in line order.
    std::vector<table::Bar> table_bars(std::span<layout::Visible const> lines, float left, float width) const;
    /// Scrolls the table whose first line is `table` as its thumb, grabbed
    /// `grab` from its left, follows the pointer's `x`.
    void drag_table_bar(
        std::span<layout::Visible const> lines, std::uint64_t table, float grab, float x, float left, float width);
    /// Row and column grips and add strips, for the pointer's row and column
    /// when it is near a table, else for the focused caret's cell.
    std::vector<std::pair<table::Grip, gui::Rect>> table_grips(
        std::span<layout::Visible const> lines, std::optional<gui::Pos2> pointer, float left, float width) const;
    /// Replaces the primary selection by `text`; the caret goes `caret` chars
    /// into it, or after it.
    void insert_at_caret(std::string_view text, std::optional<std::size_t> caret = std::nullopt);
    /// Inserts a filled snippet at the primary selection, the caret at its mark.
    void insert_snippet(std::string_view snippet, bool block);
    /// A script's snippet: inserted, then the link menu when it typed "[[".
    void type_script_snippet(std::string_view text);

    // Find and replace.

    /// Opens the find bar with a one-line selection as its query, or puts
    /// the keyboard back in the open bar's field (taking a new one-line
    /// selection as its query). True when a new bar took the selection.
    bool open_find();
    /// Removes the bar; with `keep_options` its options become the ones the
    /// next bar starts with.
    void close_find(bool keep_options);
    /// The find step of a frame, while the bar is open: keys, matches,
    /// drawing over the top-right of `rect`, then the one action asked for.
    void show_find(gui::ui::Ui& ui, gui::Rect rect, EditorEnv const& env);
    /// Brings the bar's matches up to date with the note.
    void refresh_find();
    void find_action(wendle_editor::find::FindAction action);
    /// Replaces every match as one undo step, the caret kept where it was.
    void replace_all();
    /// Replaces the current match when it still matches as it did, then
    /// moves on to the next.
    void replace_one();

    wendle_core::document::Document document;
    std::uint64_t id = 0;
    /// The open find bar, and what the next one starts with.
    std::optional<wendle_editor::find::Find> find;
    find::Kept find_kept;

    // The last parse.
    std::optional<std::uint64_t> parsed_edit;
    /// The text as that parse read it, shared with the document's.
    rope::Rope parsed_text;
    std::uint64_t parsed_syntaxes = 0;
    /// Whether edits of the parsed text may be re-parsed in part.
    bool partial_ok = false;
    wendle_core::markdown::LineRecords lines;
    std::size_t front_matter_lines = 0;
    std::vector<std::pair<std::string, wendle_core::markdown::properties::Value>> properties;
    /// (label, line) of every footnote definition, in line order.
    std::vector<std::pair<std::string, std::size_t>> footnote_defs;
    std::string note_macros;
    std::vector<LineRange> tables;
    /// The measured tables and the wide ones' sideways scroll.
    table::Kept table_kept;
    /// A table (by its first line) whose rows were typed into one at a time.
    std::optional<std::uint64_t> stale_table;
    /// The table the editor last wrote (its first line) and the edit count
    /// right after; trusted only while the count is unchanged.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> written_table;
    /// With each fold's header, while the spans are as the block refresh
    /// made them: lets a retitled heading change only the keys it can, and a
    /// rebuild keep the keys of the headers an edit left alone.
    FoldSpans folds;
    /// Whether the lines `folds` was found on are the text's lines (no lone
    /// carriage return, which ends a line for the parser only).
    bool fold_lines_match = false;
    /// Keys of the folds the user toggled away from their default.
    std::set<std::uint64_t> folded_keys;
    /// Indices into `folds` of the spans folded by their stored state.
    std::vector<std::size_t> closed;
    std::vector<std::size_t> concealable;
    std::uint64_t folds_version = 0;
    /// Advanced whenever the block refresh rebuilds or moves derived lists.
    std::uint64_t blocks_rev = 0;
    /// Advanced whenever a refresh may have changed the note's links: every
    /// link is written with brackets, so lines made again that held none
    /// before and hold none after leave them as they were. The first parse
    /// of the text as opened changes none.
    std::uint64_t links_rev = 0;
    /// The parsed text before a refresh between frames, for the next frame
    /// to hold the view across.
    std::optional<rope::Rope> view_before;
    std::shared_ptr<std::vector<layout::DiagramBlock>> diagrams = std::make_shared<std::vector<layout::DiagramBlock>>();
    /// The note's columns blocks, in line order.
    std::vector<wendle_core::markdown::columns::Columns> columns;
    /// Fenced code blocks with their highlight keys, shared with the layouter.
    std::shared_ptr<std::vector<highlight::CodeBlock>> code_blocks
        = std::make_shared<std::vector<highlight::CodeBlock>>();
    std::uint64_t highlight_rev = 0;
    std::uint64_t diagram_rev = 0;
    RefreshReport last_refresh;
    std::shared_ptr<std::string const> macros = std::make_shared<std::string const>();
    std::pair<std::string, std::string> macro_sources;
    std::optional<std::string> code_lang;
    std::vector<std::string> app_commands;
    std::vector<wendle_ui::keymap::Command> unchanged_commands;
    /// Actions queued since the last frame, in order.
    std::vector<EditorAction> actions;
    /// The edit count right after the slash menu took out its query.
    std::optional<std::uint64_t> slash_mark;
    /// The selections and primary index of the last context press.
    std::optional<std::pair<std::vector<wendle_core::document::Selection>, std::size_t>> menu_selections;
    std::optional<DragState> drag;
    LastClick last_click;
    std::vector<Peer> peers;
    std::optional<slash::MenuState> slash_menu;
    std::optional<slash::MenuState> link_menu;
    std::optional<std::string> preedit;
    /// Misspelt words of the lines checked so far.
    spelling::Marks spelling;
    /// A bare web address pasted at a caret: where it went and the address;
    /// the application takes it after the frame to fetch the page's title.
    std::optional<std::pair<std::size_t, std::string>> title_request;

    // Scroll position and view.
    std::size_t top_line = 0;
    float top_offset = 0.0f;
    /// The frame's placed lines: those in view, in order.
    std::vector<layout::Visible> visible;
    /// Where the line `note_view` chose starts (a byte of the text) and its
    /// top's distance below the view's.
    struct Viewed {
        std::size_t byte = 0;
        float below = 0.0f;
    };
    std::optional<Viewed> viewed;
    /// The frame's input, taken once at its start.
    InputSnapshot input;
    double last_input = 0.0;
    double last_scroll = -std::numeric_limits<double>::infinity();
    double last_event = 0.0;
    float view_height = 600.0f;
    float font_size = 16.0f;
    float rule_width = 1.0f;
    float pad = 16.0f;
    bool indent_spaces = false;
    std::uint8_t indent_width = 0;
    bool front_matter_open = false;
    bool live_preview = true;
    bool focused = false;
    bool reveal_caret = false;
    bool reveal_top = false;

    /// The scroll limit and what it was computed from.
    struct ThumbCache {
        std::uint64_t edits = 0;
        float width = 0.0f;
        float scale = 0.0f;
        float view_height = 0.0f;
        bool focused = false;
        bool live_preview = false;
        bool front_matter_open = false;
        std::uint64_t folds_version = 0;
        std::uint64_t blocks_rev = 0;
        std::uint64_t parsed_syntaxes = 0;
        std::size_t caret_line = 0;
        double at = 0.0;
        ScrollPos limit;
        float limit_height = 0.0f;
    };
    std::optional<ThumbCache> thumb_cache;
    /// The scroll limit and the height of its line, from `thumb_cache` while
    /// nothing it was computed from changed and it is under a second old.
    ThumbCache const& scroll_limit(layout::Layouter const& lay, double now);
    /// How many times the scroll limit walked the note, and lines were laid
    /// out; tests and benchmarks read them.
    std::uint64_t limit_walks = 0;
    mutable std::uint64_t lines_laid_out = 0;

    // The scrollbar and minimap.

    /// Set while the thumb is dragged: the press's offset below its top.
    std::optional<float> scrollbar_grab;
    Minimap minimap;
    /// Builds the minimap's rows again when the text or the pictures changed.
    void update_minimap(EditorEnv const& env);

    // The link and footnote peek.

    std::optional<Peek> peek;
    /// The card `peek` shows, laid out at the peek's width with lists of its
    /// own: a picture card, an embed card (the missing card for a note that
    /// isn't there) or the footnote's text; none for a link naming neither.
    /// A footnote's definition is parsed on the first call of a peek only.
    std::optional<layout::EmbedBlock> peek_card(layout::Layouter const& lay, EditorEnv const& env);

    // The word count.

    /// The number of words in the note, recounting only the lines edited
    /// since the last answer; none while the first count of a long note is
    /// made behind the window with its parse.
    std::optional<std::size_t> word_count();
    std::size_t words = 0;
    std::optional<std::uint64_t> words_edit;
    /// The text `words` was counted in, sharing the document's.
    std::optional<rope::Rope> words_text;

    // The parse of a long note made behind the window.

    /// Whether the note's whole parse is still being made on a worker: a
    /// note this long shows at once with the lines at its top parsed and the
    /// rest as plain text, and what reads the whole note's parse (its tags,
    /// headings, links and words) waits for that parse. Edits made meanwhile
    /// are parsed again over it when it comes.
    bool parse_pending() const { return m_behind != nullptr; }
    /// Waits for the parse being made behind the window and takes it in, for
    /// what can't wait for a frame (a save's tags and links).
    void finish_parse(wendle_core::markdown::syntax::SyntaxRegistry const* syntaxes,
        highlight::Highlighter* highlighter = nullptr,
        wendle_ui::diagrams::Diagrams const* diagrams_registry = nullptr);
    /// What wakes the window once the parse behind it is done; the editor
    /// takes the frame's own.
    std::shared_ptr<gui::RepaintSignal> repaint;

private:
    /// The worker's parse of the text at one edit count, with its words.
    std::shared_ptr<BehindParse> m_behind;
    /// Set as the worker's parse is taken in, for the refresh that makes
    /// the lists derived from the lines anew.
    bool m_adopted = false;
    /// The listings the worker found in the lines it parsed, at its edit
    /// count, for the refresh that takes its parse in.
    std::vector<highlight::Listing> m_listings;
    std::optional<std::uint64_t> m_listings_for;
    /// Starts the whole parse of the text behind the window and parses the
    /// lines at its top at once, for the frames until it comes.
    void parse_behind(wendle_core::markdown::syntax::SyntaxRegistry const& registry);
    /// Takes in the worker's parse once it is done (waiting for it with
    /// `wait`): true when the lines are now its lines, at its edit count.
    bool adopt_behind(wendle_core::markdown::syntax::SyntaxRegistry const& registry, bool wait);

    /// Everything the lines in view are laid out from, so that a frame in
    /// which none of it changed keeps last frame's lines and allocates nothing.
    struct PlaceKey {
        std::uint64_t edits = 0;
        std::uint64_t syntaxes = 0;
        std::size_t top_line = 0;
        float top_offset = 0.0f;
        float top = 0.0f;
        float bottom = 0.0f;
        float width = 0.0f;
        float scale = 0.0f;
        float top_inset = 0.0f;
        float pixels_per_point = 0.0f;
        bool live_preview = false;
        bool front_matter_open = false;
        bool focused = false;
        std::uint64_t folds_version = 0;
        std::uint64_t blocks_rev = 0;
        std::uint64_t table_scroll_rev = 0;
        void const* theme = nullptr;
        std::uint64_t theme_colours = 0;
        void const* fonts = nullptr;
        void const* note_fonts = nullptr;
        void const* toolkit_fonts = nullptr;
        std::uint64_t font_generation = 0;
        std::uint64_t images_generation = 0;
        std::uint64_t diagrams_drawn = 0;
        bool operator==(PlaceKey const&) const = default;
    };
    PlaceKey place_key(layout::Layouter const& lay, float top, float bottom) const;

    std::optional<PlaceKey> m_placed;
    /// When the next frame of an animated picture in view is due (input
    /// time); its line is laid out again then.
    std::optional<double> m_picture_due;
    /// Lines in view were laid out before their code's colouring was done.
    bool m_colours_due = false;

    // Vertical walks over many lines.

    /// How many rows a vertical walk takes to pass each line whose layout no
    /// selection can change (0 where not known yet), valid while the lines
    /// would be laid out from `key`: a page move from a caret far from the
    /// view then lays out the lines it starts and ends on, not those between.
    struct RowSteps {
        PlaceKey key;
        std::vector<std::uint16_t> steps;
        /// The height of each line whose rows `steps` holds and that holds no
        /// block nor formula (negative where not known): the scroll limit's
        /// walk reads them rather than laying such lines out again.
        std::vector<float> heights;
        /// The lines each selection spans, in order.
        std::vector<LineRange> selected;
        /// The lines last placed in view whose layout depends on nothing but
        /// their own text and record and the key, in order: placing them
        /// again takes them as they are.
        std::vector<layout::Visible> laid;
    };
    mutable std::optional<RowSteps> m_row_steps;
    /// The walk memo, emptied first when anything lines are laid out from
    /// changed, with the current selections' lines.
    RowSteps& row_steps(layout::Layouter const& lay) const;
    /// Moves the walk memo across the refresh just made, when the memo was
    /// made from the parse before it (`parsed_before`, `blocks_before`) and
    /// the refresh changed records around the edit alone: what the memo
    /// knows of the lines outside them stays, so an edit doesn't measure the
    /// note's lines again.
    void carry_row_steps(std::optional<std::uint64_t> parsed_before, std::uint64_t blocks_before,
        std::size_t front_matter_before, bool closed_before);
    /// Whether `line`'s layout depends on nothing but its text, its record,
    /// the blocks below it and the memo's key: no selection on it, and no
    /// fold, table, block, front matter, code or formula taking part in it.
    bool stands_alone(RowSteps const& memo, std::size_t line) const;
    /// Keeps the lines in view that stand alone and hold no block in `memo`.
    void keep_laid_lines(RowSteps& memo) const;
    /// The layout `memo` kept of `line`, when it still stands alone.
    layout::LineLayout const* laid_line(RowSteps const& memo, std::size_t line) const;
    /// Notes the rows of `line` as laid out in `layout`, when its layout
    /// depends on nothing but the line and the memo's key.
    void note_row_steps(RowSteps& memo, std::size_t line, layout::LineLayout const& layout) const;
    /// The rows `line` takes to pass, when known and no selection is on it.
    std::optional<std::size_t> known_row_steps(RowSteps const& memo, std::size_t line) const;
    /// Whether `visible` holds the lines as `lay` and the current selections
    /// would lay them out now, wherever the view stands.
    bool placed_as(layout::Layouter const& lay) const;
    /// The height `height_of` gives: that of the line in view when `placed`
    /// (see `placed_as`), else the one the walk memo (`memo`, or the one
    /// `row_steps` gives) knows, else the line laid out and noted there. An
    /// unchanged note is thus measured without laying a line out, so an
    /// idle frame's scroll limit allocates nothing.
    float measured_height(layout::Layouter const& lay, bool placed, std::size_t line, RowSteps* memo = nullptr) const;
    /// The position `rows` rows above or below `position`, and the x kept: the
    /// result of as many `vertical_target` steps, with every line laid out at
    /// most once and the lines `memo` knows passed unread.
    std::pair<std::size_t, float> vertical_walk(layout::Layouter const& lay, RowSteps& memo, std::size_t position,
        bool keep_x, bool up, float x, std::size_t rows) const;
    std::vector<wendle_core::document::Selection> m_placed_selections;
    /// The selections at the frame's start, kept to spare an allocation a frame.
    std::vector<wendle_core::document::Selection> m_before;
    /// Kept for their capacity, so painting an unchanged frame allocates nothing.
    mutable std::vector<LineBounds> m_bounds;
    /// The lines each selection within the text spans, for the text and
    /// selections they were found for: a layout asks whether a selection is
    /// on every line it lays out.
    struct SelectedLines {
        std::uint64_t edits = 0;
        std::size_t chars = 0;
        std::vector<wendle_core::document::Selection> selections;
        std::vector<LineRange> lines;
    };
    mutable std::optional<SelectedLines> m_selected_lines;
    std::vector<LineRange> const& selected_lines() const;
    std::vector<std::size_t> m_spell_lines;

    void read_env(gui::Rect rect, EditorEnv const& env, TextColumn const& column);
    layout::Layouter layouter(gui::context::Context& ctx, EditorEnv const& env, TextColumn const& column);
    /// The note's folders as the last frame's layouter held them: lent to
    /// the next one, so a steady frame copies no path.
    wendle_ui::images::Folder m_lent_folder;
    wendle_ui::images::Folder m_lent_base;
    void guard_focus(gui::context::Context& ctx, bool has_focus);
    /// Draws the open menu at the caret and acts on what it gave.
    void show_menus(gui::ui::Ui& ui, layout::Layouter const& lay, TextColumn const& column, EditorEnv const& env);
    /// Whether `line` is a fence, code or front-matter line; `typed` says the
    /// one edit since the frame's parse was typing that leaves line kinds be.
    bool verbatim_line(std::size_t line, bool typed) const;
    /// What link completion reads of the vault, kept while the tree and index stay.
    link_menu::NoteTexts const& note_texts(EditorEnv const& env) const;
    struct NoteTextsKey {
        void const* tree = nullptr;
        std::uint64_t tree_generation = 0;
        void const* index = nullptr;
        std::uint64_t index_changes = 0;
        std::filesystem::path root;
        bool operator==(NoteTextsKey const&) const = default;
    };
    mutable std::optional<NoteTextsKey> m_note_texts_key;
    mutable std::shared_ptr<link_menu::NoteTexts const> m_note_texts;
    void read_input(gui::context::Context& ctx);
    void pointer_input(gui::context::Context& ctx, layout::Layouter const& lay, gui::Response const& area,
        gui::Rect rect, TextColumn const& column, EditorEnv const& env, EditorOutput& out);
    void wheel(gui::context::Context& ctx, layout::Layouter const& lay, gui::Response const& area,
        TextColumn const& column, EditorEnv const& env);
    void read_only_press(gui::context::Context& ctx, TextColumn const& column, EditorOutput& out);
    void primary_press(
        gui::context::Context& ctx, gui::Pos2 at, TextColumn const& column, EditorEnv const& env, EditorOutput& out);
    /// Offers a press to what is drawn in the text; true when something took it.
    bool press_on_blocks(gui::context::Context& ctx, gui::Pos2 at, std::size_t p, TextColumn const& column,
        EditorEnv const& env, EditorOutput& out);
    void place_by_clicks(gui::Pos2 at, std::size_t p, gui::Modifiers const& mods);
    void context_press(
        gui::context::Context& ctx, gui::Pos2 at, TextColumn const& column, EditorEnv const& env, EditorOutput& out);
    void drag_step(gui::context::Context& ctx, layout::Layouter const& lay, gui::Rect rect, TextColumn const& column);
    /// Scrolls the wide table whose row lies under `y` by `by` points, within
    /// its overflow; false when there is none.
    bool scroll_table_at(float y, float by, float column_width);
    /// Scrolls the table starting at `first` by `by` within 0..`overflow`.
    bool scroll_table(std::size_t first, float by, float overflow);
    /// The bar or grip (its rectangle grown a little) under `at`.
    std::optional<table::Bar> bar_at(gui::Pos2 at, TextColumn const& column) const;
    std::optional<table::Grip> grip_at(gui::Pos2 at, TextColumn const& column) const;
    /// A press on a table's bar, grip or add strip; false when it is on none.
    bool press_on_table(gui::Pos2 at, TextColumn const& column, EditorOutput& out);
    void paint_table_controls(gui::Painter& painter, TextColumn const& column, wendle_ui::theme::Theme const& theme,
        std::optional<gui::Pos2> pointer, bool read_only) const;
    /// Removes a table's lines as one undo step.
    void delete_table(LineRange lines);
    void pointer_shape(
        gui::context::Context& ctx, gui::Response const& area, TextColumn const& column, EditorEnv const& env) const;
    void sidebar_drop(gui::ui::Ui& ui, gui::Response const& area, TextColumn const& column, EditorEnv const& env);
    bool over_folded_front_matter(gui::Pos2 at, EditorEnv const& env) const;
    void run_actions(gui::context::Context& ctx, layout::Layouter const& lay, EditorEnv const& env);
    void perform(
        gui::context::Context& ctx, layout::Layouter const& lay, EditorEnv const& env, EditorAction const& action);
    void restore_menu_selections();
    void keyboard(gui::context::Context& ctx, layout::Layouter const& lay, EditorEnv const& env);
    void find_keys(gui::context::Context& ctx, bool replacing);
    void caret_in_table();
    /// `tables` and the write marks after a table starting at `first` was
    /// written with `rows` rows over lines up to `old_last`.
    void table_written(std::size_t first, std::size_t old_last, std::size_t rows);
    /// Removes the body row of `cell` and writes the table.
    void delete_table_row(table::CellPos cell);
    void clamp_out_of_columns();
    void place_lines(layout::Layouter const& lay, float top, float bottom, std::vector<layout::Visible>& out) const;
    void update_spelling(gui::context::Context& ctx, spelling::Speller* speller);
    void paint_note(gui::ui::Ui& ui, gui::Rect rect, TextColumn const& column, EditorEnv const& env) const;
    /// The code blocks inside a run of quote lines, on the quote's ground.
    void paint_quoted_code(gui::Painter& painter, std::span<layout::Visible const> run,
        wendle_ui::theme::Theme const& theme, float left, float width, float top) const;
    void paint_quotes(gui::Painter& painter, std::span<layout::Visible const> run, wendle_ui::theme::Theme const& theme,
        float left, float width, float top) const;
    void paint_line_numbers(gui::Painter& painter, TextColumn const& column, EditorEnv const& env) const;
    /// `first` is the first fold span headed by the line, callouts included.
    void paint_fold_arrow(gui::Painter& painter, layout::Visible const& v, std::optional<std::size_t> first,
        gui::Pos2 origin, gui::Rect rect, std::optional<gui::Pos2> pointer, wendle_ui::theme::Theme const& theme) const;
    void paint_squiggles(gui::Painter& painter, layout::Visible const& v, gui::Pos2 origin, bool caret_shown,
        wendle_ui::theme::Theme const& theme) const;
    void paint_columns(gui::Painter& painter, layout::Visible const& v, gui::Pos2 origin,
        wendle_ui::theme::Theme const& theme, bool caret_shown) const;
    void paint_peers(gui::ui::Ui& ui, TextColumn const& column, EditorEnv const& env) const;
    void paint_carets(gui::ui::Ui& ui, gui::Rect rect, TextColumn const& column, EditorEnv const& env) const;
    std::optional<gui::Rect> caret_rect(std::size_t position, float left) const;
    /// The fold span headed by `line`, callouts left out unless `callouts`.
    std::optional<std::size_t> fold_of(std::size_t line, bool callouts) const;
    bool counts_folded(std::size_t index) const;
    /// The primary caret's line and column.
    std::optional<std::pair<std::size_t, std::size_t>> primary_caret() const;
    void math_errors(gui::ui::Ui& ui, TextColumn const& column, EditorEnv const& env) const;
    void pictures(gui::context::Context& ctx, TextColumn const& column, EditorEnv const& env) const;
    void answer_accessibility(gui::context::Context& ctx, TextColumn const& column, bool read_only);
    float height_of(layout::Layouter const& lay, std::size_t line) const;
    std::size_t caret_line() const;
    bool table_line(std::size_t line, LineRange* table) const;
    void refresh_code_file(highlight::Highlighter* highlighter);
    void refresh_code_blocks(bool movable, highlight::Highlighter* highlighter,
        wendle_core::markdown::partial::Replaced const* replaced = nullptr);
    /// The code blocks remade for the lines a re-parse in part replaced
    /// alone, those above kept and those below moved; false, with the list
    /// untouched, when a block reaches across the replaced lines' edges.
    bool code_blocks_spliced(
        wendle_core::markdown::partial::Replaced const& replaced, highlight::Highlighter& highlighter);
    void refresh_diagrams(bool movable, wendle_ui::diagrams::Diagrams const* registry,
        wendle_core::markdown::partial::Replaced const* replaced = nullptr);
    /// The same as code_blocks_spliced for the diagram blocks.
    bool diagrams_spliced(
        wendle_core::markdown::partial::Replaced const& replaced, wendle_ui::diagrams::Diagrams const& registry);
    /// Brings `closed` and `concealable` up to date with the spans: only
    /// the spans that changed are looked at, unless the spans were found
    /// anew or the toggled keys changed.
    void rebuild_closed();
    /// The toggled keys `closed` was last worked out with.
    std::set<std::uint64_t> m_closed_keys;
    // What refresh asks of the table cache, noted in `last_refresh` too.
    void table_cache_rows_changed(std::size_t first, std::size_t start, std::size_t end);
    void table_cache_clear();
    /// Audio strips and video cards over the media blocks in view.
    std::optional<media::MediaAsk> media_players(
        gui::ui::Ui& ui, gui::Rect rect, TextColumn const& column, EditorEnv const& env);
    /// Thumb and minimap drags and the minimap's fade.
    void scroll_strips(gui::context::Context& ctx, layout::Layouter const& lay, gui::Rect rect,
        TextColumn const& column, EditorEnv const& env, StripResponses const& strips);
    void drag_thumb(layout::Layouter const& lay, gui::Rect strip, gui::Response const& bar, double now);
    void drag_minimap(
        layout::Layouter const& lay, gui::Rect map, gui::Response const& response, bool pressed, double now);
    /// The minimap's view box for the lines in view in `rect`.
    void place_minimap_box(gui::Rect rect);
    void paint_strips(gui::ui::Ui& ui, layout::Layouter const& lay, gui::Rect rect, TextColumn const& column,
        EditorEnv const& env, StripResponses const& strips);
    void paint_minimap(gui::Painter& painter, gui::Rect strip, wendle_ui::theme::Theme const& theme) const;
    /// The internal link or footnote reference under the pointer, when it may peek.
    std::optional<std::pair<Peek::Kind, std::string>> peek_target(gui::context::Context& ctx, gui::Rect rect,
        TextColumn const& column, EditorEnv const& env, bool text_hovered) const;
    void show_peek(gui::ui::Ui& ui, layout::Layouter const& lay, gui::Rect rect, TextColumn const& column,
        EditorEnv const& env, bool text_hovered, EditorOutput& out);
    void follow_caret_in_table(
        layout::Layouter const& lay, std::size_t line, layout::LineLayout const& layout, std::size_t shown_column);
};

} // namespace wendle_editor
