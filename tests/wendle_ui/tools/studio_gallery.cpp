// Opens a window showing the theme studio's mock-up of the main window at
// 1000 and at 400 points wide, and the Background page's miniature window
// over its gradient, all painted from the theme as the pages paint them.
//   wendle_ui_studio_gallery OUT.png [--scale 2] [--scene dark|light]
// Exits 77 (a skip for CTest) when there is no display.

#include <array>
#include <string>

#include "gui/app.hpp"
#include "gui/context.hpp"
#include "gui/tools/screenshot_tool.hpp"
#include "gui/ui.hpp"
#include "wendle_ui/fonts.hpp"
#include "wendle_ui/settings.hpp"
#include "wendle_ui/settings_page/background.hpp"
#include "wendle_ui/studio.hpp"
#include "wendle_ui/theme/theme.hpp"
#include "wendle_ui/widgets/kit.hpp"

namespace {

using gui::Rect;
using gui::Vec2;
using wendle_ui::theme::Theme;

// Window size before scaling, which main() also multiplies by the scale to get the picture's
// expected pixel size. paint() is laid out for it: the wide mock-up covers x 20 to 1020, which
// leaves a margin of 20.
constexpr Vec2 SCENE { 1040.0f, 560.0f };

class Gallery : public gui::App {
public:
    Gallery(Theme theme, std::string out, std::size_t expected_w, std::size_t expected_h)
        : m_theme(std::move(theme))
        , m_out(std::move(out))
        , m_expected { expected_w, expected_h }
    {
    }

    // Stays 1 until a screenshot has been saved, so a run that closes without one still reports
    // failure.
    int status = 1;

    void update(gui::Context& ctx) override
    {
        // Runs first in each update because a screenshot requested in one frame is picked up in a
        // later one.
        if (gui_tools::save_delivered_screenshot(ctx, m_out, m_expected[0], m_expected[1]))
            status = 0;
        // Applied once, before the first paint, so that no frame is drawn with the context's
        // default style.
        if (m_frames == 0)
            m_theme.apply(ctx);
        paint(ctx);
        ++m_frames;
        // The count is already raised here, so the request goes out once, in the 20th update,
        // after the scene has been painted 20 times.
        if (m_frames == 20)
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        // Repaints are requested explicitly to keep frames coming without input. The 60th update
        // closes the window, which leaves 40 updates after the request for the picture to arrive.
        if (m_frames < 60)
            ctx.request_repaint();
        else
            ctx.send_viewport_cmd(gui::output::command::Close {});
    }

private:
    void paint(gui::Context& ctx)
    {
        // Fills the layer first, since the mock-ups painted afterwards go on the same layer and
        // must land on top.
        ctx.layer_painter(gui::LayerId::background()).rect_filled(ctx.screen_rect(), {}, m_theme.bg);
        gui::Ui ui(ctx, gui::LayerId::background(), gui::id::make("gallery"), ctx.screen_rect());
        wendle_ui::widgets::Kit const kit { m_theme, m_fonts };
        for (auto [rect, width] : { std::pair { Rect::from_min_size({ 20, 20 }, { 1000, 214 }), 1000.0f },
                 std::pair { Rect::from_min_size({ 20, 270 }, { 400, 214 }), 400.0f } }) {
            gui::Ui column = ui.child(rect, gui::ui::Direction::TopDown);
            wendle_ui::studio::preview(column, kit);
        }
        wendle_ui::settings_page::SettingsEnv const env { .theme = m_theme, .fonts = m_fonts };
        // The height follows from the width asked for. Starting at x 460, a width of 560 ends at
        // 1020, level with the wide mock-up above.
        Vec2 const size = wendle_ui::settings_page::backdrop_preview_size(560.0f);
        wendle_ui::settings_page::paint_backdrop_preview(
            ui, kit, m_settings, env, Rect::from_min_size({ 460, 270 }, size));
    }

    Theme m_theme;
    wendle_ui::fonts::FontSet m_fonts;
    wendle_ui::settings::Settings m_settings;
    std::string m_out;
    std::array<std::size_t, 2> m_expected;
    int m_frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    auto arguments = gui_tools::parse_arguments(
        argc, argv, "usage: wendle_ui_studio_gallery OUT.png [--scale N] [--scene dark|light]", { "dark", "light" });
    if (!arguments)
        return gui_tools::USAGE;
    // Any scene but "light", including none given, selects the dark theme. The casts drop
    // fractions: at scale 1.33 the height 744.8 becomes 744.
    Gallery app(arguments->scene == "light" ? Theme::light() : Theme::dark(), arguments->out,
        static_cast<std::size_t>(SCENE.x * arguments->scale), static_cast<std::size_t>(SCENE.y * arguments->scale));
    return gui_tools::run_in_window("wendle studio gallery", SCENE, arguments->scale, app);
}
