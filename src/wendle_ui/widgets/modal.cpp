// Modal dialogs: a card centred over a scrim, and the close button, rows and
// action button that dialogs place by coordinates inside the card.

#include "wendle_ui/widgets/modal.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gui/area.hpp"
#include "gui/interact.hpp"
#include "gui/ui_state.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/access.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace wendle_ui::widgets {

namespace {

    using gui::Pos2;
    using gui::Rect;
    using gui::Vec2;

    // Senses clicks without taking the keyboard focus from whoever has it.
    constexpr gui::Sense CLICKS { true, false, false };

    constexpr float MODAL_ROW_HEIGHT = 30.0f;
    constexpr std::uint8_t MODAL_ELEVATION = 2;

} // namespace

bool backdrop_in(gui::Context& ctx, std::string_view id, theme::Theme const& theme, gui::Order order, float alpha)
{
    Rect screen = ctx.screen_rect();
    gui::Id area_id = gui::id::make(id);
    bool clicked = false;
    gui::Area(area_id)
        .order(order)
        .fixed_pos(screen.min)
        .size(screen.size())
        .constrain(false)
        .show(ctx, [&](gui::Painter& painter, Rect) {
            gui::Response r = gui::interact(ctx, screen, gui::id::child(area_id, "scrim"), CLICKS);
            painter.rect_filled(screen, gui::CornerRadius {}, theme::scaled(theme.scrim, alpha));
            clicked = r.clicked();
        });
    return clicked;
}

bool Kit::modal(
    gui::Context& ctx, std::string_view id, Vec2 size, FnRef<void(gui::ui::Ui&, gui::Rect const&)> content) const
{
    bool outside = backdrop_in(ctx, std::string(id) + "-backdrop", theme, gui::Order::Middle, 0.92f);
    Rect screen = ctx.screen_rect();
    gui::Id card_id = gui::id::make(id);
    // A card its owner shows zoomed lives in a space the window's edges
    // don't bound: kept inside them or clipped by them it would be cut off.
    gui::TSTransform const zoom = ctx.ui_state().layer_info({ gui::Order::Foreground, card_id }).transform;
    bool const zoomed = !zoom.is_identity();
    gui::Area(card_id)
        .order(gui::Order::Foreground)
        .fixed_pos(screen.center() - size / 2.0f)
        .size(size)
        .constrain(!zoomed)
        .show(ctx, [&](gui::Painter& painter, Rect rect) {
            Rect card = Rect::from_min_size(rect.min, size);
            gui::ui::Ui ui(ctx, { gui::Order::Foreground, card_id }, gui::id::child(card_id, "content"), card);
            ui.set_clip_rect(card.expand(32.0f));
            // The card's empty parts swallow clicks, so they neither reach the
            // scrim nor anything else.
            gui::describe_as(ctx, gui::id::child(card_id, "card"), gui::accessibility::Role::Group, "", std::nullopt);
            ui.interact(card, gui::id::child(card_id, "card"), CLICKS);
            // The card's shadow reaches below it further than the content
            // may: clipped nearer, it ended in a hard edge on a light scrim.
            float const reach = theme.shadow_for(MODAL_ELEVATION).reach();
            gui::Painter p = painter.with_clip_rect(card.expand(std::max(32.0f, reach)));
            if (zoomed)
                p.set_clip_rect(card.expand(std::max(32.0f, reach)));
            theme.paint_card(p, card, 14, theme.bg, MODAL_ELEVATION);
            content(ui, card);
        });
    // A reader hears of the card as a dialog, named by its heading.
    if (gui::accessibility::Node* node = gui::access_node(ctx, card_id)) {
        node->role = gui::accessibility::Role::Dialog;
        for (gui::accessibility::NodeId const child : std::vector(node->children)) {
            gui::accessibility::Node const* part = gui::access_node(ctx, gui::Id { child.value });
            if (part && part->role == gui::accessibility::Role::Heading) {
                std::string const title = part->label;
                gui::access_node(ctx, card_id)->label = title;
                break;
            }
        }
    }
    // Tab walks the card and what opens over it, never what the scrim covers.
    gui::trap_focus(ctx, { gui::Order::Foreground, card_id });
    return outside;
}

bool Kit::modal_close(gui::ui::Ui& ui, Rect const& inner, gui::Id id) const
{
    Rect rect = Rect::from_center_size({ inner.max.x - 12.0f, inner.min.y + 14.0f }, { 28.0f, 28.0f });
    bool const clicked = icon_button(ui, theme, rect, id, icons::Icon::Close).clicked();
    gui::name(ui.ctx(), id, "Close", "");
    return clicked;
}

Rect Kit::modal_row(gui::ui::Ui& ui, Rect const& inner, std::string_view label, float top, float control_width) const
{
    float wrap = std::max(80.0f, inner.width() - control_width - 16.0f);
    if (!label.empty()) {
        GalleyRef text = styled_paragraph(ui, fonts, label, 13.0f, 500.0f, wrap, theme.text);
        ui.painter().galley({ inner.min.x, top + 6.0f }, text, theme.text);
    }
    Rect control { { inner.max.x - control_width, top }, { inner.max.x, top + MODAL_ROW_HEIGHT } };
    offer_row_name(ui.ctx(), control, label, "");
    return control;
}

bool Kit::modal_action(gui::ui::Ui& ui, Rect const& inner, gui::Id id, icons::Icon icon, std::string_view label) const
{
    float w = styled_label(ui, fonts, label, 13.0f, 600.0f, 400.0f, gui::galley::PLACEHOLDER_COLOR, false)->size().x;
    float width = w + 50.0f;
    Rect rect { { inner.max.x - width, inner.max.y - 34.0f }, { inner.max.x, inner.max.y - 2.0f } };
    return button_with(ui, rect, id, icon, label, ButtonStyle::Primary).clicked();
}

} // namespace wendle_ui::widgets
