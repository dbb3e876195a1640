/*
 * Checks how column blocks fenced with colons are recognised and measured. Single lines are
 * classified first, then whole blocks are found in a run of lines, and the same block structure is
 * rebuilt from line roles alone. Both ways of finding blocks give line ranges whose column ends
 * are exclusive, next to the line numbers of the outer opening and closing fences. The widths read
 * from the fences then decide how the columns share the space.
 */
#include "wendle_core/markdown/columns.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace wendle_core::markdown::columns {
namespace columns_tests {

    using Kind = DivFence::Kind;

    DivFence of(Kind kind, std::optional<uint8_t> width = std::nullopt, TextAlign align = TextAlign::None)
    {
        return DivFence { kind, width, align };
    }

    TEST(ColumnFence, ReadsFenceLines)
    {
        // A width needs its percent sign and ends as a whole number from 1 to 100: 0.2 gives 1,
        // 33.5 gives 34 and 150 gives 100. Zero, negative, infinite or unreadable widths leave the
        // column without one. A later width replaces an earlier one even if it cannot be read.
        // Indented colons are no fence at all, whereas an unknown name is still a fence of kind
        // Other, which matters because such a fence can break a block.
        std::pair<std::string_view, std::optional<DivFence>> const cases[] = {
            { "::", std::nullopt },
            { "::::: columns", of(Kind::Columns) },
            { ":::columns", of(Kind::Columns) },
            { "  ::: columns", std::nullopt },
            { "::: COLUMN 40%", of(Kind::Column, 40) },
            { "::: column 40", of(Kind::Column) },
            { "::: column 40% wide", of(Kind::Column, 40) },
            { "::: column 0.2%", of(Kind::Column, 1) },
            { "::: column 33.5%", of(Kind::Column, 34) },
            { "::: column 150%", of(Kind::Column, 100) },
            { "::: column 0%", of(Kind::Column) },
            { "::: column -5%", of(Kind::Column) },
            { "::: column abc%", of(Kind::Column) },
            { "::: column inf%", of(Kind::Column) },
            { "::: {.column width='25%'}", of(Kind::Column, 25) },
            { "::: {.note .column}", of(Kind::Column) },
            { "::: {width=50%}", of(Kind::Other) },
            { "::: {.column width=50% width=x}", of(Kind::Column) },
            { "::: {.centre}", of(Kind::Align, std::nullopt, TextAlign::Center) },
            { "::: centre", of(Kind::Align, std::nullopt, TextAlign::Center) },
            { "::: Right :::", of(Kind::Align, std::nullopt, TextAlign::Right) },
            { "::: left", of(Kind::Align, std::nullopt, TextAlign::Left) },
            { "::: columns 50%", of(Kind::Columns) },
            { ":::   :::", of(Kind::Close) },
            { ":::", of(Kind::Close) },
            { "::: note", of(Kind::Other) },
            { "::: {#id}", of(Kind::Other) },
        };
        for (auto const& [line, expected] : cases)
            EXPECT_EQ(fence(line), expected) << line;
    }

    // Runs find over all the lines. The first callback says whether a line may act as a fence, and
    // the second hands out its text; a refused line number is treated as ordinary content whatever
    // it says.
    std::vector<Columns> find_in(std::vector<std::string_view> const& lines, std::vector<size_t> refused = {})
    {
        return find(
            0, lines.size(),
            [&](size_t line) { return std::find(refused.begin(), refused.end(), line) == refused.end(); },
            [&](size_t line) { return lines[line]; });
    }

    TEST(ColumnFind, FindsWellFormedBlocksOnly)
    {
        using Lines = std::vector<std::string_view>;
        struct Case {
            char const* name;
            Lines lines;
            std::vector<size_t> refused;
            std::vector<Columns> expected;
        };
        Case const cases[] = {
            { "two columns",
                Lines { "::: columns", "::: column 40%", "a", ":::", "", "::: column", "b", "c", ":::", ":::" }, {},
                { Columns { { { 2, 3, 40 }, { 6, 8, std::nullopt } }, 0, 9 } } },
            { "missing closing fence", Lines { "::: columns", "::: column", "a", ":::" }, {}, {} },
            { "paragraph between columns",
                Lines { "::: columns", "::: column", ":::", "text", "::: column", ":::", ":::" }, {}, {} },
            { "only blank lines", Lines { "::: columns", "", ":::" }, {}, {} },
            { "empty column counts", Lines { "::: columns", "::: column", ":::", ":::" }, {},
                { Columns { { { 2, 2, std::nullopt } }, 0, 3 } } },
            { "nested fence abandons", Lines { "::: columns", "::: column", "::: center", ":::", ":::", ":::" }, {},
                {} },
            { "refused lines are text", Lines { "::: columns", "::: column", "::: left", ":::", ":::" }, { 2 },
                { Columns { { { 2, 3, std::nullopt } }, 0, 4 } } },
            { "refused opener", Lines { "::: columns", "::: column", ":::", ":::" }, { 0 }, {} },
            { "search resumes after abandoned opener",
                Lines { "::: columns", "::: columns", "::: column", "x", ":::", ":::" }, {},
                { Columns { { { 3, 4, std::nullopt } }, 1, 5 } } },
        };
        for (auto const& c : cases)
            EXPECT_EQ(find_in(c.lines, c.refused), c.expected) << c.name;
    }

    TEST(ColumnShares, SplitTheWidth)
    {
        // The line ranges stay zero, since the shares are expected to depend on the widths alone.
        auto block = [](std::vector<std::optional<uint8_t>> widths) {
            Columns c;
            for (auto w : widths)
                c.columns.push_back(Column { 0, 0, w });
            return c;
        };
        struct Case {
            std::vector<std::optional<uint8_t>> widths;
            std::vector<float> shares;
        };
        // Columns without a width split what the others leave of 100, so 40 and none give 0.4 and
        // 0.6. If nothing is left, as with 70 and 50, the open column counts as 60, the mean of
        // the two, and all are divided by the sum of 180. Set widths that fall short are scaled
        // up: 30 and 30 become halves.
        Case const cases[] = {
            { { 40, std::nullopt }, { 0.4f, 0.6f } },
            { { 30, 30 }, { 0.5f, 0.5f } },
            { { 70, 50, std::nullopt }, { 70.f / 180, 50.f / 180, 60.f / 180 } },
            { { std::nullopt, std::nullopt, std::nullopt }, { 1.f / 3, 1.f / 3, 1.f / 3 } },
            { { 100 }, { 1.f } },
            { {}, {} },
        };
        for (auto const& c : cases) {
            auto shares = block(c.widths).shares();
            // The loop below indexes both lists by one counter, so a length mismatch has to end
            // the test first.
            ASSERT_EQ(shares.size(), c.shares.size());
            for (size_t i = 0; i < shares.size(); ++i)
                EXPECT_NEAR(shares[i], c.shares[i], 1e-6);
        }
    }

    TEST(ColumnRebuild, FromLineRoles)
    {
        auto line = [](RoleTag tag, uint8_t payload = 0) {
            LineInfo info;
            info.role = LineRole { tag, payload };
            return info;
        };
        std::vector<LineInfo> lines {
            line(RoleTag::Body),
            line(RoleTag::ColumnsOpen),
            line(RoleTag::ColumnWidth, 30),
            line(RoleTag::Body),
            line(RoleTag::ColumnClose),
            line(RoleTag::ColumnAuto),
            line(RoleTag::ColumnClose),
            line(RoleTag::ColumnsClose),
            line(RoleTag::ColumnAuto),
            line(RoleTag::ColumnsClose),
        };
        EXPECT_EQ(
            columns(lines), (std::vector<Columns> { Columns { { { 3, 4, 30 }, { 6, 6, std::nullopt } }, 1, 7 } }));
    }

} // namespace columns_tests
} // namespace wendle_core::markdown::columns
