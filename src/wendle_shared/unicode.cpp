/*
 * Changes the case of UTF-8 texts and measures them in display columns, with ICU supplying the
 * Unicode data. The case functions answer ASCII texts without ICU and send the rest through
 * `convert`, which repairs malformed bytes and then runs the ICU mapping it was handed. Widths are
 * found per code point, so joined sequences aren't measured as one unit.
 */
#include "wendle_shared/unicode.hpp"

#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <memory>

namespace wendle_shared::unicode {

namespace {

    // ICU rejects malformed input; replace it first so callers never lose a text.
    std::string well_formed(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        for (size_t at = 0; at < text.size();) {
            auto decoded = utf8::decode(text, at);
            utf8::append(out, decoded.code_point);
            at += decoded.length;
        }
        return out;
    }

    bool is_ascii(std::string_view text)
    {
        for (char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        }
        return true;
    }

    template<typename Convert> std::string convert(std::string_view text, Convert convert_with)
    {
        std::string input = is_ascii(text) ? std::string(text) : well_formed(text);
        UErrorCode status = U_ZERO_ERROR;
        // The empty locale name selects the root locale, so language rules such as the Turkish
        // dotless i don't apply.
        std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map(ucasemap_open("", 0, &status), ucasemap_close);
        if (U_FAILURE(status))
            return input;
        // Mappings can lengthen a text, so there is room for half as much again. If that is too
        // little, ICU reports the length it needs and the second attempt has exactly that; a
        // missing terminating zero is only a warning.
        std::string out(input.size() + input.size() / 2 + 8, '\0');
        for (int attempt = 0; attempt < 2; ++attempt) {
            status = U_ZERO_ERROR;
            int32_t length = convert_with(map.get(), out.data(), static_cast<int32_t>(out.size()), input.data(),
                static_cast<int32_t>(input.size()), &status);
            // Comes before the U_FAILURE test, which counts an overflow as a failure too.
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                out.assign(static_cast<size_t>(length), '\0');
                continue;
            }
            if (U_FAILURE(status))
                return input;
            out.resize(static_cast<size_t>(length));
            return out;
        }
        return input;
    }

} // namespace

std::string to_lower(std::string_view text)
{
    // Lowering and folding ASCII in the root locale is plain ASCII lowering;
    // most texts matched on every keystroke are ASCII and skip ICU.
    if (is_ascii(text))
        return ascii::lower(text);
    return convert(text, ucasemap_utf8ToLower);
}

std::string to_upper(std::string_view text)
{
    if (is_ascii(text))
        return ascii::upper(text);
    return convert(text, ucasemap_utf8ToUpper);
}

std::string fold_case(std::string_view text)
{
    if (is_ascii(text))
        return ascii::lower(text);
    return convert(text, ucasemap_utf8FoldCase);
}

bool is_alphanumeric(char32_t c)
{
    auto cp = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC))
        return true;
    // Numbers that aren't alphabetic are found by category: '½' is No and passes here.
    auto category = u_charType(cp);
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool is_alphabetic(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

int char_width(char32_t c)
{
    auto cp = static_cast<UChar32>(c);
    if (c == 0)
        return 0;
    auto category = u_charType(cp);
    // Hangul medial vowels and final consonants (U+1160 to U+11FF) draw inside the syllable their
    // leading consonant began, so they add no column.
    if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR || c == 0x200B
        || (c >= 0x1160 && c <= 0x11FF))
        return 0;
    auto width = u_getIntPropertyValue(cp, UCHAR_EAST_ASIAN_WIDTH);
    if (width == U_EA_WIDE || width == U_EA_FULLWIDTH)
        return 2;
    // Regional indicators, the halves of flags, are neutral in East Asian width and get their 2
    // here.
    if (u_hasBinaryProperty(cp, UCHAR_EMOJI_PRESENTATION))
        return 2;
    return 1;
}

size_t display_width(std::string_view text)
{
    size_t width = 0;
    for (size_t at = 0; at < text.size();) {
        // A malformed sequence is measured as U+FFFD, one column.
        auto decoded = utf8::decode(text, at);
        width += static_cast<size_t>(char_width(decoded.code_point));
        at += decoded.length;
    }
    return width;
}

} // namespace wendle_shared::unicode
