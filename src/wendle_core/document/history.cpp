#include "wendle_core/document/document.hpp"

#include "wendle_shared/utf8.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace wendle_core::document {

namespace {

    using nlohmann::json;

    // Restored steps look this old, so the first edit after opening a note never
    // joins a step from the last session.
    constexpr std::chrono::milliseconds RESTORED_AGE { 1800 };

    std::ptrdiff_t history_char_delta(Change const& change)
    {
        return static_cast<std::ptrdiff_t>(rope::chars_in(change.text))
            - static_cast<std::ptrdiff_t>(change.to - change.from);
    }

    /// Whether applying the lists in order to a text of `length` chars would be
    /// accepted at every step; only lengths decide that.
    template<typename Lists> bool fits(Lists const& lists, size_t length)
    {
        for (std::vector<Change> const* changes : lists) {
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

    json write_entries(std::vector<HistoryEntry> const& entries)
    {
        json out = json::array();
        for (HistoryEntry const& entry : entries) {
            json txns = json::array();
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
            if (!item.is_array() || item.size() < 3 || !item[2].is_string())
                return damaged(where + " holds a change that isn't [from, to, text]");
            auto const from = read_index(item[0]);
            auto const to = read_index(item[1]);
            if (!from || !to)
                return damaged(where + " holds a position that isn't a whole number from 0 up");
            out.push_back(Change { item[2].get<std::string>(), *from, *to });
        }
        return wendle_shared::ok();
    }

    Result<void> read_entry(json const& value, std::string const& where, Instant stamp, HistoryEntry& out)
    {
        if (!value.is_object())
            return damaged(where + " isn't an object");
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
        WENDLE_TRY(read_selections(*before, where + "'s selections before", out.before));
        WENDLE_TRY(read_selections(*after, where + "'s selections after", out.after));
        size_t number = 0;
        for (json const& item : *txns) {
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

} // namespace

void Document::close_undo_step()
{
    m_join_next = false;
    if (!m_undo.empty())
        m_undo.back().kind = EditKind::Other;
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
    for (auto it = m_undo.back().txns.rbegin(); it != m_undo.back().txns.rend(); ++it)
        lists.push_back(&it->inverse);
    if (!fits(lists, m_text.len_chars())) {
        // Stored positions that do not fit this text would corrupt it; the
        // history cannot belong to it.
        drop_history();
        return false;
    }
    HistoryEntry entry = std::move(m_undo.back());
    m_undo.pop_back();
    size_t const bytes = text_bytes(entry.txns);
    m_undo_bytes = m_undo_bytes > bytes ? m_undo_bytes - bytes : 0;
    for (auto it = entry.txns.rbegin(); it != entry.txns.rend(); ++it) {
        std::vector<Change> changes;
        apply_unchecked(it->inverse, changes);
        it->changes = std::move(changes);
    }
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
    for (Transaction const& txn : m_redo.back().txns)
        lists.push_back(&txn.changes);
    if (!fits(lists, m_text.len_chars())) {
        drop_history();
        return false;
    }
    HistoryEntry entry = std::move(m_redo.back());
    m_redo.pop_back();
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
    m_undo_bytes += text_bytes(entry.txns);
    m_undo.push_back(std::move(entry));
    trim_undo();
    return true;
}

nlohmann::json Document::history() const
{
    return history_of(m_undo, m_redo);
}

nlohmann::json Document::history_of(std::vector<HistoryEntry> const& undo, std::vector<HistoryEntry> const& redo)
{
    return json { { "redo", write_entries(redo) }, { "undo", write_entries(undo) } };
}

wendle_shared::Result<void> Document::take_history(nlohmann::json const& value)
{
    Instant const now = m_clock();
    Instant const stamp = now >= RESTORED_AGE ? now - RESTORED_AGE : now;
    std::vector<HistoryEntry> undo;
    std::vector<HistoryEntry> redo;
    if (!value.is_object() || value.empty())
        return damaged("it isn't an object holding undo and redo lists");
    try {
        WENDLE_TRY(read_entries(value, "undo", stamp, undo));
        WENDLE_TRY(read_entries(value, "redo", stamp, redo));
    } catch (json::exception const&) {
        return damaged("it couldn't be read as a history");
    }
    size_t bytes = 0;
    for (HistoryEntry const& entry : undo)
        bytes += text_bytes(entry.txns);
    m_undo = std::move(undo);
    m_redo = std::move(redo);
    m_undo_bytes = bytes;
    trim_undo();
    return wendle_shared::ok();
}

std::pair<size_t, size_t> map_back(size_t start, size_t end, std::vector<Change> const& changes)
{
    auto map = [&](size_t at, bool stop_at_insertion) {
        std::ptrdiff_t shift = 0;
        auto const moved
            = [&](size_t position) { return static_cast<size_t>(static_cast<std::ptrdiff_t>(position) + shift); };
        for (Change const& change : changes) {
            if (at < change.from)
                return moved(at);
            if (stop_at_insertion && change.from == change.to && change.from == at)
                return moved(at);
            if (at < change.to)
                return moved(change.from);
            shift += history_char_delta(change);
        }
        return moved(at);
    };
    if (start == end) {
        size_t const mapped = map(start, true);
        return { mapped, mapped };
    }
    return { map(start, false), map(end, true) };
}

std::vector<Change> Document::carry_history(std::vector<Change> const& list, std::vector<Change> const& through) const
{
    std::vector<Change> carried;
    carried.reserve(list.size());
    for (Change const& change : list) {
        auto const [from, to] = map_back(change.from, change.to, through);
        carried.push_back(Change { change.text, from, to });
    }
    return carried;
}

} // namespace wendle_core::document
