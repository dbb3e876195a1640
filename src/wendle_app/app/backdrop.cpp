// What the frame paints first, under everything else: the background
// picture, the look's translucency while something shows through the window,
// the surfaces' opacities every fill reads, the window's areas and groups,
// the page colour behind the notes, and the formatting bar's wake-up.

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/painter.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/format_bar.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/backdrop.hpp"

namespace wendle_app::app {

using gui::Rect;
namespace backdrop = wendle_ui::backdrop;

void WendleApp::backdrop(gui::Context& ctx)
{
    Rect const area = ctx.screen_rect();
    gui::Painter painter = ctx.layer_painter(gui::LayerId::background());
    keep_translucency(ctx);
    paint_backdrop(ctx, painter, area);
    bool const through = m_window_looks.backdrop_painted || see_through_window();
    backdrop::Solid solid;
    if (through) {
        solid = backdrop::Solid {
            .page = m_settings.opacity_of("page", m_theme),
            .sidebar = m_settings.opacity_of("sidebar", m_theme),
            .bars = m_settings.opacity_of("bars", m_theme),
            .panel = m_settings.opacity_of("panel", m_theme),
            .cards = m_settings.opacity_of("cards", m_theme),
        };
    }
    // Stored only on change: what reads it is laid out again when it changes.
    if (backdrop::get(ctx).value_or(backdrop::Solid {}) != solid)
        backdrop::set(ctx, solid);
    m_frame.areas = areas(area, m_sidebar.shown ? m_sidebar.width : 0.0f,
        m_shown_panel ? std::optional(m_panel_width) : std::nullopt, !m_tabs.empty());
    group_layout();
    paint_page(painter, area, solid.page);
    // The formatting bar comes back once typing has paused, pointer or not.
    if (m_settings.formatting_bar == wendle_ui::settings::FormattingBar::WhileIdle) {
        if (Tab const* tab = front_tab()) {
            double const delay = tab->last_edit + BAR_IDLE - m_now;
            if (delay > 0.0)
                ctx.request_repaint_after(delay);
        }
    }
}

void WendleApp::keep_translucency(gui::Context& ctx)
{
    // Last frame's picture decides: one that just became ready turns the look
    // translucent a frame later.
    if (m_window_looks.backdrop_painted || see_through_window()) {
        if (!m_window_looks.look_shown || *m_window_looks.look_shown != strengths(m_settings, m_theme))
            apply_look(ctx);
    } else if (m_window_looks.look_shown) {
        apply_look(ctx);
    }
}

void WendleApp::paint_backdrop(gui::Context& ctx, gui::Painter& painter, Rect const& area)
{
    std::string_view const wanted = wendle_shared::utf8::trim(m_settings.backdrop);
    m_window_looks.backdrop_painted = false;
    if (wanted.empty())
        return;
    wendle_ui::images::Shown const shown = m_images.get_with(wanted, m_vault_path, m_vault_path);
    if (auto const* failed = std::get_if<wendle_ui::images::shown::Failed>(&shown)) {
        // Once per value, however many frames it keeps failing.
        if (m_window_looks.backdrop_failed != wanted) {
            m_window_looks.backdrop_failed = std::string(wanted);
            std::string_view const text = "Couldn't show the background picture";
            WENDLE_WARN("wendle_app::app", std::string(text),
                { logging::text("path", std::string(wanted)), logging::text("why", failed->message) });
            trace(fmt::format("{}: {}", text, wanted));
        }
        return;
    }
    auto const* ready = std::get_if<wendle_ui::images::shown::Ready>(&shown);
    if (!ready)
        return;
    std::uint8_t const alpha = backdrop::tint_alpha(m_settings.backdrop_opacity);
    painter.image(ready->texture, area, backdrop::cover(ready->size, area.size()),
        gui::Color32::from_rgba_premultiplied(alpha, alpha, alpha, alpha));
    if (ready->animating)
        wendle_ui::images::schedule_frame(ctx, ready->next_in);
    m_window_looks.backdrop_painted = true;
}

void WendleApp::paint_page(gui::Painter& painter, Rect const& area, float opacity)
{
    gui::Color32 const fill = backdrop::page_fill(m_theme.bg, opacity);
    if (fill.a == 255) {
        painter.rect_filled(area, {}, fill);
        return;
    }
    // Translucent: once under the notes and the gaps between groups, never
    // under a strip or a bar, whose own fills would lie over it twice.
    std::vector<Rect>& left = m_window_looks.page_left;
    std::vector<Rect>& spare = m_window_looks.page_spare;
    left.assign(1, m_frame.areas.middle);
    auto take_out = [&](Rect const& cut) {
        spare.clear();
        for (Rect const& piece : left)
            backdrop::without(piece, cut, spare);
        left.swap(spare);
    };
    for (Placed const& placed : m_frame.placed) {
        take_out(placed.strip);
        take_out(placed.tools);
    }
    for (Rect const& piece : left)
        painter.rect_filled(piece, {}, fill);
}

} // namespace wendle_app::app
