/*
 * Edits the text of an open note through checked change lists and keeps its selections and undo
 * steps in line with it. A command builds ascending changes whose positions count in the text
 * before the edit, and `commit` checks them, applies them through `apply_unchecked`, places the
 * selections, then joins the result to the newest undo step or adds a new one. `apply_unchecked`
 * is where the listener, the fence memos, the kept changes and the edit count are brought up to
 * date, and it relies on its caller having run `check_changes`. The selection list must never be
 * empty, since the primary index is bounded by its size less one.
 */
#include "wendle_core/document/document.hpp"

#include "wendle_core/document/colors.hpp"
#include "wendle_core/document/target.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <chrono>

namespace wendle_core::document {

namespace {

    using wendle_shared::ErrorKind;
    using wendle_shared::fail;

    // Consecutive steps of one kind join while they come closer than this.
    constexpr std::chrono::milliseconds JOIN_WINDOW { 900 };
    // Changes kept for `take_changes` beyond which they are dropped and the
    // whole text counts instead: a caller that never takes them costs no
    // more than this.
    constexpr size_t KEPT_CHANGES_BYTES = 4 * 1024 * 1024;

    // Net growth of the text in chars, not bytes: "xyz" over 4..5 gives 3 - 1 = 2. A reversed
    // range counts as removing nothing, which matters because `commit_mapped` maps selections
    // before the list is checked.
    std::ptrdiff_t char_delta(Change const& change)
    {
        auto const inserted = static_cast<std::ptrdiff_t>(rope::chars_in(change.text));
        auto const removed = change.to > change.from ? static_cast<std::ptrdiff_t>(change.to - change.from) : 0;
        return inserted - removed;
    }

    std::string describe(Change const& change, size_t index, size_t count)
    {
        return "change " + std::to_string(index + 1) + " of " + std::to_string(count) + " ("
            + std::to_string(change.from) + ".." + std::to_string(change.to) + ")";
    }

    bool same_ends(std::vector<Selection> const& a, std::vector<Selection> const& b)
    {
        // With both ends given, lists of different lengths compare unequal instead of reading past
        // the shorter one.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
            [](Selection const& x, Selection const& y) { return x.same_ends(y); });
    }

    /// The text as the rope stores it: malformed sequences become U+FFFD, so
    /// undo texts and the saved history hold exactly what the text holds.
    void make_valid(std::string& text)
    {
        // Plain ASCII is valid as it stands, so the usual keystroke skips the UTF-8 check. The
        // cast matters where `char` is signed: bytes from 0x80 up would be negative there and pass
        // as below 0x80.
        bool const ascii
            = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii || wendle_shared::utf8::is_valid(text))
            return;
        std::string out;
        for (size_t at = 0; at < text.size();) {
            auto const decoded = wendle_shared::utf8::decode(text, at);
            wendle_shared::utf8::append(out, decoded.code_point);
            at += decoded.length;
        }
        text = std::move(out);
    }

    /// Folds `next` into `last` when `next` only inserts text just after
    /// what `last` put in, each being one change: typing along a line then
    /// costs its characters in one change rather than a transaction and two
    /// change lists per key. Undo and redo give the same texts either way.
    bool fold_typing(Transaction& last, Transaction const& next)
    {
        // Refusals come before anything is written, so on false both transactions are untouched
        // and the caller can still append `next` whole.
        if (last.changes.size() != 1 || last.inverse.size() != 1 || next.changes.size() != 1
            || next.inverse.size() != 1)
            return false;
        Change const& added = next.changes.front();
        Change& inverse = last.inverse.front();
        // `inverse.to` is the end of what `last` put in, counted in the text that `next` starts
        // from. Typing "a" at 5 leaves the inverse 5..6, so "b" folds in only when inserted at 6.
        if (added.from != added.to || added.from != inverse.to || !next.inverse.front().text.empty())
            return false;
        // The change keeps its old range, which counts in the text before `last`, and only its
        // text grows. In the example above it becomes "ab" at 5..5 and the inverse becomes 5..7.
        last.changes.front().text += added.text;
        inverse.to = next.inverse.front().to;
        return true;
    }

} // namespace

Instant steady_now()
{
    return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now().time_since_epoch());
}

// Comparing with the previous change alone is enough, as that one has already passed. Ranges may
// touch: 2..4 followed by 4..6 passes, and so do two insertions at the same place.
wendle_shared::Result<void> check_changes(std::vector<Change> const& changes, size_t length)
{
    for (size_t i = 0; i < changes.size(); ++i) {
        Change const& change = changes[i];
        if (change.from > change.to)
            return fail(ErrorKind::InvalidInput, describe(change, i, changes.size()) + " ends before it starts");
        if (change.to > length)
            return fail(ErrorKind::InvalidInput,
                describe(change, i, changes.size()) + " reaches past the end of the text (" + std::to_string(length)
                    + " chars)");
        if (i > 0 && change.from < changes[i - 1].to)
            return fail(ErrorKind::InvalidInput,
                describe(change, i, changes.size()) + " overlaps or comes before "
                    + describe(changes[i - 1], i - 1, changes.size()));
    }
    return wendle_shared::ok();
}

size_t map_position(size_t at, std::vector<Change> const& changes)
{
    std::ptrdiff_t delta = 0;
    for (Change const& change : changes) {
        // The list ascends, so no later change can affect this position either.
        if (at < change.from)
            break;
        if (at < change.to) {
            at = change.from;
            break;
        }
        delta += char_delta(change);
    }
    return static_cast<size_t>(static_cast<std::ptrdiff_t>(at) + delta);
}

// Mapping the ends separately keeps the direction. With 2..5 replaced by two chars, a selection of
// exactly 2..5 becomes 2..4 and covers the new text, while one lying strictly inside collapses to
// a caret at 2.
Selection map_selection(Selection const& selection, std::vector<Change> const& changes)
{
    return Selection::range(map_position(selection.anchor, changes), map_position(selection.head, changes));
}

size_t text_bytes(std::vector<Transaction> const& txns)
{
    size_t bytes = 0;
    for (Transaction const& txn : txns) {
        for (Change const& change : txn.changes)
            bytes += change.text.size();
        for (Change const& change : txn.inverse)
            bytes += change.text.size();
    }
    return bytes;
}

// Starts with a caret at 0 rather than no selection, because `bound_primary` and `normalize` need
// at least one.
Document::Document(std::string_view text, Clock clock)
    : m_text(text)
    , m_newline(text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n")
    , m_selections { Selection::caret(0) }
    , m_clock(std::move(clock))
{
}

Document Document::from_file(std::string_view bytes, Clock clock)
{
    std::string_view const text = wendle_shared::utf8::without_mark(bytes);
    Document document(text, std::move(clock));
    document.m_marked = text.size() != bytes.size();
    return document;
}

std::string Document::file_text() const
{
    if (!m_marked)
        return m_text.to_string();
    // The text is appended chunk by chunk straight after the mark, which avoids building the whole
    // text as a second string first.
    std::string bytes(wendle_shared::utf8::BYTE_ORDER_MARK);
    bytes.reserve(bytes.size() + m_text.len_bytes());
    m_text.for_each_chunk(0, m_text.len_chars(), [&](std::string_view chunk) { bytes += chunk; });
    return bytes;
}

wendle_shared::Result<void> Document::replace_with_file(std::string_view bytes)
{
    std::string_view const text = wendle_shared::utf8::without_mark(bytes);
    auto replaced = replace_range(0, len_chars(), text);
    // The mark follows the new bytes only once the text was accepted, so a refused replacement
    // leaves text and mark agreeing. It is set directly and is not part of the recorded change.
    if (replaced)
        m_marked = text.size() != bytes.size();
    return replaced;
}

Document::~Document() = default;
// The listener pointer is copied by a move, so both documents hold it afterwards. Lent lines are
// not carried over, because `LentLines` defines its copying to leave the new one empty.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

// Needs a list that passed `check_changes`. Everything that reads the old text (the listener, the
// line lookup, the slices for the inverse) must run before the loop at the end that changes it.
void Document::apply_unchecked(std::vector<Change> const& changes, std::vector<Change>& inverse)
{
    if (m_listener)
        m_listener->applying(m_text, changes, m_edits + 1);
    inverse.clear();
    inverse.reserve(changes.size());
    if (!changes.empty()) {
        // The line before the first change too: a break inserted after a
        // "\r" changes how that line ends.
        size_t const line = m_text.line_of(changes.front().from);
        m_fences.forget_from(line > 0 ? line - 1 : 0);
        m_align_fences.forget_from(line > 0 ? line - 1 : 0);
    }
    // The inverse counts in the text after all the changes, so each start is moved by the growth
    // so far. For "abcdef" with 1..2 replaced by "XY" and 4..5 removed, the inverse is "b" over
    // 1..3 and, with a shift of 1, "e" at 5..5.
    std::ptrdiff_t shift = 0;
    for (Change const& change : changes) {
        auto const inserted = static_cast<std::ptrdiff_t>(rope::chars_in(change.text));
        auto const from = static_cast<size_t>(static_cast<std::ptrdiff_t>(change.from) + shift);
        inverse.push_back(Change { m_text.slice(change.from, change.to), from, from + static_cast<size_t>(inserted) });
        shift += inserted - static_cast<std::ptrdiff_t>(change.to - change.from);
    }
    if (!m_remote && !changes.empty()) {
        // The count this edit will have once the increment below has run, so `own_unsaved` can
        // compare it with the saved count.
        m_own_edit = m_edits + 1;
        if (m_kept && !m_kept->lost) {
            // The size of the `Change` itself is added so that deletions, which carry no text,
            // also count towards the limit.
            for (Change const& change : changes)
                m_kept->bytes += change.text.size() + sizeof(Change);
            if (m_kept->bytes > KEPT_CHANGES_BYTES) {
                // Once marked lost, nothing more is gathered until `take_changes` starts afresh; a
                // list with a gap could not be replayed elsewhere.
                m_kept->changes.clear();
                m_kept->lost = true;
            } else {
                m_kept->changes.push_back(changes);
            }
        }
    }
    // From the last change back, so every position still counts in the text
    // as it was before the transaction.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->from < it->to)
            m_text.remove(it->from, it->to);
        if (!it->text.empty())
            m_text.insert(it->from, it->text);
    }
    ++m_edits;
}

void Document::keep_changes()
{
    // Asking again keeps what has already gathered.
    if (!m_kept)
        m_kept = std::make_unique<Kept>();
}

std::optional<std::vector<std::vector<Change>>> Document::take_changes()
{
    if (!m_kept)
        return std::nullopt;
    // Leaves an empty record in place, so keeping goes on after the call and a lost state ends
    // with it. When nothing was changed since, the caller gets an empty list, not none.
    Kept taken = std::exchange(*m_kept, Kept {});
    if (taken.lost)
        return std::nullopt;
    return std::move(taken.changes);
}

wendle_shared::Result<std::vector<Change>> Document::apply(std::vector<Change> const& changes)
{
    // Checked before anything is touched. The listener and the kept changes still hear of these
    // edits, although selections and history do not.
    WENDLE_TRY(check_changes(changes, m_text.len_chars()));
    std::vector<Change> inverse;
    apply_unchecked(changes, inverse);
    return inverse;
}

void Document::clamp(Selection& selection) const
{
    size_t const length = m_text.len_chars();
    selection.anchor = std::min(selection.anchor, length);
    selection.head = std::min(selection.head, length);
}

// Needs a non-empty list: with none, the size less one would wrap round to a huge index.
void Document::bound_primary()
{
    if (m_primary >= m_selections.size())
        m_primary = m_selections.size() - 1;
}

// The refusals all come before the first write, so a refused commit even leaves `m_join_next` set
// for the next one.
wendle_shared::Result<void> Document::commit(
    std::vector<Change> changes, std::vector<Selection> selections, EditKind kind)
{
    WENDLE_TRY(check_changes(changes, m_text.len_chars()));
    if (changes.empty()) {
        m_join_next = false;
        return wendle_shared::ok();
    }
    if (selections.empty())
        return fail(ErrorKind::InvalidInput, "a commit needs at least one selection");

    // Done before applying, because the inverse ranges are computed from the char counts of these
    // texts and the history must hold what the rope holds.
    for (Change& change : changes)
        make_valid(change.text);
    bool const forced_join = m_join_next;
    m_join_next = false;
    // Kept for two uses: the selections an undo step starts from, and the test that nothing moved
    // since the last step.
    std::vector<Selection> const before = m_selections;

    std::vector<Transaction> txns(1);
    apply_unchecked(changes, txns[0].inverse);
    txns[0].changes = std::move(changes);

    // Clamped only now, as the new selections count in the changed text. The old primary index may
    // lie past a shorter list, hence the bounding.
    m_selections = std::move(selections);
    for (Selection& selection : m_selections)
        clamp(selection);
    bound_primary();

    if (kind != EditKind::Other) {
        bool const removed_markup = std::any_of(txns[0].inverse.begin(), txns[0].inverse.end(),
            [](Change const& change) { return may_color(change.text); });
        // A deletion can empty a colour span without touching its tags, so it is always looked at.
        // Other edits matter only when the text they removed may have held a tag.
        if (kind == EditKind::Delete || removed_markup) {
            if (auto cleanup = drop_empty_colors(txns[0].inverse, removed_markup))
                txns.push_back(std::move(*cleanup));
        }
    }
    // Runs after the cleanup, which may have moved selections onto each other. The redo steps go
    // because their positions count in a text this edit has replaced.
    normalize();
    m_redo.clear();

    Instant const now = m_clock();
    // Counted before the transactions are moved into the history.
    size_t const bytes = text_bytes(txns);
    bool join = false;
    if (!m_undo.empty()) {
        HistoryEntry const& last = m_undo.back();
        // A gap of 899 ms joins and one of 900 does not; a reading earlier than the last step
        // counts as recent. Joining sets `last.at` to now, so the window runs from the latest edit
        // and a steady burst can last longer than it.
        bool const recent = now < last.at || now - last.at < JOIN_WINDOW;
        // Even a forced join needs the selections to be where the last step left them, so moving
        // the caret between two edits starts a new step.
        join = (forced_join || (kind != EditKind::Other && kind == last.kind && recent))
            && same_ends(before, last.after);
    }
    if (join) {
        HistoryEntry& last = m_undo.back_mut();
        for (Transaction& txn : txns) {
            bool const typing = kind == EditKind::Insert && last.kind == EditKind::Insert;
            if (!typing || last.txns.empty() || !fold_typing(last.txns.back(), txn))
                last.txns.push_back(std::move(txn));
        }
        // Only the end state is renewed. The step keeps the selections from before its first edit,
        // so one undo goes back to the start of the burst.
        last.after = m_selections;
        last.at = now;
    } else {
        m_undo.push_back(HistoryEntry { std::move(txns), before, m_selections, now, kind });
    }
    // Holds for folded typing too: the text added to the change is as long as the one counted, and
    // the inverse that is dropped had no text.
    m_undo_bytes += bytes;
    trim_undo();
    return wendle_shared::ok();
}

wendle_shared::Result<void> Document::commit_mapped(std::vector<Change> changes, EditKind kind)
{
    std::vector<Selection> mapped;
    mapped.reserve(m_selections.size());
    // Must come before `changes` is moved away. The list is still unchecked here; if `commit`
    // refuses it, the mapped selections are thrown away with it.
    for (Selection const& selection : m_selections)
        mapped.push_back(map_selection(selection, changes));
    return commit(std::move(changes), std::move(mapped), kind);
}

// The callback sees the unedited document for every selection, since nothing is applied before the
// final `commit`. Results gather in `placed`, index for index with the old selections.
wendle_shared::Result<void> Document::edit_each(EditKind kind, EachEdit const& edit)
{
    std::vector<Selection> const old = m_selections;
    std::vector<Change> changes;
    std::vector<std::optional<Selection>> placed;
    placed.reserve(old.size());
    std::ptrdiff_t shift = 0;
    for (Selection const& selection : old) {
        std::optional<SelectionEdit> made = edit(*this, selection);
        // An edit may start exactly where the accepted one ends. The empty entry keeps `placed`
        // parallel to `old`.
        if (!made || (!changes.empty() && made->from < changes.back().to)) {
            placed.emplace_back();
            continue;
        }
        // A `to` below `from` removes nothing.
        size_t const to = std::max(made->from, made->to);
        size_t const inserted = rope::chars_in(made->text);
        auto const [anchor_offset, head_offset] = made->caret.value_or(std::pair { inserted, inserted });
        // The caret offsets count from the start of the edit, and `shift` carries the growth of
        // the earlier edits. Inserting "ab" at carets 2 and 6 places them at 2 + 0 + 2 = 4 and 6 +
        // 2 + 2 = 10.
        auto const base = static_cast<std::ptrdiff_t>(made->from) + shift;
        placed.push_back(Selection::range(static_cast<size_t>(base + static_cast<std::ptrdiff_t>(anchor_offset)),
            static_cast<size_t>(base + static_cast<std::ptrdiff_t>(head_offset))));
        shift += static_cast<std::ptrdiff_t>(inserted) - static_cast<std::ptrdiff_t>(to - made->from);
        changes.push_back(Change { std::move(made->text), made->from, to });
    }
    std::vector<Selection> selections;
    selections.reserve(old.size());
    // Selections without an edit are mapped only here, when the change list is complete.
    for (size_t i = 0; i < old.size(); ++i)
        selections.push_back(placed[i] ? *placed[i] : map_selection(old[i], changes));
    return commit(std::move(changes), std::move(selections), kind);
}

void Document::normalize()
{
    bound_primary();
    // Sorting and merging change the indices, so the primary selection is found again by where its
    // head was.
    size_t const head = m_selections[m_primary].head;
    std::stable_sort(m_selections.begin(), m_selections.end(), [](Selection const& a, Selection const& b) {
        return std::pair { a.start(), a.end() } < std::pair { b.start(), b.end() };
    });
    std::vector<Selection> merged;
    merged.reserve(m_selections.size());
    size_t primary = 0;
    for (Selection const& selection : m_selections) {
        if (!merged.empty()) {
            Selection& last = merged.back();
            // Ranges that merely touch stay apart, as 2..5 and 5..8 do, but a caret at 5 is taken
            // into 2..5, and two carets at one place become one.
            bool const overlaps = selection.start() < last.end()
                || (selection.start() == last.end() && (selection.is_caret() || last.is_caret()));
            if (overlaps) {
                size_t const start = last.start();
                size_t const end = std::max(last.end(), selection.end());
                // The merged range takes the direction of the selection that came first in the
                // order.
                last = last.is_backward() ? Selection::range(end, start) : Selection::range(start, end);
                if (head >= start && head <= end)
                    primary = merged.size() - 1;
                continue;
            }
        }
        merged.push_back(selection);
        if (selection.head == head)
            primary = merged.size() - 1;
    }
    m_selections = std::move(merged);
    m_primary = std::min(primary, m_selections.size() - 1);
}

void Document::set_selection(Selection selection)
{
    clamp(selection);
    m_selections = { selection };
    m_primary = 0;
}

void Document::add_selection(Selection selection)
{
    clamp(selection);
    m_selections.push_back(selection);
    // Made primary before normalizing, which then follows its head to wherever it ends up.
    m_primary = m_selections.size() - 1;
    normalize();
}

void Document::set_primary(Selection selection)
{
    clamp(selection);
    bound_primary();
    m_selections[m_primary] = selection;
    normalize();
}

void Document::set_selections(std::vector<Selection> selections)
{
    if (selections.empty())
        return;
    for (Selection& selection : selections)
        clamp(selection);
    m_selections = std::move(selections);
    normalize();
}

void Document::set_selections(std::vector<Selection> selections, size_t primary)
{
    if (selections.empty())
        return;
    // Set first because the other overload leaves the index alone and `normalize` reads it against
    // the new list, in the order given.
    m_primary = std::min(primary, selections.size() - 1);
    set_selections(std::move(selections));
}

void Document::select_all()
{
    set_selection(Selection::range(0, m_text.len_chars()));
}

std::string Document::selected_text() const
{
    std::string out;
    bool first = true;
    for (Selection const& selection : m_selections) {
        if (selection.is_caret())
            continue;
        if (!first)
            out += m_newline;
        first = false;
        out += m_text.slice(selection.start(), selection.end());
    }
    return out;
}

std::vector<size_t> Document::selected_lines() const
{
    std::vector<size_t> lines;
    for (Selection const& selection : m_selections) {
        size_t const first = m_text.line_of(selection.start());
        size_t last = m_text.line_of(selection.end());
        // A selection ending where a line starts leaves that line out.
        if (last > first && selection.end() == m_text.line_start(last))
            --last;
        for (size_t line = first; line <= last; ++line)
            lines.push_back(line);
    }
    // Two selections can lie on the same line, which would otherwise be listed twice.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

void Document::move_horizontal(MotionUnit unit, bool forward, bool extend)
{
    for (Selection& selection : m_selections) {
        selection.sticky_x.reset();
        if (extend) {
            selection.head = target(m_text, selection.head, unit, forward);
        } else if (unit != MotionUnit::Grapheme) {
            // Larger units start from the head even when there is a selection, and collapse it at
            // the target.
            selection.head = selection.anchor = target(m_text, selection.head, unit, forward);
        } else if (selection.is_caret()) {
            selection.head = selection.anchor = forward ? motion::next_grapheme(m_text, selection.head)
                                                        : motion::prev_grapheme(m_text, selection.head);
        } else {
            // A single step over a selection only collapses it: 3..7 becomes a caret at 7 going
            // forward and at 3 going back.
            selection.head = selection.anchor = forward ? selection.end() : selection.start();
        }
    }
    normalize();
}

void Document::move_heads(bool extend, std::vector<std::pair<size_t, std::optional<float>>> const& targets)
{
    size_t const length = m_text.len_chars();
    // Targets are paired by index, so all are placed before `normalize` may reorder or merge the
    // selections.
    for (size_t i = 0; i < m_selections.size() && i < targets.size(); ++i) {
        Selection& selection = m_selections[i];
        selection.head = std::min(targets[i].first, length);
        selection.sticky_x = targets[i].second;
        if (!extend)
            selection.anchor = selection.head;
    }
    normalize();
}

void Document::select_next_occurrence()
{
    bound_primary();
    Selection const current = m_selections[m_primary];
    if (current.is_caret()) {
        auto const [start, end] = motion::word_range(m_text, current.head);
        if (start == end)
            return;
        m_selections[m_primary] = Selection::range(start, end);
        normalize();
        return;
    }
    std::string const needle = m_text.slice(current.start(), current.end());
    // Searching from the furthest end of any selection lets repeated calls walk down the text.
    size_t search_from = 0;
    for (Selection const& selection : m_selections)
        search_from = std::max(search_from, selection.end());
    std::string const whole = m_text.to_string();
    // The search runs on bytes while selections count chars, so positions are converted on the way
    // in and out.
    size_t found = whole.find(needle, m_text.char_to_byte(search_from));
    if (found == std::string::npos)
        found = whole.find(needle);
    if (found == std::string::npos)
        return;
    size_t const start = m_text.byte_to_char(found);
    size_t const end = std::min(start + rope::chars_in(needle), m_text.len_chars());
    // With both words of "ab ab" selected, the search from the end finds nothing, wraps to the
    // first word and stops here, leaving the selections unchanged.
    bool const taken = std::any_of(m_selections.begin(), m_selections.end(),
        [&](Selection const& selection) { return selection.start() == start && selection.end() == end; });
    if (taken)
        return;
    m_selections.push_back(Selection::range(start, end));
    m_primary = m_selections.size() - 1;
    normalize();
}

// Uses `Other`, so the removal does not join a burst of deleting and no colour cleanup follows.
// Selections inside a removed range collapse to its start.
wendle_shared::Result<void> Document::take_out(std::vector<std::pair<size_t, size_t>> const& ranges)
{
    std::vector<Change> changes;
    changes.reserve(ranges.size());
    for (auto const& [start, end] : ranges)
        changes.push_back(Change { {}, start, end });
    return commit_mapped(std::move(changes), EditKind::Other);
}

// With "\r\n" as the newline, "a\nb\r\nc" becomes "a\r\nb\r\nc": an existing pair is not doubled,
// because its "\r" is skipped and its "\n" writes the whole break.
std::string Document::normalize_newlines(std::string_view text) const
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // the "\n" that follows writes the break
        if (text[i] == '\n')
            out += m_newline;
        else
            out += text[i];
    }
    return out;
}

// Counts how many steps must go, then drops them in one call. With steps of 10, 5 and 20 MiB the
// total falls from 35 to 25 to 20, and the last step stays although it is over the limit.
void Document::trim_undo()
{
    size_t drop = 0;
    size_t bytes = m_undo_bytes;
    while (m_undo.size() - drop > UNDO_LIMIT_ENTRIES || (bytes > UNDO_LIMIT_BYTES && m_undo.size() - drop > 1)) {
        size_t const oldest = m_undo.text_bytes_of(drop);
        // Stops at zero, since an unsigned subtraction below it would wrap round and make the loop
        // drop nearly everything.
        bytes = bytes > oldest ? bytes - oldest : 0;
        ++drop;
    }
    if (drop == 0)
        return;
    m_undo.drop_front(drop);
    m_undo_bytes = bytes;
}

void Document::drop_history()
{
    m_undo.clear();
    m_redo.clear();
    // The byte count covers the undo list alone and must be reset with it, or later trimming would
    // drop steps for text that is gone.
    m_undo_bytes = 0;
}

} // namespace wendle_core::document
