/*
 * Draws labels, buttons, toggles and painting helpers at fixed offsets from the Ui's top left
 * corner, all in one call to foundations(). The scene keeps no state: each toggle's state is a
 * constant, except for one star whose state the caller passes in. The caller brings about the
 * hovered, focused and mid-swell looks through the point and the two ids given here, so these have
 * to go on matching the controls they stand for.
 */
#pragma once
// The kit's foundations in one screen: labels cut and wrapped, weights and
// italic, every button and toggle off and on, the star mid-swell and the
// painting helpers. Shared by the gallery and the frame benchmark.

#include <string>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/paint.hpp"

namespace kit_scene {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::ButtonStyle;
using wendle_ui::widgets::Kit;

inline constexpr Vec2 SIZE { 900.0f, 560.0f };
/// Where the gallery puts the pointer: over the soft button.
inline constexpr Pos2 HOVERED { 390.0f, 93.0f };

// Names have to be unique within the scene, since two controls with one id would share their
// hover, focus and animation.
inline gui::Id id_of(std::string const& name)
{
    return gui::id::make("kit-scene/" + name);
}
/// The control the gallery focuses.
inline gui::Id focused_id()
{
    return id_of("primary");
}
/// The star caught mid-swell; the gallery turns it on.
inline gui::Id swelling_id()
{
    return id_of("star-mid");
}

inline void caption(gui::Ui& ui, Kit const& kit, Pos2 at, std::string_view text)
{
    auto g = wendle_ui::styled_label(ui, kit.fonts, text, 11.5f, 600.0f, INFINITY, kit.theme.text_faint, false);
    ui.painter().galley(at, g, kit.theme.text_faint);
}

/// Paints the scene over `ui`; `star_on` is the state of the swelling star.
inline void foundations(gui::Ui& ui, Kit const& kit, bool star_on)
{
    auto const& t = kit.theme;
    gui::Painter p = ui.painter();
    p.rect_filled(ui.max_rect(), {}, t.bg);
    Pos2 o = ui.max_rect().min;

    // Labels.
    caption(ui, kit, o + Vec2(24, 16), "LABELS");
    // Draws one label at the left edge, `y` below the scene's top. `limit` is the width it may
    // take.
    auto label = [&](float y, std::string_view text, float weight, float limit, bool italic) {
        auto g = wendle_ui::styled_label(ui, kit.fonts, text, 13.0f, weight, limit, t.text, italic);
        // Only a label with a real limit gets a frame, which shows where the text has to end.
        // INFINITY has no width to draw.
        if (std::isfinite(limit))
            p.rect_stroke(Rect::from_min_size(o + Vec2(24, y - 2), { limit, g->size().y + 4 }), {},
                gui::Stroke { 1.0f, t.border });
        p.galley(o + Vec2(24, y), g, t.text);
        return g;
    };
    label(40, "A label that is much too long for its place", 400, 180, false);
    label(66, "Supercalifragilisticexpialidocious", 400, 120, false);
    label(92, "First line\nsecond line dropped", 400, INFINITY, false);
    float y = 118;
    // `y` goes through 118, 140, 162 and 184 and ends at 206, where the italic label goes. Another
    // weight in the list pushes everything below it down by 22.
    for (float weight : { 400.0f, 500.0f, 600.0f, 700.0f }) {
        label(y, "Weight " + std::to_string(static_cast<int>(weight)) + " — Quiet vaults keep notes", weight, INFINITY,
            false);
        y += 22;
    }
    label(y, "Italic, slanted where no italic face is installed", 400, INFINITY, true);
    auto para = wendle_ui::paragraph(ui,
        "A paragraph wraps between words at its width and keeps its line breaks.\nThis is a second paragraph.", 13.0f,
        250.0f, t.text_muted);
    p.galley(o + Vec2(24, y + 30), para, t.text_muted);
    // Measured from the paragraph's real height, because its number of lines depends on the fonts:
    // it starts at y + 30, so the word comes 26 below its end.
    float wavy_y = y + 40 + para->size().y + 16;
    auto word = wendle_ui::styled_label(ui, kit.fonts, "Mispelt", 13.0f, 400.0f, INFINITY, t.text, false);
    p.galley(o + Vec2(24, wavy_y), word, t.text);
    // These are absolute coordinates, so the scene's corner is added by hand. The wave runs the
    // width of the word, 1 below it.
    p.line(wendle_ui::widgets::wavy(o.x + 24, o.x + 24 + word->size().x, o.y + wavy_y + word->size().y + 1),
        gui::Stroke { 1.2f, t.danger });

    // Buttons.
    caption(ui, kit, o + Vec2(330, 16), "BUTTONS");
    char const* names[] = { "Plain", "Soft", "Primary", "Danger", "Tag" };
    for (int i = 0; i < 5; ++i) {
        // The index is cast to a style, so `names` has to follow the order of ButtonStyle's
        // values.
        auto style = static_cast<ButtonStyle>(i);
        // For i = 1 this spans x 330 to 450 and y 78 to 108, with its centre at (390, 93), which
        // is HOVERED. Moving the grid means moving that point too.
        Rect r = Rect::from_min_size(o + Vec2(330, 40 + 38.0f * static_cast<float>(i)), { 120, 30 });
        // The primary button takes the id that focused_id() hands out, so that the caller's focus
        // lands on it.
        gui::Id id = i == 2 ? focused_id() : id_of(std::string("button-") + names[i]);
        kit.button_with(ui, r, id, std::nullopt, names[i], style);
        // The same style again, with an icon, 10 to the right of the first button. The "icon-"
        // prefix keeps its id apart from that one's.
        kit.button_with(ui, r.translate({ 130, 0 }), id_of(std::string("icon-") + names[i]), Icon::Plus,
            std::string("New ") + names[i] + " item", style);
    }
    kit.button_with(
        ui, Rect::from_min_size(o + Vec2(590, 40), { 34, 30 }), id_of("icon-only"), Icon::Plus, "", ButtonStyle::Plain);
    kit.soft_button(ui, Rect::from_min_size(o + Vec2(330, 236), { 120, 28 }), id_of("soft"), "Upgrade");
    kit.quiet_button(ui, o + Vec2(460, 250), id_of("quiet"), "Skip for now");
    wendle_ui::icon_button(
        ui, t, Rect::from_min_size(o + Vec2(590, 236), { 28, 28 }), id_of("icon-button"), Icon::Close);

    caption(ui, kit, o + Vec2(330, 282), "TOGGLES");
    kit.round_button(ui, o + Vec2(347, 322), id_of("round-off"), Icon::Play, false);
    kit.round_button(ui, o + Vec2(391, 322), id_of("round-on"), Icon::Pause, true);
    kit.icon_toggle(ui, Rect::from_min_size(o + Vec2(424, 308), { 28, 28 }), id_of("icon-off"), Icon::Search, false);
    kit.icon_toggle(ui, Rect::from_min_size(o + Vec2(458, 308), { 28, 28 }), id_of("icon-on"), Icon::Search, true);
    kit.text_toggle(ui, Rect::from_min_size(o + Vec2(496, 310), { 34, 24 }), id_of("text-off"), "Aa", false);
    kit.text_toggle(ui, Rect::from_min_size(o + Vec2(536, 310), { 34, 24 }), id_of("text-on"), "W", true);
    kit.star_toggle(ui, Rect::from_min_size(o + Vec2(330, 350), { 28, 28 }), id_of("star-off"), false);
    kit.star_toggle(ui, Rect::from_min_size(o + Vec2(366, 350), { 28, 28 }), id_of("star-on"), true);
    // The two stars before this one have a fixed state and stay still. A swell needs the state to
    // change between frames, so this one takes it from the caller.
    kit.star_toggle(ui, Rect::from_min_size(o + Vec2(402, 350), { 28, 28 }), swelling_id(), star_on);

    // Painting helpers.
    caption(ui, kit, o + Vec2(660, 16), "HELPERS");
    // The wide grips pass true as their last argument and the tall ones false; within each pair
    // only the flag before it differs.
    wendle_ui::widgets::paint_grip(p, t, Rect::from_min_size(o + Vec2(660, 40), { 22, 14 }), false, true);
    wendle_ui::widgets::paint_grip(p, t, Rect::from_min_size(o + Vec2(692, 40), { 22, 14 }), true, true);
    wendle_ui::widgets::paint_grip(p, t, Rect::from_min_size(o + Vec2(724, 36), { 14, 22 }), false, false);
    wendle_ui::widgets::paint_grip(p, t, Rect::from_min_size(o + Vec2(748, 36), { 14, 22 }), true, false);

    Rect square = Rect::from_min_size(o + Vec2(660, 76), { 90, 90 });
    p.rect_filled(square, {}, t.accent);
    // Covers the corners of the square already painted, so it has to come after the fill and use
    // the colour that lies behind the square.
    wendle_ui::widgets::round_corners(p, square, t.bg, 12);
    Rect card = Rect::from_min_size(o + Vec2(660, 184), { 210, 90 });
    t.paint_card(p, card, 10, t.raised, 1);
    // Goes over the card and repeats its corner radius of 10; with another radius the glow would
    // not follow the card's edge.
    wendle_ui::widgets::top_glow(p, card, gui::Color32::WHITE, 10);
    p.galley(card.min + Vec2(14, 14),
        wendle_ui::styled_label(ui, kit.fonts, "Card with a glow", 13.0f, 600.0f, INFINITY, t.heading, false),
        t.heading);

    // A panel edge: the handle shows only under the pointer.
    float edge = o.x + 640;
    p.vline(edge, o.y + 300, o.y + 540, gui::Stroke { 1.0f, t.border });
    // Given the same x and the same top and bottom as the line above, so that the handle sits on
    // it.
    wendle_ui::widgets::edge_handle(ui, id_of("edge"), t, edge, o.y + 300, o.y + 540);
    caption(ui, kit, { edge + 12, o.y + 300 }, "PANEL EDGE");
}

} // namespace kit_scene
