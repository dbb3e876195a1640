/*
 * Turns text in many older encodings into UTF-8, and finds out which encoding an affix file
 * declares. `of_affix` reads the name on the file's SET line and `encoding` maps it through a
 * sorted table of labels to one encoding name. `decode` lets a byte-order mark override that name,
 * and `decode_as` picks the decoder: own code for UTF-8 and UTF-16, a 256-entry table for
 * single-byte encodings, ICU's converter for the others. Bad input doesn't make decoding fail; it
 * shows as U+FFFD in the result.
 */
#include "wendle_spell/charset.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "wendle_shared/utf8.hpp"

namespace wendle_spell::charset {

namespace {

    // Sorted by label, so a lookup is a binary search.
    constexpr auto CHARSET_LABELS = std::to_array<Label>({
        { "866", "IBM866" },
        { "ansi_x3.4-1968", "windows-1252" },
        { "arabic", "ISO-8859-6" },
        { "ascii", "windows-1252" },
        { "asmo-708", "ISO-8859-6" },
        { "big5", "Big5" },
        { "big5-hkscs", "Big5" },
        { "chinese", "GBK" },
        { "cn-big5", "Big5" },
        { "cp1250", "windows-1250" },
        { "cp1251", "windows-1251" },
        { "cp1252", "windows-1252" },
        { "cp1253", "windows-1253" },
        { "cp1254", "windows-1254" },
        { "cp1255", "windows-1255" },
        { "cp1256", "windows-1256" },
        { "cp1257", "windows-1257" },
        { "cp1258", "windows-1258" },
        { "cp819", "windows-1252" },
        { "cp866", "IBM866" },
        { "csbig5", "Big5" },
        { "cseuckr", "EUC-KR" },
        { "cseucpkdfmtjapanese", "EUC-JP" },
        { "csgb2312", "GBK" },
        { "csibm866", "IBM866" },
        { "csiso2022jp", "ISO-2022-JP" },
        { "csiso2022kr", "ISO-2022-KR" },
        { "csiso58gb231280", "GBK" },
        { "csiso88596e", "ISO-8859-6" },
        { "csiso88596i", "ISO-8859-6" },
        { "csiso88598e", "ISO-8859-8" },
        { "csiso88598i", "ISO-8859-8-I" },
        { "csisolatin1", "windows-1252" },
        { "csisolatin2", "ISO-8859-2" },
        { "csisolatin3", "ISO-8859-3" },
        { "csisolatin4", "ISO-8859-4" },
        { "csisolatin5", "windows-1254" },
        { "csisolatin6", "ISO-8859-10" },
        { "csisolatin9", "ISO-8859-15" },
        { "csisolatinarabic", "ISO-8859-6" },
        { "csisolatincyrillic", "ISO-8859-5" },
        { "csisolatingreek", "ISO-8859-7" },
        { "csisolatinhebrew", "ISO-8859-8" },
        { "cskoi8r", "KOI8-R" },
        { "csksc56011987", "EUC-KR" },
        { "csmacintosh", "macintosh" },
        { "csshiftjis", "Shift_JIS" },
        { "cyrillic", "ISO-8859-5" },
        { "dos-874", "windows-874" },
        { "ecma-114", "ISO-8859-6" },
        { "ecma-118", "ISO-8859-7" },
        { "elot_928", "ISO-8859-7" },
        { "euc-jp", "EUC-JP" },
        { "euc-kr", "EUC-KR" },
        { "gb18030", "gb18030" },
        { "gb2312", "GBK" },
        { "gb_2312", "GBK" },
        { "gb_2312-80", "GBK" },
        { "gbk", "GBK" },
        { "greek", "ISO-8859-7" },
        { "greek8", "ISO-8859-7" },
        { "hebrew", "ISO-8859-8" },
        { "hz-gb-2312", "HZ-GB-2312" },
        { "ibm819", "windows-1252" },
        { "ibm866", "IBM866" },
        { "iso-2022-jp", "ISO-2022-JP" },
        { "iso-2022-kr", "ISO-2022-KR" },
        { "iso-8859-1", "windows-1252" },
        { "iso-8859-10", "ISO-8859-10" },
        { "iso-8859-11", "windows-874" },
        { "iso-8859-13", "ISO-8859-13" },
        { "iso-8859-14", "ISO-8859-14" },
        { "iso-8859-15", "ISO-8859-15" },
        { "iso-8859-16", "ISO-8859-16" },
        { "iso-8859-2", "ISO-8859-2" },
        { "iso-8859-3", "ISO-8859-3" },
        { "iso-8859-4", "ISO-8859-4" },
        { "iso-8859-5", "ISO-8859-5" },
        { "iso-8859-6", "ISO-8859-6" },
        { "iso-8859-6-e", "ISO-8859-6" },
        { "iso-8859-6-i", "ISO-8859-6" },
        { "iso-8859-7", "ISO-8859-7" },
        { "iso-8859-8", "ISO-8859-8" },
        { "iso-8859-8-e", "ISO-8859-8" },
        { "iso-8859-8-i", "ISO-8859-8-I" },
        { "iso-8859-9", "windows-1254" },
        { "iso-ir-100", "windows-1252" },
        { "iso-ir-101", "ISO-8859-2" },
        { "iso-ir-109", "ISO-8859-3" },
        { "iso-ir-110", "ISO-8859-4" },
        { "iso-ir-126", "ISO-8859-7" },
        { "iso-ir-127", "ISO-8859-6" },
        { "iso-ir-138", "ISO-8859-8" },
        { "iso-ir-144", "ISO-8859-5" },
        { "iso-ir-148", "windows-1254" },
        { "iso-ir-149", "EUC-KR" },
        { "iso-ir-157", "ISO-8859-10" },
        { "iso-ir-58", "GBK" },
        { "iso8859-1", "windows-1252" },
        { "iso8859-10", "ISO-8859-10" },
        { "iso8859-11", "windows-874" },
        { "iso8859-13", "ISO-8859-13" },
        { "iso8859-14", "ISO-8859-14" },
        { "iso8859-15", "ISO-8859-15" },
        { "iso8859-2", "ISO-8859-2" },
        { "iso8859-3", "ISO-8859-3" },
        { "iso8859-4", "ISO-8859-4" },
        { "iso8859-5", "ISO-8859-5" },
        { "iso8859-6", "ISO-8859-6" },
        { "iso8859-7", "ISO-8859-7" },
        { "iso8859-8", "ISO-8859-8" },
        { "iso8859-9", "windows-1254" },
        { "iso88591", "windows-1252" },
        { "iso885910", "ISO-8859-10" },
        { "iso885911", "windows-874" },
        { "iso885913", "ISO-8859-13" },
        { "iso885914", "ISO-8859-14" },
        { "iso885915", "ISO-8859-15" },
        { "iso88592", "ISO-8859-2" },
        { "iso88593", "ISO-8859-3" },
        { "iso88594", "ISO-8859-4" },
        { "iso88595", "ISO-8859-5" },
        { "iso88596", "ISO-8859-6" },
        { "iso88597", "ISO-8859-7" },
        { "iso88598", "ISO-8859-8" },
        { "iso88599", "windows-1254" },
        { "iso_8859-1", "windows-1252" },
        { "iso_8859-15", "ISO-8859-15" },
        { "iso_8859-1:1987", "windows-1252" },
        { "iso_8859-2", "ISO-8859-2" },
        { "iso_8859-2:1987", "ISO-8859-2" },
        { "iso_8859-3", "ISO-8859-3" },
        { "iso_8859-3:1988", "ISO-8859-3" },
        { "iso_8859-4", "ISO-8859-4" },
        { "iso_8859-4:1988", "ISO-8859-4" },
        { "iso_8859-5", "ISO-8859-5" },
        { "iso_8859-5:1988", "ISO-8859-5" },
        { "iso_8859-6", "ISO-8859-6" },
        { "iso_8859-6:1987", "ISO-8859-6" },
        { "iso_8859-7", "ISO-8859-7" },
        { "iso_8859-7:1987", "ISO-8859-7" },
        { "iso_8859-8", "ISO-8859-8" },
        { "iso_8859-8:1988", "ISO-8859-8" },
        { "iso_8859-9", "windows-1254" },
        { "iso_8859-9:1989", "windows-1254" },
        { "koi", "KOI8-R" },
        { "koi8", "KOI8-R" },
        { "koi8-r", "KOI8-R" },
        { "koi8-u", "KOI8-U" },
        { "koi8_r", "KOI8-R" },
        { "korean", "EUC-KR" },
        { "ks_c_5601-1987", "EUC-KR" },
        { "ks_c_5601-1989", "EUC-KR" },
        { "ksc5601", "EUC-KR" },
        { "ksc_5601", "EUC-KR" },
        { "l1", "windows-1252" },
        { "l2", "ISO-8859-2" },
        { "l3", "ISO-8859-3" },
        { "l4", "ISO-8859-4" },
        { "l5", "windows-1254" },
        { "l6", "ISO-8859-10" },
        { "l9", "ISO-8859-15" },
        { "latin1", "windows-1252" },
        { "latin2", "ISO-8859-2" },
        { "latin3", "ISO-8859-3" },
        { "latin4", "ISO-8859-4" },
        { "latin5", "windows-1254" },
        { "latin6", "ISO-8859-10" },
        { "logical", "ISO-8859-8-I" },
        { "mac", "macintosh" },
        { "macintosh", "macintosh" },
        { "ms_kanji", "Shift_JIS" },
        { "shift-jis", "Shift_JIS" },
        { "shift_jis", "Shift_JIS" },
        { "sjis", "Shift_JIS" },
        { "sun_eu_greek", "ISO-8859-7" },
        { "tis-620", "windows-874" },
        { "unicode-1-1-utf-8", "UTF-8" },
        { "us-ascii", "windows-1252" },
        { "utf-16", "UTF-16LE" },
        { "utf-16be", "UTF-16BE" },
        { "utf-16le", "UTF-16LE" },
        { "utf-8", "UTF-8" },
        { "utf8", "UTF-8" },
        { "visual", "ISO-8859-8" },
        { "windows-1250", "windows-1250" },
        { "windows-1251", "windows-1251" },
        { "windows-1252", "windows-1252" },
        { "windows-1253", "windows-1253" },
        { "windows-1254", "windows-1254" },
        { "windows-1255", "windows-1255" },
        { "windows-1256", "windows-1256" },
        { "windows-1257", "windows-1257" },
        { "windows-1258", "windows-1258" },
        { "windows-31j", "Shift_JIS" },
        { "windows-874", "windows-874" },
        { "windows-949", "EUC-KR" },
        { "x-cp1250", "windows-1250" },
        { "x-cp1251", "windows-1251" },
        { "x-cp1252", "windows-1252" },
        { "x-cp1253", "windows-1253" },
        { "x-cp1254", "windows-1254" },
        { "x-cp1255", "windows-1255" },
        { "x-cp1256", "windows-1256" },
        { "x-cp1257", "windows-1257" },
        { "x-cp1258", "windows-1258" },
        { "x-euc-jp", "EUC-JP" },
        { "x-gbk", "GBK" },
        { "x-mac-cyrillic", "x-mac-cyrillic" },
        { "x-mac-roman", "macintosh" },
        { "x-mac-ukrainian", "x-mac-cyrillic" },
        { "x-sjis", "Shift_JIS" },
        { "x-user-defined", "x-user-defined" },
        { "x-x-big5", "Big5" },
    });

    // Put out for input that has no meaning, so that one bad byte doesn't cost the rest of the
    // text.
    constexpr char32_t REPLACEMENT = 0xFFFD;

    // Vertical tab isn't in the set, so a label with one at its end isn't trimmed and won't be
    // found.
    bool ascii_space(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    }

    // Changes A to Z only and takes no notice of the locale; bytes above 0x7F pass through as they
    // are.
    char ascii_lower(char c)
    {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }

    // A state machine over single bytes. `needed` is how many continuation bytes the current lead
    // calls for (0 between characters), `seen` how many have come, and `lower` and `upper` bound
    // the next one. Well-formed sequences are copied as they stand, and each malformed stretch
    // becomes one U+FFFD.
    std::string decode_utf8(std::string_view bytes)
    {
        std::string out;
        out.reserve(bytes.size());
        char32_t code = 0;
        int needed = 0;
        int seen = 0;
        unsigned lower = 0x80;
        unsigned upper = 0xBF;
        std::size_t start = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            auto const byte = static_cast<unsigned char>(bytes[i]);
            if (needed == 0) {
                // Remembers the lead byte, because the whole sequence is copied from here once its
                // last byte has been accepted.
                start = i;
                if (byte <= 0x7F) {
                    out += static_cast<char>(byte);
                } else if (byte >= 0xC2 && byte <= 0xDF) {
                    needed = 1;
                    code = byte & 0x1F;
                } else if (byte >= 0xE0 && byte <= 0xEF) {
                    // After E0 a second byte below A0 would be an overlong form, and after ED one
                    // above 9F would be a surrogate.
                    lower = byte == 0xE0 ? 0xA0 : 0x80;
                    upper = byte == 0xED ? 0x9F : 0xBF;
                    needed = 2;
                    code = byte & 0x0F;
                } else if (byte >= 0xF0 && byte <= 0xF4) {
                    // After F0 a second byte below 90 would be an overlong form, and after F4 one
                    // above 8F would pass U+10FFFF.
                    lower = byte == 0xF0 ? 0x90 : 0x80;
                    upper = byte == 0xF4 ? 0x8F : 0xBF;
                    needed = 3;
                    code = byte & 0x07;
                } else {
                    // Reached by a continuation byte without a lead, by C0 and C1, and by F5 to
                    // FF.
                    wendle_shared::utf8::append(out, REPLACEMENT);
                }
                continue;
            }
            if (byte < lower || byte > upper) {
                // The byte that broke the sequence starts afresh.
                needed = seen = 0;
                code = 0;
                lower = 0x80;
                upper = 0xBF;
                wendle_shared::utf8::append(out, REPLACEMENT);
                // Undoes the loop's step so that the same byte is read again, now as a first byte:
                // E2 82 41 gives U+FFFD and then 'A'. A lead came before it, so i is at least 1,
                // and with `needed` at 0 the second reading uses the byte up.
                --i;
                continue;
            }
            // The narrower range holds for the second byte alone; later ones may be anything from
            // 80 to BF.
            lower = 0x80;
            upper = 0xBF;
            code = (code << 6) | (byte & 0x3F);
            if (++seen < needed)
                continue;
            out.append(bytes.substr(start, i + 1 - start));
            needed = seen = 0;
            code = 0;
        }
        // A sequence cut off by the end of the input gives one U+FFFD, however many of its bytes
        // were there.
        if (needed != 0)
            wendle_shared::utf8::append(out, REPLACEMENT);
        return out;
    }

    // Reads two bytes at a time and joins surrogate pairs. `lead` holds a high surrogate until the
    // next unit shows whether its partner follows.
    std::string decode_utf16(std::string_view bytes, bool big_endian)
    {
        std::string out;
        out.reserve(bytes.size());
        std::optional<char16_t> lead;
        // Reads bytes i and i + 1, so the caller must make sure that both exist.
        auto unit_at = [&](std::size_t i) {
            auto const a = static_cast<unsigned char>(bytes[i]);
            auto const b = static_cast<unsigned char>(bytes[i + 1]);
            return static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
        };
        std::size_t i = 0;
        for (; i + 1 < bytes.size(); i += 2) {
            char16_t const unit = unit_at(i);
            if (lead) {
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    // Each half carries ten bits above the first 0x10000 code points: D83D DE00
                    // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                    char32_t const code = 0x10000 + ((static_cast<char32_t>(*lead) - 0xD800) << 10) + (unit - 0xDC00);
                    wendle_shared::utf8::append(out, code);
                    lead.reset();
                    continue;
                }
                // The waiting surrogate got no partner and is replaced. The current unit is still
                // unused and goes on to the tests below, where it may itself become the new lead.
                wendle_shared::utf8::append(out, REPLACEMENT);
                lead.reset();
            }
            if (unit >= 0xD800 && unit <= 0xDBFF)
                lead = unit;
            else if (unit >= 0xDC00 && unit <= 0xDFFF)
                wendle_shared::utf8::append(out, REPLACEMENT);
            else
                wendle_shared::utf8::append(out, unit);
        }
        // The input ended on a lone high surrogate or on an odd byte. If both happen, they share
        // one U+FFFD.
        if (lead || i < bytes.size())
            wendle_shared::utf8::append(out, REPLACEMENT);
        return out;
    }

    // Lets a unique_ptr own the converter, so it is closed on every way out of the functions that
    // hold one.
    struct ConverterCloser {
        void operator()(UConverter* c) const { ucnv_close(c); }
    };
    using Converter = std::unique_ptr<UConverter, ConverterCloser>;

    // The converter's name in ICU's data for an encoding that has one.
    char const* icu_name(std::string_view encoding)
    {
        // The two encodings map bytes alike and differ only in the order in which Hebrew text is
        // stored, which plays no part in decoding.
        if (encoding == "ISO-8859-8-I")
            return "ISO-8859-8";
        // Under this label browsers read the larger windows-949 set, which contains EUC-KR.
        if (encoding == "EUC-KR")
            return "windows-949";
        // The variant with the Hong Kong characters, matching the table above, which gives
        // "big5-hkscs" the same encoding as "big5".
        if (encoding == "Big5")
            return "Big5-HKSCS";
        if (encoding == "HZ-GB-2312")
            return "HZ";
        // Not a failure: null tells `open_converter` to use the encoding's own name.
        return nullptr;
    }

    // Gives null when ICU can't open a converter of that name; `decode_as` then reads the bytes as
    // UTF-8.
    Converter open_converter(std::string_view encoding)
    {
        // ICU takes a zero-terminated name, which a string_view doesn't promise, hence the copy.
        std::string name(encoding);
        if (char const* other = icu_name(encoding))
            name = other;
        UErrorCode status = U_ZERO_ERROR;
        Converter converter(ucnv_open(name.c_str(), &status));
        if (U_FAILURE(status))
            return nullptr;
        return converter;
    }

    // Whether each byte stands for one character, so that a table of 256 entries can decode it.
    // Pass the encoding's name and not ICU's name for it: EUC-KR is rightly refused here, but its
    // ICU name, windows-949, would match the "windows-" prefix although its characters can take
    // two bytes.
    bool single_byte(std::string_view encoding)
    {
        return encoding == "IBM866" || encoding.starts_with("ISO-8859-") || encoding.starts_with("KOI8-")
            || encoding == "macintosh" || encoding == "x-mac-cyrillic" || encoding.starts_with("windows-");
    }

    // Where ICU's tables and the browsers' tables part ways.
    struct Patch {
        std::string_view encoding;
        unsigned char byte;
        char32_t code;
    };
    // Entered last in `byte_table`, so an entry here wins over what ICU gave for that byte.
    constexpr auto CHARSET_PATCHES = std::to_array<Patch>({
        { "KOI8-U", 0xAE, 0x045E },
        { "KOI8-U", 0xBE, 0x040E },
    });

    // Each byte's character; none where the byte means nothing.
    std::array<std::optional<char32_t>, 256> byte_table(std::string_view encoding, UConverter* converter)
    {
        // Starts with no byte having a meaning; a `continue` below leaves its entry that way.
        std::array<std::optional<char32_t>, 256> table {};
        for (unsigned byte = 0; byte < 256; ++byte) {
            // Each byte is tried by itself, so nothing an earlier one left in the converter may
            // carry over.
            ucnv_reset(converter);
            UErrorCode status = U_ZERO_ERROR;
            // With the stop callback an unmapped byte ends in an error. ICU's default callback
            // would write a substitute, which could pass for a real mapping. The setting stays on
            // the converter, which `decode_as` doesn't use for anything else afterwards.
            ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
            char const in = static_cast<char>(byte);
            char const* source = &in;
            std::array<UChar, 4> units {};
            UChar* target = units.data();
            // The flush argument is true because the one byte is the whole input: a byte that only
            // begins a longer sequence is then reported as an error and not kept for later.
            ucnv_toUnicode(converter, &target, units.data() + units.size(), &source, &in + 1, nullptr, true, &status);
            auto const count = target - units.data();
            // Besides errors, this drops a byte whose result is a substitute: U+FFFD, or U+001A,
            // which ICU uses as a substitute for some encodings. Byte 0x1A itself may give U+001A.
            if (U_FAILURE(status) || count != 1 || units[0] == 0xFFFD || (units[0] == 0x1A && byte != 0x1A))
                continue;
            table[byte] = units[0];
        }
        // The browsers' windows tables give each byte of the C1 range that
        // means nothing the control character of that number.
        if (encoding.starts_with("windows-")) {
            for (unsigned byte = 0x80; byte < 0xA0; ++byte) {
                // Fills gaps only. In windows-1252 byte 0x80 keeps its euro sign, while a byte
                // such as 0x81, if ICU gave it nothing, becomes U+0081.
                if (!table[byte])
                    table[byte] = byte;
            }
        }
        for (Patch const& patch : CHARSET_PATCHES) {
            if (patch.encoding == encoding)
                table[patch.byte] = patch.code;
        }
        return table;
    }

    std::string decode_single(std::string_view bytes, std::string_view encoding, UConverter* converter)
    {
        // Building the table takes 256 small conversions on each call; after that every byte of
        // the text costs one lookup.
        auto const table = byte_table(encoding, converter);
        std::string out;
        out.reserve(bytes.size());
        for (char const c : bytes) {
            // Where char is signed, a byte above 0x7F would be a negative index without the cast.
            std::optional<char32_t> const code = table[static_cast<unsigned char>(c)];
            wendle_shared::utf8::append(out, code.value_or(REPLACEMENT));
        }
        return out;
    }

    // Decodes the encodings whose characters may take several bytes. ICU converts to UTF-16, and
    // `decode_utf16` makes UTF-8 of that, so unpaired surrogates are dealt with in one place.
    std::string decode_icu(std::string_view bytes, UConverter* converter)
    {
        UErrorCode status = U_ZERO_ERROR;
        // A malformed sequence becomes one U+FFFD, as ICU substitutes it.
        UChar const replacement = 0xFFFD;
        ucnv_setSubstString(converter, &replacement, 1, &status);
        // ICU functions return at once when handed a status that is already a failure, so the
        // status is cleared before the conversion.
        status = U_ZERO_ERROR;
        // Room for two UTF-16 units per input byte and 16 more, as one call has to take the whole
        // result.
        std::u16string units(bytes.size() * 2 + 16, u'\0');
        auto* target = reinterpret_cast<UChar*>(units.data());
        char const* source = bytes.data();
        ucnv_toUnicode(
            converter, &target, target + units.size(), &source, bytes.data() + bytes.size(), nullptr, true, &status);
        // ICU has moved `target` past the last unit it wrote; the zeros after it are cut off so
        // they don't become characters.
        units.resize(static_cast<std::size_t>(target - reinterpret_cast<UChar*>(units.data())));
        std::string little;
        little.reserve(units.size() * 2);
        for (char16_t const unit : units) {
            // Low byte first, to agree with the `false` given to `decode_utf16` below, whatever
            // the byte order of the host.
            little += static_cast<char>(unit & 0xFF);
            little += static_cast<char>(unit >> 8);
        }
        return decode_utf16(little, false);
    }

} // namespace

// The table has static storage, so the span and the texts in it stay valid for the whole run.
std::span<Label const> labels()
{
    return CHARSET_LABELS;
}

// Maps a label in any ASCII case, with or without white space around it, to its encoding: " Latin1
// " gives "windows-1252". The result views a literal in the table and so outlives `label`. An
// empty or unknown label gives none.
std::optional<std::string_view> encoding(std::string_view label)
{
    while (!label.empty() && ascii_space(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && ascii_space(label.back()))
        label.remove_suffix(1);
    std::string lower(label);
    std::ranges::transform(lower, lower.begin(), ascii_lower);
    // Relies on the table being in byte order, where '_' comes after the digits but before the
    // small letters: "gb2312", "gb_2312", "gbk". An entry added out of place could make labels
    // impossible to find without any error.
    auto const found = std::ranges::lower_bound(CHARSET_LABELS, std::string_view(lower), {}, &Label::first);
    // lower_bound gives the first label that isn't less than the one sought, so an unknown label
    // lands on a neighbour or on the end.
    if (found == CHARSET_LABELS.end() || found->first != lower)
        return std::nullopt;
    return found->second;
}

// Works on the raw bytes, since the encoding is what it is looking for; the keyword and the usual
// labels are ASCII. The first SET line with a value or blank after the keyword decides, and
// without one the answer is UTF-8.
std::string_view of_affix(std::string_view aff)
{
    // A mark left in place would keep a SET on the first line from being at the line's start.
    if (aff.starts_with("\xEF\xBB\xBF"))
        aff.remove_prefix(3);
    while (!aff.empty()) {
        std::size_t const end = aff.find('\n');
        std::string_view const line = aff.substr(0, end);
        // Moves on before the line is examined, so each `continue` below goes to the next line. A
        // last line without a newline leaves `aff` empty and ends the loop.
        aff = end == std::string_view::npos ? std::string_view() : aff.substr(end + 1);
        // The keyword must be in capitals at the very start of the line, and a bare "SET" is
        // passed over.
        if (line.size() <= 3 || !line.starts_with("SET"))
            continue;
        char const fourth = line[3];
        // Without a blank after it, SET is only the beginning of a longer word.
        if (fourth != '\t' && fourth != '\f' && fourth != '\r' && fourth != ' ')
            continue;
        // Trimming also removes the '\r' of a CRLF line end. A line of "SET" and '\r' alone leaves
        // an empty label, which the table doesn't hold, so the answer is UTF-8.
        std::string label(wendle_shared::utf8::trim(decode_utf8(line.substr(3))));
        std::ranges::transform(label, label.begin(), ascii_lower);
        // Comes after the lowering because the prefix is compared in small letters.
        // "microsoft-cp1251" loses ten characters and becomes "cp1251", which the table maps to
        // windows-1251.
        if (label.starts_with("microsoft-"))
            label.erase(0, 10);
        // The table knows only the hyphenated form, so "tis620-2533" becomes "tis-620" and then
        // windows-874.
        if (label.starts_with("tis620"))
            label = "tis-620";
        // An unknown name also settles the matter, as UTF-8; later SET lines aren't read.
        return encoding(label).value_or("UTF-8");
    }
    return "UTF-8";
}

// Takes an encoding name as the table spells it, case included, not a label, and doesn't look for
// a byte-order mark.
std::string decode_as(std::string_view bytes, std::string_view encoding)
{
    if (encoding == "UTF-8")
        return decode_utf8(bytes);
    if (encoding == "UTF-16LE")
        return decode_utf16(bytes, false);
    if (encoding == "UTF-16BE")
        return decode_utf16(bytes, true);
    if (encoding == "x-user-defined") {
        std::string out;
        for (char const c : bytes) {
            auto const byte = static_cast<unsigned char>(c);
            // Bytes from 0x80 up go to a private-use range: 0x80 becomes U+F780 and 0xFF becomes
            // U+F7FF.
            wendle_shared::utf8::append(out, byte < 0x80 ? char32_t(byte) : char32_t(0xF780 + byte - 0x80));
        }
        return out;
    }
    Converter const converter = open_converter(encoding);
    if (!converter)
        return decode_utf8(bytes);
    // Tested before the general ICU path, because only the byte table applies the patches and the
    // filled-in control characters.
    if (single_byte(encoding))
        return decode_single(bytes, encoding, converter.get());
    return decode_icu(bytes, converter.get());
}

// A byte-order mark outweighs `encoding` and is left out of the result, so bytes that begin with
// FF FE are read as UTF-16LE even when the name says windows-1252.
std::string decode(std::string_view bytes, std::string_view encoding)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return decode_utf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE"))
        return decode_utf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF"))
        return decode_utf16(bytes.substr(2), true);
    return decode_as(bytes, encoding);
}

} // namespace wendle_spell::charset
