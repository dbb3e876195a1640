// The formatting bar on headless frames: where its zones put the tools, which
// clicks count, and what its drop-down, tile grids and table grid give back.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/toolbar/bar.hpp"
#include "wendle_ui/toolbar/built_in.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace bar_tests {

using gui::Pos2;
using gui::Rect;
using gui::Ui;
using gui::accessibility::Role;
using kit_test::box;
using kit_test::Screen;
using wendle_ui::icons::Icon;
using namespace wendle_ui::toolbar;
using namespace gui_test;
using Events = std::vector<gui::input::Event>;

ToolItem button_tool(std::string id, Icon icon, Zone zone, std::string group)
{
    ToolItem t;
    t.id = id;
    t.hint = id;
    t.group = std::move(group);
    t.command = "cmd." + id;
    t.icon = icon;
    t.zone = zone;
    return t;
}

/// The built-in tools without the alignment ones, which all fit in 600 points.
std::vector<ToolItem> fitting(Formatting const& f)
{
    std::vector<ToolItem> tools = built_in(f, 6);
    std::erase_if(tools, [](ToolItem const& t) { return t.group == "align"; });
    return tools;
}

struct BarScreen : Screen {
    Rect rect = box(0, 20, 600, 36);
    std::vector<ToolItem> tools;
    float fade = 1.0f;

    explicit BarScreen(wendle_ui::theme::Theme look = wendle_ui::theme::Theme::dark())
        : Screen(true, std::move(look))
    {
    }
    std::optional<std::string> frame(Events events = {})
    {
        std::optional<std::string> got;
        run([&](Ui& ui) { got = show(ui, kit, rect, ui.make_id("bar"), tools, fade); }, std::move(events));
        return got;
    }
    gui::FullOutput const& out() { return frames.headless().output(); }
    /// Moves onto `at`, then clicks there; gives the click's result.
    std::optional<std::string> click(Pos2 at)
    {
        frame({ moved(at) });
        return frame({ pressed(at), released(at) });
    }
    std::optional<gui::accessibility::Node> find(Role role, std::string_view label)
    {
        if (!out().accessibility)
            return std::nullopt;
        for (auto const& n : out().accessibility->nodes)
            if (n.role == role && n.label == label)
                return n;
        return std::nullopt;
    }
    std::size_t count(Role role)
    {
        std::size_t n = 0;
        for (auto const& node : out().accessibility->nodes)
            n += node.role == role ? 1 : 0;
        return n;
    }
    /// Clicks a tool open and lets its popover settle.
    void open(Pos2 tool)
    {
        (void)click(tool);
        frame();
        frame();
    }
};

TEST(ToolbarBar, ZonesPlaceTheirTools)
{
    BarScreen s;
    s.tools = { button_tool("a", Icon::Bold, Zone::Left, "a"), button_tool("b", Icon::Italic, Zone::Left, "a"),
        button_tool("c", Icon::Link, Zone::Left, "b"), button_tool("mid", Icon::Quote, Zone::Center, "m"),
        button_tool("end", Icon::Table, Zone::Right, "r") };
    std::map<std::string, Pos2> centres;
    {
        wendle_ui::widgets::testing::WatchIcons watch(
            [&](auto const& call) { centres[std::string(call.icon.name())] = call.rect.center(); });
        s.frame();
    }
    // Buttons 26 wide, 2 apart, 8 more between groups, 8 in from the ends.
    std::map<std::string, Pos2> const want { { "bold", { 21, 38 } }, { "italic", { 49, 38 } }, { "link", { 85, 38 } },
        { "quote", { 300, 38 } }, { "table", { 579, 38 } } };
    EXPECT_EQ(centres, want);
    // Tools 26 high on the bar's middle.
    auto a = s.find(Role::Button, "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->bounds, Rect::from_min_size({ 8, 25 }, { 26, 26 }));

    // Without the centre tool nothing else moves.
    std::vector<ToolItem> const all = s.tools;
    std::erase_if(s.tools, [](ToolItem const& t) { return t.zone == Zone::Center; });
    centres.clear();
    {
        wendle_ui::widgets::testing::WatchIcons watch(
            [&](auto const& call) { centres[std::string(call.icon.name())] = call.rect.center(); });
        s.frame();
    }
    std::map<std::string, Pos2> without_centre = want;
    without_centre.erase("quote");
    EXPECT_EQ(centres, without_centre);
    s.tools = all;

    // A long left zone pushes the centre tool off the middle rather than under it.
    for (int i = 0; i < 14; ++i)
        s.tools.insert(s.tools.begin(), button_tool("x" + std::to_string(i), Icon::Plus, Zone::Left, "a"));
    centres.clear();
    {
        wendle_ui::widgets::testing::WatchIcons watch(
            [&](auto const& call) { centres[std::string(call.icon.name())] = call.rect.center(); });
        s.frame();
    }
    // The left zone ends at 8 + 17 × 28 + 8 − 2 = 490; the centre tool starts 10 after.
    EXPECT_FLOAT_EQ(centres["quote"].x, 500 + 13);
    EXPECT_FLOAT_EQ(centres["table"].x, 579);
    s.tools.erase(s.tools.begin(), s.tools.begin() + 14);

    // All but invisible: the background only, and nothing to click.
    s.fade = 0.005f;
    std::size_t icons = 0;
    wendle_ui::widgets::testing::WatchIcons watch([&](auto const&) { ++icons; });
    EXPECT_EQ(s.click({ 21, 38 }), std::nullopt);
    EXPECT_EQ(icons, 0u);
    EXPECT_FALSE(kit_test::shapes_of<gui::shape::RectShape>(s.out()).empty());
}

TEST(ToolbarBar, ButtonsClickOnlyWhenEnabledAndShown)
{
    struct Case {
        char const* name;
        float fade;
        bool enabled;
        bool command;
        std::optional<std::string> want;
    };
    std::vector<Case> const cases = {
        { "enabled, shown", 1.0f, true, true, "cmd.a" },
        { "disabled", 1.0f, false, true, std::nullopt },
        { "half faded", 0.5f, true, true, std::nullopt },
        { "nearly shown", 0.95f, true, true, "cmd.a" },
        { "no command", 1.0f, true, false, std::nullopt },
    };
    for (Case const& c : cases) {
        BarScreen s;
        s.tools = { button_tool("a", Icon::Bold, Zone::Left, "a") };
        s.tools[0].enabled = c.enabled;
        if (!c.command)
            s.tools[0].command.reset();
        s.fade = c.fade;
        EXPECT_EQ(s.click({ 21, 38 }), c.want) << c.name;
    }
}

TEST(ToolbarBar, TileGridsGiveTheirValues)
{
    Formatting f;
    f.heading = 2;
    BarScreen s;
    s.tools = fitting(f);
    // Heading sits after undo, redo and the eight marks: 8 + 2 × 28 + 8 + 8 × 28 + 8.
    Pos2 const heading { 8 + 56 + 8 + 224 + 8 + 13, 38 };
    s.frame();
    EXPECT_TRUE(kit_test::text_starting(s.out(), "H2"));
    s.open(heading);
    ASSERT_EQ(s.count(Role::RadioButton), 7u);
    auto h2 = s.find(Role::RadioButton, "H2");
    ASSERT_TRUE(h2);
    EXPECT_EQ(h2->selected, std::optional<bool>(true));
    auto h4 = s.find(Role::RadioButton, "H4");
    ASSERT_TRUE(h4);
    EXPECT_EQ(h4->selected, std::optional<bool>(false));
    EXPECT_EQ(s.click(h4->bounds.center()), "heading_4");
    s.frame();
    EXPECT_EQ(s.count(Role::RadioButton), 0u) << "a pick closes the grid";

    // "P" of a heading line turns it off; of a plain line it gives nothing.
    s.open(heading);
    EXPECT_EQ(s.click(s.find(Role::RadioButton, "P")->bounds.center()), "heading_2");
    s.tools = fitting({});
    s.open(heading);
    EXPECT_EQ(s.click(s.find(Role::RadioButton, "P")->bounds.center()), std::nullopt);
    s.frame();
    EXPECT_EQ(s.count(Role::RadioButton), 0u);

    // Escape, or a press outside, closes with nothing.
    s.open(heading);
    EXPECT_EQ(s.frame({ key(gui::Key::Escape) }), std::nullopt);
    s.frame();
    EXPECT_EQ(s.count(Role::RadioButton), 0u);
    s.open(heading);
    EXPECT_EQ(s.click({ 500, 300 }), std::nullopt);
    s.frame();
    EXPECT_EQ(s.count(Role::RadioButton), 0u);
}

TEST(ToolbarBar, ColorGridRemembersWhatWasPicked)
{
    Formatting f;
    f.color = "#aabbcc";
    BarScreen s(wendle_ui::theme::Theme::light());
    s.tools = fitting(f);
    Pos2 const colors { 8 + 56 + 8 + 4 * 28 + 13, 38 };
    s.open(colors);
    // Ten tiles; the custom entry draws none, but starts the picker at its colour.
    EXPECT_EQ(s.count(Role::RadioButton), 10u);
    auto circles = kit_test::shapes_of<gui::shape::CircleShape>(s.out());
    auto filled = [&](gui::Color32 c) {
        return std::ranges::any_of(circles, [&](auto const& shape) { return shape.fill == c; });
    };
    EXPECT_TRUE(filled(*wendle_ui::theme::parse_color("#aabbcc")));
    auto teal = wendle_ui::toolbar::tile_color(s.theme, "teal");
    EXPECT_TRUE(filled(*teal));
    EXPECT_EQ(s.find(Role::RadioButton, "none")->description, "No color");
    EXPECT_EQ(s.click(s.find(Role::RadioButton, "teal")->bounds.center()), "text_color_teal");

    // The caret now in no colour: the bar under the icon shows the teal picked last.
    s.tools = fitting({});
    s.frame();
    auto bars = kit_test::shapes_of<gui::shape::RectShape>(s.out());
    auto under = std::ranges::find_if(bars, [&](auto const& r) { return r.fill == *teal; });
    ASSERT_NE(under, bars.end());
    EXPECT_FLOAT_EQ(under->rect.width(), 13.0f);
    EXPECT_FLOAT_EQ(under->rect.min.y, 43.0f);

    // The caret in teal: its dot carries the selection ring.
    f.color = "teal";
    s.tools = fitting(f);
    s.open(colors);
    Pos2 const dot = s.find(Role::RadioButton, "teal")->bounds.center();
    circles = kit_test::shapes_of<gui::shape::CircleShape>(s.out());
    auto at_dot = [&](float radius) {
        return std::ranges::find_if(circles, [&](auto const& c) {
            return std::abs(c.center.x - dot.x) < 0.01f && std::abs(c.center.y - dot.y) < 0.01f && c.radius == radius;
        });
    };
    ASSERT_NE(at_dot(8.0f), circles.end());
    EXPECT_EQ(at_dot(8.0f)->fill, *teal);
    ASSERT_NE(at_dot(11.0f), circles.end());
    EXPECT_EQ(at_dot(11.0f)->stroke.color, s.theme.heading);
    (void)s.frame({ key(gui::Key::Escape) });

    // Picking "none" forgets it.
    s.tools = fitting({});
    s.open(colors);
    EXPECT_EQ(s.click(s.find(Role::RadioButton, "none")->bounds.center()), "text_color_none");
    s.frame();
    bars = kit_test::shapes_of<gui::shape::RectShape>(s.out());
    EXPECT_TRUE(std::ranges::none_of(bars, [&](auto const& r) { return r.fill == *teal; }));
}

TEST(ToolbarBar, APressInTheCustomColorsPopupKeepsTheTilesOpen)
{
    BarScreen s;
    s.tools = fitting({});
    Pos2 const colors { 8 + 56 + 8 + 4 * 28 + 13, 38 };
    s.open(colors);
    // The custom colour's cell follows the ten tiles: the fifth of the
    // second row, whose first is "blue".
    auto blue = s.find(Role::RadioButton, "blue");
    ASSERT_TRUE(blue);
    Pos2 const custom = blue->bounds.center() + gui::Vec2 { 4 * 34, 0 };
    (void)s.click(custom);
    s.frame();
    s.frame();
    // Its popup opens under it, past the tiles' popover.
    Pos2 const in_popup = custom + gui::Vec2 { 0, 12 + 8 + 30 };
    EXPECT_EQ(s.click(in_popup), std::nullopt);
    s.frame();
    EXPECT_EQ(s.count(Role::RadioButton), 10u) << "still open";
    // Elsewhere, a press takes the colour the popup shows and closes both.
    std::optional<std::string> const picked = s.click({ 560, 300 });
    ASSERT_TRUE(picked);
    EXPECT_TRUE(picked->starts_with("text-color:#")) << *picked;
    s.frame();
    EXPECT_EQ(s.count(Role::RadioButton), 0u);
}

TEST(ToolbarBar, TableGridSweepsRowsAndColumns)
{
    BarScreen s;
    s.tools = fitting({});
    // After undo, redo, marks, heading, lists and three blocks: the table tool.
    Pos2 const table { 8 + 56 + 8 + 224 + 8 + 28 + 8 + 84 + 8 + 84 + 13, 38 };
    s.open(table);
    auto grid = s.find(Role::Button, "Table size");
    ASSERT_TRUE(grid);
    EXPECT_FLOAT_EQ(grid->bounds.width(), 149.0f);
    EXPECT_TRUE(kit_test::text_starting(s.out(), "Sweep across"));

    Pos2 const corner = grid->bounds.min;
    auto filled = [&] {
        auto rects = kit_test::shapes_of<gui::shape::RectShape>(s.out());
        return std::ranges::count_if(rects, [&](auto const& r) {
            return r.fill == s.theme.accent && r.rect.width() == 16.0f && r.rect.height() == 16.0f;
        });
    };
    EXPECT_EQ(filled(), 0);
    struct Case {
        Pos2 at;
        char const* label;
        long cells;
    };
    for (Case c : { Case { corner + gui::Vec2 { 2, 2 }, "1 x 1", 1 },
             Case { corner + gui::Vec2 { 19 * 3 + 5, 19 * 2 + 5 }, "3 x 4", 12 },
             Case { corner + gui::Vec2 { 133, 133 }, "8 x 8", 64 },
             Case { corner + gui::Vec2 { 148, 148 }, "8 x 8", 64 } }) {
        s.frame({ moved(c.at) });
        s.frame();
        EXPECT_TRUE(kit_test::text_starting(s.out(), c.label)) << c.label;
        EXPECT_EQ(filled(), c.cells) << c.label;
    }
    // Off the grid, on its label: nothing swept and nothing given.
    Pos2 const label { corner.x + 74, corner.y + 149 + 9 };
    s.frame({ moved(label) });
    s.frame();
    EXPECT_TRUE(kit_test::text_starting(s.out(), "Sweep across"));
    EXPECT_EQ(filled(), 0);
    EXPECT_EQ(s.click(label), std::nullopt);
    EXPECT_TRUE(s.find(Role::Button, "Table size")) << "a click on the label keeps the grid";

    EXPECT_EQ(s.click(corner + gui::Vec2 { 19 * 3 + 5, 19 * 2 + 5 }), "table.new:3x4");
}

TEST(ToolbarBar, MoreGivesFoldedCommandsEvenOfDisabledTools)
{
    // A drop-down works as well half faded in, when buttons don't.
    for (float fade : { 1.0f, 0.5f }) {
        BarScreen s;
        s.fade = fade;
        // At 300 points everything that folds goes, down to redo, which is
        // disabled with nothing to redo.
        s.rect = box(0, 20, 300, 36);
        s.tools = built_in({}, 6);
        s.frame();
        EXPECT_FALSE(s.find(Role::Button, "Redo")) << fade;
        auto more = s.find(Role::ComboBox, "More");
        ASSERT_TRUE(more) << fade;
        EXPECT_FLOAT_EQ(more->bounds.width(), 78.0f) << fade;
        s.open(more->bounds.center());
        auto redo = s.find(Role::Button, "Redo");
        ASSERT_TRUE(redo) << fade;
        EXPECT_EQ(s.click(redo->bounds.center()), "redo") << fade;
    }
    BarScreen s;
    s.rect = box(0, 20, 300, 36);
    s.tools = built_in({}, 6);
    s.frame();
    auto more = s.find(Role::ComboBox, "More");
    ASSERT_TRUE(more);

    // "More" itself gives nothing.
    s.open(more->bounds.center());
    auto row = s.find(Role::Button, "More");
    ASSERT_TRUE(row);
    EXPECT_EQ(s.click(row->bounds.center()), std::nullopt);
}

TEST(ToolbarColors, TileColorsAndCustomValues)
{
    auto dark = wendle_ui::theme::Theme::dark();
    auto light = wendle_ui::theme::Theme::light();
    auto named = *wendle_ui::theme::named_color("teal");
    EXPECT_EQ(tile_color(dark, "teal"), named);
    auto dim = [](std::uint8_t c) { return static_cast<std::uint8_t>(c * 0.72f); };
    EXPECT_EQ(tile_color(light, "Teal"), gui::Color32::from_rgb(dim(named.r), dim(named.g), dim(named.b)));
    EXPECT_EQ(tile_color(light, "#aabbcc"), wendle_ui::theme::parse_color("#aabbcc"));
    EXPECT_EQ(tile_color(dark, "none"), std::nullopt);

    EXPECT_FLOAT_EQ(grid_width(6), 200.0f);
    EXPECT_FLOAT_EQ(grid_width(4), 132.0f);
    EXPECT_FLOAT_EQ(grid_width(2), 64.0f);

    struct Case {
        gui::Color32 picked;
        char const* value;
    };
    for (Case c : { Case { { 0x12, 0x34, 0x56, 255 }, "text-color:#123456" },
             Case { { 0x40, 0x20, 0x10, 0x80 }, "text-color:#80402080" },
             Case { { 200, 0, 0, 100 }, "text-color:#ff000064" }, Case { { 0, 0, 0, 0 }, "text-color:#00000000" } })
        EXPECT_EQ(custom_color_value(c.picked), c.value);
}

TEST(ToolbarBar, FillAndSwatchesFollowOpacityAndFade)
{
    using wendle_ui::theme::Theme;
    // The bar's fill takes the window's bar opacity, never the fade.
    for (float opacity : { 1.0f, 0.5f, -1.0f }) {
        BarScreen s;
        wendle_ui::backdrop::set(s.ctx(), { .bars = opacity });
        s.tools = fitting({});
        s.fade = 0.3f;
        s.frame();
        auto rects = kit_test::shapes_of<gui::shape::RectShape>(s.out());
        gui::Color32 const want = wendle_ui::theme::scaled(s.theme.chrome, std::max(opacity, 0.0f));
        EXPECT_TRUE(std::ranges::any_of(rects, [&](auto const& r) { return r.rect == s.rect && r.fill == want; }))
            << opacity;
    }

    struct Case {
        char const* color;
        bool dark;
        float fade;
    };
    for (Case c : { Case { "red", false, 1.0f }, Case { "red", false, 0.5f }, Case { "red", true, 0.5f },
             Case { "#11223380", true, 0.5f } }) {
        BarScreen s(c.dark ? Theme::dark() : Theme::light());
        Formatting f;
        f.color = c.color;
        s.tools = fitting(f);
        s.fade = c.fade;
        s.frame();
        gui::Color32 const want = wendle_ui::theme::scaled(*tile_color(s.theme, c.color), c.fade);
        auto rects = kit_test::shapes_of<gui::shape::RectShape>(s.out());
        // The icon's own underline sits there too, in the button's ink.
        EXPECT_TRUE(std::ranges::any_of(
            rects, [&](auto const& r) { return r.rect.width() == 13.0f && r.rect.min.y == 43.0f && r.fill == want; }))
            << c.color << " " << c.fade;
    }
}

TEST(ToolbarBar, PopoversSitUnderTheirToolAndKeepOpenWhileHidden)
{
    struct Case {
        char const* name;
        std::size_t headings;
        float tool_left;
        Role role;
        float margin;
        float width;
    };
    // Heading after undo, redo and the marks; the table tool after the
    // headings, the lists and three blocks. Tools end at 38 + 13 = 51 and
    // popovers open 6 below.
    float const heading = 8 + 56 + 8 + 224 + 8;
    Case const cases[] = {
        { "seven text tiles", 6, heading, Role::RadioButton, 6, 132 },
        { "two text tiles", 1, heading, Role::RadioButton, 6, 64 },
        { "table size", 6, heading + 28 + 8 + 84 + 8 + 84, Role::Button, 8, 149 },
        { "colour tiles", 6, 8 + 56 + 8 + 4 * 28, Role::RadioButton, 10, 200 },
    };
    for (Case const& c : cases) {
        BarScreen s;
        s.tools = fitting({});
        for (ToolItem& t : s.tools)
            if (t.id == "heading")
                std::tie(t.choices, t.selected) = heading_choices(std::nullopt, c.headings);
        s.open({ c.tool_left + 13, 38 });
        float left = 1e9f, top = 1e9f, right = -1e9f;
        for (auto const& n : s.out().accessibility->nodes) {
            if (n.role != c.role || (c.role == Role::Button && n.label != "Table size"))
                continue;
            left = std::min(left, n.bounds.min.x);
            top = std::min(top, n.bounds.min.y);
            right = std::max(right, n.bounds.max.x);
        }
        // Kept inside the 600-point screen when the tool sits too far right.
        float const outer = c.width + 2 * c.margin;
        EXPECT_FLOAT_EQ(left, std::min(c.tool_left, 600 - outer) + c.margin) << c.name;
        if (c.width == 200) {
            // The colours sit under their caption, six to a row.
            auto caption = kit_test::text_starting(s.out(), "TEXT COLOR");
            ASSERT_TRUE(caption) << c.name;
            EXPECT_LT(kit_test::text_rect(*caption).max.y, top) << c.name;
        } else {
            EXPECT_FLOAT_EQ(top, 51 + 6 + c.margin) << c.name;
        }
        EXPECT_FLOAT_EQ(right - left, c.width) << c.name;

        // Hidden, the bar shows no popover but keeps it open for later.
        s.fade = 0.005f;
        s.frame();
        s.frame();
        EXPECT_FALSE(s.find(Role::Button, "Table size")) << c.name;
        EXPECT_EQ(s.count(Role::RadioButton), 0u) << c.name;
        s.fade = 1.0f;
        s.frame();
        s.frame();
        EXPECT_TRUE(s.find(Role::Button, "Table size") || s.count(Role::RadioButton) > 0) << c.name;
    }
}

} // namespace bar_tests
