/*
 * Takes the shapes one layer painted, scales them and appends them to another layer. redraw_scaled
 * passes each shape to scaled, which transforms it and, for text at a scale other than 1, swaps in
 * a layout made at the scaled size. Layouts are cached per source layer across two generations:
 * `previous` from the last redraw and `current` being filled, so an entry not used in a redraw is
 * dropped at its end. The cache lock is held only while a generation is moved out or in, not while
 * text is laid out.
 */
#include "wendle_ui/anim/scaled.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "gui/context.hpp"
#include "gui/galley.hpp"

namespace wendle_ui::anim::scaled {

std::size_t TextCache::Hash::operator()(Key const& key) const noexcept
{
    auto const address = reinterpret_cast<std::uintptr_t>(key.galley);
    return std::hash<std::uint64_t> {}(static_cast<std::uint64_t>(address) * 0x9E3779B97F4A7C15ull ^ key.scale);
}

namespace cache {

    struct LayerHash {
        // The order sits in the top byte, so one id used in two orders gives two different inputs
        // to the hash.
        std::size_t operator()(gui::LayerId const& layer) const noexcept
        {
            return std::hash<std::uint64_t> {}(layer.id.value ^ static_cast<std::uint64_t>(layer.order) << 56);
        }
    };

    // Each zoomed layer's texts of its last frame. Never held together with
    // the context's own state: the shapes are taken first, then mapped, then
    // handed back.
    struct Caches {
        std::mutex lock;
        std::unordered_map<gui::LayerId, TextCache, LayerHash> layers;
    };

    Caches& CACHE()
    {
        static Caches caches;
        return caches;
    }

    // Relaxed access is enough: the counter stands alone and no other data is published through
    // it.
    std::atomic<std::uint64_t> LAID_OUT { 0 };

} // namespace cache

namespace {

    // Works on the caller's copy of the job and scales its lengths in place; optional lengths that
    // are unset stay unset.
    void scale_lengths(gui::LayoutJob& job, float s)
    {
        for (gui::galley::LayoutSection& section : job.sections) {
            section.leading_space *= s;
            gui::TextFormat& f = section.format;
            f.font_id.size *= s;
            f.extra_letter_spacing *= s;
            if (f.line_height)
                *f.line_height *= s;
            if (f.background_expansion)
                *f.background_expansion *= s;
            f.underline.width *= s;
            f.strikethrough.width *= s;
            f.baseline_shift *= s;
        }
        // An endless width stays as it is; infinity times a scale of 0 would be NaN.
        if (std::isfinite(job.wrap.max_width))
            job.wrap.max_width *= s;
        if (job.tab_width)
            *job.tab_width *= s;
        job.first_row_min_height *= s;
    }

    std::optional<gui::Color32> first_colour(gui::Galley const& g)
    {
        for (gui::galley::Row const& row : g.rows) {
            if (!row.glyphs.empty())
                return row.glyphs.front().color;
        }
        return std::nullopt;
    }

    // The source may have been recoloured or faded after it was laid out;
    // the new layout shows what the source showed.
    std::shared_ptr<gui::Galley const> keep_colours(gui::Galley const& source, std::shared_ptr<gui::Galley const> made)
    {
        // The shapes match when both layouts have the same number of rows and each pair of rows
        // the same number of glyphs. The loop goes on checking row sizes after a colour differs,
        // because the copy below indexes both layouts by the source's counts.
        bool same_shape = source.rows.size() == made->rows.size();
        bool differs = false;
        for (std::size_t r = 0; same_shape && r < source.rows.size(); ++r) {
            auto const& a = source.rows[r].glyphs;
            auto const& b = made->rows[r].glyphs;
            same_shape = a.size() == b.size();
            for (std::size_t i = 0; same_shape && !differs && i < a.size(); ++i)
                differs = a[i].color != b[i].color;
        }
        if (same_shape && differs) {
            // The layout is shared and const, so colours are changed on a copy; when nothing
            // differs the shared one is returned.
            auto copy = std::make_shared<gui::Galley>(*made);
            for (std::size_t r = 0; r < source.rows.size(); ++r) {
                for (std::size_t i = 0; i < source.rows[r].glyphs.size(); ++i)
                    copy->rows[r].glyphs[i].color = source.rows[r].glyphs[i].color;
            }
            return copy;
        }
        if (same_shape)
            return made;
        // Text that wrapped differently can't be matched glyph by glyph. The first glyph of each
        // layout stands for the whole, and only a source more transparent than the new layout has
        // an effect.
        std::optional<gui::Color32> const was = first_colour(source);
        std::optional<gui::Color32> const now = first_colour(*made);
        if (!was || !now || !(was->a < now->a) || now->a == 0)
            return made;
        float const ratio = static_cast<float>(was->a) / static_cast<float>(now->a);
        auto copy = std::make_shared<gui::Galley>(*made);
        // Colours are premultiplied, so all four channels shrink by the same ratio: alpha 128
        // against 255 gives about 0.502, and a channel of 200 becomes 100.
        auto fade = [ratio](std::uint8_t c) {
            return static_cast<std::uint8_t>(std::clamp(std::round(static_cast<float>(c) * ratio), 0.0f, 255.0f));
        };
        for (gui::galley::Row& row : copy->rows) {
            for (gui::galley::Glyph& glyph : row.glyphs)
                glyph.color = gui::Color32::from_rgba_premultiplied(
                    fade(glyph.color.r), fade(glyph.color.g), fade(glyph.color.b), fade(glyph.color.a));
        }
        return copy;
    }

} // namespace

// Recurses into groups with the same two caches, so a text inside a group is found like one
// outside.
gui::Shape scaled(gui::Shape const& shape, gui::context::Context& ctx, gui::TSTransform const& t,
    TextCache const& previous, TextCache& current)
{
    if (auto const* group = std::get_if<gui::shape::ShapeGroup>(&shape.value)) {
        gui::shape::ShapeGroup out;
        out.shapes.reserve(group->shapes.size());
        for (gui::Shape const& member : group->shapes)
            out.shapes.push_back(scaled(member, ctx, t, previous, current));
        return out;
    }
    auto const* text = std::get_if<gui::shape::TextShape>(&shape.value);
    gui::Shape out = shape;
    out.transform(t);
    if (!text || t.scale == 1.0f || !text->galley)
        return out;
    TextCache::Key const key { text->galley.get(), std::bit_cast<std::uint32_t>(t.scale) };
    std::shared_ptr<gui::Galley const> laid;
    // `current` is searched first, for a text met twice in this redraw. A hit in `previous` is
    // copied into `current`, which carries it over to the next redraw; only a miss in both costs a
    // layout.
    if (auto const at = current.entries.find(key); at != current.entries.end()) {
        laid = at->second.second;
    } else if (auto const was = previous.entries.find(key); was != previous.entries.end()) {
        laid = was->second.second;
        current.entries.emplace(key, was->second);
    } else {
        gui::LayoutJob job = text->galley->job;
        scale_lengths(job, t.scale);
        laid = keep_colours(*text->galley, ctx.layout_job(std::move(job)));
        cache::LAID_OUT.fetch_add(1, std::memory_order_relaxed);
        current.entries.emplace(key, TextCache::Entry { text->galley, laid });
    }
    std::get<gui::shape::TextShape>(out.value).galley = std::move(laid);
    return out;
}

// When there are no shapes to take, it returns before the cache is touched, so the layer's last
// layouts stay stored.
void redraw_scaled(gui::context::Context& ctx, gui::LayerId from, gui::LayerId to, gui::TSTransform const& t)
{
    std::optional<std::vector<gui::ClippedShape>> shapes = ctx.take_layer_shapes(from);
    if (!shapes)
        return;
    // Moved out under the lock and then used without it, since scaled calls into the context to
    // lay out text. The emptied map entry is replaced once all shapes are done.
    TextCache previous;
    {
        std::lock_guard const held(cache::CACHE().lock);
        auto& layers = cache::CACHE().layers;
        if (auto const at = layers.find(from); at != layers.end())
            previous = std::move(at->second);
    }
    TextCache current;
    for (gui::ClippedShape& s : *shapes) {
        // The clip rectangle has to move with its shape, or the scaled shape would be cut at the
        // old place.
        s.clip_rect = t.apply(s.clip_rect);
        s.shape = scaled(s.shape, ctx, t, previous, current);
    }
    {
        std::lock_guard const held(cache::CACHE().lock);
        cache::CACHE().layers[from] = std::move(current);
    }
    ctx.append_layer_shapes(to, std::move(*shapes));
}

std::uint64_t layouts()
{
    return cache::LAID_OUT.load(std::memory_order_relaxed);
}

} // namespace wendle_ui::anim::scaled
