/*
 * Rewrites text so that colour tags stay paired when a range is coloured or when an edit cuts
 * through coloured text. For colouring, colored_as decides how a line takes part and color_part
 * rebuilds its text around the chosen bytes. For edits, color_spans lists a line's tag pairs in
 * document char positions, weigh_span records what the edit does to each pair, and keeping_colors
 * assembles the final replacement from that record. Both paths depend on the order of nesting:
 * closing tags are written innermost first, opening tags outermost first. color_part works in
 * bytes of its text, the edit path in chars of the document.
 */
#include "wendle_core/document/color_markup.hpp"

#include "wendle_core/document/colors.hpp"
#include "wendle_core/document/line_offsets.hpp"
#include "wendle_core/document/shape.hpp"
#include "wendle_core/markdown/html_tags.hpp"
#include "wendle_core/markdown/line.hpp"
#include "wendle_core/markdown/parse.hpp"
#include "wendle_core/markdown/table.hpp"
#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::document {

namespace {

    using markdown::ByteRange;
    using markdown::LineKind;
    using markdown::RoleTag;

    std::string_view slice(std::string_view text, ByteRange range)
    {
        return text.substr(range.start, range.end - range.start);
    }

    bool has_ink(std::string_view text)
    {
        for (size_t at = 0; at < text.size();) {
            auto const decoded = wendle_shared::utf8::decode(text, at);
            if (!wendle_shared::utf8::is_white_space(decoded.code_point))
                return true;
            at += decoded.length;
        }
        return false;
    }

    ColorScope table_scope(std::string_view content)
    {
        return markdown::table::is_separator(content) ? ColorScope::Skip : ColorScope::TableRow;
    }

    /// Column and alignment fences take the roles of the lines around them,
    /// so the ":::" itself is what tells them apart.
    bool may_be_fence_role(RoleTag tag)
    {
        // The test goes by the numeric values of RoleTag, so reordering or inserting values in
        // that enum changes which lines pass.
        auto const code = static_cast<uint8_t>(tag);
        return code <= 1 || (code >= 11 && code <= 16);
    }

    /// The text between `from` and `to`, without the tags of `removed`
    /// (sorted, disjoint byte ranges) that lie wholly inside it.
    std::string without_removed(std::string_view text, size_t from, size_t to, std::vector<ByteRange> const& removed)
    {
        std::string out;
        size_t at = from;
        for (ByteRange const& range : removed) {
            // A range that crosses either bound is left alone and its bytes are copied, so callers
            // must not let from or to cut a tag that should go.
            if (range.start < from || range.end > to)
                continue;
            out.append(text.substr(at, range.start - at));
            at = range.end;
        }
        out.append(text.substr(at, to - at));
        return out;
    }

} // namespace

std::string color_open_tag(std::string_view color)
{
    std::string tag = "<span style=\"color: ";
    tag.append(color);
    tag.append("\">");
    return tag;
}

bool writable_color(std::string_view color)
{
    for (char c : color) {
        auto const byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '<' || c == '>' || byte < 0x20 || byte == 0x7f)
            return false;
    }
    // Reading the tag back with the real parser keeps this check in step with what will later
    // count as colour.
    auto const reading = markdown::parse::html_color(color_open_tag(color));
    return reading && reading->look.color;
}

ColorScope colored_as(markdown::LineInfo const* info, std::string_view content)
{
    std::string_view const trimmed = wendle_shared::utf8::trim_start(content);
    if (info == nullptr) {
        // Without a parse entry, only a leading "|" can tell a table row from plain text.
        if (trimmed.empty() || trimmed.front() != '|')
            return ColorScope::Text;
        return table_scope(content);
    }
    switch (info->kind) {
    case LineKind::Rule:
    case LineKind::Fence:
    case LineKind::Code:
    case LineKind::FrontMatter:
    case LineKind::Underline:
        return ColorScope::Skip;
    case LineKind::Table:
        return table_scope(content);
    default:
        break;
    }
    // Display math is told by its role, not its kind, so the switch above does not catch it.
    if (info->role.tag == RoleTag::MathBlock)
        return ColorScope::Skip;
    if (may_be_fence_role(info->role.tag) && trimmed.starts_with(":::"))
        return ColorScope::Skip;
    return ColorScope::Text;
}

// Take a red "abcd" without a markdown prefix, whose opening tag fills bytes 0 to 25, and colour
// bytes 26 to 28 blue. The red span is closed after "a", "bc" gets a blue pair, and red opens
// again before "d". The returned range is 59 to 61, which covers just "bc" in the new text.
ColoredPiece color_part(std::string_view text, size_t from, size_t to, std::optional<std::string_view> color)
{
    auto const pairs = markdown::color_tags(text);
    from = std::min(from, text.size());
    to = std::min(to, text.size());
    for (auto const& pair : pairs) {
        for (ByteRange const tag : { pair.open, pair.close }) {
            if (tag.start < from && from < tag.end)
                from = tag.start;
            if (tag.start < to && to < tag.end)
                to = tag.end;
        }
    }
    size_t const prefix = std::min(line_prefix_bytes(text), text.size());
    // Here start never falls inside the prefix and end never falls before start, so a range lying
    // wholly in the prefix becomes empty instead of reversed.
    size_t const start = std::min(text.size(), std::max(from, prefix));
    size_t const end = std::min(text.size(), std::max(to, start));

    std::vector<ByteRange> removed;
    std::vector<std::string_view> close_before;
    std::vector<std::string_view> reopen_after;
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        if (!(start < it->close.end && it->open.start < end))
            continue;
        // The comparison is strict on purpose: when the range starts right after the opening tag,
        // closing the span there would leave an empty pair, so the tag is removed instead. The
        // test on the closing tag below does the same at the other end.
        if (it->open.start < start && it->open.end < start)
            close_before.push_back(slice(text, it->close));
        else
            removed.push_back(it->open);
        if (end < it->close.start)
            reopen_after.push_back(slice(text, it->open));
        else
            removed.push_back(it->close);
    }
    // The pairs were visited backwards, which suits closing tags, but reopened tags must come
    // outermost first. The removed ranges mix opening and closing tags and need sorting for
    // without_removed.
    std::reverse(reopen_after.begin(), reopen_after.end());
    std::sort(removed.begin(), removed.end(), [](ByteRange a, ByteRange b) { return a.start < b.start; });

    ColoredPiece piece;
    piece.text = without_removed(text, 0, start, removed);
    for (std::string_view tag : close_before)
        piece.text.append(tag);
    std::string const middle = without_removed(text, start, end, removed);
    // A range of only white space gets no tags, though it still loses the ones it had.
    bool const wrap = color && has_ink(middle);
    if (wrap)
        piece.text += color_open_tag(*color);
    piece.start = piece.text.size();
    piece.text += middle;
    piece.end = piece.text.size();
    if (wrap)
        piece.text.append(COLOR_CLOSE_TAG);
    for (std::string_view tag : reopen_after)
        piece.text.append(tag);
    piece.text += without_removed(text, end, text.size(), removed);
    return piece;
}

std::vector<ColorSpan> color_spans(rope::Rope const& text, size_t line, CodeTest const& in_code)
{
    std::string const content = text.line_text(line);
    // The cheap text filter runs first, because the fallback code test reads the text from its
    // first line.
    if (!may_color(content) || (in_code ? in_code(line) : in_code_block(text, line)))
        return {};
    size_t const start = text.line_start(line);
    std::vector<ColorSpan> spans;
    for (auto const& pair : markdown::color_tags(content)) {
        // The tag reader gives byte offsets within the line, while edits use char positions in the
        // document, so each offset is converted and shifted by the line's start.
        spans.push_back(ColorSpan {
            std::string(slice(content, pair.open)),
            start + chars_before(content, pair.open.start),
            start + chars_before(content, pair.open.end),
            start + chars_before(content, pair.close.start),
            start + chars_before(content, pair.close.end),
            std::string(slice(content, pair.close)),
        });
    }
    return spans;
}

SelectionEdit KeptEdit::into_edit() &&
{
    SelectionEdit edit { from, to, std::move(text), std::nullopt };
    if (caret)
        edit.caret = std::pair { *caret, *caret };
    return edit;
}

namespace {

    struct Reclose {
        std::string_view close_tag;
        std::string_view open_tag;
    };

    /// What an edit does to the spans around it, worked out from the
    /// innermost span outwards.
    struct SpanWork {
        // The range to replace, which starts as the edit's own and grows when a span's tags go
        // along with its content. The tag lists below are views into the ColorSpans, which must
        // outlive this record.
        size_t from = 0;
        size_t to = 0;
        std::vector<Reclose> reclose;
        std::vector<std::string_view> reopen;
        std::vector<std::string_view> break_close;
        std::vector<std::string_view> break_reopen;
    };

    // Spans must arrive innermost first. When an inner span is used up, work.from or work.to moves
    // past its tag and may then touch the outer span's tag, so that one can be taken too. The
    // first two cases test the edit's own range, but the question whether any content is left uses
    // the grown one. A span whose two tags both lie inside the edit needs nothing, as they vanish
    // together.
    void weigh_span(ColorSpan const& span, size_t from, size_t to, bool wide, bool line_break, SpanWork& work)
    {
        if (wide && span.open_end <= from && from <= span.close_start && to >= span.close_end) {
            // The edit starts inside the content and takes the closing tag.
            if (work.from == span.open_end)
                work.from = span.open_start;
            else
                work.reclose.push_back({ span.close_tag, span.open_tag });
            return;
        }
        if (wide && from <= span.open_start && to >= span.open_end && span.close_start >= to) {
            // The edit takes the opening tag and ends inside the content.
            if (work.to == span.close_start)
                work.to = span.close_end;
            else
                work.reopen.push_back(span.open_tag);
            return;
        }
        if (line_break && span.open_end <= work.from && work.to <= span.close_start) {
            // A break right at the start of the content moves the opening tag to the new line, and
            // one at the end moves the closing tag before the break. Either way no empty pair
            // stays behind; only a break in the middle splits the span in two.
            if (work.from == span.open_end) {
                work.from = span.open_start;
                work.break_reopen.push_back(span.open_tag);
            } else if (work.to == span.close_start) {
                work.to = span.close_end;
                work.break_close.push_back(span.close_tag);
            } else {
                work.break_close.push_back(span.close_tag);
                work.break_reopen.push_back(span.open_tag);
            }
        }
    }

    /// The replacement with the span tags put around its line break: closing
    /// tags before the first break, opening tags after the last break's
    /// markdown prefix.
    void append_broken(std::string& out, std::string_view replacement, SpanWork const& work)
    {
        // The replacement must hold a "\n". For "x\r\ny" the result is "x", the closing tags,
        // "\r\n", the opening tags, "y". Stepping back over the "\r" keeps the tags from splitting
        // the pair, and lines between the first and last break stay outside the span.
        size_t first = replacement.find('\n');
        size_t const last = replacement.rfind('\n');
        if (first > 0 && replacement[first - 1] == '\r')
            --first;
        size_t const after_prefix = last + 1 + line_prefix_bytes(replacement.substr(last + 1));
        out.append(replacement.substr(0, first));
        for (std::string_view tag : work.break_close)
            out.append(tag);
        out.append(replacement.substr(first, after_prefix - first));
        for (std::string_view tag : work.break_reopen)
            out.append(tag);
        out.append(replacement.substr(after_prefix));
    }

} // namespace

KeptEdit keeping_colors(
    rope::Rope const& text, size_t from, size_t to, std::string_view replacement, CodeTest const& in_code)
{
    bool const line_break = replacement.find('\n') != std::string_view::npos;
    bool const wide = from < to;
    KeptEdit const as_given { std::nullopt, std::string(replacement), from, to };
    if (!line_break && !wide)
        return as_given;

    size_t const first_line = text.line_of(from);
    size_t const last_line = text.line_of(to);
    std::vector<ColorSpan> spans = color_spans(text, first_line, in_code);
    if (last_line != first_line) {
        auto more = color_spans(text, last_line, in_code);
        // Only the two end lines can hold a span that the edit cuts; lines between them are
        // replaced whole. The list must be complete before weigh_span runs, since growing it later
        // would invalidate the views taken from it.
        spans.insert(spans.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    if (spans.empty())
        return as_given;

    SpanWork work { from, to, {}, {}, {}, {} };
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        weigh_span(*it, from, to, wide, line_break, work);
    // Tags were collected from the inside out, which is right for closing but has to be turned
    // round for opening.
    std::reverse(work.reopen.begin(), work.reopen.end());
    std::reverse(work.break_reopen.begin(), work.break_reopen.end());
    // There is no need to test break_reopen: whenever it is filled, work.from has moved or
    // break_close is filled as well.
    if (work.from == from && work.to == to && work.reclose.empty() && work.reopen.empty() && work.break_close.empty())
        return as_given;

    // Two spans with the same opening tag that a deletion brings together
    // become one.
    if (replacement.empty()) {
        // The last reclose entry and the first reopen entry are the outermost ones. Dropping both
        // lets the first span's opening tag pair with the second span's closing tag, and the loop
        // stops at the first difference so the nesting holds.
        while (!work.reclose.empty() && !work.reopen.empty() && work.reclose.back().open_tag == work.reopen.front()) {
            work.reclose.pop_back();
            work.reopen.erase(work.reopen.begin());
        }
    }

    KeptEdit kept { std::nullopt, {}, work.from, work.to };
    for (Reclose const& pair : work.reclose)
        kept.text.append(pair.close_tag);
    if (line_break)
        append_broken(kept.text, replacement, work);
    else
        kept.text.append(replacement);
    // The caret is counted before the reopened tags are added, so it lands right after the
    // replacement. After a typed line break it thus stands behind the tags opened on the new line,
    // inside the colour.
    kept.caret = rope::chars_in(kept.text);
    for (std::string_view tag : work.reopen)
        kept.text.append(tag);
    return kept;
}

} // namespace wendle_core::document
