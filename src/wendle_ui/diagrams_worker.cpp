// The block render worker: one thread that renders queued blocks to SVG and
// rasterises them off the UI thread.

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <system_error>
#include <thread>

#include "gui/context.hpp"
#include "gui/repaint_signal.hpp"
#include "wendle_ui/diagrams.hpp"
#include "wendle_ui/svg_document.hpp"
#include "wendle_ui/svg_motion.hpp"

namespace wendle_ui::diagrams {

namespace {

    // Longest side of a whole picture's bitmap, in pixels. At four bytes a pixel, a full 2048 ×
    // 2048 frame takes 16,777,216 bytes.
    constexpr double MAX_SIDE = 2048.0;
    constexpr std::size_t MAX_FRAMES = 96;
    constexpr double FRAMES_PER_SECOND = 24.0;
    // Budget for all kept frames of one animation together. It is not a hard limit: two frames are
    // kept even when they exceed it.
    constexpr std::uint64_t ANIMATION_BYTES = 25'165'824;

    std::uint32_t side_pixels(double v)
    {
        double const c = std::ceil(v);
        // Written as a negated comparison so that NaN, which fails every comparison, also ends up
        // as 1, along with zero and negative sizes. Infinity falls through to the cap below.
        if (!(c >= 1.0))
            return 1;
        return static_cast<std::uint32_t>(std::min(c, MAX_SIDE));
    }

    /// Cairo's ARGB32 is premultiplied in native byte order; the textures
    /// take premultiplied RGBA, so only the channels move.
    gui::texture::ColorImage to_image(cairo_surface_t* surface, std::uint32_t width, std::uint32_t height)
    {
        gui::texture::ColorImage image(width, height);
        unsigned char const* data = cairo_image_surface_get_data(surface);
        int const stride = cairo_image_surface_get_stride(surface);
        for (std::uint32_t y = 0; y < height; ++y) {
            // Rows are found by cairo's stride, which it chooses itself, rather than by width * 4.
            auto const* row = reinterpret_cast<std::uint32_t const*>(data + static_cast<std::size_t>(y) * stride);
            for (std::uint32_t x = 0; x < width; ++x) {
                std::uint32_t const p = row[x];
                // Shifting the whole word works on either byte order: 0x80402010 gives red 0x40,
                // green 0x20, blue 0x10 and alpha 0x80.
                image.at(x, y) = gui::Color32::from_rgba_premultiplied(static_cast<std::uint8_t>(p >> 16),
                    static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p),
                    static_cast<std::uint8_t>(p >> 24));
            }
        }
        return image;
    }

    /// Draws `document` into a clear `width` × `height` buffer under
    /// translate(tx, ty) · scale(sx, sy); none when cairo or the SVG fails.
    std::optional<gui::texture::ColorImage> rasterize(svg_document::Document const& document, std::uint32_t width,
        std::uint32_t height, double sx, double sy, double tx, double ty)
    {
        svg_document::Surface surface(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
        // On failure cairo hands back an error surface rather than null, so the status has to be
        // asked.
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
            return std::nullopt;
        {
            std::unique_ptr<cairo_t, svg_document::DestroyCairo> cr(cairo_create(surface.get()));
            // Cairo applies the latest transform first, so x lands at x * sx + tx, with the offset
            // in pixels. Swapping the two calls would scale the offset too.
            cairo_translate(cr.get(), tx, ty);
            cairo_scale(cr.get(), sx, sy);
            if (!svg_document::render(document, cr.get()))
                return std::nullopt;
        }
        // Cairo may hold back drawing; without the flush the pixels read directly next could be
        // stale.
        cairo_surface_flush(surface.get());
        return to_image(surface.get(), width, height);
    }

    JobResult failed()
    {
        return std::optional<std::string> {};
    }

    JobResult render_whole(std::string const& svg, Job const& job)
    {
        // The animations are read once and each kept frame's text is made
        // just before it is drawn, so a large SVG lives as one more text at a
        // time, not as every frame's text at once.
        std::optional<svg_motion::Motion> const motion = svg_motion::motion(svg, MAX_FRAMES, FRAMES_PER_SECOND);
        // Dereferences `motion`, so it may be called only once that is known to hold a value.
        auto const text_at
            = [&](std::size_t index) { return svg_motion::frame(svg, motion->anims, motion->timing.time_of(index)); };
        std::optional<svg_document::Document> first = svg_document::open(motion ? text_at(0) : svg);
        if (!first)
            return failed();
        double const w = first->width;
        double const h = first->height;
        // The largest zoom that keeps the longer side within MAX_SIDE. A 4096 × 1024 drawing at
        // scale 1 with 2 pixels per point wants zoom 2 but gets 0.5, a 2048 × 512 bitmap.
        double const fit = MAX_SIDE / std::fmax(w, h);
        double const zoom = std::fmin(static_cast<double>(job.scale) * job.pixels_per_point, fit);
        std::uint32_t const pw = side_pixels(w * zoom);
        std::uint32_t const ph = side_pixels(h * zoom);
        Picture picture;
        // Taken from the scale, not from the capped zoom, so that same drawing still measures 4096
        // × 1024 and merely looks softer.
        picture.size = { static_cast<float>(w * job.scale), static_cast<float>(h * job.scale) };
        std::optional<gui::texture::ColorImage> frame = rasterize(*first, pw, ph, zoom, zoom, 0.0, 0.0);
        if (!frame)
            return failed();
        picture.frames.push_back(std::move(*frame));
        if (!motion)
            return picture;
        auto const count = static_cast<std::uint32_t>(motion->timing.count);
        std::uint64_t const per_frame = std::max<std::uint64_t>(1, std::uint64_t { pw } * ph * 4);
        // Frames of 1024 × 1024 take 4,194,304 bytes, so six fit the budget. A full-size frame
        // leaves room for one, which is raised to two so the picture still moves.
        auto const n = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(ANIMATION_BYTES / per_frame, 2, count));
        for (std::uint32_t k = 1; k < n; ++k) {
            // Spreads the kept frames evenly: 6 out of 48 gives indices 0, 8, 16, 24, 32 and 40.
            std::uint32_t index = static_cast<std::uint32_t>(std::uint64_t { k } * count / n);
            // An animation that plays once must finish on its real last frame, here 47 instead of
            // 40. A looping one goes back to its start, so it keeps the even spacing.
            if (k == n - 1 && !motion->timing.loops)
                index = count - 1;
            std::optional<svg_document::Document> const document = svg_document::open(text_at(index));
            if (!document)
                return failed();
            std::optional<gui::texture::ColorImage> next = rasterize(*document, pw, ph, zoom, zoom, 0.0, 0.0);
            if (!next)
                return failed();
            picture.frames.push_back(std::move(*next));
        }
        // The duration stays that of the full animation, however few frames were kept.
        picture.duration = motion->timing.duration;
        picture.loops = motion->timing.loops;
        return picture;
    }

    JobResult render_part(std::string const& svg, Job const& job, Part const& part)
    {
        // A sharper part shows the drawing as it stands at the start.
        std::optional<svg_motion::Motion> const motion = svg_motion::motion(svg, 1, FRAMES_PER_SECOND);
        std::optional<svg_document::Document> const document
            = svg_document::open(motion ? svg_motion::frame(svg, motion->anims, 0.0) : svg);
        if (!document)
            return failed();
        // Converts a span of the scaled picture to the SVG's own units. The floor keeps the
        // divisions below away from zero, and NaN is tested apart because std::max would return
        // it.
        auto units = [&](float from, float to) {
            double const q = (static_cast<double>(to) - from) / job.scale;
            return std::isnan(q) ? 0.001 : std::max(q, 0.001);
        };
        double const rw = units(part.rect[0], part.rect[2]);
        double const rh = units(part.rect[1], part.rect[3]);
        double const sx = part.pixels[0] / rw;
        double const sy = part.pixels[1] / rh;
        // Brings the part's corner to pixel 0. With scale 2, x from 100 to 300 and 400 pixels, rw
        // is 100, sx is 4 and tx is -200: SVG x 50 lands on 0 and 150 on 400.
        double const tx = -(part.rect[0] / static_cast<double>(job.scale)) * sx;
        double const ty = -(part.rect[1] / static_cast<double>(job.scale)) * sy;
        std::optional<gui::texture::ColorImage> frame
            = rasterize(*document, part.pixels[0], part.pixels[1], sx, sy, tx, ty);
        if (!frame)
            return failed();
        Picture picture;
        picture.frames.push_back(std::move(*frame));
        picture.size = { part.rect[2] - part.rect[0], part.rect[3] - part.rect[1] };
        return picture;
    }

    struct Worker {
        wendle_shared::channel::Receiver<Job> jobs;
        wendle_shared::channel::Sender<Done> done;
        std::shared_ptr<gui::RepaintSignal> repaint;
        std::function<bool(std::uint64_t)> take_wanted;

        void run()
        {
            // Lives as long as the loop, so the SVG remembered from one job can serve the next.
            Rasterizer rasterizer;
            while (std::optional<Job> job = jobs.receive()) {
                // Taking the key also removes it, so a job queued twice before its turn is
                // rendered once and the second copy is skipped.
                if (!take_wanted(job->key))
                    continue;
                JobResult result = rasterizer.run(*job);
                if (!done.send(Done { job->key, std::move(result) }))
                    return;
                // Asked for after the result is sent, so the frame it brings about can find it.
                if (repaint)
                    repaint->request();
            }
        }
    };

} // namespace

JobResult Rasterizer::run(Job const& job)
{
    RendererGuard guard;
    try {
        // Neither the part nor the pixels per point enters the key, so a sharper part of a block
        // reuses the SVG text of its whole picture.
        std::uint64_t const memo = key(job.renderer->id(), job.renderer->revision(), job.source, job.colors, job.scale,
            0.0f, job.width, job.width.has_value());
        if (m_memo_key != memo) {
            // Forgotten before rendering, so an error return can't leave the old key paired with
            // an empty text.
            m_memo_key.reset();
            m_memo_svg.clear();
            ++m_renders;
            Rendered rendered = job.renderer->render(job.source, RenderArgs { job.width, job.scale, job.colors });
            if (!rendered)
                return std::optional<std::string>(std::move(rendered.error()));
            m_memo_key = memo;
            m_memo_svg = std::move(*rendered);
        }
        if (m_memo_svg.size() > MAX_SVG_BYTES) {
            m_memo_key.reset();
            m_memo_svg.clear();
            return failed();
        }
        if (job.part)
            return render_part(m_memo_svg, job, *job.part);
        return render_whole(m_memo_svg, job);
    } catch (...) {
        // No fault of one block's renderer or rasteriser ends the worker:
        // that block fails without a message.
        m_memo_key.reset();
        m_memo_svg.clear();
        return failed();
    }
}

void Diagrams::start_worker()
{
    if (m_jobs)
        return;
    auto [tx, rx] = wendle_shared::channel::make<Job>();
    // The thread is detached and may outlive this object, so it shares ownership of the wanted
    // keys instead of reaching them through `this`.
    std::shared_ptr<Wanted> wanted = m_wanted;
    Worker worker {
        std::move(rx),
        m_done_tx.clone(),
        m_ctx ? m_ctx->repaint_signal() : nullptr,
        [wanted](std::uint64_t key) {
            std::lock_guard lock(wanted->mutex);
            return wanted->keys.erase(key) > 0;
        },
    };
    try {
        std::thread thread([worker = std::move(worker)]() mutable {
            // Linux takes at most 15 characters here, exactly this name's length; a longer one is
            // refused.
            pthread_setname_np(pthread_self(), "wendle-diagrams");
            worker.run();
        });
        thread.detach();
    } catch (std::system_error const&) {
        // No thread: jobs fail at once (see `enqueue`) and the next one tries again.
        return;
    }
    // Set only once the thread runs, since a filled `m_jobs` is what marks the worker as started.
    m_jobs.emplace(std::move(tx));
}

void Diagrams::enqueue(Job job)
{
    // A registry without a window has nowhere to show a picture: its blocks
    // stay pending.
    if (!m_ctx)
        return;
    start_worker();
    if (!m_jobs) {
        // Without a worker the block would wait forever; it fails now and is
        // tried again after the failure's minute, or at `touch`.
        (void)m_done_tx.send(Done { job.key, std::optional<std::string> {} });
        return;
    }
    {
        // The key goes in before the job is sent. The other way round, the worker could receive
        // the job first, find no key and drop it, and no result would come.
        std::lock_guard lock(m_wanted->mutex);
        m_wanted->keys.insert(job.key);
    }
    (void)m_jobs->send(std::move(job));
}

} // namespace wendle_ui::diagrams
