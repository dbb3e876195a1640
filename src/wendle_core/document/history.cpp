/*
 * Keeps a document's undo and redo steps, applies them, and turns them into JSON and back. Each
 * list of steps holds its newest step as a plain object and the older ones packed into one byte
 * buffer, so a step is unpacked when it is read or becomes the newest again. Undo takes the newest
 * step from one list, applies its inverses and pushes it onto the other; redo does the reverse.
 * Both check that every stored position fits the current text before they change anything, since a
 * restored history is checked for shape alone when it is taken in.
 */
#include "wendle_core/document/document.hpp"

#include "wendle_shared/utf8.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace wendle_core::document {

namespace {

    using nlohmann::json;

    // Restored steps look this old, so the first edit after opening a note never
    // joins a step from the last session.
    constexpr std::chrono::milliseconds RESTORED_AGE { 1800 };

    // The room a list of steps keeps when emptied or moved up; more than
    // this, left by a large step once held, is given back.
    constexpr size_t KEPT_STEP_ROOM = 64 * 1024;

    std::ptrdiff_t history_char_delta(Change const& change)
    {
        // Positions count chars, not bytes, so the text is measured in chars too. Both sides are
        // made signed first because a deletion gives a negative result: replacing chars 2 to 5
        // with "x" gives 1 - 3 = -2.
        return static_cast<std::ptrdiff_t>(rope::chars_in(change.text))
            - static_cast<std::ptrdiff_t>(change.to - change.from);
    }

    /// Whether applying the lists in order to a text of `length` chars would be
    /// accepted at every step; only lengths decide that.
    template<typename Lists> bool fits(Lists const& lists, size_t length)
    {
        for (std::vector<Change> const* changes : lists) {
            // Each list is checked against the length the lists before it leave behind. From 10
            // chars, a list that replaces 2 to 5 with "x" leaves 8, so the next list must fit 8.
            if (!check_changes(*changes, length))
                return false;
            auto signed_length = static_cast<std::ptrdiff_t>(length);
            for (Change const& change : *changes)
                signed_length += history_char_delta(change);
            length = static_cast<size_t>(signed_length);
        }
        return true;
    }

    json write_selections(std::vector<Selection> const& selections)
    {
        // Starting from an explicit array makes an empty list come out as [] and not null, which
        // the readers would refuse. sticky_x isn't written, so it doesn't survive a save.
        json out = json::array();
        for (Selection const& selection : selections)
            out.push_back(
                json::array({ static_cast<uint64_t>(selection.anchor), static_cast<uint64_t>(selection.head) }));
        return out;
    }

    json write_changes(std::vector<Change> const& changes)
    {
        json out = json::array();
        for (Change const& change : changes)
            out.push_back(
                json::array({ static_cast<uint64_t>(change.from), static_cast<uint64_t>(change.to), change.text }));
        return out;
    }

    char const* kind_name(EditKind kind)
    {
        // The names must match those read_entry compares with. It takes any name it doesn't know
        // as Other, so a renamed kind would be read without an error but lose its meaning.
        switch (kind) {
        case EditKind::Insert:
            return "insert";
        case EditKind::Delete:
            return "delete";
        case EditKind::Other:
            break;
        }
        return "other";
    }

    json write_entries(Steps const& entries)
    {
        json out = json::array();
        // Steps go out in list order, oldest first and newest last, the order in which
        // Steps::assign pushes them back. The time of a step isn't written; take_history gives
        // restored steps a new one.
        for (HistoryEntry const& entry : entries) {
            json txns = json::array();
            // A braced list whose items are all pairs starting with a string becomes a JSON
            // object, so this pushes one object with two keys.
            for (Transaction const& txn : entry.txns)
                txns.push_back(
                    { { "changes", write_changes(txn.changes) }, { "inverse", write_changes(txn.inverse) } });
            out.push_back({ { "after", write_selections(entry.after) }, { "before", write_selections(entry.before) },
                { "kind", kind_name(entry.kind) }, { "txns", std::move(txns) } });
        }
        return out;
    }

    /// Only integers written without fraction or exponent, not negative, within
    /// 64 bits: the parser gives anything else as a float or a signed number.
    std::optional<size_t> read_index(json const& value)
    {
        if (value.is_number_unsigned())
            return static_cast<size_t>(value.get<uint64_t>());
        // A value built in code from a signed int is stored as signed even when it is 0 or more,
        // so it is accepted here; a parsed one is already unsigned and was taken above.
        if (value.is_number_integer() && value.get<int64_t>() >= 0)
            return static_cast<size_t>(value.get<int64_t>());
        return std::nullopt;
    }

    using wendle_shared::Result;

    /// What was wrong with a kept history, named from the list and step on.
    tl::unexpected<wendle_shared::Error> damaged(std::string_view what)
    {
        return wendle_shared::fail(
            wendle_shared::ErrorKind::InvalidData, "the kept history isn't right: " + std::string(what));
    }

    Result<void> read_selections(json const& value, std::string const& where, std::vector<Selection>& out)
    {
        // An entry without selections would leave the document with none after
        // undo or redo; the writer never makes one, so it is damage.
        if (!value.is_array() || value.empty())
            return damaged(where + " isn't a list of selections");
        for (json const& item : value) {
            if (!item.is_array() || item.size() < 2)
                return damaged(where + " holds a selection that isn't [anchor, head]");
            // Further items after the first two are ignored. The positions aren't compared with
            // any text here; undo and redo clamp the selections when they restore them.
            auto const anchor = read_index(item[0]);
            auto const head = read_index(item[1]);
            if (!anchor || !head)
                return damaged(where + " holds a position that isn't a whole number from 0 up");
            out.push_back(Selection::range(*anchor, *head));
        }
        return wendle_shared::ok();
    }

    Result<void> read_changes(json const& value, std::string const& where, std::vector<Change>& out)
    {
        if (!value.is_array())
            return damaged(where + " isn't a list of changes");
        for (json const& item : value) {
            // The size must be tested before item[2] is looked at, since reading past the end of a
            // const JSON array is undefined.
            if (!item.is_array() || item.size() < 3 || !item[2].is_string())
                return damaged(where + " holds a change that isn't [from, to, text]");
            auto const from = read_index(item[0]);
            auto const to = read_index(item[1]);
            if (!from || !to)
                return damaged(where + " holds a position that isn't a whole number from 0 up");
            // Only the shape has been checked by now. Whether from and to fit the text is asked by
            // fits when the step is about to be undone or redone.
            out.push_back(Change { item[2].get<std::string>(), *from, *to });
        }
        return wendle_shared::ok();
    }

    Result<void> read_entry(json const& value, std::string const& where, Instant stamp, HistoryEntry& out)
    {
        if (!value.is_object())
            return damaged(where + " isn't an object");
        // The object check has to come first: on a value that isn't an object, find gives end()
        // and the message would blame a missing key. Keys other than these four are ignored.
        auto const kind = value.find("kind");
        auto const txns = value.find("txns");
        auto const before = value.find("before");
        auto const after = value.find("after");
        if (kind == value.end() || !kind->is_string())
            return damaged(where + " has no kind");
        if (txns == value.end() || !txns->is_array())
            return damaged(where + " has no list of transactions");
        if (before == value.end() || after == value.end())
            return damaged(where + " lacks its selections before or after");
        std::string const& name = kind->get_ref<std::string const&>();
        out.kind = name == "insert" ? EditKind::Insert : name == "delete" ? EditKind::Delete : EditKind::Other;
        out.at = stamp;
        // On failure the entry may be left partly filled; read_entries builds it in a local and
        // drops it then.
        WENDLE_TRY(read_selections(*before, where + "'s selections before", out.before));
        WENDLE_TRY(read_selections(*after, where + "'s selections after", out.after));
        size_t number = 0;
        for (json const& item : *txns) {
            // Counted from 1, so a message can read "undo step 3, transaction 1's changes holds a
            // change that isn't [from, to, text]".
            std::string const txn = where + ", transaction " + std::to_string(++number);
            if (!item.is_object())
                return damaged(txn + " isn't an object");
            auto const changes = item.find("changes");
            auto const inverse = item.find("inverse");
            if (changes == item.end() || inverse == item.end())
                return damaged(txn + " lacks its changes or their inverse");
            Transaction read;
            WENDLE_TRY(read_changes(*changes, txn + "'s changes", read.changes));
            WENDLE_TRY(read_changes(*inverse, txn + "'s inverse", read.inverse));
            out.txns.push_back(std::move(read));
        }
        return wendle_shared::ok();
    }

    Result<void> read_entries(json const& root, char const* key, Instant stamp, std::vector<HistoryEntry>& out)
    {
        auto const list = root.find(key);
        if (list == root.end() || !list->is_array())
            return damaged(std::string("it has no ") + key + " list");
        size_t number = 0;
        for (json const& item : *list) {
            HistoryEntry entry;
            WENDLE_TRY(read_entry(item, std::string(key) + " step " + std::to_string(++number), stamp, entry));
            out.push_back(std::move(entry));
        }
        return wendle_shared::ok();
    }

    // A step packed: its kind, its time, the bytes of its texts, the
    // selections after and before it, then each transaction's changes and
    // inverse. Numbers take seven bits a byte, the last byte's top bit
    // clear, so the positions of a note of a few thousand chars take two
    // bytes each.
    void pack_number(std::vector<unsigned char>& out, uint64_t value)
    {
        // The lowest seven bits go first. 300 is written as 0xAC 0x02: 300 has 44 in its low seven
        // bits, which with the top bit set is 0xAC, and 300 >> 7 leaves 2.
        while (value >= 0x80) {
            out.push_back(static_cast<unsigned char>(value | 0x80));
            value >>= 7;
        }
        out.push_back(static_cast<unsigned char>(value));
    }

    template<typename T> void pack_raw(std::vector<unsigned char>& out, T value)
    {
        // Copied in the machine's own byte order, which is enough because the saved form of a
        // history is the JSON and not these bytes.
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out.insert(out.end(), bytes, bytes + sizeof(T));
    }

    void pack_selections(std::vector<unsigned char>& out, std::vector<Selection> const& selections)
    {
        pack_number(out, selections.size());
        for (Selection const& selection : selections) {
            pack_number(out, selection.anchor);
            pack_number(out, selection.head);
            // A flag byte says whether a float follows, so a selection without sticky_x takes one
            // byte for it and the reader knows whether to step over four more or none.
            out.push_back(selection.sticky_x ? 1 : 0);
            if (selection.sticky_x)
                pack_raw(out, *selection.sticky_x);
        }
    }

    void pack_changes(std::vector<unsigned char>& out, std::vector<Change> const& changes)
    {
        pack_number(out, changes.size());
        for (Change const& change : changes) {
            pack_number(out, change.from);
            pack_number(out, change.to);
            // This length is in bytes, unlike from and to, because the reader uses it to find the
            // end of the text.
            pack_number(out, change.text.size());
            out.insert(out.end(), change.text.begin(), change.text.end());
        }
    }

    /// Reads a packed step from its first byte on.
    struct Unpacking {
        // The next byte to read; every read moves it on. Nothing here knows where the buffer ends,
        // so reading must begin at a step's start and ask for the fields in the order Steps::pack
        // wrote them. The pointer is good only until the buffer changes.
        unsigned char const* at;

        uint64_t number()
        {
            uint64_t value = 0;
            for (unsigned shift = 0;; shift += 7) {
                unsigned char const byte = *at++;
                // The cast to 64 bits comes before the shift, as later bytes are shifted further
                // than an int allows. 0xAC 0x02 gives 44, then 2 << 7 = 256, together 300.
                value |= static_cast<uint64_t>(byte & 0x7f) << shift;
                if ((byte & 0x80) == 0)
                    return value;
            }
        }

        template<typename T> T raw()
        {
            T value;
            // Copied and not read through a cast pointer, since a value can start at any byte and
            // may not be aligned for its type.
            std::memcpy(&value, at, sizeof(T));
            at += sizeof(T);
            return value;
        }

        EditKind kind() { return static_cast<EditKind>(*at++); }
        Instant instant() { return Instant { raw<Instant::rep>() }; }

        std::vector<Selection> selections()
        {
            std::vector<Selection> out(static_cast<size_t>(number()));
            for (Selection& selection : out) {
                selection.anchor = static_cast<size_t>(number());
                selection.head = static_cast<size_t>(number());
                if (*at++ != 0)
                    selection.sticky_x = raw<float>();
            }
            return out;
        }

        std::vector<Change> changes()
        {
            std::vector<Change> out(static_cast<size_t>(number()));
            for (Change& change : out) {
                change.from = static_cast<size_t>(number());
                change.to = static_cast<size_t>(number());
                auto const length = static_cast<size_t>(number());
                change.text.assign(reinterpret_cast<char const*>(at), length);
                at += length;
            }
            return out;
        }
    };

} // namespace

HistoryEntry Steps::unpack(size_t index) const
{
    // The fields are read in exactly the order pack writes them; a change to one must be made in
    // the other and in text_bytes_of.
    Unpacking in { m_bytes.data() + start_of(index) };
    HistoryEntry entry;
    entry.kind = in.kind();
    entry.at = in.instant();
    // The count of text bytes is stepped over: it is there for text_bytes_of, and the texts
    // themselves follow.
    in.number();
    entry.after = in.selections();
    entry.before = in.selections();
    entry.txns.resize(static_cast<size_t>(in.number()));
    for (Transaction& txn : entry.txns) {
        txn.changes = in.changes();
        txn.inverse = in.changes();
    }
    return entry;
}

void Steps::pack(HistoryEntry const& entry)
{
    // The start is noted before any byte is added, so it is the offset of the kind byte.
    m_starts.push_back(m_bytes.size());
    m_bytes.push_back(static_cast<unsigned char>(entry.kind));
    pack_raw(m_bytes, entry.at.count());
    // Placed ahead of everything of varying length but itself, so that the size of a step's texts
    // can be read without unpacking them.
    pack_number(m_bytes, text_bytes(entry.txns));
    pack_selections(m_bytes, entry.after);
    pack_selections(m_bytes, entry.before);
    pack_number(m_bytes, entry.txns.size());
    for (Transaction const& txn : entry.txns) {
        pack_changes(m_bytes, txn.changes);
        pack_changes(m_bytes, txn.inverse);
    }
}

void Steps::drop_last_packed()
{
    // The bytes go before the start is popped, because start_of still needs that entry. The last
    // packed step ends where the buffer ends, so cutting at its start removes exactly that step.
    m_bytes.resize(start_of(packed() - 1));
    m_starts.pop_back();
    // With no packed step left, the buffer may still hold the bytes of steps dropped from the
    // front. Those and their count are cleared together, so the next pack starts from offset 0.
    if (packed() == 0) {
        m_bytes.clear();
        m_starts.clear();
        m_dropped = 0;
    }
}

HistoryEntry Steps::operator[](size_t index) const
{
    // Returns a copy in either case, so changing it doesn't change the list; back_mut does that
    // for the newest. An index past the newest step isn't caught.
    return index < packed() ? unpack(index) : *m_newest;
}

HistoryEntry const& Steps::back() const
{
    // The list must not be empty. The reference refers to the held step itself, so it no longer
    // stands for that step after a push_back, take_back or clear.
    return *m_newest;
}

HistoryEntry& Steps::back_mut()
{
    // Only the newest step can be changed in place, because the others exist just as packed bytes.
    // The list must not be empty.
    return *m_newest;
}

size_t Steps::text_bytes_of(size_t index) const
{
    if (index >= packed())
        return text_bytes(m_newest->txns);
    // The 1 skips the kind byte and the instant is read only to move past it, which leaves the
    // reader at the count. No text is copied.
    Unpacking in { m_bytes.data() + start_of(index) + 1 };
    in.instant();
    return static_cast<size_t>(in.number());
}

void Steps::push_back(HistoryEntry entry)
{
    // The step that was newest is packed behind the older ones before it is replaced, so the
    // buffer stays in order from oldest to newest.
    if (m_newest)
        pack(*m_newest);
    m_newest = std::move(entry);
}

HistoryEntry Steps::take_back()
{
    // The list must not be empty. m_newest is reset so that taking the only step leaves the list
    // empty and not holding a moved-from step.
    HistoryEntry entry = std::move(*m_newest);
    m_newest.reset();
    // The step before becomes the newest, kept as it is again.
    if (packed() > 0) {
        // Unpacked before it is dropped, as dropping cuts its bytes off the buffer.
        m_newest = unpack(packed() - 1);
        drop_last_packed();
    }
    return entry;
}

void Steps::drop_front(size_t count)
{
    // Past this point at least the newest step stays, so only packed steps are dropped below.
    if (count >= size()) {
        clear();
        return;
    }
    // Dropping at first only raises this count: the bytes and starts stay until enough has
    // gathered to be worth moving.
    m_dropped += count;
    if (packed() == 0) {
        m_bytes.clear();
        m_starts.clear();
        m_dropped = 0;
        return;
    }
    // Moved up once the dropped steps take an eighth of the buffer: the
    // oldest step goes with nearly every edit once the list is full.
    size_t const gone = m_starts[m_dropped];
    // With 8000 bytes in the buffer, nothing moves until the first step still kept starts at byte
    // 1000 or later.
    if (gone < m_bytes.size() / 8)
        return;
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(gone));
    m_starts.erase(m_starts.begin(), m_starts.begin() + static_cast<std::ptrdiff_t>(m_dropped));
    m_dropped = 0;
    // The starts are offsets into the old buffer, so each moves down by the bytes erased. If 1000
    // bytes went, a step at 1000 is now at 0 and one at 1250 at 250.
    for (size_t& start : m_starts)
        start -= gone;
    // A list that once held a large paste gives the room back.
    if (m_bytes.capacity() > 2 * m_bytes.size() + KEPT_STEP_ROOM)
        m_bytes.shrink_to_fit();
}

void Steps::clear()
{
    m_newest.reset();
    m_dropped = 0;
    m_starts.clear();
    // Clearing a vector keeps its capacity, so a list that is emptied and filled again needn't
    // allocate each time, up to the room kept.
    m_bytes.clear();
    if (m_bytes.capacity() > KEPT_STEP_ROOM) {
        m_bytes.shrink_to_fit();
        m_starts.shrink_to_fit();
    }
}

std::vector<HistoryEntry> Steps::entries() const
{
    std::vector<HistoryEntry> out;
    out.reserve(size());
    for (size_t index = 0; index < size(); ++index)
        out.push_back((*this)[index]);
    return out;
}

void Steps::assign(std::vector<HistoryEntry> entries)
{
    // The entries come oldest first, as entries() gives them, so the last one ends up as the
    // unpacked newest.
    clear();
    for (HistoryEntry& entry : entries)
        push_back(std::move(entry));
}

void Document::close_undo_step()
{
    // Works on the newest step in place, which is possible because that one isn't packed. Its
    // times and transactions stay as they are.
    m_join_next = false;
    if (!m_undo.empty())
        m_undo.back_mut().kind = EditKind::Other;
}

void Document::drop_redo_step()
{
    if (!m_redo.empty())
        m_redo.pop_back();
}

bool Document::undo()
{
    if (m_undo.empty())
        return false;
    std::vector<std::vector<Change> const*> lists;
    // The inverses run from the last transaction to the first, because each one's positions belong
    // to the text as its own transaction left it. The pointers lead into the newest step and must
    // not be used after take_back.
    for (auto it = m_undo.back().txns.rbegin(); it != m_undo.back().txns.rend(); ++it)
        lists.push_back(&it->inverse);
    // All the lists are checked before the first is applied, so a step that doesn't fit leaves the
    // text untouched and not half undone.
    if (!fits(lists, m_text.len_chars())) {
        // Stored positions that do not fit this text would corrupt it; the
        // history cannot belong to it.
        drop_history();
        return false;
    }
    HistoryEntry entry = m_undo.take_back();
    size_t const bytes = text_bytes(entry.txns);
    // m_undo_bytes covers the undo list only, so the step's bytes leave it here and redo adds them
    // again. The subtraction stops at 0, since an unsigned value would wrap round to a huge one.
    m_undo_bytes = m_undo_bytes > bytes ? m_undo_bytes - bytes : 0;
    for (auto it = entry.txns.rbegin(); it != entry.txns.rend(); ++it) {
        std::vector<Change> changes;
        // apply_unchecked fills the second list with what reverses the edit just made. It replaces
        // the stored changes, so redo works from the text that was really there.
        apply_unchecked(it->inverse, changes);
        it->changes = std::move(changes);
    }
    // Copied, not moved, as the entry goes on to the redo list with its selections. They are
    // clamped because fits looks at the changes and not at the selections.
    m_selections = entry.before;
    for (Selection& selection : m_selections)
        clamp(selection);
    bound_primary();
    normalize();
    m_redo.push_back(std::move(entry));
    return true;
}

bool Document::redo()
{
    if (m_redo.empty())
        return false;
    std::vector<std::vector<Change> const*> lists;
    // Redo goes forwards, first transaction to last, each on the text the one before it produced.
    for (Transaction const& txn : m_redo.back().txns)
        lists.push_back(&txn.changes);
    if (!fits(lists, m_text.len_chars())) {
        drop_history();
        return false;
    }
    HistoryEntry entry = m_redo.take_back();
    for (Transaction& txn : entry.txns) {
        std::vector<Change> inverse;
        apply_unchecked(txn.changes, inverse);
        txn.inverse = std::move(inverse);
    }
    m_selections = entry.after;
    for (Selection& selection : m_selections)
        clamp(selection);
    bound_primary();
    normalize();
    // Counted after the inverses were rebuilt, as their texts can differ in size from the stored
    // ones. The step is counted and pushed before trim_undo runs, so the trimming takes it into
    // account.
    m_undo_bytes += text_bytes(entry.txns);
    m_undo.push_back(std::move(entry));
    trim_undo();
    return true;
}

nlohmann::json Document::history() const
{
    return history_of(m_undo, m_redo);
}

nlohmann::json Document::history_of(Steps const& undo, Steps const& redo)
{
    return json { { "redo", write_entries(redo) }, { "undo", write_entries(undo) } };
}

wendle_shared::Result<void> Document::take_history(nlohmann::json const& value)
{
    Instant const now = m_clock();
    // When the clock reads less than the restored age, its reading is used as it is, so the stamp
    // doesn't go below zero. At 5000 ms the stamp is 3200 ms, at 1000 ms it is 1000 ms.
    Instant const stamp = now >= RESTORED_AGE ? now - RESTORED_AGE : now;
    std::vector<HistoryEntry> undo;
    std::vector<HistoryEntry> redo;
    if (!value.is_object() || value.empty())
        return damaged("it isn't an object holding undo and redo lists");
    try {
        // Both lists are read into locals first, so damage found anywhere, even in the last redo
        // step, returns an error with the document's present history unchanged.
        WENDLE_TRY(read_entries(value, "undo", stamp, undo));
        WENDLE_TRY(read_entries(value, "redo", stamp, redo));
    } catch (json::exception const&) {
        return damaged("it couldn't be read as a history");
    }
    // The byte count is worked out anew for the undo steps alone and set before trim_undo. Redo
    // steps are counted when redo moves them over.
    size_t bytes = 0;
    for (HistoryEntry const& entry : undo)
        bytes += text_bytes(entry.txns);
    m_undo.assign(std::move(undo));
    m_redo.assign(std::move(redo));
    m_undo_bytes = bytes;
    trim_undo();
    return wendle_shared::ok();
}

std::pair<size_t, size_t> map_back(size_t start, size_t end, std::vector<Change> const& changes)
{
    // Carries a position in the text before the changes to its place after them. The changes must
    // be in ascending order, since the walk ends at the first one that lies beyond the position;
    // shift holds the sum of the length changes already passed.
    auto map = [&](size_t at, bool stop_at_insertion) {
        std::ptrdiff_t shift = 0;
        auto const moved
            = [&](size_t position) { return static_cast<size_t>(static_cast<std::ptrdiff_t>(position) + shift); };
        for (Change const& change : changes) {
            if (at < change.from)
                return moved(at);
            // At the very spot of an insertion, the caller chooses the side: stopping here puts
            // the position before the inserted text, going on puts it after.
            if (stop_at_insertion && change.from == change.to && change.from == at)
                return moved(at);
            // A position inside a replaced span moves to the start of the replacement. If 3 to 6
            // becomes "x", position 4 maps to 3, while 8 lies past it and maps to 8 - 2 = 6.
            if (at < change.to)
                return moved(change.from);
            shift += history_char_delta(change);
        }
        return moved(at);
    };
    // An empty range is mapped once. Mapped as two ends, an insertion of "abc" at 2 would send the
    // start to 5 and leave the end at 2, turning the range round.
    if (start == end) {
        size_t const mapped = map(start, true);
        return { mapped, mapped };
    }
    // Text inserted right at either edge stays outside the range. With "abc" inserted at 2, the
    // range 2 to 5 becomes 5 to 8, and 0 to 2 stays 0 to 2.
    return { map(start, false), map(end, true) };
}

std::vector<Change> Document::carry_history(std::vector<Change> const& list, std::vector<Change> const& through) const
{
    std::vector<Change> carried;
    carried.reserve(list.size());
    // Each change keeps its text and its place in the list, and only its range is mapped. Both
    // lists must have positions in the same text, and the result has positions in the text after
    // through is applied.
    for (Change const& change : list) {
        auto const [from, to] = map_back(change.from, change.to, through);
        carried.push_back(Change { change.text, from, to });
    }
    return carried;
}

} // namespace wendle_core::document
