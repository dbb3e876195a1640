// Starts wendle's dashboard preview in a throwaway home folder set to the
// light look: a sample tab that ends in a plugin's view holding every part a
// plugin can show. Scrolls the tab through the view at two window widths,
// with the pointer resting on a row (its hidden action shows beside the lit
// one) and then on a bar (its readout shows), and again after
// theme.toggle_mode. Saves screenshots OUT_PREFIX_<look>_<width>_<part>.png:
// "page" (the page's opening, texts, code, two-row columns, a row at rest
// with only its lit action), "rows" (rows with the pointer on one, block,
// empty state, open and closed folds),
// "controls" (buttons, switch, checks, input, select, segmented, chips,
// lanes) and "figures" (stats, metrics, tiles, bars, sparkline, progress,
// ranges, pills, the error part).
//   wendle_app_checks plugin_view OUT_PREFIX
// Exits 77 (a skip for CTest) without a display, 1 when a check fails.

#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/interact.hpp"
#include "gui/scroll.hpp"
#include "wendle_app/app.hpp"
#include "wendle_app/launch.hpp"
#include "window_checks.hpp"

namespace plugin_view_checks {

using namespace wendle_check;

constexpr int WIDE = 1180;
constexpr int NARROW = 760;
constexpr int HEIGHT = 800;

class Shooter final : public Wrapped {
public:
    Shooter(std::unique_ptr<gui::App> inner, SDL_Window* window, std::string prefix)
        : Wrapped(std::move(inner))
        , m_window(window)
        , m_prefix(std::move(prefix))
    {
    }

    void update(gui::Context& ctx) override
    {
        gui::set_accessibility(ctx, true);
        m_inner->update(ctx);
        if (ctx.current_pass_index() != 0)
            return;
        ++m_frames;
        for (gui::Event const& e : ctx.input().events()) {
            if (auto const* shot = std::get_if<gui::input::ScreenshotEvent>(&e)) {
                save_screenshot(*shot, m_prefix + "_" + m_names[shot->user_data] + ".png");
                m_shooting = false;
            }
        }
        ctx.request_repaint();
        if (give_up_if(ctx, !m_app || seconds_since(m_started) > STUCK, "the check got stuck"))
            return;
        if (m_shooting || m_frames < m_wait)
            return;
        std::string const look = m_dark ? "dark" : "light";
        std::string const width = m_narrow ? "narrow" : "wide";
        switch (m_stage++) {
        case 0:
            // The sample tab is up once its view's controls are drawn.
            if (!labelled(ctx, "Sync now"))
                return again();
            check(true, "the dashboard shows the plugin's view");
            rest_pointer_aside();
            size(m_narrow ? NARROW : WIDE);
            return;
        case 1:
            // The page's opening block and its texts, the rows just below.
            if (!scroll_to(ctx, "Inbox", 610.0f))
                return again();
            return;
        case 2:
            check(labelled(ctx, "Favourite").has_value() && !labelled(ctx, "Remove"),
                look + ", " + width + ": a row at rest shows only its lit action");
            shoot(ctx, look + "_" + width + "_page");
            return;
        case 3:
            if (!scroll_to(ctx, "Inbox", 40.0f))
                return again();
            return;
        case 4:
            // Resting on the row shows its hidden action beside the lit one.
            if (!point_at(ctx, "Inbox", 0.5f))
                return again();
            return;
        case 5:
            if (!labelled(ctx, "Remove"))
                return again();
            check(true, look + ", " + width + ": the hovered row shows all its actions");
            shoot(ctx, look + "_" + width + "_rows");
            return;
        case 6:
            if (!scroll_to(ctx, "Plain", 30.0f))
                return again();
            return;
        case 7:
            shoot(ctx, look + "_" + width + "_controls");
            return;
        case 8:
            if (!scroll_to(ctx, "up to 42 ms", 260.0f))
                return again();
            return;
        case 9:
            // The fourth of seven bars, Thursday's 42 ms.
            if (!point_at(ctx, "up to 42 ms", 3.5f / 7.0f))
                return again();
            return;
        case 10:
            if (!labelled(ctx, "42 ms, Thu"))
                return again();
            check(true, look + ", " + width + ": the hovered bar reads out its value");
            shoot(ctx, look + "_" + width + "_figures");
            return;
        case 11:
            if (!m_narrow) {
                m_narrow = true;
                m_stage = 0;
                return;
            }
            if (!m_dark) {
                check(m_app->run_id(ctx, "theme.toggle_mode", ctx.input().time), "theme.toggle_mode ran");
                m_dark = true;
                m_narrow = false;
                m_stage = 0;
                m_wait = m_frames + 5;
                return;
            }
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        default:
            return;
        }
    }

private:
    void again() { --m_stage; }

    /// Over the sidebar, away from the view.
    void rest_pointer_aside()
    {
        SDL_Event motion = mouse_motion(SDL_GetWindowID(m_window), { 130.0f, 700.0f });
        SDL_PushEvent(&motion);
    }

    void size(int width)
    {
        SDL_SetWindowSize(m_window, width, HEIGHT);
        m_wait = m_frames + 10;
    }

    /// Scrolls the tab until what is labelled `label` starts `from_top`
    /// points below the tab's top; true once it does.
    bool scroll_to(gui::Context& ctx, std::string_view label, float from_top)
    {
        std::optional<gui::Rect> const at = labelled(ctx, label);
        if (!at)
            return false;
        gui::Id const area = gui::id::make("dashboard-scroll");
        gui::Vec2 const offset = gui::scroll::ScrollArea::offset_of(ctx, area);
        float const wanted = std::max(offset.y + at->min.y - (TAB_TOP + from_top), 0.0f);
        if (std::abs(wanted - offset.y) < 1.0f || m_scrolls > 40) {
            m_scrolls = 0;
            m_wait = m_frames + 4;
            return true;
        }
        ++m_scrolls;
        gui::scroll::ScrollArea::scroll_to(ctx, area, { offset.x, wanted });
        m_wait = m_frames + 3;
        return false;
    }

    /// Rests the pointer on what is labelled `label`, `across` of its width
    /// from its left edge.
    bool point_at(gui::Context& ctx, std::string_view label, float across)
    {
        std::optional<gui::Rect> const at = labelled(ctx, label);
        if (!at)
            return false;
        gui::Pos2 const p { at->min.x + at->width() * across, at->center().y };
        SDL_Event motion = mouse_motion(SDL_GetWindowID(m_window), p);
        SDL_PushEvent(&motion);
        m_wait = m_frames + 6;
        return true;
    }

    void shoot(gui::Context& ctx, std::string name)
    {
        m_names.push_back(std::move(name));
        ctx.send_viewport_cmd(gui::output::command::Screenshot { m_names.size() - 1 });
        m_shooting = true;
        m_wait = m_frames + 2;
    }

    /// Roughly where a tab's body starts under the title bar and tab strip.
    static constexpr float TAB_TOP = 90.0f;

    SDL_Window* m_window;
    std::string m_prefix;
    std::vector<std::string> m_names;
    int m_stage = 0;
    int m_frames = 0;
    int m_scrolls = 0;
    Clock::time_point const m_started = Clock::now();
    int m_wait = 3;
    bool m_shooting = false;
    bool m_dark = false;
    bool m_narrow = false;
};

int run_check(Arguments const& args)
{
    Home const home(std::nullopt, "mode\tlight\n");
    SizedOutside outside(driven_by<Shooter>(args.get("OUT_PREFIX")));
    wendle_app::Launch launch;
    launch.preview.emplace();
    launch.preview->kind = wendle_app::Preview::Kind::Dashboard;
    return run_window(outside, std::move(launch)) ? outcome() : SKIP;
}

} // namespace plugin_view_checks

int wendle_check::plugin_view_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks plugin_view OUT_PREFIX",
            .own_display = "WENDLE_PLUGIN_VIEW_CHECK_OWN_DISPLAY",
            .needs = {} },
        plugin_view_checks::run_check);
}
