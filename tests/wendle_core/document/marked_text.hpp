#pragma once

// Texts with their selections written into them, so that a table of cases
// reads like the editor looks: "‸" is a caret, "«" and "»" the start and end
// of a selected range, "{red}" the colour tag the document writes for red and
// "{/}" its closing tag.

#include "wendle_core/document/color_markup.hpp"
#include "wendle_core/document/document.hpp"

#include "support/document_fixture.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wendle_test {

inline constexpr std::string_view CARET = "\u2038";
inline constexpr std::string_view RANGE_START = "\u00ab";
inline constexpr std::string_view RANGE_END = "\u00bb";

/// The text with "{colour}" and "{/}" written out as tags.
inline std::string expand_tags(std::string_view text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t const close = text[at] == '{' ? text.find('}', at) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out += text[at++];
            continue;
        }
        std::string_view const name = text.substr(at + 1, close - at - 1);
        out += name == "/" ? std::string(wendle_core::document::COLOR_CLOSE_TAG)
                           : wendle_core::document::color_open_tag(name);
        at = close + 1;
    }
    return out;
}

/// The text with the document's own colour tags written short again.
inline std::string shorten_tags(std::string_view text)
{
    static constexpr std::string_view OPEN = "<span style=\"color: ";
    std::string out;
    for (size_t at = 0; at < text.size();) {
        if (text.substr(at).starts_with(OPEN)) {
            size_t const end = text.find("\">", at + OPEN.size());
            if (end != std::string_view::npos) {
                out += '{';
                out.append(text.substr(at + OPEN.size(), end - at - OPEN.size()));
                out += '}';
                at = end + 2;
                continue;
            }
        }
        if (text.substr(at).starts_with(wendle_core::document::COLOR_CLOSE_TAG)) {
            out += "{/}";
            at += wendle_core::document::COLOR_CLOSE_TAG.size();
            continue;
        }
        out += text[at++];
    }
    return out;
}

struct MarkedText {
    std::string text;
    std::vector<wendle_core::document::Selection> selections;
};

/// Reads a marked text: tags expanded, marks taken out as selections.
inline MarkedText read_marked(std::string_view marked)
{
    using wendle_core::document::Selection;
    std::string const expanded = expand_tags(marked);
    MarkedText out;
    size_t chars = 0;
    size_t range_start = 0;
    for (size_t at = 0; at < expanded.size();) {
        std::string_view const rest = std::string_view(expanded).substr(at);
        if (rest.starts_with(CARET)) {
            out.selections.push_back(Selection::caret(chars));
            at += CARET.size();
        } else if (rest.starts_with(RANGE_START)) {
            range_start = chars;
            at += RANGE_START.size();
        } else if (rest.starts_with(RANGE_END)) {
            out.selections.push_back(Selection::range(range_start, chars));
            at += RANGE_END.size();
        } else {
            out.text += expanded[at];
            if ((static_cast<unsigned char>(expanded[at]) & 0xC0) != 0x80)
                ++chars;
            ++at;
        }
    }
    if (out.selections.empty())
        out.selections.push_back(Selection::caret(0));
    return out;
}

/// The document's text with its selections marked and its tags shortened.
inline std::string show(wendle_core::document::Document const& doc)
{
    std::map<size_t, std::string> marks;
    for (auto const& selection : doc.selections()) {
        if (selection.is_caret()) {
            marks[selection.head] += CARET;
            continue;
        }
        marks[selection.start()] += RANGE_START;
        marks[selection.end()] = std::string(RANGE_END) + marks[selection.end()];
    }
    std::string const text = doc.text().to_string();
    std::string out;
    size_t chars = 0;
    for (size_t at = 0; at <= text.size(); ++at) {
        bool const starts_char = at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (starts_char) {
            if (auto const found = marks.find(chars); found != marks.end())
                out += found->second;
            ++chars;
        }
        if (at < text.size())
            out += text[at];
    }
    return shorten_tags(out);
}

/// A document holding the marked text with its selections.
inline wendle_core::document::Document marked_document(
    std::string_view marked, wendle_core::document::Clock clock = wendle_core::document::steady_now)
{
    MarkedText const read = read_marked(marked);
    wendle_core::document::Document doc(read.text, std::move(clock));
    doc.set_selections(read.selections);
    return doc;
}

/// A fixture document, its edits timed by a clock the test moves, holding
/// the marked text with its selections.
struct Marked : DocumentFixture {
    explicit Marked(std::string_view marked)
        : DocumentFixture(read_marked(marked).text)
    {
        doc.set_selections(read_marked(marked).selections);
    }
};

} // namespace wendle_test
