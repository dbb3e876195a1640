/*
 * Renders parser events as HTML, appended to a caller's string. render sends start and end events
 * to the code that opens and closes tags and other events to leaf, except inside an image, where
 * image_description takes over until the matching end. A stack of open blocks tells whether a
 * paragraph sits in a tight list, and footnotes are numbered on first sight. This state lives in
 * the renderer, so the events of one document must reach one renderer in order. merge_text is a
 * separate step that joins neighbouring text events.
 */
#include "commonmark/html.hpp"

#include <array>
#include <charconv>
#include <string>

#include "wendle_shared/escape.hpp"

namespace commonmark {

using namespace std::string_view_literals;

namespace {

    constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

    void escape_html(std::string& out, std::string_view text)
    {
        wendle_shared::escape::append(out, text, wendle_shared::escape::Form::Xml);
    }

    /// Raw HTML goes out as written, but for U+0000.
    void append_raw(std::string& out, std::string_view text)
    {
        for (size_t nul = text.find('\0'); nul != std::string_view::npos; nul = text.find('\0')) {
            out.append(text.substr(0, nul));
            out.append(REPLACEMENT_CHARACTER);
            text.remove_prefix(nul + 1);
        }
        out.append(text);
    }

    /// The bytes a destination keeps as they are in an href.
    constexpr auto HREF_SAFE = [] {
        std::array<bool, 256> table {};
        for (int c = 'a'; c <= 'z'; ++c)
            table[static_cast<size_t>(c)] = true;
        for (int c = 'A'; c <= 'Z'; ++c)
            table[static_cast<size_t>(c)] = true;
        for (int c = '0'; c <= '9'; ++c)
            table[static_cast<size_t>(c)] = true;
        for (char c : std::string_view("-_.+!*(),%#@?=;:/,$~"))
            table[static_cast<unsigned char>(c)] = true;
        return table;
    }();

    // Percent-encodes byte by byte, so a character of several UTF-8 bytes gives several escapes: a
    // space becomes %20, and the bytes C3 A9 become %C3%A9. The result can stand inside a
    // double-quoted attribute, since the double quote itself is encoded as %22.
    void escape_href(std::string& out, std::string_view url)
    {
        static constexpr char HEX[] = "0123456789ABCDEF";
        for (char ch : url) {
            auto c = static_cast<unsigned char>(ch);
            if (HREF_SAFE[c]) {
                out.push_back(ch);
            } else if (c == '&') {
                out.append("&amp;"sv);
            } else if (c == '\'') {
                out.append("&#x27;"sv);
            } else if (c == 0) {
                // The percent-encoded UTF-8 bytes of U+FFFD, matching what append_raw writes for
                // the same byte.
                out.append("%EF%BF%BD"sv);
            } else {
                out.push_back('%');
                out.push_back(HEX[c >> 4]);
                out.push_back(HEX[c & 15]);
            }
        }
    }

    void append_number(std::string& out, uint64_t number)
    {
        // The largest 64-bit number has 20 digits, so the conversion cannot run out of room and
        // its error code need not be checked.
        char digits[24];
        auto result = std::to_chars(std::begin(digits), std::end(digits), number);
        out.append(digits, result.ptr);
    }

    std::string_view align_attribute(Alignment alignment)
    {
        switch (alignment) {
        case Alignment::Left:
            return " align=\"left\""sv;
        case Alignment::Center:
            return " align=\"center\""sv;
        case Alignment::Right:
            return " align=\"right\""sv;
        default:
            return {};
        }
    }

    /// About how much HTML the events make: their texts and a little markup
    /// each, so that the output grows once per batch rather than as it goes.
    size_t estimate_size(std::span<const Event> events)
    {
        size_t size = 0;
        for (Event const& e : events)
            size += e.text.size() + e.destination.size() + e.title.size() + 8;
        return size;
    }

} // namespace

void HtmlRenderer::cr(std::string& out) const
{
    if ((out.empty() ? m_last : out.back()) != '\n')
        out.push_back('\n');
}

void HtmlRenderer::pop()
{
    if (!m_stack.empty())
        m_stack.pop_back();
}

// Numbers go by first sight of a label, in a reference or a definition alike: the first label gets
// 1, the next new one 2, and a repeat gets its old number. The map keeps views, so the label bytes
// must outlive the renderer's use, not just the batch they came in.
int HtmlRenderer::footnote_number(std::string_view label)
{
    auto [it, added] = m_footnotes.try_emplace(label, static_cast<int>(m_footnotes.size()) + 1);
    return it->second;
}

void HtmlRenderer::render(std::span<const Event> events, std::string& out)
{
    out.reserve(out.size() + estimate_size(events));
    for (Event const& e : events) {
        // Tested for each event, before its kind is looked at, because an image may start in one
        // batch and end in a later one.
        if (!m_image_titles.empty()) {
            image_description(e, out);
            continue;
        }
        switch (e.kind) {
        case EventKind::Start:
            start(e, out);
            break;
        case EventKind::End:
            end(e, out);
            break;
        default:
            leaf(e, out);
            break;
        }
    }
    // When out is still empty nothing was written, and the byte remembered from an earlier batch
    // still holds.
    if (!out.empty())
        m_last = out.back();
}

// Writes into the alt attribute that start left open, so nested markup is dropped and breaks
// become spaces. An image within the image adds its own description only: "![a ![b](u) c](v)"
// gives the alt text "a b c". Must be called with at least one entry in m_image_titles, as render
// does.
void HtmlRenderer::image_description(Event const& e, std::string& out)
{
    switch (e.kind) {
    case EventKind::Text:
    case EventKind::Code:
    case EventKind::InlineHtml:
    case EventKind::InlineMath:
    case EventKind::DisplayMath:
        escape_html(out, e.text);
        break;
    case EventKind::SoftBreak:
    case EventKind::HardBreak:
        out.push_back(' ');
        break;
    case EventKind::Start:
        if (e.tag == Tag::Image)
            m_image_titles.push_back(e.title);
        break;
    case EventKind::End:
        if (e.tag == Tag::Image) {
            std::string_view title = m_image_titles.back();
            m_image_titles.pop_back();
            // Only the outermost image closes the attribute and the tag; the title of an inner one
            // is discarded with its entry.
            if (m_image_titles.empty()) {
                out.push_back('"');
                if (!title.empty()) {
                    out.append(" title=\""sv);
                    escape_html(out, title);
                    out.push_back('"');
                }
                out.append(" />"sv);
            }
        }
        break;
    default:
        break;
    }
}

void HtmlRenderer::start_block(Event const& e, std::string& out)
{
    switch (e.tag) {
    case Tag::Paragraph: {
        // The list's entry lies just below the item's, so tightness is read two levels down. A
        // paragraph directly in an item of a tight list gets no p tags, while one in a block quote
        // inside that item finds the quote on top and gets them. The paragraph pushes its own
        // entry so that end reaches the same answer.
        bool tight = m_stack.size() >= 2 && m_stack.back().tag == Tag::Item && m_stack[m_stack.size() - 2].tight;
        m_stack.push_back({ Tag::Paragraph, tight });
        if (!tight) {
            cr(out);
            out.append("<p>"sv);
        }
        break;
    }
    case Tag::Heading:
        cr(out);
        out.append("<h"sv);
        // Gives one character, so the level has to be a single digit.
        out.push_back(static_cast<char>('0' + e.level));
        out.push_back('>');
        break;
    case Tag::BlockQuote:
        cr(out);
        out.append("<blockquote>\n"sv);
        m_stack.push_back({ Tag::BlockQuote, false });
        break;
    case Tag::CodeBlock: {
        cr(out);
        out.append("<pre><code"sv);
        std::string_view info = e.text;
        // The class takes the first word of the info string: "rust ignore" gives language-rust. An
        // info string that starts with white space or is empty gives no class.
        size_t word = info.find_first_of(" \t\n\r\f\v");
        if (word != std::string_view::npos)
            info = info.substr(0, word);
        if (!info.empty()) {
            out.append(" class=\"language-"sv);
            escape_html(out, info);
            out.push_back('"');
        }
        out.push_back('>');
        break;
    }
    case Tag::HtmlBlock:
        cr(out);
        break;
    case Tag::List:
        cr(out);
        if (!e.ordered) {
            out.append("<ul>\n"sv);
        } else if (e.number == 1) {
            out.append("<ol>\n"sv);
        } else {
            out.append("<ol start=\""sv);
            append_number(out, e.number);
            out.append("\">\n"sv);
        }
        m_stack.push_back({ Tag::List, e.tight });
        break;
    case Tag::Item:
        cr(out);
        out.append("<li>"sv);
        m_stack.push_back({ Tag::Item, false });
        break;
    case Tag::FootnoteDefinition:
        cr(out);
        out.append("<div class=\"footnote-definition\" id=\""sv);
        escape_html(out, e.text);
        out.append("\"><sup class=\"footnote-definition-label\">"sv);
        append_number(out, static_cast<uint64_t>(footnote_number(e.text)));
        out.append("</sup>\n"sv);
        m_stack.push_back({ Tag::FootnoteDefinition, false });
        break;
    default:
        break;
    }
}

void HtmlRenderer::start(Event const& e, std::string& out)
{
    switch (e.tag) {
    case Tag::Table:
        cr(out);
        out.append("<table>\n"sv);
        m_in_body = false;
        break;
    case Tag::TableHead:
        out.append("<thead>\n"sv);
        m_in_head = true;
        break;
    case Tag::TableRow:
        // Rows inside the head leave both flags alone, and the first row after it opens the body.
        // A table with a head and no further rows therefore gets no tbody, and end relies on
        // m_in_body to know whether to close one.
        if (!m_in_head && !m_in_body) {
            out.append("<tbody>\n"sv);
            m_in_body = true;
        }
        out.append("<tr>\n"sv);
        break;
    case Tag::TableCell:
        out.append(m_in_head ? "<th"sv : "<td"sv);
        out.append(align_attribute(e.alignment));
        out.push_back('>');
        break;
    case Tag::Emphasis:
        out.append("<em>"sv);
        break;
    case Tag::Strong:
        out.append("<strong>"sv);
        break;
    case Tag::Strikethrough:
        out.append("<del>"sv);
        break;
    case Tag::Link:
        out.append("<a href=\""sv);
        if (e.link_type == LinkType::Email)
            out.append("mailto:"sv);
        escape_href(out, e.destination);
        out.push_back('"');
        if (!e.title.empty()) {
            out.append(" title=\""sv);
            escape_html(out, e.title);
            out.push_back('"');
        }
        out.push_back('>');
        break;
    case Tag::Image:
        out.append("<img src=\""sv);
        escape_href(out, e.destination);
        out.append("\" alt=\""sv);
        // The alt attribute is still open here. Pushing the title, even an empty one, makes render
        // pass the following events to image_description, which finishes the tag.
        m_image_titles.push_back(e.title);
        break;
    default:
        start_block(e, out);
        break;
    }
}

void HtmlRenderer::end(Event const& e, std::string& out)
{
    switch (e.tag) {
    case Tag::Paragraph: {
        // Reads the entry that start_block pushed for this paragraph, so it has to come before the
        // pop.
        bool tight = !m_stack.empty() && m_stack.back().tight;
        pop();
        if (!tight)
            out.append("</p>\n"sv);
        break;
    }
    case Tag::Heading:
        out.append("</h"sv);
        out.push_back(static_cast<char>('0' + e.level));
        out.append(">\n"sv);
        break;
    case Tag::BlockQuote:
        cr(out);
        out.append("</blockquote>\n"sv);
        pop();
        break;
    case Tag::CodeBlock:
        out.append("</code></pre>\n"sv);
        break;
    case Tag::HtmlBlock:
        cr(out);
        break;
    case Tag::List:
        out.append(e.ordered ? "</ol>\n"sv : "</ul>\n"sv);
        pop();
        break;
    case Tag::Item:
        out.append("</li>\n"sv);
        pop();
        break;
    case Tag::FootnoteDefinition:
        cr(out);
        out.append("</div>\n"sv);
        pop();
        break;
    case Tag::Table:
        if (m_in_body)
            out.append("</tbody>\n"sv);
        out.append("</table>\n"sv);
        m_in_body = false;
        break;
    case Tag::TableHead:
        out.append("</thead>\n"sv);
        m_in_head = false;
        break;
    case Tag::TableRow:
        out.append("</tr>\n"sv);
        break;
    case Tag::TableCell:
        out.append(m_in_head ? "</th>\n"sv : "</td>\n"sv);
        break;
    case Tag::Emphasis:
        out.append("</em>"sv);
        break;
    case Tag::Strong:
        out.append("</strong>"sv);
        break;
    case Tag::Strikethrough:
        out.append("</del>"sv);
        break;
    case Tag::Link:
        out.append("</a>"sv);
        break;
    // The end of an open image goes to image_description instead; one that arrives here has no
    // start and is ignored.
    case Tag::Image:
        break;
    }
}

void HtmlRenderer::leaf(Event const& e, std::string& out)
{
    switch (e.kind) {
    case EventKind::Text:
        escape_html(out, e.text);
        break;
    case EventKind::Code:
        out.append("<code>"sv);
        escape_html(out, e.text);
        out.append("</code>"sv);
        break;
    case EventKind::InlineMath:
        out.append("<span class=\"math math-inline\">"sv);
        escape_html(out, e.text);
        out.append("</span>"sv);
        break;
    case EventKind::DisplayMath:
        out.append("<span class=\"math math-display\">"sv);
        escape_html(out, e.text);
        out.append("</span>"sv);
        break;
    case EventKind::Html:
    case EventKind::InlineHtml:
        append_raw(out, e.text);
        break;
    case EventKind::FootnoteReference:
        out.append("<sup class=\"footnote-reference\"><a href=\"#"sv);
        // Escaped the same way as the id of the definition, so that the two match.
        escape_html(out, e.text);
        out.append("\">"sv);
        append_number(out, static_cast<uint64_t>(footnote_number(e.text)));
        out.append("</a></sup>"sv);
        break;
    case EventKind::SoftBreak:
        out.push_back('\n');
        break;
    case EventKind::HardBreak:
        out.append("<br />\n"sv);
        break;
    case EventKind::Rule:
        cr(out);
        out.append("<hr />\n"sv);
        break;
    case EventKind::TaskMarker:
        out.append(e.checked ? "<input checked=\"\" disabled=\"\" type=\"checkbox\"> "sv
                             : "<input disabled=\"\" type=\"checkbox\"> "sv);
        break;
    case EventKind::Start:
    case EventKind::End:
        break;
    }
}

void render_html(std::span<const Event> events, std::string& out)
{
    HtmlRenderer().render(events, out);
}

// Joins each stretch of neighbouring text events into one whose range runs from the first start to
// the last end; other events are copied as they are. Their texts still point at the old bytes,
// which must outlive the result along with its storage.
MergedEvents merge_text(std::span<const Event> events)
{
    MergedEvents merged;
    merged.events.reserve(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        Event const& e = events[i];
        if (e.kind != EventKind::Text || i + 1 >= events.size() || events[i + 1].kind != EventKind::Text) {
            merged.events.push_back(e);
            continue;
        }
        // Held through a pointer so that the string stays put while storage grows. A short string
        // kept directly in the vector would take its bytes along when moved, and joined.text would
        // dangle.
        auto text = std::make_unique<std::string>(e.text);
        Event joined = e;
        size_t j = i + 1;
        for (; j < events.size() && events[j].kind == EventKind::Text; ++j) {
            text->append(events[j].text);
            joined.range.end = events[j].range.end;
        }
        // Set after the last append, because appending can reallocate the string.
        joined.text = *text;
        merged.storage.push_back(std::move(text));
        merged.events.push_back(joined);
        // The loop's increment then lands on the first event not joined: with texts at 2, 3 and 4,
        // j ends at 5 and i becomes 4.
        i = j - 1;
    }
    return merged;
}

} // namespace commonmark
