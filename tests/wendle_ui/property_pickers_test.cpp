// The colour and icon pickers of property values under scripted input: the
// swatch grid and its ring, the custom colour, the icon search and grid,
// and what closes a picker.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "property_screen.hpp"
#include "wendle_ui/property_types.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"
#include "wendle_ui/widgets/popover.hpp"

namespace property_pickers_tests {

namespace props = wendle_core::markdown::properties;
namespace pt = wendle_ui::property_types;
using gui_test::click_at;
using gui_test::key;
using kit_test::Screen;
using kit_test::text_starting;
using wendle_ui::icons::Icon;

using property_test::typed;

// A picker's row in a 300 by 30 region.
struct Picker : property_test::PropertyScreen {
    // The region spans x from 10 to 310 and y from 10 to 40, so the tests' row clicks at (100, 24)
    // land inside it.
    Picker(pt::Builtin which, std::string start)
        : PropertyScreen(which, props::Text(std::move(start)), kit_test::box(10, 10, 300, 30))
    {
    }

    // The text the picker gave last.
    std::optional<std::string> picked() const
    {
        // Empty until the editor has answered once, and then kept over later frames until a test
        // resets it. An empty string is a real answer and differs from no answer at all.
        if (!answer)
            return std::nullopt;
        return std::get<props::Text>(*answer);
    }
    // The ids here must match those the editor derives from the row's id; otherwise lookups find
    // nothing.
    gui::Id picker() const { return gui::id::child(row, type.which() == pt::Builtin::Color ? "swatches" : "icons"); }
    bool open()
    {
        // The open flag lives in the gui's memory, not in the fixture, so it can be read right
        // after a frame without drawing another. A flag that was never stored counts as closed.
        return gui::memory_of(screen.ctx()).get_copy<bool>(gui::id::child(picker(), "open")).value_or(false);
    }

    // Draws a fresh frame without events first, which replaces `last`. Use
    // `kit_test::node(picker.last, ...)` instead when the frame already drawn is the one to
    // measure.
    gui::Rect bounds(gui::Id id) { return kit_test::node(frame(), id).bounds; }
    // Opens the popover with a click on the row.
    void open_it()
    {
        // The first frame puts the row on screen so that the click has something to hit. The frame
        // after the click draws the opened popover, so `last` holds its contents when this
        // returns.
        frame();
        frame(click_at({ 100, 24 }));
        frame();
        ASSERT_TRUE(open());
    }
};

std::vector<gui::shape::CircleShape> circles(gui::FullOutput const& out)
{
    return kit_test::shapes_of<gui::shape::CircleShape>(out);
}

TEST(ColorPicker, SwatchesSitOnAGridAndTheNamedOneIsRinged)
{
    // The value is capitalised while the swatch id is "red", so the ring checked below also shows
    // that names match regardless of case.
    Picker picker(pt::Builtin::Color, "Red");
    picker.open_it();
    gui::Rect const first = picker.bounds(gui::id::child(picker.picker(), "red"));
    ASSERT_FLOAT_EQ(first.width(), 24.0f);
    // Under the row's left edge, 4 points below it, inside the popover's frame.
    EXPECT_GE(first.min.y, 10.0f + 28.0f + 4.0f);
    // Cells are 28 points apart, a 24 point swatch and a 4 point gap, five to a row. Index 7, for
    // example, falls in column 2 of row 1, at offsets 56 and 28 from the first.
    for (std::size_t i = 0; i < pt::SWATCHES.size(); ++i) {
        gui::Rect const at = picker.bounds(gui::id::child(picker.picker(), pt::SWATCHES[i]));
        EXPECT_FLOAT_EQ(at.center().x - first.center().x, 28.0f * static_cast<float>(i % 5)) << pt::SWATCHES[i];
        EXPECT_FLOAT_EQ(at.center().y - first.center().y, 28.0f * static_cast<float>(i / 5)) << pt::SWATCHES[i];
    }
    // The custom cell takes the place of index 9: column 4 of row 1, at 112 and 28. The loop's
    // last `bounds` call left a current frame in `last`, so none is drawn here.
    gui::Rect const tenth = kit_test::node(picker.last, gui::id::child(picker.picker(), "custom")).bounds;
    EXPECT_FLOAT_EQ(tenth.center().x - first.center().x, 28.0f * 4.0f);
    EXPECT_FLOAT_EQ(tenth.center().y - first.center().y, 28.0f);

    // The ring is told from other circles by its radius of 12, half the swatch's width.
    std::vector<gui::shape::CircleShape> rings;
    for (auto const& c : circles(picker.last))
        if (c.radius == 12.0f)
            rings.push_back(c);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].center, first.center());
    EXPECT_FLOAT_EQ(rings[0].stroke.width, 1.5f);
    EXPECT_EQ(rings[0].stroke.color, picker.screen.theme.heading);
    // The custom picker starts without a colour: nothing filled at its place.
    for (auto const& c : circles(picker.last))
        EXPECT_FALSE(c.center == tenth.center() && c.fill.a > 0);

    // `bounds` draws its frame before the click is built, so the click goes to where the swatch
    // was just laid out. The answer is the swatch's lower-case name, and the same frame closes the
    // popover.
    picker.frame(click_at(picker.bounds(gui::id::child(picker.picker(), "blue")).center()));
    EXPECT_EQ(picker.picked(), "blue");
    EXPECT_FALSE(picker.open());
}

TEST(ColorPicker, OtherValuesRingNothingAndStartTheCustomPicker)
{
    struct Case {
        char const* value;
        // The fill expected at the custom cell, or nothing when the value can't be read as a
        // colour.
        std::optional<gui::Color32> custom;
    };
    // "grey" is a colour name that still rings no swatch, "#336699" is read as hex, and "no
    // colour" is neither.
    Case const cases[] = {
        { "grey", wendle_ui::theme::named_color("grey") },
        { "#336699", wendle_ui::theme::parse_color("#336699") },
        { "no colour", std::nullopt },
    };
    for (Case const& c : cases) {
        Picker picker(pt::Builtin::Color, c.value);
        picker.open_it();
        // Measured before the circles are collected, because this call replaces `picker.last`;
        // both then come from the same frame.
        gui::Rect const tenth = picker.bounds(gui::id::child(picker.picker(), "custom"));
        bool ringed = false;
        std::optional<gui::Color32> started;
        for (auto const& circle : circles(picker.last)) {
            ringed = ringed || circle.radius == 12.0f;
            // Circles without a fill at the same centre don't count as a starting colour, hence
            // the alpha test.
            if (circle.center == tenth.center() && circle.fill.a > 0)
                started = circle.fill;
        }
        EXPECT_FALSE(ringed) << c.value;
        EXPECT_EQ(started, c.custom) << c.value;
    }
}

TEST(ColorPicker, TheRowShowsNoneForNoColour)
{
    // An empty value is labelled "None", while a set one is shown as it was written, capital
    // included.
    Picker picker(pt::Builtin::Color, "");
    EXPECT_TRUE(text_starting(picker.frame(), "None"));
    Picker red(pt::Builtin::Color, "Red");
    EXPECT_TRUE(text_starting(red.frame(), "Red"));
}

TEST(ColorPicker, EscapeAndOutsidePressesCloseButTheCustomPopupDoesNot)
{
    Picker escaped(pt::Builtin::Color, "red");
    escaped.open_it();
    escaped.frame({ key(gui::Key::Escape) });
    EXPECT_FALSE(escaped.open());

    Picker outside(pt::Builtin::Color, "red");
    outside.open_it();
    // The point (590, 390) is far from the row and the popover opened under it.
    outside.frame(click_at({ 590, 390 }));
    EXPECT_FALSE(outside.open());

    // A click on the row toggles it closed again.
    Picker toggled(pt::Builtin::Color, "red");
    toggled.open_it();
    toggled.frame(click_at({ 100, 24 }));
    EXPECT_FALSE(toggled.open());

    Picker custom(pt::Builtin::Color, "red");
    custom.open_it();
    gui::Id const custom_id = gui::id::child(custom.picker(), "custom");
    custom.frame(click_at(custom.bounds(custom_id).center()));
    // The popup's area is looked up from the previous frame's layout, so it needs a drawn frame
    // after the click that opened it.
    custom.frame();
    // These two are never shown. They are rebuilt with the editor's ids just to compute the layers
    // of the swatch popover and of the popup nested in it.
    wendle_ui::widgets::Popover area { .theme = custom.screen.theme, .id = gui::id::child(custom.picker(), "area") };
    wendle_ui::widgets::Popover popup { .theme = custom.screen.theme, .id = gui::id::child(custom_id, "popup") };
    // Set before the popup's layer is asked for, so that the popup is described as a child of the
    // swatch popover.
    popup.parent = area.layer();
    auto const* info = gui::state(custom.screen.ctx()).previous_layer_info(popup.layer());
    ASSERT_TRUE(info && info->area_rect);
    // The custom popup's own square, well inside it.
    gui::Pos2 const inside = info->area_rect->center();
    // The press lands in the popup's own layer; it must not count as a press outside the swatch
    // popover, which would close both.
    custom.frame(click_at(inside));
    custom.frame();
    EXPECT_TRUE(custom.open());
}

TEST(ColorPicker, CustomColoursAreStoredUnpremultiplied)
{
    struct Case {
        gui::Color32 color;
        char const* hex;
    };
    // Each channel is divided by alpha, rounded and capped at 255. In the first case 64 * 255 /
    // 128 = 127.5 gives 0x80 and 32 gives 63.75, so 0x40. In the third, 200 * 255 / 100 = 510 is
    // capped to ff and 25.5 becomes 1a. With alpha 0 there is nothing to divide by, and the
    // channels stay as they are.
    Case const cases[] = {
        { gui::Color32::from_rgba_premultiplied(64, 32, 0, 128), "#804000" },
        { gui::Color32::from_rgba_premultiplied(128, 1, 127, 128), "#ff02fd" },
        { gui::Color32::from_rgba_premultiplied(200, 10, 0, 100), "#ff1a00" },
        { gui::Color32::from_rgba_premultiplied(51, 102, 153, 255), "#336699" },
        { gui::Color32::from_rgba_premultiplied(9, 8, 7, 0), "#090807" },
        { gui::Color32::from_rgba_premultiplied(1, 1, 1, 1), "#ffffff" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(pt::unpremultiplied_hex(c.color), c.hex) << c.hex;
}

std::vector<std::string> listed_icons(Picker& picker)
{
    // Reads `picker.last` without drawing, so the caller must have run the frame it wants
    // inspected. An icon counts as listed when its node has a width, and the result follows the
    // order of `Icon::ALL`.
    std::vector<std::string> out;
    gui::Id const grid = gui::id::child(picker.picker(), "builtin");
    for (Icon const icon : Icon::ALL)
        if (kit_test::node(picker.last, gui::id::child(grid, icon.name())).bounds.width() > 0.0f)
            out.emplace_back(icon.name());
    return out;
}

TEST(IconPicker, SearchNarrowsTheGridByIdIgnoringCase)
{
    Picker picker(pt::Builtin::Icon, "");
    picker.open_it();
    EXPECT_EQ(listed_icons(picker).size(), Icon::ALL.size());
    // No click on the search field comes first: the typed text has to reach it as soon as the
    // popover is open. The empty frame after it lets the grid be read once the text has been taken
    // in.
    picker.frame({ typed("CHEV") });
    picker.frame();
    std::vector<std::string> expected;
    for (Icon const icon : Icon::ALL)
        if (icon.name().find("chev") != std::string_view::npos)
            expected.emplace_back(icon.name());
    // Guards the comparison below, which two empty lists would also pass.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(listed_icons(picker), expected);
    EXPECT_FALSE(text_starting(picker.last, "No icon by that name."));

    // The field still holds the earlier text, so this extends the search to "CHEVzzz" rather than
    // starting a new one.
    picker.frame({ typed("zzz") });
    picker.frame();
    EXPECT_TRUE(listed_icons(picker).empty());
    EXPECT_TRUE(text_starting(picker.last, "No icon by that name."));
    // No value: nothing to clear; the one "None" is the row's own label.
    std::vector<gui::shape::TextShape> const texts = kit_test::texts_of(picker.last);
    // Compares whole texts, so an entry for clearing the value would raise the count to 2.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](auto const& t) { return t.galley->job.text == "None"; }), 1);

    // Escape closes and forgets the search.
    picker.frame({ key(gui::Key::Escape) });
    EXPECT_FALSE(picker.open());
    picker.open_it();
    EXPECT_EQ(listed_icons(picker).size(), Icon::ALL.size());
}

TEST(IconPicker, PicksAnIconOrNoneAndMarksTheCurrentOne)
{
    Picker picker(pt::Builtin::Icon, "Calendar");
    picker.open_it();
    gui::Id const grid = gui::id::child(picker.picker(), "builtin");
    gui::Rect const first = kit_test::node(picker.last, gui::id::child(grid, Icon::ALL[0].name())).bounds;
    // Index 9 is one step right and one step down from index 0, which means eight icons to a row.
    // The step of 30 is the 26 point cell and a 4 point gap.
    gui::Rect const tenth = kit_test::node(picker.last, gui::id::child(grid, Icon::ALL[9].name())).bounds;
    EXPECT_FLOAT_EQ(first.width(), 26.0f);
    EXPECT_EQ(tenth.center() - first.center(), gui::Vec2(30.0f, 30.0f));
    gui::Rect const current = kit_test::node(picker.last, gui::id::child(grid, "calendar")).bounds;
    // The mark is a rectangle with exactly the cell's bounds and the theme's active fill; the
    // value "Calendar" finds it despite its capital.
    bool marked = false;
    for (auto const& r : kit_test::shapes_of<gui::shape::RectShape>(picker.last))
        marked = marked || (r.rect == current && r.fill == picker.screen.theme.active);
    EXPECT_TRUE(marked);

    picker.frame(click_at(kit_test::node(picker.last, gui::id::child(grid, "clock")).bounds.center()));
    EXPECT_EQ(picker.picked(), "clock");
    EXPECT_FALSE(picker.open());

    // Dropped so that the later check can't pass on the old "clock". The fixture never copies an
    // answer into `value`, which is still "Calendar", so the picker reopens with something to
    // clear.
    picker.answer.reset();
    picker.open_it();
    // The row's label reads "Calendar" here, so a text "None" can come just from the popover's
    // clearing entry.
    std::optional<gui::shape::TextShape> none;
    for (auto const& t : kit_test::texts_of(picker.last))
        if (t.galley->job.text == "None")
            none = t;
    ASSERT_TRUE(none);
    picker.frame(click_at(kit_test::text_rect(*none).center()));
    EXPECT_EQ(picker.picked(), "");
    EXPECT_FALSE(picker.open());
}

TEST(IconPicker, AnUnknownNameShowsNoIconAndAnEmptyRow)
{
    Picker picker(pt::Builtin::Icon, "no-such-icon");
    EXPECT_TRUE(text_starting(picker.frame(), "no-such-icon"));
    Picker empty(pt::Builtin::Icon, "");
    EXPECT_TRUE(text_starting(empty.frame(), "None"));
}

TEST(IconPicker, RunTimeIconsGroupBySourceInFirstSeenOrder)
{
    // The part before the dot is the source. The two "alpha" icons are split by a "beta" one to
    // show that a later icon joins its existing group, and "loose" has no source.
    std::vector<Icon> const extra { Icon::named("alpha.one", Icon::File), Icon::named("beta.two", Icon::File),
        Icon::named("alpha.three", Icon::File), Icon::named("loose", Icon::File) };
    // The last argument names the group for icons without a source.
    auto const [builtins, groups] = pt::icon_matches("", extra, "My pack");
    EXPECT_EQ(builtins.size(), Icon::ALL.size());
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].source, "alpha");
    EXPECT_EQ(groups[0].icons, (std::vector<Icon> { extra[0], extra[2] }));
    EXPECT_EQ(groups[1].source, "beta");
    EXPECT_EQ(groups[2].source, "My pack");
    EXPECT_EQ(groups[2].icons, (std::vector<Icon> { extra[3] }));

    // The search covers run-time icons too, and groups left without a match are dropped instead of
    // being returned empty.
    auto const [few, only] = pt::icon_matches("three", extra, "My pack");
    EXPECT_TRUE(few.empty());
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].icons, (std::vector<Icon> { extra[2] }));
}

} // namespace property_pickers_tests
