/*
 * Measures what a finished pass will cost to paint. `PaintCount::output_hook` hands the output to
 * `count`, which feeds its clipped shapes to a fresh `Count`, adds the texture bytes and returns
 * the figures for `record_pass`. `Count::add` calls itself on nested shapes, so that `m_tally`
 * receives leaves in the order in which they are listed.
 */
#include "wendle_app/painting.hpp"

#include <variant>

namespace wendle_app::painting {

namespace {

    wendle_perf::paint::ClipRect clip_of(gui::math::Rect const& rect)
    {
        return { rect.min.x, rect.min.y, rect.max.x, rect.max.y };
    }

    wendle_perf::paint::TextureId texture_of(gui::texture::TextureId id)
    {
        auto kind = id.kind == gui::texture::TextureKind::Managed ? wendle_perf::paint::TextureId::Kind::Managed
                                                                  : wendle_perf::paint::TextureId::Kind::User;
        return { kind, id.number };
    }

} // namespace

void Count::add(gui::math::Rect const& clip, gui::Shape const& shape)
{
    wendle_perf::paint::ClipRect clip_rect = clip_of(clip);
    // Asked at each level of nesting, so a clip narrowed to nothing ends the walk there.
    if (clip_rect.is_empty() || shape.is_empty())
        return;
    if (auto const* group = std::get_if<gui::shape::ShapeGroup>(&shape.value)) {
        for (gui::Shape const& member : group->shapes)
            add(clip, member);
        return;
    }
    if (auto const* kept = std::get_if<gui::shape::KeptShapes>(&shape.value)) {
        if (kept->shapes) {
            // A member brings its own clip, cut to the outer one: x from 0 to 100 and from 50 to
            // 200 leaves 50 to 100.
            for (gui::ClippedShape const& member : *kept->shapes)
                add(clip.intersect(member.clip_rect), member.shape);
        }
        return;
    }
    // Tallied by its clip alone, before the last line asks a shape for its texture.
    if (std::holds_alternative<gui::shape::PaintCallback>(shape.value)) {
        m_tally.add_callback(clip_rect);
        return;
    }
    m_tally.add_textured(clip_rect, texture_of(shape.texture_id()));
}

std::uint64_t texture_bytes(gui::texture::TexturesDelta const& delta)
{
    std::uint64_t bytes = 0;
    for (auto const& [id, image_delta] : delta.set) {
        // An entry without an image adds no bytes.
        if (image_delta.image)
            bytes += wendle_perf::paint::image_bytes(image_delta.image->width(), image_delta.image->height());
    }
    return bytes;
}

wendle_perf::paint::Painted count(gui::FullOutput const& output)
{
    Count tally;
    for (gui::ClippedShape const& clipped : output.shapes)
        tally.add(clipped.clip_rect, clipped.shape);
    return { texture_bytes(output.textures_delta), tally.shapes(), tally.draw_calls() };
}

void PaintCount::output_hook(gui::FullOutput& output)
{
    wendle_perf::paint::record_pass(count(output));
}

} // namespace wendle_app::painting
