/*
 * Paints three columns: list rows, settings rows with group lines, and text fields. `rows` fills
 * the background, makes a child `ui` for each column and passes it on; inside a column every
 * widget takes the next place down, so call order is screen order. Widgets are built anew each
 * frame, and what must last is kept under their ids or in `Texts`, which the caller owns and the
 * fields edit in place.
 */
#pragma once
// The kit's rows and fields in one screen: list rows of every lead and state
// (one with its cut label opened under the pointer), settings rows with their
// controls, an open row, group lines with pills, and text fields with hint,
// focus ring, clear button, reveal eye and masked text. Shared by the
// gallery and the frame benchmark.

#include <string>
#include <vector>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/row.hpp"
#include "wendle_ui/widgets/settings_row.hpp"

namespace rows_scene {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Kit;
using wendle_ui::widgets::Lead;
using wendle_ui::widgets::Row;

// `rows` takes the column height from here: 640 - 56 = 584, which from y 40 ends at 624 and leaves
// 16 below.
inline constexpr Vec2 SIZE { 1080.0f, 640.0f };
/// Where the gallery rests the pointer: on the row whose label is cut.
inline constexpr Pos2 HOVERED { 150.0f, 319.0f };

inline gui::Id id_of(std::string const& name)
{
    return gui::id::make("rows-scene/" + name);
}
/// The field the gallery focuses.
inline gui::Id focused_id()
{
    // `fields` builds its second field with this id, so focus set on it reaches a field that is
    // really drawn.
    return id_of("focused");
}

/// What the fields edit, kept by the caller between frames.
struct Texts {
    // Stays empty at first so that the field shows its hint.
    std::string empty;
    std::string focused = "Weekly review";
    std::string clearable = "meeting notes";
    std::string secret = "correct horse";
    std::string revealed = "battery staple";
};

inline void caption(gui::Ui& ui, Kit const& kit, Pos2 at, std::string_view text)
{
    auto g = wendle_ui::styled_label(ui, kit.fonts, text, 11.5f, 600.0f, INFINITY, kit.theme.text_faint, false);
    ui.painter().galley(at, g, kit.theme.text_faint);
}

inline void list_rows(gui::Ui& ui, Kit const& kit)
{
    auto const& t = kit.theme;
    // Draws the row at the cursor with the settings it has at that moment, so every member must be
    // set before this is called.
    auto show = [&](Row const& row) { row.show_with_trailing(ui); };
    Row icon(kit, "Daily notes");
    icon.lead = Lead::of(Icon::Star);
    icon.detail = { { "12", std::nullopt } };
    show(icon);
    Row selected(kit, "Projects");
    selected.lead = Lead::dot(t.accent);
    selected.selected = true;
    selected.detail = { { "Ctrl+P", std::nullopt } };
    show(selected);
    Row ring(kit, "Unsorted");
    ring.lead = Lead::ring();
    show(ring);
    Row blank(kit, "Archived (dim)");
    blank.lead = Lead::blank();
    blank.dim = true;
    show(blank);
    Row strong(kit, "Strong label");
    strong.lead = Lead::of(Icon::Search);
    strong.strong = true;
    strong.trailing = Icon::Close;
    // Shows the trailing icon without waiting for the pointer; the cut row further down leaves
    // this at its default.
    strong.trailing_shown = true;
    strong.trailing_tip = "Remove";
    show(strong);
    Row two(kit, "Reading list");
    two.lead = Lead::of(Icon::Music);
    two.subline = "Books/Reading list.md";
    two.detail = { { "3 d", std::nullopt } };
    show(two);
    Row menu(kit, "Menu look, selected");
    menu.hover_look = wendle_ui::widgets::HoverLook::Menu;
    menu.selected = true;
    menu.lead = Lead::blank();
    show(menu);
    Row danger(kit, "Delete note");
    danger.lead = Lead::of(Icon::Close);
    danger.danger = true;
    show(danger);
    // HOVERED is a fixed point meant to land on this row. Adding, removing or resizing a row above
    // it, or changing the column's spacing, moves the row away from the pointer, and HOVERED must
    // then be changed as well.
    Row cut(kit, "A label much too long for the row it sits in, cut");
    cut.lead = Lead::of(Icon::Star);
    // The second value is the detail's own colour; the other rows pass nothing there. The long
    // detail also takes width from the label.
    cut.detail = { { "notes/2026/December/review.md", t.accent } };
    cut.trailing = Icon::Close;
    cut.trailing_tip = "Remove";
    show(cut);
    Row inert(kit, "Inert row: never lit");
    inert.inert = true;
    show(inert);
}

inline void settings_rows(gui::Ui& ui, Kit const& kit)
{
    auto const& t = kit.theme;
    // Returns the area left for a control, so the toggle has to be drawn after the row. In an area
    // 120 wide, a toggle of 56 leaves 32 on each side.
    Rect area = kit.row_with(ui, Icon::Sun, "Appearance", 120, "Light, dark, or as the system shows windows.");
    kit.text_toggle(ui, Rect::from_center_size(area.center(), { 56, 26 }), id_of("toggle"), "Dark", true);
    kit.button_row(ui, Icon::Search, "Index", "Rebuild the search index of this vault.", "Rebuild");
    auto open = kit.open_row(ui, id_of("open"), Icon::Music, "Sounds", 80, "Which sounds play, and how loud.");
    auto value = wendle_ui::styled_label(ui, kit.fonts, "Soft", 13.0f, 450.0f, 80.0f, t.text_muted, false);
    // Right-aligned by hand: a value 30 wide in an area ending at x 700 starts at 670. Its width
    // limit of 80 matches the room asked of `open_row`, so it stays within that area.
    ui.painter().galley(
        { open.area.max.x - value->size().x, open.area.center().y - value->size().y / 2 }, value, t.text_muted);
    ui.add_space(10);
    using wendle_ui::widgets::GroupLine;
    using wendle_ui::widgets::RowPill;
    using wendle_ui::widgets::Tone;
    kit.group_line(ui,
        GroupLine { Icon::Star, t.accent, "Three plugins are installed and running.",
            { RowPill { "Enabled", "Running", Tone::Accent }, RowPill { std::nullopt, "Sync", Tone::Plain },
                RowPill { std::nullopt, "Update", Tone::Strong } },
            std::nullopt, false });
    kit.group_line(ui, GroupLine { Icon::Search, t.text_muted, "Search index", {}, "1,204 notes", true });
    kit.group_line(ui,
        GroupLine { Icon::Close, t.danger, "One file could not be read.",
            { RowPill { std::nullopt, "Damaged", Tone::Danger } }, std::nullopt, true });
}

inline void fields(gui::Ui& ui, Kit const& kit, Texts& texts)
{
    // Makes a field for this frame, lets `setup` change it, then shows it. The setups take `auto&`
    // because a copy would lose their changes. Edits reach the caller through the reference to
    // `text`.
    auto field = [&](gui::Id id, std::string& text, auto&& setup) {
        wendle_ui::widgets::Field f(kit, id, text);
        setup(f);
        f.show(ui);
    };
    field(id_of("hint"), texts.empty, [](auto& f) {
        f.icon = Icon::Search;
        f.hint = "Search notes";
    });
    field(focused_id(), texts.focused, [](auto& f) { f.hint = "Title"; });
    field(id_of("clear"), texts.clearable, [](auto& f) {
        f.icon = Icon::Search;
        f.clear = true;
    });
    field(id_of("secret"), texts.secret, [](auto& f) {
        f.secret = true;
        f.eye = true;
        f.hint = "Passphrase";
    });
    // Clear button and eye together on a masked field, where the one above has the eye alone.
    field(id_of("masked"), texts.revealed, [](auto& f) {
        f.secret = true;
        f.clear = true;
        f.eye = true;
    });
    // From here on the values are literals rather than members of `Texts`, so this scene keeps
    // nothing that is typed into them.
    kit.entry_field(ui, id_of("entry"), "Add a tag", Icon::Plus);
    kit.value_field(ui, id_of("value"), "Journal/", "Folder");
    kit.inline_field(ui, id_of("inline"), "", "Empty: click to edit", kit.theme.text);
    kit.inline_field(ui, id_of("inline-set"), "An inline value", "", kit.theme.accent);
}

/// Paints the scene over `ui`.
inline void rows(gui::Ui& ui, Kit const& kit, Texts& texts)
{
    auto const& t = kit.theme;
    ui.painter().rect_filled(ui.max_rect(), {}, t.bg);
    Pos2 o = ui.max_rect().min;
    // Puts the title at y 16 and returns a child `ui` that starts at 40. The widths leave gaps of
    // 32: 24 + 300 = 324 before 356, and 356 + 400 = 756 before 788.
    auto column = [&](float x, float width, char const* title) {
        caption(ui, kit, o + Vec2(x, 16), title);
        gui::Ui c = ui.child(Rect::from_min_size(o + Vec2(x, 40), { width, SIZE.y - 56 }));
        c.set_item_spacing({ 0, 2 });
        return c;
    };
    gui::Ui left = column(24, 300, "LIST ROWS");
    list_rows(left, kit);
    gui::Ui middle = column(356, 400, "SETTINGS ROWS AND GROUP LINES");
    settings_rows(middle, kit);
    gui::Ui right = column(788, 268, "FIELDS");
    // Replaces the spacing of 2 set by `column`; it must come before `fields`, as spacing applies
    // to what is added afterwards.
    right.set_item_spacing({ 0, 12 });
    fields(right, kit, texts);
}

} // namespace rows_scene
