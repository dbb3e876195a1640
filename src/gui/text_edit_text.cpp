// The text side of the one-line editor: char indices over UTF-8 and the
// grapheme and word boundaries the caret moves by. Chars are counted the
// way the text layout decodes them, so the editor's indices and the galley's
// always agree, malformed bytes included.

#include <unicode/ubrk.h>

#include <algorithm>
#include <vector>

#include "gui/text_edit.hpp"
#include "wendle_shared/utf8.hpp"

namespace gui::text_edit {

namespace {

    namespace utf8 = wendle_shared::utf8;

    // Boundaries of one kind over a text, in chars, with whether the segment
    // that starts at each boundary is a word.
    struct Segments {
        std::vector<std::size_t> at; // 0 and the char count included
        std::vector<char> word; // one per segment
    };

    Segments segments(std::string_view text, UBreakIteratorType type)
    {
        Segments out;
        std::vector<UChar> units;
        std::vector<std::size_t> char_of_unit;
        std::size_t chars = 0;
        for (std::size_t at = 0; at < text.size(); ++chars) {
            auto d = utf8::decode(text, at);
            at += d.length;
            char32_t c = d.code_point;
            if (c >= 0x10000) {
                units.push_back(static_cast<UChar>(0xD800 + ((c - 0x10000) >> 10)));
                units.push_back(static_cast<UChar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
                char_of_unit.push_back(chars);
                char_of_unit.push_back(chars);
            } else {
                units.push_back(static_cast<UChar>(c));
                char_of_unit.push_back(chars);
            }
        }
        char_of_unit.push_back(chars);
        out.at.push_back(0);
        if (chars == 0)
            return out;
        UErrorCode err = U_ZERO_ERROR;
        UBreakIterator* it = ubrk_open(type, "", units.data(), static_cast<int32_t>(units.size()), &err);
        if (U_FAILURE(err)) {
            // Without ICU's rules every char stands alone, and none is a word.
            for (std::size_t i = 1; i <= chars; ++i)
                out.at.push_back(i);
            out.word.assign(chars, 0);
            return out;
        }
        ubrk_first(it);
        for (int32_t p = ubrk_next(it); p != UBRK_DONE; p = ubrk_next(it)) {
            std::size_t c = char_of_unit[static_cast<std::size_t>(p)];
            if (c <= out.at.back())
                continue;
            out.word.push_back(type == UBRK_WORD && ubrk_getRuleStatus(it) >= UBRK_WORD_NONE_LIMIT);
            out.at.push_back(c);
        }
        ubrk_close(it);
        if (out.at.back() != chars) {
            out.word.push_back(0);
            out.at.push_back(chars);
        }
        return out;
    }

} // namespace

std::size_t char_count(std::string_view text)
{
    return utf8::count_chars(text);
}

std::size_t byte_of_char(std::string_view text, std::size_t index)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < index && at < text.size(); ++i)
        at += utf8::decode(text, at).length;
    return at;
}

std::size_t next_grapheme(std::string_view text, std::size_t at)
{
    Segments s = segments(text, UBRK_CHARACTER);
    auto it = std::upper_bound(s.at.begin(), s.at.end(), at);
    return it == s.at.end() ? s.at.back() : *it;
}

std::size_t prev_grapheme(std::string_view text, std::size_t at)
{
    Segments s = segments(text, UBRK_CHARACTER);
    auto it = std::lower_bound(s.at.begin(), s.at.end(), at);
    return it == s.at.begin() ? 0 : *(it - 1);
}

std::size_t next_word_end(std::string_view text, std::size_t at)
{
    Segments s = segments(text, UBRK_WORD);
    for (std::size_t i = 0; i < s.word.size(); ++i) {
        if (s.word[i] && s.at[i + 1] > at)
            return s.at[i + 1];
    }
    return s.at.back();
}

std::size_t prev_word_start(std::string_view text, std::size_t at)
{
    Segments s = segments(text, UBRK_WORD);
    for (std::size_t i = s.word.size(); i-- > 0;) {
        if (s.word[i] && s.at[i] < at)
            return s.at[i];
    }
    return 0;
}

Selection word_at(std::string_view text, std::size_t at)
{
    Segments s = segments(text, UBRK_WORD);
    if (s.word.empty())
        return Selection::at(0);
    for (std::size_t i = 0; i < s.word.size(); ++i) {
        if (at < s.at[i + 1])
            return { s.at[i], s.at[i + 1] };
    }
    return { s.at[s.at.size() - 2], s.at.back() };
}

namespace {

    // Typed or pasted text as an editor keeps it: line breaks as "\n" or as
    // spaces, tabs as spaces, other control chars gone.
    std::string typed_text_cleaned(std::string_view text, bool keep_breaks)
    {
        std::string out;
        out.reserve(text.size());
        for (std::size_t at = 0; at < text.size();) {
            auto d = utf8::decode(text, at);
            char32_t c = d.code_point;
            if (c == U'\r' && at + 1 < text.size() && text[at + 1] == '\n') {
                at += 1; // "\r\n" is one break
                continue;
            }
            if (c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029)
                out.push_back(keep_breaks ? '\n' : ' ');
            else if (c == U'\t')
                out.push_back(' ');
            else if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0))
                utf8::append(out, c); // a malformed sequence becomes one replacement char
            at += d.length;
        }
        return out;
    }

} // namespace

std::string one_line(std::string_view text)
{
    return typed_text_cleaned(text, false);
}

std::string many_lines(std::string_view text)
{
    return typed_text_cleaned(text, true);
}

} // namespace gui::text_edit
