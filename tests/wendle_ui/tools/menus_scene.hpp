/*
 * Paints still pictures of the overlay widgets, one function per scene, for a gallery that calls
 * one of them on every update. Each function first paints the same mock window through page and
 * then puts its overlay on top, so the order inside them matters. The overlays are described
 * afresh on each call and their results are dropped, so choosing an entry or button does nothing
 * here. The exceptions are the menu's entries, built once and reused, and Form, which the caller
 * owns so that its switch keeps its value. The pointer position for the menu is worked out from
 * the row heights, which ties it to the order of the entries.
 */
#pragma once
// Context menus, dialogs and a wizard page for the kit gallery: a menu with
// every kind of entry whose submenu flips left at the window's edge; a
// delete question with a dangerous default, a callout and a footnote; twelve
// rows that scroll under their caption; a body form; and a wizard page with
// its Next held back beside one that is ready.

#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/dialog.hpp"
#include "wendle_ui/menu.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/wizard.hpp"

namespace menus_scene {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Kit;
using Entry = wendle_ui::menu::Entry<int>;
using wendle_ui::menu::Mark;

// Used by the wizard scene too, whose card is centred in it.
inline constexpr Vec2 MENU_SIZE { 900.0f, 560.0f };
inline constexpr Vec2 DIALOG_SIZE { 900.0f, 620.0f };
/// Small enough that the twelve rows scroll.
inline constexpr Vec2 LIST_SIZE { 900.0f, 500.0f };

/// Opened near the right edge, so its submenu has no room on the right.
inline constexpr wendle_ui::menu::Opened OPENED { { 540.0f, 70.0f }, 1.0 };

inline std::vector<Entry> const& entries()
{
    using wendle_ui::menu::Choice;
    using wendle_ui::widgets::ChoiceMark;
    using wendle_ui::widgets::LineDash;
    using wendle_ui::widgets::LinePath;
    // Built on the first call and kept for the rest of the run, so the reference handed out stays
    // valid and each frame reuses the same list.
    static std::vector<Entry> const list = [] {
        std::vector<Entry> e;
        e.push_back(Entry::caption("Speling", true));
        // The number is the value the entry stands for. The values differ across the whole list,
        // submenu and choices included, so a result would name one entry.
        e.push_back(Entry::item("Spelling", 1).with_icon(Mark::of(Icon::Builtin::Check)).stronger());
        e.push_back(Entry::rule());
        e.push_back(
            Entry::item("Open in new tab", 2).with_icon(Mark::of(Icon::Builtin::File)).with_trailing("Ctrl+Enter"));
        e.push_back(Entry::item("Copy link", 3).with_icon(Mark::of(Icon::Builtin::Link)).with_trailing("Ctrl+Shift+C"));
        e.push_back(Entry::item("Show line numbers", 4).checked_if(true).with_trailing("Alt+L"));
        // on_submenu aims at this row by adding up the heights above it: 7 + 26 + 30 + 9 + 90 + 15
        // = 177 below the anchor at 70, so y = 247. Adding, removing or moving an entry above it
        // means changing that sum, or the submenu will not open.
        e.push_back(Entry::submenu("Move to",
            { Entry::item("Inbox", 10).with_icon(Mark::of(Icon::Builtin::Folder)),
                Entry::item("Projects", 11).with_icon(Mark::of(Icon::Builtin::Folder)),
                Entry::item("Archive", 12).with_icon(Mark::of(Icon::Builtin::Folder)) },
            Mark::of(Icon::Builtin::FolderOpen)));
        // The last value of each choice marks the one in force; only Red has it in this row.
        e.push_back(Entry::choice_row("Colour",
            { Choice<int> { "None", 20, ChoiceMark::no_color(), false },
                Choice<int> { "Red", 21, ChoiceMark::color(gui::Color32::from_rgb(230, 80, 70)), true },
                Choice<int> { "Green", 22, ChoiceMark::color(gui::Color32::from_rgb(80, 180, 100)), false },
                Choice<int> { "Blue", 23, ChoiceMark::color(gui::Color32::from_rgb(70, 130, 230)), false } }));
        e.push_back(Entry::choice_row("Line",
            { Choice<int> { "Curved", 30, ChoiceMark::line(false, true, LinePath::Curved, LineDash::Solid), true },
                Choice<int> {
                    "Dashed", 31, ChoiceMark::line(false, true, LinePath::Straight, LineDash::Dashed), false } }));
        e.push_back(Entry::rule());
        e.push_back(
            Entry::item("Delete", 5).with_icon(Mark::of(Icon::Builtin::Trash)).dangerous().with_trailing("Del"));
        return e;
    }();
    return list;
}

/// Where the pointer rests: on the "Move to" row, opening its submenu.
inline Pos2 on_submenu()
{
    // Caption 26, item 30, rule 9, three items 30 each, then the row's middle.
    return { OPENED.anchor.x + 2 + 5 + 80, OPENED.anchor.y + 2 + 5 + 26 + 30 + 9 + 90 + 15 };
}

// The backdrop shared by all scenes: a side strip with note names, and a title with lines of text.
// It has to be painted before the overlay, or it would cover what is drawn on the same layer.
inline void page(gui::Ui& ui, Kit const& kit, std::string_view title)
{
    auto const& t = kit.theme;
    gui::Painter p = ui.painter();
    Rect screen = ui.max_rect();
    p.rect_filled(screen, {}, t.bg);
    // Painted over the full background, so it must come second.
    p.rect_filled(Rect::from_min_size(screen.min, { 220, screen.height() }), {}, t.chrome);
    // Centred on 220.5, so the one-point line covers 220 to 221, right beside the strip.
    p.vline(220.5f, screen.min.y, screen.max.y, gui::Stroke { 1.0f, t.border });
    p.galley(
        { 260, 40 }, wendle_ui::styled_label(ui, kit.fonts, title, 22, 650, INFINITY, t.heading, false), t.heading);
    // One loop fills both columns: the text lines run from y = 90 to 272 in steps of 26, the note
    // names from 40 to 236 in steps of 28. These are fixed coordinates, not offsets from the
    // screen's corner.
    for (int i = 0; i < 8; ++i) {
        p.galley({ 260, 90.0f + 26.0f * static_cast<float>(i) },
            wendle_ui::styled_label(ui, kit.fonts, "A line of the note behind the overlay, for contrast.", 14, 400,
                INFINITY, t.text, false),
            t.text);
        p.galley({ 24, 40.0f + 28.0f * static_cast<float>(i) },
            wendle_ui::styled_label(
                ui, kit.fonts, "Note " + std::to_string(i + 1), 13.5f, 450, INFINITY, t.text_muted, false),
            t.text_muted);
    }
}

inline void menus(gui::Ui& ui, Kit const& kit)
{
    page(ui, kit, "Context menus");
    (void)wendle_ui::menu::show(ui.ctx(), OPENED, entries(), kit);
}

inline void delete_dialog(gui::Ui& ui, Kit const& kit)
{
    page(ui, kit, "Dialogs");
    // Made anew on each call; nothing set on it carries over to the next frame.
    wendle_ui::dialog::Dialog d;
    d.icon = Icon::Builtin::Trash;
    d.title = "Delete “Weekly review” for good?";
    d.text = "The note is removed from the vault and from every device that syncs it.";
    d.buttons = { { "Delete", wendle_ui::dialog::ButtonKind::Danger },
        { "Move to trash", wendle_ui::dialog::ButtonKind::Plain }, { "Cancel", wendle_ui::dialog::ButtonKind::Plain } };
    d.callout = "7 notes link here. Their links will point nowhere.";
    d.footnote = "Deleted notes can't be restored from the trash.";
    d.enter = true;
    (void)wendle_ui::dialog::show(ui.ctx(), kit.theme, kit.fonts, d);
}

inline void list_dialog(gui::Ui& ui, Kit const& kit)
{
    page(ui, kit, "Dialogs");
    wendle_ui::dialog::Dialog d;
    d.icon = Icon::Builtin::Folder;
    d.title = "Move 12 notes to “Archive”?";
    d.text = "Links to them are updated.";
    d.buttons
        = { { "Move", wendle_ui::dialog::ButtonKind::Primary }, { "Cancel", wendle_ui::dialog::ButtonKind::Plain } };
    d.list_caption = "12 NOTES";
    // Every third row has a link count: rows 1, 4, 7 and 10 say 2, 5, 8 and 11 links, and the
    // others pass an empty text. Only the fifth row has the final flag set.
    for (int i = 0; i < 12; ++i)
        d.rows.push_back({ Icon::Builtin::File, "Meeting notes " + std::to_string(i + 1) + ".md",
            i % 3 == 0 ? std::to_string(i + 2) + " links" : "", i == 4 });
    d.enter = true;
    (void)wendle_ui::dialog::show(ui.ctx(), kit.theme, kit.fonts, d);
}

// Kept by the caller between frames. A local in form_dialog would put the switch back on at each
// repaint.
struct Form {
    bool open_after = true;
};

inline void form_dialog(gui::Ui& ui, Kit const& kit, Form& form)
{
    page(ui, kit, "Dialogs");
    wendle_ui::dialog::Dialog d;
    d.icon = Icon::Builtin::Vault;
    d.title = "Connect to a server";
    d.text = "Notes sync with the server while this window is open.";
    d.buttons
        = { { "Connect", wendle_ui::dialog::ButtonKind::Primary }, { "Cancel", wendle_ui::dialog::ButtonKind::Plain } };
    // Captures kit and form by reference, which holds because the dialog is shown and dropped
    // before this function returns. The body must not be stored for later use.
    d.body = [&](gui::Ui& body) {
        (void)kit.value_field(body, gui::id::make("menus-scene/address"), "notes.example.org", "Address");
        body.add_space(8);
        // Reserves a full-width row 30 points high first, then places the label and switch inside
        // it by hand.
        auto [row, r] = body.allocate_exact_size({ body.available_width(), 30 }, gui::Sense::hover());
        body.painter().galley({ row.min.x, row.min.y + 7 },
            wendle_ui::styled_label(
                body, kit.fonts, "Open the vault after connecting", 13, 450, INFINITY, kit.theme.text, false),
            kit.theme.text);
        // Flush with the row's right end, and 28 points high with 1 above and below. The switch
        // works directly on the caller's Form.
        kit.switch_(body, Rect::from_min_size({ row.max.x - 44, row.min.y + 1 }, { 44, 28 }),
            gui::id::make("menus-scene/open-after"), form.open_after);
    };
    d.footnote = "The address is kept in this vault's settings.";
    d.enter = true;
    (void)wendle_ui::dialog::show(ui.ctx(), kit.theme, kit.fonts, d);
}

/// A wizard page as the wizard frames it: its Next held back (top) and
/// ready (bottom), with Done beside each.
inline void wizard(gui::Ui& ui, Kit const& kit)
{
    page(ui, kit, "Wizard");
    auto const& t = kit.theme;
    // In the 900 by 560 window the card starts at 220, 100, and shrinking it by 22 leaves an inner
    // area from 242, 122 to 658, 438.
    Rect card = Rect::from_center_size(ui.max_rect().center(), { 460, 360 });
    gui::Painter p = ui.painter();
    t.paint_card(p, card, 14, t.bg, 2);
    Rect inner = card.shrink(22);
    p.galley(inner.min,
        wendle_ui::styled_label(ui, kit.fonts, "Pick a folder for new notes", 15.5f, 650, INFINITY, t.heading, false),
        t.heading);
    p.galley(inner.min + Vec2 { 0, 28 },
        wendle_ui::paragraph(
            ui, "Next waits until a folder is picked; Done waits on the last page.", 13, inner.width(), t.text_muted),
        t.text_muted);
    for (int row = 0; row < 2; ++row) {
        bool ready = row == 1;
        // The two rows start at 232 and 342 in that window. The lower buttons end at 342 + 54 =
        // 396, above the inner edge at 438.
        float y = inner.min.y + 110 + 110.0f * static_cast<float>(row);
        p.galley({ inner.min.x, y - 8 },
            wendle_ui::styled_label(
                ui, kit.fonts, ready ? "Ready" : "Held back", 12.5f, 560, INFINITY, t.text_faint, false),
            t.text_faint);
        // Done and Next in one row share this id, while the two rows differ. Done is 34 points
        // high from y + 20, so its middle is at y + 37, the same height that is passed for Next.
        std::string id = ready ? "setup-ready" : "setup-held";
        (void)wendle_ui::wizard::done(
            ui, kit, id, "Done", Rect::from_min_size({ inner.max.x - 180, y + 20 }, { 90, 34 }), ready);
        (void)wendle_ui::wizard::next(ui, kit, id, { inner.max.x - 17, y + 37 }, ready);
    }
}

} // namespace menus_scene
