// Context menus: sizes from measured texts, placement at the window's edges,
// and picking, submenus and dismissal over headless frames.

#include "wendle_ui/menu.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "gui/interact_support.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/hover_card.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace menu_tests {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using namespace gui_test;
using wendle_ui::menu::Choice;
using wendle_ui::menu::Mark;
using wendle_ui::menu::Opened;
using wendle_ui::menu::Outcome;
using wendle_ui::menu::Size;
using wendle_ui::widgets::ChoiceMark;
using wendle_ui::widgets::LineDash;
using wendle_ui::widgets::LinePath;
using Entry = wendle_ui::menu::Entry<int>;
using wendle_ui::icons::Icon;

// Widths by text; a measured text that is not listed fails the test.
struct FakeMeasure {
    // Keyed by text alone, so within one test a text has the same width at every size and weight.
    std::map<std::string, float> widths;
    std::vector<std::pair<std::string, float>> calls;
    float operator()(std::string_view text, float points, float)
    {
        // Recorded before the lookup, so even an unlisted text leaves its trace in the calls.
        calls.emplace_back(std::string(text), points);
        auto it = widths.find(std::string(text));
        EXPECT_NE(it, widths.end()) << "measured " << text;
        // EXPECT_NE lets the test run on, so an unlisted text needs a usable width here; reading
        // the end iterator would be undefined.
        return it == widths.end() ? 0.0f : it->second;
    }
};

// A colour choice. It takes 26 in a choice row, against 44 for the line sample below, with gaps of
// 4 between neighbours.
Choice<int> dot(int action)
{
    return { "dot", action, ChoiceMark::color(gui::Color32::RED), false };
}
Choice<int> sample(int action)
{
    return { "line", action, ChoiceMark::line(false, true, LinePath::Straight, LineDash::Solid), false };
}

TEST(MenuSize, HeightsWidthsAndColumnsFollowTheEntries)
{
    struct Case {
        char const* name;
        std::vector<Entry> entries;
        std::map<std::string, float> widths;
        // In order: width, height, whether there is an icon column, and the width of the choice
        // rows' caption column, which is 0 without such rows.
        Size expected;
    };
    std::vector<Case> const cases = {
        { "empty", {}, {}, { 200, 10, false, 0 } },
        { "a rule and Open", { Entry::rule(), Entry::item("Open", 1) }, { { "Open", 30 } }, { 200, 49, false, 0 } },
        { "every kind: 30, 30, 34, 26, 9 and 10",
            { Entry::item("A", 1), Entry::submenu("B", { Entry::item("C", 2) }), Entry::choice_row("D", { dot(3) }),
                Entry::caption("E"), Entry::rule() },
            { { "A", 1 }, { "B", 1 }, { "D", 1 }, { "E", 1 } },
            // No trailing text but a submenu: T = 12; choices S = 26, C = 3.
            { 200, 139, false, 3 } },
        { "W = T + L + I + 40 without icons", { Entry::item("Label", 1).with_trailing("Ctrl+K") },
            { { "Label", 200 }, { "Ctrl+K", 50 } }, { 312, 40, false, 0 } },
        { "the icon column is 44 with an icon",
            { Entry::item("Label", 1).with_trailing("Ctrl+K"),
                Entry::item("Other", 2).with_icon(Mark::of(Icon::Builtin::Copy)) },
            { { "Label", 200 }, { "Ctrl+K", 50 }, { "Other", 10 } }, { 334, 70, true, 0 } },
        { "a caption's width counts as a label", { Entry::caption("Caption", true) }, { { "Caption", 250 } },
            { 312, 36, false, 0 } },
        { "at least 12 of trailing room with a submenu", { Entry::submenu("Sub", {}) }, { { "Sub", 250 } },
            { 324, 40, false, 0 } },
        { "held to 420", { Entry::item("Very long", 1) }, { { "Very long", 900 } }, { 420, 40, false, 0 } },
        { "choices: Wc = S + I + C + 22, C = ceil + 2",
            { Entry::choice_row("Colour", { dot(1), dot(2), dot(3), sample(4) }) }, { { "Colour", 130.2f } },
            // S = 3 x 26 + 44 + 3 x 4 = 134; C = 133; Wc = 134 + 22 + 133 + 22.
            { 311, 44, false, 133 } },
        { "choices wider than 420 raise the cap",
            { Entry::choice_row(
                "Lines", { sample(1), sample(2), sample(3), sample(4), sample(5), sample(6), sample(7), sample(8) }) },
            { { "Lines", 40 } },
            // S = 8 x 44 + 7 x 4 = 380; Wc = 380 + 22 + 42 + 22.
            { 466, 44, false, 42 } },
    };
    for (Case const& c : cases) {
        FakeMeasure m { c.widths, {} };
        Size got = wendle_ui::menu::size(c.entries, m);
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.width << " x " << got.height << " icons " << got.icons
                                   << " caption " << got.caption_width;
    }
}

TEST(MenuSize, EachTextIsMeasuredAtItsOwnSize)
{
    std::vector<Entry> entries = { Entry::item("Item", 1).with_trailing("Ctrl+O"), Entry::submenu("Sub", {}),
        Entry::caption("Caption"), Entry::choice_row("Colour", { dot(1) }) };
    FakeMeasure m { { { "Item", 1 }, { "Ctrl+O", 1 }, { "Sub", 1 }, { "Caption", 1 }, { "Colour", 1 } }, {} };
    (void)wendle_ui::menu::size(entries, m);
    // Building a map from the calls keeps the first size seen for each text. A text that was never
    // measured reads as 0 below and fails its check.
    std::map<std::string, float> points(m.calls.begin(), m.calls.end());
    EXPECT_EQ(points["Item"], 13.5f);
    EXPECT_EQ(points["Sub"], 13.5f);
    EXPECT_EQ(points["Ctrl+O"], 12.0f);
    EXPECT_EQ(points["Caption"], 12.5f);
    EXPECT_EQ(points["Colour"], 13.0f);
}

TEST(MenuPlacement, OpensBesideTheAnchorAndStaysInTheWindow)
{
    // Leaves 8 free on every side: x from 8 to 792 and y from 8 to 592.
    Rect const usable = Rect::from_min_size({ 0, 0 }, { 800, 600 }).shrink(8);
    struct Case {
        char const* name;
        Pos2 anchor;
        Vec2 size;
        Pos2 expected;
    };
    // The menu starts 2 right of and below the anchor. From x = 750 a width of 200 would end at
    // 952, past 792, so it opens to the left at 750 - 2 - 200 = 548. Near the bottom it slides up
    // to 592 - 100 = 492. For a height of 900 that sum is negative, and the top margin wins.
    std::vector<Case> const cases = {
        { "below right", { 100, 100 }, { 200, 100 }, { 102, 102 } },
        { "50 from the right edge opens left", { 750, 100 }, { 200, 100 }, { 548, 102 } },
        { "near the bottom moves up", { 100, 550 }, { 200, 100 }, { 102, 492 } },
        { "taller than the window keeps its top", { 100, 300 }, { 200, 900 }, { 102, 8 } },
    };
    for (Case const& c : cases) {
        Pos2 got = wendle_ui::menu::place(usable, c.anchor, c.size);
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.x << ", " << got.y;
    }
    Rect const row = Rect::from_min_size({ 105, 150 }, { 190, 30 });
    // The submenu overlaps its row by 2 and starts 5 higher, which lines its first entry up with
    // the row: 295 - 2 = 293 and 150 - 5 = 145.
    EXPECT_EQ(wendle_ui::menu::place_submenu(usable, row, { 200, 100 }), Pos2(293, 145)) << "right of its row";
    Rect const right_row = Rect::from_min_size({ 560, 150 }, { 190, 30 });
    // To the right it would run from 748 to 948, so it ends at 560 + 2 instead and starts at 362.
    EXPECT_EQ(wendle_ui::menu::place_submenu(usable, right_row, { 200, 100 }), Pos2(362, 145))
        << "flipped left, its right edge 2 right of the row's left";
    EXPECT_EQ(
        wendle_ui::menu::place_submenu(usable, Rect::from_min_size({ 105, 550 }, { 190, 30 }), { 200, 100 }).y, 492.0f);
}

// A menu on an 800 x 600 screen, opened at (100, 100) at time 1.
class MenuScreen {
public:
    Frames frames { { 800, 600 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::dark();
    wendle_ui::fonts::FontSet fonts;
    // Built from the two members above, which must stay declared before it, since members are
    // initialised in declaration order.
    wendle_ui::widgets::Kit kit { theme, fonts };
    Opened opened { { 100, 100 }, 1.0 };
    std::vector<Entry> entries;
    // Starts at the opening moment, so the first frame of a test runs at the very time the menu
    // opened.
    double now = 1.0;
    gui::FullOutput last;

    // Shows the menu once at the current time and moves the clock on afterwards. A step of 0
    // therefore makes the next frame run at the same time as this one. The output is kept for
    // searching the drawn texts.
    Outcome<int> frame(std::vector<gui::input::Event> events = {}, double step = 0.05)
    {
        Outcome<int> out;
        last = frames.run(
            std::move(events), [&](gui::Context& ctx) { out = wendle_ui::menu::show(ctx, opened, entries, kit); }, now);
        now += step;
        return out;
    }
    // Sizes the entries with the menu's own text measuring, for tests that need real font widths.
    // It runs in a frame of its own without showing the menu or moving the clock.
    Size size()
    {
        Size got;
        frames.run({}, [&](gui::Context& ctx) {
            got = wendle_ui::menu::size(entries, [&](std::string_view text, float points, float weight) {
                return wendle_ui::menu::detail::measure(ctx, kit, text, points, weight);
            });
        });
        return got;
    }
    // The middle of top-level row `i` when every row is 30 high.
    Pos2 row(std::size_t i) const
    {
        // The 2 is the menu's offset from the anchor, the 5 its padding and the 15 half a row. Row
        // 0 comes out at (167, 122) and row 1 at (167, 152).
        return { opened.anchor.x + 2 + 5 + 60, opened.anchor.y + 2 + 5 + 30.0f * static_cast<float>(i) + 15 };
    }
    // The pointer arrives a frame before the press, so the target is already under it. Only the
    // outcome of the second frame is returned.
    Outcome<int> click(Pos2 at)
    {
        frame({ moved(at) });
        return frame({ pressed(at), released(at) });
    }
    // Open submenus are looked up by the opening moment, so changing that moment in a test leads
    // to fresh state.
    std::optional<wendle_ui::menu::OpenSub> sub() { return wendle_ui::menu::open_sub(frames.ctx(), opened.moment); }
};

TEST(MenuInput, TheOpeningPressKeepsItALaterPressOrEscapeDismisses)
{
    MenuScreen m;
    m.entries = { Entry::item("Open", 1), Entry::item("Rename", 2) };
    Pos2 outside { 600, 500 };
    // The step of 0 keeps the clock at 1.0, the opening moment, for this press and for the release
    // after it. The next press comes at 1.05 and so counts as a later one.
    EXPECT_TRUE(m.frame({ moved(outside), pressed(outside) }, 0.0).open()) << "the press of the opening moment";
    EXPECT_TRUE(m.frame({ released(outside) }).open());
    EXPECT_TRUE(m.frame({ pressed(outside) }).dismissed) << "a later press outside";

    MenuScreen e;
    e.entries = m.entries;
    e.frame();
    Outcome<int> escaped = e.frame({ key(gui::Key::Escape) });
    EXPECT_TRUE(escaped.dismissed);
    // Dismissing and picking are separate results: Escape closes without an action, and a pick
    // below reports its action without being dismissed.
    EXPECT_FALSE(escaped.action);
}

TEST(MenuInput, AClickOrEnterOnTheFocusedItemPicksItsAction)
{
    MenuScreen m;
    m.entries = { Entry::caption("File"), Entry::item("Open", 1), Entry::item("Rename", 2) };
    m.frame();
    // The caption is 26 high: the second item's middle is 26 + 30 + 15 down.
    Outcome<int> out = m.click({ 170, 107 + 26 + 30 + 15 });
    ASSERT_TRUE(out.action);
    EXPECT_EQ(*out.action, 2);
    EXPECT_FALSE(out.dismissed);

    for (gui::Key k : { gui::Key::Enter, gui::Key::Space }) {
        MenuScreen keys;
        keys.entries = { Entry::item("Open", 1), Entry::item("Rename", 2) };
        keys.frame();
        // Tab moves the focus to the first item, which had to be drawn by the frame before. Each
        // key gets its own screen, so no focus is left over from the other.
        keys.frame({ key(gui::Key::Tab) });
        Outcome<int> picked = keys.frame({ key(k) });
        ASSERT_TRUE(picked.action) << "key " << static_cast<int>(k);
        EXPECT_EQ(*picked.action, 1);
    }
}

TEST(MenuInput, ChoicesPickTheirAction)
{
    MenuScreen m;
    m.entries = { Entry::choice_row("Colour", { dot(7), dot(8) }) };
    // The caption's width depends on the real font, so the column is measured here instead of
    // being written into the click position.
    float c = m.size().caption_width;
    m.frame();
    // Without icons: the caption column starts 12 in, the buttons 12 after it.
    Pos2 second { 107 + 12 + c + 12 + 26 + 4 + 13, 107 + 17 };
    // The point passes the first button (26) and the gap (4) to the middle of the second (13). Its
    // height is half of the 34 high choice row.
    Outcome<int> out = m.click(second);
    ASSERT_TRUE(out.action);
    EXPECT_EQ(*out.action, 8);
}

TEST(MenuInput, SubmenusOpenOneAtATimeAndCloseWhenAnItemIsPointedAt)
{
    MenuScreen m;
    m.entries = { Entry::item("Open", 1),
        Entry::submenu("Move to", { Entry::item("Inbox", 10), Entry::item("Archive", 11) }),
        Entry::submenu("Colour", { Entry::item("Red", 20), Entry::submenu("Deeper", { Entry::item("Never", 99) }) }) };
    m.frame();
    EXPECT_FALSE(m.sub()) << "every opening starts closed";

    m.frame({ moved(m.row(1)) });
    ASSERT_TRUE(m.sub()) << "hovering a submenu row opens it";
    EXPECT_EQ(m.sub()->index, 1u);
    // Hovering opened the submenu during the last frame; its texts are looked for one frame later.
    m.frame();
    EXPECT_TRUE(kit_test::text_starting(m.last, "Inbox")) << "its entries are drawn";

    m.frame({ moved(m.row(2)) });
    m.frame();
    ASSERT_TRUE(m.sub());
    EXPECT_EQ(m.sub()->index, 2u) << "another submenu row replaces it";
    EXPECT_FALSE(kit_test::text_starting(m.last, "Inbox"));
    EXPECT_TRUE(kit_test::text_starting(m.last, "Red"));
    EXPECT_FALSE(kit_test::text_starting(m.last, "Deeper")) << "a submenu in a submenu is not drawn";

    m.frame({ moved(m.row(0)) });
    EXPECT_FALSE(m.sub()) << "pointing at a top-level item closes it";

    // Reopen "Move to" and pick from it: the submenu sits right of its row,
    // 5 above it, its first row 5 further in.
    m.frame({ moved(m.row(1)) });
    ASSERT_TRUE(m.sub());
    // Copied out before the pointer moves on, as the click position is worked out from where the
    // row was drawn.
    Rect row = m.sub()->row;
    // The submenu's left edge is 2 inside the row's right, then come 5 of padding and 40 into the
    // entry. Downwards, the raised top and the padding cancel out, leaving one row of 30 and half
    // of the next.
    Pos2 archive { row.max.x - 2 + 5 + 40, row.min.y - 5 + 5 + 30 + 15 };
    // The way there crosses nothing else; a press inside the submenu is no
    // press outside the menu.
    m.frame({ moved({ row.max.x - 10, row.center().y }) });
    m.frame({ moved(archive) });
    Outcome<int> out = m.frame({ pressed(archive), released(archive) });
    ASSERT_TRUE(out.action);
    EXPECT_EQ(*out.action, 11);

    // A new opening moment has its own state.
    m.opened.moment = 5.0;
    m.frame();
    EXPECT_FALSE(m.sub());
}

TEST(MenuInput, AnItemsIconTakesItsOwnColourAndItsCardShowsAfterARestWhileItsSourceLives)
{
    MenuScreen m;
    // The only owner of the source: the card doesn't keep it alive, so letting go of this pointer
    // is enough to end the card.
    auto source = std::make_shared<int>(0);
    Entry entry = Entry::item("Sync", 1).with_icon(Mark::of(Icon::Star));
    entry.icon_color = "#ff0000";
    wendle_ui::widgets::CardContent card;
    card.side = wendle_ui::widgets::CardSide::Right;
    card.source = source;
    card.draw = [](gui::ui::Ui& ui, wendle_ui::widgets::Kit const& kit) {
        kit.note_with(ui, "Last synced a minute ago", kit.theme.text, std::nullopt);
    };
    entry.card = card;
    m.entries = { std::move(entry), Entry::item("Plain", 2).with_icon(Mark::of(Icon::Star)) };

    // The star of each row, by the row it is drawn in.
    std::map<int, gui::Color32> star;
    {
        // Watches icon drawing only within this block, so the later frames add nothing to the map.
        wendle_ui::widgets::testing::WatchIcons const watch([&](wendle_ui::widgets::testing::IconCall const& call) {
            if (call.icon == Icon::Star)
                star[static_cast<int>((call.rect.center().y - m.row(0).y + 15.0f) / 30.0f)] = call.color;
        });
        m.frame();
    }
    ASSERT_EQ(star.size(), 2u);
    EXPECT_EQ(star[0], gui::Color32::from_rgb(255, 0, 0));
    EXPECT_NE(star[1], gui::Color32::from_rgb(255, 0, 0)) << "the other row keeps the row's own";

    m.frame({ moved(m.row(0)) });
    EXPECT_FALSE(kit_test::text_starting(m.last, "Last synced")) << "not before the pointer rests";
    // Twenty frames of 0.05 give the unmoved pointer a full second of rest.
    for (int i = 0; i < 20; ++i)
        m.frame();
    auto const shown = kit_test::text_starting(m.last, "Last synced");
    ASSERT_TRUE(shown) << "the card shows once the pointer rested on the row";
    // The menu starts at x = 102 and is at least 200 wide, so a text beyond 300 can't be lying
    // over its rows.
    EXPECT_GT(kit_test::text_rect(*shown).min.x, 300.0f) << "on the side it asked for, right of the menu";

    // Its source let go (the plugin stopped): no card, though the entry stays.
    source.reset();
    m.frame();
    m.frame();
    EXPECT_FALSE(kit_test::text_starting(m.last, "Last synced"));
    EXPECT_TRUE(kit_test::text_starting(m.last, "Sync"));
}

TEST(MenuInput, AClickOrTheKeyboardOpensASubmenuRow)
{
    MenuScreen m;
    m.entries = { Entry::submenu("Move to", { Entry::item("Inbox", 10) }), Entry::item("Open", 1) };
    m.frame();
    // No pointer event is sent in this test, so hovering can't be what opens the row. Tab focuses
    // it, and Enter opens the submenu at index 0.
    m.frame({ key(gui::Key::Tab) });
    m.frame({ key(gui::Key::Enter) });
    ASSERT_TRUE(m.sub());
    EXPECT_EQ(m.sub()->index, 0u);
}

} // namespace menu_tests
