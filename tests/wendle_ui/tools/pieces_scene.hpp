/*
 * Paints three columns side by side over a filled background: display pieces, value controls with
 * keycaps, and media with charts. `pieces` is the entry point and hands each column its place. The
 * first column flows downwards through a child `ui`, while the other two mostly place things at
 * fixed offsets from their corner. The caller owns `State` and must pass the same object every
 * frame: the controls change it by reference, the media column only reads its series, and the
 * display column does not use it.
 */
#pragma once
// The kit's display pieces, value controls, keycaps, audio player, page dots,
// page bar and charts in one screen. Shared by the gallery and the frame
// benchmark.

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace pieces_scene {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Kit;
using wendle_ui::widgets::Tone;

// The columns must fit in here: the last one ends at 770 + 350 = 1120 across and 16 + 770 = 786
// down.
inline constexpr Vec2 SIZE { 1140.0f, 800.0f };
/// Where the gallery puts the pointer: over the plain keycap row.
inline constexpr Pos2 HOVERED { 650.0f, 421.0f };

inline gui::Id id_of(std::string const& name)
{
    return gui::id::make("pieces-scene/" + name);
}
/// The control the gallery focuses: the "on" switch.
inline gui::Id focused_id()
{
    // `controls_column` draws the switch with this same function, so the focused id and the drawn
    // id can't drift apart.
    return id_of("switch-on");
}

inline void caption(gui::Ui& ui, Kit const& kit, Pos2 at, std::string_view text)
{
    auto g = wendle_ui::styled_label(ui, kit.fonts, text, 11.5f, 600.0f, INFINITY, kit.theme.text_faint, false);
    ui.painter().galley(at, g, kit.theme.text_faint);
}

/// The values a frame's controls change; kept by the caller between frames.
struct State {
    bool off = false;
    bool on = true;
    // Halfway along the slider's range of 0 to 1, so it can move either way.
    float half = 0.5f;
    // Equal to both ends of its slider's range, which runs from 3 to 3.
    float empty = 3.0f;
    float zoom = 2.5f;
    // Equal to its stepper's maximum of 3, so that stepper starts with no step up left.
    float width = 3.0f;
    bool unchecked = false;
    bool checked = true;
    std::vector<double> series;

    State()
    {
        // A fixed formula, so every run draws the same chart. A sine that repeats about every 30
        // samples swings between 2 and 10, each 37th sample adds a spike of 9, and a small
        // sawtooth adds 0 to 1.2. The first value is 6 + 0 + 9 + 0 = 15, and no value falls below
        // 2.
        for (int i = 0; i < 240; ++i)
            series.push_back(6.0 + 4.0 * std::sin(i * 0.21) + (i % 37 == 0 ? 9.0 : 0.0) + (i % 5) * 0.3);
    }
};

inline void display_column(gui::Ui& parent, Kit const& kit, Rect column)
{
    auto const& t = kit.theme;
    // Pieces drawn through this child move its cursor down, so the order of the calls below is the
    // order on screen.
    gui::Ui ui = parent.child(column);
    ui.set_item_spacing({ 0, 4 });
    kit.heading(ui, "Display pieces", ui.cursor(), column.width(), "Headings, captions, pills and cards");
    // The heading was placed at an explicit position; this moves the cursor past it before the
    // flow goes on.
    ui.add_space(44);
    kit.caption_inset(ui, "GENERAL", 4);
    std::array<wendle_ui::widgets::Pill, 2> const pills
        = { { { std::nullopt, "Core", Tone::Accent }, { Icon::Check, "Enabled", Tone::Plain } } };
    // `hero` gives back the rectangle it kept free, so the button can only be placed after it. At
    // 64 wide, the button is meant to fit in the 70 asked for.
    Rect reserved = kit.hero(ui, Icon::Music, "Audio embeds play inside the note, with a seek bar.", pills, 70);
    kit.button_with(ui, Rect::from_center_size(reserved.center(), { 64, 28 }), id_of("hero-button"), std::nullopt,
        "Reset", wendle_ui::widgets::ButtonStyle::Plain);
    kit.callout(ui, "Sync is paused while the vault is opened read only.", t.warning);
    kit.fact(ui, Icon::Search, "Indexed notes", "1,204");
    // The value is longer than the column can hold, to show how a fact row copes with it.
    kit.fact(ui, std::nullopt, "A value too long to fit", "/Users/someone/Documents/Vaults/Research/2026/notes");
    std::array<std::pair<std::string_view, std::string_view>, 3> const stats
        = { { { "1,204", "notes" }, { "86", "tags" }, { "12 ms", "last search" } } };
    kit.stats(ui, stats);
    kit.rule(ui, 0);
    kit.note_with(ui, "Changes apply after a restart of the window.", t.text_muted, Icon::Alert);
    kit.static_value(ui, "Read-only value");
    kit.card_header(ui, Icon::Play, t.success, "Card header", "With a faint sub-line");
    kit.menu_caption(ui, "Recieve", 8, true);
    kit.divider(ui);

    Rect row = ui.allocate_space({ column.width(), 28 });
    float x = row.min.x;
    // Each pill returns its rectangle, and the next starts 6 past its right edge: one ending at x
    // 70 puts the next at 76. The row's height was reserved beforehand, so the pills share one
    // centre line.
    for (auto tone : { Tone::Plain, Tone::Accent, Tone::Strong, Tone::Danger, Tone::Tag })
        x = kit.pill(ui, tone == Tone::Danger ? "Error" : "Pill",
                   tone == Tone::Accent ? std::optional<Icon>(Icon::Check) : std::nullopt, x, row.center().y, tone)
                .max.x
            + 6;
    kit.badge(ui, "Beta", row.max.x, row.center().y, 22);

    Rect tiles = ui.allocate_space({ column.width(), 50 });
    // The well goes first because the two small tiles lie on top of it, 8 in from its edges and 8
    // apart. The big tile starts at 150, 10 past the well's right edge.
    kit.well(ui, Rect::from_min_size(tiles.min, { 140, 50 }));
    kit.icon_tile(ui, Rect::from_min_size(tiles.min + Vec2(8, 8), { 34, 34 }), Icon::Music, std::nullopt);
    kit.icon_tile(ui, Rect::from_min_size(tiles.min + Vec2(50, 8), { 34, 34 }), Icon::Alert, t.danger);
    kit.icon_tile(ui, Rect::from_min_size(tiles.min + Vec2(150, 1), { 48, 48 }), Icon::Star, t.accent);

    Rect card = ui.allocate_space({ column.width(), 58 });
    kit.file_card(ui, card, id_of("file-card"), Icon::Music, "Interview recording.m4a", "12.4 MB · audio",
        wendle_ui::widgets::FileAction { Icon::Play, "Open" });
    Rect plain = ui.allocate_space({ column.width(), 58 });
    kit.file_card(ui, plain, id_of("file-card-plain"), Icon::Copy, "A file without an action, named at length.pdf",
        "3 pages", std::nullopt);
}

inline void controls_column(gui::Ui& ui, Kit const& kit, State& s, Pos2 o)
{
    // Centres a label on `y`, measured from the column's top. The controls use the same centre:
    // the switch at 26 with height 28 sits on 40, the slider at 68 with height 24 on 80. Change a
    // label's `y` and its control's offset together. The width limit of 120 keeps labels clear of
    // the controls, which start at 130.
    auto line = [&](float y, std::string_view text) {
        auto g = wendle_ui::styled_label(ui, kit.fonts, text, 13.0f, 450.0f, 120.0f, kit.theme.text, false);
        ui.painter().galley({ o.x, o.y + y - g->size().y / 2 }, g, kit.theme.text);
    };
    caption(ui, kit, o, "VALUE CONTROLS");
    line(40, "Switch");
    kit.switch_(ui, Rect::from_min_size(o + Vec2(130, 26), { 44, 28 }), id_of("switch-off"), s.off);
    kit.switch_(ui, Rect::from_min_size(o + Vec2(180, 26), { 44, 28 }), focused_id(), s.on);
    line(80, "Slider");
    kit.slider(ui, Rect::from_min_size(o + Vec2(130, 68), { 200, 24 }), id_of("slider"), s.half, 0, 1, 0.05f);
    line(112, "Empty range");
    // Minimum and maximum are both 3, so the knob's place can't come from (value - min) / (max -
    // min), which would divide zero by zero.
    kit.slider(ui, Rect::from_min_size(o + Vec2(130, 100), { 200, 24 }), id_of("slider-empty"), s.empty, 3, 3, 1);
    line(152, "Stepper");
    kit.stepper(ui, Rect::from_min_size(o + Vec2(130, 136), { 140, 32 }), id_of("stepper"), s.zoom, 1, 4, 0.5f, "×");
    line(192, "At max");
    kit.stepper(
        ui, Rect::from_min_size(o + Vec2(130, 176), { 140, 32 }), id_of("stepper-max"), s.width, 0, 3, 1, " px");
    line(232, "Checkbox");
    kit.checkbox(ui, Rect::from_min_size(o + Vec2(130, 220), { 24, 24 }), id_of("check-off"), s.unchecked);
    kit.checkbox(ui, Rect::from_min_size(o + Vec2(160, 220), { 24, 24 }), id_of("check-on"), s.checked);

    caption(ui, kit, o + Vec2(0, 270), "KEYCAPS");
    float right = o.x + 330;
    line(310, "Plain");
    kit.keycap(ui, id_of("keys-plain"), "\u2318\u21e7P", right, o.y + 310, false, false);
    line(346, "Active");
    kit.keycap(ui, id_of("keys-active"), "Ctrl+Shift+Slash", right, o.y + 346, true, false);
    line(382, "Dim");
    kit.keycap(ui, id_of("keys-dim"), "Alt+PageDown", right, o.y + 382, false, true);
    line(421, "Dim, hovered");
    kit.keycap(ui, id_of("keys-dim-hovered"), "Ctrl+Escape", right, o.y + 421, false, true);
    line(458, "Key hints");
    // Hints are laid from right to left: each call returns the x where its hint begins, and the
    // next one ends 6 before it.
    float left = kit.key_hint(ui, "Esc", right, o.y + 458);
    left = kit.key_hint(ui, "\u2318K", left - 6, o.y + 458);
    kit.key_hint(ui, "", left - 6, o.y + 458);
}

inline void media_column(gui::Ui& ui, Kit const& kit, State const& s, Rect column)
{
    auto const& t = kit.theme;
    using wendle_ui::widgets::PlayerView;
    Pos2 o = column.min;
    caption(ui, kit, o, "AUDIO PLAYER");
    std::array<PlayerView, 4> const views = { {
        { std::nullopt, "Missing recording.mp3", "Not found", 0, false, false, false },
        { 190.0f, "Interview.m4a", std::nullopt, 0, false, false, true },
        { std::nullopt, "Radio stream", std::nullopt, 75, true, true, true },
        { 190.0f, "Interview.m4a", std::nullopt, 42, true, true, true },
    } };
    // Players are 84 high and start every 92, leaving gaps of 8; the last ends at 22 + 276 + 84 =
    // 382, above the page dots at 400. The index goes into the id because two of the players share
    // a title.
    for (std::size_t i = 0; i < views.size(); ++i)
        kit.player(ui, Rect::from_min_size(o + Vec2(0, 22 + 92.0f * static_cast<float>(i)), { column.width(), 84 }),
            id_of("player-" + std::to_string(i)), views[i]);

    float y = o.y + 400;
    caption(ui, kit, { o.x, y }, "PAGE DOTS");
    using wendle_ui::widgets::AutoplayState;
    kit.page_dots(ui, id_of("dots-off"), 4, 1, {}, o.x + 60, y + 30);
    kit.page_dots(ui, id_of("dots-playing"), 4, 2, { "Space", 0.6f, AutoplayState::Playing }, o.x + 180, y + 30);
    kit.page_dots(ui, id_of("dots-paused"), 4, 0, { std::nullopt, 0.3f, AutoplayState::Paused }, o.x + 300, y + 30);

    caption(ui, kit, { o.x, y + 50 }, "PAGE BAR");
    gui::Painter p = ui.painter();
    Rect page = Rect::from_min_size({ o.x, y + 72 }, { column.width(), 110 });
    p.rect_filled(page, gui::CornerRadius::same(6), t.code_bg);
    wendle_ui::widgets::PageBar bar { true, 12, Rect({ page.min.x, page.max.y - 36 }, page.max), 0 };
    // Painted after the page's fill, which would otherwise cover it. The bar takes the page's
    // bottom 36, so a pointer 18 above the bottom edge lies at its middle height.
    bar.paint(p, t, Pos2 { page.max.x - 40, page.max.y - 18 });
    wendle_ui::widgets::EnlargeButton { Rect::from_min_size({ page.max.x - 32, page.min.y + 8 }, { 24, 24 }) }.paint(
        p, t, std::nullopt);

    caption(ui, kit, { o.x, y + 196 }, "PROGRESS AND SPARKLINE");
    gui::Ui charts = ui.child(Rect({ o.x, y + 216 }, { column.max.x, column.max.y }));
    charts.set_item_spacing({ 0, 4 });
    kit.progress(charts, 0.62f, t.accent);
    // Nearly empty on purpose: 0.001 of a bar 350 wide is about a third of a unit, the edge case
    // for a fill with rounded ends.
    kit.progress(charts, 0.001f, t.success);
    kit.sparkline(charts, s.series, "ms", 110);
}

/// Paints the scene over `ui`, changing `state` as its controls are used.
inline void pieces(gui::Ui& ui, Kit const& kit, State& state)
{
    gui::Painter p = ui.painter();
    // Must come before the columns, since it fills the whole area and would paint over them.
    p.rect_filled(ui.max_rect(), {}, kit.theme.bg);
    Pos2 o = ui.max_rect().min;
    display_column(ui, kit, Rect::from_min_size(o + Vec2(24, 16), { 340, 770 }));
    controls_column(ui, kit, state, o + Vec2(400, 16));
    media_column(ui, kit, state, Rect::from_min_size(o + Vec2(770, 16), { 350, 770 }));
}

} // namespace pieces_scene
