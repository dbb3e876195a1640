/*
 * Draws the kit's display pieces on a headless screen 600 wide and measures what they paint:
 * pills, badges, stats, facts, callouts, tiles, cards and the like. A test runs a frame with a
 * lambda, pulls rectangles and texts out of the output, and compares them with numbers worked out
 * from the box or the theme. Shapes are indexed in paint order, so reordering the painting inside
 * a piece shifts the indexes used here. Heights of rows are read from how far the layout cursor
 * moves, while pieces placed at given coordinates are checked by their rectangles.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "wendle_ui/backdrop.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace display_tests {

using gui::Color32;
using gui::Pos2;
using gui::Rect;
using gui::Ui;
using gui::shape::RectShape;
using wendle_ui::icons::Icon;
using wendle_ui::theme::Theme;
using wendle_ui::widgets::Pill;
using wendle_ui::widgets::Tone;
using namespace kit_test;

using Stat = std::pair<std::string_view, std::string_view>;

// The pieces' own rectangles: icons paint small ones of their own.
std::vector<RectShape> rounded(gui::FullOutput const& out)
{
    std::vector<RectShape> found;
    // The paint order is kept, so callers can index the result by what they drew: after three
    // pills, the badge is at index 3.
    for (RectShape const& r : shapes_of<RectShape>(out))
        if (r.corner_radius.nw >= 6.0f)
            found.push_back(r);
    return found;
}

TEST(DisplayPieces, ToneTableIsTheThemesSlots)
{
    Theme const t = Theme::light();
    struct Case {
        Tone tone;
        Color32 fill;
        Color32 text;
    };
    Color32 const danger = t.danger;
    // Takes 16 per cent of a channel, rounded to the nearest whole: 255 gives 40.8, so 41. Alpha
    // is scaled like the colours because the result is premultiplied.
    auto at16 = [](std::uint8_t c) { return static_cast<std::uint8_t>(c * 16 / 100.0 + 0.5); };
    Case const cases[] = {
        { Tone::Plain, t.hover, t.text_muted },
        { Tone::Accent, t.accent_soft, t.accent },
        { Tone::Strong, t.accent, t.on_accent },
        { Tone::Danger,
            Color32::from_rgba_premultiplied(at16(danger.r), at16(danger.g), at16(danger.b), at16(danger.a)),
            t.danger },
        { Tone::Tag, t.tag_bg, t.tag },
    };
    for (Case const& c : cases) {
        auto colors = wendle_ui::widgets::tone_colors(t, c.tone);
        EXPECT_EQ(colors.fill, c.fill) << static_cast<int>(c.tone);
        EXPECT_EQ(colors.text, c.text) << static_cast<int>(c.tone);
    }
    // Holds Tag at number 4, so a tone inserted before it fails here.
    EXPECT_EQ(static_cast<int>(Tone::Tag), 4);
}

TEST(DisplayPieces, PillsAndBadgesTakeNoSpaceAndKeepTheirSizes)
{
    Screen s;
    std::string const long_text(200, 'w');
    Rect empty, with_icon, cut;
    float left = 0;
    Pos2 before, after;
    auto const& out = s.run([&](Ui& ui) {
        before = ui.cursor();
        // The two numbers are the left edge and the vertical middle: at y = 50 a pill 20 high
        // spans 40 to 60. Without text or icon its width is the padding alone, 8 on each side; an
        // icon adds 16.
        empty = s.kit.pill(ui, "", std::nullopt, 10, 50, Tone::Plain);
        with_icon = s.kit.pill(ui, "", Icon::Builtin::Check, 10, 80, Tone::Accent);
        cut = s.kit.pill(ui, long_text, std::nullopt, 10, 110, Tone::Danger);
        // A badge is placed by its right edge, here 500, and hands back its left one, which
        // depends on the text's width.
        left = s.kit.badge(ui, "Beta", 500, 150, 22);
        after = ui.cursor();
    });
    EXPECT_EQ(before, after) << "neither allocates";
    EXPECT_EQ(empty, Rect({ 10, 40 }, { 26, 60 }));
    EXPECT_EQ(with_icon, Rect({ 10, 70 }, { 42, 90 }));
    auto texts = texts_of(out);
    ASSERT_EQ(texts.size(), 2u) << "empty pills paint no text";
    // Two hundred letters are far wider than a pill's text may be, so the text is elided at 300 at
    // the latest.
    EXPECT_LE(texts[0].galley->size().x, 300.0f);
    EXPECT_TRUE(texts[0].galley->elided);
    // The pill closes round the text as cut, with 8 on each side; hence the text starts at 10 + 8
    // = 18.
    EXPECT_FLOAT_EQ(cut.width(), texts[0].galley->size().x + 16.0f);
    EXPECT_FLOAT_EQ(texts[0].pos.x, 18.0f);
    // A badge has 12 on each side of its text: a text 30 wide would put the left edge at 500 - 30
    // - 24 = 446.
    EXPECT_FLOAT_EQ(left, 500.0f - texts[1].galley->size().x - 24.0f);
    auto rects = rounded(out);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[3].rect, Rect({ left, 139 }, { 500, 161 }));
    EXPECT_EQ(rects[3].fill, Color32::TRANSPARENT);
    EXPECT_EQ(rects[3].stroke.color, s.theme.border);
}

TEST(DisplayPieces, RowsTakeTheirHeightsAndCells)
{
    Screen s;
    std::vector<Stat> const none;
    std::vector<Stat> const one = { { "12", "notes" } };
    std::vector<Stat> const three = { { "12", "notes" }, { "3", "tags" }, { "1", "vault" } };
    struct Step {
        char const* name;
        std::function<void(Ui&)> draw;
        float height;
    };
    Step const steps[] = {
        { "empty stats", [&](Ui& ui) { s.kit.stats(ui, none); }, 0 },
        { "caption", [&](Ui& ui) { s.kit.caption_inset(ui, "General", 12); }, 28 },
        { "rule", [&](Ui& ui) { s.kit.rule(ui, 8); }, 9 },
        { "divider", [&](Ui& ui) { s.kit.divider(ui); }, 13 },
        { "fact", [&](Ui& ui) { s.kit.fact(ui, std::nullopt, "Size", "12 KB"); }, 24 },
        { "static value", [&](Ui& ui) { s.kit.static_value(ui, "Read only"); }, 28 },
        { "short card header", [&](Ui& ui) { s.kit.card_header(ui, Icon::Builtin::Music, s.theme.accent, "Audio"); },
            40 },
        { "menu caption", [&](Ui& ui) { s.kit.menu_caption(ui, "Suggestions", 10, false); }, 26 },
        { "stats", [&](Ui& ui) { s.kit.stats(ui, one); }, 48 },
    };
    for (Step const& step : steps) {
        // Starts at a height no piece can take, so a draw that never ran would not pass for the
        // empty stats' 0.
        float taken = -1;
        std::size_t painted = 0;
        auto const& out = s.run([&](Ui& ui) {
            // Without this the cursor would also move by the spacing between items, and the
            // difference would not be the piece's own height.
            ui.set_item_spacing({ 0, 0 });
            float top = ui.cursor().y;
            step.draw(ui);
            taken = ui.cursor().y - top;
        });
        painted = out.shapes.size();
        EXPECT_FLOAT_EQ(taken, step.height) << step.name;
        // Taking no height and painting nothing go together: empty stats must leave no stray shape
        // behind, and every other piece must paint something.
        EXPECT_EQ(painted == 0, step.height == 0) << step.name;
    }

    auto const& cells = s.run([&](Ui& ui) {
        s.kit.stats(ui, one);
        s.kit.stats(ui, three);
    });
    auto rects = shapes_of<RectShape>(cells);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_FLOAT_EQ(rects[0].rect.width(), 600.0f) << "one item takes the full width";
    // Three cells share the width with two gaps of 6 between them: (600 - 12) / 3 = 196 each, so
    // the last one ends exactly at 600.
    EXPECT_FLOAT_EQ(rects[1].rect.width(), (600.0f - 12.0f) / 3.0f);
    EXPECT_FLOAT_EQ(rects[3].rect.max.x, 600.0f);
    EXPECT_EQ(rects[0].corner_radius.nw, 9.0f);
}

TEST(DisplayPieces, CutsAndWrapsKeepTheirFloors)
{
    Screen s;
    std::string const wide_value(120, 'm');
    auto const& facts = s.run([&](Ui& ui) {
        Ui narrow = ui.child(box(0, 0, 100, 100));
        s.kit.fact(narrow, Icon::Builtin::Check, "A long label for a narrow row", wide_value);
        Ui wide = ui.child(box(0, 100, 600, 100));
        s.kit.fact(wide, std::nullopt, "Label", wide_value);
    });
    // A fact paints its value before its label, so the narrow row's value and label are texts 0
    // and 1, and the wide row's are 2 and 3.
    auto texts = texts_of(facts);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_TRUE(texts[0].galley->elided);
    // The value may take at most 0.62 of the row, which is 62 of 100 here and 372 of 600 in the
    // wide row.
    EXPECT_LE(texts[0].galley->size().x, 62.0f);
    EXPECT_FLOAT_EQ(text_rect(texts[0]).max.x, 100.0f) << "right-aligned";
    // The label starts at 22, behind the icon. A value the full 62 wide would leave it 100 - 22 -
    // 62 = 16, so the floor of 20 takes over.
    EXPECT_EQ(texts[1].galley->job.wrap.max_width, 20.0f) << "the label keeps 20 points";
    EXPECT_FLOAT_EQ(texts[1].pos.x, 22.0f);
    EXPECT_LE(texts[2].galley->size().x, 0.62f * 600.0f);
    // The lower bound shows that a long value really uses its share: it ends between 360 and 372
    // wide and is not cut much sooner.
    EXPECT_GT(texts[2].galley->size().x, 0.6f * 600.0f);

    auto const& callouts = s.run([&](Ui& ui) {
        Ui narrow = ui.child(box(0, 0, 80, 300));
        s.kit.callout(narrow, "Sync is paused while the vault is read only.", s.theme.warning);
        Ui wide = ui.child(box(0, 0, 400, 300));
        s.kit.callout(wide, "Wide.", s.theme.warning);
    });
    texts = texts_of(callouts);
    ASSERT_EQ(texts.size(), 2u);
    // A callout loses 44 of its width around the text, so 400 leaves 356. At 80 only 36 would be
    // left, and the floor of 60 applies.
    EXPECT_EQ(texts[0].galley->job.wrap.max_width, 60.0f);
    EXPECT_EQ(texts[1].galley->job.wrap.max_width, 356.0f);
    EXPECT_EQ(texts[0].pos, Pos2(34, 10));
    auto rects = shapes_of<RectShape>(callouts);
    ASSERT_GE(rects.size(), 2u);
    EXPECT_EQ(rects[0].fill, wendle_ui::theme::scaled(s.theme.warning, 0.08f));
    // The height follows the wrapped text, with 10 above and 10 below it.
    EXPECT_FLOAT_EQ(rects[0].rect.height(), texts[0].galley->size().y + 20.0f);
    EXPECT_FLOAT_EQ(rects[1].rect.width(), 2.0f);
}

TEST(DisplayPieces, TilesCardsAndHero)
{
    Screen s;
    Rect reserved;
    // Starts out true, so the false expected from the card without an action must come from
    // file_card itself.
    bool clicked = true;
    gui::Id card = gui::id::make("card");
    Pill const pills[] = { { std::nullopt, "Beta", Tone::Accent }, { Icon::Builtin::Check, "Ready", Tone::Plain } };
    auto tiles = [&](Ui& ui) {
        s.kit.icon_tile(ui, box(0, 0, 34, 34), Icon::Builtin::Music, std::nullopt);
        s.kit.icon_tile(ui, box(0, 40, 48, 48), Icon::Builtin::Music, s.theme.accent);
    };
    auto const& tiled = s.run(tiles);
    auto rects = shapes_of<RectShape>(tiled);
    ASSERT_EQ(rects.size(), 2u);
    // The corner radius grows with the tile, 9 at a size of 34 and 13 at 48. Without a colour the
    // tile has the theme's hover fill; with one, a faint tint of that colour.
    EXPECT_EQ(rects[0].corner_radius.nw, 9.0f);
    EXPECT_EQ(rects[0].fill, s.theme.hover);
    EXPECT_EQ(rects[1].corner_radius.nw, 13.0f);
    EXPECT_EQ(rects[1].fill, wendle_ui::theme::scaled(s.theme.accent, 0.18f));

    std::string const long_name(100, 'n');
    auto const& cards = s.run([&](Ui& ui) {
        clicked
            = s.kit.file_card(ui, box(20, 20, 400, 60), card, Icon::Builtin::Music, long_name, "2 MB", std::nullopt);
    });
    EXPECT_FALSE(clicked);
    auto name = text_starting(cards, "nnn");
    ASSERT_TRUE(name);
    // The card ends at x = 420 with 16 kept free there, and the name starts at 83, so it may be
    // 420 - 16 - 83 = 321 wide.
    EXPECT_EQ(name->galley->job.wrap.max_width, 420.0f - 16.0f - (20.0f + 32.0f + 17.0f + 14.0f));
    EXPECT_FLOAT_EQ(name->pos.x, 20.0f + 32.0f + 17.0f + 14.0f);

    // With an action the button is there and a click on it is reported.
    auto with_action = [&](Ui& ui) {
        clicked = s.kit.file_card(ui, box(20, 20, 400, 60), card, Icon::Builtin::Music, "song.mp3", "2 MB",
            wendle_ui::widgets::FileAction { Icon::Builtin::Play, "Open" });
    };
    s.run(with_action);
    // The card spans x = 20 to 420, so this point is near its right end, on the action button.
    s.run(with_action, gui_test::click_at({ 380, 50 }));
    EXPECT_TRUE(clicked);

    Pos2 below;
    auto const& hero = s.run([&](Ui& ui) {
        ui.set_item_spacing({ 0, 0 });
        reserved = s.kit.hero(ui, Icon::Builtin::Music, "Short.", pills, 120);
        below = ui.cursor();
    });
    // The last argument keeps 120 free at the right for the caller: 600 - 120 = 480. The rectangle
    // returned is that free part, as high as the band.
    EXPECT_EQ(reserved, Rect({ 480, 0 }, { 600, 48 })) << "the band is at least 48";
    // The cursor ends 18 below the band of 48.
    EXPECT_FLOAT_EQ(below.y, 66.0f);
    rects = rounded(hero);
    ASSERT_EQ(rects.size(), 3u) << "the tile and two pills";
    EXPECT_EQ(rects[0].rect, Rect({ 0, 0 }, { 48, 48 }));
    EXPECT_FLOAT_EQ(rects[1].rect.min.x, 64.0f);
    EXPECT_FLOAT_EQ(rects[2].rect.min.x, rects[1].rect.max.x + 6.0f);
    auto body = text_starting(hero, "Short.");
    ASSERT_TRUE(body);
    // The body and the pills are centred as one block, the text's height plus 28, on the band's
    // middle at 24. The pills are at the bottom of it: with text 16 high they would end at 24 + 44
    // / 2 = 46.
    EXPECT_FLOAT_EQ(rects[1].rect.max.y, 24.0f + (body->galley->size().y + 28.0f) / 2.0f);
}

TEST(DisplayPieces, WellFollowsTheBackdropOnTheBackgroundOnly)
{
    Screen s;
    Color32 const chrome = s.theme.chrome;
    struct Case {
        char const* name;
        std::optional<float> cards;
        bool background;
        Color32 fill;
    };
    // The share is held between 0 and 1: 1.5 paints like 1, and -0.3 like 0, which is fully
    // transparent. All cases share one Screen, and a stored record stays until the next set.
    Case const cases[] = {
        { "no record", std::nullopt, true, chrome },
        { "opaque", 1.0f, true, chrome },
        { "over opaque", 1.5f, true, chrome },
        { "half", 0.5f, true, wendle_ui::theme::scaled(chrome, 0.5f) },
        { "negative", -0.3f, true, Color32::TRANSPARENT },
        { "in a floating layer", 0.5f, false, chrome },
    };
    for (Case const& c : cases) {
        auto const& out = s.run([&](Ui& ui) {
            // The record-less case comes first: nothing has stored one yet.
            if (c.cards)
                wendle_ui::backdrop::set(ui.ctx(), wendle_ui::backdrop::Solid { 1, 1, 1, 1, *c.cards });
            if (c.background) {
                s.kit.well(ui, box(10, 10, 100, 50));
                return;
            }
            // The record still says 0.5 here, yet the well must come out opaque, since it is drawn
            // in a layer above the background.
            gui::LayerId layer { gui::Order::Foreground, gui::id::make("floating") };
            Ui top = ui.child_in_layer(layer, box(0, 0, 200, 200), box(0, 0, 200, 200));
            s.kit.well(top, box(10, 10, 100, 50));
        });
        auto rects = shapes_of<RectShape>(out);
        ASSERT_EQ(rects.size(), 2u) << c.name;
        EXPECT_EQ(rects[0].fill, c.fill) << c.name;
        EXPECT_EQ(rects[1].stroke.color, s.theme.border) << c.name;
    }
    // Five different numbers, so that two fields swapped or dropped on the way through the context
    // would show.
    wendle_ui::backdrop::Solid const solid { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f };
    wendle_ui::backdrop::set(s.ctx(), solid);
    EXPECT_EQ(wendle_ui::backdrop::get(s.ctx()), solid);
}

TEST(DisplayPieces, MenuCaptionUnderlinesWhenFlaggedAndReadsAsALabel)
{
    Screen s(true);
    for (bool misspelt : { false, true }) {
        auto const& out = s.run([&](Ui& ui) { s.kit.menu_caption(ui, "teh", 12, misspelt); });
        auto paths = shapes_of<gui::shape::PathShape>(out);
        ASSERT_EQ(paths.size(), misspelt ? 1u : 0u);
        auto label = text_starting(out, "teh");
        ASSERT_TRUE(label);
        EXPECT_FLOAT_EQ(label->pos.x, 12.0f);
        if (misspelt) {
            EXPECT_EQ(paths[0].stroke, (gui::Stroke { 1.2f, s.theme.danger }));
            // The underline is an open path which starts at the text's left edge, 1.2 below its
            // bottom.
            EXPECT_FALSE(paths[0].closed);
            EXPECT_FLOAT_EQ(paths[0].points.front().x, 12.0f);
            EXPECT_NEAR(paths[0].points.front().y, text_rect(*label).max.y + 1.2f, 0.01f);
        }
        ASSERT_TRUE(out.accessibility);
        // The caption must be announced as a label in both passes, whether or not it is
        // underlined.
        bool found = false;
        for (auto const& n : out.accessibility->nodes)
            if (n.role == gui::accessibility::Role::Label && n.label == "teh")
                found = true;
        EXPECT_TRUE(found);
    }
}

} // namespace display_tests
