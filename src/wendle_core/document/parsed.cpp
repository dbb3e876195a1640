#include "wendle_core/document/document.hpp"

#include "wendle_core/markdown/parse.hpp"

#include <memory>

namespace wendle_core::document {

ParseResult Document::parsed() const
{
    if (m_parse_cache && m_parse_cache->first == m_edits)
        return m_parse_cache->second;
    // Let the old result go first, so its memory can serve the new one.
    m_parse_cache.reset();
    markdown::syntax::SyntaxRegistry const registry;
    auto lines = std::make_shared<std::vector<markdown::LineInfo> const>(
        markdown::parse::parse_with(m_text.to_string(), registry));
    ++m_parse_count;
    m_parse_cache.emplace(m_edits, lines);
    return lines;
}

void Document::lend_lines(markdown::LineRecords const* lines, bool top)
{
    m_lent.lines = lines;
    m_lent.edits = m_edits;
    m_lent.top = top;
}

markdown::RecordsView Document::line_kinds(ParseResult& owned) const
{
    if (m_lent.lines && m_lent.edits == m_edits
        && (m_lent.lines->size() == m_text.len_lines() || (m_lent.top && m_lent.lines->size() < m_text.len_lines())))
        // Borrowed, not owned: the result lives no longer than the call
        // that asked for it.
        return *m_lent.lines;
    owned = parsed();
    return *owned;
}

} // namespace wendle_core::document
