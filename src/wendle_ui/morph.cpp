#include "wendle_ui/morph.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/interact.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/color.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/hover_card.hpp"

namespace wendle_ui::morph {

namespace {

    using gui::Color32;
    using gui::Pos2;
    using gui::Rect;

    // Each corner of the box glides from the cut text's to the whole text's.
    Rect blend(Rect const& a, Rect const& b, float t)
    {
        auto l = [t](float x, float y) { return x * (1.0f - t) + y * t; };
        return Rect({ l(a.min.x, b.min.x), l(a.min.y, b.min.y) }, { l(a.max.x, b.max.x), l(a.max.y, b.max.y) });
    }

    // The whole text's box, kept 6 points inside the window across; a box
    // wider than the window keeps its right edge in and runs off on the left.
    Rect kept_inside(Rect box, Rect const& window)
    {
        float right = window.max.x - 6.0f;
        float left = window.min.x + 6.0f;
        if (box.max.x > right)
            return box.translate({ right - box.max.x, 0.0f });
        if (box.min.x < left)
            return box.translate({ left - box.min.x, 0.0f });
        return box;
    }

} // namespace

void Overflow::show(gui::ui::Ui& ui, theme::Theme const& theme, fonts::FontSet const& fonts, bool hovering) const
{
    if (text.empty())
        return;
    gui::Context& ctx = ui.ctx();
    bool right = align == Align::Right;
    GalleyRef cut = styled_label(ui, fonts, text, size, weight, max_width, color, false);
    gui::Vec2 s = cut->size();
    Pos2 at { right ? x - s.x : x, y - s.y / 2.0f };
    ui.painter().galley(at, cut, color);

    bool rest = cut->elided && widgets::rested(ctx, gui::id::child(id, "hover-since"), hovering, REST);
    float t = gui::animate_bool(ctx, id, rest, GROW, gui::Easing::EaseOutCubic);
    if (t <= 0.0f)
        return;

    // Laid out in the placeholder colour, so the fading ink needs no new layout.
    GalleyRef whole = styled_label(
        ui, fonts, text, size, weight, std::numeric_limits<float>::infinity(), gui::galley::PLACEHOLDER_COLOR, false);
    gui::Vec2 w = whole->size();
    Pos2 rest_at { right ? x - w.x : x, y - w.y / 2.0f };
    Rect window = ctx.screen_rect();
    Rect target = kept_inside(
        Rect({ rest_at.x - 7.0f, rest_at.y - 3.0f }, { rest_at.x + w.x + 7.0f, rest_at.y + w.y + 3.0f }), window);
    Rect start({ at.x - 7.0f, at.y - 3.0f }, { at.x + s.x + 7.0f, at.y + s.y + 3.0f });
    Rect box = blend(start, target, t);

    // Right above the row's own layer: over the panels beside it, under any
    // menu, popover or scrim that opens over the row.
    gui::LayerId const row_layer = ui.layer_id();
    gui::LayerId const layer { row_layer.order, id };
    gui::set_sublayer(ctx, row_layer, layer);
    gui::Painter p(ctx, layer, window);
    float f = std::min(3.0f * t, 1.0f);
    auto radius = static_cast<float>(std::clamp(std::lround(0.5f * box.height() * t + 4.0f * (1.0f - t)), 0L, 255L));
    gui::CornerRadius corners = gui::CornerRadius::same(radius);
    Color32 shade = theme::scaled(theme::scaled(theme.shadow, 0.73f), 0.73f * t);
    p.shadow(box, corners, gui::Shadow { { 0.0f, 6.0f }, 18.0f, 0.0f, shade });
    p.rect(box, corners, theme::scaled(theme::opaque(theme.raised), f), { 1.0f, theme::scaled(theme.border, f) },
        gui::StrokeKind::Inside);
    Pos2 text_at { right ? box.max.x - 7.0f - w.x : box.min.x + 7.0f, box.min.y + 3.0f };
    Color32 ink = gui::color::mix(color, theme.text, t);
    p.with_clip_rect(box.shrink(1.0f)).galley(text_at, whole, ink);
}

} // namespace wendle_ui::morph
