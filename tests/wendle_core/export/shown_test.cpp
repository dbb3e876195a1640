/*
 * Checks how note syntax beyond plain Markdown appears in the exported page: callouts, highlights,
 * tags, wiki links, embeds, pictures and formulas. Most tests are tables of a note and its
 * expected body, run through the full export by body_of, with FakeParts deciding which files and
 * drawings exist. Two tests look elsewhere: one reads the log of requests left in the parts, and
 * the other calls shown directly with a broken list of events.
 */
#include "wendle_core/export/html.hpp"
#include "wendle_core/export/shown.hpp"

#include "wendle_core/export/fake_parts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace shown_tests {

using namespace wendle_core::export_;
using wendle_test::FakeParts;

// Takes the parts by reference so that the caller can read the recorded calls afterwards. The 7 is
// the length of "<main>" with its newline.
std::string body_of(std::string_view note, FakeParts& parts)
{
    std::string page = html("t", note, parts, Print::No);
    size_t start = page.find("<main>\n") + 7;
    size_t end = page.rfind("</main>");
    return page.substr(start, end - start);
}

struct Case {
    char const* name;
    char const* note;
    char const* body;
};

// Each case works on its own copy of the prototype, so logged calls do not carry over. With the
// default prototype there are no files or drawings, and the fallback markup is what gets compared.
void check(std::initializer_list<Case> cases, FakeParts const& prototype = {})
{
    for (Case const& c : cases) {
        FakeParts parts = prototype;
        EXPECT_EQ(body_of(c.note, parts), c.body) << c.name << "\n" << c.note;
    }
}

TEST(ExportShown, Callouts)
{
    // The kind is written in lower case, so "TIP" gives "tip". Without a title the name of the
    // kind is used, and an alias such as "hint" keeps its own name in data-kind but takes the
    // title "Tip". The marker must be plain text at the start of the quote and its name free of
    // white space; otherwise the quote stays a quote.
    check({
        { "kind and title", "> [!TIP] Use it\n",
            "<div class=\"callout\" data-kind=\"tip\">\n<p class=\"callout-title\">Use it</p>\n</div>\n" },
        { "default title, no empty paragraph", "> [!note]\n",
            "<div class=\"callout\" data-kind=\"note\">\n<p class=\"callout-title\">Note</p>\n</div>\n" },
        { "folded is shown open", "> [!question]- Why?\n> Because.\n",
            "<div class=\"callout\" data-kind=\"question\">\n<p class=\"callout-title\">Why?</p>\n<p>Because.</p>\n"
            "</div>\n" },
        { "alias keeps its name, title of its kind", "> [!hint]\n> x\n",
            "<div class=\"callout\" data-kind=\"hint\">\n<p class=\"callout-title\">Tip</p>\n<p>x</p>\n</div>\n" },
        { "body paragraph after the head", "> [!warning] Careful\n>\n> Body\n",
            "<div class=\"callout\" data-kind=\"warning\">\n<p class=\"callout-title\">Careful</p>\n<p>Body</p>\n"
            "</div>\n" },
        { "title escaped", "> [!note] \\<b> & \"x\"\n",
            "<div class=\"callout\" data-kind=\"note\">\n<p class=\"callout-title\">&lt;b&gt; &amp; &quot;x&quot;</p>\n"
            "</div>\n" },
        { "title cut at inline HTML, the rest in the paragraph", "> [!note] <b>x</b>\n",
            "<div class=\"callout\" data-kind=\"note\">\n<p class=\"callout-title\">Note</p>\n<p><b>x</b></p>\n"
            "</div>\n" },
        { "emphasis first stays a quote", "> *[!note]*\n", "<blockquote>\n<p><em>[!note]</em></p>\n</blockquote>\n" },
        { "white space in the name stays a quote", "> [!my note]\n",
            "<blockquote>\n<p>[!my note]</p>\n</blockquote>\n" },
        { "nested quote inside a callout", "> [!note] Outer\n> > inner\n",
            "<div class=\"callout\" data-kind=\"note\">\n<p class=\"callout-title\">Outer</p>\n<blockquote>\n"
            "<p>inner</p>\n</blockquote>\n</div>\n" },
    });
}

TEST(ExportShown, HighlightsTagsLinksAndBreaks)
{
    // A highlight ends at the next pair of equals signs, so in "==a==b==" the last pair stays as
    // text, and "====" is an empty highlight. A '#' inside a word or before a bare number makes no
    // tag. Code, whether fenced, indented or inline, must come through unchanged.
    check({
        { "highlight closes once", "==a==b==\n", "<p><mark>a</mark>b==</p>\n" },
        { "empty highlight", "====\n", "<p><mark></mark></p>\n" },
        { "lone pair stays", "a == b\n", "<p>a == b</p>\n" },
        { "tag and highlight", "#idea and ==this==\n",
            "<p><span class=\"tag\">#idea</span> and <mark>this</mark></p>\n" },
        { "text around is escaped", "#t \\<x> & ==y==\n",
            "<p><span class=\"tag\">#t</span> &lt;x&gt; &amp; <mark>y</mark></p>\n" },
        { "hash that is no tag", "# not\n\na#b and #1\n", "<h1>not</h1>\n<p>a#b and #1</p>\n" },
        { "wiki link", "[[Some note|the note]]\n", "<p><span class=\"wikilink\">the note</span></p>\n" },
        { "markdown link kept", "[a](http://x.org)\n", "<p><a href=\"http://x.org\">a</a></p>\n" },
        { "soft break becomes hard", "one\ntwo\n", "<p>one<br />\ntwo</p>\n" },
        { "code is left alone", "```\n==a== #tag\n```\n\n    ==b==\n",
            "<pre><code>==a== #tag\n</code></pre>\n<pre><code>==b==\n</code></pre>\n" },
        { "inline code left alone", "`==a==` ==b==\n", "<p><code>==a==</code> <mark>b</mark></p>\n" },
    });
}

TEST(ExportShown, Embeds)
{
    FakeParts parts;
    parts.files = { { "pic.png", "PNG" }, { "song.mp3", "ID3" }, { "clip.webm", "W" } };
    // The expected addresses use the same encoder as the fake, so these cases check the markup
    // around the address and not the encoding itself.
    std::string const png = "data:image/png;base64," + FakeParts::base64("PNG");
    std::string const mp3 = "data:audio/mpeg;base64," + FakeParts::base64("ID3");
    // The body is a std::string because the expected text is joined at run time; a pointer into
    // such a temporary would dangle.
    struct EmbedCase {
        char const* note;
        std::string body;
    };
    // The text after the bar is a width only if it is a whole number of reasonable size: " +42 "
    // gives 42, while "300x200" and the eleven digit number, too large for 32 bits, become the alt
    // text. For a missing file a width is ignored and the name shown, but a caption replaces the
    // name. A fragment is dropped when looking up the file yet stays in the title. In the Markdown
    // form a number is always alt text, never a width.
    const EmbedCase cases[] = {
        { "![[pic.png|300]]", "<p><img src=\"" + png + "\" alt=\"\" width=\"300\"></p>\n" },
        { "![[pic.png| +42 ]]", "<p><img src=\"" + png + "\" alt=\"\" width=\"42\"></p>\n" },
        { "![[pic.png|A caption]]", "<p><img src=\"" + png + "\" alt=\"A caption\"></p>\n" },
        { "![[pic.png|300x200]]", "<p><img src=\"" + png + "\" alt=\"300x200\"></p>\n" },
        { "![[pic.png|99999999999]]", "<p><img src=\"" + png + "\" alt=\"99999999999\"></p>\n" },
        { "![[pic.png]]", "<p><img src=\"" + png + "\" alt=\"pic.png\"></p>\n" },
        { "![[missing.png]]", "<p><span class=\"embed\">missing.png</span></p>\n" },
        { "![[missing.png|300]]", "<p><span class=\"embed\">missing.png</span></p>\n" },
        { "![[missing.png|Seen]]", "<p><span class=\"embed\">Seen</span></p>\n" },
        { "![[song.mp3]]",
            "<p><audio controls preload=\"metadata\" src=\"" + mp3 + "\" title=\"song.mp3\"></audio></p>\n" },
        { "![[clip.webm#t=3]]",
            "<p><video controls preload=\"metadata\" src=\"data:video/webm;base64," + FakeParts::base64("W")
                + "\" title=\"clip.webm#t=3\"></video></p>\n" },
        { "![[gone.ogg]]", "<p><span class=\"embed\">gone.ogg</span></p>\n" },
        { "![photo](a.png \"At dawn\")", "<p><span class=\"embed\">photo</span></p>\n" },
        { "![photo *b*](https://x.org/a.png?q=1&r=\"2\" \"At dawn\")",
            "<p><img src=\"https://x.org/a.png?q=1&amp;r=&quot;2&quot;\" alt=\"photo b\" title=\"At dawn\"></p>\n" },
        { "![300](https://x.org/a.png)", "<p><img src=\"https://x.org/a.png\" alt=\"300\"></p>\n" },
        { "![x](DATA:image/gif;base64,R0)", "<p><img src=\"DATA:image/gif;base64,R0\" alt=\"x\"></p>\n" },
    };
    for (auto const& c : cases) {
        // A copy per case keeps the files but starts with an empty call log.
        FakeParts fresh = parts;
        EXPECT_EQ(body_of(c.note, fresh), c.body) << c.note;
    }
}

TEST(ExportShown, PicturesAndMath)
{
    // Only the language "dot" can be drawn, so the python block in the same table shows the
    // fallback. The language is the first word after the fence, so "extra" is not part of it. The
    // '<' in the first formula shows that returned markup is inserted without escaping.
    FakeParts drawing;
    drawing.pictures = { { "dot", "<svg id=\"g\"></svg>" } };
    drawing.draw_math = true;
    check(
        {
            { "fenced block drawn", "```dot  extra\na -> b\n```\n",
                "<figure class=\"picture\"><svg id=\"g\"></svg><!--a -> b\n--></figure>\n" },
            { "language not drawn stays code", "```python\nx = 1 ==2 #c\n```\n",
                "<pre><code class=\"language-python\">x = 1 ==2 #c\n</code></pre>\n" },
            { "math markup goes in unescaped", "a $x<y$ b\n\n$$\\frac{1}{2}$$\n",
                "<p>a <span class=\"math\"><svg data-tex=\"x<y\"></svg></span> b</p>\n<p><span class=\"math "
                "display\"><svg data-tex=\"\\frac{1}{2}\"></svg></span></p>\n" },
        },
        drawing);
    // With nothing drawn, a formula is shown as code with its dollar signs kept, and its text is
    // escaped because it is now source and not markup.
    check({
        { "no picture renderer", "```dot\na\n```\n", "<pre><code class=\"language-dot\">a\n</code></pre>\n" },
        { "math falls back to its source as code", "$x^2 < 1$\n\n$$a&b$$\n",
            "<p><code class=\"math\">$x^2 &lt; 1$</code></p>\n<p><code class=\"math "
            "display\">$$a&amp;b$$</code></p>\n" },
    });
}

TEST(ExportShown, AsksPartsOncePerConstructInOrder)
{
    FakeParts parts;
    // The page itself is ignored; only the log matters. No files are set, so the embeds are
    // declined, and the log shows that a declined request is not tried again.
    body_of("![[a.png]] $x$\n\n```mermaid\ng\n```\n\n```\nplain\n```\n\n![[b.mp3]] $$y$$\n", parts);
    // Requests follow the order of the note even across different kinds. The extension decides
    // between image and media, and the fence without a language asks for nothing.
    std::vector<std::string> const expected { "image:a.png", "math:x", "picture:mermaid", "media:b.mp3", "display:y" };
    EXPECT_EQ(parts.calls, expected);
}

TEST(ExportShown, ToleratesUnbalancedLists)
{
    // Event lists cut in the middle (or ends without starts) must not crash.
    FakeParts parts;
    // The other events are copies with only the kind or tag changed, so their remaining fields
    // keep the default values.
    commonmark::Event end_quote;
    end_quote.kind = commonmark::EventKind::End;
    end_quote.tag = commonmark::Tag::BlockQuote;
    commonmark::Event end_link = end_quote;
    end_link.tag = commonmark::Tag::Link;
    commonmark::Event image;
    image.kind = commonmark::EventKind::Start;
    image.tag = commonmark::Tag::Image;
    commonmark::Event quote = image;
    quote.tag = commonmark::Tag::BlockQuote;
    // Two ends come without a start, then two starts without an end, so both directions of
    // imbalance occur in one list.
    std::vector<commonmark::Event> events { end_quote, end_link, quote, image };
    Shown result = shown(events, parts);
    // Four events go in and four must come out, so unmatched ones are neither dropped nor
    // completed with a partner.
    EXPECT_EQ(result.events.size(), 4u);
}

} // namespace shown_tests
