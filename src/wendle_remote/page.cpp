#include "wendle_remote/page.hpp"

#include "crdt/document.hpp"

#include "wendle_core/markdown/properties.hpp"
#include "wendle_fs/text.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace wendle_remote::page {

using wendle_shared::Result;

struct Page::Inner {
    mutable std::mutex lock;
    mutable crdt::Document document;
};

namespace {

    crdt::VersionVector version_or_empty(std::string_view bytes)
    {
        return crdt::decode_version(bytes).value_or(crdt::VersionVector {});
    }

    /// The line of one single-value property of the front matter, as bytes
    /// of the text, its line break left out.
    struct ValueLine {
        std::string key;
        size_t from = 0;
        size_t to = 0;
    };

    /// The lines of the front matter's single-value properties, in order.
    std::vector<ValueLine> value_lines(std::string_view text)
    {
        namespace properties = wendle_core::markdown::properties;
        properties::FrontMatter const block = properties::FrontMatter::parse(text);
        std::vector<ValueLine> out;
        if (block.range.end == 0)
            return out;
        size_t at = text.find('\n') + 1;
        for (properties::Property const& property : block.properties) {
            if (!property.raw || text.substr(at, property.raw->size()) != *property.raw)
                break;
            std::string_view const line = std::string_view(*property.raw).substr(0, property.raw->size() - 1);
            if (!property.key.empty() && std::holds_alternative<properties::Text>(property.value)
                && line.find('\n') == std::string_view::npos)
                out.push_back({ property.key, at, at + line.size() });
            at += property.raw->size();
        }
        return out;
    }

    /// The first line of each key, by key.
    std::map<std::string, std::string_view> lines_by_key(std::string_view text)
    {
        std::map<std::string, std::string_view> out;
        for (ValueLine const& line : value_lines(text))
            out.emplace(line.key, text.substr(line.from, line.to - line.from));
        return out;
    }

    /// `text` with the line of each single-value property that `source`
    /// also has taken from `source` whole, where `take` (given the key and
    /// the line in `text`) says so; the first line of a key only.
    template<typename Take> std::string with_lines_of(std::string_view text, std::string_view source, Take take)
    {
        std::map<std::string, std::string_view> const wanted = lines_by_key(source);
        std::vector<ValueLine> const lines = value_lines(text);
        std::set<std::string> seen;
        std::vector<ValueLine const*> replaced;
        for (ValueLine const& line : lines) {
            if (!seen.insert(line.key).second)
                continue;
            auto const from = wanted.find(line.key);
            std::string_view const here = text.substr(line.from, line.to - line.from);
            if (from != wanted.end() && from->second != here && take(line.key, here))
                replaced.push_back(&line);
        }
        std::string out(text);
        // From the last line up, so the lines above keep their places.
        for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
            out.replace((*it)->from, (*it)->to - (*it)->from, wanted.at((*it)->key));
        return out;
    }

} // namespace

Page::Page()
    : m_inner(std::make_unique<Inner>())
{
}

Page::~Page() = default;
Page::Page(Page&&) noexcept = default;
Page& Page::operator=(Page&&) noexcept = default;

Result<Page> Page::from_bytes(std::string_view bytes)
{
    Page page;
    WENDLE_TRY(page.import(bytes));
    return page;
}

Result<bool> Page::import(std::string_view bytes)
{
    if (bytes.empty())
        return true;
    std::lock_guard const held(m_inner->lock);
    return m_inner->document.import(bytes);
}

Result<bool> Page::import(std::string_view bytes, std::vector<Edit>& effects)
{
    if (bytes.empty())
        return true;
    std::vector<crdt::TextEdit> seen;
    std::lock_guard const held(m_inner->lock);
    auto done = m_inner->document.import(bytes, &seen);
    for (crdt::TextEdit& one : seen)
        effects.push_back(Edit { one.position, one.removed, std::move(one.inserted) });
    return done;
}

std::string Page::text_at(std::string_view version) const
{
    crdt::VersionVector const at = version_or_empty(version);
    std::lock_guard const held(m_inner->lock);
    m_inner->document.commit();
    return m_inner->document.text_at(at);
}

Result<void> Page::edit(std::span<Edit const> edits)
{
    std::lock_guard const held(m_inner->lock);
    crdt::Document& document = m_inner->document;
    // Checked whole first: a page half edited would hold neither text.
    uint64_t length = document.length();
    for (Edit const& edit : edits) {
        if (edit.position > length || edit.removed > length - edit.position)
            return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput, "the edits don't fit the page's text");
        if (!wendle_shared::utf8::is_valid(edit.inserted))
            return wendle_shared::fail(wendle_shared::ErrorKind::InvalidInput, "an edit's text isn't UTF-8");
        length = length - edit.removed + wendle_shared::utf8::count_chars(edit.inserted);
    }
    for (Edit const& edit : edits) {
        // Checked above: neither can fail now.
        (void)document.remove(edit.position, edit.removed);
        (void)document.insert(edit.position, edit.inserted);
    }
    document.commit();
    return wendle_shared::ok();
}

std::string Page::text() const
{
    std::lock_guard const held(m_inner->lock);
    return m_inner->document.text();
}

std::string Page::version() const
{
    std::lock_guard const held(m_inner->lock);
    m_inner->document.commit();
    return crdt::encode_version(m_inner->document.version());
}

std::string Page::since(std::string_view version) const
{
    crdt::VersionVector const from = version_or_empty(version);
    std::lock_guard const held(m_inner->lock);
    return m_inner->document.export_updates(from);
}

bool Page::has_more_than(std::string_view version) const
{
    crdt::VersionVector const other = version_or_empty(version);
    std::lock_guard const held(m_inner->lock);
    m_inner->document.commit();
    for (auto const& [peer, counter] : m_inner->document.version().entries()) {
        if (counter > other.get(peer))
            return true;
    }
    return false;
}

std::string Page::anchor(uint64_t position) const
{
    std::lock_guard const held(m_inner->lock);
    crdt::Document const& document = m_inner->document;
    uint64_t const length = document.length();
    std::optional<crdt::Cursor> const cursor = length > 0 && position >= length
        ? document.cursor_at(length - 1, crdt::Side::Right)
        : document.cursor_at(std::min(position, length), crdt::Side::Middle);
    return cursor ? crdt::encode_cursor(*cursor) : std::string();
}

std::optional<uint64_t> Page::place(std::string_view cursor) const
{
    if (cursor.empty())
        return std::nullopt;
    auto const decoded = crdt::decode_cursor(cursor);
    if (!decoded)
        return std::nullopt;
    std::lock_guard const held(m_inner->lock);
    auto const resolved = m_inner->document.resolve(*decoded);
    if (!resolved)
        return std::nullopt;
    return resolved->position + (resolved->side == crdt::Side::Right ? 1 : 0);
}

bool Page::set_text(std::string_view text, uint64_t diff_budget)
{
    // The document holds UTF-8 alone; a malformed file's bytes are read as
    // the replacement character, as every other reader of notes does.
    std::string const wanted = wendle_fs::text::lossy(text);
    std::lock_guard const held(m_inner->lock);
    crdt::Document& document = m_inner->document;
    auto const updated = document.update_text(wanted, diff_budget);
    if (updated == crdt::Document::Update::Unchanged)
        return false;
    if (updated == crdt::Document::Update::RanOut) {
        // Whole replacement: linear, and neither call can fail on the
        // document's own length and valid UTF-8.
        (void)document.remove(0, document.length());
        (void)document.insert(0, wanted);
    }
    document.commit();
    return true;
}

bool Page::keep_whole_values(std::vector<Edit>* effects)
{
    std::lock_guard const held(m_inner->lock);
    crdt::Document& document = m_inner->document;
    std::string const text = document.text();
    std::vector<ValueLine> const lines = value_lines(text);
    if (lines.empty())
        return false;
    std::vector<crdt::TextEdit> seen;
    uint64_t removed = 0;
    // From the last line up: what goes from one leaves the lines above in
    // place.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        // A whole value is written with its key, as one replace of the
        // line: a key typed into the value is merged as typing is.
        std::string const head = it->key + ":";
        auto const whole = [&](std::string_view part) { return part.starts_with(head); };
        std::string_view const before = std::string_view(text).substr(0, it->from);
        std::string_view const line = std::string_view(text).substr(it->from, it->to - it->from);
        removed += document.keep_latest_writer(
            wendle_shared::utf8::count_chars(before), wendle_shared::utf8::count_chars(line), whole, &seen);
    }
    if (effects) {
        for (crdt::TextEdit& one : seen)
            effects->push_back(Edit { one.position, one.removed, std::move(one.inserted) });
    }
    return removed > 0;
}

Result<std::string> Page::snapshot() const
{
    std::lock_guard const held(m_inner->lock);
    return m_inner->document.export_snapshot();
}

namespace {

    /// A change of theirs in theirs' positions, before it is made sequential.
    struct Placed {
        uint64_t from = 0;
        uint64_t to = 0;
        std::string text;
    };

} // namespace

std::string values_from(std::string_view text, std::string_view source)
{
    return with_lines_of(text, source, [](std::string_view, std::string_view) { return true; });
}

std::optional<std::vector<Edit>> carried(
    std::string_view base_given, std::string_view ours, std::string_view theirs, uint64_t budget)
{
    // A value both changed, each its own way, is ours whole: the base is
    // taken to hold theirs' line, so ours replaces it as one line instead
    // of being merged with it character by character.
    std::map<std::string, std::string_view> const changed = lines_by_key(ours);
    std::string const base = with_lines_of(base_given, theirs, [&](std::string const& key, std::string_view line) {
        auto const mine = changed.find(key);
        return mine != changed.end() && mine->second != line;
    });
    std::u32string const b = wendle_shared::utf8::code_points(base);
    std::u32string const o = wendle_shared::utf8::code_points(ours);
    std::u32string const t = wendle_shared::utf8::code_points(theirs);
    auto mine = crdt::diff(b, o, budget);
    auto others = crdt::diff(b, t, budget);
    if (!mine || !others)
        return std::nullopt;
    std::vector<crdt::Hunk> const& their = *others;
    // Where base position p lands in theirs for an insertion made there:
    // after what theirs inserted at p, after what theirs put in place of a
    // stretch holding p.
    auto insertion_at = [&](size_t p) -> uint64_t {
        int64_t shift = 0;
        for (crdt::Hunk const& h : their) {
            if (h.old_at > p)
                break;
            if (p < h.old_at + h.removed)
                return h.new_at + h.added;
            shift += static_cast<int64_t>(h.added) - static_cast<int64_t>(h.removed);
        }
        return static_cast<uint64_t>(static_cast<int64_t>(p) + shift);
    };
    std::vector<Placed> placed;
    auto add = [&](Placed change) {
        if (!placed.empty() && placed.back().to == change.from) {
            placed.back().to = change.to;
            placed.back().text += change.text;
            return;
        }
        placed.push_back(std::move(change));
    };
    // Walked once along theirs: ours' hunks come in base order.
    size_t k = 0;
    int64_t shift = 0;
    for (crdt::Hunk const& h : *mine) {
        std::string inserted;
        for (size_t i = 0; i < h.added; ++i)
            wendle_shared::utf8::append(inserted, o[h.new_at + i]);
        uint64_t const at = insertion_at(h.old_at);
        if (!inserted.empty())
            add({ at, at, std::move(inserted) });
        // The removed base characters theirs still holds, run by run: a run
        // ends where theirs removed some or inserted between them.
        size_t c = h.old_at;
        size_t const end = h.old_at + h.removed;
        while (c < end) {
            // Theirs' changes wholly before c (an insertion at c among them)
            // shift where c's character is in theirs.
            while (k < their.size() && their[k].old_at + their[k].removed <= c) {
                shift += static_cast<int64_t>(their[k].added) - static_cast<int64_t>(their[k].removed);
                ++k;
            }
            if (k < their.size() && their[k].old_at <= c) {
                // Theirs removed it already.
                c = their[k].old_at + their[k].removed;
                continue;
            }
            size_t const run_end = k < their.size() ? std::min(end, their[k].old_at) : end;
            auto const from = static_cast<uint64_t>(static_cast<int64_t>(c) + shift);
            add({ from, from + (run_end - c), {} });
            c = run_end;
        }
    }
    // From the last change back, each in the text the ones before it left.
    std::vector<Edit> out;
    out.reserve(placed.size());
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
        out.push_back(Edit { it->from, it->to - it->from, std::move(it->text) });
    return out;
}

} // namespace wendle_remote::page
