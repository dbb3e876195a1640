/*
 * Turns byte offsets into lines and columns and stores sources under ids that are their positions
 * in the set, which holds because sources are only appended.
 */
#include "rune/source.hpp"

#include "rune/utf8.hpp"

namespace rune {

Location locate(std::string_view text, uint32_t offset)
{
    if (offset > text.size())
        offset = static_cast<uint32_t>(text.size());
    Location at;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++at.line;
            line_start = i + 1;
        }
    }
    // Only the last line is decoded: a two-byte character moves `i` by 2 but the column by 1.
    for (std::size_t i = line_start; i < offset; i += utf8::decode(text, i).length)
        ++at.column;
    return at;
}

SourceId Sources::insert(Source source)
{
    m_sources.push_back(std::move(source));
    return SourceId { static_cast<uint32_t>(m_sources.size() - 1) };
}

Source const* Sources::get(SourceId id) const
{
    return id.index < m_sources.size() ? &m_sources[id.index] : nullptr;
}

} // namespace rune
