// The Appearance page, drawn headless: how the theme cards are laid out and
// painted, what a pick of a card, a mode, a motion or an icon pack stores and
// pushes, and the notes and buttons of the page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "paint_probe.hpp"
#include "settings_page_screen.hpp"
#include "wendle_ui/settings_page/appearance.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/palettes.hpp"

namespace appearance_page_tests {

namespace sp = wendle_ui::settings_page;
namespace sa = sp::action;
namespace settings = wendle_ui::settings;
using gui::Color32;
using gui::CornerRadius;
using gui::Pos2;
using gui::Rect;
using page_test::Actions;
using wendle_ui::theme::ThemeEntry;

// The swatch holds background, chrome, accent and text, in that order. For one shade the four
// differ, so a mix-up shows: shade 30 gives (30, 30, 30), (30, 10, 20) and (200, 90, 30). The text
// colour is slightly see-through, with channels no larger than its alpha, as premultiplied colours
// need.
ThemeEntry entry(std::string id, bool dark, std::uint8_t shade)
{
    Color32 const bg = Color32::from_rgb(shade, shade, shade);
    return ThemeEntry { .id = id,
        .name = "Theme " + id,
        .swatch = { bg, Color32::from_rgb(shade, 10, 20), Color32::from_rgb(200, 90, shade),
            Color32::from_rgba_premultiplied(220, 221, 222, 240) },
        .dark = dark };
}

// Five dark and three light themes, the dark ones first as `available` gives them.
std::vector<ThemeEntry> themes()
{
    std::vector<ThemeEntry> out;
    // The first letter of an id tells dark from light; the test of picked cards reads it.
    for (std::string id : { "d1", "d2", "d3", "d4", "d5" })
        out.push_back(entry(id, true, 30));
    for (std::string id : { "l1", "l2", "l3" })
        out.push_back(entry(id, false, 240));
    return out;
}

// Ids are built here the same way as on the page. If the page's naming changes, lookups through
// this stop finding the card.
gui::Id card_id(std::string_view id)
{
    return gui::id::child(gui::id::make("theme-card"), id);
}

// Segments are known by position, not by label, so the order of choices in a control is part of
// what these tests fix.
gui::Id segment(std::string_view control, std::size_t i)
{
    return gui::id::child(gui::id::make(control), i);
}

// Sets up the page with eight themes, two packs and a stored theme for each side. `body` captures
// `this`, so a Screen has to stay where it was made: a copy would go on drawing the first one's
// page. A test that changes `packs` later assigns `env.packs` again.
struct Screen : page_test::PageScreen {
    std::vector<ThemeEntry> entries = themes();
    std::vector<std::pair<std::string, std::string>> packs { { "builtin", "Built-in" }, { "mine", "My own pack" } };
    sp::Appearance page;
    Screen()
    {
        env.themes = entries;
        env.packs = packs;
        settings.dark_theme = "d1";
        settings.light_theme = "l1";
        body = [this](gui::Ui& ui, sp::PageContext& context) {
            // As the overlay's body lays pages out: no gap between items.
            ui.set_item_spacing({ ui.item_spacing().x, 0.0f });
            page.show(ui, context);
        };
    }
    // Finds where the control was drawn, then clicks its middle in a further frame and returns a
    // copy of the actions. The width check only records a failure; the click is still sent, so a
    // control that isn't there shows up in the caller's checks too.
    Actions click(gui::Id id)
    {
        Rect const r = bounds(id);
        EXPECT_GT(r.width(), 0.0f) << "not drawn";
        run(gui_test::click_at(r.center()));
        return actions;
    }
};

TEST(AppearancePage, ThemeColumnsFitTheWidth)
{
    struct Case {
        float width;
        std::size_t columns;
    };
    // Cards are 150 wide with gaps of 12, so n columns need 150 * n + 12 * (n - 1): 312 for two,
    // 474 for three, 636 for four. At 311.9 the second column no longer fits, and 700 is short of
    // the 798 that five need. Widths under one card, even 0, still give one column.
    for (Case c : { Case { 330, 2 }, Case { 100, 1 }, Case { 0, 1 }, Case { 149, 1 }, Case { 312, 2 },
             Case { 311.9f, 1 }, Case { 474, 3 }, Case { 700, 4 } })
        EXPECT_EQ(sp::theme_columns(c.width), c.columns) << c.width;
}

TEST(AppearancePage, CardsGoInRowsOfTheColumnsThatFit)
{
    Screen p;
    p.width = 500; // three columns
    Rect const first = p.bounds(card_id("d1"));
    ASSERT_GT(first.width(), 0.0f);
    EXPECT_EQ(first.size(), gui::Vec2(150, 104));
    EXPECT_FLOAT_EQ(first.min.x, 20.0f);
    char const* const ids[] = { "d1", "d2", "d3", "d4", "d5" };
    for (std::size_t i = 0; i < 5; ++i) {
        Rect const r = p.bounds(card_id(ids[i]));
        // A step is a card and its gap: 150 + 12 = 162 across, 104 + 12 = 116 down. d5 has index
        // 4, so it sits at column 1 of row 1, 162 right of d1 and 116 below it.
        EXPECT_FLOAT_EQ(r.min.x, first.min.x + 162.0f * static_cast<float>(i % 3)) << ids[i];
        EXPECT_FLOAT_EQ(r.min.y, first.min.y + 116.0f * static_cast<float>(i / 3)) << ids[i];
    }
    // The light section starts under the second row of dark cards.
    EXPECT_GT(p.bounds(card_id("l1")).min.y, first.min.y + 2 * 116.0f);
    // The light cards count their columns from the left again: l3 is the third, so it stands two
    // steps in although the dark rows ended after two cards.
    EXPECT_FLOAT_EQ(p.bounds(card_id("l3")).min.x, first.min.x + 2 * 162.0f);
}

// The shapes of one card, painted where a page would put it.
struct Painted {
    std::vector<gui::Shape> shapes;
    // The card stands away from the origin, so painting that ignores its position gives wrong
    // coordinates.
    Rect card = Rect::from_min_size({ 40, 30 }, { 150, 104 });
};

// Calls the painter directly, with selected and hovered handed in, so no pointer or click is
// needed to see each state. The shapes are copied because the screen and its output end with this
// function.
Painted paint_card(ThemeEntry const& e, bool selected, bool hovered, wendle_ui::theme::Theme const& theme)
{
    kit_test::Screen screen(false, theme);
    Painted out;
    gui::FullOutput const& frame = screen.run([&](gui::Ui& ui) {
        gui::Painter painter = ui.painter();
        sp::paint_theme_card(painter, screen.kit, ui, e, out.card, selected, hovered);
    });
    for (auto const& clipped : frame.shapes)
        out.shapes.push_back(clipped.shape);
    return out;
}

TEST(AppearancePage, ACardIsASmallWindowInItsThemesColours)
{
    using wendle_ui::theme::scaled;
    // The application's theme stays dark for both entries. The miniature window has to take its
    // colours from the entry, and the name band from this theme, so a swap of the two shows.
    wendle_ui::theme::Theme const current = wendle_ui::theme::Theme::dark();
    for (bool dark : { true, false }) {
        SCOPED_TRACE(dark ? "dark entry" : "light entry");
        ThemeEntry const e = entry("t", dark, dark ? 30 : 240);
        auto const [bg, chrome, accent, text] = e.swatch;
        Painted const painted = paint_card(e, false, false, current);
        Pos2 const o = painted.card.min;
        // Turns coordinates within the card into screen ones: with the card at (40, 30), at(52,
        // 14, 110, 20) starts at (92, 44).
        auto at = [&](float x0, float y0, float x1, float y1) {
            return Rect::from_min_max({ o.x + x0, o.y + y0 }, { o.x + x1, o.y + y1 });
        };
        struct Expected {
            Rect rect;
            CornerRadius radius;
            Color32 fill;
        };
        // Listed in painting order, since the comparison goes index by index. The window fills the
        // top 70 of the card and the name band the remaining 34. Only corners on the card's outer
        // edge are round, so the sidebar has just its top left one.
        std::vector<Expected> const rects {
            { at(0, 0, 150, 70), { 10, 10, 0, 0 }, bg },
            { at(0, 0, 40, 70), { 10, 0, 0, 0 }, chrome },
            { at(8, 14, 30, 17), CornerRadius::same(2), scaled(text, 0.35f) },
            { at(8, 22, 30, 25), CornerRadius::same(2), scaled(text, 0.35f) },
            { at(8, 30, 30, 33), CornerRadius::same(2), scaled(text, 0.35f) },
            { at(52, 14, 110, 20), CornerRadius::same(3), text },
            { at(52, 28, 132, 32), CornerRadius::same(2), scaled(text, 0.5f) },
            { at(52, 37, 118, 41), CornerRadius::same(2), scaled(text, 0.5f) },
            { at(64, 52, 108, 56), CornerRadius::same(2), scaled(accent, 0.7f) },
            { at(0, 70, 150, 104), { 0, 0, 10, 10 }, current.hover },
        };
        std::vector<gui::shape::RectShape> filled;
        std::vector<gui::shape::RectShape> outlines;
        std::vector<gui::shape::CircleShape> circles;
        std::vector<gui::Shape const*> between_badge_and_band;
        bool after_badge = false;
        // Sorts the shapes by what they are and when they were painted. Rectangles split by
        // whether they have a fill; the first two circles are the accent dot and the badge. What
        // follows the badge, up to the next rectangle, is the icon.
        for (gui::Shape const& s : painted.shapes) {
            if (auto const* r = std::get_if<gui::shape::RectShape>(&s.value)) {
                if (r->fill.a > 0)
                    filled.push_back(*r);
                else
                    outlines.push_back(*r);
                after_badge = false;
            } else if (auto const* c = std::get_if<gui::shape::CircleShape>(&s.value); c && !after_badge) {
                circles.push_back(*c);
                // From the badge on, circles no longer count here, so a round part of the icon
                // goes to the icon's list instead of adding a third circle.
                after_badge = circles.size() == 2;
            } else if (after_badge && !std::holds_alternative<gui::shape::TextShape>(s.value)) {
                between_badge_and_band.push_back(&s);
            }
        }
        ASSERT_EQ(filled.size(), rects.size());
        for (std::size_t i = 0; i < rects.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(filled[i].rect, rects[i].rect);
            EXPECT_EQ(filled[i].corner_radius, rects[i].radius);
            EXPECT_EQ(filled[i].fill, rects[i].fill);
        }
        ASSERT_EQ(circles.size(), 2u);
        EXPECT_EQ(circles[0].center, Pos2(o.x + 56, o.y + 54));
        EXPECT_EQ(circles[0].radius, 4.0f);
        EXPECT_EQ(circles[0].fill, accent);
        EXPECT_EQ(circles[1].center, Pos2(o.x + 136, o.y + 14));
        EXPECT_EQ(circles[1].radius, 9.0f);
        EXPECT_EQ(circles[1].fill, chrome);

        // The badge's moon or sun: the icon's own drawing in the square over
        // the badge, in the entry's text (dark) or accent (light).
        ASSERT_FALSE(between_badge_and_band.empty()) << "no badge icon";
        // The icon's square is 14 wide and shares the badge's centre: (129 + 143) / 2 = 136 across
        // and (7 + 21) / 2 = 14 down. Half a pixel on each side is allowed over.
        Rect const badge = at(129, 7, 143, 21).expand(0.5f);
        std::vector<gui::Shape> icon;
        for (gui::Shape const* s : between_badge_and_band)
            icon.push_back(*s);
        for (Pos2 p : paint_probe::all_points(icon))
            EXPECT_TRUE(badge.contains(p)) << p.x << "," << p.y;
        // Holds the sun for a light entry. The icon is painted by itself on a second screen, with
        // the same square and colour, to give the shapes to compare with.
        std::vector<gui::Shape> moon;
        kit_test::Screen probe(false, current);
        gui::FullOutput const& alone = probe.run([&](gui::Ui& ui) {
            gui::Painter painter = ui.painter();
            current.icon_pack.paint_up_to(painter, dark ? wendle_ui::icons::Icon::Moon : wendle_ui::icons::Icon::Sun,
                at(129, 7, 143, 21), dark ? text : accent);
        });
        for (auto const& clipped : alone.shapes)
            moon.push_back(clipped.shape);
        EXPECT_EQ(icon.size(), moon.size()) << "the icon as the pack paints it";
        EXPECT_EQ(paint_probe::all_points(icon), paint_probe::all_points(moon));

        std::vector<gui::shape::TextShape> name;
        for (gui::Shape const& s : painted.shapes)
            if (auto const* t = std::get_if<gui::shape::TextShape>(&s.value))
                name.push_back(*t);
        // The name is the card's only text.
        ASSERT_EQ(name.size(), 1u);
        EXPECT_EQ(name[0].galley->job.text, "Theme t");
        EXPECT_FLOAT_EQ(paint_probe::font_size(name[0]), 13.0f);
        Rect const label = paint_probe::text_rect(name[0]);
        EXPECT_FLOAT_EQ(label.min.x, o.x + 10.0f);
        // The band runs from 70 to 104, so its middle is at 87. The name starts 10 in and may be
        // 130 wide, which leaves 10 free on the right as well.
        EXPECT_NEAR(label.center().y, o.y + 87.0f, 0.5f);
        EXPECT_LE(label.width(), 130.0f);

        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_EQ(outlines[0].rect, painted.card);
        EXPECT_EQ(outlines[0].corner_radius, CornerRadius::same(9));
    }
}

TEST(AppearancePage, TheOutlineSaysSelectedPointedAtOrNeither)
{
    wendle_ui::theme::Theme const current = wendle_ui::theme::Theme::light();
    struct Case {
        bool selected;
        bool hovered;
        gui::Stroke stroke;
    };
    // Selection wins over pointing: the second row has both and expects the same thick accent line
    // as the first.
    Case const cases[] = {
        { true, false, { 2.0f, current.accent } },
        { true, true, { 2.0f, current.accent } },
        { false, true, { 1.0f, current.text_faint } },
        { false, false, { 1.0f, current.border } },
    };
    for (Case const& c : cases) {
        Painted const painted = paint_card(entry("t", true, 30), c.selected, c.hovered, current);
        // The outline has to be the last shape, so that neither the window nor the band covers it.
        auto const* last = std::get_if<gui::shape::RectShape>(&painted.shapes.back().value);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->stroke, c.stroke) << c.selected << c.hovered;
    }
}

TEST(AppearancePage, APickedCardStoresItsThemeAndTurnsAFixedModeToo)
{
    struct Case {
        settings::Mode mode;
        std::string card;
        settings::Mode after;
    };
    // A fixed mode turns to the side of the picked card, so the choice is seen at once: Light with
    // d3 becomes Dark. System stays as it is, and only the theme of that side is stored.
    Case const cases[] = {
        { settings::Mode::System, "d3", settings::Mode::System },
        { settings::Mode::Light, "d3", settings::Mode::Dark },
        { settings::Mode::Dark, "l2", settings::Mode::Light },
        { settings::Mode::System, "l2", settings::Mode::System },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.card);
        Screen p;
        p.settings.mode = c.mode;
        // Starts from the settings before the click and changes just the picked side's theme and
        // the mode. Comparing the whole struct then also shows that nothing else was touched.
        settings::Settings expected = p.settings;
        (c.card[0] == 'd' ? expected.dark_theme : expected.light_theme) = c.card;
        expected.mode = c.after;
        EXPECT_EQ(p.click(card_id(c.card)), (Actions { sa::Changed {} }));
        EXPECT_EQ(p.settings, expected);
        // A further frame, drawn from the stored settings, has to report the card as selected.
        EXPECT_EQ(kit_test::node(p.run(), card_id(c.card)).selected, true);
    }
    // The selected card ignores clicks, whatever the mode.
    Screen p;
    // d1 is the stored dark theme, so it counts as selected even while the mode is Light. Clicking
    // it must not turn the mode to Dark, as a click on another dark card would.
    p.settings.mode = settings::Mode::Light;
    settings::Settings const before = p.settings;
    EXPECT_EQ(p.click(card_id("d1")), Actions {});
    EXPECT_EQ(p.settings, before);
}

TEST(AppearancePage, ModeAndMotionStoreTheSegmentAndTheNoteFollowsInTheSameFrame)
{
    Screen p;
    EXPECT_TRUE(p.shown("Plugins' icons and pictures move for a moment"));
    struct Case {
        std::size_t motion;
        char const* note;
    };
    // The page starts on motion 1, so the order 0, 2, 1 makes each click a real change; a click on
    // the segment already selected reports nothing.
    for (Case c : { Case { 0, "Plugins' icons and pictures that move stay still." },
             Case { 2, "Plugins' icons and pictures keep moving while they're in sight." },
             Case { 1,
                 "Plugins' icons and pictures move for a moment when they come into sight, and while you "
                 "point at them, then rest." } }) {
        Rect const r = p.bounds(segment("motion", c.motion));
        // The note is looked up in the output of the frame that took the click. A page that drew
        // the note from the setting as it was before the pick would fail here.
        gui::FullOutput const& out = p.run(gui_test::click_at(r.center()));
        EXPECT_TRUE(kit_test::text_starting(out, c.note)) << "in the frame of the pick: " << c.note;
        // The segment's index is cast straight to the enum, so the segments and the enum's values
        // must keep the same order.
        EXPECT_EQ(p.settings.motion, static_cast<settings::Motion>(c.motion));
        EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
    }
    // Goes down to 0 so that the click after the loop lands on the selected segment.
    for (std::size_t mode : { 2u, 1u, 0u }) {
        EXPECT_EQ(p.click(segment("mode", mode)), (Actions { sa::Changed {} }));
        EXPECT_EQ(p.settings.mode, static_cast<settings::Mode>(mode));
    }
    EXPECT_EQ(p.click(segment("mode", 0)), Actions {}) << "the selected segment";
    // The control keeps 4 free at each end, so its three segments together span 296 - 8 = 288.
    Rect const mode = p.bounds(segment("mode", 0));
    EXPECT_NEAR(p.bounds(segment("mode", 2)).max.x - mode.min.x, 296.0f - 8.0f, 0.01f) << "296 wide, 4 in";
}

TEST(AppearancePage, IconPackSegmentsFitTheWidestLabel)
{
    Screen p;
    gui::FullOutput const& first = p.run();
    ASSERT_TRUE(first.accessibility);
    EXPECT_EQ(kit_test::node(first, segment("icon-pack", 0)).selected, true);
    EXPECT_EQ(kit_test::node(first, segment("icon-pack", 1)).selected, false);
    // Measures the segment of the shorter label, `Built-in`, while the width expected comes from
    // `My own pack`: segments share one width, set by the widest label.
    float const seg = p.bounds(segment("icon-pack", 0)).width();
    kit_test::Screen measure(false, p.theme);
    float widest = 0.0f;
    measure.run([&](gui::Ui& ui) { widest = measure.kit.text_width(ui, "My own pack", 13.0f, 600.0f); });
    // The widest label gets 28 added for room at its sides, and 96 is the floor. A label of 60
    // would give 88 and so be raised to 96.
    EXPECT_NEAR(seg, std::max(96.0f, widest + 28.0f), 0.01f);

    // Short labels keep the least width.
    std::vector<std::string> const short_labels { "A", "B" };
    float least = 0.0f;
    measure.run([&](gui::Ui& ui) { least = sp::pack_segment_width(ui, measure.kit, short_labels); });
    EXPECT_EQ(least, 96.0f);

    // A row of many packs is cut to the page's width.
    Screen many;
    for (int i = 0; i < 12; ++i)
        many.packs.emplace_back("p" + std::to_string(i), "Pack number " + std::to_string(i));
    // Assigned again once the list has grown, so the page gets all fourteen packs: the two from
    // the start and these twelve. At the least width of 96 they would need 14 * 96 = 1344, far
    // more than the 600 given.
    many.env.packs = many.packs;
    many.width = 600;
    Rect const firstseg = many.bounds(segment("icon-pack", 0));
    Rect const lastseg = many.bounds(segment("icon-pack", 13));
    // Adding the 4 free at each end to the outer edges of the first and last segments gives the
    // control's full width.
    EXPECT_NEAR(lastseg.max.x + 4.0f - (firstseg.min.x - 4.0f), 600.0f, 0.01f);
}

TEST(AppearancePage, AnUnknownPackSelectsNoneAndAPickStoresTheName)
{
    Screen p;
    // No pack has this name. The control must not fall back to showing the first as selected,
    // since that would claim a choice the settings don't hold.
    p.settings.icon_pack = "gone";
    gui::FullOutput const& out = p.run();
    EXPECT_EQ(kit_test::node(out, segment("icon-pack", 0)).selected, false);
    EXPECT_EQ(kit_test::node(out, segment("icon-pack", 1)).selected, false);
    EXPECT_EQ(p.click(segment("icon-pack", 1)), (Actions { sa::Changed {} }));
    // What is stored is the pack's name, `mine`, and not the label shown on the segment.
    EXPECT_EQ(p.settings.icon_pack, "mine");

    Screen none;
    none.packs.clear();
    // With no packs the section's caption stays and the control goes. Bounds of something not
    // drawn have no width, which is how its absence is seen.
    none.env.packs = none.packs;
    EXPECT_TRUE(none.shown("ICONS"));
    EXPECT_EQ(none.bounds(segment("icon-pack", 0)).width(), 0.0f) << "no control without packs";
}

TEST(AppearancePage, ProblemsShowAsDangerNotes)
{
    Screen p;
    EXPECT_FALSE(p.shown("The theme file"));
    p.env.theme_problem = "The theme file “x.toml” has no colors.";
    p.env.icon_problem = "The icon pack “mine” isn't there any more.";
    gui::FullOutput const& out = p.run();
    for (std::string text : { *p.env.theme_problem, *p.env.icon_problem }) {
        auto const note = kit_test::text_starting(out, text);
        // Stops the test before the note is read through an empty optional.
        ASSERT_TRUE(note) << text;
        // The colour comes from the first section of the laid-out text, which is enough to tell a
        // danger note from a plain one.
        EXPECT_EQ(note->galley->job.sections.at(0).format.color, p.theme.danger) << text;
    }
    // Each under its own section: the theme one above the icon caption.
    EXPECT_LT(kit_test::text_rect(*kit_test::text_starting(out, *p.env.theme_problem)).max.y,
        kit_test::text_rect(*kit_test::text_starting(out, "ICONS")).min.y);
    EXPECT_GT(kit_test::text_rect(*kit_test::text_starting(out, *p.env.icon_problem)).min.y,
        kit_test::text_rect(*kit_test::text_starting(out, "ICONS")).max.y);
}

TEST(AppearancePage, TheCustomizeButtonsOpenTheStudioAndAskTheApplication)
{
    // Button ids are made from their labels, so a new wording on a button changes its id and has
    // to be followed here.
    gui::Id const studio = gui::id::child(gui::id::make("button-row"), "Theme studio");
    Screen p;
    std::optional<std::string> opened;
    // Replaces the usual body to see `context.open`, which the page sets on the context while it
    // draws. The value is kept outside the frame so the test can read it after the click.
    p.body = [&](gui::Ui& ui, sp::PageContext& context) {
        p.page.show(ui, context);
        if (context.open)
            opened = context.open;
    };
    // Opening the studio goes through the context alone, so the list of actions stays empty. The
    // other two buttons do the opposite and each report one action.
    EXPECT_EQ(p.click(studio), Actions {});
    EXPECT_EQ(opened, "studio");
    EXPECT_EQ(
        p.click(gui::id::child(gui::id::make("button-row"), "Custom themes")), (Actions { sa::OpenThemesFolder {} }));
    EXPECT_EQ(p.click(gui::id::child(gui::id::make("button-row"), "Icon packs")), (Actions { sa::CopyIconNames {} }));
}

TEST(AppearancePage, TabReachesACardAndEnterPicksIt)
{
    Screen p;
    // Starting in Light lets the key press prove both effects of a pick: the stored dark theme and
    // the turn to Dark.
    p.settings.mode = settings::Mode::Light;
    gui::Id const target = card_id("d2");
    p.run();
    bool reached = false;
    // Sends one Tab a frame and looks at the focus after each. The limit of 30 ends the test with
    // a failure, not an endless loop, if focus never gets to the card.
    for (int i = 0; i < 30 && !reached; ++i) {
        p.run({ gui_test::key(gui::Key::Tab) });
        reached = gui::focused_id(p.frames.ctx()) == target;
    }
    ASSERT_TRUE(reached) << "Tab never reached the card";
    p.run({ gui_test::key(gui::Key::Enter) });
    EXPECT_EQ(p.settings.dark_theme, "d2");
    EXPECT_EQ(p.settings.mode, settings::Mode::Dark);
    // Enter gives the same single action as a click, so keyboard and pointer picks are told apart
    // nowhere later on.
    EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
}

} // namespace appearance_page_tests
