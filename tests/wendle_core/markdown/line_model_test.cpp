#include "wendle_core/markdown/line.hpp"
#include "wendle_core/markdown/parse.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace wendle_core::markdown {
namespace line_model_tests {

    using parse::line_ranges;

    TEST(LineRanges, EndsLinesAtLfCrlfAndLoneCr)
    {
        struct Case {
            char const* name;
            std::string_view text;
            std::vector<ByteRange> lines;
        };
        Case const cases[] = {
            { "empty text has one empty line", "", { { 0, 0 } } },
            { "final terminator gives an empty last line", "a\n", { { 0, 1 }, { 2, 2 } } },
            { "crlf is one terminator", "a\r\nb", { { 0, 1 }, { 3, 4 } } },
            { "lone cr ends a line", "a\rb", { { 0, 1 }, { 2, 3 } } },
            { "blank lines", "\n\n", { { 0, 0 }, { 1, 1 }, { 2, 2 } } },
            { "lines of lf only", "ab\nc\n\nd", { { 0, 2 }, { 3, 4 }, { 5, 5 }, { 6, 7 } } },
            { "cr cr lf is two terminators", "a\r\r\nb", { { 0, 1 }, { 2, 2 }, { 4, 5 } } },
            { "trailing lone cr", "x\r", { { 0, 1 }, { 2, 2 } } },
        };
        for (auto const& c : cases)
            EXPECT_EQ(line_ranges(c.text), c.lines) << c.name;
    }

    // Readers test these numbers directly, so every code is pinned here.
    TEST(LineModel, CodesAreFixed)
    {
        EXPECT_EQ(static_cast<int>(LineKind::Plain), 0);
        EXPECT_EQ(static_cast<int>(LineKind::Heading), 1);
        EXPECT_EQ(static_cast<int>(LineKind::Quote), 2);
        EXPECT_EQ(static_cast<int>(LineKind::Item), 3);
        EXPECT_EQ(static_cast<int>(LineKind::Rule), 4);
        EXPECT_EQ(static_cast<int>(LineKind::Fence), 5);
        EXPECT_EQ(static_cast<int>(LineKind::Code), 6);
        EXPECT_EQ(static_cast<int>(LineKind::FrontMatter), 7);
        EXPECT_EQ(static_cast<int>(LineKind::Table), 8);
        EXPECT_EQ(static_cast<int>(LineKind::Underline), 9);

        std::pair<RoleTag, int> const roles[] = {
            { RoleTag::ColumnAuto, 0 },
            { RoleTag::ColumnWidth, 1 },
            { RoleTag::Body, 2 },
            { RoleTag::FenceOpen, 3 },
            { RoleTag::FenceBody, 4 },
            { RoleTag::FenceClose, 5 },
            { RoleTag::FrontMatter, 6 },
            { RoleTag::FrontMatterItem, 7 },
            { RoleTag::SetextText, 8 },
            { RoleTag::SetextUnderline, 9 },
            { RoleTag::Indented, 10 },
            { RoleTag::ColumnsOpen, 11 },
            { RoleTag::ColumnClose, 13 },
            { RoleTag::ColumnsClose, 14 },
            { RoleTag::AlignOpen, 15 },
            { RoleTag::AlignClose, 16 },
            { RoleTag::MathBlock, 17 },
        };
        for (auto [tag, code] : roles)
            EXPECT_EQ(static_cast<int>(tag), code);

        uint32_t const bits[] = { Style::STRONG, Style::EMPHASIS, Style::STRIKE, Style::CODE, Style::HIGHLIGHT,
            Style::LINK, Style::URL, Style::WIKI, Style::TAG, Style::MARKUP, Style::MARKER, Style::DONE, Style::INFO,
            Style::KEY, Style::UNDERLINE, Style::LOOK, Style::MATH, Style::FOOTNOTE };
        for (size_t i = 0; i < std::size(bits); ++i)
            EXPECT_EQ(bits[i], 1u << i) << "bit " << i;

        Callout const callouts[] = { Callout::Note, Callout::Abstract, Callout::Info, Callout::Todo, Callout::Tip,
            Callout::Success, Callout::Question, Callout::Warning, Callout::Failure, Callout::Danger, Callout::Bug,
            Callout::Example, Callout::Quote };
        for (size_t i = 0; i < std::size(callouts); ++i)
            EXPECT_EQ(static_cast<size_t>(callouts[i]), i);

        EXPECT_EQ(static_cast<int>(Fold::Open), 0);
        EXPECT_EQ(static_cast<int>(Fold::Closed), 1);
        EXPECT_EQ(static_cast<int>(Fold::Fixed), 2);
        EXPECT_EQ(static_cast<int>(TextAlign::None), 0);
        EXPECT_EQ(static_cast<int>(TextAlign::Left), 1);
        EXPECT_EQ(static_cast<int>(TextAlign::Center), 2);
        EXPECT_EQ(static_cast<int>(TextAlign::Right), 3);
        EXPECT_EQ(static_cast<int>(Target::Kind::Url), 0);
        EXPECT_EQ(static_cast<int>(Target::Kind::Note), 1);

        LineInfo fresh;
        EXPECT_EQ(fresh.kind, LineKind::Plain);
        EXPECT_EQ(fresh.level, 0);
        EXPECT_EQ(fresh.role, (LineRole { RoleTag::Body, 0 }));
        EXPECT_EQ(fresh.quote, (QuoteInfo { false, Fold::Fixed, { 255, 255, 255, 255 }, 0 }));
        EXPECT_EQ(fresh.align, TextAlign::None);
    }

} // namespace line_model_tests
} // namespace wendle_core::markdown
