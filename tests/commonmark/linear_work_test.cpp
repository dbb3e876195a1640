// The parser must do linear work on any input a user can paste. Timing is
// too noisy for a test, so the parser counts its own scanning steps (bytes
// searched again, containers walked, delimiters and brackets passed) and
// each hostile shape must stay within a fixed multiple of its length at a
// small and a larger size: quadratic work shows as a ratio that grows with
// the size and passes the bound at the larger one.

#include "commonmark/hostile.hpp"
#include "commonmark/parser.hpp"

#include <gtest/gtest.h>

namespace linear_work_tests {

using commonmark_test::HOSTILE_SHAPES;
using commonmark_test::HostileShape;

// Linear shapes stay below about 5 steps a byte; the quadratic ones this
// guards against reach hundreds at the larger size.
constexpr double MAX_STEPS_PER_BYTE = 16;

TEST(LinearWork, ScanningStepsStayProportionalToTheInput)
{
    commonmark::Parser parser(commonmark::Options::all());
    ASSERT_FALSE(parser.parse("*a* `b`").events.empty());
    ASSERT_GT(parser.scan_steps(), 0u) << "the parser counts no steps";
    for (HostileShape const& shape : HOSTILE_SHAPES) {
        for (size_t size : { size_t { 16 } << 10, size_t { 256 } << 10 }) {
            std::string input = shape.make(size);
            commonmark::Parsed parsed = parser.parse(input);
            double per_byte = static_cast<double>(parser.scan_steps()) / static_cast<double>(input.size());
            EXPECT_LE(per_byte, MAX_STEPS_PER_BYTE) << shape.name << " at " << input.size() << " bytes";
            // The events stay proportional too: no shape may turn a few bytes into many events.
            EXPECT_LE(parsed.events.size(), 4 * input.size()) << shape.name;
        }
    }
}

TEST(LinearWork, NoCodeSpanOrEmphasisIsLostToTheSearchIndex)
{
    // The backtick index and the bracket floor must find exactly what a plain
    // search finds: runs of distinct lengths, then pairs that do close.
    struct Case {
        char const* input;
        char const* html;
    };
    const Case cases[] = {
        { "` `` ``` `` `", "<p><code>`` ``` ``</code></p>\n" },
        { "`a ``b ```c ``d", "<p>`a <code>b ```c </code>d</p>\n" },
        { "``a `b ``c ```d `e", "<p><code>a `b </code>c ```d `e</p>\n" },
        { "` `` `` `` `", "<p><code>`` `` ``</code></p>\n" },
        { "[a ![b [c](d) ![e](f) [g](h)",
            "<p>[a ![b <a href=\"d\">c</a> <img src=\"f\" alt=\"e\" /> <a href=\"h\">g</a></p>\n" },
        { "[[a](b)](c)", "<p>[<a href=\"b\">a</a>](c)</p>\n" },
        { "![[a](b)](c)", "<p><img src=\"c\" alt=\"a\" /></p>\n" },
        { "[a [b](c) ![d [e](f)](g)](h)", "<p>[a <a href=\"c\">b</a> <img src=\"g\" alt=\"d e\" />](h)</p>\n" },
    };
    commonmark::Parser parser;
    for (Case const& c : cases) {
        std::string html;
        commonmark::render_html(parser.parse(c.input).events, html);
        EXPECT_EQ(html, c.html) << c.input;
    }
}

} // namespace linear_work_tests
