/*
 * Turns the selections into clipboard text and puts clipboard text back in their place, keeping
 * colour markup balanced both ways. Copying looks up the colour spans at both ends of a selection
 * and adds the tags that the cut would lose. Pasting normalizes the line breaks, decides whether
 * each selection gets its own line or the whole text, and passes every replacement through
 * keeping_colors before edit_each applies it. Both directions use the document's own code block
 * test, so tags inside fenced code are left as plain text.
 */
#include "wendle_core/document/document.hpp"

#include "wendle_core/document/color_markup.hpp"

#include <algorithm>

namespace wendle_core::document {

namespace {

    /// The clipboard text as lines: a final line break starts no line, and
    /// an empty text has none.
    std::vector<std::string_view> clipboard_lines(std::string_view text)
    {
        // The views point into the caller's text, which must outlive them. "a\r\n\r\nb\n" gives
        // "a", "" and "b".
        std::vector<std::string_view> lines;
        while (!text.empty()) {
            size_t const end = text.find('\n');
            std::string_view line = text.substr(0, end);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            lines.push_back(line);
            if (end == std::string_view::npos)
                break;
            text.remove_prefix(end + 1);
        }
        return lines;
    }

} // namespace

std::string Document::copied_text() const
{
    CodeTest const in_code = [this](size_t line) { return in_code_block(line); };
    std::string out;
    bool first = true;
    for (Selection const& selection : m_selections) {
        if (selection.is_caret())
            continue;
        size_t const start = selection.start();
        size_t const end = selection.end();
        // A piece cut out of a colour span carries the span's tags, so it
        // keeps its colour wherever it is pasted.
        std::string piece;
        for (ColorSpan const& span : color_spans(m_text, m_text.line_of(start), in_code)) {
            // The start bound is half open: a selection that begins right at the closing tag holds
            // nothing of the span's content and needs no opening tag.
            if (span.open_end <= start && start < span.close_start)
                piece += span.open_tag;
        }
        piece += m_text.slice(start, end);
        auto const closing = color_spans(m_text, m_text.line_of(end), in_code);
        // Walking backwards closes inner spans before outer ones. With "bc" selected in a red
        // "abcd", the piece is the red opening tag, "bc" and "</span>".
        for (auto it = closing.rbegin(); it != closing.rend(); ++it) {
            if (it->open_end < end && end <= it->close_start)
                piece += it->close_tag;
        }
        if (!first)
            out += m_newline;
        first = false;
        out += piece;
    }
    return out;
}

void Document::paste(std::string_view text)
{
    std::string const normalized = normalize_newlines(text);
    std::vector<std::string_view> const lines = clipboard_lines(normalized);
    bool const line_each = m_selections.size() >= 2 && lines.size() == m_selections.size();
    auto const in_code = [this](size_t line) { return in_code_block(line); };
    size_t index = 0;
    committed(edit_each(EditKind::Other, [&](Document const& doc, Selection const& selection) {
        std::string_view const piece = line_each ? lines[index] : std::string_view(normalized);
        // The index moves on even when no edit follows, so an empty clipboard line still uses up
        // its selection. An empty piece does nothing at a caret but deletes a selection that holds
        // text.
        ++index;
        if (piece.empty() && selection.is_caret())
            return std::optional<SelectionEdit>();
        return std::optional(
            keeping_colors(doc.text(), selection.start(), selection.end(), piece, in_code).into_edit());
    }));
}

} // namespace wendle_core::document
