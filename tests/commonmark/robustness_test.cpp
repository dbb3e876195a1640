// Extreme nesting must neither overflow the stack nor lose structure: the
// parse, the event walk and the renderer are all iterative.

#include "commonmark/parser.hpp"

#include <gtest/gtest.h>

namespace robustness_tests {

std::string repeat(std::string_view unit, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

TEST(Robustness, DeepNestingParsesAndRenders)
{
    // The depth is the deepest nesting expected for that tag alone; elements with other tags are
    // not counted.
    struct Case {
        std::string input;
        commonmark::Tag tag;
        size_t depth;
    };
    // A link cannot contain another link, so of 10000 bracket pairs the innermost becomes one and
    // the depth is 1. Asterisks pair up two by two as Strong, so 10000 on each side give 5000
    // levels.
    const Case cases[] = {
        { repeat(">", 20000) + " a\n", commonmark::Tag::BlockQuote, 20000 },
        { repeat("- ", 10000) + "a\n", commonmark::Tag::Item, 10000 },
        { repeat("[", 10000) + "a" + repeat("](b)", 10000), commonmark::Tag::Link, 1 },
        { repeat("*", 10000) + "a" + repeat("*", 10000), commonmark::Tag::Strong, 5000 },
    };
    commonmark::Parser parser(commonmark::Options::all());
    for (Case const& c : cases) {
        auto parsed = parser.parse(c.input);
        size_t depth = 0;
        size_t deepest = 0;
        for (auto const& e : parsed.events) {
            if (e.tag != c.tag)
                continue;
            // The counter rises before the comparison, so a single element already counts as depth
            // 1.
            if (e.kind == commonmark::EventKind::Start)
                deepest = std::max(deepest, ++depth);
            if (e.kind == commonmark::EventKind::End)
                --depth;
        }
        // Zero means that as many elements of this tag ended as started. The message shows 20
        // bytes, as the inputs are very long.
        EXPECT_EQ(depth, 0u) << c.input.substr(0, 20);
        EXPECT_EQ(deepest, c.depth) << c.input.substr(0, 20);
        std::string html;
        commonmark::render_html(parsed.events, html);
        EXPECT_FALSE(html.empty());
    }
}

} // namespace robustness_tests
