// The palette's window: keys, placement and opening, the dimmed backdrop,
// the panel with its query row and mode pills, and the action of the frame.
// The rows themselves are painted in palette_rows.cpp.

#include <algorithm>
#include <cmath>

#include "gui/area.hpp"
#include "gui/interact.hpp"
#include "gui/text_edit.hpp"
#include "wendle_shared/ascii.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/palette.hpp"
#include "wendle_ui/palette_paint.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/titlebar.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/modal.hpp"
#include "wendle_ui/widgets/notice.hpp"
#include "wendle_ui/widgets/picking.hpp"

namespace wendle_ui::palette {

namespace {

    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;
    using gui::accessibility::Role;

    constexpr float CENTRED_WIDTH = 620.0f;
    constexpr float CENTRED_QUERY = 40.0f;
    constexpr float PILL_ROW = 40.0f;
    constexpr float RULE_ROW = 9.0f;
    constexpr float CAPTION_ROW = 28.0f;
    constexpr float GAP = 4.0f;
    /// Above and below the empty state, as the kit sets one in a column.
    constexpr float EMPTY_PAD = 20.0f;
    // The number of choices drawn at once for a picker. The scrolling in top_for counts with
    // MOST_ROWS, so the two must stay equal: with a smaller number here the highlight could sit
    // below the last row drawn.
    constexpr std::size_t SHOWN = 10;
    constexpr double OPENING = 0.16;
    constexpr gui::Sense CLICKS { true, false, false };

    // Kept in the order of the enum, because mode_pills finds the current mode's pill by using the
    // mode's number as an index.
    constexpr std::array<Mode, 4> MODES { Mode::Notes, Mode::Text, Mode::Tags, Mode::Commands };

    // The one id of the query's editor. The field, its focus and stored selection, and the
    // accessibility link that show makes to the highlighted row all have to name the same widget.
    gui::Id field_id()
    {
        return gui::id::make("palette-query");
    }

    // Both texts are views, which is enough because empty_state fills them from string literals.
    struct Empty {
        std::string_view title;
        std::string_view message;
    };

    // Chooses the words shown when the list has no rows. A picker is tested first because its
    // query has no mode marks: a "/" typed there is plain text, though mode_of would call it Text.
    Empty empty_state(Palette const& palette, Mode mode, Sources const& sources)
    {
        if (palette.picker)
            return { "Nothing matches", "Try fewer letters, or another word for it." };
        switch (mode) {
        case Mode::Notes:
            return { "No notes yet", "Type a name and press Enter to create one." };
        case Mode::Text:
            // Tested before the query, so that while the corpus is still being read an empty
            // result is not reported as a failed search.
            if (sources.reading)
                return { "Reading your notes", "Text search is ready in a moment." };
            // Text mode means the query starts with "/", so dropping one byte is in range. Both
            // "/" and "/  " give the help on search syntax; "/foo" goes on to the message about no
            // match.
            if (wendle_shared::utf8::trim(palette.query.substr(1)).empty())
                return { "Search inside every note",
                    "Words and \"phrases\", and to narrow: path:folder, tag:name, -word, /pattern/." };
            return { "Nothing matches", "No note has that in its text." };
        case Mode::Tags:
            return { "No notes with that tag", "Try another tag, or leave it off to see every note." };
        case Mode::Commands:
            return { "No command matches", "Try fewer letters, or another word for it." };
        }
        return {};
    }

    // The line over the rows, or none. It appears only before something is searched for: with an
    // empty query for a picker or for Notes, and with nothing but white space after the ">" for
    // Commands. Text and Tags have none.
    std::optional<std::string> caption_of(Palette const& palette, Mode mode, Sources const& sources)
    {
        if (palette.picker) {
            if (palette.query.empty() && !palette.picker->title.empty())
                return wendle_shared::ascii::upper(palette.picker->title);
            return std::nullopt;
        }
        // Without recent files the notes stand in plain tree order, so the caption would not fit
        // them.
        if (mode == Mode::Notes && palette.query.empty() && !sources.recent_files.empty())
            return "RECENT";
        if (mode == Mode::Commands && wendle_shared::utf8::trim(palette.query.substr(1)).empty())
            return "COMMANDS";
        return std::nullopt;
    }

} // namespace

float eased(double seconds)
{
    // Clamped at both ends, so a frame long after the opening still gives exactly 1 and show stops
    // asking for repaints. Halfway, at 0.08 s, t is 0.5 and the result is 1 - 0.125 = 0.875.
    double const t = std::clamp(seconds / OPENING, 0.0, 1.0);
    double const rest = 1.0 - t;
    return static_cast<float>(1.0 - rest * rest * rest);
}

Placement placement(Rect const& content, float eased, std::optional<std::pair<Rect, Rect>> const& search_field)
{
    Placement p;
    // The second rectangle of the pair sets the position, width and query height, so the query row
    // covers it exactly. The opening progress does not move an anchored panel; it still fades in
    // through the opacity set in show.
    if (search_field) {
        Rect const& field = search_field->second;
        p.pos = field.min;
        p.width = field.width();
        p.query_height = field.height();
        p.radii = { 7, 7, 8, 8 };
        p.anchored = true;
        return p;
    }
    // The panel sits 14% down the content but at least 56 below its top, which takes over under a
    // height of 400. It also rises 10 while opening: over a content 1000 high starting at 0, top
    // goes from 150 to 140.
    float const top = content.min.y + std::max(0.14f * content.height(), 56.0f) + (1.0f - eased) * 10.0f;
    p.pos = { content.center().x - CENTRED_WIDTH / 2.0f, top };
    p.width = CENTRED_WIDTH;
    p.query_height = CENTRED_QUERY;
    return p;
}

// Carries the searched text over to another mode. From Text to Commands "/foo" becomes "> foo",
// from Text to Tags "#foo", and to Notes just "foo".
std::string switched(std::string_view query, Mode from, Mode to)
{
    std::string_view rest = query;
    std::string_view const old = prefix_of(from);
    // The old mark is removed only if it is really there, since the mode is passed separately from
    // the query. The spaces after it go too, so that switching back and forth does not pile them
    // up.
    if (!old.empty() && rest.starts_with(old))
        rest.remove_prefix(old.size());
    rest = wendle_shared::utf8::trim_start(rest);
    switch (to) {
    case Mode::Notes:
        return std::string(rest);
    case Mode::Tags:
        // No space follows "#", because split_tag reads the tag from the very first character
        // after the mark.
        return "#" + std::string(rest);
    case Mode::Text:
    case Mode::Commands:
        return std::string(prefix_of(to)) + " " + std::string(rest);
    }
    return std::string(rest);
}

// Draws the query row and runs the editor on palette.query in place. The order matters: focus and
// the select-all key are dealt with before the editor is shown, and the caret is corrected after
// it.
bool query_field(gui::ui::Ui& ui, Palette& palette, Mode mode, gui::Color32 accent, float height,
    widgets::Kit const& kit, std::string_view hint, icons::Icon icon)
{
    gui::Context& ctx = ui.ctx();
    theme::Theme const& theme = kit.theme;
    Rect const row = ui.allocate_space({ ui.available_width(), height });
    float const cy = row.center().y;
    gui::Painter p = ui.painter();
    p.rect_filled(row, gui::CornerRadius { 7.0f, 7.0f, 0.0f, 0.0f }, theme::scaled(theme.active, 0.5f));
    widgets::paint_icon(theme, p, icon, Rect::from_center_size({ row.min.x + 16.0f, cy }, { 14.0f, 14.0f }), accent);

    Rect const text { { row.min.x + 30.0f, row.min.y }, { row.max.x - 10.0f, row.max.y } };
    gui::Id const id = field_id();
    // Runs on the first frame and again after mode_pills clears the flag. The caret is stored at
    // the end of the query, so a query that was rewritten or already filled can be typed on at
    // once.
    if (!palette.focused) {
        gui::request_focus(ctx, id);
        gui::text_edit::State state = gui::text_edit::State::load(ctx, id).value_or(gui::text_edit::State {});
        state.selection = gui::text_edit::Selection::at(gui::text_edit::char_count(palette.query));
        state.store(ctx, id);
        palette.focused = true;
    }
    // A mode's mark counts as text, so the hint goes as soon as "/" is typed. It has the size and
    // weight of the editor's own text.
    if (palette.query.empty() && !hint.empty()) {
        GalleyRef h = styled_label(ui, kit.fonts, hint, 13.5f, 450.0f, text.width(), theme.text_faint, false);
        p.galley({ text.min.x, cy - h->size().y / 2.0f }, h, theme.text_faint);
    }
    // Select all takes what follows the mode's mark ("/ ", ">", "#"), so the
    // text typed over it searches in the same mode.
    if (std::string_view const mark = prefix_of(mode); !palette.picker && !mark.empty() && gui::has_focus(ctx, id)) {
        gui::Modifiers command;
        command.command = true;
        // Consumed here so that the editor shown below does not also handle the key and select the
        // mark as well.
        if (gui::consume_key(ctx, command, gui::Key::A)) {
            // This counts bytes while the end of the selection counts characters. The two agree
            // here because the mark and the skipped spaces take one byte each. For "/  foo" it
            // moves from 1 to 3, and the selection is 3 to 6.
            std::size_t from = mark.size();
            while (from < palette.query.size() && palette.query[from] == ' ')
                ++from;
            gui::text_edit::State state = gui::text_edit::State::load(ctx, id).value_or(gui::text_edit::State {});
            state.selection = { from, gui::text_edit::char_count(palette.query) };
            state.store(ctx, id);
        }
    }
    fonts::FontSet::Pick const pick = kit.fonts.family(false, 450.0f);
    gui::TextFormat format;
    format.font_id = { 13.5f, pick.family };
    format.weight = 450.0f;
    if (kit.fonts.has_size_axis)
        format.optical_size = 13.5f;
    format.color = theme.heading;
    gui::Response r = gui::TextEdit(palette.query, id).format(format).show(ui, text).response;
    if (r.gained_focus) {
        // The editor selects everything when the keyboard brings it the
        // focus; the palette keeps what was typed and goes on after it.
        gui::text_edit::State state = gui::text_edit::State::load(ctx, id).value_or(gui::text_edit::State {});
        state.selection = gui::text_edit::Selection::at(gui::text_edit::char_count(palette.query));
        state.store(ctx, id);
    }
    // Names the field for assistive tools with its hint, unless the node already has a label.
    if (gui::accessibility::Node* node = gui::access_node(ctx, id); node && node->label.empty())
        node->label = std::string(hint);
    if (!r.changed())
        return false;
    // The old highlight belongs to the old list, so a changed query starts again at the first row.
    // Marking a preview as due lets a picker follow the typing as it follows the keys.
    palette.selected = 0;
    palette.preview_due = true;
    return true;
}

// Works in three passes: measure the pills, paint the control and the sliding mark, then handle
// and paint each pill on top. The measuring comes first because the control's width is the sum of
// the pills.
void mode_pills(gui::ui::Ui& ui, Palette& palette, Mode mode, gui::Color32 accent, widgets::Kit const& kit)
{
    gui::Context& ctx = ui.ctx();
    theme::Theme const& theme = kit.theme;
    Rect const row = ui.allocate_space({ ui.available_width(), PILL_ROW });
    float const cy = row.center().y;

    std::array<float, 4> label_w {};
    std::array<float, 4> cap_w {};
    std::array<float, 4> width {};
    float total = 0.0f;
    for (std::size_t i = 0; i < MODES.size(); ++i) {
        Mode const m = MODES[i];
        // Measured with the weight it is drawn in, heavier for the current mode, and cut at the
        // same 120 that is given to styled_label. A difference between the two would let a label
        // run into its key hint.
        label_w[i] = std::min(kit.text_width(ui, label_of(m), 12.5f, m == mode ? 600.0f : 500.0f), 120.0f);
        if (m == Mode::Notes) {
            width[i] = label_w[i] + 27.0f + 11.0f;
        } else {
            cap_w[i] = std::min(kit.text_width(ui, prefix_of(m), 11.5f, 560.0f), 180.0f);
            // 27 is the room for the icon before the label. The 28 is split around the hint below:
            // 7 before it, 12 inside it and 9 left to the pill's edge. Notes has no mark and ends
            // 11 after its label.
            width[i] = label_w[i] + 27.0f + cap_w[i] + 28.0f;
        }
        total += width[i];
    }
    // Three gaps of 2 lie between the four pills, and 3 is left inside each end, which makes the
    // 6. The loop that places the pills uses the same numbers.
    Rect const control = Rect::from_min_size(
        { row.min.x + 4.0f, cy - 15.0f }, { total + 2.0f * static_cast<float>(MODES.size() - 1) + 6.0f, 30.0f });
    gui::Painter p = ui.painter();
    p.rect_filled(control, gui::CornerRadius::same(9.0f), theme.bg);
    p.rect_stroke(control, gui::CornerRadius::same(9.0f), { 1.0f, theme.border }, gui::StrokeKind::Inside);

    std::array<Rect, 4> pills {};
    float x = control.min.x + 3.0f;
    for (std::size_t i = 0; i < MODES.size(); ++i) {
        pills[i] = Rect({ x, control.min.y + 3.0f }, { x + width[i], control.max.y - 3.0f });
        x += width[i] + 2.0f;
    }
    // Relies on MODES having the order of the enum.
    Rect const& now = pills[static_cast<std::size_t>(mode)];
    // The two edges are animated separately, so the mark changes its width while it slides between
    // pills of different sizes. It is painted before the labels and so stays beneath them.
    float const left = gui::animate_value(ctx, gui::id::make("palette-mode-left"), now.min.x, 0.12f);
    float const right = gui::animate_value(ctx, gui::id::make("palette-mode-right"), now.max.x, 0.12f);
    Rect const mark({ left, now.min.y }, { right, now.max.y });
    p.rect_filled(mark, gui::CornerRadius::same(6.0f), theme::scaled(accent, 0.16f));
    p.rect_stroke(mark, gui::CornerRadius::same(6.0f), { 1.0f, theme::scaled(accent, 0.35f) }, gui::StrokeKind::Inside);

    std::optional<Mode> clicked;
    for (std::size_t i = 0; i < MODES.size(); ++i) {
        Mode const m = MODES[i];
        bool const current = m == mode;
        Rect const& pill = pills[i];
        gui::Id const id = gui::id::child(gui::id::make("palette-mode"), label_of(m));
        gui::Response r = ui.interact(pill, id, CLICKS);
        widgets::describe(r, Role::RadioButton, current, label_of(m));
        if (r.hovered)
            ctx.set_cursor_icon(gui::output::CursorIcon::PointingHand);
        // The current pill gets no hover fill, which would cover the mark painted under it.
        if (r.hovered && !current)
            p.rect_filled(pill, gui::CornerRadius::same(6.0f), theme.hover);
        gui::Color32 const ink = current ? accent : r.hovered ? theme.text : theme.text_muted;
        widgets::paint_icon(
            theme, p, icon_of(m), Rect::from_center_size({ pill.min.x + 15.0f, cy }, { 14.0f, 14.0f }), ink);
        GalleyRef label
            = styled_label(ui, kit.fonts, label_of(m), 12.5f, current ? 600.0f : 500.0f, 120.0f, ink, false);
        p.galley({ pill.min.x + 27.0f, cy - label->size().y / 2.0f }, label, ink);
        if (m != Mode::Notes)
            kit.key_hint(ui, prefix_of(m), pill.min.x + 27.0f + label_w[i] + 7.0f + cap_w[i] + 12.0f, cy);
        if (r.clicked())
            clicked = m;
    }
    if (!clicked)
        return;
    // The click took the keyboard from the field; it goes back there, with
    // the caret at the end, whether or not the mode changed.
    palette.focused = false;
    // A click on the current mode leaves the query and the highlight alone. Otherwise the rows on
    // screen still belong to the old query, and the repaint brings those of the new one.
    if (*clicked != mode) {
        palette.query = switched(palette.query, mode, *clicked);
        palette.selected = 0;
        ctx.request_repaint();
    }
}

// Runs one frame in a fixed order: list the rows, take the keys, place and paint the panel, then
// let the field and pills change the query. Keys therefore act on the rows listed in this frame,
// and a changed query shows its rows in the next. A key that closes or picks returns before
// anything is painted.
std::optional<Action> show(gui::Context& ctx, Palette& palette, Sources const& sources)
{
    widgets::Kit const& kit = sources.kit;
    theme::Theme const& theme = kit.theme;

    // 1. Opening.
    double const now = ctx.input().time;
    if (!palette.opened_at)
        palette.opened_at = now;
    // Drives the panel's rise, its opacity and the backdrop's dimming alike. Repaints are
    // requested until it reaches 1, as no input may arrive to bring the next frame.
    float const e = eased(now - *palette.opened_at);
    if (e < 1.0f)
        ctx.request_repaint();

    // 2. Rows.
    std::vector<Item> scratch;
    // Refers either to scratch or to the cache inside palette. Nothing below rebuilds that cache,
    // so the list stays valid for the whole frame even when the field changes the query.
    std::vector<Item> const& list = rows(palette, sources, scratch);
    std::size_t const count = list.size();
    Picker const* picker = palette.picker ? &*palette.picker : nullptr;
    // Read from the query even for a picker, where it means nothing; that is why the accent, icon,
    // caption and pills each look at picker first.
    Mode const mode = mode_of(palette.query);
    gui::Color32 const accent = picker ? theme.accent : accent_of(theme, mode);
    icons::Icon const icon = picker ? picker->icon : icon_of(mode);

    // 3. Keys, before the field can see them.
    widgets::Picking const keys = widgets::picking(ctx, palette.selected, count);
    if (keys.cancelled)
        return action::Close {};
    // The bound matters with an empty list, where there is no row to act on and the key is let
    // through without an action.
    if (keys.picked && keys.index < count)
        return action_of(list[keys.index], picker);
    palette.selected = keys.index;
    if (keys.moved)
        palette.preview_due = true;
    // Worked out after the highlight has moved, so that the highlighted choice is among the rows
    // drawn in this same frame.
    palette.top = top_for(palette.top, palette.selected, count);

    // 4. Placement.
    Placement const place = placement(ctx.screen_rect(), e, titlebar::search_at(ctx));

    // 5. Backdrop: when anchored it dims nothing but still takes the clicks outside.
    std::optional<Action> result;
    if (widgets::backdrop_in(ctx, "palette-backdrop", theme, gui::Order::Middle, place.anchored ? 0.0f : 0.83f * e))
        result = action::Close {};

    // 6. The panel.
    std::size_t const first = picker ? palette.top : 0;
    std::size_t const end = picker ? std::min(count, palette.top + SHOWN) : count;
    std::optional<std::string> const caption = count > 0 ? caption_of(palette, mode, sources) : std::nullopt;
    Empty const empty = empty_state(palette, mode, sources);
    std::optional<widgets::EmptyState> const blank = count == 0
        ? std::optional(widgets::EmptyState { kit, icon, empty.title, empty.message, std::nullopt, accent })
        : std::nullopt;

    // The id also names the layer of the inner Ui and is the parent of the card's and content's
    // ids.
    gui::Id const area_id = gui::id::make("palette");
    gui::Area(area_id)
        .order(gui::Order::Foreground)
        .fixed_pos(place.pos)
        .constrain(false)
        .show(ctx, [&](gui::Painter& painter, Rect rect) -> Vec2 {
            // The height is not known yet, so the region is simply made tall; the panel's real
            // size is what the closure returns.
            Rect const bounds = Rect::from_min_size(rect.min, { place.width, 4000.0f });
            gui::ui::Ui ui(ctx, { gui::Order::Foreground, area_id }, gui::id::child(area_id, "content"), bounds);
            // With any spacing added between items, the parts would take more room than the height
            // summed below.
            ui.set_item_spacing({ 0.0f, 0.0f });
            ui.multiply_opacity(e);

            // The sum must match what is laid out further down, since the frame is painted from it
            // before its contents. For Notes in the centre with no caption it is 40 + 40 + 9, then
            // the rows, then a gap of 4.
            float height = place.query_height + (picker ? 0.0f : PILL_ROW) + RULE_ROW;
            if (caption)
                height += GAP + CAPTION_ROW;
            std::optional<widgets::LaidEmptyState> laid;
            if (blank) {
                laid = blank->laid(ui, place.width);
                height += laid->height + 2.0f * EMPTY_PAD;
            } else {
                for (std::size_t i = first; i < end; ++i)
                    height += row_height(list[i]);
            }
            height += GAP;
            // Built from the full height, and used for the click-catching card, the clip and the
            // painted frame.
            Rect const panel = Rect::from_min_size(rect.min, { place.width, height });

            // The panel's own parts swallow the clicks that miss its widgets.
            ui.interact(panel, gui::id::child(area_id, "card"), CLICKS);
            // Clipped nearer than its shadow reaches, the shadow below a short
            // list ended in a hard grey edge.
            float const reach = theme.shadow_for(2).reach();
            gui::Painter frame_painter = painter.with_clip_rect(panel.expand(std::max(32.0f, reach)));
            frame_painter.multiply_opacity(e);
            theme.popup_rounded(2, theme.raised, place.radii, 0).paint(frame_painter, panel);

            std::string_view const hint = picker ? std::string_view(picker->placeholder) : "Search notes and commands";
            // The rows were listed before the keys reached the field: those
            // of what it holds now come with the next frame, which keys that
            // all came at once won't bring.
            if (query_field(ui, palette, mode, accent, place.query_height, kit, hint, icon))
                ctx.request_repaint();
            if (!picker)
                mode_pills(ui, palette, mode, accent, kit);
            kit.rule(ui, 0.0f);
            if (caption) {
                ui.add_space(GAP);
                kit.caption_inset(ui, *caption, 12.0f);
            }
            if (laid) {
                Rect const room = ui.allocate_space({ place.width, laid->height + 2.0f * EMPTY_PAD });
                blank->paint(ui, *laid, room.center().x, room.min.y + EMPTY_PAD);
            } else {
                ListView view { list, first, end, picker, accent };
                // The index given back counts in the whole list, not from the first row drawn. A
                // clicked row replaces a Close that the backdrop may have set.
                if (std::optional<std::size_t> clicked = draw_rows(ui, kit, palette, view))
                    result = action_of(list[*clicked], picker);
            }
            ui.add_space(GAP);

            // The keyboard stays in the field while the highlight moves, so the field's node
            // points to the highlighted row. The link is dropped when that row is not drawn, as
            // with an empty list.
            if (gui::accessibility::Node* node = gui::access_node(ctx, field_id())) {
                if (palette.selected >= first && palette.selected < end)
                    node->active_descendant = gui::accessibility::NodeId { row_id(palette.selected).value };
                else
                    node->active_descendant.reset();
            }
            return panel.size();
        });

    // 7. A preview, only in a frame that asks for nothing else.
    if (!result)
        result = preview(palette, list);
    return result;
}

} // namespace wendle_ui::palette
