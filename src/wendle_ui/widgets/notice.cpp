// Empty states and notice cards: both laid out first, then painted, so a
// caller that places them itself (a modal) can size them beforehand.

#include "wendle_ui/widgets/notice.hpp"

#include <algorithm>
#include <limits>

#include "gui/interact.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;

    /// Paints `g` with its laid-out rectangle centred on `x`.
    void paint_centred(gui::Painter& painter, GalleyRef const& g, float x, float top, Color32 fallback)
    {
        // Subtracting the rectangle's own centre rather than half its width works wherever the
        // layout put its origin: one spanning -50 to 50 is drawn at `x`, one spanning 0 to 100 at
        // `x` - 50.
        painter.galley({ x - g->rect.center().x, top }, g, fallback);
    }

    // The galley is measured and dropped, so its colour is never seen. Callers add 28 for the
    // padding, 14 on either side of the label.
    float button_label_width(Kit const& kit, gui::ui::Ui const& ui, std::string_view label)
    {
        return styled_label(ui, kit.fonts, label, 13.0f, 600.0f, 400.0f, gui::galley::PLACEHOLDER_COLOR, false)
            ->size()
            .x;
    }

} // namespace

// Adds up the same steps that `paint` later walks down, so a change to a gap in one has to be made
// in the other. A title 20 high, a message 16 high and an action give 20 + 58 + 16 + 6 + 50 = 150.
LaidEmptyState EmptyState::laid(gui::ui::Ui const& ui, float width) const
{
    theme::Theme const& t = kit.theme;
    // A width of 300 leaves 252 for the text. From 408 up the text stays at 360, and below 88 it
    // keeps 40 even if that is wider than the space.
    float w = std::clamp(width - 48.0f, 40.0f, 360.0f);
    LaidEmptyState out;
    out.title = styled_label(ui, kit.fonts, title, 15.0f, 620.0f, w, t.heading, false);
    out.height = out.title->size().y + 58.0f;
    if (message) {
        gui::LayoutJob job;
        job.append(*message, 0.0f, Kit::format(kit.fonts, Span { *message, t.text_faint, 450.0f }, 12.5f));
        job.wrap.max_width = std::max(w, 1.0f);
        // Centres wrapped lines against each other; `paint_centred` then centres the block as a
        // whole.
        job.halign = gui::galley::Align::Center;
        out.message = ui.ctx().layout_job(std::move(job));
        out.height += out.message->size().y + 6.0f;
    }
    // The 18 points above the button plus its height of 32.
    if (action)
        out.height += 50.0f;
    return out;
}

// Reads the message from `laid` but the action from this object, so `laid` must come from an empty
// state with the same fields or the reserved height no longer fits.
bool EmptyState::paint(gui::ui::Ui& ui, LaidEmptyState const& laid, float centre_x, float top) const
{
    theme::Theme const& t = kit.theme;
    gui::Painter painter = ui.painter();
    kit.icon_tile(
        ui, Rect({ centre_x - 22.0f, top }, { centre_x + 22.0f, top + 44.0f }), icon, icon_color.value_or(t.accent));
    // The tile's 44 points and a gap of 14, which `laid` counts as its 58.
    float y = top + 58.0f;
    paint_centred(painter, laid.title, centre_x, y, t.heading);
    y += laid.title->size().y;
    if (laid.message) {
        y += 6.0f;
        paint_centred(painter, laid.message, centre_x, y, t.text_faint);
        y += laid.message->size().y;
    }
    if (!action)
        return false;
    float w = button_label_width(kit, ui, *action) + 28.0f;
    Rect button({ centre_x - w / 2.0f, y + 18.0f }, { centre_x + w / 2.0f, y + 50.0f });
    // The id hangs on the title alone, so empty states shown in the same frame need different
    // titles to have button ids of their own.
    gui::Id id = gui::id::child(gui::id::make("empty-state"), title);
    return kit.button_with(ui, button, id, std::nullopt, *action, ButtonStyle::Plain).clicked();
}

bool EmptyState::show(gui::ui::Ui& ui) const
{
    float width = ui.available_width();
    LaidEmptyState l = laid(ui, width);
    // The extra 40 is split into 20 above and 20 below the content.
    Rect r = ui.allocate_space({ width, l.height + 40.0f });
    return paint(ui, l, r.center().x, r.min.y + 20.0f);
}

bool EmptyState::show_in(gui::ui::Ui& ui, Rect const& rect) const
{
    LaidEmptyState l = laid(ui, rect.width());
    // With the centre at 200 and a height of 100 the content starts at 200 - 50 - 12 = 138.
    return paint(ui, l, rect.center().x, rect.center().y - l.height / 2.0f - 12.0f);
}

// Only the views are moved in: the characters they point to must live until `show` has drawn the
// card.
NoticeCard NoticeCard::with_actions(std::vector<std::string_view> labels) &&
{
    actions = std::move(labels);
    return std::move(*this);
}

/// A notice card's texts and button places, laid out for its width.
struct NoticeCard::Laid {
    // A button's place in the text column: `x` counts from the column's left edge, 48 points
    // inside the card, and `row` from zero.
    struct Placed {
        float x;
        std::size_t row;
        float width;
    };
    GalleyRef head;
    GalleyRef body;
    GalleyRef side;
    std::vector<Placed> placed;
    float message_top = 0.0f;
    float height = 0.0f;
};

// Both `height` and `show` go through here, so the height announced beforehand is the one drawn.
// The 84 points taken off the width are 48 on the left for the icon and 36 on the right for the
// close button.
NoticeCard::Laid NoticeCard::lay_out(gui::ui::Ui const& ui) const
{
    theme::Theme const& t = kit.theme;
    float text_width = width - 84.0f;
    Laid l;
    // The side label keeps its place on the first line: what shares the line
    // with it is narrowed rather than painted over.
    float first_line = text_width;
    if (when) {
        l.side = styled_label(ui, kit.fonts, *when, 11.0f, 480.0f, 120.0f, t.text_faint, false);
        first_line = std::max(text_width - l.side->size().x - 8.0f, 40.0f);
    }
    if (title)
        l.head = styled_label(ui, kit.fonts, *title, 13.0f, 620.0f, first_line, t.heading, false);
    // Without a title the message itself starts on the side label's line, so the whole message
    // wraps at the narrower width.
    l.body = paragraph(ui, detail, 12.5f, title ? text_width : first_line, t.text);

    // Buttons flow left to right and wrap to a new row of their own.
    std::size_t rows = 0;
    float row_width = 0.0f;
    for (std::string_view label : actions) {
        // The minimum of 72 is applied last, so it wins over the column's width in a very narrow
        // card.
        float w = std::max(std::min(button_label_width(kit, ui, label) + 28.0f, text_width), 72.0f);
        if (l.placed.empty()) {
            rows = 1;
            row_width = w;
        } else if (row_width + 8.0f + w > text_width) {
            ++rows;
            row_width = w;
        } else {
            row_width += 8.0f + w;
        }
        // `row_width` already includes this button. In a column of 276, three buttons of 100 land
        // at 0 and 108 in the first row; the third would need 316 and starts the second row at 0.
        l.placed.push_back({ row_width - w, rows - 1, w });
    }
    // Rows are 36 apart, a button of 28 and a gap of 8. The 38 is the 8 above the first row, one
    // button and 2 spare points, so two rows take 74.
    float actions_height = rows == 0 ? 0.0f : static_cast<float>(rows - 1) * 36.0f + 38.0f;
    l.message_top = 14.0f + (l.head ? l.head->size().y + 3.0f : 0.0f);
    l.height = std::max(l.message_top + l.body->size().y + actions_height + 14.0f, 48.0f);
    return l;
}

float NoticeCard::height(gui::ui::Ui const& ui) const
{
    return lay_out(ui).height;
}

NoticeEvents NoticeCard::show(gui::ui::Ui& ui) &&
{
    theme::Theme const& t = kit.theme;
    Laid const l = lay_out(ui);
    GalleyRef const& head = l.head;
    GalleyRef const& body = l.body;
    auto const& placed = l.placed;
    float const message_top = l.message_top;
    float const height = l.height;

    auto [r, response]
        = ui.allocate_exact_size({ width, height }, clickable ? gui::Sense::click_only() : gui::Sense::hover());
    NoticeEvents events;
    events.rect = r;
    std::optional<Pos2> pointer = ui.ctx().input().pointer.latest_pos;
    // Tested on the pointer's position, not the card's response, so being over a button on the
    // card still counts. The clip test leaves out parts scrolled out of view.
    events.hovered = pointer && r.contains(*pointer) && ui.clip_rect().contains(*pointer);

    gui::Painter painter = ui.painter();
    t.paint_card(painter, r, 9, t.raised, 1);
    if (stripe) {
        // A faint wash over the whole card, so a marked card stands out in a
        // list even where the bar is hard to see.
        painter.rect_filled(r.shrink(1.0f), gui::CornerRadius::same(8.0f), theme::scaled(*stripe, 0.06f));
        // Half a point wider than the solid bar drawn over it, which leaves a soft edge on its
        // right.
        painter.rect_filled(Rect({ r.min.x + 1.0f, r.min.y + 8.0f }, { r.min.x + 4.0f, r.max.y - 8.0f }),
            gui::CornerRadius::same(6.0f), theme::scaled(*stripe, 0.12f));
        painter.rect_filled(Rect({ r.min.x + 1.0f, r.min.y + 8.0f }, { r.min.x + 3.5f, r.max.y - 8.0f }),
            gui::CornerRadius::same(1.0f), *stripe);
    }
    kit.icon_tile(
        ui, Rect({ r.min.x + 14.0f, r.min.y + 14.0f }, { r.min.x + 40.0f, r.min.y + 40.0f }), icon, icon_color);
    if (head)
        painter.galley({ r.min.x + 48.0f, r.min.y + 14.0f }, head, t.heading);
    float body_top = r.min.y + message_top;
    painter.galley({ r.min.x + 48.0f, body_top }, body, t.text);

    float actions_top = body_top + body->size().y + 8.0f;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        auto const& p = placed[i];
        float x = r.min.x + 48.0f + p.x;
        float y = actions_top + 36.0f * static_cast<float>(p.row);
        // Built from the index, so two actions may carry the same label.
        gui::Id action_id = gui::id::child(gui::id::child(id, "action"), std::uint64_t { i });
        if (kit.button_with(ui, Rect({ x, y }, { x + p.width, y + 28.0f }), action_id, std::nullopt, actions[i],
                   ButtonStyle::Plain)
                .clicked())
            events.action = i;
    }
    // Ends 4 points left of the close button's place, whether or not that button is showing.
    if (l.side)
        painter.galley({ r.max.x - 38.0f - l.side->size().x, r.min.y + 16.0f }, l.side, t.text_faint);
    if (!close_on_hover || events.hovered) {
        gui::Response close
            = icon_button(ui, t, Rect({ r.max.x - 34.0f, r.min.y + 14.0f }, { r.max.x - 14.0f, r.min.y + 34.0f }),
                gui::id::child(id, "close"), icons::Icon::Close);
        if (close.clicked())
            events.dismissed = true;
    }
    if (clickable && response.clicked())
        events.dismissed = true;
    return events;
}

} // namespace wendle_ui::widgets
