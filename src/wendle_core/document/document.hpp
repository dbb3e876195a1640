#pragma once

#include "rope/rope.hpp"
#include "wendle_core/document/colors.hpp"
#include "wendle_core/document/shape.hpp"
#include "wendle_core/document/types.hpp"
#include "wendle_shared/result.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendle_core::markdown {
struct LineInfo;
class LineRecords;
class RecordsView;
}

namespace wendle_fs {
struct LiveEdit;
}

namespace wendle_core::document {

/// The monotonic clock a Document reads when it records undo steps; tests
/// pass their own.
using Clock = std::function<Instant()>;

/// The process's steady clock.
Instant steady_now();

/// Undo keeps at most this many steps and, beyond the newest step, this many
/// bytes of change text.
inline constexpr size_t UNDO_LIMIT_ENTRIES = 1000;
inline constexpr size_t UNDO_LIMIT_BYTES = 16 * 1024 * 1024;

/// What the markup toggles remember between frames.
struct WrapCache {
    uint64_t edits = std::numeric_limits<uint64_t>::max();
    std::vector<Selection> selections;
    std::vector<std::pair<std::string, bool>> wrapped;
};

/// The alignment block the application found around the caret line.
/// An alignment block: its opening fence line, its closing fence line and
/// the alignment the opening names (1 left, 2 center, 3 right).
struct AlignBlock {
    size_t open = 0;
    size_t close = 0;
    uint8_t align = 0;
    bool operator==(AlignBlock const&) const = default;
};

struct AlignMemo {
    uint64_t edits = 0;
    size_t line = 0;
    /// 255: nothing remembered.
    uint8_t code = 255;
};

using ParseResult = std::shared_ptr<std::vector<markdown::LineInfo> const>;

/// For each line from the first on, the nearest line at or above it whose
/// fence decides an alignment block (an opening that names an alignment, or
/// a closing), kept across edits for the lines above the first one edited:
/// a caret near the end of a long note finds its block without reading the
/// lines above it again at every edit.
class AlignFences {
public:
    /// The deciding fence nearest above `line`, if any; `line` must be a
    /// line of `text`.
    std::optional<size_t> nearest(rope::Rope const& text, size_t line);
    void forget_from(size_t line);

private:
    static constexpr uint32_t NONE = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> m_nearest;
};

/// Which way `move_lines` moves the selected lines.
enum class LineDirection : uint8_t {
    Up,
    Down,
};

/// What Tab inserts and Shift-Tab takes away: a tab, or a number of spaces.
enum class Indentation : uint8_t {
    Tab,
    Spaces,
};

/// Whether Enter reads the markdown around the caret (continuing lists,
/// quotes and tasks, closing code fences) or only keeps the indentation.
enum class Smart : uint8_t {
    No,
    Yes,
};

/// Hears every change list a document's text takes, just before it takes
/// it: the text as it was, the changes in its positions, and the edit count
/// they bring. Undo, redo and changes made beside the history included.
class Listener {
public:
    virtual ~Listener() = default;
    virtual void applying(rope::Rope const& before, std::vector<Change> const& changes, uint64_t edits) = 0;
};

/// The text of one open note while it is edited: a rope, one or more
/// selections, the undo and redo history and a count of applied edits.
/// Positions are char indices. Used from one thread at a time.
class Document {
public:
    explicit Document(std::string_view text, Clock clock = steady_now);
    /// A note's file as a document: a byte-order mark at its head is kept
    /// apart from the text (see `marked`).
    static Document from_file(std::string_view bytes, Clock clock = steady_now);
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    rope::Rope const& text() const { return m_text; }
    size_t len_chars() const { return m_text.len_chars(); }
    /// "\r\n" when the opening text held it anywhere, else "\n".
    std::string_view newline() const { return m_newline; }
    /// Whether the file starts with a byte-order mark. The mark is no part
    /// of the text, so no caret, selection or edit ever reaches it; whatever
    /// writes or copies the file takes `file_text`, which puts it back.
    bool marked() const { return m_marked; }
    /// The bytes of the file: the mark, when there is one, then the text.
    std::string file_text() const;

    std::vector<Selection> const& selections() const { return m_selections; }
    size_t primary() const { return m_primary; }

    Steps const& undo_entries() const { return m_undo; }
    Steps const& redo_entries() const { return m_redo; }
    /// Byte length of every change and inverse text in the undo list.
    size_t undo_bytes() const { return m_undo_bytes; }

    /// Applied transactions so far; identifies a state of the text.
    uint64_t edits() const { return m_edits; }
    uint64_t saved_edits() const { return m_saved_edits; }
    void set_saved_edits(uint64_t edits) { m_saved_edits = edits; }
    bool is_unsaved() const { return m_edits != m_saved_edits; }

    /// Whether edits made here (not `apply_remote`'s) are among the unsaved
    /// ones: only those are this computer's own work since the last save.
    bool own_unsaved() const { return m_own_edit > m_saved_edits; }

    /// From now on every change applied here (typing, commands, undo and
    /// redo; not `apply_remote`'s) is kept for `take_changes`, for a caller
    /// that makes the same edits elsewhere (a shared page).
    void keep_changes();
    /// The changes kept since the last call, each list as `apply` takes it
    /// (ascending, in the text just before it), oldest first. None when
    /// more piled up than is kept (the caller then goes by the whole text)
    /// or nothing is kept.
    std::optional<std::vector<std::vector<Change>>> take_changes();

    /// The one listener of the text's changes, or none; the caller keeps it
    /// alive while it is set.
    void set_listener(Listener* listener) { m_listener = listener; }
    Listener* listener() const { return m_listener; }

    bool join_next() const { return m_join_next; }
    /// The next commit joins the last undo step without the kind and time
    /// tests, as long as the selections line up.
    void set_join_next(bool join) { m_join_next = join; }

    /// Applies ascending, non-overlapping changes inside the text and gives
    /// the list that undoes them. A list that breaks those rules is refused
    /// with an error naming the first offending change, and nothing changes.
    /// Selections and history are not touched.
    wendle_shared::Result<std::vector<Change>> apply(std::vector<Change> const& changes);

    /// Applies the changes as one transaction, takes the new selections and
    /// records an undo step (joined to the last one when the user is still
    /// doing the same thing). An empty list only clears `join_next`. A bad
    /// change list or an empty selection list is refused with everything
    /// left as it was.
    wendle_shared::Result<void> commit(std::vector<Change> changes, std::vector<Selection> selections, EditKind kind);
    /// Commits with the current selections mapped through the changes.
    wendle_shared::Result<void> commit_mapped(std::vector<Change> changes, EditKind kind);

    using EachEdit = std::function<std::optional<SelectionEdit>(Document const&, Selection const&)>;
    /// One transaction from an edit per selection; an edit overlapping the
    /// one accepted before it is dropped and its selection mapped instead.
    wendle_shared::Result<void> edit_each(EditKind kind, EachEdit const& edit);

    /// Sorts and merges the selections, keeping the primary one.
    void normalize();
    void set_selection(Selection selection);
    void add_selection(Selection selection);
    void set_primary(Selection selection);
    /// Replaces all selections (an empty list is ignored).
    void set_selections(std::vector<Selection> selections);
    /// The same with selection `primary` (lowered to the last) as the primary one.
    void set_selections(std::vector<Selection> selections, size_t primary);
    void select_all();

    /// The texts of the non-empty selections joined by `newline`.
    std::string selected_text() const;
    /// The distinct lines the selections touch, ascending.
    std::vector<size_t> selected_lines() const;

    void move_horizontal(MotionUnit unit, bool forward, bool extend);
    /// One target per selection, in order, from a motion the caller
    /// computed (by laid-out rows, say): each head goes to its target clamped
    /// to the text, keeps the target's remembered x (none clears it), and
    /// without `extend` takes its anchor along. Extra targets are ignored and
    /// selections without one stay. Normalizes.
    void move_heads(bool extend, std::vector<std::pair<size_t, std::optional<float>>> const& targets);
    /// Selects the word at the primary caret, or adds the next occurrence of
    /// the primary selection's text (wrapping to the start).
    void select_next_occurrence();
    /// Deletes ascending, non-overlapping char ranges as one undo step.
    wendle_shared::Result<void> take_out(std::vector<std::pair<size_t, size_t>> const& ranges);

    /// Every line break of `text` written as `newline`; a lone "\r" stays.
    std::string normalize_newlines(std::string_view text) const;

    /// The lines of the current text as the markdown parser reads them,
    /// parsed at most once per value of `edits`.
    ParseResult parsed() const;
    /// How many times `parsed` has parsed the text.
    uint64_t parse_count() const { return m_parse_count; }
    /// Lends the caller's line records of the current text to Enter and
    /// Backspace, which read only line kinds and roles, so that they need not
    /// parse the note again. Holds until the next edit or `lend_lines(nullptr)`;
    /// the caller keeps the records alive and unchanged meanwhile. A moved
    /// document borrows nothing. With `top` the records are those of the
    /// text's first lines alone (a long note whose whole parse is still being
    /// made): the lines past them read as plain text meanwhile.
    void lend_lines(markdown::LineRecords const* lines, bool top = false);

    /// Drops the oldest undo steps beyond the entry and byte limits; the
    /// newest step stays however large.
    void trim_undo();

    /// Removes colour markup that the edit just committed left empty, or,
    /// with `unpaired`, without a partner, on the lines holding what the edit
    /// put in. Gives the transaction it applied (selections already mapped),
    /// or nothing when nothing needed removing.
    std::optional<Transaction> drop_empty_colors(std::vector<Change> const& inverse, bool unpaired);
    /// `wendle_core::document::in_code_block` for the current text, reading
    /// only the lines it has not read since the last edit above them.
    bool in_code_block(size_t line) const;

    /// Steps back one undo entry; false when there is none. A stored entry
    /// that no longer fits the text drops the whole history and gives false,
    /// leaving the text as it is.
    bool undo();
    bool redo();
    /// Closes the newest undo step: the next edit never joins it, so one
    /// undo takes back exactly that edit.
    void close_undo_step();
    /// Forgets the newest redo step, so an edit that was refused and undone
    /// cannot come back.
    void drop_redo_step();

    /// The history as a JSON object {"redo": [...], "undo": [...]}.
    nlohmann::json history() const;
    /// The same object made from copies of the two lists, so the work can
    /// be done away from the document (on a writer's thread).
    static nlohmann::json history_of(Steps const& undo, Steps const& redo);
    /// Replaces both lists by the ones read from a JSON value. Fails with
    /// "the kept history isn't right: ..." naming the list, step and part
    /// that is malformed, and then changes nothing.
    wendle_shared::Result<void> take_history(nlohmann::json const& value);
    /// Each change of `list` with its text kept and its range mapped back
    /// through `through` by `map_back`.
    std::vector<Change> carry_history(std::vector<Change> const& list, std::vector<Change> const& through) const;

    // Typing and deleting. Each command is at most one commit, made through
    // `edit_each` (every selection gets its edit) and `keeping_colors`, so
    // colour spans stay balanced; a command with nothing to do commits
    // nothing.

    /// Types or pastes `text` at every selection, its line breaks written as
    /// `newline`. Single-line text joins a burst of typing into one undo step.
    void insert(std::string_view text);
    /// Backspace. With `Grapheme` right after a list marker, task box or
    /// quote mark (outside code, front matter and tables) the whole marker
    /// goes; `Line` stops at the line start, `Whole` at the text start.
    void delete_backward(MotionUnit reach);
    /// Delete; `Line` stops before the line break, so lines never join.
    void delete_forward(MotionUnit reach);
    /// Enter. Smart: continues list, quote and task markers (an emptied item
    /// ends the list instead), steps out of a code fence from a blank last
    /// line. Otherwise, and in code, the new line keeps the indentation.
    void newline(Smart smart);
    /// Replaces the chars from..to by `text` for callers outside the editor;
    /// the selections are mapped. The same text already there changes
    /// nothing, not even `edits`. A reversed range or one past the text is
    /// refused with nothing changed.
    wendle_shared::Result<void> replace_range(size_t from, size_t to, std::string_view text);
    /// The whole text replaced, as `replace_range` does, by a file's bytes
    /// read again, and the mark taken from them.
    wendle_shared::Result<void> replace_with_file(std::string_view bytes);
    /// Where `rewrite` puts the selection, computed on the text it wrote.
    using Placer = std::function<Selection(rope::Rope const&)>;
    /// Replaces the chars from..to by `text` (line breaks written as
    /// `newline`) as one undo step of `kind` that records only the part that
    /// really differs, so rewriting a whole note for a few changes keeps the
    /// history small. Insert and Delete steps join a recent step of their
    /// kind; Other never joins. The selection then becomes what `place`
    /// gives, also when nothing changed. A reversed range or one past the
    /// text is refused with nothing changed.
    wendle_shared::Result<void> rewrite(
        size_t from, size_t to, std::string_view text, Placer const& place, EditKind kind);
    /// Inserts `block` on lines of its own at every selection: a line break
    /// goes before and after it unless the primary caret's line is blank on
    /// that side.
    void insert_block(std::string_view block);

    // Line shapes and prefixes. Commands make one change per line and one
    // undo step; fence, code, front-matter and table lines are left alone.

    /// The selected lines the line commands act on, with their shapes:
    /// blank lines are dropped when there are several, and code, fence,
    /// front-matter, table and underline lines always.
    std::vector<ShapedLine> command_lines() const;
    /// The selected lines grouped into runs of consecutive lines.
    std::vector<LineBlock> line_blocks() const;
    /// Every selected (non-blank) line is a numbered item.
    bool is_numbered() const;
    /// Every selected (non-blank) line has the prefix: "- " any bullet, "> "
    /// any quote, else the text after the line's indentation.
    bool has_line_prefix(std::string_view prefix) const;
    /// The heading level shared by every selected line, if any.
    std::optional<uint8_t> heading_level() const;
    /// Sets heading `level` (1 to 6) on the lines, or clears it on lines that
    /// already have that level. Other levels do nothing.
    void toggle_heading(uint8_t level);
    void toggle_numbered();
    /// "- " toggles bullets, "> " one quote level, anything else is added
    /// after the indentation or, when every line has it, taken away.
    void toggle_line_prefix(std::string_view prefix);
    void toggle_bullets();
    void toggle_quote();
    void toggle_lines(std::string_view prefix);
    /// Ticks open tasks, unticks done ones and adds boxes where there are none.
    void toggle_task();
    /// The same for one line, whatever the parse says of it.
    void toggle_task_line(size_t line);
    /// The same over shapes the caller read; a shape that does not fit the
    /// text is refused with nothing changed.
    wendle_shared::Result<void> toggle_task_lines(std::vector<ShapedLine> const& lines);

    // Colour markup.

    /// Colours the selections (text lines whole, table rows cell by cell),
    /// recolours a span that holds a selection, or without a colour removes
    /// it. A colour whose tag would not read back as colour markup writes
    /// nothing.
    void set_text_color(std::optional<std::string_view> color);
    /// The colour of the innermost span holding the primary selection.
    std::optional<std::string> text_color() const;

    // Clipboard.

    /// What copy and cut put on the clipboard: the text of every non-empty
    /// selection joined by `newline`, each piece taking the tags of the
    /// colour spans it starts or ends inside, so it keeps its colour when
    /// pasted elsewhere. Empty when every selection is a caret.
    std::string copied_text() const;
    /// Pastes as one undo step that never joins typing: with two or more
    /// selections and a text of exactly as many lines, one line each (a
    /// final line break starts no line); otherwise the whole text at each.
    void paste(std::string_view text);

    // Line commands: one undo step each, nothing committed when nothing moves.

    /// Moves the selected lines past their neighbour; when one block cannot
    /// move (it holds the first line, or the last one not counting a
    /// trailing empty line) none does. Selections move with their lines.
    void move_lines(LineDirection direction);
    /// Puts a copy of the selected lines above them; the selections stay on
    /// the lower copy.
    void duplicate_lines();
    /// Deletes the selected lines with their line breaks.
    void delete_lines();
    /// Tab: the step (a tab, or `width` spaces, 1 to 8) goes in at every
    /// selection when each lies on one line that is no list or quote item,
    /// else at the start of every selected line.
    void indent_by(Indentation indentation, uint8_t width);
    /// Shift-Tab: takes one leading tab, or up to `width` (1 to 8; 4 for
    /// tabs) leading spaces, off every selected line.
    void outdent_by(Indentation indentation, uint8_t width);

    // Inline markup toggles.

    /// Puts the marker around every selection's text (line by line, cell by
    /// cell, outside line prefixes; a caret takes its word) or, when every
    /// piece is already inside a run of it, takes it away. One undo step.
    void toggle_wrap(std::string_view marker);
    /// `wrapped_now`, remembered for the known markers until the text or
    /// the selections change.
    bool is_wrapped(std::string_view marker) const;
    /// Every selection lies inside runs of the marker (or a caret in an
    /// empty pair). One-line selections are judged by their line's text
    /// without the note's parse.
    bool wrapped_now(std::string_view marker) const;

    // Changes made elsewhere.

    /// Applies a batch of remote edits (positions in the text before the
    /// batch) without an undo step of its own: selections keep to their
    /// text, the redo list empties, and every undo step is carried over the
    /// edits, except one the edits cut into, which goes with all older ones.
    /// A batch whose ranges are reversed, overlap once sorted or pass the
    /// text's end is refused whole with nothing changed.
    wendle_shared::Result<void> apply_remote(std::vector<wendle_fs::LiveEdit> const& edits);
    /// Applies ascending, non-overlapping changes that are no edit of the
    /// user's (what the application fills in on saving) beside the history:
    /// no undo step of their own, selections keep to their text, and the
    /// undo and redo steps are carried over them, so undo and redo reach the
    /// user's own edits as before. A step the changes cut into goes with all
    /// older ones (redo: all later ones). A list that doesn't fit the text
    /// is refused with nothing changed.
    wendle_shared::Result<void> apply_aside(std::vector<Change> changes);

    WrapCache& wrap_cache() const { return m_wrap_cache; }
    AlignMemo& align_memo() { return m_align_memo; }

    /// The alignment block holding `line`: its opening fence belongs to it,
    /// its closing fence does not. Blocks do not nest.
    std::optional<AlignBlock> alignment_around(size_t line) const;
    /// Wraps the selected lines in a block aligned `align` (1 to 3), changes
    /// the alignment of the block around the first of them, or removes that
    /// block when it already has this alignment. One undo step.
    void toggle_align(uint8_t align);
    /// Turns each one-line selection into a markdown link: a web address
    /// becomes the destination with the caret in the empty label, other text
    /// the label with the caret in the empty destination. One undo step.
    void insert_link();

private:
    void apply_unchecked(std::vector<Change> const& changes, std::vector<Change>& inverse);
    void clamp(Selection& selection) const;
    void bound_primary();
    void drop_history();
    /// Undo steps carried over changes just applied (positions before them).
    void carry_undo(std::vector<Change> changes);
    /// Redo steps carried over changes just applied.
    void carry_redo(std::vector<Change> changes);
    /// For commands whose changes are made from the text itself and so are
    /// always accepted.
    static void committed(wendle_shared::Result<void> result);
    std::vector<size_t> considered_lines() const;

    rope::Rope m_text;
    std::string m_newline;
    bool m_marked = false;
    std::vector<Selection> m_selections;
    size_t m_primary = 0;
    Steps m_undo;
    Steps m_redo;
    size_t m_undo_bytes = 0;
    uint64_t m_edits = 0;
    uint64_t m_saved_edits = 0;
    /// `m_edits` after the last edit made here.
    uint64_t m_own_edit = 0;
    /// Set while `apply_remote` applies what came from elsewhere.
    bool m_remote = false;
    /// The changes kept for `take_changes`, once asked for, and their bytes.
    struct Kept {
        std::vector<std::vector<Change>> changes;
        size_t bytes = 0;
        /// More came than is kept.
        bool lost = false;
    };
    std::unique_ptr<Kept> m_kept;
    bool m_join_next = false;
    Clock m_clock;
    Listener* m_listener = nullptr;

    mutable std::optional<std::pair<uint64_t, ParseResult>> m_parse_cache;
    /// Records lent by `lend_lines`, for the edit count they were lent at.
    struct LentLines {
        markdown::LineRecords const* lines = nullptr;
        uint64_t edits = 0;
        bool top = false;
        LentLines() = default;
        LentLines(LentLines const&) noexcept { }
        LentLines& operator=(LentLines const&) noexcept
        {
            lines = nullptr;
            return *this;
        }
    };
    LentLines m_lent;
    /// The lent records when they are current, else those of `parsed()`,
    /// which `owned` then holds for as long as they are read.
    markdown::RecordsView line_kinds(ParseResult& owned) const;
    mutable uint64_t m_parse_count = 0;
    mutable WrapCache m_wrap_cache;
    mutable FenceMemo m_fences;
    mutable AlignFences m_align_fences;
    AlignMemo m_align_memo;
};

/// Checks a change list against a text of `length` chars: each change inside
/// it, `from` <= `to`, ascending and not overlapping. The error names the
/// first change that breaks a rule.
wendle_shared::Result<void> check_changes(std::vector<Change> const& changes, size_t length);

/// A position mapped through a change list: inside a replaced range it lands
/// at the range's start, at its end or at a pure insertion after the new text.
size_t map_position(size_t at, std::vector<Change> const& changes);
Selection map_selection(Selection const& selection, std::vector<Change> const& changes);

/// A range mapped through changes without growing to take in text inserted
/// at its edges; an empty range stays before text inserted at its place.
std::pair<size_t, size_t> map_back(size_t start, size_t end, std::vector<Change> const& changes);

/// Byte length of every change and inverse text of the transactions.
size_t text_bytes(std::vector<Transaction> const& txns);

} // namespace wendle_core::document
