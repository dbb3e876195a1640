// The graph view's frame: the model brought up to date, the layout stepped,
// the pointer read (hover, drags, zoom about the pointer, clicks that open),
// then lines, dots, labels, the mode controls and the caption drawn.

#include <algorithm>
#include <cmath>

#include "gui/interact.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/graph.hpp"
#include "wendle_ui/icon_button.hpp"
#include "wendle_ui/text.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/tip.hpp"

namespace wendle_ui::graph {

using gui::Pos2;
using gui::Rect;
using gui::Vec2;

namespace {

    /// Every channel of the premultiplied colour times `factor`, rounded.
    gui::Color32 graph_scaled(gui::Color32 color, float factor)
    {
        auto const channel = [factor](std::uint8_t c) {
            return static_cast<std::uint8_t>(std::clamp(static_cast<float>(c) * factor + 0.5f, 0.0f, 255.0f));
        };
        return gui::Color32::from_rgba_premultiplied(
            channel(color.r), channel(color.g), channel(color.b), channel(color.a));
    }

    std::string_view const GRAPH_MODES[] = { "Whole vault", "Around a note" };
    std::string_view const GRAPH_DEPTHS[] = { "1 link", "2 links" };

} // namespace

void GraphView::show(gui::ui::Ui& ui, views::ViewEnv& env)
{
    read(env);
    read_shown(env.recent);

    gui::Context& ctx = ui.ctx();
    Rect const area = ui.max_rect();
    gui::Id const base = ui.make_id("wendle-graph");
    gui::Response const response = ui.interact(area, base, gui::Sense { .click = true, .drag = true });

    if (simulate())
        ctx.request_repaint();
    if (fit_pending) {
        fit(area);
        fit_pending = heat > 0.0f;
    }

    gui::InputState const& in = ctx.input();
    float const scale = gui::state(ctx).layer_info(ui.layer_id()).transform.scale;
    gui::TSTransform const to_layer = gui::state(ctx).layer_info(ui.layer_id()).transform.inverse();
    std::optional<Pos2> const pointer
        = in.pointer.latest_pos ? std::optional<Pos2>(to_layer.apply(*in.pointer.latest_pos)) : std::nullopt;
    bool const inside = pointer && area.contains(*pointer);

    std::optional<std::uint32_t> hovered;
    if (dragged)
        hovered = dragged;
    else if (inside)
        hovered = hit(area, *pointer);

    if (response.drag_started() && in.pointer.press_origin)
        dragged = hit(area, to_layer.apply(*in.pointer.press_origin));
    if (response.dragged()) {
        Vec2 const moved = scale > 0.0f ? in.pointer.delta / scale : in.pointer.delta;
        if (dragged) {
            dots[*dragged].pos += moved / zoom;
            heat = std::max(heat, WARM_HEAT);
            hovered = dragged;
        } else {
            pan += moved;
            fit_pending = false;
        }
    }
    if (response.drag_stopped())
        dragged.reset();

    if (response.hovered && inside) {
        float const factor = std::exp(0.002f * in.smooth_scroll_delta.y) * in.zoom_delta;
        if (factor != 1.0f && std::isfinite(factor)) {
            float const fresh = std::clamp(zoom * factor, ZOOM_MIN, ZOOM_MAX);
            Vec2 const a = *pointer - area.center();
            pan = a - (a - pan) / zoom * fresh;
            zoom = fresh;
            fit_pending = false;
        }
    }

    if (response.clicked() && hovered)
        env.asks.push_back(views::ViewAction::open(dots[*hovered].path.string()));

    if (hovered)
        ctx.set_cursor_icon(response.dragged() ? gui::CursorIcon::Grabbing : gui::CursorIcon::PointingHand);
    else if (response.dragged())
        ctx.set_cursor_icon(gui::CursorIcon::Grabbing);

    draw(ui, env, area, hovered);
    controls(ui, env, area, base);
}

void GraphView::draw(gui::ui::Ui& ui, views::ViewEnv& env, Rect const& area, std::optional<std::uint32_t> hovered)
{
    theme::Theme const& theme = env.kit.theme;
    gui::Painter painter = ui.painter_at(area);

    m_near.assign(hovered ? dots.size() : 0, false);
    if (hovered) {
        m_near[*hovered] = true;
        for (std::uint32_t const other : neighbours[*hovered])
            m_near[other] = true;
    }
    auto const faded = [&](std::size_t index, gui::Color32 color) {
        return !hovered || m_near[index] ? color : graph_scaled(color, 0.25f);
    };

    gui::Color32 const touching = graph_scaled(theme.accent, 0.8f);
    gui::Color32 const quiet = graph_scaled(theme.text_faint, hovered ? 0.12f : 0.45f);
    for (auto const& [a, b] : edges) {
        if (!shown[a] || !shown[b])
            continue;
        bool const lit = hovered && (a == *hovered || b == *hovered);
        painter.line_segment(place(area, a), place(area, b),
            lit ? gui::shape::Stroke { 1.5f, touching } : gui::shape::Stroke { 1.0f, quiet });
    }

    Rect const near_area = area.expand(20.0f);
    std::optional<std::uint32_t> const focused = focus_dot();
    for (std::size_t i = 0; i < dots.size(); ++i) {
        if (!shown[i])
            continue;
        Pos2 const at = place(area, i);
        if (!near_area.contains(at))
            continue;
        float const r = radius(i);
        gui::Color32 const fill = hovered == i ? theme.accent : faded(i, dots[i].color.value_or(theme.text_muted));
        painter.circle_filled(at, r, fill);
        if (focused == i)
            painter.circle_stroke(at, r + 3.0f, gui::shape::Stroke { 1.5f, theme.accent });
    }

    std::size_t most = 0;
    for (Dot const& dot : dots)
        most = std::max(most, dot.degree);
    for (std::size_t i = 0; i < dots.size(); ++i) {
        if (!shown[i] || dots[i].name.empty())
            continue;
        bool const wanted
            = hovered ? bool(m_near[i]) : zoom > 1.1f || focused == i || (most >= 3 && 2 * dots[i].degree >= most);
        if (!wanted)
            continue;
        Pos2 const at = place(area, i);
        if (!area.contains(at))
            continue;
        gui::Color32 const color = hovered == i ? theme.heading : faded(i, theme.text_muted);
        GalleyRef const label = styled_label(ui, env.kit.fonts, dots[i].name, 12.0f, 500.0f, 180.0f, color, false);
        painter.galley(Pos2 { at.x - label->size().x * 0.5f, at.y + radius(i) + 3.0f }, label, color);
    }

    std::string const words = caption();
    if (!words.empty()) {
        GalleyRef const text
            = styled_label(ui, env.kit.fonts, words, 12.0f, 450.0f, area.width() - 32.0f, theme.text_faint, false);
        painter.galley(Pos2 { area.min.x + 16.0f, area.max.y - 14.0f - text->size().y }, text, theme.text_faint);
    }
}

void GraphView::controls(gui::ui::Ui& ui, views::ViewEnv& env, Rect const& area, gui::Id base)
{
    widgets::Kit const& kit = env.kit;
    Rect const modes = Rect::from_min_size(area.min + Vec2 { 16.0f, 14.0f }, { 240.0f, 30.0f });
    if (auto picked = kit.segmented(ui, modes, gui::id::child(base, "around"), GRAPH_MODES, around ? 1 : 0)) {
        if (*picked == 0)
            around.reset();
        else
            around = 1;
    }
    if (around) {
        Rect const depths = Rect::from_min_size(area.min + Vec2 { 266.0f, 14.0f }, { 150.0f, 30.0f });
        if (auto picked = kit.segmented(ui, depths, gui::id::child(base, "depth"), GRAPH_DEPTHS, *around - 1u))
            around = static_cast<std::uint8_t>(std::min<std::size_t>(*picked, 1) + 1);
    }
    Rect const fitter
        = Rect::from_min_max({ area.max.x - 46.0f, area.min.y + 14.0f }, { area.max.x - 16.0f, area.min.y + 44.0f });
    gui::Response const button = widgets::Tip::tip(
        icon_button(ui, kit.theme, fitter, gui::id::child(base, "fit"), icons::Icon::Fit), kit, "Fit to the window");
    if (button.clicked())
        fit(area);
}

} // namespace wendle_ui::graph
