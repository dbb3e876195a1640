#include "wendle_editor/spelling.hpp"

#include <algorithm>

#include "rope/rope.hpp"
#include "wendle_core/markdown/style.hpp"
#include "wendle_core/spelling.hpp"

namespace wendle_editor::spelling {

namespace md = wendle_core::markdown;

namespace {

    std::uint64_t hash_of(std::string_view text)
    {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (char c : text)
            h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        return h;
    }

    bool never_checked(md::LineInfo const& info)
    {
        return md::is_verbatim(info.kind);
    }

    bool in_code(md::LineInfo const* info, std::size_t start, std::size_t end)
    {
        if (!info)
            return false;
        return std::any_of(info->spans.begin(), info->spans.end(), [&](md::Span const& s) {
            return (s.style.bits() & md::Style::CODE) != 0 && s.start < end && start < s.end;
        });
    }

} // namespace

std::vector<std::pair<std::size_t, std::size_t>> misspelt_in(
    Speller& speller, std::string_view line, md::LineInfo const* info, bool* pending)
{
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (info && never_checked(*info))
        return out;
    // Bytes to chars in one pass: words come in text order.
    std::size_t byte = 0;
    std::size_t chars = 0;
    auto char_at = [&](std::size_t to) {
        for (; byte < to && byte < line.size(); ++byte)
            chars += (static_cast<unsigned char>(line[byte]) & 0xC0) != 0x80;
        return chars;
    };
    for (auto [start, end] : wendle_core::spelling::words_in(line)) {
        if (in_code(info, start, end))
            continue;
        Verdict const verdict = speller.check(line.substr(start, end - start));
        if (verdict == Verdict::Pending && pending)
            *pending = true;
        if (verdict != Verdict::Misspelt)
            continue;
        std::size_t const a = char_at(start);
        out.emplace_back(a, char_at(end));
    }
    return out;
}

void Marks::update(
    Speller& speller, rope::Rope const& text, std::span<md::LineInfo const> lines, std::span<std::size_t const> check)
{
    std::uint64_t const revision = speller.revision();
    for (std::size_t line : check) {
        if (line >= text.len_lines())
            continue;
        std::string const line_text = text.line_text(line);
        std::uint64_t const hash = hash_of(line_text);
        auto found = m_lines.find(line);
        if (found != m_lines.end() && found->second.hash == hash && found->second.revision == revision
            && !found->second.pending)
            continue;
        LineMarks marks;
        marks.hash = hash;
        marks.revision = revision;
        marks.ranges = misspelt_in(speller, line_text, line < lines.size() ? &lines[line] : nullptr, &marks.pending);
        ++m_checked;
        if (found != m_lines.end())
            found->second = std::move(marks);
        else
            m_lines.emplace(line, std::move(marks));
    }
}

void Marks::clear()
{
    m_lines.clear();
}

LineMarks const* Marks::find(std::size_t line) const
{
    auto const found = m_lines.find(line);
    return found == m_lines.end() ? nullptr : &found->second;
}

} // namespace wendle_editor::spelling
