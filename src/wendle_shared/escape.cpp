/*
 * Writes text so that it can stand inside markup, JSON, a shell command or a backslash-escaped
 * field, and reads the backslashed form back. The appending functions add to the caller's string,
 * and the ones returning a string reserve space and call them. Bytes a format can hold unchanged
 * are copied, in whole runs for markup and JSON. Filtering for XML is a separate step that drops
 * characters without escaping any, so its result still has to be escaped.
 */
#include "wendle_shared/escape.hpp"

#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "wendle_shared/utf8.hpp"

namespace wendle_shared::escape {

using namespace std::string_view_literals;

namespace {

    constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

    /// Whether markup cannot carry the byte as it is: '&', '<', '>', '"',
    /// U+0000, and with `apostrophe` '\''.
    bool is_special(char c, bool apostrophe)
    {
        // The vector comparisons in append_markup test for this same set, so a byte added here
        // must be added there and given a case in the switch, whose default writes U+FFFD.
        return c == '&' || c == '<' || c == '>' || c == '"' || c == '\0' || (apostrophe && c == '\'');
    }

    /// Appends `text` with the bytes markup cannot carry written as
    /// references. Most texts have none, and texts of code have many: 16
    /// bytes are looked at in one go, and every special byte among them is
    /// taken from the one look.
    void append_markup(std::string& out, std::string_view text, bool apostrophe)
    {
        char const* const data = text.data();
        size_t const n = text.size();
        // Start of the plain bytes not yet written. Each special byte first flushes the run before
        // it, so positions must come in ascending order: for "a<b", special(1) writes "a" and
        // "&lt;" and sets run to 2, and the last append writes "b".
        size_t run = 0;
        auto special = [&](size_t i) {
            out.append(data + run, i - run);
            switch (data[i]) {
            case '&':
                out.append("&amp;"sv);
                break;
            case '<':
                out.append("&lt;"sv);
                break;
            case '>':
                out.append("&gt;"sv);
                break;
            case '"':
                out.append("&quot;"sv);
                break;
            case '\'':
                out.append("&#39;"sv);
                break;
            default:
                out.append(REPLACEMENT_CHARACTER);
                break;
            }
            run = i + 1;
        };
        size_t from = 0;
#if defined(__SSE2__)
        if (n >= 16) {
            __m128i const amp = _mm_set1_epi8('&');
            __m128i const less = _mm_set1_epi8('<');
            __m128i const greater = _mm_set1_epi8('>');
            __m128i const double_quote = _mm_set1_epi8('"');
            __m128i const nul = _mm_setzero_si128();
            // Without `apostrophe` this repeats the double quote comparison, which changes nothing
            // and spares the loop a branch.
            __m128i const quote = _mm_set1_epi8(apostrophe ? '\'' : '"');
            // Only full blocks of 16 are loaded, so no load reads past the end of the text; `from`
            // never exceeds n, so the subtraction can't wrap.
            for (; n - from >= 16; from += 16) {
                __m128i chunk = _mm_loadu_si128(reinterpret_cast<__m128i const*>(data + from));
                __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, amp), _mm_cmpeq_epi8(chunk, less)),
                    _mm_or_si128(_mm_cmpeq_epi8(chunk, greater), _mm_cmpeq_epi8(chunk, double_quote)));
                hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(chunk, nul), _mm_cmpeq_epi8(chunk, quote)));
                // Bit k of the mask stands for byte from + k. Clearing the lowest set bit each
                // time visits the hits in ascending order: 0b100100 gives 2, then 5.
                for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0; mask &= mask - 1)
                    special(from + static_cast<size_t>(std::countr_zero(mask)));
            }
        }
#endif
        // The tail of fewer than 16 bytes, or the whole text where SSE2 isn't available.
        for (; from < n; ++from)
            if (is_special(data[from], apostrophe))
                special(from);
        out.append(data + run, n - run);
    }

    /// Printable ASCII but for '"' and '\\': what a JSON string holds as it is.
    constexpr auto JSON_PLAIN = [] {
        std::array<bool, 256> table {};
        // 0x7F counts as plain too, since JSON demands escapes only below 0x20 and for the quote
        // and backslash. Bytes from 0x80 up stay false, which sends them through the UTF-8
        // decoder.
        for (size_t c = 0x20; c < 0x80; ++c)
            table[c] = c != '"' && c != '\\';
        return table;
    }();

    void append_json(std::string& out, std::string_view text)
    {
        out += '"';
        size_t at = 0;
        while (at < text.size()) {
            size_t run = at;
            while (run < text.size() && JSON_PLAIN[static_cast<unsigned char>(text[run])])
                ++run;
            out.append(text, at, run - at);
            at = run;
            if (at == text.size())
                break;
            // Unsigned, because a signed char of 0x80 or more would be negative and pass as a
            // control character.
            auto const c = static_cast<unsigned char>(text[at]);
            if (c < 0x20) {
                switch (c) {
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default: {
                    constexpr char HEX[] = "0123456789abcdef";
                    out += "\\u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 15];
                }
                }
                ++at;
            } else if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
                ++at;
            } else {
                // Anything that decodes to U+FFFD is written as a fresh U+FFFD and other sequences
                // are copied as they stand. The loop moves on by the decoded length alone, so that
                // length must be at least 1.
                utf8::Decoded const decoded = utf8::decode(text, at);
                if (decoded.code_point == utf8::REPLACEMENT)
                    utf8::append(out, utf8::REPLACEMENT);
                else
                    out.append(text, at, decoded.length);
                at += decoded.length;
            }
        }
        out += '"';
    }

    // Inside single quotes a POSIX shell takes everything literally except the quote itself. That
    // one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    // Empty text gives '', still one argument.
    void append_shell(std::string& out, std::string_view text)
    {
        out += '\'';
        for (char c : text) {
            if (c == '\'')
                out += "'\\''";
            else
                out += c;
        }
        out += '\'';
    }

} // namespace

// Characters in `also` get a backslash and stay themselves: with "|", a|b becomes a\|b. `also`
// should not hold t, n or r, because unbackslashed would read their escapes as tab, newline and
// carriage return.
void append_backslashed(std::string& out, std::string_view text, std::string_view also)
{
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (also.find(c) != std::string_view::npos)
                out += '\\';
            out += c;
        }
    }
}

std::string backslashed(std::string_view text, std::string_view also)
{
    std::string out;
    out.reserve(text.size());
    append_backslashed(out, text, also);
    return out;
}

// Strict inverse of backslashed for the same `also`. It refuses a bare character from `also`, an
// unknown escape and a backslash at the very end. A raw tab or newline is accepted unless `also`
// lists it.
std::optional<std::string> unbackslashed(std::string_view text, std::string_view also)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        char const c = text[at];
        if (c != '\\') {
            if (also.find(c) != std::string_view::npos)
                return std::nullopt;
            out += c;
            continue;
        }
        // Steps onto the escaped character; the loop's own increment then passes it.
        if (++at == text.size())
            return std::nullopt;
        switch (char const next = text[at]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            if (also.find(next) == std::string_view::npos)
                return std::nullopt;
            out += next;
        }
    }
    return out;
}

void append(std::string& out, std::string_view text, Form form)
{
    switch (form) {
    case Form::Html:
        return append_markup(out, text, true);
    case Form::Xml:
        // Apostrophes stay as they are in this form, so an attribute value written with it has to
        // stand in double quotes.
        return append_markup(out, text, false);
    case Form::Json:
        return append_json(out, text);
    case Form::Shell:
        return append_shell(out, text);
    }
}

// Keeps only well-formed UTF-8 for characters XML 1.0 allows and drops the rest without a
// substitute. append_markup lets control characters other than NUL through, so text that may hold
// them needs this first.
std::string xml_chars(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto const lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        char32_t code = lead;
        if (lead >= 0x80) {
            // Leads 0xC0 and 0xC1 could only begin overlong forms, and those above 0xF4 only
            // values past U+10FFFF. A length of 0 marks the sequence as malformed from here on.
            if (lead >= 0xC2 && lead <= 0xDF)
                length = 2, code = lead & 0x1F;
            else if (lead >= 0xE0 && lead <= 0xEF)
                length = 3, code = lead & 0x0F;
            else if (lead >= 0xF0 && lead <= 0xF4)
                length = 4, code = lead & 0x07;
            else
                length = 0;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC. Past the end
            // of the text a 0 is used, which fails the continuation test, so a cut-off sequence is
            // malformed.
            for (size_t k = 1; length != 0 && k < length; ++k) {
                auto const next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
                if ((next & 0xC0) != 0x80)
                    length = 0;
                else
                    code = (code << 6) | (next & 0x3F);
            }
            // Overlong forms, surrogates and values past U+10FFFF.
            if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))
                || (code >= 0xD800 && code <= 0xDFFF))
                length = 0;
        }
        if (length == 0) {
            // Only the lead is skipped, so a good character right after a broken sequence
            // survives: in E2 82 41 the first two bytes are dropped in turn and "A" is kept.
            ++i;
            continue;
        }
        bool const allowed
            = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code != 0xFFFE && code != 0xFFFF);
        if (allowed)
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string escaped(std::string_view text, Form form)
{
    std::string out;
    // Room for the two quotes of the JSON and shell forms; escapes may still make the string grow.
    out.reserve(text.size() + 2);
    append(out, text, form);
    return out;
}

} // namespace wendle_shared::escape
