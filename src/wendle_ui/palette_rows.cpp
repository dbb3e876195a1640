// The palette's rows: the highlight, each kind of row, the pointer over
// them and what they tell assistive technology.

#include <algorithm>
#include <string>

#include "gui/interact.hpp"
#include "wendle_ui/palette_paint.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/icon.hpp"

namespace wendle_ui::palette {

namespace {

    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;
    using gui::accessibility::Role;

    constexpr gui::Sense ROW_CLICKS { true, false, false };

    // Finds the icon by comparing the category against the table entry by entry. The match is
    // whole and case-sensitive, so "Daily notes" gets the calendar while "daily notes" or a
    // category not in the table falls through to the settings icon.
    icons::Icon category_icon(std::string_view category)
    {
        struct Entry {
            std::string_view category;
            icons::Icon icon;
        };
        // The size is part of the type: an eleventh entry does not compile until the 10 is raised.
        static constexpr std::array<Entry, 10> TABLE { {
            { "Note", icons::Icon::Builtin::File },
            { "Tabs", icons::Icon::Builtin::List },
            { "View", icons::Icon::Builtin::Eye },
            { "Edit", icons::Icon::Builtin::Text },
            { "Vault", icons::Icon::Builtin::Vault },
            { "Theme", icons::Icon::Builtin::Appearance },
            { "Format", icons::Icon::Builtin::Text },
            { "Insert", icons::Icon::Builtin::Plus },
            { "Selection", icons::Icon::Builtin::Caret },
            { "Daily notes", icons::Icon::Builtin::Calendar },
        } };
        for (Entry const& e : TABLE)
            if (e.category == category)
                return e.icon;
        return icons::Icon::Settings;
    }

    // Callers give the centre, not a corner. With the usual centre 16 in from the row's left, the
    // 16 by 16 box covers 8 to 24, which leaves 8 clear before a name starting at 32.
    void icon_at(widgets::Kit const& kit, gui::Painter& p, icons::Icon icon, Pos2 centre, gui::Color32 color)
    {
        widgets::paint_icon(kit.theme, p, icon, Rect::from_center_size(centre, { 16.0f, 16.0f }), color);
    }

    /// A short right-aligned text ending at `right`; gives its left edge.
    float right_text(gui::ui::Ui& ui, widgets::Kit const& kit, std::string_view text, float weight, float most,
        float right, float cy, gui::Color32 color)
    {
        // The text is laid out before it is placed, because its left edge follows from its
        // measured width. Callers use the returned edge to stop the name short of this text.
        GalleyRef g = styled_label(ui, kit.fonts, text, 11.5f, weight, most, color, false);
        float const left = right - g->size().x;
        ui.painter().galley({ left, cy - g->size().y / 2.0f }, g, color);
        return left;
    }

    // The visitor that draw_rows hands to std::visit, with one overload for each kind of Item; a
    // new kind without an overload does not compile. It holds references and is built afresh for
    // each row, so it must not outlive that call. The fields are filled by position, so their
    // order matters to draw_rows.
    struct RowPaint {
        gui::ui::Ui& ui;
        widgets::Kit const& kit;
        Rect rect;
        bool selected = false;
        ListView const& view;

        theme::Theme const& theme() const { return kit.theme; }
        float x() const { return rect.min.x; }
        float right() const { return rect.max.x - 10.0f; }
        float cy() const { return rect.center().y; }

        // A colour of the note's own wins over the selected and faint colours, so such an icon
        // looks the same whether or not the row is selected.
        void operator()(item::Note const& row) const
        {
            gui::Painter p = ui.painter();
            gui::Color32 const c = row.color ? *row.color : selected ? theme().accent : theme().text_faint;
            icon_at(kit, p, icons::Icon::File, { x() + 16.0f, cy() }, c);
            float edge = right();
            // Tags are placed from the right edge inwards, so the first tag stands rightmost. With
            // the edge at 390 and a pill 60 wide, it covers 330 to 390 and the next pill ends at
            // 324. The name then gets what is left, less 8.
            for (std::string const& tag : row.tags) {
                std::string const text = "#" + tag;
                // The pill is placed by its left edge, so its width has to be worked out first:
                // the text plus 16. The following edge comes from the rectangle the kit gives
                // back, not from this figure.
                float const w = kit.text_width(ui, text, 11.5f, 560.0f) + 16.0f;
                Rect const pill = kit.pill(ui, text, std::nullopt, edge - w, cy(), widgets::Tone::Tag);
                edge = pill.min.x - 6.0f;
            }
            name_and_detail(ui, kit, x() + 32.0f, edge - 8.0f, cy(), row.name, row.detail, selected, false);
        }

        void operator()(item::Create const& row) const
        {
            gui::Painter p = ui.painter();
            icon_at(kit, p, icons::Icon::Plus, { x() + 16.0f, cy() }, theme().accent);
            std::string const name = "Create \u201c" + row.text + "\u201d";
            name_and_detail(ui, kit, x() + 32.0f, right(), cy(), name, "new note", selected, false);
        }

        void operator()(item::Command const& row) const
        {
            gui::Painter p = ui.painter();
            icon_at(kit, p, category_icon(row.category), { x() + 16.0f, cy() },
                selected ? theme().syntax_keyword : theme().text_faint);
            float end = right();
            // The key hint is drawn first because its left edge decides where the title must stop.
            // Without a shortcut the title may run to the row's full right edge.
            if (row.shortcut)
                end = kit.key_hint(ui, *row.shortcut, right(), cy()) - 8.0f;
            name_and_detail(ui, kit, x() + 32.0f, end, cy(), row.title, row.category, selected, false);
        }

        // Draws two lines in the 44 that row_height gives a hit: the name, detail and count
        // centred 16 down, the snippet centred 33 down. A row starting at 100 has them at 116 and
        // 133 and ends at 144. Changing these offsets means checking row_height too.
        void operator()(item::Hit const& row) const
        {
            gui::Painter p = ui.painter();
            float const line = rect.min.y + 16.0f;
            gui::Color32 const c = row.color ? *row.color : selected ? theme().syntax_function : theme().text_faint;
            icon_at(kit, p, icons::Icon::File, { x() + 16.0f, line }, c);
            std::string const count
                = row.matches == 1 ? std::string("1 match") : std::to_string(row.matches) + " matches";
            float const left = right_text(ui, kit, count, 500.0f, 100.0f, right(), line, theme().text_faint);
            name_and_detail(ui, kit, x() + 32.0f, left - 10.0f, line, row.name, row.detail, selected, false);
            if (!row.snippet)
                return;
            std::string_view const text = *row.snippet;
            std::vector<widgets::Span> spans;
            // How much of the snippet is already in spans. It never goes back and never passes the
            // end of the text, which keeps the bounds of both clamps below in order.
            std::size_t at = 0;
            auto plain = [&](std::size_t to) {
                if (to > at)
                    spans.push_back({ text.substr(at, to - at), theme().text_muted, 420.0f });
            };
            // Cuts the snippet into plain and matched pieces. Ranges are expected in ascending
            // order; clamping trims overlaps and overruns. For a text of 10 with ranges 2 to 5 and
            // 4 to 12, the pieces are plain 0 to 2, matched 2 to 5 and matched 5 to 10. A range
            // lying wholly before `at` becomes empty and adds nothing.
            for (auto [start, stop] : row.ranges) {
                start = std::clamp(start, at, text.size());
                stop = std::clamp(stop, start, text.size());
                plain(start);
                if (stop > start)
                    spans.push_back({ text.substr(start, stop - start), theme().syntax_function, 640.0f });
                at = stop;
            }
            // The plain text after the last match, or the whole snippet when there are no ranges.
            plain(text.size());
            float const width = right() - (x() + 32.0f);
            if (spans.empty() || width <= 0.0f)
                return;
            GalleyRef g = kit.spans(ui, spans, 12.5f, width, 1);
            p.galley({ x() + 32.0f, rect.min.y + 33.0f - g->size().y / 2.0f }, g, theme().text_muted);
        }

        void operator()(item::Choice const& row) const
        {
            gui::Painter p = ui.painter();
            // The highlight is already painted when a row is drawn, so this fill would cover it. A
            // selected row therefore goes without and shows only the highlight.
            if (row.current && !selected)
                p.rect_filled(rect, gui::CornerRadius::same(6.0f), theme::scaled(theme().hover, 0.55f));
            if (row.swatch) {
                auto const& s = *row.swatch;
                // A miniature 28 wide centred 20 in, so it covers 6 to 34 of the row. The strip,
                // the two bars and the dot are placed from its corners and move with it.
                Rect const w = Rect::from_center_size({ x() + 20.0f, cy() }, { 28.0f, 22.0f });
                p.rect_filled(w, gui::CornerRadius::same(6.0f), s[0]);
                p.rect_filled(Rect::from_min_size(w.min, { 8.0f, w.height() }),
                    gui::CornerRadius { 5.0f, 0.0f, 5.0f, 0.0f }, s[1]);
                p.rect_filled(Rect::from_min_size({ w.min.x + 11.0f, w.min.y + 6.0f }, { 12.0f, 2.0f }),
                    gui::CornerRadius {}, s[3]);
                p.rect_filled(Rect::from_min_size({ w.min.x + 11.0f, w.min.y + 11.0f }, { 8.0f, 2.0f }),
                    gui::CornerRadius {}, theme::scaled(s[3], 0.5f));
                p.circle_filled({ w.max.x - 5.0f, w.max.y - 5.0f }, 2.5f, s[2]);
                // The border goes on last so that the fill and the strip do not paint over it.
                p.rect_stroke(w, gui::CornerRadius::same(6.0f), { 1.0f, theme().border }, gui::StrokeKind::Inside);
            } else {
                // The picker may be null, in which case the search icon stands in.
                icons::Icon const icon = view.picker ? view.picker->icon : icons::Icon::Search;
                icon_at(
                    kit, p, icon, { x() + 16.0f, cy() }, row.current || selected ? theme().accent : theme().text_faint);
            }
            float end = right();
            if (row.current)
                end = right_text(ui, kit, "In use", 520.0f, 80.0f, right(), cy(), theme().accent) - 10.0f;
            // The miniature window reaches 34 in; the name keeps clear of it.
            float const from = row.swatch ? x() + 42.0f : x() + 32.0f;
            name_and_detail(ui, kit, from, end, cy(), row.label, row.detail, selected, row.current);
        }
    };

    // True only when this frame's input carries pointer movement. draw_rows needs it so that a
    // pointer resting over the list does not take the highlight back after the selection changes
    // by other means.
    bool pointer_moved(gui::Context& ctx)
    {
        Vec2 const d = ctx.input().pointer.delta;
        return d.x != 0.0f || d.y != 0.0f;
    }

} // namespace

gui::Color32 accent_of(theme::Theme const& theme, Mode mode)
{
    switch (mode) {
    case Mode::Notes:
        return theme.accent;
    case Mode::Text:
        return theme.syntax_function;
    case Mode::Tags:
        return theme.tag;
    case Mode::Commands:
        return theme.syntax_keyword;
    }
    // Reached only by a value outside the four modes, which gets the notes colour.
    return theme.accent;
}

icons::Icon icon_of(Mode mode)
{
    switch (mode) {
    case Mode::Notes:
        return icons::Icon::File;
    case Mode::Text:
        return icons::Icon::Text;
    case Mode::Tags:
        return icons::Icon::Tag;
    case Mode::Commands:
        return icons::Icon::Keyboard;
    }
    return icons::Icon::File;
}

float row_height(Item const& row)
{
    return std::holds_alternative<item::Hit>(row) ? 44.0f : 28.0f;
}

// Built from the index in the whole list, not the place in the visible window, so scrolling does
// not change a row's id. Filtering can: the id belongs to the position, not to the item.
gui::Id row_id(std::size_t index)
{
    return gui::id::child(gui::id::make("palette-row"), static_cast<std::uint64_t>(index));
}

// The name gets the room first and the detail takes the rest. From 32 to 390 the room is 358; a
// name 200 wide leaves 158, so the detail starts at 242 and is given 148. When 48 or less is left,
// the detail is dropped.
void name_and_detail(gui::ui::Ui& ui, widgets::Kit const& kit, float x, float right, float cy, std::string_view name,
    std::string_view detail, bool selected, bool current)
{
    theme::Theme const& theme = kit.theme;
    // Tags or a shortcut can push `right` past `x`; the floor of 1 keeps the layout width
    // positive.
    float const room = std::max(right - x, 1.0f);
    gui::Color32 const ink = selected || current ? theme.heading : theme.text;
    GalleyRef n = styled_label(ui, kit.fonts, name, 14.0f, current ? 600.0f : 520.0f, room, ink, false);
    gui::Painter p = ui.painter();
    p.galley({ x, cy - n->size().y / 2.0f }, n, ink);
    float const left = room - n->size().x;
    if (detail.empty() || left <= 48.0f)
        return;
    GalleyRef d = styled_label(ui, kit.fonts, detail, 12.0f, 450.0f, left - 10.0f, theme.text_faint, false);
    p.galley({ x + n->size().x + 10.0f, cy - d->size().y / 2.0f }, d, theme.text_faint);
}

// Called for every visible row in each pass, so it returns before building any strings when
// nothing is listening.
void describe_item(gui::Context& ctx, gui::Id id, Item const& row, bool selected)
{
    if (!gui::accessibility_listening(ctx))
        return;
    std::string label;
    std::string_view detail;
    // Declared outside the visitor because `detail` may point into it, and `detail` is still read
    // after the visit ends.
    std::string found;
    std::visit(
        [&](auto const& r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, item::Hit>) {
                // The line that matched and how often, as the row shows them.
                label = r.name;
                // Joins the parts as sentences without doubling a full stop: "Work", "Call Sam."
                // and "3 matches" become "Work. Call Sam. 3 matches". An empty first part leaves
                // no separator behind.
                auto then = [&](std::string const& more) {
                    if (!found.empty())
                        found += found.back() == '.' ? " " : ". ";
                    found += more;
                };
                then(r.detail);
                if (r.snippet)
                    then(*r.snippet);
                // A single match is not spoken, though the painted row does show "1 match".
                if (r.matches > 1)
                    then(std::to_string(r.matches) + " matches");
                // The view is taken only after the last append, since growing the string could
                // move its storage.
                detail = found;
            } else if constexpr (std::is_same_v<T, item::Note>) {
                label = r.name;
                detail = r.detail;
            } else if constexpr (std::is_same_v<T, item::Create>) {
                label = "Create " + r.text;
            } else if constexpr (std::is_same_v<T, item::Command>) {
                label = r.title;
                detail = r.category;
            } else {
                label = r.label;
                detail = r.detail;
            }
        },
        row);
    gui::describe_as(ctx, id, Role::ListBoxOption, label, selected);
    gui::name(ctx, id, label, detail);
}

// The cursor is read before any row is allocated, since allocating moves it, and the highlight is
// painted before the rows so that it lies beneath them. Indices run over the whole list, so
// `view.end` must not exceed the size of `view.rows`.
std::optional<std::size_t> draw_rows(gui::ui::Ui& ui, widgets::Kit const& kit, Palette& palette, ListView const& view)
{
    gui::Context& ctx = ui.ctx();
    float const width = ui.available_width();
    float const top = ui.cursor().y;
    float const x = ui.cursor().x;

    // A selection scrolled out of the window gets no highlight. The test also keeps the row
    // lookups below within the window.
    if (palette.selected >= view.first && palette.selected < view.end) {
        float offset = 0.0f;
        // Rows differ in height, so the offset is summed. With `first` 2, row 5 selected and only
        // row 2 a hit, it is 44 + 28 + 28 = 100. The sum has no gaps, so it matches the rows only
        // while allocation adds none between them.
        for (std::size_t i = view.first; i < palette.selected; ++i)
            offset += row_height(view.rows[i]);
        // The offset from the list's top is animated, not the screen position, so moving the panel
        // does not set the highlight sliding. The height is not animated and changes at once.
        float const y = gui::animate_value(ctx, gui::id::make("palette-selection"), offset, 0.09f);
        Rect const mark = Rect::from_min_size({ x, top + y }, { width, row_height(view.rows[palette.selected]) });
        gui::Painter p = ui.painter();
        p.rect_filled(mark, gui::CornerRadius {}, theme::scaled(view.accent, 0.14f));
        p.rect_filled(Rect::from_min_size(mark.min, { 2.0f, mark.height() }), gui::CornerRadius {}, view.accent);
    }

    std::optional<std::size_t> clicked;
    bool const moved = pointer_moved(ctx);
    for (std::size_t i = view.first; i < view.end; ++i) {
        Item const& row = view.rows[i];
        Rect const rect = ui.allocate_space({ width, row_height(row) });
        gui::Id const id = row_id(i);
        gui::Response r = ui.interact(rect, id, ROW_CLICKS);
        bool const selected = i == palette.selected;
        describe_item(ctx, id, row, selected);
        std::visit(RowPaint { ui, kit, rect, selected, view }, row);
        if (r.hovered) {
            ctx.set_cursor_icon(gui::output::CursorIcon::PointingHand);
            // Hovering alone is not enough; the pointer must have moved. The highlight for this
            // pass is already painted, so it follows on the next one.
            if (moved) {
                palette.selected = i;
                palette.preview_due = false;
            }
        }
        // The index is only reported, and counts from the start of the whole list; acting on it is
        // left to the caller.
        if (r.clicked())
            clicked = i;
    }
    return clicked;
}

} // namespace wendle_ui::palette
