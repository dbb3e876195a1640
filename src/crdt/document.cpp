/*
 * Keeps a text as a sequence of characters with ids and turns local edits into operations on it.
 * insert and remove open a transaction, change m_sequence at once through place or delete_pieces,
 * and note the same edit as operations; commit hands these to store as one change. update_text
 * reduces a whole new text to such edits by way of diff, and keep_latest_writer removes characters
 * that the latest writer in a range hadn't seen. Each character inserted or deleted uses up one
 * counter and one lamport, so m_transaction.used is added to both. Cursors are found again by
 * character id.
 */
#include "crdt/document.hpp"

#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <sys/random.h>
#include <tuple>

namespace crdt {

using wendle_shared::ErrorKind;
using wendle_shared::fail;
using wendle_shared::Result;

namespace {

    uint64_t random_peer()
    {
        uint64_t peer = 0;
        // A call interrupted by a signal is tried again, and so is one that gave fewer bytes than
        // asked for. Other errors leave the loop.
        for (;;) {
            ssize_t const got = getrandom(&peer, sizeof peer, 0);
            if (got == static_cast<ssize_t>(sizeof peer))
                return peer;
            if (got < 0 && errno != EINTR)
                break;
        }
        // Two copies sharing a peer would corrupt each other's merges: a
        // made-up one is worse than stopping.
        std::fputs("the system has no randomness to give\n", stderr);
        std::abort();
    }

    // Whether the character at `offset` of `span` came later than (lamport,
    // peer): of characters inserted after the same one, later ones go first.
    bool later(Span const* span, uint32_t offset, int32_t lamport, uint64_t peer)
    {
        // Characters of a span have consecutive lamports: offset 3 in a span at 20 has 23. The sum
        // is taken in 64 bits so it can't overflow. Equal lamports go by the higher peer, so the
        // order doesn't depend on which insertion arrived first.
        int64_t const own = static_cast<int64_t>(span->lamport) + offset;
        return own > lamport || (own == lamport && span->peer > peer);
    }

} // namespace

// Drops the part of a change before counter `at`, which must lie strictly inside it. A change at
// counter 10 with 8 counters, cut at 15, keeps 3 counters and has its lamport raised by 5.
void cut_change(Change& change, std::vector<Op>& ops, int32_t at)
{
    auto const skip_total = static_cast<uint32_t>(at - change.counter);
    assert(skip_total > 0 && skip_total < change.counters);
    change.counter = at;
    change.counters -= skip_total;
    change.lamport += static_cast<int32_t>(skip_total);
    // The rest follows directly on the part cut off, and has the earlier dependencies through it.
    change.depends_on_previous = true;
    change.deps.clear();
    uint32_t skip = skip_total;
    std::vector<Op> kept;
    for (Op& op : ops) {
        // Operations wholly before the cut are dropped. At most one lies across it and is trimmed,
        // after which `skip` is 0 and the others are kept whole.
        if (skip >= op.length) {
            skip -= op.length;
            continue;
        }
        if (skip > 0) {
            // Inserting "abcde" at 4 with 2 skipped becomes "cde" at 6. `skip` counts characters,
            // so byte_offset turns it into bytes first.
            if (op.kind == ValueKind::Insert) {
                op.text = op.text.substr(byte_offset(op.text, skip));
                op.position += static_cast<int32_t>(skip);
            } else {
                // The sign of delete_length says which way the ids run. With 2 skipped, a length
                // of 5 from counter 20 becomes 3 from 22, and a length of -5 becomes -3 from 18.
                bool const backwards = op.delete_length < 0;
                op.delete_start.counter += backwards ? -static_cast<int32_t>(skip) : static_cast<int32_t>(skip);
                op.delete_length = static_cast<int32_t>(op.length - skip) * (backwards ? -1 : 1);
            }
            op.length -= skip;
            skip = 0;
        }
        kept.push_back(std::move(op));
    }
    ops = std::move(kept);
}

Document::Document()
    : Document(random_peer())
{
}

Document::Document(uint64_t peer)
    : m_peer(peer)
{
}

Document::~Document() = default;

// ----- local edits -----

void Document::open_transaction()
{
    // Starting afresh here would set `used` back to 0 and give the same ids out twice.
    if (m_transaction.open)
        return;
    m_transaction = Transaction {};
    m_transaction.open = true;
    m_transaction.counter = m_version.get(m_peer);
    m_transaction.lamport = m_next_lamport;
}

Result<void> Document::insert(uint64_t position, std::string_view text)
{
    // These checks come before open_transaction, so a refused or empty insertion doesn't open one.
    if (!wendle_shared::utf8::is_valid(text))
        return fail(ErrorKind::InvalidInput, "the text to insert isn't UTF-8");
    if (position > length())
        return fail(ErrorKind::InvalidInput, "the place to insert at is past the end of the text");
    if (text.empty())
        return {};
    auto const chars = wendle_shared::utf8::count_chars(text);
    open_transaction();
    int64_t const counter = static_cast<int64_t>(m_transaction.counter) + m_transaction.used;
    int64_t const lamport = static_cast<int64_t>(m_transaction.lamport) + m_transaction.used;
    // The last new character's counter and lamport must still fit in 32 bits, hence the - 1. The
    // sequence is untouched at this point, and commit clears a transaction left open with no
    // operations.
    if (counter + static_cast<int64_t>(chars) - 1 > I32_MAX || lamport + static_cast<int64_t>(chars) - 1 > I32_MAX)
        return fail(ErrorKind::FileTooLarge, "the page can't take more edits");
    ID const id { m_peer, static_cast<int32_t>(counter) };
    // The new text is tied to the character on its left; a null span stands for the start of the
    // text.
    auto const left = position == 0 ? std::pair<Span*, uint32_t> { nullptr, 0 } : m_sequence.at_visible(position - 1);
    place(left.first, left.second, id, static_cast<int32_t>(lamport), text, static_cast<uint32_t>(chars));

    if (!m_transaction.ops.empty()) {
        Op& last = m_transaction.ops.back();
        // Typing on extends the last operation: "ab" at 4 followed by "c" at 6 is kept as "abc" at
        // 4. The counters also follow on, because `used` has grown by each earlier edit.
        if (last.kind == ValueKind::Insert && static_cast<uint64_t>(last.position) + last.length == position) {
            last.text += text;
            last.length += static_cast<uint32_t>(chars);
            m_transaction.used += static_cast<uint32_t>(chars);
            return {};
        }
    }
    Op op;
    op.kind = ValueKind::Insert;
    op.position = static_cast<int32_t>(position);
    op.length = static_cast<uint32_t>(chars);
    op.text = std::string(text);
    m_transaction.ops.push_back(std::move(op));
    m_transaction.used += static_cast<uint32_t>(chars);
    return {};
}

Result<void> Document::remove(uint64_t position, uint64_t count)
{
    // Written as a subtraction so that a huge `count` can't overflow position + count.
    if (position > length() || count > length() - position)
        return fail(ErrorKind::InvalidInput, "the characters to delete run past the end of the text");
    if (count == 0)
        return {};
    open_transaction();
    if (static_cast<int64_t>(m_transaction.counter) + m_transaction.used + static_cast<int64_t>(count) - 1 > I32_MAX)
        return fail(ErrorKind::FileTooLarge, "the page can't take more edits");
    // The range was checked above, so the run exists. It must be read before delete_pieces hides
    // these characters.
    std::vector<Piece> const pieces = visible_run(position, count, nullptr).value();
    Deleter const by { m_peer, m_transaction.counter + static_cast<int32_t>(m_transaction.used),
        m_transaction.lamport + static_cast<int32_t>(m_transaction.used) };
    delete_pieces(pieces, by);
    // One operation per run of consecutive ids.
    for (Piece const& piece : pieces) {
        if (!m_transaction.ops.empty()) {
            Op& last = m_transaction.ops.back();
            // After a deletion the next characters move up to the same position, so deleting twice
            // at 5 joins into one operation if the ids follow on: counters 10 and 11 become a
            // start of 10 with length 2.
            if (last.kind == ValueKind::Delete && static_cast<uint64_t>(last.position) == position
                && last.delete_length > 0 && last.delete_start.peer == piece.id.peer
                && static_cast<int64_t>(last.delete_start.counter) + last.length == piece.id.counter) {
                last.length += piece.length;
                last.delete_length += static_cast<int32_t>(piece.length);
                continue;
            }
        }
        Op op;
        op.kind = ValueKind::Delete;
        op.position = static_cast<int32_t>(position);
        op.length = piece.length;
        op.delete_start = piece.id;
        op.delete_length = static_cast<int32_t>(piece.length);
        m_transaction.ops.push_back(op);
    }
    m_transaction.used += static_cast<uint32_t>(count);
    return {};
}

// Where characters by several writers stand together, removes those that the latest writer hadn't
// seen, and returns how many went. `whole` must accept each part or nothing is removed. `effects`
// may be null.
uint64_t Document::keep_latest_writer(uint64_t position, uint64_t count,
    std::function<bool(std::string_view)> const& whole, std::vector<TextEdit>* effects)
{
    // The steps below look up stored changes, so edits still in the transaction have to become one
    // first.
    commit();
    uint64_t const total = length();
    if (position >= total || count == 0)
        return 0;
    count = std::min(count, total - position);
    auto run = visible_run(position, count, nullptr);
    // A single piece is one peer's consecutive characters, so there is no second writer to set it
    // against.
    if (!run || run->size() < 2)
        return 0;
    // A piece runs one peer's counters up, so its last character is its
    // latest.
    std::pair<int32_t, uint64_t> latest { -1, 0 };
    ID writer;
    for (Piece const& piece : *run) {
        ID const last { piece.id.peer, piece.id.counter + static_cast<int32_t>(piece.length) - 1 };
        // Ordered by lamport, then by peer, the same rule that `later` uses to place characters.
        std::pair<int32_t, uint64_t> const stamp { lamport_of(last), last.peer };
        if (stamp > latest) {
            latest = stamp;
            writer = last;
        }
    }
    Stored const* made = change_holding(writer);
    if (!made)
        return 0;
    // What the writer had seen: its own earlier characters and everything
    // its change followed.
    auto const seen_of = [&](ID first) -> int32_t {
        return first.peer == writer.peer ? writer.counter + 1 : made->others->get(first.peer);
    };
    struct Gone {
        uint64_t position = 0;
        uint64_t count = 0;
    };
    std::vector<Gone> gone;
    // Each writer's part by the change that put it in, the latest's first.
    std::map<Stored const*, std::string> parts { { made, {} } };
    uint64_t at = position;
    for (Piece const& piece : *run) {
        // A version holds a peer's counters up to a limit, so the seen characters come first in a
        // piece. For counters 10 to 14 and a limit of 12, 2 are seen and the last 3 are not.
        auto const seen = static_cast<uint32_t>(std::clamp<int64_t>(
            static_cast<int64_t>(seen_of(piece.id)) - piece.id.counter, 0, static_cast<int64_t>(piece.length)));
        for (uint32_t i = 0; i < piece.length; ++i) {
            ID const id { piece.id.peer, piece.id.counter + static_cast<int32_t>(i) };
            Stored const* change = change_holding(id);
            // Gathers the text to be judged: what the latest writer hadn't seen, and all that its
            // own change put into this range.
            if (i >= seen || change == made) {
                auto const [where, within] = m_sequence.at_visible(at + i);
                if (!where)
                    return 0;
                size_t const from = byte_offset(where->text, within);
                size_t const to = byte_offset(where->text, within + 1);
                parts[change].append(where->text, from, to - from);
            }
        }
        uint64_t const unseen = piece.length - seen;
        if (unseen > 0) {
            uint64_t const first = at + seen;
            if (!gone.empty() && gone.back().position + gone.back().count == first)
                gone.back().count += unseen;
            else
                gone.push_back({ first, unseen });
        }
        at += piece.length;
    }
    if (gone.empty())
        return 0;
    // All parts are judged before the first removal, so a refusal leaves the text as it was.
    for (auto const& [change, part] : parts)
        if (!whole(part))
            return 0;
    uint64_t removed = 0;
    // From the last back, so each position holds in the text the ones
    // before left.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        if (!remove(it->position, it->count))
            break;
        removed += it->count;
        if (effects)
            effects->push_back(TextEdit { it->position, it->count, {} });
    }
    commit();
    return removed;
}

// Makes the text equal to `text` with small edits, so that unchanged characters keep their ids and
// cursors tied to them still hold. The edits stay in the open transaction; this method doesn't
// commit them.
Document::Update Document::update_text(std::string_view text, uint64_t budget)
{
    std::string const current = this->text();
    if (current == text)
        return Update::Unchanged;
    auto const is_continuation = [](char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; };
    size_t prefix = 0;
    size_t const shortest = std::min(current.size(), text.size());
    while (prefix < shortest && current[prefix] == text[prefix])
        ++prefix;
    // The bytes may first differ in the middle of a character. "é" (C3 A9) and "è" (C3 A8) share a
    // byte, so the prefix goes back from 1 to 0.
    while (prefix > 0 && prefix < current.size() && is_continuation(current[prefix]))
        --prefix;
    size_t suffix = 0;
    // Limited to what the prefix left over, so the two can't overlap: "aa" against "aaa" has a
    // prefix of 2 and a suffix of 0.
    while (suffix < shortest - prefix && current[current.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    // The suffix must begin at the first byte of a character, so it shrinks past continuation
    // bytes.
    while (suffix > 0 && is_continuation(current[current.size() - suffix]))
        --suffix;

    std::u32string const old_points
        = wendle_shared::utf8::code_points(std::string_view(current).substr(prefix, current.size() - prefix - suffix));
    std::u32string const new_points
        = wendle_shared::utf8::code_points(text.substr(prefix, text.size() - prefix - suffix));
    // Runs before the first edit, so running out of budget leaves the document unchanged.
    auto hunks = diff(old_points, new_points, budget);
    if (!hunks)
        return Update::RanOut;
    // Edit positions count characters while `prefix` counts bytes, so it is converted here.
    uint64_t const base = wendle_shared::utf8::count_chars(std::string_view(current).substr(0, prefix));
    // From the last hunk back, so earlier positions stay where they were.
    for (auto hunk = hunks->rbegin(); hunk != hunks->rend(); ++hunk) {
        std::string added;
        for (size_t index = 0; index < hunk->added; ++index)
            wendle_shared::utf8::append(added, new_points[hunk->new_at + index]);
        auto removed = remove(base + hunk->old_at, hunk->removed);
        auto inserted = insert(base + hunk->old_at, added);
        assert(removed && inserted && "a diff's hunks fit the text they came from");
        (void)removed;
        (void)inserted;
    }
    return Update::Changed;
}

// Closes the transaction and stores its operations as one change. With no operations it just
// clears the transaction, and no change is made.
void Document::commit()
{
    if (!m_transaction.open || m_transaction.ops.empty()) {
        m_transaction = Transaction {};
        return;
    }
    Change change;
    change.counter = m_transaction.counter;
    change.counters = m_transaction.used;
    change.lamport = m_transaction.lamport;
    // The change depends on all current heads. The peer's own previous operation is noted as a
    // flag instead of a dependency: at counter 10, a head at this peer's 9 sets the flag and a
    // head of another peer is listed.
    for (ID head : m_frontiers) {
        if (head == ID { m_peer, change.counter - 1 })
            change.depends_on_previous = true;
        else
            change.deps.push_back(head);
    }
    VersionVector const before = m_version;
    std::vector<Op> ops = std::move(m_transaction.ops);
    m_transaction = Transaction {};
    store(m_peer, std::move(change), std::move(ops), before);
}

// ----- placing operations -----

void Document::place(Span* left, uint32_t offset, ID id, int32_t lamport, std::string_view text, uint32_t chars)
{
    // The new characters go right after `left`, past any characters that
    // were inserted after it concurrently and came later.
    Span* prev = left;
    // `cut` is the number of characters of `prev` that stay before the new ones.
    uint32_t cut = left ? offset + 1 : 0;
    for (;;) {
        // The next character may be in the same span, when the place is inside it, or else at the
        // start of the following one. With no `prev` it is the first of the sequence.
        Span* next = prev && cut < prev->length ? prev : (prev ? prev->next : m_sequence.first());
        uint32_t const at = next == prev ? cut : 0;
        // Stops at the first character that isn't later. New text with lamport 8 passes a
        // neighbour with lamport 12 but goes in front of one with 5.
        if (!next || !later(next, at, lamport, id.peer))
            break;
        // A span's characters come later one after another: skip them all.
        prev = next;
        cut = next->length;
    }
    if (prev && cut < prev->length)
        m_sequence.split(prev, cut);

    size_t byte = 0;
    uint32_t done = 0;
    while (done < chars) {
        ID const here { id.peer, id.counter + static_cast<int32_t>(done) };
        int32_t const time = lamport + static_cast<int32_t>(done);
        // A span can grow only if counter and lamport both follow on and it is visible, since text
        // added to a deleted span would be hidden with it.
        bool const continues = prev && prev->visible() && prev->peer == here.peer
            && static_cast<int64_t>(prev->counter) + prev->length == here.counter
            && static_cast<int64_t>(prev->lamport) + prev->length == time && prev->length < Sequence::MAX_SPAN;
        // When `prev` can grow and is 3 short of MAX_SPAN, a text of 10 characters first adds 3 to
        // it, and the rest goes into new spans.
        uint32_t const take
            = std::min(chars - done, continues ? Sequence::MAX_SPAN - prev->length : Sequence::MAX_SPAN);
        size_t const end = byte + byte_offset(text.substr(byte), take);
        // Read before the span is extended, because it marks where the new text starts within it.
        uint32_t const offset = continues ? prev->length : 0;
        if (continues)
            m_sequence.extend(prev, text.substr(byte, end - byte), take);
        else
            prev = m_sequence.insert_after(prev, here, time, text.substr(byte, end - byte), take);
        if (m_effects)
            inserted_visibly(prev, offset, text.substr(byte, end - byte));
        if (m_journal)
            m_journal->push_back(Inserted { here, take });
        done += take;
        byte = end;
    }
}

void Document::inserted_visibly(Span const* span, uint32_t offset, std::string_view text)
{
    m_effects->push_back(TextEdit { m_sequence.visible_before(span) + offset, 0, std::string(text) });
}

void Document::removed_visibly(Span const* span)
{
    m_effects->push_back(TextEdit { m_sequence.visible_before(span), span->length, {} });
}

std::string Document::text_at(VersionVector const& version) const
{
    Sequence::View const view { &version, floor_of(version) };
    std::string out;
    for (Span const* span = m_sequence.first(); span; span = span->next) {
        auto const [from, to] = Sequence::shown(span, view);
        if (from >= to)
            continue;
        size_t const start = byte_offset(span->text, from);
        out += std::string_view(span->text).substr(start, byte_offset(span->text, to) - start);
    }
    return out;
}

// Gives the smallest lamport among the operations held here that `version` lacks, or the largest
// int32_t when it lacks none.
int32_t Document::floor_of(VersionVector const& version) const
{
    // A peer's operations come later one after another: its first one the
    // version lacks is its earliest outside it.
    int32_t floor = std::numeric_limits<int32_t>::max();
    for (auto const& [peer, held] : m_version.entries()) {
        int32_t const from = std::max(0, version.get(peer));
        if (from < held)
            floor = std::min(floor, lamport_of({ peer, from }));
    }
    return floor;
}

// Finds the character at `position`, in the current text if `view` is null and otherwise in the
// text as that view shows it.
Result<std::pair<Span*, uint32_t>> Document::left_of(uint64_t position, Sequence::View const* view) const
{
    auto const found = view ? m_sequence.at_view(position, *view) : m_sequence.at_visible(position);
    if (!found.first)
        return fail(ErrorKind::InvalidData, "an insertion lies past the end of the text it was made in");
    return found;
}

// Lists the ids of `count` characters from `position` as pieces of consecutive ids. Neighbouring
// spans are joined when their ids follow on, while a hidden character between two visible ones of
// the same peer leaves a gap and so starts a new piece.
Result<std::vector<Document::Piece>> Document::visible_run(
    uint64_t position, uint64_t count, Sequence::View const* view) const
{
    std::vector<Piece> pieces;
    auto add = [&](ID id, uint32_t length) {
        if (!pieces.empty()) {
            Piece& last = pieces.back();
            if (last.id.peer == id.peer && static_cast<int64_t>(last.id.counter) + last.length == id.counter) {
                last.length += length;
                return;
            }
        }
        pieces.push_back({ id, length });
    };
    auto const past_the_end
        = [] { return fail(ErrorKind::InvalidData, "a deletion runs past the end of the text it was made in"); };
    if (!view) {
        uint64_t left = count;
        for (uint64_t where = position; left > 0;) {
            auto const [span, offset] = m_sequence.at_visible(where);
            if (!span)
                return past_the_end();
            auto const take = static_cast<uint32_t>(std::min<uint64_t>(span->length - offset, left));
            add(span->id(offset), take);
            where += take;
            left -= take;
        }
        return pieces;
    }
    // The place is looked up once and the walk then goes from span to span, asking what the view
    // shows of each.
    auto [span, offset] = m_sequence.at_view(position, *view);
    if (!span)
        return past_the_end();
    uint64_t left = count;
    uint32_t to = Sequence::shown(span, *view).second;
    for (;;) {
        auto const take = static_cast<uint32_t>(std::min<uint64_t>(to - offset, left));
        if (take > 0)
            add(span->id(offset), take);
        left -= take;
        if (left == 0)
            return pieces;
        span = span->next;
        if (!span)
            return past_the_end();
        std::tie(offset, to) = Sequence::shown(span, *view);
    }
}

void Document::delete_pieces(std::vector<Piece> const& pieces, Deleter by)
{
    int32_t offset = 0;
    for (Piece const& piece : pieces) {
        ID id = piece.id;
        uint32_t left = piece.length;
        while (left > 0) {
            Span* span = m_sequence.find(id);
            assert(span && "a deleted character is held");
            // A deletion marks a whole span, so the span is cut to fit. To delete counters 12 to
            // 14 from a span holding 10 to 17, it is split after 2 characters and the second part
            // again after 3.
            if (span->counter < id.counter)
                span = m_sequence.split(span, static_cast<uint32_t>(id.counter - span->counter));
            if (span->length > left)
                m_sequence.split(span, left);
            // Deletions are numbered on through all pieces. With `by` at counter 40, spans of 2
            // and 3 characters get 40 and 42.
            Deleter const deleter { by.peer, by.counter + offset, by.lamport + offset };
            // Tested before add_deleter, so the edit is reported once and characters that were
            // hidden already report none.
            if (m_effects && span->visible())
                removed_visibly(span);
            m_sequence.add_deleter(span, deleter);
            if (m_journal)
                m_journal->push_back(Deleted { id, span->length, deleter });
            offset += static_cast<int32_t>(span->length);
            id.counter += static_cast<int32_t>(span->length);
            left -= span->length;
        }
    }
}

// ----- cursors -----

std::optional<Cursor> Document::cursor_at(uint64_t index, Side side) const
{
    Cursor cursor;
    // An empty text has no character to tie to, so the cursor comes back without an id whatever
    // the index.
    if (length() == 0)
        return cursor;
    // The index must name a character, so a caret after the last one is made from length() - 1
    // with Side::Right.
    if (index >= length())
        return std::nullopt;
    auto const [span, offset] = m_sequence.at_visible(index);
    cursor.id = span->id(offset);
    cursor.side = side;
    cursor.origin = index;
    return cursor;
}

Result<Document::Place> Document::resolve(Cursor const& cursor) const
{
    CursorContainer const& container = cursor.container;
    if (!container.root || container.name != "text" || container.type != CursorType::Text)
        return fail(ErrorKind::InvalidInput, "the caret lies in another part of the page");
    if (!cursor.id)
        return Place { 0, cursor.side };
    Span const* span = m_sequence.find(*cursor.id);
    if (!span)
        return fail(ErrorKind::NotFound, "this copy of the page doesn't hold the character the caret is tied to");
    // A deleted character has no place of its own any more. The number of visible characters
    // before it gives the gap where it stood, and Side::Middle tells the caller so.
    if (!span->visible())
        return Place { m_sequence.visible_before(span), Side::Middle };
    // With 7 visible characters before a span that starts at counter 20, the character with
    // counter 23 is at 10.
    return Place { m_sequence.visible_before(span) + static_cast<uint64_t>(cursor.id->counter - span->counter),
        cursor.side };
}

} // namespace crdt
