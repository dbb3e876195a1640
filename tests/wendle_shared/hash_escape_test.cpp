/*
 * Checks two hashes and the text escapes against fixed expected values, since their results must
 * match what other programs compute or read. The hashes are compared with known results, and
 * SipHash-1-3 is also fed in pieces to show that the split doesn't matter. Backslash escapes are
 * run in both directions and must restore the text, while the markup, JSON and shell forms are
 * only written.
 */
#include "wendle_shared/escape.hpp"
#include "wendle_shared/hash.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hash_escape_tests {

using namespace wendle_shared;

TEST(Fnv, MatchesPublishedVectors)
{
    EXPECT_EQ(hash::fnv1a_64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(hash::fnv1a_64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(hash::fnv1a_64("foobar"), 0x85944171f73967e8ull);
}

// Expected values from PYTHONHASHSEED=0 python3 -c 'print(hash(b"...") % 2**64)',
// whose bytes hash is SipHash-1-3 with zero keys.
TEST(SipHash13, MatchesPythonsBytesHash)
{
    // The bytes 0 to 63, zero included, fill exactly eight of the hash's 8-byte words.
    std::string sixty_four;
    for (int i = 0; i < 64; ++i)
        sixty_four.push_back(static_cast<char>(i));
    struct Case {
        std::string bytes;
        uint64_t hash;
    };
    Case const cases[] = {
        { "a", 4644417185603328019ull },
        { "abcdefgh", 4574395652268504554ull },
        { "hello world, sip", 9205561944928621252ull },
        { "wendle-preview", 552689268453508247ull },
        { std::string("\xff\x00\x01", 3), 10338221113576943397ull },
        { sixty_four, 8493894268803903686ull },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(hash::siphash13(c.bytes), c.hash) << c.bytes;
        // Fed in uneven pieces, the stream hashes the same.
        hash::SipHash13 pieces;
        // Pieces of 1, 2, 3, 4, 5 and then 1 byte again start at 0, 1, 3, 6 and 10, so some
        // straddle an 8-byte word. substr cuts the last one short at the end of the text.
        for (size_t at = 0, step = 1; at < c.bytes.size(); at += step, step = step % 5 + 1)
            pieces.write(std::string_view(c.bytes).substr(at, step));
        EXPECT_EQ(pieces.finish(), c.hash) << c.bytes;
    }
    // Numbers go in as their little-endian bytes.
    EXPECT_EQ(hash::SipHash13 {}.write_u32(0x64636261).write_u32(0x68676665).finish(), 4574395652268504554ull);
    // The lowest byte, 0x61, is “a”, so this number and the two above both spell “abcdefgh” and
    // must give that row's hash.
    EXPECT_EQ(hash::SipHash13 {}.write_u64(0x6867666564636261ull).finish(), 4574395652268504554ull);
}

TEST(Backslashes, WriteAndReadBack)
{
    struct Case {
        std::string text;
        // Characters to escape besides the usual ones: a quote is written as \" only when it is
        // listed here.
        std::string_view also;
        std::string written;
    };
    Case const cases[] = {
        { "plain", "", "plain" },
        { "", "\"", "" },
        { "tab\there\nand \\ back\r", "", "tab\\there\\nand \\\\ back\\r" },
        { "say \"hi\"", "\"", "say \\\"hi\\\"" },
        { "say \"hi\"", "", "say \"hi\"" },
        { std::string("nul\0byte", 8), "", std::string("nul\0byte", 8) },
    };
    for (Case const& c : cases) {
        // Both directions need the same `also`. The zero byte has no escape and passes through as
        // it is.
        EXPECT_EQ(escape::backslashed(c.text, c.also), c.written) << c.text;
        EXPECT_EQ(escape::unbackslashed(c.written, c.also), c.text) << c.written;
    }
}

TEST(Backslashes, RefuseWhatNoWriterMakes)
{
    struct Case {
        char const* text;
        std::string_view also;
    };
    // A backslash with nothing after it, an unknown letter, an escaped quote that `also` doesn't
    // list, and a bare quote that it does list and so should have been escaped.
    Case const cases[] = {
        { "ends with \\", "" },
        { "unknown \\q", "" },
        { "quote \\\" not allowed here", "" },
        { "bare \" quote", "\"" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(escape::unbackslashed(c.text, c.also), std::nullopt) << c.text;
}

TEST(Escape, EachFormWritesWhatItsReaderTakes)
{
    using escape::Form;
    struct Case {
        std::string text;
        Form form;
        std::string written;
    };
    // Past 16 bytes the markup forms look at many bytes at once: the
    // specials sit on either side of such a block's edge.
    std::string const long_text = "0123456789abcde&<>\"'0123456789abcdef'";
    // In long_text the & is byte 15, the last of the first 16, and the < is byte 16, the first of
    // the next. Html turns a zero byte, and Json a byte that isn't UTF-8, into U+FFFD, written EF
    // BF BD. Xml leaves the apostrophe alone. Shell closes the quotes, adds an escaped apostrophe
    // and opens them again.
    Case const cases[] = {
        { "a<b", Form::Xml, "a&lt;b" },
        { "&", Form::Xml, "&amp;" },
        { "\"q\"", Form::Xml, "&quot;q&quot;" },
        { "x>y", Form::Xml, "x&gt;y" },
        { "&lt;", Form::Xml, "&amp;lt;" },
        { "it's", Form::Xml, "it's" },
        { "Tom & Jerry's <b>", Form::Html, "Tom &amp; Jerry&#39;s &lt;b&gt;" },
        { "\"\"", Form::Html, "&quot;&quot;" },
        { "", Form::Html, "" },
        { "caf\u00E9", Form::Html, "caf\u00E9" },
        { std::string("nul\0", 4), Form::Html, "nul\xEF\xBF\xBD" },
        { long_text, Form::Xml, "0123456789abcde&amp;&lt;&gt;&quot;'0123456789abcdef'" },
        { long_text, Form::Html, "0123456789abcde&amp;&lt;&gt;&quot;&#39;0123456789abcdef&#39;" },
        { "", Form::Json, "\"\"" },
        { "say \"hi\" \\ there", Form::Json, "\"say \\\"hi\\\" \\\\ there\"" },
        { "\b\f\n\r\t\x01\x1f", Form::Json, "\"\\b\\f\\n\\r\\t\\u0001\\u001f\"" },
        { "caf\xc3\xa9 \xff", Form::Json, "\"caf\xc3\xa9 \xEF\xBF\xBD\"" },
        { "plain", Form::Shell, "'plain'" },
        { "it's $HOME", Form::Shell, "'it'\\''s $HOME'" },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(escape::escaped(c.text, c.form), c.written) << c.text;
        // Starts with text in it, to show that append adds to the string instead of replacing it.
        std::string appended = "x";
        escape::append(appended, c.text, c.form);
        EXPECT_EQ(appended, "x" + c.written) << c.text;
    }
}

} // namespace hash_escape_tests
