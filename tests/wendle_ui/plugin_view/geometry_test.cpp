// Where the parts of a plugin view go and how their numbers read: the pure
// rules behind the renderer, and how names of colours, icons and tones resolve.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wendle_ui/icons/registry.hpp"
#include "wendle_ui/lanes.hpp"
#include "wendle_ui/plugin_view.hpp"
#include "wendle_ui/plugin_view/geometry.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace geometry_test_tests {

using namespace wendle_ui::plugin_view;
using gui::Rect;
using wendle_ui::icons::Icon;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

// Flattens the rows into one list in reading order. Where a row ends is lost, so use it for widths
// and not for how items were split.
std::vector<float> widths_of(std::vector<std::vector<Cell>> const& rows)
{
    std::vector<float> widths;
    for (auto const& row : rows)
        for (Cell const& cell : row)
            widths.push_back(cell.width);
    return widths;
}

} // namespace geometry_test_tests

using namespace geometry_test_tests;

TEST(PluginViewColumns, ItemsShareEachRowByWeightAndAShortLastRowSpreads)
{
    // Two items need 2 * 200 + 12 = 412 of the 500, three would need 624, so two go in a row. Each
    // gets (500 - 12) / 2 = 244 and the second starts at 244 + 12 = 256. The third is alone and
    // takes all 500.
    auto const rows = column_rows(3, {}, 12.0f, 200.0f, std::nullopt, 500.0f);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<Cell> { { 0.0f, 244.0f }, { 256.0f, 244.0f } }));
    EXPECT_EQ(rows[1], (std::vector<Cell> { { 0.0f, 500.0f } }));

    std::vector<float> const weights { 2.0f, 1.0f };
    // There are three items but two weights, and the missing one counts as 1. The sum is 4, so 400
    // is split into 200, 100 and 100.
    auto const weighted = column_rows(3, weights, 0.0f, 0.0f, std::nullopt, 400.0f);
    EXPECT_EQ(widths_of(weighted), (std::vector<float> { 200.0f, 100.0f, 100.0f }));

    // `max` below the region narrows the rows.
    auto const narrowed = column_rows(2, {}, 0.0f, 100.0f, 300.0f, 800.0f);
    // The region offers 800, but a maximum of 300 leaves 150 for each of the two.
    EXPECT_EQ(widths_of(narrowed), (std::vector<float> { 150.0f, 150.0f }));
    EXPECT_EQ(columns_width(300.0f, 800.0f), 300.0f);
    // No items means no rows at all, not one empty row.
    EXPECT_TRUE(column_rows(0, {}, 12.0f, 200.0f, std::nullopt, 500.0f).empty());
}

// Whatever numbers come in, the three items must come out as exactly three cells with finite
// places and widths that aren't negative.
TEST(PluginViewColumns, HostileNumbersGiveFiniteWidthsThatFillTheRow)
{
    struct Case {
        char const* name;
        std::vector<float> weights;
        float gap;
        float min;
        // Absent means no limit. NaN, infinity and a negative value are present all the same, so
        // each has to be dealt with as a limit.
        std::optional<float> max;
        float width;
    };
    std::vector<Case> const cases {
        { "zero everything", {}, 0.0f, 0.0f, std::nullopt, 0.0f },
        { "negative gap and min", {}, -30.0f, -5.0f, std::nullopt, 300.0f },
        { "NaN gap, min and width", {}, NaN, NaN, NaN, NaN },
        { "infinite numbers", {}, INF, INF, INF, INF },
        { "weights summing to 0", { 1.0f, -1.0f, 0.0f }, 10.0f, 10.0f, std::nullopt, 300.0f },
        { "weights that aren't numbers", { NaN, INF, -INF }, 10.0f, 10.0f, std::nullopt, 300.0f },
        { "a negative max", {}, 10.0f, 10.0f, -100.0f, 300.0f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const rows = column_rows(3, c.weights, c.gap, c.min, c.max, c.width);
        // Counted over all rows, because the bad numbers may change how many items share a row but
        // must not lose or repeat one.
        std::size_t items = 0;
        for (auto const& row : rows) {
            for (Cell const& cell : row) {
                EXPECT_TRUE(std::isfinite(cell.x) && std::isfinite(cell.width));
                EXPECT_GE(cell.width, 0.0f);
                ++items;
            }
        }
        EXPECT_EQ(items, 3u);
    }
    // A row whose weights sum to nothing is shared equally.
    std::vector<float> const nothing { 0.0f, 0.0f };
    // Sharing by weight would divide by a sum of 0 here; the equal split gives each item half of
    // 200.
    EXPECT_EQ(
        widths_of(column_rows(2, nothing, 0.0f, 0.0f, std::nullopt, 200.0f)), (std::vector<float> { 100.0f, 100.0f }));
}

TEST(PluginViewNumbers, ScriptNumbersBecomeSizesAndCountsOnlyThroughClamps)
{
    // Sizes go to the nearest 1/32: 10.01 * 32 = 320.32 rounds to 320, which is 10, while 10.02 *
    // 32 = 320.64 rounds to 321, which is 10.03125. Negative numbers mirror this, and what isn't
    // finite becomes 0.
    EXPECT_EQ(snap_32(10.01f), 10.0f);
    EXPECT_EQ(snap_32(10.02f), 10.03125f);
    EXPECT_EQ(snap_32(-10.01f), -10.0f);
    EXPECT_EQ(snap_32(NaN), 0.0f);
    EXPECT_EQ(snap_32(INF), 0.0f);

    // The limits have to be applied before the conversion, since turning a double beyond an int's
    // range into an int is undefined in C++.
    EXPECT_EQ(clamped_int(1e12, 0, 100), 100);
    // NaN compares false with both bounds, so it needs a rule of its own: it becomes the lower
    // one.
    EXPECT_EQ(clamped_int(std::nan(""), 3, 100), 3);
    EXPECT_EQ(clamped_int(-1e300, -5, 5), -5);
    // The fraction is cut off, not rounded.
    EXPECT_EQ(clamped_int(7.9, 0, 100), 7);
    // 1e300 is finite as a double yet too large for a float, so it stops at the largest float
    // instead of turning infinite. Only NaN shows the fallback being used here.
    EXPECT_EQ(finite_or(1e300, 0.0f), std::numeric_limits<float>::max());
    EXPECT_EQ(finite_or(std::nan(""), 0.5f), 0.5f);

    // Lines sit in the middle of a physical pixel row.
    EXPECT_EQ(snap_line(10.2f, 1.0f), 10.5f);
    // At a scale of 2, 10.2 is pixel 20.4. That falls in row 20, whose middle is 20.5, or 10.25 in
    // points.
    EXPECT_EQ(snap_line(10.2f, 2.0f), 10.25f);
    // A scale of 0 can't be divided by and is taken as 1.
    EXPECT_EQ(snap_line(10.2f, 0.0f), 10.5f);
}

// The same value can read differently in the two places: a range keeps 150.25 where bars show one
// decimal. 150.25 is an exact tie in binary and goes to the even digit, 150.2.
TEST(PluginViewNumbers, RangeAndBarValuesReadInPlainDecimals)
{
    struct Case {
        double value;
        char const* unit;
        char const* range;
        char const* bars;
    };
    // Bars put a space before the unit except for "%" and "°C". "µs" also starts with a character
    // outside ASCII but does get the space, so the rule can't rest on that. -0.04 must lose its
    // sign when it rounds to nothing, and 1e21 is beyond a 64-bit integer, so whole numbers can't
    // be printed by way of one.
    Case const cases[] {
        { 12.34, "%", "12.3%", "12.3%" },
        { 150.25, "%", "150.25%", "150.2%" },
        { 7.0, "%", "7%", "7%" },
        { 12.5, "ms", "12.5ms", "12.5 ms" },
        { 3.0, "ms", "3ms", "3 ms" },
        { 3.0, "%", "3%", "3%" },
        { -0.04, "", "0.0", "0.0" },
        { 1e21, "", "1000000000000000000000", "1000000000000000000000" },
        { 0.000001, "x", "0.0x", "0.0 x" },
        { 5.0, "°C", "5°C", "5°C" },
        { 5.0, "µs", "5µs", "5 µs" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(range_text(c.value, c.unit), c.range);
        EXPECT_EQ(bars_text(c.value, c.unit), c.bars);
    }
    EXPECT_EQ(plain_number(123.25), "123.25");
    // A value that isn't a number reads as zero with its decimal, and the unit stays.
    EXPECT_EQ(bars_text(std::nan(""), "ms"), "0.0 ms");
}

TEST(PluginViewGeometry, ControlsSitWhereTheirRowsPutThem)
{
    Rect const row = Rect::from_min_size({ 10.0f, 100.0f }, { 300.0f, 38.0f });
    struct ButtonCase {
        float label;
        bool icon;
        float width;
    };
    // A button is its label plus 28, and 22 more with an icon: 50 gives 78 or 100. The 400 wide
    // label would need 450 and is held to the row's 300.
    for (ButtonCase const c : { ButtonCase { 50.0f, false, 78.0f }, ButtonCase { 50.0f, true, 100.0f },
             ButtonCase { 400.0f, true, 300.0f } }) {
        // The button is 32 high in a row of 38, so its top is 3 below the row's, at 103.
        Rect const b = button_rect(row, c.label, c.icon);
        EXPECT_EQ(b, Rect::from_min_size({ 10.0f, 103.0f }, { c.width, 32.0f })) << c.label << " " << c.icon;
    }
    // The switch ends flush with the row: 288 + 22 = 310, the row's right edge.
    EXPECT_EQ(switch_rect(row), Rect::from_center_size({ 288.0f, 119.0f }, { 44.0f, 28.0f }));
    Rect const line = Rect::from_min_size({ 10.0f, 100.0f }, { 300.0f, CHECK_ROW });
    EXPECT_EQ(check_box(line), Rect::from_center_size({ 23.0f, 115.0f }, { 18.0f, 18.0f }));
    // With no limit given, the text has the line's 300 less 34.
    EXPECT_EQ(check_wrap(line, std::nullopt), 266.0f);
    // A given limit of 200 loses 42. From 30 that would leave -12, so the wrap width never goes
    // under 20 in the next check.
    EXPECT_EQ(check_wrap(line, 200.0f), 158.0f);
    EXPECT_EQ(check_wrap(line, 30.0f), 20.0f);
    EXPECT_EQ(FOLD_ROW, 38.0f);
}

TEST(PluginViewGeometry, LineActionsGoRightToLeftOverABacking)
{
    Rect const line = Rect::from_min_size({ 0.0f, 0.0f }, { 300.0f, 30.0f });
    // Index 0 is the rightmost button. Each is 26 wide with 2 between, starting 8 in from the
    // right edge, so the right edges go 292, 264, 236.
    std::vector<Rect> const buttons = action_buttons(line, 3);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0], Rect::from_min_max({ 266.0f, 2.0f }, { 292.0f, 28.0f }));
    EXPECT_EQ(buttons[1], Rect::from_min_max({ 238.0f, 2.0f }, { 264.0f, 28.0f }));
    EXPECT_EQ(buttons[2], Rect::from_min_max({ 210.0f, 2.0f }, { 236.0f, 28.0f }));
    // The three buttons span 210 to 292, which is 82; the backing is 10 wider than that and as
    // high as the whole line.
    EXPECT_EQ(action_backing(line, 3).width(), 92.0f);
    EXPECT_EQ(action_backing(line, 3).height(), 30.0f);
    // This is where the line's own content has to end: 8 before the last button at 210. With no
    // actions only the margin of 8 at the right edge remains.
    EXPECT_EQ(actions_left(line, 3), 202.0f);
    EXPECT_EQ(actions_left(line, 0), 292.0f);
}

TEST(PluginViewGeometry, FiguresKeepTheirGridsAndBarsWithinBounds)
{
    // Four columns with 8 between leave (500 - 24) / 4 = 119 for a card. Five cards need a second
    // row, and 76 + 8 + 76 gives the height of 160.
    MetricsGrid const grid = metrics_grid(500.0f, 5);
    EXPECT_EQ(grid.columns, 4u);
    EXPECT_EQ(grid.card_width, 119.0f);
    EXPECT_EQ(grid.rows, 2u);
    EXPECT_EQ(grid.height, 160.0f);
    // Card 4 is the first of the second row, so it is back at x 0 and 76 + 8 = 84 down.
    EXPECT_EQ(grid.card({ 0.0f, 0.0f }, 4), Rect::from_min_size({ 0.0f, 84.0f }, { 119.0f, 76.0f }));
    // A width too small for one card, or NaN, still gives one column, so dividing cards into rows
    // never divides by 0.
    EXPECT_EQ(metrics_grid(100.0f, 3).columns, 1u);
    EXPECT_EQ(metrics_grid(NaN, 3).columns, 1u);
    // Without cards there is no gap to count either, so the height is 0 and not negative.
    EXPECT_EQ(metrics_grid(500.0f, 0).height, 0.0f);

    std::vector<double> const values { 0.0, 0.001, 50.0, 100.0, 400.0, std::nan("") };
    BarsChart const chart = bars_chart(values, true, 100.0, 600.0f, 0.0f);
    // Six bars in 600 would have room for far more, so 18 is where the width stops growing.
    EXPECT_EQ(chart.bar_width, 18.0f);
    EXPECT_EQ(chart.baseline, 92.0f);
    float const h = chart.baseline - chart.top;
    EXPECT_EQ(bar_height(chart, 0.0), 0.0f);
    // A small value that isn't 0 is raised to 2 points to stay visible, while a true 0 and NaN
    // draw no bar.
    EXPECT_EQ(bar_height(chart, 0.001), 2.0f);
    EXPECT_EQ(bar_height(chart, 50.0), h / 2.0f);
    // 400 is four times the limit of 100 and stops at the top of the chart.
    EXPECT_EQ(bar_height(chart, 400.0), h);
    EXPECT_EQ(bar_height(chart, std::nan("")), 0.0f);
    // A thousand bars in 100 points would get at most 0.1 each; the width stops at 1.
    EXPECT_EQ(bars_chart(std::vector<double>(1000, 1.0), false, std::nullopt, 100.0f, 0.0f).bar_width, 1.0f);
    // All values 0: the scale never reaches 0.
    std::vector<double> const zeros { 0.0, 0.0 };
    EXPECT_GT(bars_chart(zeros, false, std::nullopt, 100.0f, 0.0f).scale, 0.0f);
    // Pointer places beyond either end go to the nearest bar, so the result can be used as an
    // index: 5 on the right, 0 on the left.
    EXPECT_EQ(hovered_bar(chart, 0.0f, 9999.0f, values.size()), values.size() - 1);
    EXPECT_EQ(hovered_bar(chart, 0.0f, -50.0f, values.size()), 0u);

    // Equal ends leave no length to divide by. A value above them counts as the far end and one
    // below as the near end.
    EXPECT_EQ(range_place(5.0, 3.0, 3.0), 1.0f);
    EXPECT_EQ(range_place(1.0, 3.0, 3.0), 0.0f);
    EXPECT_EQ(range_place(50.0, 0.0, 200.0), 0.25f);
    EXPECT_EQ(STATS_SHOWN, 6u);

    // Twelve tiles measure 786, which is 586 more than the 200 in sight. Scrolled by 100, tile 0
    // is out of sight and tiles 1 to 4 are drawn; `end` is one past the last. A strip that fits
    // has an overflow of 0, never less.
    TilesStrip const strip = tiles_strip(12, 200.0f, 100.0f);
    EXPECT_EQ(strip.content, 786.0f);
    EXPECT_EQ(strip.overflow, 586.0f);
    EXPECT_EQ(strip.first, 1u);
    EXPECT_EQ(strip.end, 5u);
    EXPECT_EQ(tiles_strip(2, 200.0f, 0.0f).overflow, 0.0f);
}

TEST(PluginViewNames, ColoursIconsAndTonesResolveAsScriptsWriteThem)
{
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    gui::Color32 const brand = gui::Color32::from_rgb(1, 2, 3);
    theme.plugin_colors.push_back({ "a.b/brand", "Brand", "A B", std::nullopt, brand, brand });
    // The last two digits are the alpha, 0x80 = 128, and the colour isn't premultiplied in this
    // notation.
    EXPECT_EQ(color(theme, "a.b", std::string("#ff000080")), gui::Color32::from_rgba_unmultiplied(255, 0, 0, 128));
    EXPECT_EQ(color(theme, "a.b", std::string("accent")), theme.accent);
    // The short name is looked up under the asking plugin's own id, so "brand" finds "a.b/brand"
    // for a.b and nothing for c.d.
    EXPECT_EQ(color(theme, "a.b", std::string("brand")), brand);
    EXPECT_EQ(color(theme, "c.d", std::string("brand")), std::nullopt);
    EXPECT_EQ(color(theme, "a.b", std::string("no-such-colour")), std::nullopt);
    EXPECT_EQ(color(theme, "a.b", std::nullopt), std::nullopt);

    // Icon names live as long as the process: each run claims its own.
    static int runs = 0;
    // The first run gets "a.b0" and leaves `runs` at 1, so a repeated run in the same process
    // doesn't trip over names already claimed.
    std::string const plugin = "a.b" + std::to_string(runs++);
    EXPECT_EQ(plugin_icon(plugin, "star"), Icon::Star);
    ASSERT_TRUE(wendle_ui::icons::claim(plugin + ".star", Icon::Bulb));
    // The same word gave the built-in star before the claim. Now the plugin's own icon comes
    // first, while other plugins still get the built-in one.
    Icon const own = plugin_icon(plugin, "star");
    EXPECT_FALSE(own.is_builtin());
    EXPECT_EQ(own.name(), plugin + ".star");
    EXPECT_EQ(plugin_icon("c.d", "star"), Icon::Star);
    ASSERT_TRUE(wendle_ui::icons::claim(plugin + ".logo", Icon::Bulb));
    // Written in full, an icon of one plugin can be used by another.
    EXPECT_EQ(plugin_icon("x.y", plugin + ".logo").name(), plugin + ".logo");
    // On the first run this asks for "b0.logo", the tail of the claimed "a.b0.logo". A tail isn't
    // enough: the name has to match whole.
    EXPECT_EQ(plugin_icon(plugin, "b" + std::to_string(runs - 1) + ".logo"), Icon::Plugin);
    // A name found nowhere, and an empty one, give the general plugin icon and not an error.
    EXPECT_EQ(plugin_icon(plugin, "nothing-like-it"), Icon::Plugin);
    EXPECT_EQ(plugin_icon(plugin, ""), Icon::Plugin);

    using wendle_ui::widgets::ButtonStyle;
    using wendle_ui::widgets::Tone;
    struct ToneCase {
        char const* word;
        ButtonStyle button;
        Tone pill;
    };
    // Buttons and pills read the same words but don't always give them the same name: "primary" is
    // Strong on a pill and "soft" is Accent. Matching is case-sensitive, and a word that isn't
    // known falls back to Plain.
    for (ToneCase const c : { ToneCase { "primary", ButtonStyle::Primary, Tone::Strong },
             ToneCase { "soft", ButtonStyle::Soft, Tone::Accent },
             ToneCase { "danger", ButtonStyle::Danger, Tone::Danger }, ToneCase { "tag", ButtonStyle::Tag, Tone::Tag },
             ToneCase { "plain", ButtonStyle::Plain, Tone::Plain },
             ToneCase { "Primary", ButtonStyle::Plain, Tone::Plain },
             ToneCase { "", ButtonStyle::Plain, Tone::Plain } }) {
        EXPECT_EQ(button_tone(c.word), c.button) << c.word;
        EXPECT_EQ(pill_tone(c.word), c.pill) << c.word;
    }
}

TEST(PluginViewCode, KeysAreSipHashOfLanguageAndTextAsPythonHashesBytes)
{
    // PYTHONHASHSEED=0 python3 -c 'print(hash(b"rune\xfffn main() {}\xff"))' and so on.
    struct Case {
        char const* language;
        char const* text;
        std::int64_t python;
    };
    for (Case const c : { Case { "rune", "fn main() {}", -6429909983051839764 }, Case { "", "", 2147057924765956750 },
             Case { "python", "print(1)", 8588973967900752595 } }) {
        // Python prints its hash as a signed 64-bit number, so the key is compared in that form;
        // two of the expected values would otherwise not need the cast, but the negative one does.
        EXPECT_EQ(static_cast<std::int64_t>(code_key(c.language, c.text)), c.python) << c.language;
    }
    // The separator keeps the language and the text apart.
    EXPECT_NE(code_key("ab", "c"), code_key("a", "bc"));
}

TEST(PluginViewLanes, BoardEventsBecomeTablesInTheBoardsOrder)
{
    using wendle_plugin::store::Value;
    using namespace wendle_ui::lanes;
    // Positions come lane first, then card. The move reads: from lane 0, card 1, to lane 1, card
    // 0; the tick is lane 1, card 2.
    std::vector<std::variant<Move, Tick, Click, Add>> const events { Move { 0, 1, 1, 0 }, Add { 1, "Ship it" },
        Tick { 1, 2 }, Click { 0, 0 } };
    std::vector<Value> const changes = lane_changes(events);
    auto n = [](std::int64_t v) { return Value(v); };
    // The tables follow the order of the events, with no grouping by kind: the add stays between
    // the move and the tick.
    std::vector<Value> const expected {
        Value(Value::Table {
            { "action", "move" }, { "card", n(1) }, { "lane", n(0) }, { "to_card", n(0) }, { "to_lane", n(1) } }),
        Value(Value::Table { { "action", "add" }, { "lane", n(1) }, { "text", "Ship it" } }),
        Value(Value::Table { { "action", "tick" }, { "card", n(2) }, { "lane", n(1) } }),
        Value(Value::Table { { "action", "click" }, { "card", n(0) }, { "lane", n(0) } }),
    };
    EXPECT_EQ(changes, expected);
}
