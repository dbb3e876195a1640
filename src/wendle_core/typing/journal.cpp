/*
 * Turns a note's typing into a run of length-prefixed frames, reads such a run back, and works out
 * from it which text to recover. The `frame` overloads encode a body each and pass it to `framed`,
 * which adds the kind, the journal number and the next place from the caller's `Chain`. `read`
 * undoes this frame by frame and keeps what came before the first frame it can't accept. `recover`
 * then replays the result and compares it with the file's text. A journal has to be written as
 * `magic()`, one base frame, then the other frames in the order they were made with the same
 * `Chain`.
 */
#include "wendle_core/typing/journal.hpp"

#include "wendle_idx/bytes.hpp"

#include <xxhash.h>

#include <cstring>

namespace wendle_core::typing::journal {

namespace {

    using wendle_idx::bytes::Bytes;
    using wendle_idx::bytes::Reader;

    // Must stay as long as FIRST_MAGIC: `read` strips MAGIC.size() bytes whichever of the two it
    // found.
    constexpr std::string_view MAGIC = "wendle typing 2\n";
    /// Journals written before frames named their journal and place.
    constexpr std::string_view FIRST_MAGIC = "wendle typing 1\n";
    /// A frame longer than this is damage, not typing: the whole note and a
    /// paste as long again fit well within it.
    constexpr std::uint64_t LONGEST_FRAME = std::uint64_t { 1 } << 32;

    // These values are written as the first byte of each payload, so changing one makes existing
    // journals unreadable.
    enum Kind : std::uint8_t { BASE = 'B', EDIT = 'E', SAVED = 'S', MOVED = 'M' };

    // Stores the hash in xxHash's canonical byte order, so a mark written on one machine equals
    // the mark computed on another. The state stays the caller's to free.
    Mark finish(XXH3_state_t* state, std::uint64_t length)
    {
        XXH128_hash_t const hash = XXH3_128bits_digest(state);
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, hash);
        Mark mark;
        mark.length = length;
        std::memcpy(mark.hash.data(), canonical.digest, mark.hash.size());
        return mark;
    }

    void put_mark(Bytes& out, Mark const& mark)
    {
        wendle_idx::bytes::put_uint(out, mark.length);
        out.insert(out.end(), mark.hash.begin(), mark.hash.end());
    }

    // Reads the fields in the order `put_mark` writes them. The 16 bytes taken must match the size
    // of `Mark::hash`, since that many are copied out.
    std::optional<Mark> take_mark(Reader& in)
    {
        std::optional<std::uint64_t> const length = in.uint();
        auto const hash = in.take(16);
        if (!length || !hash)
            return std::nullopt;
        Mark mark;
        mark.length = *length;
        std::memcpy(mark.hash.data(), hash->data(), mark.hash.size());
        return mark;
    }

    // Lowest byte first on any machine: 258 becomes 02 01 00 00. `get_le` reads it back.
    void put_u32(std::string& out, std::uint32_t value)
    {
        for (int byte = 0; byte < 4; ++byte)
            out.push_back(static_cast<char>((value >> (8 * byte)) & 0xffu));
    }

    void put_u64(std::string& out, std::uint64_t value)
    {
        for (int byte = 0; byte < 8; ++byte)
            out.push_back(static_cast<char>((value >> (8 * byte)) & 0xffu));
    }

    // The caller must make sure that `bytes` holds at least `count` bytes and that `count` is at
    // most 8. The cast through uint8_t keeps a byte such as 0xff from being sign-extended over the
    // higher bytes.
    std::uint64_t get_le(std::string_view bytes, int count)
    {
        std::uint64_t value = 0;
        for (int byte = 0; byte < count; ++byte)
            value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(byte)]))
                << (8 * byte);
        return value;
    }

    // A payload is the kind, the journal number in 8 bytes, the place, then the body. Without a
    // seal the frame is a 4-byte length, the payload and an 8-byte checksum of it; with one it is
    // the length and the sealed payload, with no checksum. `next_frame` and `take_place` depend on
    // this layout.
    wendle_shared::Result<std::string> framed(Kind kind, Bytes const& body, Chain& chain, Seal const* seal)
    {
        std::string payload;
        payload.reserve(body.size() + 20);
        payload.push_back(static_cast<char>(kind));
        put_u64(payload, chain.journal);
        Bytes place;
        wendle_idx::bytes::put_uint(place, chain.next++);
        payload.append(reinterpret_cast<char const*>(place.data()), place.size());
        payload.append(reinterpret_cast<char const*>(body.data()), body.size());
        std::string out;
        if (seal) {
            std::string sealed = WENDLE_TRY(seal->close(payload));
            out.reserve(sealed.size() + 4);
            put_u32(out, static_cast<std::uint32_t>(sealed.size()));
            out += sealed;
            return out;
        }
        out.reserve(payload.size() + 12);
        put_u32(out, static_cast<std::uint32_t>(payload.size()));
        out += payload;
        put_u64(out, XXH3_64bits(payload.data(), payload.size()));
        return out;
    }

    /// The next frame's payload (kind first); none at the end, or where the
    /// rest is cut short or damaged.
    std::optional<std::string> next_frame(std::string_view& bytes, Seal const* seal)
    {
        if (bytes.size() < 4)
            return std::nullopt;
        std::uint64_t const length = get_le(bytes, 4);
        std::size_t const tail = seal ? 0 : 8;
        // The size test above keeps the subtraction from wrapping. An unsealed payload of 10 bytes
        // needs 4 + 10 + 8 = 22 bytes in all, a sealed one of 10 needs 14. Length 0 is refused
        // because a payload has at least its kind.
        if (length == 0 || length >= LONGEST_FRAME || bytes.size() - 4 < length + tail)
            return std::nullopt;
        std::string_view const body = bytes.substr(4, length);
        std::optional<std::string> payload;
        if (seal) {
            payload = seal->open(body);
        } else if (get_le(bytes.substr(4 + length), 8) == XXH3_64bits(body.data(), body.size())) {
            payload = std::string(body);
        }
        // Callers read the kind at index 0 and `reader_of` subtracts 1 from the size, so an empty
        // payload must not get out.
        if (!payload || payload->empty())
            return std::nullopt;
        // The view moves on only after the frame has been accepted; on failure it still starts at
        // the frame that failed.
        bytes.remove_prefix(4 + length + tail);
        return payload;
    }

    // Starts after the kind byte, so `payload` must not be empty. The reader is given a pointer
    // into the string, which has to outlive the reading.
    Reader reader_of(std::string const& payload)
    {
        return Reader({ reinterpret_cast<std::uint8_t const*>(payload.data()) + 1, payload.size() - 1 });
    }

    /// Where a frame says it lies: its journal's number and its place.
    struct Place {
        std::uint64_t journal = 0;
        std::uint64_t at = 0;
    };

    std::optional<Place> take_place(Reader& in)
    {
        auto const journal = in.take(8);
        // Left empty when the journal number is missing too, so the one test of `at` covers both.
        std::optional<std::uint64_t> const at = journal ? in.uint() : std::nullopt;
        if (!at)
            return std::nullopt;
        return Place { get_le({ reinterpret_cast<char const*>(journal->data()), journal->size() }, 8), *at };
    }

    // Compares chunk by chunk without building the rope's whole text. The length test comes first
    // so that `at` can't run past the end of `bytes`.
    bool equals(rope::Rope const& text, std::string_view bytes)
    {
        if (text.len_bytes() != bytes.size())
            return false;
        std::size_t at = 0;
        bool same = true;
        text.for_each_chunk(0, text.len_chars(), [&](std::string_view chunk) {
            same = same && bytes.substr(at, chunk.size()) == chunk;
            at += chunk.size();
        });
        return same;
    }

} // namespace

// Positions count characters in the text as it was before any of the changes, which must be in
// ascending order and not overlap; touching ones are fine. All are checked before the first is
// applied, so a false result leaves `text` unchanged.
bool apply(rope::Rope& text, std::vector<document::Change> const& changes)
{
    std::size_t last = 0;
    for (document::Change const& change : changes) {
        if (change.from > change.to || change.from < last || change.to > text.len_chars())
            return false;
        last = change.to;
    }
    // Back to front, so that a change doesn't shift the positions of those still to come. On
    // "abcdef", 4-5 to "" and then 1-2 to "XY" gives "aXYcdf"; front to back, position 4 would by
    // then hold "d" instead of "e".
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->from < it->to)
            text.remove(it->from, it->to);
        if (!it->text.empty())
            text.insert(it->from, it->text);
    }
    return true;
}

Mark mark_of(std::string_view text)
{
    XXH3_state_t* state = XXH3_createState();
    XXH3_128bits_reset(state);
    XXH3_128bits_update(state, text.data(), text.size());
    Mark const mark = finish(state, text.size());
    XXH3_freeState(state);
    return mark;
}

// Feeds the chunks into one running hash, so the result doesn't depend on how the rope is split
// and equals the mark of the same text held as a string.
Mark mark_of(rope::Rope const& text)
{
    XXH3_state_t* state = XXH3_createState();
    XXH3_128bits_reset(state);
    text.for_each_chunk(
        0, text.len_chars(), [&](std::string_view chunk) { XXH3_128bits_update(state, chunk.data(), chunk.size()); });
    Mark const mark = finish(state, text.len_bytes());
    XXH3_freeState(state);
    return mark;
}

std::string_view magic()
{
    return MAGIC;
}

wendle_shared::Result<std::string> frame(Base const& base, Chain& chain, Seal const* seal)
{
    Bytes body;
    body.reserve(base.text.size() + base.path.size() + 48);
    wendle_idx::bytes::put_str(body, base.path);
    wendle_idx::bytes::put_uint(body, base.edits);
    put_mark(body, mark_of(base.text));
    wendle_idx::bytes::put_str(body, base.text);
    // `read` demands place 0 of the first frame, so a base begins the numbering anew. A second
    // base in the same journal would end the reading there.
    chain.next = 0;
    return framed(BASE, body, chain, seal);
}

wendle_shared::Result<std::string> frame(Edit const& edit, Chain& chain, Seal const* seal)
{
    Bytes body;
    wendle_idx::bytes::put_uint(body, edit.edits);
    // The count goes before the changes, since `read` has to know how many to take.
    wendle_idx::bytes::put_uint(body, edit.changes.size());
    for (document::Change const& change : edit.changes) {
        wendle_idx::bytes::put_uint(body, change.from);
        wendle_idx::bytes::put_uint(body, change.to);
        wendle_idx::bytes::put_str(body, change.text);
    }
    return framed(EDIT, body, chain, seal);
}

// `saved.edits` must be the count of the last edit framed before it, or of the base when there is
// none; `read` takes any other count as a broken chain.
wendle_shared::Result<std::string> frame(Saved const& saved, Chain& chain, Seal const* seal)
{
    Bytes body;
    wendle_idx::bytes::put_uint(body, saved.edits);
    put_mark(body, saved.mark);
    return framed(SAVED, body, chain, seal);
}

// Later moves win: `read` leaves the last path in `Read::path`, while `base.path` keeps the first.
wendle_shared::Result<std::string> frame(Moved const& moved, Chain& chain, Seal const* seal)
{
    Bytes body;
    wendle_idx::bytes::put_str(body, moved.path);
    return framed(MOVED, body, chain, seal);
}

std::optional<Read> read(std::string_view bytes, Seal const* seal)
{
    bool const chained = bytes.starts_with(MAGIC);
    if (!chained && !bytes.starts_with(FIRST_MAGIC))
        return std::nullopt;
    bytes.remove_prefix(MAGIC.size());
    std::optional<std::string> first = next_frame(bytes, seal);
    if (!first || static_cast<std::uint8_t>((*first)[0]) != BASE)
        return std::nullopt;
    Read out;
    std::uint64_t journal_number = 0;
    {
        Reader in = reader_of(*first);
        // The older form has no place to read, so a default one stands in and passes the test for
        // place 0 below.
        std::optional<Place> const place = chained ? take_place(in) : Place {};
        std::optional<std::string_view> const path = place ? in.str() : std::nullopt;
        std::optional<std::uint64_t> const edits = in.uint();
        std::optional<Mark> const mark = take_mark(in);
        std::optional<std::string_view> const text = in.str();
        // Without a whole base there is nothing to replay onto, so any failure here gives no
        // journal at all. Recomputing the mark also catches a text that differs from the one
        // framed.
        if (!place || place->at != 0 || !path || !edits || !mark || !text || !in.at_end() || mark_of(*text) != *mark)
            return std::nullopt;
        out.base = Base { std::string(*path), *edits, std::string(*text) };
        out.base_mark = *mark;
        out.path = out.base.path;
        journal_number = place->journal;
    }
    // Each frame read, by its place: one that comes again with the same
    // bytes is a copy, taken once.
    std::vector<std::uint64_t> seen { XXH3_64bits(first->data(), first->size()) };
    std::uint64_t edits_now = out.base.edits;
    std::optional<Edit> last_edit;
    while (!bytes.empty()) {
        std::optional<std::string> const payload = next_frame(bytes, seal);
        if (!payload) {
            out.cut = true;
            break;
        }
        Reader in = reader_of(*payload);
        if (chained) {
            std::optional<Place> const place = take_place(in);
            if (!place) {
                out.cut = true;
                break;
            }
            std::uint64_t const check = XXH3_64bits(payload->data(), payload->size());
            // `seen` is indexed by place. With places 0 to 2 read, place 1 with the same bytes is
            // skipped and place 3 is next; place 1 with other bytes, place 4 or another journal's
            // number breaks the chain.
            if (place->journal == journal_number && place->at < seen.size() && seen[place->at] == check)
                continue;
            if (place->journal != journal_number || place->at != seen.size()) {
                out.broken_chain = true;
                break;
            }
            seen.push_back(check);
        }
        bool whole = false;
        // Edit counts rise with every edit, and a save mark names the text
        // at the count reached: a journal without places is taken only as
        // far as its counts rise one by one, a copy of the last edit aside.
        bool fits = true;
        switch (static_cast<std::uint8_t>((*payload)[0])) {
        case EDIT: {
            Edit edit;
            std::optional<std::uint64_t> const edits = in.uint();
            std::optional<std::uint64_t> const count = in.uint();
            // Every change takes up bytes, so a count above the bytes left can't be true and is
            // refused before the loop.
            whole = edits && count && *count <= in.remaining();
            for (std::uint64_t i = 0; whole && i < *count; ++i) {
                std::optional<std::uint64_t> const from = in.uint();
                std::optional<std::uint64_t> const to = in.uint();
                std::optional<std::string_view> const text = in.str();
                whole = from && to && text;
                if (whole)
                    edit.changes.push_back(document::Change { std::string(*text), *from, *to });
            }
            // Leaves the switch, not the loop: the tests after the switch set the flag and end the
            // reading.
            if (!whole)
                break;
            edit.edits = *edits;
            if (!chained && in.at_end() && last_edit && edit.edits == last_edit->edits
                && edit.changes == last_edit->changes)
                continue;
            // With 5 reached, a journal with places may go on at 8, as its places already show
            // that no frame is absent; one without them must go on at 6.
            fits = chained ? edit.edits > edits_now : edit.edits == edits_now + 1;
            if (!fits)
                break;
            edits_now = edit.edits;
            if (!chained)
                last_edit = edit;
            out.edits.push_back(std::move(edit));
            break;
        }
        case SAVED: {
            std::optional<std::uint64_t> const edits = in.uint();
            std::optional<Mark> const mark = take_mark(in);
            whole = edits && mark;
            fits = !whole || *edits == edits_now;
            if (whole && fits)
                out.saved.push_back(Saved { *edits, *mark });
            break;
        }
        case MOVED: {
            std::optional<std::string_view> const path = in.str();
            whole = path.has_value();
            if (whole)
                out.path = std::string(*path);
            break;
        }
        // An unknown kind leaves `whole` false, so the reading ends there as cut.
        default:
            break;
        }
        if (!whole || !in.at_end()) {
            out.cut = true;
            break;
        }
        if (!fits) {
            out.broken_chain = true;
            break;
        }
    }
    return out;
}

// `text` must be the text at count `after`: edits up to that count are taken as already in it.
// With `after` 5 and edits 4, 5 and 6, only 6 is applied. None when an edit doesn't fit the text
// it meets.
std::optional<std::string> replay(std::string_view text, std::vector<Edit> const& edits, std::uint64_t after)
{
    rope::Rope rope(text);
    for (Edit const& edit : edits) {
        if (edit.edits <= after)
            continue;
        if (!journal::apply(rope, edit.changes))
            return std::nullopt;
    }
    return rope.to_string();
}

// Nothing when the file already holds the final text, Onto when it holds an earlier one and the
// journal is undamaged, Beside when the file is absent, holds an unknown text or the journal is
// damaged, and Broken when an edit can't be applied.
Recovered recover(Read const& journal, std::optional<std::string_view> disk)
{
    rope::Rope text(journal.base.text);
    // A broken chain counts as damage from the start; a journal that was merely cut doesn't.
    bool damaged = journal.broken_chain;
    // The newest of the texts the journal passed through that the file holds
    // (the number of its edits applied to reach it): a save may have landed
    // after any of them.
    std::optional<std::size_t> known;
    if (disk && journal.base_mark.length == disk->size() && journal.base.text == *disk)
        known = 0;
    std::size_t next_mark = 0;
    std::size_t trusted = 0;
    for (std::size_t i = 0; i < journal.edits.size(); ++i) {
        Edit const& edit = journal.edits[i];
        // Kept so that this edit can be taken back if a save mark contradicts its result.
        rope::Rope const before = text;
        if (!journal::apply(text, edit.changes))
            return Recovered { Recovered::How::Broken, {}, damaged };
        // A save mark names the text its count reached: one that names
        // another puts everything from this edit on in doubt.
        bool marked_right = true;
        // Relies on the marks being in order of count, as `read` leaves them. With a base at 4,
        // edits 5 and 6 and marks at 4 and 6, the first mark is passed over uncompared at edit 5
        // and the second is checked at edit 6.
        while (next_mark < journal.saved.size() && journal.saved[next_mark].edits <= edit.edits) {
            Saved const& saved = journal.saved[next_mark++];
            if (saved.edits == edit.edits && saved.mark != mark_of(text))
                marked_right = false;
        }
        if (!marked_right) {
            text = before;
            damaged = true;
            break;
        }
        trusted = i + 1;
        // A later match replaces an earlier one. When "a" becomes "ab" and then "a" again, a file
        // holding "a" matches at 0 and then at 2, so typing that was undone isn't offered again.
        if (disk && equals(text, *disk))
            known = trusted;
    }
    std::string made = text.to_string();
    // Tested before damage, since a file that already holds the text needs no recovery either way;
    // the flag is still passed on.
    if (disk && made == *disk)
        return Recovered { Recovered::How::Nothing, {}, damaged };
    if (damaged || !known)
        return Recovered { Recovered::How::Beside, std::move(made), damaged };
    if (*known == trusted)
        return Recovered { Recovered::How::Nothing, {}, false };
    return Recovered { Recovered::How::Onto, std::move(made), false };
}

} // namespace wendle_core::typing::journal
