// Starts wendle through its real start-up in a throwaway home folder set to
// the light look, with two notes side by side, and saves screenshots:
// - "light": as it starts;
// - "dark": after the command theme.toggle_mode, once the frame's upkeep
//   has put the dark look on;
// - "picture": the dark look over a background picture, the page and the
//   surfaces translucent, the tab strips and bars painted once over it.
//   wendle_app_checks looks OUT_PREFIX --vault FIXTURE
// Writes OUT_PREFIX_<name>.png. Exits 77 (a skip for CTest) without a
// display, 1 when a check fails.

#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>

#include "gui/context.hpp"
#include "gui/png.hpp"
#include "wendle_app/app.hpp"
#include "wendle_ui/settings.hpp"
#include "window_checks.hpp"

namespace looks_checks {

using namespace wendle_check;

namespace fs = std::filesystem;

// A picture to show behind the window: diagonal bands of colour.
gui::texture::ColorImage bands()
{
    gui::texture::ColorImage image(480, 270);
    for (std::size_t y = 0; y < image.height(); ++y) {
        for (std::size_t x = 0; x < image.width(); ++x) {
            std::size_t const band = ((x + y) / 45) % 4;
            static constexpr std::uint8_t colours[4][3]
                = { { 230, 120, 60 }, { 60, 150, 200 }, { 240, 200, 80 }, { 90, 170, 110 } };
            image.at(x, y) = gui::Color32::from_rgb(colours[band][0], colours[band][1], colours[band][2]);
        }
    }
    return image;
}

class Shooter final : public Wrapped {
public:
    Shooter(std::unique_ptr<gui::App> inner, SDL_Window*, fs::path notes, std::string prefix)
        : Wrapped(std::move(inner))
        , m_notes(std::move(notes))
        , m_prefix(std::move(prefix))
    {
    }

    void update(gui::Context& ctx) override
    {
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
        switch (m_stage++) {
        case 0: {
            if (m_app->vault_path() != m_notes) {
                --m_stage;
                return;
            }
            m_app->open_looking(m_notes / "Welcome.md", true);
            m_app->open_looking(m_notes / "Journal" / "Ideas.md", true);
            std::uint64_t const second = m_app->front_tab()->id;
            m_app->split_at(m_app->tabs().groups.focused().id, wendle_app::groups::Side::Right, second);
            m_wait = m_frames + 6;
            return;
        }
        case 1:
            check(!m_app->theme().is_dark && m_app->theming().theme_name == "light", "the light look at start");
            shoot(ctx, "light");
            return;
        case 2:
            check(m_app->run_id(ctx, "theme.toggle_mode", ctx.input().time), "theme.toggle_mode ran");
            check(m_app->settings().mode == wendle_ui::settings::Mode::Dark, "the mode turned to dark");
            m_wait = m_frames + 6;
            return;
        case 3:
            check(m_app->theme().is_dark && m_app->theming().theme_name == "dark", "the upkeep put the dark look on");
            shoot(ctx, "dark");
            return;
        case 4: {
            // A picture file in the vault, loaded like any other.
            check(gui::png::write(m_notes / "bands.png", bands()).has_value(), "wrote the background picture");
            m_app->settings_mut().backdrop = "bands.png";
            m_app->settings_mut().backdrop_opacity = 0.9f;
            m_wait = m_frames + 6;
            return;
        }
        case 5:
            if (!m_app->backdrop_painted()) {
                --m_stage;
                return;
            }
            check(m_app->look_shown().has_value(), "the look turned translucent");
            shoot(ctx, "picture");
            return;
        default:
            ctx.send_viewport_cmd(gui::output::command::Close {});
            return;
        }
    }

private:
    void shoot(gui::Context& ctx, std::string name)
    {
        m_names.push_back(std::move(name));
        ctx.send_viewport_cmd(gui::output::command::Screenshot { m_names.size() - 1 });
        m_shooting = true;
        m_wait = m_frames + 2;
    }

    fs::path m_notes;
    std::string m_prefix;
    std::vector<std::string> m_names;
    int m_stage = 0;
    int m_frames = 0;
    Clock::time_point const m_started = Clock::now();
    int m_wait = 3;
    bool m_shooting = false;
};

int run_check(Arguments const& args)
{
    Home const home(args.get("--vault"), "mode\tlight\n");
    return run_checks(driven_by<Shooter>(home.notes, args.get("OUT_PREFIX")));
}

} // namespace looks_checks

int wendle_check::looks_main(int argc, char** argv)
{
    return check_main(argc, argv,
        { .usage = "wendle_app_checks looks OUT_PREFIX --vault FIXTURE",
            .own_display = "WENDLE_LOOKS_CHECK_OWN_DISPLAY",
            .needs = {} },
        looks_checks::run_check);
}
