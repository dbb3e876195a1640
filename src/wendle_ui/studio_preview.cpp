// The studio's mock-up of the main window, painted from the current theme's
// slots every frame so an edited colour shows in the next one.

#include <algorithm>
#include <initializer_list>

#include "gui/painter.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/studio.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::studio {

namespace {

    using gui::Color32;
    using gui::CornerRadius;
    using gui::Pos2;
    using gui::Rect;
    using gui::Stroke;
    using icons::Icon;

    // In the page column the lowest box, the tip, ends at 34 + 160 = 194 from the top, which
    // leaves 20 below it. The offsets in preview are fixed numbers, so another line of page
    // content needs this height raised as well.
    constexpr float PREVIEW_HEIGHT = 214.0f;

    // Borrows its characters, so they must live at least until one_line has appended them; the
    // string literals used in preview do.
    struct Run {
        std::string_view text;
        gui::TextFormat format;
    };

    // The weight goes in twice, once to pick the font family and once in the format itself, so a
    // change of weight has to touch both.
    gui::TextFormat body(widgets::Kit const& kit, Color32 color, Color32 background = Color32::TRANSPARENT)
    {
        gui::TextFormat format;
        format.font_id = gui::FontId { 13.0f, kit.fonts.family(false, 450.0f).family };
        format.weight = 450.0f;
        format.color = color;
        format.background = background;
        return format;
    }

    // Sets no weight, unlike body, so the format keeps its default one.
    gui::TextFormat code(Color32 color, Color32 background = Color32::TRANSPARENT)
    {
        gui::TextFormat format;
        format.font_id = gui::FontId { 11.5f, gui::FontFamily::monospace() };
        format.color = color;
        format.background = background;
        return format;
    }

    // The runs in one row at most `width` wide, cut anywhere with "…".
    GalleyRef one_line(gui::ui::Ui const& ui, std::initializer_list<Run> runs, float width)
    {
        gui::LayoutJob job;
        job.halign = gui::galley::Align::Left;
        // Runs are joined without extra space between them, so the gaps have to be in the texts
        // themselves, as at the end of "Rent a canoe at ".
        for (Run const& run : runs)
            job.append(run.text, 0.0f, run.format);
        // Keeps the wrap width positive whatever a caller's subtraction gives.
        job.wrap.max_width = std::max(width, 1.0f);
        job.wrap.max_rows = 1;
        job.wrap.break_anywhere = true;
        job.wrap.overflow_character = U'\u2026';
        return ui.ctx().layout_job(std::move(job));
    }

    GalleyRef label(gui::ui::Ui const& ui, widgets::Kit const& kit, std::string_view text, float size, float weight,
        float width, Color32 color)
    {
        return styled_label(ui, kit.fonts, text, size, weight, width, color, false);
    }

    // `galley` from `x`, centred vertically on `cy`.
    void centred(gui::Painter& painter, GalleyRef const& galley, float x, float cy, Color32 color)
    {
        // A galley is placed by its top edge, so half its height comes off: one 16 high, centred
        // on 47, starts at 39.
        painter.galley({ x, cy - galley->size().y / 2.0f }, galley, color);
    }

} // namespace

float preview_sidebar(float width)
{
    // Takes 26% of the width, held between 110 and 150: a width of 500 gives 130, 400 would give
    // 104 and gets 110, and 600 would give 156 and gets 150.
    return std::min(150.0f, std::max(110.0f, 0.26f * width));
}

// Paints from back to front inside one allocated rectangle: ground, sidebar, tab bar, page and
// last the border. Later fills cover earlier ones, so the order of the calls is part of the
// picture. Nothing here reacts to the pointer; the picked and hovered looks are fixed in the row
// data.
void preview(gui::ui::Ui& ui, widgets::Kit const& kit)
{
    theme::Theme const& t = kit.theme;
    icons::IconPack const& pack = t.icon_pack;
    Rect const r = ui.allocate_space({ ui.available_width(), PREVIEW_HEIGHT });
    float const x0 = r.min.x;
    float const y0 = r.min.y;
    float const x1 = r.max.x;
    float const y1 = r.max.y;
    float const s = preview_sidebar(r.width());
    float const tab_foot = y0 + 34.0f;
    float const x = x0 + s + 20.0f;
    // With a width of 500 the sidebar takes 130, so the page starts 150 in and is 500 - 150 - 16 =
    // 334 wide. The floor of 40 keeps the widths derived from it positive in a very narrow panel.
    float const w = std::max(x1 - x - 16.0f, 40.0f);
    // Since the floors on the widths can push content past the right edge, painting is clipped to
    // the preview as well as to the surrounding clip area.
    gui::Painter painter = ui.painter().with_clip_rect(ui.clip_rect().intersect(r));
    auto icon = [&](Icon which, Pos2 centre, Color32 color) {
        pack.paint_up_to(painter, which, Rect::from_center_size(centre, { 14.0f, 14.0f }), color, icons::PICTURE_LIMIT,
            icons::DRAWING_LIMIT);
    };

    painter.rect_filled(r, CornerRadius::same(12), t.bg);
    // Only the two left corners are rounded, to follow the ground's outline; the right side meets
    // the page in a straight edge.
    painter.rect_filled(Rect::from_min_max(r.min, { x0 + s, y1 }), CornerRadius { 12, 0, 12, 0 }, t.sidebar);
    painter.vline(x0 + s, y0, y1, Stroke { 1.0f, t.border });
    painter.galley({ x0 + 14.0f, y0 + 14.0f }, label(ui, kit, "NOTES", 10.0f, 600.0f, s, t.text_faint), t.text_faint);

    // `pointed` stands for a row under the pointer, so that the hover colour shows without one.
    struct Row {
        Icon icon;
        std::string_view label;
        bool picked;
        bool pointed;
    };
    Row const rows[] = { { Icon::Folder, "Trips", false, false }, { Icon::File, "Weekend", true, false },
        { Icon::File, "Reading", false, true }, { Icon::Calendar, "Journal", false, false } };
    // The bound is written out, so it has to change together with the number of rows.
    for (std::size_t i = 0; i < 4; ++i) {
        Row const& row = rows[i];
        // Rows are 24 high at a pitch of 26, which leaves a gap of 2. The last one, at index 3,
        // starts at 34 + 78 = 112 and ends at 136.
        float const top = y0 + 34.0f + 26.0f * static_cast<float>(i);
        Rect const area = Rect::from_min_max({ x0 + 6.0f, top }, { x0 + s - 6.0f, top + 24.0f });
        // The picked fill wins over the hover fill, so a row with both flags would show as picked.
        if (row.picked)
            painter.rect_filled(area, CornerRadius::same(6), t.active);
        else if (row.pointed)
            painter.rect_filled(area, CornerRadius::same(6), t.hover);
        float const cy = area.center().y;
        icon(row.icon, { x0 + 20.0f, cy }, row.picked ? t.accent : t.text_muted);
        Color32 const color = row.picked ? t.heading : t.text;
        // The text starts 34 in and may be s - 42 wide, so it ends at s - 8, just inside the row's
        // fill, which ends at s - 6.
        centred(painter, label(ui, kit, row.label, 12.5f, row.picked ? 560.0f : 450.0f, s - 42.0f, color), x0 + 34.0f,
            cy, color);
    }
    // Anchored to the bottom edge, unlike the rows, so it stays put when the height changes.
    kit.pill(ui, "#outdoors", std::nullopt, x0 + 12.0f, y1 - 24.0f, widgets::Tone::Tag);

    painter.rect_filled(Rect::from_min_max({ x0 + s, y0 }, { x1, tab_foot }), CornerRadius { 0, 12, 0, 0 }, t.tab_bar);
    // Drawn before the open tab, whose fill in the page colour then covers this stretch of the
    // line and makes tab and page look joined.
    painter.hline(x0 + s, x1, tab_foot - 0.5f, Stroke { 1.0f, t.border });
    Rect const open = Rect::from_min_max({ x0 + s + 8.0f, y0 + 6.0f }, { x0 + s + 120.0f, tab_foot });
    painter.rect_filled(open, CornerRadius { 6, 6, 0, 0 }, t.bg);
    painter.hline(open.min.x, open.max.x, y0 + 7.0f, Stroke { 2.0f, t.accent });
    icon(Icon::File, { open.min.x + 14.0f, open.center().y }, t.accent);
    centred(painter, label(ui, kit, "Weekend", 12.5f, 520.0f, 80.0f, t.heading), open.min.x + 26.0f, open.center().y,
        t.heading);
    centred(painter, label(ui, kit, "Reading", 12.5f, 450.0f, 80.0f, t.text_muted), open.max.x + 16.0f, open.center().y,
        t.text_muted);

    painter.galley(
        { x, tab_foot + 12.0f }, label(ui, kit, "Weekend at the lake", 17.0f, 700.0f, w, t.heading), t.heading);
    // Built apart from the other runs because it also needs an underline, drawn in a weaker form
    // of the link colour.
    gui::TextFormat link = body(kit, t.link);
    link.underline = Stroke { 1.0f, theme::scaled(t.link, 0.4f) };
    // One line shows the text, link, highlight and inline code colours side by side; the next one
    // does the same for muted, selected and faint text.
    painter.galley({ x, tab_foot + 42.0f },
        one_line(ui,
            { { "Rent a canoe at ", body(kit, t.text) }, { "the dock", link }, { ", pack ", body(kit, t.text) },
                { "snacks", body(kit, t.text, t.highlight_bg) }, { " and run ", body(kit, t.text) },
                { "tide --today", code(t.code_text, t.code_bg) } },
            w),
        t.text);
    painter.galley({ x, tab_foot + 64.0f },
        one_line(ui,
            { { "Leave by nine, ", body(kit, t.text_muted) }, { "back by dinner", body(kit, t.text, t.selection) },
                { "  \u00b7  edited 2h ago", body(kit, t.text_faint) } },
            w),
        t.text);

    Rect const block = Rect::from_min_max({ x, tab_foot + 92.0f }, { x + w, tab_foot + 120.0f });
    painter.rect_filled(block, CornerRadius::same(6), t.code_bg);
    // The runs are cut by hand so that the syntax colours can be seen together; no highlighter is
    // involved. The width of w - 20 leaves 10 on either side of the block.
    centred(painter,
        one_line(ui,
            { { "fn ", code(t.syntax_keyword) }, { "pack", code(t.syntax_function) },
                { "(", code(t.syntax_punctuation) }, { "bag", code(t.syntax_property) },
                { ": ", code(t.syntax_punctuation) }, { "Bag", code(t.syntax_type) },
                { ") { ", code(t.syntax_punctuation) }, { "\"snacks\"", code(t.syntax_string) },
                { ", ", code(t.syntax_punctuation) }, { "3", code(t.syntax_number) },
                { " }  ", code(t.syntax_punctuation) }, { "// soon", code(t.syntax_comment) } },
            w - 20.0f),
        x + 10.0f, block.center().y, t.text);

    Rect const tip = Rect::from_min_max({ x, tab_foot + 130.0f }, { x + w, tab_foot + 160.0f });
    float const cy = tip.center().y;
    painter.rect_filled(tip, CornerRadius::same(6), theme::scaled(t.callout_tip, 0.12f));
    painter.rect_filled(
        Rect::from_min_max(tip.min, { x + 3.0f, tip.max.y }), CornerRadius { 6, 0, 6, 0 }, t.callout_tip);
    icon(Icon::Bulb, { x + 18.0f, cy }, t.callout_tip);
    // Laid out before the sentence because its measured width decides where the sentence starts
    // and how much room is left for it.
    GalleyRef const word = label(ui, kit, "Tip", 12.5f, 650.0f, 60.0f, t.callout_tip);
    centred(painter, word, x + 32.0f, cy, t.callout_tip);
    float const tip_width = word->size().x;
    // The sentence starts 8 after the word, at 40 + tip_width, and may take w - tip_width - 50,
    // which leaves 10 free at the right.
    centred(painter,
        label(ui, kit, "Sunscreen goes in first.", 12.5f, 450.0f, std::max(w - tip_width - 50.0f, 20.0f), t.text),
        x + 40.0f + tip_width, cy, t.text);

    // Comes last because the sidebar and tab bar fills reach the outer edge and would cover it.
    ui.painter().rect_stroke(r, CornerRadius::same(12), Stroke { 1.0f, t.border }, gui::StrokeKind::Inside);
}

} // namespace wendle_ui::studio
