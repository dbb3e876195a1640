#include "wendle_remote/page.hpp"

#include "crdt/document.hpp"

#include "wendle_fs/text.hpp"

#include <mutex>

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

Result<std::string> Page::snapshot() const
{
    std::lock_guard const held(m_inner->lock);
    return m_inner->document.export_snapshot();
}

} // namespace wendle_remote::page
