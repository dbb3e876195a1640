/*
 * Collects errors and warnings in the order they are reported and renders them as text blocks with
 * the source line and a caret marker. `error` and `warning` append to one list, and `error` also
 * raises the count behind `has_errors`. `emit_plain` walks that list, looks up each source and
 * calls `append_block`, which passes messages, names, notes and source lines through
 * `append_clean` on their way to the output.
 */
#include "rune/diagnostics.hpp"

#include "rune/utf8.hpp"

#include <algorithm>
#include <string_view>

namespace rune {

// The reference points into the vector, so it holds only until the next diagnostic is added.
Diagnostic& Diagnostics::error(SourceId source, Span span, std::string message)
{
    ++m_errors;
    m_items.push_back(Diagnostic { Severity::Error, source, span, std::move(message), {} });
    return m_items.back();
}

Diagnostic& Diagnostics::warning(SourceId source, Span span, std::string message)
{
    m_items.push_back(Diagnostic { Severity::Warning, source, span, std::move(message), {} });
    return m_items.back();
}

namespace {

    constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

    // 0x80 to 0x9F count as well, since some terminals take 0x9B as the start of an escape
    // sequence.
    bool is_control(char32_t c)
    {
        return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
    }

    /// Text made safe for a terminal: tabs stay, other control characters
    /// and malformed bytes become U+FFFD, one per scalar so columns hold.
    void append_clean(std::string& out, std::string_view text)
    {
        for (std::size_t i = 0; i < text.size();) {
            utf8::Decoded const d = utf8::decode(text, i);
            if (!d.valid || (is_control(d.scalar) && d.scalar != '\t'))
                out += REPLACEMENT;
            else
                out.append(text.substr(i, d.length));
            i += d.length;
        }
    }

    void append_block(std::string& out, Diagnostic const& diagnostic, Source const* source)
    {
        out += diagnostic.severity == Severity::Error ? "error: " : "warning: ";
        append_clean(out, diagnostic.message);
        out += '\n';
        // Without a source there is no position to show, but the notes still follow the message.
        if (!source) {
            for (auto const& note : diagnostic.notes) {
                out += "  = note: ";
                append_clean(out, note);
                out += '\n';
            }
            return;
        }
        std::string_view const text = source->text;
        // Clamping keeps both ends inside the text and `end` at or after `start`: with 10 bytes of
        // text, a span of 12 to 15 becomes 10 to 10.
        uint32_t const start = std::min<uint32_t>(diagnostic.span.start, static_cast<uint32_t>(text.size()));
        uint32_t const end = std::clamp<uint32_t>(diagnostic.span.end, start, static_cast<uint32_t>(text.size()));
        Location const at = locate(text, start);
        std::string const line_number = std::to_string(at.line);

        out += "  --> ";
        append_clean(out, source->name);
        out += ':';
        out += line_number;
        out += ':';
        out += std::to_string(at.column);
        out += '\n';

        std::size_t line_start = 0;
        // The test keeps `start - 1` from wrapping. Searching from there puts a span that begins
        // on a newline on the line which that newline ends.
        if (start > 0) {
            std::size_t const newline = text.rfind('\n', start - 1);
            line_start = newline == std::string_view::npos ? 0 : newline + 1;
        }
        std::size_t line_end = text.find('\n', start);
        if (line_end == std::string_view::npos)
            line_end = text.size();
        std::string_view line = text.substr(line_start, line_end - line_start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        std::string const gutter(line_number.size() + 1, ' ');
        out += ' ';
        out += line_number;
        out += " | ";
        append_clean(out, line);
        out += '\n';
        out += gutter;
        out += " | ";
        // Tabs are copied and other scalars become one blank, so the caret lines up whatever the
        // tab width.
        std::size_t i = line_start;
        for (; i < start; i += utf8::decode(text, i).length)
            out += text[i] == '\t' ? '\t' : ' ';
        // A span over several lines is marked on its first line only; an empty one still gets one
        // caret.
        std::size_t const caret_end = std::min<std::size_t>(end, line_start + line.size());
        std::size_t carets = 0;
        for (; i < caret_end; i += utf8::decode(text, i).length)
            ++carets;
        out.append(std::max<std::size_t>(carets, 1), '^');
        out += '\n';
        for (auto const& note : diagnostic.notes) {
            out += gutter;
            out += " = note: ";
            append_clean(out, note);
            out += '\n';
        }
    }

} // namespace

void emit_plain(Diagnostics const& diagnostics, Sources const& sources, std::string& out)
{
    bool first = true;
    for (auto const& diagnostic : diagnostics) {
        if (!first)
            out += '\n';
        first = false;
        append_block(out, diagnostic, sources.get(diagnostic.source));
    }
}

} // namespace rune
