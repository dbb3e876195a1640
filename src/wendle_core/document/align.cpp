// Alignment blocks: lines between an opening fence naming an alignment
// ("::: center") and a closing fence of colons only.

#include "rope/rope.hpp"
#include "wendle_core/document/document.hpp"
#include "wendle_core/markdown/columns.hpp"
#include "wendle_core/motion.hpp"

#include <array>

namespace wendle_core::document {

namespace {

    using markdown::columns::DivFence;

    // The index is the alignment number passed to toggle_align, which is also compared with a
    // fence's own align value, so the order must match the values of TextAlign. Index 0 is a
    // filler that the range check in toggle_align keeps out of reach.
    constexpr std::array<std::string_view, 4> OPENINGS = { "", "::: left", "::: center", "::: right" };
    constexpr std::string_view CLOSING = ":::";

    std::optional<DivFence> fence_at(rope::LineCursor& lines, size_t line)
    {
        std::string_view content = lines.text(line);
        while (!content.empty() && (content.back() == '\r' || content.back() == '\n'))
            content.remove_suffix(1);
        return markdown::columns::fence(content);
    }

    bool is_alignment(DivFence const& fence)
    {
        return fence.kind == DivFence::Kind::Align && fence.align != markdown::TextAlign::None;
    }

} // namespace

// Entry i of m_nearest is the closest line at or above i that closes a block or opens an
// alignment, or NONE. For the lines "a", "::: center", "b", ":::", "c" the entries are NONE, 1, 1,
// 3, 3. Each entry builds on the one before, so the table only grows from its end.
std::optional<size_t> AlignFences::nearest(rope::Rope const& text, size_t line)
{
    // NONE marks "no fence" in the table, so a line number that reaches it could not be told apart
    // from that mark.
    if (line >= NONE)
        return std::nullopt;
    if (m_nearest.size() <= line) {
        // The cursor reads each line in the time of its own bytes, from the
        // first line not yet known.
        rope::LineCursor texts(text);
        size_t at = m_nearest.size();
        m_nearest.reserve(line + 1);
        for (; at <= line; ++at) {
            auto const fence = fence_at(texts, at);
            bool const decides = fence && (fence->kind == DivFence::Kind::Close || is_alignment(*fence));
            m_nearest.push_back(decides ? static_cast<uint32_t>(at) : at > 0 ? m_nearest[at - 1] : NONE);
        }
    }
    uint32_t const found = m_nearest[line];
    return found == NONE ? std::nullopt : std::optional<size_t>(found);
}

void AlignFences::forget_from(size_t line)
{
    // An entry depends only on its own line and those above, so the entries before the edited line
    // stay valid.
    if (line < m_nearest.size())
        m_nearest.resize(line);
}

std::optional<AlignBlock> Document::alignment_around(size_t line) const
{
    size_t const lines = m_text.len_lines();
    if (line >= lines)
        return std::nullopt;
    std::optional<size_t> const deciding = m_align_fences.nearest(m_text, line);
    if (!deciding)
        return std::nullopt;
    rope::LineCursor texts(m_text);
    auto const fence = fence_at(texts, *deciding);
    // When a closing fence is nearest, the line is outside any block. This also holds for the
    // closing fence line itself, while the opening fence line counts as inside.
    if (!fence || fence->kind == DivFence::Kind::Close)
        return std::nullopt;
    std::optional<AlignBlock> block = AlignBlock { *deciding, 0, static_cast<uint8_t>(fence->align) };
    // The search can start at the asked line, since a closing fence between the opening and it
    // would have been the nearest one. A block that is never closed counts as none.
    for (size_t at = line; at < lines; ++at) {
        auto const fence = fence_at(texts, at);
        if (fence && fence->kind == DivFence::Kind::Close) {
            block->close = at;
            return block;
        }
    }
    return std::nullopt;
}

void Document::toggle_align(uint8_t align)
{
    if (align < 1 || align > 3)
        return;
    std::vector<size_t> const lines = selected_lines();
    if (lines.empty())
        return;
    size_t const first = lines.front();
    size_t const last = lines.back();
    size_t const count = m_text.len_lines();
    auto const block = alignment_around(first);
    std::string const nl(m_newline);
    std::vector<Change> changes;
    if (!block) {
        size_t const at = motion::line_start(m_text, first);
        changes.push_back({ std::string(OPENINGS[align]) + nl, at, at });
        bool const has_break = last + 1 < count;
        if (has_break) {
            size_t const next = motion::line_start(m_text, last + 1);
            changes.push_back({ std::string(CLOSING) + nl, next, next });
        } else {
            // No line follows the selection, so the line break has to come before the closing
            // fence instead of after it.
            size_t const end = m_text.len_chars();
            changes.push_back({ nl + std::string(CLOSING), end, end });
        }
    } else if (block->align != align) {
        changes.push_back({ std::string(OPENINGS[align]), motion::line_start(m_text, block->open),
            motion::line_end(m_text, block->open) });
    } else {
        auto whole_line = [&](size_t line) {
            size_t const to = line + 1 < count ? motion::line_start(m_text, line + 1) : m_text.len_chars();
            return Change { "", motion::line_start(m_text, line), to };
        };
        changes.push_back(whole_line(block->open));
        changes.push_back(whole_line(block->close));
    }
    committed(commit_mapped(std::move(changes), EditKind::Other));
}

} // namespace wendle_core::document
