// The theme studio, drawn headless: the Colors tab's rows, captions, head
// row and note and what its edits push; the mock-up's layout and colours;
// the Icons tab's grid, notes, details and what its buttons and a drop push.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "paint_probe.hpp"
#include "settings_page_screen.hpp"
#include "wendle_ui/studio.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace studio_tests {

namespace sp = wendle_ui::settings_page;
namespace sa = sp::action;
namespace studio = wendle_ui::studio;
using gui::Color32;
using gui::Rect;
using wendle_ui::icons::Icon;
using Actions = std::vector<sp::Action>;

// The studio in a tall column, so every row of the Colors tab is in sight.
struct Screen {
    // The size matches the page's height in run(), and it decides which rows count as in view.
    // Rows outside the view are skipped, so a shorter frame would leave later slots without nodes
    // to look up.
    gui_test::Frames frames { { 900, 4400 } };
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::light();
    wendle_ui::fonts::FontSet fonts;
    wendle_ui::settings::Settings settings;
    std::vector<std::pair<std::string, std::string>> packs { { "builtin", "Built-in" }, { "mine", "Mine" } };
    // Tests change theme after construction and expect the next frame to show it, so env has to
    // refer to these members, not hold copies. packs, theme and fonts stand above env because
    // members are initialised in declaration order.
    sp::SettingsEnv env { .packs = packs, .theme = theme, .fonts = fonts };
    studio::Studio page;
    // Holds what the latest frame pushed: run() clears it first, so actions from an earlier frame
    // are lost unless copied.
    Actions actions;
    float width = 800.0f;
    double time = 1.0;
    gui::FullOutput last;

    Screen()
    {
        // Widgets are found by id through their accessibility nodes, and those nodes give the
        // bounds that click() and commit() aim at.
        gui::set_accessibility(frames.ctx(), true);
        // The page turns this name into the file name in its note, here themes/lake.toml, until a
        // name is typed.
        theme.name = "Lake";
    }
    // Draws one frame and returns a reference to last. The next run(), also one made through
    // bounds(), shown(), count(), click() or commit(), overwrites it, so a held result then shows
    // the newer frame.
    gui::FullOutput const& run(std::vector<gui::input::Event> events = {}, gui::RawInput raw = {})
    {
        // Time moves on by 0.05 a frame, so input in successive frames has rising times.
        time += 0.05;
        actions.clear();
        // Replaces whatever events raw carried. Pass events in the first argument and use raw for
        // the rest, such as dropped files.
        raw.events = std::move(events);
        raw.time = time;
        last = frames.headless().run(std::move(raw), [&](gui::Context& ctx) {
            // The layer and the id are the same in each frame, so focus and other widget state
            // carry over from one run to the next.
            gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("page"),
                Rect::from_min_size({ 20, 0 }, { width, 4400 }));
            // No vertical spacing, so the distances the tests measure, such as 44 between rows,
            // come from the page itself.
            ui.set_item_spacing({ ui.item_spacing().x, 0.0f });
            page.draw(ui, settings, env, actions);
        });
        return last;
    }
    // Draws a fresh frame, which also clears actions. The tests read a width of zero as "not
    // drawn".
    Rect bounds(gui::Id id) { return kit_test::node(run(), id).bounds; }
    bool shown(std::string const& prefix) { return kit_test::text_starting(run(), prefix).has_value(); }
    // Compares the whole text, where shown() accepts a prefix. Captions can therefore be counted
    // without also matching longer texts that begin the same way.
    std::size_t count(std::string const& text)
    {
        std::size_t n = 0;
        for (auto const& t : kit_test::texts_of(run()))
            n += t.galley->job.text == text ? 1 : 0;
        return n;
    }
    // Takes two frames, one to find the widget and one to click its centre. The result holds what
    // the click's frame pushed, since finding the widget cleared everything before.
    Actions click(gui::Id id)
    {
        Rect const r = bounds(id);
        EXPECT_GT(r.width(), 0.0f) << "not drawn";
        run(gui_test::click_at(r.center()));
        return actions;
    }
    // Clicks into the field, types `text` over what it held and presses Enter.
    Actions commit(gui::Id field, std::string const& text)
    {
        Rect const r = bounds(field);
        EXPECT_GT(r.width(), 0.0f) << "no field";
        run(gui_test::click_at(r.center()));
        gui::Modifiers all;
        // Both flags are set so that the select-all shortcut matches whichever of the two the
        // field looks at.
        all.ctrl = true;
        all.command = true;
        // The order matters: select all, delete, then type. Because the old text is deleted by its
        // own key, an empty `text` leaves the field empty, which the tests of an emptied name rely
        // on.
        run({ gui::input::KeyEvent { gui::Key::A, true, false, all }, gui_test::key(gui::Key::Backspace),
            gui::input::TextEvent { text } });
        // Enter gets its own frame, so the returned actions are those of the commit and not of the
        // typing before it.
        run({ gui_test::key(gui::Key::Enter) });
        return actions;
    }
};

// The id the page gives a slot's hex field. Plugin colours use the same scheme with their full
// name as the key, such as "kanban/lane".
gui::Id hex(std::string_view key)
{
    return gui::id::child(gui::id::make("studio-hex"), key);
}

// Expands the theme's own colour list and turns each key into a string literal, so a slot added
// there is tested without an edit here. The views stay valid because literals live as long as the
// program.
std::vector<std::string_view> slot_keys()
{
    std::vector<std::string_view> keys;
#define STUDIO_TEST_KEY(key, dark, light) keys.push_back(#key);
    WENDLE_THEME_COLORS(STUDIO_TEST_KEY)
#undef STUDIO_TEST_KEY
    return keys;
}

TEST(StudioColors, EverySlotHasARowUnderItsGroupsCaption)
{
    Screen p;
    gui::FullOutput const& out = p.run();
    std::vector<std::string_view> const keys = slot_keys();
    // Pins the number of slots: adding or removing one means changing this figure too.
    ASSERT_EQ(keys.size(), 56u);
    for (std::string_view key : keys) {
        gui::accessibility::Node const& field = kit_test::node(out, hex(key));
        EXPECT_GT(field.bounds.width(), 0.0f) << key;
        EXPECT_TRUE(kit_test::text_starting(out, std::string(key))) << key;
    }
    // Captions in their order, each above its group's first row and below
    // the last row of the group before.
    struct Group {
        // One caption with the first key of its group, the last key of the group before and the
        // description beside the first row. `before` is empty for the first group, which has no
        // row above it.
        char const* caption;
        std::string_view first;
        std::string_view before;
        char const* description;
    };
    for (Group g : { Group { "SURFACES", "bg", "", "The editor's background" },
             Group { "TEXT", "text", "lightbox_button", "Body text" },
             Group { "ACCENTS", "accent", "math", "Focus, the caret, the open tab" },
             Group { "CODE BLOCKS", "syntax_keyword", "on_accent", "Keywords like fn, if and return" },
             Group { "CALLOUTS", "callout_note", "syntax_punctuation", "> [!note]" } }) {
        SCOPED_TRACE(g.caption);
        auto const caption = kit_test::text_starting(out, g.caption);
        ASSERT_TRUE(caption);
        float const y = kit_test::text_rect(*caption).center().y;
        Rect const first = kit_test::node(out, hex(g.first)).bounds;
        EXPECT_LT(y, first.min.y);
        // The caption's centre lies less than one row height, 44, above the field. A caption
        // placed above some earlier row would fail here.
        EXPECT_GT(y, first.min.y - 44.0f);
        if (!g.before.empty()) {
            EXPECT_GT(y, kit_test::node(out, hex(g.before)).bounds.max.y);
        }
        auto const description = kit_test::text_starting(out, g.description);
        ASSERT_TRUE(description);
        // The description shares the row with its hex field: their centres may differ by less than
        // half a row.
        EXPECT_NEAR(kit_test::text_rect(*description).center().y, first.center().y, 12.0f);
    }
    // Rows stand 44 apart.
    EXPECT_FLOAT_EQ(kit_test::node(out, hex("chrome")).bounds.min.y - kit_test::node(out, hex("bg")).bounds.min.y, 44);
}

TEST(StudioColors, PluginColoursGetACaptionWhereTheirGroupChanges)
{
    Screen p;
    auto colour = [](std::string name, std::string label, std::string plugin) {
        return wendle_ui::theme::PluginColor { .name = std::move(name),
            .label = std::move(label),
            .plugin = std::move(plugin),
            .follows = std::nullopt,
            .dark = Color32::from_rgb(1, 2, 3),
            .light = Color32::from_rgb(4, 5, 6) };
    };
    // The two kanban colours are split by a charts one. The page keeps the list's order and writes
    // a caption when the plugin differs from the one before, giving KANBAN, CHARTS, KANBAN.
    p.theme.plugin_colors = { colour("kanban/lane", "Lanes", "kanban"), colour("charts/bar", "Bars", "charts"),
        colour("kanban/card", "Cards", "kanban") };
    EXPECT_EQ(p.count("KANBAN"), 2u);
    EXPECT_EQ(p.count("CHARTS"), 1u);
    gui::FullOutput const& out = p.run();
    float const lane = kit_test::node(out, hex("kanban/lane")).bounds.min.y;
    float const bar = kit_test::node(out, hex("charts/bar")).bounds.min.y;
    float const card = kit_test::node(out, hex("kanban/card")).bounds.min.y;
    // A field that wasn't drawn would report zero and let the comparison below pass, so the first
    // position is checked to be a real one.
    ASSERT_GT(lane, 0.0f);
    EXPECT_LT(lane, bar);
    EXPECT_LT(bar, card);
    EXPECT_TRUE(kit_test::text_starting(out, "Cards"));
    // A plugin colour the theme can't resolve takes no row.
    p.theme.plugin_colors.push_back(wendle_ui::theme::PluginColor { .name = "lost/one",
        .label = "Lost",
        .plugin = "lost",
        .follows = std::nullopt,
        .dark = std::nullopt,
        .light = std::nullopt });
    // With neither a colour to follow nor a dark or light value, nothing resolves, so the field
    // has no width.
    EXPECT_EQ(p.bounds(hex("lost/one")).width(), 0.0f);
}

// Rows below the view are skipped, not drawn, yet the page is as long as when
// every row is laid out, spacing between rows included.
TEST(StudioColors, SkippedPluginColoursKeepThePagesLength)
{
    Screen p;
    // Seven colours share a plugin, so 120 make 18 groups, the last with a single colour. The
    // length of skipped rows has to count the captions between them as well.
    for (int i = 0; i < 120; ++i)
        p.theme.plugin_colors.push_back(wendle_ui::theme::PluginColor { .name = "p/c" + std::to_string(i),
            .label = "Colour " + std::to_string(i),
            .plugin = "group " + std::to_string(i / 7),
            .follows = std::nullopt,
            .dark = Color32::from_rgb(1, 2, 3),
            .light = Color32::from_rgb(4, 5, 6) });
    // Draws the page in a view of the given height and returns where the cursor ends, which is the
    // page's length. It goes past run() because that fixes the height at 4400 and the spacing at
    // zero.
    auto length = [&](float view) {
        float end = 0.0f;
        p.frames.headless().run({}, [&](gui::Context& ctx) {
            gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("page"),
                Rect::from_min_size({ 20, 0 }, { p.width, view }));
            // The spacing is 3 and not zero, so a skipped row that forgot its gap would make the
            // page shorter.
            ui.set_item_spacing({ ui.item_spacing().x, 3.0f });
            p.page.draw(ui, p.settings, p.env, p.actions);
            end = ui.cursor().y;
        });
        return end;
    };
    // 56 slots and 120 plugin colours at 44 each come to 7744 before captions and spacing: well
    // within 40000, so this pass is the measure, and well past 4400, so both shorter views have
    // rows to skip.
    float const whole = length(40000.0f);
    ASSERT_GT(whole, 4400.0f) << "the rows reach past the short view";
    EXPECT_FLOAT_EQ(length(600.0f), whole);
    EXPECT_FLOAT_EQ(length(4400.0f), whole);
}

TEST(StudioColors, TheHeadRowAndNoteFollowTheEditsAndTheName)
{
    Screen p;
    gui::Id const revert = gui::id::make("studio-revert");
    gui::Id const name = gui::id::make("studio-name");
    EXPECT_TRUE(p.shown("Colors change across the app as you edit them. Saving writes themes/lake.toml and picks it."));
    EXPECT_EQ(p.bounds(revert).width(), 0.0f);
    // Kept to compare with the width once the revert button takes some of the row.
    float const wide = p.bounds(name).width();

    // Nothing here carries out the pushed actions, so this flag stays true through saves and
    // reverts until the test changes it.
    p.env.unsaved_theme = true;
    EXPECT_TRUE(
        p.shown("Unsaved. The whole app shows these colors until you save them to themes/lake.toml or revert."));
    Rect const save = p.bounds(gui::id::make("studio-save"));
    Rect const back = p.bounds(revert);
    // Revert stands left of save with a gap of 8.
    EXPECT_FLOAT_EQ(back.max.x, save.min.x - 8.0f);
    EXPECT_LT(p.bounds(name).width(), wide);

    // Typing a name changes the file at once; the colours' edits don't clear it.
    p.commit(name, "  Evening Lake  ");
    // The field keeps the text as typed, outer spaces included. Trimming happens on the way to the
    // file name and to the save action.
    EXPECT_EQ(p.page.name, "  Evening Lake  ");
    EXPECT_TRUE(p.shown("Unsaved. The whole app shows these colors until you save them to themes/evening-lake.toml"));
    p.commit(hex("accent"), "#ff8800");
    EXPECT_EQ(p.page.name, "  Evening Lake  ");

    EXPECT_EQ(p.click(gui::id::make("studio-save")), (Actions { sa::SaveTheme { "Evening Lake" } }));
    // Saving drops the typed name, so the note falls back to the theme's own name. That is still
    // "Lake", as no one applied the save.
    EXPECT_FALSE(p.page.name);
    EXPECT_TRUE(p.shown("Unsaved. The whole app shows these colors until you save them to themes/lake.toml"));

    p.commit(name, "");
    // An empty string differs from no name at all: the first is what the user left in the field,
    // the second means the theme's name is used.
    EXPECT_EQ(p.page.name, "") << "an emptied field is an empty name";
    EXPECT_EQ(p.click(revert), (Actions { sa::RevertTheme {} }));
    EXPECT_FALSE(p.page.name);

    p.commit(name, "   ");
    EXPECT_EQ(p.click(gui::id::make("studio-save")), (Actions { sa::SaveTheme { "" } })) << "blank is still sent";
}

TEST(StudioColors, TheHexFieldShowsAndSetsTheSlot)
{
    Screen p;
    p.theme.accent = Color32::from_rgb(0x12, 0x34, 0x56);
    p.theme.selection = Color32::from_rgba_unmultiplied(0x73, 0x55, 0xf0, 0x33);
    gui::FullOutput const& out = p.run();
    EXPECT_TRUE(kit_test::text_starting(out, "#123456"));
    EXPECT_TRUE(kit_test::text_starting(out, wendle_ui::theme::hex_text(p.theme.selection)));
    // A '#' and eight digits, since this colour isn't opaque. The opaque accent above shows six.
    EXPECT_EQ(wendle_ui::theme::hex_text(p.theme.selection).size(), 9u);

    Actions const set = p.commit(hex("accent"), "#11223380");
    ASSERT_EQ(set.size(), 1u);
    auto const* colour = std::get_if<sa::SetColor>(&set.front());
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->key, "accent");
    EXPECT_EQ(colour->color, Color32::from_rgba_unmultiplied(0x11, 0x22, 0x33, 0x80));
    EXPECT_EQ(colour->color.a, 0x80);
    // Text that isn't a colour pushes nothing, so the slot keeps its value.
    EXPECT_EQ(p.commit(hex("accent"), "blue"), Actions {});
    // Outer spaces are dropped and a 0x prefix is accepted in place of '#'. Six digits give an
    // opaque colour.
    EXPECT_EQ(
        p.commit(hex("link"), "  0x00ff00 "), (Actions { sa::SetColor { "link", Color32::from_rgb(0, 255, 0) } }));
}

TEST(StudioColors, APickedColourKeepsTheSlotsAlpha)
{
    Color32 const picked = Color32::from_rgb(200, 100, 50);
    struct Case {
        char const* what;
        Color32 slot;
        Color32 result;
    };
    // The picked colour is opaque, so the alpha has to come from the slot. With a slot alpha of 64
    // the result is 200, 100, 50 at 64; with an alpha of 0 nothing of the picked colour is left.
    for (Case c : { Case { "opaque", Color32::from_rgb(1, 2, 3), picked },
             Case { "alpha 64", Color32::from_rgba_unmultiplied(10, 20, 30, 64),
                 Color32::from_rgba_unmultiplied(200, 100, 50, 64) },
             Case { "transparent", Color32::TRANSPARENT, Color32::TRANSPARENT } }) {
        Color32 const got = studio::with_alpha_of(c.slot, picked);
        EXPECT_EQ(got, c.result) << c.what;
        EXPECT_EQ(got.a, c.slot.a) << c.what;
    }
}

TEST(StudioPreview, TheSidebarGrowsWithTheWidthWithinItsBounds)
{
    struct Case {
        float width;
        float sidebar;
    };
    // 500 lies between the bounds and gives 130, which is 26 percent of it. 200 and 400 end at the
    // lower bound, 110, and 1000 at the upper, 150.
    for (Case c : { Case { 400, 110 }, Case { 500, 130 }, Case { 1000, 150 }, Case { 200, 110 } })
        EXPECT_FLOAT_EQ(studio::preview_sidebar(c.width), c.sidebar) << c.width;
}

// The mock-up's shapes, described, in a kit screen `width` wide.
std::vector<gui::Shape> mock_up(wendle_ui::theme::Theme const& theme, float width)
{
    kit_test::Screen screen(false, theme, { 1100, 300 });
    std::vector<gui::Shape> out;
    gui::FullOutput const& frame = screen.run([&](gui::Ui& ui) {
        gui::Ui column = ui.child(Rect::from_min_size({ 10, 10 }, { width, 260 }), gui::ui::Direction::TopDown);
        studio::preview(column, screen.kit);
    });
    // The shapes are copied out because the screen and its frame end with this function.
    for (auto const& clipped : frame.shapes)
        out.push_back(clipped.shape);
    return out;
}

TEST(StudioPreview, TheMockUpIsLaidOutFromItsWidth)
{
    wendle_ui::theme::Theme const theme = wendle_ui::theme::Theme::dark();
    // One width at each bound of the sidebar: 400 gives 110 and 1000 gives 150.
    for (float width : { 400.0f, 1000.0f }) {
        SCOPED_TRACE(width);
        std::vector<gui::Shape> const shapes = mock_up(theme, width);
        std::vector<gui::shape::RectShape> rects;
        for (gui::Shape const& s : shapes)
            if (auto const* r = std::get_if<gui::shape::RectShape>(&s.value))
                rects.push_back(*r);
        // Guards the indexing below, which needs the background, the sidebar and the outline as
        // separate rectangles.
        ASSERT_GE(rects.size(), 3u);
        float const sidebar = studio::preview_sidebar(width);
        // Shapes come in paint order, so the first is the background. It is 214 high whatever the
        // width, though the column offers 260.
        EXPECT_EQ(rects[0].rect, Rect::from_min_size({ 10, 10 }, { width, 214 }));
        EXPECT_EQ(rects[0].fill, theme.bg);
        EXPECT_EQ(rects[1].rect, Rect::from_min_size({ 10, 10 }, { sidebar, 214 }));
        EXPECT_EQ(rects[1].fill, theme.sidebar);
        EXPECT_EQ(rects[1].corner_radius, (gui::CornerRadius { 12, 0, 12, 0 }));
        // The outline is painted last, over the same rectangle as the background, so no fill can
        // cover it.
        EXPECT_EQ(rects.back().rect, rects[0].rect);
        EXPECT_EQ(rects.back().stroke, (gui::Stroke { 1.0f, theme.border }));
        // The note's title starts 20 right of the sidebar; its lines stay on one row.
        for (gui::Shape const& s : shapes)
            if (auto const* t = std::get_if<gui::shape::TextShape>(&s.value)) {
                if (t->galley->job.text == "Weekend at the lake") {
                    // At a width of 400 this is 10 + 110 + 20 = 140, at 1000 it is 180.
                    EXPECT_FLOAT_EQ(t->pos.x, 10 + sidebar + 20);
                }
                if (t->galley->job.text.starts_with("Rent a canoe")) {
                    EXPECT_EQ(t->galley->rows.size(), 1u);
                }
            }
    }
}

TEST(StudioPreview, HighlightChangesOnlyTheBackgroundBehindSnacks)
{
    wendle_ui::theme::Theme theme = wendle_ui::theme::Theme::light();
    std::vector<gui::Shape> const before = mock_up(theme, 600);
    theme.highlight_bg = Color32::from_rgb(255, 0, 0);
    std::vector<gui::Shape> const after = mock_up(theme, 600);
    // The two lists are compared by index, which makes sense when both have the same length.
    ASSERT_EQ(before.size(), after.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // A shape whose description changed is counted here and skips the closer look at its
        // sections.
        if (paint_probe::describe(before[i]) != paint_probe::describe(after[i])) {
            ++differing;
            continue;
        }
        auto const* a = std::get_if<gui::shape::TextShape>(&before[i].value);
        auto const* b = std::get_if<gui::shape::TextShape>(&after[i].value);
        // Equal descriptions don't settle it for text, so the sections, which hold each run's
        // format, are compared too.
        if (!a || !b || a->galley->job.sections == b->galley->job.sections)
            continue;
        ++differing;
        ASSERT_EQ(a->galley->job.sections.size(), b->galley->job.sections.size());
        for (std::size_t k = 0; k < a->galley->job.sections.size(); ++k) {
            auto const& sa_ = a->galley->job.sections[k];
            auto const& sb = b->galley->job.sections[k];
            // A section is a byte range of the whole text; cutting it out tells which words the
            // format belongs to.
            std::string_view const text
                = std::string_view(a->galley->job.text).substr(sa_.byte_begin, sa_.byte_end - sa_.byte_begin);
            if (text == "snacks") {
                EXPECT_EQ(sb.format.background, Color32::from_rgb(255, 0, 0));
                EXPECT_NE(sa_.format.background, sb.format.background);
            } else {
                EXPECT_EQ(sa_.format, sb.format) << text;
            }
        }
    }
    // One shape in all: the line with "snacks" in it. A second one would mean the highlight colour
    // is used elsewhere in the mock-up.
    EXPECT_EQ(differing, 1u);
}

TEST(StudioIcons, ColumnsFitTheWidth)
{
    struct Case {
        float width;
        std::size_t columns;
    };
    // The figures fit cells at least 80 wide with gaps of 8. Two need 80 + 8 + 80 = 168; seven
    // would need 608, so 600 holds six. Too narrow a width, even zero, still gives one column.
    for (Case c : { Case { 600, 6 }, Case { 80, 1 }, Case { 30, 1 }, Case { 0, 1 }, Case { 168, 2 } })
        EXPECT_EQ(studio::icon_columns(c.width), c.columns) << c.width;
}

gui::Id cell(Icon icon)
{
    return gui::id::child(gui::id::make("studio-icon"), icon.name());
}

// Opens the Icons tab directly, at a width that gives six columns.
struct IconsScreen : Screen {
    IconsScreen()
    {
        page.tab = studio::StudioTab::Icons;
        width = 600;
    }
};

TEST(StudioIcons, TheBuiltInPackOffersToStartOne)
{
    IconsScreen p;
    gui::FullOutput const& out = p.run();
    EXPECT_GT(kit_test::node(out, gui::id::make("studio-icons-folder")).bounds.width(), 0.0f);
    EXPECT_GT(kit_test::node(out, gui::id::make("studio-new-pack")).bounds.width(), 0.0f);
    // Reloading is offered for an own pack, not for the built-in one.
    EXPECT_EQ(kit_test::node(out, gui::id::make("studio-reload")).bounds.width(), 0.0f);
    EXPECT_TRUE(kit_test::text_starting(
        out, "The built-in icons. Pick one to replace it, and wendle starts a pack of your own for it."));
    EXPECT_TRUE(kit_test::text_starting(out, "Pick an icon"));
    // Every built-in icon has its cell, six to a row.
    for (Icon icon : Icon::ALL)
        EXPECT_GT(kit_test::node(out, cell(icon)).bounds.width(), 0.0f) << icon.name();
    Rect const first = kit_test::node(out, cell(Icon::ALL[0])).bounds;
    Rect const seventh = kit_test::node(out, cell(Icon::ALL[6])).bounds;
    // Six cells share what five gaps of 8 leave: 560 / 6, about 93.33. The tolerance allows for
    // rounding.
    EXPECT_NEAR(first.width(), (600.0f - 40.0f) / 6.0f, 1e-3f);
    EXPECT_FLOAT_EQ(seventh.min.y, first.min.y + 74.0f);
    EXPECT_FLOAT_EQ(seventh.min.x, first.min.x);

    // Picking is the page's own state, so the click pushes no action.
    EXPECT_EQ(p.click(cell(Icon::Folder)), Actions {});
    EXPECT_EQ(p.page.picked, Icon::Folder);
    gui::FullOutput const& picked = p.run();
    EXPECT_TRUE(kit_test::text_starting(picked, "Built in"));
    EXPECT_TRUE(kit_test::text_starting(picked, "folder.svg or folder.png"));
    // The icon already is the built-in one, so there is nothing to reset and no built-in picture
    // to compare with.
    EXPECT_EQ(kit_test::node(picked, gui::id::make("studio-reset-icon")).bounds.width(), 0.0f);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_GT(kit_test::node(picked, gui::id::child(gui::id::make("studio-state"), i)).bounds.width(), 0.0f) << i;
    EXPECT_EQ(kit_test::node(picked, gui::id::make("studio-state-builtin")).bounds.width(), 0.0f);
    EXPECT_EQ(p.click(gui::id::make("studio-choose-icon")), (Actions { sa::PickIcon { Icon::Folder } }));
    // Asking for a file leaves the icon picked, so it is still the target when the choice comes
    // back.
    EXPECT_EQ(p.page.picked, Icon::Folder);
    // Clicking the picked cell again empties the well.
    p.click(cell(Icon::Folder));
    EXPECT_FALSE(p.page.picked);
    EXPECT_TRUE(p.shown("Pick an icon"));
}

TEST(StudioIcons, AnOwnPackCountsWhatItReplacesAndMarksItsCells)
{
    IconsScreen p;
    p.settings.icon_pack = "mine";
    Icon const plugin_icon = Icon::named("studio-test-comet", Icon::Star);
    gui::ColorImage const image(4, 4, Color32::WHITE);
    // Three built-in icons and one made at run time. The note below counts the first three against
    // the 109 built-ins, while the dots count all four.
    for (Icon icon : { Icon::Plus, Icon::Folder, Icon::Trash, plugin_icon })
        p.theme.icon_pack.pictures.insert_or_assign(icon,
            wendle_ui::icons::PackIcon { p.frames.ctx().load_texture_handle(std::string(icon.name()), image), true });
    gui::FullOutput const& out = p.run();
    EXPECT_TRUE(kit_test::text_starting(out,
        "3 of 109 replaced. Pick an icon, then choose a file or drop an .svg or "
        ".png onto the window."));
    EXPECT_GT(kit_test::node(out, gui::id::make("studio-reload")).bounds.width(), 0.0f);
    EXPECT_GT(kit_test::node(out, cell(plugin_icon)).bounds.width(), 0.0f) << "the run-time icon after the built-ins";
    // The run-time icon may share the last built-in's row or start a new one; the 1 allows for
    // rounding when they share.
    EXPECT_GT(kit_test::node(out, cell(plugin_icon)).bounds.min.y,
        kit_test::node(out, cell(Icon::ALL.back())).bounds.min.y - 1);
    std::size_t dots = 0;
    // The mark of a replaced cell is an accent circle of radius 3. Checking both keeps other
    // circles on the page out of the count.
    for (auto const& c : kit_test::shapes_of<gui::shape::CircleShape>(out))
        dots += c.radius == 3.0f && c.fill == p.theme.accent ? 1 : 0;
    EXPECT_EQ(dots, 4u);
    gui::accessibility::Node const& comet = kit_test::node(out, cell(plugin_icon));
    EXPECT_EQ(comet.description, "From the pack");
    EXPECT_EQ(kit_test::node(out, cell(Icon::Minus)).description, "Built in");

    EXPECT_EQ(p.click(gui::id::make("studio-reload")), (Actions { sa::ReloadIcons {} }));
    p.click(cell(Icon::Folder));
    gui::FullOutput const& picked = p.run();
    // The pill uses the pack's label from the list, "Mine", not its id, "mine".
    EXPECT_TRUE(kit_test::text_starting(picked, "From Mine"));
    EXPECT_GT(kit_test::node(picked, gui::id::make("studio-state-builtin")).bounds.width(), 0.0f);
    Rect const replace = kit_test::node(picked, gui::id::make("studio-choose-icon")).bounds;
    Rect const reset = kit_test::node(picked, gui::id::make("studio-reset-icon")).bounds;
    EXPECT_FLOAT_EQ(reset.min.y - replace.max.y, 8.0f);
    EXPECT_EQ(p.click(gui::id::make("studio-reset-icon")), (Actions { sa::RemoveIcon { Icon::Folder } }));
    // The removal is only pushed, so the theme still holds the picture and the icon stays picked.
    // The check below needs both.
    EXPECT_EQ(p.page.picked, Icon::Folder);

    // A pack the list doesn't offer: no selection, the pill says "the pack".
    p.settings.icon_pack = "gone";
    EXPECT_TRUE(p.shown("From the pack"));
}

TEST(StudioIcons, ADroppedFileReplacesThePickedIcon)
{
    IconsScreen p;
    // Draws one frame with the file dropped on it and returns a copy of what it pushed.
    auto drop = [&](std::filesystem::path path) {
        gui::RawInput raw;
        raw.dropped_files.push_back({ std::move(path), "" });
        p.run({}, std::move(raw));
        return p.actions;
    };
    EXPECT_EQ(drop("/tmp/plus.svg"), Actions {}) << "nothing picked";
    p.click(cell(Icon::Plus));
    // An icon is picked by now, so it is the empty path alone that makes the page ignore the drop.
    EXPECT_EQ(drop(""), Actions {}) << "no path";
    EXPECT_EQ(drop("/tmp/plus.svg"), (Actions { sa::SetIcon { Icon::Plus, "/tmp/plus.svg" } }));
    EXPECT_EQ(p.page.picked, Icon::Plus);

    // Files over the window while an icon is picked: the file line says so.
    gui::RawInput hover;
    hover.hovered_files.push_back({ "/tmp/plus.svg", "" });
    // The file hovers and isn't dropped, so this frame changes the line of text and nothing is
    // set.
    gui::FullOutput const& out = p.run({}, std::move(hover));
    EXPECT_TRUE(kit_test::text_starting(out, "Drop to use it for plus"));
}

TEST(StudioIcons, ChoosingAnotherPackUnpicksAndPushesChangedOnce)
{
    IconsScreen p;
    // Something has to be picked first, or the check that the new pack clears it would prove
    // nothing.
    p.click(cell(Icon::Plus));
    gui::Id const list = gui::id::make("studio-pack");
    Rect const pill = p.bounds(list);
    ASSERT_GT(pill.width(), 0.0f);
    p.run(gui_test::click_at(pill.center()));
    // One more frame after the click that opens the list, so its rows are laid out and have nodes
    // to find.
    gui::FullOutput const& out = p.run();
    std::optional<Rect> row;
    // The row is found by its label. The pill's own id is left out, since it can carry a pack's
    // label too, and so are nodes without a width.
    for (auto const& n : out.accessibility->nodes)
        if (n.label == "Mine" && n.id.value != list.value && n.bounds.width() > 0.0f)
            row = n.bounds;
    ASSERT_TRUE(row);
    p.run(gui_test::click_at(row->center()));
    // Read straight after the click's frame, before another run() clears it.
    EXPECT_EQ(p.actions, (Actions { sa::Changed {} }));
    // The page writes the choice into the settings itself; the Changed action just reports it.
    EXPECT_EQ(p.settings.icon_pack, "mine");
    EXPECT_FALSE(p.page.picked);
    EXPECT_EQ(p.click(gui::id::make("studio-new-pack")), (Actions { sa::NewIconPack {} }));
    EXPECT_EQ(p.click(gui::id::make("studio-icons-folder")), (Actions { sa::OpenIconsFolder {} }));
}

TEST(Studio, TheTabLastsWhileThePageDoes)
{
    Screen p;
    // The tabs' ids are children numbered from zero, so 1 is Icons.
    p.click(gui::id::child(gui::id::make("studio-tab"), std::size_t { 1 }));
    EXPECT_EQ(p.page.tab, studio::StudioTab::Icons);
    EXPECT_TRUE(p.shown("The built-in icons."));
    // The tab lives in the Studio object: a new one starts on Colors, whatever the last one
    // showed.
    EXPECT_EQ(studio::Studio {}.tab, studio::StudioTab::Colors);
}

} // namespace studio_tests
