#include "commonmark/parser.hpp"

#include <string>
#include <unordered_map>

namespace commonmark {

namespace {

    void escape_html(std::string& out, std::string_view text)
    {
        size_t run = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            char const* replacement = nullptr;
            switch (text[i]) {
            case '&':
                replacement = "&amp;";
                break;
            case '<':
                replacement = "&lt;";
                break;
            case '>':
                replacement = "&gt;";
                break;
            case '"':
                replacement = "&quot;";
                break;
            default:
                continue;
            }
            out.append(text.data() + run, i - run);
            out.append(replacement);
            run = i + 1;
        }
        out.append(text.data() + run, text.size() - run);
    }

    bool href_safe(unsigned char c)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return true;
        return std::string_view("-_.+!*(),%#@?=;:/,$~").find(static_cast<char>(c)) != std::string_view::npos;
    }

    void escape_href(std::string& out, std::string_view url)
    {
        static constexpr char HEX[] = "0123456789ABCDEF";
        for (char ch : url) {
            auto c = static_cast<unsigned char>(ch);
            if (href_safe(c)) {
                out.push_back(ch);
            } else if (c == '&') {
                out.append("&amp;");
            } else if (c == '\'') {
                out.append("&#x27;");
            } else {
                out.push_back('%');
                out.push_back(HEX[c >> 4]);
                out.push_back(HEX[c & 15]);
            }
        }
    }

    void cr(std::string& out)
    {
        if (!out.empty() && out.back() != '\n')
            out.push_back('\n');
    }

    char const* align_attribute(Alignment alignment)
    {
        switch (alignment) {
        case Alignment::Left:
            return " align=\"left\"";
        case Alignment::Center:
            return " align=\"center\"";
        case Alignment::Right:
            return " align=\"right\"";
        default:
            return "";
        }
    }

    struct Open {
        Tag tag;
        bool tight;
    };

    /// Rewritten event lists may not be balanced; an extra end is ignored.
    void pop(std::vector<Open>& stack)
    {
        if (!stack.empty())
            stack.pop_back();
    }

} // namespace

void render_html(std::span<const Event> events, std::string& out)
{
    std::vector<Open> stack;
    std::vector<std::string_view> image_titles;
    std::unordered_map<std::string_view, int> footnotes;
    bool in_head = false;
    bool in_body = false;
    auto footnote_number = [&](std::string_view label) {
        auto [it, added] = footnotes.try_emplace(label, static_cast<int>(footnotes.size()) + 1);
        return it->second;
    };
    for (Event const& e : events) {
        if (!image_titles.empty()) {
            // Inside an image only the plain text of its description is written.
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
                    image_titles.push_back(e.title);
                break;
            case EventKind::End:
                if (e.tag == Tag::Image) {
                    std::string_view title = image_titles.back();
                    image_titles.pop_back();
                    if (image_titles.empty()) {
                        out.push_back('"');
                        if (!title.empty()) {
                            out.append(" title=\"");
                            escape_html(out, title);
                            out.push_back('"');
                        }
                        out.append(" />");
                    }
                }
                break;
            default:
                break;
            }
            continue;
        }
        switch (e.kind) {
        case EventKind::Start:
            switch (e.tag) {
            case Tag::Paragraph: {
                bool tight = stack.size() >= 2 && stack.back().tag == Tag::Item && stack[stack.size() - 2].tight;
                stack.push_back({ Tag::Paragraph, tight });
                if (!tight) {
                    cr(out);
                    out.append("<p>");
                }
                break;
            }
            case Tag::Heading:
                cr(out);
                out.append("<h");
                out.push_back(static_cast<char>('0' + e.level));
                out.push_back('>');
                break;
            case Tag::BlockQuote:
                cr(out);
                out.append("<blockquote>\n");
                stack.push_back({ Tag::BlockQuote, false });
                break;
            case Tag::CodeBlock: {
                cr(out);
                out.append("<pre><code");
                std::string_view info = e.text;
                size_t word = info.find_first_of(" \t\n\r\f\v");
                if (word != std::string_view::npos)
                    info = info.substr(0, word);
                if (!info.empty()) {
                    out.append(" class=\"language-");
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
                    out.append("<ul>\n");
                } else if (e.number == 1) {
                    out.append("<ol>\n");
                } else {
                    out.append("<ol start=\"");
                    out.append(std::to_string(e.number));
                    out.append("\">\n");
                }
                stack.push_back({ Tag::List, e.tight });
                break;
            case Tag::Item:
                cr(out);
                out.append("<li>");
                stack.push_back({ Tag::Item, false });
                break;
            case Tag::FootnoteDefinition: {
                cr(out);
                out.append("<div class=\"footnote-definition\" id=\"");
                escape_html(out, e.text);
                out.append("\"><sup class=\"footnote-definition-label\">");
                out.append(std::to_string(footnote_number(e.text)));
                out.append("</sup>\n");
                stack.push_back({ Tag::FootnoteDefinition, false });
                break;
            }
            case Tag::Table:
                cr(out);
                out.append("<table>\n");
                in_body = false;
                break;
            case Tag::TableHead:
                out.append("<thead>\n");
                in_head = true;
                break;
            case Tag::TableRow:
                if (!in_head && !in_body) {
                    out.append("<tbody>\n");
                    in_body = true;
                }
                out.append("<tr>\n");
                break;
            case Tag::TableCell:
                out.append(in_head ? "<th" : "<td");
                out.append(align_attribute(e.alignment));
                out.push_back('>');
                break;
            case Tag::Emphasis:
                out.append("<em>");
                break;
            case Tag::Strong:
                out.append("<strong>");
                break;
            case Tag::Strikethrough:
                out.append("<del>");
                break;
            case Tag::Link:
                out.append("<a href=\"");
                if (e.link_type == LinkType::Email)
                    out.append("mailto:");
                escape_href(out, e.destination);
                out.push_back('"');
                if (!e.title.empty()) {
                    out.append(" title=\"");
                    escape_html(out, e.title);
                    out.push_back('"');
                }
                out.push_back('>');
                break;
            case Tag::Image:
                out.append("<img src=\"");
                escape_href(out, e.destination);
                out.append("\" alt=\"");
                image_titles.push_back(e.title);
                break;
            }
            break;
        case EventKind::End:
            switch (e.tag) {
            case Tag::Paragraph: {
                bool tight = !stack.empty() && stack.back().tight;
                pop(stack);
                if (!tight)
                    out.append("</p>\n");
                break;
            }
            case Tag::Heading:
                out.append("</h");
                out.push_back(static_cast<char>('0' + e.level));
                out.append(">\n");
                break;
            case Tag::BlockQuote:
                cr(out);
                out.append("</blockquote>\n");
                pop(stack);
                break;
            case Tag::CodeBlock:
                out.append("</code></pre>\n");
                break;
            case Tag::HtmlBlock:
                cr(out);
                break;
            case Tag::List:
                out.append(e.ordered ? "</ol>\n" : "</ul>\n");
                pop(stack);
                break;
            case Tag::Item:
                out.append("</li>\n");
                pop(stack);
                break;
            case Tag::FootnoteDefinition:
                cr(out);
                out.append("</div>\n");
                pop(stack);
                break;
            case Tag::Table:
                if (in_body)
                    out.append("</tbody>\n");
                out.append("</table>\n");
                in_body = false;
                break;
            case Tag::TableHead:
                out.append("</thead>\n");
                in_head = false;
                break;
            case Tag::TableRow:
                out.append("</tr>\n");
                break;
            case Tag::TableCell:
                out.append(in_head ? "</th>\n" : "</td>\n");
                break;
            case Tag::Emphasis:
                out.append("</em>");
                break;
            case Tag::Strong:
                out.append("</strong>");
                break;
            case Tag::Strikethrough:
                out.append("</del>");
                break;
            case Tag::Link:
                out.append("</a>");
                break;
            case Tag::Image:
                break;
            }
            break;
        case EventKind::Text:
            escape_html(out, e.text);
            break;
        case EventKind::Code:
            out.append("<code>");
            escape_html(out, e.text);
            out.append("</code>");
            break;
        case EventKind::InlineMath:
            out.append("<span class=\"math math-inline\">");
            escape_html(out, e.text);
            out.append("</span>");
            break;
        case EventKind::DisplayMath:
            out.append("<span class=\"math math-display\">");
            escape_html(out, e.text);
            out.append("</span>");
            break;
        case EventKind::Html:
        case EventKind::InlineHtml:
            out.append(e.text);
            break;
        case EventKind::FootnoteReference: {
            std::string number = std::to_string(footnote_number(e.text));
            out.append("<sup class=\"footnote-reference\"><a href=\"#");
            escape_html(out, e.text);
            out.append("\">");
            out.append(number);
            out.append("</a></sup>");
            break;
        }
        case EventKind::SoftBreak:
            out.push_back('\n');
            break;
        case EventKind::HardBreak:
            out.append("<br />\n");
            break;
        case EventKind::Rule:
            cr(out);
            out.append("<hr />\n");
            break;
        case EventKind::TaskMarker:
            out.append(e.checked ? "<input checked=\"\" disabled=\"\" type=\"checkbox\"> "
                                 : "<input disabled=\"\" type=\"checkbox\"> ");
            break;
        }
    }
}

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
        auto text = std::make_unique<std::string>(e.text);
        Event joined = e;
        size_t j = i + 1;
        for (; j < events.size() && events[j].kind == EventKind::Text; ++j) {
            text->append(events[j].text);
            joined.range.end = events[j].range.end;
        }
        joined.text = *text;
        merged.storage.push_back(std::move(text));
        merged.events.push_back(joined);
        i = j - 1;
    }
    return merged;
}

} // namespace commonmark
