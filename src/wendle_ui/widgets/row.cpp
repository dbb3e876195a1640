// List rows. Texts are drawn as cut-able texts keyed by the row's id, so a
// row keeps its rest timers only while its id stays the same between frames.

#include "wendle_ui/widgets/row.hpp"

#include <algorithm>

#include "gui/interact.hpp"
#include "wendle_ui/morph.hpp"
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

    // Without a fill, whatever lies behind the row stays visible.
    struct RowColors {
        std::optional<Color32> fill;
        Color32 label;
        Color32 lead;
    };

    // Danger is settled first and returns at once, so such a row ignores dim, selection and the
    // custom colours, and has a background only while hovered.
    RowColors colors_of(Row const& row, bool hovered)
    {
        theme::Theme const& t = row.theme;
        if (row.danger)
            return { hovered ? std::optional(theme::scaled(t.danger, 0.18f)) : std::nullopt, t.danger, t.danger };
        RowColors c;
        switch (row.hover_look) {
        case HoverLook::List:
            c.fill = hovered   ? std::optional(t.hover)
                : row.selected ? std::optional(theme::scaled(t.hover, 0.55f))
                               : std::nullopt;
            break;
        case HoverLook::Menu:
            c.fill = hovered ? std::optional(t.active) : row.selected ? std::optional(t.hover) : std::nullopt;
            break;
        case HoverLook::Flat:
            break;
        }
        // label_color outranks dim here, while for the lead below dim outranks icon_color: a dim
        // row with both set has its label in label_color and its icon in text_faint.
        c.label = row.label_color     ? *row.label_color
            : row.dim                 ? t.text_faint
            : hovered || row.selected ? t.heading
                                      : t.text;
        c.lead = row.dim     ? t.text_faint
            : row.icon_color ? *row.icon_color
            : row.selected   ? t.accent
            : hovered        ? t.text
                             : t.text_muted;
        return c;
    }

    // Returns where the label starts, measured from the row's left edge: 12 points without a mark,
    // 32 with one or with Blank. The centre lies 16 in, so a 16-point icon covers 8 to 24 and
    // leaves 8 before the label. Only Icon uses `ink`.
    float paint_lead(Row const& row, gui::Painter& p, Pos2 centre, Color32 ink)
    {
        switch (row.lead.kind) {
        case Lead::Kind::None:
            return 12.0f;
        case Lead::Kind::Icon:
            paint_icon(row.theme, p, *row.lead.icon, Rect::from_center_size(centre, { 16.0f, 16.0f }), ink);
            break;
        case Lead::Kind::Dot:
            p.circle_filled(centre, 7.0f, row.lead.color);
            break;
        case Lead::Kind::Ring:
            p.circle_stroke(centre, 6.5f, { 1.2f, row.theme.text_faint });
            break;
        case Lead::Kind::Blank:
            break;
        }
        return 32.0f;
    }

    // The trailing button: invisible until the row is hovered (unless shown),
    // but always there to click and to carry its tooltip.
    bool paint_trailing(Row const& row, gui::ui::Ui& ui, Rect const& rect, gui::Id id, bool row_hovered)
    {
        // Reaches from 28 to 4 points before the right edge; paint keeps those 28 clear of text.
        Rect square = Rect::from_center_size({ rect.max.x - 16.0f, rect.center().y }, { 24.0f, 24.0f });
        gui::Response r = ui.interact(square, gui::id::child(id, "trailing"), gui::Sense::click_only());
        gui::Painter p = ui.painter();
        theme::Theme const& t = row.theme;
        Rect icon = Rect::from_center_size(square.center(), { 14.0f, 14.0f });
        // The order of the tests decides the look: trailing_shown comes before row_hovered, so a
        // shown icon stays in accent until the pointer is on the button itself.
        if (r.hovered) {
            p.rect_filled(square, gui::CornerRadius::same(6), t.hover);
            paint_icon(t, p, *row.trailing, icon, t.heading);
            ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
        } else if (row.trailing_shown) {
            paint_icon(t, p, *row.trailing, icon, t.accent);
        } else if (row_hovered) {
            paint_icon(t, p, *row.trailing, icon, t.text_faint);
        }
        Tip::tip(r, Kit { row.theme, row.fonts }, row.trailing_tip);
        return r.clicked();
    }

} // namespace

RowShown Row::show_with_trailing(gui::ui::Ui& ui) const
{
    float height = subline ? ROW_HEIGHT_TWO_LINES : ROW_HEIGHT;
    auto [rect, r] = ui.allocate_exact_size({ ui.available_width(), height }, gui::Sense::click_only());
    bool hovered = false;
    if (!inert) {
        describe(r, gui::accessibility::Role::Button, selected ? std::optional(true) : std::nullopt, label);
        if (gui::accessibility::Node* node = gui::access_node(ui.ctx(), r.id)) {
            // A present subline, even an empty one, keeps the detail out of the description.
            if (subline) {
                if (!subline->empty())
                    node->description = std::string(*subline);
            } else if (detail && !detail->text.empty()) {
                node->description = std::string(detail->text);
            }
        }
        // The trailing button sits on the row: the row stays lit while the pointer is on it.
        hovered = trailing ? r.contains_pointer : r.hovered;
    }
    bool trailing_clicked = paint(ui, rect, r.id, hovered);
    if (hovered)
        ui.ctx().set_cursor_icon(gui::CursorIcon::PointingHand);
    return { r, trailing_clicked };
}

// The detail is placed before the label, because the label gets the width that is left. The ids of
// the texts and the trailing button derive from `id`, so each row needs its own.
bool Row::paint(gui::ui::Ui& ui, Rect const& rect, gui::Id id, bool hovered) const
{
    // A caller may come here directly with its own hover state, so inert has to be applied here
    // too.
    hovered = hovered && !inert;
    RowColors c = colors_of(*this, hovered);
    gui::Painter p = ui.painter();
    if (c.fill)
        p.rect_filled(rect, gui::CornerRadius::same(6), *c.fill);
    float cy = rect.center().y;
    float lead_width = paint_lead(*this, p, { rect.min.x + 16.0f, cy }, c.lead);

    float x = rect.min.x + lead_width;
    float width = rect.width() - lead_width;
    float trailing_width = trailing ? 28.0f : 0.0f;
    // In a 44-point row cy is 22 from the top, which puts the label at 14 and the subline at 31.
    float line = subline ? cy - 8.0f : cy;

    std::optional<RowDetail> const& shown = hovered && hover_detail ? hover_detail : detail;
    float detail_space = 0.0f;
    if (shown) {
        // This layout only measures the text; the Overflow below draws it.
        float d = styled_label(ui, fonts, shown->text, 12.0f, 450.0f, std::max(width - 26.0f, 40.0f),
            gui::galley::PLACEHOLDER_COLOR, false)
                      ->size()
                      .x;
        // The right end is filled from right to left: `then` goes against the edge, and the detail
        // ends 6 points before it.
        float right = rect.max.x - 10.0f - trailing_width;
        if (!shown->then.empty()) {
            GalleyRef const then
                = styled_label(ui, fonts, shown->then, 12.0f, 450.0f, 200.0f, shown->then_color, false);
            p.galley({ right - then->size().x, line - then->size().y / 2.0f }, then, shown->then_color);
            right -= then->size().x + 6.0f;
            detail_space += then->size().x + 6.0f;
        }
        morph::Overflow { gui::id::child(id, "detail"), shown->text, right, line, 12.0f, 450.0f,
            shown->color.value_or(theme.text_faint), std::max(d, 40.0f), morph::Align::Right }
            .show(ui, theme, fonts, hovered);
        detail_space += d + 16.0f;
    }
    float weight = strong ? 620.0f : selected ? 560.0f : 450.0f;
    // In a 300-point row with an icon, width is 268. A detail 60 wide ends at 290 and takes 76
    // with its gap, so the label gets 268 - 76 - 10 = 182 and runs from 32 to 214, 16 short of the
    // detail's start at 230. A trailing button moves both 28 to the left.
    morph::Overflow { gui::id::child(id, "label"), label, x, line, 13.5f, weight, c.label,
        width - detail_space - trailing_width - 10.0f }
        .show(ui, theme, fonts, hovered);
    // The detail sits on the label's line, so the subline gives up no width for it.
    if (subline) {
        morph::Overflow { gui::id::child(id, "subline"), *subline, x, cy + 9.0f, 11.5f, 450.0f, theme.text_faint,
            width - trailing_width - 10.0f }
            .show(ui, theme, fonts, hovered);
    }
    // Without a trailing icon no button is registered and the result is false; with one, the call
    // is made on every paint, hovered or not, so that a click can be caught.
    return trailing && paint_trailing(*this, ui, rect, id, hovered);
}

} // namespace wendle_ui::widgets
