/*
 * Turns parser events into stable text that a test can compare with an expected string. The three
 * name functions map enumerators to fixed words, and `describe` joins those words with the quoted
 * source range and the fields that matter for that kind of event. `describe_all` strings the lines
 * together. The source passed in has to be the text that was parsed, because ranges are offsets
 * into it.
 */
#pragma once

// One line per event: "+Tag", "-Tag" or the leaf kind, then the source the
// event's range covers in quotes (line feeds as \n), then details.

#include "commonmark/parser.hpp"

#include <string>

namespace commonmark_test {

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// tag added later. A value outside the enumeration falls through to "?".
inline char const* tag_name(commonmark::Tag tag)
{
    using commonmark::Tag;
    switch (tag) {
    case Tag::Paragraph:
        return "Paragraph";
    case Tag::Heading:
        return "Heading";
    case Tag::BlockQuote:
        return "BlockQuote";
    case Tag::CodeBlock:
        return "CodeBlock";
    case Tag::HtmlBlock:
        return "HtmlBlock";
    case Tag::List:
        return "List";
    case Tag::Item:
        return "Item";
    case Tag::FootnoteDefinition:
        return "FootnoteDefinition";
    case Tag::Table:
        return "Table";
    case Tag::TableHead:
        return "TableHead";
    case Tag::TableRow:
        return "TableRow";
    case Tag::TableCell:
        return "TableCell";
    case Tag::Emphasis:
        return "Emphasis";
    case Tag::Strong:
        return "Strong";
    case Tag::Strikethrough:
        return "Strikethrough";
    case Tag::Link:
        return "Link";
    case Tag::Image:
        return "Image";
    }
    return "?";
}

// Start and End give only a sign; `describe` appends the tag name to it, making "+Heading" or
// "-Heading".
inline char const* kind_name(commonmark::EventKind kind)
{
    using commonmark::EventKind;
    switch (kind) {
    case EventKind::Start:
        return "+";
    case EventKind::End:
        return "-";
    case EventKind::Text:
        return "Text";
    case EventKind::Code:
        return "Code";
    case EventKind::InlineMath:
        return "InlineMath";
    case EventKind::DisplayMath:
        return "DisplayMath";
    case EventKind::Html:
        return "Html";
    case EventKind::InlineHtml:
        return "InlineHtml";
    case EventKind::FootnoteReference:
        return "FootnoteReference";
    case EventKind::SoftBreak:
        return "SoftBreak";
    case EventKind::HardBreak:
        return "HardBreak";
    case EventKind::Rule:
        return "Rule";
    case EventKind::TaskMarker:
        return "TaskMarker";
    }
    return "?";
}

// A trailing "?" marks the Unknown variants, while "?" alone is the fallback for a value not
// listed.
inline char const* link_type_name(commonmark::LinkType type)
{
    using commonmark::LinkType;
    switch (type) {
    case LinkType::Inline:
        return "inline";
    case LinkType::Reference:
        return "reference";
    case LinkType::ReferenceUnknown:
        return "reference?";
    case LinkType::Collapsed:
        return "collapsed";
    case LinkType::CollapsedUnknown:
        return "collapsed?";
    case LinkType::Shortcut:
        return "shortcut";
    case LinkType::ShortcutUnknown:
        return "shortcut?";
    case LinkType::Autolink:
        return "autolink";
    case LinkType::Email:
        return "email";
    case LinkType::Wiki:
        return "wiki";
    }
    return "?";
}

// Keeps an event on one line by escaping line breaks and tabs. Quotes and backslashes pass through
// unchanged, so the result is meant for comparing and reading, not for parsing back.
inline std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out.push_back(c);
    }
    return out + "\"";
}

inline std::string describe(commonmark::Event const& e, std::string_view source)
{
    using commonmark::EventKind;
    std::string line = kind_name(e.kind);
    if (e.kind == EventKind::Start || e.kind == EventKind::End)
        line += tag_name(e.tag);
    // Testing start against end first keeps the length from wrapping below zero. With a source of
    // 5 bytes, range 2 to 4 prints two bytes, while 3 to 9 prints the marker.
    if (e.range.start <= e.range.end && e.range.end <= source.size())
        line += " " + quoted(source.substr(e.range.start, e.range.end - e.range.start));
    else
        line += " <bad range>";
    // Details belong to the Start line, so an End line carries just its tag and range.
    if (e.kind == EventKind::End)
        return line;
    // Text is shown only where it differs from its source: a range covering `&amp;` with the text
    // `&` prints both, while a plain word prints once.
    if (e.kind == EventKind::Text && e.text != source.substr(e.range.start, e.range.end - e.range.start))
        line += " text=" + quoted(e.text);
    // These kinds show their text even when it equals the source.
    if (e.kind == EventKind::Code || e.kind == EventKind::InlineMath || e.kind == EventKind::DisplayMath
        || e.kind == EventKind::FootnoteReference)
        line += " text=" + quoted(e.text);
    if (e.kind == EventKind::TaskMarker)
        line += e.checked ? " checked" : " unchecked";
    if (e.kind == EventKind::Start) {
        using commonmark::Tag;
        if (e.tag == Tag::Heading)
            line += " level=" + std::to_string(e.level) + (e.setext ? " setext" : "");
        // The number appears for ordered lists only, as in " ordered=3 tight"; a bullet list gives
        // just " tight" or " loose".
        if (e.tag == Tag::List)
            line += std::string(e.ordered ? " ordered=" + std::to_string(e.number) : "")
                + (e.tight ? " tight" : " loose");
        // On a fenced block's Start event `text` holds the info string, which is printed even when
        // empty.
        if (e.tag == Tag::CodeBlock)
            line += e.code_kind == commonmark::CodeBlockKind::Fenced ? " fenced info=" + quoted(e.text) : " indented";
        if (e.tag == Tag::FootnoteDefinition)
            line += " label=" + quoted(e.text);
        if (e.tag == Tag::Link || e.tag == Tag::Image) {
            line += std::string(" ") + link_type_name(e.link_type) + " dest=" + quoted(e.destination);
            // The destination above is printed even when empty, but an empty title is left out, so
            // it reads the same as no title.
            if (!e.title.empty())
                line += " title=" + quoted(e.title);
        }
    }
    return line;
}

// Each line ends in a line feed, the last one included, so an expected string needs it too. No
// events give an empty string.
inline std::string describe_all(std::span<const commonmark::Event> events, std::string_view source)
{
    std::string out;
    for (auto const& e : events)
        out += describe(e, source) + "\n";
    return out;
}

} // namespace commonmark_test
