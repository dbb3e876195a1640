/*
 * Replays a view's shapes while nothing they depend on has changed. A frame tries `paint_again`
 * first; when that gives false, the caller calls `start`, paints, then calls `keep` with the same
 * key.
 */
#include "gui/kept.hpp"

#include "gui/context.hpp"

namespace gui::kept {

KeptPaint::Under KeptPaint::under(Painter const& painter, std::uint64_t key)
{
    context::Context& ctx = painter.ctx();
    return { key, painter.layer_id(), painter.clip_rect(), painter.opacity(), ctx.pixels_per_point(),
        ctx.fonts().generation() };
}

bool KeptPaint::paint_again(Painter& painter, std::uint64_t key)
{
    m_started = false;
    if (!m_shapes.shapes || !(under(painter, key) == m_under))
        return false;
    // Kept shapes already carry the opacity they were painted with.
    Painter plain = painter;
    plain.set_opacity(1.0f);
    plain.kept(m_shapes);
    return true;
}

void KeptPaint::start(Painter const& painter)
{
    m_mark = painter.ctx().shape_mark(painter.layer_id());
    m_started = true;
}

void KeptPaint::keep(Painter const& painter, std::uint64_t key)
{
    // Without a `start` the mark belongs to an earlier painting, so nothing is kept and the older
    // shapes are dropped.
    if (!m_started) {
        forget();
        return;
    }
    m_started = false;
    context::Context& ctx = painter.ctx();
    // The old shapes are handed to the context before the member is overwritten.
    ctx.recycle(std::move(m_shapes));
    m_shapes = ctx.keep_shapes(painter.layer_id(), m_mark);
    m_under = under(painter, key);
    ++m_times_kept;
}

void KeptPaint::forget()
{
    m_shapes = {};
    m_started = false;
}

} // namespace gui::kept
