/*
 * Records by a cycle over two calls: `during_frame` asks for a screenshot, and a later
 * `before_frame` finds it among the input events, writes it and counts it. `m_pending` links the
 * two and keeps a second request from going out meanwhile. `m_frames` is both the next file's
 * number and the clock, so time stands still until a capture counts.
 */
#include "wendle_app/record.hpp"

#include <fmt/format.h>

#include "gui/output.hpp"
#include "gui/png.hpp"

namespace wendle_app::record {

std::string frame_name(std::uint32_t number)
{
    // 42 gives "frame_00042.png"; a number of six digits is kept whole.
    return fmt::format("frame_{:05}.png", number);
}

Recorder::Recorder(std::filesystem::path dir, std::uint32_t limit, std::uint32_t warmup)
    : m_dir(std::move(dir))
    , m_limit(limit)
    , m_warmup(warmup)
{
}

void Recorder::before_frame(gui::input::RawInput& raw, std::ostream& errors)
{
    for (gui::Event const& event : raw.events) {
        auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&event);
        if (!shot)
            continue;
        if (shot->image) {
            if (!m_size)
                m_size = shot->image->size;
            if (shot->image->size == *m_size) {
                std::filesystem::path const file = m_dir / frame_name(m_frames);
                if (auto written = gui::png::write(file, *shot->image); !written)
                    errors << "wendle: couldn't save " << file.string() << ": " << written.error().message() << '\n';
                ++m_frames;
                m_idle = 0;
                m_resized = false;
            } else {
                m_resized = true;
            }
        }
        // Cleared for a capture of the wrong size too, or no new one would be asked for.
        m_pending = false;
    }
    // After 90 counted frames the clock reads 1.5 s.
    raw.time = static_cast<double>(m_frames) / RATE;
    raw.predicted_dt = 1.0f / RATE;
}

void Recorder::during_frame(gui::Context& ctx, std::ostream& out, std::ostream& errors)
{
    if (m_done)
        return;
    if (m_frames < m_limit) {
        // Warm-up frames are drawn but not captured, and don't add to `m_idle`.
        if (m_warmup > 0) {
            ctx.request_repaint();
            --m_warmup;
            return;
        }
        // A counted capture sets this back to 0, so it takes 600 calls in a row without one to
        // stop.
        if (++m_idle >= STALL) {
            m_done = true;
            std::string why = m_resized && m_size
                ? fmt::format(
                    "the window kept another size than {}x{} for {} frames", (*m_size)[0], (*m_size)[1], STALL)
                : fmt::format("no capture came back in {} frames (a hidden window draws nothing)", STALL);
            errors << "wendle: recording stopped at " << m_frames << " frames: " << why << '\n';
            STOPPED.store(true);
            m_stopped = std::move(why);
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
        ctx.request_repaint();
        if (m_pending)
            return;
        ctx.send_viewport_cmd(gui::output::command::Screenshot {});
        m_pending = true;
        return;
    }
    // Keeps the message and the close command from being sent again on later frames.
    m_done = true;
    out << "wendle: recorded " << m_frames << " frames at " << RATE << " fps to " << m_dir.string() << '\n';
    ctx.send_viewport_cmd(gui::output::command::Close {});
}

} // namespace wendle_app::record
