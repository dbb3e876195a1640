/*
 * Checks how a shortcut text becomes a row of drawn keys: first the splitting and renaming of keys
 * as plain text, then the widths, shapes and colours the kit paints from them. The painting tests
 * run a body on a headless Screen and read the returned frame back through texts_of, shapes_of and
 * node. A row is placed by its right edge and its middle height, so expected positions are worked
 * out leftwards from the x passed in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/widgets/keycaps.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/kit_screen.hpp"

namespace keycaps_tests {

using gui::Color32;
using gui::Id;
using gui::Rect;
using gui::Ui;
using gui::shape::RectShape;
using wendle_ui::widgets::key_glyph;
using wendle_ui::widgets::shortcut_keys;
using namespace kit_test;
using namespace gui_test;

TEST(Keycaps, ShortcutTextsSplitIntoKeys)
{
    struct Case {
        char const* text;
        std::vector<std::string_view> keys;
    };
    // Empty pieces around plus signs are dropped, so "Ctrl++" gives just "Ctrl" and "+" gives no
    // key. Modifier symbols are peeled off the front: one that follows a letter, as in the ninth
    // case, stays part of a single key.
    Case const cases[] = {
        { "\u2318\u21e7P", { "\u2318", "\u21e7", "P" } },
        { "Ctrl+Shift+P", { "Ctrl", "Shift", "P" } },
        { "\u2318", { "\u2318" } },
        { "", {} },
        { "Ctrl++", { "Ctrl" } },
        { "+", {} },
        { "F5", { "F5" } },
        { "\u2303\u2325Delete", { "\u2303", "\u2325", "Delete" } },
        { "P\u2318", { "P\u2318" } },
        { "\u2318\u2192", { "\u2318", "\u2192" } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(shortcut_keys(c.text), c.keys) << c.text;

    // A name without a shorter form comes back unchanged, and the match minds case: "Slash"
    // becomes "/" while "slash" stays as it is.
    std::pair<char const*, char const*> const glyphs[] = {
        { "Slash", "/" },
        { "Escape", "Esc" },
        { "ArrowUp", "ArrowUp" },
        { "F5", "F5" },
        { "PageDown", "PgDn" },
        { "Backslash", "\\" },
        { "slash", "slash" },
    };
    for (auto const& [name, shown] : glyphs)
        EXPECT_EQ(key_glyph(name), shown) << name;
}

TEST(Keycaps, RowsTakeTheirWidthsAndColours)
{
    Screen s(true);
    float one = 0, none = 0, two = 0;
    float label_p = 0, label_shift = 0, wide = 0, label_pgdn = 0;
    Id const id = gui::id::make("keys");
    auto const& out = s.run([&](Ui& ui) {
        one = s.kit.keycap_width(ui, "P");
        none = s.kit.keycap_width(ui, "");
        label_p = s.kit.text_width(ui, "P", 12.5f, 560.0f);
        label_shift = s.kit.text_width(ui, "Shift", 12.5f, 560.0f);
        two = s.kit.keycap_width(ui, "P+Shift");
        wide = s.kit.keycap_width(ui, "Shift+PageDown");
        label_pgdn = s.kit.text_width(ui, "PgDn", 12.5f, 560.0f);
        s.kit.keycap(ui, id, "Ctrl+Slash", 500, 100, false, false);
    });
    EXPECT_EQ(one, 26.0f) << "a one-character key is no narrower than it is high";
    EXPECT_EQ(none, 0.0f);
    EXPECT_FLOAT_EQ(two, 26.0f + 4.0f + std::max(label_shift + 16.0f, 26.0f));
    // Makes sure "P" really falls under the minimum: with a label of 10 or more, the 26 above
    // could come from the label plus its padding.
    ASSERT_LT(label_p + 16.0f, 26.0f);
    EXPECT_FLOAT_EQ(wide, label_shift + 16.0f + 4.0f + label_pgdn + 16.0f) << "labels plus 16 each, 4 between";

    auto texts = texts_of(out);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].galley->job.text, "/");
    // The last key ends at 500 and is 26 wide, so its middle is 487; a centred glyph ends half its
    // own width to the right of that.
    EXPECT_NEAR(text_rect(texts[1]).max.x, 500.0f - 13.0f + text_rect(texts[1]).width() / 2.0f, 0.01f);
    auto const& n = node(out, id);
    EXPECT_EQ(n.label, "Ctrl+Slash") << "the whole shortcut text, not the glyphs";
    EXPECT_EQ(n.role, gui::accessibility::Role::Button);

    auto rects = shapes_of<RectShape>(out);
    ASSERT_EQ(rects.size(), 4u) << "edge and face for each key";
    EXPECT_FLOAT_EQ(rects[2].rect.min.x, rects[0].rect.max.x + 4.0f);
    EXPECT_FLOAT_EQ(rects[2].rect.max.x, 500.0f);
    EXPECT_EQ(rects[0].rect.height(), 26.0f);
    // The row is centred on y 100, so an edge spans 87 to 113. The face is inset by 1 at the sides
    // and top but by 2.5 at the bottom, which leaves a thicker lower rim.
    EXPECT_EQ(rects[1].rect, Rect({ rects[0].rect.min.x + 1, 88 }, { rects[0].rect.max.x - 1, 110.5f }));
    EXPECT_EQ(rects[0].fill, s.theme.border);
    EXPECT_EQ(rects[1].fill, s.theme.hover);
}

TEST(Keycaps, DimActiveAndHoveredLooks)
{
    Screen s;
    Id const id = gui::id::make("keys");
    auto const& t = s.theme;
    Color32 const hovered_edge = gui::color::mix(t.border, t.text_faint, 0.7f);
    Color32 const active_face = gui::color::mix(t.bg, t.accent, 0.14f);
    Color32 const active_edge = wendle_ui::theme::scaled(t.accent, 0.7f);
    struct Case {
        char const* name;
        bool active, dim, hovered;
        Color32 edge, face, label;
        bool outline;
    };
    // Being active outranks hovering, so both active cases share their colours. A dim key is a
    // bare outline until it is hovered; then it gets the usual hovered edge and face but keeps the
    // faint label.
    Case const cases[] = {
        { "plain", false, false, false, t.border, t.hover, t.heading, false },
        { "hovered", false, false, true, hovered_edge, t.active, t.heading, false },
        { "dim", false, true, false, t.border, t.hover, t.text_faint, true },
        { "dim hovered", false, true, true, hovered_edge, t.active, t.text_faint, false },
        { "active", true, false, false, active_edge, active_face, t.accent, false },
        { "active hovered", true, false, true, active_edge, active_face, t.accent, false },
    };
    for (Case const& c : cases) {
        auto body = [&](Ui& ui) { s.kit.keycap(ui, id, "K", 300, 100, c.active, c.dim); };
        // The cases share one screen, so each one places the pointer itself, on the key or far off
        // it, or the last case's hover would carry over. The frame after the move is the one read.
        s.run(body, { moved(c.hovered ? gui::Pos2 { 290, 100 } : gui::Pos2 { 10, 10 }) });
        auto const& out = s.run(body);
        auto rects = shapes_of<RectShape>(out);
        auto texts = texts_of(out);
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_EQ(texts[0].fallback_color, c.label) << c.name;
        if (c.outline) {
            ASSERT_EQ(rects.size(), 1u) << c.name;
            EXPECT_EQ(rects[0].fill, Color32::TRANSPARENT) << c.name;
            EXPECT_EQ(rects[0].stroke, (gui::Stroke { 1.0f, t.border })) << c.name;
            continue;
        }
        ASSERT_EQ(rects.size(), 2u) << c.name;
        EXPECT_EQ(rects[0].fill, c.edge) << c.name;
        EXPECT_EQ(rects[1].fill, c.face) << c.name;
    }
}

TEST(Keycaps, EmptyTextsKeepTheirWidgetAndHintBox)
{
    Screen s;
    Id const id = gui::id::make("keys");
    gui::Response r;
    float left = 0, hint_left = 0;
    auto const& out = s.run([&](Ui& ui) {
        r = s.kit.keycap(ui, id, "", 300, 100, false, false);
        left = s.kit.key_hint(ui, "", 400, 200);
        hint_left = s.kit.key_hint(ui, "Esc", 400, 250);
    });
    // A row without keys has no width, yet its widget reaches 3 beyond it on each side: 297 to 303
    // across, and 84 to 116 around the key height of 26.
    EXPECT_EQ(r.rect, Rect({ 297, 84 }, { 303, 116 }));
    EXPECT_EQ(left, 388.0f);
    auto rects = shapes_of<RectShape>(out);
    ASSERT_EQ(rects.size(), 4u) << "two hint boxes, filled and outlined; no keys";
    // The hint's padding of 6 on each side is all that is left without a text, hence 12 wide,
    // ending at 400.
    EXPECT_EQ(rects[0].rect, Rect({ 388, 190 }, { 400, 210 }));
    EXPECT_EQ(rects[0].fill, s.theme.hover);
    EXPECT_EQ(rects[1].stroke, (gui::Stroke { 1.0f, s.theme.border }));
    auto texts = texts_of(out);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FLOAT_EQ(texts[0].pos.x, hint_left + 6.0f);
    EXPECT_FLOAT_EQ(hint_left, 400.0f - texts[0].galley->size().x - 12.0f);
}

} // namespace keycaps_tests
