/*
 * Drives Pass::math directly, with a formula range and an Inline state set by hand instead of by a
 * document walk. Each call may paint styles, mark bytes as taken, record a MathSpan or turn whole
 * lines into a math block, and the tests read these results back from the Pass. Which of them
 * happens depends on the registry's single dollar setting, the paragraph range in the state and
 * earlier claims on the line, so all of these must be set before math is called.
 */
#include "wendle_core/markdown/parse.hpp"

#include "wendle_core/markdown/rule_support.hpp"

#include <gtest/gtest.h>

namespace wendle_core::markdown::parse {
namespace math_tests {

    using testing::picture;

    // A hand-made pass: what the walk would have set before it reports a formula.
    struct MathPass {
        std::string text;
        syntax::SyntaxRegistry registry;
        // Held by pointer so that it can be built in the constructor body, after the setting is in
        // the registry. Members are destroyed in reverse order, so the pass goes before the
        // registry and text it was built from.
        std::unique_ptr<Pass> pass;
        Inline state;

        explicit MathPass(std::string t, bool single_dollar = true)
            : text(std::move(t))
        {
            registry.math_single_dollar = single_dollar;
            pass = std::make_unique<Pass>(text, registry);
        }
        // Gives the byte range of the paragraph around the formula, without its final line break.
        // A display formula that fills this range can become a block; a test that skips this call
        // gets spans or styles only.
        void paragraph(size_t start, size_t end) { state.paragraph = ByteRange { start, end }; }
    };

    TEST(PassMath, InlineAndDisplayFormulas)
    {
        // formula is the range handed to math, dollars included. markup, math and taken are
        // pictures with a caret under each marked byte and no trailing blanks, so an empty string
        // means nothing was marked.
        struct Case {
            char const* name;
            std::string text;
            bool single_dollar;
            ByteRange formula;
            std::string markup;
            std::string math;
            std::string taken;
            std::vector<MathSpan> spans;
        };
        // A span holds the outer range, the inner range and the display flag: "$$a$$" at 4 to 9
        // has its content at 6 to 7. "$$$" is too short for two double dollars, so it is an inline
        // formula around one dollar. In the price case the closer at 13 is followed by the digit
        // 6, which rejects the formula.
        Case const cases[] = {
            { "inline", "$x$", true, { 0, 3 }, "^ ^", "^^^", "^^^", { { 0, 3, 1, 2, false } } },
            { "single dollar off", "$x$", false, { 0, 3 }, "", "", "", {} },
            { "digit after closer", "costs $5 and $6", true, { 6, 14 }, "", "", "", {} },
            { "display inside text", "see $$a$$ here", true, { 4, 9 }, "    ^^ ^^", "    ^^^^^", "    ^^^^^",
                { { 4, 9, 6, 7, true } } },
            { "empty display", "$$$$", true, { 0, 4 }, "^^^^", "^^^^", "^^^^", { { 0, 4, 2, 2, true } } },
            { "three dollars are inline", "$$$", true, { 0, 3 }, "^ ^", "^^^", "^^^", { { 0, 3, 1, 2, false } } },
            { "display ignores single dollar off", "$$x$$", false, { 0, 5 }, "^^ ^^", "^^^^^", "^^^^^",
                { { 0, 5, 2, 3, true } } },
        };
        for (auto const& c : cases) {
            MathPass m(c.text, c.single_dollar);
            m.pass->math(c.formula.start, c.formula.end, m.state);
            EXPECT_EQ(picture(m.pass->styles, Style::MARKUP), c.markup) << c.name;
            EXPECT_EQ(picture(m.pass->styles, Style::MATH), c.math) << c.name;
            EXPECT_EQ(picture(m.pass->taken), c.taken) << c.name;
            EXPECT_EQ(m.pass->math_spans[0], c.spans) << c.name;
            // No case sets a paragraph, so even a display formula that is the whole text leaves
            // the role at Body.
            EXPECT_EQ(m.pass->roles[0].tag, RoleTag::Body) << c.name;
        }
    }

    TEST(PassMath, RejectedFormulaTakesTheCurrentStyle)
    {
        MathPass m("**$x$**", false);
        // The stack stands for the strong text around the formula. A rejected formula is ordinary
        // text, so bytes 2 to 5, dollars included, must get that style, and they stay untaken.
        m.state.style_stack.push(Style::STRONG);
        m.pass->math(2, 5, m.state);
        EXPECT_EQ(picture(m.pass->styles, Style::STRONG), "  ^^^");
        EXPECT_EQ(picture(m.pass->painted), "  ^^^");
        EXPECT_EQ(picture(m.pass->taken), "");
        // An accepted formula does not take the surrounding style.
        MathPass on("**$x$**", true);
        on.state.style_stack.push(Style::STRONG);
        on.pass->math(2, 5, on.state);
        EXPECT_EQ(picture(on.pass->styles, Style::STRONG), "");
    }

    TEST(PassMath, WholeParagraphDisplayBecomesBlock)
    {
        // One line.
        MathPass one("$$ a + b $$");
        one.paragraph(0, 11);
        one.pass->math(0, 11, one.state);
        // A block is told by its role alone; a span as well would record the formula twice.
        EXPECT_EQ(one.pass->roles[0], (LineRole { RoleTag::MathBlock, 0 }));
        EXPECT_TRUE(one.pass->math_spans[0].empty());

        // Several lines.
        MathPass several("x\n\n$$\na\n$$\n");
        several.paragraph(3, 10);
        several.pass->math(3, 10, several.state);
        for (size_t line = 2; line <= 4; ++line)
            EXPECT_EQ(several.pass->roles[line].tag, RoleTag::MathBlock) << line;
        EXPECT_EQ(several.pass->roles[1].tag, RoleTag::Body);
        EXPECT_EQ(several.pass->roles[5].tag, RoleTag::Body);

        // Inside a quote the lines are claimed: a span on one line.
        MathPass quoted("> $$a$$");
        // The claim has to come before math, because it is what keeps the line from becoming a
        // block.
        quoted.pass->claim(0, LineKind::Quote, 0, {});
        quoted.paragraph(2, 7);
        quoted.pass->math(2, 7, quoted.state);
        EXPECT_EQ(quoted.pass->roles[0].tag, RoleTag::Body);
        EXPECT_EQ(quoted.pass->math_spans[0], (std::vector<MathSpan> { { 2, 7, 4, 5, true } }));

        // Over several lines but not alone in its paragraph: styles only.
        MathPass spread("a $$x\ny$$");
        spread.paragraph(0, 9);
        // Bytes 2 to 9 cross the line break at 5, and a MathSpan describes a formula within one
        // line, so neither line gets one. The MATH style still covers the whole range, break
        // included.
        spread.pass->math(2, 9, spread.state);
        EXPECT_TRUE(spread.pass->math_spans[0].empty());
        EXPECT_TRUE(spread.pass->math_spans[1].empty());
        EXPECT_EQ(spread.pass->roles[0].tag, RoleTag::Body);
        EXPECT_EQ(picture(spread.pass->styles, Style::MATH), "  ^^^^^^^");
    }

    TEST(PassMath, SameFormulaRecordedOnce)
    {
        MathPass m("a $x$ b");
        m.pass->math(2, 5, m.state);
        // A second report of the same range must leave the list as it was.
        m.pass->math(2, 5, m.state);
        EXPECT_EQ(m.pass->math_spans[0].size(), 1u);
    }

} // namespace math_tests
} // namespace wendle_core::markdown::parse
