// Everything the pointer does to the text, taken in the frame itself: the
// wheel, presses with their double and triple clicks, drag-selection with
// scrolling past the view's edges, the context press, the pointer's shape,
// and links dropped from the sidebar. A press is first offered to what is
// drawn in the text, in a fixed order, and only then moves the caret.

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "gui/ui_state.hpp"
#include "wendle_core/markdown/embeds.hpp"
#include "wendle_core/motion.hpp"
#include "wendle_editor/editor.hpp"
#include "wendle_editor/minimap.hpp"
#include "wendle_editor/motion.hpp"
#include "wendle_editor/paint.hpp"
#include "wendle_ui/sidebar/drag.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_editor {

namespace md = wendle_core::markdown;
using gui::PointerButton;
using gui::Pos2;
using wendle_core::document::Selection;

// Counts run 1, 2, 3 and then 1 again: after 3, 3 % 3 + 1 = 1, so a fourth quick press places a
// plain caret. Time and distance are measured from the press before, not from the first of the
// series, and a count of 0 means there was none yet.
std::uint32_t click_count(LastClick const& last, double now, Pos2 at)
{
    bool const again
        = last.count > 0 && now - last.time < MULTI_CLICK_SECONDS && (at - last.at).length() < MULTI_CLICK_DISTANCE;
    return again ? last.count % 3 + 1 : 1;
}

// Real sideways movement wins; a vertical step is turned only when there is none. With Shift, (0,
// 12) gives 12 and (3, 12) gives 3.
float sideways_wheel(float hx, float vy, bool shift, bool on_table_bar)
{
    if (hx != 0.0f)
        return hx;
    return shift || on_table_bar ? vy : 0.0f;
}

// Gives the anchor and head for a drag that has reached `q`; the head comes before the anchor when
// dragging backwards. In word and line drags the unit first clicked stays selected either way,
// which is why the anchor switches between its two ends.
std::pair<std::size_t, std::size_t> drag_extent(rope::Rope const& text, DragState const& drag, std::size_t q)
{
    // A position past the end would be out of range for the lookups below.
    q = std::min(q, text.len_chars());
    switch (drag.unit) {
    // With the word 10 to 15 clicked, dragging into a word at 20 to 24 gives { 10, 24 }, and back
    // into one at 4 to 8 gives { 15, 4 }.
    case DragUnit::Word: {
        auto const [ws, we] = wendle_core::motion::word_range(text, q);
        if (q >= drag.anchor_start)
            return { drag.anchor_start, std::max(we, drag.anchor_end) };
        return { drag.anchor_end, ws };
    }
    // The line's start is compared, not `q`, so moving about within the first line never flips the
    // anchor. With 6 to 12 clicked, a line at 0 gives { 12, 0 } and one at 12 to 20 gives { 6, 20
    // }.
    case DragUnit::Line: {
        auto const [ls, next] = full_line(text, text.line_of(q));
        if (ls < drag.anchor_start)
            return { drag.anchor_end, ls };
        return { drag.anchor_start, std::max(next, drag.anchor_end) };
    }
    // Character drags follow `q` exactly. Table bar drags don't get here, as drag_step handles
    // them before it asks for an extent.
    default:
        return { drag.anchor_start, q };
    }
}

namespace {

    // The first value tells the receiver how to take the text: 0 for a web address, 1 for any
    // other target. Code in this file that fills `out.link` by hand keeps to the same values.
    std::pair<std::uint8_t, std::string> link_of(md::Target target)
    {
        return { target.kind == md::Target::Kind::Url ? 0 : 1, std::move(target.text) };
    }

    // The lower edge is left out: a line at y = 20 and 18 high takes 20 up to just under 38, so
    // two touching lines never both match. The result points into `shown` and is null where no
    // line is.
    layout::Visible const* line_under(std::span<layout::Visible const> shown, float y)
    {
        for (layout::Visible const& v : shown) {
            if (v.y <= y && y < v.y + v.layout.height())
                return &v;
        }
        return nullptr;
    }

} // namespace

void Editor::pointer_input(gui::context::Context& ctx, layout::Layouter const& lay, gui::Response const& area,
    gui::Rect rect, TextColumn const& column, EditorEnv const& env, EditorOutput& out)
{
    // Comes before the read-only branch, so text that can't be edited still scrolls.
    wheel(ctx, lay, area, column, env);
    auto const& in = ctx.input();
    std::optional<Pos2> const pointer = in.pointer.latest_pos;
    if (!pointer)
        return;
    // Where the press began counts, as the pointer may have moved on by the time the frame runs.
    Pos2 const at = in.pointer.press_origin.value_or(*pointer);
    // The strips at the right take their own presses.
    float right = rect.max.x - column.strip;
    if (env.minimap && minimap.shown > 0.05f && column.strip > 0.0f)
        right -= MINIMAP_STRIP;
    bool const on_text = area.hovered && at.x < right;
    if (env.read_only) {
        // A drag begun before the text became read-only must not go on selecting.
        drag.reset();
        if (in.button_pressed(PointerButton::Primary) && on_text)
            read_only_press(ctx, column, out);
        return;
    }
    if (in.button_pressed(PointerButton::Primary) && on_text)
        primary_press(ctx, at, column, env, out);
    if (in.button_pressed(PointerButton::Secondary) && on_text)
        context_press(ctx, at, column, env, out);
    // Not tied to on_text: a drag goes on when the pointer is past the text's edges. It also runs
    // in the frame of the press, right after primary_press may have started one.
    drag_step(ctx, lay, rect, column);
}

void Editor::wheel(gui::context::Context& ctx, layout::Layouter const& lay, gui::Response const& area,
    TextColumn const& column, EditorEnv const& env)
{
    auto const& in = ctx.input();
    gui::Vec2 const delta = in.smooth_scroll_delta * env.scroll_speed;
    std::optional<Pos2> const pointer = in.pointer.latest_pos;
    if ((delta.x == 0.0f && delta.y == 0.0f) || !pointer || !area.contains_pointer)
        return;
    // The bar under the pointer turns a vertical step sideways, and it also says which table to
    // move and how far that can go.
    std::optional<table::Bar> const bar = bar_at(*pointer, column);
    float const h = sideways_wheel(delta.x, delta.y, in.modifiers.shift, bar.has_value());
    // A bar reaches below its table's last row: it scrolls its own table.
    if (h != 0.0f && bar)
        (void)scroll_table(static_cast<std::size_t>(bar->table), -h, bar->max_scroll);
    else if (h != 0.0f)
        (void)scroll_table_at(pointer->y, -h, column.width);
    // A step turned sideways (Shift, or over a table's bar) is spent there:
    // the page under it stands still.
    float const down = delta.x == 0.0f && h != 0.0f ? 0.0f : delta.y;
    // A card scrolls its text only while it has the focus; the sideways scrolling of tables above
    // has no such condition.
    if (down != 0.0f && (!env.card || focused)) {
        scroll_by(lay, -down);
        last_scroll = in.time;
    }
}

// Scrolls the table whose line lies at `y`. False when there is no table there, its row has no
// edges to measure by, or the offset stayed the same.
bool Editor::scroll_table_at(float y, float by, float column_width)
{
    layout::Visible const* v = line_under(visible, y);
    LineRange table;
    if (!v || !v->layout.widget || !table_line(v->line, &table))
        return false;
    auto const* row = std::get_if<layout::widget::TableRow>(&*v->layout.widget);
    if (!row || !row->edges || row->edges->empty())
        return false;
    // The last edge is the table's full width: 900 in a column of 700 leaves 200 to scroll. Keyed
    // by the table's first line, one offset serves all its rows.
    return scroll_table(table.first, by, row->edges->back() - column_width);
}

// Moves the offset by `by`, held between 0 and `overflow`. With an overflow of 200, an offset of
// 180 moved by 50 stops at 200 and gives true; the same move again gives false and leaves
// scroll_rev alone, so callers can skip a needless repaint.
bool Editor::scroll_table(std::size_t first, float by, float overflow)
{
    if (overflow <= 0.0f)
        return false;
    float& x = table_kept.scroll[first];
    float const moved = std::clamp(x + by, 0.0f, overflow);
    if (moved == x)
        return false;
    x = moved;
    ++table_kept.scroll_rev;
    return true;
}

void Editor::read_only_press(gui::context::Context& ctx, TextColumn const& column, EditorOutput& out)
{
    // latest_pos is read unchecked, even when there is a press origin, so this may be called only
    // with a pointer present; pointer_input returns early without one.
    Pos2 const at = ctx.input().pointer.press_origin.value_or(*ctx.input().pointer.latest_pos);
    if (std::optional<std::string> target = embed_at(visible, column.left, at)) {
        out.link = { 1, std::move(*target) };
        return;
    }
    if (std::optional<md::Target> target = link_at_pos(pos_at(visible, column.left, at)))
        out.link = link_of(std::move(*target));
}

bool Editor::over_folded_front_matter(Pos2 at, EditorEnv const& env) const
{
    if (env.card || front_matter_lines == 0 || env.show_front_matter || !front_matter_folded())
        return false;
    layout::Visible const* v = line_under(visible, at.y);
    return v && v->line == 0;
}

void Editor::primary_press(
    gui::context::Context& ctx, Pos2 at, TextColumn const& column, EditorEnv const& env, EditorOutput& out)
{
    auto const& in = ctx.input();
    double const now = in.time;
    gui::request_focus(ctx, gui::Id { id });
    std::uint32_t const count = click_count(last_click, now, at);
    // Must be stored before the press is handed on: press_on_blocks and place_by_clicks both
    // choose by last_click.count.
    last_click = LastClick { now, at, count, false };
    // Done before the handlers and not after, or it would throw away the drag that place_by_clicks
    // starts.
    drag.reset();
    std::size_t const p = pos_at(visible, column.left, at);
    if (!press_on_blocks(ctx, at, p, column, env, out))
        place_by_clicks(at, p, in.modifiers);
    // Typing after a press starts an undo step of its own.
    document.close_undo_step();
    // Also holds back the peek card, which waits for a while after the last input.
    last_input = now;
}

// Offers the press to what is drawn in the text. The first match takes it, so the order of the
// tests is their precedence. True means the press is used up and primary_press must not move the
// caret.
bool Editor::press_on_blocks(gui::context::Context& ctx, Pos2 at, std::size_t p, TextColumn const& column,
    EditorEnv const& env, EditorOutput& out)
{
    gui::Modifiers const mods = ctx.input().modifiers;
    float const left = column.left;
    // The first click asks for the properties, further quick ones put the caret at the start of
    // the second line, if there is one. With a modifier held the press goes on to the tests below.
    if (mods.is_none() && over_folded_front_matter(at, env)) {
        if (last_click.count == 1)
            out.properties_clicked = true;
        else if (line_count() > 1)
            document.set_selection(Selection::caret(document.text().line_start(1)));
        return true;
    }
    if (press_on_table(at, column, out))
        return true;
    // Two places can fold the same header; the gutter is asked only when the text has no toggle at
    // this point.
    std::optional<std::size_t> header = fold_toggle_at(visible, left, at);
    if (!header)
        header = gutter_fold_at(visible, left, at);
    if (header) {
        toggle_fold(*header);
        return true;
    }
    if (std::optional<std::size_t> const task = checkbox_at(visible, left, at)) {
        document.toggle_task_line(*task);
        return true;
    }
    if (auto const enlarge = enlarge_at(visible, left, at)) {
        out.enlarged = diagrams_shown(enlarge->second, enlarge->first);
        return true;
    }
    if (auto const pdf = pdf_at(visible, left, at)) {
        layout::PdfBlock const& block = pdf->first;
        // No part means the page itself was pressed, not one of its controls.
        if (!pdf->second) {
            out.pdf_page = { block.path, block.page };
        } else if (*pdf->second == wendle_ui::widgets::PagePart::Open) {
            // When the file can't be found, the path as written is handed out instead.
            std::optional<std::filesystem::path> const file = env.images.find(block.path, env.folder, env.picture_base);
            out.open_file = file ? file->string() : block.path;
        } else {
            // Open is dealt with above, so any part other than Next turns back a page.
            bool const next = *pdf->second == wendle_ui::widgets::PagePart::Next;
            store_page(ctx, block.page_id, next ? next_page(block.page) : previous_page(block.page));
            // The lines in view are laid out again only when something they
            // are keyed on changes, and a turned page is none of it: without
            // this the embed kept showing (and asking for) the old page.
            m_placed.reset();
            ctx.request_repaint();
        }
        return true;
    }
    if (std::optional<std::string> target = embed_at(visible, left, at)) {
        out.link = { 1, std::move(*target) };
        return true;
    }
    if (std::optional<std::string> address = video_at(visible, left, at)) {
        out.link = { 0, std::move(*address) };
        return true;
    }
    // Nothing is done here, but true keeps the press from moving the caret.
    if (media_at(visible, left, at))
        return true;
    if (std::optional<std::size_t> const line = image_at(visible, left, at)) {
        // image_at gives only the line, so its text is parsed again to tell a drawing, which is
        // followed like a link, from a picture, which is handed out in a list.
        std::optional<md::ImageRef> const ref = md::image_ref(document.text().line_text(*line));
        if (ref && md::is_drawing_path(ref->target))
            out.link = { 1, ref->target };
        else
            out.pictures = image_list(*line);
        return true;
    }
    // Only the first click of a series follows. A second quick one with the modifier still held
    // falls through and selects the word.
    if (mods.command && last_click.count == 1) {
        if (std::optional<std::size_t> const jump = footnote_jump(p)) {
            document.set_selection(Selection::caret(*jump));
            reveal_caret = true;
            return true;
        }
        if (std::optional<md::Target> target = link_at_pos(p)) {
            out.link = link_of(std::move(*target));
            return true;
        }
    }
    return false;
}

// Sets the selection by the click count and starts a drag of the same unit, so that holding the
// button extends by characters, words or lines.
void Editor::place_by_clicks(Pos2 at, std::size_t p, gui::Modifiers const& mods)
{
    // The caret entering a columns block turns it back into source.
    if (layout::Visible const* v = line_under(visible, at.y); v && v->layout.columns)
        reveal_caret = true;
    rope::Rope const& text = document.text();
    switch (last_click.count) {
    case 2: {
        auto const [ws, we] = wendle_core::motion::word_range(text, p);
        document.set_selection(Selection::range(ws, we));
        // The word's two ends are kept so that drag_extent can hold on to it. The 0.0f is the
        // grab, which only table bar drags read.
        drag = DragState { DragUnit::Word, 0.0f, ws, we };
        return;
    }
    case 3: {
        auto const [ls, next] = full_line(text, text.line_of(p));
        document.set_selection(Selection::range(ls, next));
        drag = DragState { DragUnit::Line, 0.0f, ls, next };
        return;
    }
    default:
        break;
    }
    if (mods.alt) {
        document.add_selection(Selection::caret(p));
    } else if (mods.shift) {
        std::vector<Selection> const& all = document.selections();
        // The index is held within the list, which must not be empty, as size() - 1 would wrap.
        // Only the head moves: a selection from 5 to 9 and a press at 2 give 5 to 2.
        std::size_t const anchor = all[std::min(document.primary(), all.size() - 1)].anchor;
        document.set_primary(Selection::range(anchor, p));
    } else {
        document.set_selection(Selection::caret(p));
    }
    // Read again because the selection has just changed: after a plain press the anchor is `p`,
    // after one with Shift it is the old anchor.
    std::vector<Selection> const& all = document.selections();
    std::size_t const anchor = all[std::min(document.primary(), all.size() - 1)].anchor;
    drag = DragState { DragUnit::Char, 0.0f, anchor, anchor };
}

void Editor::context_press(
    gui::context::Context& ctx, Pos2 at, TextColumn const& column, EditorEnv const& env, EditorOutput& out)
{
    std::size_t const p = pos_at(visible, column.left, at);
    std::vector<Selection> const& all = document.selections();
    // Taken before the caret may move below, so it records the selections as they stood at the
    // press.
    menu_selections = { all, document.primary() };
    // Both ends count as inside: with 3 to 8 selected, a press at 8 keeps the selection for the
    // menu. A bare caret never counts.
    bool const inside = std::any_of(
        all.begin(), all.end(), [&](Selection const& s) { return !s.is_caret() && s.start() <= p && p <= s.end(); });
    if (!inside)
        document.set_selection(Selection::caret(p));
    gui::request_focus(ctx, gui::Id { id });
    out.context_menu = at;
    last_input = ctx.input().time;
    // The menu is already asked for; the rest only looks for a misspelt word under the press.
    if (!env.speller)
        return;
    rope::Rope const& text = document.text();
    std::size_t const line = text.line_of(p);
    std::size_t const start = text.line_start(line);
    spelling::LineMarks const* marks = spelling.find(line);
    if (!marks)
        return;
    // Marks count from the start of their line: 4 to 9 on a line starting at 100 is 104 to 109 in
    // the text, and a press at 109 still finds the word.
    for (auto const& [from, to] : marks->ranges) {
        if (start + from <= p && p <= start + to) {
            out.misspelt = { start + from, start + to, text.slice(start + from, start + to) };
            return;
        }
    }
}

void Editor::drag_step(
    gui::context::Context& ctx, layout::Layouter const& lay, gui::Rect rect, TextColumn const& column)
{
    if (!drag)
        return;
    auto const& in = ctx.input();
    // Tests whether the button is held, not for its release, so a release that was never seen ends
    // the drag too.
    if (!in.button_down(PointerButton::Primary)) {
        drag.reset();
        return;
    }
    std::optional<Pos2> const pointer = in.pointer.latest_pos;
    if (!pointer)
        return;
    // Stays set once the pointer has strayed, even if it comes back. Until then nothing scrolls,
    // so an unsteady click near an edge leaves the view still.
    if (!last_click.moved && (*pointer - last_click.at).length() > gui::ui_state::CLICK_SLOP)
        last_click.moved = true;
    // These drags move a table and no selection, so they return before the text is touched.
    if (drag->unit == DragUnit::TableBar) {
        std::uint64_t const rev = table_kept.scroll_rev;
        drag_table_bar(visible, drag->anchor_start, drag->grab, pointer->x, column.left, column.width);
        if (rev != table_kept.scroll_rev)
            ctx.request_repaint();
        return;
    }
    if (last_click.moved) {
        // How far the pointer is past the edge sets the speed: 30 below scrolls three times as
        // fast as 10 below.
        float dy = 0.0f;
        if (pointer->y < rect.min.y)
            dy = pointer->y - rect.min.y;
        else if (pointer->y > rect.max.y)
            dy = pointer->y - rect.max.y;
        if (dy != 0.0f) {
            scroll_by(lay, DRAG_SCROLL_RATE * dy);
            last_scroll = in.time;
            // Keeps the scrolling going while the pointer is held still outside.
            ctx.request_repaint();
        }
        float const column_right = column.left + column.width;
        float dx = 0.0f;
        if (pointer->x < column.left)
            dx = pointer->x - column.left;
        else if (pointer->x > column_right)
            dx = pointer->x - column_right;
        // Asks for another frame only if the table moved, so this stops at the table's end.
        if (dx != 0.0f && scroll_table_at(pointer->y, DRAG_SCROLL_RATE * dx, column.width))
            ctx.request_repaint();
    }
    auto const [anchor, head] = drag_extent(document.text(), *drag, pos_at(visible, column.left, *pointer));
    std::vector<Selection> const& all = document.selections();
    Selection const& primary = all[std::min(document.primary(), all.size() - 1)];
    // A double click held still gives the same word again, and the document is then left alone.
    if (primary.anchor != anchor || primary.head != head)
        document.set_primary(Selection::range(anchor, head));
    last_input = in.time;
}

// Picks the pointer's shape from the first test that matches. The tests answer for the same
// targets as the presses, so a new target in press_on_blocks needs its shape added here.
void Editor::pointer_shape(
    gui::context::Context& ctx, gui::Response const& area, TextColumn const& column, EditorEnv const& env) const
{
    std::optional<Pos2> const pointer = ctx.input().pointer.latest_pos;
    if (!area.hovered || !pointer)
        return;
    using gui::output::CursorIcon;
    Pos2 const at = *pointer;
    float const left = column.left;
    auto const link_here = [&] { return link_at_pos(pos_at(visible, left, at)).has_value(); };
    CursorIcon icon = CursorIcon::Text;
    // Only a page's controls count here; over the page itself the later tests decide.
    auto on_page_part = [&] {
        auto const pdf = pdf_at(visible, left, at);
        return pdf && pdf->second;
    };
    if (env.read_only) {
        icon = embed_at(visible, left, at) || link_here() ? CursorIcon::PointingHand : CursorIcon::Default;
    } else if (bar_at(at, column)) {
        icon = CursorIcon::Default;
    } else if (grip_at(at, column)) {
        icon = CursorIcon::PointingHand;
    } else if (fold_toggle_at(visible, left, at) || embed_at(visible, left, at) || video_at(visible, left, at)
        || on_page_part() || over_folded_front_matter(at, env) || gutter_fold_at(visible, left, at)
        || checkbox_at(visible, left, at)) {
        icon = CursorIcon::PointingHand;
    } else if (image_at(visible, left, at)) {
        icon = CursorIcon::ZoomIn;
    } else if (media_at(visible, left, at)) {
        icon = CursorIcon::Default;
    } else if (ctx.input().modifiers.command && link_here()) {
        icon = CursorIcon::PointingHand;
    }
    ctx.set_cursor_icon(icon);
}

void Editor::sidebar_drop(gui::ui::Ui& ui, gui::Response const& area, TextColumn const& column, EditorEnv const& env)
{
    gui::context::Context& ctx = ui.ctx();
    std::optional<Pos2> const pointer = ctx.input().pointer.latest_pos;
    if (env.read_only || !area.contains_pointer || !pointer)
        return;
    // Only looks at what is carried. The link is taken further down, on release, so a drag that
    // merely passes over leaves both it and the text as they were.
    std::optional<wendle_ui::sidebar::LinkDrag> const carried = wendle_ui::sidebar::carried_link(ctx);
    if (!carried)
        return;
    std::size_t const p = pos_at(visible, column.left, *pointer);
    if (std::optional<gui::Rect> const caret = caret_rect(p, column.left)) {
        // Half a point wider on each side and one taller at each end: a caret 1 by 18 gives a mark
        // of 2 by 20.
        gui::Rect const mark { caret->min - gui::Vec2 { 0.5f, 1.0f }, caret->max + gui::Vec2 { 0.5f, 1.0f } };
        ui.painter().rect_filled(mark, gui::CornerRadius::same(1.0f), env.theme.accent);
    }
    ctx.set_cursor_icon(gui::output::CursorIcon::Grabbing);
    if (!ctx.input().button_released(PointerButton::Primary))
        return;
    std::optional<wendle_ui::sidebar::LinkDrag> const link = wendle_ui::sidebar::take_link(ctx);
    if (!link)
        return;
    // The inserts below are given no position, so the caret has to be put at the drop first.
    document.set_selection(Selection::caret(p));
    if (link->embed)
        document.insert_block(link->text);
    else
        document.insert(link->text);
    // Typing can then go on right after the drop, without a click into the text.
    gui::request_focus(ctx, gui::Id { id });
    reveal_caret = true;
    ctx.request_repaint();
}

} // namespace wendle_editor
