/*
 * Tests the table module from its small parts up to whole tables: finding cells, recognising
 * separators, writing lines, reading numbers, then aligning, editing and sorting. The writing and
 * editing tests run from lists of cases: parsed() reads text into a Table, an edit may change it,
 * and text() is compared with the exact lines expected. Row 0 of a table is its header and the
 * body starts at row 1, which the edits and the sort respect. Widths count display columns, while
 * cell ranges are byte offsets.
 */
#include "wendle_core/markdown/table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace table_tests {

namespace table = wendle_core::markdown::table;
using table::Align;
using table::Table;
using testing::ElementsAre;

// The pieces are views into text, which has to outlive them. A trailing newline gives one more,
// empty line, and empty text gives a single empty line.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t at = 0;
    for (;;) {
        size_t const end = text.find('\n', at);
        // On the last line end is npos; the length is then larger than what is left, and substr()
        // cuts it to the rest of the text.
        lines.push_back(text.substr(at, end - at));
        if (end == std::string_view::npos)
            return lines;
        at = end + 1;
    }
}

Table parsed(std::string_view text)
{
    auto const lines = split_lines(text);
    std::optional<Table> table = Table::parse(lines);
    EXPECT_TRUE(table.has_value()) << text;
    // A failed parse is already recorded by now; a one-cell table lets the caller go on without
    // reading an empty optional.
    return table.value_or(Table { { { "" } }, { Align::None }, "" });
}

std::vector<std::string> contents(std::string_view line)
{
    std::vector<std::string> texts;
    for (table::Range const& range : table::cells(line))
        texts.emplace_back(line.substr(range.start, range.end - range.start));
    return texts;
}

struct WriteCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    char const* name;
    char const* input;
    char const* written;
};

class Writing : public testing::TestWithParam<WriteCase> { };

TEST_P(Writing, WritesTheTableBackAligned)
{
    Table const table = parsed(GetParam().input);
    EXPECT_EQ(table.text(), GetParam().written);
    // Writing depends only on cells, alignments and indent: a written table
    // reads back to itself.
    EXPECT_EQ(parsed(table.text()).text(), table.text());
}

// A column is as wide as its widest cell, with a minimum of three. "日本" is two characters but four
// display columns, so its separator has four dashes; e with a combining accent counts as one and
// gets two spaces of padding. Centring "ab" in five columns leaves three spaces, one before and
// two after. A body row with three cells widens the header too.
INSTANTIATE_TEST_SUITE_P(Table, Writing,
    testing::Values(WriteCase { "pads_to_three_columns", "| a | b |\n|---|---|\n| 1 | 2 |",
                        "| a   | b   |\n| --- | --- |\n| 1   | 2   |" },
        WriteCase {
            "spacing_as_typed_does_not_matter", "a|b\n-|-\n1   |    2", "| a   | b   |\n| --- | --- |\n| 1   | 2   |" },
        WriteCase { "ragged_rows_are_filled_nothing_is_cut", "| a | b |\n|---|---|\n| 1 | 2 | 3 |\n| x |",
            "| a   | b   |     |\n| --- | --- | --- |\n| 1   | 2   | 3   |\n| x   |     |     |" },
        WriteCase { "wide_characters_take_two_columns", "| N |\n|---|\n| 日本 |", "| N    |\n| ---- |\n| 日本 |" },
        WriteCase { "combining_marks_take_none_emoji_two", "| e\u0301 | 😀😀 |\n|---|---|",
            "| e\u0301   | 😀😀 |\n| --- | ---- |" },
        WriteCase { "alignments_pad_left_center_right", "| left | mid | right |\n|:--|:-:|--:|\n| a | ab | 7 |",
            "| left | mid | right |\n| :--- | :-: | ----: |\n| a    | ab  |     7 |" },
        WriteCase {
            "center_puts_the_smaller_half_first", "| abcde |\n|:-:|\n| ab |", "| abcde |\n| :---: |\n|  ab   |" },
        WriteCase { "indent_of_the_header_is_kept", "  | a | b |\n  |---|---|\n| 1 | 2 |",
            "  | a   | b   |\n  | --- | --- |\n  | 1   | 2   |" },
        WriteCase { "escaped_bars_and_code_spans_stay_in_the_cell", "| a \\| b | `x|y` |\n|---|---|",
            "| a \\| b | `x|y` |\n| ------ | ----- |" },
        WriteCase { "header_without_body", "| h |\n| --- |", "| h   |\n| --- |" }),
    [](testing::TestParamInfo<WriteCase> const& info) { return info.param.name; });

TEST(Table, ReadsAlignmentsAndRefusesNonTables)
{
    Table const table = parsed("| a | b | c | d | e |\n| :-- | :-: | --: | : | - |");
    // A lone colon reads as left and a lone dash as no alignment.
    EXPECT_THAT(table.aligns, ElementsAre(Align::Left, Align::Center, Align::Right, Align::Left, Align::None));
    EXPECT_THAT(table.widths(), ElementsAre(3, 3, 3, 3, 3));

    std::vector<std::string_view> const one = { "| a |" };
    std::vector<std::string_view> const no_separator = { "| a |", "| b |" };
    // A table needs a header and a separator under it, so no lines, one line, or a second line of
    // plain text give no table.
    EXPECT_FALSE(Table::parse({}).has_value());
    EXPECT_FALSE(Table::parse(one).has_value());
    EXPECT_FALSE(Table::parse(no_separator).has_value());
}

TEST(Table, FindsCells)
{
    struct Case {
        char const* line;
        std::vector<std::string> cells;
    };
    // A bar at either end closes the line rather than adding an empty cell, so "||" has one cell
    // and "a | b" two. An escaped bar, or one inside closed backticks, belongs to the cell; a
    // backtick without a partner takes the rest of the line with it, last bar included. The wide
    // space U+3000 is trimmed as well.
    Case const cases[] = {
        { "| a | b |", { "a", "b" } },
        { "a | b", { "a", "b" } },
        { "| a | b", { "a", "b" } },
        { "||", { "" } },
        { "no bars", { "no bars" } },
        { "", {} },
        { "   \t", {} },
        { "| a \\| b | c |", { "a \\| b", "c" } },
        { "| `a|b` | c |", { "`a|b`", "c" } },
        { "| `open | c |", { "`open | c |" } },
        { "|  | x |", { "", "x" } },
        { "| \u3000全角\u3000 |", { "全角" } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(contents(c.line), c.cells) << c.line;

    // The first range of a span is everything between the bars, the second the trimmed text: [3,
    // 7) includes the spaces around ab and [4, 6) does not.
    EXPECT_THAT(table::cell_spans("  | ab |c|"),
        ElementsAre(table::CellSpan { { 3, 7 }, { 4, 6 } }, table::CellSpan { { 8, 9 }, { 8, 9 } }));
}

TEST(Table, RecognisesSeparators)
{
    struct Case {
        char const* line;
        bool separator;
    };
    // Outer bars and space around the cells are optional. Two colons with nothing between them do
    // not count, nor does a long dash, and one cell of text spoils the whole line.
    Case const cases[] = {
        { "|---|:---:|", true },
        { "--- | ---", true },
        { ":-", true },
        { "---", true },
        { "  |\t--- |  ", true },
        { "", false },
        { "|  |", false },
        { "| :: |", false },
        { "| --- | x |", false },
        { "|—|", false },
    };
    for (Case const& c : cases)
        EXPECT_EQ(table::is_separator(c.line), c.separator) << c.line;
}

TEST(Table, WritesSingleLines)
{
    std::vector<size_t> const widths = { 4, 3, 3 };
    std::vector<Align> const aligns = { Align::Left, Align::Center, Align::Right };
    EXPECT_EQ(table::separator_line("", widths, aligns), "| :--- | :-: | --: |");
    // The minimum of three is not applied here: a centred column still gets both colons at width
    // 1, and a right-aligned one its single colon at width 0.
    std::vector<size_t> const narrow = { 1, 0 };
    std::vector<Align> const centred = { Align::Center, Align::Right };
    EXPECT_EQ(table::separator_line("", narrow, centred), "| :: | : |");

    // Cells beyond the widths are ignored, missing ones written empty, a too
    // wide text is not cut.
    std::vector<std::string> const cells = { "toolong", "b", "c" };
    std::vector<size_t> const two = { 3, 3 };
    EXPECT_EQ(table::row_line(" ", cells, two, {}), " | toolong | b   |");
    std::vector<std::string_view> const one = { "x" };
    EXPECT_EQ(table::row_line("", one, two, {}), "| x   |     |");

    EXPECT_EQ(table::blank(2, 2), "|     |     |\n| --- | --- |\n|     |     |\n|     |     |");
    // Zeros are raised to one, giving a one-column table with an empty body row.
    EXPECT_EQ(table::blank(0, 0), "|     |\n| --- |\n|     |");
}

TEST(Table, ReadsNumbers)
{
    struct Case {
        char const* text;
        std::optional<double> value;
    };
    // With both signs present the last one is the decimal sign: "1.234,5" is 1234.5. Commas alone
    // group thousands when exactly three digits follow, so "1,234" is 1234 while "1,23" and
    // "1,2345" are decimals; "1,2,3" fits neither reading. Exponents beyond the range of double
    // give infinity or 0 rather than a refusal. Hex and "nan(1)", which strtod would accept, are
    // refused.
    Case const cases[] = {
        { "1,234", 1234 },
        { "1,23", 1.23 },
        { "1.234,5", 1234.5 },
        { "1,234.56", 1234.56 },
        { "1.234,56", 1234.56 },
        { "-12,345,678", -12345678 },
        { "+1,234", 1234 },
        { "3,5", 3.5 },
        { "1,2345", 1.2345 },
        { "5,", 5 },
        { "1,2,3", std::nullopt },
        { "  42  ", 42 },
        { "+7", 7 },
        { "-0.5", -0.5 },
        { ".5", 0.5 },
        { "5.", 5 },
        { "1e3", 1000 },
        { "2.5E-1", 0.25 },
        { "1e999", HUGE_VAL },
        { "1e-999", 0 },
        { "Infinity", HUGE_VAL },
        { "-inf", -HUGE_VAL },
        { "12 %", std::nullopt },
        { "$5", std::nullopt },
        { "1.2.3", std::nullopt },
        { "0x10", std::nullopt },
        { "+-5", std::nullopt },
        { "--5", std::nullopt },
        { "", std::nullopt },
        { "-", std::nullopt },
        { "e5", std::nullopt },
        { "nan(1)", std::nullopt },
        { "infinite", std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(table::number(c.text), c.value) << c.text;
    // NaN is not equal to itself, so it cannot be compared like the cases above.
    ASSERT_TRUE(table::number("NaN").has_value());
    EXPECT_TRUE(std::isnan(*table::number("NaN")));
}

struct EditCase {
    char const* name;
    // A plain function pointer, so the lambdas in the cases cannot capture anything.
    void (*edit)(Table&);
    char const* written;
};

class Editing : public testing::TestWithParam<EditCase> { };

TEST_P(Editing, ChangesRowsAndColumns)
{
    Table table = parsed("| A | B | C |\n|:--|---|--:|\n| 1 | 2 | 3 |\n| 4 | 5 | 6 |");
    GetParam().edit(table);
    EXPECT_EQ(table.text(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Table, Editing,
    testing::Values(
        EditCase { "insert_row_at_zero_goes_under_the_header", [](Table& t) { t.insert_row(0); },
            "| A   | B   |   C |\n| :-- | --- | --: |\n|     |     |     |\n| 1   | 2   |   3 |\n| 4   | 5   |   6 |" },
        EditCase { "insert_row_past_the_end_appends", [](Table& t) { t.insert_row(99); },
            "| A   | B   |   C |\n| :-- | --- | --: |\n| 1   | 2   |   3 |\n| 4   | 5   |   6 |\n|     |     |     |" },
        EditCase { "remove_row",
            [](Table& t) {
                // Row 0 is the header and cannot be removed; 3 is past the last of rows 0 to 2.
                // Refused calls leave the table alone, so row 1 is still "1 2 3" when it goes.
                EXPECT_FALSE(t.remove_row(0));
                EXPECT_FALSE(t.remove_row(3));
                EXPECT_TRUE(t.remove_row(1));
            },
            "| A   | B   |   C |\n| :-- | --- | --: |\n| 4   | 5   |   6 |" },
        EditCase { "insert_column_past_the_end_appends", [](Table& t) { t.insert_column(99); },
            "| A   | B   |   C |     |\n| :-- | --- | --: | --- |\n| 1   | 2   |   3 |     |\n| 4   | 5   |   6 |     "
            "|" },
        EditCase { "insert_column_in_front", [](Table& t) { t.insert_column(0); },
            "|     | A   | B   |   C |\n| --- | :-- | --- | --: |\n|     | 1   | 2   |   3 |\n|     | 4   | 5   |   6 "
            "|" },
        EditCase { "move_column_carries_its_alignment",
            [](Table& t) {
                EXPECT_FALSE(t.move_column(1, 1));
                EXPECT_FALSE(t.move_column(0, 3));
                // The target is the column's index after the move: A ends up at 2, while B and C
                // shift left.
                EXPECT_TRUE(t.move_column(0, 2));
            },
            "| B   |   C | A   |\n| --- | --: | :-- |\n| 2   |   3 | 1   |\n| 5   |   6 | 4   |" },
        EditCase { "move_column_backwards", [](Table& t) { EXPECT_TRUE(t.move_column(2, 0)); },
            "|   C | A   | B   |\n| --: | :-- | --- |\n|   3 | 1   | 2   |\n|   6 | 4   | 5   |" },
        EditCase { "move_row",
            [](Table& t) {
                // The header can be neither moved nor displaced by a body row.
                EXPECT_FALSE(t.move_row(1, 0));
                EXPECT_FALSE(t.move_row(0, 1));
                EXPECT_FALSE(t.move_row(1, 3));
                EXPECT_TRUE(t.move_row(2, 1));
            },
            "| A   | B   |   C |\n| :-- | --- | --: |\n| 4   | 5   |   6 |\n| 1   | 2   |   3 |" },
        EditCase { "set_an_alignment", [](Table& t) { t.aligns[1] = Align::Center; },
            "| A   |  B  |   C |\n| :-- | :-: | --: |\n| 1   |  2  |   3 |\n| 4   |  5  |   6 |" }),
    [](testing::TestParamInfo<EditCase> const& info) { return info.param.name; });

std::vector<std::string> sorted_column(std::vector<std::string> const& cells, bool descending)
{
    Table table { { { "h", "n" } }, { Align::None, Align::None }, "" };
    // The second column holds each cell's original position, which travels with its row and shows
    // later whether equal cells kept their order.
    for (size_t i = 0; i < cells.size(); ++i)
        table.rows.push_back({ cells[i], std::to_string(i) });
    table.sort(0, descending);
    std::vector<std::string> out;
    EXPECT_EQ(table.rows.front(), (std::vector<std::string> { "h", "n" }));
    for (size_t row = 1; row < table.rows.size(); ++row)
        out.push_back(table.rows[row][0] + (table.rows[row][0] == "x" ? table.rows[row][1] : ""));
    return out;
}

TEST(Table, SortsBodyRows)
{
    struct Case {
        std::vector<std::string> cells;
        bool descending;
        std::vector<std::string> sorted;
    };
    // Upwards the order is numbers, text, empty cells; downwards numbers and text are reversed but
    // empty cells stay last. Numbers compare by value, so "9" comes before "10". Text compares
    // lower-cased and by code point, not as in a dictionary, which puts "Éclair" after "Zebra".
    Case const cases[] = {
        { { "10", "9", "", "b", "A" }, false, { "9", "10", "A", "b", "" } },
        { { "10", "9", "", "b", "A" }, true, { "b", "A", "10", "9", "" } },
        // NaN is a number, ordered after every other number.
        { { "nan", "b", "2", "", "-inf", "1,5" }, false, { "-inf", "1,5", "2", "nan", "b", "" } },
        { { "nan", "b", "2", "", "-inf", "1,5" }, true, { "b", "nan", "2", "1,5", "-inf", "" } },
        // Equal cells keep their order in both directions ("x" shows its row).
        { { "x", "a", "x", "X", "x" }, false, { "a", "x0", "x2", "X", "x4" } },
        { { "x", "a", "x", "x" }, true, { "x0", "x2", "x3", "a" } },
        // Full lower-casing: 'İ' becomes "i" and a combining dot, after "i".
        { { "İz", "ia", "Ib" }, false, { "ia", "Ib", "İz" } },
        { { "Éclair", "eclair", "Zebra" }, false, { "eclair", "Zebra", "Éclair" } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(sorted_column(c.cells, c.descending), c.sorted);

    Table one = parsed("| a |\n|---|\n| 2 |");
    one.sort(0, false);
    // There is no column 5, and the table stays as it was.
    one.sort(5, false);
    EXPECT_EQ(one.text(), "| a   |\n| --- |\n| 2   |");
}

TEST(Table, SortsManyNaNsWithoutBreakingTheOrder)
{
    Table table { { { "h" } }, { Align::None }, "" };
    // Rows where i is a multiple of 3 hold NaN, 67 of the 200. The others are scattered over 0 to
    // 100: 1 gives 37, 2 gives 74 and 4 gives 148 - 101 = 47.
    for (int i = 0; i < 200; ++i)
        table.rows.push_back({ i % 3 == 0 ? "nan" : std::to_string((i * 37) % 101) });
    // Under a plain < NaN would seem equal to both 1 and 2, which are not equal to each other; a
    // standard sort given such an order has undefined behaviour. The comparison has to give NaN a
    // place of its own.
    table.sort(0, false);
    std::vector<double> values;
    for (size_t row = 1; row < table.rows.size(); ++row)
        values.push_back(*table::number(table.rows[row][0]));
    auto const first_nan = std::find_if(values.begin(), values.end(), [](double v) { return std::isnan(v); });
    EXPECT_TRUE(std::is_sorted(values.begin(), first_nan));
    EXPECT_TRUE(std::all_of(first_nan, values.end(), [](double v) { return std::isnan(v); }));
    EXPECT_EQ(values.end() - first_nan, 67);
}

} // namespace table_tests
