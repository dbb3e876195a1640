// The walk over a parser's events: what each event means for the bytes and
// lines of the note.
#include "wendle_core/markdown/markers.hpp"
#include "wendle_core/markdown/parse.hpp"

#include "wendle_shared/utf8.hpp"

#include <algorithm>

namespace wendle_core::markdown::parse {

namespace utf8 = wendle_shared::utf8;
using commonmark::Event;
using commonmark::EventKind;
using commonmark::LinkType;
using commonmark::Tag;

namespace {

    // Tells whether a position lies in one of the half-open ranges, which must be sorted and must
    // not overlap. With 10 to 20 and 30 to 40, position 20 finds the second range, whose start is
    // after it, so the answer is no.
    bool in_skip(std::span<ByteRange const> skips, size_t position)
    {
        auto after = std::upper_bound(
            skips.begin(), skips.end(), position, [](size_t p, ByteRange const& range) { return p < range.end; });
        return after != skips.end() && after->start <= position;
    }

    bool walk_digit(char c)
    {
        return c >= '0' && c <= '9';
    }

    uint32_t link_style(LinkType type)
    {
        switch (type) {
        case LinkType::Autolink:
        case LinkType::Email:
            return Style::URL;
        case LinkType::Wiki:
            return Style::WIKI;
        default:
            return Style::LINK;
        }
    }

    // Takes the ending off repeatedly, so `a.md.md` becomes `a`. A destination that goes on after
    // it, such as `a.md#part`, stays whole.
    std::string without_md(std::string_view destination)
    {
        while (destination.ends_with(".md"))
            destination.remove_suffix(3);
        return std::string(destination);
    }

} // namespace

// Applies events in order to the note. Event and definition ranges count from `base`, while
// `skips` are positions in the note. The inline state is local, so nothing stays open from one
// call to the next.
void Pass::walk(std::span<Event const> events, std::span<commonmark::ReferenceDefinition const> definitions,
    size_t base, std::span<ByteRange const> skips)
{
    Inline state;
    for (Event const& event : events) {
        size_t s = base + event.range.start;
        size_t e = std::min<size_t>(base + event.range.end, text.size());
        // The end was cut to the text, so an event that starts beyond the text has s above e.
        // Skipping goes by the start of the event alone.
        if (s > e || in_skip(skips, s))
            continue;
        // Tracks how far the content of each open link reaches, which `end` needs to find the
        // destination. The link's own end event has the same range as the link and is left out, as
        // it would push `text_end` to the very end. For `[a](b)` it goes from 1 to 2.
        for (OpenLink& link : state.open_links) {
            bool same = link.start == s && link.end == e;
            if (!same && link.end >= e)
                link.text_end = std::max(link.text_end, e);
        }
        switch (event.kind) {
        case EventKind::Start:
            start(event, s, e, state);
            break;
        case EventKind::End:
            end(event, state);
            break;
        case EventKind::Text: {
            // An unpainted backslash before the text is an escape, and the character after it is
            // taken. A backslash that was itself text is already painted, so in `\\*` the star is
            // not mistaken for an escaped one.
            if (s > 0 && s < e && text[s - 1] == '\\' && painted[s - 1] == 0)
                take(s, s + 1);
            paint(s, e, state.current());
            std::string_view source = text.substr(s, e - s);
            // An entity is told by its source having the form `&...;` and differing from its text.
            // Something like `&nosuch;` that the parser leaves as it is stays plain text.
            if (source.size() > 2 && source.front() == '&' && source.back() == ';' && event.text != source)
                entity(s, e, event.text);
            break;
        }
        case EventKind::Code: {
            size_t n = 0;
            while (s + n < e && text[s + n] == '`')
                ++n;
            // Held to half the length so that the opening and closing marks cannot overlap.
            n = std::min(n, (e - s) / 2);
            Style style = state.current();
            paint(s, s + n, style | Style::CODE | Style::MARKUP);
            paint(e - n, e, style | Style::CODE | Style::MARKUP);
            paint(s + n, e - n, style | Style::CODE);
            take(s, e);
            break;
        }
        case EventKind::InlineMath:
        case EventKind::DisplayMath:
            math(s, e, state);
            break;
        case EventKind::Html: {
            std::string_view source = text.substr(s, e - s);
            bool tag_line = utf8::trim_start(source).starts_with('<');
            // HTML text that does not begin with a tag gets no style, but is still marked as
            // painted.
            paint(s, e, tag_line ? Style::MARKUP : 0);
            if (auto title = summary_title(source)) {
                // Tags nested in the title stay markup: in `My <i>title</i>` the words turn
                // strong. The flag is set before the test and cleared after it, so both angle
                // brackets count as part of the tag.
                bool inside_tag = false;
                for (size_t i = title->start; i < title->end; ++i) {
                    char c = source[i];
                    if (c == '<')
                        inside_tag = true;
                    if (!inside_tag)
                        styles[s + i] = Style::STRONG;
                    if (c == '>')
                        inside_tag = false;
                }
            }
            take(s, e);
            break;
        }
        case EventKind::InlineHtml: {
            paint(s, e, Style::MARKUP);
            take(s, e);
            std::string_view tag = text.substr(s, e - s);
            // Tried before `closing_tag`. What is pushed is the range of the opening tag, to be
            // matched when its closing tag arrives.
            if (auto reading = html_color(tag)) {
                state.open_colors.push(OpenColor { s, e, std::move(reading->name), std::move(reading->look) });
            } else if (auto name = closing_tag(tag)) {
                if (auto color = state.open_colors.take_latest(*name))
                    colored(color->start, e, color->end, s, color->look);
            }
            if (auto style = html_style(tag)) {
                if (style->closing)
                    state.html_styles.close(style->style);
                else
                    state.html_styles.open(style->style);
            }
            break;
        }
        case EventKind::FootnoteReference:
            // Splits `[^1]` into the marks `[^`, the label `1` and the mark `]`. Anything shorter
            // than three bytes has no room for the marks and is just taken.
            if (e - s >= 3) {
                paint(s, s + 2, Style::MARKUP);
                paint(s + 2, e - 1, Style::LINK | Style::FOOTNOTE);
                paint(e - 1, e, Style::MARKUP);
            }
            take(s, e);
            break;
        case EventKind::SoftBreak:
            break;
        case EventKind::HardBreak:
            // A break made by a backslash has a visible mark to paint; one made by trailing spaces
            // has none.
            if (s < e && text[s] == '\\') {
                paint(s, s + 1, Style::MARKUP);
                take(s, e);
            }
            break;
        case EventKind::Rule: {
            // Looks up the last byte and not the end, which may already be the start of the next
            // line.
            size_t last = line_of(e > s ? e - 1 : s);
            for (size_t line = line_of(s); line <= last; ++line)
                claim(line, LineKind::Rule, 0, LineRole {});
            paint(s, e, Style::MARKUP);
            break;
        }
        case EventKind::TaskMarker:
            // The space after the box belongs to the marker, so `[x] ` covers four bytes.
            if (e < text.size() && text[e] == ' ')
                ++e;
            paint(s, e, Style::MARKER);
            take(s, e);
            // From here `current` adds DONE to the text, until the paragraph or item ends or a
            // nested list starts.
            state.done = event.checked;
            break;
        }
    }
    // Definitions are painted from the text of their first line, and a line that
    // `definition_spans` cannot read is left as it is.
    for (commonmark::ReferenceDefinition const& definition : definitions) {
        size_t line = line_of(base + definition.range.start);
        if (auto spans = definition_spans(line_text(line)))
            paint_spans(line, *spans);
    }
}

// Opens an element: blocks claim and paint their lines, inline elements push a style that `end`
// pops again. Each push here therefore needs its pop there.
void Pass::start(Event const& event, size_t s, size_t e, Inline& state)
{
    // Only blocks need their lines; inline elements are many and skip the lookups.
    bool block = event.tag == Tag::Heading || event.tag == Tag::BlockQuote || event.tag == Tag::CodeBlock
        || event.tag == Tag::HtmlBlock || event.tag == Tag::FootnoteDefinition || event.tag == Tag::Table;
    // Both stay 0 for other tags, so their cases must not use them; Item looks up its own line.
    size_t first = block ? line_of(s) : 0;
    size_t last = block ? line_of(e > s ? e - 1 : s) : 0;
    switch (event.tag) {
    case Tag::Paragraph:
        state.paragraph = ByteRange { s, e };
        break;
    case Tag::Heading: {
        uint8_t level = std::clamp<uint8_t>(event.level, 1, 6);
        // A heading on one line is claimed as it stands. One over several lines is text followed
        // by an underline, so "Title" over "===" gives a heading line and an Underline line.
        if (first == last) {
            claim(first, LineKind::Heading, level, LineRole {});
            break;
        }
        for (size_t line = first; line < last; ++line)
            claim(line, LineKind::Heading, level, LineRole { RoleTag::SetextText, level });
        claim(last, LineKind::Underline, 0, LineRole { RoleTag::SetextUnderline, 0 });
        break;
    }
    case Tag::BlockQuote: {
        // The depth before this quote, counted from zero, is its slot in `callouts`. Markers are
        // looked for below depth 4, which also bounds that index.
        size_t d = state.quote_depth;
        ++state.quote_depth;
        std::optional<CalloutMarker> marker;
        if (d < 4)
            marker = callout_marker(line_text(first), d);
        uint8_t depth = static_cast<uint8_t>(std::min<size_t>(d + 1, 255));
        for (size_t line = first; line <= last; ++line) {
            claim(line, LineKind::Quote, 0, LineRole {});
            // Outer quotes start first, so an inner one raises the depth on the lines it covers:
            // `> > a` goes from 1 to 2. The larger value is kept.
            quotes[line].depth = std::max(quotes[line].depth, depth);
            if (marker)
                quotes[line].callouts[d] = static_cast<uint8_t>(marker->kind);
        }
        // The callout kind was stored for every line of the quote, but title and fold belong to
        // its first line.
        if (marker) {
            quotes[first].title = true;
            quotes[first].fold = marker->fold;
            size_t line_start = lines[first].start;
            paint(line_start + marker->start, line_start + marker->end, Style::MARKUP);
            take(line_start + marker->start, line_start + marker->end);
        }
        break;
    }
    case Tag::CodeBlock: {
        // Runs for lines that this block won. In a quote `claim` returns false, so the line keeps
        // its quote marks unpainted and just notes the inner kind.
        auto paint_claimed = [&](size_t line, bool fence_line) {
            ByteRange range = lines[line];
            if (fence_line) {
                // The leading spaces and fence characters are markup and the rest is info: in
                // "```cpp" the split is at 3.
                size_t run = range.start;
                while (run < range.end && (text[run] == ' ' || text[run] == '`' || text[run] == '~'))
                    ++run;
                paint(range.start, run, Style::CODE | Style::MARKUP);
                paint(run, range.end, Style::CODE | Style::INFO);
            } else {
                paint(range.start, range.end, Style::CODE);
            }
            take(range.start, range.end);
        };
        if (event.code_kind == commonmark::CodeBlockKind::Indented) {
            for (size_t line = first; line <= last; ++line) {
                if (claim(line, LineKind::Code, 0, LineRole { RoleTag::Indented, 0 }))
                    paint_claimed(line, false);
            }
        } else {
            // Inside a quote the fence lines start with its marks.
            auto inside_quotes = [&](size_t line) {
                std::string_view text = line_text(line);
                if (kinds[line].kind != LineKind::Quote)
                    return text;
                while (true) {
                    std::string_view rest = text;
                    for (int i = 0; i < 3 && rest.starts_with(' '); ++i)
                        rest.remove_prefix(1);
                    if (!rest.starts_with('>'))
                        return text;
                    rest.remove_prefix(1);
                    if (rest.starts_with(' '))
                        rest.remove_prefix(1);
                    text = rest;
                }
            };
            std::string_view opening = inside_quotes(first);
            for (int i = 0; i < 3 && opening.starts_with(' '); ++i)
                opening.remove_prefix(1);
            auto fence = fence_open(opening);
            // A fenced block can also end with its container or the note, so the last line has to
            // prove that it is a closing fence: the same character, at least as many as in the
            // opening, and nothing but white space after them. Otherwise it is claimed as code.
            bool closed = false;
            if (fence && last > first) {
                std::string_view closing = inside_quotes(last);
                for (int i = 0; i < 3 && closing.starts_with(' '); ++i)
                    closing.remove_prefix(1);
                size_t run = closing.find_first_not_of(fence->character);
                // No other character was found, so the whole line is the run.
                if (run == std::string_view::npos)
                    run = closing.size();
                closed = run >= fence->length && utf8::trim(closing.substr(run)).empty();
            }
            if (claim(first, LineKind::Fence, 0, LineRole { RoleTag::FenceOpen, 0 }))
                paint_claimed(first, true);
            for (size_t line = first + 1; line <= last; ++line) {
                bool closing_line = closed && line == last;
                bool claimed = closing_line ? claim(line, LineKind::Fence, 0, LineRole { RoleTag::FenceClose, 0 })
                                            : claim(line, LineKind::Code, 0, LineRole { RoleTag::FenceBody, 0 });
                if (claimed)
                    paint_claimed(line, closing_line);
            }
        }
        // Gives CODE to the text events inside the block, and `end` pops it.
        state.style_stack.push(Style::CODE);
        break;
    }
    case Tag::HtmlBlock:
        // Stored as a half-open range of lines, hence the one added to the last.
        html_blocks.push_back(ByteRange { first, last + 1 });
        break;
    case Tag::List:
        // Items of a nested list must not take over DONE from the ticked task above them.
        state.done = false;
        break;
    case Tag::Item: {
        // The item may begin with white space, so the marker is searched for first. An item with
        // nothing but white space is left alone.
        size_t p = s;
        while (p < e && (text[p] == '\t' || text[p] == '\n' || text[p] == '\r' || text[p] == ' '))
            ++p;
        if (p >= e)
            break;
        size_t line = line_of(p);
        claim(line, LineKind::Item, 0, LineRole {});
        size_t marker_end = p;
        while (marker_end < e && walk_digit(text[marker_end]))
            ++marker_end;
        // One more byte after the digits covers the dot or bracket, or the bullet when there are
        // no digits. With one space after it, `- a` has a marker of 2 bytes and `12. a` one of 4.
        marker_end = std::min(marker_end + 1, lines[line].end);
        if (marker_end < lines[line].end && (text[marker_end] == ' ' || text[marker_end] == '\t'))
            ++marker_end;
        paint(p, marker_end, Style::MARKER);
        take(p, marker_end);
        break;
    }
    case Tag::FootnoteDefinition: {
        // The start is held at the line's end, so the length cannot wrap below zero.
        std::string_view line = text.substr(s, lines[first].end - std::min(s, lines[first].end));
        if (!line.starts_with("[^"))
            break;
        size_t colon = line.find("]:", 2);
        if (colon == std::string_view::npos)
            break;
        // For `[^1]: text` the bracket is found at 3, so the label is 2 to 3 and the closing mark
        // 3 to 5, counted from the start of the definition.
        paint(s, s + 2, Style::MARKUP);
        paint(s + 2, s + colon, Style::FOOTNOTE);
        paint(s + colon, s + colon + 2, Style::MARKUP);
        take(s, s + colon + 2);
        break;
    }
    case Tag::Table:
        for (size_t line = first; line <= last; ++line)
            claim(line, LineKind::Table, 0, LineRole {});
        break;
    case Tag::Emphasis:
        state.style_stack.push(Style::EMPHASIS);
        break;
    case Tag::Strong:
        // The two spellings differ here: `__text__` is underlined, while `**text**` is strong.
        state.style_stack.push(text.substr(s).starts_with("__") ? Style::UNDERLINE : Style::STRONG);
        break;
    case Tag::Strikethrough:
        state.style_stack.push(Style::STRIKE);
        break;
    case Tag::Link:
    case Tag::Image: {
        state.style_stack.push(link_style(event.link_type));
        bool image = text.substr(s).starts_with('!');
        OpenLink link;
        link.link_type = event.link_type;
        link.start = s;
        link.end = e;
        // Starts just behind `[` or `![`, so a link without text still has a place from which to
        // search for its destination.
        link.text_end = std::min(s + (image ? 2 : 1), e);
        std::string_view destination = event.destination;
        // Kind 2 records no target, kind 0 an address and kind 1 a note. The order matters: an
        // email needs its prefix added, and a wiki target is kept as written, before the general
        // test for `://` separates addresses from notes.
        if (image || destination.empty()) {
            link.kind = 2;
        } else if (event.link_type == LinkType::Email) {
            link.kind = 0;
            link.target = "mailto:" + std::string(destination);
        } else if (event.link_type == LinkType::Wiki) {
            link.kind = 1;
            link.target = std::string(destination);
        } else if (destination.find("://") != std::string_view::npos || destination.starts_with("mailto:")) {
            link.kind = 0;
            link.target = std::string(destination);
        } else {
            link.kind = 1;
            link.target = without_md(destination);
        }
        state.open_links.push_back(std::move(link));
        break;
    }
    default:
        break;
    }
}

// Undoes what `start` set up for the element, and completes links, whose parts are known once
// their content has been walked.
void Pass::end(Event const& event, Inline& state)
{
    switch (event.tag) {
    // An inline style tag left open ends with the block it was opened in;
    // a table is one block, so it runs on over the later rows and stops
    // at the table's end.
    case Tag::Paragraph:
    case Tag::Heading:
    case Tag::Item:
    case Tag::Table:
        state.done = false;
        state.html_styles.clear();
        state.open_colors.clear();
        state.paragraph.reset();
        break;
    case Tag::BlockQuote:
        if (state.quote_depth > 0)
            --state.quote_depth;
        break;
    case Tag::CodeBlock:
    case Tag::Emphasis:
    case Tag::Strong:
    case Tag::Strikethrough:
        state.style_stack.pop();
        break;
    case Tag::Link:
    case Tag::Image: {
        state.style_stack.pop();
        if (state.open_links.empty())
            break;
        // The innermost link is the last one opened, so an image inside a link is completed before
        // the link around it.
        OpenLink link = std::move(state.open_links.back());
        state.open_links.pop_back();
        size_t s = link.start;
        size_t e = link.end;
        switch (link.link_type) {
        case LinkType::Autolink:
        case LinkType::Email:
        case LinkType::Wiki:
            take(s, e);
            break;
        case LinkType::Inline: {
            // Searching from the end of the content avoids the `](` of something nested: in
            // `[![a](b)](c)` the image ends at 8, so the pair at 8 is found and not the one at 4.
            size_t from = std::min(link.text_end, e);
            size_t q = text.substr(from, e - from).find("](");
            if (q != std::string_view::npos && e > 0) {
                q += from;
                paint(q, q + 2, Style::MARKUP);
                // The destination is everything between the brackets, without the closing one. For
                // `[a](b)` that is 4 to 5.
                paint(q + 2, e - 1, Style::MARKUP | Style::URL);
                paint(e - 1, e, Style::MARKUP);
            }
            take(from, e);
            break;
        }
        default:
            break;
        }
        if (link.kind != 2) {
            Target target = link.kind == 0 ? Target::url(std::move(link.target)) : Target::note(std::move(link.target));
            links.push_back(RecordedLink { ByteRange { s, e }, std::move(target) });
        }
        break;
    }
    default:
        break;
    }
}

// Sets the role directly, without a claim, and paints a line of colons with optional words. `:::
// warning :::` gives colons 0 to 3 and the info `warning` at 4 to 11.
void Pass::column_fence(size_t line, LineRole role)
{
    roles[line] = role;
    std::string_view content = line_text(line);
    size_t colons = content.find_first_not_of(':');
    if (colons == std::string_view::npos)
        colons = content.size();
    std::vector<Span> spans;
    push_span(spans, 0, colons, Style::MARKUP);
    std::string_view words = content.substr(colons);
    // Measured before the words are trimmed, as it is needed to turn their position back into one
    // in the line.
    size_t lead = words.size() - utf8::trim_start(words).size();
    words = utf8::trim(words);
    // Closing colons go first and then the space before them; the leading offset is not affected.
    while (!words.empty() && words.back() == ':')
        words.remove_suffix(1);
    words = utf8::trim_end(words);
    if (!words.empty())
        push_span(spans, colons + lead, colons + lead + words.size(), Style::INFO);
    paint_spans(line, spans);
}

} // namespace wendle_core::markdown::parse
