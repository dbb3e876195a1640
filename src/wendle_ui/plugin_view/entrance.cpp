/*
 * Draws a plugin view's node while it comes in, by painting it where it will rest and then moving
 * the painted shapes. draw_entering hands the node, or each item of a staggered column, to
 * enter_one with its own delay. That asks entrance_look for the look at this moment, draws the
 * item under that opacity, and has transform_since shift or scale what was painted. The layer's
 * mark must be read before drawing, as it tells the item's shapes from those already there.
 */
#include "wendle_ui/plugin_view/entrance.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "gui/context.hpp"
#include "wendle_ui/anim/clock.hpp"
#include "wendle_ui/plugin_view/parts.hpp"

namespace wendle_ui::plugin_view {

namespace {

    /// The share of `span` gone at `t` seconds past the start; a span not
    /// above 0 (or not a number) steps from 0 to 1 at the start.
    double progress(double t, double span)
    {
        if (!(span > 0.0))
            return t >= 0.0 ? 1.0 : 0.0;
        return std::clamp(t / span, 0.0, 1.0);
    }

} // namespace

gui::transform::TSTransform EntranceLook::transform(gui::math::Rect const& rect) const
{
    // entrance_look sets an offset or a scale, never both, so the order of these two steps makes
    // no difference to its looks.
    gui::transform::TSTransform const scaled = gui::transform::TSTransform::scale_about(rect.center(), scale);
    return gui::transform::TSTransform::from_translation(offset).then(scaled);
}

EntranceLook entrance_look(wendle_plugin::view::Enter const& enter, double since, double delay)
{
    using wendle_plugin::view::Way;
    EntranceLook look;
    double const t = since - delay;
    double const faded = progress(t, 0.8 * enter.span);
    // Fast at first, then slowing: with a span of 0.5 and t at 0.2, faded is 0.2 / 0.4 = 0.5 and
    // fade is 1 - 0.125 = 0.875.
    double const fade = 1.0 - std::pow(1.0 - faded, 3.0);
    if (std::isfinite(fade))
        look.fade = static_cast<float>(fade);
    // Negated so that a time that is not a number also gives the resting look. During the delay t
    // is below 0, so the item counts as running with a fade of 0.
    if (!(delay + enter.span > since))
        return EntranceLook {};
    look.running = true;
    float const e = wendle_plugin::animation::Ease::apply(enter.ease, static_cast<float>(progress(t, enter.span)));
    switch (enter.kind) {
    case Way::Fade:
        break;
    case Way::Rise:
        look.offset = { 0.0f, (1.0f - e) * 10.0f };
        break;
    case Way::Slide:
        look.offset = { (1.0f - e) * -14.0f, 0.0f };
        break;
    case Way::Pop:
        look.scale = 0.94f + 0.06f * e;
        break;
    }
    return look;
}

namespace {

    /// Moves and scales every shape painted into `layer` from `mark` on,
    /// their clip rectangles with them: a rising item clipped where it ends
    /// up would be cut off on its way.
    void transform_since(gui::Context& ctx, gui::LayerId layer, std::size_t mark, gui::transform::TSTransform const& t)
    {
        std::optional<std::vector<gui::shape::ClippedShape>> shapes = ctx.take_layer_shapes(layer);
        if (!shapes)
            return;
        for (std::size_t i = mark; i < shapes->size(); ++i) {
            gui::shape::ClippedShape& shape = (*shapes)[i];
            shape.shape.transform(t);
            shape.clip_rect = t.apply(shape.clip_rect);
        }
        // The whole list was taken out of the layer, so the shapes before `mark` go back too, in
        // their old order.
        ctx.append_layer_shapes(layer, std::move(*shapes));
    }

    void enter_one(
        Here const& here, wendle_plugin::view::Enter const& enter, wendle_plugin::view::Node const& item, double delay)
    {
        gui::ui::Ui& ui = here.ui;
        gui::Context& ctx = ui.ctx();
        gui::Id const id = here.out.id();
        EntranceLook const look = entrance_look(enter, anim::since_shown(ctx, id.value), delay);
        gui::LayerId const layer = ui.layer_id();
        std::size_t const mark = ctx.shape_mark(layer);
        gui::ui::Ui scope = ui.child(gui::Rect::from_min_size(ui.cursor(), ui.available_size()));
        scope.multiply_opacity(look.fade);
        draw(scope, here.kit, here.plugin, item, here.out);
        gui::Rect const used = scope.min_rect();
        // Advances by the resting rectangle, not the moved one, so what follows keeps still while
        // this item moves.
        ui.advance_cursor_after_rect(used);
        if (!look.running)
            return;
        // Asked for during the delay too; otherwise nothing here would bring on the frame in which
        // a waiting item starts.
        ctx.request_repaint();
        if (gui::transform::TSTransform const t = look.transform(used); !t.is_identity())
            transform_since(ctx, layer, mark, t);
    }

} // namespace

void draw_entering(Here const& here, vn::Entering const& entering)
{
    wendle_plugin::view::Enter const& enter = entering.enter;
    wendle_plugin::view::Node const& child = *entering.node;
    auto const* column = std::get_if<vn::Column>(&child.kind);
    if (!column || !(enter.stagger > 0.0f)) {
        enter_one(here, enter, child, enter.delay);
        return;
    }
    // With a delay of 0.1 and a stagger of 0.05, the third item starts at 0.1 + 0.05 * 2 = 0.2
    // seconds.
    for (std::size_t i = 0; i < column->items.size(); ++i)
        enter_one(
            here, enter, column->items[i], enter.delay + static_cast<double>(enter.stagger) * static_cast<double>(i));
}

} // namespace wendle_ui::plugin_view
