/*
 * Checks UTF-8 decoding, boundaries, validity and white space, then case mapping and display
 * width. Malformed bytes are the main theme: decoding never fails but yields replacement
 * characters, and the other functions must split the text at the same places as decoding does.
 * White space is compared with ICU, which serves as the reference.
 */
#include "wendle_shared/unicode.hpp"
#include "wendle_shared/utf8.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

namespace utf8_tests {

using namespace wendle_shared;

TEST(Utf8, DecodesMalformedBytesAsOneReplacementPerMaximalPrefix)
{
    struct Case {
        std::string_view text;
        char32_t code_point;
        size_t length;
    };
    // The length says how far a reader moves on. A second byte outside the lead's range isn't part
    // of a valid prefix: E0 needs A0 to BF next, so E0 80 AF gives up only its first byte, while
    // E6 97 is a good beginning and goes as two.
    Case const cases[] = {
        { "a", U'a', 1 },
        { "\xC3\xA9", U'é', 2 },
        { "\xE6\x97\xA5", U'日', 3 },
        { "\xF0\x9F\x98\x80", U'😀', 4 },
        { "\xC3", utf8::REPLACEMENT, 1 }, // cut off at the end
        { "\xE6\x97", utf8::REPLACEMENT, 2 }, // cut off after a valid prefix
        { "\xE6\x97x", utf8::REPLACEMENT, 2 }, // interrupted
        { "\xC0\xAF", utf8::REPLACEMENT, 1 }, // overlong lead
        { "\xE0\x80\xAF", utf8::REPLACEMENT, 1 }, // overlong three-byte form
        { "\xED\xA0\x80", utf8::REPLACEMENT, 1 }, // surrogate
        { "\xF4\x90\x80\x80", utf8::REPLACEMENT, 1 }, // past U+10FFFF
        { "\x80", utf8::REPLACEMENT, 1 },
        { "\xFF", utf8::REPLACEMENT, 1 },
    };
    for (auto const& c : cases) {
        auto decoded = utf8::decode(c.text, 0);
        EXPECT_EQ(decoded.code_point, c.code_point) << testing::PrintToString(c.text);
        EXPECT_EQ(decoded.length, c.length) << testing::PrintToString(c.text);
    }
}

TEST(Utf8, BoundariesAndBackwardDecodingAgreeWithForwardScan)
{
    // The characters start at 0, 1, 3, 6, 10, 11 and 13, and the text ends at 14. Offset 10 is a
    // stray continuation byte and 11 a sequence cut short by the z.
    std::string_view text = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\x80\xE6\x97z";
    std::vector<size_t> forward;
    for (size_t at = 0; at < text.size(); at += utf8::decode(text, at).length)
        forward.push_back(at);
    // The end of the text counts as a boundary too, which is why the loop below runs up to and
    // including size().
    forward.push_back(text.size());
    for (size_t at = 0; at <= text.size(); ++at) {
        bool expected = std::find(forward.begin(), forward.end(), at) != forward.end();
        EXPECT_EQ(utf8::is_char_boundary(text, at), expected) << at;
    }
    for (size_t i = 1; i < forward.size(); ++i) {
        auto back = utf8::decode_before(text, forward[i]);
        // Going back from 13 must give length 2, the same broken piece the forward scan took from
        // 11.
        EXPECT_EQ(back.length, forward[i] - forward[i - 1]) << forward[i];
    }
    EXPECT_EQ(utf8::count_chars(text), forward.size() - 1);
    EXPECT_EQ(utf8::code_points(text),
        (std::u32string { U'a', U'\u00e9', U'\u65e5', U'\U0001F600', utf8::REPLACEMENT, utf8::REPLACEMENT, U'z' }));
    EXPECT_FALSE(utf8::is_valid(text));
    // A replacement character properly encoded in the text is valid; only malformed bytes make
    // is_valid false.
    EXPECT_TRUE(utf8::is_valid("plain \xEF\xBF\xBD text"));
}

TEST(Utf8, ValidityDoesNotDependOnWhereALongRunOfAsciiEnds)
{
    // The check skips ASCII a word at a time: whatever follows a run of any
    // length, and a run ending the text, must still be judged byte by byte.
    struct Case {
        std::string_view after;
        bool valid;
    };
    Case const cases[] = {
        { "", true },
        { "\xC3\xA9", true },
        { "\xF0\x9F\x98\x80z", true },
        { "\xFF", false },
        { "\xE6\x97", false },
        { "\xC3\xA9\x80", false },
        { "\xED\xA0\x80", false },
    };
    for (Case const& c : cases) {
        // With words of eight bytes, 0 to 17 puts the ending at every offset within a word and
        // beyond two whole words.
        for (size_t run = 0; run <= 17; ++run) {
            std::string const text = std::string(run, 'a') + std::string(c.after);
            EXPECT_EQ(utf8::is_valid(text), c.valid) << run << " then " << c.after.size() << " bytes";
            // The trailing run turns a sequence cut off at the end into one interrupted by ASCII,
            // and lets skipping resume after it.
            EXPECT_EQ(utf8::is_valid(text + std::string(run, 'b')), c.valid) << run;
        }
    }
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly)
{
    EXPECT_EQ(utf8::trim("\xE3\x80\x80 \t a b \xC2\xA0\n"), "a b");
    // The literal is split because a is a hexadecimal digit and would otherwise be read as part of
    // the escape \x8B.
    EXPECT_EQ(utf8::trim("\xE2\x80\x8B"
                         "a"),
        "\xE2\x80\x8B"
        "a"); // zero-width space isn't White_Space
    std::string_view nel = " \xC2\x85 ";
    EXPECT_EQ(utf8::trim(nel), "");
}

TEST(Utf8, WhiteSpaceIsIcusOverEveryCodePoint)
{
    // The one test of blankness every reader of a title or name shares.
    std::size_t spaces = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        bool const icu = u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
        // ASSERT stops at the first difference, where EXPECT could report over a million.
        ASSERT_EQ(utf8::is_white_space(c), icu) << std::hex << static_cast<unsigned>(c);
        spaces += icu;
    }
    // The count is pinned as well, so a change in ICU's own table would be noticed even if both
    // sides agreed.
    EXPECT_EQ(spaces, 25u);
}

TEST(Unicode, FullLowerCaseAndWidths)
{
    // Lower-casing can lengthen text: İ becomes i followed by the combining dot U+0307, bytes CC
    // 87.
    EXPECT_EQ(unicode::to_lower("İpek ÀB"), "i\xCC\x87pek àb");
    EXPECT_EQ(unicode::to_lower("a\xFF"), "a\xEF\xBF\xBD");
    EXPECT_EQ(unicode::to_upper("Épingles, straße"), "ÉPINGLES, STRASSE");
    EXPECT_EQ(unicode::to_upper("a\xFF"), "A\xEF\xBF\xBD");
    EXPECT_EQ(unicode::fold_case("Straße"), "strasse");
    EXPECT_TRUE(unicode::is_alphanumeric(U'é'));
    EXPECT_TRUE(unicode::is_alphanumeric(U'٣'));
    EXPECT_FALSE(unicode::is_alphanumeric(U'_'));
    EXPECT_EQ(unicode::display_width("日本"), 4u);
    // The combining accent takes no column of its own, so two code points have width 1.
    EXPECT_EQ(unicode::display_width("e\xCC\x81"), 1u);
    EXPECT_EQ(unicode::display_width("😀"), 2u);
}

} // namespace utf8_tests
