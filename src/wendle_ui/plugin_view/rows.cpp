// The list-like parts of a plugin view: rows, block cards, empty states,
// folds, and the small action buttons at the end of rows, folds and checks.
// An action button is a widget of its own drawn after its line, so a press
// on it is the button's and never also the line's.

#include <algorithm>

#include "gui/interact.hpp"
#include "wendle_ui/plugin_view/geometry.hpp"
#include "wendle_ui/plugin_view/parts.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/block.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/notice.hpp"
#include "wendle_ui/widgets/row.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::plugin_view {

using gui::accessibility::Role;

// Shows lit actions at all times and the others only while `hovered`, and returns where the free
// part of the line ends. A caller that fits text beside the buttons needs that edge before laying
// the text out, as `draw_fold` does.
float line_actions(gui::ui::Ui& ui, widgets::Kit const& kit, gui::Rect const& line, gui::Id line_id,
    std::vector<wendle_plugin::view::FoldAction> const& actions, bool hovered, std::optional<gui::Color32> backing,
    Out& out)
{
    std::vector<std::size_t> visible;
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (hovered || actions[i].lit)
            visible.push_back(i);
    if (visible.empty())
        return actions_left(line, 0);
    theme::Theme const& t = kit.theme;
    gui::Painter painter = ui.painter();
    // Painted before the buttons so that it lies beneath them, and sized for the visible ones
    // only.
    if (backing)
        painter.rect_filled(action_backing(line, visible.size()), gui::CornerRadius::same(9.0f), *backing);
    std::vector<gui::Rect> const buttons = action_buttons(line, visible.size());
    for (std::size_t k = 0; k < visible.size(); ++k) {
        // The rectangles come rightmost first, but the actions read left to right, so the list is
        // walked backwards: with actions 0, 2 and 3 visible, `k` = 0 puts action 3 at the right
        // end.
        std::size_t const index = visible[visible.size() - 1 - k];
        auto const& action = actions[index];
        gui::Rect const& rect = buttons[k];
        // Built from the place in `actions`, not from `k`, so a button keeps its id when hovering
        // brings others in beside it.
        gui::Id const id = gui::id::child(gui::id::child(line_id, "action"), static_cast<std::uint64_t>(index));
        gui::Response r = ui.interact(rect, id, gui::Sense::click_only());
        // Without a tip, the icon's name is what the button is called for accessibility.
        widgets::describe(r, Role::Button, std::nullopt, action.tip ? std::string_view(*action.tip) : action.icon);
        if (r.hovered) {
            ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
            painter.rect_filled(rect, gui::CornerRadius::same(6.0f), t.hover);
        }
        // An unknown icon name still gives a visible button, with the plugin icon.
        icons::Icon const icon = icons::Icon::find(action.icon).value_or(icons::Icon::Plugin);
        gui::Color32 const ink = action.lit ? t.accent : r.hovered ? t.text : t.text_muted;
        widgets::paint_icon(t, painter, icon, gui::Rect::from_center_size(rect.center(), { 18.0f, 18.0f }), ink);
        if (action.tip)
            widgets::Tip::tip(r, kit, *action.tip);
        if (r.clicked())
            out.click(action.target);
    }
    return actions_left(line, visible.size());
}

void draw_row(Here const& here, vn::Row const& node)
{
    gui::ui::Ui& ui = here.ui;
    theme::Theme const& t = here.kit.theme;
    gui::Id const id = here.out.id();
    widgets::Row row(here.kit, node.text);
    row.lead = widgets::Lead::of(here.icon(node.icon.empty() ? std::string_view("file") : node.icon));
    row.label_color = here.tint(node.color);
    if (node.hint)
        row.detail = widgets::RowDetail { *node.hint, t.text_faint };
    row.dim = node.faint;
    // A row with actions alone isn't inert: it must react to the pointer for its unlit actions to
    // appear, though a click on the row itself then sends nothing.
    row.inert = !node.target && !node.command && node.actions.empty();

    gui::Rect const rect = here.row(widgets::ROW_HEIGHT);
    gui::Response const r = ui.interact(rect, id, row.inert ? gui::Sense::hover() : gui::Sense::click_only());
    if (!row.inert) {
        widgets::describe(r, Role::Button, std::nullopt, node.text);
        if (node.hint && !node.hint->empty())
            if (gui::accessibility::Node* a = gui::access_node(ui.ctx(), id))
                a->description = *node.hint;
    }
    // The actions sit on the row: it stays lit while the pointer is on them.
    bool const hovered = !row.inert && r.contains_pointer;
    // Comes after `interact`, which gives the hover state, and before the actions, which would
    // otherwise be painted over.
    row.paint(ui, rect, id, hovered);
    if (hovered)
        ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
    // The row's text was laid out without regard to the buttons, so the returned edge is dropped
    // and a backing in the hover colour covers what lies under them.
    if (!node.actions.empty())
        line_actions(ui, here.kit, rect, id, node.actions, hovered, t.hover, here.out);
    if (r.clicked()) {
        // Target and command are independent: a row with both sends both on one click.
        if (node.target)
            here.out.click(*node.target);
        if (node.command)
            here.out.command(*node.command);
    }
}

void draw_block(Here const& here, vn::Block const& node)
{
    theme::Theme const& t = here.kit.theme;
    widgets::Block block { here.kit, here.out.id(), node.title, here.icon(std::string_view(node.icon)) };
    for (std::string const& line : node.lines)
        block.lines.push_back({ { widgets::Span { line, t.text_muted, 420.0f } }, t.accent });
    block.subtitle = node.subtitle;
    // `show` must stay on the left of the `&&`, since it also draws the block; one without a
    // target would otherwise vanish. The block is used up by the call.
    if (std::move(block).show(here.ui).clicked && node.target)
        here.out.click(*node.target);
}

void draw_empty(Here const& here, vn::Empty const& node)
{
    widgets::EmptyState empty { here.kit, here.icon(std::string_view(node.icon)) };
    empty.title = node.title;
    if (node.body)
        empty.message = *node.body;
    if (node.action)
        empty.action = *node.action;
    // As with the block, `show` comes first so that the empty state is drawn even without a
    // target.
    if (empty.show(here.ui) && node.target)
        here.out.click(*node.target);
}

void draw_fold(Here const& here, vn::Fold const& fold)
{
    gui::ui::Ui& ui = here.ui;
    theme::Theme const& t = here.kit.theme;
    gui::Context& ctx = ui.ctx();
    // Without a key the title identifies the fold, so a changed title starts again from the
    // script's `open`, and folds with equal titles open and close together.
    gui::Id const id = here.out.keyed("fold", fold.key.value_or(fold.title));
    // The script's `open` counts only the first time: from then on the
    // user's choice, kept under the fold's id, wins.
    bool const open = gui::memory_of(ctx).get_temp_or_insert<bool>(id, fold.open);

    // Widget ids must differ even when folds share a key: the first one met uses `id` itself, the
    // second a child made from 1. The open state stays under `id` for all of them.
    std::uint32_t const met = here.out.folds_met[id.value]++;
    gui::Id const row_id = met == 0 ? id : gui::id::child(id, std::uint64_t { met });
    gui::Rect const rect = here.row(FOLD_ROW);
    gui::Response const r = ui.interact(rect, row_id, gui::Sense::click_only());
    widgets::describe(r, Role::Button, std::nullopt, fold.title);
    widgets::named_by_row(r);
    if (gui::accessibility::Node* a = gui::access_node(ctx, row_id))
        a->value = open ? "expanded" : "collapsed";
    bool const hovered = r.contains_pointer;
    gui::Painter painter = ui.painter();
    if (hovered) {
        ctx.set_cursor_icon(gui::CursorIcon::PointingHand);
        painter.rect_filled(rect, gui::CornerRadius::same(9.0f), t.hover);
    }
    // Called before any text is laid out, because `end` bounds both the hint and the title. No
    // backing is needed, as the text stops short of the buttons.
    float const end = line_actions(ui, here.kit, rect, row_id, fold.actions, hovered, std::nullopt, here.out);
    float const cy = rect.center().y;
    widgets::paint_icon(t, painter, open ? icons::Icon::ChevronDown : icons::Icon::ChevronRight,
        gui::Rect::from_center_size({ rect.min.x + 10.0f, cy }, { 12.0f, 12.0f }), t.text_faint);
    float x = rect.min.x + 24.0f;
    if (auto icon = here.icon_if(fold.icon)) {
        widgets::paint_icon(t, painter, *icon, gui::Rect::from_center_size({ x + 9.0f, cy }, { 18.0f, 18.0f }),
            here.tint(fold.color).value_or(t.text));
        x += 26.0f;
    }
    GalleyRef hint;
    float hint_room = 0.0f;
    if (fold.hint && !fold.hint->empty()) {
        // The hint may take up to half the row before it wraps, which leaves room for the title.
        hint = styled_paragraph(ui, here.kit.fonts, *fold.hint, 12.5f, 500.0f, rect.width() / 2.0f, t.text_muted);
        hint_room = hint->size().x + 12.0f;
    }
    // With `end` at 300, `x` at 50 and a hint 80 wide, `hint_room` is 92 and the title wraps at
    // 158. The floor of 20 keeps the width positive in a very narrow row.
    float const wrap = std::max(end - x - hint_room, 20.0f);
    GalleyRef const title = styled_paragraph(ui, here.kit.fonts, fold.title, 14.0f, 650.0f, wrap, t.heading);
    painter.galley({ x, cy - title->size().y / 2.0f }, title, t.heading);
    if (hint)
        painter.galley({ end - hint->size().x, cy - hint->size().y / 2.0f }, hint, t.text_muted);
    // `open` was read before the click, so this pass still draws the old state and the next one
    // shows the change.
    if (r.clicked())
        gui::memory_of(ctx).insert_temp<bool>(id, !open);
    // Items go into the same `Ui` and the same `Out`, so folds inside folds share the count in
    // `folds_met` and their clicks reach the same record.
    if (open)
        for (auto const& item : fold.items)
            draw(ui, here.kit, here.plugin, item, here.out);
}

} // namespace wendle_ui::plugin_view
