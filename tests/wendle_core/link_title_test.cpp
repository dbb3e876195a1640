/*
 * Checks the route from a page's HTML to a Markdown link: entity decoding, white space collapsing,
 * meta lookup, the choice of a title, and the writing of the link. Each step is pinned by tables
 * of input and expected output. The written link is also parsed back with the CommonMark parser,
 * so writer and reader are held to the same rules. The tests share no state and can run in any
 * order.
 */
#include "wendle_core/link_title.hpp"

#include "wendle_core/markdown/parse_adapter.hpp"

#include "commonmark/parser.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace link_title_tests {

using namespace wendle_core::link_title;

struct TextCase {
    char const* input;
    char const* expected;
};

TEST(LinkTitle, DecodesOneLevelAndLeavesTheRest)
{
    // Decoding is one pass whose output is not read again, so a doubly escaped ampersand loses one
    // level only. What cannot be decoded stays as written: a missing semicolon, an unknown name, a
    // surrogate such as D800, or a number past 10FFFF. Names are case-sensitive, and a plus sign
    // before the digits is accepted while a minus is not. In "&&lt;" the first ampersand fails and
    // reading resumes at the very next character, so the entity behind it is still found.
    const TextCase cases[] = {
        { "&amp;amp;", "&amp;" },
        { "&copy", "&copy" },
        { "&copy;&reg;&trade;", "\u00A9\u00AE\u2122" },
        { "&#x1F600;", "\U0001F600" },
        { "&#X1f600;", "\U0001F600" },
        { "&#xD800;", "&#xD800;" },
        { "&#x110000;", "&#x110000;" },
        { "&#65;", "A" },
        { "&#+65;", "A" },
        { "&#x+41;", "A" },
        { "&#-65;", "&#-65;" },
        { "&#;", "&#;" },
        { "&#x;", "&#x;" },
        { "&#12a;", "&#12a;" },
        { "&;", "&;" },
        { "&AMP;", "&AMP;" },
        { "&nbsp;&nbsp;Hello", "  Hello" },
        { "&hellip;&middot;&bull;", "\u2026\u00B7\u2022" },
        { "&lsquo;&rsquo;&ldquo;&rdquo;&ndash;&mdash;", "\u2018\u2019\u201C\u201D\u2013\u2014" },
        { "a & b; c", "a & b; c" },
        { "&verylongname;", "&verylongname;" },
        { "&&lt;", "&<" },
        { "tail &", "tail &" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(decode(c.input), c.expected) << c.input;
}

TEST(LinkTitle, CollapsesUnicodeWhiteSpace)
{
    // A run of white space of any length or mix becomes one plain space, and runs at the ends
    // vanish. No-break, em and ideographic spaces and the line separator count too, so a text made
    // only of those collapses to the empty string.
    const TextCase cases[] = {
        { "  Hello  ", "Hello" },
        { "a\t\n b", "a b" },
        { "a\u00A0\u2003b\u3000", "a b" },
        { " \u2028 ", "" },
        { "", "" },
        { "caf\u00E9 au lait", "caf\u00E9 au lait" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(collapse(c.input), c.expected) << c.input;
}

TEST(LinkTitle, ReadsMetaContent)
{
    struct Case {
        char const* html;
        char const* key;
        // nullopt means that no tag had both the key and a content attribute; an empty string
        // means the content was found but holds nothing.
        std::optional<std::string> expected;
    };
    // The value comes back raw, with entities undecoded and outer spaces kept, so decoding and
    // collapsing are left to the caller. Tag, attribute and key names match in any case, and the
    // key may stand in either name or property. With two content attributes the first wins. A
    // slash separates attributes after the tag name but belongs to an unquoted value, hence "v/".
    const Case cases[] = {
        { "<META PROPERTY='og:title' CONTENT=Hello>", "og:title", "Hello" },
        { "<meta name=\"OG:Title\" content=\" Raw &amp; \">", "og:title", " Raw &amp; " },
        { "<meta content=\"first\" property=\"og:title\" content=\"second\">", "og:title", "first" },
        // The first tag has no content: the search goes on to the next one.
        { "<meta property=og:title><meta property=og:title content=b>", "og:title", "b" },
        { "<meta property=\"twitter:title\" content=x>", "og:title", std::nullopt },
        // A bare "=" ends the attributes; what follows is not read.
        { "<meta = property=og:title content=x>", "og:title", std::nullopt },
        // An unclosed quote runs to the end of the tag, which the next '>' ends.
        { "<meta property=og:title content=\"a>b\">", "og:title", "a" },
        { "<meta/property=og:title content=v/>", "og:title", "v/" },
        { "<meta property = og:title content = 'spaced'>", "og:title", "spaced" },
        { "<meta property=og:title content=>", "og:title", "" },
        { "<meta property=og:title content", "og:title", "" },
        { "no tags at all", "og:title", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(meta_content(c.html, c.key), c.expected) << c.html;
}

TEST(LinkTitle, PageTitles)
{
    struct Case {
        char const* html;
        char const* host;
        std::optional<std::string> expected;
    };
    // A part after or before a separator is dropped when it equals a label of the host or the
    // decoded, trimmed og:site_name. Labels compare whole: SITE does not match sites.com, so that
    // title stays. Dropping repeats, so "News - Site - Site" ends as "News", but a title that is
    // nothing except the site name is kept. An empty or blank title element falls back to og:title
    // or twitter:title, while an unclosed one yields nothing.
    const Case cases[] = {
        { "<title>Example Domain | Example</title>", "www.example.com", "Example Domain" },
        { "<title>Example | Example Domain</title>", "www.example.com", "Example Domain" },
        { "<title>Example</title>", "www.example.com", "Example" },
        { "<title>News - Site - Site</title>", "site.com", "News" },
        { "<title>News \u2014 SITE</title>", "www.shop.sites.com", "News \u2014 SITE" },
        { "<title>News \u2014 shop</title>", "www.shop.com", "News" },
        { "<title>Article \u00B7 wiki</title>", "en.wiki.org", "Article" },
        { "<title>Article | cc</title>", "a.bb.cc.com", "Article" },
        { "<title>Article | Daily</title><meta property=og:site_name content=' Daily '>", "localhost", "Article" },
        { "<title>Post \u2013 Blog &amp; Co</title><meta property=og:site_name content='Blog &amp; Co'>", "x.io",
            "Post" },
        { "<TITLE lang=en>  Tom &amp; Jerry\n</TITLE>", "host", "Tom & Jerry" },
        { "<title><b>Bold</b></title>", "host", "<b>Bold</b>" },
        { "<title></title><meta property=og:title content='From og'>", "host", "From og" },
        { "<title> &nbsp; </title><meta name=twitter:title content='From twitter'>", "host", "From twitter" },
        { "<titles>x</titles><title>Later</title>", "host", std::nullopt },
        { "<title>Unclosed", "host", std::nullopt },
        { "<title", "host", std::nullopt },
        { "<html><body>nothing</body></html>", "example.com", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(page_title(c.html, c.host), c.expected) << c.html;
}

TEST(LinkTitle, LongTitlesAreCutAt200Characters)
{
    // Each é takes two bytes in UTF-8, so a limit counted in bytes would cut at half the length
    // and fail here. Index 199 is the 200th character.
    std::string long_title;
    for (int i = 0; i < 250; ++i)
        long_title += (i == 199) ? " " : "\u00E9";
    auto title = page_title("<title>" + long_title + "</title>", "");
    // Stops the test here on nullopt, since title is dereferenced below.
    ASSERT_TRUE(title);
    // Character 200 is a space, which the cut drops before the ellipsis.
    std::string expected;
    for (int i = 0; i < 199; ++i)
        expected += "\u00E9";
    EXPECT_EQ(*title, expected + "\u2026");

    // The limit is inclusive: exactly 200 characters pass through with no ellipsis.
    std::string exact(200, 'a');
    EXPECT_EQ(page_title("<title>" + exact + "</title>", ""), exact);
}

TEST(LinkTitle, TitledLinks)
{
    struct Case {
        char const* title;
        char const* address;
        char const* expected;
    };
    // A destination is written bare when it can be, and in angle brackets when it holds spaces,
    // control characters, angle brackets or parentheses that do not nest. ")(" has equal counts
    // but closes before it opens, so it needs the brackets. Line breaks fit neither form and are
    // percent-encoded. An ampersand is escaped only where it would read as an entity: "&b=2"
    // stays, "&amp;b" does not. In titles the asterisks are left alone, so emphasis survives.
    const Case cases[] = {
        { "Page", "p/a_(b)", "[Page](p/a_(b))" },
        { "Page", "p/a_b)", "[Page](<p/a_b)>)" },
        { "Page", "p/a_)(b", "[Page](<p/a_)(b>)" },
        { "Page", "p/(a", "[Page](<p/(a>)" },
        { "Page", "p/a b", "[Page](<p/a b>)" },
        { "Page", "p/<a>", "[Page](<p/\\<a\\>>)" },
        { "See [1]", "https://x.org", "[See \\[1\\]](https://x.org)" },
        { "a\\b *c*", "u", "[a\\\\b *c*](u)" },
        { "Two\nlines", "u", "[Two lines](u)" },
        { "Page", "https://x.org/?a=1&b=2", "[Page](https://x.org/?a=1&b=2)" },
        { "Page", "https://x.org/?a&amp;b", "[Page](https://x.org/?a\\&amp;b)" },
        { "Page", "C:\\dir\\(x)", "[Page](C:\\\\dir\\\\(x))" },
        { "Page", "a\tb", "[Page](<a\tb>)" },
        { "Page", "a\x7f", "[Page](<a\x7f>)" },
        { "Page", "a\nb\r", "[Page](<a%0Ab%0D>)" },
        { "Page", "", "[Page]()" },
        { "`code` $x$ <b>", "u", "[\\`code\\` \\$x\\$ \\<b>](u)" },
        { "^1]: x", "u", "[\\^1\\]: x](u)" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(titled_link(c.title, c.address), c.expected) << c.title << " " << c.address;
}

/// The destination of the link a note reads in `markdown`, when the whole
/// of it is one link.
std::optional<std::string> read_back(std::string const& markdown)
{
    commonmark::Parser parser(wendle_core::markdown::parse::note_options(true));
    auto parsed = parser.parse(markdown);
    for (auto const& event : parsed.events) {
        if (event.kind != commonmark::EventKind::Start || event.tag != commonmark::Tag::Link)
            continue;
        // The link must span the whole text. If a stray bracket ended it early or left characters
        // in front, the destination alone could still look right.
        if (event.range.start != 0 || event.range.end != markdown.size())
            return std::nullopt;
        return std::string(event.destination);
    }
    return std::nullopt;
}

TEST(LinkTitle, TitledLinksReadBackAsTheirAddress)
{
    // Pieces that mean something to a link or a destination: brackets,
    // parentheses, escapes, entities, white space, control characters.
    std::string_view const pieces[] = { "a", "Z", "0", "/", ":", ".", "(", ")", "<", ">", "[", "]", "\\", "&", ";", "#",
        "amp", "#38", "%", "%0A", " ", "\t", "\n", "\r", std::string_view("\0", 1), "\x01", "\x7f", "`", "*", "_", "!",
        "^", "\"", "'", "\u00e9", "\u00a0", "\u3000", "www.", "https://", "|", "$" };
    // A constant seed makes a failing round repeat on the next run. The distributions are not
    // specified bit for bit, so another standard library may draw other cases.
    std::mt19937 random(20240611);
    auto some = [&](size_t most) {
        std::string text;
        // The count is drawn once, when the loop starts, and may be 0, so empty addresses are
        // covered too. Both bounds of the distribution are inclusive, hence the minus one for the
        // index below.
        for (size_t count = std::uniform_int_distribution<size_t>(0, most)(random); count > 0; --count)
            text += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string const title = some(6);
        std::string const address = some(10);
        std::string const markdown = titled_link(title.empty() ? "t" : title, address);
        // Line breaks and NUL come back percent-encoded, naming the same address.
        std::string expected;
        // Going byte by byte is enough, because no byte of a multi-byte UTF-8 character equals a
        // line break or NUL.
        for (char c : address)
            expected += c == '\n' ? "%0A" : c == '\r' ? "%0D" : c == '\0' ? "%00" : std::string(1, c);
        // PrintToString escapes control characters, so the failing link can be read in the log.
        EXPECT_EQ(read_back(markdown), expected) << testing::PrintToString(markdown);
    }
}

TEST(LinkTitle, HostileInputStaysLinear)
{
    // Patterns that make naive scanners quadratic: many unclosed tags and
    // ampersands. With linear passes these finish at once even under sanitizers.
    std::string html;
    // Twenty bytes a round make 400,000 bytes without a single '>'. No time is measured: a
    // quadratic scan shows as a test that hardly ends, not as a failed check.
    for (int i = 0; i < 20000; ++i)
        html += "<meta property='&&&&";
    EXPECT_EQ(page_title(html, "a.b.c"), std::nullopt);
    std::string amps(200000, '&');
    EXPECT_EQ(decode(amps), amps);
}

} // namespace link_title_tests
