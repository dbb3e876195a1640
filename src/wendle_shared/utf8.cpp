/*
 * Reads, writes, checks and cuts UTF-8 text, malformed bytes included. `decode` holds the rules of
 * well-formedness, and the scanning functions build on it: they advance by the length it reports,
 * which is at least one, so they end on any input. Trimming and word cutting give views into the
 * caller's text, which must outlive them.
 */
#include "wendle_shared/utf8.hpp"
#include "wendle_shared/utf8_words.hpp"

#include <cstdint>
#include <cstring>

namespace wendle_shared::utf8 {

namespace {

    bool is_continuation(unsigned char byte)
    {
        return (byte & 0xC0) == 0x80;
    }

} // namespace

Decoded decode(std::string_view text, size_t at)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80)
        return { lead, 1 };
    size_t need;
    char32_t value;
    char32_t minimum;
    // `need` counts the bytes after the lead. C0 and C1 could begin only overlong forms and F5
    // upward only values past U+10FFFF, so they end in the last branch along with stray
    // continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return { REPLACEMENT, 1 };
    }
    size_t length = 1;
    for (; length <= need; ++length) {
        // The byte that doesn't fit isn't counted, so the next call starts on it: E2 82 41 gives
        // REPLACEMENT with length 2, then 'A'.
        if (at + length >= text.size() || !is_continuation(byte(at + length)))
            return { REPLACEMENT, length };
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        value = (value << 6) | (byte(at + length) & 0x3F);
        // Reject overlong forms, surrogates and values past U+10FFFF as soon as
        // the second byte shows them, so the valid prefix stays short.
        if (length == 1) {
            if ((lead == 0xE0 && byte(at + 1) < 0xA0) || (lead == 0xED && byte(at + 1) > 0x9F)
                || (lead == 0xF0 && byte(at + 1) < 0x90) || (lead == 0xF4 && byte(at + 1) > 0x8F))
                return { REPLACEMENT, 1 };
        }
    }
    if (value < minimum)
        return { REPLACEMENT, length };
    return { value, length };
}

Decoded decode_before(std::string_view text, size_t end)
{
    size_t start = end - 1;
    size_t steps = 0;
    while (start > 0 && steps < 3 && is_continuation(static_cast<unsigned char>(text[start]))) {
        --start;
        ++steps;
    }
    Decoded decoded = decode(text, start);
    // Stepping back may land on a character that ends too early. In 61 80 it reaches the 'a',
    // whose length of 1 stops short of `end`, so the last byte counts as malformed by itself.
    if (start + decoded.length == end)
        return decoded;
    return { REPLACEMENT, 1 };
}

bool is_char_boundary(std::string_view text, size_t at)
{
    if (at == 0 || at >= text.size())
        return at <= text.size();
    if (!is_continuation(static_cast<unsigned char>(text[at])))
        return true;
    // A continuation byte is inside a character only if the sequence begun before it reaches past
    // `at`. In 61 80, offset 1 is a boundary, since the 'a' ends there; in C3 A9 it isn't.
    size_t start = at;
    for (int steps = 0; start > 0 && steps < 3 && is_continuation(static_cast<unsigned char>(text[start])); ++steps)
        --start;
    Decoded decoded = decode(text, start);
    return start + decoded.length <= at;
}

void append(std::string& out, char32_t c)
{
    // Neither surrogates nor values past U+10FFFF have a UTF-8 form; replacing them keeps the
    // output well-formed.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = REPLACEMENT;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Four bits go in the lead and six in each byte after it: U+20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool is_valid(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        // Runs of ASCII, eight bytes at a time: most texts checked are names
        // and paths that hold little else.
        uint64_t word;
        while (at + sizeof word <= text.size()) {
            std::memcpy(&word, text.data() + at, sizeof word);
            // The mask picks the top bit of each of the eight bytes, set in any byte that isn't
            // ASCII. Byte order makes no difference to the test.
            if ((word & 0x8080808080808080ULL) != 0)
                break;
            at += sizeof word;
        }
        while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80)
            ++at;
        if (at == text.size())
            break;
        Decoded decoded = decode(text, at);
        // `decode` gives REPLACEMENT for malformed bytes and for a genuine U+FFFD alike, so the
        // bytes themselves decide. The length alone wouldn't do: a four-byte character missing its
        // last byte also has length 3.
        if (decoded.code_point == REPLACEMENT && !(decoded.length == 3 && text.substr(at, 3) == "\xEF\xBF\xBD"))
            return false;
        at += decoded.length;
    }
    return true;
}

size_t count_chars(std::string_view text)
{
    size_t count = 0;
    for (size_t at = 0; at < text.size(); ++count)
        at += decode(text, at).length;
    return count;
}

std::u32string code_points(std::string_view text)
{
    std::u32string out;
    // The byte count is an upper bound, as each character takes at least one byte.
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        Decoded const one = decode(text, at);
        out.push_back(one.code_point);
        at += one.length;
    }
    return out;
}

// Zero-width characters such as U+200B and U+FEFF don't have the property, so trimming keeps them
// and they don't part words.
bool is_white_space(char32_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2000:
    case 0x2001:
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return false;
    }
}

std::string_view trim_start(std::string_view text)
{
    size_t at = 0;
    while (at < text.size()) {
        Decoded decoded = decode(text, at);
        if (!is_white_space(decoded.code_point))
            break;
        at += decoded.length;
    }
    return text.substr(at);
}

std::string_view trim_end(std::string_view text)
{
    size_t end = text.size();
    while (end > 0) {
        // Malformed bytes come back as REPLACEMENT, which isn't white space, so trimming stops at
        // them.
        Decoded decoded = decode_before(text, end);
        if (!is_white_space(decoded.code_point))
            break;
        end -= decoded.length;
    }
    return text.substr(0, end);
}

std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> out;
    size_t at = 0;
    // npos means that the scan is between words. In " ab  c" a word starts at 1 and is stored at
    // 3, the second space changes nothing, and another starts at 5.
    size_t word_start = std::string_view::npos;
    while (at < text.size()) {
        auto decoded = decode(text, at);
        bool white = is_white_space(decoded.code_point);
        if (white && word_start != std::string_view::npos) {
            out.push_back(text.substr(word_start, at - word_start));
            word_start = std::string_view::npos;
        } else if (!white && word_start == std::string_view::npos) {
            word_start = at;
        }
        at += decoded.length;
    }
    // A word that runs to the end has no white space after it to store it in the loop.
    if (word_start != std::string_view::npos)
        out.push_back(text.substr(word_start));
    return out;
}

std::string_view trim(std::string_view text)
{
    return trim_end(trim_start(text));
}

} // namespace wendle_shared::utf8
