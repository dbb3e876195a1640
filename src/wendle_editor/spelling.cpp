/*
 * Finds the misspelt words of note lines and caches them per line number. An update tries the
 * cheapest way first: a line already matched in this text is skipped, one whose hash is unchanged
 * keeps its ranges, and the rest are cut into words and put to the speller. Lines with an
 * undecided word are not cached, so a later update tries them again.
 */
#include "wendle_editor/spelling.hpp"

#include <xxhash.h>

#include "wendle_core/spelling.hpp"

namespace wendle_editor::spelling {

namespace md = wendle_core::markdown;

namespace {

    bool continuation(char byte)
    {
        // UTF-8 continuation bytes have the top bits 10, so counting the other bytes counts chars:
        // "é" is C3 A9, and only C3 counts.
        return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
    }

} // namespace

bool is_prose(md::LineInfo const& info)
{
    switch (info.kind) {
    case md::LineKind::Rule:
    case md::LineKind::Fence:
    case md::LineKind::Code:
    case md::LineKind::FrontMatter:
    case md::LineKind::Underline:
        return false;
    default:
        break;
    }
    auto const block = static_cast<std::uint8_t>(info.role.tag);
    return block == static_cast<std::uint8_t>(md::RoleTag::Body)
        || block == static_cast<std::uint8_t>(md::RoleTag::SetextText) || block >= 18;
}

std::vector<std::pair<std::size_t, std::size_t>> misspelt_in(
    Speller& speller, std::string_view line, md::LineInfo const& info, bool& pending)
{
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (!is_prose(info))
        return out;
    // Bytes to chars in one pass: words come in text order.
    std::size_t byte = 0;
    std::size_t chars = 0;
    // The count only moves forward, so positions must be asked for in rising order; that is why a
    // word's start is taken in a statement of its own before its end.
    auto char_at = [&](std::size_t to) {
        for (; byte < to; ++byte)
            chars += !continuation(line[byte]);
        return chars;
    };
    for (md::Span const& span : info.spans) {
        if (span.end > line.size() || span.start >= span.end || (span.style.bits() & NOT_PROSE) != 0)
            continue;
        // Each span is cut into words on its own: a word half bold, half
        // plain is checked as two pieces.
        std::string_view const piece = line.substr(span.start, span.end - span.start);
        for (auto [start, end] : wendle_core::spelling::words_in(piece)) {
            Verdict const verdict = speller.verdict(piece.substr(start, end - start));
            // The flag is only ever set here, so the caller has to clear it first. The loop goes
            // on to the line's other words.
            if (verdict == Verdict::Pending)
                pending = true;
            if (verdict != Verdict::Misspelt)
                continue;
            std::size_t const a = char_at(span.start + start);
            out.emplace_back(a, char_at(span.start + end));
        }
    }
    return out;
}

void Marks::update(Speller& speller, rope::Rope const& text, md::RecordsView lines, std::span<std::size_t const> check)
{
    // Read before any verdict is asked for, so a change during this pass shows as a new revision
    // at the next update.
    std::uint64_t const revision = speller.revision();
    if (m_lines.size() > MOST_LINES || revision != m_revision) {
        m_revision = revision;
        m_lines.clear();
    }
    // A new root only raises the count, which makes a checked line hash its text once more without
    // dropping its ranges.
    if (m_texts == 0 || !text.shares_root_with(m_seen)) {
        m_seen = text;
        ++m_texts;
    }
    std::size_t const count = std::min(lines.size(), text.len_lines());
    for (std::size_t line : check) {
        if (line >= count)
            continue;
        auto const known = m_lines.find(line);
        if (known != m_lines.end() && known->second.matched_in == m_texts)
            continue;
        m_text.clear();
        text.for_each_chunk(
            text.line_start(line), text.line_end(line), [this](std::string_view piece) { m_text += piece; });
        std::uint64_t const hash = XXH3_64bits(m_text.data(), m_text.size());
        auto const found = known;
        if (found != m_lines.end() && found->second.hash == hash) {
            found->second.matched_in = m_texts;
            continue;
        }
        bool pending = false;
        std::vector<std::pair<std::size_t, std::size_t>> ranges = misspelt_in(speller, m_text, lines[line], pending);
        if (pending) {
            // The old ranges belong to other text, so they go rather than mark the wrong chars.
            if (found != m_lines.end())
                m_lines.erase(found);
            continue;
        }
        if (found != m_lines.end())
            found->second = LineMarks { hash, std::move(ranges), m_texts };
        else
            m_lines.emplace(line, LineMarks { hash, std::move(ranges), m_texts });
    }
}

void Marks::clear()
{
    m_lines.clear();
}

LineMarks const* Marks::find(std::size_t line) const
{
    auto const found = m_lines.find(line);
    // The pointer leads into the map and holds only until an update or clear drops the entry.
    return found == m_lines.end() ? nullptr : &found->second;
}

} // namespace wendle_editor::spelling
