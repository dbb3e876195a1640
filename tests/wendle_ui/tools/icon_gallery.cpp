// Opens a window showing every built-in icon in declaration order with its
// id, at 12, 16, 20 and 32 points over the rectangle it was given; the five
// file sheets larger; and a drawn icon of every shape kind at three sizes.
// Takes a screenshot and saves it.
//   wendle_ui_icon_gallery OUT.png [--scale 2] [--theme dark|light]
// Exits 77 (a skip for CTest) when there is no display.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

#include "gui/app.hpp"
#include "gui/context.hpp"
#include "gui/tools/screenshot_tool.hpp"
#include "wendle_ui/canvas.hpp"
#include "wendle_ui/icons/icon.hpp"
#include "wendle_ui/theme/theme.hpp"

namespace {

using gui::Color32;
using gui::Pos2;
using gui::Rect;
using gui::Vec2;
using wendle_ui::icons::Icon;
using wendle_ui::theme::Theme;
namespace shape = wendle_plugin::drawing::shape;

// Size in points. main multiplies it by the scale to get the pixel size the screenshot is checked
// against, so scale 2 expects 2400 by 1880.
constexpr Vec2 SCENE { 1200.0f, 940.0f };
// Seven cells of 168 points after the left margin of 24 fill the scene exactly: 24 + 7 * 168 =
// 1200. Change this, the cell width and the scene width together.
constexpr int COLUMNS = 7;
constexpr float CELL_WIDTH = 168.0f;
// The largest icon is centred 16 points down and so fills the top 32; the label starts at 34,
// which leaves 14 points for its text.
constexpr float CELL_HEIGHT = 48.0f;
constexpr float TOP = 44.0f;
constexpr float SIZES[] = { 12.0f, 16.0f, 20.0f, 32.0f };

gui::FontId font(float size)
{
    return { size, gui::FontFamily::proportional() };
}

// A drawing with one part of every kind, the way a plugin would give it.
wendle_ui::canvas::Canvas sample_canvas()
{
    // The points given below all lie between 1.5 and 14.5 on both axes. Seven parts are pushed
    // directly and the path is added last by a call on the moved canvas, whose result is returned;
    // canvas must not be used after that.
    wendle_ui::canvas::Canvas canvas;
    canvas.parts.push_back({ shape::Rect { { 1.5f, 1.5f }, { 14.5f, 14.5f }, 3, false }, std::nullopt, 1.2f });
    canvas.parts.push_back({ shape::Circle { { 5.5f, 6 }, 2, false } });
    canvas.parts.push_back({ shape::Circle { { 5.5f, 6 }, 0.8f, true } });
    canvas.parts.push_back({ shape::Polygon { { { 9, 4 }, { 12.5f, 4 }, { 10.75f, 7.5f } } } });
    canvas.parts.push_back({ shape::Line { { 4, 10 }, { 12, 10 } }, std::nullopt, 1.0f });
    canvas.parts.push_back({ shape::Arc { { 8, 12.5f }, 2.5f, 0, std::numbers::pi_v<float> } });
    canvas.parts.push_back({ shape::Rect { { 3.5f, 11.5f }, { 5, 13 }, 0, true } });
    return std::move(canvas).path({ { 10.5f, 12 }, { 12.5f, 13 }, { 11, 14 } }, true);
}

// Drives itself by counting frames: the theme goes in on the first update, the screenshot is asked
// for at the end of the third, and a later update picks it up and saves it. The window closes
// after 40 updates whether or not a picture came, so a failed run still ends.
class Gallery : public gui::App {
public:
    Gallery(Theme theme, std::string out, std::size_t expected_w, std::size_t expected_h)
        : m_theme(std::move(theme))
        , m_out(std::move(out))
        , m_expected { expected_w, expected_h }
        , m_canvas(sample_canvas())
    {
    }

    // Stays 1 until save_delivered_screenshot reports success.
    int status = 1;

    void update(gui::Context& ctx) override
    {
        // Asked on every update, because the picture requested below arrives in some later frame.
        if (gui_tools::save_delivered_screenshot(ctx, m_out, m_expected[0], m_expected[1]))
            status = 0;
        if (m_frames == 0)
            m_theme.apply(ctx);
        paint(ctx);
        ++m_frames;
        if (m_frames == 3)
            ctx.send_viewport_cmd(gui::output::command::Screenshot { 1 });
        // Keeps frames coming without any user input; otherwise the count could stall before the
        // picture is delivered.
        if (m_frames < 40)
            ctx.request_repaint();
        else
            ctx.send_viewport_cmd(gui::output::command::Close {});
    }

private:
    // The icon over a faint square showing the rectangle it was given.
    void icon_at(gui::Painter& p, Icon icon, Pos2 center, float side) const
    {
        Rect rect = Rect::from_center_size(center, { side, side });
        p.rect_filled(rect, {}, m_theme.hover);
        icon.paint_vector(p, rect, m_theme.text);
    }

    void paint(gui::Context& ctx)
    {
        Theme const& t = m_theme;
        gui::Painter p = ctx.layer_painter(gui::LayerId::background());
        p.rect_filled(ctx.screen_rect(), {}, t.bg);
        p.text({ 24, 14 }, std::string("Built-in icons at 12, 16, 20 and 32 points: ") + t.name, font(15), t.heading);

        for (std::size_t i = 0; i < Icon::ALL.size(); ++i) {
            Icon icon = Icon::ALL[i];
            // Icon 9 lands in column 2 of row 1, so x = 24 + 2 * 168 = 360 and y = 44 + 48 = 92.
            float x = 24.0f + CELL_WIDTH * static_cast<float>(i % COLUMNS);
            float y = TOP + CELL_HEIGHT * static_cast<float>(i / COLUMNS);
            float left = x;
            for (float side : SIZES) {
                icon_at(p, icon, { left + side / 2.0f, y + 16.0f }, side);
                // The squares start 0, 20, 44 and 72 points from the cell's left and the last ends
                // at 104, well inside the cell.
                left += side + 8.0f;
            }
            p.text({ x, y + 34.0f }, std::to_string(i) + " " + std::string(icon.name()), font(10), t.text_muted);
        }

        // Leaves room for 16 rows, that is 112 icons, and comes to 44 + 768 + 8 = 820. More icons
        // than that would run into this section.
        float bottom = TOP + CELL_HEIGHT * 16.0f + 8.0f;
        p.text({ 24, bottom }, "File sheets (the same 10 by 13 points in any rectangle)", font(13), t.text);
        Icon const sheets[] = { Icon::FileCode, Icon::FileShell, Icon::FileData, Icon::FileText, Icon::FileArchive };
        for (int i = 0; i < 5; ++i) {
            float x = 24.0f + 90.0f * static_cast<float>(i);
            // Both squares share a centre line: the large one spans x to x + 32, the small one x +
            // 48 to x + 56.
            icon_at(p, sheets[i], { x + 16, bottom + 44 }, 32);
            icon_at(p, sheets[i], { x + 52, bottom + 44 }, 8);
        }

        p.text({ 520, bottom }, "A drawn icon of every shape kind at 16, 32 and 64 points", font(13), t.text);
        float left = 520.0f;
        for (float side : { 16.0f, 32.0f, 64.0f }) {
            // The squares start at 520, 560 and 616. The tallest ends at 820 + 24 + 64 = 908,
            // still inside the scene.
            Rect rect = Rect::from_min_size({ left, bottom + 24 }, { side, side });
            p.rect_filled(rect, {}, t.hover);
            m_canvas.paint_at(p, rect, t.text, 0.0);
            left += side + 24.0f;
        }
    }

    Theme m_theme;
    std::string m_out;
    std::array<std::size_t, 2> m_expected;
    wendle_ui::canvas::Canvas m_canvas;
    int m_frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    auto arguments = gui_tools::parse_arguments(
        argc, argv, "usage: wendle_ui_icon_gallery OUT.png [--scale N] [--scene dark|light]", { "dark", "light" });
    if (!arguments)
        return gui_tools::USAGE;
    // The scene argument carries the theme's name here: "light" picks the light theme, anything
    // else the dark one.
    Gallery app(arguments->scene == "light" ? Theme::light() : Theme::dark(), arguments->out,
        static_cast<std::size_t>(SCENE.x * arguments->scale), static_cast<std::size_t>(SCENE.y * arguments->scale));
    return gui_tools::run_in_window("wendle icon gallery", SCENE, arguments->scale, app);
}
