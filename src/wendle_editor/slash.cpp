/*
 * Turns a snippet into the text to insert and a caret offset in chars, reading the rope but
 * leaving the edit to the caller. Filling in the date and time is a separate call that placement
 * doesn't make, so unfilled marks pass through as plain text.
 */
#include "wendle_editor/slash.hpp"

#include "rope/rope.hpp"
#include "wendle_core/time.hpp"
#include "wendle_editor/snippet_place.hpp"
#include "wendle_shared/utf8.hpp"

namespace wendle_editor::slash {

namespace {

    std::string replaced(std::string text, std::string_view mark, std::string const& by)
    {
        // The search goes on behind the inserted text, so a mark inside `by` is not replaced again
        // and the loop ends.
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
            text.replace(at, mark.size(), by);
        return text;
    }

} // namespace

std::string fill(std::string_view snippet)
{
    std::string text(snippet);
    if (text.find("{date}") != std::string::npos)
        text = replaced(std::move(text), "{date}", wendle_core::time::format_now("%Y-%m-%d"));
    if (text.find("{time}") != std::string::npos)
        text = replaced(std::move(text), "{time}", wendle_core::time::format_now("%H:%M"));
    return text;
}

std::pair<std::string, std::size_t> expand_snippet(std::string_view text, bool block, bool alone_on_line)
{
    std::string out;
    if (block && !alone_on_line)
        out = "\n";
    out += text;
    std::size_t const mark = out.find("$0");
    if (mark == std::string::npos)
        return { out, wendle_shared::utf8::count_chars(out) };
    // Erasing at the mark leaves the bytes before it alone, so `mark` still bounds the caret's
    // prefix: for "é$0x" it is byte 2, and the caret is char 1.
    out.erase(mark, 2);
    return { out, wendle_shared::utf8::count_chars(std::string_view(out).substr(0, mark)) };
}

std::pair<std::string, std::size_t> snippet_at(
    rope::Rope const& text, std::size_t from, std::size_t to, std::string_view snippet, bool block)
{
    using wendle_shared::utf8::is_white_space;
    bool alone = true;
    for (std::size_t i = text.line_start(text.line_of(from)); i < from && alone; ++i)
        alone = is_white_space(text.char_at(i));
    auto placed = expand_snippet(snippet, block, alone);
    if (!block)
        return placed;
    std::size_t const end = text.line_end(text.line_of(to));
    for (std::size_t i = to; i < end; ++i) {
        if (!is_white_space(text.char_at(i))) {
            // Added after the caret was counted, so the caret stays before this break even without
            // a "$0".
            placed.first += '\n';
            break;
        }
    }
    return placed;
}

} // namespace wendle_editor::slash
