// What the frame paints first, under everything else: the background
// picture, the look's translucency while something shows through the window,
// the surfaces' opacities every fill reads, the window's areas and groups,
// the page colour behind the notes, and the formatting bar's wake-up.

#include <fmt/format.h>

#include "gui/context.hpp"
#include "gui/painter.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/backdrop_steps.hpp"
#include "wendle_app/app/format_bar.hpp"
#include "wendle_app/app/looks_steps.hpp"
#include "wendle_app/logging.hpp"
#include "wendle_shared/utf8.hpp"
#include "wendle_ui/backdrop.hpp"

namespace wendle_app::app {

using gui::Rect;
namespace backdrop = wendle_ui::backdrop;

void BackdropSteps::backdrop(WendleApp& app, gui::Context& ctx)
{
    Rect const area = ctx.screen_rect();
    gui::Painter painter = ctx.layer_painter(gui::LayerId::background());
    BackdropSteps::keep_translucency(app, ctx);
    app.paint_backdrop(ctx, painter, area);
    bool const through = app.m_window_looks.backdrop_painted || LooksSteps::see_through_window(app);
    backdrop::Solid solid;
    if (through) {
        solid = backdrop::Solid {
            .page = app.m_settings.opacity_of("page", app.m_theme),
            .sidebar = app.m_settings.opacity_of("sidebar", app.m_theme),
            .bars = app.m_settings.opacity_of("bars", app.m_theme),
            .panel = app.m_settings.opacity_of("panel", app.m_theme),
            .cards = app.m_settings.opacity_of("cards", app.m_theme),
        };
    }
    // Stored only on change: what reads it is laid out again when it changes.
    if (backdrop::get(ctx).value_or(backdrop::Solid {}) != solid)
        backdrop::set(ctx, solid);
    app.m_frame.areas = app.areas(area, app.m_sidebar.shown ? app.m_sidebar.width : 0.0f,
        app.m_shown_panel ? std::optional(app.m_panel_width) : std::nullopt, !app.m_tabs.empty());
    app.group_layout();
    app.paint_page(painter, area, solid.page);
    // The formatting bar comes back once typing has paused, pointer or not.
    if (app.m_settings.formatting_bar == wendle_ui::settings::FormattingBar::WhileIdle) {
        if (Tab const* tab = app.front_tab()) {
            double const delay = tab->last_edit + BAR_IDLE - app.m_now;
            if (delay > 0.0)
                ctx.request_repaint_after(delay);
        }
    }
}

void BackdropSteps::keep_translucency(WendleApp& app, gui::Context& ctx)
{
    // Last frame's picture decides: one that just became ready turns the look
    // translucent a frame later.
    if (app.m_window_looks.backdrop_painted || LooksSteps::see_through_window(app)) {
        if (!app.m_window_looks.look_shown || *app.m_window_looks.look_shown != strengths(app.m_settings, app.m_theme))
            app.apply_look(ctx);
    } else if (app.m_window_looks.look_shown) {
        app.apply_look(ctx);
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
