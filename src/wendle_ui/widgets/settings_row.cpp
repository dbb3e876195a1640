// Settings rows, group lines and the flow of their pills.

#include "wendle_ui/widgets/settings_row.hpp"

#include <algorithm>

#include "gui/interact.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/icon.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;

    // `area` is the right-hand part of `row` and has its full height; callers centre their control
    // in it.
    struct Laid {
        Rect row;
        Rect area;
    };

    // The row with its tile, label and description; the control area is the
    // row's right end, `control_width` wide.
    Laid settings_row(Kit const& kit, gui::ui::Ui& ui, icons::Icon icon, std::string_view label, float control_width,
        std::string_view description)
    {
        theme::Theme const& t = kit.theme;
        // The text starts 46 in, after the 32 wide tile and a gap of 14, and stops 10 before the
        // control. A row 400 wide with a control of 96 leaves it 248.
        float avail = ui.available_width();
        // The text keeps a readable column even where that runs under the control.
        float text_width = std::max(avail - 46.0f - control_width - 10.0f, 80.0f);
        GalleyRef name = styled_label(ui, kit.fonts, label, 14.0f, 500.0f, text_width, t.text, false);
        GalleyRef about = description.empty() ? nullptr : paragraph(ui, description, 12.5f, text_width, t.text_faint);
        float text_height = name->size().y + (about ? about->size().y + 3.0f : 0.0f);
        // Allocated only once the text is measured, since a description that wraps makes the row
        // taller. The text gets 12 above and below, and a row is at least 60 high.
        Rect row = ui.allocate_space({ avail, std::max(text_height + 24.0f, 60.0f) });
        float cy = row.center().y;

        gui::Painter p = ui.painter();
        p.hline(row.min.x, row.max.x, row.max.y - 0.5f, { 1.0f, t.border });
        Rect tile = Rect::from_min_size({ row.min.x, cy - 16.0f }, { 32.0f, 32.0f });
        p.rect_filled(tile, gui::CornerRadius::same(9), t.hover);
        paint_icon(t, p, icon, tile, t.text_muted);
        float top = cy - text_height / 2.0f;
        p.galley({ row.min.x + 46.0f, top }, name, t.text);
        if (about)
            p.galley({ row.min.x + 46.0f, top + name->size().y + 3.0f }, about, t.text_faint);

        Rect area({ row.max.x - control_width, row.min.y }, row.max);
        // The control drawn next stands for the row: the keyboard reaching it
        // shows the label and description too.
        ui.ctx().ui_state().sight_row(row);
        // Comes before the caller draws its control, which is what takes the offered name;
        // open_row takes it itself through describe.
        offer_row_name(ui.ctx(), area, label, description);
        return { row, area };
    }

} // namespace

// The caller should draw its control in the returned rectangle straight away, before another row
// offers its own name.
Rect Kit::row_with(
    gui::ui::Ui& ui, icons::Icon icon, std::string_view label, float control_width, std::string_view description) const
{
    return settings_row(*this, ui, icon, label, control_width, description).area;
}

bool Kit::button_row(gui::ui::Ui& ui, icons::Icon icon, std::string_view label, std::string_view description,
    std::string_view button_text) const
{
    // Measured at weight 600 though drawn at 500: a little room to spare.
    float text
        = styled_label(ui, fonts, button_text, 13.0f, 600.0f, 400.0f, gui::galley::PLACEHOLDER_COLOR, false)->size().x;
    float width = std::max(text + 28.0f, 96.0f);
    Rect area = row_with(ui, icon, label, width, description);
    Rect button({ area.max.x - width, area.center().y - 15.0f }, { area.max.x, area.center().y + 15.0f });
    // The id is built from the label alone, so two button rows on screen together need different
    // labels to be told apart.
    gui::Id id = gui::id::child(gui::id::make("button-row"), label);
    return button_with(ui, button, id, std::nullopt, button_text, ButtonStyle::Plain).clicked();
}

// The whole row is one button. Beyond `control_width` it sets aside 26 at the right for the
// chevron and returns the space left of that, along with the row's response.
OpenRow Kit::open_row(gui::ui::Ui& ui, gui::Id id, icons::Icon icon, std::string_view label, float control_width,
    std::string_view description) const
{
    // The hover fill is known only after the row is drawn, but lies under it.
    gui::Painter p = ui.painter();
    // An empty shape holds the place in the paint order. If the row turns out to be hovered, it is
    // replaced by the fill, which then lies beneath the text painted after it.
    std::size_t slot = p.add(gui::Shape {});
    Laid laid = settings_row(*this, ui, icon, label, control_width + 26.0f, description);
    Rect row = laid.row;
    gui::Response r = ui.interact(row, id, gui::Sense::click_only());
    // The row offered its name just now, so its own node takes it.
    describe(r, gui::accessibility::Role::Button, std::nullopt, label);
    Color32 chevron = theme.text_faint;
    if (r.hovered) {
        // Reaches 8 past the row on both sides but stops 1 short of its top and bottom, which
        // leaves the dividing line uncovered.
        Rect lit({ row.min.x - 8.0f, row.min.y + 1.0f }, { row.max.x + 8.0f, row.max.y - 1.0f });
        p.set(slot, gui::Shape::rect_filled(lit, gui::CornerRadius::same(9), theme::scaled(theme.hover, 0.45f)));
        chevron = theme.text_muted;
        ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
    }
    paint_icon(theme, p, icons::Icon::ChevronRight,
        Rect::from_center_size({ row.max.x - 8.0f, row.center().y }, { 12.0f, 12.0f }), chevron);
    return { Rect({ row.max.x - control_width - 26.0f, row.min.y }, { row.max.x - 26.0f, row.max.y }), r };
}

// Measures without painting, so that group_line can know its height before it allocates. Offsets
// count from the flow's top left. Pills 80, 90 and 60 wide in a width of 180 land at (0, 0), (86,
// 0) and (0, 26), and the height is 46.
PillFlow Kit::pill_flow(gui::ui::Ui const& ui, std::span<RowPill const> pills, float max_width) const
{
    PillFlow flow;
    float x = 0.0f;
    float y = 0.0f;
    for (RowPill const& pill : pills) {
        float width
            = styled_label(ui, fonts, pill.text, 11.5f, 560.0f, 300.0f, gui::galley::PLACEHOLDER_COLOR, false)->size().x
            + 16.0f;
        // The test on `x` keeps a pill wider than the whole line from leaving an empty line before
        // it. The step of 26 is a pill's height of 20 and a gap of 6.
        if (x > 0.0f && x + width > max_width) {
            y += 26.0f;
            x = 0.0f;
        }
        flow.offsets.push_back({ x, y });
        x += width + 6.0f;
    }
    flow.height = pills.empty() ? 0.0f : y + 20.0f;
    return flow;
}

// Measures value, text and pills first, allocates the line, then paints. It takes clicks only when
// it opens something or is a link; otherwise it senses hover and is not described as a button.
gui::Response Kit::group_line(gui::ui::Ui& ui, GroupLine const& line) const
{
    float avail = ui.available_width();
    float chevron = line.opens ? 22.0f : 0.0f;
    GalleyRef value;
    float value_space = 0.0f;
    if (line.value) {
        // Held to 45 percent of the width, so a long value is cut before it crowds out the text.
        value = styled_label(ui, fonts, *line.value, 12.0f, 450.0f, 0.45f * avail, theme.text_faint, false);
        value_space = value->size().x + 16.0f;
    }
    float text_width = std::max(avail - 42.0f - 14.0f - value_space - chevron, 60.0f);
    gui::Color32 text_color = line.link ? theme.accent : theme.text;
    GalleyRef text = paragraph(ui, line.text, 13.0f, text_width, text_color);
    PillFlow flow = pill_flow(ui, line.pills, text_width);
    float block = text->size().y + (line.pills.empty() ? 0.0f : flow.height + 8.0f);
    float height = std::max(block + 20.0f, 40.0f);
    // Content above this line in its region: the line is not the first.
    bool separated = ui.cursor().y - ui.max_rect().min.y > 4.5f;
    bool clickable = line.opens || line.link;
    auto [rect, r]
        = ui.allocate_exact_size({ avail, height }, clickable ? gui::Sense::click_only() : gui::Sense::hover());

    gui::Painter p = ui.painter();
    if (separated)
        p.hline(rect.min.x + 42.0f, rect.max.x - 14.0f, rect.min.y, { 1.0f, theme.border });
    if (clickable)
        describe(r, gui::accessibility::Role::Button, std::nullopt, line.text);
    bool lit = clickable && r.hovered;
    // Painted before the icon, text and pills, which would otherwise be covered by it.
    if (lit)
        p.rect_filled(Rect({ rect.min.x + 5.0f, rect.min.y + 2.0f }, { rect.max.x - 5.0f, rect.max.y - 2.0f }),
            gui::CornerRadius::same(6), theme.hover);
    float top = rect.min.y + (height - block) / 2.0f;
    // Icon, value and chevron are centred on the text's first line, not on the block, so they stay
    // at the top when the text wraps or pills follow.
    float first_line = top + 9.0f;
    paint_icon(theme, p, line.icon, Rect::from_center_size({ rect.min.x + 21.0f, first_line }, { 16.0f, 16.0f }),
        line.icon_color);
    p.galley({ rect.min.x + 42.0f, top }, text, text_color);
    if (value) {
        p.galley({ rect.max.x - 14.0f - chevron - value->size().x, first_line - value->size().y / 2.0f }, value,
            theme.text_faint);
    }
    float pills_top = top + text->size().y + 8.0f;
    for (std::size_t i = 0; i < line.pills.size(); ++i) {
        RowPill const& pill = line.pills[i];
        // pill_flow gives one offset per pill in the same order, so the index fits both. The 10
        // added below is half a pill's height, turning the offset's top into the middle.
        gui::Vec2 at = flow.offsets[i];
        Rect shape
            = this->pill(ui, pill.text, std::nullopt, rect.min.x + 42.0f + at.x, pills_top + at.y + 10.0f, pill.tone);
        if (pill.tip) {
            // Nested under the line's own id, then "pill" and the index, so the tips of several
            // pills and lines stay apart.
            gui::Id tip_id = gui::id::child(gui::id::child(r.id, "pill"), i);
            Tip::tip(ui.interact(shape, tip_id, gui::Sense::hover()), *this, *pill.tip);
        }
    }
    if (line.opens) {
        paint_icon(theme, p, icons::Icon::ChevronRight,
            Rect::from_center_size({ rect.max.x - 20.0f, first_line }, { 12.0f, 12.0f }), theme.text_faint);
    }
    if (lit)
        ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
    return r;
}

} // namespace wendle_ui::widgets
