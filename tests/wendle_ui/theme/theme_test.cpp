/*
 * Pins the colours of the two built-in themes and the rules for changing, scaling, painting and
 * applying a theme. Expected colours are written as hex text and go through parse_color and
 * hex_text, while Color32 holds premultiplied channels, so translucent colours are checked in both
 * forms. color_at gives a colour as it was set, whereas the theme's members hold what is painted,
 * and the two part once see_through has run. The painting tests run a frame in a gui::Context and
 * inspect the shapes it puts out; the last test compares the toolkit's styles after apply with its
 * stock ones.
 */
#include "wendle_ui/theme/theme.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "gui/style.hpp"
#include "support/temp_dir.hpp"
#include "wendle_ui/print.hpp"
#include "wendle_ui/theme/color.hpp"

namespace theme_tests {

using gui::Color32;
using wendle_ui::theme::FIELDS;
using wendle_ui::theme::hex_text;
using wendle_ui::theme::Opacity;
using wendle_ui::theme::parse_color;
using wendle_ui::theme::PluginColor;
using wendle_ui::theme::Theme;

// One colour key with its value in both built-in themes, in the form hex_text prints: six digits
// when opaque, eight when there is an alpha.
struct Row {
    std::string_view key;
    std::string_view dark;
    std::string_view light;
};

// The built-in themes as their theme files write them, in canonical order.
constexpr Row BUILT_IN[] = {
    { "callout_note", "#6aa7f5", "#2f6fde" },
    { "callout_abstract", "#56c7c0", "#0f8f89" },
    { "callout_info", "#6aa7f5", "#2f6fde" },
    { "callout_todo", "#6aa7f5", "#2f6fde" },
    { "callout_tip", "#56c7c0", "#0f8f89" },
    { "callout_success", "#6fcf8e", "#23914f" },
    { "callout_question", "#e8c95b", "#b07d0a" },
    { "callout_warning", "#f0a35e", "#d46b12" },
    { "callout_failure", "#ef6b6b", "#d93f3f" },
    { "callout_danger", "#ef6b6b", "#d93f3f" },
    { "callout_bug", "#ef6b6b", "#d93f3f" },
    { "callout_example", "#a78bfa", "#7457f0" },
    { "callout_quote", "#9a9aa5", "#7c7c86" },
    { "syntax_keyword", "#c3a6ff", "#7c3aed" },
    { "syntax_string", "#a8d98a", "#2f7d32" },
    { "syntax_comment", "#6b6b7a", "#9a9aa4" },
    { "syntax_function", "#82b1ff", "#1d5fd8" },
    { "syntax_type", "#f2c879", "#a35a00" },
    { "syntax_number", "#f5a37a", "#c2410c" },
    { "syntax_property", "#7fd8e0", "#0e7490" },
    { "syntax_punctuation", "#9a9aa8", "#6c6c74" },
    { "bg", "#19191d", "#fbfbfa" },
    { "chrome", "#121215", "#f1f1ef" },
    { "sidebar", "#121215", "#f1f1ef" },
    { "tab_bar", "#121215", "#f1f1ef" },
    { "status_bar", "#121215", "#f1f1ef" },
    { "raised", "#202025", "#ffffff" },
    { "hover", "#1f1f25", "#e9e9e6" },
    { "active", "#27272f", "#e0e0dc" },
    { "border", "#26262d", "#e2e2de" },
    { "text", "#dcdce2", "#2c2c30" },
    { "text_muted", "#8c8c98", "#6c6c74" },
    { "text_faint", "#555561", "#a2a2aa" },
    { "heading", "#f2f2f6", "#111114" },
    { "math", "#dcdce2", "#2c2c30" },
    { "accent", "#a78bfa", "#7457f0" },
    { "accent_soft", "#a58ff822", "#7755ee1e" },
    { "selection", "#a78bfb40", "#7355f033" },
    { "code_bg", "#212127", "#efefec" },
    { "code_text", "#e6b48a", "#b4531f" },
    { "link", "#8ab4f8", "#2f6fde" },
    { "tag", "#c4b5fd", "#6247d6" },
    { "tag_bg", "#a489f61c", "#7555f418" },
    { "highlight_bg", "#f6d16938", "#f5c64166" },
    { "quote_bar", "#3a3a46", "#d6d6d0" },
    { "danger", "#f26d6d", "#d93f3f" },
    { "success", "#6fcf8e", "#23914f" },
    { "warning", "#f0a35e", "#d46b12" },
    { "added", "#6fcf8e", "#23914f" },
    { "removed", "#f26d6d", "#d93f3f" },
    { "on_accent", "#19191d", "#fbfbfa" },
    { "shadow", "#00000096", "#00000096" },
    { "scrim", "#00000078", "#00000078" },
    { "lightbox_bg", "#08080a", "#08080a" },
    { "lightbox_text", "#e6e6ea", "#e6e6ea" },
    { "lightbox_button", "#ffffff10", "#ffffff10" },
};

// A translucent colour as it is held in memory. The channels are already multiplied by the alpha,
// so they are smaller than the hex text suggests.
struct Stored {
    std::string_view key;
    Color32 dark;
    Color32 light;
};

// Takes channels that are already multiplied by the alpha and converts nothing. White at alpha 16
// is therefore (16, 16, 16, 16), not (255, 255, 255, 16).
Color32 rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    return Color32::from_rgba_premultiplied(r, g, b, a);
}

TEST(BuiltInThemes, EveryKeyReadsItsValueInCanonicalOrder)
{
    Theme const dark = Theme::dark();
    Theme const light = Theme::light();
    EXPECT_EQ(dark.name, "Midnight");
    EXPECT_EQ(light.name, "Paper");
    EXPECT_TRUE(dark.is_dark);
    EXPECT_FALSE(light.is_dark);
    EXPECT_EQ(dark.icon_pack.name, "wendle");
    EXPECT_TRUE(dark.plugin_colors.empty() && dark.overrides.empty() && !dark.see_through_state);
    EXPECT_EQ(dark.opacity, Opacity {});

    // The loop below reads both tables with one index, so a difference in length has to end the
    // test here.
    ASSERT_EQ(std::size(BUILT_IN), FIELDS.size());
    std::set<std::string_view> keys;
    for (std::size_t i = 0; i < FIELDS.size(); ++i) {
        Row const& row = BUILT_IN[i];
        EXPECT_EQ(FIELDS[i].key, row.key) << i;
        // insert reports false for a key that is already in the set, so this fails on a duplicate
        // key.
        EXPECT_TRUE(keys.insert(FIELDS[i].key).second) << FIELDS[i].key;
        ASSERT_TRUE(dark.color_at(row.key)) << row.key;
        EXPECT_EQ(hex_text(*dark.color_at(row.key)), row.dark) << row.key;
        EXPECT_EQ(hex_text(*light.color_at(row.key)), row.light) << row.key;
        // Ties the lookup by key to the member that the field's slot points at. The two agree here
        // because nothing has been made see-through yet.
        EXPECT_EQ(dark.color_at(row.key), dark.*FIELDS[i].slot);
    }

    // Worked for the dark accent_soft, "#a58ff822": the alpha 0x22 is 34, and 165, 143 and 248
    // times 34/255 round to 22, 19 and 33.
    Stored const translucent[] = {
        { "accent_soft", rgba(22, 19, 33, 34), rgba(14, 10, 28, 30) },
        { "selection", rgba(42, 35, 63, 64), rgba(23, 17, 48, 51) },
        { "tag_bg", rgba(18, 15, 27, 28), rgba(11, 8, 23, 24) },
        { "highlight_bg", rgba(54, 46, 23, 56), rgba(98, 79, 26, 102) },
        { "shadow", rgba(0, 0, 0, 150), rgba(0, 0, 0, 150) },
        { "scrim", rgba(0, 0, 0, 120), rgba(0, 0, 0, 120) },
        { "lightbox_button", rgba(16, 16, 16, 16), rgba(16, 16, 16, 16) },
    };
    for (Stored const& s : translucent) {
        EXPECT_EQ(dark.color_at(s.key), s.dark) << s.key;
        EXPECT_EQ(light.color_at(s.key), s.light) << s.key;
    }
    // The accent washes are the accent at a lower alpha.
    EXPECT_EQ(parse_color("#a78bfa22"), dark.accent_soft);

    // Keys match exactly: no change of case, no trimming of spaces and no longer names.
    for (std::string_view key : { "BG", "bg ", " bg", "Accent", "", "background" })
        EXPECT_FALSE(dark.color_at(key)) << '"' << key << '"';
}

// value() throws when the text isn't a colour, so a mistyped literal fails the test that uses it
// instead of passing on some other colour.
Color32 hex(std::string_view text)
{
    return parse_color(text).value();
}

// Setting a leader carries a follower along only if the two were equal just before the change.
// Each part starts again from Theme::dark(), because earlier changes would have broken or moved
// those equalities.
TEST(ThemeColors, FollowersMoveWithTheirLeaderOnlyWhileTheyMatch)
{
    Color32 const black = hex("#000000");
    Color32 const white = hex("#ffffff");
    Color32 const mint = hex("#00ff88");

    Theme theme = Theme::dark();
    EXPECT_TRUE(theme.set_color("bg", black));
    EXPECT_EQ(theme.on_accent, black) << "on_accent equalled the old bg";
    EXPECT_TRUE(theme.set_color("on_accent", white));
    EXPECT_TRUE(theme.set_color("bg", hex("#101010")));
    EXPECT_EQ(theme.on_accent, white) << "no longer equal: left alone";

    theme = Theme::dark(); // success and added equal callout_success
    theme.set_color("callout_success", mint);
    EXPECT_EQ(theme.success, mint);
    EXPECT_EQ(theme.added, mint) << "chains run: callout_success carries success, which carries added";
    theme = Theme::dark();
    theme.set_color("success", mint);
    EXPECT_EQ(theme.added, mint);
    EXPECT_EQ(theme.callout_success, hex("#6fcf8e")) << "a follower never moves its leader";

    theme = Theme::dark();
    Color32 const old_chrome = theme.chrome;
    // tab_bar is set apart before chrome changes. sidebar and status_bar still equal the old
    // chrome and move with it; tab_bar no longer does and stays.
    theme.set_color("tab_bar", hex("#333333"));
    theme.set_color("chrome", mint);
    EXPECT_EQ(theme.sidebar, mint);
    EXPECT_EQ(theme.status_bar, mint);
    EXPECT_EQ(theme.tab_bar, hex("#333333"));
    // Guards the checks above: had chrome been mint from the start, the followers would have
    // matched without moving.
    EXPECT_NE(old_chrome, mint);
}

// The background alone decides, so each case must give the same answer from either built-in theme.
// The three channels are added up: "#808080" makes 384 and is light, while "#80807f" makes 383 and
// is dark.
TEST(ThemeColors, DarknessFollowsTheBackground)
{
    struct Case {
        std::string_view bg;
        bool dark;
    } const cases[] = {
        { "#ffffff", false },
        { "#808080", false }, // 384 counts as light
        { "#80807f", true },
        { "#19191d", true },
    };
    for (Case const& c : cases) {
        Theme theme = Theme::dark();
        theme.set_color("bg", hex(c.bg));
        EXPECT_EQ(theme.is_dark, c.dark) << c.bg;
        Theme light = Theme::light();
        light.set_color("bg", hex(c.bg));
        EXPECT_EQ(light.is_dark, c.dark) << c.bg;
    }
}

TEST(ThemeColors, SeeThroughScalesTheUnscaledColoursAndNeverCompounds)
{
    Theme theme = Theme::dark();
    Color32 const raised = theme.raised;
    Color32 const hover = theme.hover;
    Color32 const code_bg = theme.code_bg;
    // The third factor is the one that scales code_bg; raised and hover take 0.85 here. Only the
    // painted members change, and color_at still returns the colours as they were.
    theme.see_through(0.85f, 0.85f, 0.9f);
    EXPECT_EQ(theme.raised, wendle_ui::theme::scaled(raised, 0.85f));
    EXPECT_EQ(theme.code_bg, wendle_ui::theme::scaled(code_bg, 0.9f));
    EXPECT_EQ(theme.color_at("raised"), raised);
    EXPECT_EQ(theme.color_at("code_bg"), code_bg);

    // A second call starts from the unscaled colours. If it worked on the already scaled ones,
    // raised would end near 0.85 * 0.5 = 0.425 of its colour instead of 0.5.
    theme.see_through(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(theme.raised, wendle_ui::theme::scaled(raised, 0.5f));
    EXPECT_EQ(theme.hover, wendle_ui::theme::scaled(hover, 0.5f));
    EXPECT_EQ(theme.color_at("hover"), hover);

    Color32 const x = hex("#336699");
    theme.see_through(0.85f, 0.85f, 0.9f);
    // A colour set while the theme is see-through is kept as given and painted scaled. "#336699"
    // is 51, 102, 153, and times 0.85 that rounds to 43, 87 and 130, with the alpha going from 255
    // to 217.
    theme.set_color("hover", x);
    EXPECT_EQ(theme.color_at("hover"), x);
    EXPECT_EQ(theme.hover, wendle_ui::theme::scaled(x, 0.85f));
    EXPECT_EQ(wendle_ui::theme::scaled(x, 0.85f), rgba(43, 87, 130, 217));
}

// Spells out only what decides a lookup: the name, the colour it follows, and its own dark and
// light values. The two fixed strings play no part in the checks below.
PluginColor plugin_color(
    std::string name, std::optional<std::string> follows, std::optional<Color32> dark, std::optional<Color32> light)
{
    return { std::move(name), "Label", "Plugin", std::move(follows), dark, light };
}

TEST(ThemeColors, PluginColorsFollowAtMostFourSteps)
{
    Color32 const red = hex("#ff0000");
    Color32 const blue = hex("#0000ff");
    Theme theme = Theme::dark();
    // The theme is dark, so "light-only" shows the light value standing in for a missing dark one.
    // "accented" has a light value too, but what it follows comes first, so it gives the accent
    // and not blue. ping and pong follow each other, and the limit on steps is what ends that
    // loop.
    theme.plugin_colors = {
        plugin_color("a.b/light-only", std::nullopt, std::nullopt, red),
        plugin_color("a.b/nothing", std::nullopt, std::nullopt, std::nullopt),
        plugin_color("a.b/ping", "a.b/pong", std::nullopt, std::nullopt),
        plugin_color("a.b/pong", "a.b/ping", std::nullopt, std::nullopt),
        plugin_color("a.b/accented", "accent", std::nullopt, blue),
        plugin_color("a.b/c0", "a.b/c1", std::nullopt, std::nullopt),
        plugin_color("a.b/c1", "a.b/c2", std::nullopt, std::nullopt),
        plugin_color("a.b/c2", "a.b/c3", std::nullopt, std::nullopt),
        plugin_color("a.b/c3", "a.b/c4", std::nullopt, std::nullopt),
        plugin_color("a.b/c4", "a.b/c5", std::nullopt, std::nullopt),
        plugin_color("a.b/c5", std::nullopt, blue, std::nullopt),
    };
    // c1 reaches c5 by way of c2, c3 and c4, which is four steps, and finds blue there. c0 starts
    // one further back and gets nothing, even though the chain does end in a colour.
    struct Case {
        std::string_view key;
        std::optional<Color32> expected;
    } const cases[] = {
        { "a.b/light-only", red },
        { "a.b/nothing", std::nullopt },
        { "a.b/ping", std::nullopt },
        { "a.b/accented", theme.accent },
        { "a.b/c1", blue }, // four steps
        { "a.b/c0", std::nullopt }, // five steps: the chain is cut
        { "a.b/missing", std::nullopt },
    };
    for (Case const& c : cases)
        EXPECT_EQ(theme.color_at(c.key), c.expected) << c.key;

    // A plugin colour without a value can still be set. The new value goes into overrides under
    // the full name, and later lookups find it there.
    EXPECT_TRUE(theme.set_color("a.b/nothing", blue));
    EXPECT_EQ(theme.color_at("a.b/nothing"), blue);
    EXPECT_EQ(theme.overrides.at("a.b/nothing"), blue);
    // Kept to compare against, since set_color must leave the theme as it was when it returns
    // false for an unknown key.
    Theme const before = theme;
    EXPECT_FALSE(theme.set_color("a.b/missing", blue));
    EXPECT_FALSE(theme.set_color("Accent", blue));
    EXPECT_EQ(theme.overrides, before.overrides);
    EXPECT_EQ(theme.accent, before.accent);

    // resolve takes either hex text or a key, and a plugin colour's key sees its override. Text
    // that starts like a colour but doesn't parse gives nothing.
    EXPECT_EQ(theme.resolve("#0000ff"), blue);
    EXPECT_EQ(theme.resolve("accent"), theme.accent);
    EXPECT_EQ(theme.resolve("a.b/nothing"), blue);
    EXPECT_FALSE(theme.resolve("#nope"));
}

TEST(ThemeOpacity, KeepsSetValuesWithinRange)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Finite values are held between 0.3 and 1: 2.0 becomes 1.0 and 0.1 becomes 0.3. Infinities
    // and NaN clear the setting instead of going to the nearer end.
    struct Case {
        std::optional<float> value;
        std::optional<float> stored;
    } const cases[] = {
        { 2.0f, 1.0f },
        { 0.1f, 0.3f },
        { 0.85f, 0.85f },
        { inf, std::nullopt },
        { -inf, std::nullopt },
        { std::numeric_limits<float>::quiet_NaN(), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (Case const& c : cases) {
        Opacity opacity;
        // Set beforehand so that an empty result proves the second call cleared the value; on a
        // fresh Opacity it would have been empty anyway. The -1 below is only printed in place of
        // a missing value.
        opacity.set("page", 0.5f);
        opacity.set("page", c.value);
        EXPECT_EQ(opacity.get("page"), c.stored) << (c.value ? *c.value : -1.0f);
    }
    Opacity opacity;
    // "window" is not a surface, so setting it changes nothing and the object still equals a fresh
    // one.
    opacity.set("window", 0.5f);
    EXPECT_EQ(opacity, Opacity {});
    EXPECT_FALSE(opacity.get("window"));
    for (std::string_view surface : { "page", "sidebar", "bars", "panel", "cards", "fields", "code" }) {
        opacity.set(surface, 0.5f);
        EXPECT_EQ(opacity.get(surface), 0.5f) << surface;
    }
}

TEST(ThemeCopies, ShareTheIconPacksTextures)
{
    wendle_test::TempDir dir;
    dir.write("star.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>");
    gui::Context ctx;
    // Runs an empty frame and returns the texture changes it reports. A texture that has lost its
    // last holder shows up in the next frame's free list.
    auto frame = [&] { return ctx.run(gui::input::RawInput {}, [](gui::Context&) {}).textures_delta; };
    Theme current = Theme::dark();
    current.icon_pack = wendle_ui::icons::IconPack::load(ctx, dir.path());
    ASSERT_EQ(current.icon_pack.pictures.size(), 1u);
    // Lets the changes from loading the pack go by in a frame of their own, before the frames that
    // are checked.
    frame();
    {
        // The copy is destroyed at the end of this block. If each copy owned its texture alone,
        // that would free it while the current theme still needs it.
        Theme edited = current; // what the theme studio works on
        edited.set_color("accent", hex("#ff0000"));
    }
    EXPECT_TRUE(frame().free.empty()) << "the current theme still paints with the texture";
    // Replacing the pack drops the last holder, so now exactly one texture is freed.
    current.icon_pack = wendle_ui::icons::IconPack::builtin();
    EXPECT_EQ(frame().free.size(), 1u);
}

// Offset, blur and alpha grow together from elevation 0 to 2. The alpha goes 110, 131, 150, and
// 150 is the theme's own shadow colour at full strength. Anything higher looks like 2, as the case
// for 7 shows, and both built-in themes give the same shadows.
TEST(FloatingSurfaces, ShadowsDeepenWithElevation)
{
    Theme const dark = Theme::dark();
    Theme const light = Theme::light();
    struct Case {
        std::uint8_t elevation;
        gui::Shadow shadow;
    } const cases[] = {
        { 0, { { 0, 6 }, 18, 0, rgba(0, 0, 0, 110) } },
        { 1, { { 0, 10 }, 28, 0, rgba(0, 0, 0, 131) } },
        { 2, { { 0, 16 }, 48, 0, rgba(0, 0, 0, 150) } },
        { 7, { { 0, 16 }, 48, 0, rgba(0, 0, 0, 150) } },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(dark.shadow_for(c.elevation), c.shadow) << int { c.elevation };
        EXPECT_EQ(light.shadow_for(c.elevation), c.shadow) << "light themes too, " << int { c.elevation };
    }
}

TEST(FloatingSurfaces, PopupFramesAreOpaqueOutlinedAndShadowed)
{
    Theme const theme = Theme::dark();
    // The fill is made opaque, so nothing shows through a popup. accent_soft is stored as (22, 19,
    // 33, 34), and dividing out the alpha gives (165, 143, 248, 255). A fully transparent fill has
    // no colour to recover and becomes black.
    struct Case {
        Color32 fill;
        Color32 opaque;
    } const cases[] = {
        { theme.raised, theme.raised },
        { theme.accent_soft, rgba(165, 143, 248, 255) },
        { Color32::TRANSPARENT, Color32::BLACK },
    };
    for (Case const& c : cases) {
        gui::Frame frame = theme.popup(1, c.fill, 9, 12);
        EXPECT_EQ(frame.fill, c.opaque);
        EXPECT_EQ(frame.stroke, (gui::Stroke { 1.0f, theme.border }));
        EXPECT_EQ(frame.corner_radius, gui::CornerRadius::same(9));
        EXPECT_EQ(frame.inner_margin, gui::Margin::same(12));
        EXPECT_EQ(frame.outer_margin, gui::Margin {});
        EXPECT_EQ(frame.shadow, theme.shadow_for(1));
    }
    // Takes a radius for each corner, where popup uses one for all four, and still gets its shadow
    // from the elevation.
    gui::Frame rounded = theme.popup_rounded(0, theme.raised, { 1, 2, 3, 4 }, 0);
    EXPECT_EQ(rounded.corner_radius, (gui::CornerRadius { 1, 2, 3, 4 }));
    EXPECT_EQ(rounded.shadow, theme.shadow_for(0));

    // The frame paints its shadow, then its fill with the outline inside the edge.
    gui::Rect content = gui::Rect::from_min_size({ 20, 20 }, { 100, 40 });
    gui::Context ctx;
    // paint returns the outer rectangle, which is the content grown by the inner margin. The
    // content runs from (20, 20) to (120, 60), so a margin of 12 gives (8, 8) to (132, 72).
    gui::output::FullOutput out = ctx.run(gui::input::RawInput {}, [&](gui::Context& c) {
        gui::Painter painter = c.layer_painter(gui::LayerId::background());
        EXPECT_EQ(theme.popup(2, theme.raised, 9, 12).paint(painter, content), content.expand(12));
    });
    // The whole frame arrives as a single shape holding a group of two. The asserts come first
    // because the group and its members are then read by index.
    ASSERT_EQ(out.shapes.size(), 1u);
    auto const& group = std::get<gui::shape::ShapeGroup>(out.shapes[0].shape.value);
    ASSERT_EQ(group.shapes.size(), 2u);
    auto const& shadow = std::get<gui::shape::RectShape>(group.shapes[0].value);
    auto const& box = std::get<gui::shape::RectShape>(group.shapes[1].value);
    EXPECT_EQ(shadow.blur_width, 48.0f);
    // The shadow has the frame's outer size, moved down by the 16 of elevation 2. It sits first in
    // the group, so the box is painted over it.
    EXPECT_EQ(shadow.rect, content.expand(12).translate({ 0, 16 }));
    EXPECT_EQ(box.rect, content.expand(12));
    EXPECT_EQ(box.stroke_kind, gui::StrokeKind::Inside);
}

// Unlike a popup frame, paint_card takes the card's outer rectangle, adds no margin, and puts out
// three separate shapes. The outline is a shape of its own with no fill, so the fill beneath it
// carries no stroke. Shapes paint in list order, so another order would hide the outline or lay
// the shadow over the card.
TEST(FloatingSurfaces, CardsPaintShadowFillAndInsideOutlineInOrder)
{
    Theme const theme = Theme::light();
    gui::Rect card = gui::Rect::from_min_size({ 40, 30 }, { 160, 90 });
    gui::Context ctx;
    gui::output::FullOutput out = ctx.run(gui::input::RawInput {}, [&](gui::Context& c) {
        gui::Painter painter = c.layer_painter(gui::LayerId::background());
        theme.paint_card(painter, card, 8, theme.accent_soft, 1);
    });
    ASSERT_EQ(out.shapes.size(), 3u);
    std::vector<gui::shape::RectShape> rects;
    for (gui::ClippedShape const& shape : out.shapes)
        rects.push_back(std::get<gui::shape::RectShape>(shape.shape.value));
    gui::CornerRadius const eight = gui::CornerRadius::same(8);

    // Offset 10 and blur 28 are the values of elevation 1. The shadow takes the card's corner
    // radius, so its shape matches what lies on it.
    EXPECT_EQ(rects[0].rect, card.translate({ 0, 10 }));
    EXPECT_EQ(rects[0].corner_radius, eight);
    EXPECT_EQ(rects[0].fill, theme.shadow_for(1).color);
    EXPECT_EQ(rects[0].blur_width, 28.0f);
    EXPECT_TRUE(rects[0].stroke.is_empty());

    EXPECT_EQ(rects[1].rect, card);
    EXPECT_EQ(rects[1].corner_radius, eight);
    EXPECT_EQ(rects[1].fill, wendle_ui::theme::opaque(theme.accent_soft));
    EXPECT_TRUE(rects[1].stroke.is_empty());

    EXPECT_EQ(rects[2].rect, card);
    EXPECT_EQ(rects[2].corner_radius, eight);
    EXPECT_TRUE(rects[2].fill.is_transparent());
    EXPECT_EQ(rects[2].stroke, (gui::Stroke { 1.0f, theme.border }));
    EXPECT_EQ(rects[2].stroke_kind, gui::StrokeKind::Inside);
}

TEST(ApplyingThemes, ReplacesOnlyTheChosenModesVisualsAndSetsSpacingInBoth)
{
    using gui::style::Theme;
    using gui::style::ThemePreference;
    // Inside this test plain Theme is the toolkit's light or dark mode, so the program's own type
    // is written out in full. Each case pairs a theme with the mode it should fill, the mode it
    // must leave alone and the factor for its shadows.
    struct Case {
        wendle_ui::theme::Theme theme;
        Theme mode;
        Theme other;
        float shadow_factor;
    } const cases[] = {
        { wendle_ui::theme::Theme::dark(), Theme::Dark, Theme::Light, 0.73f },
        { wendle_ui::theme::Theme::light(), Theme::Light, Theme::Dark, 0.27f },
    };
    for (Case const& c : cases) {
        wendle_ui::theme::Theme const& t = c.theme;
        gui::Context ctx;
        EXPECT_EQ(ctx.theme_preference(), ThemePreference::System);
        // A copy, taken before apply, to show afterwards that the other mode's visuals were not
        // touched.
        gui::style::Style const other_before = ctx.style_of(c.other);
        t.apply(ctx);
        EXPECT_EQ(ctx.theme_preference(), c.mode == Theme::Dark ? ThemePreference::Dark : ThemePreference::Light);
        EXPECT_EQ(ctx.theme(), c.mode);
        EXPECT_EQ(ctx.style_of(c.other).visuals, other_before.visuals) << "the other mode keeps its visuals";
        // Spacing belongs to both modes, unlike the visuals, so the measurements stay the same
        // whichever one is shown.
        for (Theme mode : { Theme::Dark, Theme::Light }) {
            gui::style::Style const& style = ctx.style_of(mode);
            EXPECT_EQ(style.item_spacing, gui::math::Vec2(6, 4));
            EXPECT_EQ(style.button_padding, gui::math::Vec2(10, 5));
            EXPECT_EQ(style.menu_margin, gui::Margin::same(6));
            EXPECT_FALSE(style.selectable_labels);
        }

        gui::style::Visuals const& v = ctx.style_of(c.mode).visuals;
        // The starting point for whatever a theme doesn't set: widget expansions, the fills of
        // open widgets and the colours checked at the end are all compared with it.
        gui::style::Visuals const stock = c.mode == Theme::Dark ? gui::Visuals::dark() : gui::Visuals::light();
        gui::Stroke const none { 0.0f, Color32::TRANSPARENT };
        gui::Stroke const text { 1.0f, t.text };
        gui::CornerRadius const six = gui::CornerRadius::same(6);
        EXPECT_EQ(v.dark_mode, stock.dark_mode);
        EXPECT_EQ(v.override_text_color, t.text);
        // Listed in the same order as actual below, since the two are compared by index. Resting
        // widgets have neither fill nor outline, hovered and pressed ones share the active colour,
        // and only non-interactive ones get a border.
        gui::style::WidgetVisuals const expected[] = {
            { t.raised, t.raised, { 1.0f, t.border }, text, six, stock.widgets.noninteractive.expansion },
            { Color32::TRANSPARENT, Color32::TRANSPARENT, none, text, six, stock.widgets.inactive.expansion },
            { t.active, t.active, none, text, six, stock.widgets.hovered.expansion },
            { t.active, t.active, none, text, six, stock.widgets.active.expansion },
            { stock.widgets.open.bg_fill, stock.widgets.open.weak_bg_fill, none, text, six,
                stock.widgets.open.expansion },
        };
        gui::style::WidgetVisuals const actual[]
            = { v.widgets.noninteractive, v.widgets.inactive, v.widgets.hovered, v.widgets.active, v.widgets.open };
        for (std::size_t i = 0; i < std::size(expected); ++i)
            EXPECT_EQ(actual[i], expected[i]) << "widget state " << i;
        EXPECT_EQ(v.selection.bg_fill, t.selection);
        EXPECT_EQ(v.selection.stroke, (gui::Stroke { 1.0f, t.heading }));
        EXPECT_EQ(v.hyperlink_color, t.link);
        EXPECT_EQ(v.extreme_bg_color, t.raised);
        EXPECT_EQ(v.window_corner_radius, gui::CornerRadius::same(9));
        EXPECT_EQ(v.menu_corner_radius, gui::CornerRadius::same(9));
        // Light themes use a weaker shadow than dark ones. The shadow colour has alpha 150, so the
        // factor 0.73 gives 109.5, stored as 110, and 0.27 gives 40.5, stored as 41.
        Color32 const shadow = wendle_ui::theme::scaled(t.shadow, c.shadow_factor);
        EXPECT_EQ(v.window_shadow, (gui::Shadow { { 0, 8 }, 28, 0, shadow }));
        EXPECT_EQ(v.popup_shadow, (gui::Shadow { { 0, 6 }, 18, 0, shadow }));
        // Windows get an opaque fill even when raised is translucent, while the panel takes the
        // page's background as it is.
        EXPECT_EQ(v.window_fill, wendle_ui::theme::opaque(t.raised));
        EXPECT_EQ(v.window_stroke, (gui::Stroke { 1.0f, t.border }));
        EXPECT_EQ(v.panel_fill, t.bg);
        EXPECT_EQ(v.text_cursor_stroke, (gui::Stroke { 2.0f, t.accent }));
        // Everything else keeps the toolkit's own values.
        EXPECT_EQ(v.faint_bg_color, stock.faint_bg_color);
        EXPECT_EQ(v.code_bg_color, stock.code_bg_color);
        EXPECT_EQ(v.warn_fg_color, stock.warn_fg_color);
        EXPECT_EQ(v.error_fg_color, stock.error_fg_color);
        EXPECT_EQ(v.text_cursor_blink, stock.text_cursor_blink);
    }
    // Fixes the rounding that the shadow checks above rely on: they call scaled themselves, so
    // they would follow a change in it without failing.
    EXPECT_EQ(wendle_ui::theme::scaled(rgba(0, 0, 0, 150), 0.73f), rgba(0, 0, 0, 110));
    EXPECT_EQ(wendle_ui::theme::scaled(rgba(0, 0, 0, 150), 0.27f), rgba(0, 0, 0, 41));
}

} // namespace theme_tests
