/*
 * Counts the shapes and draw calls of a paint pass, then writes them into the calling thread's
 * newest frame before the over-budget report is built from it.
 */
#include "wendle_perf/paint.hpp"

#include "wendle_perf/record.hpp"
#include "wendle_perf/summary.hpp"

namespace wendle_perf::paint {

void Tally::add_textured(ClipRect const& clip, TextureId texture)
{
    if (clip.is_empty())
        return;
    ++m_shapes;
    // Only the directly preceding draw call can be continued: textures A, A, B, A under one clip
    // give four shapes but three draw calls, and a callback in between also ends the run.
    if (m_current == Current::Texture && m_clip.same_as(clip) && m_texture == texture)
        return;
    ++m_draw_calls;
    m_clip = clip;
    m_current = Current::Texture;
    m_texture = texture;
}

void Tally::add_callback(ClipRect const& clip)
{
    if (clip.is_empty())
        return;
    ++m_shapes;
    ++m_draw_calls;
    m_clip = clip;
    m_current = Current::Callback;
}

void record_pass(Painted const& painted)
{
    record_pass(painted, budget(), stderr);
}

void record_pass(Painted const& painted, std::optional<Budget> budget, std::FILE* out)
{
    Record& record = wendle_perf::record();
    if (!record.recent.empty()) {
        record.recent.back().texture_bytes = painted.texture_bytes;
        record.recent.back().draw_calls = painted.draw_calls;
    }
    // over_budget reads this frame, so the figures must be in place first.
    if (record.last) {
        record.last->texture_bytes = painted.texture_bytes;
        record.last->shapes = painted.shapes;
        record.last->draw_calls = painted.draw_calls;
    }
    if (!budget)
        return;
    if (std::optional<std::string> report = over_budget(*budget))
        std::fprintf(out, "wendle: %s\n", report->c_str());
}

} // namespace wendle_perf::paint
