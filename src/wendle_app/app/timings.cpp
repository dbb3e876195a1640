// Drawn over the window after the dialogs: the notice centre's toasts and,
// for developers, the card of frame timings in the top-right corner.

#include "wendle_app/app/timings.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "gui/area.hpp"
#include "gui/ui.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/app/timings_steps.hpp"
#include "wendle_perf/summary.hpp"
#include "wendle_ui/widgets/kit.hpp"
#include "wendle_ui/widgets/settings_row.hpp"

namespace wendle_app::app {

namespace {

    // Shared by the placing of the card, the width its content is laid out in and the size it
    // reports, so the three agree.
    constexpr float CARD_WIDTH = 300.0f;
    constexpr float CARD_MARGIN = 16.0f;
    constexpr float CARD_TOP = 52.0f;

    // The label a timed part is shown with; the names are already worded
    // for people.
    std::string_view part_name(std::string_view name)
    {
        return name;
    }

} // namespace

// Lists at most the first three parts in the order given, without sorting them. Parts of 1.234 ms
// and 0.5 ms named "a" and "b" give "a 1.23, b 0.50"; an empty span gives an empty string.
std::string timing_parts(std::span<wendle_perf::Part const> parts)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size() && i < 3; ++i) {
        if (i)
            out += ", ";
        out += fmt::format("{} {:.2f}", part_name(parts[i].name.text()), parts[i].ms);
    }
    return out;
}

// Only the right edge of `content` counts: with max.x at 1280 the card starts at x = 1280 - 300 -
// 16 = 964. Its top stays at 52 whatever the rectangle's own top is.
gui::Pos2 frame_timings_place(gui::Rect const& content)
{
    return { content.max.x - CARD_WIDTH - CARD_MARGIN, CARD_TOP };
}

void TimingsSteps::show_notices(WendleApp& app, gui::Context& ctx)
{
    if (!app.m_notices)
        return;
    wendle_ui::widgets::Kit const kit { app.m_theme, app.m_fonts };
    gui::Rect const screen = ctx.screen_rect();
    // Above the status bar's right end, clear of an open side panel.
    bool const bar = app.m_frame.areas.status_bar.height() > 0.0f;
    // A status bar without height counts as hidden, and the toasts are then placed from the
    // screen's bottom right corner instead.
    float const right = bar ? app.m_frame.areas.status_bar.max.x : screen.max.x;
    float const bottom = bar ? app.m_frame.areas.status_bar.min.y : screen.max.y;
    std::optional<wendle_ui::notices::Act> const act
        = app.m_notices->show(ctx, kit, right - CARD_MARGIN, bottom - 12.0f);
    if (act)
        app.notice_act(ctx, *act, app.m_now);
}

/// The developer's card of frame timings in the top-right corner.
void WendleApp::show_frame_timings(gui::Context& ctx)
{
    // Leaving developer mode clears the switch itself, so the card doesn't come back by itself
    // when the mode is turned on again.
    if (!m_harness.developer)
        m_harness.frame_timings = false;
    if (!m_harness.frame_timings)
        return;
    // Without a measured frame there are no figures to show, and no repaint is asked for either.
    std::optional<wendle_perf::Frame> const last = wendle_perf::last();
    if (!last)
        return;
    // The sparkline draws all of these times, while the rate counts only those at most one second
    // old: at m_now = 10.0, a point at 9.2 counts and one at 8.5 is only drawn.
    std::vector<wendle_perf::Point> const recent = wendle_perf::recent_times(m_now, 2.0);
    std::size_t const per_second
        = static_cast<std::size_t>(std::ranges::count_if(recent, [&](auto const& p) { return m_now - p.at <= 1.0; }));
    std::vector<double> times;
    times.reserve(recent.size());
    for (wendle_perf::Point const& p : recent)
        times.push_back(p.ms);
    // The card must stay current on an idle window.
    ctx.request_repaint_after(1.0);

    std::string const rate = fmt::format("{} frames a second", per_second);
    std::string const figures = fmt::format("the last {:.2f} ms, {} allocations", last->ms, last->allocations);
    std::string const painted = fmt::format("{} shapes, {} draw calls", last->shapes, last->draw_calls);
    std::string const sent = fmt::format("{} of textures sent", wendle_perf::byte_amount(last->texture_bytes));
    std::string const parts = timing_parts(last->parts);
    std::string causes;
    for (wendle_perf::Cause const& cause : last->causes) {
        if (!causes.empty())
            causes += ", ";
        causes += cause.text();
    }
    // With no causes this ends after "by", so the line is added only when the frame has some.
    std::string const asked = "Asked by " + causes;

    wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
    gui::Id const id = gui::id::make("frame-timings");
    gui::LayerId const layer { gui::Order::Foreground, id };
    gui::Area(id)
        .order(gui::Order::Foreground)
        .interactable(false)
        .fixed_pos(frame_timings_place(ctx.screen_rect()))
        .show(ctx, [&](gui::Painter&, gui::Rect rect) {
            // The card's height isn't known before its lines are laid out, so the content gets the
            // whole screen height as room. It uses the area's own layer and starts at the area's
            // corner.
            gui::ui::Ui ui(ctx, layer, gui::id::child(id, "content"),
                gui::Rect::from_min_size(rect.min, { CARD_WIDTH, ctx.screen_rect().height() }));
            using wendle_ui::icons::Icon;
            gui::Color32 const muted = m_theme.text_muted;
            auto line
                = [&](gui::ui::Ui& lines, Icon icon, std::string_view text, std::optional<std::string_view> value) {
                      // The line holds views, not copies; the strings they point to are locals of
                      // the method and outlive the drawing.
                      wendle_ui::widgets::GroupLine shown { icon, muted, text, {}, value };
                      kit.group_line(lines, shown);
                  };
            kit.group(ui, [&](gui::ui::Ui& lines) {
                // Two lines: beside the rate, the figures were cut to an
                // ellipsis in a card this narrow.
                line(lines, Icon::Clock, rate, std::nullopt);
                line(lines, Icon::Number, figures, std::nullopt);
                kit.sparkline(lines, times, "ms", 70.0f);
                // The amount of textures sent stands beside the counts only when the frame sent
                // some.
                line(lines, Icon::Image, painted,
                    last->texture_bytes > 0 ? std::optional<std::string_view>(sent) : std::nullopt);
                if (!last->parts.empty())
                    line(lines, Icon::List, parts, std::nullopt);
                if (!last->causes.empty())
                    line(lines, Icon::Restore, asked, std::nullopt);
            });
            // Reports the height the lines really took, not the screen height they were offered.
            return gui::Vec2 { CARD_WIDTH, ui.min_rect().height() };
        });
}

} // namespace wendle_app::app
