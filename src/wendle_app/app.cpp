#include "wendle_app/app.hpp"

#include "gui/context.hpp"
#include "wendle_app/glue.hpp"
#include "wendle_app/ime.hpp"
#include "wendle_app/run.hpp"
#include "wendle_perf/record.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace wendle_app::app {

WendleApp::WendleApp(Launch launch)
    : m_launch(std::move(launch))
{
}

void WendleApp::started(wendle_update::install::Outcome outcome)
{
    m_update = std::move(outcome);
}

void WendleApp::update(gui::Context& ctx)
{
    // A wake from outside the frame (the window came back, files to open) is
    // turned into this frame's repaint request: one made before the frame
    // began would be forgotten when it begins.
    if (m_wake.exchange(false, std::memory_order_acq_rel))
        ctx.request_repaint();
}

void WendleApp::on_exit()
{
    QUIT.set(wendle_perf::Clock::now());
}

std::array<float, 4> WendleApp::clear_color() const
{
    if (SEE_THROUGH.get().value_or(false))
        return { 0.0f, 0.0f, 0.0f, 0.0f };
    gui::Color32 bg = wendle_ui::theme::Theme::dark().bg;
    auto f = [](std::uint8_t v) { return static_cast<float>(v) / 255.0f; };
    return { f(bg.r), f(bg.g), f(bg.b), 1.0f };
}

void WendleApp::raw_input_hook(gui::Context& ctx, gui::input::RawInput& raw)
{
    ime::drop_idle_preedits(raw.events, m_composing);
    // Files dragged over the window bring no motion events: the pointer is
    // read from the desktop so the drop lands where the user sees it.
    glue::Glue& glue = glue::the();
    if (glue.dropping() || !raw.dropped_files.empty()) {
        if (auto pos = glue.pointer()) {
            float zoom = ctx.zoom_factor() > 0.0f ? ctx.zoom_factor() : 1.0f;
            raw.events.push_back(gui::input::PointerMovedEvent { { pos->x / zoom, pos->y / zoom } });
        }
    }
}

} // namespace wendle_app::app
