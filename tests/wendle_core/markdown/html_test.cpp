/*
 * Pins how HTML tags inside a note are read, from a single tag up to what a parse pass keeps of
 * it. The first tests hand one tag or attribute text to a reader and compare the style bit, colour
 * look, value or name it gives; the next ones scan a whole text for tag ranges and join colour
 * tags into pairs. The last test calls a Pass directly and looks at its marks, styles and byte
 * arrays. Ranges are half-open byte offsets into the text of the case, so changing a literal
 * shifts the numbers beside it.
 */
#include "wendle_core/markdown/html_tags.hpp"
#include "wendle_core/markdown/parse.hpp"

#include "wendle_core/markdown/rule_support.hpp"

#include <gtest/gtest.h>

namespace wendle_core::markdown {
namespace markdown_html_tests {

    using parse::attribute;
    using parse::closing_tag;
    using parse::ColorReading;
    using parse::html_color;
    using parse::html_style;
    using parse::HtmlStyle;
    using syntax::Look;

    TEST(HtmlStyle, MapsTagsToStyleBits)
    {
        struct Case {
            std::string_view tag;
            // The flag beside the style is true for a closing tag; the self-closing b counts as an
            // opening one. Several names can share a bit: em and cite both give EMPHASIS.
            std::optional<HtmlStyle> expected;
        };
        // Spaces around the tag, spaces before its final bracket and attributes after the name do
        // not matter. The name has to match in full, so bold is not taken for b.
        Case const cases[] = {
            { "<STRONG>", HtmlStyle { Style::STRONG, false } },
            { "</em >", HtmlStyle { Style::EMPHASIS, true } },
            { "<b/>", HtmlStyle { Style::STRONG, false } },
            { "<code class=x>", HtmlStyle { Style::CODE, false } },
            { " <mark> ", HtmlStyle { Style::HIGHLIGHT, false } },
            { "<ins>", HtmlStyle { Style::UNDERLINE, false } },
            { "</del>", HtmlStyle { Style::STRIKE, true } },
            { "<cite>", HtmlStyle { Style::EMPHASIS, false } },
            { "<br/>", std::nullopt },
            { "<>", std::nullopt },
            { "</>", std::nullopt },
            { "<bold>", std::nullopt },
            { "b", std::nullopt },
        };
        for (auto const& c : cases)
            EXPECT_EQ(html_style(c.tag), c.expected) << c.tag;
    }

    TEST(HtmlColor, ReadsColourTags)
    {
        // Sets the colours alone and leaves the rest of the Look at its defaults, so the
        // comparison also fails when a reading carries a style the tag did not ask for.
        auto colored
            = [](std::string name, std::optional<std::string> color, std::optional<std::string> background = {}) {
                  Look look;
                  look.color = std::move(color);
                  look.background = std::move(background);
                  return ColorReading { std::move(name), look };
              };
        // A background is enough for a reading: the text colour stays unset here while underline
        // and strike come along with the background.
        ColorReading decorated = colored("span", std::nullopt, "yellow");
        decorated.look.underline = true;
        decorated.look.strike = true;
        ColorReading bold_italic = colored("span", "red");
        bold_italic.look.bold = true;
        bold_italic.look.italic = true;
        struct Case {
            std::string_view tag;
            std::optional<ColorReading> expected;
        };
        // Bold without a colour gives nothing, but beside a colour it is kept. Colours come out in
        // lower case, so #FF00aa reads as #ff00aa, and of two colour declarations the later one
        // wins. A value with parentheses or a dash is refused, as is a bare #, while #12 passes
        // with just two digits.
        Case const cases[] = {
            { "<span style='color: Red'>", colored("span", "red") },
            { "<font color='#FF00aa'>", colored("font", "#ff00aa") },
            { "<span style='font-weight:bold'>", std::nullopt },
            { "<span style='background-color: yellow; text-decoration: underline line-through'>", decorated },
            { "<span style='color: rgb(1,2,3)'>", std::nullopt },
            { "<span style='color:red;color:blue'>", colored("span", "blue") },
            { "<font color=red/>", colored("font", "red") },
            { "<SPAN STYLE=\"color:#12\">", colored("span", "#12") },
            { "<span style=\"color:red; font-weight: 700; font-style: italic\">", bold_italic },
            { "<span class=x>", std::nullopt },
            { "<font>", std::nullopt },
            { "<div style='color:red'>", std::nullopt },
            { "<span style='color:#'>", std::nullopt },
            { "<span style='color:dark-red'>", std::nullopt },
            { "</span>", std::nullopt },
            { "<//>", std::nullopt },
        };
        for (auto const& c : cases)
            EXPECT_EQ(html_color(c.tag), c.expected) << c.tag;
    }

    TEST(HtmlColor, AttributeAndClosingTag)
    {
        struct AttributeCase {
            std::string_view text;
            std::string_view name;
            // Nothing means that no such attribute with an equals sign was found; an empty view
            // means that the value was written empty.
            std::optional<std::string_view> expected;
        };
        // The name is matched whole and in either case, so bgcolor does not answer for color, yet
        // the search goes on past it to a later color. The value keeps its case, and a quote left
        // open runs to the end of the text.
        AttributeCase const attributes[] = {
            { " data-color=red", "color", std::nullopt },
            { " bgcolor=red", "color", std::nullopt },
            { " color = \"a b\"", "color", "a b" },
            { " color=", "color", "" },
            { " style='x", "style", "x" },
            { " COLOR=Red x", "color", "Red" },
            { " bgcolor=x color=y", "color", "y" },
            { " color x=1", "color", std::nullopt },
        };
        for (auto const& c : attributes)
            EXPECT_EQ(attribute(c.text, c.name), c.expected) << c.text;

        // The name is trimmed and put in lower case. A closing tag without a name gives an empty
        // string, which differs from the nothing given for an opening tag or one that lacks its
        // final bracket.
        std::pair<std::string_view, std::optional<std::string>> const closings[] = {
            { "</ SPAN >", "span" },
            { "<span>", std::nullopt },
            { "</>", "" },
            { "</", std::nullopt },
            { "</b", std::nullopt },
        };
        for (auto const& [tag, expected] : closings)
            EXPECT_EQ(closing_tag(tag), expected) << tag;
    }

    TEST(HtmlTags, ScansTagsOutsideCodeSpans)
    {
        struct Case {
            char const* name;
            std::string_view text;
            std::vector<ByteRange> expected;
        };
        // A run of backticks is closed by a run of the same length: in the fifth case the one at
        // byte 0 passes over the pair at 4 and closes at 7, so the tag at 8 counts. A run that
        // never closes hides nothing. When several opening brackets precede a closing one, the tag
        // starts at the last of them. The scan does not test names, so loose brackets form a range
        // too.
        Case const cases[] = {
            { "plain tags", "<b>x</b>", { { 0, 3 }, { 4, 8 } } },
            { "code span hides tags", "`<b>`", {} },
            { "tag after closed code span", "`x` <b>", { { 4, 7 } } },
            { "unclosed code span", "`` <b> `", { { 3, 6 } } },
            { "longer run does not close", "`<i>`` `<b>", { { 8, 11 } } },
            { "last < before >", "a < b <i>", { { 6, 9 } } },
            { "loose angle brackets", "a < b > c", { { 2, 7 } } },
            { "unmatched < stops the scan", "<b>x < y", { { 0, 3 } } },
            { "stops for good", "x < <b", {} },
        };
        for (auto const& c : cases)
            EXPECT_EQ(html_tags(c.text), c.expected) << c.name;
    }

    TEST(HtmlTags, PairsAndUnpairedColourTags)
    {
        std::string_view nested = "<span style='color:red'>a<font color=blue>b</font></span>";
        auto pairs = color_tags(nested);
        ASSERT_EQ(pairs.size(), 2u);
        // The font pair closes first, but the span that opened at 0 is listed before it: pairs
        // come in the order of their opening tags.
        EXPECT_EQ(pairs[0], (ColorPair { { 0, 24 }, { 50, 57 } }));
        EXPECT_EQ(pairs[1], (ColorPair { { 25, 42 }, { 43, 50 } }));

        struct Case {
            char const* name;
            std::string_view text;
            size_t pairs;
            std::vector<ByteRange> unpaired;
        };
        // A plain span takes part in the matching without being reported, so its closing tag is no
        // stray. A closing font reaches back past an open span to its own name and leaves that
        // span unpaired. The self-closing span adds one to the pair count by itself, and the
        // closing tag at 25 is then left over.
        Case const cases[] = {
            { "unclosed colour span", "<span style='color:red'>x", 0, { { 0, 24 } } },
            { "stray closing span", "x</span>", 0, { { 1, 8 } } },
            { "unclosed font", "<font color=red>x", 0, { { 0, 16 } } },
            { "style tags only", "<b>x</b>", 0, {} },
            { "span without colour closed", "<span class=a>x</span>", 0, {} },
            { "span without colour left open", "<span class=a>x", 0, {} },
            { "closing pairs with latest same name", "<font color=red><span style='color:red'>x</font>", 1,
                { { 16, 40 } } },
            { "self-closing span does not open", "<span style='color:red'/></span>", 1, { { 25, 32 } } },
        };
        for (auto const& c : cases) {
            EXPECT_EQ(color_tags(c.text).size(), c.pairs) << c.name;
            EXPECT_EQ(unpaired_color_tags(c.text), c.unpaired) << c.name;
        }
    }

    // The pass is built from the members, not from the parameter, which has been moved from by
    // then. C++ initialises members in the order they are declared, so text and registry must stay
    // above pass.
    struct PassFixture {
        std::string text;
        syntax::SyntaxRegistry registry;
        parse::Pass pass;
        explicit PassFixture(std::string t)
            : text(std::move(t))
            , pass(text, registry)
        {
        }
    };

    TEST(PassMarks, ColourRunsAndEntities)
    {
        // On the first line the opening font tag takes bytes 1 to 17, the b is at 17, the closing
        // tag ends at 25 and the entity takes 26 to 31.
        PassFixture f("a<font color=red>b</font> &amp;\n<span style='color:red'>x\ny</span>");
        Look red;
        red.color = "red";
        // Added before the colour run that stands to its left, yet checked as the second mark
        // below: marks of a line are kept in order of their start.
        f.pass.entity(26, 31, "&");
        f.pass.colored(1, 25, 17, 18, red);
        // Across lines: nothing.
        f.pass.colored(32, 64, 56, 58, red);
        // Empty inner text: nothing.
        f.pass.colored(1, 25, 17, 17, red);

        auto const& marks = f.pass.marks[0];
        ASSERT_EQ(marks.size(), 2u);
        EXPECT_EQ(*marks[0].id, "wendle/color");
        EXPECT_EQ(*marks[0].look, red);
        EXPECT_EQ(marks[0].start, 1u);
        EXPECT_EQ(marks[0].end, 25u);
        EXPECT_EQ(marks[0].inner_start, 17u);
        EXPECT_EQ(marks[0].inner_end, 18u);
        EXPECT_FALSE(marks[0].replacement);
        EXPECT_EQ(*marks[1].id, "wendle/entity");
        EXPECT_EQ(*marks[1].look, Look {});
        EXPECT_EQ(*marks[1].replacement, "&");
        EXPECT_EQ(marks[1].inner_start, 26u);
        EXPECT_EQ(marks[1].inner_end, 31u);
        EXPECT_TRUE(f.pass.marks[1].empty());
        EXPECT_TRUE(f.pass.marks[2].empty());

        // The first 31 bytes are the first line without its newline. LOOK falls on the inner text
        // at 17, not on the tags around it, and on the five bytes of the entity.
        std::vector<Style> first_line(f.pass.styles.begin(), f.pass.styles.begin() + 31);
        EXPECT_EQ(testing::picture(first_line, Style::LOOK), "                 ^        ^^^^^");
        // The entity is taken; the coloured text is not.
        EXPECT_EQ(f.pass.taken[17], 0);
        EXPECT_EQ(f.pass.taken[26], 1);
        EXPECT_EQ(f.pass.painted[26], 0) << "marks do not paint";
    }

} // namespace markdown_html_tests
} // namespace wendle_core::markdown
