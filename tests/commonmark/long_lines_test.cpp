// Lines, text runs and fences longer than the block the scanners look at in
// one go: a construct must be found wherever it falls relative to a block
// edge, and bytes that only matter with an extension off must not split text.

#include "commonmark/parser.hpp"

#include <gtest/gtest.h>

#include <string>

namespace long_lines_tests {

using commonmark::EventKind;
using commonmark::Options;

std::string html_of(std::string_view input, Options options = Options::all())
{
    commonmark::Parser parser(options);
    std::string out;
    commonmark::render_html(parser.parse(input).events, out);
    return out;
}

TEST(LongLines, ConstructsAreFoundAtEveryOffset)
{
    struct Construct {
        char const* source;
        char const* html;
    };
    const Construct constructs[] = {
        { "*a*", "<em>a</em>" },
        { "`c`", "<code>c</code>" },
        { "[l](u)", "<a href=\"u\">l</a>" },
        { "\\*", "*" },
        { "&amp;", "&amp;" },
        { "<b>", "<b>" },
        { "~~s~~", "<del>s</del>" },
        { "$m$", "<span class=\"math inline\">m</span>" },
        { "![i](p)", "<img src=\"p\" alt=\"i\" />" },
        { "[[w]]", "<a href=\"w\">w</a>" },
    };
    for (Construct const& construct : constructs) {
        for (size_t before = 0; before < 40; ++before) {
            std::string input = std::string(before, 'x') + construct.source + std::string(40 - before, 'y');
            std::string expected
                = "<p>" + std::string(before, 'x') + construct.html + std::string(40 - before, 'y') + "</p>\n";
            std::string html = html_of(input);
            std::string_view source = construct.source;
            if (source.starts_with('$') || source.starts_with("[[")) {
                // Math and wiki links render in this system's own form; only
                // where they start and end matters here.
                std::string head = "<p>" + std::string(before, 'x') + "<";
                std::string tail = ">" + std::string(40 - before, 'y') + "</p>\n";
                EXPECT_EQ(html.substr(0, head.size()), head) << input << "\n" << html;
                EXPECT_TRUE(html.ends_with(tail)) << input << "\n" << html;
            } else {
                EXPECT_EQ(html, expected) << input;
            }
        }
    }
}

TEST(LongLines, SwitchedOffMarkersStayInsideOneText)
{
    Options plain;
    for (char const* input : { "a long line with ~~no strike~~ and $no math$ in it, long enough to span blocks",
             "x~~~~~~~~~~~~~~~~~~~~x$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$" }) {
        commonmark::Parser parser(plain);
        size_t texts = 0;
        for (auto const& event : parser.parse(input).events)
            texts += event.kind == EventKind::Text ? 1 : 0;
        EXPECT_EQ(texts, 1u) << input;
    }
}

TEST(LongLines, LineEndingsOfEveryKindAfterLongLines)
{
    const std::string line(37, 'w');
    for (char const* ending : { "\n", "\r\n", "\r" }) {
        std::string input = line + " *a*" + ending + line + ending + ending + "# " + line + ending;
        EXPECT_EQ(html_of(input), "<p>" + line + " <em>a</em>\n" + line + "</p>\n<h1>" + line + "</h1>\n")
            << ending[0] + 0;
    }
}

TEST(LongLines, LongFences)
{
    const std::string ticks(40, '`');
    const std::string tildes(33, '~');
    struct Case {
        std::string input;
        std::string html;
    };
    const Case cases[] = {
        // A shorter run does not close; an equal run with trailing blanks does.
        { ticks + " example\n" + std::string(39, '`') + "\nx\n" + ticks + "  \nafter\n",
            "<pre><code class=\"language-example\">" + std::string(39, '`') + "\nx\n</code></pre>\n<p>after</p>\n" },
        // Text after a closing run keeps the block open to the end.
        { tildes + "\nx\n" + tildes + "~ y\n", "<pre><code>x\n" + tildes + "~ y\n</code></pre>\n" },
        // A backtick in the info string after a long run: no fence at all.
        { ticks + " a`b\n", "<p>" + ticks + " a`b</p>\n" },
        // A run stops at the first other character.
        { std::string(20, '`') + "~" + std::string(20, '`') + "\n", "<p><code>~</code></p>\n" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(html_of(c.input, Options {}), c.html) << c.input;
}

} // namespace long_lines_tests
