// The find bar floating over the editor's top-right corner: a find row and,
// when shown, a replace row. It reads its keys before drawing, draws, and
// carries out at most one action after, so the frame's drawing never sees a
// half-done replacement.

#include <algorithm>
#include <variant>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/find_bar.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/keymap.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/field.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/popover.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_editor {

namespace fnd = wendle_editor::find;
using gui::Pos2;
using gui::Rect;
using wendle_ui::icons::Icon;
using wendle_ui::widgets::Tip;

namespace {

    using fnd::FIELD;
    using fnd::ROW;
    using fnd::ROW_GAP;
    using fnd::TOGGLE_COLUMN;
    // The shown status and the widest one are measured at this same size and weight, so their
    // widths can be compared.
    constexpr float STATUS_SIZE = 12.0f;
    constexpr float STATUS_WEIGHT = 450.0f;
    constexpr float STATUS_WRAP = 120.0f;

    // Tooltip text for a shortcut, as the keymap spells it; the command modifier is always in it,
    // alt only on request.
    std::string shortcut(wendle_ui::keymap::Key key, bool alt)
    {
        return wendle_ui::keymap::display(wendle_ui::keymap::Shortcut { .key = key, .cmd = true, .alt = alt });
    }

    /// The modifiers of the switches' shortcuts, without their letter.
    std::string switch_label()
    {
        // C is only a carrier and is cut off again: a display of "Ctrl+Alt+C" would leave
        // "Ctrl+Alt+". This relies on the display ending in a key name of one byte.
        std::string const whole = shortcut(wendle_ui::keymap::Key::C, true);
        return whole.substr(0, whole.size() - 1);
    }

    // Sets ctrl and command together; find_keys uses this set for the two search switches and for
    // the replace row.
    gui::Modifiers command_alt()
    {
        gui::Modifiers m;
        m.alt = true;
        m.ctrl = true;
        m.command = true;
        return m;
    }

    // The same pair without alt, for the shortcut that goes to the find field.
    gui::Modifiers command_only()
    {
        gui::Modifiers m;
        m.ctrl = true;
        m.command = true;
        return m;
    }

    /// Takes the first unconsumed press of Enter or Escape, with what held it.
    std::optional<gui::input::KeyEvent> take_field_key(gui::Context& ctx)
    {
        // Events are read in the order they came and the search stops at the first match, so a
        // second Enter or Escape in the same frame stays unconsumed.
        auto const& events = ctx.input().events();
        for (std::size_t i = 0; i < events.size(); ++i) {
            auto const* k = std::get_if<gui::input::KeyEvent>(&events[i]);
            if (!k || !k->pressed || gui::event_consumed(ctx, i))
                continue;
            if (k->key != gui::Key::Enter && k->key != gui::Key::Escape)
                continue;
            // Marks the event by its index, so the same press is skipped by whatever checks
            // event_consumed later in the frame. The caller gets a copy with the modifiers, which
            // tell Enter from Shift+Enter.
            gui::consume_event(ctx, i);
            return *k;
        }
        return std::nullopt;
    }

    Rect centred(float x, float cy, float w, float h)
    {
        return Rect::from_center_size({ x, cy }, { w, h });
    }

} // namespace

// Needs an open find: it is dereferenced here without a check, which show_find makes first. With
// `replacing` false, the replace shortcut is neither acted on nor consumed.
void Editor::find_keys(gui::Context& ctx, bool replacing)
{
    fnd::Find& f = *find;
    // Each shortcut takes the text its own press typed, and only that: what
    // was typed around it in the frame still reaches the field.
    if (gui::consume_key(ctx, command_alt(), gui::Key::C)) {
        f.match_case = !f.match_case;
        f.changed_search();
    }
    if (gui::consume_key(ctx, command_alt(), gui::Key::R)) {
        f.regular_expression = !f.regular_expression;
        f.changed_search();
    }
    // Remembers the replace shortcut, so the check for plain F at the end can't send the focus to
    // the find field in the same frame.
    bool replace_key = false;
    if (replacing && gui::consume_key(ctx, command_alt(), gui::Key::F)) {
        replace_key = true;
        // The editor ran "replace_in_note" for this very press and decided
        // where the keyboard goes.
        if (!find_kept.command_ran) {
            f.replace_shown = true;
            f.focus = fnd::Focus::ReplaceField;
        }
    }
    // The consuming call stands first in the condition, so the press is used up even when the
    // other two tests leave the focus alone.
    if (gui::consume_key(ctx, command_only(), gui::Key::F) && !replace_key && !find_kept.command_ran)
        f.focus = fnd::Focus::FindField;
}

// The shortcuts run before refresh_find, so a switch flipped from the keyboard is seen by it in
// the same frame. Changes made while drawing come after it, which is why they ask for another
// frame.
void Editor::show_find(gui::ui::Ui& ui, gui::Rect rect, EditorEnv const& env)
{
    if (!find)
        return;
    gui::Context& ctx = ui.ctx();
    bool const replacing = !env.read_only;
    // Reset in each read-only frame, so the replace row stays hidden even if it was open before
    // the note became read-only.
    if (!replacing)
        find->replace_shown = false;
    find_keys(ctx, replacing);
    refresh_find();

    wendle_ui::theme::Theme const& theme = env.theme;
    wendle_ui::widgets::Kit const kit { theme, env.fonts };
    // The ids are made ahead of the drawing because the focus is tested before either field is
    // shown. They descend from the editor's own id, which ties the bar to this editor.
    gui::Id const bar = gui::id::child(gui::Id { id }, "find");
    gui::Id const field_id = gui::id::child(bar, "field");
    gui::Id const replace_id = gui::id::child(bar, "replace");

    // Enter and Escape belong to the bar while one of its fields has the
    // keyboard: taken before the field sees them, the field keeps focus.
    std::optional<fnd::FindAction> action;
    if (gui::has_focus(ctx, field_id) || gui::has_focus(ctx, replace_id)) {
        bool const in_find = gui::has_focus(ctx, field_id);
        if (std::optional<gui::input::KeyEvent> const k = take_field_key(ctx)) {
            // Escape closes from either field. Enter depends on the field: in the find field Shift
            // turns Next into Previous, in the replace field command or ctrl turns one replacement
            // into all.
            if (k->key == gui::Key::Escape)
                action = fnd::FindAction::Close;
            else if (in_find)
                action = k->modifiers.shift ? fnd::FindAction::Previous : fnd::FindAction::Next;
            else
                action = k->modifiers.command || k->modifiers.ctrl ? fnd::FindAction::ReplaceAll
                                                                   : fnd::FindAction::ReplaceOne;
        }
    }

    // Laid out before the popover, since the width of this text goes into the width of the bar.
    fnd::Status const status = fnd::status(*find);
    gui::Color32 const status_colour = status.danger ? theme.danger : theme.text_faint;
    wendle_ui::GalleyRef const status_text = wendle_ui::styled_label(
        ui, env.fonts, status.text, STATUS_SIZE, STATUS_WEIGHT, STATUS_WRAP, status_colour, false);
    float column = status_text->size().x;
    // With matches, the column is at least as wide as the widest status, so a changing count
    // doesn't resize the bar under the pointer. If the text takes 40 and the widest 58, the column
    // is 58, then 68 with the margin. With no match or an error, the shown text alone decides.
    if (!find->matches.empty() && !find->error) {
        column = std::max(column, kit.text_width(ui, fnd::widest_status(*find), STATUS_SIZE, STATUS_WEIGHT));
    }
    // Margin after the status; it is taken off again where the status rectangle is made.
    column += 10.0f;
    fnd::BarSize const size = fnd::bar_size(column, replacing, find->replace_shown);

    // Pinned by its top right corner, so a wider bar grows to the left. With the editor's right
    // edge at 800, the bar ends at 780.
    wendle_ui::widgets::Popover const popover { .theme = theme,
        .id = bar,
        .pos = { rect.max.x - 20.0f, rect.min.y + 10.0f },
        .pivot = gui::Align2::right_top(),
        .parent = ui.layer_id(),
        .width = size.width,
        .gap = ROW_GAP };
    // Without the chevron its column is dropped too, and the find field starts at the row's left
    // edge.
    float const t = replacing ? TOGGLE_COLUMN : 0.0f;
    std::optional<fnd::FindAction> clicked;
    // Set by either switch, so that changed_search runs once after the drawing.
    bool flipped = false;
    (void)popover.show(ctx, [&](gui::ui::Ui& inner) {
        auto [row, unused] = inner.allocate_exact_size({ size.width, ROW }, gui::Sense::hover());
        (void)unused;
        float const cy = row.center().y;
        float const x0 = row.min.x;
        float const right = row.max.x;
        if (replacing) {
            Icon const chevron = find->replace_shown ? Icon::ChevronDown : Icon::ChevronRight;
            gui::Response const r = wendle_ui::icon_button(
                inner, theme, centred(x0 + 11.0f, cy, 22.0f, 24.0f), gui::id::child(bar, "replacing"), chevron);
            (void)Tip::tip_lazy(r, kit,
                [&] { return fnd::tip_text(fnd::BarTip::ReplaceRow, shortcut(wendle_ui::keymap::Key::F, true)); });
            // Opening the row sends the keyboard to the replace field, drawn further down in this
            // same pass; closing it sends the keyboard back to the find field, as the other is no
            // longer drawn.
            if (r.clicked()) {
                find->replace_shown = !find->replace_shown;
                find->focus = find->replace_shown ? fnd::Focus::ReplaceField : fnd::Focus::FindField;
            }
        }
        {
            gui::ui::Ui slot = inner.child(Rect::from_min_size({ x0 + t, row.min.y }, { FIELD, ROW }));
            wendle_ui::widgets::Field field(kit, field_id, find->query);
            field.icon = Icon::Search;
            field.hint = "Find in note";
            field.height = ROW;
            // A focus request is used once: left in place, it would pull the keyboard back to this
            // field in each frame.
            if (find->focus == fnd::Focus::FindField) {
                gui::request_focus(ctx, field_id);
                find->focus = fnd::Focus::None;
            }
            // The field edits the query in place. refresh_find has already run by now, so the new
            // text is searched for in the next frame, which the repaint brings about.
            if (field.show(slot).changed()) {
                find->changed_search();
                ctx.request_repaint();
            }
        }
        float const toggles = x0 + t + FIELD + 6.0f;
        gui::Response const case_toggle
            = kit.text_toggle(inner, Rect::from_min_size({ toggles, cy - 12.0f }, { 28.0f, 24.0f }),
                gui::id::child(bar, "case"), "Aa", find->match_case);
        (void)Tip::tip_lazy(case_toggle, kit, [&] { return fnd::tip_text(fnd::BarTip::MatchCase, switch_label()); });
        if (case_toggle.clicked()) {
            find->match_case = !find->match_case;
            flipped = true;
        }
        gui::Response const regex_toggle
            = kit.text_toggle(inner, Rect::from_min_size({ toggles + 30.0f, cy - 12.0f }, { 28.0f, 24.0f }),
                gui::id::child(bar, "regex"), ".*", find->regular_expression);
        (void)Tip::tip_lazy(
            regex_toggle, kit, [&] { return fnd::tip_text(fnd::BarTip::RegularExpression, switch_label()); });
        if (regex_toggle.clicked()) {
            find->regular_expression = !find->regular_expression;
            flipped = true;
        }
        // The switches are 28 wide and start 30 apart, then 8 are left free: with `toggles` at 300
        // they cover 300 to 328 and 330 to 358, and the status starts at 366.
        float const status_x = toggles + 30.0f + 28.0f + 8.0f;
        // Centred on the row by the text's own height. The floor of 1 keeps the rectangle from
        // having no width when the status is empty.
        Rect const status_rect = Rect::from_min_size(
            { status_x, cy - status_text->size().y / 2.0f }, { std::max(column - 10.0f, 1.0f), status_text->size().y });
        inner.painter().galley(status_rect.min, status_text, status_colour);
        // Painted text has no response of its own; this one carries the accessible label and,
        // after a failed search, the tip with the error.
        gui::Response const count = inner.interact(status_rect, gui::id::child(bar, "count"), gui::Sense::hover());
        gui::describe(count, gui::accessibility::Role::Label, std::nullopt, status.text);
        if (find->error)
            (void)Tip::tip_lazy(count, kit, [&] { return *find->error; });

        // `from_right` runs from the row's right edge to the button's centre. Close, at 14 and 24
        // wide, covers 26 to 2 from the edge; Next, at 42, covers 54 to 30, leaving a gap of 4.
        struct Button {
            float from_right;
            Icon icon;
            char const* id;
            char const* tip;
            fnd::FindAction action;
        };
        static constexpr Button BUTTONS[] = {
            { 70.0f, Icon::ArrowUp, "previous", "Previous (Shift+Enter)", fnd::FindAction::Previous },
            { 42.0f, Icon::ArrowDown, "next", "Next (Enter)", fnd::FindAction::Next },
            { 14.0f, Icon::Close, "close", "Close (Esc)", fnd::FindAction::Close },
        };
        for (Button const& b : BUTTONS) {
            gui::Response const r = wendle_ui::icon_button(
                inner, theme, centred(right - b.from_right, cy, 24.0f, 24.0f), gui::id::child(bar, b.id), b.icon);
            (void)Tip::tip(r, kit, b.tip);
            if (r.clicked())
                clicked = b.action;
        }
        // Read anew after the chevron was handled, so a click on it shows or hides the row in this
        // same frame.
        if (!find->replace_shown)
            return;

        auto [line, unused2] = inner.allocate_exact_size({ size.width, ROW }, gui::Sense::hover());
        (void)unused2;
        float const ry = line.center().y;
        {
            gui::ui::Ui slot = inner.child(Rect::from_min_size({ line.min.x + t, line.min.y }, { FIELD, ROW }));
            // Edits to the replacement don't call changed_search, unlike edits to the query: the
            // search doesn't use this text.
            wendle_ui::widgets::Field field(kit, replace_id, find->replacement);
            field.hint = "Replace";
            field.height = ROW;
            if (find->focus == fnd::Focus::ReplaceField) {
                gui::request_focus(ctx, replace_id);
                find->focus = fnd::Focus::None;
            }
            (void)field.show(slot);
        }
        float const buttons = line.min.x + t + FIELD + 8.0f;
        gui::Response const one
            = wendle_ui::icon_button(inner, theme, Rect::from_min_size({ buttons, ry - 12.0f }, { 24.0f, 24.0f }),
                gui::id::child(bar, "replace-one"), Icon::Replace);
        (void)Tip::tip(one, kit, "Replace (Enter)");
        if (one.clicked())
            clicked = fnd::FindAction::ReplaceOne;
        // Does the same as Enter with command or ctrl in the replace field, which is the shortcut
        // its tip shows.
        gui::Response const all = wendle_ui::icon_button(inner, theme,
            Rect::from_min_size({ buttons + 28.0f, ry - 12.0f }, { 24.0f, 24.0f }), gui::id::child(bar, "replace-all"),
            Icon::ReplaceAll);
        (void)Tip::tip_lazy(all, kit,
            [&] { return fnd::tip_text(fnd::BarTip::ReplaceAll, shortcut(wendle_ui::keymap::Key::Enter, false)); });
        if (all.clicked())
            clicked = fnd::FindAction::ReplaceAll;
    });
    if (flipped) {
        find->changed_search();
        ctx.request_repaint();
    }
    // A key goes before a click: with Enter in the find field and a click on Close in one frame,
    // the bar steps to the next match and the click is dropped.
    if (!action)
        action = clicked;
    if (!action)
        return;
    // Noted before the action runs, so nothing after find_action has to read `find`, which closing
    // may have emptied.
    bool const closing = *action == fnd::FindAction::Close;
    find_action(*action);
    // Hands the keyboard back to the editor, as the field that held it won't be drawn again.
    if (closing)
        gui::request_focus(ctx, gui::Id { id });
    ctx.request_repaint();
}

} // namespace wendle_editor
