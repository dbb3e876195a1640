/*
 * Everything is redrawn on each call in absolute points, with no state of its own carried from one
 * frame to the next: window fills the screen and its resting widgets, and dialog adds the modal,
 * the popover and the ghosts. Widgets are told apart by ids made from fixed names, so hover and
 * card state can follow a widget across frames. The pointer positions are constants matched by
 * hand to the layout numbers, so moving a widget means moving its constant too.
 */
#pragma once
// The kit's overlays on one screen: a toolbar whose buttons carry tooltips,
// a status bar with a button near the window's bottom, a list entry at the
// right edge with a glowing interactive card, and optionally a dialog with
// rows, its action and a dropdown's popover open over it, and a drag ghost.
// Where the pointer rests decides which card shows (the window has one).

#include <string>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/hover_card.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/popover.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace overlays_scene {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Kit;
using wendle_ui::widgets::Tip;

inline constexpr Vec2 SIZE { 900.0f, 560.0f };

// The prefix keeps these ids apart from those of other scenes. The same name gives the same id, so
// two widgets on screen together need different names.
inline gui::Id id_of(std::string const& name)
{
    return gui::id::make("overlays-scene/" + name);
}

/// Where to rest the pointer for each card.
inline constexpr Pos2 ON_TOOLBAR { 64.0f, 26.0f };
// Also the centre of the sync button, which is built around this point, so the two can't drift
// apart.
inline constexpr Pos2 ON_STATUS { 820.0f, 546.0f };
// The fourth row spans y 200 to 232, so this rests right on its top edge; moving the list down by
// even a point takes the pointer off the entry.
inline constexpr Pos2 ON_ENTRY { 800.0f, 200.0f };

inline void text_at(
    gui::Ui& ui, Kit const& kit, Pos2 at, std::string_view text, float size, float weight, gui::Color32 color)
{
    // The infinite width keeps the text on one line however long it is; wrapped text goes through
    // paragraph instead.
    ui.painter().galley(at, wendle_ui::styled_label(ui, kit.fonts, text, size, weight, INFINITY, color, false), color);
}

/// The window: toolbar, page, status bar and the entry with its card.
inline void window(gui::Ui& ui, Kit const& kit)
{
    auto const& t = kit.theme;
    gui::Painter p = ui.painter();
    Rect screen = ui.max_rect();
    // Painting order is stacking order here: the background covers the whole screen, so it has to
    // come before everything else.
    p.rect_filled(screen, {}, t.bg);
    p.rect_filled(Rect::from_min_size(screen.min, { screen.width(), 52 }), {}, t.chrome);
    // A one-point line centred on 52.5 covers 52 to 53, just under the 52-point toolbar, instead
    // of straddling two rows.
    p.hline(screen.min.x, screen.max.x, 52.5f, gui::Stroke { 1.0f, t.border });

    struct Tool {
        Icon icon;
        char const* tip;
    };
    // The tip text is also the name the button's id is made from, so no two tools may share a tip.
    Tool const tools[] = { { Icon::Plus, "New note\nCtrl+N" }, { Icon::Search, "Search the vault\nCtrl+Shift+F" },
        { Icon::Star, "Add to favourites" }, { Icon::Eye, "Reading view" }, { Icon::Close, "Close tab\nCtrl+W" } };
    // Buttons are 28 wide on a step of 34. The second one spans 50 to 78 across and 12 to 40 down,
    // which puts its centre at ON_TOOLBAR.
    float x = 16;
    for (Tool const& tool : tools) {
        Rect r = Rect::from_min_size({ x, 12 }, { 28, 28 });
        gui::Response b = wendle_ui::icon_button(ui, t, r, id_of(tool.tip), tool.icon);
        Tip::tip(b, kit, tool.tip);
        x += 34;
    }

    text_at(ui, kit, { 40, 90 }, "Weekly review", 22, 700, t.heading);
    auto body = wendle_ui::paragraph(ui,
        "Rest the pointer on a toolbar button for its tooltip, on the status bar's sync button for one that opens "
        "above it, and on the last entry of the list for its card.",
        14, 520, t.text);
    p.galley({ 40, 130 }, body, t.text);

    // A list at the right edge; its last entry's card flips to the left.
    Rect list = Rect::from_min_size({ 700, 60 }, { 200, 460 });
    p.rect_filled(list, {}, t.sidebar);
    char const* entries[] = { "Inbox", "Projects", "Reading list", "Garden plan" };
    for (int i = 0; i < 4; ++i) {
        Rect row = Rect::from_min_size({ 708, 80 + 40.0f * static_cast<float>(i) }, { 184, 32 });
        // The row is registered before anything is painted, since its response decides whether the
        // highlight goes under the text.
        gui::Response r = ui.interact(row, id_of(entries[i]), gui::Sense::click_only());
        if (r.hovered)
            p.rect_filled(row, gui::CornerRadius::same(6), t.hover);
        text_at(ui, kit, row.min + Vec2 { 10, 8 }, entries[i], 13, 500, t.text);
        if (i != 3)
            continue;
        // The row ends at 892 in a window 900 wide, so a card of 264 has no room on the side asked
        // for. The text inside is laid out to 236, which is 264 less 14 on both sides; change the
        // three together.
        wendle_ui::widgets::HoverCard card { t.accent, kit, gui::id::child(r.id, "card"), row, 264, 14, true, true,
            wendle_ui::widgets::CardSide::Right };
        // Called on every frame with the hover flag, not only while the row is hovered.
        card.show_in(ui.ctx(), r.hovered, [&](gui::Ui& inner) {
            auto title = wendle_ui::styled_label(inner, kit.fonts, "Garden plan", 15, 650, 236, t.heading, false);
            // Space is claimed at the size of the laid-out text, so the next block lands below
            // this one and the layout knows how much it holds.
            inner.painter().galley(inner.allocate_space(title->size()).min, title, t.heading);
            auto facts = wendle_ui::paragraph(
                inner, "Edited 2 hours ago · 412 words\n#garden #spring", 12.5f, 236, t.text_muted);
            inner.painter().galley(inner.allocate_space(facts->size()).min, facts, t.text_muted);
        });
    }

    // Measured up from the bottom edge: in a window 560 high the bar runs from 532 to 560, and its
    // middle, 546, is the height of ON_STATUS.
    Rect status = Rect { { screen.min.x, screen.max.y - 28 }, screen.max };
    p.rect_filled(status, {}, t.status_bar);
    p.hline(screen.min.x, screen.max.x, status.min.y + 0.5f, gui::Stroke { 1.0f, t.border });
    text_at(ui, kit, { 16, status.min.y + 7 }, "412 words", 12, 500, t.text_muted);
    gui::Response sync
        = wendle_ui::icon_button(ui, t, Rect::from_center_size(ON_STATUS, { 24, 22 }), id_of("sync"), Icon::Reset);
    Tip::tip(sync, kit, "Synced a minute ago");
}

/// A dialog with two rows and its action, a dropdown's list open over it,
/// and a ghost being dragged beside it.
inline void dialog(gui::Ui& ui, Kit const& kit)
{
    auto const& t = kit.theme;
    gui::Context& ctx = ui.ctx();
    // Filled in by the modal's callback and read by the popover afterwards, so the modal has to be
    // drawn first.
    Rect dropdown;
    kit.modal(ctx, "overlays-scene/dialog", { 440, 340 }, [&](gui::Ui& card_ui, Rect const& card) {
        // Insets of 26 and 20 leave 388 by 300 of the 440 by 340 card for the contents.
        Rect inner { card.min + Vec2 { 26, 20 }, card.max - Vec2 { 26, 20 } };
        text_at(card_ui, kit, inner.min, "New vault", 17, 700, t.heading);
        kit.modal_close(card_ui, inner, id_of("dialog-close"));
        Rect name = kit.modal_row(card_ui, inner, "Name", inner.min.y + 44, 220);
        gui::Painter p = card_ui.painter();
        // Shrinking by a point keeps the border's stroke inside the row's rectangle.
        p.rect(name.shrink(1), gui::CornerRadius::same(6), t.code_bg, gui::Stroke { 1.0f, t.border });
        text_at(card_ui, kit, name.min + Vec2 { 10, 7 }, "Garden notes", 13, 400, t.text);
        dropdown = kit.modal_row(
            card_ui, inner, "Where the vault's folder is made, inside your home folder", inner.min.y + 90, 220);
        p.rect(dropdown.shrink(1), gui::CornerRadius::same(6), t.code_bg, gui::Stroke { 1.0f, t.border });
        text_at(card_ui, kit, dropdown.min + Vec2 { 10, 7 }, "Documents", 13, 400, t.text);
        kit.modal_action(card_ui, inner, id_of("dialog-create"), Icon::Check, "Create vault");
    });
    // The list hangs 4 points under the dropdown, aligned to its left edge. Its layer is made from
    // the same name as the modal's, so a new name for the dialog must be changed in both places.
    wendle_ui::widgets::Popover pop { t, id_of("dialog-dropdown"), { dropdown.min.x, dropdown.max.y + 4 },
        gui::Align2::left_top(), gui::LayerId { gui::Order::Foreground, gui::id::make("overlays-scene/dialog") },
        dropdown, 208.0f, 120.0f, 0.0f, 6, 10 };
    pop.show(ctx, [&](gui::Ui& list) {
        for (char const* place : { "Documents", "Desktop", "Notes", "Projects", "Archive", "Shared" }) {
            auto [row, r] = list.allocate_exact_size({ 208, 26 }, gui::Sense::click_only());
            // Desktop stays highlighted without the pointer. The string_view makes this compare
            // the text; two plain char pointers would compare addresses.
            if (r.hovered || std::string_view(place) == "Desktop")
                list.painter().rect_filled(row, gui::CornerRadius::same(5), t.active);
            text_at(list, kit, row.min + Vec2 { 8, 5 }, place, 13, 450, t.text);
        }
    });
    kit.drag_ghost(ui, id_of("ghost"), Icon::File, t.accent, 90, 440, "Weekly review.md");
    kit.drag_ghost(ui, id_of("ghost-empty"), Icon::Folder, t.text_muted, 90, 490, "");
}

} // namespace overlays_scene
